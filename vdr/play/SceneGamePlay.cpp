// The level scene: construction, teardown, restart in place, window activation, and the profile's reports.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "play/GameClasses.h"
#include "play/SceneMessage.h"
#include "profile/Achieve.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "script/LuaClass.h"
#include "script/LuaError.h"
#include "script/LuaState.h"
#include "script/Script.h"
#include "sound/SoundManager.h"
#include "ui/GameMenu.h"
#include "world/Building.h"
#include "world/Item.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vdr {

namespace {

const char* const kResourceGroup = "SceneGamePlay";

uint32_t LevelClock() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time; }

void StopAllSounds()
{
    kel::SoundManager* sound = kel::DeviceManager::instance().soundManager;
    if (sound && sound->IsInitialized())
        sound->stopAllSounds();
}

// An owner that is null or no IScreenManager makes the cast null, and the request is dropped
// silently. Scenes built without an owner depend on that.
void Request(ISceneMessage* owner, int32_t code)
{
    if (IScreenManager* screens = dynamic_cast<IScreenManager*>(owner))
        screens->RequestScreen(code);
}

} // namespace

SceneGamePlay::SceneGamePlay(ISceneMessage* owner, uint32_t locationKind)
    : SceneGamePlay(owner, locationKind, ProfileManager::instance())
{
}

SceneGamePlay::SceneGamePlay(ISceneMessage* owner, uint32_t locationKind, ProfileManager& profile)
    : SceneGame(owner), GameTutorial(static_cast<ITutorial*>(this)), profile(&profile), withHud(true)
{
    construct(locationKind);
}

// Has neither owner nor HUD but is otherwise a full scene, so code using gameMenu has to test it
// for null.
SceneGamePlay::SceneGamePlay(ProfileManager& profile)
    : SceneGame(nullptr), GameTutorial(static_cast<ITutorial*>(this)), profile(&profile), withHud(false)
{
    construct(kLocationTown);
}

// Skips construct, so no resource group is pushed and the profile's listener stays as it was. The
// null profile marks such a scene: teardown, runLevelScript, gameStep and openTransportShop test
// for it.
SceneGamePlay::SceneGamePlay(const ScriptBridge::LuaValueList&)
    : SceneGame(nullptr), GameTutorial(static_cast<ITutorial*>(this)), profile(nullptr), withHud(false)
{
    kel::MatrixIdentity4x4(tripMatrix);
}

// The base destructor follows and releases the camera and lights, after teardown has dropped what
// depends on the resource group.
SceneGamePlay::~SceneGamePlay() { teardown(); }

// Shared by the constructors and runRestart. It needs profile and withHud set beforehand, and a
// profile that is not null, because Achieve takes it by reference.
void SceneGamePlay::construct(uint32_t locationKind)
{
    kel::MatrixIdentity4x4(tripMatrix);
    planeHeading = {0.0f, 0.0f, 0.0f, 1.0f};
    // Pushed before the HUD loads. The flag lets teardown pop the group exactly once for this
    // push.
    kel::ContentManager::instance().PushResourceGroup(kResourceGroup);
    ownsResourceGroup = true;
    sceneKind = locationKind;
    cameraProfile = profile;
    nextPickId = 3;
    marginColumns = 2;
    marginRows = 2;
    frameStopwatch.start(1.0f / 30.0f);
    tripStopwatch.start(1.0f / 30.0f);
    panEnabled = true;
    if (withHud) {
        gameMenu = new GameMenu(this, static_cast<IGameUICallback*>(this));
        gameMenu->load();
    }
    clearEntities();
    resetCombo();
    // The latest scene built on a profile receives its reports, replacing an earlier listener.
    profile->listener = this;
    resetSpawns();
    achieve.reset(new Achieve(*this, *profile));
    truckTripState = 3;
    planeTripState = 3;
    cameraLockOwner = 0;
}

