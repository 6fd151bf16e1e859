// The real program from its start-up: a new game's first cutscene skipped with Escape and OK leads to the first level
// (which then takes focus changes and a resize; the cutscene clicked through is the main road's); from the planet
// menu the encyclopedia and the achievements open with their first-run texts and return to it.
#include "ProgramWalk.h"

#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "story/SceneGameBrief.h"
#include "ui/BriefMenu.h"
#include "ui/GameMenu.h"
#include "ui/HelpAchieve.h"
#include "ui/HelpAnimals.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

namespace {

using level_driver::LevelDriver;

using namespace program_walk;

// Start-up, a player, and the new game's first cutscene on screen.
void ToFirstCutscene(LevelDriver& driver)
{
    driver.multiSampling = false;
    ASSERT_NO_FATAL_FAILURE(StartUpToMainMenu(driver));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_TRUE(profile.createProfile(u"Ann"));
    ASSERT_TRUE(profile.save());
    driver.screens()->RequestScreen(vdr::REQUEST_NEW_GAME);
    ASSERT_TRUE(StepUntil(driver, [&] { return Brief(driver) && Brief(driver)->briefMenu; }, 600));
    EXPECT_EQ(Brief(driver)->sceneId, vdr::BRIEF_CUTSCENE_1);
    // The loaded scene waits for a click before it starts.
    ASSERT_NO_FATAL_FAILURE(EnterLoadedScene(driver));
}

TEST(CutsceneFlowTest, EscapeAndOkSkipTheFirstCutsceneToLevelZero)
{
    LevelDriver driver;
    ToFirstCutscene(driver);
    ASSERT_FALSE(HasFatalFailure());
    vdr::BriefMenu* menu = Brief(driver)->briefMenu.get();
    driver.steps(10);
    platform::InjectKey(VK_ESCAPE, true);
    platform::InjectKey(VK_ESCAPE, false);
    driver.step();
    ASSERT_TRUE(StepUntil(driver, [&] { return menu->confirmationShown; }, 5));
    driver.step();
    ClickIn(driver, menu->presenterMenu(), "confirmation", "button-ok-confirmation");
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.level() != nullptr; }, 900));
    EXPECT_EQ(vdr::ProfileManager::instance().currentLevel, 0);
    // The cutscene's scene is gone: focus lost and regained, and a resize, reach the level that replaced it.
    kel::DeviceManager& device = kel::DeviceManager::instance();
    platform::InjectFocus(device.window, false);
    driver.step();
    platform::InjectFocus(device.window, true);
    driver.step();
    driver.screens()->OnResize(LevelDriver::kWidth, LevelDriver::kHeight);
    driver.steps(3);
    EXPECT_EQ(driver.screens()->GetState(), vdr::SCREEN_SCENE);
    EXPECT_NE(driver.level(), nullptr);
}

TEST(CutsceneFlowTest, FromThePlanetTheEncyclopediaAndTheAchievementsOpenWithTheirFirstRunTextsAndReturn)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.startUp());
    driver.screens()->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_MAIN_MENU; }, 1200));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_TRUE(profile.createProfile(u"Ann"));
    ASSERT_TRUE(profile.save());
    vdr::UserMenuManager* screens = driver.screens();
    screens->RequestScreen(vdr::REQUEST_PLANET_MENU);
    ASSERT_TRUE(StepUntil(driver, [&] { return screens->GetState() == vdr::SCREEN_PLANET_MENU; }, 30));
    driver.steps(30);
    vdr::CutsceneMenu* presenter = screens->presenter;
    ASSERT_NE(presenter, nullptr);
    // The planet menu's two help buttons send requests 22 and 23.
    struct Visit {
        int32_t request;
        int32_t state;
        const char16_t* firstRun;
        const char* close;
    };
    const Visit visits[] = {{vdr::REQUEST_HELP_ANIMALS, vdr::SCREEN_HELP_ANIMALS, u"$description_25", "animals_ok"},
                            {vdr::REQUEST_HELP_ACHIEVE, vdr::SCREEN_HELP_ACHIEVE, u"$description_22", "achieve_ok"}};
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.request);
        screens->RequestScreen(v.request);
        ASSERT_TRUE(StepUntil(driver, [&] { return screens->GetState() == v.state; }, 10));
        EXPECT_EQ(presenter->storedText, v.firstRun) << "the first-run text";
        ASSERT_TRUE(StepUntil(driver, [&] { return presenter->state == vdr::PRESENTER_IDLE && presenter->popupVisible; }, 90));
        driver.step();
        // While the text is up the presenter takes every pointer event: the screen's own OK does nothing.
        ClickIn(driver, screens->menuManager.get(), v.state == vdr::SCREEN_HELP_ANIMALS ? "help-animals" : "help-achieve",
                v.close);
        driver.steps(3);
        EXPECT_EQ(screens->GetState(), v.state);
        ClickIn(driver, presenter->presenterMenu(), "cutscene", "cutscene-next");
        ASSERT_TRUE(StepUntil(driver, [&] { return !presenter->popupVisible; }, 90)) << "the text closes";
        driver.step();
        ClickIn(driver, screens->menuManager.get(), v.state == vdr::SCREEN_HELP_ANIMALS ? "help-animals" : "help-achieve",
                v.close);
        ASSERT_TRUE(StepUntil(driver, [&] { return screens->GetState() == vdr::SCREEN_PLANET_MENU; }, 10)) << "back";
        driver.steps(5);
    }
    // Each first-run text comes once per flag, and none with hints off.
    screens->RequestScreen(vdr::REQUEST_HELP_ANIMALS);
    driver.steps(3);
    EXPECT_EQ(screens->GetState(), vdr::SCREEN_HELP_ANIMALS);
    EXPECT_FALSE(screens->presenterOpen) << "seen before";
    screens->RequestScreen(vdr::REQUEST_PLANET_MENU);
    driver.steps(3);
    profile.hintShown[36] = 0;
    profile.hintsOff = 1;
    screens->RequestScreen(vdr::REQUEST_HELP_ACHIEVE);
    driver.steps(3);
    EXPECT_EQ(screens->GetState(), vdr::SCREEN_HELP_ACHIEVE);
    EXPECT_FALSE(screens->presenterOpen) << "hints off";
}

} // namespace
