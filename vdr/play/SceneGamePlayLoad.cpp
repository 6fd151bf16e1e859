// The level scene's load: the location's content, the level script and its onInit, the camera views and the start event.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Camera.h"
#include "graphics/MOEmitter.h"
#include "play/GameClasses.h"
#include "play/SceneMessage.h"
#include "profile/Achieve.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "resource/ResourceData.h"
#include "script/LuaError.h"
#include "script/Script.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "ui/GameMenu.h"
#include "win32/crt.h"
#include "win32/cursor.h"
#include "world/Building.h"
#include "world/Creature.h"
#include "world/ProductionTable.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace vdr {

namespace {

kel::ContentManager& Content() { return kel::ContentManager::instance(); }

uint32_t LevelClock() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time; }

// Loading also works without an owner; the progress is then dropped.
void Report(ISceneMessage* owner, int32_t percent)
{
    if (owner)
        owner->UpdateLoadingProgress(percent);
}

// Per location kind: town, grand farm, player farm, village.
struct Location {
    // The paths here are complete file names, apart from walkerPath and grass, to which load()
    // adds the folders, and the two materials, which are passed by bare name to SetMaterial.
    const char* skybox;
    const char* landscape;
    const char* walkerPath; // model and animation share the name
    // Played as theme1 when the roll in load() picks neither of the two alternative tracks.
    const char* ownMusic;
    int32_t transportIcons;
    const char* planetTreeMaterial;
    const char* envTreeMaterial;
    const char* tripEffect;
    const char* grass;
};

// The row index is the scene kind, so the order must follow the kLocation constants. load()
// replaces a kind above kLocationVillage with the town before indexing, which keeps the access
// inside the four rows.
const Location kLocations[4] = {
    {"store/textures/skybox/skybox_city.dds", "store/models/game_town.mob", "game_town_anim_npc",
     "store/music/music_town_quest", 0, "planet_tree_winter.mom", "env_tree_winter.mom",
     "store/textures/ui_effect/transport_snow.png", "anim_grass_town"},
    {"store/textures/skybox/skybox_grand_farm.dds", "store/models/game_grand_farm.mob", "game_grand_farm_anim_npc",
     "store/music/music_home2", 3, "planet_tree_autumn.mom", "env_tree_autumn.mom",
     "store/textures/ui_effect/transport_leaf_1.png", "anim_grass_grand_farm"},
    {"store/textures/skybox/skybox_player_farm.dds", "store/models/game_player_farm.mob",
     "game_player_farm_anim_npc", "store/music/music_scene", 1, "planet_tree.mom", "env_tree.mom",
     "store/textures/ui_effect/transport_leaf_2.png", "anim_grass_player_farm"},
    {"store/textures/skybox/skybox_village.dds", "store/models/game_village.mob", "game_village_anim_npc",
     "store/music/music_village_quest", 2, "planet_tree_autumn.mom", "env_tree_autumn.mom",
     "store/textures/ui_effect/transport_rolling_stone.png", "anim_grass_village"},
};

// Unused places in the arrays are null and are skipped on loading. Every name in idles must also
// appear in clips, because the clips are what gets loaded and the idles merely name some of them.
struct Walker {
    const char* model;
    const char* clips[4];
    const char* idles[3];
};

// The walkers of a level index range; an empty model is no walker.
struct WalkerRange {
    // Both bounds are inclusive.
    uint32_t first, last;
    Walker walkers[2];
};

// The ranges join without gaps from 0 to 90, and only 7 to 18 has two walkers. A level index above
// 90 matches no range and gets no walker.
const WalkerRange kWalkers[] = {
    {0, 6, {{"npc_helper_2", {"idle", "walk", "happy"}, {"idle", "happy"}}, {}}},
    {7,
     18,
     {{"npc_grandma", {"idle", "walk", "glasses", "talk_1"}, {"idle", "glasses", "talk_1"}},
      {"npc_grandpa", {"idle", "walk", "scratch", "talk_2"}, {"idle", "scratch", "talk_2"}}}},
    {19, 19, {{"npc_trader", {"idle", "walk", "pocket", "gape"}, {"idle", "pocket", "gape"}}, {}}},
    {20, 34, {{"npc_cook", {"idle", "walk", "scarf", "stomp"}, {"idle", "scarf", "stomp"}}, {}}},
    {35, 49, {{"npc_mayor", {"idle", "walk", "look"}, {"idle", "look"}}, {}}},
    {50, 64, {{"npc_confect", {"idle", "walk", "talk_1", "stomp"}, {"idle", "stomp", "talk_1"}}, {}}},
    {65, 79, {{"npc_elder", {"idle", "walk", "smoke", "pipe"}, {"idle", "smoke"}}, {}}},
    {80, 90, {{"npc_alien", {"idle", "walk", "fly", "tilt"}, {"idle", "fly", "tilt"}}, {}}},
};

