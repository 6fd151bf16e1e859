// Text-to-value conversions: scanner and splitter vectors, scalars, and their log entries.
#include "LogCapture.h"
#include "core/StringConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kel;
using testing_support::LogCapture;

// Checks the text parsers in three ways: the return value, what is left in the output, and the log
// entries written. Outputs are filled beforehand with a marker, such as -99 here or 9 for the
// quaternion, so a component the parser did not write can be told from a parsed one. The Vector2f,
// Vector2i and Vector3i parsers fail and log on an empty or surplus component, while the Vector3f
// and Quaternion ones skip or ignore them and still return true.
const Vector2f kUnset2 = {-99, -99};

TEST(StringConvertTest, Vector2fScanner)
{
    // A component is stored when its terminator is reached, not when its digits are. In "1.5;-2"
    // the ';' stores 1.5, but nothing ends -2, so y keeps -99 and the call still succeeds. A line
    // break ends a component too: in "(1;2)\n" both values are already stored when the newline
    // closes an empty third one, which is the error.
    struct Case {
        const char* text;
        bool result;
        Vector2f stored;
        const char* logged; // the end of the error entry, or nullptr for none
    } cases[] = {
        {"(1.5;-2)", true, {1.5f, -2}, nullptr},
        {"1.5;-2", true, {1.5f, -99}, nullptr},       // the last component has no terminator
        {"( 1 2 ; 3 )", true, {12, 3}, nullptr},      // blanks inside a component are dropped
        {"", true, {-99, -99}, nullptr},
        {"(7)", true, {7, -99}, nullptr},
        {"1;\r", false, {1, -99}, "Empty component value\n"},
        {"(1;2;3)", false, {1, 2}, "Too many components\n"},
        {"(1;;2)", false, {1, -99}, "Empty component value\n"},
        {"(1;2)\n", false, {1, 2}, "Empty component value\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each row, so the entries read below belong to this text alone.
        LogCapture cap;
        Vector2f v = kUnset2;
        EXPECT_EQ(StringToVector2f(c.text, v), c.result) << c.text;
        EXPECT_EQ(v.x, c.stored.x) << c.text;
        EXPECT_EQ(v.y, c.stored.y) << c.text;
        auto entries = cap.entries();
        if (!c.logged) {
            EXPECT_TRUE(entries.empty()) << c.text;
            // Rows without an expected entry stop here, because entries[0] below would not exist.
            continue;
        }
        // ASSERT rather than EXPECT: the next lines index entries[0], which must not happen on an
        // empty list.
        ASSERT_EQ(entries.size(), 1u) << c.text;
        EXPECT_EQ(entries[0].level, "error");
        EXPECT_EQ(entries[0].message,
                  std::string("StringToVector2f() String '") + c.text + "' conversation error. " + c.logged);
    }
}

TEST(StringConvertTest, IntegerVectorScanners)
{
    Vector3i v3 = {0, 0, 0};
    EXPECT_TRUE(StringToVector3i("(1; 2 ;3)", v3));
    EXPECT_EQ(v3.x, 1);
    EXPECT_EQ(v3.y, 2);
    EXPECT_EQ(v3.z, 3);

    LogCapture cap;
    Vector2i v2 = {5, 6};
    // A failed parse does not roll back. 8 and 9 replace 5 and 6 before the third component is
    // found to be one too many.
    EXPECT_FALSE(StringToVector2i("(8;9;10)", v2));
    EXPECT_EQ(v2.x, 8);
    EXPECT_EQ(v2.y, 9);
    EXPECT_EQ(cap.count("StringToVector2i() String '(8;9;10)' conversation error. Too many components\n"), 1);
    EXPECT_FALSE(StringToVector3i("(;1)", v3));
    EXPECT_EQ(cap.count("StringToVector3i() String '(;1)' conversation error. Empty component value\n"), 1);
}

TEST(StringConvertTest, NullTextsAreLogged)
{
    LogCapture cap;
    Vector2f v2 = kUnset2;
    Vector2i v2i = {};
    Vector3i v3i = {};
    Vector3f v3 = {};
    Quaternion q = {};
    EXPECT_FALSE(StringToVector2f(nullptr, v2));
    EXPECT_FALSE(StringToVector2i(nullptr, v2i));
    EXPECT_FALSE(StringToVector3i(nullptr, v3i));
    EXPECT_FALSE(StringToVector3f(nullptr, v3));
    EXPECT_FALSE(StringToQuaternionf(nullptr, q));
    EXPECT_EQ(cap.count("StringToVector2f() Can't create Vector2f from empty string\n"), 1);
    EXPECT_EQ(cap.count("StringToVector2i() Can't create Vector2i from empty string\n"), 1);
    EXPECT_EQ(cap.count("StringToVector3i() Can't create Vector3i from empty string\n"), 1);
    EXPECT_EQ(cap.count("StringToQuaternionf() Can't create Quaternionf from empty string\n"), 1);
    // The four texts matched above leave one entry for StringToVector3f, whose wording is not
    // checked here. The count is taken before the StringToFloatList call, so it says nothing about
    // that one.
    EXPECT_EQ(cap.entries().size(), 5u);
    EXPECT_TRUE(StringToFloatList(nullptr).empty());
}

TEST(StringConvertTest, FloatList)
{
    EXPECT_EQ(StringToFloatList("(1;2;3)"), (std::vector<float>{1, 2, 3}));
    // The terminator rule holds for lists as well: nothing follows the 3, so it is dropped.
    EXPECT_EQ(StringToFloatList("1;2;3"), (std::vector<float>{1, 2}));
    EXPECT_EQ(StringToFloatList(""), std::vector<float>{});
    // Empty components are skipped here instead of failing: those after the first ';' and before
    // the first newline add nothing, and the last newline ends -1e2.
    EXPECT_EQ(StringToFloatList("0.5;;\n-1e2\n"), (std::vector<float>{0.5f, -100}));
}

TEST(StringConvertTest, QuaternionAndVector3fSplitter)
{
    // Components without a text keep the 9 set below, and a fifth value is ignored. In ";;((
    // 0.5x;-2e1 ))" the run of leading separators yields no empty components, and 0.5x is read as
    // 0.5 because the number ends at the first character that does not fit.
    struct Case {
        const char* text;
        Quaternion expected;
    } cases[] = {
        {"(0;0;0;1)", {0, 0, 0, 1}},
        {"(0;0;0;1;5)", {0, 0, 0, 1}},
        {"(0;0)", {0, 0, 9, 9}},
        {";;(( 0.5x;-2e1 ))", {0.5f, -20, 9, 9}},
        {"", {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        Quaternion q = {9, 9, 9, 9};
        EXPECT_TRUE(StringToQuaternionf(c.text, q)) << c.text;
        EXPECT_EQ(q.x, c.expected.x) << c.text;
        EXPECT_EQ(q.y, c.expected.y) << c.text;
        EXPECT_EQ(q.z, c.expected.z) << c.text;
        EXPECT_EQ(q.w, c.expected.w) << c.text;
    }
    Vector3f v = {9, 9, 9};
    // Held in a std::string so that the last check can show the caller's buffer is unchanged after
    // splitting.
    std::string text = "(1;2;3;4)";
    EXPECT_TRUE(StringToVector3f(text.c_str(), v));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(text, "(1;2;3;4)");
}

TEST(StringConvertTest, Scalars)
{
    bool b = true;
    // The match is case-sensitive, and a rejected text leaves the output alone, so b is still
    // true.
    EXPECT_FALSE(StringToBool("True", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(StringToBool("0", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(StringToBool("true", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(StringToBool("false", b));
    EXPECT_FALSE(b);
    // Leading blanks are not skipped, unlike in StringToInt below.
    EXPECT_FALSE(StringToBool(" 1", b));

    int8_t i8 = 0;
    // Values too large for the type wrap to its low bits instead of being clamped: 300 - 256 = 44,
    // -1 becomes 255, 40000 - 65536 = -25536 and 65537 - 65536 = 1.
    StringToInt8("300", i8);
    EXPECT_EQ(i8, 44);
    uint8_t u8 = 0;
    StringToUInt8("-1", u8);
    EXPECT_EQ(u8, 255);
    int16_t i16 = 0;
    StringToInt16("40000", i16);
    EXPECT_EQ(i16, -25536);
    uint16_t u16 = 0;
    StringToUInt16("65537", u16);
    EXPECT_EQ(u16, 1);
    int32_t i32 = 1;
    EXPECT_TRUE(StringToInt("  -42abc", i32));
    EXPECT_EQ(i32, -42);
    StringToInt("4294967295", i32);
    EXPECT_EQ(i32, -1);
    // Text without a leading number overwrites the output with 0, so the earlier -1 does not
    // survive.
    StringToInt("x12", i32);
    EXPECT_EQ(i32, 0);
    // Far beyond 64 bits: no overflow trap, the low bits of the true value.
    StringToInt("18446744073709551617", i32); // 2^64 + 1
    EXPECT_EQ(i32, 1);
    uint32_t u32 = 0;
    StringToUInt32("4294967295", u32);
    EXPECT_EQ(u32, 4294967295u);

    uint32_t hex = 0;
    EXPECT_TRUE(StringToHex("10DE", hex));
    EXPECT_EQ(hex, 0x10DEu);
    EXPECT_TRUE(StringToHex("1002 rest", hex));
    EXPECT_EQ(hex, 0x1002u);
    EXPECT_TRUE(StringToHex("8086", hex));
    EXPECT_EQ(hex, 0x8086u);
    // Unlike the decimal parser, a failed hex parse keeps the old value: 0x8086 is still there
    // after both failures.
    EXPECT_FALSE(StringToHex("xyz", hex));
    EXPECT_FALSE(StringToHex("", hex));
    EXPECT_EQ(hex, 0x8086u);
}

TEST(StringConvertTest, FloatsParseLikeAtofInTheCLocale)
{
    // The longest valid prefix counts, and no number at all gives 0. "3,5" stops at the comma
    // because the C locale's decimal point is '.', "0x1p4" is a hexadecimal float worth 1 * 2^4 =
    // 16, and "1e-400" underflows to 0.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},     {"  +2.25xyz", 2.25}, {"-0.5", -0.5}, {"1e3", 1000}, {".5", 0.5},
        {"abc", 0},       {"+-1", 0},           {"", 0},        {"0x1p4", 16}, {"0x", 0},
        {"3,5", 3},       {"1e-400", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDoubleC(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(ParseDoubleC("1e400")));
    EXPECT_LT(ParseDoubleC("-1e400"), 0.0);
    EXPECT_TRUE(std::isinf(ParseDoubleC("-inf")));
    EXPECT_TRUE(std::isnan(ParseDoubleC("nan")));
    float f = 7.0f;
    // True does not mean a number was found: "bad" succeeds and replaces 7 with 0.
    EXPECT_TRUE(StringToFloat("bad", f));
    EXPECT_EQ(f, 0.0f);
}

} // namespace
