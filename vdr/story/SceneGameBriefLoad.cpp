// The story scene's load: its common content, the location of its id with its givers and props, the tail, and the release.
#include "story/SceneGameBrief.h"

#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "core/Log.h"
#include "graphics/MOEmitter.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "story/HubLocations.h"
#include "story/PlayerAvatar.h"
#include "world/Shooting.h"

#include <string>

namespace vdr {

namespace {

// Builds the scene's content in stages and tears it down again. loadCommonContent creates the hub
// that the later stages fill, so it comes first; loadLocation then picks the location, actors and
// props by scene id, and loadTail adds trees, car, camera and music. Models from LoadModel are
// shared with the content cache and only borrowed, while instances belong to the scene. The
// location model is borrowed until loadTail replaces it with an instance, and releaseContent copes
// with a load that stopped in between.
const char* const kSounds[][2] = {
    {"store/sounds/sfx_menu_click", "menu_click"},
    {"store/sounds/sfx_alien_plate_fly.wav", "sfx_alien_plate_fly"},
    {"store/sounds/sfx_animal_steal.wav", "sfx_animal_steal"},
    {"store/sounds/sfx_bear_fall.wav", "sfx_bear_fall"},
    {"store/sounds/sfx_car_door.wav", "sfx_car_door"},
    {"store/sounds/sfx_fountain.wav", "sfx_fountain"},
    {"store/sounds/sfx_grond_rub.wav", "sfx_grond_rub"},
    {"store/sounds/sfx_kolesic.wav", "sfx_kolesic"},
    {"store/sounds/sfx_plate_broken.wav", "sfx_plate_broken"},
    {"store/sounds/sfx_plate_desant.wav", "sfx_plate_desant"},
    {"store/sounds/sfx_plate_down.wav", "sfx_plate_down"},
    {"store/sounds/sfx_plate_land.wav", "sfx_plate_land"},
    {"store/sounds/sfx_plate_light.wav", "sfx_plate_light"},
    {"store/sounds/sfx_plate_slow.wav", "sfx_plate_slow"},
    {"store/sounds/sfx_plate_sparks.wav", "sfx_plate_sparks"},
    {"store/sounds/sfx_plate_stall.wav", "sfx_plate_stall"},
    {"store/sounds/sfx_run_earth.wav", "sfx_run_earth"},
    {"store/sounds/sfx_stone_run.wav", "sfx_stone_run"},
    {"store/sounds/sfx_stone_run2.wav", "sfx_stone_run2"},
    {"store/sounds/sfx_stone_walk.wav", "sfx_stone_walk"},
    {"store/sounds/sfx_trader_fallout.wav", "sfx_trader_fallout"},
    {"store/sounds/sfx_cow_2.wav", "sfx_cow_2"},
    // One file, several independent sounds, so several figures can step at once.
    {"store/sounds/sfx_walk_earth.wav", "sfx_walk_earth"},
    {"store/sounds/sfx_walk_earth.wav", "sfx_walk_earth_q_1"},
    {"store/sounds/sfx_walk_earth.wav", "sfx_walk_earth_q_2"},
    {"store/sounds/sfx_walk_earth.wav", "sfx_walk_earth_q_3"},
    {"store/sounds/sfx_stone_walk.wav", "sfx_stone_walk_q_1"},
    {"store/sounds/sfx_stone_walk.wav", "sfx_stone_walk_q_2"},
};

kel::ContentManager& Content()
{
    return kel::ContentManager::instance();
}

// The clip named "process" must have been added before this call, as it is selected by name.
void StartProcess(kel::MOModel* model)
{
    if (!model)
        return;
    model->SetAnimation("process");
    model->playing = true;
    model->looping = 1;
}

// Derives the clip path from the model path by keeping the file name up to its first dot.
// "store/models/tornado.mob" gives "store/models/animation/tornado". A path without a slash also
// works: npos plus one wraps to 0, and the whole string is kept.
std::string DefaultClip(const std::string& model)
{
    std::string base = model.substr(model.find_last_of('/') + 1);
    const size_t dot = base.find('.');
    if (dot != std::string::npos)
        base.resize(dot);
    return "store/models/animation/" + base;
}

// The shared cached model with its clip, "process" playing and looped.
kel::MOModel* Ambient(const std::string& model, const std::string& clip = std::string())
{
    kel::MOModel* m = Content().LoadModel(model);
    if (!m)
        return nullptr;
    // The clip goes in before StartProcess, which selects it by name. An empty clip argument means
    // the path derived from the model's own name.
    m->AddAnimation(Content().LoadAnimation(clip.empty() ? DefaultClip(model) : clip));
    StartProcess(m);
    return m;
}

// A new instance owned by the scene, with its clip when one is named.
kel::MOModel* AmbientInstance(const std::string& model, const std::string& clip)
{
    kel::MOModel* source = Content().LoadModel(model);
    if (!source)
        return nullptr;
    kel::MOModel* m = source->CreateInstance();
    // Without a clip name the instance is left still; the cows use this to add and start a clip of
    // their own.
    if (m && !clip.empty()) {
        m->AddAnimation(Content().LoadAnimation(clip));
        StartProcess(m);
    }
    return m;
}

// Copies the tag's matrix once, so the model does not follow a tag that moves later. If the model,
// location or tag is missing, the transform stays as it was.
void PlaceOnTag(kel::MOModel* model, kel::MOModel* location, const char* tagName)
{
    if (!model || !location || !tagName)
        return;
    if (kel::MOTag* tag = location->GetTag(tagName))
        kel::MatrixCopy4x4(model->transform, tag->GetMatrix());
}

} // namespace

// Returns 0 when no level is open. Load and avatar reload both pass this value to
// HubActorPlacements.
uint32_t SceneGameBrief::lastOpenLid()
{
    LevelRecord* last = ProfileManager::instance().getLastOpenLevel();
    return last ? last->lid : 0;
}

// The value is the total progress so far, not a step. Without an owner nothing is reported.
void SceneGameBrief::report(int32_t percent)
{
    if (owner)
        owner->UpdateLoadingProgress(percent);
}

void SceneGameBrief::loadCommonContent()
{
    // Replaces any earlier hub. placeActor, loadLocation and loadTail use it without a check, so
    // they rely on this line having run.
    hub = std::make_unique<HubContent>();
    hub->shadowTexture = Content().LoadTexture2D("store/textures/shadow.png");
    hub->npcTrailTexture = Content().LoadTexture2D("store/textures/footprint/npc_trail.png");
    hub->chickenTrailTexture = Content().LoadTexture2D("store/textures/footprint/chicken_trail.png");
    hub->cloudModels[0] = Ambient("store/models/anim_clouds_1.mob", "store/models/animation/anim_clouds_1");
    hub->cloudModels[1] = Ambient("store/models/anim_clouds_2.mob", "store/models/animation/anim_clouds_2");
    hub->godraysModel = Ambient("store/models/godrays.mob", "store/models/animation/godrays");
    // The index is the season that a tree tag yields when the trees are drawn: 0 plain, 1 autumn,
    // 2 winter. Changing the order changes the look of every tagged tree.
    treeMaterials[0] = Content().LoadMaterial("store/models/materials/planet_tree.mom");
    treeMaterials[1] = Content().LoadMaterial("store/models/materials/planet_tree_autumn.mom");
    treeMaterials[2] = Content().LoadMaterial("store/models/materials/planet_tree_winter.mom");
    // The first column is the file, the second the name by which the scene finds the sound.
    for (const auto& sound : kSounds)
        sounds.LoadSound(sound[0], sound[1]);
}

// Fills one actor slot with a giver or, when the placement has no npc, with the player's avatar,
// then resets it, starts its clip and sets it on its tag. sceneModel must already be set,
// otherwise the actor is not placed.
void SceneGameBrief::placeActor(const ActorPlacement& placement, const HubLocationData& location)
{
    // A reference to the hub's own pointer, so what is loaded below lands directly in the slot.
    kel::MOModel*& slot = hub->actors[placement.slot];
    if (placement.npc) {
        slot = Content().LoadModel(placement.npc->model);
        if (!slot)
            return;
        // A clip's path is built from the npc's prefix and the clip's name: "walk" with the prefix
        // "x" gives "store/models/animation/x_walk.mobsa".
        for (const char* clip : placement.npc->clips)
            slot->AddAnimation(Content().LoadAnimation(std::string("store/models/animation/") + placement.npc->prefix + "_" +
                                                       clip + ".mobsa"));
    } else {
        LoadPlayerAvatar(slot, false, placement.forceAdult);
        if (!slot)
            return;
    }
    // A shared model may come back from a cutscene that shrank or reversed it.
    slot->scale = {1.0f, 1.0f, 1.0f};
    slot->reverse = false;
    // Without a first clip the actor keeps whatever animation state it came with.
    if (placement.firstClip) {
        slot->SetAnimation(placement.firstClip);
        slot->playing = true;
        slot->looping = placement.loop ? 1 : 0;
    }
    PlaceOnTag(slot, sceneModel, placement.tag);
    // There are four path models, hence the bound. updateHubNpcs moves an actor along its path
    // only where one was loaded here.
    if (placement.withPath && placement.slot < 4) {
        // The path model is an instance held by the hub, so the old one is freed before the
        // pointer is overwritten. Each actor needs its own instance to advance at its own pace.
        delete hub->pathModels[placement.slot];
        hub->pathModels[placement.slot] = Content().LoadModelInstance(location.pathModel);
        if (hub->pathModels[placement.slot])
            hub->pathModels[placement.slot]->AddAnimation(Content().LoadAnimation(location.pathClip));
    }
}

// Swaps in the avatar after a costume change, without reloading the scene. Only the slots without
// an npc are touched.
void SceneGameBrief::reloadAvatar()
{
    if (!hub)
        return;
    for (const ActorPlacement& placement : HubActorPlacements(sceneId, lastOpenLid())) {
        if (placement.npc)
            continue;
        kel::MOModel*& slot = hub->actors[placement.slot];
        // Kept for comparison: if the pointer is the same after the call, nothing has changed and
        // the running animation is left alone.
        kel::MOModel* before = slot;
        LoadPlayerAvatar(slot, false, placement.forceAdult);
        if (!slot || slot == before)
            continue;
        slot->scale = {1.0f, 1.0f, 1.0f};
        slot->reverse = false;
        // Takes over the old model's place instead of the tag's, because the actor may have moved
        // since the load. The old model must therefore still exist after LoadPlayerAvatar returns.
        if (before)
            kel::MatrixCopy4x4(slot->transform, before->transform);
        // The new model starts with no clip chosen by the scene, so the placement's first clip is
        // started again, as in placeActor.
        if (placement.firstClip) {
            slot->SetAnimation(placement.firstClip);
            slot->playing = true;
            slot->looping = placement.loop ? 1 : 0;
        }
    }
}

// Loads whatever depends on the location. The actors are placed slot by slot, with progress
// reports in between, and only after sceneModel is set, since their tags are looked up in it.
void SceneGameBrief::loadLocation()
{
    const HubLocationData* location = HubLocationDataOf(sceneId);
    // An id without a location ends here: sceneModel is not replaced and the hub keeps just the
    // common content.
    if (!location) {
        kel::Log::instance().error("SceneGameBrief: scene %d has no location\n", sceneId);
        return;
    }
    const uint32_t L = lastOpenLid();
    const std::vector<ActorPlacement> placements = HubActorPlacements(sceneId, L);
    // Places whatever the list holds for that slot. A slot with no entry is passed over, so the
    // cases below can name slots that some scenes leave empty.
    auto place = [&](int32_t slot) {
        for (const ActorPlacement& p : placements)
            if (p.slot == slot)
                placeActor(p, *location);
    };
    for (int32_t i = 0; i < 3; ++i)
        hub->giverKinds[i] = location->giverKinds[i];
    // At this point sceneModel must be null or owned, never a cached model, because it is deleted.
    delete sceneModel;
    sceneModel = nullptr;
    kel::MOModel* locationModel = Content().LoadModel(location->model);
    // The base owns its location model; the tail swaps in an instance, so the cached one is borrowed until then.
    borrowedLocation = locationModel;
    sceneModel = locationModel;
    // The camera poses depend on the screen's size. The near view comes from pose1 and the far
    // view from pose0; loadTail later starts the camera at pose1.
    auto sky = [&] {
        backdropTexture = Content().LoadTextureCubemap(location->skyBox);
        HubCameraPoses(sceneId, kel::DeviceManager::instance().width, kel::DeviceManager::instance().height, hub->pose1,
                       hub->pose0);
        nearPosition = hub->pose1.eye;
        nearTarget = hub->pose1.target;
        farPosition = hub->pose0.eye;
        farTarget = hub->pose0.target;
    };
    auto music = [&] { sounds.LoadSound(HubMusicOf(sceneId), "theme1"); };
    auto butterflies = [&] {
        for (int32_t i = 0; i < 3; ++i)
            hub->butterflies[i] = Shooting::create(kShootButterfly);
    };
    auto grass = [&] { hub->grassModel = Ambient(location->grassModel, location->grassClip); };

    // Switches on the location, not on the scene, because several scenes can share one place. The
    // tests of sceneId inside the cases cover what differs between them.
    switch (HubLocationOf(sceneId)) {
    case HUB_TOWN:
        place(0);
        if (sceneId == BRIEF_TOWN_HUB)
            report(15);
        place(1);
        report(20);
        sky();
        music();
        hub->weatherModel = Ambient("store/models/qs_town_blizzard");
        report(25);
        hub->fountainModels[0] = Ambient("store/models/town_fontaine_water_2");
        hub->fountainModels[1] = Ambient("store/models/town_fontaine_water_3");
        report(30);
        hub->fountainModels[2] = Ambient("store/models/town_fontaine_water_1");
        report(40);
        hub->fountainModels[3] = Ambient("store/models/town_small_fontaine_water_1");
        report(50);
        hub->fountainModels[4] = Ambient("store/models/town_small_fontaine_water_2");
        // These tags come from the cached model, not from the instance that loadTail makes, so
        // they rely on the cache keeping that model.
        if (sceneModel)
            hub->snowmanTags = sceneModel->GetTagsByPrefix("tag_town_snowman_");
        hub->snowmanModel = Ambient("store/models/town_snowman");
        hub->lampGlowModel = Ambient("store/models/town_lamp_glow");
        report(70);
        grass();
        break;
    case HUB_GRAND_FARM:
        place(0);
        report(16);
        place(1);
        report(20);
        place(2);
        place(3);
        // The shovel is carried by the actor in slot 3, whose "tag_shovel" gives its position in
        // each frame, so it is loaded only along with him.
        if (hub->actors[3])
            hub->shovelModel = Content().LoadModel("store/models/shovel.mob");
        report(25);
        sky();
        music();
        report(40);
        grass();
        butterflies();
        report(70);
        break;
    case HUB_PLAYER_FARM:
        place(0);
        place(1);
        if (sceneId == BRIEF_INTRO)
            hub->photoModel = Content().LoadModel("store/models/photo.mob");
        report(20);
        for (int32_t i = 0; i < 3; ++i) {
            // Three separate instances, since a shared model could hold only one transform and one
            // animation time.
            kel::MOModel* cow = AmbientInstance("store/models/cow.mob", std::string());
            if (cow) {
                cow->AddAnimation(Content().LoadAnimation("store/models/animation/cow_idle.mobsa"));
                cow->SetAnimation("idle");
                cow->playing = true;
                cow->looping = 1;
                // Starts the cows at different points of the same clip, 0.3, 0.6 and 0 seconds in,
                // so that they do not move in step.
                cow->Update(i == 0 ? 0.3 : i == 1 ? 0.6 : 0.0);
                PlaceOnTag(cow, sceneModel, i == 0 ? "tag_animal_1" : i == 1 ? "tag_animal_2" : "tag_animal_3");
            }
            hub->props[i] = cow;
        }
        hub->wharfModel =
            AmbientInstance("store/models/qs_player_farm_wharf.mob", "store/models/animation/qs_player_farm_wharf");
        hub->kiteModel = AmbientInstance("store/models/qs_player_farm_kite", "store/models/animation/qs_player_farm_kite");
        if (hub->kiteModel)
            hub->kiteModel->Update(0.0);
        // This model gets no clip; it serves here to supply the tag from which the kite takes its
        // place.
        hub->kiteTagModel = AmbientInstance("store/models/tag_kite_qs_player_farm", std::string());
        PlaceOnTag(hub->kiteModel, hub->kiteTagModel, "tag_kite_qs_player_farm");
        report(40);
        hub->weatherModel = Ambient("store/models/leaf_fall_player_farm");
        report(50);
        sky();
        music();
        report(60);
        butterflies();
        if (sceneModel) {
            // The index becomes the pick id: "tag_farm_shop" at 1 is id 11 and must match row 1 of
            // kFarmPlaces in the input code. A missing tag stays null and pickObject skips it.
            const char* const places[5] = {"tag_farm_gallery", "tag_farm_shop", "tag_farm_home", "tag_farm_paddock",
                                           "tag_farm_barn"};
            for (int32_t i = 0; i < 5; ++i)
                hub->farmPlaceTags[i] = sceneModel->GetTag(places[i]);
        }
        report(70);
        grass();
        break;
    case HUB_VILLAGE:
        place(0);
        if (sceneId == BRIEF_VILLAGE_HUB)
            report(30);
        place(1);
        report(40);
        hub->bugModels[0] = Ambient("store/models/bug_1");
        hub->bugModels[1] = Ambient("store/models/bug_2");
        hub->bugModels[2] = Ambient("store/models/bug_3");
        hub->bugPathModel = Ambient("store/models/bugs_path_qs_village");
        // Bug 0 takes "tag_bug_1" and so on. The tags belong to the path model, which moves them
        // as it is animated.
        if (hub->bugPathModel)
            for (int32_t i = 0; i < 3; ++i)
                hub->bugTags[i] = hub->bugPathModel->GetTag("tag_bug_" + std::to_string(i + 1));
        grass();
        report(50);
        sky();
        report(60);
        music();
        report(70);
        hub->tornadoModel = Ambient("store/models/tornado.mob", "store/models/animation/tornado");
        hub->tornadoPathModel = Ambient("store/models/tornado_path.mob", "store/models/animation/tornado_path");
        hub->sandModel = Ambient("store/models/game_village_sand");
        break;
    default:
        break;
    }
}

// Finishes the load after loadLocation. The location's own instance is made first, because the
// emitter, the trees and the car below all take their tags from it.
void SceneGameBrief::loadTail()
{
    sounds.LoadSound("store/sounds/sfx_chicken_2", "chicken");
    sounds.LoadSound("store/sounds/sfx_bear_1", "sfx_bear_1");
    if (borrowedLocation) {
        // From here on the scene owns its location model, so a later load may delete it. Clearing
        // the borrowed pointer tells releaseContent that the swap is done.
        sceneModel = new kel::MOModel(borrowedLocation);
        borrowedLocation = nullptr;
    }
    if (sceneModel && kel::FeatureConfig::instance().isFeatureEnabled("SCENE_BRIEF_TREE")) {
        // The emitter is attached by tag name, so the tag is added first; if that fails, no
        // emitter is made.
        kel::MOTag* root = sceneModel->AddTag("root");
        if (root) {
            auto* emitter = new kel::MOEmitter(sceneModel, "root");
            emitter->setParticlesEffectName(sceneId == BRIEF_TOWN_HUB ? "snow" : "magic_light");
            emitter->SetParticlesMoveMode(0);
            emitter->SetPlaying(true);
            emitters.add("root", emitter);
        }
    }
    report(80);
    if (sceneModel) {
        hub->envTreeTags = sceneModel->GetTagsByPrefix("tag_env_tree_");
        hub->planetTreeTags = sceneModel->GetTagsByPrefix("tag_planet_tree_");
        loadTrees();
        // Only a location with this tag gets a car. Scene 20 uses the same tag but another model
        // and clip.
        if (kel::MOTag* carTag = sceneModel->GetTag("tag_car_2")) {
            const bool third = sceneId == 20;
            hub->carModel = Content().LoadModel(third ? "store/models/car_3" : "store/models/car_2");
            if (hub->carModel) {
                hub->carModel->AddAnimation(
                    Content().LoadAnimation(third ? "store/models/animation/car_3.mobva" : "store/models/animation/car_2.mobva"));
                kel::MatrixCopy4x4(hub->carModel->transform, carTag->GetMatrix());
                hub->carModel->scale = {2.5f, 2.5f, 2.5f};
            }
        }
    }
    report(90);
    // The poses are filled in only for ids that have a location; for others the camera is left as
    // it is.
    if (HubLocationDataOf(sceneId))
        setCameraView(hub->pose1.eye, hub->pose1.target, 45.0f);
    if (sounds.has("theme1")) {
        sounds["theme1"]->SetVolume(0.6f);
        sounds["theme1"]->PlayLooped();
    }
    switch (sceneId) {
    // These scenes loop the fountain sound. It is played without a check, which relies on
    // loadCommonContent having loaded it under this name.
    case 4: case 14: case 15: case 16: case 24: case 27:
        sounds["sfx_fountain"]->PlayLooped();
        break;
    default:
        break;
    }
}

void SceneGameBrief::loadTrees()
{
    // By the hub's season; other ids keep the models' own materials.
    const char* envMaterial = nullptr;
    const char* planetMaterial = nullptr;
    // The names are bare file names passed on to SetMaterial. A null name means no override.
    switch (sceneId) {
    case BRIEF_TOWN_HUB:
        envMaterial = "env_tree_winter.mom", planetMaterial = "planet_tree_winter.mom";
        break;
    case BRIEF_GRAND_FARM_HUB:
    case BRIEF_VILLAGE_HUB:
        envMaterial = "env_tree_autumn.mom", planetMaterial = "planet_tree_autumn.mom";
        break;
    case BRIEF_PLAYER_FARM_HUB:
        envMaterial = "env_tree.mom", planetMaterial = "planet_tree.mom";
        break;
    default:
        break;
    }
    // Replaces one tree. The old instance is deleted and the slot cleared first, so a missing
    // model leaves null rather than a dangling pointer. Kind "env_tree" with i at 2 loads
    // "store/models/env_tree_2.mob" and "store/models/animation/env_tree_2.mobva".
    const auto load = [](const std::string& kind, int32_t i, kel::MOModel*& slot, const char* material) {
        delete slot;
        slot = nullptr;
        const std::string n = std::to_string(i);
        kel::MOModel* source = Content().LoadModel("store/models/" + kind + "_" + n + ".mob");
        if (!source)
            return;
        slot = source->CreateInstance();
        slot->AddAnimation(Content().LoadAnimation("store/models/animation/" + kind + "_" + n + ".mobva"));
        slot->looping = 1;
        kel::RewindAnimation(slot);
        slot->SetAnimation("process");
        slot->playing = true;
        if (material)
            if (kel::WrappedMesh* mesh = slot->GetWrappedMeshAt(0))
                mesh->SetMaterial(material);
    };
    // Files are numbered from 1 and slots from 0, so "env_tree_4" ends up in envTrees[3].
    for (int32_t i = 1; i <= 4; ++i) {
        load("env_tree", i, envTrees[i - 1], envMaterial);
        load("planet_tree", i, planetTrees[i - 1], planetMaterial);
    }
}

// Can be called after a full load or one that broke off. The trees are deleted here because they
// are instances; after a full load sceneModel is left to the base, which owns it.
void SceneGameBrief::releaseContent()
{
    // The sounds stop first: the music streams from content of the group.
    kel::SoundManager* sound = kel::DeviceManager::instance().soundManager;
    if (sound && sound->IsInitialized())
        sound->stopAllSounds();
    sounds.stopAll();
    sounds.sounds.clear();
    // Once the hub is gone, picking, highlighting and the givers' walk return early, and update
    // skips the hub's parts.
    hub.reset();
    for (int32_t i = 0; i < 4; ++i) {
        delete envTrees[i];
        envTrees[i] = nullptr;
        delete planetTrees[i];
        planetTrees[i] = nullptr;
    }
    if (borrowedLocation) {
        // The load stopped before the tail: the cached model is not the base's to delete.
        if (sceneModel == borrowedLocation)
            sceneModel = nullptr;
        borrowedLocation = nullptr;
    }
}

} // namespace vdr
