// Screen manager: requests and the save per request, scene replacement, level starts and cutscenes, the running
// scene's checks, the cloud transition, input routing, resize, device messages and the menu music.
#include "ui/UserMenuManager.h"

#include "core/Log.h"
#include "core/Math.h"
#include "core/Timer.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "gui/Container.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "story/SceneGameBrief.h"
#include "story/SceneMap.h"
#include "story/ScenePlanet.h"
#include "ui/CutsceneMenu.h"
#include "ui/UINotifications.h"
#include "win32/dialogs.h"

#include <cmath>
#include <functional>

namespace vdr {

namespace {

constexpr int32_t kEscape = 27;
constexpr float kPi = 3.14159265358979f;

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
    // Codes 31 to 48 shift down by 7, so 31 becomes request 24 and 48 becomes 41. The default
    // branch of carryOut then subtracts 23, which turns 24 into cutscene number 1 and 41 into 18.
    default: return code >= 31 && code <= 48 ? code - 7 : -1;
    }
}

// The levels file's scene code (0 town, 1 player farm, 2 village, 3 grand farm) as a location; a level
// without a known scene plays on the grand farm.
int32_t LocationOfScene(int32_t scene)
{
    // Indexed by the scene code: scene 1 gives location 2 and scene 3 gives location 1. A negative
    // code, as carryOut passes when no level is current, falls outside the table and gives 1.
    static const int32_t kLocations[4] = {0, 2, 3, 1};
    return scene >= 0 && scene < 4 ? kLocations[scene] : 1;
}

// The story scene of each cutscene number 1 to 18.
const int32_t kCutsceneIds[19] = {0, 8, 26, 13, 9, 10, 11, 15, 14, 16, 18, 17, 20, 21, 22, 23, 24, 25, 27};

// Levels that open on a cutscene, by level index.
struct LevelCutscene {
    // Compared with the profile's currentLevel, not with a level's name or location.
    int32_t index;
    int32_t briefId;
};
// The rows run in the same order as kCutsceneIds from entry 1 on: the third row, level 12, holds
// scene 13, as kCutsceneIds[3] does. A scene swapped in one table needs the same change in the
// other to keep them in step.
const LevelCutscene kLevelCutscenes[] = {{0, 8},   {7, 26},  {12, 13}, {15, 9},  {17, 10}, {19, 11},
                                         {20, 15}, {35, 14}, {49, 16}, {50, 18}, {65, 17}, {79, 20},
                                         {80, 21}, {87, 22}, {88, 23}, {89, 24}, {91, 25}, {92, 27}};

kel::GUI::KeyData KeyOf(const kel::KeyEvent& event)
{
    kel::GUI::KeyData key;
    key.virtualKey = event.virtualKey;
    key.modifiers = event.modifiers;
    key.character = event.character;
    return key;
}

// Set running with its last tick now, so it resumes without a jump.
void RestartClock(int clock)
{
    kel::Timer& timer = kel::Timer::instance();
    timer.clocks[clock].running = true;
    timer.clocks[clock].lastTick = timer.now();
}

// A model with no current animation counts as finished, so a cloud transition moves on instead of
// waiting for a clip that was not set.
bool ClipFinished(const kel::MOModel* model) { return !model->playing || !model->currentAnimation; }

} // namespace

UserMenuManager::UserMenuManager()
    : lastFullscreen(kel::DeviceManager::instance().fullscreen.load())
{
    // The result is just logged: a failed reload does not stop the start, and OpenCurrentLevel
    // later picks or creates a profile if none is current.
    bool loaded = ProfileManager::instance().reload();
    kel::Log::instance().info("UserMenuManager::UserMenuManager() Profile %s\n", loaded ? "reloaded" : "not reloaded");
    kel::DeviceManager& device = kel::DeviceManager::instance();
    menuManager = std::make_unique<kel::GUI::MenuManager>(&device, static_cast<int32_t>(device.width),
                                                          static_cast<int32_t>(device.height));
    logos = ParseLogoList(ReadLogoFile());
    // The hint arrow is shared by every screen and never released with a scene's resources, so it is
    // loaded while only the run's own group exists.
    if (device.renderer)
        kel::ContentManager::instance().LoadTexture2D(kNotifyArrowTexture);
}

UserMenuManager::~UserMenuManager()
{
    if (planetScene)
        planetScene->release();
    delete planetScene;
    // Cleared at once because the teardown goes on below, and code that tests planetScene must
    // find null rather than a deleted object.
    planetScene = nullptr;
    // The help screens leave the shared window set before it goes.
    DeleteStartMenuHelpers();
    menuManager.reset();
    delete presenter;
    presenter = nullptr;
    deleteScene();
}

// Works without a scene too, so callers need not test first. The pointer is cleared because
// OnFrame, the input handlers and the resize take a null currentScene to mean that there is
// nothing to run.
void UserMenuManager::deleteScene()
{
    delete currentScene;
    currentScene = nullptr;
}

