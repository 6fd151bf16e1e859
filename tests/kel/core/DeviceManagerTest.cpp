// Device manager without a window: display-mode choice, fullscreen rule, frame statistics and timing, sizes.
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "resource/LocaleManager.h"
#include "win32/timing.h"
#include "win32/windows_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::FakeDisplayMode;

// Checks the parts of the device manager that work without a window, against fake display modes
// and a hand-driven clock. The mode tests describe a desktop to the platform layer, let
// updateWindowSize choose, and compare the size written back through its reference arguments with
// the one stored in the device. The clock tests advance time themselves before each statistics
// update, so rates come out as exact numbers. Modes, message-box hook and clock belong to the
// process rather than to a device, so the fixtures put them back after each test.
class DisplayModeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform::SetFakeDisplayModes({}, 0, 0);
        // The hooks capture locals of the test body by reference, so none may stay installed once
        // that body has returned.
        platform::SetMessageBoxHook({});
    }
    // Fills in only the sizes; the other members of a mode keep their defaults.
    static std::vector<FakeDisplayMode> Modes(std::initializer_list<std::pair<int, int>> sizes)
    {
        std::vector<FakeDisplayMode> out;
        for (auto s : sizes)
            out.push_back(FakeDisplayMode{s.first, s.second});
        return out;
    }
};

// One desktop and the size expected on it: the modes it lists, its native size, and whether full
// screen is asked for.
struct ModeCase {
    const char* what;
    std::vector<std::pair<int, int>> modes;
    int nativeWidth, nativeHeight;
    bool fullscreen;
    int expectWidth, expectHeight;
};

TEST_F(DisplayModeTest, ChoosesTheModeByTheNativeSize)
{
    const std::vector<std::pair<int, int>> common = {{1024, 768}, {1280, 720}, {1280, 1024}, {1366, 768}, {1920, 1080}};
    // In a window on 1920x1080 the answer is 1366x768, which is 312 lower. On 1366x768 only
    // 1280x720 is smaller both ways; it is just 48 lower, within the 50, yet it is taken because
    // nothing better exists. On 1400x800, 1366x768 is 32 lower and loses to 1280x720, which is 80
    // lower.
    const ModeCase cases[] = {
        {"fullscreen takes the largest that fits", common, 1920, 1080, true, 1920, 1080},
        {"windowed takes one more than 50 pixels lower", common, 1920, 1080, false, 1366, 768},
        {"windowed falls back to the only counting mode", common, 1366, 768, false, 1280, 720},
        {"fullscreen below the native size", common, 1600, 900, true, 1366, 768},
        {"a close first mode gives way to the next counting one", {{1280, 720}, {1366, 768}}, 1400, 800, false, 1280,
         720},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FakeDisplayMode> modes;
        for (auto m : c.modes) {
            modes.push_back(FakeDisplayMode{m.first, m.second, 32, 60});
            modes.push_back(FakeDisplayMode{m.first, m.second, 16, 75}); // listed twice, counted once
        }
        modes.push_back(FakeDisplayMode{800, 600});  // too small to be a candidate anyway
        modes.push_back(FakeDisplayMode{1600, 1200}); // not a candidate size
        platform::SetFakeDisplayModes(modes, c.nativeWidth, c.nativeHeight);
        // A fresh device for each case, so the supported modes counted below come from this
        // desktop alone.
        kel::DeviceManager device;
        device.fullscreen = c.fullscreen;
        // Any start but 800x600 will do here, since that size is accepted without looking at the
        // modes.
        int w = 1280, h = 720;
        EXPECT_TRUE(device.updateWindowSize(w, h));
        EXPECT_EQ(w, c.expectWidth);
        EXPECT_EQ(h, c.expectHeight);
        EXPECT_EQ(device.width, static_cast<uint32_t>(c.expectWidth));
        EXPECT_EQ(device.height, static_cast<uint32_t>(c.expectHeight));
        // Neither the second listing of a size at another depth and rate nor the two extra sizes
        // may add an entry.
        EXPECT_EQ(device.supportedModes.size(), c.modes.size());
    }
}

