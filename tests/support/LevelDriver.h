// Level test driver for the game's test suites: the game's own start-up listeners over a 1280 x 720 offscreen
// window, a fresh profile in a temporary per-user folder, a manual clock stepped by hand, a seeded rand, and
// clicks and keys injected through the platform layer's real event path. Header-only: it needs the game library.
#pragma once

#include "LogCapture.h"
#include "app/GameMain.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/MPManager.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "gui/Container.h"
#include "gui/MenuManager.h"
#include "play/SceneGamePlay.h"
#include "resource/LocaleManager.h"
#include "sound/al/OpenALSoundManager.h"
#include "ui/GameControls.h"
#include "ui/GameMenu.h"
#include "ui/UserMenuManager.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <cstdlib>
#include <string>

namespace level_driver {

class LevelDriver {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    // Everything up to the first frames: false when the window, the renderer or the level does not come up.
    // Call it before anything else touches the profile manager, so that it reads the temporary folder.
    // The level opens at once, forced past its opening cutscene; startUp() runs the game's own start-up instead.
    bool start(unsigned seed = 1, uint32_t clockStartMs = 100000) { return begin(seed, clockStartMs, true); }
    // The real start-up (logos, loading window, menu resources): true when the screen manager came up.
    bool startUp(unsigned seed = 1, uint32_t clockStartMs = 100000) { return begin(seed, clockStartMs, false); }

    bool begin(unsigned seed, uint32_t clockStartMs, bool toLevel)
    {
        appData = testing_support::MakeTempFolder("level_driver");
        ::setenv("APPDATA", appData.c_str(), 1);
        const char* game = std::getenv("VDR_GAME_DIR");
        if (!game)
            return false;
        previousFolder = kel::GetCurrentFolder();
        kel::ChangeFolder(game);
        platform::UseManualClock(clockStartMs);
        platform::ResetInputState();

        kel::DeviceManager& device = kel::DeviceManager::instance();
        device.addListener(&vdr::onDeviceInit, kel::EVENT_APPLICATION_INIT, false);
        device.addListener(&vdr::onDeviceFrame, kel::EVENT_FRAME, false);
        device.addListener(&vdr::onDeviceResize, kel::EVENT_RESIZE, true);
        device.addListener(&vdr::onDeviceKeyboard, kel::EVENT_KEYBOARD, true);
        device.addListener(&vdr::onDevicePointerMove, kel::EVENT_POINTER_MOVE, true);
        device.addListener(&vdr::onDevicePointerDown, kel::EVENT_POINTER_DOWN, true);
        device.addListener(&vdr::onDevicePointerUp, kel::EVENT_POINTER_UP, true);
        device.setFullscreen(false);
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        locale.Load();
        locale.SetLanguage("English");
        int width = kWidth, height = kHeight;
        device.updateWindowSize(width, height);
        device.width = kWidth;
        device.height = kHeight;

        globalMenus = new kel::GUI::MenuManager(&device, kWidth, kHeight);
        globalMenus->attachToDevice();
        globalMenus->SetSkinFile("store/gui/vdr.moss");
        device.globalMenuManager = globalMenus;
        kel::Timer::instance().start(kel::Timer::CLOCK_INTERFACE);
        vdr::RegisterGameControls();

        device.renderer = new kel::DirectX9SceneManager(&device);
        device.renderer->createDirect3D();
        if (!device.createWindow())
            return false;
        device.initialised = device.renderer->onApplicationInit();
        if (!device.initialised)
            return false;
        device.soundManager = new kel::OpenALSoundManager();
        platform::InjectFocus(device.window, true);
        device.processMessages();
        device.active = true;
        device.fireInitEvent();
        crt::srand(seed);
        if (!toLevel) {
            step(0);
            return screens() != nullptr;
        }
        if (screens())
            screens()->OpenCurrentLevel(true);
        step(0);
        return screens() != nullptr && level() != nullptr;
    }

    ~LevelDriver()
    {
        kel::DeviceManager& device = kel::DeviceManager::instance();
        delete vdr::ScreenManager;
        vdr::ScreenManager = nullptr;
        // The effects go while the particle kit they live in still exists (both are process-wide).
        kel::MP_Manager::instance().Clear();
        device.globalMenuManager = nullptr;
        delete globalMenus;
        delete device.soundManager;
        device.soundManager = nullptr;
        if (device.renderer) {
            device.renderer->releaseDevice();
            delete device.renderer;
            device.renderer = nullptr;
        }
        if (device.window)
            DestroyWindow(device.window);
        device.processMessages();
        if (!previousFolder.empty())
            kel::ChangeFolder(previousFolder.c_str());
    }

    // One frame of the device loop after the manual clock moved by ms.
    void step(uint32_t ms = 33)
    {
        platform::AdvanceManualClock(ms);
        kel::DeviceManager::instance().runFrame();
    }
    void steps(int count, uint32_t ms = 33)
    {
        for (int i = 0; i < count; ++i)
            step(ms);
    }

    vdr::UserMenuManager* screens() const { return vdr::ScreenManager; }
    vdr::SceneGamePlay* level() const
    {
        return screens() ? dynamic_cast<vdr::SceneGamePlay*>(screens()->currentScene) : nullptr;
    }
    vdr::GameMenu* hud() const { return level() ? level()->getGameMenu() : nullptr; }

    // A left click on a screen point in client pixels, with the move before it; one frame passes between.
    void clickPoint(int x, int y, int button = 1)
    {
        HWND window = kel::DeviceManager::instance().window;
        platform::InjectMouseMove(window, x, y);
        platform::InjectMouseButton(window, button, true, x, y);
        step();
        platform::InjectMouseButton(window, button, false, x, y);
        step();
    }

    // The middle of a control of the HUD's current menu (its nested windows included); false when it is not there.
    bool controlCentre(const char* name, int& x, int& y) const
    {
        vdr::GameMenu* menu = hud();
        kel::GUI::Container* current = menu ? menu->menus()->getCurrentMenu() : nullptr;
        kel::GUI::Control* control = vdr::FindControl(current, name);
        if (!control)
            return false;
        kel::Rect r;
        control->GetAbsoluteRect(r);
        x = static_cast<int>((r.left + r.right) / 2);
        y = static_cast<int>((r.top + r.bottom) / 2);
        return true;
    }

    bool clickControl(const char* name)
    {
        int x = 0, y = 0;
        if (!controlCentre(name, x, y))
            return false;
        clickPoint(x, y);
        return true;
    }

    // A key press or release, delivered in the next frame.
    void key(BYTE virtualKey, bool down)
    {
        platform::InjectKey(virtualKey, down);
        step();
    }

    std::string appData;

private:
    std::string previousFolder;
    kel::GUI::MenuManager* globalMenus = nullptr;
};

} // namespace level_driver
