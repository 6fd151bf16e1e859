// The level scene: one object per level attempt, built for a location, framed, restarted in place and torn down.
#pragma once

#include "core/Math.h"
#include "core/Timer.h"
#include "play/GameHandler.h"
#include "play/GameTutorial.h"
#include "play/GameUICallback.h"
#include "play/SceneGame.h"
#include "play/Tutorial.h"
#include "profile/GameTriggers.h"
#include "script/LuaValue.h"
#include "win32/windows_ui.h"
#include "world/Creature.h" // the creature list owns its creatures

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kel {
namespace GUI {
class Container;
}
class MOMaterial;
class MOTag;
class Sound;
}

namespace ScriptBridge {
class LuaSlot;
class LuaState;
}

namespace vdr {

class Achieve;
class Building;
class Entity;
class GameMenu;
class Hint;
class ISceneMessage;
class Item;
class Mole;
class Shooting;
class ProfileManager;

// The location kinds of a level.
enum LocationKind : uint32_t { kLocationTown = 0, kLocationGrandFarm = 1, kLocationPlayerFarm = 2, kLocationVillage = 3 };

// A drop of creatures that the level script schedules: `count` of `kind` at `time` ms of level time.
struct DropTrigger {
    uint32_t time = 0;
    int32_t kind = 0;
    uint32_t count = 0;
    bool done = false;
};

class SceneGamePlay : public SceneGame,
                      public IGameHandler,
                      public GameTutorial,
                      public ITutorial,
                      public IGameUICallback {
public:
    // The screen manager's level: owner is its back channel, locationKind 0-3. Builds the HUD and
    // the achievements, pushes the resource group "SceneGamePlay" and listens to the game's profile
    // until destroyed; loads nothing else.
    SceneGamePlay(ISceneMessage* owner, uint32_t locationKind);
    // The same over a profile of the caller's (tests).
    SceneGamePlay(ISceneMessage* owner, uint32_t locationKind, ProfileManager& profile);
    // A scene of the town over the given profile, with no owner and no HUD.
    explicit SceneGamePlay(ProfileManager& profile);
    // A bare scene made by Lua's "new": no profile, no achievements, listens to nobody.
    explicit SceneGamePlay(const ScriptBridge::LuaValueList& arguments);
    // Deletes the entities, instances and emitters before the resource group is popped.
    ~SceneGamePlay() override;

    // Loads the location, the level script, the camera views and the sounds, reporting its progress to
    // the owner; ends in TO_OPEN with the level's start event fired.
    void load() override;
    // A restart asked for by the previous frame runs first, then the SceneGame frame.
    void frame() override;
    // Asks for the level to be rebuilt at the start of the next frame; the current step goes on.
    void restart();
    // Whether a restart waits for the next frame.
    bool isRestartPending() const { return restartPending; }
    // Deletes every entity of the level and empties the entity containers.
    void clearEntities();
    // Pauses (TO_PAUSE) unless the level is opening, pausing, paused or on its goals screen.
    void onDeactivate() override;
    void onActivate() override;
    // The HUD takes the pointer first; what it does not take goes to the world.
    void onPointerMove(int32_t x, int32_t y) override;
    void onPointerUp(int32_t x, int32_t y, int32_t button) override;
    void onPointerDown(int32_t x, int32_t y, int32_t button) override;
    // The HUD, the boards and (while a tutorial runs) its steps follow the new size.
    void onResize(int32_t width, int32_t height) override;
    // A key's release: Escape by the status table (then the status step at once), F1 the developer's cheats.
    void onKeyDown(kel::GUI::KeyData key) override;
    // A key's press does nothing.
    void onKeyUp(kel::GUI::KeyData) override {}
    // The trip state machines and views after the drawn world (the HUD is drawn by update).
    void postRender() override;
    // Once per frame before the world is drawn: the game-status step (SceneGamePlayFrame.cpp).
    void process() override;
    // The action of the current status, then the level's rules of every frame.
    void updateGame() override;
    // Starts the location's ambient loops and the music once, then opens the goals (GOALS_SCREEN).
    void startLevelAmbience();
    // ---- the status step's own operations (SceneGamePlayStatus.cpp) ----
    // The win, only in PLAY: TO_FINISH, the level time, its medal with a 1000 ms margin, events 11/2 and 16.
    void finishLevel();
    // The stuck player's gift, 7000 ms of level clock after no money, grass, water or goods were found.
    void updateRescue();
    // Whether the pointer is over a living mole that can still be hit.
    bool isHoveringMole() const;
    // PLAY only: the hammer follows hoverMole, and a strike recovers after 100 ms of game clock.
    void updateHammerCursor();
    // Shows the focus circle shrinking from five window widths onto (x, y), then pulsing around size.
    void startFocusCircle(float x, float y, float size, uint32_t durationMs);
    // One frame of the focus circle's phases on the real-time clock.
    void stepFocusCircle();
    // The level's world for one frame (SceneGamePlayWorld.cpp): dt from frameStopwatch (0 to 0.05 s); the
    // decorations, the location model, the sweep of the dead, the entities farthest first, the transports,
    // the weather, the HUD and the focus overlay.
    void update(int32_t pass, bool decals) override;
    // Removes the dead creatures (a bear fires 6/1, another kind gives one unit back to the profile) and
    // draws the shadows of the living.
    void sweepCreatures();
    // Removes the dead items (grass count, 14/1 carried off, 14/0 expired) and draws the decals of the living.
    void sweepItems();
    // Every building's ground decals, their shadows gathered into one draw.
    void drawBuildingDecals();
    // No creature keeps the entity as its target.
    void forgetTarget(const Entity* gone);
    // Sorted farther first (stable), then each one's update with pass.
    void updateCreatures(int32_t pass);
    void updateBuildings(int32_t pass);
    void drawWalkers(float dt);
    void drawTrees(float dt);
    void drawTutorialGroundMark();
    // The dark frame around the focus opening, from focusCentre, focusSize and focusAlpha.
    void drawFocusOverlay();
    // The tree model index of a "tag_env_tree_<word>_<n>" tag: n - 1, or 0 without a number; -1 (logged)
    // for a word longer than 63 characters.
    static int32_t TreeIndexOfTag(const std::string& name);
    // Whether a lies farther from the renderer's camera than b.
    static bool isFartherFromCamera(const Entity* a, const Entity* b);
    // The trees' and the grass's animation time not yet given to their models, shared by every level for the run.
    static float treeClock, grassClock;
    // Sets hoveredPickId from the pointer ray: the first candidate sphere hit, -1 when none (SceneGamePlayPick.cpp).
    void pickObject() override;
    // False in the statuses in which the world must not react to the pointer.
    bool isGameInputStatus() const;

    // IGameUICallback
    void onControlEvent(kel::GUI::Control* control, int32_t kind) override;
    bool isTutorialActive() override { return tutorialActive; }
    bool isLocked(int32_t action) override { return isLockedAction(action); }
    bool isActionAllowed(int32_t action) override { return !isLockedAction(action); }
    void exitLevel() override;

    // ITutorial: the tutorial's and the help descriptions' commands (SceneGamePlayTutorial.cpp).
    void showTutorialText(const char16_t* key, bool withNext) override;
    void showTutorialDialog(bool open) override;
    bool takeNextPressed() override;
    bool takeTutorialClosed() override;
    void hideTutorialCloseButton(bool hide) override;
    void noteTutorialDialog(bool) override {}
    void addArrow(const std::string& name, const char16_t* text, int32_t target, int32_t hintWidth,
                  int32_t hintHeight, bool placement) override;
    void removeArrow(const std::string& name) override;
    bool hasArrow(const std::string& name) override;
    void clearHints() override;
    void hideFocusCircle() override;
    void dropProductOf(int32_t kind) override;
    void dropProductWithMole(int32_t kind, int32_t armour) override;
    void addOwl() override;
    void addShooting() override;
    void addBear() override;
    void freezeCombo(bool frozen) override { comboFrozen = frozen; }
    void setComboLimit(int32_t limit) override;
    void setComboValue(int32_t value) override;
    void addTime(int32_t ms) override;
    void tutorialPlantGrass(int32_t count) override;
    void collectItems(int32_t uid) override;
    void tutorialBuyBuilding(int32_t uid) override;
    void openShop(int32_t mode) override;
    void closeShop() override;
    void startProduction(int32_t uid) override;
    void addOrderItems(int32_t kind, int32_t uid, int32_t count) override;
    void tutorialSendTransport(int32_t kind) override;
    void hitMolesOnce() override;
    void hitMolesFiveTimes() override;
    void clickTargets() override;
    void boxBears() override;
    void tutorialAddCombo(int32_t points) override { addCombo(static_cast<float>(points)); }
    void upgradeBuilding(int32_t uid) override;
    void completeProduction(int32_t uid) override;
    void selectShopItem(int32_t uid) override;
    void addNamedHint(const std::string& name, const char16_t* text, uint32_t iconUid) override;
    void lockCamera(bool lock) override;
    void clearSavedStatus() override { GameController::clearSavedStatus(); }
    // The tutorial owl's landing flight and the tutorial ashberry's place.
    static void setupTutorialOwl(Shooting& target);
    static void setupTutorialAshberry(Shooting& target);
    // A 64 x 64 arrow in the container at (x, y) turned by the rotation, as notification kind 5 moving along
    // the motion axis, with a layout-11 hint of the text beside it when a text is given.
    void addHudArrow(const std::string& name, const char16_t* text, kel::GUI::Container* container, float x, float y,
                     int32_t rotation, int32_t motion);

    // Small operations of the level.
    struct VertexArray {
        std::vector<float> data; // x, y, z, u, v per vertex
        uint32_t count = 0;
        uint32_t capacity = 0;
    };
    // Appends a camera-facing square (two triangles) around centre, along the view's right and up.
    static void AddBillboardQuad(const kel::Vector3f& centre, const float view[16], float halfSize, VertexArray& out);
    // The item a building's board shows by the building's type.
    static uint32_t BoardIconItem(uint32_t buildingUid);
    // 3 creature, 1 building, 2 transport, 4 item, 0 other.
    static uint32_t EntityTypeOfUid(uint32_t uid);
    // The camera lock of the game status (owner 1); the tutorial's lock (owner 2) is not undone.
    void setStatusCameraLock(bool lock);
    bool isMoleSpawnAllowed() const;
    // Halves (on) or restores (off) a building's production time once.
    static void setBuildingDoubleSpeed(Building& building, bool on);
    // "%s %d" of a building's name and level.
    static std::u16string buildingHintText(const std::u16string& name, int32_t level);

    ProfileManager* getProfile() const { return profile; }
    GameMenu* getGameMenu() const { return gameMenu; }

    static const char* luaClassName() { return "SceneGamePlay"; }
    static void registerLuaClass(const ScriptBridge::LuaSlot& slot);

    // Resets the level economy, runs the level script's text in a state of its own with the game
    // classes, sets up the achievements of the current level and reports the level started.
    // False when the script raised (logged).
    bool runLevelScript(const std::string& scriptText);

    // ---- level loading (SceneGamePlayLoad.cpp) ----
    // Runs "store/scripts/levels/<name>.lua" and its onInit, then rebuilds the boards and sets the
    // combometer; a name that is not a plain file name, a missing script or a script error stops it (logged)
    // and names the script in damagedScript.
    void loadLevel(const std::string& name);
    // Letters, digits, '_' and '-' only, not empty: such a name cannot leave its folder.
    static bool IsLevelScriptName(const std::string& name);
    // Puts the models of every building the level script offered into the content cache.
    void preloadBuildings();
    // The effects of the player's active collections at the level's start, then the boards.
    void applyCollectionEffects();
    // The base's camera step, then the HUD boards follow the zoom.
    void prepareCamera() override;
    // ---- purchases (SceneGamePlayPurchase.cpp) ----
    // Removes every world-anchored board and bar of the HUD and builds them again: the buildings' bars,
    // the build, upgrade and replace boards of the plots and the two transport boards.
    void refreshBoards();
    // Pays for an animal of the kind (the lock of its kind, "BONUS_DOLLI" halving chickens and pigs) and adds it.
    void buyAnimal(int32_t kind) override;
    // Builds, upgrades or replaces the building on the plot as the uid (a base uid buys its level 1); a plot
    // without a building is refused before anything is charged.
    void buyBuilding(int32_t plot, int32_t uid, bool free) override;

    // What load fills. Shared models and textures belong to the content cache (the scene's group);
    // the instances and private copies are the scene's (deleted by releaseLoaded).
    kel::MOMaterial* treeMaterialNormal = nullptr;
    kel::MOMaterial* treeMaterialAutumn = nullptr;
    kel::MOMaterial* treeMaterialWinter = nullptr;
    kel::MOModel* npcPath[2] = {nullptr, nullptr};        // instances
    kel::MOModel* npcClickEffect[2] = {nullptr, nullptr}; // instances
    kel::MOModel* npcModel[2] = {nullptr, nullptr};
    std::vector<std::string> npcIdleAnimations[2];
    float npcPause[2] = {0.0f, 0.0f};
    kel::MOModel *eagleModel = nullptr, *eaglePath = nullptr, *vultureModel = nullptr, *vulturePath = nullptr,
                 *sandModel = nullptr;
    kel::MOTag *vaneTag = nullptr, *truckTag = nullptr, *planeTag = nullptr;
    kel::Vector3f truckTagPosition{0.0f, 0.0f, 0.0f}, planeTagPosition{0.0f, 0.0f, 0.0f};
    std::vector<kel::MOTag*> treeTags, planetTreeTags;
    kel::MOModel* treeModels[4] = {nullptr, nullptr, nullptr, nullptr};       // instances
    kel::MOModel* planetTreeModels[4] = {nullptr, nullptr, nullptr, nullptr}; // instances
    kel::MOModel* planetTreeModel = nullptr;                                  // planetTreeModels[0]
    kel::MOModel* vaneModel = nullptr;                                        // private copy
    kel::MOModel *truckUpgradeEffect = nullptr, *planeUpgradeEffect = nullptr; // instances
    kel::MOModel *truckRouteModel = nullptr, *planeRouteModel = nullptr;       // instances
    kel::MOModel *truckStartModel = nullptr, *truckFinishModel = nullptr, *planeStartModel = nullptr,
                 *planeFinishModel = nullptr; // instances
    kel::Texture *tripEffectTexture = nullptr, *focusTexture = nullptr;
    // Made through the sound manager and removed from it by the teardown.
    std::vector<kel::Sound*> salutes;
    kel::MOModel* grassModel = nullptr;
    kel::MOModel* insectModels[3] = {nullptr, nullptr, nullptr};
    kel::MOModel* insectPath = nullptr;
    kel::MOTag* insectTags[3] = {nullptr, nullptr, nullptr};
    HCURSOR normalCursor = nullptr, hammerRaisedCursor = nullptr, hammerStrikeCursor = nullptr;
    kel::MOModel *cloudModel1 = nullptr, *cloudModel2 = nullptr, *godraysModel = nullptr;
    kel::MOModel *leafModel1 = nullptr, *leafModel2 = nullptr;
    float leafDelay1 = 0.0f, leafDelay2 = 0.0f;
    kel::MOModel* rainbowModel = nullptr;
    kel::MOModel *tornadoModel = nullptr, *tornadoPath = nullptr;
    kel::MOModel *blizzardModel = nullptr, *lampGlowModel = nullptr;
    // One frame of the game step: the bonuses' step, the timer tick (unless frozen), the win test, the
    // profile's step, the combometer's drain and the HUD's meter.
    void gameStep();

    // Opens a transport's shop (1 sell by truck, 2 buy by plane) only while it is ready, with its list emptied.
    bool openTransportShop(uint32_t type);
    // Buys the transport level `uid` (201-204 truck, 206-209 plane) at its price.
    void upgradeTransport(int32_t kind, int32_t uid) override;

    // ---- truck and plane (SceneGamePlayTransport.cpp) ----
    // (Re)creates the vehicle model and sound of each transport whose level is not 0.
    void loadTransportModels();
    // Starts the upgrade effect of a vehicle that has a level; its end reloads the models.
    void playTransportUpgradeEffect(int32_t kind);
    // The trip state machines and the trip views; nothing moves in the statuses of menus, popups and shops.
    void stepTransports();
    void drawTruckTrip();
    void drawPlaneTrip();
    // The world's vehicles: each at its tag's matrix with its upgrade effect advanced by dt; the reload once
    // an effect is past frame 30.
    void drawTransports(float dt);
    void slot17() {}
    // Deletes the vehicle models and forgets the route tags (the teardown's part).
    void releaseTransports();
    kel::MOModel *truckModel = nullptr, *planeModel = nullptr; // owned
    kel::MOTag *truckRouteTag = nullptr, *planeRouteTag = nullptr;
    bool truckUpgradePending = false, planeUpgradePending = false;

    bool isFreePlay() const { return freePlay && !tutorialActive; }

    // Takes a building over: it gets the scene and the next pick id (pickable; ids step by 4), then event 1 of its uid.
    void addBuilding(Building* building);
    // Takes a new item over: grass is not pickable, any other item gets the next pick id.
    void addItem(Item* item);
    // The level's storage building (code 106), or null.
    Building* getStorage() const;
    // The playable rectangle (x0, y0, x1, y1); y0 raised while a tutorial runs.
    kel::Rect getFieldRect() const;
    // A random point of the field rectangle, z 0.
    kel::Vector3f getRandomFieldPoint() const;
    // In-level warnings on the HUD (SceneGamePlayNotices.cpp).
    // A second call while the warning shows fades it out.
    void notifyNoMoney() override;
    // The building lacks its inputs (second 0 when one is missing); refreshes its hint while it shows.
    void notifyNoIngredient(Building* building, uint32_t missing, uint32_t secondMissing);
    // 0 no money, 1 well empty, 2 storage full; other kinds do nothing.
    void notify(int32_t kind);
    void notifyAchievement(uint32_t index);
    // The buildings' part of a frame: every ground decal, then per building its animation
    // (unless frozen) and its update with drawing.
    void drawBuildings();

    // Creatures (SceneGamePlayCreatures.cpp).
    // Copies the creature list, in the scene's order.
    void getCreatures(std::vector<Creature*>& out) const;
    // Sets the creature up, places it at a free field point in the air to fall in and takes it over.
    void addCreature(Creature* creature);
    // The nearest grass not yet taken below 1000; with no grass at all fires "no grass" (19).
    Item* findFood(const kel::Vector3f& point);
    // The nearest item other than grass below 1000, in any state.
    Item* findItem(const kel::Vector3f& point) const;
    // The nearest creature of the kind below 1000; the one at the point counts too.
    Creature* findCreature(const kel::Vector3f& point, int32_t kind) const;
    // An animal picks a product up: stored when there is room, and taken off the field; whether it was taken.
    bool pickupItem(Item* item);

    // Combometer and bonus items (SceneGamePlayCombo.cpp).
    // Adds the points of one action; true when it paid at 20, 40, 60 or 80 (not at 100).
    bool addCombo(float points);
    // Starts the bonus of uid 326, 327 or 328, then runs the bonuses' per-frame part (any uid).
    void applyBonus(uint32_t uid);
    // Once per frame: one point off after trunc(25000 / peak) ms of game clock, unless frozen.
    void drainCombo();
    // The creatures' part of a frame: the dead are deleted, the shadows drawn, then the updates farthest first.
    void drawCreatures();
    // Whether the entity is on the level now (a creature, item or building of its lists); never dereferences it.
    bool isLiveEntity(const Entity* entity) const;
    Achieve* getAchieve() { return achieve.get(); }

    // Moles and ambient targets (SceneGamePlayPests.cpp).
    // The game-status walk over molesAndTargets: the living think unless frozen; the dead pay or vanish,
    // fire their events and are deleted.
    void updateMolesAndTargets();
    // One strike on the mole; a hit that leaves hits to go raises the hammer, the combo and event 4/1.
    void hitMole(Mole* mole);
    // The moles the tutorial's strikes on the player's behalf go to: alive, with hits left.
    std::vector<Mole*> molesToStrike() const;
    // The hammer cursor's mode (0 normal, 1 and 3 raised, 2 striking) and its time on the game clock.
    void setCursorMode(int32_t mode);

    // Clicks and collection (SceneGamePlayClicks.cpp).
    // The product under the pointer while the button is held; a drag leaves the bonus products.
    void collectHovered(bool fromDrag);
    // The player takes a product: stored (or its bonus given), flown to the storage, combo and events 18 and 1.
    void collectItem(Item* item);
    // Four grass tufts within 80 of the point for one water (2 money at well level 4).
    void plantGrass(const kel::Vector3f& point);
    // The click's action on the object picked last frame: a vehicle, building, bear, mole, target or product.
    void clickPicked();
    // A click on a building: the storage's shop, the well, production with the answer's sounds and notices.
    void clickBuilding(Building& building);

    // Spawning (SceneGamePlaySpawn.cpp).
    // n of the chance roll: trunc(10 - c x 10) in double from the float c.
    static int32_t ChanceRange(float chance);
    // 1.0 always succeeds; otherwise RandomInt(0, n) must give 1.
    static bool RollChance(float chance);
    // Collection 6: no bear, mole or drop trigger arrives.
    bool isPestFree() const;
    // Once per 5000 ms of level clock while the bear is unlocked: rolls bearChance for a bear.
    void trySpawnBear();
    // The mole roll for a new product; the armour by the counts still to come; events 2/9+k and 4/0.
    void trySpawnMole(Item* item);
    // A mole of the armour that runs off at once with the product dropped last; false without one.
    bool spawnMoleAtFirstItem(int32_t armour);
    // On one frame in four, at most every 10 s of level clock and while fewer than four are alive: a target.
    void spawnAmbientTarget();
    // Apple, ashberry or maple at a fruit tag of a tree, on the field's side; null when the trees give none.
    Shooting* makeFallingTarget(int32_t kind);
    // Schedules count creatures of the kind at time ms after the opening; the creature's content is cached now.
    void addDropTrigger(uint32_t time, uint32_t kind, uint32_t count);
    // Every due trigger brings its creatures once; further bears of a trigger stand on a ring around the first.
    void stepDropTriggers();
    static void RandomPointInRect(const kel::Rect& rect, float& x, float& y);

    // IGameHandler (SceneGamePlayReports.cpp; the transport slots with the trips)
    void onOrderChanged(uint32_t category, uint32_t uid, int32_t count) override;
    void sendTransport(uint32_t kind) override;
    void onTransportReturning(uint32_t kind) override;
    void onTransportDelivered(uint32_t kind) override;
    void onEntityUnlocked(uint32_t uid) override;
    void spawnEntity(uint32_t uid) override;
    void removeEntity(uint32_t uid) override;
    void onStockChanged(uint32_t uid, int32_t count) override;
    void onLevelFinished(uint32_t collectionPiece) override;
    void onAchievementUnlocked(uint32_t index) override;
    void onMoneyChanged(int32_t money) override;
    bool canChangeMoney(int32_t amount, uint32_t reason, uint32_t uid) override;

    // Read and incremented by each creature's set-up.
    int32_t creatureCounter = 0;
    bool freePlay = true;
    bool levelWon = false;

    // The profile's reports of this attempt, in order (a scene without a HUD keeps them too).
    std::vector<uint32_t> unlockedEntities;  // onEntityUnlocked
    std::vector<uint32_t> awardedPieces;     // onLevelFinished
    std::vector<uint32_t> achievementsShown; // onAchievementUnlocked: "notify_achieve_%d"
    uint32_t noMoneyNotices = 0;             // notifyNoMoney

    std::vector<std::unique_ptr<Building>> buildings;
    std::vector<std::unique_ptr<Item>> items;
    std::vector<std::unique_ptr<Creature>> creatures;
    // The pick's spheres, refilled each frame in the room the earlier frames made.
    std::vector<PickSphere> pickSpheres;
    int32_t bearsOnField = 0;
    float comboPoints = 0.0f;
    uint32_t storageFullNotices = 0; // pickupItem without room
    // Moles and ambient targets.
    std::list<std::unique_ptr<Entity>> molesAndTargets;
    std::list<DropTrigger> dropTriggers;
    // Ids 1 and 2 are the truck and the plane.
    uint32_t nextPickId = 3;
    int32_t grassCount = 0;
    int32_t marginColumns = 2, marginRows = 2;

    uint32_t levelIndex = 0;
    std::map<std::string, float> globalEvents;
    kel::Stopwatch frameStopwatch{}, tripStopwatch{};

    // Combometer.
    float comboValue = 0.0f, comboMarker = 0.0f, comboPeak = 0.0f, comboLastDrain = 0.0f;
    bool comboPaid = false, comboFrozen = false;
    uint32_t comboLimit = 0;
    bool bonusAutoFill = false;
    float doubleSpeedTime = 0.0f;
    bool bonusDropPending = false;
    // Level-clock ms of the last well-empty warning handled; 0 never.
    uint32_t wellNoticeTime = 0;
    // Pests.
    float moleChance = 0.3f;
    float bearChance = 0.1f;
    uint32_t moleCountBeginner = 0, moleCountMature = 0, moleCountVeteran = 0;
    uint32_t molesSpawned = 0;
    uint32_t lastBearCheck = 0;
    uint32_t lastTargetSpawn = 0;
    uint32_t openTime = 0;
    bool hoverMole = false;
    int32_t cursorMode = 0;
    uint32_t cursorModeTime = 0;
    bool rescuePending = false;
    uint32_t rescueTime = 0;
    uint32_t achievementsEarned = 0;
    uint32_t shopHookCount = 0;
    // 0 none, 1 the game status, 2 the tutorial.
    int32_t cameraLockOwner = 0;
    bool transportSent = false;
    // Hover and focus.
    int32_t hoveredPickId = 0, lastHoveredPickId = 0;
    int32_t gameCursorX = 0, gameCursorY = 0;
    bool pointerHeld = false, dragCollected = false;
    bool truckHovered = false, planeHovered = false;
    float truckHoverTime = 0.0f, planeHoverTime = 0.0f;
    int32_t focusState = 0;
    bool focusHiddenByPause = false;
    float focusCentre[2] = {0.0f, 0.0f}, focusTargetCentre[2] = {0.0f, 0.0f};
    float focusStartSize = 0.0f, focusSize = 0.0f, focusTargetSize = 0.0f, focusPhase = 0.0f, focusAlpha = 0.0f;
    uint32_t focusStartTime = 0, focusDuration = 0;
    // The results screen saved the profile on entering; cleared in any other status.
    bool resultsSaved = false;
    // Transports: 3 at home.
    int32_t truckTripState = 3, planeTripState = 3;
    bool truckTripShown = false, planeTripShown = false;
    float truckRoutePosition[3] = {0.0f, 0.0f, 0.0f};
    float truckRouteTime = 0.0f, planeRouteTime = 0.0f, tripFrameSeconds = 0.0f;
    kel::Quaternion planeHeading{0.0f, 0.0f, 0.0f, 1.0f};
    kel::Matrix4f tripMatrix;
    // Results fireworks.
    float fireworkTimer = 0.0f, finaleFade = 0.0f;
    struct FireworkShell {
        kel::MOModel* main = nullptr;   // owned, plays "process" once per launch
        kel::MOModel* second = nullptr; // owned, may be null
        bool scattered = false;         // a random screen point, else the bottom centre
        ~FireworkShell();
    };
    struct ConfettiPiece {
        kel::Texture* texture = nullptr;
        kel::Matrix4f matrix; // rotation; the translation row is its screen position
        float speed = 0.0f, size = 0.0f;
        int32_t spin = 1;
    };
    std::vector<std::unique_ptr<FireworkShell>> fireworkShells;
    std::vector<std::unique_ptr<ConfettiPiece>> confettiPieces;
    // One frame of the results show over the scene (SceneGamePlayFireworks.cpp).
    void drawResultFireworks();
    // The results screen of a level whose record holds a medal, or of the last level.
    bool wantsResultFireworks() const;
    void addFirework(const char* name, const char* second, bool scattered);
    // Each fills an empty show only.
    void fillFireworksSilver();
    void fillFireworksGold();
    void fillFireworksFinale();
    void clearFireworks();
    void clearConfetti();
    // One frame's turns of a piece by its spin, a being one turn per second times dt.
    static void spinConfetti(ConfettiPiece& piece, float a);
    // Glow, transport highlight and the pointer hint of what is hovered (SceneGamePlayHover.cpp).
    void updateHover();
    bool fillHoverHint(Hint& hint);
    void placeHoverHint(Hint& hint);

    // The first script of the level that did not load (the level's own or the creatures' AI); empty when all did.
    // A level without its scripts has no goals or no brains: the screen manager refuses it.
    std::string damagedScript;

private:
    SceneGamePlay(const SceneGamePlay&) = delete;
    SceneGamePlay& operator=(const SceneGamePlay&) = delete;

    // The constructor's steps after its bases; a restart runs them again on the same object.
    void construct(uint32_t locationKind);
    // The destructor's steps; a restart runs them without freeing the object.
    void teardown();
    void runRestart();
    void resetTutorial();
    void resetMembers();
    void resetCombo();
    // One frame's action of the current status (the status table of updateGame); false when the
    // level restarts and the step must end.
    bool runStatusAction();
    void resetSpawns();
    // Deletes the instances, private copies and cursors load made (and the salutes when asked), and forgets the rest.
    void releaseLoaded(bool withSalutes);

    ProfileManager* profile;
    std::unique_ptr<Achieve> achieve;
    std::unique_ptr<ScriptBridge::LuaState> levelScript;
    // Owned; made once the HUD exists.
    GameMenu* gameMenu = nullptr;
    bool restartPending = false;
    // Whether the scene has a HUD of its own.
    bool withHud;
    // The Lua-made scene has no resource group of its own.
    bool ownsResourceGroup = false;

    // Keeps the scene in the set of live scenes that script calls on "Scene" are checked against.
    struct LiveMark {
        explicit LiveMark(const SceneGamePlay* scene);
        ~LiveMark();
        const SceneGamePlay* scene;
    };
    LiveMark liveMark{this};
};

} // namespace vdr
