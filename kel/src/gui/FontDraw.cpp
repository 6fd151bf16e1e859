// Text runs queued on the renderer's geometry queue: lines, word-wrapped blocks, their measures, 3D runs and Font.
#include "gui/Font.h"

#include "core/DeviceManager.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kel {
namespace GUI {

namespace {

// Turns 16-bit text into one textured quad per glyph and queues the quads as triangle lists. Font
// works out the scale and colours and calls Glyphs, first for shadow and outline copies and last
// for the text itself, so the text lies on top. Drawing, measuring and character lookup in a block
// share one walk, LayOut, and differ mainly in the visitor they pass it. Lines and blocks are
// built in one static vertex array that the next run overwrites, so each run must be queued with
// its vertices copied before another is built. Without a renderer the drawing functions queue
// nothing.
constexpr uint32_t kGlyphFormat = 0x102; // position and one texture coordinate
constexpr uint32_t kPrimitiveTriangleList = 2;
// Unscaled distance between the tops of two lines in a block, whatever the atlas's rowHeight is.
// At scale 0.5 lines lie 16 apart. The measuring functions also use it as the height of a
// character.
constexpr float kLineSpacing = 32.0f;

// Handed to the queue as raw bytes with sizeof as the stride, so the order and size of the fields
// must agree with kGlyphFormat.
struct GlyphVertex {
    float x, y, z, u, v;
};

// Block storage shared by every block: vertices written per block, indices constant.
GlyphVertex gBlockVertices[Glyphs::kMaxBlockGlyphs * 4];

// Fills the table on the first call and returns the same array from then on. Because the array is
// static, runs can refer to it without a copy.
const uint16_t* BlockIndices()
{
    static uint16_t indices[Glyphs::kMaxBlockGlyphs * 6];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < Glyphs::kMaxBlockGlyphs; ++i) {
            // Quad i owns vertices 4i to 4i+3. For i = 2 the base is 8 and the two triangles are
            // 8, 9, 10 and 11, 10, 9. The cast holds as long as the last vertex number stays
            // within 65535.
            const uint16_t base = static_cast<uint16_t>(i * 4);
            const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                      static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2),
                                      static_cast<uint16_t>(base + 1)};
            std::memcpy(indices + i * 6, quad, sizeof quad);
        }
        made = true;
    }
    return indices;
}

// Writes the corners as top left, top right, bottom left, bottom right, the order every index
// pattern in this code relies on. The quad is as wide as the glyph's advance, so neighbouring
// quads meet edge to edge.
void WriteQuad(GlyphVertex* out, const GlyphRecord& glyph, float x, float y, float scale, float rowHeight,
               float rowHeightUV)
{
    // With x = 100, an advance of 10 and scale 0.5 the right edge is 105; a rowHeight of 32 puts
    // the bottom 16 below y.
    const float right = x + glyph.advance * scale, bottom = y + rowHeight * scale;
    const float vBottom = glyph.vTop + rowHeightUV;
    out[0] = {x, y, 0.0f, glyph.uLeft, glyph.vTop};
    out[1] = {right, y, 0.0f, glyph.uRight, glyph.vTop};
    out[2] = {x, bottom, 0.0f, glyph.uLeft, vBottom};
    out[3] = {right, bottom, 0.0f, glyph.uRight, vBottom};
}

// Looked up afresh for each run instead of being stored. The result is null while there is no
// renderer, so callers test it first.
GeometryQueue* Queue()
{
    Renderer* renderer = DeviceManager::instance().renderer;
    return renderer ? &renderer->geometryQueue() : nullptr;
}

// A 2D glyph run's material: its colour, blended, unlit by vertex colour, no depth, the atlas as texture.
void RunMaterial(DirectXGeometryChunk* chunk, uint32_t colour, Texture* atlas)
{
    MOMaterial& m = chunk->embeddedMaterial;
    m.state[MS_MATERIAL_COLOUR] = colour;
    m.state[MS_ALPHA_BLEND] = 1;
    m.state[MS_LIT_MATERIAL_COLOURS] = 1;
    m.state[MS_TEXTURING] = 1;
    // With depth neither tested nor written, the order of queueing alone decides what covers what,
    // which is why shadows and outlines are queued before their text.
    m.state[MS_DEPTH_TEST] = 0;
    m.state[MS_DEPTH_WRITE] = 0;
    m.SetDiffuseTexture(atlas);
}