// Asks the scene object for its own kind, 0 to 3 for a level. The manager's member of the same
// name, sceneKind, is a separate value that describes what is being set up.
bool UserMenuManager::sceneIsLevel() const { return currentScene && currentScene->sceneKind <= 3; }

// States 1 to 4 refuse presses and releases. Pointer moves are not held back by this test.
bool UserMenuManager::AcceptsPointerInput() const { return screenState < 1 || screenState > 4; }

void UserMenuManager::RequestScreen(int32_t code)
{
    // While the clouds close, the transition has to reach its own switch of screens, so requests
    // made in that time are dropped, not kept for later.
    if (screenState == SCREEN_CLOUDS_CLOSING)
        return;
    // There is one slot: a later request in the same frame replaces an earlier one.
    pendingRequest = code;
    // Remembered until the main menu is next opened, which then goes on to the options. The exit
    // branch of sceneFrame reads it as well, to choose the main menu over the planet menu.
    if (code == REQUEST_CREDITS)
        reopenOptions = true;
}

void UserMenuManager::OnSceneMessage(int32_t code, int32_t)
{
    int32_t request = RequestOfMessage(code);
    if (request >= 0)
        RequestScreen(request);
}

void UserMenuManager::CloseOptions() { RequestScreen(REQUEST_MAIN_MENU); }

kel::GUI::Control* UserMenuManager::GetOptionsControl(const char* name)
{
    kel::GUI::Window* window = menuManager->getWindow("options");
    return window ? window->getControl(name) : nullptr;
}

void UserMenuManager::OnHelpAchieveClosed()
{
    RequestScreen(REQUEST_PLANET_MENU);
    // The window changes right away; the screen state, the clock and the music follow when the
    // next OnFrame carries out the request.
    menuManager->switchMenu("planet_menu");
}

void UserMenuManager::OnHelpAnimalsClosed()
{
    RequestScreen(REQUEST_PLANET_MENU);
    menuManager->switchMenu("planet_menu");
}

void UserMenuManager::PlayMenuMusic()
{
    if (!menuSounds.has("menu_theme1"))
        return;
    kel::Sound* music = menuSounds["menu_theme1"];
    // Several screens ask for the music one after another, so a theme that is already playing runs
    // on instead of starting again.
    if (!music->IsPlaying())
        music->PlayLooped();
}

void UserMenuManager::StopMenuMusic()
{
    if (menuSounds.has("menu_theme1"))
        menuSounds["menu_theme1"]->Stop();
}

// Shared path for story scenes. The requested loading window is put up by frames that run inside
// load(); those frames set SCREEN_LOADING, in which OnFrame draws the menus and leaves the
// half-loaded scene alone. The factory runs after the old scene is gone, so it must not use that
// scene.
void UserMenuManager::ReplaceScene(const std::function<SceneGame*()>& make, int32_t state)
{
    RequestScreen(REQUEST_LOADING_WINDOW);
    // The old scene goes first: its resource group is popped before the new scene pushes its own.
    deleteScene();
    currentScene = make();
    currentScene->load();
    // Set after load(), because the loading window's request changes the state while loading. The
    // music is stopped here for the same reason: that request starts it.
    screenState = state;
    StopMenuMusic();
}

// The loading picture follows cutsceneSelector and sceneKind, so a caller that wants it to match
// the new scene sets both before this call.
void UserMenuManager::ReplaceByBrief(int32_t briefId, int32_t state)
{
    ReplaceScene([this, briefId] { return new SceneGameBrief(this, briefId); }, state);
}

// Location is 0 to 3. Without force, a level that has an opening cutscene starts that instead and
// the method returns; when the cutscene ends, sceneFrame calls again with force set, which keeps
// the cutscene from starting a second time.
void UserMenuManager::StartLevel(int32_t location, bool force)
{
    RequestScreen(REQUEST_LOADING_WINDOW);
    deleteScene();
    if (!force && PlayLevelCutscene(location))
        return;
    auto* scene = new SceneGamePlay(this, static_cast<uint32_t>(location));
    currentScene = scene;
    scene->load();
    // Filled in by load(), so it can be tested no earlier. A name here means the level cannot be
    // played, and the state is not moved to SCREEN_SCENE.
    if (!scene->damagedScript.empty()) {
        RefuseLevel(scene->damagedScript);
        return;
    }
    screenState = SCREEN_SCENE;
    StopMenuMusic();
    kel::Log::instance().info("UserMenuManager::StartLevel() Level scene at location %d\n", location);
}

