// The game's own start-up in-process through the level driver: logos, the loading window fading in, the menu
// resources with the bar from 0 to 100, the fade into the menus; the benchmark by launch count; one profile save
// per request and per fullscreen change; a scene load's nested frames; reference pictures of the logos, the loading
// window and the clouds.
#include "LevelDriver.h"

#include "core/FeatureConfig.h"
#include "core/Utils.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "story/SceneGameBrief.h"
#include "story/ScenePlanet.h"
#include "win32/timing.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using level_driver::LevelDriver;

// The loading bar's value at every frame, nested ones included, whenever it changed.
std::vector<int> BarValues;

void RecordBar()
{
    vdr::UserMenuManager* screens = vdr::ScreenManager;
    if (!screens)
        return;
    kel::GUI::Window* window = screens->menuManager->getWindow("loading_window");
    auto* bar = window ? dynamic_cast<kel::GUI::ProgressBar*>(window->getControl("progressBar")) : nullptr;
    if (bar && (BarValues.empty() || BarValues.back() != bar->percent))
        BarValues.push_back(bar->percent);
}

// As RecordBar; a frame inside the GPU test (bar 7 to 9) takes a quarter of a second.
void RecordBarAndSpendGpuTime()
{
    RecordBar();
    if (!BarValues.empty() && BarValues.back() >= 7 && BarValues.back() < 10)
        platform::AdvanceManualClock(250);
}

bool ShowsMenu(vdr::UserMenuManager* screens, const char* name)
{
    kel::GUI::Container* menu = screens->menuManager->getCurrentMenu();
    return menu && menu == screens->menuManager->getWindow(name);
}

// Frames until the state is reached; false when it is not within the count.
bool StepUntil(LevelDriver& driver, int32_t state, int frames)
{
    for (int i = 0; i < frames && driver.screens()->GetState() != state; ++i)
        driver.step();
    return driver.screens()->GetState() == state;
}

TEST(StartUpFlowTest, LogosThenTheLoadingWindowThenTheMenus)
{
    LevelDriver driver;
    testing_support::LogCapture log;
    ASSERT_TRUE(driver.startUp());
    vdr::UserMenuManager* screens = driver.screens();
    // Whole passes of the GPU test, which stop by time: each frame drawn inside it takes a quarter of a second.
    screens->benchmarkFrames = 300;
    EXPECT_EQ(screens->GetState(), vdr::SCREEN_LOGOS);
    ASSERT_GE(screens->logos.size(), 3u) << "two logos of logo.ini and the maker's";

    uint32_t id = kel::DeviceManager::instance().addListener(&RecordBarAndSpendGpuTime, kel::EVENT_FRAME, false);
    BarValues.clear();
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_STARTUP_FADE_IN, 600));
    EXPECT_TRUE(ShowsMenu(screens, "loading_window"));
    EXPECT_EQ(log.count("UserMenuManager::OnLogosFinished() Loading window"), 1);

    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_LOADING_TO_MENU, 100));
    EXPECT_EQ(log.count("UserMenuManager::LoadMenuResources() Menu resources loaded"), 1);
    // Every name of both preload lists is in the store: no model, clip or texture is reported missing.
    std::string missing;
    std::istringstream lines(log.text());
    for (std::string line; std::getline(lines, line);)
        if (line.find("Can't load") != std::string::npos || line.find("loading failed") != std::string::npos ||
            line.find("Can't open") != std::string::npos)
            missing += line + "\n";
    EXPECT_EQ(missing, "");
    ASSERT_NE(screens->planetScene, nullptr);
    ASSERT_NE(screens->cloudModel, nullptr);
    EXPECT_TRUE(screens->menuSounds.has("menu_theme1"));
    // The first start runs the benchmark: 0, 5, 7, the GPU test moving the bar on by the time it spends, 10;
    // then the preloads up to 100.
    ASSERT_GE(BarValues.size(), 8u);
    std::vector<int> start(BarValues.begin(), BarValues.begin() + 6);
    EXPECT_EQ(start, (std::vector<int>{0, 5, 7, 8, 9, 10}));
    EXPECT_EQ(BarValues.back(), 100);
    for (size_t i = 1; i < BarValues.size(); ++i)
        EXPECT_LE(BarValues[i - 1], BarValues[i]) << "the bar never runs back";

    // The fade into the menus, then the main menu (or, while the store has none, the profile's level).
    driver.steps(40);
    const bool mainMenu = screens->menuManager->getWindow("main_menu") != nullptr;
    EXPECT_EQ(screens->GetState(), mainMenu ? vdr::SCREEN_MAIN_MENU : vdr::SCREEN_SCENE);
    kel::DeviceManager::instance().removeListener(id);
}

