// The real program with faults of the per-user folder: a profile of another build, a folder in the profile's place,
// a read-only profiles folder and links planted where the game writes: what the player is shown and what is kept.
#include "GameProcess.h"
#include "LogCapture.h"
#include "ProgramWalk.h"
#include "WindowedProfile.h"

#include "core/Utils.h"
#include "win32/dialogs.h"
#include "win32/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using level_driver::LevelDriver;
using namespace program_walk;

// A regular file at a path spelt as the game spells it.
bool OnDisk(const std::string& path)
{
    std::string resolved;
    return platform::ResolvePath(path, resolved) && fs::is_regular_file(fs::symlink_status(resolved));
}

// Save points a player reaches from the main menu: the options opened and closed again.
void OptionsOpenedAndClosed(LevelDriver& driver)
{
    ASSERT_NO_FATAL_FAILURE(MainMenuSlidIn(driver));
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "option"));
    ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "options"));
    ASSERT_NO_FATAL_FAILURE(ClickIn(driver, driver.screens()->menuManager.get(), "options", "popup-options-close"));
    ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "main_menu"));
}

TEST(ProfileFaultsTest, AProfileOfAnotherBuildsKeyIsPutAsideWithTheDamagedProfileNotice)
{
    std::string path, original;
    LevelDriver driver;
    driver.prepareUserFolder = [&](const std::string& folder) {
        // A whole profile with levels, as another build (another key) writes it: checksum and magic hold.
        platform::CreateFolders(folder);
        vdr::ProfileManager other(folder, "ffeeddccbbaa99887766554433221100");
        ASSERT_TRUE(other.createProfile(u"Foreign"));
        path = other.current->path;
        other.folder.clear();
        original = testing_support::ReadFile(path);
    };
    testing_support::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(StartUpToMainMenu(driver));
    ASSERT_FALSE(original.empty());
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();

    // Not listed under an empty name with noise: the damaged-profile popup is up and the file is kept aside.
    EXPECT_TRUE(profile.entries.empty());
    EXPECT_EQ(profile.current, nullptr);
    EXPECT_EQ(log.count("Profile '" + path + "' is damaged: "), 1);
    driver.steps(3);
    EXPECT_EQ(driver.screens()->mainMenuScreen->confirmationKind, vdr::CONFIRM_CORRUPTED_FILE);
    EXPECT_EQ(driver.screens()->menuManager->getCurrentMenu(), driver.screens()->menuManager->getWindow("confirmation"));
    EXPECT_FALSE(OnDisk(path));
    EXPECT_EQ(testing_support::ReadFile(path + ".bad"), original);

    // Its OK leads back to the menu; a new profile of the same name is written beside the old file, never over it.
    ASSERT_NO_FATAL_FAILURE(ClickIn(driver, driver.screens()->menuManager.get(), "confirmation",
                                    "button-okone-confirmation"));
    ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "main_menu"));
    ASSERT_TRUE(profile.createProfile(u"Foreign"));
    driver.steps(3);
    EXPECT_EQ(profile.current->path, path);
    EXPECT_TRUE(OnDisk(path));
    EXPECT_EQ(testing_support::ReadFile(path + ".bad"), original);
}

TEST(ProfileFaultsTest, AFolderInTheProfilesPlaceIsShownOnceAndEverySavePointTriesAgain)
{
    LevelDriver driver;
    Notices notices;
    testing_support::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(StartUpToMainMenu(driver));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_EQ(profile.current, nullptr);
    const std::string path = profile.profilePath(vdr::MultiProfile::hashName(u"Ann"));
    std::string resolved;
    ASSERT_TRUE(platform::ResolvePath(path, resolved));
    ASSERT_TRUE(fs::create_directories(resolved));

    // The new player's first save fails: the player is told once, with the cause; the log names the file.
    ASSERT_TRUE(profile.createProfile(u"Ann"));
    driver.steps(2);
    EXPECT_EQ(notices.count("Your progress could not be saved (Is a directory)."), 1);
    EXPECT_EQ(log.count("Profile '" + path + "' could not be written: Is a directory"), 1);

    // Every later save point tries again, in the log only.
    ASSERT_NO_FATAL_FAILURE(OptionsOpenedAndClosed(driver));
    EXPECT_GE(log.count("Profile '" + path + "' could not be written: Is a directory"), 3);
    EXPECT_EQ(notices.count("could not be saved"), 1);

    // The folder gone, the next save point writes the profile, progress included.
    fs::remove(resolved);
    profile.collectionPieces[5] = 2;
    ASSERT_NO_FATAL_FAILURE(OptionsOpenedAndClosed(driver));
    EXPECT_TRUE(fs::is_regular_file(resolved));
    profile.collectionPieces[5] = 0;
    ASSERT_TRUE(profile.reload());
    EXPECT_EQ(profile.collectionPieces[5], 2);
    EXPECT_EQ(notices.count("could not be saved"), 1);
}

// Runs as another user where the test runs as root, since root writes into read-only folders; back at the end.
class OtherUser {
public:
    explicit OtherUser(const std::string& tree)
    {
        if (::geteuid() != 0)
            return;
        std::error_code error;
        ::chown(tree.c_str(), kNobody, kNobody);
        for (const auto& entry : fs::recursive_directory_iterator(tree, error))
            ::lchown(entry.path().c_str(), kNobody, kNobody);
        switched = ::seteuid(kNobody) == 0;
    }
    ~OtherUser()
    {
        if (switched)
            ::seteuid(0);
    }
    bool usable() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    bool switched = false;
};

