// Nine-slice rectangles, stored, gauge and tiled texture coordinates, and the chunks the widget queues.
#include "gui/DirectXWidget.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"

#include <cmath>

namespace kel {
namespace GUI {

namespace {

// Draws a skinned control as a grid of 4 by 4 vertices, so that its borders keep their size while
// the middle stretches. BuildGeometry works out the rectangle from the positioning mode, cuts it
// at the skin's borders, picks texture coordinates by fill mode and hands the vertices to a chunk.
// Draw queues them with the skin's atlas, and DrawQueued queues the same shape in one flat colour.
// Both need a skinned control with a state record and a renderer, and otherwise queue nothing.
constexpr uint32_t kPrimitiveTriangleList = 2;

// (i, i+1, i+4) and (i+5, i+4, i+1) for every cell, cells row by row.
const uint16_t* DrawIndices()
{
    // Filled once, on the first call, and then shared by every widget. Nine cells of six indices
    // make 54 entries, so kIndexCount must match that number.
    static const struct Table {
        uint16_t values[DirectXWidget::kIndexCount];
        Table()
        {
            int n = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t i = static_cast<uint16_t>(4 * r + c);
                    const uint16_t cell[6] = {i,
                                              static_cast<uint16_t>(i + 1),
                                              static_cast<uint16_t>(i + 4),
                                              static_cast<uint16_t>(i + 5),
                                              static_cast<uint16_t>(i + 4),
                                              static_cast<uint16_t>(i + 1)};
                    for (uint16_t v : cell)
                        values[n++] = v;
                }
        }
    } table;
    return table.values;
}

// A quotient the layout leaves open: zero instead of an infinite or undefined value.
float Divide(float a, float b)
{
    if (b == 0.0f)
        return 0.0f;
    const float q = a / b;
    return std::isfinite(q) ? q : 0.0f;
}

// Keeps ordinary numbers and turns infinities and NaN into zero.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

GeometryQueue* Queue()
{
    Renderer* renderer = DeviceManager::instance().renderer;
    return renderer ? &renderer->geometryQueue() : nullptr;
}

} // namespace

// The cast gives null for a control that is not skinned; the drawing methods test for that and
// return early.
DirectXWidget::DirectXWidget(Control* controlValue)
    : Widget(controlValue), skinned_(dynamic_cast<SkinnedControl*>(controlValue))
{
}

// Recomputes the vertices member from the control's current fields, so it has to run again after
// any change of geometry, skin or fill mode. A null chunk is allowed and updates just the member.
// Without a state record the old vertices stay as they were.
void DirectXWidget::BuildGeometry(DirectXGeometryChunk* chunk)
{
    const SkinState* record = skinned_ ? skinned_->stateRecord : nullptr;
    if (!record)
        return;
    Control& c = *control;

    float L = 0, T = 0, R = 0, B = 0;
    const int32_t mode = c.get_positioning();
    if (mode == POSITION_PERCENTS) {
        Rect p;
        c.GetControlAbsoluteRect(p);
        const float pw = p.right - p.left, ph = p.bottom - p.top;
        L = c.x * pw + p.left + static_cast<float>(insets[0]);
        T = c.y * ph + p.top + static_cast<float>(insets[1]);
        // R starts from L, which already includes the left inset, so the third inset shortens the
        // width rather than measuring from the outer edge. With a parent 800 wide at 0, x 0.25,
        // width 0.5 and both insets 10, L is 210 and R is 600.
        R = c.width * pw + L - static_cast<float>(insets[2]);
        B = c.height * ph + T - static_cast<float>(insets[3]);
    } else if (mode == POSITION_PROJECTED) {
        Renderer* renderer = DeviceManager::instance().renderer;
        // With another renderMode, or without a renderer, the point stored earlier is used as it
        // is.
        if (c.renderMode == 0 && renderer) {
            const Vector3f point = {c.x, c.y, c.z};
            Vector3f screen{};
            renderer->project(&point, &screen, c.GetWorldMatrix(), c.GetViewMatrix(), c.GetProjectionMatrix());
            c.projectedPoint[0] = screen.x;
            c.projectedPoint[1] = screen.y;
        }
        const float px = c.projectedPoint[0], py = c.projectedPoint[1];
        // The projected point is the centre of the rectangle, and the insets play no part in this
        // mode.
        L = px - c.width * 0.5f;
        T = py - c.height * 0.5f;
        R = px + c.width * 0.5f;
        B = py + c.height * 0.5f;
    } else if (mode == POSITION_ABSOLUTE || mode == POSITION_ABSOLUTE_OWN) {
        L = static_cast<float>(insets[0]) + c.x;
        T = static_cast<float>(insets[1]) + c.y;
        R = c.width + L - static_cast<float>(insets[2]);
        B = c.height + T - static_cast<float>(insets[3]);
    }

    const float b1 = static_cast<float>(record->borders[0]), b2 = static_cast<float>(record->borders[1]);
    const float b3 = static_cast<float>(record->borders[2]), b4 = static_cast<float>(record->borders[3]);
    const bool vertical = c.orientation == 1;
    float X[4], Y[4];
    if (!vertical) {
        X[0] = L, X[1] = L + b1, X[2] = R - b3, X[3] = R;
        Y[0] = T, Y[1] = T + b2, Y[2] = B - b4, Y[3] = B;
    } else {
        // A vertical control is the horizontal skin turned on its side, so the borders swap axes:
        // the first and third now bound the top and bottom, the second and fourth the left and
        // right.
        X[0] = L, X[1] = L + b2, X[2] = R - b4, X[3] = R;
        Y[0] = T, Y[1] = T + b1, Y[2] = B - b3, Y[3] = B;
        // Keeps the rows in order when the control is shorter than its borders. With T 0, B 10 and
        // both borders 8, the rows would be 8 and 2, so the upper one moves to 2. With B 5 the
        // lower one falls to -3, and both end at T.
        if (Y[1] > Y[2])
            Y[1] = Y[2];
        if (Y[1] > B)
            Y[1] = Y[2] = B;
        if (T > Y[2])
            Y[1] = Y[2] = T;
    }
    float z = c.z;
    if (mode == POSITION_PROJECTED) {
        // Shifts the cut lines themselves, so the gauge code below, which writes x again from X,
        // keeps the offset.
        for (int i = 0; i < 4; ++i) {
            X[i] += c.offset[0];
            Y[i] += c.offset[1];
        }
        z = 0.0f;
    }
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            Vertex& v = vertices[4 * r + col];
            v.x = X[col];
            v.y = Y[r];
            v.z = z;
        }

