// Glyph atlas construction with FreeType (measure, then render into one coverage texture) and width measures.
#include "gui/Font.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>

namespace kel {
namespace GUI {

namespace {

// Turns a font file into one texture of glyph cells plus the tables that find and measure them,
// then answers width questions from those tables. The constructor renders the current language's
// characters twice: the first pass finds the row count, row height and largest code that size the
// texture and arrays, and the second fills them. Both passes must skip and wrap by the same rules,
// or cells land outside the measured height. Later lookups go from code to index to record and
// need no FreeType. Assignment puts another atlas's contents into an object that fonts already
// point at.
constexpr int32_t kCoverageFormat = 10;

// One face and the characters it renders.
struct FaceSet {
    FT_Face face = nullptr;
    // Points into the constructor's local CharacterSets, which must outlive both passes.
    const std::vector<char16_t>* characters = nullptr;
};

bool UsableFace(FT_Face face) { return FT_IS_SCALABLE(face) || FT_HAS_HORIZONTAL(face); }

// Loads and renders one character; false when FreeType cannot.
bool RenderCharacter(FT_Face face, char16_t code)
{
    // A character the face lacks also maps to index 0, the face's missing-glyph shape, so it still
    // counts as rendered. The result sits in the face's single glyph slot and must be read before
    // the next call overwrites it.
    const FT_UInt index = code ? FT_Get_Char_Index(face, code) : 0;
    return FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

uint32_t Advance(FT_Face face)
{
    // FreeType gives the advance in 64ths of a pixel: 704 becomes 11, and any fraction is dropped.
    // A negative advance counts as 0, which keeps the unsigned packing arithmetic from wrapping.
    const FT_Pos advance = face->glyph->advance.x >> 6;
    return advance > 0 ? static_cast<uint32_t>(advance) : 0;
}

// A cell wider than the atlas row cannot be placed: a damaged face claims such an advance, and every glyph
// after it would be laid out past the atlas's edge.
bool FitsRow(uint32_t advance) { return advance <= Glyphs::kAtlasWidth - 2 * Glyphs::kPadding; }

} // namespace

// The early returns leave the arrays null and the counts zero, which GetGlyph and the width
// methods answer with null and 0. Each of them closes whatever FreeType objects were opened before
// it.
Glyphs::Glyphs(ResourceData* resource, uint32_t size)
{
    Log& log = Log::instance();
    const CharacterSets sets = CharacterSetsFor(LocaleManager::instance().currentLanguageName);

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        log.error("Glyphs::Glyphs() Can not initialize freetype library\n");
        library = nullptr;
    }
    const char* bytes = resource ? resource->data() : nullptr;
    FT_Face face = nullptr;
    // A memory face reads the caller's bytes in place, so the resource data has to stay valid
    // until the face is closed at the end. A failed library start also ends here, before any face
    // call.
    if (!library || !bytes ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes), resource->GetSize(), 0, &face) != 0) {
        log.error("Glyphs::Glyphs() FT_New_Face failed (there is probably a problem with font file) in '%s'\n",
                  resource ? resource->GetName() : "");
        if (library)
            FT_Done_FreeType(library);
        return;
    }
    if (!UsableFace(face) || FT_Set_Pixel_Sizes(face, size, size) != 0) {
        log.error("Glyphs::Glyphs() Error setting font size in '%s'\n", resource->GetName());
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return;
    }
    pixelSize = size;

