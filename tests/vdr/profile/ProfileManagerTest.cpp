// Profile manager: save and reload of every field, merging, forged and short bodies, device fields, failed and
// interrupted saves, level results, collections and avatars.
#include "ProfileTestSupport.h"

#include "core/DeviceManager.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "profile/ProfileManager.h"
#include "resource/LocaleManager.h"
#include "win32/crt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace profile_test;
using vdr::LevelRecord;
using vdr::ProfileBuffer;
using vdr::ProfileManager;

// A level record as the body stores it.
struct RawLevel {
    // These are grouped by type; the order in the file is the one in RawBody::write(), where the
    // index stands between key and name.
    std::string key, name, script, scene, localizedName;
    uint32_t index = 0, lid = 0;
    // -1 stands for no giver; a number that names none is corrected to it on loading.
    int32_t giver = -1;
    uint32_t flags = 0, bestTime = 0, time = 0, completions = 0;
    // Stored as a count followed by two 32-bit words for each pair.
    std::vector<std::pair<uint32_t, uint32_t>> requires;
};

// The body field by field, written here without the manager's code.
struct RawBody {
    std::u16string name = u"Raw";
    float music = 0.25f, sound = 0.5f;
    uint8_t cursor = 0, fullscreen = 0;
    uint32_t launchCount = 7;
    // write() passes fixed sizes for the byte arrays, so a test may change their contents but must
    // not make them shorter. Only the reserved bytes are written with their own length.
    std::vector<uint8_t> scores = std::vector<uint8_t>(28, 0x11);
    float eye[3] = {1, 2, 3}, target[3] = {4, 5, 6};
    float a = 7.5f;
    uint32_t b = 8;
    float c = 9.5f;
    uint8_t cameraSaved = 1;
    uint32_t avatar = 4;
    std::vector<uint8_t> pieces = std::vector<uint8_t>(86, 0);
    uint32_t chosen[3] = {0, 0, 0};
    std::vector<uint8_t> achievements = std::vector<uint8_t>(34, 0);
    std::vector<uint8_t> hints = std::vector<uint8_t>(42, 0);
    std::vector<uint8_t> marks = std::vector<uint8_t>(5, 0);
    uint32_t markCount = 1;
    uint8_t tutorialOff = 1, hintsOff = 0;
    std::vector<uint8_t> icons = std::vector<uint8_t>(4, 0);
    std::vector<uint32_t> counters = std::vector<uint32_t>(23, 3);
    // Marks the start of the level block; a body with another value here is refused as damaged.
    uint32_t tag = 56;
    // Kept apart from levels.size() so that a test can promise more records than it writes. A test
    // that wants a valid body has to set both.
    uint32_t count = 0;
    std::vector<RawLevel> levels;
    std::vector<uint8_t> reserved = std::vector<uint8_t>(80, 0x22);

    // The order and widths of these writes are the profile format. Nothing in the body names a
    // field, so one write moved or resized here shifts everything the manager reads after it.
    void write(ProfileBuffer& out) const
    {
        out.writeWString(name);
        out.writeF32(music);
        out.writeF32(sound);
        out.writeU8(cursor);
        out.writeU8(fullscreen);
        out.writeU32(launchCount);
        out.write(scores.data(), 28);
        for (float v : eye)
            out.writeF32(v);
        for (float v : target)
            out.writeF32(v);
        out.writeF32(a);
        out.writeU32(b);
        out.writeF32(c);
        out.writeU8(cameraSaved);
        out.writeU32(avatar);
        out.write(pieces.data(), 86);
        for (uint32_t v : chosen)
            out.writeU32(v);
        out.write(achievements.data(), 34);
        out.write(hints.data(), 42);
        out.write(marks.data(), 5);
        out.writeU32(markCount);
        out.writeU8(tutorialOff);
        out.writeU8(hintsOff);
        out.write(icons.data(), 4);
        for (uint32_t v : counters)
            out.writeU32(v);
        out.writeU32(tag);
        out.writeU32(count);
        for (const RawLevel& l : levels) {
            out.writeString(l.key);
            out.writeU32(l.index);
            out.writeString(l.name);
            out.writeString(l.script);
            out.writeString(l.scene);
            out.writeString(l.localizedName);
            out.writeU32(l.lid);
            out.writeI32(l.giver);
            out.writeU32(l.flags);
            out.writeU32(l.bestTime);
            out.writeU32(l.time);
            out.writeU32(l.completions);
            out.writeU32(static_cast<uint32_t>(l.requires.size()));
            for (auto& r : l.requires) {
                out.writeU32(r.first);
                out.writeU32(r.second);
            }
        }
        out.write(reserved.data(), static_cast<int>(reserved.size()));
    }
};

// Equals what the levels file says about alpha, so merging leaves the record as it is: "1.30"
// there is one minute thirty, 90000 ms here. Only flags, best time and completions are a player's
// progress.
RawLevel Alpha()
{
    RawLevel l;
    l.key = l.name = l.script = "alpha";
    l.scene = "scene_player_farm";
    l.localizedName = "$title_alpha";
    l.lid = 1;
    l.giver = 0;
    l.flags = 3;
    l.bestTime = 61000;
    l.time = 90000;
    l.completions = 2;
    return l;
}