void SceneGamePlay::teardown()
{
    // The bare scene of a script's "new" (the one without a profile) leaves the sounds and the
    // renderer to the live level.
    if (profile)
        StopAllSounds();
    achieve.reset();
    clearFireworks();
    clearConfetti();
    // releaseScene deletes the model too, but runs only after the resource group has been popped,
    // so it has to go here.
    delete sceneModel;
    sceneModel = nullptr;
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (renderer && profile) {
        renderer->setLights(nullptr);
        renderer->setCamera(nullptr);
    }
    // runLevelScript gave the script this scene and the profile, so its state is dropped while the
    // entities still exist.
    levelScript.reset();
    clearEntities();
    // Another scene may have become the listener since; its registration is left in place.
    if (profile && profile->listener == this)
        profile->listener = nullptr;
    delete gameMenu;
    gameMenu = nullptr;
    releaseTransports();
    releaseLoaded(true);
    // The group's shared models are still used by the instances and emitters until they are gone.
    emitters.clear();
    // The flag is cleared with the pop, so a later teardown does not pop a group that belongs to
    // someone else.
    if (ownsResourceGroup) {
        kel::ContentManager::instance().PopResourceGroup();
        ownsResourceGroup = false;
    }
}

void SceneGamePlay::resetCombo()
{
    comboValue = comboMarker = comboPeak = comboLastDrain = 0.0f;
    comboPoints = 0.0f;
    comboPaid = comboFrozen = false;
    comboLimit = 0;
    bonusAutoFill = false;
    doubleSpeedTime = 0.0f;
    bonusDropPending = false;
    wellNoticeTime = 0;
}

void SceneGamePlay::resetSpawns()
{
    moleChance = 0.3f;
    bearChance = 0.1f;
    // Counting starts at the present level clock, so time already passed does not count toward the
    // next bear check.
    lastBearCheck = LevelClock();
    moleCountBeginner = moleCountMature = moleCountVeteran = 0;
    molesSpawned = 0;
}

// The bear count is zeroed together with the creatures it counts. Pointers to buildings taken
// earlier, such as from getStorage, are dead after this.
void SceneGamePlay::clearEntities()
{
    items.clear();
    buildings.clear();
    creatures.clear();
    bearsOnField = 0;
    molesAndTargets.clear();
    dropTriggers.clear();
}

// Sets a flag and leaves the work to the next frame. runRestart deletes the HUD and the script
// state, so it must not run from a call made inside either of them.
void SceneGamePlay::restart() { restartPending = true; }

void SceneGamePlay::frame()
{
    if (restartPending) {
        // Cleared before the restart runs, so a request made during it is kept for the following
        // frame.
        restartPending = false;
        runRestart();
    }
    SceneGame::frame();
}

void SceneGamePlay::runRestart()
{
    // Both are saved first because resetScene overwrites them: sceneKind goes back to 0 and owner
    // is set from its argument.
    const uint32_t locationKind = sceneKind;
    ISceneMessage* const sceneOwner = owner;
    // The destructor's and the constructor's steps on this object: its address stays valid.
    teardown();
    resetScene(sceneOwner);
    // Assigning a fresh object resets the GameController part alone. The next two calls reset the
    // tutorial and the level's own members, and construct then builds on them as on a new scene.
    static_cast<GameController&>(*this) = GameController();
    resetTutorial();
    resetMembers();
    construct(locationKind);

    truckTripState = planeTripState = 3;
    if (gameMenu)
        gameMenu->SetTransportPathState(-2);
    Request(owner, 0);
    truckTripShown = planeTripShown = false;
    fireworkTimer = finaleFade = 0.0f;
    StopAllSounds();
    sounds.stopAll();
    sounds.sounds.clear();
    emitters.clear();
    clearEntities();
    resetCombo();
    resetSpawns();
    clear();
    clearHints();
    initHelpNotifications(*profile);
    showTutorialDialog(false);
    if (gameMenu)
        gameMenu->SetTransportPathState(-2);
    // load runs while this status is set, and resetStatus follows it, so the order of the three
    // calls matters.
    setStatus(GAME_STATUS_IN_RESTART);
    load();
    resetStatus();
    if (gameMenu) {
        gameMenu->ShowPause(false);
        gameMenu->Reset();
    }
    Request(owner, 20);
    // Done after load, so the restarted level begins without drift.
    panOffset = {0.0f, 0.0f, 0.0f};
}

void SceneGamePlay::resetTutorial()
{
    unlockAll();
    tutorialActive = true;
    step = 0;
    descriptionShowing = false;
    currentDescription = 0;
    descriptionQueue.clear();
}