// Returns false before changing anything, so StartLevel can carry on with the level. True means
// that a story scene is now the current scene.
bool UserMenuManager::PlayLevelCutscene(int32_t location)
{
    ProfileManager& profile = ProfileManager::instance();
    if (profile.currentLevel < 0)
        return false;
    LevelRecord* record = profile.getLevelByIndex(static_cast<uint32_t>(profile.currentLevel));
    // A level that is not open yet goes without its cutscene.
    if (!record || !(record->flags & LevelRecord::FLAG_OPEN))
        return false;
    for (const LevelCutscene& entry : kLevelCutscenes) {
        if (entry.index != profile.currentLevel)
            continue;
        cutsceneSelector = entry.briefId;
        // Keeps the location for the level that follows. For level 12 at location 2, scene 13
        // plays with sceneKind 2, and at its end sceneFrame calls StartLevel(2, true). Locations
        // stay clear of 29 and 30, which sceneFrame treats as a return to the planet menu.
        sceneKind = location;
        ReplaceByBrief(entry.briefId, SCREEN_LOADED_WAIT);
        return true;
    }
    return false;
}

void UserMenuManager::RefuseLevel(const std::string& script)
{
    // Logged before the scene is deleted: script refers to a string inside that scene and dangles
    // afterwards.
    kel::Log::instance().error("UserMenuManager::StartLevel() Level %d refused: '%s' did not load\n",
                               static_cast<int>(ProfileManager::instance().currentLevel), script.c_str());
    deleteScene();
    const std::u16string text = kel::LocaleText(kel::LocaleManager::instance(), "level_damaged");
    MessageBoxW(kel::DeviceManager::instance().window, text.c_str(), u"", MB_ICONWARNING);
    // No loading window for a scene that is not there: straight back. Without a main menu to go back to, the main
    // menu's request would open the level again.
    pendingRequest = kNoRequest;
    // Goes through returnRequest because OnFrame clears pendingRequest as soon as carryOut is
    // back. OnFrame then moves this value into the empty slot, and the next frame acts on it.
    if (levelOrigin != REQUEST_MAIN_MENU || menuManager->getWindow("main_menu"))
        returnRequest = levelOrigin;
}

void UserMenuManager::PlayCutscene(int32_t number)
{
    // Entry 0 of kCutsceneIds is a filler, so the valid numbers start at 1.
    if (number < 1 || number > 18) {
        kel::Log::instance().warning("UserMenuManager::PlayCutscene() No cutscene %d\n", number);
        return;
    }
    cutsceneSelector = kCutsceneIds[number];
    // Marks a cutscene played by itself: at its end sceneFrame returns to the planet menu, where
    // an opening cutscene would go on to its level.
    sceneKind = 29;
    ReplaceByBrief(cutsceneSelector, SCREEN_LOADED_WAIT);
}

void UserMenuManager::OpenCurrentLevel(bool force)
{
    ProfileManager& profile = ProfileManager::instance();
    // Without a remembered profile the first listed one plays; only an empty list makes a new one.
    if (!profile.current && !profile.entries.empty())
        profile.setCurrent(profile.entries.front().get());
    if (!profile.current && !profile.createProfile(u"Player"))
        kel::Log::instance().error("UserMenuManager::OpenCurrentLevel() No profile can be made\n");
    // Covers both no level chosen and an index the levels file no longer has. The named first
    // level is preferred, and index 0 stands in when that name is missing.
    if (profile.currentLevel < 0 || !profile.getLevelByIndex(static_cast<uint32_t>(profile.currentLevel))) {
        int32_t first = profile.getIndexByName("1_warm_welcome");
        profile.currentLevel = first >= 0 ? first : 0;
    }
    // The scene code is translated before the start: code 2, the village, becomes location 3.
    StartLevel(LocationOfScene(profile.getSceneType(static_cast<uint32_t>(profile.currentLevel))), force);
}

// Shows a help text once per profile. sceneFrame calls this on every frame of a help status, so
// the mark in hintShown is what keeps the text from opening again after the player closes it.
void UserMenuManager::showHelpText(const char16_t* text, uint32_t flag)
{
    ProfileManager& profile = ProfileManager::instance();
    // The sizeof bound equals the number of flags as long as hintShown is an array of one-byte
    // entries.
    if (!presenter || profile.hintsOff || flag >= sizeof(profile.hintShown) || profile.hintShown[flag])
        return;
    presenter->ShowText(text, true);
    presenter->Activate(true);
    presenter->HideCloseButton(true);
    profile.hintShown[flag] = 1;
    presenterOpen = true;
}

void UserMenuManager::showDeviceNotice()
{
    // Shown over whatever screen is up once the start is over (the menus, a scene) and nothing else is being
    // presented; until then the notice waits.
    if (!presenter || presenterOpen || screenState < SCREEN_MAIN_MENU)
        return;
    // Taken after the checks above, since taking a notice uses it up and a text that cannot be
    // shown yet would be lost.
    const std::string key = kel::DeviceManager::instance().takeNotice();
    if (key.empty())
        return;
    kel::Log::instance().warning("UserMenuManager: the player is told '%s'\n", key.c_str());
    // The dollar sign marks a text key, as in the help texts. Each byte is widened to one
    // character, which suits plain ASCII keys.
    const std::u16string text = u"$" + std::u16string(key.begin(), key.end());
    presenter->ShowText(text.c_str(), true);
    presenter->Activate(true);
    presenter->HideCloseButton(true);
    presenterOpen = true;
}