// Queues one chunk for the whole run. The vertices are copied in every case, since callers reuse
// or free their storage; copyIndices may be false just for indices that outlive the chunk.
void QueueRun(uint32_t colour, Texture* atlas, const GlyphVertex* vertices, uint32_t quads, const uint16_t* indices,
              bool copyIndices)
{
    GeometryQueue* queue = Queue();
    // Tested before a chunk is created, so a text in which no character has a glyph leaves nothing
    // in the queue.
    if (!queue || quads == 0)
        return;
    DirectXGeometryChunk* chunk = queue->createChunk();
    chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kGlyphFormat, sizeof(GlyphVertex), quads * 4,
                         true);
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices), false, quads * 6, copyIndices);
    RunMaterial(chunk, colour, atlas);
    chunk->draw(kPrimitiveTriangleList);
}

// The characters after which a line may be broken. A tab is not among them, so text joined by tabs
// wraps as one word.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\r' || c == u'\n'; }

size_t Length(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

float ScreenWidth() { return static_cast<float>(DeviceManager::instance().width); }
float ScreenHeight() { return static_cast<float>(DeviceManager::instance().height); }

} // namespace

// Draws one line from left to right without wrapping. A line feed gets no special treatment here:
// it is looked up like any other character.
void Glyphs::DrawText(uint32_t colour, float x, float y, float scale, const char16_t* text)
{
    if (!text || !*text || !glyphs)
        return;
    // 16-bit indices reach 16383 quads.
    const size_t length = std::min<size_t>(Length(text), 16383);
    // A line that fits the block storage is written there (the queue copies the vertices, the indices are
    // the shared ones), so the HUD's lines allocate nothing frame after frame; a longer one gets its own.
    const bool shared = length <= static_cast<size_t>(kMaxBlockGlyphs);
    std::vector<GlyphVertex> own;
    std::vector<uint16_t> ownIndices;
    if (!shared) {
        // Sized for the case where every character has a glyph. At 16383 quads the last vertex is
        // number 65531, still within 16 bits.
        own.resize(length * 4);
        ownIndices.resize(length * 6);
    }
    GlyphVertex* vertices = shared ? gBlockVertices : own.data();
    // Counts the quads written, not the characters read. A character without a glyph moves neither
    // this nor the pen, so the quads stay packed and match the indices from the start.
    uint32_t quads = 0;
    float pen = x;
    for (size_t i = 0; i < length; ++i) {
        const GlyphRecord* glyph = GetGlyph(text[i]);
        if (!glyph)
            continue;
        WriteQuad(&vertices[quads * 4], *glyph, pen, y, scale, static_cast<float>(rowHeight), rowHeightUV);
        if (!shared) {
            const uint16_t base = static_cast<uint16_t>(quads * 4);
            const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                      static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2),
                                      static_cast<uint16_t>(base + 1)};
            std::memcpy(&ownIndices[quads * 6], quad, sizeof quad);
        }
        ++quads;
        pen += glyph->advance * scale;
    }
    // The shared indices live as long as the program and need no copy. The ones in ownIndices are
    // freed on return, so the queue must take its own.
    if (shared)
        QueueRun(colour, texture, vertices, quads, BlockIndices(), false);
    else
        QueueRun(colour, texture, vertices, quads, ownIndices.data(), true);
}

// Formats first and then draws the result as a plain line, so the limits and skipping rules of
// DrawText apply to the formatted text.
void Glyphs::DrawTextF(uint32_t colour, float x, float y, float scale, const char16_t* format,
                       const crt::FormatArg* args, size_t count)
{
    if (!format || !*format)
        return;
    // Formatted into a buffer kept between calls.
    thread_local std::u16string text;
    // The buffer still holds the previous call's text, which must not show up in this one.
    text.clear();
    crt::FormatWide(format, args, count, text, kMaxFormatted);
    DrawText(colour, x, y, scale, text.c_str());
}

