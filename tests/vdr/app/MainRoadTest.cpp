// The real program along its main road, headless: a new game's first cutscene, the first level with its real script
// (goals, the tutorial's texts skipped through the presenter, F1 with the marker file, the skip-level cheat), its
// results and back to the planet menu with the level saved as completed; then a level left by pause, exit and OK.
#include "ProgramWalk.h"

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
using namespace program_walk;

TEST(MainRoadTest, ANewGameToTheEndOfTheFirstLevelAndBackToThePlanetThenALevelLeftByPause)
{
    const std::string own = OwnGameFolderWithMarker("main_road_game");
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
    ASSERT_NO_FATAL_FAILURE(ResultsOkToThePlanet(driver));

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
    ASSERT_NO_FATAL_FAILURE(LeaveByPause(driver));
    ASSERT_TRUE(profile.reload());
    const vdr::LevelRecord* second = profile.findLevelByLid(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->flags & vdr::LevelRecord::FLAG_COMPLETED, 0u) << "left, not won";
}

} // namespace
