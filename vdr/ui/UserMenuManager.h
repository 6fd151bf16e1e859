// The game's top-level screen manager: receives every device event, carries out screen requests and runs each frame's scene.
#pragma once

#include "core/DeviceManager.h"
#include "core/Listener.h"
#include "gui/Control.h"
#include "gui/MenuHandler.h"
#include "sound/SoundBank.h"
#include "ui/MainMenuInterfaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kel {
class MOModel;
class Sound;
class Texture;
namespace GUI {
class MenuManager;
}
}

namespace vdr {

class SceneGame;
class ScenePlanet;
class CutsceneMenu;
class MainMenuScreen;
class OptionsMenu;
class PlanetMenuScreen;
class HelpAchieve;
class HelpAnimals;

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

// The codes RequestScreen stores; 1 and codes above 42 do nothing (but still save the profile).
enum ScreenRequest : int32_t {
    REQUEST_LOADING_WINDOW = 0,
    REQUEST_NOTHING = 1,
    REQUEST_MAIN_MENU = 2,
    REQUEST_PLANET_MENU = 3,
    REQUEST_MAP_TO_PLANET = 4,
    REQUEST_TOWN_HUB = 5,
    REQUEST_GRAND_FARM_HUB = 6,
    REQUEST_PLAYER_FARM_HUB = 7,
    REQUEST_VILLAGE_HUB = 8,
    REQUEST_LEVEL_TOWN = 9,
    REQUEST_LEVEL_GRAND_FARM = 10,
    REQUEST_LEVEL_PLAYER_FARM = 11,
    REQUEST_LEVEL_VILLAGE = 12,
    REQUEST_WORLD_MAP = 13,
    REQUEST_NONE = 14,
    REQUEST_OPTIONS = 15,
    REQUEST_STARTUP_LOADED = 16,
    REQUEST_LOADED_WAIT = 17,
    REQUEST_STARTUP_LOADING = 18,
    REQUEST_NEW_GAME = 19,
    REQUEST_LEVEL_RESTARTED = 20,
    REQUEST_PLAYER_FARM_HUB_NO_WAIT = 21,
    REQUEST_HELP_ANIMALS = 22,
    REQUEST_HELP_ACHIEVE = 23,
    REQUEST_CUTSCENE_FIRST = 24, // cutscene 1; 41 is cutscene 18
    REQUEST_CUTSCENE_LAST = 41,
    REQUEST_CREDITS = 42,
};

enum : int32_t { kNoRequest = 14 };

// One logo of the start-up screen.
struct LogoRecord {
    std::string path;
    float showSeconds = 0.0f;
    float fadeSeconds = 0.0f;
    float elapsed = 0.0f;
};

// The logo list of a logo.ini text, the maker's logo appended.
std::vector<LogoRecord> ParseLogoList(const std::string& text);

// The loading picture number of request 0 for the last scene kind set up and the cutscene selector.
int32_t LoadingPictureNumber(int32_t sceneKind, int32_t cutsceneSelector, int32_t currentLevel);

// The loading window's handler: passive, the manager changes the window's controls directly.
class LoadingScreen : public kel::GUI::MenuHandler {
public:
    void onUpdate(kel::GUI::Container*) override {}
    void onControlEvent(kel::GUI::Control*, kel::GUI::ControlEvent) override {}
};

// Constructing it adds it to the device manager's device-message listeners. Scenes and screens
// never change the screen themselves: they store a request, carried out at the start of the next frame.
class UserMenuManager : public kel::IListener,
                        public IMainMenu,
                        public IHelpAchieveController,
                        public IHelpAnimalsController,
                        public kel::DeviceMessageListener {
public:
    // Reloads the selected profile now that the sound manager exists, so its volumes apply.
    UserMenuManager();
    ~UserMenuManager() override;

    virtual void CloseOptions();

    // The loading window's per-frame step (states 2 to 7; its fades last 1100 ms).
    void UpdateLoadingWindow();
    // Request step, save step, state step, presenter step.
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
    // Sets the loading window's bar and renders one nested frame, then pumps the window's messages.
    void UpdateLoadingProgress(int32_t percent) override;
    void OnSceneMessage(int32_t code, int32_t param) override;
    // Numbers 1 to 18; another number is logged and changes nothing.
    void PlayCutscene(int32_t number) override;
    int32_t GetState() override { return screenState; }
    // IScreenManager: ignored while the clouds close (state 14); the later request of a frame wins.
    void RequestScreen(int32_t code) override;
    // IOptionsController
    void OnOptionsCancel() override { CloseOptions(); }
    void OnOptionsAccept() override { CloseOptions(); }
    kel::GUI::Control* GetOptionsControl(const char* name) override;
    void OnHelpAchieveClosed() override;
    void OnHelpAnimalsClosed() override;

    // Location 0 town, 1 grand farm, 2 player farm, 3 village: the opening cutscene first unless forced,
    // else a new level scene, loaded, state 13.
    void StartLevel(int32_t location, bool force);
    // True when the current level has an opening cutscene, which is then set up (state 3).
    bool PlayLevelCutscene(int32_t location);
    // The profile's current level (a first profile is made when there is none) at its location; force skips
    // its opening cutscene. What the main menu request does while the store has no main menu.
    void OpenCurrentLevel(bool force = true);
    // False in the loading states 1 to 4.
    bool AcceptsPointerInput() const;
    void PlayMenuMusic();
    void StopMenuMusic();

    // Start-up: the logo screen's state step, and what follows the last logo.
    void DrawLogos();
    void DrawLogoImage(kel::Texture* texture, int32_t alpha);
    void OnLogosFinished();
    // The start-up loading of the menus (state 1, once): sounds, clouds, benchmark, preloads, screens.
    void LoadMenuResources();
    void RunHardwareBenchmark();
    void PreloadModels();
    void PreloadEffects();
    // Loads entries of the two preload lists ahead, while the logos show, for about `budgetMs` of this frame;
    // true once both are done. The lists later skip what was loaded ahead.
    bool LoadAhead(uint32_t budgetMs);
    // Whether this start runs the hardware benchmark (every fifth one), which shows the loading window.
    bool BenchmarkDue() const;
    // The start-menu screens and their windows, in order: main menu, planet menu, options, achievements list,
    // animal encyclopedia, presenter; then the confirmation window.
    void LoadStartMenuScreens();
    static void OnBenchmarkProgress();

    // Scene replacement: request 0, the old scene deleted, the new one made and loaded, the state set.
    void ReplaceScene(const std::function<SceneGame*()>& make, int32_t state);
    void ReplaceByBrief(int32_t briefId, int32_t state);

    std::unique_ptr<kel::GUI::MenuManager> menuManager;
    SceneGame* currentScene = nullptr; // owned
    std::vector<LogoRecord> logos;
    uint32_t logoIndex = 0;
    int32_t screenState = SCREEN_LOGOS;
    ScenePlanet* planetScene = nullptr; // owned
    int32_t pendingRequest = kNoRequest;
    kel::SoundBank menuSounds;
    kel::MOModel* cloudModel = nullptr; // the content manager's
    float transitionTimer = 0.0f;
    bool transitionToPlanet = false;
    int32_t backgroundGrey = 0;
    uint64_t loadingStartTick = 0;
    int32_t cutsceneSelector = 31;
    int32_t sceneKind = 31;
    // The start screen the player was last on (main menu, planet menu, world map or a hub): where a refused level
    // returns.
    int32_t levelOrigin = REQUEST_MAIN_MENU;
    // A request to carry out in the next frame (kNoRequest: none).
    int32_t returnRequest = kNoRequest;
    kel::Sound* cloudsUpSound = nullptr;
    kel::Sound* cloudsDownSound = nullptr;
    bool inputSeen = false;
    bool reopenOptions = false;
    // Handlers of the start-menu windows, owned by their windows.
    MainMenuScreen* mainMenuScreen = nullptr;
    OptionsMenu* optionsMenu = nullptr;
    PlanetMenuScreen* planetMenuScreen = nullptr;
    CutsceneMenu* presenter = nullptr; // owned
    HelpAchieve* helpAchieve = nullptr; // owned
    HelpAnimals* helpAnimals = nullptr; // owned
    bool presenterOpen = false;
    bool planetPointerCaptured = false;
    bool lastFullscreen;
    // Frames of each GPU benchmark pass; tests shorten it. 0 keeps the renderer's own.
    int32_t benchmarkFrames = 0;
    // How long a menu waits for input before it rests, and the milliseconds between its frames then.
    static constexpr uint32_t kRestAfterMs = 1000;
    static constexpr uint32_t kRestFrameMs = 166;
    // Milliseconds of each logo frame given to loading the menus ahead; 0 loads nothing ahead.
    uint32_t loadAheadMs = 10;
    // Entries of the model and the effect list loaded ahead.
    size_t modelsAhead = 0;
    size_t effectsAhead = 0;
    // When the last progress report drew its frame (the Timer's milliseconds).
    uint32_t lastProgressFrameMs = 0;
    // The start-up loading window faded in (a start with the benchmark); else the menus follow the logos.
    bool startupWindowShown = true;
    // The menus load behind the last logo with no window to show their progress: reports draw no frames.
    bool loadingUnseen = false;

private:
    UserMenuManager(const UserMenuManager&) = delete;
    UserMenuManager& operator=(const UserMenuManager&) = delete;

    void carryOut(int32_t request);
    void frozenFrame();
    // State 13: the scene's frame, then the checks of its status; false when status 37 was handled.
    bool sceneFrame();
    void deleteScene();
    bool sceneIsLevel() const;
    // A menu the player has not touched for kRestAfterMs, or a paused level: it is drawn kRestFrameMs apart (six
    // frames a second), which a still picture does not show and the planet turning behind the menu bears. A frame
    // of the menu costs about 70 ms of processor time on a software rasteriser.
    bool screenRests() const;
    void showHelpText(const char16_t* text, uint32_t flag);
    // A notice the device manager keeps for the game (the window that does not fit the screen), in the presenter.
    void showDeviceNotice();
    void startClouds(bool toPlanet);
    void cloudFrame();
    void planetMenuFrame(bool menus);
    // The loading window's preparation by the requests 0 (a scene load), 16, 17, 20 (shown) and 18 (start-up).
    void prepareSceneLoadingWindow();
    void prepareShownLoadingWindow();
    void prepareStartupLoadingWindow();
    void setLoadingPicture(int32_t number);
    // A control of "loading_window", looked up each time; null when the window or the control is missing.
    kel::GUI::Control* loadingControl(const char* name) const;
    void setLoadingOpacity(const char* name, float opacity);
    static std::string ReadLogoFile();
    // Loads the list's entries from `from` on, reporting its progress marks; the marks before `from` too.
    void RunPreloadList(const char* const* names, size_t count, size_t from = 0);
    void LoadPreloadEntry(const char* name);

    // What the manager asks of the start-menu screens (their files join them here).
    void ShowLoadFailedConfirmation();
    // Tells the player, once per cause, that the progress could not be saved; the game keeps saving.
    void ShowSaveFailedNotice(int error);
    // A level whose script did not load: the scene goes, the player is told, and the next frame returns to the
    // start screen the level was started from.
    void RefuseLevel(const std::string& script);
    void ActivateMainMenu();
    void CancelPlanetTour();
    void ShowStartMenuHelp(bool achievements);
    void ResizeHelpAnimals(int32_t width, int32_t height);
    void DeleteStartMenuHelpers();
};

} // namespace vdr
