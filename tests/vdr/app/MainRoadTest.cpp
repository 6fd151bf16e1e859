// The real program along its main road, headless, from the logos to the end of the program: a new player's first
// cutscene, levels won with the developer's cheat and left by pause, the planet's tour, the map, the player farm.
#include "ProgramWalk.h"

#include "gui/Edit.h"
#include "gui/List.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "story/SceneGameBrief.h"
#include "story/SceneMap.h"
#include "ui/AchievementsMenu.h"
#include "ui/GameMenu.h"
#include "ui/MainMenuScreen.h"
#include "ui/MapMenu.h"
#include "win32/keys.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using level_driver::LevelDriver;
using namespace program_walk;

// One of the planet tour's help screens: its button, its first-run text clicked away, its OK back to the planet.
void TourScreen(LevelDriver& driver, const char* button, int32_t state, const char* window, const char* ok)
{
    vdr::UserMenuManager* screens = driver.screens();
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, button));
    ASSERT_TRUE(StepUntilState(driver, state, 30)) << button;
    ASSERT_TRUE(screens->presenterOpen) << "the first-run text";
    ASSERT_NO_FATAL_FAILURE(ClickThroughTexts(driver, screens->presenter));
    driver.step();
    ClickIn(driver, screens->menuManager.get(), window, ok);
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 30)) << "back from " << window;
}

// Whether the level of that lid is completed in the profile as read again from its file.
bool Completed(uint32_t lid)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    EXPECT_TRUE(profile.reload());
    const vdr::LevelRecord* level = profile.findLevelByLid(lid);
    EXPECT_NE(level, nullptr) << lid;
    return level && (level->flags & vdr::LevelRecord::FLAG_COMPLETED);
}

