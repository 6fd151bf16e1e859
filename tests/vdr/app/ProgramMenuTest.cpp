// The built game on a private X server, driven by X input like a player's: a new player typed, chosen and started
// from the main menu, the window closed; with that profile the options accepted, Escape and OK end the game with
// code 0 and the profile stays on disk. Where to click is read from the same layouts drawn in this process.
#include "../ui/MenuScreenFixture.h"
#include "../ui/RecordingOwner.h"
#include "GameProcess.h"
#include "LogCapture.h"
#include "WindowedProfile.h"
#include "XServer.h"

#include "gui/Edit.h"
#include "ui/MainMenuScreen.h"
#include "ui/OptionsMenu.h"
#include "ui/UserMenuManager.h"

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

constexpr int kWidth = 1280; // the window with the display modes below, and the layouts' size here
constexpr int kHeight = 720;

struct Point {
    int x = 0, y = 0;
};

using Game = testing_support::GameProcess;

// The player the game's files remember, read as the game reads them at its start.
struct Remembered {
    std::u16string name;
    uint32_t avatar = 99;
    size_t profiles = 0;
};

Remembered ReadRemembered(const std::string& appData)
{
    // The folder spelled as the game spells it, so that "lastprofile" names a listed file.
    vdr::ProfileManager onDisk(appData + "\\Quendrel\\Orvent\\Vendrilla");
    Remembered player;
    if (onDisk.current)
        player.name = onDisk.current->name;
    player.avatar = onDisk.avatar;
    player.profiles = onDisk.entries.size();
    onDisk.folder.clear(); // reading writes nothing back
    return player;
}

class ProgramMenuTest : public menu_test::MenuScreenFixture {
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
        options.reset();
        screen.reset();
        MenuScreenFixture::TearDown();
    }

    // The middle of a control of the current menu.
    Point centre(const char* name)
    {
        kel::GUI::Control* control = find(name);
        EXPECT_TRUE(control && control->visible) << name;
        if (!control)
            return {};
        kel::Rect r;
        control->GetAbsoluteRect(r);
        return {static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)};
    }
    // Every point the runs click, read from the game's layouts at the window's size with a current profile, as
    // both runs have one: the main menu's buttons, the new player's popups, the options and the two confirmations.
    void readPoints()
    {
        ASSERT_TRUE(profile().createProfile(u"Windowed"));
        screen = std::make_unique<vdr::MainMenuScreen>(&owner, menus.get());
        menus->loadMenu("store/gui/main_menu.ui", screen.get());
        menus->loadMenu("store/gui/confirmation.ui", nullptr);
        options = std::make_unique<vdr::OptionsMenu>(&owner, false, &owner);
        menus->loadMenu("store/gui/options.ui", options.get());
        options->HideLevelOptions();
        menus->getWindow("main_menu")->drawHandler = true;
        menus->switchMenu("main_menu");
        for (int i = 0; i < 24; ++i)
            frame();
        ASSERT_EQ(screen->slideState, 4);
        points["profile"] = centre("profile");
        points["option"] = centre("option");

        screen->ShowConfirmation(vdr::CONFIRM_EXIT);
        frame();
        points["ok"] = centre("button-ok-confirmation");
        menus->switchMenu("main_menu");
        frame();
        // The logos are skipped by clicks at a corner, where the main menu has nothing should one come late.
        points["corner"] = {8, 8};
        menus->onPointerMove(8, 8);
        frame();
        EXPECT_FALSE(menus->IsPointerOverGui()) << "a control of the main menu lies at the corner";

        click("profile");
        ASSERT_TRUE(shown("popup-player"));
        auto* edit = dynamic_cast<kel::GUI::Edit*>(find("edit-player-name"));
        ASSERT_NE(edit, nullptr);
        erase = static_cast<int>(edit->text.size()) + 2;
        points["create"] = centre("button-player-create");
        for (size_t i = edit->text.size(); i > 0; --i)
            key(8);
        type(u"max9");
        click("button-player-create");
        ASSERT_TRUE(shown("popup-player-gender"));
        points["male"] = centre("button-player-male");
        points["gender-ok"] = centre("button-player-gender-ok");
        click("button-player-male");
        click("button-player-gender-ok");
        ASSERT_TRUE(shown("popup-player-customization"));
        points["costume"] = centre("button-custom-1");
        points["costume-ok"] = centre("button-player-custom-ok");
        click("button-custom-1");
        click("button-player-custom-ok");
        ASSERT_EQ(owner.last(), vdr::REQUEST_NEW_GAME) << "the flow read here is the one the game is to take";

        menus->switchMenu("options");
        frame();
        points["accept"] = centre("options-button-accept");
        for (const auto& p : points)
            ASSERT_TRUE(p.second.x > 0 && p.second.x < kWidth && p.second.y > 0 && p.second.y < kHeight) << p.first;
    }

    menu_test::RecordingOwner owner;
    std::unique_ptr<vdr::MainMenuScreen> screen;
    std::unique_ptr<vdr::OptionsMenu> options;
    std::map<std::string, Point> points;
    int erase = 0; // Backspaces that empty the new player's name
};