    const float(*p)[2] = record->uv;
    auto stored = [&]() {
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) {
                // The quarter turn for vertical controls: stored column 0, the picture's left
                // edge, lands on the bottom row. For example, the bottom-right vertex reads entry
                // 0 and the top-right one reads entry 3.
                const int k = vertical ? 4 * (3 - col) + (3 - r) : 4 * r + col;
                vertices[4 * r + col].u = p[k][0];
                vertices[4 * r + col].v = p[k][1];
            }
    };
    // Scales the stored coordinates by control size over atlas size, so a coordinate of 1 on a
    // control 256 wide with a 64 wide atlas becomes 4, which is four repeats. This relies on the
    // wrap addressing that Draw sets. A missing atlas gives zeros.
    if (fillMode == FILL_TILED) {
        const float w = R - L, h = B - T;
        const float tw = record->atlas ? static_cast<float>(record->atlas->width) : 0.0f;
        const float th = record->atlas ? static_cast<float>(record->atlas->height) : 0.0f;
        for (int k = 0; k < 16; ++k) {
            vertices[k].u = Divide(p[k][0] * w, tw);
            vertices[k].v = Divide(p[k][1] * h, th);
        }
    } else if (fillMode == FILL_GAUGE) {
        const float du = p[3][0] - p[0][0];
        float a = std::fabs(p[1][0] - p[0][0]);
        if (a == 0.0f)
            a = p[0][0];
        float b = std::fabs(p[3][0] - p[2][0]);
        if (b == 0.0f)
            b = p[3][0];
        // Both orientations share one rule along the fill's axis: u per column (horizontal, column 0 at the
        // left where the fill starts) or per row (vertical, row 3 at the bottom), so the fill shows its own
        // picture over the filled part.
        float bandU[4]; // from the fill's start to its end
        float ratio, endBand;
        if (!vertical) {
            // The narrowed fill folds its border columns over each other unless they meet, as the vertical
            // rows do.
            if (X[1] > X[2])
                X[1] = X[2];
            if (X[1] > X[3])
                X[1] = X[2] = X[3];
            if (X[0] > X[2])
                X[1] = X[2] = X[0];
            // The vertices were filled before the columns were pulled together, so their x has to
            // be written again.
            for (int r = 0; r < 4; ++r)
                for (int col = 0; col < 4; ++col)
                    vertices[4 * r + col].x = X[col];
            // A maximum below one pixel draws an empty gauge.
            ratio = c.maxWidth >= 1 ? c.width / static_cast<float>(c.maxWidth) : 0.0f;
            endBand = X[3] - X[2];
        } else {
            ratio = c.maxHeight >= 1 ? c.height / static_cast<float>(c.maxHeight) : 0.0f;
            // A vertical fill ends at the top, so its last band lies between the first two rows.
            endBand = Y[1] - Y[0];
        }
        // Lays down the v coordinates; the u values are replaced at the end of this branch.
        stored();
        const float pa = Divide(a, du);
        bandU[0] = p[0][0];
        // The fill ends inside the starting border. If that border takes 0.2 of the picture and
        // the gauge is at 0.1, u stops halfway through it, and the remaining bands repeat that
        // value and add no more of the picture.
        if (pa >= ratio) {
            bandU[1] = bandU[2] = bandU[3] = LerpClamped(Divide(ratio, pa), p[0][0], p[1][0]);
        } else {
            const float q = Divide(b, du);
            bandU[1] = p[1][0];
            bandU[2] = p[2][0];
            // The left side comes down to 1 - q, the share of the picture before its end border:
            // with q 0.2 the test holds for ratios below 0.8. In a horizontal gauge endBand equals
            // b3 until the fill gets narrower than that border; then 4 pixels of an 8 pixel border
            // show half of its picture.
            if ((1.0f - (q + pa)) + pa > ratio)
                bandU[3] = LerpClamped(Clamp(Divide(endBand, b3), 0.0f, 1.0f), p[2][0], p[3][0]);
            else
                bandU[3] = p[3][0];
        }
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                vertices[4 * r + col].u = vertical ? bandU[3 - r] : bandU[col];
    } else {
        stored();
    }

    // The last guard before the vertices leave: a control position or size that is not finite
    // would otherwise pass straight into the vertex data.
    for (Vertex& v : vertices) {
        v.x = Finite(v.x);
        v.y = Finite(v.y);
        v.z = Finite(v.z);
        v.u = Finite(v.u);
        v.v = Finite(v.v);
    }
    if (chunk)
        chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kVertexFormat, sizeof(Vertex), 16, true);
}

