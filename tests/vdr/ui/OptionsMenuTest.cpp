// The options popup for both owners: close restores the snapshot (the display reset only when fullscreen really
// changed), accept keeps, the confirmation sounds by owner, the fullscreen box following the device, the tutorial
// counter, the start menus' hidden boxes and the credits message; a save after every event.
#include "MenuScreenFixture.h"
#include "RecordingOwner.h"

#include "gui/CheckBox.h"
#include "gui/TrackBar.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "ui/OptionsMenu.h"

namespace {

using menu_test::MenuScreenFixture;

class OptionsMenuTest : public MenuScreenFixture {
protected:
    void SetUp() override
    {
        MenuScreenFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        owner.menus = menus.get();
        ASSERT_TRUE(profile().createProfile(u"Opti"));
        ASSERT_TRUE(profile().save());
        device().setFullscreen(false);
        savedSystemCursor = device().systemCursor;
    }
    void TearDown() override
    {
        menus.reset();
        options.reset();
        // The cursor box acts on the device, which outlives the test.
        device().setSystemCursor(savedSystemCursor);
        MenuScreenFixture::TearDown();
    }
    static kel::DeviceManager& device() { return kel::DeviceManager::instance(); }

    // The options screen as the screen manager (inLevel false) or the HUD (true) loads and shows it.
    void open(bool inLevel)
    {
        options = std::make_unique<vdr::OptionsMenu>(&owner, inLevel, inLevel ? nullptr : &owner);
        menus->loadMenu("store/gui/options.ui", options.get());
        if (!inLevel)
            options->HideLevelOptions();
        menus->switchMenu("options");
        frame();
    }
    kel::GUI::CheckBox* box(const char* name) const { return dynamic_cast<kel::GUI::CheckBox*>(find(name)); }
    // A release over the box, as the toolkit reports it: the box toggles, then the click reaches the screen.
    void toggle(const char* name) { click(name); }
    // A drag of the track bar's point to the fraction of its width.
    void drag(const char* name, float fraction)
    {
        kel::GUI::Control* bar = find(name);
        ASSERT_NE(bar, nullptr);
        kel::Rect r;
        bar->GetAbsoluteRect(r);
        const int32_t y = static_cast<int32_t>((r.top + r.bottom) / 2);
        const int32_t x0 = static_cast<int32_t>(r.left + 0.05f * (r.right - r.left));
        const int32_t x1 = static_cast<int32_t>(r.left + fraction * (r.right - r.left));
        // The bar reads the pointer from the device while it is held, as the device's events leave it.
        kel::DeviceManager& d = device();
        d.leftButtonReleased = false;
        d.pointerX = x0;
        d.pointerY = y;
        menus->onPointerMove(x0, y);
        frame();
        menus->onPointerDown(x0, y, 1);
        frame();
        d.pointerX = x1;
        menus->onPointerMove(x1, y);
        frame();
        menus->onPointerUp(x1, y, 1);
        frame();
    }
    kel::SoundManager* sounds() const { return device().soundManager; }