// Counts the resets in place of performing them, so no real graphics device is needed.
class CountingRenderer : public kel::DirectX9SceneManager {
public:
    using DirectX9SceneManager::DirectX9SceneManager;
    void resetDevice() override { ++resets; }
    int resets = 0;
};

class ProfileManagerTest : public ProfileFolder {
protected:
    void SetUp() override
    {
        ProfileFolder::SetUp();
        // The device manager is one object for the whole process. Its fields are set before each
        // test and the flag and renderer again after it, so that no test sees another's fullscreen
        // state or a pointer to a destroyed renderer.
        kel::DeviceManager& device = kel::DeviceManager::instance();
        device.fullscreen = false;
        // Without a sound manager, a save takes the volumes from the profile manager's own fields.
        device.soundManager = nullptr;
        device.renderer = nullptr;
    }
    void TearDown() override
    {
        kel::DeviceManager::instance().renderer = nullptr;
        kel::DeviceManager::instance().fullscreen = false;
        ProfileFolder::TearDown();
    }
    // Each call acts like a new start of the game on the same folder: the constructor scans the
    // profiles, loads the last one and merges the levels file.
    std::unique_ptr<ProfileManager> manager() { return std::make_unique<ProfileManager>(user, kKey); }
    // Writes a raw body as the named profile's file and remembers it as the last profile.
    std::string writeRaw(const RawBody& body)
    {
        platform::CreateFolders(user + "/users");
        // The same path createProfile() would give the name. The backslashes matter, because
        // "lastprofile" is compared with the listed paths as plain text.
        std::string path = user + "\\users\\" + std::to_string(vdr::MultiProfile::hashName(body.name)) + ".sav";
        vdr::ProfileFile file(kKey);
        body.write(file.body);
        // Not a fatal assertion, because those can only be used in functions returning void.
        EXPECT_TRUE(file.write(path));
        Write(user + "/lastprofile", path);
        return path;
    }
};

TEST_F(ProfileManagerTest, ConstructionDefaults)
{
    auto pm = manager();
    EXPECT_EQ(pm->fullscreen, 1);
    // The fixture set this flag to false, so the constructor must have carried its own default of
    // 1 over to the device.
    EXPECT_TRUE(kel::DeviceManager::instance().fullscreen); // applied at construction
    EXPECT_EQ(pm->launchCount, 0u);
    EXPECT_EQ(pm->avatar, 2u);
    EXPECT_FLOAT_EQ(pm->comboFactor, 2.0f);
    EXPECT_EQ(pm->currentLevel, -1);
    EXPECT_EQ(pm->current, nullptr);
    EXPECT_EQ(pm->count, 4u); // levels.xml merged without a profile
    for (uint8_t b : pm->hardwareScores)
        EXPECT_EQ(b, 0xFF);
    EXPECT_FALSE(pm->save()); // nothing is current
}