// Covers members that construct does not set. A new member needs a line here or in construct, or
// its value carries over into the restarted level. profile and withHud are left alone because
// construct reads them next.
void SceneGamePlay::resetMembers()
{
    levelIndex = 0;
    globalEvents.clear();
    grassCount = 0;
    lastTargetSpawn = openTime = 0;
    hoverMole = false;
    cursorMode = 0;
    cursorModeTime = 0;
    rescuePending = false;
    rescueTime = 0;
    achievementsEarned = 0;
    shopHookCount = 0;
    transportSent = false;
    hoveredPickId = lastHoveredPickId = 0;
    gameCursorX = gameCursorY = 0;
    pointerHeld = dragCollected = false;
    truckHovered = planeHovered = false;
    truckHoverTime = planeHoverTime = 0.0f;
    focusState = 0;
    focusHiddenByPause = false;
    focusCentre[0] = focusCentre[1] = focusTargetCentre[0] = focusTargetCentre[1] = 0.0f;
    truckTripShown = planeTripShown = false;
    truckRoutePosition[0] = truckRoutePosition[1] = truckRoutePosition[2] = 0.0f;
    truckRouteTime = planeRouteTime = tripFrameSeconds = 0.0f;
    fireworkTimer = finaleFade = 0.0f;
    creatureCounter = 0;
    levelWon = false;
    truckRouteTag = planeRouteTag = nullptr;
    unlockedEntities.clear();
    awardedPieces.clear();
    achievementsShown.clear();
    noMoneyNotices = 0;
    storageFullNotices = 0;
}

// A level that is opening, pausing, paused or on the goals screen keeps its status; from any other
// one, losing the window asks for a pause.
void SceneGamePlay::onDeactivate()
{
    switch (getStatus()) {
    case GAME_STATUS_TO_OPEN:
    case GAME_STATUS_TO_PAUSE:
    case GAME_STATUS_PAUSE:
    case GAME_STATUS_GOALS_SCREEN:
        return;
    default:
        setStatus(GAME_STATUS_TO_PAUSE);
    }
}

void SceneGamePlay::onActivate() { shopHookCount = 0; }

// The base frame skips this call while the status is TO_OPEN, so transports are not stepped from
// here then.
void SceneGamePlay::postRender()
{
    stepTransports();
}

bool SceneGamePlay::isGameInputStatus() const { return GameController::isGameInputStatus(getStatus()); }

void SceneGamePlay::onControlEvent(kel::GUI::Control* control, int32_t kind)
{
    if (!control || (kind != kel::GUI::EVENT_CLICK && kind != kel::GUI::EVENT_ENTER))
        return;
    const char* name = control->get_name();
    // The triggers get 0 for a click and 1 for the pointer entering, with the control's name as
    // the value. A null name becomes an empty string.
    fire(7, kind == kel::GUI::EVENT_CLICK ? 0 : 1, kel::Variable(name ? name : ""));
}

void SceneGamePlay::exitLevel()
{
    // Fired before the status changes, so triggers still run under the level's present status. The
    // next line needs a stack that is not empty.
    fire(11, 3, kel::Variable(LevelClock() - levelStartTime));
    statusStack.back() = GAME_STATUS_EXIT;
}

void SceneGamePlay::AddBillboardQuad(const kel::Vector3f& c, const float view[16], float halfSize, VertexArray& out)
{
    // A quad adds 6 vertices of 5 floats. Growing by 134 vertices gives room for 22 quads: after
    // 21 there are 8 left, enough for one more, and after 22 just 2, so the array grows again.
    if (out.capacity - out.count < 7) {
        out.capacity += 134;
        out.data.resize(static_cast<size_t>(out.capacity) * 5);
    }
    // The first two columns of the view matrix are the camera's right and up axes in world space.
    // Spanning the quad with them turns it to face the camera.
    const kel::Vector3f right{view[0], view[4], view[8]};
    const kel::Vector3f up{view[1], view[5], view[9]};
    const float s = halfSize;
    auto put = [&](float a, float b, float u, float v) {
        float* p = &out.data[static_cast<size_t>(out.count++) * 5];
        p[0] = c.x + (a * right.x + b * up.x) * s;
        p[1] = c.y + (a * right.y + b * up.y) * s;
        p[2] = c.z + (a * right.z + b * up.z) * s;
        p[3] = u;
        p[4] = v;
    };
    // Two triangles that share the diagonal from top left to bottom right. The texture's v is 1 at
    // the bottom and 0 at the top.
    put(-1, -1, 0, 1);
    put(-1, 1, 0, 0);
    put(1, -1, 1, 1);
    put(1, -1, 1, 1);
    put(-1, 1, 0, 0);
    put(1, 1, 1, 0);
}

