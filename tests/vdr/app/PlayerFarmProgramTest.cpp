// The built game on a private X server with a player who owns the farm: main menu, continue, the planet's farm
// button, the player-farm hub, its exit, the planet's way back, the main menu's quit question and OK end it with
// code 0. Where to click is read from the same layouts drawn in this process.
#include "../ui/MenuScreenFixture.h"
#include "../ui/RecordingOwner.h"
#include "GameProcess.h"
#include "LogCapture.h"
#include "XServer.h"

#include "ui/MainMenuScreen.h"
#include "ui/UserMenuManager.h"
#include "win32/files.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Point {
    int x = 0, y = 0;
};

using Game = testing_support::GameProcess;

// The farm's first-visit flag as the saved profile holds it.
int SavedFarmVisit(const std::string& appData)
{
    vdr::ProfileManager onDisk(appData + "\\Quendrel\\Orvent\\Vendrilla");
    const int flag = onDisk.current ? onDisk.hintShown[1] : -1;
    onDisk.folder.clear(); // reading writes nothing back
    return flag;
}

// A remembered windowed player past the first level who owns the farm and has seen the planet's tour.
bool SeedFarmer(const std::string& appData)
{
    const std::string folder = appData + "/Quendrel/Orvent/Vendrilla";
    if (!platform::CreateFolders(folder))
        return false;
    kel::DeviceManager& device = kel::DeviceManager::instance();
    const bool wasFullscreen = device.fullscreen;
    vdr::ProfileManager profiles(folder);
    device.fullscreen = false;
    bool ok = profiles.createProfile(u"Farmer");
    vdr::LevelRecord* first = profiles.findLevelByLid(1);
    ok = ok && first;
    if (ok) {
        first->flags |= vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED;
        profiles.planetIcons[1] = 1;
        profiles.hintsOff = 0;
        profiles.hintShown[1] = 0;
        profiles.hintShown[9] = 1;
        // The farm hub's first help note seen: it would hold the pointer, the exit's click too, until closed.
        profiles.hintShown[35] = 1;
        ok = profiles.save(); // windowed, as the device says while it saves
    }
    device.fullscreen = wasFullscreen;
    profiles.folder.clear();
    return ok;
}

class PlayerFarmProgramTest : public menu_test::MenuScreenFixture {
protected:
    void SetUp() override
    {
        MenuScreenFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        owner.menus = menus.get();
    }
    void TearDown() override
    {
        menus.reset();
        screen.reset();
        MenuScreenFixture::TearDown();
    }

    Point centreIn(const char* window, const char* name)
    {
        kel::GUI::Control* control = vdr::FindControl(menus->getWindow(window), name);
        EXPECT_NE(control, nullptr) << window << " " << name;
        if (!control)
            return {};
        kel::Rect r;
        control->GetAbsoluteRect(r);
        return {static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)};
    }
    // The main menu's buttons after their slide, its quit question's OK, the planet's farm and way back, the farm's exit.
    void readPoints()
    {
        ASSERT_TRUE(profile().createProfile(u"Farmer"));
        screen = std::make_unique<vdr::MainMenuScreen>(&owner, menus.get());
        menus->loadMenu("store/gui/main_menu.ui", screen.get());
        menus->loadMenu("store/gui/confirmation.ui", nullptr);
        menus->loadMenu("store/gui/planet_menu.ui", nullptr);
        menus->loadMenu("store/gui/player_farm.ui", nullptr);
        menus->getWindow("main_menu")->drawHandler = true;
        menus->switchMenu("main_menu");
        for (int i = 0; i < 24; ++i)
            frame();
        ASSERT_EQ(screen->slideState, 4);
        points["continue"] = centreIn("main_menu", "continue_game");
        points["exit"] = centreIn("main_menu", "exit");
        screen->ShowConfirmation(vdr::CONFIRM_EXIT);
        frame();
        points["ok"] = centreIn("confirmation", "button-ok-confirmation");
        menus->switchMenu("planet_menu");
        frame();
        points["farm"] = centreIn("planet_menu", "farm");
        points["menu"] = centreIn("planet_menu", "menu");
        menus->switchMenu("player-farm");
        frame();
        points["farm-exit"] = centreIn("player-farm", "exit");
        points["corner"] = {8, 8};
        for (const auto& p : points)
            ASSERT_TRUE(p.second.x > 0 && p.second.x < kWidth && p.second.y > 0 && p.second.y < kHeight) << p.first;
    }

    menu_test::RecordingOwner owner;
    std::unique_ptr<vdr::MainMenuScreen> screen;
    std::map<std::string, Point> points;
};

TEST_F(PlayerFarmProgramTest, MainMenuPlanetFarmAndBackThenQuitEndsWithCodeZero)
{
    testing_support::XServer server;
    for (const char* tool : {"Xvfb", "xdotool"})
        if (server.run(std::string("command -v ") + tool).empty())
            GTEST_SKIP() << tool << " is not installed";
    readPoints();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(server.start()) << server.log();

    const std::string folder = testing_support::MakeTempFolder("player_farm_program");
    const std::string lock = testing_support::MakeTempFolder("player_farm_program_lock");
    ::chmod(lock.c_str(), 0700);
    Game game;
    game.appData = folder + "/appdata";
    ASSERT_TRUE(SeedFarmer(game.appData));
    ASSERT_EQ(SavedFarmVisit(game.appData), 0);

    std::string window;
    auto click = [&](const char* name) {
        const Point p = points.at(name);
        server.run("xdotool mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) +
                   " sleep 0.2 click 1 sleep 0.6");
    };
    const std::string mainMenu = "UserMenuManager::OnFrame() Main menu";

    game.start(server, lock);
    window = server.findWindow("--onlyvisible --name '^Vendrilla$'", 120, [&] { return game.running(); });
    ASSERT_FALSE(window.empty()) << "the game's window never came";
    ASSERT_TRUE(game.waitFor([&] { return game.count(mainMenu) == 1; }, 300, [&] { click("corner"); })) << game.log();
    std::this_thread::sleep_for(milliseconds(2500)); // the buttons slide in

    // Continue: the planet, whose menu saves the profile; then the farm button and the hub's load, whose end waits
    // for a click. The farm's exit is clicked until the planet is back and has saved the visited farm.
    click("continue");
    std::this_thread::sleep_for(milliseconds(4000));
    click("farm");
    EXPECT_TRUE(game.waitFor([&] { return SavedFarmVisit(game.appData) == 1; }, 120, [&] {
        click("corner");
        click("farm-exit");
    })) << game.log();
    ASSERT_TRUE(game.running()) << game.log();

    // The planet's way back to the main menu, its quit question and OK.
    std::this_thread::sleep_for(milliseconds(2000));
    ASSERT_TRUE(game.waitFor([&] { return game.count(mainMenu) == 2; }, 30, [&] { click("menu"); })) << game.log();
    std::this_thread::sleep_for(milliseconds(2500));
    click("exit");
    std::this_thread::sleep_for(milliseconds(1500));
    click("ok");
    EXPECT_EQ(game.wait(90), 0) << game.log();
    EXPECT_EQ(SavedFarmVisit(game.appData), 1);
}

} // namespace
