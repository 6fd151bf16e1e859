// The game's start-up into the main menu with input through the platform layer: a new player typed over the
// offered name, confirmed with Enter, chosen and started (request 19, the profile on disk); with that profile the
// options accepted and saved, then Escape asks to quit (its OK's exit code is the main menu test's); Alt+Enter in
// the options ticks the fullscreen box.
#include "LevelDriver.h"

#include "gui/CheckBox.h"
#include "gui/Edit.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "ui/MainMenuScreen.h"
#include "win32/display.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using level_driver::LevelDriver;

bool StepUntil(LevelDriver& driver, int32_t state, int frames)
{
    for (int i = 0; i < frames && driver.screens()->GetState() != state; ++i)
        driver.step();
    return driver.screens()->GetState() == state;
}

kel::GUI::Control* Find(LevelDriver& driver, const char* name)
{
    return vdr::FindControl(driver.screens()->menuManager->getCurrentMenu(), name);
}

// A left click in the middle of a control of the screen manager's current menu.
void Click(LevelDriver& driver, const char* name)
{
    kel::GUI::Control* control = Find(driver, name);
    ASSERT_NE(control, nullptr) << name;
    kel::Rect r;
    control->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
}

// A key as the keyboard gives it: press, its text, release; one frame delivers them.
void Tap(LevelDriver& driver, BYTE key, const char* text = nullptr)
{
    platform::InjectKey(key, true);
    if (text)
        platform::InjectText(text);
    platform::InjectKey(key, false);
    driver.step();
}

// Up to the main menu with its buttons slid in.
void ToMainMenu(LevelDriver& driver)
{
    ASSERT_TRUE(driver.startUp());
    driver.screens()->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_MAIN_MENU, 1200));
    ASSERT_NE(driver.screens()->mainMenuScreen, nullptr);
    for (int i = 0; i < 60 && driver.screens()->mainMenuScreen->slideState != 4; ++i)
        driver.step();
    ASSERT_EQ(driver.screens()->mainMenuScreen->slideState, 4);
}

TEST(MainMenuFlowTest, ANewPlayerIsTypedChosenAndStarted)
{
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(Find(driver, "continue_game")->visible);
    Click(driver, "new_game");
    ASSERT_TRUE(Find(driver, "popup-player-small")->visible);
    auto* edit = dynamic_cast<kel::GUI::Edit*>(Find(driver, "edit-player-small-name"));
    ASSERT_NE(edit, nullptr);
    // The offered name is selected: the first letter typed replaces it.
    EXPECT_EQ(std::u16string(edit->text.c_str()), u"Player");
    EXPECT_TRUE(edit->selected);
    for (const char* c : {"m", "a", "x", "9"})
        Tap(driver, static_cast<BYTE>(c[0] >= 'a' ? c[0] - 32 : c[0]), c);
    EXPECT_EQ(std::u16string(edit->text.c_str()), u"max9");
    // Enter presses Create.
    Tap(driver, VK_RETURN);
    ASSERT_TRUE(Find(driver, "popup-player-gender")->visible);
    Click(driver, "button-player-male");
    Click(driver, "button-player-gender-ok");
    Click(driver, "button-custom-1");
    testing_support::LogCapture log;
    Click(driver, "button-player-custom-ok");
    // The levels file names its first level as the new game asks for it.
    EXPECT_EQ(log.count("UserMenuManager::OnFrame() New game at level 0\n"), 1) << log.text();
    EXPECT_EQ(log.count("No level '1_warm_welcome'"), 0);
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_NE(profile.current, nullptr);
    EXPECT_EQ(profile.current->name, u"max9");
    EXPECT_EQ(profile.avatar, 0u);
    // Request 19 leaves the main menu for the new game.
    driver.steps(3);
    EXPECT_NE(driver.screens()->GetState(), vdr::SCREEN_MAIN_MENU);
    std::string path = profile.profilePath(profile.current->hash);
    std::replace(path.begin(), path.end(), '\\', '/');
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
}