TEST_F(ProfileManagerTest, SaveThenReloadReturnsEveryField)
{
    auto pm = manager();
    ASSERT_TRUE(pm->createProfile(u"Tom"));
    // A save takes the fullscreen state from the device and not from pm->fullscreen, which is
    // still 1 here; that is why 0 is expected after loading.
    kel::DeviceManager::instance().fullscreen = false;
    // Loading adds one launch, so the 41 saved here is expected as 42 below.
    pm->launchCount = 41;
    // Nearly every field gets values of its own, so that a field read from the wrong offset shows
    // up as a difference.
    for (int i = 0; i < 28; ++i)
        pm->hardwareScores[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 80; ++i)
        pm->reservedBlock[i] = static_cast<uint8_t>(200 - i);
    // A save puts this into the first reserved byte, replacing the 200 written by the loop above;
    // hence the 21 expected there after the reload.
    pm->lowDeviceShown = 21;
    float eye[3] = {1.5f, -2, 3}, target[3] = {0, 4, -5.25f};
    pm->setCameraState(eye, target, 0.75f, 99, -1.5f);
    pm->setAvatar(5);
    for (int i = 0; i < 86; ++i)
        pm->collectionPieces[i] = static_cast<uint8_t>(i % 4);
    pm->chosenCollections[1] = 17;
    pm->achievementFlags[33] = 1;
    pm->hintShown[41] = 1;
    pm->mapConfirmMarks[4] = 1;
    pm->mapConfirmCount = 1;
    pm->tutorialOff = 1;
    pm->hintsOff = 1;
    pm->planetIcons[2] = 1;
    for (int i = 0; i < 23; ++i)
        pm->achievementCounters[i] = 1000u + i;
    pm->musicVolume = 0.3f;
    pm->soundVolume = 0.6f;
    LevelRecord* bravo = pm->levels.at("bravo").get();
    // The bits are 1 for open, 2 for finished, 4 for silver and 8 for gold.
    bravo->flags = 1 | 2 | 8;
    bravo->bestTime = 33000;
    bravo->completions = 4;
    ASSERT_TRUE(pm->save());

    auto loaded = manager();
    ASSERT_NE(loaded->current, nullptr);
    EXPECT_EQ(loaded->current->name, u"Tom");
    EXPECT_EQ(loaded->launchCount, 42u);
    EXPECT_EQ(loaded->fullscreen, 0);
    EXPECT_FALSE(kel::DeviceManager::instance().fullscreen);
    EXPECT_EQ(std::memcmp(loaded->hardwareScores, pm->hardwareScores, 28), 0);
    float e[3], t[3], a, c;
    uint32_t b;
    loaded->getCameraState(e, t, a, b, c);
    EXPECT_EQ(std::memcmp(e, eye, sizeof(e)), 0);
    EXPECT_EQ(std::memcmp(t, target, sizeof(t)), 0);
    EXPECT_EQ(a, 0.75f);
    EXPECT_EQ(b, 99u);
    EXPECT_EQ(c, -1.5f);
    EXPECT_EQ(loaded->cameraSaved, 1);
    EXPECT_EQ(loaded->avatar, 5u);
    EXPECT_EQ(kel::LocaleManager::instance().textVariant, "female");
    EXPECT_EQ(std::memcmp(loaded->collectionPieces, pm->collectionPieces, 86), 0);
    EXPECT_EQ(std::memcmp(loaded->chosenCollections, pm->chosenCollections, 12), 0);
    EXPECT_EQ(std::memcmp(loaded->achievementFlags, pm->achievementFlags, 34), 0);
    EXPECT_EQ(std::memcmp(loaded->hintShown, pm->hintShown, 42), 0);
    EXPECT_EQ(std::memcmp(loaded->mapConfirmMarks, pm->mapConfirmMarks, 5), 0);
    EXPECT_EQ(loaded->mapConfirmCount, 1u);
    EXPECT_EQ(loaded->tutorialOff, 1);
    EXPECT_EQ(loaded->hintsOff, 1);
    EXPECT_EQ(std::memcmp(loaded->planetIcons, pm->planetIcons, 4), 0);
    // 23 counters of four bytes each.
    EXPECT_EQ(std::memcmp(loaded->achievementCounters, pm->achievementCounters, 92), 0);
    // Without a sound manager the save wrote the volumes in memory.
    EXPECT_FLOAT_EQ(loaded->musicVolume, 0.3f);
    EXPECT_FLOAT_EQ(loaded->soundVolume, 0.6f);
    ASSERT_EQ(loaded->levels.size(), pm->levels.size());
    for (auto& item : pm->levels) {
        SCOPED_TRACE(item.first);
        const LevelRecord& x = *item.second;
        const LevelRecord& y = *loaded->levels.at(item.first);
        EXPECT_EQ(x.index, y.index);
        EXPECT_EQ(x.lid, y.lid);
        EXPECT_EQ(x.script, y.script);
        EXPECT_EQ(x.scene, y.scene);
        EXPECT_EQ(x.localizedName, y.localizedName); // bravo's stays empty
        EXPECT_EQ(x.giver, y.giver);
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(x.bestTime, y.bestTime);
        EXPECT_EQ(x.time, y.time);
        EXPECT_EQ(x.completions, y.completions);
        ASSERT_EQ(x.requires.size(), y.requires.size());
    }
    // The constructor zeroes the reserved block after loading; a reload brings it back. Its first byte carries
    // the quality the low-device notice was shown for, which the constructor keeps.
    EXPECT_EQ(loaded->reservedBlock[1], 0);
    EXPECT_EQ(loaded->lowDeviceShown, 21);
    EXPECT_TRUE(loaded->reload());
    EXPECT_EQ(std::memcmp(loaded->reservedBlock + 1, pm->reservedBlock + 1, 79), 0);
    EXPECT_EQ(loaded->reservedBlock[0], 21);
    EXPECT_EQ(loaded->lowDeviceShown, 21);
    EXPECT_EQ(loaded->launchCount, 42u); // the file's count plus one again
}

// With alpha as its one level, the merge has nothing to add to a body that already holds Alpha().
// Any further level in this list would be saved as well and make the file differ.
class OneLevelTest : public ProfileManagerTest {
protected:
    std::string levelsXml() const override
    {
        return "<level lid=\"1\" name=\"alpha\" localizedName=\"$title_alpha\" script=\"alpha\" giver=\"granddad\" "
               "scene=\"scene_player_farm\" time=\"1.30\"/>\n";
    }
};

TEST_F(OneLevelTest, SaveWritesTheFileBuiltIndependently)
{
    RawBody body;
    body.name = u"Exact";
    body.count = 1;
    RawLevel alpha = Alpha();
    body.levels.push_back(alpha);
    std::string path = writeRaw(body);
    // Taken before a manager exists, so it holds only what RawBody wrote.
    std::string expected = Read(path);

    auto pm = manager();
    ASSERT_TRUE(pm->reload()); // launch count 9 after two reads; the reserved block back
    // Both loads raised the count, from 7 to 9. It is put back because the comparison is byte for
    // byte.
    pm->launchCount = body.launchCount;
    // The save reads the flag from the device, so it has to match the body there.
    kel::DeviceManager::instance().fullscreen = body.fullscreen != 0;
    ASSERT_TRUE(pm->save());
    EXPECT_EQ(Read(path), expected);
    EXPECT_EQ(Read(user + "/lastprofile"), path);
}