TEST_F(DisplayModeTest, PartialOrderSortKeepsIncomparableModesInPlace)
{
    // The largest mode is listed first, so the expected order cannot come about without sorting.
    platform::SetFakeDisplayModes(Modes({{1920, 1080}, {1024, 768}, {1280, 720}, {1280, 1024}, {1366, 768}}), 1920,
                                  1080);
    kel::DeviceManager device;
    int w = 1280, h = 720;
    testing_support::LogCapture log;
    device.updateWindowSize(w, h);
    // A mode goes before another only when it is smaller both ways. 1024x768 and 1280x720 are each
    // larger in one direction, as are 1280x1024 and 1366x768, so both pairs keep the order in
    // which they were listed.
    std::vector<kel::Resolution> expected = {{1024, 768}, {1280, 720}, {1280, 1024}, {1366, 768}, {1920, 1080}};
    EXPECT_EQ(device.supportedModes, expected);
    EXPECT_EQ(log.count("EnumDisplaySettings resolution: "), 5);
    EXPECT_EQ(log.count("updateWindowSize resolution native 1920x1080 and current 1280x720\n"), 1);
    EXPECT_EQ(log.count("EnumDisplayDevices select: "), 1);
}

TEST_F(DisplayModeTest, EightHundredBySixHundredIsTakenWithoutLookingAtModes)
{
    platform::SetFakeDisplayModes(Modes({{1024, 768}}), 1024, 768);
    kel::DeviceManager device;
    int w = 800, h = 600;
    testing_support::LogCapture log;
    EXPECT_TRUE(device.updateWindowSize(w, h));
    EXPECT_EQ(device.width, 800u);
    EXPECT_EQ(device.height, 600u);
    EXPECT_TRUE(device.supportedModes.empty());
    // No display device is enumerated either, so this size does not depend on what the desktop
    // reports.
    EXPECT_EQ(log.count("EnumDisplayDevices"), 0);
}