// pendingRequest still holds the request while this runs, and OnFrame clears it afterwards. A
// follow-up made here with RequestScreen is therefore lost unless a nested frame carries it out
// first; returnRequest survives.
void UserMenuManager::carryOut(int32_t request)
{
    ProfileManager& profile = ProfileManager::instance();
    switch (request) {
    case REQUEST_LOADING_WINDOW:
        PlayMenuMusic();
        screenState = SCREEN_LOADING;
        prepareSceneLoadingWindow();
        break;
    case REQUEST_MAIN_MENU:
        if (!menuManager->getWindow("main_menu")) {
            // No main menu to show: the profile's level is opened as the menu's first request would, without
            // the opening cutscene, which needs the story screens. The state leaves the fade into the menus
            // first, so the load's nested frames do not ask for the menu again.
            screenState = SCREEN_MAIN_MENU;
            OpenCurrentLevel(true);
            break;
        }
        kel::Log::instance().info("UserMenuManager::OnFrame() Main menu\n");
        screenState = SCREEN_MAIN_MENU;
        // Remembered as the screen to go back to if a level started from here is refused.
        levelOrigin = REQUEST_MAIN_MENU;
        menuManager->switchMenu("main_menu");
        PlayMenuMusic();
        if (profile.loadFailed) {
            // Cleared before the message is shown, so that one failed load is reported once.
            profile.loadFailed = 0;
            ShowLoadFailedConfirmation();
        }
        if (reopenOptions) {
            menuManager->switchMenu("options");
            reopenOptions = false;
        }
        break;
    case REQUEST_PLANET_MENU:
        levelOrigin = REQUEST_PLANET_MENU;
        RestartClock(kel::Timer::CLOCK_GAME);
        if (planetScene)
            planetScene->enterPlanetMenu();
        screenState = SCREEN_PLANET_MENU;
        menuManager->switchMenu("planet_menu");
        PlayMenuMusic();
        break;
    case REQUEST_MAP_TO_PLANET:
        levelOrigin = REQUEST_PLANET_MENU;
        RestartClock(kel::Timer::CLOCK_GAME);
        // The state changes when the clouds have done their work: cloudFrame keeps drawing the
        // scene while they close and deletes it after they have opened on the planet.
        startClouds(true);
        StopMenuMusic();
        menuManager->switchMenu("planet_menu");
        break;
    case REQUEST_TOWN_HUB:
    case REQUEST_GRAND_FARM_HUB:
    case REQUEST_PLAYER_FARM_HUB:
    case REQUEST_PLAYER_FARM_HUB_NO_WAIT: {
        int32_t id = request == REQUEST_TOWN_HUB ? 4 : request == REQUEST_GRAND_FARM_HUB ? 5 : 6;
        // The variant without a wait shares the ordinary farm hub's way back, so a refused level
        // returns through the request that waits.
        levelOrigin = request == REQUEST_PLAYER_FARM_HUB_NO_WAIT ? REQUEST_PLAYER_FARM_HUB : request;
        cutsceneSelector = -1;
        sceneKind = id;
        ReplaceByBrief(id, request == REQUEST_PLAYER_FARM_HUB_NO_WAIT ? SCREEN_LOADED : SCREEN_LOADED_WAIT);
        break;
    }
    case REQUEST_VILLAGE_HUB:
        levelOrigin = REQUEST_VILLAGE_HUB;
        // The loading picture still follows the scene set up before.
        ReplaceByBrief(7, SCREEN_LOADED_WAIT);
        cutsceneSelector = -1;
        sceneKind = 7;
        break;
    case REQUEST_LEVEL_TOWN:
    case REQUEST_LEVEL_PLAYER_FARM:
    case REQUEST_LEVEL_VILLAGE:
        // Request 9 gives location 0, 11 gives 2 and 12 gives 3, the values LocationOfScene uses
        // for the town, the player farm and the village.
        StartLevel(request - 9, false);
        break;
    case REQUEST_LEVEL_GRAND_FARM: {
        // The current level at the location of its own scene, as the other level messages are mapped.
        int32_t scene = profile.currentLevel >= 0 ? profile.getSceneType(static_cast<uint32_t>(profile.currentLevel)) : -1;
        StartLevel(LocationOfScene(scene), false);
        break;
    }
    case REQUEST_WORLD_MAP:
        levelOrigin = REQUEST_WORLD_MAP;
        // Comes before the scene is replaced: the closing state makes OnFrame draw the planet
        // side, so the new map is not shown until the clouds open.
        startClouds(false);
        deleteScene();
        currentScene = new SceneMap(this);
        currentScene->load();
        StopMenuMusic();
        break;
    case REQUEST_OPTIONS:
        RestartClock(kel::Timer::CLOCK_GAME);
        screenState = SCREEN_OPTIONS;
        menuManager->switchMenu("options");
        PlayMenuMusic();
        break;
    case REQUEST_STARTUP_LOADED:
    case REQUEST_LOADED_WAIT:
    case REQUEST_LEVEL_RESTARTED:
        // The three requests prepare the same window and differ in the state that follows it.
        screenState = request == REQUEST_STARTUP_LOADED ? SCREEN_LOADING_TO_MENU
                      : request == REQUEST_LOADED_WAIT  ? SCREEN_LOADED_WAIT
                                                        : SCREEN_LOADED;
        prepareShownLoadingWindow();
        break;
    case REQUEST_STARTUP_LOADING:
        screenState = SCREEN_STARTUP_FADE_IN;
        prepareStartupLoadingWindow();
        break;
    case REQUEST_NEW_GAME:
        profile.currentLevel = profile.getIndexByName("1_warm_welcome");
        if (profile.currentLevel < 0) {
            // A levels file without that name still starts a new game, at its first level.
            kel::Log::instance().warning("UserMenuManager::OnFrame() No level '1_warm_welcome': the first level starts\n");
            profile.currentLevel = 0;
        }
        kel::Log::instance().info("UserMenuManager::OnFrame() New game at level %d\n", profile.currentLevel);
        // Message 3 stands for request 10, the current level at its own scene's location. The
        // nested OnFrame carries it out at once; left to the outer frame, the request would be
        // cleared before anything read it.
        OnSceneMessage(3, 0);
        OnFrame();
        break;
    case REQUEST_HELP_ANIMALS:
        RestartClock(kel::Timer::CLOCK_GAME);
        ShowStartMenuHelp(false);
        screenState = SCREEN_HELP_ANIMALS;
        menuManager->switchMenu("help-animals");
        PlayMenuMusic();
        showHelpText(u"$description_25", 39);
        break;
    case REQUEST_HELP_ACHIEVE:
        RestartClock(kel::Timer::CLOCK_GAME);
        ShowStartMenuHelp(true);
        screenState = SCREEN_HELP_ACHIEVE;
        menuManager->switchMenu("help-achieve");
        PlayMenuMusic();
        showHelpText(u"$description_22", 36);
        break;
    case REQUEST_CREDITS:
        // Tells sceneFrame that the scene is not a level's opening, so its end leads to a menu and
        // not to StartLevel.
        sceneKind = 30;
        ReplaceByBrief(30, SCREEN_LOADED);
        break;
    default:
        if (request >= REQUEST_CUTSCENE_FIRST && request <= REQUEST_CUTSCENE_LAST)
            PlayCutscene(request - 23);
        break;
    }
}

