// Glyph atlases: character sets by language, the atlas height rule, substitutions, measures and enlargement in place.
#include "GuiTestSupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using gui_test::GuiFixture;
using gui_test::MakeGlyphs;
using kel::GUI::Glyphs;
namespace fs = std::filesystem;

// Builds atlases from intact, missing, broken and altered faces and reads the outcome from the
// fields of Glyphs and from its measures. The language must be set before an atlas is built, since
// the constructor chooses the character set by it; the fixture starts each test in English and
// restores the earlier language. Where log entries are checked, the LogCapture is created before
// the call that writes them. Most atlases belong to their test alone, while the last test goes
// through ContentManager, where one object is shared and enlarged.
class GlyphsTest : public GuiFixture {};

TEST_F(GlyphsTest, CharacterSetsFollowTheExactLanguageName)
{
    // The CJK faces are DejaVu copies in a folder of their own: counts and layout do not depend on coverage.
    const std::string folder = testing_support::MakeTempFolder("cjk_faces");
    fs::create_directories(folder + "/store/fonts");
    for (const char* name : {"DejaVuSans.ttf", "ume.ttf", "nanum.ttf"})
        fs::copy_file(gui_test::GameDir() + "/store/fonts/DejaVuSans.ttf", folder + "/store/fonts/" + name,
                      fs::copy_options::overwrite_existing);
    // Faces are opened by relative path, so the working folder decides which files are found. The
    // fixture's TearDown changes back.
    kel::ChangeFolder(folder.c_str());
    struct Case {
        const char* language;
        uint32_t glyphs;
    };
    // The names are compared with case: "Japanese" gets the same 355 glyphs as English, and so
    // does a language without a set of its own.
    for (const Case& c : {Case{"English", 355}, Case{"japanese", 854}, Case{"korean", 784}, Case{"Japanese", 355},
                          Case{"Deutsch", 355}}) {
        kel::LocaleManager::instance().currentLanguageName = c.language;
        auto glyphs = MakeGlyphs(12);
        EXPECT_EQ(glyphs->glyphCount, c.glyphs) << c.language;
        EXPECT_EQ(glyphs->pixelSize, 12u);
    }
    // Korean renders the ellipsis twice: the code maps to the copy rendered last, from the second face.
    kel::LocaleManager::instance().currentLanguageName = "korean";
    auto korean = MakeGlyphs(12);
    // The first face fills indices 0 to 129, so 130 is the first glyph of the second face.
    EXPECT_EQ(korean->lookup[0x2026], 130u);
    EXPECT_EQ(korean->largestCode, 0xD798u); // the last hangul syllable of the list
}

TEST_F(GlyphsTest, AMissingSecondFaceLeavesItsSetOutAndIsLogged)
{
    testing_support::LogCapture log;
    kel::LocaleManager::instance().currentLanguageName = "japanese";
    auto glyphs = MakeGlyphs(12);
    // What remains is the first face's share; with its second face Japanese has 854, so the
    // missing one would have added 724. The failure does not stop the atlas from being built.
    EXPECT_EQ(glyphs->glyphCount, 130u);
    EXPECT_TRUE(renderer_test::HasEntry(
        log, "error",
        "Glyphs::Glyphs() FT_New_Face failed (there is probably a problem with font file) in 'store/fonts/ume.ttf'\n"));
}

TEST_F(GlyphsTest, AOneRowAtlasIsTheSmallestPowerOfTwoOverRowHeightAndSixPixels)
{
    kel::LocaleManager::instance().currentLanguageName = "korean"; // no second face here: 130 glyphs
    testing_support::LogCapture log;
    auto glyphs = MakeGlyphs(5);
    // The width of a single row: one padding at the left edge, then each glyph's advance and a
    // padding after it. If this exceeded the atlas width the glyphs would wrap and the height rule
    // below would not apply.
    uint32_t cells = Glyphs::kPadding;
    for (uint32_t i = 0; i < glyphs->glyphCount; ++i)
        cells += static_cast<uint32_t>(glyphs->glyphs[i].advance) + Glyphs::kPadding;
    ASSERT_LE(cells, Glyphs::kAtlasWidth) << "the font must fit one row";
    // Doubles from 16 until row height + 6 fits: a row height of 10 gives 16, and 11 needs 17 and
    // so gives 32.
    uint32_t expected = 16;
    while (expected < glyphs->rowHeight + 6)
        expected <<= 1;
    ASSERT_GT(glyphs->rowHeightUV, 0.0f);
    // rowHeightUV is the row height as a fraction of the atlas height, so the division gives the
    // height back, and rounding removes the float error. The assertion before it rules out a
    // division by zero.
    EXPECT_EQ(static_cast<uint32_t>(std::lround(glyphs->rowHeight / glyphs->rowHeightUV)), expected);
    EXPECT_EQ(log.count("Font textures size: 1024x" + std::to_string(expected)), 1);

    // 355 glyphs at 20 pixels take several rows: the height covers them all.
    kel::LocaleManager::instance().currentLanguageName = "English";
    auto large = MakeGlyphs(20);
    float lowest = 0.0f;
    // The bottom edge of the lowest glyph, as a fraction of the atlas height.
    for (uint32_t i = 0; i < large->glyphCount; ++i)
        lowest = std::max(lowest, large->glyphs[i].vTop + large->rowHeightUV);
    EXPECT_LE(lowest, 1.0f);
    EXPECT_GT(lowest, 0.5f); // the smallest power of two: more than half is used
}