void DirectXWidget::Draw()
{
    // All early returns come before createChunk, so a skipped control leaves no half-filled chunk
    // in the queue.
    if (!control->IsDrawable() || !skinned_ || !skinned_->stateRecord)
        return;
    GeometryQueue* queue = Queue();
    if (!queue)
        return;
    SkinState* record = skinned_->stateRecord;
    DirectXGeometryChunk* chunk = queue->createChunk();
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(DrawIndices()), false, kIndexCount, false);
    BuildGeometry(chunk);
    MOMaterial& m = chunk->embeddedMaterial;
    m.state[MS_ALPHA_BLEND] = 1;
    m.state[MS_DEPTH_TEST] = 0;
    m.state[MS_DEPTH_WRITE] = 0;
    m.state[MS_LIGHTING] = 0;
    m.state[MS_TEXTURING] = 1;
    m.state[MS_LIT_MATERIAL_COLOURS] = 1;
    m.state[MS_TEXTURE_STAGE0] = 1;
    const uint32_t alpha = static_cast<uint32_t>(control->opacity * 255.0f);
    // Adding works like a bitwise or here, because the shifted alpha leaves the low 24 bits zero.
    // An opacity of 0.5 gives 0x7FFFFFFF, so the atlas colours stay unchanged and only their alpha
    // is scaled.
    m.state[MS_MATERIAL_COLOUR] = (alpha << 24) + 0xFFFFFFu;
    if (record->atlas) {
        // The address mode is stored on the atlas, which other widgets may share, so it is set
        // both ways on each draw; setting it only for tiling would leave wrapping on for the next
        // user.
        record->atlas->addressMode = fillMode == FILL_TILED ? TEXTURE_ADDRESS_WRAP : TEXTURE_ADDRESS_CLAMP;
        m.SetDiffuseTexture(record->atlas);
    } else {
        m.SetDiffuseTexture(nullptr);
    }
    chunk->draw(kPrimitiveTriangleList);
}

// Draws the control's shape untextured and unblended in the caller's colour. The control's opacity
// is not applied.
void DirectXWidget::DrawQueued(uint32_t colour)
{
    if (!control->IsDrawable() || !skinned_ || !skinned_->stateRecord)
        return;
    GeometryQueue* queue = Queue();
    if (!queue)
        return;
    uint16_t indices[kIndexCount];
    int n = 0;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) {
            const uint16_t i = static_cast<uint16_t>(4 * r + col);
            // Splits each cell along the other diagonal than DrawIndices does, from i to i + 5,
            // with the same winding. The covered area is the same.
            const uint16_t cell[6] = {static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 5), i,
                                      static_cast<uint16_t>(i + 5), static_cast<uint16_t>(i + 4), i};
            for (uint16_t v : cell)
                indices[n++] = v;
        }
    DirectXGeometryChunk* chunk = queue->createChunk();
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices), false, kIndexCount, true);
    // Runs the full build, so the silhouette follows the same insets, borders and gauge width as
    // the textured drawing.
    BuildGeometry(chunk);
    MOMaterial& m = chunk->embeddedMaterial;
    m.state[MS_MATERIAL_COLOUR] = colour;
    m.state[MS_ALPHA_BLEND] = 0;
    m.state[MS_DEPTH_TEST] = 0;
    m.state[MS_DEPTH_WRITE] = 0;
    m.state[MS_LIGHTING] = 0;
    m.state[MS_TEXTURING] = 0;
    m.state[MS_LIT_MATERIAL_COLOURS] = 1;
    m.state[MS_TEXTURE_STAGE0] = 1;
    m.SetDiffuseTexture(nullptr);
    chunk->draw(kPrimitiveTriangleList);
}

} // namespace GUI
} // namespace kel