namespace {

// Lays a block out line by line and hands every character to the visitor with its glyph (null when it makes
// none), its position and the number of characters counted so far; the visitor answers false to stop.
template <typename Visitor>
void LayOut(const Glyphs& atlas, float scale, const char16_t* text, const Rect& rect, int hAlign, int limit, float firstY,
            float xArgument, bool keepPreviousX, Visitor&& visit)
{
    // Text must not be null and the rectangle must have a size; the callers check both with
    // EmptyBlock.
    const size_t length = Length(text);
    const float width = rect.right - rect.left;
    // This start matters just for an hAlign other than 0, 1 or 2. With keepPreviousX such lines
    // stay at 0, otherwise each starts at xArgument.
    float y = firstY, lineX = keepPreviousX ? 0.0f : xArgument;
    // Runs on across lines and includes blanks, line feeds and characters without a glyph, so
    // limits and indices refer to characters of the text and not to quads.
    int counted = 0;
    size_t position = 0;
    while (position < length) {
        const size_t rest = length - position;
        const char16_t* line = text + position;
        const char16_t* feed = std::char_traits<char16_t>::find(line, rest, u'\n');
        // The line feed belongs to the line it ends: "ab\ncd" gives a candidate of 3 characters
        // and then one of 2.
        const size_t candidate = feed ? static_cast<size_t>(feed - line) + 1 : rest;
        // Shortening a line too wide drops trailing blanks and then the last word, again and again: it
        // stops at the last word start (a non-blank after a blank) whose width fits. Widths only grow
        // along the line, so one forward pass finds it, summed in the order the width measures sum.
        size_t n = 0;
        float w = 0.0f, sum = 0.0f;
        bool found = false;
        // Take a width of 50, "aaa bbb" and 10 for each character, the blank included. At i = 4 a
        // word starts with sum 40, so n = 4 and w = 40. At i = 6 the sum is 60 and the loop stops,
        // leaving "aaa " as the line and "bbb" for the next.
        for (size_t i = 0;; ++i) {
            // Tested before the end of the candidate, so a line is taken whole just when its full
            // width fits. A sum equal to the width still fits.
            if (sum > width)
                break;
            if (i == candidate) {
                n = i;
                w = sum;
                found = true;
                break;
            }
            if (i > 0 && IsBlank(line[i - 1]) && !IsBlank(line[i])) {
                n = i;
                // The width includes the blanks before the break, so a wrapped line is centred or
                // right-aligned together with them.
                w = sum;
                found = true;
            }
            const char16_t c = line[i];
            if (c != u'\n' && c <= atlas.largestCode)
                if (const GlyphRecord* glyph = atlas.GetGlyph(c))
                    sum += glyph->advance * scale;
        }
        if (!found) {
            // Even the first word does not fit: the whole rest is one line.
            n = rest;
            w = atlas.GetTextWidth(scale, line);
        }
        // Each pass must consume at least one character, or position would stand still and the
        // outer loop would never end.
        if (n < 1)
            n = rest;
        if (hAlign == 0)
            lineX = rect.left;
        else if (hAlign == 1)
            lineX = width * 0.5f - w * 0.5f + rect.left;
        else if (hAlign == 2)
            lineX = rect.right - w;
        else if (!keepPreviousX)
            lineX = xArgument;
        float pen = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            const char16_t c = line[i];
            // Raised before the visit, so the visitor sees 1 for the first character.
            ++counted;
            const GlyphRecord* glyph =
                c != u'\n' && c != u'\r' && c != 0 && c <= atlas.largestCode ? atlas.GetGlyph(c) : nullptr;
            // The position is where the character starts; the pen moves on afterwards, and just
            // for characters that have a glyph.
            if (!visit(glyph, lineX + pen, y, counted))
                return;
            if (glyph)
                pen += glyph->advance * scale;
            // A negative limit means no limit. The test follows the visit, so a limit of 0 would
            // still let one character through; the callers that accept a limit handle 0 before
            // they get here.
            if (limit >= 0 && counted >= limit)
                return;
        }
        position += n;
        y += kLineSpacing * scale;
    }
}

// Estimates the line count as the text's width over the block's, rounded up, without looking at
// the real breaks. For a text 250 wide in a block 100 wide and 200 high with its top at 50, a
// rowHeight of 32 and scale 1 give 3 lines and 100 - 48 + 50 = 102.
float CentredTop(const Glyphs& atlas, float scale, const char16_t* text, const Rect& rect)
{
    const float width = rect.right - rect.left;
    const float lines = std::ceil(atlas.GetTextWidth(scale, text) / width);
    return (rect.bottom - rect.top) * 0.5f - static_cast<float>(atlas.rowHeight) * scale * lines * 0.5f + rect.top;
}