// True when the screen may be drawn at a slower pace: no recent input, and either a menu or a
// level that is paused or in its options. Story scenes and the map keep the full rate.
bool UserMenuManager::screenRests() const
{
    if (kel::DeviceManager::instance().msSinceInput() < kRestAfterMs)
        return false;
    switch (screenState) {
    case SCREEN_MAIN_MENU:
    case SCREEN_OPTIONS:
    case SCREEN_HELP_ANIMALS:
    case SCREEN_HELP_ACHIEVE:
    case SCREEN_PLANET_MENU:
        return true;
    case SCREEN_SCENE: {
        if (!currentScene || !sceneIsLevel())
            return false;
        const GameStatus status = currentScene->getStatus();
        return status == GAME_STATUS_PAUSE || status == GAME_STATUS_OPTIONS;
    }
    default:
        return false;
    }
}

// One frame in fixed order: carry out the waiting request, save, clear the slot and take over a
// return request, show notices, then run the screen for the state. Loading and a new game call
// this again from inside carryOut, so members can change across that call.
void UserMenuManager::OnFrame()
{
    if (pendingRequest >= 0 && pendingRequest <= 42 && pendingRequest != kNoRequest)
        carryOut(pendingRequest);
    bool fullscreen = kel::DeviceManager::instance().fullscreen.load();
    // Each request is a save point, and so is a switch between window and full screen, which
    // arrives without a request.
    if (pendingRequest != kNoRequest || fullscreen != lastFullscreen)
        ProfileManager::instance().save();
    // Cleared before the screen runs below, so a request made by the scene during its frame waits
    // in the slot for the next one.
    pendingRequest = kNoRequest;
    lastFullscreen = fullscreen;
    if (returnRequest != kNoRequest) {
        pendingRequest = returnRequest;
        returnRequest = kNoRequest;
    }
    // Whichever save point failed (this one, the options, a level's result), the player hears of it here.
    if (int error = ProfileManager::instance().takeWriteFailureNotice())
        ShowSaveFailedNotice(error);
    showDeviceNotice();
    kel::DeviceManager::instance().restFrameMs = screenRests() ? kRestFrameMs : 0;

    // Turned off when sceneFrame has just replaced or ended the scene, so no popup is drawn over
    // that change.
    bool presenterStep = true;
    switch (screenState) {
    case SCREEN_LOGOS:
        DrawLogos();
        break;
    case SCREEN_LOADING_TO_MENU:
    case SCREEN_MAIN_MENU:
    case SCREEN_OPTIONS:
    case SCREEN_HELP_ANIMALS:
    case SCREEN_HELP_ACHIEVE:
        planetMenuFrame(true);
        break;
    case SCREEN_PLANET_MENU:
        // The planet's own help takes the place of the menus while it is showing.
        planetMenuFrame(!(planetScene && planetScene->isShowingHelp()));
        break;
    case SCREEN_LOADED_WAIT:
    case SCREEN_LOADED:
    case SCREEN_LOADING_FADE:
        if (currentScene)
            frozenFrame();
        break;
    case SCREEN_SCENE:
        if (currentScene)
            presenterStep = sceneFrame();
        break;
    case SCREEN_CLOUDS_CLOSING:
    case SCREEN_CLOUDS_OPENING:
        cloudFrame();
        break;
    default:
        menuManager->draw();
        break;
    }

    if (presenterStep && presenterOpen && presenter) {
        presenter->onDraw();
        // Follows the popup itself, so pointer input goes back to the screen once the popup has
        // hidden.
        presenterOpen = presenter->popupVisible;
    }
}