    std::vector<FaceSet> faces = {{face, &sets.primary}};
    // The second face is read through the platform's file functions, so its name resolves like any other.
    std::unique_ptr<ResourceData> secondFile;
    // If this face cannot be opened, its characters never join the passes and the atlas holds the
    // primary set alone. Its file object lives to the end of the constructor because the face
    // keeps reading from it.
    FT_Face second = nullptr;
    if (!sets.secondaryFace.empty()) {
        secondFile.reset(ResourceData::OpenFile(sets.secondaryFace.c_str()));
        const char* secondBytes = secondFile->IsOpen() ? secondFile->data() : nullptr;
        if (!secondBytes || FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(secondBytes),
                                               secondFile->GetSize(), 0, &second) != 0) {
            log.error("Glyphs::Glyphs() FT_New_Face failed (there is probably a problem with font file) in '%s'\n",
                      sets.secondaryFace.c_str());
            second = nullptr;
        } else {
            if (FT_Select_Charmap(second, FT_ENCODING_UNICODE) != 0)
                log.error("Glyphs::Glyphs() FT_Select_Charmap failed in '%s'\n", sets.secondaryFace.c_str());
            if (!UsableFace(second))
                log.error("Glyphs::Glyphs() Error setting font size in '%s'\n", sets.secondaryFace.c_str());
            else
                FT_Set_Pixel_Sizes(second, size, size);
            faces.push_back({second, &sets.secondary});
        }
    }

    // Measuring pass: rows, the largest code, and the tallest ascent and descent.
    uint32_t rows = 1, x = kPadding, count = 0, tooWide = 0;
    int32_t top = 0, depth = 0;
    for (const FaceSet& set : faces)
        for (char16_t code : *set.characters) {
            // Taken before the skips below, as is the count: a character that fails to render
            // still gets a lookup entry and a record.
            largestCode = std::max<uint32_t>(largestCode, code);
            ++count;
            if (!RenderCharacter(set.face, code))
                continue;
            if (!FitsRow(Advance(set.face))) {
                ++tooWide;
                continue;
            }
            const FT_GlyphSlot slot = set.face->glyph;
            const uint32_t cell = Advance(set.face) + kPadding;
            // x never exceeds the atlas width, so the subtraction cannot wrap. The widest accepted
            // advance, 1018, makes a cell of 1021, which just fits a fresh row starting at 3.
            if (cell > kAtlasWidth - x) {
                ++rows;
                x = kPadding;
            }
            x += cell;
            top = std::max<int32_t>(top, slot->bitmap_top);
            // Rows below the baseline: a bitmap of 20 rows whose top is 15 above the baseline
            // reaches 5 below it. Tallest ascent and deepest descent may come from different
            // glyphs, and their sum is the shared row height.
            depth = std::max<int32_t>(depth, static_cast<int32_t>(slot->bitmap.rows) - slot->bitmap_top);
        }
    if (tooWide)
        log.error("Glyphs::Glyphs() %u glyphs of '%s' are wider than the atlas at %u pixels and are left out\n",
                  tooWide, resource->GetName(), size);
    rowHeight = static_cast<uint32_t>(top + depth);
    // Each row carries its padding below it, and one more strip lies above the first. Five rows of
    // height 20 need 23 * 5 + 3 = 118, which rounds up to a texture height of 128.
    const uint64_t needed = static_cast<uint64_t>(rowHeight + kPadding) * rows + kPadding;
    uint32_t height = 16;
    while (height < needed && height < (1u << 16))
        height <<= 1;
    rowHeightUV = static_cast<float>(rowHeight) / static_cast<float>(height);
    log.warning("Font textures size: %dx%d\n", static_cast<int>(kAtlasWidth), static_cast<int>(height));

    std::vector<uint8_t> coverage(static_cast<size_t>(kAtlasWidth) * height, 0);
    glyphCount = count;
    glyphs = new GlyphRecord[count ? count : 1]();
    // One entry for every code up to the largest, so a largest code of 0x2122 takes 8483 entries.
    // The zero fill makes codes that were not rendered point at glyph 0.
    lookup = new uint32_t[static_cast<size_t>(largestCode) + 1]();

    // Rendering pass: place each cell, fill its record and copy the coverage, clipped to the atlas.
    x = kPadding;
    int64_t baseline = top + static_cast<int64_t>(kPadding);
    uint32_t index = 0;
    for (const FaceSet& set : faces)
        for (char16_t code : *set.characters) {
            const uint32_t glyph = index++;
            // The index advances even for skipped characters, whose records stay zeroed and so
            // have no width. When a code occurs in both sets, the later entry wins and the second
            // face's glyph is used.
            lookup[code] = glyph;
            if (!RenderCharacter(set.face, code) || !FitsRow(Advance(set.face)))
                continue;
            const FT_GlyphSlot slot = set.face->glyph;
            const uint32_t advance = Advance(set.face);
            if (advance + kPadding > kAtlasWidth - x) {
                baseline += rowHeight + kPadding;
                x = kPadding;
            }
            GlyphRecord& record = glyphs[glyph];
            record.uLeft = static_cast<float>(x) / kAtlasWidth;
            // The cell spans the advance, not the bitmap, so ink that overhangs the advance falls
            // outside these coordinates.
            record.uRight = static_cast<float>(x + advance) / kAtlasWidth;
            record.vTop = static_cast<float>(baseline - top) / static_cast<float>(height);
            record.advance = static_cast<float>(advance);
            const FT_Bitmap& bitmap = slot->bitmap;
            // Signed 64-bit positions, because a bitmap may start left of its cell or above the
            // texture. The checks below drop such pixels, and also rows past the height limit,
            // before they can index outside the buffer.
            const int64_t left = static_cast<int64_t>(x) + slot->bitmap_left;
            const int64_t upper = baseline - slot->bitmap_top;
            const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
            for (uint32_t r = 0; r < bitmap.rows; ++r) {
                const int64_t py = upper + r;
                if (py < 0 || py >= static_cast<int64_t>(height))
                    continue;
                const uint8_t* source = bitmap.buffer + static_cast<size_t>(r) * pitch;
                for (uint32_t c = 0; c < bitmap.width; ++c) {
                    const int64_t px = left + c;
                    if (px >= 0 && px < static_cast<int64_t>(kAtlasWidth))
                        coverage[static_cast<size_t>(py) * kAtlasWidth + static_cast<size_t>(px)] = source[c];
                }
            }
            x += advance + kPadding;
        }

    // Without a renderer the texture stays null, but the records are complete and text can still
    // be measured.
    if (Renderer* renderer = DeviceManager::instance().renderer) {
        texture = renderer->createTexture();
        if (texture) {
            texture->mipmaps = false;
            texture->LoadTexture2D(kAtlasWidth, height, kCoverageFormat, coverage.data());
        }
    }
    // Faces go before the library, since closing the library destroys the faces that still belong
    // to it.
    for (const FaceSet& set : faces)
        FT_Done_Face(set.face);
    FT_Done_FreeType(library);
}

