// Presenter and help-screen test set-up: a 1280 x 720 back buffer (or another size), the game folder, English, a manual clock.
#pragma once

#include "../../kel/graphics/DrawingSupport.h"
#include "HintArrow.h"
#include "LevelSceneSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "gui/Container.h"
#include "gui/Label.h"
#include "gui/Window.h"
#include "gui/MenuManager.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "ui/GameControls.h"
#include "ui/UINotifications.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace presenter_test {

// Prepares the device, texts, clocks and textures that a presenter reads, so that a test can build
// one and step it by hand. SetUp works in a fixed order: drawing first, then the game folder and
// the texts, then the clocks, controls and textures. Much of this lives in singletons that outlast
// a test, so the hint and achievement settings are copied into the fixture and TearDown writes
// them back. Derived fixtures run this SetUp before building menus and release those menus before
// this TearDown.
class PresenterFixture : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(screenWidth(), screenHeight());
        // A fatal assertion leaves only the function it stands in, so a failure inside a helper
        // has to be looked for here.
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        // Read before the folder changes, because TearDown returns to it.
        folder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        kel::ChangeFolder(game);
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        ASSERT_TRUE(locale.Load());
        ASSERT_TRUE(locale.SetLanguage("English"));
        level_test::StartEveryClockAtZero(100000);
        vdr::RegisterGameControls();
        kel::DeviceManager::instance().width = static_cast<int32_t>(screenWidth());
        kel::DeviceManager::instance().height = static_cast<int32_t>(screenHeight());
        // Loaded before the group is pushed, so the arrow does not belong to the group that
        // TearDown pops; it is dropped separately there.
        kel::ContentManager::instance().LoadTexture2D(vdr::kNotifyArrowTexture);
        kel::ContentManager::instance().PushResourceGroup("PresenterFixture");
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        savedHintsOff = profile.hintsOff;
        std::copy(std::begin(profile.hintShown), std::end(profile.hintShown), savedHints);
        std::copy(std::begin(profile.achievementFlags), std::end(profile.achievementFlags), savedAchievements);
    }
    void TearDown() override
    {
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.hintsOff = savedHintsOff;
        std::copy(std::begin(savedHints), std::end(savedHints), profile.hintShown);
        std::copy(std::begin(savedAchievements), std::end(savedAchievements), profile.achievementFlags);
        kel::ContentManager::instance().PopResourceGroup();
        testing_support::DropHintArrow();
        kel::ChangeFolder(folder.c_str());
        DrawingFixture::TearDown();
    }

    virtual unsigned screenWidth() const { return 1280; }
    virtual unsigned screenHeight() const { return 720; }

    // The clocks advance by ms; the caller draws.
    static void tick(uint32_t ms)
    {
        // The clock moves first because the timer takes its new time from it; tick(0) still
        // updates the timer.
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
    }

    // What a label shows for the text (keys localised).
    static std::u16string Localised(const char16_t* text)
    {
        kel::GUI::Caption caption;
        caption.SetText(text);
        return caption.text ? caption.text : u"";
    }

    static std::u16string TextOf(kel::GUI::Control* control)
    {
        // A null control, a control that is no label and a label without text all give an empty
        // string.
        auto* label = dynamic_cast<kel::GUI::Label*>(control);
        return label && label->text ? label->text : u"";
    }

    static kel::GUI::ControlEvent Click()
    {
        kel::GUI::ControlEvent e;
        e.code = kel::GUI::EVENT_CLICK;
        return e;
    }

    std::string folder;
    uint8_t savedHintsOff = 0;
    // std::copy checks no bounds, so this array and the next must be at least as long as the
    // profile's.
    uint8_t savedHints[42] = {};
    uint8_t savedAchievements[34] = {};
};

} // namespace presenter_test
