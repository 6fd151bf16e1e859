// libFuzzer target: a font file rendered into a glyph atlas through FreeType and measured, with no renderer.
#include "FuzzSupport.h"

#include "gui/Font.h"
#include "resource/LocaleManager.h"

namespace {

const char16_t kText[] = u"Farm \u0416\u0451\u00e9\u2013\u201c12:30\u201d\nA long line to wrap, twice over.";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    kel::LocaleManager::instance().currentLanguageName = "English";
    return 0;
}

// The first byte chooses the pixel size (as skins ask for 12 to 48), the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const uint32_t kSizes[] = {12, 16, 24, 48};
    const uint32_t pixels = kSizes[data[0] % 4];
    auto stream = fuzz::FileStream("fuzz.ttf", data + 1, size - 1);
    kel::GUI::Glyphs glyphs(stream.get(), pixels);
    fuzz::Require(!glyphs.texture);
    if (glyphs.glyphCount == 0) {
        fuzz::Require(!glyphs.glyphs && !glyphs.lookup);
        return 0;
    }
    fuzz::Require(glyphs.pixelSize == pixels && glyphs.glyphs && glyphs.lookup);
    for (uint32_t code = 0; code <= glyphs.largestCode; ++code)
        fuzz::Require(glyphs.lookup[code] < glyphs.glyphCount);
    for (uint32_t i = 0; i < glyphs.glyphCount; ++i) {
        const kel::GUI::GlyphRecord& record = glyphs.glyphs[i];
        fuzz::Require(record.uLeft >= 0.0f && record.uLeft <= record.uRight && record.uRight <= 1.0f);
    }
    const kel::Rect box = {0, 0, 200, 120};
    glyphs.GetTextWidth(1.0f, kText);
    glyphs.GetTextWidthN(0.5f, kText, 7);
    for (int align = 0; align < 3; ++align)
        glyphs.MeasureTextBlock(1.0f, kText, align, 200, box);
    glyphs.GetCharRect(1.0f, kText, 9, box);
    return 0;
}
