// Inner parts of compound controls and the quads and padded captions the built-in controls draw.
#include "gui/ControlParts.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "core/Utils.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "gui/Font.h"
#include "gui/Skin.h"
#include "gui/Text.h"
#include "resource/ContentManager.h"

#include <algorithm>
#include <cstring>

namespace kel {
namespace GUI {

namespace {

// Builds and draws the inner parts of compound controls, and turns glyphs, captions and plain
// pictures into geometry-queue chunks. A ControlPart goes through Create, Skin, Draw and Destroy
// in that order, with either its widget or its control as the object to delete. The quad helpers
// feed one another: SubRectUV gives texture coordinates, QueueScreenQuad gives corners, and
// QueueQuad fills the chunk and its material. Without a renderer there is no queue, and quads are
// dropped silently.
constexpr uint32_t kTriangleList = 2;
constexpr uint32_t kQuadFormat = 0x102; // position and one texture coordinate

// Asks the device manager on each call instead of keeping the pointer, so callers see a renderer
// that appears or goes away later. They must test for null.
GeometryQueue* Queue()
{
    Renderer* renderer = DeviceManager::instance().renderer;
    return renderer ? &renderer->geometryQueue() : nullptr;
}

// The member order has to match kQuadFormat, position first and then one coordinate pair, because
// the array is handed over as raw bytes with this struct's size as the stride.
struct QuadVertex {
    float x, y, z, u, v;
};

} // namespace

// Overwrites both pointers, so a part that is already built needs Destroy first or the old pair is
// lost. The widget may come back null, which the other methods allow for.
void ControlPart::Create(int32_t kind, ParentControl* parent)
{
    control = new SkinnedControl(kind, "", parent, true);
    widget = CreateRenderWidget(control);
}

// Deletes just one of the two objects, because the widget takes its control with it and deleting
// both would free the control twice. Clearing the pointers makes a second call harmless.
void ControlPart::Destroy()
{
    if (widget)
        delete widget;
    else
        delete control;
    widget = nullptr;
    control = nullptr;
}

void ControlPart::Draw()
{
    if (widget)
        widget->Draw();
}

// Needs a part that has been created: with neither object present the control pointer is null
// here, whereas Draw and Destroy accept an empty part.
void ControlPart::Skin(SkinElement* element)
{
    if (widget)
        widget->SetElementsSkin(element);
    else
        control->SetElementsSkin(element);
}

// With a width of 100 starting at 0 and 0.1 padding on both sides, left becomes 10 and right gives
// up a tenth of the remaining 90, ending at 91. Swapping the steps would change the result.
Rect PaddedRect(Control& control, const Rect& r)
{
    Rect out = r;
    out.left += (out.right - out.left) * control.padding[0];
    out.right -= (out.right - out.left) * control.padding[2];
    out.top += (out.bottom - out.top) * control.padding[1];
    out.bottom -= (out.bottom - out.top) * control.padding[3];
    return out;
}

void QueueQuad(Texture* texture, const Vector3f corners[4], const float uv[4][2], uint32_t colour, uint32_t flags)
{
    GeometryQueue* queue = Queue();
    if (!queue)
        return;
    // Two triangles that share the diagonal from left-bottom to right-top and wind the same way,
    // so culling treats both alike. Corners passed in another order would twist the quad.
    static const uint16_t indices[6] = {3, 0, 2, 2, 0, 1};
    QuadVertex vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = {corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1]};
    DirectXGeometryChunk* chunk = queue->createChunk();
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices), false, 6, true);
    chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kQuadFormat, sizeof(QuadVertex), 4, true);
    MOMaterial& m = chunk->embeddedMaterial;
    m.state[MS_MATERIAL_COLOUR] = colour;
    m.state[MS_ALPHA_BLEND] = 1;
    m.state[MS_LIGHTING] = 0;
    m.state[MS_TEXTURING] = 1;
    // Without this flag the depth states keep whatever the chunk's embedded material starts with.
    if (flags & QUAD_NO_DEPTH) {
        m.state[MS_DEPTH_TEST] = 0;
        m.state[MS_DEPTH_WRITE] = 0;
    }
    if (flags & QUAD_VERTEX_COLOUR) {
        m.state[MS_LIT_MATERIAL_COLOURS] = 1;
        m.state[MS_TEXTURE_STAGE0] = 1;
    }
    m.SetDiffuseTexture(texture);
    chunk->draw(kTriangleList);
}

void QueueScreenQuad(Texture* texture, float left, float top, float right, float bottom, const float uv[4][2],
                     uint32_t colour, uint32_t flags)
{
    const Vector3f corners[4] = {{left, bottom, 0.0f}, {left, top, 0.0f}, {right, top, 0.0f}, {right, bottom, 0.0f}};
    QueueQuad(texture, corners, uv, colour, flags);
}

// For a 64 by 64 texture, the rectangle 16, 0, 48, 32 gives u from 0.25 to 0.75 and v from 0 to
// 0.5, so the first corner, left-bottom, gets (0.25, 0.5).
void SubRectUV(const Texture* texture, const float rect[4], float uv[4][2])
{
    const float w = texture ? static_cast<float>(texture->width) : 0.0f;
    const float h = texture ? static_cast<float>(texture->height) : 0.0f;
    const float l = w > 0 ? rect[0] / w : 0.0f, r = w > 0 ? rect[2] / w : 0.0f;
    const float t = h > 0 ? rect[1] / h : 0.0f, b = h > 0 ? rect[3] / h : 0.0f;
    const float table[4][2] = {{l, b}, {l, t}, {r, t}, {r, b}};
    std::copy(&table[0][0], &table[0][0] + 8, &uv[0][0]);
}