uint32_t SceneGamePlay::BoardIconItem(uint32_t buildingUid)
{
    // Rounding down to a multiple of 5 gives five consecutive uids one icon: 117 becomes 115 and
    // returns 314. A group without a case, such as 105-109, returns 0.
    switch (buildingUid - buildingUid % 5) {
    case 100: return 401;
    case 110: return 302;
    case 115: return 314;
    case 120: return 307;
    case 125: return 312;
    case 130: return 309;
    case 135: return 304;
    case 140: return 315;
    case 145: return 311;
    case 150: return 324;
    case 155: return 316;
    case 160: return 321;
    case 165: return 319;
    case 170: return 323;
    case 175: return 317;
    case 180: return 325;
    default: return 0;
    }
}

// Both ends of a range belong to it: 120 gives 1 and 302 gives 4. Uid 0 and those above 517 give
// 0, meaning no type.
uint32_t SceneGamePlay::EntityTypeOfUid(uint32_t uid)
{
    if (uid >= 1 && uid <= 99)
        return 3;
    if (uid >= 100 && uid <= 199)
        return 1;
    if (uid >= 200 && uid <= 299)
        return 2;
    if (uid >= 300 && uid <= 517)
        return 4;
    return 0;
}

// Locking takes the camera over whatever the owner value is. Unlocking works only for owner 0 or
// 1, so a lock held under another value stays. While locked, prepareCamera neither zooms nor
// drifts.
void SceneGamePlay::setStatusCameraLock(bool lock)
{
    if (lock) {
        cameraLocked = true;
        cameraLockOwner = 1;
    } else if (cameraLockOwner == 0 || cameraLockOwner == 1) {
        cameraLocked = false;
        cameraLockOwner = 1;
    }
}

// A positive chance is not enough: at least one of the three counts must be set too, and
// resetSpawns zeroes them.
bool SceneGamePlay::isMoleSpawnAllowed() const
{
    return moleChance > 0.0f && (moleCountBeginner != 0 || moleCountMature != 0 || moleCountVeteran != 0);
}

// The flag guards the arithmetic, so repeating a call changes nothing: a time of 8 becomes 4 and
// stays 4 until the speed is switched off.
void SceneGamePlay::setBuildingDoubleSpeed(Building& building, bool on)
{
    if (on && !building.doubleSpeed) {
        building.productionTime /= 2;
        building.doubleSpeed = true;
    } else if (!on && building.doubleSpeed) {
        building.productionTime *= 2;
        building.doubleSpeed = false;
    }
}

std::u16string SceneGamePlay::buildingHintText(const std::u16string& name, int32_t level)
{
    const std::string digits = std::to_string(level);
    // Digits and a minus sign are plain ASCII, so widening them char by char gives valid UTF-16.
    return name + u" " + std::u16string(digits.begin(), digits.end());
}

bool SceneGamePlay::runLevelScript(const std::string& scriptText)
{
    if (!profile)
        return false;
    // The level state is cleared before the script runs, so what the script sets in the profile
    // survives.
    profile->resetLevelState();
    bool ran = true;
    try {
        // Replaces the state of an earlier script. Engine globals and game classes are registered
        // before the text runs, as its top-level code may use them at once.
        levelScript.reset(new ScriptBridge::LuaState(true));
        kel::registerEngineGlobals(levelScript->handle());
        exportGameClasses(*levelScript, this, profile);
        levelScript->runText(scriptText);
    } catch (const ScriptBridge::LuaError& error) {
        // A script error is logged and makes the result false, but achievements and the start
        // event below still run.
        kel::Log::instance().error("SceneFarm::loadLevel() Level script throw exception: %s\n", error.what());
        ran = false;
    }
    if (achieve)
        achieve->init(static_cast<uint32_t>(profile->currentLevel));
    // currentLevel counts from 0, while the triggers receive it from 1: level 0 is reported as 1.
    fire(11, 0, kel::Variable(profile->currentLevel + 1));
    return ran;
}

