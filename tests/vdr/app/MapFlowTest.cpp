// The real program from the planet menu's map button through the clouds to the world map: a level button there
// starts that level, whose truck is loaded and sent through its shop before the pause menu's exit leads back to
// the planet; F1 with and without the developer marker, a resize and the map's Escape back to the planet; input
// through the platform layer.
#include "ProgramWalk.h"

#include "gui/List.h"
#include "gui/Window.h"
#include "play/SceneGamePlay.h"
#include "resource/MOTag.h"
#include "profile/ProfileManager.h"
#include "story/SceneMap.h"
#include "ui/GameMenu.h"
#include "ui/MainMenuScreen.h"
#include "ui/MapMenu.h"
#include "ui/UserMenuManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using level_driver::LevelDriver;

using namespace program_walk;

// The centre of a control of the HUD's current menu under the pointer for a frame, then a click there.
bool Press(LevelDriver& driver, kel::GUI::Control* control)
{
    if (!control || !control->visible)
        return false;
    kel::Rect r;
    control->GetAbsoluteRect(r);
    const int x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
    driver.hover(x, y);
    driver.clickHere(x, y);
    return true;
}

// A player who finished the levels before the one of that lid, from the main menu to the map.
void OpenTheMap(LevelDriver& driver, vdr::LevelRecord*& next, uint32_t lid = 3)
{
    ASSERT_NO_FATAL_FAILURE(StartUpToMainMenu(driver));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    if (!profile.current) {
        ASSERT_TRUE(profile.createProfile(u"Player"));
    }
    for (uint32_t done = 1; done < lid; ++done) {
        vdr::LevelRecord* level = profile.findLevelByLid(done);
        ASSERT_NE(level, nullptr);
        level->flags |= vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED;
    }
    next = profile.findLevelByLid(lid);
    ASSERT_NE(next, nullptr);
    next->flags |= vdr::LevelRecord::FLAG_OPEN;
    profile.hintShown[9] = 1;
    vdr::MainMenuScreen* mainMenu = driver.screens()->mainMenuScreen;
    ASSERT_NE(mainMenu, nullptr);
    mainMenu->onActivate();
    for (int i = 0; i < 90 && mainMenu->slideState != 4; ++i)
        driver.step();
    ClickAt(driver, vdr::FindControl(driver.screens()->menuManager->getCurrentMenu(), "continue_game"));
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 300));
    kel::GUI::MenuManager* menus = driver.screens()->menuManager.get();
    ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "planet_menu"));
    kel::GUI::Control* mapButton = vdr::FindControl(menus->getWindow("planet_menu"), "map");
    ASSERT_NE(mapButton, nullptr);
    ASSERT_TRUE(mapButton->visible);
    ClickAt(driver, mapButton);
    for (int i = 0; i < 600 && !(RunningMap(driver) && driver.screens()->GetState() == vdr::SCREEN_SCENE); ++i)
        driver.step();
    ASSERT_NE(RunningMap(driver), nullptr);
    driver.steps(5);
}