void DrawGlyphAndCaption(SkinnedControl& control, Texture* glyph, const float* glyphRect, float glyphScale,
                         Caption& caption)
{
    static const float kWholeUV[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    const bool billboard = control.positioning == POSITION_ABSOLUTE_OWN;
    Vector3f quad[4]{}; // billboard order: right-top, left-top, right-bottom, left-bottom
    // A billboard cannot be placed without a view matrix, so a null one leaves out both the glyph
    // and the caption.
    const Matrix4f* view = billboard ? control.GetViewMatrix() : nullptr;
    if (billboard && view) {
        const Vector3f centre = {control.x, control.y, control.z};
        ComputeBillboardQuad(&centre, view, quad, control.width, control.height);
    }
    Rect r;
    control.GetAbsoluteRect(r);
    if (glyph) {
        float uv[4][2];
        if (glyphRect)
            SubRectUV(glyph, glyphRect, uv);
        else
            std::copy(&kWholeUV[0][0], &kWholeUV[0][0] + 8, &uv[0][0]);
        if (!billboard) {
            const float w = r.right - r.left, h = r.bottom - r.top;
            // The glyph stays square: in a 200 by 50 rectangle at scale 0.8 the side is 40, placed
            // 80 from the left and 5 from the top.
            const float side = glyphScale * std::min(w, h);
            const float left = r.left + w * 0.5f - side * 0.5f, top = r.top + h * 0.5f - side * 0.5f;
            QueueScreenQuad(glyph, left, top, left + side, top + side, uv, 0xFFFFFFFFu, QUAD_NO_DEPTH);
        } else if (view) {
            // Reorders the billboard corners into the left-bottom, left-top, right-top,
            // right-bottom order that QueueQuad expects.
            const Vector3f corners[4] = {quad[3], quad[1], quad[0], quad[2]};
            QueueQuad(glyph, corners, uv, 0xFFFFFFFFu, QUAD_NO_DEPTH);
        }
    }
    Font* font = control.stateRecord ? control.stateRecord->font : nullptr;
    if (!font || !caption.text)
        return;
    if (!billboard) {
        // The colour belongs to the font, not to this control, so it is put back after drawing;
        // otherwise this control's opacity would carry over to the next text in the same font.
        // Only the alpha byte is replaced.
        const uint32_t previous = font->textColour;
        const uint32_t alpha = static_cast<uint32_t>(control.opacity * 255.0f);
        font->textColour = (previous & 0x00FFFFFFu) | (alpha << 24);
        caption.Draw(font, PaddedRect(control, r));
        font->textColour = previous;
    } else if (view) {
        // Edges move inwards along the view's right and up vectors by the padding fractions.
        const Vector3f right = {quad[0].x - quad[1].x, quad[0].y - quad[1].y, quad[0].z - quad[1].z};
        const Vector3f down = {quad[2].x - quad[0].x, quad[2].y - quad[0].y, quad[2].z - quad[0].z};
        const float* p = control.padding;
        auto move = [&](Vector3f v, float rx, float dy) {
            return Vector3f{v.x + right.x * rx + down.x * dy, v.y + right.y * rx + down.y * dy,
                            v.z + right.z * rx + down.z * dy};
        };
        // Here each side is measured on the full edge, so 0.1 on both sides leaves 0.8 of the
        // width, where PaddedRect leaves 0.81.
        const Vector3f points[4] = {move(quad[0], -p[2], p[1]), move(quad[1], p[0], p[1]),
                                    move(quad[2], -p[2], -p[3]), move(quad[3], p[0], -p[3])};
        font->DrawText3D(points, caption.text);
    }
}

// True means that the name was recognised, not that the value could be parsed. Both names go to
// strcmp and must not be null.
bool LoadCaptionProperty(const char* propertyName, const char* value, const char* scaleKey, Caption& caption,
                         float& glyphScale)
{
    if (std::strcmp(propertyName, "caption") == 0) {
        // The converted string lives until the end of this block, so the pointer given to SetText
        // is valid only during that call.
        const WString wide = StringToWString(value);
        caption.SetText(wide.c_str());
        return true;
    }
    if (std::strcmp(propertyName, scaleKey) == 0) {
        StringToFloat(value, glyphScale);
        return true;
    }
    return false;
}

Skin* FindControlSkin(SkinContainer* skins, int32_t kind, const char* skinName, const char* owner)
{
    // A null container or name skips the lookup and ends in the same log line as a failed search,
    // with an empty name in place of a null one.
    Skin* skin = skins && skinName ? skins->FindSkin(kind, skinName) : nullptr;
    if (!skin)
        Log::instance().error("GUI::%s::SetSkin() Skin '%s' not found in container\n", owner, skinName ? skinName : "");
    return skin;
}

void FlushGeometry()
{
    if (GeometryQueue* queue = Queue())
        queue->flush();
}

Texture* LoadPicture(const char* name, bool mipmaps)
{
    if (!name)
        return nullptr;
    Texture* texture = ContentManager::instance().LoadTexture2D(name, mipmaps);
    // Turns an empty texture into null, so callers can test the pointer alone and need not check
    // the size before dividing by it.
    return texture && texture->width > 0 && texture->height > 0 ? texture : nullptr;
}

} // namespace GUI
} // namespace kel
