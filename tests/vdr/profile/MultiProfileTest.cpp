// Profile list: paths from name hashes, the ten-profile limit, refusals, "lastprofile" and damaged files.
#include "ProfileTestSupport.h"

#include "profile/MultiProfile.h"
#include "profile/ProfileFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace profile_test;
using vdr::MultiProfile;
using vdr::ProfileEntry;

// Tests lay files out under the user folder and scan them with a fresh list, so what a list holds
// can be checked against the disk. A list also writes "lastprofile" when it is destroyed, so its
// lifetime matters wherever a test reads that file.
class MultiProfileTest : public ProfileFolder {
protected:
    // The key is set before any scan, because scanProfiles() has to decipher each body to learn
    // the profile's name.
    std::unique_ptr<MultiProfile> list()
    {
        auto l = std::make_unique<MultiProfile>();
        l->keyString = kKey;
        return l;
    }
    // A valid profile file with that name and no levels, enciphered under the key given.
    void writeProfile(const std::string& path, const std::u16string& name, uint32_t tag = 56,
                      const std::string& key = kKey)
    {
        platform::CreateFolders(user + "/users");
        vdr::ProfileFile file(key);
        WriteBody(file.body, name, tag);
        // A fatal assertion leaves only this helper, so a test whose file could not be written
        // still runs on.
        ASSERT_TRUE(file.write(path));
    }
    // Entry paths are joined with backslashes and compared as plain strings, so expected paths are
    // built here and not with the forward slashes used to reach the same folder elsewhere.
    std::string users() const { return user + "\\users\\"; }
};

TEST_F(MultiProfileTest, PathFromTheHashOfTheUtf16Name)
{
    auto l = list();
    l->scanProfiles(user);
    EXPECT_TRUE(Exists(user + "/users")); // a missing folder is created
    EXPECT_EQ(l->current, nullptr);
    // MurmurHash3 of 61 00 62 00 63 00, seed 0.
    EXPECT_EQ(MultiProfile::hashName(u"abc"), 1118836419u);
    ProfileEntry* entry = l->createProfile(u"abc");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path, users() + "1118836419.sav");
    EXPECT_EQ(l->findByHash(1118836419u), entry);
    EXPECT_EQ(l->findByPath(entry->path), entry);
    EXPECT_EQ(l->findByName(u"abc"), entry);
    EXPECT_EQ(l->findByName(u"ABC"), nullptr);
}

TEST_F(MultiProfileTest, CreateRefusals)
{
    auto l = list();
    l->scanProfiles(user);
    // The cases share one list and run in order: the second "Mia" is refused because the first was
    // accepted, and "Player118530" because "Player69677" was.
    struct Case {
        std::u16string name;
        const char* refusal; // null: accepted
    } cases[] = {
        {u"", "Empty profile name"},
        {u"Mia", nullptr},
        {u"Mia", "Profile already exist"},
        {u"mia", nullptr},
        // Found by a birthday search: a different name with the same hash would share the file.
        {u"Player69677", nullptr},
        {u"Player118530", "Profile already exist"},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        ProfileEntry* entry = l->createProfile(c.name);
        if (c.refusal) {
            EXPECT_EQ(entry, nullptr);
            EXPECT_EQ(log.count(c.refusal), 1);
        } else {
            EXPECT_NE(entry, nullptr);
        }
    }
    // Shows that the last refusal comes from equal hashes and not from equal names.
    EXPECT_EQ(MultiProfile::hashName(u"Player69677"), MultiProfile::hashName(u"Player118530"));
    // Accepted were "Mia", "mia" and "Player69677"; a refusal adds no entry.
    EXPECT_EQ(l->entries.size(), 3u);
}

TEST_F(MultiProfileTest, TenProfilesCanBeCreatedButElevenFilesAreListed)
{
    auto l = list();
    l->scanProfiles(user);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(l->createProfile(u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i))), nullptr);
    testing_support::LogCapture log;
    EXPECT_EQ(l->createProfile(u"eleventh"), nullptr);
    EXPECT_EQ(log.count("Maximum profiles count reached"), 1);

    for (int i = 0; i < 11; ++i)
        writeProfile(users() + "f" + std::to_string(i) + ".sav", u"file " + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    auto scanned = list();
    scanned->scanProfiles(user);
    // The limit is checked on creation and not while scanning. Exactly 11 also shows that the ten
    // entries created above left no files behind, or the scan would have found 21.
    EXPECT_EQ(scanned->entries.size(), 11u);
}

