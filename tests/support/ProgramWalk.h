// Walking the real program as a player does: waits, clicks at controls' centres, the loading window, a cutscene's
// lines, a level's goals and tutorial, its results and the ways back to the planet. Header-only, over LevelDriver.
#pragma once

#include "CutsceneLines.h"
#include "LevelDriver.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "story/SceneGameBrief.h"
#include "story/SceneMap.h"
#include "ui/BriefMenu.h"
#include "ui/GameMenu.h"
#include "ui/MainMenuScreen.h"
#include "ui/UserMenuManager.h"
#include "win32/dialogs.h"
#include "win32/keys.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace program_walk {

using level_driver::LevelDriver;

template <typename Done>
bool StepUntil(LevelDriver& driver, Done done, int frames)
{
    for (int i = 0; i < frames && !done(); ++i)
        driver.step();
    return done();
}

// As StepUntil, clicking away the loading window whenever a loaded scene waits behind it for a click.
template <typename Done>
bool StepUntilPastLoading(LevelDriver& driver, Done done, int frames)
{
    for (int i = 0; i < frames && !done(); ++i) {
        if (driver.screens()->GetState() == vdr::SCREEN_WAITING_FOR_INPUT)
            driver.clickPoint(640, 360);
        else
            driver.step();
    }
    return done();
}

inline bool StepUntilState(LevelDriver& driver, int32_t state, int frames)
{
    return StepUntil(driver, [&] { return driver.screens()->GetState() == state; }, frames);
}

// The screen point in the middle of a control.
inline void Centre(kel::GUI::Control* control, int& x, int& y)
{
    kel::Rect r;
    control->GetAbsoluteRect(r);
    x = static_cast<int>((r.left + r.right) / 2);
    y = static_cast<int>((r.top + r.bottom) / 2);
}

// A left click in the middle of a control, through the platform's event path.
inline void ClickAt(LevelDriver& driver, kel::GUI::Control* control)
{
    ASSERT_NE(control, nullptr);
    int x = 0, y = 0;
    Centre(control, x, y);
    driver.clickPoint(x, y);
}

// A left click in the middle of a visible control of a window of the menu manager.
inline void ClickIn(LevelDriver& driver, kel::GUI::MenuManager* menus, const char* window, const char* name)
{
    kel::GUI::Control* control = vdr::FindControl(menus->getWindow(window), name);
    ASSERT_NE(control, nullptr) << name << " in " << window << (menus->getWindow(window) ? "" : " (no such window)");
    ASSERT_TRUE(control->visible) << name;
    ClickAt(driver, control);
}

// Every notice box the game shows while it lives, by its text (the start-up's own about the window size among them).
struct Notices {
    Notices()
    {
        platform::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) { texts.push_back(text); });
    }
    ~Notices() { platform::SetMessageBoxHook(nullptr); }
    int count(const std::string& part) const
    {
        int n = 0;
        for (const std::string& text : texts)
            n += text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> texts;
};

inline vdr::SceneGameBrief* Brief(LevelDriver& driver)
{
    return dynamic_cast<vdr::SceneGameBrief*>(driver.screens()->currentScene);
}

// Requests a story scene and waits, clicking past the loading window, until one with that id runs; null when it
// does not come. The wait starts only once the request was taken: the new scene may well take the old one's address.
inline vdr::SceneGameBrief* OpenBrief(LevelDriver& driver, int32_t request, int32_t id, int frames = 900)
{
    vdr::UserMenuManager* screens = driver.screens();
    screens->RequestScreen(request);
    if (screens->pendingRequest != request) // refused, as while the clouds close
        return nullptr;
    if (!StepUntil(driver, [&] { return screens->pendingRequest == vdr::kNoRequest; }, 2))
        return nullptr;
    if (!StepUntilPastLoading(driver, [&] {
            return Brief(driver) && Brief(driver)->sceneId == id && screens->GetState() == vdr::SCREEN_SCENE;
        }, frames))
        return nullptr;
    return Brief(driver);
}

