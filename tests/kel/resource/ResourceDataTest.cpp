// Resource streams over real files, zip package entries and memory blocks: reads, strings, data(), XML.
#include "LogCapture.h"
#include "ResourceTestSupport.h"
#include "resource/ResourceData.h"
#include "win32/files.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unzip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

using kel::ResourceData;
using resource_test::Fixture;
using resource_test::Le32;
using resource_test::Slurp;
using resource_test::Spit;
using testing_support::LogCapture;

// Copies the bytes into a malloc block and passes that block to the stream; the helper does not
// free it afterwards. The extra byte keeps the request above zero for empty input. It is left
// unset, and the size given to the stream does not include it.
std::unique_ptr<ResourceData> Memory(const std::string& name, const std::string& bytes, int type = 0)
{
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    return std::make_unique<ResourceData>(name.c_str(), block, static_cast<int>(bytes.size()), type);
}

// The same bytes as a file stream, from a file written for the test.
std::unique_ptr<ResourceData> File(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::string path = folder + "/" + name;
    Spit(path, bytes);
    return std::unique_ptr<ResourceData>(ResourceData::OpenFile(path.c_str()));
}

class ResourceDataTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = testing_support::MakeTempFolder("resource-data"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

TEST(ResourceTypeTest, CodesComeFromTheExactTextAfterTheLastDot)
{
    // The whole text after the last dot has to match, letter case included: "a.PNG" gives 0,
    // "a.png." has nothing after its last dot, and "store/a.b/c" yields "b/c", which is no known
    // extension.
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"store/models/chicken.mob", 1}, {"a.mox", 2},   {"a.cloud", 3},  {"a.mobsa", 10}, {"a.moxsa", 11},
        {"a.vobva", 12},                 {"a.mobva", 13}, {"a.moxva", 14}, {"a.png", 20},   {"a.jpg", 21},
        {"a.tga", 22},                   {"a.dds", 23},   {"a.vsh", 30},   {"a.tsh", 33},   {"a.wav", 40},
        {"a.mp3", 41},                   {"a.ogg", 42},   {"a.flac", 43},  {"a.ttf", 50},   {"a.otf", 51},
        {"a.PNG", 0},                    {"a.jpeg", 0},   {"store/a.b/c", 0}, {"noextension", 0}, {"a.png.", 0},
        {"a.", 0},
    };
    for (const auto& c : cases) {
        // A stream built from a name alone gets its type but no content, so it stays closed.
        ResourceData stream(c.name);
        EXPECT_EQ(stream.type, c.code) << c.name;
        EXPECT_EQ(stream.isAnimation(), c.code >= 10 && c.code <= 14) << c.name;
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_EQ(stream.name, c.name);
    }
    // A type given to a memory stream wins over the extension.
    EXPECT_EQ(Memory("a.png", "x", 42)->type, 42);
    // Type 0 means no type was given, so the extension decides: ".png" gives 20.
    EXPECT_EQ(Memory("a.png", "x", 0)->type, 20);
}

TEST(ResourceTypeTest, NullNameGivesAnEmptyStreamWithAnErrorEntry)
{
    LogCapture cap;
    ResourceData none(static_cast<const char*>(nullptr));
    char* block = static_cast<char*>(std::malloc(4));
    ResourceData memory(nullptr, block, 3, 0);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_FALSE(memory.IsOpen());
    EXPECT_EQ(memory.GetSourceKind(), kel::SOURCE_NONE);
    // Both constructors, the one with a name alone and the one with a block, report a null name
    // with the same text, hence two entries.
    EXPECT_EQ(cap.count("ResourceData::ResourceData() Resource name can not be NULL\n"), 2);
    // A stream without a source answers with -1 or null on each of these calls.
    ResourceData empty;
    char buffer[1];
    EXPECT_EQ(empty.Read(buffer, 1), -1);
    EXPECT_EQ(empty.Seek(0, 0), -1);
    EXPECT_EQ(empty.Tell(), -1);
    EXPECT_EQ(empty.data(), nullptr);
}