TEST_F(ProfileManagerTest, LevelsMergedAfterEveryLoad)
{
    // No records in the body: the levels file fills the database.
    RawBody empty;
    empty.name = u"Empty";
    writeRaw(empty);
    auto pm = manager();
    EXPECT_EQ(pm->count, 4u);
    EXPECT_EQ(pm->levels.size(), 4u);

    // A saved level the file no longer lists stays; one it gained gets the next index, closed.
    RawBody old;
    old.name = u"Old";
    RawLevel gone = Alpha();
    gone.key = gone.name = gone.script = "zulu";
    gone.lid = 30;
    gone.index = 0;
    // Replaces the "zulu" assigned above: no level of the file runs such a script, and one that is
    // not a level's would be corrected on loading.
    gone.script = "";
    old.levels = {Alpha(), gone};
    // Zulu has index 0 and alpha 1, so the saved order differs from the file's and the merge must
    // keep the profile's numbers.
    old.levels[0].index = 1;
    old.count = 2;
    writeRaw(old);
    // Each manager reads the levels file when it is constructed, so the change shows in the next
    // one.
    Write(root + "/store/levels.xml",
          std::string(kLevelsXml) + "<level lid=\"8\" name=\"echo\" script=\"echo\" scene=\"scene_town\"/>\n");
    auto later = manager();
    ASSERT_TRUE(later->current && later->current->name == u"Old");
    EXPECT_EQ(later->levels.at("zulu")->lid, 30u);
    EXPECT_EQ(later->levels.at("alpha")->flags, 3u);     // the profile's progress
    EXPECT_EQ(later->levels.at("alpha")->bestTime, 61000u);
    EXPECT_EQ(later->levels.at("bravo")->index, 2u);     // new levels follow the saved indexes
    EXPECT_EQ(later->levels.at("echo")->index, 5u);
    EXPECT_EQ(later->levels.at("echo")->flags, 0u);
    // Two saved levels, the three others of the usual file and echo. The new ones take the indexes
    // 2 to 5.
    EXPECT_EQ(later->count, 6u);
}

TEST_F(ProfileManagerTest, ForgedFieldsAreCorrected)
{
    RawBody body;
    body.name = u"Forged";
    // Out of range, so the default avatar 2 takes its place.
    body.avatar = 9;
    // Collections run from 1 to 17 and 0 means an empty slot. 40 is cleared, while 17, the
    // highest, is kept.
    body.chosen[0] = 40;
    body.chosen[2] = 17;
    RawLevel a = Alpha();
    // Scripts are checked against those the levels file names. Alpha is listed there, so it gets
    // its own script back; zulu below is not listed and is left with an empty one.
    a.script = "../../scripts/evil";
    a.giver = 77;
    RawLevel b = Alpha();
    b.key = b.name = "bravo";
    b.script = "charlie"; // another level's script is a level script still
    // A scene that is not known is emptied, while the rest of the record stays.
    b.scene = "scene_moon";
    b.index = 1;
    RawLevel z = Alpha();
    z.key = z.name = "zulu";
    z.script = "zulu"; // no level of the file runs it
    z.index = 2;
    z.lid = 40;
    body.levels = {a, b, z};
    body.count = 3;
    writeRaw(body);

    testing_support::LogCapture log;
    auto pm = manager();
    EXPECT_EQ(pm->avatar, 2u);
    EXPECT_EQ(pm->chosenCollections[0], 0u);
    EXPECT_EQ(pm->chosenCollections[2], 17u);
    EXPECT_EQ(pm->levels.at("alpha")->script, "alpha");
    EXPECT_EQ(pm->levels.at("alpha")->giver, -1);
    EXPECT_EQ(pm->levels.at("bravo")->script, "charlie");
    EXPECT_EQ(pm->levels.at("bravo")->scene, "");
    EXPECT_EQ(pm->levels.at("zulu")->script, "");
    // One message for alpha and one for zulu; bravo's borrowed script is accepted without any.
    EXPECT_EQ(log.count("is not a level's"), 2);
    EXPECT_EQ(log.count("avatar 9 is out of range"), 1);
}

