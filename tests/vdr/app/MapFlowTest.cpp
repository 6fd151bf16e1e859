// The real program from the planet menu's map button through the clouds to the world map: a level button there
// starts that level, and Escape leads back to the planet; input through the platform layer.
#include "LevelDriver.h"

#include "gui/List.h"
#include "gui/Window.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "story/SceneMap.h"
#include "ui/GameMenu.h"
#include "ui/MainMenuScreen.h"
#include "ui/MapMenu.h"
#include "ui/UserMenuManager.h"

#include <gtest/gtest.h>

namespace {

using level_driver::LevelDriver;

bool StepUntil(LevelDriver& driver, int32_t state, int frames)
{
    for (int i = 0; i < frames && driver.screens()->GetState() != state; ++i)
        driver.step();
    return driver.screens()->GetState() == state;
}

void ClickControl(LevelDriver& driver, kel::GUI::Control* control)
{
    ASSERT_NE(control, nullptr);
    kel::Rect r;
    control->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
}

vdr::SceneMap* RunningMap(LevelDriver& driver)
{
    vdr::SceneGame* scene = driver.screens()->currentScene;
    return scene && scene->sceneKind == vdr::SceneMap::kSceneId ? dynamic_cast<vdr::SceneMap*>(scene) : nullptr;
}

// A player who finished the first two levels, from the main menu to the map.
void OpenTheMap(LevelDriver& driver, vdr::LevelRecord*& third)
{
    ASSERT_TRUE(driver.startUp());
    driver.screens()->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_MAIN_MENU, 1200));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    if (!profile.current) {
        ASSERT_TRUE(profile.createProfile(u"Player"));
    }
    for (uint32_t lid : {1u, 2u}) {
        vdr::LevelRecord* level = profile.findLevelByLid(lid);
        ASSERT_NE(level, nullptr);
        level->flags |= vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED;
    }
    third = profile.findLevelByLid(3);
    ASSERT_NE(third, nullptr);
    third->flags |= vdr::LevelRecord::FLAG_OPEN;
    profile.hintShown[9] = 1;
    vdr::MainMenuScreen* mainMenu = driver.screens()->mainMenuScreen;
    ASSERT_NE(mainMenu, nullptr);
    mainMenu->onActivate();
    for (int i = 0; i < 90 && mainMenu->slideState != 4; ++i)
        driver.step();
    ClickControl(driver, vdr::FindControl(driver.screens()->menuManager->getCurrentMenu(), "continue_game"));
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_PLANET_MENU, 300));
    kel::GUI::MenuManager* menus = driver.screens()->menuManager.get();
    for (int i = 0; i < 30 && menus->getCurrentMenu() != menus->getWindow("planet_menu"); ++i)
        driver.step();
    driver.steps(5);
    kel::GUI::Control* mapButton = vdr::FindControl(menus->getWindow("planet_menu"), "map");
    ASSERT_NE(mapButton, nullptr);
    ASSERT_TRUE(mapButton->visible);
    ClickControl(driver, mapButton);
    for (int i = 0; i < 600 && !(RunningMap(driver) && driver.screens()->GetState() == vdr::SCREEN_SCENE); ++i)
        driver.step();
    ASSERT_NE(RunningMap(driver), nullptr);
    driver.steps(5);
}

TEST(MapFlowTest, TheMapsLevelButtonStartsThatLevel)
{
    LevelDriver driver;
    vdr::LevelRecord* third = nullptr;
    OpenTheMap(driver, third);
    if (HasFatalFailure())
        return;
    vdr::SceneMap* map = RunningMap(driver);
    kel::GUI::Control* button = nullptr;
    for (int g = 0; g < vdr::MapMenu::kGivers && !button; ++g) {
        auto* list = dynamic_cast<kel::GUI::List*>(
            map->mapMenu->container()->getControl(("list-" + std::to_string(g)).c_str()));
        if (list)
            button = list->items->getControl(("button-level-" + std::to_string(third->index)).c_str());
    }
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->enabled);
    ClickControl(driver, button);
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    EXPECT_EQ(profile.currentLevel, static_cast<int32_t>(third->index));
    for (int i = 0; i < 3000 && !(driver.screens()->GetState() == vdr::SCREEN_SCENE && driver.level()); ++i) {
        if (driver.screens()->GetState() == vdr::SCREEN_WAITING_FOR_INPUT) {
            driver.clickPoint(640, 360);
            continue;
        }
        driver.step();
    }
    ASSERT_NE(driver.level(), nullptr);
    EXPECT_EQ(profile.currentLevel, static_cast<int32_t>(third->index));
}

TEST(MapFlowTest, EscapeLeadsBackToThePlanet)
{
    LevelDriver driver;
    vdr::LevelRecord* third = nullptr;
    OpenTheMap(driver, third);
    if (HasFatalFailure())
        return;
    driver.key(0x1B, true);
    driver.key(0x1B, false);
    EXPECT_TRUE(StepUntil(driver, vdr::SCREEN_PLANET_MENU, 600));
    EXPECT_EQ(RunningMap(driver), nullptr);
}

} // namespace