TEST(MemoryStreamTest, ReadsAreAllOrNothing)
{
    auto stream = Memory("m.bin", "0123456789");
    char buffer[16] = {};
    // The second argument of Seek picks the origin: 0 is the start, 1 the current position, 2 the
    // end. The result is the new position.
    ASSERT_EQ(stream->Seek(8, 0), 8);
    {
        LogCapture cap;
        // At position 8 of 10 only two bytes are left, so a request for four is refused as a whole
        // and the position stays at 8.
        EXPECT_EQ(stream->Read(buffer, 4), -1);
        EXPECT_EQ(cap.count("ResourceData::Read() Buffer overflow in 'm.bin'\n"), 1);
    }
    EXPECT_EQ(stream->Tell(), 8);
    // A count of -1 asks for everything that remains, here 10 - 8 = 2 bytes. At the end the same
    // request returns 0, which is not an error.
    EXPECT_EQ(stream->Read(buffer, -1), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(stream->Read(buffer, -1), 0);

    LogCapture cap;
    EXPECT_EQ(stream->Read(nullptr, 1), -1);
    EXPECT_EQ(cap.count("ResourceData::Read() Destination or source buffer is NULL in 'm.bin'\n"), 1);
    // -1 has a meaning as a count, but -2 is an error.
    EXPECT_EQ(stream->Read(buffer, -2), -1);
    // Seeking is not bounded, but a read from outside the block is refused.
    EXPECT_EQ(stream->Seek(-20, 1), -10);
    EXPECT_EQ(stream->Read(buffer, 1), -1);
    // The largest int is accepted as a position. One step further would not fit in an int, so the
    // next Seek returns -1.
    EXPECT_EQ(stream->Seek(2147483647, 0), 2147483647);
    EXPECT_EQ(stream->Seek(1, 1), -1);
    EXPECT_EQ(stream->Read(buffer, 1), -1);
    // Seeking from the end does not depend on the position left by the failed calls: 10 - 3 = 7,
    // and the stream can be read again.
    EXPECT_EQ(stream->Seek(-3, 2), 7);
    EXPECT_EQ(stream->Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
}

TEST_F(ResourceDataTest, FixedSizeReadsFailAtTheEndOnEveryKind)
{
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind ? "file" : "memory");
        // None of the seven bytes is zero, so building the std::string from the literal keeps them
        // all.
        auto stream = kind ? File(folder_, "ints.bin", "\x01\x02\x03\x04\x05\x06\x07")
                           : Memory("ints.bin", "\x01\x02\x03\x04\x05\x06\x07");
        ASSERT_TRUE(stream->IsOpen());
        // The targets start at 7, so a failed read that sets them to zero can be told from one
        // that leaves them alone.
        uint32_t u32 = 7;
        uint16_t u16 = 7;
        uint8_t u8 = 7;
        EXPECT_TRUE(stream->ReadUInt32(u32));
        // The lowest byte comes first: 01 02 03 04 becomes 0x04030201.
        EXPECT_EQ(u32, 0x04030201u);
        EXPECT_TRUE(stream->ReadUInt16(u16));
        EXPECT_EQ(u16, 0x0605);
        // Six of the seven bytes are used up, so four more cannot be had. The read fails and
        // clears its target.
        EXPECT_FALSE(stream->ReadUInt32(u32));
        EXPECT_EQ(u32, 0u);
        // Sets the position explicitly, so the next read does not depend on where the failed one
        // left the stream.
        stream->Seek(6, 0);
        EXPECT_TRUE(stream->ReadUInt8(u8));
        EXPECT_EQ(u8, 7);
        EXPECT_FALSE(stream->ReadUInt8(u8));
        EXPECT_EQ(u8, 0);
        char bytes[4] = {'x', 'x', 'x', 'x'};
        stream->Seek(5, 0);
        // Only two bytes remain at position 5. The first target byte ends up 0, not 6, so no
        // partial content is left there.
        EXPECT_FALSE(stream->ReadBytes(bytes, 4));
        EXPECT_EQ(bytes[0], 0);
        EXPECT_TRUE(stream->ReadBytes(bytes, 0));
        // Here -1 is refused, unlike in Read, where it asks for the rest.
        EXPECT_FALSE(stream->ReadBytes(bytes, -1));
    }
}