// A start without the benchmark loads the menus' preload lists while the logos show and goes from the last
// logo straight to the main menu, without the loading window's two fades.
TEST(StartUpFlowTest, AStartWithoutTheBenchmarkLoadsBehindTheLogosAndOpensTheMenuAfterThem)
{
    LevelDriver driver;
    testing_support::LogCapture log;
    ASSERT_TRUE(driver.startUp());
    vdr::UserMenuManager* screens = driver.screens();
    vdr::ProfileManager::instance().launchCount = 1;
    screens->loadAheadMs = 1000000; // all of it in the first logo frame, whatever the machine's speed
    driver.step();
    EXPECT_EQ(screens->GetState(), vdr::SCREEN_LOGOS);
    EXPECT_GT(screens->modelsAhead, 0u);
    EXPECT_GT(screens->effectsAhead, 0u);
    EXPECT_TRUE(screens->LoadAhead(0)) << "nothing is left to load ahead";
    EXPECT_EQ(log.count("Can't load"), 0);

    int frames = 0;
    bool fadedIn = false;
    while (screens->GetState() != vdr::SCREEN_MAIN_MENU && screens->GetState() != vdr::SCREEN_SCENE && frames < 600) {
        driver.step();
        ++frames;
        fadedIn = fadedIn || screens->GetState() == vdr::SCREEN_LOADING_TO_MENU;
    }
    EXPECT_FALSE(fadedIn) << "no fade of the loading window into the menus";
    EXPECT_FALSE(screens->startupWindowShown);
    EXPECT_EQ(log.count("UserMenuManager::LoadMenuResources() Menu resources loaded"), 1);
    ASSERT_NE(screens->planetScene, nullptr);
    const bool mainMenu = screens->menuManager->getWindow("main_menu") != nullptr;
    EXPECT_EQ(screens->GetState(), mainMenu ? vdr::SCREEN_MAIN_MENU : vdr::SCREEN_SCENE);
    if (!mainMenu)
        return;

    // The menu rests once the player has left it alone for a second; the pointer wakes it.
    kel::DeviceManager& device = kel::DeviceManager::instance();
    platform::InjectMouseMove(device.window, 300, 300);
    driver.step();
    EXPECT_EQ(device.restFrameMs, 0u) << "just moved";
    driver.step(1100);
    EXPECT_EQ(device.restFrameMs, vdr::UserMenuManager::kRestFrameMs);
    platform::InjectMouseMove(device.window, 310, 300);
    driver.step();
    EXPECT_EQ(device.restFrameMs, 0u);
}

// A paused level rests as a menu does; a level in play never does, input or not.
TEST(StartUpFlowTest, APausedLevelRestsAndAPlayedOneDoesNot)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start());
    ASSERT_NE(driver.level(), nullptr);
    kel::DeviceManager& device = kel::DeviceManager::instance();
    driver.step(1100);
    driver.step();
    EXPECT_NE(driver.level()->getStatus(), vdr::GAME_STATUS_PAUSE);
    EXPECT_EQ(device.restFrameMs, 0u) << "a level that is not paused, left alone";
    driver.level()->setStatus(vdr::GAME_STATUS_PAUSE);
    driver.step(1100);
    EXPECT_EQ(device.restFrameMs, vdr::UserMenuManager::kRestFrameMs);
    driver.level()->setStatus(vdr::GAME_STATUS_PLAY);
    driver.step();
    EXPECT_EQ(device.restFrameMs, 0u);
}

TEST(StartUpFlowTest, TheBenchmarkRunsEveryFifthStartAndTheScoreDecidesTheLowDeviceFlag)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start());
    vdr::UserMenuManager* screens = driver.screens();
    screens->benchmarkFrames = 2;
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    kel::FeatureConfig& features = kel::FeatureConfig::instance();
    for (uint32_t launches : {0u, 5u, 7u}) {
        // A stored record of a slow machine.
        features.scoreHardware(1e30f, 1e30f, 1e30f);
        uint8_t slow[kel::FeatureConfig::kPresetCount];
        features.getScores(slow);
        const int slowQuality = features.getQualityGraphic();
        profile.setHardwareScores(slow);
        profile.launchCount = launches;
        profile.lowDevice = 0;
        profile.lowDeviceShown = 0;
        features.scoreHardware(0.0f, 0.0f, 0.0f);
        screens->RunHardwareBenchmark();
        uint8_t now[kel::FeatureConfig::kPresetCount];
        profile.getHardwareScores(now);
        if (launches % 5 == 0) {
            uint8_t measured[kel::FeatureConfig::kPresetCount];
            features.getScores(measured);
            EXPECT_EQ(std::vector<uint8_t>(now, now + sizeof now), std::vector<uint8_t>(measured, measured + sizeof measured))
                << "the new record is stored, launch " << launches;
        } else {
            EXPECT_EQ(features.getQualityGraphic(), slowQuality) << "only the stored record applies";
            EXPECT_EQ(std::vector<uint8_t>(now, now + sizeof now), std::vector<uint8_t>(slow, slow + sizeof slow));
        }
        EXPECT_EQ(profile.lowDevice != 0, features.getQualityGraphic() <= 30) << "launch " << launches;
    }
}