TEST_F(ProgramMenuTest, ANewPlayerStartsAGameThenTheOptionsAreAcceptedAndEscapeAndOkEndTheGame)
{
    testing_support::XServer server;
    for (const char* tool : {"Xvfb", "xdotool"})
        if (server.run(std::string("command -v ") + tool).empty())
            GTEST_SKIP() << tool << " is not installed";
    readPoints();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(server.start()) << server.log();

    const std::string folder = testing_support::MakeTempFolder("program_menu");
    const std::string lock = testing_support::MakeTempFolder("program_menu_lock");
    ::chmod(lock.c_str(), 0700);
    Game game;
    game.appData = folder + "/appdata";
    // A remembered windowed player, so that the window has the layouts' size; its start is not the first, so
    // no hardware benchmark runs, and its default scores leave the weak-machine notice out.
    ASSERT_TRUE(app_test::SeedWindowedProfile(game.appData));

    std::string window;
    auto click = [&](const char* name) {
        const Point p = points.at(name);
        server.run("xdotool mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) +
                   " sleep 0.2 click 1 sleep 0.8");
    };
    // Up to the main menu with its buttons slid in; a click skips each logo on the way.
    auto toMainMenu = [&] {
        window = server.findWindow("--onlyvisible --name '^Vendrilla$'", 120, [&] { return game.running(); });
        ASSERT_FALSE(window.empty()) << "the game's window never came";
        ASSERT_TRUE(game.waitForLog("UserMenuManager::OnFrame() Main menu", 150, [&] { click("corner"); }))
            << game.log();
        // The buttons slide in.
        std::this_thread::sleep_for(milliseconds(2500));
    };

    // The first run: a new player typed, chosen and started, then the window closed.
    game.start(server, lock);
    toMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    click("profile");
    server.run("xdotool key --delay 60 --repeat " + std::to_string(erase) + " BackSpace");
    server.run("xdotool type --delay 120 max9");
    for (const char* name : {"create", "male", "gender-ok", "costume", "costume-ok"})
        click(name);
    EXPECT_TRUE(game.waitForLog("UserMenuManager::OnFrame() New game at level 0", 60)) << game.log();
    ASSERT_TRUE(game.running()) << "the game ended before it was asked to close";
    // A terminate request reaches the game as its window's close message.
    ::kill(game.pid, SIGTERM);
    ASSERT_EQ(game.wait(60), 0) << game.log();
    {
        const Remembered player = ReadRemembered(game.appData);
        EXPECT_EQ(player.name, u"max9");
        EXPECT_EQ(player.avatar, 0u) << "male, the first costume";
        EXPECT_EQ(player.profiles, 2u) << "the seeded player and the new one";
    }

    // The second run with that player: the options accepted, then Escape asks to quit and OK ends the game.
    game.start(server, lock);
    toMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    click("option");
    click("accept");
    std::this_thread::sleep_for(milliseconds(1500));
    server.run("xdotool key Escape");
    std::this_thread::sleep_for(milliseconds(1500));
    click("ok");
    EXPECT_EQ(game.wait(90), 0) << game.log();
    const Remembered player = ReadRemembered(game.appData);
    EXPECT_EQ(player.name, u"max9");
    EXPECT_EQ(player.profiles, 2u);
}

} // namespace