Glyphs::~Glyphs()
{
    delete[] glyphs;
    delete[] lookup;
    delete texture;
    for (Texture* old : retired_)
        delete old;
}

// Copies the arrays but moves the texture, so the source can still measure text yet has no texture
// left to draw with or to pass on in a second assignment. The replaced texture is kept until this
// object's destructor, so retired textures add up with repeated assignments.
Glyphs& Glyphs::operator=(const Glyphs& other)
{
    if (this == &other)
        return *this;
    delete[] glyphs;
    delete[] lookup;
    if (texture && texture != other.texture)
        retired_.push_back(texture);
    texture = other.texture;
    largestCode = other.largestCode;
    glyphCount = other.glyphCount;
    pixelSize = other.pixelSize;
    rowHeight = other.rowHeight;
    rowHeightUV = other.rowHeightUV;
    glyphs = nullptr;
    lookup = nullptr;
    if (other.glyphs) {
        glyphs = new GlyphRecord[glyphCount ? glyphCount : 1]();
        std::copy(other.glyphs, other.glyphs + glyphCount, glyphs);
    }
    if (other.lookup) {
        lookup = new uint32_t[static_cast<size_t>(largestCode) + 1];
        std::copy(other.lookup, other.lookup + largestCode + 1, lookup);
    }
    // The texture now belongs to this object alone.
    const_cast<Glyphs&>(other).texture = nullptr;
    return *this;
}

const GlyphRecord* Glyphs::GetGlyph(uint16_t code) const
{
    if (!glyphs || !lookup)
        return nullptr;
    // Substituted before the lookup, so these codes use the plain glyph even though the atlas has
    // rendered their own shapes.
    if (code == 0x2013)
        code = u'-';
    else if (code == 0x201C || code == 0x201D)
        code = u'"';
    if (code > largestCode)
        return nullptr;
    const uint32_t index = lookup[code];
    return index < glyphCount ? &glyphs[index] : nullptr;
}

// A negative count measures up to the terminator; otherwise count limits the UTF-16 units read,
// newlines included. A newline adds nothing and does not restart the sum, so a text of several
// lines gives their total. Advances 10 and 12 at scale 0.5 give 11.
float Glyphs::GetTextWidthN(float scale, const char16_t* text, int count) const
{
    if (!text || !glyphs)
        return 0.0f;
    float width = 0.0f;
    for (int i = 0; (count < 0 || i < count) && text[i]; ++i) {
        if (text[i] == u'\n' || text[i] > largestCode)
            continue;
        if (const GlyphRecord* glyph = GetGlyph(text[i]))
            width += glyph->advance * scale;
    }
    return width;
}

// The call is virtual, so overriding GetTextWidthN also changes this result and, through it,
// GetTextWidthF.
float Glyphs::GetTextWidth(float scale, const char16_t* text) const { return GetTextWidthN(scale, text, -1); }

float Glyphs::GetTextWidthF(float scale, const char16_t* format, const crt::FormatArg* args, size_t count) const
{
    if (!format)
        return 0.0f;
    // Formatted into a buffer kept between calls, as the drawing does.
    thread_local std::u16string text;
    text.clear();
    crt::FormatWide(format, args, count, text, kMaxFormatted);
    return GetTextWidth(scale, text.c_str());
}

} // namespace GUI
} // namespace kel