void Attach(kel::MOModel* model, const std::string& animation)
{
    // A null model, an empty name and an animation that does not load all pass quietly, so the
    // helpers below can chain their calls without checks.
    if (model && !animation.empty())
        if (kel::MOAnimation* clip = Content().LoadAnimation(animation))
            model->AddAnimation(clip);
}

// The cached model with its animation attached; null when the model does not load.
kel::MOModel* Shared(const std::string& model, const std::string& animation)
{
    // The model belongs to the content cache, so the scene must not delete it; releaseLoaded just
    // clears such pointers. The animation is added to the cached object itself and is seen by
    // everyone who uses it.
    kel::MOModel* loaded = Content().LoadModel(model);
    Attach(loaded, animation);
    return loaded;
}

// A copy of the scene's own with its animation attached.
kel::MOModel* Instance(const std::string& model, const std::string& animation)
{
    // The scene owns the result, and each pointer filled from here is deleted in releaseLoaded. A
    // new one has to be added there as well.
    kel::MOModel* loaded = Content().LoadModelInstance(model);
    Attach(loaded, animation);
    return loaded;
}

// Selects the clip and sets the playing and loop flags; a null model is skipped.
void Run(kel::MOModel* model, const char* clip, bool playing, bool looping)
{
    if (!model)
        return;
    model->SetAnimation(clip);
    model->playing = playing;
    model->looping = looping ? 1 : 0;
}

// A shared model of "store/models/<name>" with "store/models/animation/<name>", looping "process".
kel::MOModel* SharedLooping(const std::string& name, const char* extension = "")
{
    // The extension goes to the model alone: "godrays" with ".mob" loads store/models/godrays.mob
    // and store/models/animation/godrays.
    kel::MOModel* model = Shared("store/models/" + name + extension, "store/models/animation/" + name);
    Run(model, "process", true, true);
    return model;
}

std::string Numbered(const char* pattern, int n)
{
    char text[128];
    // Text beyond 127 characters is cut, not written past the buffer. The pattern "bug_%d" with 1
    // gives "bug_1".
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

template <typename T>
void DeleteAndClear(T*& object)
{
    // Deleting null does nothing, so this suits a scene that loaded only in part; clearing the
    // pointer keeps a second release from deleting the object twice.
    delete object;
    object = nullptr;
}

} // namespace

