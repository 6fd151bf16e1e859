// The built game with a remembered profile: selected at start, its window choice applied, reloaded by the screen manager.
#include "GameProcess.h"
#include "LogCapture.h"
#include "WindowedProfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the game until it closes itself; the exit code, or -1 when it had to be killed.
int RunGame(const std::string& appData, const std::string& lock)
{
    std::vector<std::string> env = {"APPDATA=" + appData, "XDG_RUNTIME_DIR=" + lock, "VDR_CLOSE_AFTER_MS=1500",
                                    "VDR_DISPLAY_MODES=1024x768,1280x720,1366x768,1920x1080",
                                    "VDR_DESKTOP_SIZE=1920x1080"};
    return testing_support::RunProgram(std::string(std::getenv("VDR_GAME_DIR")) + "/vdr", env, 60);
}

TEST(ProfileStartupTest, TheRememberedProfileIsSelectedAppliedAndReloaded)
{
    std::string appData = testing_support::MakeTempFolder("profile_startup");
    std::string lock = testing_support::MakeTempFolder("profile_startup_lock");
    ::chmod(lock.c_str(), 0700);
    ASSERT_TRUE(app_test::SeedWindowedProfile(appData));
    ASSERT_EQ(RunGame(appData, lock), 0);

    std::string log = testing_support::ReadFile(appData + "/Quendrel/Orvent/Vendrilla\\game.html");
    // In this order: the list, the first read, the window choice, the levels, the prices, then the screen manager's reload.
    const char* steps[] = {"ProfileManager::ProfileManager() 1 profiles listed, current '",
                           "ProfileManager: profile 'Windowed' read, launch 1",
                           "ProfileManager::ProfileManager() Profile loaded",
                           "ProfileManager::ProfileManager() Fullscreen 0",
                           "ProfileManager::ProfileManager() 90 levels known",
                           "ProfileManager::loadPrices() Prices read from 'store/scripts/prices.lua'\n",
                           "DeviceManager window: 1366x768",
                           "ProfileManager: profile 'Windowed' read, launch 1",
                           "UserMenuManager::UserMenuManager() Profile reloaded"};
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << log;
        at = found + 1;
    }
    EXPECT_EQ(log.find("class=\"error\""), std::string::npos) << log;
}

} // namespace
