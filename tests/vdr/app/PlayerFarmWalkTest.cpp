// The real program with a player who owns the farm: planet menu, the farm's button, the player-farm hub with its screen,
// its exit back to the planet, the main menu and its quit question; input through the platform layer.
#include "LevelDriver.h"

#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "story/SceneGameBrief.h"
#include "ui/AchievementsMenu.h"
#include "ui/GameMenu.h"
#include "ui/MainMenuScreen.h"
#include "ui/UserMenuManager.h"

#include <gtest/gtest.h>

namespace {

using level_driver::LevelDriver;

bool StepUntil(LevelDriver& driver, int32_t state, int frames)
{
    for (int i = 0; i < frames && driver.screens()->GetState() != state; ++i) {
        // A loaded scene waits for a key or a click before the loading window goes.
        if (driver.screens()->GetState() == vdr::SCREEN_WAITING_FOR_INPUT)
            driver.clickPoint(640, 360);
        else
            driver.step();
    }
    return driver.screens()->GetState() == state;
}

// A left click in the middle of a visible control of a window.
void ClickIn(LevelDriver& driver, kel::GUI::Container* window, const char* name)
{
    kel::GUI::Control* control = vdr::FindControl(window, name);
    ASSERT_NE(control, nullptr) << name;
    ASSERT_TRUE(control->visible) << name;
    kel::Rect r;
    control->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
}

void WaitForMenu(LevelDriver& driver, const char* name)
{
    kel::GUI::MenuManager* menus = driver.screens()->menuManager.get();
    for (int i = 0; i < 60 && menus->getCurrentMenu() != menus->getWindow(name); ++i)
        driver.step();
    ASSERT_EQ(menus->getCurrentMenu(), menus->getWindow(name));
    driver.steps(5);
}

TEST(PlayerFarmWalkTest, PlanetToTheFarmAndBackThenTheMainMenuAsksToQuit)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.startUp());
    driver.screens()->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_MAIN_MENU, 1200));

    // A player past the first level who owns the farm (its planet icon) and has seen the tour.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    if (!profile.current) {
        ASSERT_TRUE(profile.createProfile(u"Farmer"));
    }
    vdr::LevelRecord* first = profile.findLevelByLid(1);
    ASSERT_NE(first, nullptr);
    first->flags |= vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED;
    profile.planetIcons[1] = 1;
    profile.hintsOff = 0;
    profile.hintShown[1] = 0;
    profile.hintShown[9] = 1;
    vdr::MainMenuScreen* mainMenu = driver.screens()->mainMenuScreen;
    ASSERT_NE(mainMenu, nullptr);
    mainMenu->onActivate();
    for (int i = 0; i < 90 && mainMenu->slideState != 4; ++i)
        driver.step();

    ClickIn(driver, driver.screens()->menuManager->getCurrentMenu(), "continue_game");
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_PLANET_MENU, 300));
    ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "planet_menu"));

    ClickIn(driver, driver.screens()->menuManager->getWindow("planet_menu"), "farm");
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_SCENE, 3000));
    auto* hub = dynamic_cast<vdr::SceneGameBrief*>(driver.screens()->currentScene);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->sceneId, vdr::BRIEF_PLAYER_FARM_HUB);
    ASSERT_NE(hub->farmMenu, nullptr);
    EXPECT_EQ(profile.hintShown[1], 1) << "the first visit is marked";
    driver.steps(10);

    // A place's screen through the hub's operation, Escape closes it and the farm stays.
    hub->farmMenu->ShowHelpAchieve(true);
    driver.steps(3);
    driver.key(27, true);
    driver.key(27, false);
    driver.steps(3);
    ASSERT_EQ(driver.screens()->currentScene, hub);
    EXPECT_EQ(hub->farmMenu->subScreen, vdr::FARM_SUB_NONE);

    ClickIn(driver, hub->farmMenu->menus()->getWindow("player-farm"), "exit");
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_PLANET_MENU, 600));
    ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "planet_menu"));

    ClickIn(driver, driver.screens()->menuManager->getWindow("planet_menu"), "menu");
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_MAIN_MENU, 600));
    for (int i = 0; i < 90 && mainMenu->slideState != 4; ++i)
        driver.step();
    ClickIn(driver, driver.screens()->menuManager->getCurrentMenu(), "exit");
    driver.steps(10);
    // Its OK ends the program with code 0 (the main menu's and the program's own tests; a fork here would copy the
    // running program's threads).
    EXPECT_EQ(mainMenu->confirmationKind, vdr::CONFIRM_EXIT);
    kel::GUI::Control* ok = vdr::FindControl(driver.screens()->menuManager->getCurrentMenu(), "button-ok-confirmation");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->visible);
}

} // namespace
