// Glyph atlases rendered with FreeType and the fonts that measure and draw UTF-16 text through them.
#pragma once

#include "core/Math.h"
#include "resource/Content.h"
#include "win32/format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kel {

class ResourceData;
class Texture;

namespace GUI {

// One rendered glyph: its cell's horizontal span and top in atlas units, and its advance in pixels.
struct GlyphRecord {
    float uLeft;
    float uRight;
    float vTop;
    float advance;
};

// The characters rendered for a language: sets from the font file, then one set from a second face.
struct CharacterSets {
    std::vector<char16_t> primary;
    std::vector<char16_t> secondary;
    std::string secondaryFace; // empty: no second face
};
CharacterSets CharacterSetsFor(const std::string& languageName);

class Glyphs : public IContent {
public:
    static constexpr uint32_t kAtlasWidth = 1024;
    static constexpr uint32_t kPadding = 3;
    // A block lays out into storage for this many glyph quads at most.
    static constexpr int32_t kMaxBlockGlyphs = 2730;
    // Formatted texts keep at most this many units.
    static constexpr size_t kMaxFormatted = 2047;

    // Renders the current language's characters from an open font resource at the pixel size. A face
    // FreeType cannot use leaves an empty atlas.
    Glyphs(ResourceData* resource, uint32_t pixelSize);
    ~Glyphs() override;
    // Takes over another atlas in place, so that fonts holding this object see it. The texture that
    // was in use stays alive with this object: chunks queued this frame may still draw with it.
    Glyphs& operator=(const Glyphs& other);

    // The record of a code, with the en dash drawn as '-' and curly double quotes as '"'; a code not
    // rendered gives the first glyph. Null for a code above the largest rendered one.
    const GlyphRecord* GetGlyph(uint16_t code) const;

    virtual float GetTextWidth(float scale, const char16_t* text) const;
    virtual float GetTextWidthF(float scale, const char16_t* format, const crt::FormatArg* args, size_t count) const;
    virtual float GetTextWidthN(float scale, const char16_t* text, int count) const;

    // One line in one run; codes above the largest rendered one make no glyph.
    void DrawText(uint32_t colour, float x, float y, float scale, const char16_t* text);
    void DrawTextF(uint32_t colour, float x, float y, float scale, const char16_t* format, const crt::FormatArg* args,
                   size_t count);
    // A word-wrapped block inside the rectangle, in one run.
    void DrawTextBlock(uint32_t colour, float x, float y, float scale, const char16_t* text, const Rect& rect,
                       int hAlign, int limit, int vAlign);
    Rect MeasureTextBlock(float scale, const char16_t* text, int hAlign, int limit, const Rect& rect) const;
    Rect GetCharRect(float scale, const char16_t* text, int index, const Rect& rect) const;
    // Glyphs in world units laid along the plane of points[0..2]; one chunk a glyph.
    void DrawText3D(const Vector3f* points, const char16_t* text);

    uint32_t glyphCount = 0;
    GlyphRecord* glyphs = nullptr;
    uint32_t* lookup = nullptr; // glyph index for every code 0..largestCode
    uint32_t largestCode = 0;
    Texture* texture = nullptr;
    uint32_t pixelSize = 0;
    uint32_t rowHeight = 0;
    float rowHeightUV = 0.0f;

private:
    std::vector<Texture*> retired_;
};

class Font {
public:
    Font(Glyphs* glyphs, const char* name);
    virtual ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    void SetSize(uint32_t size);
    // Screen height / 768 times the font's scale against the atlas it draws from now.
    float GetScreenScale() const;

    void DrawText(float x, float y, const char16_t* text);
    template <typename... Args>
    void DrawTextF(float x, float y, const char16_t* format, const Args&... args)
    {
        const crt::FormatArg list[] = {crt::FormatArg(args)..., crt::FormatArg(0)};
        DrawTextFArgs(x, y, format, list, sizeof...(Args));
    }
    void DrawTextFArgs(float x, float y, const char16_t* format, const crt::FormatArg* args, size_t count);
    void DrawTextBlock(float x, float y, const char16_t* text, int hAlign, int limit, int vAlign, const Rect& rect);
    Rect MeasureText(const Rect& rect, const char16_t* text, int hAlign, int limit) const;
    Rect GetCharRect(const Rect& rect, const char16_t* text, int index) const;
    void DrawText3D(const Vector3f* points, const char16_t* text);
    float GetLineHeight() const;
    template <typename... Args>
    float GetTextWidth(const char16_t* format, const Args&... args) const
    {
        const crt::FormatArg list[] = {crt::FormatArg(args)..., crt::FormatArg(0)};
        return glyphs ? glyphs->GetTextWidthF(GetScreenScale(), format, list, sizeof...(Args)) : 0.0f;
    }

    Glyphs* glyphs;
    std::string name;
    uint32_t textColour = 0xFFFFFFFFu;
    uint32_t size = 16;
    float scale = 0.0f;
    uint32_t outlineColour = 0xFF000000u;
    float outlineWidth = 0.0f;
    uint32_t shadowColour = 0xFF000000u;
    float shadowOffset = 0.0f;
};

} // namespace GUI
} // namespace kel