void UserMenuManager::planetMenuFrame(bool menus)
{
    if (planetScene)
        planetScene->update();
    if (menus)
        menuManager->draw();
}

// Draws the scene behind the loading window without letting it run. A story scene is paused for
// this one frame; a level keeps its own status.
void UserMenuManager::frozenFrame()
{
    GameStatus status = currentScene->getStatus();
    if (!sceneIsLevel())
        currentScene->setStatus(GAME_STATUS_PAUSE);
    currentScene->frame();
    menuManager->draw();
    // Puts back the status from before the frame, which also discards any status the frame itself
    // set.
    currentScene->setStatus(status);
}

// Runs the scene, then acts on the status it ended with. False means that the scene was ended or
// replaced after a cutscene and that the presenter should skip this frame.
bool UserMenuManager::sceneFrame()
{
    currentScene->frame();
    ProfileManager& profile = ProfileManager::instance();
    const GameStatus status = currentScene->getStatus();
    // Copied now, because the branches below may delete the scene. It is the scene's own kind;
    // sceneKind without the pointer is the manager's.
    const uint32_t kind = currentScene->sceneKind;
    switch (status) {
    case GAME_STATUS_START_GAME_AFTER_CUT_SCENE:
        if (kind == BRIEF_CUTSCENE_16 || sceneKind == 29 || sceneKind == 30) {
            // The state stays SCREEN_SCENE until the request is carried out in the next frame;
            // OnFrame's test for a null scene covers the gap.
            deleteScene();
            RequestScreen(REQUEST_PLANET_MENU);
            if (planetScene)
                planetScene->resetView();
        } else if (kind == BRIEF_OUTRO) {
            // The outro is followed by one more story scene. When that ends, the first test above
            // matches its kind and leads to the planet menu.
            cutsceneSelector = BRIEF_CUTSCENE_16;
            sceneKind = 5;
            ReplaceByBrief(BRIEF_CUTSCENE_16, SCREEN_SCENE);
        } else {
            // A level's opening cutscene has ended: the level itself now.
            StartLevel(sceneKind, true);
        }
        return false;
    case GAME_STATUS_HELP_ANIMALS:
        showHelpText(u"$description_25", 39);
        break;
    case GAME_STATUS_HELP_ACHIEVE:
        showHelpText(u"$description_22", 36);
        break;
    case GAME_STATUS_EXIT: {
        if (reopenOptions) {
            RequestScreen(REQUEST_MAIN_MENU);
        } else {
            LevelRecord* first = profile.findLevelByLid(1);
            // A player who has not finished the first level goes back to the main menu, as does
            // one for whom that level has no record.
            bool completed = first && (first->flags & LevelRecord::FLAG_COMPLETED);
            RequestScreen(completed ? REQUEST_PLANET_MENU : REQUEST_MAIN_MENU);
        }
        if (planetScene)
            planetScene->resetView();
        // Finishing level 89 leads to the outro. The loading window requested by ReplaceByBrief
        // takes the single slot, so the menu request made above gives way.
        if (currentScene->finished && profile.currentLevel == 89) {
            cutsceneSelector = BRIEF_OUTRO;
            sceneKind = 4;
            ReplaceByBrief(BRIEF_OUTRO, SCREEN_SCENE);
        } else {
            deleteScene();
        }
        break;
    }
    default:
        break;
    }
    return true;
}

