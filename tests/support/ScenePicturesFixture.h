// Test support: the fixture of the pictures of a level or a hub drawn offscreen, set up and torn down as the program has them.
#pragma once

#include "../kel/graphics/DrawingSupport.h"
#include "FreshState.h"
#include "HintArrow.h"
#include "LevelSceneSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/MPManager.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "ui/GameControls.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace level_test {

// The device at the picture's size with the renderer installed and z up, the game folder entered and a content group
// of the test's own. A level has besides the engine's screen at that size, the game's own controls, both clocks on
// the manual clock and a fresh level state with the largest storage and no tutorial.
class ScenePicturesFixture : public renderer_test::DrawingFixture {
protected:
    enum Kind { kHub, kLevel };

    ScenePicturesFixture(unsigned width, unsigned height, const char* group, Kind kind)
        : width_(width), height_(height), group_(group), kind_(kind)
    {
    }

    // A fatal failure when the device does not start.
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(width_, height_);
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        // The planet has drawn before a level or a hub in the program, and it leaves z up.
        renderer->setUpVector({0.0f, 0.0f, 1.0f});
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        if (kind_ == kLevel) {
            savedSize_[0] = engine.width;
            savedSize_[1] = engine.height;
            engine.width = width_;
            engine.height = height_;
        }
        EnterGameFolderOrDefault(folder_);
        // The HUD's own controls, as the program registers them at start: without them its popups are left out,
        // and with them the popups outline the skin's default font, so a picture would follow which test ran first.
        if (kind_ == kLevel)
            vdr::RegisterGameControls();
        content.PushResourceGroup(group_);
        entered_ = true;
        if (kind_ == kLevel) {
            StartManualClocks();
            vdr::ProfileManager& profile = vdr::ProfileManager::instance();
            profile.resetLevelState();
            profile.setStorageLevel(4);
            profile.tutorialRunning = 0;
        }
    }

    // After the test's own TearDown has let its scene and models go.
    void TearDown() override
    {
        if (entered_) {
            renderer->setCamera(nullptr);
            // What the loader still makes belongs to this group and device, as does the hint arrow, which the game
            // keeps for the whole run: a later test must load both on its own device.
            testing_support::WaitForPreloads();
            testing_support::DropHintArrow();
            content.PopResourceGroup();
            if (kind_ == kLevel) {
                kel::DeviceManager::instance().width = savedSize_[0];
                kel::DeviceManager::instance().height = savedSize_[1];
                kel::Timer::instance().start(kel::Timer::CLOCK_GAME);
            }
            kel::ChangeFolder(folder_.c_str());
            if (kind_ == kLevel)
                platform::UseSystemClock();
            entered_ = false;
        }
        DrawingFixture::TearDown();
    }

    // A level's clocks as in a fresh process, before each location's scene: the HUD's timer shows the level clock,
    // the particles step by the game clock and the trees' and grass's time is kept for the run, and an earlier
    // test or location may have moved each.
    static void FreshLevelClocks()
    {
        StartManualClocks();
        kel::Timer& timer = kel::Timer::instance();
        timer.clocks[kel::Timer::CLOCK_LEVEL].time = 0;
        timer.clocks[kel::Timer::CLOCK_LEVEL].speed = 1.0f;
        timer.start(kel::Timer::CLOCK_LEVEL);
        timer.update();
        kel::MP_Manager::lastUpdateTime = 0;
        vdr::SceneGamePlay::treeClock = vdr::SceneGamePlay::grassClock = 0.0f;
    }

    kel::ContentManager& content = kel::ContentManager::instance();

private:
    unsigned width_, height_;
    const char* group_;
    Kind kind_;
    std::string folder_;
    uint32_t savedSize_[2] = {0, 0};
    bool entered_ = false;
};

} // namespace level_test
