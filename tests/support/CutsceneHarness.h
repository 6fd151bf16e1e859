// Cutscene test harness: the real story scene for a cutscene id on the real renderer and store content, a
// fixture profile (avatar, last open level), the manual clock at a fixed frame step (the frame rate sampled and
// the sound mixed on it), the presenter's buttons clicked and Escape pressed through the platform's event path, the lines shown and
// the log's missing names recorded, and a frame cap so a broken script fails instead of hanging. Header-only: it
// needs the game library.
#pragma once

#include "../kel/sound/SoundTestSupport.h"
#include "CutsceneLines.h"
#include "FreshState.h"
#include "HintArrow.h"
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/MPManager.h"
#include "graphics/win32/directx9/MPDeviceWrap.h"
#include "graphics/Renderer.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "gui/Container.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/GameController.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"
#include "sound/al/OpenALSoundManager.h"
#include "story/SceneGameBrief.h"
#include "ui/BriefMenu.h"
#include "ui/GameControls.h"
#include "ui/GameMenu.h"
#include "particles/kit.h"
#include "win32/crt.h"
#include "win32/display.h"
#include "win32/timing.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cutscene_harness {

// The player's look: code 0-2 a boy, 3-5 a girl as a child; adult takes the grown-up variant of the code.
struct Avatar {
    uint32_t code = 0;
    bool adult = false;
};
constexpr Avatar kChild{0, false};

struct Options {
    int32_t id = vdr::BRIEF_CUTSCENE_1;
    uint32_t frameMs = 50;
    Avatar avatar = kChild;
    // The lid of the one open level in the fixture's database (0: none).
    uint32_t lastOpenLid = 1;
    // Click "cutscene-next" whenever the page in the presenter is fully shown; with clickEveryFrame also while
    // it is still coming in (each such click shows the whole page at once).
    bool click = true;
    bool clickEveryFrame = false;
    // Press Escape before this frame, or before the first frame at which skipWhen holds, and click OK on the
    // confirmation once it has been drawn; 0 confirms the skip before the first frame.
    int skipAtFrame = -1;
    std::function<bool(const vdr::SceneGameBrief&)> skipWhen;
    int frameCap = 4000;
    unsigned seed = 1;
    // Called after every frame (the scene is alive and may be inspected or changed).
    std::function<void(vdr::SceneGameBrief&, int frame)> afterFrame;
};

using Line = cutscene_lines::Line;

struct Result {
    vdr::GameStatus status = vdr::GAME_STATUS_NONE;
    int frames = 0;                 // frames run, the one that set the final status included
    std::vector<Line> lines;        // every line the presenter was given, in order, with its speaker
    bool stageIndexFell = false;    // the stage index went down at some frame
    int32_t lastStageIndex = 0;
    int skipFrame = -1;             // the frame in which the confirmed skip reached the presenter
    int32_t stageAtSkip = -1;       // the stage index before that frame
    std::vector<std::string> problems; // log lines naming something missing: "does not exist", "Wrong joints count"
    bool ended() const { return status == vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE; }
};

class SceneOwner : public vdr::ISceneMessage {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 0; }
};

// The renderer without multisampling on any machine, so pictures are exact.
class SingleRenderer : public kel::DirectX9SceneManager {
public:
    explicit SingleRenderer(kel::DeviceManager* device) : kel::DirectX9SceneManager(device) {}

protected:
    D3DMULTISAMPLE_TYPE multiSampleTypeWanted(const D3DCAPS9&) override { return D3DMULTISAMPLE_NONE; }
};