TEST_F(ProfileManagerTest, ShortOverCountedAndForeignBodiesAreDamagedProfiles)
{
    // Each body passes the file's checksum and magic; none is laid out as the game writes a profile.
    const size_t kAll = std::string::npos;
    // The cases fail at different points of the check: the name, the fields before the level
    // block, its tag, its count and the records themselves. A fault text left empty matches
    // whatever the deciphered noise fails on.
    struct Case {
        const char* what;
        const char* fault;
        uint32_t tag, count, requires;
        // 17 bytes hold the name, 2 + 7 * 2 = 16, and one byte of the first volume. 0 keeps
        // nothing, not even the length of the name.
        size_t keep;        // bytes of the body kept
        const char* key;    // null: the tests' key
    } cases[] = {
        {"ends inside the volumes", "it ends before the level block", 56, 1, 0, 17, nullptr},
        {"empty", "no readable name", 56, 1, 0, 0, nullptr},
        {"another tag", "level block tag 55 in place of 56", 55, 1, 0, kAll, nullptr},
        {"four billion levels", "4294967295 levels promised in", 56, 0xFFFFFFFFu, 0, kAll, nullptr},
        {"four billion requirements", "level record 1 of 1 runs past the end", 56, 1, 0xFFFFFFFFu, kAll, nullptr},
        {"another build's key", "", 56, 1, 0, kAll, "ffeeddccbbaa99887766554433221100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawBody body;
        body.name = u"Counted";
        body.tag = c.tag;
        body.count = c.count;
        body.levels = {Alpha()};
        if (c.requires) {
            body.levels[0].requires = {{1, 2}};
            // Without the reserved bytes the requirement entry ends the body, so its count can be
            // found from the end.
            body.reserved.clear();
        }
        ProfileBuffer raw;
        body.write(raw);
        std::string bytes(reinterpret_cast<char*>(raw.data), raw.position);
        if (c.requires) {
            // R sits right before the one requirement entry at the end.
            size_t at = bytes.size() - 8 - 4;
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<char>(c.requires >> (8 * i));
        }
        // kAll is the largest size_t, so the minimum leaves such a body at its full length.
        bytes.resize(std::min(bytes.size(), c.keep));
        vdr::ProfileFile file(c.key ? c.key : kKey);
        file.body.write(bytes.data(), static_cast<int>(bytes.size()));
        platform::CreateFolders(user + "/users");
        const std::string counted = user + "\\users\\" + std::to_string(vdr::MultiProfile::hashName(u"Counted")) + ".sav";
        ASSERT_TRUE(file.write(counted));
        const std::string original = Read(counted);
        // The damaged profile is also the last one used, so it would be loaded at once if the scan
        // let it pass.
        Write(user + "/lastprofile", counted);

        testing_support::LogCapture log;
        auto loaded = manager();
        EXPECT_EQ(log.count(std::string("Profile '") + counted + "' is damaged: " + c.fault), 1);
        EXPECT_TRUE(loaded->entries.empty());
        EXPECT_EQ(loaded->current, nullptr);
        EXPECT_EQ(loaded->loadFailed, 1);
        // The body says 4, so the default here shows that no field was taken over before the
        // damage was found.
        EXPECT_EQ(loaded->avatar, 2u); // nothing of it was applied
        // Moved aside and kept: a new profile of the same name is written beside it, never over it.
        EXPECT_FALSE(Exists(counted));
        EXPECT_EQ(Read(counted + ".bad"), original);
        // The refused file left no entry, so neither its name nor its hash blocks the new profile.
        ASSERT_TRUE(loaded->createProfile(u"Counted"));
        EXPECT_EQ(loaded->current->path, counted);
        EXPECT_EQ(Read(counted + ".bad"), original);
        // Both files go, so that the next case finds its path free and its damaged file is moved
        // to ".bad" again and not to a numbered name.
        DeleteFileA(counted.c_str());
        DeleteFileA((counted + ".bad").c_str());
    }
}

TEST_F(ProfileManagerTest, ABodyDamagedAfterTheScanIsRefusedOnSelection)
{
    auto pm = manager();
    ASSERT_TRUE(pm->createProfile(u"Before"));
    // Values that differ from the defaults, so that a load which reset or replaced them before
    // failing would show.
    pm->setAvatar(1);
    pm->collectionPieces[9] = 3;
    pm->levels.at("bravo")->flags = 3;
    const uint32_t launches = pm->launchCount;
    std::string path = user + "\\users\\empty.sav";
    {
        vdr::ProfileFile file(kKey);
        // A body of no bytes gives a file with a valid checksum and magic; only the check of the
        // body can refuse it.
        ASSERT_TRUE(file.write(path));
    }
    EXPECT_EQ(Read(path).size(), 36u);
    // Made by hand and not listed, because a scan would have moved the file aside. It takes the
    // place of a profile whose file changed after it was listed.
    vdr::ProfileEntry entry;
    entry.name = u"Empty";
    entry.path = path;
    // Cleared first, so that the 1 below can only come from the selection.
    pm->loadFailed = 0;
    pm->setCurrent(&entry);
    EXPECT_EQ(pm->loadFailed, 1);
    EXPECT_EQ(pm->launchCount, launches);
    EXPECT_EQ(pm->avatar, 1u);
    EXPECT_EQ(pm->collectionPieces[9], 3);
    EXPECT_EQ(pm->levels.at("bravo")->flags, 3u);
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Exists(path + ".bad"));
    // The entry is still current but its file has been moved away, so there is nothing to load.
    EXPECT_FALSE(pm->reload());
    // The entry is a local declared after the manager and is destroyed before it. Left as current,
    // it would be a dangling pointer when the manager's destructor writes the last profile.
    pm->setCurrent(nullptr);
}

TEST_F(ProfileManagerTest, SelectingAndDamagedFiles)
{
    auto pm = manager();
    ASSERT_TRUE(pm->createProfile(u"First"));
    pm->collectionPieces[3] = 2;
    pm->hintsOff = 1;
    pm->setAvatar(4);
    ASSERT_TRUE(pm->save());
    // A listed profile whose file is missing starts anew rather than taking First's progress.
    vdr::ProfileEntry* second = pm->MultiProfile::createProfile(u"Second");
    pm->setCurrent(second);
    EXPECT_EQ(pm->current, second);
    EXPECT_EQ(pm->collectionPieces[3], 0);
    EXPECT_EQ(pm->hintsOff, 0);
    // Progress and options start anew, but the avatar chosen before carries over.
    EXPECT_EQ(pm->avatar, 4u);

    // A file damaged after the scan: the flag is set and the file moved aside on selection.
    vdr::ProfileEntry* first = pm->findByName(u"First");
    std::string bytes = Read(first->path);
    // The enciphered body starts at byte 32, so this changes one bit of it and the checksum no
    // longer holds.
    bytes[40] = static_cast<char>(bytes[40] ^ 1);
    Write(first->path, bytes);
    pm->loadFailed = 0;
    pm->setCurrent(first);
    EXPECT_EQ(pm->loadFailed, 1);
    // A failed load does not undo the selection: the entry stays current although its file is
    // gone.
    EXPECT_EQ(pm->current, first);
    EXPECT_FALSE(Exists(first->path));
    EXPECT_TRUE(Exists(first->path + ".bad"));
}