// The name becomes part of a file path, so it may hold letters, digits, underscore and hyphen
// alone. "level_01" passes, while an empty name or one with a dot, slash or space is refused,
// which keeps the path inside the levels folder.
bool SceneGamePlay::IsLevelScriptName(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// Frees what the scene owns and forgets what it borrows, so that load() can run again on the same
// object. load() passes false to keep the salutes, which it creates just when the list is empty.
void SceneGamePlay::releaseLoaded(bool withSalutes)
{
    for (int i = 0; i < 2; ++i) {
        DeleteAndClear(npcPath[i]);
        DeleteAndClear(npcClickEffect[i]);
        // Loaded through the shared cache, unlike the path and the click effect above, so it is
        // cleared and not deleted.
        npcModel[i] = nullptr;
        npcIdleAnimations[i].clear();
    }
    for (int i = 0; i < 4; ++i) {
        DeleteAndClear(treeModels[i]);
        DeleteAndClear(planetTreeModels[i]);
    }
    // Another name for planetTreeModels[0], which the loop has just deleted; left as it was, it
    // would dangle.
    planetTreeModel = nullptr;
    DeleteAndClear(vaneModel);
    DeleteAndClear(truckUpgradeEffect);
    DeleteAndClear(planeUpgradeEffect);
    DeleteAndClear(truckRouteModel);
    DeleteAndClear(planeRouteModel);
    DeleteAndClear(truckStartModel);
    DeleteAndClear(truckFinishModel);
    DeleteAndClear(planeStartModel);
    DeleteAndClear(planeFinishModel);
    if (withSalutes) {
        kel::SoundManager* sound = kel::DeviceManager::instance().soundManager;
        // A salute is deleted here if there is no sound manager or the manager does not take it
        // back. Deleting one that removeSound has accepted would be a second release.
        for (kel::Sound* salute : salutes)
            if (!sound || !sound->removeSound(salute))
                delete salute;
        salutes.clear();
    }
    // The tags belong to the scene model, which the teardown deletes.
    vaneTag = truckTag = planeTag = nullptr;
    treeTags.clear();
    planetTreeTags.clear();
    // These point into insectPath, a shared model, and are forgotten without being freed.
    for (kel::MOTag*& tag : insectTags)
        tag = nullptr;
    if (normalCursor || hammerRaisedCursor || hammerStrikeCursor) {
        // The device must not keep showing a cursor that is about to go.
        kel::DeviceManager& device = kel::DeviceManager::instance();
        if (device.currentCursor && (device.currentCursor == hammerRaisedCursor || device.currentCursor == hammerStrikeCursor))
            device.applyCursor(normalCursor);
        if (hammerRaisedCursor)
            DestroyCursor(hammerRaisedCursor);
        if (hammerStrikeCursor)
            DestroyCursor(hammerStrikeCursor);
        // The normal cursor is not destroyed, because load() took it from the device and did not
        // load it itself.
        hammerRaisedCursor = hammerStrikeCursor = normalCursor = nullptr;
    }
}

// Builds the whole level scene from the profile and the scene kind, and does nothing without a
// profile. The order matters in places: the profile's level state is reset before the script runs,
// models come before their tags, and the status and the start event come last, when everything
// they may touch exists.
void SceneGamePlay::load()
{
    if (!profile)
        return;
    kel::ContentManager& content = Content();
    kel::DeviceManager& device = kel::DeviceManager::instance();
    const uint32_t kind = sceneKind <= kLocationVillage ? sceneKind : kLocationTown;
    const Location& place = kLocations[kind];
    // A second load on the same scene starts from nothing of the first but its salutes.
    releaseLoaded(false);

    Report(owner, 0);
    Report(owner, 5);
    sounds.LoadSound("store/sounds/sfx_click", "click");
    sounds.LoadSound("store/sounds/sfx_menu_click", "menu_click");
    sounds.LoadSound("store/sounds/sfx_building_ok", "sfx_building_ok");
    sounds.LoadSound("store/sounds/sfx_building", "sfx_building");
    sounds.LoadSound("store/sounds/sfx_nothing", "sfx_nothing");
    sounds.LoadSound("store/sounds/sfx_combometer_up", "sfx_combometer_up");
    if (sounds.has("sfx_nothing"))
        sounds["sfx_nothing"]->SetVolume(0.5f);

    treeMaterialNormal = content.LoadMaterial("store/models/materials/planet_tree.mom");
    treeMaterialAutumn = content.LoadMaterial("store/models/materials/planet_tree_autumn.mom");
    treeMaterialWinter = content.LoadMaterial("store/models/materials/planet_tree_winter.mom");

    // One roll from 0 to 99 picks the music: 0 to 25 gives the first alternative, 26 to 50 the
    // second, and 51 to 99 the location's own track.
    const int roll = crt::rand() % 100;

    backdropTexture = content.LoadTextureCubemap(place.skybox);
    kel::MOModel* landscape = content.LoadModel(place.landscape);
    for (int i = 0; i < 2; ++i) {
        npcPath[i] = Instance(std::string("store/models/") + place.walkerPath,
                              std::string("store/models/animation/") + place.walkerPath);
        // Not looped, unlike most models here: the walker's path runs through once and then ends.
        Run(npcPath[i], "process", true, false);
    }
    // The two ends of the camera's travel. prepareCamera measures between the positions, and two
    // screen sizes replace them further down.
    nearPosition = {0.0f, -1232.562f, 1312.735f};
    nearTarget = {0.0f, -164.366f, -79.662f};
    farPosition = {0.0f, -1392.76f, 539.746f};
    farTarget = {0.0f, 108.404f, -111.495f};
    // Cleared for every kind, so that a reload as another location does not keep the village's
    // birds and sand.
    eagleModel = eaglePath = vultureModel = vulturePath = sandModel = nullptr;
    if (kind == kLocationVillage) {
        eagleModel = SharedLooping("game_village_eagle");
        eaglePath = SharedLooping("game_village_eagle_path");
        vultureModel = SharedLooping("game_village_vulture");
        vulturePath = SharedLooping("game_village_vulture_path");
        sandModel = SharedLooping("game_village_sand");
    }
    const char* music = roll <= 25 ? "store/music/music_scene_alt1"
                        : roll <= 50 ? "store/music/music_scene_alt2"
                                     : place.ownMusic;
    sounds.LoadSound(music, "theme1");

    if (gameMenu)
        gameMenu->SetTransportIcons(place.transportIcons);
    npcPause[0] = npcPause[1] = 0.0f;

    for (int i = 0; i < 2; ++i) {
        npcClickEffect[i] = Instance("store/models/effect_npc_click.mob", "store/models/animation/effect_npc_click.mobva");
        npcModel[i] = nullptr;
        npcIdleAnimations[i].clear();
    }
    // A negative current level counts as level 0 and gets the walker of the first range.
    const uint32_t walkerLevel = profile->currentLevel >= 0 ? static_cast<uint32_t>(profile->currentLevel) : 0;
    for (const WalkerRange& range : kWalkers) {
        if (walkerLevel < range.first || walkerLevel > range.last)
            continue;
        for (int i = 0; i < 2; ++i) {
            const Walker& walker = range.walkers[i];
            if (!walker.model)
                continue;
            const std::string name = walker.model;
            npcModel[i] = content.LoadModel("store/models/" + name + ".mob");
            for (const char* clip : walker.clips)
                if (clip)
                    Attach(npcModel[i], "store/models/animation/" + name + "_" + clip + ".mobsa");
            // The idles are kept as clip names, not as clips, so they stay usable as arguments for
            // SetAnimation.
            for (const char* idle : walker.idles)
                if (idle)
                    npcIdleAnimations[i].push_back(idle);
        }
    }

    delete sceneModel;
    sceneModel = nullptr;
    // The old tags pointed into the model deleted just above. They stay empty when the landscape
    // does not load, so their users have to test them.
    vaneTag = truckTag = planeTag = nullptr;
    treeTags.clear();
    planetTreeTags.clear();
    if (landscape) {
        // A copy of the scene's own, so the tag added next does not end up on the cached
        // landscape.
        sceneModel = new kel::MOModel(landscape);
        // The emitter is attached by this name, so the tag has to exist first.
        sceneModel->AddTag("root");
        auto* emitter = new kel::MOEmitter(sceneModel, "root");
        emitter->setParticlesEffectName(kind == kLocationTown ? "snow" : "magic_light");
        emitter->SetParticlesMoveMode(0);
        emitter->SetPlaying(true);
        emitters.add("root", emitter);
        vaneTag = sceneModel->GetTag("tag_vane");
        truckTag = sceneModel->GetTag("tag_car");
        planeTag = sceneModel->GetTag("tag_plane");
        // The position as loaded is kept apart from the tag, so it remains known if the tag is
        // moved later.
        if (planeTag)
            planeTagPosition = planeTag->position;
        if (truckTag)
            truckTagPosition = truckTag->position;
        treeTags = sceneModel->GetTagsByPrefix("tag_env_tree_");
        planetTreeTags = sceneModel->GetTagsByPrefix("tag_planet_tree_");
    }
    Report(owner, 8);

    transportSent = false;
    initHelpNotifications(*profile);
    // Has to precede loadLevel: the script's onInit sets up the level, and a reset after it would
    // wipe that out.
    profile->resetLevelState();
    // Set before the script runs, so that code called from onInit already sees the right level.
    levelIndex = profile->currentLevel >= 0 ? static_cast<uint32_t>(profile->currentLevel) : 0;
    // A level runs its script, whose name may differ from the level's own ("1_warm_welcome" runs "level_01").
    damagedScript.clear();
    if (const LevelRecord* record = profile->getCurrentLevel())
        loadLevel(record->script.empty() ? record->name : record->script);
    // Any level may be given creatures (by its script or a collection): their AI must load too.
    if (damagedScript.empty() && !Creature::aiScriptLoads(this))
        damagedScript = Creature::kAIScriptName;
    // Placed after loadLevel so that it sees the slot offers as the script has left them.
    preloadBuildings();
    Report(owner, 10);

    for (int i = 1; i <= 4; ++i) {
        treeModels[i - 1] = Instance(Numbered("store/models/env_tree_%d.mob", i),
                                     Numbered("store/models/animation/env_tree_%d.mobva", i));
        planetTreeModels[i - 1] = Instance(Numbered("store/models/planet_tree_%d.mob", i),
                                           Numbered("store/models/animation/planet_tree_%d.mobva", i));
        Run(treeModels[i - 1], "process", true, true);
        Run(planetTreeModels[i - 1], "process", true, true);
    }
    planetTreeModel = planetTreeModels[0];
    for (int i = 0; i < 4; ++i) {
        // The mesh count is tested first because a loaded model may have no mesh 0 to take the
        // material.
        if (planetTreeModels[i] && planetTreeModels[i]->meshCount > 0)
            planetTreeModels[i]->GetWrappedMeshAt(0)->SetMaterial(place.planetTreeMaterial);
        if (treeModels[i] && treeModels[i]->meshCount > 0)
            treeModels[i]->GetWrappedMeshAt(0)->SetMaterial(place.envTreeMaterial);
    }
    if (kel::MOModel* vane = Shared("store/models/env_vane.mob", "store/models/animation/env_vane.mobva")) {
        // A copy, because vaneModel is deleted in releaseLoaded, and the shared model must survive
        // that.
        vaneModel = new kel::MOModel(vane);
        Run(vaneModel, "process", true, true);
    }
    Report(owner, 40);

    truckUpgradeEffect = Instance("store/models/building_upgrade", "store/models/animation/building_upgrade");
    planeUpgradeEffect = Instance("store/models/building_upgrade", "store/models/animation/building_upgrade");
    loadTransportModels();
    Report(owner, 60);
    Report(owner, 70);
    const char* const routes[2] = {"store/models/transport_car.mob", "store/models/transport_plane.mob"};
    kel::MOModel** const routeModels[2] = {&truckRouteModel, &planeRouteModel};
    for (int i = 0; i < 2; ++i) {
        kel::MOModel* route = Instance(routes[i], "store/models/animation/transport.moxva");
        // Both directions are attached to the one model, and the forward clip is the one selected.
        // The car and the plane use the same two animation files.
        Attach(route, "store/models/animation/transport_reverse.moxva");
        Run(route, "transport", true, true);
        *routeModels[i] = route;
    }
    Report(owner, 82);
    tripEffectTexture = content.LoadTexture2D(place.tripEffect);
    Report(owner, 85);
    Report(owner, 90);
    focusTexture = content.LoadTexture2D("store/textures/ui/select.png");
    sounds.LoadSound("store/sounds/amb_bird_big", "birds1");
    sounds.LoadSound("store/sounds/amb_bird_mid", "birds2");
    sounds.LoadSound("store/sounds/amb_bird_small", "birds3");
    Report(owner, 96);
    sounds.LoadSound("store/sounds/amb_buzz", "buzz");
    sounds.LoadSound("store/sounds/amb_frogs", "frogs");
    sounds.LoadSound("store/sounds/amb_trees", "trees");
    sounds.LoadSound("store/sounds/amb_water", "water");
    Report(owner, 98);
    sounds.LoadSound("store/sounds/amb_wvane", "vane");
    for (int n = 1; n <= 6; ++n) {
        // The pointer is not kept: the point is that the cached grass model now carries its start
        // and wiggle clips for whoever loads it later.
        kel::MOModel* grass = Shared(Numbered("store/models/grass_%d.mob", n), Numbered("store/models/animation/grass_%d_start", n));
        Attach(grass, Numbered("store/models/animation/grass_%d_wiggle", n));
    }
    const char* const ends[2] = {"start", "finish"};
    const char* const vehicles[2] = {"car", "plane"};
    // Rows are vehicles and columns are ends, in the order of the two name arrays. For v = 0 and e
    // = 1 the name is "transport_finish_car" and the model goes to truckFinishModel.
    kel::MOModel** const paths[2][2] = {{&truckStartModel, &truckFinishModel}, {&planeStartModel, &planeFinishModel}};
    for (int v = 0; v < 2; ++v)
        for (int e = 0; e < 2; ++e) {
            const std::string name = std::string("transport_") + ends[e] + "_" + vehicles[v];
            kel::MOModel* path = Instance("store/models/" + name, "store/models/animation/" + name + ".moxva");
            // Selects the clip without setting the playing flag, which Run would do, so loading
            // does not start these paths.
            if (path)
                path->SetAnimation("process");
            *paths[v][e] = path;
        }
    kel::SoundManager* soundManager = device.soundManager;
    // A second load finds the list filled and keeps its sounds. Without a working sound manager
    // the list stays empty, so users must not count on 24 entries.
    if (salutes.empty() && soundManager && soundManager->IsInitialized()) {
        for (int i = 0; i < 24; ++i) {
            kel::ResourceData* file = content.FindResource("store/sounds/sfx_salut.wav");
            kel::Sound* salute = file->IsOpen() ? soundManager->CreateSound2D(file) : nullptr;
            // The resource is released after each sound, whether or not it was opened, so the loop
            // does not hold 24 of them.
            kel::ReleaseResourceData(file);
            if (salute)
                salutes.push_back(salute);
        }
    }

    SceneGame::load();
    grassModel = Shared(std::string("store/models/") + place.grass + ".mob",
                        std::string("store/models/animation/") + place.grass);
    Run(grassModel, "process", true, true);
    // Set to null first, because only the village has insects and a reload may change the
    // location.
    insectModels[0] = insectModels[1] = insectModels[2] = nullptr;
    insectPath = nullptr;
    if (kind == kLocationVillage) {
        for (int i = 0; i < 3; ++i)
            insectModels[i] = SharedLooping(Numbered("bug_%d", i + 1));
        insectPath = SharedLooping("bugs_path_game_village");
        for (int i = 0; i < 3; ++i)
            insectTags[i] = insectPath ? insectPath->GetTag(Numbered("tag_bug_%d", i + 1)) : nullptr;
    }
    Report(owner, 100);

    cursorMode = 0;
    hoverMole = false;
    // The wait for the first ambient target counts from here, not from an earlier load.
    lastTargetSpawn = LevelClock();
    // Borrowed from the device before the hammers are loaded. releaseLoaded has already switched
    // away from an old hammer, so this cannot be a destroyed cursor.
    normalCursor = device.currentCursor;
    hammerRaisedCursor = device.loadCursor("store/hammer_1.cur");
    hammerStrikeCursor = device.loadCursor("store/hammer_2.cur");

    setCameraView({0.0f, -1352.71f, 732.9932f}, {25.0f, 15.0f, -103.0f}, 45.0f);
    // These two sizes are narrower than wide screens, 4:3 and 5:4, and get a view from further
    // back. The match is exact, so another size of the same shape keeps the default view.
    if ((device.width == 1024 && device.height == 768) || (device.width == 1280 && device.height == 1024)) {
        setCameraView({0.0f, -1500.71f, 882.9932f}, {25.0f, 15.0f, -253.0f}, 45.0f);
        nearPosition = {0.0f, -1332.562f, 1712.735f};
        farPosition = {0.0f, -1592.76f, 1039.746f};
    }
    // A saved view replaces the defaults chosen above. The raw sceneKind is tested, not the
    // corrected one, so a scene of unknown kind shown as the town does not take over a saved
    // camera.
    if (sceneKind <= kLocationVillage && profile->cameraSaved) {
        float eye[3], target[3], factor, zoomTo;
        uint32_t mode;
        profile->getCameraState(eye, target, factor, mode, zoomTo);
        setCameraView({eye[0], eye[1], eye[2]}, {target[0], target[1], target[2]}, 45.0f);
        zoomFactor = factor;
        zoomTarget = zoomTo;
        zoomMode = static_cast<int32_t>(mode);
    }

    cloudModel1 = SharedLooping("anim_clouds_1", ".mob");
    cloudModel2 = SharedLooping("anim_clouds_2", ".mob");
    godraysModel = SharedLooping("godrays", ".mob");
    // The leaves depend on the location: one model on the player farm, two on the grand farm and
    // none elsewhere, where Run skips the null pointers.
    leafModel1 = leafModel2 = nullptr;
    if (kind == kLocationPlayerFarm) {
        leafModel1 = Shared("store/models/leaf_fall_player_farm.mob", "store/models/animation/leaf_fall_player_farm");
        leafDelay1 = 0.0f;
    } else if (kind == kLocationGrandFarm) {
        leafModel1 = Shared("store/models/leaf_fall.mob", "store/models/animation/leaf_fall");
        leafModel2 = Shared("store/models/leaf_fall_back.mob", "store/models/animation/leaf_fall_back");
        leafDelay1 = leafDelay2 = 0.0f;
    }
    // Played once instead of looped; the delays start at zero beside them.
    Run(leafModel1, "process", true, false);
    Run(leafModel2, "process", true, false);
    rainbowModel = kind == kLocationPlayerFarm ? SharedLooping("rainbow", ".mob") : nullptr;
    tornadoModel = tornadoPath = nullptr;
    if (kind == kLocationVillage) {
        tornadoModel = SharedLooping("tornado", ".mob");
        tornadoPath = SharedLooping("tornado_path", ".mob");
    }
    blizzardModel = lampGlowModel = nullptr;
    if (kind == kLocationTown) {
        blizzardModel = SharedLooping("game_town_blizzard", ".mob");
        lampGlowModel = SharedLooping("game_town_lamp_glow", ".mob");
    }

    if (achieve)
        achieve->init(levelIndex);
    achievementsEarned = 0;
    pointerHeld = false;
    comboValue = 0.0f;
    // The next runStatusAction starts the ambience from this status, which requires the sounds
    // loaded above.
    setStatus(GAME_STATUS_TO_OPEN);
    rescuePending = false;
    wellNoticeTime = 0;
    focusState = 0;
    focusHiddenByPause = false;
    cameraLockOwner = 0;
    shopHookCount = 0;
    // Sent last, so that a listener finds the finished level. The event carries the level number
    // counted from one: index 0 sends 1.
    fire(11, 0, kel::Variable(levelIndex + 1));
}

// Loads the script, runs it once and calls its onInit. A failure does not stop the load: it is
// logged, damagedScript receives the name, and load() goes on with the rest of the scene. The
// caller clears damagedScript beforehand, so an empty one afterwards means success.
void SceneGamePlay::loadLevel(const std::string& name)
{
    levelScript.reset();
    const std::string file = "store/scripts/levels/" + name + ".lua";
    // Refused before the path is used for any loading.
    if (!IsLevelScriptName(name)) {
        kel::Log::instance().error("SceneGamePlay::loadLevel() Refused level script name '%s'\n", name.c_str());
        damagedScript = name;
        return;
    }
    kel::Script* script = Content().LoadScript(file);
    if (!script) {
        kel::Log::instance().error("SceneGamePlay::loadLevel() Level script '%s' not found\n", file.c_str());
        damagedScript = file;
        return;
    }
    // From here levelScript owns the script, so the returns and the catch below need no clean-up.
    levelScript.reset(script);
    try {
        // A script that has already run is not run again. The classes have to be exported before
        // Execute, since the script's top-level code may use them.
        if (!script->executed) {
            exportGameClasses(*script, this, profile);
            script->Execute();
        }
        // Execute can fail without throwing, so the flag is tested again; calling onInit on a
        // script that did not run would have nothing to call.
        if (!script->executed) {
            kel::Log::instance().error("SceneGamePlay::loadLevel() Level script '%s' did not run\n", file.c_str());
            damagedScript = file;
            return;
        }
        (*script)["onInit"]();
        // After onInit, so that the boards show what the script has just set up.
        refreshBoards();
        // The first two levels, 0 and 1, run without the combometer.
        if (gameMenu)
            gameMenu->ShowCombometer(profile->currentLevel != 0 && profile->currentLevel != 1);
    } catch (const ScriptBridge::LuaError& error) {
        kel::Log::instance().error("SceneFarm::loadLevel() Level script throw exception: %s\n", error.what());
        // The script stays loaded after an error, so a filled damagedScript is the sign that its
        // setup may be incomplete.
        damagedScript = file;
    }
}

// Creates each building on offer and drops it again at once. What remains is whatever its
// constructor has loaded into the shared caches, which a later purchase then finds ready.
void SceneGamePlay::preloadBuildings()
{
    // Slots count from 1 and kSlots is included, so the arrays need one entry more than there are
    // slots.
    for (uint32_t slot = 1; slot <= ProfileManager::kSlots; ++slot) {
        // The stored count is capped at the width of the row, so a larger value does not read past
        // its end.
        const uint32_t count = std::min<uint32_t>(profile->slotOfferCount[slot], ProfileManager::kSlotOffers);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t uid = profile->slotOffers[slot][i];
            // The uid holds base and level together: 103 is base 100 at level 3, and 100 itself
            // counts as level 1 of base 100.
            const int level = uid % 5 == 0 ? 1 : static_cast<int>(uid % 5);
            std::unique_ptr<Building> made(new Building(static_cast<int32_t>(uid - uid % 5), level, static_cast<int>(slot)));
        }
    }
}