TEST_F(GlyphsTest, SubstitutionsMeasuresAndCodesBeyondTheAtlas)
{
    auto glyphs = MakeGlyphs(20);
    // GetGlyph swaps typographic dashes and quotes for their plain forms, although lookup still
    // holds a separate index for the dash. Code that reads lookup directly therefore gets another
    // glyph.
    EXPECT_EQ(glyphs->GetGlyph(0x2013), glyphs->GetGlyph(u'-'));
    EXPECT_NE(glyphs->lookup[0x2013], glyphs->lookup[u'-']) << "the en dash has a cell of its own";
    EXPECT_EQ(glyphs->GetGlyph(0x201C), glyphs->GetGlyph(u'"'));
    EXPECT_EQ(glyphs->GetGlyph(0x201D), glyphs->GetGlyph(u'"'));
    EXPECT_EQ(glyphs->GetGlyph(u'Z'), &glyphs->glyphs[25]);
    // Codes up to the largest one go through lookup, where one that was not rendered leads to
    // index 0. Codes above it give null, so callers must check the pointer.
    EXPECT_EQ(glyphs->GetGlyph(0x0300), &glyphs->glyphs[0]) << "a code not rendered draws as the first glyph";
    EXPECT_EQ(glyphs->largestCode, 0x2122u);
    EXPECT_EQ(glyphs->GetGlyph(0x4E00), nullptr) << "above the largest code nothing is looked up";

    // Line feeds and codes without a glyph add no width, so a measure covers the text as if it
    // were all on one line.
    EXPECT_FLOAT_EQ(glyphs->GetTextWidth(1.0f, u"A\nB"), glyphs->GetTextWidth(1.0f, u"AB"));
    EXPECT_FLOAT_EQ(glyphs->GetTextWidth(1.0f, u"A\u4E00B"), glyphs->GetTextWidth(1.0f, u"AB"));
    EXPECT_FLOAT_EQ(glyphs->GetTextWidth(2.0f, u"AB"), 2.0f * glyphs->GetTextWidth(1.0f, u"AB"));
    EXPECT_FLOAT_EQ(glyphs->GetTextWidthN(1.0f, u"ABCD", 2), glyphs->GetTextWidth(1.0f, u"AB"));
    EXPECT_EQ(glyphs->GetTextWidth(1.0f, nullptr), 0.0f);
    const crt::FormatArg args[] = {crt::FormatArg(42)};
    EXPECT_FLOAT_EQ(glyphs->GetTextWidthF(1.0f, u"A%d", args, 1), glyphs->GetTextWidth(1.0f, u"A42"));
    EXPECT_EQ(glyphs->GetTextWidthF(1.0f, nullptr, args, 1), 0.0f);
}

TEST_F(GlyphsTest, AnUnreadableFaceGivesAnEmptyAtlasThatMeasuresNothing)
{
    testing_support::LogCapture log;
    const char bytes[] = "not a font";
    char* block = static_cast<char*>(std::malloc(sizeof bytes));
    std::memcpy(block, bytes, sizeof bytes);
    // The length leaves out the terminating zero, so the face loader gets just the 10 characters.
    kel::ResourceData stream("broken.ttf", block, static_cast<int>(sizeof bytes - 1), 0);
    Glyphs glyphs(&stream, 20);
    EXPECT_EQ(glyphs.glyphCount, 0u);
    EXPECT_EQ(glyphs.glyphs, nullptr);
    EXPECT_EQ(glyphs.texture, nullptr);
    EXPECT_EQ(glyphs.GetGlyph(u'A'), nullptr);
    EXPECT_EQ(glyphs.GetTextWidth(1.0f, u"Hello"), 0.0f);
    EXPECT_EQ(log.count("FT_New_Face failed (there is probably a problem with font file) in 'broken.ttf'\n"), 1);
    kel::GUI::Font font(&glyphs, "broken.ttf");
    // No glyph widens the measured rectangle, so right keeps its starting value of 0.
    EXPECT_EQ(font.MeasureText(kel::Rect{0, 0, 100, 100}, u"Hello", 0, -1).right, 0.0f);
}

