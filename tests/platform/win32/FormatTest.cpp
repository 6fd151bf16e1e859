// The type-checked printf formatter: conversions, wide "%s", and refusals instead of undefined behaviour.
#include "win32/format.h"

#include <gtest/gtest.h>

namespace {

using crt::FormatArg;

// Formats a brace list through FormatNarrow and returns the text, so a case fits in one
// expression. The status is copied out only for a caller that passes a pointer, and the default
// limit of SIZE_MAX leaves the output uncut. The list's values live until the end of the calling
// expression, which covers the use of begin() here.
std::string Narrow(const char* format, std::initializer_list<FormatArg> args, crt::FormatStatus* status = nullptr,
                   size_t limit = SIZE_MAX)
{
    std::string out;
    crt::FormatStatus s = crt::FormatNarrow(format, args.begin(), args.size(), out, limit);
    if (status)
        *status = s;
    return out;
}

TEST(FormatTest, ConversionsMatchPrintf)
{
    struct Case {
        const char* format;
        // An initializer_list only points at its values. They last as long as the cases array,
        // because aggregate initialisation ties them to it.
        std::initializer_list<FormatArg> args;
        const char* expected;
    };
    // The conversion decides how a value is read: 4294967295u under "%d" gives -1, 2.9 gives 2,
    // and 3 under "%f" gives 3.000000. Each "*" uses up an argument ahead of its value, so {4, 1,
    // 1, 2.25} is width 4, value 1, precision 1, value 2.25.
    const Case cases[] = {
        {"%d|%5d|%-4d|%05d", {42, 7, 3, -12}, "42|    7|3   |-0012"},
        {"%u %x %X %o", {4294967295u, 255, 0xABCu, 8}, "4294967295 ff ABC 10"},
        {"%x", {-1}, "ffffffff"},
        {"%d", {4294967295u}, "-1"},
        {"%lld %llu", {-5ll, 18446744073709551615ull}, "-5 18446744073709551615"},
        {"%.2f %e %g", {3.14159, 1000.0, 0.5f}, "3.14 1.000000e+03 0.5"},
        {"%s-%.3s-%6s", {"abc", "abcdef", "ab"}, "abc-abc-    ab"},
        {"%c%c", {'o', 'k'}, "ok"},
        {"100%%", {}, "100%"},
        {"%*d|%.*f", {4, 1, 1, 2.25}, "   1|2.2"},
        {"%d", {2.9}, "2"},
        {"%f", {3}, "3.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(c.format, c.args), c.expected) << c.format;
}

TEST(FormatTest, WideFormatTakesWideStringsForPercentS)
{
    std::u16string name = u"Gr\u00fc\u00dfe \u4e16";
    EXPECT_EQ(crt::FormatWideText(2047, u"[%s] %d %hs", name, 5, "narrow"), u"[Gr\u00fc\u00dfe \u4e16] 5 narrow");
    // A unit above 0xFF cannot be shown in narrow output.
    EXPECT_EQ(crt::FormatNarrowText(100, "%s", std::u16string(u"a\u4e16b")), "a?b");
}

TEST(FormatTest, MismatchesMissingArgumentsAndPercentNAreRefused)
{
    crt::FormatStatus status;
    EXPECT_EQ(Narrow("a%sb", {5}, &status), "ab");
    EXPECT_FALSE(status.ok);
    // A missing argument prints nothing, but the literal text stays: "1" and the two spaces.
    EXPECT_EQ(Narrow("%d %d %s", {1}, &status), "1  ");
    EXPECT_FALSE(status.ok);
    int target = 0;
    EXPECT_EQ(Narrow("x%ny", {&target}, &status), "xy");
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(target, 0);
    EXPECT_EQ(Narrow("%k", {1}, &status), "%k");
    EXPECT_FALSE(status.ok);
    // A null string is printed as a marker and is not a refusal, so the status stays ok.
    EXPECT_EQ(Narrow("%s", {static_cast<const char*>(nullptr)}, &status), "(null)");
    EXPECT_TRUE(status.ok);
}

TEST(FormatTest, OutputStopsAtItsLimit)
{
    crt::FormatStatus status;
    // The 3000 letters alone pass the limit of 2047, so nothing of "tail" fits.
    std::string text = Narrow("%s%s", {std::string(3000, 'a'), "tail"}, &status, 2047);
    EXPECT_EQ(text.size(), 2047u);
    EXPECT_TRUE(status.truncated);
    EXPECT_EQ(crt::FormatWideText(3, u"%d", 123456), u"123");
}

} // namespace

TEST(FormatTest, UnmatchedConversionsCanStayAsWritten)
{
    std::u16string out;
    const crt::FormatArg args[] = {crt::FormatArg(5)};
    crt::FormatStatus status = crt::FormatWide(u"%s|%d|%d|%n|%%|%k", args, 1, out, 2047, true);
    // The string conversion refuses the number, the rest find no argument; "%n" still writes nothing.
    EXPECT_EQ(out, u"%s|%d|%d||%|%k");
    EXPECT_FALSE(status.ok);
    out.clear();
    // The one argument goes to "%d"; "%5.2f" then stays with its width and precision.
    crt::FormatWide(u"%d %5.2f", args, 1, out, 2047, true);
    EXPECT_EQ(out, u"5 %5.2f");
}