class CutsceneHarness {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    // The window, renderer, sound, GUI and particles, with the harness's own frame and input listeners in the
    // screen manager's place. False when any of them does not come up.
    bool start()
    {
        appData = testing_support::MakeTempFolder("cutscene_harness");
        ::setenv("APPDATA", appData.c_str(), 1);
        const char* game = std::getenv("VDR_GAME_DIR");
        if (!game)
            return false;
        previousFolder = kel::GetCurrentFolder();
        kel::ChangeFolder(game);
        platform::UseManualClock(100000);
        testing_support::FreshTimer();
        platform::ResetInputState();
        platform::SetFakeDisplayModes({{1920, 1080}, {1280, 720}, {1024, 768}}, 1920, 1080);
        current() = this;
        // What the scenes cache for the whole run goes into a group of the harness's, freed with its device and
        // sound manager: a later harness would otherwise find textures and sounds of dead ones.
        kel::ContentManager::instance().PushResourceGroup("CutsceneHarness");
        pushedGroup = true;

        kel::DeviceManager& device = kel::DeviceManager::instance();
        listeners = {device.addListener(&OnFrame, kel::EVENT_FRAME, false),
                     device.addListener(&OnKeyboard, kel::EVENT_KEYBOARD, true),
                     device.addListener(&OnPointerMove, kel::EVENT_POINTER_MOVE, true),
                     device.addListener(&OnPointerDown, kel::EVENT_POINTER_DOWN, true),
                     device.addListener(&OnPointerUp, kel::EVENT_POINTER_UP, true)};
        device.setFullscreen(false);
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        locale.Load();
        locale.SetLanguage("English");
        int width = kWidth, height = kHeight;
        device.updateWindowSize(width, height);
        device.width = kWidth;
        device.height = kHeight;
        menus = new kel::GUI::MenuManager(&device, kWidth, kHeight);
        menus->attachToDevice();
        menus->SetSkinFile("store/gui/vdr.moss");
        device.globalMenuManager = menus;
        kel::Timer::instance().start(kel::Timer::CLOCK_INTERFACE);
        kel::Timer::instance().start(kel::Timer::CLOCK_GAME);
        vdr::RegisterGameControls();
        device.renderer = new SingleRenderer(&device);
        device.renderer->createDirect3D();
        if (!device.createWindow())
            return false;
        device.initialised = device.renderer->onApplicationInit();
        if (!device.initialised)
            return false;
        // The planet has drawn before any scene in the program, and it leaves z up.
        device.renderer->setUpVector({0.0f, 0.0f, 1.0f});
        // Sounds run on the loopback device, mixed as the manual clock moves, so a script that waits for a sound
        // to end sees the same frame every run; the default device plays in real time.
        if (loop.ready())
            device.soundManager = new kel::OpenALSoundManager(loop.device, loop.context, false);
        else
            device.soundManager = new kel::OpenALSoundManager();
        platform::InjectFocus(device.window, true);
        device.processMessages();
        device.active = true;
        startParticles();
        saveProfile();
        return true;
    }