inline vdr::SceneMap* RunningMap(LevelDriver& driver)
{
    vdr::SceneGame* scene = driver.screens()->currentScene;
    return scene && scene->sceneKind == vdr::SceneMap::kSceneId ? dynamic_cast<vdr::SceneMap*>(scene) : nullptr;
}

// The real start-up to the main menu, its hardware benchmark cut to two frames.
inline void StartUpToMainMenu(LevelDriver& driver)
{
    ASSERT_TRUE(driver.startUp());
    driver.screens()->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_MAIN_MENU, 1200));
}

// One processor's start-up to the main menu with a player: the fresh profile's own, else a new "Ann".
inline void StartUpWithPlayer(LevelDriver& driver)
{
    driver.multiSampling = false;
    ASSERT_NO_FATAL_FAILURE(StartUpToMainMenu(driver));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    if (!profile.current) {
        ASSERT_TRUE(profile.createProfile(u"Ann"));
    }
}

// Until that window of the screen manager's menus is the current one, then a few frames for it to settle.
inline void WaitForMenu(LevelDriver& driver, const char* name)
{
    kel::GUI::MenuManager* menus = driver.screens()->menuManager.get();
    StepUntil(driver, [&] { return menus->getCurrentMenu() == menus->getWindow(name); }, 60);
    ASSERT_EQ(menus->getCurrentMenu(), menus->getWindow(name)) << name;
    driver.steps(5);
}

// A control of the screen manager's current menu, nested windows included.
inline kel::GUI::Control* FindInCurrentMenu(LevelDriver& driver, const char* name)
{
    return vdr::FindControl(driver.screens()->menuManager->getCurrentMenu(), name);
}

// A left click in the middle of a visible control of the screen manager's current menu.
inline void ClickInCurrentMenu(LevelDriver& driver, const char* name)
{
    kel::GUI::Control* control = FindInCurrentMenu(driver, name);
    ASSERT_NE(control, nullptr) << name;
    ASSERT_TRUE(control->visible) << name;
    ClickAt(driver, control);
}

// A button of the planet menu, once that menu is the current one.
inline void ClickOnPlanet(LevelDriver& driver, const char* name)
{
    ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "planet_menu"));
    ClickIn(driver, driver.screens()->menuManager.get(), "planet_menu", name);
}

// The main menu with its buttons slid in.
inline void MainMenuSlidIn(LevelDriver& driver)
{
    vdr::MainMenuScreen* mainMenu = driver.screens()->mainMenuScreen;
    ASSERT_NE(mainMenu, nullptr);
    ASSERT_TRUE(StepUntil(driver, [&] { return mainMenu->slideState == 4; }, 90));
}

// The loading window waits for a click before a freshly loaded scene starts; until the scene runs.
inline void EnterLoadedScene(LevelDriver& driver, int frames = 300)
{
    ASSERT_TRUE(StepUntil(driver, [&] {
        if (driver.screens()->GetState() == vdr::SCREEN_WAITING_FOR_INPUT)
            driver.clickPoint(640, 360);
        return driver.screens()->GetState() == vdr::SCREEN_SCENE;
    }, frames)) << "state " << driver.screens()->GetState();
}

// A level chosen on the planet or the map: its loading window clicked away, until the level plays its first frames.
inline void EnterLoadedLevel(LevelDriver& driver, int frames = 3000)
{
    for (int i = 0; i < frames && !(driver.screens()->GetState() == vdr::SCREEN_SCENE && driver.level()); ++i) {
        if (driver.screens()->GetState() == vdr::SCREEN_WAITING_FOR_INPUT) {
            driver.clickPoint(640, 360);
            continue;
        }
        driver.step();
    }
    ASSERT_NE(driver.level(), nullptr) << "state " << driver.screens()->GetState();
}