// Has to be asked before CentredTop, which divides by the rectangle's width. Just an exact zero
// counts as no size.
bool EmptyBlock(const char16_t* text, const Rect& rect)
{
    return !text || !*text || rect.right - rect.left == 0.0f || rect.bottom - rect.top == 0.0f;
}

} // namespace

// Draws the wrapped block as a single run. Vertical placement comes from the rectangle alone:
// vAlign 0 starts at its top, any other value centres. The x argument counts just when hAlign is
// none of 0, 1 and 2.
void Glyphs::DrawTextBlock(uint32_t colour, float x, float y, float scale, const char16_t* text, const Rect& rect,
                           int hAlign, int limit, int vAlign)
{
    (void)y;
    if (EmptyBlock(text, rect) || !glyphs || limit == 0)
        return;
    const float top = vAlign == 0 ? rect.top : CentredTop(*this, scale, text, rect);
    int32_t quads = 0;
    const float rows = static_cast<float>(rowHeight);
    LayOut(*this, scale, text, rect, hAlign, limit, top, x, false,
           [&](const GlyphRecord* glyph, float gx, float gy, int) {
               // Returning true goes on with the layout: a character without a glyph uses up the
               // limit but no quad.
               if (!glyph)
                   return true;
               if (quads >= kMaxBlockGlyphs)
                   return false; // the shared storage is full: the rest of the block is cut off
               WriteQuad(&gBlockVertices[quads * 4], *glyph, gx, gy, scale, rows, rowHeightUV);
               ++quads;
               return true;
           });
    QueueRun(colour, texture, gBlockVertices, static_cast<uint32_t>(quads), BlockIndices(), false);
}

// Returns the box around the glyphs as DrawTextBlock would place them with a vAlign other than 0;
// the height is always centred here.
Rect Glyphs::MeasureTextBlock(float scale, const char16_t* text, int hAlign, int limit, const Rect& rect) const
{
    // With nothing to measure the result is a point of no size: at the left edge, middle or right
    // edge according to hAlign, and halfway down the rectangle.
    if (EmptyBlock(text, rect) || !glyphs) {
        float x = 0.0f;
        if (hAlign == 0)
            x = rect.left;
        else if (hAlign == 1)
            x = (rect.right - rect.left) * 0.5f + rect.left;
        else if (hAlign == 2)
            x = rect.right;
        const float y = (rect.bottom - rect.top) * 0.5f + rect.top;
        return Rect{x, y, x, y};
    }
    // Starts inside out so that the first glyph sets the edges through min and max. A limit of 0,
    // or a text without glyphs, returns it in this state, with left and top at the screen size and
    // right and bottom at 0.
    Rect box{ScreenWidth(), ScreenHeight(), 0.0f, 0.0f};
    if (limit == 0)
        return box;
    LayOut(*this, scale, text, rect, hAlign, limit, CentredTop(*this, scale, text, rect), 0.0f, true,
           [&](const GlyphRecord* glyph, float gx, float gy, int) {
               if (!glyph)
                   return true;
               box.left = std::min(box.left, gx);
               box.top = std::min(box.top, gy);
               box.right = std::max(box.right, gx + glyph->advance * scale);
               box.bottom = std::max(box.bottom, gy + kLineSpacing * scale);
               return true;
           });
    return box;
}

// Index counts from 1 and includes blanks and line feeds. The layout is always centred both ways
// and has no character limit.
Rect Glyphs::GetCharRect(float scale, const char16_t* text, int index, const Rect& rect) const
{
    if (EmptyBlock(text, rect) || !glyphs) {
        const float x = (rect.right - rect.left) * 0.5f + rect.left, y = (rect.bottom - rect.top) * 0.5f + rect.top;
        return Rect{x, y, x, y};
    }
    Rect box{ScreenWidth(), ScreenHeight(), 0.0f, 0.0f};
    LayOut(*this, scale, text, rect, 1, -1, CentredTop(*this, scale, text, rect), 0.0f, true,
           [&](const GlyphRecord* glyph, float gx, float gy, int counted) {
               // Overwritten by each glyph on the way, so a character without one yields the box
               // of the last glyph before it. An index of 0 or past the end never matches and
               // yields the text's last glyph.
               if (glyph)
                   box = Rect{gx, gy, gx + glyph->advance * scale, gy + kLineSpacing * scale};
               return counted != index;
           });
    return box;
}

