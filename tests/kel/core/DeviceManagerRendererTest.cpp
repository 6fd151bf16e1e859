// Device manager driving the Direct3D 9 renderer: frames fire the frame event, present the cleared buffer, stop when suspended.
#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Drives a real window and Direct3D 9 renderer through a device manager and checks which frames
// are drawn and in what colour. The listener is a plain function without a context argument, so it
// reaches the device and hands back its results through these globals. Each test runs frames on
// the fixture's device; the listener counts them and reads back one pixel for the test to compare.
// The renderer and its Direct3D object are made before the window, and the device is initialised
// after it.
kel::DeviceManager* g_device = nullptr;
int g_frames = 0;
uint8_t g_pixel[4] = {};

void OnFrame()
{
    ++g_frames;
    // Read inside the frame: the buffer has just been cleared and nothing is drawn over it.
    g_device->renderer->readBackBufferPixels(10, 10, 1, 1, g_pixel);
}

class DeviceRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousFolder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        kel::ChangeFolder(game);
        g_device = &device;
        g_frames = 0;
        device.width = 320;
        device.height = 240;
        device.renderer = new kel::DirectX9SceneManager(&device);
        device.renderer->createDirect3D();
        // ASSERT leaves SetUp at once, but TearDown still runs, so it has to cope with a
        // half-built device.
        ASSERT_TRUE(device.createWindow());
        device.initialised = device.renderer->onApplicationInit();
        ASSERT_TRUE(device.initialised);
        device.addListener(&OnFrame, kel::EVENT_FRAME, false);
    }
    void TearDown() override
    {
        // The device is released while its window still exists; the window goes only after the
        // renderer is deleted.
        if (device.renderer)
            device.renderer->releaseDevice();
        delete device.renderer;
        device.renderer = nullptr;
        if (device.window)
            DestroyWindow(device.window);
        // Drains what the destroyed window left in the queue while the device it belongs to is
        // still alive.
        device.processMessages();
        g_device = nullptr;
        kel::ChangeFolder(previousFolder.c_str());
    }
    std::string previousFolder;
    kel::DeviceManager device;
};

TEST_F(DeviceRendererTest, EachFrameClearsAndFiresTheFrameEvent)
{
    device.renderer->setClearColor(0xFF336699u);
    device.runFrame();
    device.runFrame();
    EXPECT_EQ(g_frames, 2);
    // The colour is 0xAARRGGBB and the pixel comes back as red, green, blue: 0xFF336699 gives
    // 0x33, 0x66, 0x99.
    EXPECT_EQ(g_pixel[0], 0x33);
    EXPECT_EQ(g_pixel[1], 0x66);
    EXPECT_EQ(g_pixel[2], 0x99);

    device.renderer->setClearColor(0xFFFF0000u);
    device.runFrame();
    EXPECT_EQ(g_pixel[0], 0xFF);
    EXPECT_EQ(g_pixel[1], 0x00);
    EXPECT_EQ(g_pixel[2], 0x00);
}

TEST_F(DeviceRendererTest, NoFrameIsDrawnWhileSuspended)
{
    SendMessageA(device.window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    ASSERT_TRUE(device.suspended);
    device.runFrame();
    device.runFrame();
    EXPECT_EQ(g_frames, 0);

    SendMessageA(device.window, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    device.runFrame(); // the first frame after a resume only presents
    device.runFrame();
    // Two frames ran after the resume, but the first fired no frame event, so the count is 1.
    EXPECT_EQ(g_frames, 1);
    EXPECT_FALSE(device.resumed);

    SendMessageA(device.window, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
    device.runFrame();
    EXPECT_EQ(g_frames, 2) << "a power status change is no suspend";
}

// On a desktop of a single display mode, Alt+Enter leaves full screen for a window of a candidate size and comes
// back, each time through the renderer's reset.
TEST_F(DeviceRendererTest, AltEnterLeavesAndReentersFullScreenOnADesktopOfOneMode)
{
    platform::SetFakeDisplayModes({{1280, 1024}}, 1280, 1024);
    device.setFullscreen(true);
    device.renderer->resetDevice();
    ASSERT_TRUE(device.fullscreen);
    EXPECT_EQ(device.width, 1280u);
    EXPECT_EQ(device.height, 1024u);

    // Alt goes down before Enter so that Enter arrives as a combination, and both are released so
    // the second call starts with no key held.
    auto altEnter = [&] {
        platform::ResetInputState();
        platform::InjectKey(VK_MENU, true);
        platform::InjectKey(VK_RETURN, true);
        platform::InjectKey(VK_RETURN, false);
        platform::InjectKey(VK_MENU, false);
        device.processMessages();
    };
    altEnter();
    EXPECT_FALSE(device.fullscreen) << "full screen was left";
    // 1280x1024 is the desktop itself and 1280x720 is just as wide, which leaves 1024x768 as the
    // window.
    EXPECT_EQ(device.width, 1024u);
    EXPECT_EQ(device.height, 768u);
    RECT client{};
    ASSERT_TRUE(GetClientRect(device.window, &client));
    EXPECT_EQ(client.right - client.left, 1024);
    EXPECT_EQ(client.bottom - client.top, 768);
    device.runFrame();
    EXPECT_EQ(g_frames, 1);

    altEnter();
    EXPECT_TRUE(device.fullscreen);
    EXPECT_EQ(device.width, 1280u);
    EXPECT_EQ(device.height, 1024u);
    platform::SetFakeDisplayModes({}, 0, 0);
    platform::ResetInputState();
}

} // namespace