    ~CutsceneHarness()
    {
        scene.reset();
        restoreProfile();
        kel::DeviceManager& device = kel::DeviceManager::instance();
        kel::MP_Manager::instance().Clear();
        particleDevice.reset();
        kel::MP_Device_WRAP::resetSegments();
        device.globalMenuManager = nullptr;
        delete menus;
        testing_support::WaitForPreloads();
        if (pushedGroup) {
            testing_support::DropHintArrow();
            kel::ContentManager::instance().PopResourceGroup();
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
        platform::SetFakeDisplayModes({}, 0, 0);
        // The device outlives the harness: a later one would otherwise run these listeners a second time.
        for (uint32_t id : listeners)
            device.removeListener(id);
        if (current() == this)
            current() = nullptr;
        if (!previousFolder.empty())
            kel::ChangeFolder(previousFolder.c_str());
    }

    // A fresh scene of the id with the options' profile, loaded; the harness owns it until the next make().
    vdr::SceneGameBrief* make(const Options& options)
    {
        scene.reset();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.avatar = options.avatar.code;
        profile.planetIcons[1] = options.avatar.adult ? 1 : 0;
        setLastOpenLid(options.lastOpenLid);
        crt::srand(options.seed);
        scene = std::make_unique<vdr::SceneGameBrief>(&owner, options.id);
        scene->load();
        // The scripts' extra advances read the measured frame rate: sampled from here on the manual clock at the
        // options' step, it is the same on every run.
        kel::DeviceManager& device = kel::DeviceManager::instance();
        device.sampleStartTick = kel::Timer::instance().elapsedMs();
        device.framesInSample = 0;
        device.fps = 1000.0f / static_cast<float>(options.frameMs ? options.frameMs : 1);
        return scene.get();
    }

    // One frame of the device loop after the manual clock, and the sound mixed on the loopback device, moved by ms.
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

    // make(), then frames until the status leaves PLAY (or the cap), clicking and skipping as the options say.
    Result run(const Options& options)
    {
        Result result;
        testing_support::LogCapture log;
        make(options);
        vdr::BriefMenu* menu = scene->briefMenu.get();
        int32_t stage = scene->stageIndex;
        std::u16string shown;
        bool skipAsked = false;
        for (int frame = 0; frame < options.frameCap; ++frame) {
            if (menu) {
                if (!skipAsked && frame == 0 && options.skipAtFrame == 0) {
                    // Before the first frame nothing is drawn yet to click on: the confirmation's OK is given
                    // to the presenter directly, as its click would.
                    menu->AskSkipCutscene();
                    kel::GUI::ControlEvent ok;
                    ok.code = kel::GUI::EVENT_CLICK;
                    menu->onControlEvent(vdr::FindControl(menu->presenterMenu()->getWindow("confirmation"),
                                                          "button-ok-confirmation"),
                                         ok);
                    skipAsked = true;
                    result.skipFrame = 0;
                    result.stageAtSkip = scene->stageIndex;
                } else if (!skipAsked && (frame == options.skipAtFrame || (options.skipWhen && options.skipWhen(*scene)))) {
                    platform::InjectKey(VK_ESCAPE, true);
                    platform::InjectKey(VK_ESCAPE, false);
                    skipAsked = true;
                } else if (skipAsked && result.skipFrame < 0 && menu->confirmationShown) {
                    // The confirmation has been drawn once: its OK is clicked, and taken in this frame.
                    clickControl(*menu, "confirmation", "button-ok-confirmation");
                    result.skipFrame = frame;
                    result.stageAtSkip = scene->stageIndex;
                }
                if (!skipAsked && options.click && menu->popupVisible && !menu->confirmationShown &&
                         (options.clickEveryFrame || pageShown(*menu)))
                    clickControl(*menu, "cutscene", "cutscene-next");
            }
            step(options.frameMs);
            result.frames = frame + 1;
            if (menu && menu->storedText != shown) {
                shown = menu->storedText;
                if (!shown.empty())
                    result.lines.push_back({speakerOf(*menu), shown});
            } else if (menu && !result.lines.empty() && menu->storedText == result.lines.back().key &&
                       menu->state == vdr::PRESENTER_IDLE && menu->currentSpeaker != vdr::SPEAKER_NONE) {
                result.lines.back().speaker = menu->currentSpeaker; // the portrait in place once the line is in
            }
            if (scene->stageIndex < stage)
                result.stageIndexFell = true;
            stage = scene->stageIndex;
            if (options.afterFrame)
                options.afterFrame(*scene, frame);
            result.status = scene->getStatus();
            if (result.status != vdr::GAME_STATUS_PLAY && result.status != vdr::GAME_STATUS_TO_OPEN)
                break;
        }
        result.lastStageIndex = scene->stageIndex;
        for (const testing_support::LogCapture::Entry& entry : log.entries())
            if (entry.message.find("does not exist") != std::string::npos ||
                entry.message.find("Wrong joints count") != std::string::npos ||
                entry.message.find("Can't load") != std::string::npos)
                result.problems.push_back(entry.message);
        return result;
    }

    // The page in the presenter is all in and no portrait or window is moving.
    static bool pageShown(const vdr::BriefMenu& menu)
    {
        return menu.popupVisible && menu.state == vdr::PRESENTER_IDLE && menu.pageLength > 0 &&
               menu.visibleChars >= static_cast<float>(menu.pageLength);
    }

    // A click in the middle of a control of the presenter's window, through the platform's event path; it
    // reaches the scene at the start of the next frame.
    bool clickControl(vdr::BriefMenu& menu, const char* window, const char* name)
    {
        kel::GUI::Control* control = vdr::FindControl(menu.presenterMenu()->getWindow(window), name);
        if (!control)
            return false;
        kel::Rect r;
        control->GetAbsoluteRect(r);
        const int x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
        HWND hwnd = kel::DeviceManager::instance().window;
        platform::InjectMouseMove(hwnd, x, y);
        platform::InjectMouseButton(hwnd, 1, true, x, y);
        platform::InjectMouseButton(hwnd, 1, false, x, y);
        return true;
    }

    std::unique_ptr<vdr::SceneGameBrief> scene;
    SceneOwner owner;

private:
    static CutsceneHarness*& current()
    {
        static CutsceneHarness* harness = nullptr;
        return harness;
    }
    static vdr::SceneGameBrief* liveScene() { return current() ? current()->scene.get() : nullptr; }

    // The screen manager's routing for a scene on screen: the frame, keys (its release is the scene's key
    // press, as the screen manager does it) and the pointer.
    static void OnFrame()
    {
        if (vdr::SceneGameBrief* s = liveScene())
            s->frame();
    }
    static void OnKeyboard(kel::KeyEvent event)
    {
        vdr::SceneGameBrief* s = liveScene();
        if (!s)
            return;
        kel::GUI::KeyData key;
        key.virtualKey = event.virtualKey;
        key.modifiers = event.modifiers;
        key.character = event.character;
        if (event.action == kel::KeyEvent::ACTION_UP)
            s->onKeyDown(key);
        else if (event.action == kel::KeyEvent::ACTION_DOWN)
            s->onKeyUp(key);
    }
    static void OnPointerMove(int32_t x, int32_t y)
    {
        if (vdr::SceneGameBrief* s = liveScene())
            s->onPointerMove(x, y);
    }
    static void OnPointerDown(int32_t x, int32_t y, int32_t button)
    {
        if (vdr::SceneGameBrief* s = liveScene())
            s->onPointerDown(x, y, button);
    }
    static void OnPointerUp(int32_t x, int32_t y, int32_t button)
    {
        if (vdr::SceneGameBrief* s = liveScene())
            s->onPointerUp(x, y, button);
    }

    static int32_t speakerOf(const vdr::BriefMenu& menu)
    {
        return menu.pendingSpeaker != vdr::SPEAKER_NONE ? menu.pendingSpeaker : menu.currentSpeaker;
    }

    // The particle device over this harness's renderer: it keeps the renderer and its device, so it goes with them.
    void startParticles()
    {
        particleDevice = std::make_unique<kel::MP_Device_WRAP>(kel::DeviceManager::instance());
        particleDevice->Create();
        kel::MP_Manager& particles = kel::MP_Manager::instance();
        // From a fresh kit, as the program's start has it: a test that made scenes without a harness may have left
        // emitters, and the kit's count of duplicates seeds the next ones.
        particles.Clear();
        particles.Initialize(1.0f, 0.1f);
        std::unique_ptr<kel::ResourceData> effects(
            kel::ContentManager::instance().FindResource("store/particles/default.ptc"));
        if (const char* bytes = effects->data())
            particles.LoadAllEmitters(bytes, static_cast<size_t>(effects->GetSize()));
        particles.RefreshAtlas();
        pkit::CloseAllFiles();
        particles.StopAll();
    }

    void saveProfile()
    {
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        savedLevels.swap(profile.levels);
        savedCached = profile.cached;
        savedAvatar = profile.avatar;
        savedAdult = profile.planetIcons[1];
        saved = true;
    }
    void restoreProfile()
    {
        if (!saved)
            return;
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.levels.swap(savedLevels);
        profile.cached = savedCached;
        profile.avatar = savedAvatar;
        profile.planetIcons[1] = savedAdult;
    }
    static void setLastOpenLid(uint32_t lid)
    {
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.levels.clear();
        profile.cached = nullptr;
        if (!lid)
            return;
        auto record = std::make_unique<vdr::LevelRecord>();
        record->lid = lid;
        record->index = 1;
        record->name = "level_under_test";
        record->flags = vdr::LevelRecord::FLAG_OPEN;
        profile.levels[record->name] = std::move(record);
    }

    std::string appData, previousFolder;
    std::vector<uint32_t> listeners;
    bool pushedGroup = false;
    sound_test::Loopback loop;
    kel::GUI::MenuManager* menus = nullptr;
    std::unique_ptr<kel::MP_Device_WRAP> particleDevice;
    bool saved = false;
    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    vdr::LevelRecord* savedCached = nullptr;
    uint32_t savedAvatar = 0;
    uint8_t savedAdult = 0;
};

} // namespace cutscene_harness