// A key as the keyboard gives it: press, its text, release; one frame delivers them.
inline void Tap(LevelDriver& driver, BYTE key, const char* text = nullptr)
{
    platform::InjectKey(key, true);
    if (text)
        platform::InjectText(text);
    platform::InjectKey(key, false);
    driver.step();
}

// Every text a presenter shows, clicked on through its next button until it closes (up to `texts` of them).
inline void ClickThroughTexts(LevelDriver& driver, vdr::CutsceneMenu* presenter, int texts = 8)
{
    ASSERT_NE(presenter, nullptr);
    for (int i = 0; i < texts; ++i) {
        // Still while a text is up, and once it has closed.
        ASSERT_TRUE(StepUntil(driver, [&] {
            return presenter->state == vdr::PRESENTER_IDLE || presenter->state == vdr::PRESENTER_CLOSED;
        }, 120)) << "state " << presenter->state;
        if (presenter->state == vdr::PRESENTER_CLOSED || !presenter->popupVisible)
            return;
        driver.step();
        ClickIn(driver, presenter->presenterMenu(), "cutscene", "cutscene-next");
        if (testing::Test::HasFatalFailure())
            return;
    }
    ASSERT_TRUE(StepUntil(driver, [&] { return !presenter->popupVisible; }, 90)) << "the texts close";
}

// The game folder's entries linked into a folder of this test's own, with the developer's marker file beside them:
// the marker switches on the cheat panel (and the debug overlay) only for this run. Empty when it cannot be made.
inline std::string OwnGameFolderWithMarker(const char* name)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    if (!game)
        return "";
    const std::string own = testing_support::MakeTempFolder(name);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(game, ec))
        std::filesystem::create_symlink(entry.path(), own + "/" + entry.path().filename().string(), ec);
    std::FILE* marker = std::fopen((own + "/pumpkinrodeo.kiwi").c_str(), "w");
    if (!marker)
        return "";
    std::fclose(marker);
    return own;
}

// A running cutscene's dialogue lines clicked through to its end: each expected line up and still with its popup and
// portrait, then the presenter's next button. The scene steps at most 50 ms a frame: longer frames would not play it
// faster, shorter ones only cost time.
inline void ClickThroughCutscene(LevelDriver& driver, vdr::BriefMenu* menu, int32_t sceneId)
{
    ASSERT_NE(menu, nullptr);
    const std::vector<cutscene_lines::Line> lines = cutscene_lines::ExpectedLines(sceneId);
    const uint32_t frameMs = driver.frameMs;
    driver.frameMs = 50;
    for (size_t line = 0; line < lines.size(); ++line) {
        SCOPED_TRACE(line);
        // The first line can wait for the stage (the first cutscene's car takes 14 s to arrive).
        const bool up = StepUntil(driver, [&] {
            return menu->state == vdr::PRESENTER_IDLE && menu->popupVisible && menu->storedText == lines[line].key;
        }, line == 0 ? 400 : 200);
        if (!up)
            driver.frameMs = frameMs;
        ASSERT_TRUE(up);
        EXPECT_EQ(menu->currentSpeaker, lines[line].speaker);
        driver.step();
        ClickIn(driver, menu->presenterMenu(), "cutscene", "cutscene-next");
        if (testing::Test::HasFatalFailure()) {
            driver.frameMs = frameMs;
            return;
        }
    }
    driver.frameMs = frameMs;
}