// The whole walk of a player, as one run of the real program with every input through the platform's event path:
// logos, main menu, a new player typed in, the first cutscene clicked through, level 0 won (through the developer's
// cheat panel and its skip-level button, as every level the road wins), the planet's tour, the next level won from the
// planet (the map button shows only once it is), the map and a level of it left by pause, the player farm and its
// exit, the main menu and its quit question, whose OK ends the program with code 0. No error is logged on the way.
TEST(MainRoadTest, TheWholeWalkFromTheLogosToTheQuitQuestionsOkEndingWithCodeZero)
{
    const std::string own = OwnGameFolderWithMarker("main_road_game");
    ASSERT_FALSE(own.empty());
    const std::string game = std::getenv("VDR_GAME_DIR");
    testing_support::LogCapture log;
    ::setenv("VDR_GAME_DIR", own.c_str(), 1);
    LevelDriver driver;
    driver.multiSampling = false;
    const bool started = driver.startUp();
    ::setenv("VDR_GAME_DIR", game.c_str(), 1);
    ASSERT_TRUE(started);
    vdr::UserMenuManager* screens = driver.screens();
    screens->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_MAIN_MENU, 1200));
    ASSERT_NO_FATAL_FAILURE(MainMenuSlidIn(driver));

    // A new player typed in, with gender and costume: the new game's first cutscene, clicked through its lines.
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "new_game"));
    auto* edit = dynamic_cast<kel::GUI::Edit*>(FindInCurrentMenu(driver, "edit-player-small-name"));
    ASSERT_NE(edit, nullptr);
    while (!edit->text.empty() && edit->text.size() < 20)
        Tap(driver, VK_BACK);
    for (const char* c : {"A", "n", "n"})
        Tap(driver, static_cast<BYTE>(c[0] >= 'a' ? c[0] - 32 : c[0]), c);
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "button-player-small-create"));
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "button-player-male"));
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "button-player-gender-ok"));
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "button-custom-1"));
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "button-player-custom-ok"));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_NE(profile.current, nullptr);
    EXPECT_EQ(profile.current->name, u"Ann");
    ASSERT_TRUE(StepUntil(driver, [&] { return Brief(driver) && Brief(driver)->briefMenu; }, 600));
    EXPECT_EQ(Brief(driver)->sceneId, vdr::BRIEF_CUTSCENE_1);
    ASSERT_NO_FATAL_FAILURE(EnterLoadedScene(driver));
    ASSERT_NO_FATAL_FAILURE(ClickThroughCutscene(driver, Brief(driver)->briefMenu.get(), vdr::BRIEF_CUTSCENE_1));

    // Level 0 with its real script: goals, the tutorial skipped, won; the saved profile has it completed.
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.level() != nullptr; }, 900)) << "the level follows the cutscene";
    ASSERT_EQ(profile.currentLevel, 0);
    ASSERT_TRUE(driver.level()->tutorialActive) << "the first level teaches";
    ASSERT_NO_FATAL_FAILURE(GoalsOkThenSkipTheTutorial(driver));
    ASSERT_NO_FATAL_FAILURE(WinByTheCheat(driver));
    EXPECT_TRUE(Completed(1));

    // The planet's first tour: the encyclopedia, then the achievements, then the next level's quest button, won too.
    ASSERT_NO_FATAL_FAILURE(TourScreen(driver, "help-animals", vdr::SCREEN_HELP_ANIMALS, "help-animals", "animals_ok"));
    ASSERT_NO_FATAL_FAILURE(TourScreen(driver, "help-achieve", vdr::SCREEN_HELP_ACHIEVE, "help-achieve", "achieve_ok"));
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "quest_1"));
    ASSERT_NO_FATAL_FAILURE(EnterLoadedLevel(driver));
    EXPECT_EQ(profile.currentLevel, 1);
    ASSERT_NO_FATAL_FAILURE(GoalsOkThenSkipTheTutorial(driver));
    ASSERT_NO_FATAL_FAILURE(WinByTheCheat(driver));
    EXPECT_TRUE(Completed(2));

    // The map, shown once the second level is won: its button for the third level, which is left by pause.
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "map"));
    ASSERT_TRUE(StepUntil(driver, [&] { return RunningMap(driver) && screens->GetState() == vdr::SCREEN_SCENE; }, 600));
    driver.steps(5);
    vdr::SceneMap* map = RunningMap(driver);
    const vdr::LevelRecord* third = profile.findLevelByLid(3);
    ASSERT_NE(third, nullptr);
    kel::GUI::Control* button = nullptr;
    for (int g = 0; g < vdr::MapMenu::kGivers && !button; ++g) {
        auto* list = dynamic_cast<kel::GUI::List*>(
            map->mapMenu->container()->getControl(("list-" + std::to_string(g)).c_str()));
        if (list)
            button = list->items->getControl(("button-level-" + std::to_string(third->index)).c_str());
    }
    ASSERT_NE(button, nullptr);
    ClickAt(driver, button);
    ASSERT_NO_FATAL_FAILURE(EnterLoadedLevel(driver));
    EXPECT_EQ(profile.currentLevel, static_cast<int32_t>(third->index));
    ASSERT_NO_FATAL_FAILURE(GoalsOkThenSkipTheTutorial(driver));
    // The farm's flag, given here as the fixture a saved profile holds: the story opens the farm only with the
    // seventh level won, which this walk does not play. The planet reads it when it comes back.
    profile.planetIcons[1] = 1;
    ASSERT_TRUE(profile.save());
    ASSERT_NO_FATAL_FAILURE(LeaveByPause(driver));
    EXPECT_FALSE(Completed(3)) << "left, not won";

    // The player farm through the planet's farm button, its first note clicked away, its exit back to the planet.
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "farm"));
    ASSERT_NO_FATAL_FAILURE(EnterLoadedScene(driver, 3000));
    vdr::SceneGameBrief* hub = Brief(driver);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->sceneId, vdr::BRIEF_PLAYER_FARM_HUB);
    ASSERT_NE(hub->farmMenu, nullptr);
    // The farm's first note comes two seconds in and holds the pointer until it is read.
    vdr::AchievementsMenu* farm = hub->farmMenu.get();
    ASSERT_TRUE(StepUntil(driver, [&] { return farm->popupVisible && farm->storedText == u"$description_21"; }, 150));
    ASSERT_NO_FATAL_FAILURE(ClickThroughTexts(driver, farm));
    EXPECT_EQ(profile.hintShown[35], 1);
    ClickIn(driver, hub->farmMenu->menus(), "player-farm", "exit");
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 600));

    // The planet's way back to the main menu, its quit question, and OK: the program ends with code 0.
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "menu"));
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_MAIN_MENU, 600));
    ASSERT_NO_FATAL_FAILURE(MainMenuSlidIn(driver));
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "exit"));
    driver.steps(3);
    EXPECT_EQ(screens->mainMenuScreen->confirmationKind, vdr::CONFIRM_EXIT);
    kel::GUI::Control* ok = FindInCurrentMenu(driver, "button-ok-confirmation");
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ok->visible);
    for (const testing_support::LogCapture::Entry& e : log.entries()) {
        EXPECT_NE(e.level, "error") << e.message;
    }
    int x = 0, y = 0;
    Centre(ok, x, y);
    EXPECT_EQ(driver.exitCodeAfterClick(x, y), 0);
}

} // namespace