// The level of lid 6: a stock of flour and the level-1 truck.
TEST(MapFlowTest, TheMapsLevelButtonStartsThatLevelWhoseTruckSellsBeforeThePauseMenuLeadsToThePlanet)
{
    LevelDriver driver;
    driver.multiSampling = false;
    vdr::LevelRecord* level = nullptr;
    OpenTheMap(driver, level, 6);
    if (HasFatalFailure())
        return;
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.hintsOff = 1;
    vdr::SceneMap* map = RunningMap(driver);
    kel::GUI::Control* button = nullptr;
    for (int g = 0; g < vdr::MapMenu::kGivers && !button; ++g) {
        auto* list = dynamic_cast<kel::GUI::List*>(
            map->mapMenu->container()->getControl(("list-" + std::to_string(g)).c_str()));
        if (list)
            button = list->items->getControl(("button-level-" + std::to_string(level->index)).c_str());
    }
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->enabled);
    ClickAt(driver, button);
    EXPECT_EQ(profile.currentLevel, static_cast<int32_t>(level->index));
    ASSERT_NO_FATAL_FAILURE(EnterLoadedLevel(driver));
    vdr::SceneGamePlay* scene = driver.level();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(profile.currentLevel, static_cast<int32_t>(level->index));
    vdr::GameMenu* hud = driver.hud();
    ASSERT_NE(hud, nullptr);

    // The goals, then the truck clicked where its tag shows, the flour loaded whole and the truck sent.
    ASSERT_TRUE(StepUntil(driver, [&] { return scene->getStatus() == vdr::GAME_STATUS_GOALS_SCREEN; }, 60));
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("goals-button-ok"));
    ASSERT_TRUE(StepUntil(driver, [&] { return scene->getStatus() == vdr::GAME_STATUS_PLAY; }, 60));
    driver.steps(3);
    constexpr uint32_t kFlour = 302;
    const uint32_t stock = profile.getStock(kFlour);
    ASSERT_GT(stock, 0u);
    ASSERT_TRUE(profile.isTransportReady(vdr::ProfileManager::kTruck));
    ASSERT_NE(scene->truckTag, nullptr);
    const kel::Matrix4f at = scene->truckTag->GetMatrix();
    ASSERT_TRUE(driver.clickWorld({at.m[12], at.m[13], at.m[14]}));
    ASSERT_TRUE(StepUntil(driver, [&] { return scene->getStatus() == vdr::GAME_STATUS_SHOP_SELL; }, 10));
    driver.step();
    kel::GUI::Control* cell = vdr::FindControl(hud->menus()->getCurrentMenu(), "item_302");
    ASSERT_NE(cell, nullptr);
    // The pointer entering the cell offers its load buttons.
    kel::Rect r;
    cell->GetAbsoluteRect(r);
    driver.hover(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
    ASSERT_NE(cell->GetContainer(), nullptr);
    ASSERT_TRUE(Press(driver, vdr::FindControl(cell->GetContainer(), "button_all")));
    EXPECT_EQ(profile.getOrderItemCount(vdr::ProfileManager::kTruck, kFlour), stock);
    ASSERT_TRUE(Press(driver, vdr::FindControl(hud->menus()->getCurrentMenu(), "button_shop_buy")));
    ASSERT_TRUE(StepUntil(driver, [&] { return scene->getStatus() == vdr::GAME_STATUS_PLAY; }, 30));
    EXPECT_FALSE(profile.isTransportReady(vdr::ProfileManager::kTruck)) << "on its trip";
    EXPECT_EQ(profile.getStock(kFlour), 0u);

    // Left through the pause menu's exit and the confirmation's OK: back on the planet.
    ASSERT_NO_FATAL_FAILURE(LeaveByPause(driver));
}

// F1 shows the developer buttons only with the marker file in the working folder; a resize builds the map again
// for the new size; Escape asks for the planet without changing the map's status, and the save on leaving keeps
// the mark that the map has been seen.
TEST(MapFlowTest, F1WithTheMarkerAResizeAndEscapeBackToThePlanetKeepingTheMapSeen)
{
    LevelDriver driver;
    vdr::LevelRecord* third = nullptr;
    OpenTheMap(driver, third);
    if (HasFatalFailure())
        return;
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    EXPECT_EQ(profile.hintShown[0], 1) << "the planet menu stops pointing at the map";
    vdr::SceneMap* map = RunningMap(driver);
    auto cheats = [&driver] {
        kel::GUI::Control* c = RunningMap(driver)->mapMenu->mapWindow()->getControl("button-cheat-cutscene-1");
        return c && c->visible;
    };
    driver.key(0x70, true);
    driver.key(0x70, false);
    EXPECT_FALSE(cheats()) << "no marker in the game's folder";

    // The marker in the test's own folder, the working folder only while the key is delivered.
    const std::string game = kel::GetCurrentFolder();
    const std::string own = testing_support::MakeTempFolder("map_flow_marker");
    std::FILE* marker = std::fopen((own + "/pumpkinrodeo.kiwi").c_str(), "w");
    ASSERT_NE(marker, nullptr);
    std::fclose(marker);
    kel::ChangeFolder(own.c_str());
    platform::InjectKey(0x70, true);
    platform::InjectKey(0x70, false);
    driver.deliver();
    kel::ChangeFolder(game.c_str());
    EXPECT_TRUE(cheats());
    driver.step();

    kel::DeviceManager& device = kel::DeviceManager::instance();
    auto resize = [&](int width, int height) {
        device.width = width;
        device.height = height;
        SetWindowPos(device.window, HWND_NOTOPMOST, 0, 0, width, height, SWP_SHOWWINDOW);
        driver.deliver();
        driver.step();
    };
    resize(1024, 768);
    map = RunningMap(driver);
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(cheats()) << "a map built anew";
    kel::GUI::Control* grandpa = map->mapMenu->container()->getControl("list-0");
    ASSERT_NE(grandpa, nullptr);
    ASSERT_NE(map->giverTags[0], nullptr);
    EXPECT_FLOAT_EQ(grandpa->x, map->giverTags[0]->position.x + 28.0f) << "the granddad's nudge at 1024x768";

    driver.key(0x1B, true);
    platform::InjectKey(0x1B, false);
    driver.deliver();
    EXPECT_EQ(RunningMap(driver), map) << "the request is carried out at the next frame";
    EXPECT_EQ(map->getStatus(), vdr::GAME_STATUS_TO_OPEN);
    EXPECT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 600));
    EXPECT_EQ(RunningMap(driver), nullptr);
    ASSERT_TRUE(profile.reload());
    EXPECT_EQ(profile.hintShown[0], 1) << "saved on leaving";
}

} // namespace