TEST_F(MultiProfileTest, LastProfileSelection)
{
    writeProfile(users() + "1.sav", u"first");
    writeProfile(users() + "2.sav", u"second");
    // The content counts up to its first zero byte and must equal a listed path exactly, letter
    // case included. Otherwise the first listed entry, here 1.sav, becomes current.
    struct Case {
        const char* what;
        std::string content;
        bool write;
        const char* selected;
    } cases[] = {
        {"matching", users() + "2.sav", true, "second"},
        {"matching, zero behind", users() + "2.sav" + std::string(1, '\0') + "junk", true, "second"},
        {"other letter case", users() + "2.SAV", true, "first"},
        {"unlisted", users() + "9.sav", true, "first"},
        {"empty", "", true, "first"},
        {"missing", "", false, "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left the file, and "missing" needs it gone.
        DeleteFileA((user + "\\lastprofile").c_str());
        if (c.write)
            Write(user + "/lastprofile", c.content);
        auto l = list();
        l->scanProfiles(user);
        ASSERT_NE(l->current, nullptr);
        std::u16string expected(c.selected, c.selected + std::char_traits<char>::length(c.selected));
        EXPECT_EQ(l->current->name, expected);
        l->folder.clear(); // leave "lastprofile" as the case wrote it
    }

    // The list writes the current entry's path on destruction; none writes an empty file.
    {
        auto l = list();
        l->scanProfiles(user);
        l->setCurrent(l->findByName(u"second"));
    }
    EXPECT_EQ(Read(user + "/lastprofile"), users() + "2.sav");
    {
        auto l = list();
        l->scanProfiles(user);
        // The block above left 2.sav as the last profile, so this scan selects it and the deletion
        // hits the current entry. current has to become null with it, since the destructor writes
        // the current entry's path.
        l->deleteProfile(l->findByName(u"second")->hash);
        EXPECT_EQ(l->current, nullptr);
        EXPECT_FALSE(Exists(users() + "2.sav"));
        EXPECT_EQ(l->entries.size(), 1u);
        EXPECT_EQ(Read(user + "/lastprofile"), users() + "2.sav"); // not rewritten by the deletion
    }
    EXPECT_EQ(Read(user + "/lastprofile"), "");
}

TEST_F(MultiProfileTest, CopiedAndDamagedFiles)
{
    writeProfile(users() + "copy.sav", u"Zoe");
    Write(users() + "broken.sav", "not a profile at all, but long enough to be checked........");
    Write(users() + "empty.sav", "");
    Write(users() + "123.sav.tmp", "left by an interrupted save");
    // Checksum and magic hold, but the body is noise under this build's key, or its level block is not one.
    writeProfile(users() + "otherkey.sav", u"Other", 56, "ffeeddccbbaa99887766554433221100");
    writeProfile(users() + "tag.sav", u"Tagged", 55);
    Write(users() + "old.sav.bad", "moved aside before");
    // A folder can carry a profile's ending too; the scan has to pass it by for the single entry
    // expected below.
    platform::CreateFolders(user + "/users/sub.sav");

    testing_support::LogCapture log;
    auto l = list();
    l->scanProfiles(user);
    ASSERT_EQ(l->entries.size(), 1u);
    EXPECT_EQ(l->entries[0]->name, u"Zoe");
    EXPECT_EQ(l->entries[0]->hash, MultiProfile::hashName(u"Zoe"));
    EXPECT_EQ(l->entries[0]->path, users() + "copy.sav");
    // A flag and not a count: four files failed here and it is still 1.
    EXPECT_EQ(l->loadFailed, 1);
    EXPECT_EQ(log.count("Profile '" + users() + "broken.sav' loading failed"), 1);
    EXPECT_EQ(log.count("Profile '" + users() + "empty.sav' loading failed"), 1);
    EXPECT_EQ(log.count("123.sav.tmp"), 0);
    EXPECT_EQ(log.count("Profile '" + users() + "tag.sav' is damaged: level block tag 55 in place of 56"), 1);
    // Noise can fail at more than one check, so only the start of the message is fixed.
    EXPECT_EQ(log.count("Profile '" + users() + "otherkey.sav' is damaged: "), 1);
    for (const char* name : {"broken.sav", "empty.sav", "otherkey.sav", "tag.sav"}) {
        EXPECT_FALSE(Exists(users() + name)) << name;
        EXPECT_TRUE(Exists(users() + name + ".bad")) << name;
    }

    // A second damaged file of the same name is numbered; the first one is kept.
    Write(users() + "broken.sav", "damaged again, and long enough to be checked...............");
    auto again = list();
    again->scanProfiles(user);
    EXPECT_EQ(again->entries.size(), 1u);
    EXPECT_TRUE(Exists(users() + "broken.sav.2.bad"));
    EXPECT_EQ(Read(users() + "broken.sav.bad"), "not a profile at all, but long enough to be checked........");
}

TEST_F(MultiProfileTest, ALastProfileThatCannotBeWrittenIsReported)
{
    auto l = list();
    l->scanProfiles(user);
    l->setCurrent(l->createProfile(u"Ida"));
    // A folder at the temporary's path makes the write fail before "lastprofile" itself is
    // touched.
    platform::CreateFolders(user + "/lastprofile.tmp");
    testing_support::LogCapture log;
    EXPECT_FALSE(l->writeLastProfile());
    EXPECT_EQ(log.count("could not be written"), 1);
    // With the folder cleared, the destructor does not try the same write again.
    l->folder.clear();
}

} // namespace
