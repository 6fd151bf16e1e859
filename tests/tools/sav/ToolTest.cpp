// sav_tool's text form: a dump names every field and writes back the same bytes; the fixture loads as a profile;
// bad text is refused with its line.
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "profile/ProfileManager.h"
#include "sav_text.h"
#include "win32/display.h"
#include "win32/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Sends sav text in a full circle on disk: sav::Write turns it into a file, sav::Dump turns that
// file back into text, and writing the dump again must give the same bytes. The file is then
// loaded by vdr::ProfileManager, so the text form is held against the profile reader and not only
// against itself. sav::ParseBody is also called alone, for its error texts and exact bytes. Write
// and Dump must be given the same key. The current folder and the fake display modes outlive a
// test, so the one that changes them puts them back.
const std::string kKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Fixture() { return Read(std::string(std::getenv("VDR_SOURCE_DIR")) + "/tests/tools/sav/fixtures/two_levels.txt"); }

TEST(SavToolTest, TheFixtureLoadsAsAProfileAndDumpsToItself)
{
    std::string folder = testing_support::MakeTempFolder("sav_fixture");
    std::string users = folder + "/users";
    platform::CreateFolders(users);
    std::string path = users + "/fixture.sav";
    std::string error;
    ASSERT_TRUE(sav::Write(Fixture(), path, kKey, error)) << error;

    // The dump is the fixture, apart from its first comment line.
    std::string text;
    ASSERT_TRUE(sav::Dump(path, kKey, text, error)) << error;
    std::string fixture = Fixture();
    // Both sides drop everything up to their first line break, since the opening comment line may
    // differ; the rest must match to the byte.
    EXPECT_EQ(text.substr(text.find('\n') + 1), fixture.substr(fixture.find('\n') + 1));

    // Its text written again gives the same bytes.
    ASSERT_TRUE(sav::Write(text, folder + "/again.sav", kKey, error)) << error;
    EXPECT_EQ(Read(folder + "/again.sav"), Read(path));

    // The current folder belongs to the whole process, so it is kept here and restored at the end
    // for the tests that follow.
    std::string previous = kel::GetCurrentFolder();
    kel::ChangeFolder(folder.c_str()); // no levels file here: the profile's levels only
    platform::SetFakeDisplayModes({{1920, 1080}}, 1920, 1080);
    {
        // The inner scope destroys the manager while the temporary folder and the fake display
        // mode are still in place.
        vdr::ProfileManager pm(folder, kKey);
        ASSERT_NE(pm.current, nullptr);
        EXPECT_EQ(pm.current->name, u"Fixture");
        EXPECT_EQ(pm.launchCount, 10u);
        EXPECT_EQ(pm.avatar, 3u);
        EXPECT_FLOAT_EQ(pm.musicVolume, 0.5f);
        EXPECT_EQ(pm.collectionPieces[5], 1);
        EXPECT_EQ(pm.achievementCounters[22], 23u);
        ASSERT_EQ(pm.levels.size(), 2u);
        // at() throws on a missing key, so a wrong level name fails the test instead of adding an
        // empty entry.
        EXPECT_EQ(pm.levels.at("level_01")->flags, 11u);
        EXPECT_EQ(pm.levels.at("level_02")->requires.size(), 1u);
        EXPECT_EQ(pm.count, 2u);
        pm.folder.clear();
    }
    kel::DeviceManager::instance().fullscreen = false;
    platform::SetFakeDisplayModes({}, 0, 0);
    kel::ChangeFolder(previous.c_str());
}

TEST(SavToolTest, BadTextIsRefusedWithItsLine)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"u8 256", "line 1: '256' is not a byte"},
        {"# fine\nu32 -1", "line 2: '-1' is not a u32"},
        {"i32 3000000000", "line 1: '3000000000' is not an i32"},
        {"f32 one", "line 1: 'one' is not a number"},
        {"wstr \"open", "line 1: an unterminated text"},
        {"str \"\\u0100\"", "line 1: a narrow text holds bytes only"},
        {"wstr \"a\" b", "line 1: text after the quoted text"},
        {"str \"\\x4\"", "line 1: a bad escape"},
        {"float 1", "line 1: unknown type 'float'"},
        {"u32", "line 1: no values"},
        {"header 1 2", "line 1: header takes five numbers"},
    };
    for (const Case& c : cases) {
        std::string body, error;
        EXPECT_FALSE(sav::ParseBody(c.text, body, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string body, error;
    ASSERT_TRUE(sav::ParseBody("wstr \"ab\"  # name\nu8 7\nbytes ff 00\nstr \"\\\"#\\x41\"", body, error)) << error;
    // A text is its length in two bytes, low byte first, then its characters: two bytes each for
    // wstr, one for str. That gives 6 + 1 + 2 + 5 = 14 bytes. The length is passed because the
    // data holds zeros, and the literal is split because "\x00b" would read as one escape.
    EXPECT_EQ(body, std::string("\x02\x00" "a\x00" "b\x00" "\x07\xff\x00" "\x03\x00\"#A", 14));
}

TEST(SavToolTest, ShortBodiesAndDamagedFiles)
{
    std::string folder = testing_support::MakeTempFolder("sav_short");
    std::string error, text;
    // The body stops right after the music volume, so the dump must mark the end there and show 01
    // 02 as trailing bytes.
    ASSERT_TRUE(sav::Write("wstr \"Short\"\nf32 0.5\nbytes 01 02", folder + "/short.sav", kKey, error));
    ASSERT_TRUE(sav::Dump(folder + "/short.sav", kKey, text, error));
    EXPECT_NE(text.find("f32 0.5  # 2 music volume\n# the body ends here\nbytes 01 02  # trailing bytes\n"),
              std::string::npos)
        << text;

    std::string bytes = Read(folder + "/short.sav");
    // Flipping one bit always changes the byte, so the file surely differs from what was written.
    bytes[30] = static_cast<char>(bytes[30] ^ 4);
    // The unnamed stream closes at the end of this statement, so the damaged bytes are on disk
    // before Dump opens the file.
    std::ofstream(folder + "/short.sav", std::ios::binary) << bytes;
    EXPECT_FALSE(sav::Dump(folder + "/short.sav", kKey, text, error));
    EXPECT_NE(error.find("is not a readable profile file"), std::string::npos);
}

} // namespace
