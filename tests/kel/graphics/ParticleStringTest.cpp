// The particle adapter's narrow and wide strings: comparison, clamped indexing, append, find, substring, stream form.
#include "graphics/MPManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using kel::MP_String;
using kel::MP_StringW;

namespace {

// Exercises the narrow and wide strings through their operators, then writes them to temporary
// files and reads them back. Contents and StreamOf turn a stream into bytes and bytes into a
// stream. Both leave the stream at its start, so a test can compare the raw form and then read
// from the same file. File closes its handle at the end of the scope, and unique_ptr skips the
// closer for a null handle.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The bytes a stream holds after writing, and a stream that reads them back from the start.
std::vector<unsigned char> Contents(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::vector<unsigned char> out;
    // An int, so that EOF stays distinct from a byte of 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        out.push_back(static_cast<unsigned char>(c));
    // Back to the start, since the stream test goes on to read the texts whose bytes it has just
    // compared.
    std::rewind(f);
    return out;
}

File StreamOf(const std::vector<unsigned char>& bytes)
{
    File f(std::tmpfile());
    // An empty vector's data() may be null, so nothing is written for it.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

TEST(ParticleStringTest, NarrowOperations)
{
    const MP_String text("effect");
    struct Index {
        int32_t at;
        char expected;
    };
    // Indices are clamped to 0..5 for the six characters: -5 reads the first, 6 and 99 read the
    // last.
    for (const Index& c : {Index{-5, 'e'}, Index{0, 'e'}, Index{2, 'f'}, Index{5, 't'}, Index{6, 't'}, Index{99, 't'}})
        EXPECT_EQ(text[c.at], c.expected) << c.at;
    // With no character to clamp to, the empty text gives a terminator.
    EXPECT_EQ(MP_String()[0], '\0');

    struct Sub {
        int32_t start, count;
        const char* expected;
    };
    // The count is cut at the end, so 3+99 gives "ect". The start is not clamped as an index is:
    // -1 and 6 both give an empty text.
    for (const Sub& c : {Sub{0, 3, "eff"}, Sub{3, 99, "ect"}, Sub{5, 1, "t"}, Sub{6, 1, ""}, Sub{-1, 2, ""},
                         Sub{2, 0, ""}})
        EXPECT_STREQ(text.Sub(c.start, c.count).c_str(), c.expected) << c.start << "+" << c.count;

    EXPECT_EQ(text.Find('f'), 1);
    EXPECT_EQ(text.Find('z'), -1);

    MP_String built('a');
    built += 'b';
    built += MP_String("cd");
    EXPECT_STREQ(built.c_str(), "abcd");
    EXPECT_EQ(built.length(), 4);
    MP_String copy = built;
    copy += 'e';
    EXPECT_STREQ(built.c_str(), "abcd") << "a copy is its own text";

    // Byte comparison: unsigned bytes, and a prefix sorts first.
    EXPECT_TRUE(MP_String("abc") < MP_String("abd"));
    EXPECT_TRUE(MP_String("ab") < MP_String("abc"));
    // As an unsigned byte 0xE9 is 233, above 'z' at 122; a signed comparison would make it -23 and
    // reverse the order.
    EXPECT_TRUE(MP_String("\xE9") > MP_String("z"));
    EXPECT_TRUE(MP_String("same") == MP_String("same"));
    EXPECT_TRUE(MP_String("same") != MP_String("Same"));
}

TEST(ParticleStringTest, WideOperations)
{
    const MP_StringW text(u"\u00e9t\u00e9");
    EXPECT_EQ(text.length(), 3);
    EXPECT_EQ(text[-1], u'\u00e9');
    EXPECT_EQ(text[1], u't');
    EXPECT_EQ(text[3], u'\u00e9');
    EXPECT_EQ(MP_StringW()[0], u'\0');
    EXPECT_EQ(text.Find(u't'), 1);
    EXPECT_EQ(text.Find(u'x'), -1);
    EXPECT_EQ(text.Sub(1, 5), MP_StringW(u"t\u00e9"));
    EXPECT_TRUE(text.Sub(3, 1).empty());
    // A negative count gives an empty text, as a start at the end does.
    EXPECT_TRUE(text.Sub(0, -1).empty());

    MP_StringW built(u'\u0436');
    built += u'x';
    built += MP_StringW(u"yz");
    EXPECT_EQ(built, MP_StringW(u"\u0436xyz"));
    MP_StringW assigned;
    assigned = built;
    // Appending to the assigned text must leave the source at its four characters.
    assigned += u'!';
    EXPECT_EQ(built.length(), 4);
    EXPECT_EQ(MP_StringW("narrow"), MP_StringW(u"narrow"));

    // By 16-bit units: U+FFFF is above a surrogate half, and a prefix sorts first.
    EXPECT_TRUE(MP_StringW(u"ab") < MP_StringW(u"abc"));
    EXPECT_TRUE(MP_StringW(u"\uffff") > MP_StringW(u"\xd800"));
    EXPECT_TRUE(MP_StringW(u"b") > MP_StringW(u"a"));
    EXPECT_FALSE(MP_StringW(u"a") > MP_StringW(u"a"));
    EXPECT_TRUE(MP_StringW(u"a") != MP_StringW(u"b"));
}

TEST(ParticleStringTest, StreamFormIsASixteenBitLengthAndTheCharacters)
{
    File f(std::tmpfile());
    ASSERT_TRUE(f);
    ASSERT_TRUE(MP_String("mp").Write(f.get()));
    ASSERT_TRUE(MP_StringW(u"\u0436a").Write(f.get()));
    ASSERT_TRUE(MP_String("").Write(f.get()));
    // Low byte first, with the length counted in characters, not bytes: the wide text stores 2 and
    // then four bytes, U+0436 being 36 04. The empty text is just two zero bytes.
    const std::vector<unsigned char> expected = {2, 0, 'm', 'p', 2, 0, 0x36, 0x04, 'a', 0, 0, 0};
    EXPECT_EQ(Contents(f.get()), expected);

    // Each target starts with other text, so Read has to replace it; for the empty one, a length
    // of zero must clear it.
    MP_String narrow("old");
    MP_StringW wide(u"old");
    MP_String empty("old");
    ASSERT_TRUE(narrow.Read(f.get()));
    ASSERT_TRUE(wide.Read(f.get()));
    ASSERT_TRUE(empty.Read(f.get()));
    EXPECT_STREQ(narrow.c_str(), "mp");
    EXPECT_EQ(wide, MP_StringW(u"\u0436a"));
    EXPECT_EQ(empty.length(), 0);
    EXPECT_FALSE(narrow.Read(f.get())) << "at the end";

    // Cut streams leave the text as it was.
    struct Cut {
        const char* what;
        std::vector<unsigned char> bytes;
        bool wide;
    };
    const Cut cuts[] = {
        {"one length byte", {3}, false},
        {"fewer characters than the length", {3, 0, 'a', 'b'}, false},
        {"half a wide character", {1, 0, 'a'}, true},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        File cut = StreamOf(c.bytes);
        MP_String n("kept");
        MP_StringW w(u"kept");
        // Only the string of the row's width is read; the other merely keeps its starting text.
        EXPECT_FALSE(c.wide ? w.Read(cut.get()) : n.Read(cut.get()));
        EXPECT_STREQ(n.c_str(), "kept");
        EXPECT_EQ(w, MP_StringW(u"kept"));
    }

    // A text the length field cannot hold is refused, not cut.
    File big(std::tmpfile());
    MP_String longest;
    // 65536 is one more than a 16-bit length can hold; cut to 16 bits it would become 0.
    for (int i = 0; i < 65536; ++i)
        longest += 'x';
    EXPECT_FALSE(longest.Write(big.get()));
    // The refusal has to come before the length is written, or two stray bytes would remain in the
    // stream.
    EXPECT_TRUE(Contents(big.get()).empty());
    EXPECT_FALSE(MP_String("x").Write(nullptr));
}

} // namespace
