// The real program with a player who finished the first level: the main menu's continue leads to the planet menu,
// its quest button through the loading window into that player's next level; input through the platform layer.
#include "LevelDriver.h"

#include "gui/Window.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "ui/MainMenuScreen.h"
#include "ui/PlanetMenuScreen.h"
#include "ui/UserMenuManager.h"

#include <gtest/gtest.h>

namespace {

using level_driver::LevelDriver;

// Set by any frame, nested load frames included, that shows the loading window.
bool SawLoadingWindow = false;

void RecordLoadingWindow()
{
    vdr::UserMenuManager* screens = vdr::ScreenManager;
    if (screens && screens->menuManager->getCurrentMenu() &&
        screens->menuManager->getCurrentMenu() == screens->menuManager->getWindow("loading_window"))
        SawLoadingWindow = true;
}

bool StepUntil(LevelDriver& driver, int32_t state, int frames)
{
    for (int i = 0; i < frames && driver.screens()->GetState() != state; ++i)
        driver.step();
    return driver.screens()->GetState() == state;
}

// A left click in the middle of a control of the screen manager's current menu.
void Click(LevelDriver& driver, const char* name)
{
    kel::GUI::Control* control = vdr::FindControl(driver.screens()->menuManager->getCurrentMenu(), name);
    ASSERT_NE(control, nullptr) << name;
    ASSERT_TRUE(control->visible) << name;
    kel::Rect r;
    control->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
}

TEST(PlanetFlowTest, ContinueThenTheQuestButtonStartTheNextLevel)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.startUp());
    driver.screens()->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_MAIN_MENU, 1200));

    // A player who finished the first level and has seen the tour.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    if (!profile.current) {
        ASSERT_TRUE(profile.createProfile(u"Player"));
    }
    vdr::LevelRecord* first = profile.findLevelByLid(1);
    vdr::LevelRecord* second = profile.findLevelByLid(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->flags |= vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED;
    second->flags |= vdr::LevelRecord::FLAG_OPEN;
    profile.hintShown[9] = 1;
    vdr::MainMenuScreen* mainMenu = driver.screens()->mainMenuScreen;
    ASSERT_NE(mainMenu, nullptr);
    mainMenu->onActivate();
    for (int i = 0; i < 90 && mainMenu->slideState != 4; ++i)
        driver.step();

    Click(driver, "continue_game");
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_PLANET_MENU, 300));
    for (int i = 0; i < 30 && driver.screens()->menuManager->getCurrentMenu() !=
                                  driver.screens()->menuManager->getWindow("planet_menu");
         ++i)
        driver.step();
    ASSERT_EQ(driver.screens()->menuManager->getCurrentMenu(), driver.screens()->menuManager->getWindow("planet_menu"));
    driver.steps(5);

    SawLoadingWindow = false;
    const uint32_t listener = kel::DeviceManager::instance().addListener(&RecordLoadingWindow, kel::EVENT_FRAME, false);
    Click(driver, "quest_1");
    EXPECT_EQ(profile.currentLevel, static_cast<int32_t>(second->index));
    for (int i = 0; i < 3000 && !(driver.screens()->GetState() == vdr::SCREEN_SCENE && driver.level()); ++i) {
        if (driver.screens()->GetState() == vdr::SCREEN_WAITING_FOR_INPUT) {
            driver.clickPoint(640, 360);
            continue;
        }
        driver.step();
    }
    kel::DeviceManager::instance().removeListener(listener);
    EXPECT_TRUE(SawLoadingWindow) << "the loading window came between";
    ASSERT_NE(driver.level(), nullptr);
    EXPECT_EQ(profile.currentLevel, static_cast<int32_t>(second->index));
}

} // namespace