TEST_F(ResourceDataTest, StringLengthsAreCheckedAgainstWhatRemains)
{
    // Each string is a four-byte little-endian length followed by its text. Length 3 therefore
    // ends at position 4 + 3 = 7, while a case that takes no text stops at 4, just behind the
    // length. 0xFFFFFFFB is -5 as a signed number and counts as empty, not as an error. 0x7FFFFFFF
    // added to position 4 would no longer fit in an int.
    const struct {
        const char* label;
        std::string bytes;
        bool ok;
        std::string result;
        int position; // after the read
        bool logged;
    } cases[] = {
        {"plain", Le32(3) + "abcdef", true, "abc", 7, false},
        {"zero length keeps the target", Le32(0) + "abc", true, "old", 4, false},
        {"negative length keeps the target", Le32(0xFFFFFFFBu) + "abc", true, "old", 4, false},
        {"exactly the rest", Le32(3) + "abc", true, "abc", 7, false},
        {"longer than the rest", Le32(100) + "abc", false, "old", 4, true},
        {"huge length", Le32(0x7FFFFFFFu), false, "old", 4, true},
        {"truncated length", std::string("\x03\x00", 2), false, "old", -1, false},
    };
    for (int kind = 0; kind < 2; ++kind) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind ? "file: " : "memory: ") + c.label);
            auto stream = kind ? File(folder_, "s.bin", c.bytes) : Memory("s.bin", c.bytes);
            ASSERT_TRUE(stream->IsOpen());
            // The old content shows which cases leave the target untouched: the empty, negative
            // and failed ones.
            std::string target = "old";
            LogCapture cap;
            EXPECT_EQ(stream->ReadString(target), c.ok);
            EXPECT_EQ(target, c.result);
            // -1 marks the case with a cut-off length, where the position after the failure is
            // left open.
            if (c.position >= 0) {
                EXPECT_EQ(stream->Tell(), c.position);
            }
            // Only a length that was read but exceeds the rest is logged. A cut-off length fails
            // without this entry.
            EXPECT_EQ(cap.count("ResourceData::ReadString() String of"), c.logged ? 1 : 0);
        }
    }
}

TEST_F(ResourceDataTest, DataOfAFileStreamKeepsThePositionAndBecomesMemory)
{
    std::string bytes;
    for (int i = 0; i < 20; ++i)
        bytes.push_back(static_cast<char>('a' + i));
    auto stream = File(folder_, "Data.Bin", bytes);
    ASSERT_EQ(stream->GetSourceKind(), kel::SOURCE_FILE);
    EXPECT_EQ(stream->GetSize(), 20);
    // Moves away from the start, so that data() has to load the whole content and still come back
    // to 12.
    EXPECT_EQ(stream->Seek(12, 0), 12);
    const char* content = stream->data();
    ASSERT_NE(content, nullptr);
    // Building the string from a bare pointer needs a zero after the last byte, so this checks the
    // terminator as well as the content.
    EXPECT_EQ(std::string(content), bytes);
    EXPECT_EQ(stream->GetSourceKind(), kel::SOURCE_MEMORY);
    EXPECT_EQ(stream->Tell(), 12);
    char next[2] = {};
    EXPECT_EQ(stream->Read(next, 1), 1);
    // The thirteenth letter, 'a' + 12, shows that reading goes on from the kept position in the
    // new memory source.
    EXPECT_EQ(next[0], 'm');
    // Once the content is in memory, a further call returns the same pointer, so pointers handed
    // out earlier stay usable.
    EXPECT_EQ(stream->data(), content);
}