TEST(ProfileFaultsTest, AReadOnlyProfilesFolderIsShownOnceAndTheGamePlaysOn)
{
    LevelDriver driver;
    Notices notices;
    ASSERT_NO_FATAL_FAILURE(StartUpWithPlayer(driver));
    testing_support::LogCapture log;
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    const std::string path = profile.current->path;
    const std::string saved = testing_support::ReadFile(path);
    std::string users;
    ASSERT_TRUE(platform::ResolvePath(profile.folder + "\\users", users));
    {
        OtherUser player(driver.appData);
        ASSERT_TRUE(player.usable());
        ASSERT_EQ(::chmod(users.c_str(), 0500), 0);

        // Told once, with the cause; the game goes on and the old file stays as it was.
        profile.collectionPieces[5] = 2;
        ASSERT_NO_FATAL_FAILURE(OptionsOpenedAndClosed(driver));
        EXPECT_EQ(notices.count("Your progress could not be saved (Permission denied)."), 1);
        ASSERT_NO_FATAL_FAILURE(OptionsOpenedAndClosed(driver));
        EXPECT_EQ(notices.count("could not be saved"), 1);
        EXPECT_EQ(testing_support::ReadFile(path), saved);

        // Writable again: the next save point keeps what was played meanwhile.
        ASSERT_EQ(::chmod(users.c_str(), 0700), 0);
        ASSERT_NO_FATAL_FAILURE(OptionsOpenedAndClosed(driver));
    }
    // Every save point in between tried, and the log says which file and why (read back as the test's own user).
    EXPECT_GE(log.count("Profile '" + path + "' could not be written: Permission denied"), 4);
    profile.collectionPieces[5] = 0;
    ASSERT_TRUE(profile.reload());
    EXPECT_EQ(profile.collectionPieces[5], 2);
}

// Runs the built game until it closes itself; the exit code, or -1 when it had to be killed.
int RunGame(const std::string& appData, const std::string& lock, int closeAfterMs)
{
    std::vector<std::string> env = {"APPDATA=" + appData, "XDG_RUNTIME_DIR=" + lock,
                                    "VDR_CLOSE_AFTER_MS=" + std::to_string(closeAfterMs),
                                    "VDR_DISPLAY_MODES=1024x768,1280x720,1366x768,1920x1080",
                                    "VDR_DESKTOP_SIZE=1920x1080"};
    return testing_support::RunProgram(std::string(std::getenv("VDR_GAME_DIR")) + "/vdr", env, 60);
}

TEST(ProfileFaultsTest, LinksPlantedAtTheTemporaryNamesOfASaveAreReplacedNeverWrittenThrough)
{
    const std::string outside = testing_support::MakeTempFolder("planted_outside") + "/target.txt";
    std::ofstream(outside) << "not the game's";
    LevelDriver driver;
    ASSERT_NO_FATAL_FAILURE(StartUpWithPlayer(driver));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::string path, lastprofile;
    ASSERT_TRUE(platform::ResolvePath(profile.current->path, path));
    ASSERT_TRUE(platform::ResolvePath(profile.folder + "\\lastprofile", lastprofile));
    fs::create_symlink(outside, path + ".tmp");
    fs::create_symlink(outside, lastprofile + ".tmp");

    profile.collectionPieces[5] = 2;
    ASSERT_NO_FATAL_FAILURE(OptionsOpenedAndClosed(driver));
    EXPECT_EQ(testing_support::ReadFile(outside), "not the game's");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_FALSE(fs::is_symlink(lastprofile));
    EXPECT_EQ(testing_support::ReadFile(lastprofile), profile.current->path);
    profile.collectionPieces[5] = 0;
    ASSERT_TRUE(profile.reload());
    EXPECT_EQ(profile.collectionPieces[5], 2);
}

// The log is opened by the program's own start, before any test code could run in it: the built game is started.
TEST(ProfileFaultsTest, LinksPlantedWhereTheGameWritesAreReplacedNeverWrittenThrough)
{
    const std::string appData = testing_support::MakeTempFolder("planted_links");
    const std::string lock = testing_support::MakeTempFolder("planted_links_lock");
    ::chmod(lock.c_str(), 0700);
    const std::string outside = testing_support::MakeTempFolder("planted_outside") + "/target.txt";
    std::ofstream(outside) << "not the game's";
    ASSERT_TRUE(app_test::SeedWindowedProfile(appData));
    const std::string folder = appData + "/Quendrel/Orvent/Vendrilla";
    std::string profile;
    for (const auto& entry : fs::directory_iterator(folder + "/users"))
        profile = entry.path().string();
    ASSERT_FALSE(profile.empty());
    // The log's name, and the temporaries of the profile and of "lastprofile".
    const std::string log = folder + "/game.html";
    for (const std::string& at : {log, profile + ".tmp", folder + "/lastprofile.tmp"})
        fs::create_symlink(outside, at);

    ASSERT_EQ(RunGame(appData, lock, 1500), 0);
    EXPECT_EQ(testing_support::ReadFile(outside), "not the game's");
    EXPECT_FALSE(fs::is_symlink(log));
    EXPECT_NE(testing_support::ReadFile(log).find("ProfileManager::ProfileManager() 1 profiles listed"), std::string::npos);
    // Whether or not the short run reached a save point, the profile is a file of its own and reads back.
    EXPECT_FALSE(fs::is_symlink(profile));
    EXPECT_FALSE(fs::is_symlink(folder + "/lastprofile"));
    vdr::MultiProfile check;
    check.scanProfiles(folder);
    ASSERT_EQ(check.entries.size(), 1u);
    EXPECT_EQ(check.entries[0]->name, u"Windowed");
    EXPECT_EQ(check.loadFailed, 0);
    check.folder.clear();
}

} // namespace
