// Level test driver for the game's test suites: the game's own start-up listeners over a 1280 x 720 offscreen
// window, a fresh profile in a temporary per-user folder, a manual clock stepped by hand, a seeded rand, and
// clicks and keys injected through the platform layer's real event path. Header-only: it needs the game library.
#pragma once

#include "../kel/sound/SoundTestSupport.h"
#include "FreshState.h"
#include "HintArrow.h"
#include "LogCapture.h"
#include "app/GameMain.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/MPManager.h"
#include "graphics/Renderer.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "gui/Container.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "sound/al/OpenALSoundManager.h"
#include "ui/GameControls.h"
#include "ui/GameMenu.h"
#include "ui/UINotifications.h"
#include "ui/UserMenuManager.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"
#include "world/Building.h"
#include "world/Item.h"
#include "world/Mole.h"
#include "world/ProductionTable.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace level_driver {

// The renderer with set multisampling on any machine, so that pictures do not depend on its rasteriser.
class PinnedRenderer : public kel::DirectX9SceneManager {
public:
    PinnedRenderer(kel::DeviceManager* device, D3DMULTISAMPLE_TYPE type) : kel::DirectX9SceneManager(device), type(type)
    {
    }

protected:
    D3DMULTISAMPLE_TYPE multiSampleTypeWanted(const D3DCAPS9&) override { return type; }

private:
    D3DMULTISAMPLE_TYPE type;
};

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
        if (const char* before = std::getenv("APPDATA"))
            previousAppData = before;
        appData = testing_support::MakeTempFolder("level_driver");
        ::setenv("APPDATA", appData.c_str(), 1);
        const char* game = std::getenv("VDR_GAME_DIR");
        if (!game)
            return false;
        previousFolder = kel::GetCurrentFolder();
        kel::ChangeFolder(game);
        if (prepareUserFolder)
            prepareUserFolder(appData + "\\Quendrel\\Orvent\\Vendrilla");
        // The game makes its profile manager over this folder at its first use, as in a new process.
        vdr::ProfileManager::releaseInstance();
        platform::UseManualClock(clockStartMs);
        testing_support::FreshTimer();
        platform::ResetInputState();
        // What the game caches for the whole run goes into a group of the driver's, freed with the driver's
        // device and sound manager: a later driver would otherwise find textures and sounds of dead ones.
        kel::ContentManager::instance().PushResourceGroup(kContentGroup);
        pushedGroup = true;

        kel::DeviceManager& device = kel::DeviceManager::instance();
        listeners = {device.addListener(&vdr::onDeviceInit, kel::EVENT_APPLICATION_INIT, false),
                     device.addListener(&vdr::onDeviceFrame, kel::EVENT_FRAME, false),
                     device.addListener(&vdr::onDeviceResize, kel::EVENT_RESIZE, true),
                     device.addListener(&vdr::onDeviceKeyboard, kel::EVENT_KEYBOARD, true),
                     device.addListener(&vdr::onDevicePointerMove, kel::EVENT_POINTER_MOVE, true),
                     device.addListener(&vdr::onDevicePointerDown, kel::EVENT_POINTER_DOWN, true),
                     device.addListener(&vdr::onDevicePointerUp, kel::EVENT_POINTER_UP, true)};
        device.setFullscreen(false);
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        locale.Load();
        locale.SetLanguage("English");
        int width = screenWidth, height = screenHeight;
        device.updateWindowSize(width, height);
        device.width = static_cast<uint32_t>(screenWidth);
        device.height = static_cast<uint32_t>(screenHeight);

        globalMenus = new kel::GUI::MenuManager(&device, screenWidth, screenHeight);
        globalMenus->attachToDevice();
        globalMenus->SetSkinFile("store/gui/vdr.moss");
        device.globalMenuManager = globalMenus;
        kel::Timer::instance().start(kel::Timer::CLOCK_INTERFACE);
        vdr::RegisterGameControls();

        device.renderer = new PinnedRenderer(&device, multiSampling ? D3DMULTISAMPLE_4_SAMPLES : D3DMULTISAMPLE_NONE);
        device.renderer->createDirect3D();
        if (!device.createWindow())
            return false;
        device.initialised = device.renderer->onApplicationInit();
        if (!device.initialised)
            return false;
        // Sounds run on the loopback device, mixed as the manual clock moves: the game waits for some sounds to
        // end, and the default device plays them in real time, so a busy machine would see them end frames sooner.
        if (loop.ready())
            device.soundManager = new kel::OpenALSoundManager(loop.device, loop.context, false);
        else
            device.soundManager = new kel::OpenALSoundManager();
        platform::InjectFocus(device.window, true);
        device.processMessages();
        device.active = true;
        // The game's start makes its particles from a fresh kit, as the program's first start has it: a test that
        // made scenes without a driver may have left emitters, and the kit's count of duplicates seeds the next ones.
        kel::MP_Manager::instance().Clear();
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
        testing_support::WaitForPreloads();
        if (pushedGroup) {
            // The hint arrow outlives every group by design; the driver's goes with the driver's device.
            testing_support::DropHintArrow();
            kel::ContentManager::instance().PopResourceGroup();
            // A later driver may start from another game folder: its scripts are read from there.
            kel::ContentManager::instance().releaseRawData();
        }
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
        // The device outlives the driver: a later one would otherwise run the game's listeners twice a frame.
        for (uint32_t id : listeners)
            device.removeListener(id);
        if (!previousFolder.empty())
            kel::ChangeFolder(previousFolder.c_str());
        // The profile manager over the driver's folder goes; a later test makes its own over the folder before.
        vdr::ProfileManager::releaseInstance();
        if (!previousAppData.empty())
            ::setenv("APPDATA", previousAppData.c_str(), 1);
    }

    // One frame of the device loop after the manual clock moved by ms (frameMs when not given).
    void step(uint32_t ms)
    {
        platform::AdvanceManualClock(ms);
        kel::DeviceManager& device = kel::DeviceManager::instance();
        if (loop.ready() && device.soundManager) {
            loop.advance(ms);
            device.soundManager->UpdateSounds();
        }
        device.runFrame();
    }
    void step() { step(frameMs); }
    void steps(int count, uint32_t ms)
    {
        for (int i = 0; i < count; ++i)
            step(ms);
    }
    void steps(int count) { steps(count, frameMs); }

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

    // Delivers the injected events without running a frame, so a test can look between them.
    void deliver() { kel::DeviceManager::instance().processMessages(); }

    // The code the program ends with when a click on (x, y) ends it, as its main loop would go on running frames. The
    // press comes in this process; the release, and the frames after it, in a copy forked here, so that this test
    // lives on to report. -1 when the copy does not end by itself within `frames` frames (or within a minute).
    int exitCodeAfterClick(int x, int y, int frames = 30)
    {
        HWND window = kel::DeviceManager::instance().window;
        platform::InjectMouseMove(window, x, y);
        platform::InjectMouseButton(window, 1, true, x, y);
        step();
        std::fflush(nullptr);
        const pid_t copy = ::fork();
        if (copy == 0) {
            platform::InjectMouseButton(window, 1, false, x, y);
            deliver();
            steps(frames);
            std::_Exit(kStillRunning);
        }
        if (copy < 0)
            return -1;
        int status = 0;
        for (int waited = 0; waited < 600; ++waited) {
            const pid_t done = ::waitpid(copy, &status, WNOHANG);
            if (done == copy)
                return WIFEXITED(status) && WEXITSTATUS(status) != kStillRunning ? WEXITSTATUS(status) : -1;
            if (done < 0)
                return -1;
            ::usleep(100000);
        }
        ::kill(copy, SIGKILL);
        ::waitpid(copy, &status, 0);
        return -1;
    }

    // Opens the level of that index as the start-up does, with rand seeded first; false when no level came up.
    bool openLevel(int32_t index, unsigned seed)
    {
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        // Choosing a profile sets its level, so the profile comes first.
        if (!profile.current && !profile.entries.empty())
            profile.setCurrent(profile.entries.front().get());
        if (!profile.current && !profile.createProfile(u"Player"))
            return false;
        profile.currentLevel = index;
        crt::srand(seed);
        screens()->OpenCurrentLevel();
        return level() != nullptr && profile.currentLevel == index;
    }

    // The window pixel a world point shows at through the level's camera; false when it lies off the window.
    bool screenPoint(const kel::Vector3f& world, int& x, int& y) const
    {
        kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
        vdr::SceneGamePlay* scene = level();
        if (!renderer || !scene || !scene->camera)
            return false;
        renderer->applyCamera(scene->camera);
        kel::Matrix4f identity;
        kel::MatrixIdentity4x4(identity);
        kel::Vector3f screen{0.0f, 0.0f, 0.0f};
        renderer->project(&world, &screen, &identity, nullptr, nullptr);
        x = static_cast<int>(std::lround(screen.x));
        y = static_cast<int>(std::lround(screen.y));
        return screen.z > 0.0f && screen.z < 1.0f && x >= 0 && x < screenWidth && y >= 0 && y < screenHeight;
    }

    // The pointer to (x, y) and one frame, so that the frame picks under it; false when the HUD holds it there.
    bool hover(int x, int y)
    {
        platform::InjectMouseMove(kel::DeviceManager::instance().window, x, y);
        step();
        return level() && level()->cursorX == x && level()->cursorY == y;
    }

    // A click on what the last frame picked under (x, y): press and release delivered in one more frame.
    void clickHere(int x, int y)
    {
        HWND window = kel::DeviceManager::instance().window;
        platform::InjectMouseButton(window, 1, true, x, y);
        platform::InjectMouseButton(window, 1, false, x, y);
        step();
    }

    // Hover, then click, a world point; false (and no click) when it is off the window or under the HUD.
    bool clickWorld(const kel::Vector3f& world)
    {
        int x = 0, y = 0;
        if (!screenPoint(world, x, y) || !hover(x, y))
            return false;
        clickHere(x, y);
        return true;
    }

    // A product the player can take now: lying still, offered and held by no mole.
    static bool IsCollectable(const vdr::Item& item)
    {
        return item.pickable && !item.held && !item.holder && item.state == vdr::Item::kLying &&
               item.itemId != static_cast<uint32_t>(vdr::kItemGrass) && !item.isDead();
    }

    // What the scripted player does in one turn of play: strike a mole that is up, else collect the first product it
    // can reach, else plant grass when the field has none and water is left, else start the dry well, else let a
    // frame pass. A help description over the level is clicked away first. Returns what it did.
    std::string playTurn()
    {
        vdr::SceneGamePlay* scene = level();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        // A help description over the level: its presenter's next control, until it goes.
        if (scene->descriptionShowing || scene->getStatus() == vdr::GAME_STATUS_TUTORIAL_DIALOG) {
            kel::GUI::Window* cutscene = hud() ? hud()->presenterMenu()->getWindow("cutscene") : nullptr;
            kel::GUI::Control* next = cutscene ? vdr::FindControl(cutscene, "cutscene-next") : nullptr;
            if (!next) {
                step();
                return "description";
            }
            kel::Rect r;
            next->GetAbsoluteRect(r);
            const int x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
            hover(x, y);
            clickHere(x, y);
            return "description next";
        }
        if (scene->getStatus() != vdr::GAME_STATUS_PLAY) {
            step();
            return "status " + std::to_string(scene->getStatus());
        }
        // A mole up on the field is struck first: the hammer rises over it and strikes with the click.
        for (const std::unique_ptr<vdr::Entity>& entry : scene->molesAndTargets) {
            if (entry->type != vdr::kEntityMole || entry->isDead() ||
                !static_cast<const vdr::Mole&>(*entry).isVulnerable())
                continue;
            int x = 0, y = 0;
            if (!screenPoint(entry->getPosition(), x, y))
                continue;
            // A move of one pixel each turn, so that the pointer moves while the mole stands.
            x += static_cast<int>(moleNudge++ % 2);
            if (!hover(x, y) || !scene->hoverMole)
                return "mole wait";
            if (scene->cursorMode == 2)
                return "hammer striking";
            const int32_t mode = scene->cursorMode;
            clickHere(x, y);
            hammerModes.push_back(mode);
            hammerModes.push_back(scene->cursorMode);
            return "strike " + std::to_string(mode) + "->" + std::to_string(scene->cursorMode);
        }
        for (const std::unique_ptr<vdr::Item>& item : scene->items) {
            if (!IsCollectable(*item) || unreachable.count(item->pickId))
                continue;
            const uint32_t uid = item->itemId;
            const uint32_t before = profile.getStock(uid);
            const uint32_t pickId = item->pickId;
            if (clickWorld(item->getPosition()))
                return "collect " + std::to_string(uid) + " " + std::to_string(before) + "->" +
                       std::to_string(profile.getStock(uid));
            unreachable.insert(pickId);
            return "unreachable " + std::to_string(uid);
        }
        const uint32_t water = profile.getStock(vdr::ProfileManager::kWater);
        if (scene->grassCount == 0 && water > 0) {
            for (size_t i = 0; i < kGrassSpots.size(); ++i) {
                const size_t spot = (grassSpot + i) % kGrassSpots.size();
                const int32_t grassBefore = scene->grassCount;
                if (clickWorld(kGrassSpots[spot]) && scene->grassCount > grassBefore) {
                    grassSpot = spot;
                    return "grass " + std::to_string(spot);
                }
            }
            return "no grass spot";
        }
        if (water == 0 && scene->grassCount == 0) {
            for (const std::unique_ptr<vdr::Building>& building : scene->buildings)
                if (building->uid == 101 && !building->producing) {
                    clickWorld(building->getPosition());
                    return "well";
                }
        }
        step();
        return "wait";
    }

    std::string appData;
    // Called with the per-user folder, spelt as the game spells it, from the game's folder and before the game
    // first looks into it: files a test plants there.
    std::function<void(const std::string&)> prepareUserFolder;
    // The window's size, set before start().
    int screenWidth = kWidth;
    int screenHeight = kHeight;
    // Four samples, as the pictures are drawn, set before start(). Off: long plays that check no pictures draw
    // their frames in a quarter of the samples.
    bool multiSampling = true;
    // The clock's move of a frame; up to 50 ms the world sees all of it.
    uint32_t frameMs = 33;
    // The hammer's mode before and after each strike of playTurn, in pairs.
    std::vector<int32_t> hammerModes;

private:
    static constexpr int kStillRunning = 250;
    static constexpr const char* kContentGroup = "LevelDriver";
    // Ground points of the field the scripted player plants on, the first that works tried first.
    const std::vector<kel::Vector3f> kGrassSpots{{0.0f, -200.0f, 0.0f}, {-200.0f, -300.0f, 0.0f},
                                                 {200.0f, -300.0f, 0.0f}, {0.0f, -450.0f, 0.0f}};
    size_t grassSpot = 0;
    uint32_t moleNudge = 0;
    std::set<uint32_t> unreachable; // pick ids
    std::string previousFolder, previousAppData;
    std::vector<uint32_t> listeners;
    bool pushedGroup = false;
    kel::GUI::MenuManager* globalMenus = nullptr;
    // The sound manager made on it is deleted in the destructor's body, before the device closes.
    sound_test::Loopback loop;
};

} // namespace level_driver