void SceneGamePlay::gameStep()
{
    applyBonus(0);
    // A frozen level sends no tick to the triggers, while the profile and the combo below go on.
    if (!isFrozen())
        fire(0, 0, kel::Variable(0));
    if (!profile)
        return;
    // Once won, the level stays won even if a goal is later undone. The goals are read before
    // profile->update, so a change made there counts from the next step.
    levelWon = levelWon || profile->allGoalsDone;
    profile->update();
    drainCombo();
    // Limiting to 0-100 before the cast matters because a float outside the range of uint8_t
    // converts with undefined behaviour. 57.9 shows as 57 and 130 as 100.
    if (gameMenu)
        gameMenu->SetCombometerValue(static_cast<uint8_t>(std::min(std::max(std::trunc(comboValue), 0.0f), 100.0f)));
}

bool SceneGamePlay::openTransportShop(uint32_t type)
{
    // The type is checked before it is used as an index into orders. A refusal leaves the orders
    // untouched and fires nothing.
    if (!profile || (type != ProfileManager::kTruck && type != ProfileManager::kPlane) ||
        !profile->isTransportReady(type))
        return false;
    profile->orders[type].clear();
    fire(8, type == ProfileManager::kTruck ? 0 : 1, kel::Variable(0));
    return true;
}

// Takes ownership of the pointer. A building reserves four pick ids: the first one added to a new
// scene gets 3, the next 7.
void SceneGamePlay::addBuilding(Building* building)
{
    if (!building)
        return;
    building->scene = this;
    building->setPickId(true, nextPickId);
    nextPickId += 4;
    buildings.emplace_back(building);
    // Fired after the insertion, so a trigger that looks the building up already finds it.
    fire(1, building->uid, kel::Variable(1));
}

void SceneGamePlay::addItem(Item* item)
{
    if (!item)
        return;
    // Grass gets no pick id and is only counted. Other items take one id and may bring a mole;
    // trySpawnMole runs before the item is in the list, so it is given the pointer.
    if (item->itemId == static_cast<uint32_t>(kItemGrass)) {
        item->pickable = false;
        ++grassCount;
    } else {
        item->pickable = true;
        item->setPickId(true, nextPickId);
        nextPickId += 1;
        trySpawnMole(item);
    }
    items.emplace_back(item);
    // The count sent includes the new item, because it is taken after the insertion.
    fire(2, static_cast<int32_t>(item->itemId), kel::Variable(static_cast<int32_t>(items.size())));
}

// Null until a building with that uid is added. The scene keeps ownership of the result.
Building* SceneGamePlay::getStorage() const
{
    for (const std::unique_ptr<Building>& building : buildings)
        if (building->uid == kUidStorage + 1)
            return building.get();
    return nullptr;
}

kel::Rect SceneGamePlay::getFieldRect() const
{
    // The tutorial moves one y edge from -590 to -240, which cuts the depth from 800 to 450.
    // Random points from getRandomFieldPoint follow this.
    return {-400.0f, tutorialActive ? -240.0f : -590.0f, 400.0f, 210.0f};
}

kel::Vector3f SceneGamePlay::getRandomFieldPoint() const
{
    float x = 0.0f, y = 0.0f;
    RandomPointInRect(getFieldRect(), x, y);
    return {x, y, 0.0f};
}

void SceneGamePlay::drawBuildingDecals()
{
    bool queued = false;
    for (const std::unique_ptr<Building>& building : buildings)
        queued = building->drawGroundDecals() || queued;
    if (queued)
        Entity::flushQueuedShadows();
}

void SceneGamePlay::drawBuildings()
{
    // Decals lie on the ground, so they are drawn before the buildings that stand on them.
    drawBuildingDecals();
    updateBuildings(1);
}

} // namespace vdr