// Gives the effects of the active collections. Creatures and medal times are added on every call,
// with nothing here to stop a repeat, so it must run once per level; the APPLY status ensures that
// by moving on in the same step.
void SceneGamePlay::applyCollectionEffects()
{
    if (!profile)
        return;
    // Level 4 is the top of the well (101-104) and of the storage (106-109): one more would name the next type.
    if (profile->isCollectionActive(1) && profile->wellLevel < 4)
        buyBuilding(11, static_cast<int32_t>(100 + profile->wellLevel + 1), true);
    // The bonuses of 5, 8 and 9 through the production table; a building's flag keeps one from being given twice.
    const uint32_t bonuses[3] = {kCollectionStudio, kCollectionCook, kCollectionMaintenance};
    for (uint32_t collection : bonuses) {
        if (!profile->isCollectionActive(collection))
            continue;
        // Holds one collection per pass, so a building that already has one bonus can still
        // receive another without the first being applied twice.
        ActiveCollections only;
        only.studio = collection == kCollectionStudio;
        only.cook = collection == kCollectionCook;
        only.maintenance = collection == kCollectionMaintenance;
        for (const std::unique_ptr<Building>& building : buildings) {
            TimeBonusFlags& flags = building->bonus;
            if ((only.studio && flags.studio) || (only.cook && flags.cook) || (only.maintenance && flags.maintenance))
                continue;
            // The vdr:: is needed: inside this class the plain name finds this method and not the
            // free function. The flags are passed along so that the bonus can be recorded on the
            // building.
            building->productionTime = vdr::applyCollectionEffects(building->productionTime, building->uid, only, flags);
        }
    }
    // As with the well, but counted from 105: storage level 1 asks for 107.
    if (profile->isCollectionActive(10) && profile->storageLevel < 4)
        buyBuilding(10, static_cast<int32_t>(105 + profile->storageLevel + 1), true);
    if (profile->isCollectionActive(12))
        addCreature(new Creature(4));
    if (profile->isCollectionActive(14))
        for (int i = 0; i < 3; ++i)
            addCreature(new Creature(1));
    if (profile->isCollectionActive(16)) {
        // Both limits move by the same amount, so the distance between gold and silver stays as it
        // was.
        goldTime += 10000;
        silverTime += 10000;
    }
    if (profile->isCollectionActive(17))
        addCreature(new Creature(6));
    // Last, so that the boards show the new production times and building levels together.
    refreshBoards();
}

// Slides the boards along with the camera. The base class goes first, so that the position read
// below is this frame's.
void SceneGamePlay::prepareCamera()
{
    SceneGame::prepareCamera();
    if (!gameMenu || !camera)
        return;
    // If both ends coincide there is no travel to measure, and the division below would be by
    // zero.
    const float span = kel::Vector3Distance(nearPosition, farPosition);
    // The result is 0 at nearPosition and 1 at farPosition. The default view lies about 197 from
    // the far end of a span of about 789, which gives 0.75. Outside the two ends the value may
    // leave that range, since it is not clamped here.
    if (span > 0.0f)
        gameMenu->SlideBoards(1.0f - kel::Vector3Distance(camera->getPosition(), farPosition) / span);
}

} // namespace vdr