void UserMenuManager::startClouds(bool toPlanet)
{
    // Counted down while the clouds open, not while they close. With frame times of 0.5 it goes
    // 1.5, 1.0, 0.5, 0 and ends after three frames.
    transitionTimer = 1.5f;
    screenState = SCREEN_CLOUDS_CLOSING;
    if (cloudsUpSound)
        cloudsUpSound->Play();
    transitionToPlanet = toPlanet;
    if (cloudModel)
        cloudModel->PlayAnimation("start");
}

void UserMenuManager::cloudFrame()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    const float dt = device.getFrameTime();
    const bool closing = screenState == SCREEN_CLOUDS_CLOSING;
    // Closing shows the side being left and opening the side being reached. Towards the planet the
    // scene is drawn first and the planet second; towards the map it is the other way round.
    if (closing ? transitionToPlanet : !transitionToPlanet) {
        if (currentScene)
            currentScene->frame();
    } else {
        planetMenuFrame(true);
    }
    if (!cloudModel)
        return;

    // Placed anew every frame: a quarter turn about x, centred in the window, larger on the tall sizes.
    kel::MatrixRotationX(cloudModel->transform, kPi / 2.0f);
    const bool large = (device.width == 1280 && device.height == 1024) || (device.width == 1920 && device.height == 1080);
    const float s = large ? 1.5f : 1.0f;
    cloudModel->scale = {s, s, s};
    // Written after the rotation, which sets the matrix anew. The depth of -150 lies inside the
    // -256 to 1024 range given to begin2D below.
    cloudModel->transform.m[12] = static_cast<float>(device.width / 2);
    cloudModel->transform.m[13] = static_cast<float>(device.height / 2);
    cloudModel->transform.m[14] = -150.0f;
    cloudModel->Update(dt);
    if (kel::WrappedMesh* wrapped = cloudModel->GetWrappedMeshAt(0)) {
        if (kel::MOMaterial* material = wrapped->material) {
            material->state[kel::MS_MATERIAL_COLOUR] = 0xffffffffu;
            material->state[kel::MS_TEXTURING] = 1;
            material->state[kel::MS_TEXTURE_STAGE0] = 1;
            material->state[kel::MS_LIT_MATERIAL_COLOURS] = 1;
        }
    }
    if (kel::Renderer* renderer = device.renderer) {
        // Geometry still queued from the screen behind is drawn first, so that it ends up under
        // the clouds.
        renderer->geometryQueue().flush();
        renderer->begin2D(static_cast<int>(device.width), static_cast<int>(device.height), -256.0f, 1024.0f);
        // Off for the cloud model and back on right after it, since later drawing shares this
        // state.
        renderer->setRenderState(kel::RS_CULL_CW, 0);
        cloudModel->Draw();
        renderer->setRenderState(kel::RS_CULL_CW, 1);
        renderer->end2D();
    }

    if (closing) {
        if (ClipFinished(cloudModel)) {
            cloudModel->PlayAnimation("finish");
            // From here on RequestScreen accepts requests again. The planet's view is reset at
            // this moment, while the clouds cover it.
            screenState = SCREEN_CLOUDS_OPENING;
            if (planetScene)
                planetScene->resetView();
            if (cloudsDownSound)
                cloudsDownSound->Play();
        }
        // Leaves before the countdown, so the opening starts with the full 1.5.
        return;
    }
    transitionTimer = std::fmin(std::fmax(transitionTimer - dt, 0.0f), 25.0f);
    // The two directions end differently: towards the map when the clip has finished, towards the
    // planet when the timer reaches 0, whatever the clip is doing.
    if (!transitionToPlanet) {
        if (ClipFinished(cloudModel))
            screenState = SCREEN_SCENE;
    } else if (std::fmin(transitionTimer, 1.0f) <= 0.0f) {
        screenState = SCREEN_PLANET_MENU;
        if (planetScene)
            planetScene->enterPlanetMenu();
        // The scene was kept for the closing half, which still drew it; the planet is on screen
        // now.
        deleteScene();
        PlayMenuMusic();
    }
}

void UserMenuManager::OnResize(int32_t width, int32_t height)
{
    // The menus are rebuilt for the new size first, so the main menu and the animal help are then
    // set up on the new windows.
    menuManager->reloadMenus(width, height);
    switch (screenState) {
    case SCREEN_MAIN_MENU:
        ActivateMainMenu();
        break;
    case SCREEN_HELP_ANIMALS:
        ResizeHelpAnimals(width, height);
        break;
    case SCREEN_SCENE:
        if (!currentScene)
            break;
        if (currentScene->sceneKind == SceneMap::kSceneId) {
            // The map's panels follow the new size only when it is built again.
            deleteScene();
            currentScene = new SceneMap(this);
            currentScene->load();
        } else {
            currentScene->onResize(width, height);
        }
        break;
    default:
        break;
    }
}