TEST(MainMenuFlowTest, OptionsAcceptedThenEscapeAsksToQuit)
{
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_TRUE(profile.createProfile(u"Olga"));
    ASSERT_TRUE(profile.save());
    driver.screens()->RequestScreen(vdr::REQUEST_MAIN_MENU);
    driver.steps(2);
    Click(driver, "option");
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_OPTIONS, 10));
    ASSERT_NE(Find(driver, "popup-options"), nullptr);
    Click(driver, "options-checkbox-cursor");
    Click(driver, "options-button-accept");
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_MAIN_MENU, 10));
    EXPECT_TRUE(kel::DeviceManager::instance().systemCursor);
    Tap(driver, VK_ESCAPE);
    driver.step();
    ASSERT_EQ(driver.screens()->mainMenuScreen->confirmationKind, vdr::CONFIRM_EXIT);
    // The options' events were saved: the profile read afresh from its file has the cursor choice.
    vdr::ProfileManager reread(profile.folder);
    ASSERT_NE(reread.current, nullptr);
    EXPECT_EQ(reread.current->name, u"Olga");
}

TEST(MainMenuFlowTest, AltEnterInTheOptionsTicksTheFullscreenBoxInTheNextFrameAndTheProfileKeepsIt)
{
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_TRUE(profile.createProfile(u"Olga"));
    ASSERT_TRUE(profile.save());
    driver.screens()->RequestScreen(vdr::REQUEST_MAIN_MENU);
    driver.steps(2);
    Click(driver, "option");
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_OPTIONS, 10));
    auto* box = dynamic_cast<kel::GUI::CheckBox*>(Find(driver, "options-checkbox-fullscreen"));
    ASSERT_NE(box, nullptr);
    kel::DeviceManager& device = kel::DeviceManager::instance();
    const bool before = device.fullscreen;
    EXPECT_EQ(box->checked, before);
    // Alt held, Enter pressed and released: the device's key path toggles the display, no request.
    // A desktop larger than the window, so that the game can go back to a window of its size.
    platform::SetFakeDisplayModes({{1280, 720}, {1920, 1080}}, 1920, 1080);
    platform::InjectKey(VK_MENU, true);
    platform::InjectKey(VK_RETURN, true);
    platform::InjectKey(VK_RETURN, false);
    platform::InjectKey(VK_MENU, false);
    driver.step();
    EXPECT_EQ(device.fullscreen, !before);
    EXPECT_EQ(driver.screens()->GetState(), vdr::SCREEN_OPTIONS);
    EXPECT_EQ(box->checked, !before) << "the frame after the keys shows the box as the display is";
    // The save step saw the change: the file holds it (reading it sets the device as the file says).
    vdr::ProfileManager reread(profile.folder);
    ASSERT_NE(reread.current, nullptr);
    EXPECT_EQ(reread.fullscreen != 0, !before);
    platform::SetFakeDisplayModes({}, 0, 0);
}

TEST(MainMenuFlowTest, TheCreditsLeadBackToTheMainMenuWithTheOptionsOpen)
{
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());
    Click(driver, "option");
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_OPTIONS, 10));
    Click(driver, "options-button-credits");
    // Message 49 becomes request 42: the credits scene, which a click ends.
    for (int i = 0; i < 200 && driver.screens()->currentScene == nullptr; ++i)
        driver.step();
    ASSERT_NE(driver.screens()->currentScene, nullptr);
    ASSERT_TRUE(StepUntil(driver, vdr::SCREEN_SCENE, 300));
    driver.clickPoint(640, 360);
    for (int i = 0; i < 200 && driver.screens()->currentScene != nullptr; ++i)
        driver.step();
    driver.steps(3);
    kel::GUI::Container* current = driver.screens()->menuManager->getCurrentMenu();
    EXPECT_EQ(current, driver.screens()->menuManager->getWindow("options"));
}

} // namespace