// The game's face with every advance in its metrics set to the largest value (as a damaged file had it, found by
// the font fuzzer): at 48 pixels no glyph fits a row of the atlas, and laid out anyway each cell ran past its edge.
TEST_F(GlyphsTest, GlyphsWiderThanTheAtlasAreLeftOutAndLogged)
{
    std::ifstream in(gui_test::GameDir() + "/store/fonts/DejaVuSans.ttf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 12u);
    // Font files store numbers with the high byte first. The casts to uint8_t keep bytes above 127
    // from being extended as negative values.
    auto be16 = [&](size_t at) { return static_cast<uint32_t>(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1])); };
    auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
    size_t hhea = 0, hmtx = 0;
    // The table directory has its count at offset 4 and records of 16 bytes from offset 12, each
    // with the tag first and the table's offset 8 bytes in.
    for (uint32_t i = 0; i < be16(4); ++i) {
        const std::string tag = bytes.substr(12 + 16 * i, 4);
        if (tag == "hhea")
            hhea = be32(12 + 16 * i + 8);
        if (tag == "hmtx")
            hmtx = be32(12 + 16 * i + 8);
    }
    // Had a table not been found, its offset would still be 0 and the loop below would overwrite
    // the start of the file.
    ASSERT_TRUE(hhea && hmtx);
    // The number of metrics is at offset 34 of hhea. Each hmtx record is 4 bytes with the advance
    // in the first two, so setting those to 0xFF makes it 65535.
    for (uint32_t i = 0; i < be16(hhea + 34); ++i)
        bytes[hmtx + 4 * i] = bytes[hmtx + 4 * i + 1] = '\xff';
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    kel::ResourceData stream("wide.ttf", block, static_cast<int>(bytes.size()), 0);

    testing_support::LogCapture log;
    // 65535 units of 2048 at 48 pixels are about 1536 pixels, more than the 1024 of a row.
    Glyphs wide(&stream, 48);
    // Glyphs left out keep their place in the table, so indices from lookup stay valid; their
    // advance of 0 makes text measure as nothing.
    EXPECT_EQ(wide.glyphCount, 355u);
    for (uint32_t i = 0; i < wide.glyphCount; ++i) {
        EXPECT_LE(wide.glyphs[i].uRight, 1.0f) << i;
        EXPECT_EQ(wide.glyphs[i].advance, 0.0f) << i;
    }
    EXPECT_EQ(wide.GetTextWidth(1.0f, u"Hello"), 0.0f);
    EXPECT_EQ(log.count("Glyphs::Glyphs() 355 glyphs of 'wide.ttf' are wider than the atlas at 48 pixels and are left "
                        "out\n"),
              1)
        << log.text();
    // The same face at 12 pixels fits: 65535 units of 2048 are 384 pixels.
    stream.Seek(0, 0);
    Glyphs narrow(&stream, 12);
    EXPECT_GT(narrow.GetTextWidth(1.0f, u"Hello"), 0.0f);
    // The capture covers both builds, so a count still at 1 shows that the second one logged no
    // such entry.
    EXPECT_EQ(log.count("are wider than the atlas"), 1);
}

TEST_F(GlyphsTest, LoadFontEnlargesTheCachedAtlasInPlace)
{
    startDrawing(32, 32);
    kel::ContentManager& content = kel::ContentManager::instance();
    content.PushResourceGroup("glyphs-test");
    Glyphs* small = content.LoadFont("store/fonts/DejaVuSans-Bold.ttf", 16);
    ASSERT_NE(small, nullptr);
    kel::GUI::Font font(small, "DejaVuSans-Bold.ttf");
    font.SetSize(16);
    const float lineAt16 = font.GetLineHeight();
    kel::Texture* first = small->texture;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(content.LoadFont("store/fonts/DejaVuSans-Bold.ttf", 12), small) << "a smaller size reuses the atlas";
    EXPECT_EQ(small->pixelSize, 16u);

    // A larger size renders the atlas again inside the same object. Pointers to the Glyphs stay
    // good, but a texture pointer taken earlier, such as first, no longer names its texture.
    Glyphs* large = content.LoadFont("store/fonts/DejaVuSans-Bold.ttf", 32);
    EXPECT_EQ(large, small);
    EXPECT_EQ(font.glyphs->pixelSize, 32u) << "the font holding the object sees the larger atlas";
    EXPECT_NE(font.glyphs->texture, first);
    EXPECT_NE(font.glyphs->texture, nullptr);
    // The font still draws at its own size from the larger glyphs.
    EXPECT_NEAR(font.GetLineHeight(), lineAt16, 1.5f);
    EXPECT_EQ(content.LoadFont("store/fonts/missing.ttf", 12), nullptr);
    content.PopResourceGroup();
}

} // namespace