TEST_F(DisplayModeTest, WindowedWithoutAFittingModeWarnsAndKeepsTheSize)
{
    // No candidate is smaller than this desktop both ways: 1024x768 equals it and 1280x720 is
    // wider.
    platform::SetFakeDisplayModes(Modes({{1024, 768}}), 1024, 768);
    std::vector<std::string> boxes;
    platform::SetMessageBoxHook([&](const std::string& text, const std::string& caption, UINT type) {
        boxes.push_back(text);
        EXPECT_EQ(caption, "");
        // The mask keeps the icon bits of the type and ignores which buttons the box has.
        EXPECT_EQ(type & 0xF0u, MB_ICONWARNING);
    });
    kel::DeviceManager device;
    // Differs from both the requested size and the desktop, so a write to the device on the
    // failing path would show.
    device.width = 640;
    device.height = 480;
    int w = 1280, h = 720;
    EXPECT_FALSE(device.updateWindowSize(w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(device.width, 640u);
    // Must be fatal, because the next line indexes the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], kel::WStringToString(kel::LocaleText(kel::LocaleManager::instance(), "screen_position")));
}

// A window needs no display mode of its own: on a desktop of one mode the candidate sizes make the window, by the
// rule the modes follow; full screen still takes a mode.
TEST_F(DisplayModeTest, ADesktopOfOneModeStillGetsAWindowOfACandidateSize)
{
    // On 1280x1024 the 1280x720 candidate is as wide as the desktop and drops out, which leaves
    // 1024x768. On 1600x900 the desktop's own mode is no candidate, and 1366x768 is the largest
    // that fits.
    const ModeCase cases[] = {
        {"5:4 desktop", {{1280, 1024}}, 1280, 1024, false, 1024, 768},
        {"16:9 desktop", {{1920, 1080}}, 1920, 1080, false, 1366, 768},
        {"a close size when nothing else counts", {{1366, 768}}, 1366, 768, false, 1280, 720},
        {"a desktop mode that is no candidate", {{1600, 900}}, 1600, 900, false, 1366, 768},
        {"full screen keeps the desktop's mode", {{1280, 1024}}, 1280, 1024, true, 1280, 1024},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FakeDisplayMode> modes;
        for (auto m : c.modes)
            modes.push_back(FakeDisplayMode{m.first, m.second});
        platform::SetFakeDisplayModes(modes, c.nativeWidth, c.nativeHeight);
        int boxes = 0;
        platform::SetMessageBoxHook([&](const std::string&, const std::string&, UINT) { ++boxes; });
        kel::DeviceManager device;
        device.fullscreen = c.fullscreen;
        testing_support::LogCapture log;
        // Not the 800x600 that skips the choice, and not an expected result, so a pass means both
        // arguments were written.
        int w = 800, h = 640;
        EXPECT_TRUE(device.updateWindowSize(w, h));
        EXPECT_EQ(w, c.expectWidth);
        EXPECT_EQ(h, c.expectHeight);
        EXPECT_EQ(device.width, static_cast<uint32_t>(c.expectWidth));
        EXPECT_EQ(device.height, static_cast<uint32_t>(c.expectHeight));
        EXPECT_EQ(boxes, 0);
        // Full screen takes a listed mode, so only the windowed cases log that their size has
        // none.
        EXPECT_EQ(log.count("without a display mode of that size"), c.fullscreen ? 0 : 1);
    }
}

// A game that shows the device's notices itself gets the window-size notice to take, once however often the size
// is asked for, and no box stands behind its screen.
TEST_F(DisplayModeTest, AGameThatShowsNoticesIsLeftTheWindowSizeNotice)
{
    platform::SetFakeDisplayModes(Modes({{1024, 768}}), 1024, 768);
    int boxes = 0;
    platform::SetMessageBoxHook([&](const std::string&, const std::string&, UINT) { ++boxes; });
    kel::DeviceManager device;
    device.gameShowsNotices = true;
    device.width = 640;
    device.height = 480;
    testing_support::LogCapture log;
    int w = 1280, h = 720;
    EXPECT_FALSE(device.updateWindowSize(w, h));
    // The second request fails and logs like the first, but must not queue a second notice.
    EXPECT_FALSE(device.updateWindowSize(w, h));
    EXPECT_EQ(device.width, 640u);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(log.count("no window size fits inside 1024x768"), 2);
    // The notice is the text's key, which the message box shows translated. Taking it removes it,
    // so the next call returns an empty string.
    EXPECT_EQ(device.takeNotice(), "screen_position");
    EXPECT_EQ(device.takeNotice(), "");
}

TEST_F(DisplayModeTest, FullscreenWithoutAnyModeIsAFailedStart)
{
    // The exit check runs this in a child process, so neither the exit nor the fake modes reach
    // the other tests.
    auto start = [] {
        platform::SetFakeDisplayModes(Modes({{640, 480}}), 640, 480);
        kel::DeviceManager device;
        device.fullscreen = true;
        int w = 1280, h = 720;
        device.updateWindowSize(w, h);
    };
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(1), "");
}

TEST_F(DisplayModeTest, FullscreenNeedsALandscapeScreenAndLeavingRestoresTheDesktop)
{
    // Higher than wide, so the request for full screen is refused and the flag stays off.
    platform::SetFakeDisplayModes(Modes({{768, 1024}}), 768, 1024);
    kel::DeviceManager portrait;
    portrait.setFullscreen(true);
    EXPECT_FALSE(portrait.fullscreen);

    platform::SetFakeDisplayModes(Modes({{1280, 720}, {1920, 1080}}), 1920, 1080);
    kel::DeviceManager device;
    // No window is created here, so the desktop size to go back to is filled in by hand.
    device.desktopWidth = 1920;
    device.desktopHeight = 1080;
    testing_support::LogCapture log;
    device.setFullscreen(true);
    EXPECT_TRUE(device.fullscreen);
    EXPECT_EQ(log.count("Restore"), 0);
    device.setFullscreen(false);
    EXPECT_FALSE(device.fullscreen);
    EXPECT_EQ(log.count("Restore original screen width and height 1920x1080\n"), 1);
    // The device is already windowed, so this call changes nothing and must not log another
    // restore.
    device.setFullscreen(false);
    EXPECT_EQ(log.count("Restore"), 1) << "only leaving fullscreen restores";
}

TEST(DeviceManagerTest, AspectRatioIsLargerOverSmallerAndNeverDividesByZero)
{
    kel::DeviceManager device;
    EXPECT_FLOAT_EQ(device.getAspectRatio(), 1.0f);
    device.width = 1280;
    // With only the width set there is no usable ratio, and 1.0 stands in for it.
    EXPECT_FLOAT_EQ(device.getAspectRatio(), 1.0f);
    device.height = 720;
    EXPECT_FLOAT_EQ(device.getAspectRatio(), 1280.0f / 720.0f);
    device.width = 720;
    device.height = 1280;
    // 720x1280 gives the same 1.78 as 1280x720, so the ratio does not tell portrait from
    // landscape.
    EXPECT_FLOAT_EQ(device.getAspectRatio(), 1280.0f / 720.0f);
}

TEST(DeviceManagerTest, TotalMemoryIsWholeSixteenMegabyteSteps)
{
    kel::DeviceManager device;
    uint32_t mb = device.getTotalMemoryMB();
    EXPECT_GT(mb, 0u);
    // The amount depends on the machine running the test, so only the rounding to a multiple of 16
    // can be checked.
    EXPECT_EQ(mb % 16, 0u);
}

TEST(DeviceManagerTest, SizesCannotBeSwitchedThroughTheSetters)
{
    kel::DeviceManager device;
    testing_support::LogCapture log;
    device.setWidth();
    device.setHeight();
    EXPECT_EQ(log.count("DeviceManager::setWidth() Width can not be switched after application initialization\n"), 1);
    EXPECT_EQ(log.count("DeviceManager::setHeight() Height can not be switched after application initialization\n"),
              1);
}

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UseManualClock(1000000);
        // The base tick must be taken after the switch, or the timer would measure the manual
        // clock against a tick of the system clock. TearDown keeps the same order on the way back.
        kel::Timer::instance().baseTick = GetTickCount();
    }
    void TearDown() override
    {
        platform::UseSystemClock();
        kel::Timer::instance().baseTick = GetTickCount();
    }
    // n frames' statistics, each ms apart.
    static void Frames(kel::DeviceManager& device, int n, int ms)
    {
        for (int i = 0; i < n; ++i) {
            // Time moves before the update, so each update sees the full step and n calls cover n
            // times ms.
            platform::AdvanceManualClock(static_cast<ULONGLONG>(ms));
            device.updateFrameStatistics();
        }
    }
};