TEST_F(ResourceDataTest, DataOfAFileThatShrankHoldsOnlyWhatCouldBeRead)
{
    std::string path = folder_ + "/shrinking.txt";
    Spit(path, std::string(100, 'z'));
    std::unique_ptr<ResourceData> stream(ResourceData::OpenFile(path.c_str()));
    ASSERT_EQ(stream->GetSize(), 100);
    // Shortens the file while the stream is open and still holds the size of 100 it took when
    // opening.
    std::filesystem::resize_file(path, 30);
    LogCapture cap;
    const char* content = stream->data();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(
        cap.count("ResourceData::data() Resource reading errror. '" + path + "' is shorter than when it was opened\n"),
        1);
    // The size drops from 100 to the 30 bytes actually read. The string comparison below also
    // needs the terminator to sit at 30.
    EXPECT_EQ(stream->GetSize(), 30);
    EXPECT_EQ(std::string(content), std::string(30, 'z'));
}

TEST_F(ResourceDataTest, OpenFileResolvesNamesAndRefusesWhatItCannotRead)
{
    std::filesystem::create_directories(folder_ + "/Store/Sub");
    Spit(folder_ + "/Store/Sub/Mixed.TXT", "found");
    // Mixes both kinds of slash and differs in letter case from the file on disk, yet it has to
    // find it.
    std::string wanted = folder_ + "\\store\\SUB/mixed.txt";
    std::unique_ptr<ResourceData> stream(ResourceData::OpenFile(wanted.c_str()));
    ASSERT_TRUE(stream->IsOpen());
    // The stream keeps the name as it was asked for, not the spelling found on disk.
    EXPECT_EQ(stream->name, wanted);
    EXPECT_EQ(std::string(stream->data()), "found");

    // A failed open still returns an object. Callers have to ask IsOpen() and cannot rely on a
    // null pointer.
    std::unique_ptr<ResourceData> missing(ResourceData::OpenFile((folder_ + "/store/none.txt").c_str()));
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_EQ(missing->name, folder_ + "/store/none.txt");
    std::unique_ptr<ResourceData> folder(ResourceData::OpenFile((folder_ + "/store").c_str()));
    EXPECT_FALSE(folder->IsOpen());

    // An over-long name is refused as a whole, never cut down to a shorter name that might exist.
    LogCapture cap;
    // The file part alone has kMaxPathLength characters, so the folder in front takes the path
    // over the limit however short it is.
    std::string longName = folder_ + "/" + std::string(platform::kMaxPathLength, 'n');
    std::unique_ptr<ResourceData> tooLong(ResourceData::OpenFile(longName.c_str()));
    EXPECT_FALSE(tooLong->IsOpen());
    EXPECT_EQ(tooLong->name, longName);
    EXPECT_EQ(cap.count("ResourceData::OpenFile() Resource name of " + std::to_string(longName.size()) +
                        " bytes is too long"),
              1);
}

TEST_F(ResourceDataTest, SubDataCopiesRangesInsideTheContentOnly)
{
    auto stream = File(folder_, "whole.png", "0123456789AB");
    // Length -1 takes everything from the offset on. With type 0 the part ends up as PNG, in line
    // with the ".png" name it shares with the source.
    std::unique_ptr<ResourceData> all(stream->CreateSubData(0, -1, 0));
    ASSERT_TRUE(all->IsOpen());
    EXPECT_EQ(std::string(all->data()), "0123456789AB");
    EXPECT_EQ(all->type, kel::RESOURCE_PNG);
    EXPECT_EQ(all->name, stream->name);

    // Three bytes from offset 4 are "456", and an explicit type wins over the extension in the
    // name.
    std::unique_ptr<ResourceData> middle(stream->CreateSubData(4, 3, kel::RESOURCE_TGA));
    EXPECT_EQ(std::string(middle->data()), "456");
    EXPECT_EQ(middle->type, kel::RESOURCE_TGA);
    // An offset equal to the size of 12 is still inside and gives an open stream of size 0. Offset
    // 13 in the table below is refused.
    std::unique_ptr<ResourceData> atEnd(stream->CreateSubData(12, -1, 0));
    EXPECT_TRUE(atEnd->IsOpen());
    EXPECT_EQ(atEnd->GetSize(), 0);

    // 5 + 10 passes the end at 12, and -2 is no valid length. The last pair would overflow an int
    // if offset and length were simply added.
    const struct {
        int offset, length;
    } outside[] = {{5, 10}, {13, -1}, {-1, 2}, {0, -2}, {2147483647, 2147483647}};
    for (const auto& c : outside) {
        SCOPED_TRACE(std::to_string(c.offset) + ", " + std::to_string(c.length));
        LogCapture cap;
        std::unique_ptr<ResourceData> none(stream->CreateSubData(c.offset, c.length, 0));
        EXPECT_FALSE(none->IsOpen());
        EXPECT_EQ(none->name, stream->name);
        EXPECT_EQ(cap.count("ResourceData::CreateSubData() Range"), 1);
    }
}

