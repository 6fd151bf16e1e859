// The real program along its main road, headless: a new game's first cutscene, the first level with its real script
// (goals, the tutorial's texts skipped through the presenter, F1 with the marker file, the skip-level cheat), its
// results and back to the planet menu with the level saved as completed; then a level left by pause, exit and OK.
#include "LevelDriver.h"

#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "story/SceneGameBrief.h"
#include "ui/BriefMenu.h"
#include "ui/GameMenu.h"
#include "win32/keys.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using level_driver::LevelDriver;

template <typename Done>
bool StepUntil(LevelDriver& driver, Done done, int frames)
{
    for (int i = 0; i < frames && !done(); ++i)
        driver.step();
    return done();
}

// A left click in the middle of a control of a window of the menu manager, through the platform's event path.
void ClickIn(LevelDriver& driver, kel::GUI::MenuManager* menus, const char* window, const char* name)
{
    kel::GUI::Control* control = vdr::FindControl(menus->getWindow(window), name);
    ASSERT_NE(control, nullptr) << name << " in " << window;
    ASSERT_TRUE(control->visible) << name;
    kel::Rect r;
    control->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
}

// The game folder's entries linked into a folder of this test's own, with the developer's marker file beside them:
// the marker switches on the cheat panel (and the debug overlay) only for this run.
std::string OwnGameFolderWithMarker()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    if (!game)
        return "";
    const std::string own = testing_support::MakeTempFolder("main_road_game");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(game, ec))
        std::filesystem::create_symlink(entry.path(), own + "/" + entry.path().filename().string(), ec);
    std::FILE* marker = std::fopen((own + "/pumpkinrodeo.kiwi").c_str(), "w");
    if (!marker)
        return "";
    std::fclose(marker);
    return own;
}

vdr::SceneGameBrief* Brief(LevelDriver& driver)
{
    return dynamic_cast<vdr::SceneGameBrief*>(driver.screens()->currentScene);
}

// From the level's goals popup to play: the goals' OK, then every tutorial text skipped through the presenter.
void GoalsOkThenSkipTheTutorial(LevelDriver& driver)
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

TEST(MainRoadTest, ANewGameToTheEndOfTheFirstLevelAndBackToThePlanetThenALevelLeftByPause)
{
    const std::string own = OwnGameFolderWithMarker();
    ASSERT_FALSE(own.empty());
    const std::string game = std::getenv("VDR_GAME_DIR");
    ::setenv("VDR_GAME_DIR", own.c_str(), 1);
    LevelDriver driver;
    driver.processors = 1;
    const bool started = driver.startUp();
    ::setenv("VDR_GAME_DIR", game.c_str(), 1);
    ASSERT_TRUE(started);
    vdr::UserMenuManager* screens = driver.screens();
    screens->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntil(driver, [&] { return screens->GetState() == vdr::SCREEN_MAIN_MENU; }, 1200));

    // A new player's new game: the first cutscene, as its dialogue lines, skipped with Escape and OK.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_TRUE(profile.createProfile(u"Ann"));
    ASSERT_TRUE(profile.save());
    screens->RequestScreen(vdr::REQUEST_NEW_GAME);
    ASSERT_TRUE(StepUntil(driver, [&] { return Brief(driver) && Brief(driver)->briefMenu; }, 600));
    EXPECT_EQ(Brief(driver)->sceneId, vdr::BRIEF_CUTSCENE_1);
    ASSERT_TRUE(StepUntil(driver, [&] {
        if (screens->GetState() == vdr::SCREEN_WAITING_FOR_INPUT)
            driver.clickPoint(640, 360);
        return screens->GetState() == vdr::SCREEN_SCENE;
    }, 300));
    vdr::BriefMenu* cutscene = Brief(driver)->briefMenu.get();
    driver.steps(10);
    platform::InjectKey(VK_ESCAPE, true);
    platform::InjectKey(VK_ESCAPE, false);
    driver.step();
    ASSERT_TRUE(StepUntil(driver, [&] { return cutscene->confirmationShown; }, 5));
    driver.step();
    ClickIn(driver, cutscene->presenterMenu(), "confirmation", "button-ok-confirmation");

    // Level 0 with its real script.
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.level() != nullptr; }, 900)) << "the level follows the cutscene";
    ASSERT_EQ(profile.currentLevel, 0);
    ASSERT_TRUE(driver.level()->tutorialActive) << "the first level teaches";
    ASSERT_NO_FATAL_FAILURE(GoalsOkThenSkipTheTutorial(driver));
    vdr::SceneGamePlay* level = driver.level();
    vdr::GameMenu* hud = driver.hud();

    // F1, with the marker file where the game runs, opens the cheat panel; its skip-level button ends the level.
    kel::GUI::Control* cheats = vdr::FindControl(hud->menus()->getWindow("gameplay"), "cheats");
    ASSERT_NE(cheats, nullptr);
    EXPECT_FALSE(cheats->visible);
    driver.key(VK_F1, true);
    driver.key(VK_F1, false);
    ASSERT_TRUE(cheats->visible);
    ASSERT_TRUE(driver.clickControl("cheats-skip-level"));
    EXPECT_TRUE(profile.allGoalsDone);
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_RESULTS_SCREEN; }, 600));
    driver.steps(5);
    ASSERT_TRUE(vdr::FindControl(hud->menus()->getWindow("gameplay"), "popup-results")->visible);
    ASSERT_TRUE(driver.clickControl("results-button-ok"));
    // The achievements the level earned come before the way out, when there are any.
    for (int i = 0; i < 30 && driver.level() == level; ++i) {
        kel::GUI::Control* achievements =
            vdr::FindControl(hud->menus()->getWindow("gameplay"), "achievements-result-popup");
        if (achievements && achievements->visible) {
            driver.steps(3);
            ASSERT_TRUE(driver.clickControl("achievements-popup-close"));
            break;
        }
        driver.step();
    }
    ASSERT_TRUE(StepUntil(driver, [&] { return screens->GetState() == vdr::SCREEN_PLANET_MENU; }, 900))
        << "state " << screens->GetState();
    EXPECT_EQ(driver.level(), nullptr);

    // The saved profile, read again from its file, has the first level completed.
    ASSERT_TRUE(profile.reload());
    const vdr::LevelRecord* first = profile.findLevelByLid(1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->flags & vdr::LevelRecord::FLAG_COMPLETED, 0u);

    // The next level, left through the pause menu's exit and the confirmation's OK.
    driver.steps(5);
    ASSERT_TRUE(driver.openLevel(1, 3));
    level = driver.level();
    hud = driver.hud();
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_GOALS_SCREEN; }, 30));
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("goals-button-ok"));
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_PLAY; }, 60));
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-pause"));
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_PAUSE; }, 10));
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-menu-exit"));
    ASSERT_TRUE(StepUntil(driver, [&] { return hud->confirmationKind == 1; }, 10));
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-ok-confirmation"));
    ASSERT_TRUE(StepUntil(driver, [&] { return screens->GetState() == vdr::SCREEN_PLANET_MENU; }, 900))
        << "state " << screens->GetState();
    ASSERT_TRUE(profile.reload());
    const vdr::LevelRecord* second = profile.findLevelByLid(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->flags & vdr::LevelRecord::FLAG_COMPLETED, 0u) << "left, not won";
}

} // namespace