TEST_F(ProfileManagerTest, AFullscreenDifferenceSwitchesAndResetsTheRenderer)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    // Not given to the device until the manager exists, so the switch made during construction is
    // not counted.
    CountingRenderer renderer(&device);
    RawBody body;
    body.name = u"Windowed";
    body.fullscreen = 0;
    writeRaw(body);
    auto pm = manager();
    // The profile says windowed, so this creates the difference that the first reload has to
    // remove.
    device.fullscreen = true;
    device.renderer = &renderer;
    EXPECT_TRUE(pm->reload());
    EXPECT_FALSE(device.fullscreen);
    EXPECT_EQ(renderer.resets, 1);
    EXPECT_TRUE(pm->reload()); // equal flags switch nothing
    EXPECT_EQ(renderer.resets, 1);
    // Cleared while the renderer still exists; it is a local of this test and the device manager
    // outlives it.
    device.renderer = nullptr;
}

TEST_F(ProfileManagerTest, AFailedSaveKeepsTheOldFile)
{
    auto pm = manager();
    ASSERT_TRUE(pm->createProfile(u"Kept"));
    std::string path = pm->current->path;
    const std::string old = Read(path);
    // Without a change, a save that did replace the file could go unnoticed in the comparison
    // below.
    pm->launchCount = 500;
    // A save writes the temporary first, and a folder in its place stops it there.
    platform::CreateFolders(path + ".tmp");
    testing_support::LogCapture log;
    EXPECT_FALSE(pm->save());
    EXPECT_EQ(log.count("ProfileManager::save() Profile '" + path + "' was not saved"), 1);
    EXPECT_EQ(Read(path), old);
}

TEST_F(ProfileManagerTest, AKilledSaveAlwaysLeavesAProfileThatLoads)
{
    auto pm = manager();
    ASSERT_TRUE(pm->createProfile(u"Survivor"));
    std::string path = pm->current->path;
    // A fixed seed gives the same series of delays in each run, although where a kill lands still
    // depends on timing.
    std::srand(12345);
    for (int round = 0; round < 12; ++round) {
        // The child works on its own copy of the manager; only the files are shared with the
        // parent.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop. It ends by the signal alone, so it runs no
            // destructors and never returns into the test framework.
            for (uint32_t i = 0;; ++i) {
                pm->launchCount = i;
                pm->save();
            }
        }
        // Between 2 and 32 milliseconds, so that kills fall at different points of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + std::rand() % 30000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been waited for, so nothing writes during the scan. A plain list is
        // enough, since its scan checks the body and skips a temporary left by the kill.
        auto check = std::make_unique<vdr::MultiProfile>();
        check->keyString = kKey;
        check->scanProfiles(user);
        ASSERT_EQ(check->entries.size(), 1u) << round;
        EXPECT_EQ(check->entries[0]->name, u"Survivor");
        EXPECT_EQ(check->loadFailed, 0);
        // Keeps this list from writing "lastprofile" when it is destroyed.
        check->folder.clear();
    }
}

// Runs on the game's own levels file, because icons and awards depend on level numbers far beyond
// the four of the short list. VDR_SOURCE_DIR must be set: building a string from a null pointer is
// undefined.
class FinishLevelTest : public ProfileManagerTest {
protected:
    std::string levelsXml() const override
    {
        return Read(std::string(std::getenv("VDR_SOURCE_DIR")) + "/store/levels.xml");
    }
    // The interface has to be implemented in full, but only the awarded pieces are kept.
    struct Recorder : vdr::IGameHandler {
        void onOrderChanged(uint32_t, uint32_t, int32_t) override {}
        void sendTransport(uint32_t) override {}
        void onTransportReturning(uint32_t) override {}
        void onTransportDelivered(uint32_t) override {}
        void onEntityUnlocked(uint32_t) override {}
        void spawnEntity(uint32_t) override {}
        void removeEntity(uint32_t) override {}
        void onStockChanged(uint32_t, int32_t) override {}
        void onLevelFinished(uint32_t piece) override { pieces.push_back(piece); }
        void onAchievementUnlocked(uint32_t) override {}
        void onMoneyChanged(int32_t) override {}
        bool canChangeMoney(int32_t, uint32_t, uint32_t) override { return true; }
        std::vector<uint32_t> pieces;
    };
};