TEST_F(ResourceDataTest, XmlIsParsedOnceAndElementsStackAboveTheRoot)
{
    auto stream = File(folder_, "doc.xml", "<root a=\"1\">\n  <child>  some   text </child>\n</root>\n");
    TiXmlElement* root = stream->GetXML();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "root");
    // The same pointer comes back, so elements obtained earlier remain valid across calls to
    // GetXML().
    EXPECT_EQ(stream->GetXML(), root);
    TiXmlElement* child = root->FirstChildElement("child");
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->GetText(), "some text"); // whitespace condensed
    // GetXML() returns the top of the stack, so a pushed element takes the place of the root until
    // it is popped.
    stream->PushXMLElement(child);
    EXPECT_EQ(stream->GetXML(), child);
    stream->PopXMLElement();
    // One pop more than there were pushes. The root is not removed.
    stream->PopXMLElement();
    EXPECT_EQ(stream->GetXML(), root);

    // Pushing before any parse parses first, so the root stays at the bottom.
    auto fresh = Memory("fresh.xml", "<a><b/></a>");
    TiXmlDocument other;
    other.Parse("<x/>");
    // The pushed element belongs to the other document, which has to live until the element is
    // popped.
    fresh->PushXMLElement(other.RootElement());
    fresh->PopXMLElement();
    ASSERT_NE(fresh->GetXML(), nullptr);
    EXPECT_STREQ(fresh->GetXML()->Value(), "a");
}

TEST_F(ResourceDataTest, MalformedXmlIsLoggedOnceAndStaysNull)
{
    // The open element is never closed, so the parser meets the end tag of root where it expects
    // that of open.
    auto stream = File(folder_, "broken.xml", "<root>\n<open>\n</root>\n");
    LogCapture cap;
    EXPECT_EQ(stream->GetXML(), nullptr);
    // The failure is remembered: the second call neither parses again nor adds a log entry.
    EXPECT_EQ(stream->GetXML(), nullptr);
    auto entries = cap.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, "error");
    // rfind with position 0 can match only at the very start, so the message has to begin with the
    // stream's name and a colon.
    EXPECT_EQ(entries[0].message.rfind(stream->name + ":", 0), 0u) << entries[0].message;
    EXPECT_NE(entries[0].message.find("Error reading end tag."), std::string::npos) << entries[0].message;

    // Nesting deep enough to exhaust the parser's stack is refused before parsing.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    auto nested = File(folder_, "deep.xml", deep);
    LogCapture deepCap;
    EXPECT_EQ(nested->GetXML(), nullptr);
    EXPECT_EQ(nested->GetXML(), nullptr);
    EXPECT_EQ(deepCap.count("ResourceData::GetXML() XML of '" + nested->name + "' is nested deeper than 1000"), 1);
    // The refusal is the only entry, so no parser error follows it.
    EXPECT_EQ(deepCap.entries().size(), 1u);
    // This document is only two levels deep. The tags inside the comment and the '>' inside the
    // attribute value must not mislead the depth check.
    auto shallow = Memory("shallow.xml", "<a><!-- <b> <c> --><d x=\"1>2\"/><e></e></a>");
    EXPECT_NE(shallow->GetXML(), nullptr);
}

class ZipEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testing_support::MakeTempFolder("zip-entry");
        Open(Fixture("package.zip"));
    }
    // Closes the package before its folder goes, since a test may have opened a copy stored there.
    void TearDown() override
    {
        if (zip_)
            unzClose(zip_);
        std::filesystem::remove_all(folder_);
    }
    // Replaces the package that is open, so a test can switch from the fixture to its own copy.
    // Streams and Locate() then work on the new handle.
    void Open(const std::string& path)
    {
        if (zip_)
            unzClose(zip_);
        std::string resolved;
        ASSERT_TRUE(platform::ResolvePath(path, resolved));
        zip_ = unzOpen64(resolved.c_str());
        ASSERT_NE(zip_, nullptr);
    }
    // Positions the package on an entry (any letter case, as the content manager looks names up).
    bool Locate(const char* entry) { return unzLocateFile(zip_, entry, 2) == UNZ_OK; }

    std::string folder_;
    unzFile zip_ = nullptr;
};

TEST_F(ZipEntryTest, EntriesReadSequentiallyAndWhole)
{
    const std::string hello = [] {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += "Hello from the package.\n";
        return text;
    }();
    ASSERT_TRUE(Locate("STORE/TEXT/HELLO.TXT"));
    // Locate() comes first because it makes the entry the package's current one. The constructor
    // gets the handle and a name for the stream.
    ResourceData stream("store/text/hello.txt", static_cast<kel::ZipHandle>(zip_));
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.GetSourceKind(), kel::SOURCE_ZIP);
    EXPECT_EQ(stream.GetSize(), static_cast<int>(hello.size()));

    char buffer[32] = {};
    EXPECT_EQ(stream.Read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "Hello");
    EXPECT_EQ(stream.Tell(), 5);
    std::string rest(hello.size(), '\0');
    // The buffer has room for all 960 bytes (40 lines of 24), but after the first five only 955
    // are left to read.
    EXPECT_EQ(stream.Read(&rest[0], -1), static_cast<int>(hello.size()) - 5);
    // An entry reads like a file at its end: what is left, not a refusal.
    EXPECT_EQ(stream.Seek(-3, 2), static_cast<int>(hello.size()) - 3);
    EXPECT_EQ(stream.Read(buffer, 10), 3);
    EXPECT_EQ(std::string(stream.data()), hello);

    // A second stream on the same package does not disturb the first.
    ASSERT_TRUE(Locate("store/xml/doc.xml"));
    // Locating this entry has moved the shared package handle away from the first one, whose
    // stream still has to return its full text afterwards.
    ResourceData xml("store/xml/doc.xml", static_cast<kel::ZipHandle>(zip_));
    ASSERT_NE(xml.GetXML(), nullptr);
    EXPECT_STREQ(xml.GetXML()->Attribute("name"), "package");
    EXPECT_EQ(std::string(stream.data()), hello);
}

TEST_F(ZipEntryTest, DamagedEntryGivesAnEmptyStream)
{
    std::string bytes = Slurp(Fixture("package.zip"));
    // Searching the raw package for the text works only because this entry is stored without
    // compression.
    size_t at = bytes.find("<root name");
    ASSERT_NE(at, std::string::npos);
    // Swaps one byte for another, so the sizes and offsets recorded in the package still hold and
    // only the checksum fails.
    bytes[at + 1] = 'R'; // the stored entry's bytes no longer match its CRC
    std::string copy = folder_ + "/damaged.zip";
    Spit(copy, bytes);
    Open(copy);
    ASSERT_TRUE(Locate("store/xml/doc.xml"));
    LogCapture cap;
    ResourceData stream("store/xml/doc.xml", static_cast<kel::ZipHandle>(zip_));
    // The damage is found while the stream is being built, so no reader gets to see the altered
    // bytes.
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.data(), nullptr);
    EXPECT_EQ(cap.count("ResourceData::ResourceData() Package entry 'store/xml/doc.xml' is damaged\n"), 1);
}

} // namespace
