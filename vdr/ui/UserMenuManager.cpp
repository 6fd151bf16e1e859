// Screen manager: requests, the save per request, the loading window's states, the running scene, input routing.
#include "ui/UserMenuManager.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "gui/MenuManager.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "ui/UINotifications.h"

namespace vdr {

namespace {

// The loading window fades over this many milliseconds.
constexpr float kFadeMs = 1100.0f;

// Messages of scenes and screens and the requests they stand for; -1 for a message without one.
int32_t RequestOfMessage(int32_t code)
{
    switch (code) {
    case 0: return 9;
    case 1: return 11;
    case 2: return 12;
    case 3: return 10;
    case 10: return 5;
    case 11: return 7;
    case 12: return 8;
    case 13: return 6;
    case 16: return 21;
    case 30: return 13;
    case 49: return 42;
    default: return code >= 31 && code <= 48 ? code - 7 : -1;
    }
}

// The levels file's scene code (0 town, 1 player farm, 2 village, 3 grand farm) as a location.
int32_t LocationOfScene(int32_t scene)
{
    static const int32_t kLocations[4] = {0, 2, 3, 1};
    return scene >= 0 && scene < 4 ? kLocations[scene] : 0;
}

kel::GUI::KeyData KeyOf(const kel::KeyEvent& event)
{
    kel::GUI::KeyData key;
    key.virtualKey = event.virtualKey;
    key.modifiers = event.modifiers;
    key.character = event.character;
    return key;
}

void RestartClock(int clock)
{
    kel::Timer& timer = kel::Timer::instance();
    timer.clocks[clock].running = true;
    timer.clocks[clock].lastTick = timer.now();
}

} // namespace

UserMenuManager::UserMenuManager()
    : lastFullscreen(kel::DeviceManager::instance().fullscreen.load())
{
    bool loaded = ProfileManager::instance().reload();
    kel::Log::instance().info("UserMenuManager::UserMenuManager() Profile %s\n", loaded ? "reloaded" : "not reloaded");
    kel::DeviceManager& device = kel::DeviceManager::instance();
    menuManager = std::make_unique<kel::GUI::MenuManager>(&device, static_cast<int32_t>(device.width),
                                                          static_cast<int32_t>(device.height));
    menuManager->SetSkinFile("store/gui/vdr.moss");
    // The hint arrow is shared by every screen and never released with a scene's resources, so it is
    // loaded while only the run's own group exists.
    if (device.renderer)
        kel::ContentManager::instance().LoadTexture2D(kNotifyArrowTexture);
}

UserMenuManager::~UserMenuManager()
{
    menuManager.reset();
    deleteScene();
}

void UserMenuManager::deleteScene()
{
    delete currentScene;
    currentScene = nullptr;
}

bool UserMenuManager::sceneIsLevel() const { return currentScene && currentScene->sceneKind <= 3; }

bool UserMenuManager::AcceptsPointerInput() const { return screenState < 1 || screenState > 4; }

void UserMenuManager::RequestScreen(int32_t code)
{
    if (screenState == SCREEN_CLOUDS_CLOSING)
        return;
    pendingRequest = code;
    if (code == 42)
        reopenOptions = true;
}

void UserMenuManager::UpdateLoadingProgress(int32_t percent)
{
    loadingPercent = percent;
    if (pendingRequest == 0) {
        carryOut(0);
        ProfileManager::instance().save();
        pendingRequest = kNoRequest;
    }
}

void UserMenuManager::OnSceneMessage(int32_t code, int32_t)
{
    int32_t request = RequestOfMessage(code);
    if (request >= 0)
        RequestScreen(request);
}

void UserMenuManager::StartLevel(int32_t location, bool)
{
    RequestScreen(0);
    deleteScene();
    // No opening cutscene exists yet, so a level starts at once whatever force says.
    levelLocation = location;
    auto* scene = new SceneGamePlay(this, static_cast<uint32_t>(location));
    currentScene = scene;
    scene->load();
    screenState = SCREEN_SCENE;
    kel::Log::instance().info("UserMenuManager::StartLevel() Level scene at location %d\n", location);
}

void UserMenuManager::OpenCurrentLevel()
{
    ProfileManager& profile = ProfileManager::instance();
    // Without a remembered profile the first listed one plays; only an empty list makes a new one.
    if (!profile.current && !profile.entries.empty())
        profile.setCurrent(profile.entries.front().get());
    if (!profile.current && !profile.createProfile(u"Player"))
        kel::Log::instance().error("UserMenuManager::OpenCurrentLevel() No profile can be made\n");
    if (profile.currentLevel < 0 || !profile.getLevelByIndex(static_cast<uint32_t>(profile.currentLevel))) {
        int32_t first = profile.getIndexByName("1_warm_welcome");
        profile.currentLevel = first >= 0 ? first : 0;
    }
    StartLevel(LocationOfScene(profile.getSceneType(static_cast<uint32_t>(profile.currentLevel))), false);
}

void UserMenuManager::carryOut(int32_t request)
{
    switch (request) {
    case 0:
        screenState = SCREEN_LOADING;
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        StartLevel(request - 9, false);
        break;
    case 16:
    case 17:
    case 20:
        screenState = request == 16 ? SCREEN_LOADING_TO_MENU : request == 17 ? SCREEN_LOADED_WAIT : SCREEN_LOADED;
        loadingStartTick = kel::Timer::instance().elapsedMs();
        break;
    default:
        // Menus, hubs, the map and cutscenes come with their screens.
        break;
    }
}

void UserMenuManager::UpdateLoadingWindow()
{
    uint32_t now = kel::Timer::instance().elapsedMs();
    float t = (static_cast<float>(now) - static_cast<float>(loadingStartTick)) / kFadeMs;
    switch (screenState) {
    case SCREEN_LOADED_WAIT:
    case SCREEN_LOADED:
        inputSeen = false;
        if (screenState == SCREEN_LOADED) {
            loadingStartTick = now;
            screenState = SCREEN_LOADING_FADE;
        } else {
            screenState = SCREEN_WAITING_FOR_INPUT;
        }
        break;
    case SCREEN_WAITING_FOR_INPUT:
        if (inputSeen) {
            loadingStartTick = now;
            screenState = SCREEN_LOADING_FADE;
        }
        break;
    case SCREEN_LOADING_FADE:
        if (t >= 0.99f)
            screenState = SCREEN_SCENE;
        break;
    default:
        break;
    }
}

void UserMenuManager::OnFrame()
{
    if (screenState == SCREEN_LOGOS && !currentScene) {
        // The start menus do not exist yet: the game opens straight into the profile's level.
        OpenCurrentLevel();
    }
    if (pendingRequest >= 0 && pendingRequest <= 42 && pendingRequest != kNoRequest)
        carryOut(pendingRequest);
    bool fullscreen = kel::DeviceManager::instance().fullscreen.load();
    if (pendingRequest != kNoRequest || fullscreen != lastFullscreen)
        ProfileManager::instance().save();
    pendingRequest = kNoRequest;
    lastFullscreen = fullscreen;

    switch (screenState) {
    case SCREEN_LOADED_WAIT:
    case SCREEN_LOADED:
    case SCREEN_LOADING_FADE:
        if (currentScene)
            frozenFrame();
        break;
    case SCREEN_SCENE:
        if (currentScene)
            sceneFrame();
        break;
    default:
        menuManager->draw();
        break;
    }
}

void UserMenuManager::frozenFrame()
{
    GameStatus status = currentScene->getStatus();
    if (!sceneIsLevel())
        currentScene->setStatus(GAME_STATUS_PAUSE);
    currentScene->frame();
    menuManager->draw();
    currentScene->setStatus(status);
}

void UserMenuManager::sceneFrame()
{
    currentScene->frame();
    GameStatus status = currentScene->getStatus();
    if (status == GAME_STATUS_EXIT) {
        // Until the menus exist, leaving a level opens the profile's level again.
        deleteScene();
        RequestScreen(9 + levelLocation);
    }
}

void UserMenuManager::OnResize(int32_t width, int32_t height)
{
    menuManager->reloadMenus(width, height);
    if (screenState == SCREEN_SCENE && currentScene)
        currentScene->onResize(width, height);
}

void UserMenuManager::OnKey(kel::KeyEvent event)
{
    kel::GUI::KeyData key = KeyOf(event);
    if (event.action == kel::KeyEvent::ACTION_UP) {
        inputSeen = true;
        if (screenState == SCREEN_SCENE && currentScene)
            currentScene->onKeyDown(key);
        else if (screenState == SCREEN_CLOUDS_OPENING) {
            if (key.virtualKey == 27)
                RequestScreen(3);
            if (currentScene)
                currentScene->onKeyDown(key);
        } else if (screenState == SCREEN_MAIN_MENU) {
            menuManager->OnKeyDown(key);
        }
    } else if (event.action == kel::KeyEvent::ACTION_DOWN) {
        if (screenState == SCREEN_SCENE && currentScene)
            currentScene->onKeyUp(key);
        else if (screenState == SCREEN_MAIN_MENU || screenState == SCREEN_PLANET_MENU)
            menuManager->OnKeyUp(key);
    }
}

void UserMenuManager::onPointerMove(int32_t x, int32_t y)
{
    if (screenState == SCREEN_SCENE) {
        if (currentScene)
            currentScene->onPointerMove(x, y);
        return;
    }
    menuManager->onPointerMove(x, y);
}

void UserMenuManager::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    inputSeen = true;
    if (!AcceptsPointerInput())
        return;
    if (screenState == SCREEN_SCENE || screenState == SCREEN_CLOUDS_OPENING) {
        if (currentScene)
            currentScene->onPointerUp(x, y, button);
        return;
    }
    menuManager->onPointerUp(x, y, button);
}

void UserMenuManager::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    if (!AcceptsPointerInput())
        return;
    if (screenState == SCREEN_SCENE || screenState == SCREEN_CLOUDS_OPENING) {
        if (currentScene)
            currentScene->onPointerDown(x, y, button);
        return;
    }
    menuManager->onPointerDown(x, y, button);
}

void UserMenuManager::OnDeviceMessage(uint32_t code)
{
    kel::Timer& timer = kel::Timer::instance();
    if (code == 1 || code == 4) {
        if (currentScene)
            currentScene->onDeactivate();
        timer.stop(kel::Timer::CLOCK_GAME);
        timer.stop(kel::Timer::CLOCK_LEVEL);
    } else if (code == 2 || code == 3) {
        // A level restarts its clocks through its own status handling.
        if (!sceneIsLevel()) {
            RestartClock(kel::Timer::CLOCK_GAME);
            RestartClock(kel::Timer::CLOCK_LEVEL);
        }
        if (currentScene)
            currentScene->onActivate();
    }
}

} // namespace vdr