TEST_F(FinishLevelTest, MedalsAndBestTimes)
{
    auto pm = manager();
    // Medal 1 is silver (bit 4) and 2 is gold (bit 8). A best time of 0 means none yet, so 5000
    // replaces it. A medal is recorded only with a better time: 8000 against 7000 leaves the flags
    // at 3 even for gold. With gold present, silver adds nothing and 11 stays.
    struct Case {
        const char* what;
        uint32_t bestTime, flags, time, medal;
        uint32_t wantBest, wantFlags;
    } cases[] = {
        {"first finish, no medal", 0, 1, 5000, 0, 5000, 3},
        {"gold without silver", 9000, 3, 8000, 2, 8000, 11},
        {"silver", 9000, 3, 8000, 1, 8000, 7},
        {"slower keeps all", 7000, 3, 8000, 2, 7000, 3},
        {"equal is not better", 8000, 3, 8000, 1, 8000, 3},
        {"gold already: no silver", 9000, 11, 1000, 1, 1000, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelRecord* r = pm->levels.at("1_warm_welcome").get();
        r->bestTime = c.bestTime;
        r->flags = c.flags;
        // Reset for each case, so each finish is expected to give 4, whether or not the time was
        // better.
        r->completions = 3;
        pm->setCurrentLevel("1_warm_welcome");
        pm->finishLevel(c.time, c.medal);
        EXPECT_EQ(r->bestTime, c.wantBest);
        EXPECT_EQ(r->flags, c.wantFlags);
        EXPECT_EQ(r->completions, 4u);
        // The medal of this finish is kept even where the flags did not take it, as in the slower
        // case.
        EXPECT_EQ(pm->lastMedal, c.medal);
    }
    EXPECT_EQ(pm->levels.at("level_02")->flags, 1u); // re-opened after the finish

    pm->setCurrentLevel("no such level");
    // An unknown name selects nothing, so the finish below only logs and changes no record.
    EXPECT_EQ(pm->currentLevel, -1);
    testing_support::LogCapture log;
    pm->finishLevel(1, 2);
    EXPECT_EQ(log.count("ProfileManager::finishLevel() No level is being played"), 1);
}

TEST_F(FinishLevelTest, PlanetIconsAndPieceAwards)
{
    auto pm = manager();
    Recorder recorder;
    pm->listener = &recorder;
    // The order of the cases matters, because icons stay set from one to the next. Lid 7 sets icon
    // 1, lid 12 icon 3, lid 20 icon 0 and lid 50 icon 2. Where pieces are awarded, their number
    // equals the medal.
    struct Case {
        int index;
        uint32_t medal;
        uint8_t icons[4];
        int awards;
        // Each level draws from two ranges of five pieces, and they can be the same one, as for
        // lid 12.
        int low1, high1, low2, high2;
    } cases[] = {
        {5, 2, {0, 0, 0, 0}, 0, 0, 0, 0, 0},      // lid 6: no icon, no award yet
        {6, 1, {0, 1, 0, 0}, 1, 1, 5, 71, 75},    // lid 7 awards from the same finish
        {6, 0, {0, 1, 0, 0}, 0, 0, 0, 0, 0},      // medal 0 awards nothing
        {11, 2, {0, 1, 0, 1}, 2, 31, 35, 31, 35}, // lid 12
        {19, 2, {1, 1, 0, 1}, 2, 26, 30, 66, 70}, // lid 20
        {49, 1, {1, 1, 1, 1}, 1, 51, 55, 61, 65}, // lid 50
        {89, 2, {1, 1, 1, 1}, 2, 16, 20, 76, 80},
    };
    // A fixed seed makes the draws the same in each run.
    crt::srand(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        recorder.pieces.clear();
        // Set by index here, which is one less than the lid.
        pm->currentLevel = c.index;
        pm->finishLevel(1000, c.medal);
        EXPECT_EQ(std::memcmp(pm->planetIcons, c.icons, 4), 0);
        ASSERT_EQ(recorder.pieces.size(), static_cast<size_t>(c.awards));
        for (uint32_t p : recorder.pieces) {
            bool inRange = (p >= static_cast<uint32_t>(c.low1) && p <= static_cast<uint32_t>(c.high1)) ||
                           (p >= static_cast<uint32_t>(c.low2) && p <= static_cast<uint32_t>(c.high2));
            EXPECT_TRUE(inRange) << p;
            // The piece must be counted in the profile as well as reported to the listener.
            EXPECT_GE(pm->collectionPieces[p], 1);
        }
    }

    // Both ranges are drawn over many finishes; an index past the table awards nothing.
    std::vector<int> seen(86, 0);
    // With the icons set above, the first level now awards too: one piece for each silver finish,
    // from 1 to 5 or 71 to 75.
    pm->currentLevel = 0;
    for (int i = 0; i < 200; ++i) {
        recorder.pieces.clear();
        pm->finishLevel(1000, 1);
        for (uint32_t p : recorder.pieces)
            ++seen[p];
    }
    EXPECT_GT(seen[1] + seen[2] + seen[3] + seen[4] + seen[5], 0);
    EXPECT_GT(seen[71] + seen[72] + seen[73] + seen[74] + seen[75], 0);
    auto extra = std::make_unique<LevelRecord>();
    // Index 89 still had a row, so 90 is the first one past the table.
    extra->index = 90;
    extra->lid = 91;
    extra->name = "level_91";
    pm->levels["level_91"] = std::move(extra);
    pm->currentLevel = 90;
    recorder.pieces.clear();
    std::vector<uint8_t> before(pm->collectionPieces, pm->collectionPieces + 86);
    pm->finishLevel(1000, 2);
    EXPECT_TRUE(recorder.pieces.empty());
    EXPECT_EQ(std::vector<uint8_t>(pm->collectionPieces, pm->collectionPieces + 86), before);
    // The finish itself is still recorded; only the award is left out.
    EXPECT_EQ(pm->levels.at("level_91")->completions, 1u);
}

TEST_F(ProfileManagerTest, CollectionsAvatarsAndNewProfiles)
{
    auto pm = manager();
    // Collection 3: pieces 11 to 15.
    for (int p = 11; p <= 15; ++p)
        pm->collectionPieces[p] = 2;
    // Collection n holds the pieces 5n - 4 to 5n, so piece 20 is the last of collection 4.
    pm->collectionPieces[20] = 1; // collection 4 lacks pieces 16 to 19
    EXPECT_TRUE(pm->isCollectionComplete(3));
    EXPECT_FALSE(pm->isCollectionComplete(4));
    // 0 and 18 lie just outside the collections 1 to 17.
    EXPECT_FALSE(pm->isCollectionComplete(0));
    EXPECT_FALSE(pm->isCollectionComplete(18));

    pm->applyCollections(); // all slots empty
    for (uint32_t v : pm->activeCollections)
        EXPECT_EQ(v, 0u);
    EXPECT_EQ(pm->collectionPieces[11], 2);

    // One complete choice, one incomplete and one out of range; only the first can become active.
    pm->chosenCollections[0] = 3;
    pm->chosenCollections[1] = 4;
    pm->chosenCollections[2] = 40;
    // Activating collection 3 spends one of each of its pieces, 2 becoming 1. The incomplete
    // collection 4 keeps its piece, and all three slots are emptied whether or not their choice
    // was accepted.
    pm->applyCollections();
    EXPECT_TRUE(pm->isCollectionActive(3));
    EXPECT_FALSE(pm->isCollectionActive(4));
    EXPECT_FALSE(pm->isCollectionActive(40));
    for (int p = 11; p <= 15; ++p)
        EXPECT_EQ(pm->collectionPieces[p], 1);
    EXPECT_EQ(pm->collectionPieces[20], 1);
    for (uint32_t v : pm->chosenCollections)
        EXPECT_EQ(v, 0u);
    pm->activeCollections[1] = 11;
    pm->activeCollections[2] = 11;
    pm->clearCollection11();
    EXPECT_EQ(pm->activeCollections[1], 0u);
    // Only the first slot holding 11 is cleared by one call.
    EXPECT_EQ(pm->activeCollections[2], 11u);

    // 3 to 5 are the female avatars. 2 and 6 test the edges, and 0xFFFFFFFF would pass for -1 if
    // compared as signed.
    for (uint32_t a : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu}) {
        pm->setAvatar(a);
        bool female = a >= 3 && a <= 5;
        EXPECT_EQ(pm->isFemaleAvatar(), female) << a;
        EXPECT_EQ(kel::LocaleManager::instance().textVariant, female ? "female" : "") << a;
    }

    // A new profile keeps avatar, camera and options-independent fields, and clears the progress.
    pm->setAvatar(3);
    float eye[3] = {1, 1, 1}, target[3] = {2, 2, 2};
    pm->setCameraState(eye, target, 1, 2, 3);
    pm->hintsOff = 1;
    pm->hintShown[3] = 1;
    pm->planetIcons[0] = 1;
    pm->levels.at("bravo")->flags = 3;
    // Clears progress only, down to the open flag of a level; options and camera wait for
    // createProfile() below.
    pm->resetProgress();
    EXPECT_EQ(pm->hintsOff, 1); // options stay on a reset
    EXPECT_EQ(pm->hintShown[3], 0);
    EXPECT_EQ(pm->levels.at("bravo")->flags, 0u);
    EXPECT_EQ(pm->cameraSaved, 1);
    ASSERT_TRUE(pm->createProfile(u"Fresh"));
    EXPECT_EQ(pm->current->name, u"Fresh");
    EXPECT_EQ(pm->hintsOff, 0);
    // Only the mark that a camera was saved is cleared; the position itself stays, as the eye
    // below shows.
    EXPECT_EQ(pm->cameraSaved, 0);
    EXPECT_EQ(pm->avatar, 3u);
    EXPECT_EQ(pm->cameraEye[0], 1.0f);
    EXPECT_TRUE(Exists(pm->current->path));
    // The first "Fresh" is listed, so its name is taken; an empty name is refused as well.
    EXPECT_FALSE(pm->createProfile(u"Fresh"));
    EXPECT_FALSE(pm->createProfile(u""));
}

TEST(ProfileOptionsTest, TutorialOffChangeRestartsTheConfirmationCount)
{
    // Built from an empty argument list and without a folder, as the setter needs neither files
    // nor a loaded profile.
    ProfileManager profile{ScriptBridge::LuaValueList()};
    profile.mapConfirmCount = 1;
    profile.setTutorialOff(false);
    EXPECT_EQ(profile.mapConfirmCount, 1u) << "the same value keeps the count";
    profile.setTutorialOff(true);
    EXPECT_EQ(profile.tutorialOff, 1);
    EXPECT_EQ(profile.mapConfirmCount, 0u);
    // Raised again, so that the next call can show whether it clears the count.
    profile.mapConfirmCount = 1;
    profile.setTutorialOff(true);
    EXPECT_EQ(profile.mapConfirmCount, 1u);
    // Switching back is a change too, so the count restarts in both directions.
    profile.setTutorialOff(false);
    EXPECT_EQ(profile.tutorialOff, 0);
    EXPECT_EQ(profile.mapConfirmCount, 0u);
}

} // namespace