// A slow machine hears it once for each result of the hardware check, through profile saves and reads, and
// again only when the result changes.
TEST(StartUpFlowTest, TheLowDeviceNoticeComesOncePerResult)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start());
    vdr::UserMenuManager* screens = driver.screens();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    kel::FeatureConfig& features = kel::FeatureConfig::instance();
    ASSERT_NE(profile.current, nullptr);
    features.scoreHardware(1e30f, 1e30f, 1e30f);
    uint8_t slow[kel::FeatureConfig::kPresetCount];
    features.getScores(slow);
    const int slowQuality = features.getQualityGraphic();
    ASSERT_LE(slowQuality, 30);
    profile.setHardwareScores(slow);
    profile.lowDeviceShown = 0;

    // Starts 1 to 4 apply the stored record only; the first of them shows the notice.
    std::vector<int> shown;
    for (uint32_t launch = 1; launch <= 4; ++launch) {
        profile.launchCount = launch;
        profile.lowDevice = 0;
        screens->RunHardwareBenchmark();
        shown.push_back(profile.lowDevice);
        // What the next start reads back.
        ASSERT_TRUE(profile.save());
        ASSERT_TRUE(profile.reload());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 0, 0}));

    // Another slow result is told once; a good one forgets, so that a slow one later is told again.
    uint8_t slower[kel::FeatureConfig::kPresetCount];
    std::memcpy(slower, slow, sizeof slower);
    for (size_t i = 0; i < sizeof slower && features.getQualityGraphic() == slowQuality; ++i) {
        slower[i] = slower[i] == 0xFF ? 0 : 0xFF;
        features.applyScores(slower);
    }
    ASSERT_NE(features.getQualityGraphic(), slowQuality);
    ASSERT_LE(features.getQualityGraphic(), 30);
    uint8_t good[kel::FeatureConfig::kPresetCount];
    std::memset(good, 0xFF, sizeof good);
    shown.clear();
    for (const uint8_t* record : {slower, slower, good, slow, slow}) {
        profile.setHardwareScores(record);
        profile.launchCount = 1;
        profile.lowDevice = 0;
        screens->RunHardwareBenchmark();
        shown.push_back(profile.lowDevice);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 0, 1, 0}));
}

TEST(StartUpFlowTest, EveryRequestAndFullscreenChangeSavesTheProfileOnce)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start());
    vdr::UserMenuManager* screens = driver.screens();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_NE(profile.current, nullptr);
    ASSERT_TRUE(profile.save());
    const std::string file = profile.current->path;
    ASSERT_TRUE(kel::FileExists(file.c_str())) << file;
    struct Case {
        int32_t request;
        bool fullscreen, saved;
    };
    const Case cases[] = {{-1, false, false}, {1, false, true}, {43, false, true}, {-1, true, true}};
    for (const Case& c : cases) {
        kel::DeleteFileAt(file.c_str());
        if (c.request >= 0)
            screens->RequestScreen(c.request);
        if (c.fullscreen)
            screens->lastFullscreen = !kel::DeviceManager::instance().fullscreen.load();
        driver.step();
        EXPECT_EQ(kel::FileExists(file.c_str()), c.saved) << "request " << c.request;
    }
}

TEST(StartUpFlowTest, ASceneLoadShowsTheLoadingWindowThroughItsNestedFrames)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start());
    vdr::UserMenuManager* screens = driver.screens();
    uint32_t id = kel::DeviceManager::instance().addListener(&RecordBar, kel::EVENT_FRAME, false);
    screens->menuManager->SetSkinFile("store/gui/vdr.moss");
    screens->menuManager->onApplicationInit();
    auto* loading = new vdr::LoadingScreen;
    loading->deleteWithWindow = true;
    screens->menuManager->loadMenu("store/gui/loading.ui", loading);
    ASSERT_NE(screens->menuManager->getWindow("loading_window"), nullptr);
    BarValues.clear();
    // A hub: the old level goes, request 0 is carried out by the first progress report, the hub waits for a key.
    screens->OnSceneMessage(10, 0);
    driver.step();
    ASSERT_NE(screens->currentScene, nullptr);
    EXPECT_EQ(screens->currentScene->sceneKind, 4u);
    EXPECT_TRUE(ShowsMenu(screens, "loading_window"));
    EXPECT_EQ(BarValues.back(), 100);
    EXPECT_EQ(screens->GetState(), vdr::SCREEN_LOADED_WAIT);
    driver.step();
    EXPECT_EQ(screens->GetState(), vdr::SCREEN_WAITING_FOR_INPUT);
    // A press does nothing; its release ends the wait and the window fades for 1100 ms.
    driver.clickPoint(100, 100);
    EXPECT_EQ(screens->GetState(), vdr::SCREEN_LOADING_FADE);
    driver.steps(40);
    EXPECT_EQ(screens->GetState(), vdr::SCREEN_SCENE);
    // Escape on a hub leaves it; lid 1 not completed, so the main menu is asked for.
    driver.key(27, true);
    driver.key(27, false);
    EXPECT_EQ(screens->currentScene, nullptr);
    EXPECT_EQ(screens->pendingRequest, 2);
    kel::DeviceManager::instance().removeListener(id);
}

} // namespace