// Needs three points: the run starts near points[1], runs in the direction from points[1] to
// points[0], and has its up direction from points[2] to points[0]. Just the directions count, not
// the distances; glyph sizes are the atlas's own, unscaled.
void Glyphs::DrawText3D(const Vector3f* points, const char16_t* text)
{
    GeometryQueue* queue = Queue();
    if (!points || !text || !glyphs || !queue)
        return;
    auto normalised = [](Vector3f v) {
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Two equal points give a zero vector instead of a division by zero; the quads then have
        // no extent along that axis.
        return length > 0.0f ? Vector3f{v.x / length, v.y / length, v.z / length} : Vector3f{0.0f, 0.0f, 0.0f};
    };
    const Vector3f& a = points[0];
    const Vector3f& b = points[1];
    const Vector3f& c = points[2];
    const Vector3f X = normalised({a.x - b.x, a.y - b.y, a.z - b.z});
    const Vector3f Y = normalised({a.x - c.x, a.y - c.y, a.z - c.z});
    Vector3f origin = b;
    const float rows = static_cast<float>(rowHeight);
    // Static because the chunks refer to it without copying, and it must still be there after this
    // function returns.
    static const uint16_t kQuad[6] = {0, 1, 2, 3, 2, 1};
    bool first = true;
    for (const char16_t* p = text; *p; ++p) {
        const GlyphRecord* glyph = GetGlyph(*p);
        if (!glyph)
            continue;
        const float advance = glyph->advance;
        // The run starts one advance after B; then each glyph follows the end of the one before, so that
        // glyphs of different widths neither overlap nor drift apart.
        if (first)
            origin = {origin.x + X.x * advance, origin.y + X.y * advance, origin.z + X.z * advance};
        // Reached just for characters with a glyph, so leading characters without one do not use
        // up the first step.
        first = false;
        const Vector3f right = {origin.x + X.x * advance, origin.y + X.y * advance, origin.z + X.z * advance};
        // Y points up, so the lower corners lie one row against it.
        const Vector3f down = {-Y.x * rows, -Y.y * rows, -Y.z * rows};
        const float vBottom = glyph->vTop + rowHeightUV;
        const GlyphVertex quad[4] = {
            {origin.x, origin.y, origin.z, glyph->uLeft, glyph->vTop},
            {right.x, right.y, right.z, glyph->uRight, glyph->vTop},
            {origin.x + down.x, origin.y + down.y, origin.z + down.z, glyph->uLeft, vBottom},
            {right.x + down.x, right.y + down.y, right.z + down.z, glyph->uRight, vBottom}};
        // Each glyph gets its own chunk. Its vertices are copied, since quad is gone after this
        // pass of the loop.
        DirectXGeometryChunk* chunk = queue->createChunk();
        chunk->setVertexData(reinterpret_cast<const uint8_t*>(quad), kGlyphFormat, sizeof(GlyphVertex), 4, true);
        chunk->setIndexData(reinterpret_cast<const uint8_t*>(kQuad), false, 6, false);
        MOMaterial& m = chunk->embeddedMaterial;
        m.state[MS_MATERIAL_COLOUR] = 0xFFFFFFFFu;
        m.state[MS_ALPHA_BLEND] = 1;
        m.state[MS_LIT_MATERIAL_COLOURS] = 1;
        m.state[MS_LIGHTING] = 0;
        m.state[MS_TEXTURING] = 1;
        m.state[MS_DEPTH_TEST] = 0;
        m.state[MS_DEPTH_WRITE] = 1;
        m.SetDiffuseTexture(texture);
        chunk->draw(kPrimitiveTriangleList);
        origin = right;
    }
}

// SetSize reads the atlas, so it runs in the body, after glyphs is set. A null name becomes an
// empty one.
Font::Font(Glyphs* glyphs_, const char* name_) : glyphs(glyphs_), name(name_ ? name_ : "") { SetSize(16); }

Font::~Font() = default;

void Font::SetSize(uint32_t size_)
{
    size = size_;
    // Size 24 on an atlas rendered at 48 gives 0.5. Without an atlas, or with a pixelSize of 0,
    // the scale is 0 instead of a division by zero.
    scale = glyphs && glyphs->pixelSize ? static_cast<float>(size) / static_cast<float>(glyphs->pixelSize) : 0.0f;
}