void UserMenuManager::OnKey(kel::KeyEvent event)
{
    kel::GUI::KeyData key = KeyOf(event);
    if (event.action == kel::KeyEvent::ACTION_UP) {
        inputSeen = true;
        switch (screenState) {
        case SCREEN_SCENE:
            if (currentScene)
                currentScene->onKeyDown(key);
            break;
        case SCREEN_CLOUDS_OPENING:
            // Escape cuts the opening short. It works here and not while the clouds close, when
            // keys are ignored and requests are dropped. The scene receives the key as well.
            if (key.virtualKey == kEscape)
                RequestScreen(REQUEST_PLANET_MENU);
            if (currentScene)
                currentScene->onKeyDown(key);
            break;
        case SCREEN_PLANET_MENU:
            if (key.virtualKey == kEscape) {
                // A running tour is ended before the planet menu is left, as the planet stays
                // visible behind the main menu.
                CancelPlanetTour();
                RequestScreen(REQUEST_MAIN_MENU);
            }
            if (planetScene)
                planetScene->onKeyEvent(key);
            break;
        case SCREEN_MAIN_MENU:
            menuManager->OnKeyDown(key);
            break;
        default:
            break;
        }
    } else if (event.action == kel::KeyEvent::ACTION_DOWN) {
        if (screenState == SCREEN_SCENE) {
            if (currentScene)
                currentScene->onKeyUp(key);
        } else if (screenState == SCREEN_MAIN_MENU || screenState == SCREEN_PLANET_MENU) {
            menuManager->OnKeyUp(key);
        }
    }
}

void UserMenuManager::onPointerMove(int32_t x, int32_t y)
{
    // An open popup takes the pointer for itself; nothing below it sees the move.
    if (presenterOpen && presenter) {
        presenter->onPointerMove(x, y);
        return;
    }
    if (screenState == SCREEN_SCENE) {
        if (currentScene)
            currentScene->onPointerMove(x, y);
        return;
    }
    // After a press on the planet the menus get no moves until the release, so dragging the planet
    // does not disturb the controls it passes.
    if (!planetPointerCaptured)
        menuManager->onPointerMove(x, y);
    if ((screenState == SCREEN_MAIN_MENU || screenState == SCREEN_PLANET_MENU) && planetScene)
        planetScene->onPointerMove(x, y);
}

void UserMenuManager::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    // Noted before the state is checked, so a release counts as input even on a screen that
    // refuses it.
    inputSeen = true;
    if (!AcceptsPointerInput())
        return;
    if (presenterOpen && presenter) {
        presenter->onPointerUp(x, y, button);
        // TakeClosed is asked after the popup has handled the release, since that release may be
        // the one that closes it.
        if (presenter->TakeClosed())
            presenter->Activate(false);
        return;
    }
    if (screenState == SCREEN_SCENE || screenState == SCREEN_CLOUDS_OPENING) {
        if (currentScene)
            currentScene->onPointerUp(x, y, button);
        return;
    }
    menuManager->onPointerUp(x, y, button);
    // Asked after the menus have handled the event, so a release over a control stays with the
    // menus and the planet does not react to it.
    if (screenState == SCREEN_PLANET_MENU && !menuManager->IsPointerOverGui()) {
        if (planetScene)
            planetScene->onPointerUp(x, y, button);
        planetPointerCaptured = false;
    }
}

void UserMenuManager::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    if (presenterOpen && presenter) {
        presenter->onPointerDown(x, y, button);
        return;
    }
    if (!AcceptsPointerInput())
        return;
    // A press skips to the next logo. The index stops at the size of the list, one past the last
    // logo.
    if (screenState == SCREEN_LOGOS && logoIndex < logos.size())
        ++logoIndex;
    if (screenState == SCREEN_SCENE || screenState == SCREEN_CLOUDS_OPENING) {
        if (currentScene)
            currentScene->onPointerDown(x, y, button);
        return;
    }
    menuManager->onPointerDown(x, y, button);
    if (screenState == SCREEN_PLANET_MENU && !menuManager->IsPointerOverGui()) {
        if (planetScene)
            planetScene->onPointerDown(x, y, button);
        // Holds until onPointerUp sees a release off the controls, and keeps moves away from the
        // menus until then.
        planetPointerCaptured = true;
    }
}

// Codes 1 and 4 put the game to sleep and 2 and 3 wake it. Both clocks stop on the way out, so
// time spent away does not count.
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
        // Told after the clocks are running again, so a story scene or the map wakes with current
        // times.
        if (currentScene)
            currentScene->onActivate();
    }
}

} // namespace vdr
