// Captions: "$key" substitution with each setter's key endings, nesting, escapes, the bounds, formatting and drawing.
#include "GuiTestSupport.h"
#include "gui/Text.h"

#include <cstdlib>
#include <cstring>

namespace {

using gui_test::GuiFixture;
using kel::GUI::Caption;

// Most significant byte first, so 1 becomes 00 00 00 01. The braces build the string from a list
// of characters, which keeps the zero bytes that a C string would stop at.
std::string Be32(uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// A 16-bit length, then the bytes without a terminator: "title" becomes 00 05 and five bytes. The
// length counts UTF-8 bytes, not characters, and a text longer than 65535 bytes would not fit it.
std::string Be16String(const std::string& text)
{
    return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size())} + text;
}

// A one-language locale table of the pairs, in the table's big-endian layout.
std::string Table(const std::vector<std::pair<std::string, std::string>>& texts)
{
    // First the number of languages with their names, then the number of keys with the keys
    // themselves. The texts follow in a block per language.
    std::string bytes = Be32(1) + Be16String("English") + Be32(static_cast<uint32_t>(texts.size()));
    for (const auto& t : texts)
        bytes += Be16String(t.first);
    // Every text carries the index of its key, so the pairing rests on the position in the input
    // and not on repeating the key. An empty string closes the table.
    bytes += Be16String("English") + Be32(static_cast<uint32_t>(texts.size()));
    for (uint32_t i = 0; i < texts.size(); ++i)
        bytes += Be32(i) + Be16String(texts[i].second);
    return bytes + Be16String("");
}

class CaptionTest : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // The entries come in deliberate pairs: "title" with "title,", and "f" with "f(x)", tell
        // whether a setter ends the key at a comma or bracket or takes it in. The others cover
        // nesting, self-reference, a stray directive and text that is not valid UTF-8.
        const std::string bytes = Table({{"title", "Farm"},
                                         {"title,", "Comma"},
                                         {"f(x)", "Whole"},
                                         {"f", "Eff"},
                                         {"outer", "[ $inner ]"},
                                         {"inner", "in"},
                                         {"self", "again $self"},
                                         {"pct", "50%s off"},
                                         {"wide", "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x90\x94"},
                                         {"broken", "ab\xff\xfe"},
                                         {"a", "A-value"},
                                         {"b", "b"}});
        char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
        std::memcpy(block, bytes.data(), bytes.size());
        kel::ResourceData stream("MTF_1.0", block, static_cast<int>(bytes.size()), 0);
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        ASSERT_TRUE(locale.Load(&stream));
        ASSERT_TRUE(locale.SetLanguage("English"));
        locale.currentLanguageName = "English";
    }
    void TearDown() override
    {
        // The locale manager is one instance for the whole process, so the table has to be
        // replaced here or later tests would still find these keys.
        kel::LocaleManager::instance().Load(nullptr);
        GuiFixture::TearDown();
    }

    // A null text gets a marker of its own: it cannot be turned into a string, and it must stay
    // distinct from an empty one.
    static std::u16string Text(const Caption& caption) { return caption.text ? caption.text : u"<none>"; }
};

TEST_F(CaptionTest, KeyEndingsDifferBetweenTheSetters)
{
    // One input with the result of each setter. SetText ends a key at a comma but takes brackets
    // in, so "($title)" looks up "title)" and fails with the bracket inside the message. SetTextF
    // does the reverse: "$title, x" looks up "title," and gives "Comma x". Neither ends a key at
    // ">", and an escaped percent sign is doubled by SetText but comes out single from SetTextF,
    // which also formats.
    struct Case {
        const char16_t* text;
        const char16_t* bySetText;
        const char16_t* bySetTextF;
    };
    const Case cases[] = {
        {u"$title!", u"Farm!", u"Farm!"},
        {u"$title, x", u"Farm, x", u"Comma x"},
        {u"$f(x)", u"Whole", u"Eff(x)"},
        {u"($title)", u"(Not_Found:title)", u"(Farm)"},
        {u"$title.$title\t$title\n", u"Farm.Farm\tFarm\n", u"Farm.Farm\tFarm\n"},
        {u"$outer", u"[ in ]", u"[ in ]"},
        {u"<$a> and <$b> stay", u"<Not_Found:a> and <Not_Found:b> stay", u"<Not_Found:a> and <Not_Found:b> stay"},
        {u"$a $b.", u"A-value b.", u"A-value b."},
        {u"$missing here", u"Not_Found:missing here", u"Not_Found:missing here"},
        {u"$ alone", u"Not_Found: alone", u"Not_Found: alone"},
        {u"$wide", u"Gr\u00fc\u00df \U0001F414", u"Gr\u00fc\u00df \U0001F414"},
        {u"[$broken here", u"[ here", u"[ here"},
        {u"\\$title stays", u"\\$title stays", u"\\$title stays"},
        {u"one\\ntwo", u"one\ntwo", u"one\ntwo"},
        {u"100\\%", u"100%%", u"100%"},
    };
    for (const Case& c : cases) {
        Caption caption;
        caption.SetText(c.text);
        EXPECT_EQ(Text(caption), c.bySetText);
        Caption formatted;
        formatted.SetTextF(c.text);
        EXPECT_EQ(Text(formatted), c.bySetTextF);
    }
}

