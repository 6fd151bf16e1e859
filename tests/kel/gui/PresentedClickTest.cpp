// A menu's button drawn in a real X window of another size than the back buffer (full screen on a larger desktop, a
// window resized from outside) is pressed by a click where the window shows it.
#include "SchemeTestSupport.h"

#include "graphics/Renderer.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

using kel::GUI::MenuManager;

kel::GUI::MenuManager* g_drawn = nullptr;
void DrawMenus()
{
    if (g_drawn)
        g_drawn->draw();
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right and bottom inclusive
    void add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    bool empty() const { return right < 0; }
};

class PresentedClickTest : public gui_test::LayoutFixture {
protected:
    // The back buffer is width x height; fullscreen makes the window cover the desktop, otherwise it is resized to
    // windowWidth x windowHeight from outside. The picture must show whole, in its shape and centred, and the
    // button must take the click where it shows.
    void clickWhereTheButtonShows(bool fullscreen, int width, int height, int windowWidth, int windowHeight)
    {
        // The real desktop's size, not the fixture's stand-in modes.
        platform::SetFakeDisplayModes({}, 0, 0);
        kel::DeviceManager device;
        device.width = static_cast<uint32_t>(width);
        device.height = static_cast<uint32_t>(height);
        device.fullscreen = fullscreen;
        ASSERT_TRUE(device.createWindow());
        auto* renderer = new kel::DirectX9SceneManager(&device);
        device.renderer = renderer;
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        kel::Renderer* previousRenderer = engine.renderer;
        const uint32_t previousType = engine.rendererType;
        gui_test::RecordingHandler handler;
        if (renderer->createDirect3D() && renderer->onApplicationInit()) {
            // Skins and texts find the renderer through the engine's device manager.
            engine.renderer = renderer;
            engine.rendererType = kel::RENDERER_DIRECTX9;
            MenuManager menus(&device, width, height);
            menus.attachToDevice();
            menus.SetSkinFile("store/gui/vdr.moss");
            menus.onApplicationInit();
            menus.loadMenu("store/gui/menus.ui", &handler);
            menus.switchMenu("main");
            g_drawn = &menus;
            const uint32_t listener = device.addListener(&DrawMenus, kel::EVENT_FRAME, false);
            if (!fullscreen)
                SetWindowPos(device.window, nullptr, 0, 0, windowWidth, windowHeight, SWP_NOZORDER);
            RECT client{};
            for (int i = 0; i < 400; ++i) {
                device.processMessages();
                GetClientRect(device.window, &client);
                if (client.right == windowWidth && client.bottom == windowHeight)
                    break;
                usleep(5000);
            }
            EXPECT_EQ(client.right, windowWidth);
            EXPECT_EQ(client.bottom, windowHeight);
            clickAndCheck(device, width, height, windowWidth, windowHeight, handler);
            device.removeListener(listener);
            g_drawn = nullptr;
        } else {
            ADD_FAILURE() << "no renderer";
        }
        engine.renderer = previousRenderer;
        engine.rendererType = previousType;
        renderer->releaseDevice();
        delete renderer;
        device.renderer = nullptr;
        DestroyWindow(device.window);
        device.processMessages();
    }

    void clickAndCheck(kel::DeviceManager& device, int width, int height, int windowWidth, int windowHeight,
                       gui_test::RecordingHandler& handler)
    {
        constexpr uint32_t kClear = 0xff336699;
        device.renderer->setClearColor(kClear);
        platform::SetPaintCapture(true);
        device.runFrame();
        device.runFrame();
        platform::SetPaintCapture(false);
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(platform::LastPaint(device.window, w, h, pixels));
        ASSERT_EQ(w, windowWidth);
        ASSERT_EQ(h, windowHeight);
        // The picture is what is not bar-black; the button what is neither black nor the cleared background.
        Box picture, button;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * w + x] | 0xff000000u;
                if (p == 0xff000000u)
                    continue;
                picture.add(x, y);
                if (p != kClear)
                    button.add(x, y);
            }
        }
        ASSERT_FALSE(picture.empty());
        ASSERT_FALSE(button.empty());
        const double scale = std::min(static_cast<double>(w) / width, static_cast<double>(h) / height);
        const int shownWidth = static_cast<int>(width * scale), shownHeight = static_cast<int>(height * scale);
        EXPECT_NEAR(picture.left, (w - shownWidth) / 2, 1) << "centred";
        EXPECT_NEAR(picture.top, (h - shownHeight) / 2, 1) << "centred";
        EXPECT_NEAR(picture.right - picture.left + 1, shownWidth, 1) << "whole and in its shape";
        EXPECT_NEAR(picture.bottom - picture.top + 1, shownHeight, 1) << "whole and in its shape";

        const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
        handler.events.clear();
        platform::ResetInputState();
        platform::InjectMouseMove(device.window, x, y);
        platform::InjectMouseButton(device.window, 1, true, x, y);
        platform::InjectMouseButton(device.window, 1, false, x, y);
        device.processMessages();
        std::vector<int32_t> codes;
        for (const auto& e : handler.events)
            if (e.name == "play")
                codes.push_back(e.code);
        EXPECT_EQ(codes, (std::vector<int32_t>{kel::GUI::EVENT_ENTER, kel::GUI::EVENT_PRESS, kel::GUI::EVENT_CLICK}))
            << "clicked at " << x << "," << y << " where the button shows";
    }
};

std::string SelfPath()
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

TEST_F(PresentedClickTest, AButtonIsPressedWhereItShowsInAWindowOfAnotherSize)
{
    if (std::getenv("VDR_XVFB_CHILD")) {
        {
            SCOPED_TRACE("full screen on a 1280 x 1024 desktop with a 1024 x 768 back buffer");
            clickWhereTheButtonShows(true, 1024, 768, 1280, 1024);
        }
        {
            SCOPED_TRACE("a 640 x 480 window stretched to 1000 x 450 from outside");
            clickWhereTheButtonShows(false, 640, 480, 1000, 450);
        }
        return;
    }
    if (::access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    // A real X server: the offscreen driver's surfaces keep the size they were made with. The sanitizer preload is
    // kept for this binary only.
    const char* preload = std::getenv("LD_PRELOAD");
    const std::string command = "env -u LD_PRELOAD xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' env "
                                "SDL_VIDEODRIVER=x11 VDR_XVFB_CHILD=1 LD_PRELOAD='" +
                                std::string(preload ? preload : "") + "' '" + SelfPath() +
                                "' --gtest_filter=PresentedClickTest.AButtonIsPressedWhereItShowsInAWindowOfAnotherSize "
                                "2>&1; echo \"exit $?\"";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof(buf), pipe))
            output.append(buf, n);
        ::pclose(pipe);
    }
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_NE(output.find("exit 0"), std::string::npos) << output;
}

} // namespace