// From the level's goals popup to play: the goals' OK, then every tutorial text skipped through the presenter.
inline void GoalsOkThenSkipTheTutorial(LevelDriver& driver)
{
    vdr::SceneGamePlay* level = driver.level();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_GOALS_SCREEN; }, 30));
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("goals-button-ok"));
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() != vdr::GAME_STATUS_GOALS_SCREEN; }, 30));
    vdr::GameMenu* hud = driver.hud();
    for (int texts = 0; texts < 5 && level->tutorialActive; ++texts) {
        // The next text up and still, then its close button and the question's OK.
        if (!StepUntil(driver, [&] { return hud->popupVisible && hud->state == vdr::PRESENTER_IDLE; }, 300))
            break;
        driver.step();
        kel::GUI::Control* close = vdr::FindControl(hud->presenterMenu()->getWindow("cutscene"), "cutscene-windows-close");
        ASSERT_NE(close, nullptr);
        if (close->visible) {
            ClickIn(driver, hud->presenterMenu(), "cutscene", "cutscene-windows-close");
            ASSERT_TRUE(StepUntil(driver, [&] { return hud->confirmationShown; }, 10));
            driver.step();
            ClickIn(driver, hud->presenterMenu(), "confirmation", "button-ok-confirmation");
        } else {
            ClickIn(driver, hud->presenterMenu(), "cutscene", "cutscene-next");
        }
        StepUntil(driver, [&] { return !level->tutorialActive; }, 10);
    }
    ASSERT_FALSE(level->tutorialActive) << "the tutorial was skipped";
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_PLAY; }, 60));
}

// After the results' OK: the achievements the level earned, when there are any, closed before the way out.
inline void CloseEarnedAchievements(LevelDriver& driver, const vdr::SceneGamePlay* level)
{
    vdr::GameMenu* hud = driver.hud();
    for (int i = 0; i < 30 && driver.level() == level; ++i) {
        kel::GUI::Control* achievements =
            vdr::FindControl(hud->menus()->getWindow("gameplay"), "achievements-result-popup");
        if (achievements && achievements->visible) {
            driver.steps(3);
            ASSERT_TRUE(driver.clickControl("achievements-popup-close"));
            return;
        }
        driver.step();
    }
}

// A won level's results: the popup's OK, the achievements it earned closed when there are any, and the planet.
inline void ResultsOkToThePlanet(LevelDriver& driver)
{
    vdr::SceneGamePlay* level = driver.level();
    ASSERT_NE(level, nullptr);
    vdr::GameMenu* hud = driver.hud();
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_RESULTS_SCREEN; }, 600));
    driver.steps(5);
    ASSERT_TRUE(vdr::FindControl(hud->menus()->getWindow("gameplay"), "popup-results")->visible);
    ASSERT_TRUE(driver.clickControl("results-button-ok"));
    CloseEarnedAchievements(driver, level);
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 900)) << "state " << driver.screens()->GetState();
    EXPECT_EQ(driver.level(), nullptr);
}

// A level in play won through the cheat panel (F1, with the marker file where the game runs) and its skip-level
// button: the road's way to win without playing the level out; its results lead back to the planet.
inline void WinByTheCheat(LevelDriver& driver)
{
    vdr::GameMenu* hud = driver.hud();
    ASSERT_NE(hud, nullptr);
    kel::GUI::Control* cheats = vdr::FindControl(hud->menus()->getWindow("gameplay"), "cheats");
    ASSERT_NE(cheats, nullptr);
    EXPECT_FALSE(cheats->visible);
    driver.key(VK_F1, true);
    driver.key(VK_F1, false);
    ASSERT_TRUE(cheats->visible);
    ASSERT_TRUE(driver.clickControl("cheats-skip-level"));
    EXPECT_TRUE(vdr::ProfileManager::instance().allGoalsDone);
    ASSERT_NO_FATAL_FAILURE(ResultsOkToThePlanet(driver));
}

// A level in play left through the pause menu's exit and the confirmation's OK: back on the planet.
inline void LeaveByPause(LevelDriver& driver)
{
    vdr::SceneGamePlay* level = driver.level();
    ASSERT_NE(level, nullptr);
    vdr::GameMenu* hud = driver.hud();
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-pause"));
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_PAUSE; }, 10));
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-menu-exit"));
    ASSERT_TRUE(StepUntil(driver, [&] { return hud->confirmationKind == 1; }, 10));
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-ok-confirmation"));
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 900)) << "state " << driver.screens()->GetState();
    EXPECT_EQ(driver.level(), nullptr);
}

} // namespace program_walk