TEST_F(CaptionTest, ASelfReferringValueStopsAtTheBound)
{
    Caption caption;
    caption.SetText(u"$self");
    // Each substitution turns "$self" into "again $self", adding one "again " and leaving a new
    // key behind. With a bound of 2 the result would be "again again $self"; without a bound the
    // replacing would not end.
    std::u16string expected;
    for (int i = 0; i < Caption::kMaxSubstitutions; ++i)
        expected += u"again ";
    EXPECT_EQ(Text(caption), expected + u"$self");
}

TEST_F(CaptionTest, FormattingNullsLengthsAndTheBuffer)
{
    Caption caption;
    caption.SetTextF(u"$title %d %s", 5, std::u16string(u"x"));
    EXPECT_EQ(Text(caption), u"Farm 5 x");
    // A directive in a locale text without an argument stays as written.
    caption.SetTextF(u"$pct");
    EXPECT_EQ(Text(caption), u"50%s off");
    // One argument for two directives: the first is filled and the second stays as written.
    caption.SetTextF(u"%d %s", 7);
    EXPECT_EQ(Text(caption), u"7 %s");
    // A key an argument brings in is substituted by the final pass.
    caption.SetTextF(u"%s", std::u16string(u"$title"));
    EXPECT_EQ(Text(caption), u"Farm");
    // Longer than the format buffer, so the result is cut to exactly kFormatUnits units.
    caption.SetTextF(u"%s", std::u16string(5000, u'w'));
    EXPECT_EQ(Text(caption).size(), Caption::kFormatUnits);
    // The second argument is an upper limit: 3 cuts "abcdef" to "abc", while 10 on a shorter text
    // stops at its end.
    caption.SetText(u"abcdef", 3);
    EXPECT_EQ(Text(caption), u"abc");
    caption.SetText(u"abc", 10);
    EXPECT_EQ(Text(caption), u"abc");
    // The setters differ on null: SetText leaves a null pointer, SetTextF an empty string. Code
    // that reads text has to cope with both.
    caption.SetText(nullptr);
    EXPECT_EQ(caption.text, nullptr);
    caption.SetTextF(nullptr);
    EXPECT_EQ(Text(caption), u"");
}

TEST_F(CaptionTest, DrawHonoursMaxCharsAndStoresTheFrame)
{
    startDrawing(64, 64);
    // Declared before the font that uses them, so they are destroyed after it.
    auto glyphs = gui_test::MakeGlyphs(20);
    kel::GUI::Font font(glyphs.get(), "DejaVuSans.ttf");
    font.SetSize(20);
    Caption caption;
    caption.SetText(u"Hello World");
    const kel::Rect rect{0, 0, 400, 40};
    // Four vertices for each character drawn: the 11 of "Hello World", space included, make 44,
    // and a limit of 5 makes 20. A limit of -1 means no limit, and 0 draws nothing.
    struct Case {
        int32_t maxChars;
        uint32_t vertices;
    };
    for (const Case& c : {Case{0, 0}, Case{-1, 44}, Case{5, 20}}) {
        caption.maxChars = c.maxChars;
        // A recognisable frame, so that a draw that stores nothing can be told from one that
        // stores the rectangle.
        caption.frame = kel::Rect{1, 2, 3, 4};
        caption.Draw(&font, rect);
        if (c.maxChars == 0) {
            EXPECT_EQ(queue().queued(), 0);
            EXPECT_EQ(caption.frame.left, 1.0f) << "nothing drawn, frame unchanged";
            continue;
        }
        ASSERT_EQ(queue().queued(), 1);
        EXPECT_EQ(queue().chunk(0)->vertexCount, c.vertices);
        EXPECT_EQ(caption.frame.right, 400.0f);
        queue().flush();
    }
    caption.Draw(nullptr, rect); // no font: nothing to draw with
    caption.hAlign = 0;
    // The frame is still the 0 to 400 one from the draws above, so margins of 5 on the left and
    // right leave the text 5 to 395.
    caption.SetMargins(kel::Rect{5, 0, 5, 0});
    caption.Layout(&font);
    EXPECT_EQ(caption.textRect.left, 5.0f);
    EXPECT_EQ(caption.textRect.right, 395.0f);
}

} // namespace