    menu_test::RecordingOwner owner;
    std::unique_ptr<vdr::OptionsMenu> options;
    bool savedSystemCursor = false;
};

TEST_F(OptionsMenuTest, CloseRestoresEverySettingAndResetsTheDisplayOnlyWhenFullscreenReallyChanged)
{
    if (!sounds())
        GTEST_SKIP() << "no loopback sound device";
    sounds()->SetMusicVolume(0.5f);
    sounds()->SetSoundVolume(0.6f);
    device().setSystemCursor(false);
    profile().hintsOff = 0;
    profile().setTutorialOff(false);
    open(true);
    drag("options-trackbar-musicvolume", 0.2f);
    drag("options-trackbar-soundvolume", 0.3f);
    EXPECT_LT(sounds()->GetMusicVolume(), 0.4f);
    EXPECT_LT(sounds()->GetSoundVolume(), 0.4f);
    for (const char* name : {"options-checkbox-cursor", "options-checkbox-hints", "options-checkbox-tutorial"})
        toggle(name);
    EXPECT_TRUE(device().systemCursor);
    EXPECT_EQ(profile().hintsOff, 1);
    EXPECT_EQ(profile().tutorialOff, 1);
    // Fullscreen on and off again: it ends where it started, so closing leaves the display alone.
    const int resetsBefore = renderer->resets;
    toggle("options-checkbox-fullscreen");
    toggle("options-checkbox-fullscreen");
    const int resetsAfterToggles = renderer->resets;
    EXPECT_EQ(resetsAfterToggles, resetsBefore + 2);
    click("popup-options-close");
    EXPECT_EQ(owner.last(), -1);
    EXPECT_FLOAT_EQ(sounds()->GetMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(sounds()->GetSoundVolume(), 0.6f);
    EXPECT_FALSE(device().systemCursor);
    EXPECT_EQ(profile().hintsOff, 0);
    EXPECT_EQ(profile().tutorialOff, 0);
    EXPECT_FALSE(device().fullscreen);
    EXPECT_EQ(renderer->resets, resetsAfterToggles);

    // Fullscreen left on: closing switches back and resets the display once.
    menus->switchMenu("main_menu_none");
    options->onActivate();
    toggle("options-checkbox-fullscreen");
    const bool wentFullscreen = device().fullscreen;
    const int resets = renderer->resets;
    click("popup-options-close");
    EXPECT_FALSE(device().fullscreen);
    EXPECT_EQ(renderer->resets, resets + (wentFullscreen ? 1 : 0));
}

TEST_F(OptionsMenuTest, AcceptKeepsTheChangesAndReopeningShowsThem)
{
    open(true);
    toggle("options-checkbox-cursor");
    toggle("options-checkbox-hints");
    click("options-button-accept");
    EXPECT_EQ(owner.last(), -2);
    EXPECT_TRUE(device().systemCursor);
    EXPECT_EQ(profile().hintsOff, 1);
    box("options-checkbox-cursor")->checked = false;
    box("options-checkbox-hints")->checked = true;
    options->onActivate();
    EXPECT_TRUE(box("options-checkbox-cursor")->checked);
    EXPECT_FALSE(box("options-checkbox-hints")->checked);
    // The events saved the profile: its file, read afresh, has the hints off.
    vdr::ProfileManager reread(users);
    ASSERT_NE(reread.current, nullptr);
    EXPECT_EQ(reread.hintsOff, 1);
}

TEST_F(OptionsMenuTest, TheMusicSliderSoundsOnlyInALevelAndTheSoundSliderInBoth)
{
    if (!sounds())
        GTEST_SKIP() << "no loopback sound device";
    for (bool inLevel : {false, true}) {
        menus = std::make_unique<kel::GUI::MenuManager>(&device(), 1280, 720);
        menus->SetSkinFile("store/gui/vdr.moss");
        menus->onApplicationInit();
        owner.menus = menus.get();
        open(inLevel);
        ASSERT_NE(options->confirmSounds[0], nullptr);
        for (kel::Sound* s : options->confirmSounds)
            s->Stop();
        drag("options-trackbar-musicvolume", 0.4f);
        EXPECT_EQ(options->confirmSounds[0]->IsPlaying(), inLevel) << "in level " << inLevel;
        for (kel::Sound* s : options->confirmSounds)
            s->Stop();
        drag("options-trackbar-soundvolume", 0.4f);
        EXPECT_TRUE(options->confirmSounds[0]->IsPlaying()) << "in level " << inLevel;
        menus.reset();
        options.reset();
    }
}

TEST_F(OptionsMenuTest, TheFullscreenBoxFollowsAToggleMadeElsewhereInTheNextFrame)
{
    open(false);
    EXPECT_FALSE(box("options-checkbox-fullscreen")->checked);
    device().fullscreen = true; // what Alt+Enter does in the device's key path
    frame();
    EXPECT_TRUE(box("options-checkbox-fullscreen")->checked);
    device().fullscreen = false;
}

TEST_F(OptionsMenuTest, EachChangeOfTheTutorialBoxResetsTheSkipCounter)
{
    open(true);
    for (int i = 0; i < 3; ++i) {
        profile().mapConfirmCount = 5;
        toggle("options-checkbox-tutorial");
        EXPECT_EQ(profile().mapConfirmCount, 0u) << i;
        EXPECT_EQ(profile().tutorialOff, i % 2 == 0 ? 1 : 0);
    }
}

TEST_F(OptionsMenuTest, TheStartMenusHideHintsAndTutorialAndTheCreditsSendMessage49)
{
    open(false);
    for (const char* name :
         {"options-checkbox-hints", "options-checkbox-tutorial", "options-label-hint", "options-label-tutorial"})
        EXPECT_FALSE(shown(name)) << name;
    click("options-button-credits");
    EXPECT_EQ(owner.messages, (std::vector<int32_t>{49000}));
}

TEST_F(OptionsMenuTest, PictureOfTheStartMenusOptions)
{
    open(false);
    expectPicture("options_1280x720");
}

TEST_F(OptionsMenuTest, InALevelTheCreditsButtonHasNoOneToTell)
{
    open(true);
    EXPECT_TRUE(shown("options-checkbox-hints"));
    click("options-button-credits");
    EXPECT_TRUE(owner.messages.empty());
}

} // namespace