float Font::GetScreenScale() const
{
    // The atlas may have been rendered again at a larger size since SetSize: the scale follows it.
    const float current =
        glyphs && glyphs->pixelSize ? static_cast<float>(size) / static_cast<float>(glyphs->pixelSize) : 0.0f;
    // Sizes are meant for a screen 768 high and grow with the real height: size 16 on an atlas of
    // 32 is 0.5, and on a screen 1536 high it becomes 1.0.
    return static_cast<float>(static_cast<double>(DeviceManager::instance().height) / 768.0 * current);
}

void Font::DrawText(float x, float y, const char16_t* text)
{
    if (!glyphs)
        return;
    const float s = GetScreenScale();
    // Shadow and outline offsets are added to the position as they are, without the screen scale,
    // and 0 turns the effect off.
    if (shadowOffset != 0.0f)
        glyphs->DrawText(shadowColour, x, y + shadowOffset, s, text);
    if (outlineWidth != 0.0f) {
        const float w = outlineWidth;
        glyphs->DrawText(outlineColour, x - w, y, s, text);
        glyphs->DrawText(outlineColour, x + w, y, s, text);
        glyphs->DrawText(outlineColour, x, y + w, s, text);
        glyphs->DrawText(outlineColour, x, y - w, s, text);
    }
    glyphs->DrawText(textColour, x, y, s, text);
}

// Formats once for each copy it draws: the shadow, if there is one, and the text. No outline is
// drawn here.
void Font::DrawTextFArgs(float x, float y, const char16_t* format, const crt::FormatArg* args, size_t count)
{
    if (!glyphs || !format || !*format)
        return;
    const float s = GetScreenScale();
    if (shadowOffset != 0.0f)
        glyphs->DrawTextF(shadowColour, x, y + shadowOffset, s, format, args, count);
    glyphs->DrawTextF(textColour, x, y, s, format, args, count);
}

void Font::DrawTextBlock(float x, float y, const char16_t* text, int hAlign, int limit, int vAlign, const Rect& rect)
{
    if (!glyphs)
        return;
    const float s = GetScreenScale();
    // Shadow and outline take the text's alpha in place of their own, so all copies fade together.
    // With a text of 0x80FFFFFF a shadow of 0xFF000000 is drawn as 0x80000000.
    const uint32_t alpha = textColour & 0xFF000000u;
    if (shadowOffset != 0.0f) {
        // The rectangle itself is moved because Glyphs::DrawTextBlock ignores y.
        const Rect moved{rect.left, rect.top + shadowOffset, rect.right, rect.bottom + shadowOffset};
        glyphs->DrawTextBlock((shadowColour & 0xFFFFFFu) | alpha, x, y + shadowOffset, s, text, moved, hAlign, limit,
                              vAlign);
    }
    if (outlineWidth != 0.0f) {
        const float w = outlineWidth;
        const uint32_t colour = (outlineColour & 0xFFFFFFu) | alpha;
        const Rect copies[4] = {{rect.left - w, rect.top, rect.right - w, rect.bottom},
                                {rect.left + w, rect.top, rect.right + w, rect.bottom},
                                {rect.left, rect.top - w, rect.right, rect.bottom - w},
                                {rect.left, rect.top + w, rect.right, rect.bottom + w}};
        for (const Rect& copy : copies)
            glyphs->DrawTextBlock(colour, 0.0f, 0.0f, s, text, copy, hAlign, limit, vAlign);
    }
    glyphs->DrawTextBlock(textColour, x, y, s, text, rect, hAlign, limit, vAlign);
}

// The result is in screen units and covers the text alone, without shadow or outline.
Rect Font::MeasureText(const Rect& rect, const char16_t* text, int hAlign, int limit) const
{
    return glyphs ? glyphs->MeasureTextBlock(GetScreenScale(), text, hAlign, limit, rect) : Rect{0, 0, 0, 0};
}

Rect Font::GetCharRect(const Rect& rect, const char16_t* text, int index) const
{
    return glyphs ? glyphs->GetCharRect(GetScreenScale(), text, index, rect) : Rect{0, 0, 0, 0};
}

void Font::DrawText3D(const Vector3f* points, const char16_t* text)
{
    if (glyphs)
        glyphs->DrawText3D(points, text);
}

// Taken from the atlas's rowHeight, whereas lines inside a block are kLineSpacing apart, so the
// two can differ.
float Font::GetLineHeight() const { return glyphs ? static_cast<float>(glyphs->rowHeight) * GetScreenScale() : 0.0f; }

} // namespace GUI
} // namespace kel
