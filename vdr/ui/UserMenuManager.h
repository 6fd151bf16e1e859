// The game's top-level screen manager: receives every device event, carries out screen requests and runs each frame's scene.
#pragma once

#include "core/DeviceManager.h"
#include "core/Listener.h"
#include "gui/Control.h"
#include "play/SceneMessage.h"

#include <cstdint>
#include <memory>

namespace kel {
namespace GUI {
class MenuManager;
}
}

namespace vdr {

class SceneGame;

enum ScreenState : int32_t {
    SCREEN_LOGOS = 0,
    SCREEN_LOADING = 1,
    SCREEN_LOADING_TO_MENU = 2,
    SCREEN_LOADED_WAIT = 3,
    SCREEN_LOADED = 4,
    SCREEN_WAITING_FOR_INPUT = 5,
    SCREEN_LOADING_FADE = 6,
    SCREEN_STARTUP_FADE_IN = 7,
    SCREEN_MAIN_MENU = 8,
    SCREEN_PLANET_MENU = 9,
    SCREEN_OPTIONS = 10,
    SCREEN_HELP_ANIMALS = 11,
    SCREEN_HELP_ACHIEVE = 12,
    SCREEN_SCENE = 13,
    SCREEN_CLOUDS_CLOSING = 14,
    SCREEN_CLOUDS_OPENING = 15,
};

enum : int32_t { kNoRequest = 14 };

// Constructing it adds it to the device manager's device-message listeners. Scenes and screens
// never change the screen themselves: they store a request, carried out at the start of the next frame.
class UserMenuManager : public kel::IListener,
                        public ISceneMessage,
                        public IScreenManager,
                        public kel::DeviceMessageListener {
public:
    // Reloads the selected profile now that the sound manager exists, so its volumes apply.
    UserMenuManager();
    ~UserMenuManager() override;

    // The loading window's per-frame step: states 3, 4, 5 and 6 (its fade over 1100 ms).
    void UpdateLoadingWindow();
    // Request step, save step, state step.
    void OnFrame();
    void OnResize(int32_t width, int32_t height);
    // Acts on releases (to the scene's onKeyDown); presses go to the scene's onKeyUp.
    void OnKey(kel::KeyEvent event);

    void onPointerMove(int32_t x, int32_t y) override;
    void onPointerUp(int32_t x, int32_t y, int32_t button) override;
    void onPointerDown(int32_t x, int32_t y, int32_t button) override;
    void onDeviceMessage(uint32_t code) override { OnDeviceMessage(code); }
    void OnDeviceMessage(uint32_t code);

    // ISceneMessage
    // Records the percent. Until the loading window draws nested frames, the first report of a load
    // carries out its pending request 0 (the loading window) as that frame would.
    void UpdateLoadingProgress(int32_t percent) override;
    void OnSceneMessage(int32_t code, int32_t param) override;
    // Cutscenes come with the story scenes; until then a request for one changes nothing.
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return screenState; }
    // IScreenManager: ignored while the clouds close (state 14); the later request of a frame wins.
    void RequestScreen(int32_t code) override;

    // Location 0 town, 1 grand farm, 2 player farm, 3 village: a new level scene, loaded, state 13.
    void StartLevel(int32_t location, bool force);
    // The profile's current level (a first profile is made when there is none) at its location.
    void OpenCurrentLevel();
    // False in the loading states 1 to 4.
    bool AcceptsPointerInput() const;

    std::unique_ptr<kel::GUI::MenuManager> menuManager;
    SceneGame* currentScene = nullptr; // owned
    int32_t screenState = SCREEN_LOGOS;
    int32_t pendingRequest = kNoRequest;
    uint32_t loadingStartTick = 0;
    int32_t cutsceneSelector = 31;
    int32_t sceneKind = 31;
    bool inputSeen = false;
    bool reopenOptions = false;
    bool lastFullscreen;
    int32_t loadingPercent = 0;
    // The location of the level last started, opened again when the player leaves it.
    int32_t levelLocation = 0;

private:
    UserMenuManager(const UserMenuManager&) = delete;
    UserMenuManager& operator=(const UserMenuManager&) = delete;

    void carryOut(int32_t request);
    void frozenFrame();
    void sceneFrame();
    void deleteScene();
    bool sceneIsLevel() const;
};

} // namespace vdr