TEST_F(FrameClockTest, SamplesOfTwoHundredMillisecondsSetTheRates)
{
    kel::DeviceManager device;
    Frames(device, 19, 10);
    EXPECT_FLOAT_EQ(device.fps, 60.0f) << "no sample has ended after 190 ms";
    Frames(device, 1, 10);
    // The 20th frame reaches 200 ms and closes the sample with the 19 before it: 19 * 1000 / 200 =
    // 95. It is itself the first frame of the next sample.
    EXPECT_FLOAT_EQ(device.fps, 19.0f * 1000.0f / 200.0f) << "the closing frame counts in the next sample";
    EXPECT_FLOAT_EQ(device.minFps, 1000.0f) << "extremes wait for the renderer";
    EXPECT_FLOAT_EQ(device.maxFps, 0.0f);

    device.initialised = true;
    Frames(device, 5, 40); // 1 + 4 frames over 200 ms
    EXPECT_FLOAT_EQ(device.fps, 25.0f);
    EXPECT_FLOAT_EQ(device.minFps, 25.0f);
    EXPECT_FLOAT_EQ(device.maxFps, 25.0f);
    // The mean of the two samples so far, 95 and 25, which is 60. The first one counts here
    // although it ended before the device was initialised and left the extremes alone.
    EXPECT_FLOAT_EQ(device.averageFps, (25.0f + 95.0f) / 2.0f);
    EXPECT_NEAR(device.getFrameTime(), 0.04f, 1e-6f);

    Frames(device, 1, 2000); // one frame in two seconds
    // The frame carried over from the last sample is the only one counted: 1 * 1000 / 2000 = 0.5.
    EXPECT_FLOAT_EQ(device.fps, 0.5f);
    EXPECT_FLOAT_EQ(device.minFps, 0.5f);
    EXPECT_FLOAT_EQ(device.maxFps, 25.0f);
    // 0.5 frames a second would make 2 seconds a frame; the frame time is held at 1 second.
    EXPECT_FLOAT_EQ(device.getFrameTime(), 1.0f);

    device.fps = 0.0f;
    // A rate of zero gives the same upper limit instead of a division by zero.
    EXPECT_FLOAT_EQ(device.getFrameTime(), 1.0f);
}

TEST_F(FrameClockTest, FramesAdvanceTheRunningClocks)
{
    kel::DeviceManager device;
    kel::Timer& timer = kel::Timer::instance();
    timer.start(kel::Timer::CLOCK_INTERFACE);
    // The clock's reading is compared as a difference, since the timer is shared by the process
    // and may not start at zero.
    uint32_t before = timer.clocks[kel::Timer::CLOCK_INTERFACE].time;
    platform::AdvanceManualClock(30);
    // With neither window nor renderer, a frame still moves the timer on by the 30 ms that passed.
    device.runFrame();
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_INTERFACE].time - before, 30u);
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_INTERFACE].delta, 30u);
}

} // namespace
