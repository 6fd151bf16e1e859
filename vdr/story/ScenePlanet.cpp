// The planet scene's construction and content, its load, the operations the screen manager calls between frames, the final help texts and the teardown.
#include "story/ScenePlanet.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Renderer.h"
#include "profile/LevelsDatabase.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "story/PlayerAvatar.h"
#include "ui/CutsceneMenu.h"

#include <cmath>
#include <string>

namespace vdr {
namespace {

// The profile's help mark that remembers the two final help texts (no other screen uses it).
constexpr size_t kFinalPlanetHelpShown = 41;
// Completing the level with this lid makes the final help texts due. It is also the upper end of
// the last lid range in enterPlanetMenu().
constexpr uint32_t kLastLevelLid = 90;

kel::ContentManager& Content() { return kel::ContentManager::instance(); }

// Attaches the named animation files; a missing file is the content manager's to report.
kel::MOModel* WithAnimations(kel::MOModel* model, std::initializer_list<const char*> animations)
{
    // Null passes straight through here and in StartClip(), so the constructor can chain a load,
    // its animations and its first clip without testing in between.
    if (!model)
        return nullptr;
    for (const char* name : animations) {
        if (kel::MOAnimation* animation = Content().LoadAnimation(name))
            model->AddAnimation(animation);
    }
    return model;
}

// Gives a new instance that the scene owns and its destructor deletes. WithAnimations() on a plain
// LoadModel() result works on the content manager's own model instead, which must not be deleted
// here.
kel::MOModel* Instance(const char* file, std::initializer_list<const char*> animations)
{
    kel::MOModel* source = Content().LoadModel(file);
    return source ? WithAnimations(source->CreateInstance(), animations) : nullptr;
}

// Chooses and starts a clip but does not rewind it; callers that need it to begin at the start
// call RewindAnimation() themselves.
void StartClip(kel::MOModel* model, const char* clip, bool loop)
{
    if (!model)
        return;
    model->SetAnimation(clip);
    model->playing = true;
    model->looping = loop ? 1 : 0;
}

void Identity(kel::Matrix3f& m)
{
    m = kel::Matrix3f{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

} // namespace

// Icons count from 1, so slot 0 of the table is only a filler. Icon 2 reads flag 3 and icon 4
// reads flag 1; a number outside 1 to 4 counts as not opened, which also keeps the table index in
// range.
bool ScenePlanet::IconOpened(int32_t icon)
{
    // The profile keeps the location flags in the order town, player's farm, village, grand farm.
    static const int kFlagOfIcon[5] = {-1, 0, 3, 2, 1};
    if (icon < 1 || icon > 4)
        return false;
    return ProfileManager::instance().planetIcons[kFlagOfIcon[icon]] != 0;
}

// Builds what lasts as long as the scene; the camera is not among it and first appears in load().
// A model that fails to load stays null, so code using these members has to test them.
ScenePlanet::ScenePlanet(ISceneMessage* sceneOwner) : owner(sceneOwner)
{
    // 1. The base, empty lists, the identity orientations and the switches (in the member initialisers).
    cloudLayer = new CloudLayer();
    lights = new kel::Lights();
    kel::MatrixIdentity4x4(lastOrientation);
    kel::MatrixIdentity4x4(orientation);
    Identity(baseRotation);
    Identity(currentRotation);
    ufoPathIndex = 0;
    ufoStealStep = 0;

    // 2. The player's avatar.
    LoadPlayerAvatar(avatarModel, false, false);
    // 3. The seasons' tree materials.
    treeMaterials[0] = Content().LoadMaterial("store/models/materials/planet_tree.mom");
    treeMaterials[1] = Content().LoadMaterial("store/models/materials/planet_tree_autumn.mom");
    treeMaterials[2] = Content().LoadMaterial("store/models/materials/planet_tree_winter.mom");
    // 4. Sounds: the theme is loaded for the menus' sake; the scene plays only the satellite.
    sounds.LoadSound("store/music/music_scene", "menu_theme1");
    sounds.LoadSound("store/sounds/sfx_sattelite.wav", "satelite");
    // 5. Hares and squirrels.
    hareModel = WithAnimations(Content().LoadModel("store/models/hare.mob"),
                               {"store/models/animation/hare_eat.mobsa", "store/models/animation/hare_idle.mobsa",
                                "store/models/animation/hare_jump.mobsa", "store/models/animation/hare_turn.mobsa",
                                "store/models/animation/hare_walk.mobsa"});
    squirrelModel = WithAnimations(
        Content().LoadModel("store/models/squirrel.mob"),
        {"store/models/animation/squirrel_eat.mobsa", "store/models/animation/squirrel_idle.mobsa",
         "store/models/animation/squirrel_jump.mobsa", "store/models/animation/squirrel_turn.mobsa",
         "store/models/animation/squirrel_walk.mobsa"});
    // 6. The animals' three phases; the first starts now.
    animalStageModels[0] = WithAnimations(Content().LoadModel("store/models/stage_1"), {"store/models/animation/stage_1"});
    animalStageModels[1] = WithAnimations(Content().LoadModel("store/models/stage_2"), {"store/models/animation/stage_2"});
    animalStageModels[2] = WithAnimations(Content().LoadModel("store/models/stage_3"), {"store/models/animation/stage_3"});
    // Not looped, so the phase plays once through and can come to an end.
    StartClip(animalStageModels[0], "process", false);
    // 7. The UFO, its beam and its three paths.
    ufoModel = Instance("store/models/ufo.mob", {"store/models/animation/ufo_idle.mobva"});
    // The "out_base" clip is named twice, as the beam's list has it: the model keeps the first.
    ufoLightModel = Instance("store/models/ufo_light.mob",
                             {"store/models/animation/ufo_light_drop.mobva", "store/models/animation/ufo_light_in.mobva",
                              "store/models/animation/ufo_light_in_base.mobva",
                              "store/models/animation/ufo_light_out.mobva",
                              "store/models/animation/ufo_light_out_base.mobva",
                              "store/models/animation/ufo_light_out_base.mobva",
                              "store/models/animation/ufo_light_steal.mobva"});
    // Only the looping is settled here: no beam clip is chosen or started yet.
    if (ufoLightModel)
        ufoLightModel->looping = 0;
    ufoPathModel = WithAnimations(Content().LoadModel("store/models/tag_ufo"),
                                  {"store/models/animation/tag_ufo_1", "store/models/animation/tag_ufo_2",
                                   "store/models/animation/tag_ufo_3"});
    StartClip(ufoPathModel, "animation_1", false);
    // Names the path clip started just above, "animation_1". The index and the clip have to change
    // together.
    ufoPathIndex = 1;
    StartClip(ufoModel, "idle", true);
    // 8. The zoom's start.
    targetDistance = 1900.0f;
    // Level 3 and distance 1900 belong together: the wheel code in onPointerUp() computes 1900 for
    // level 3, so the first wheel step starts from a matching state.
    zoomStep = 0.0f;
    zoomLevel = 3;
    // 9. The globe and the unfolding map.
    planetModel = Content().LoadModel("store/models/planet.mob");
    mapMeshModel = Content().LoadModel("store/models/map_mesh.mob");
    if (mapMeshModel) {
        WithAnimations(mapMeshModel, {"store/models/animation/map_mesh.mobva"});
        // The clip is selected but held. onSceneCommand() rewinds it and sets it playing when the
        // map unfolds.
        mapMeshModel->SetAnimation("map_unfold");
        mapMeshModel->looping = 0;
        mapMeshModel->playing = false;
    }
    // 10. The satellite on its orbit.
    satelliteModel = WithAnimations(Content().LoadModel("store/models/satelite.mob"), {"store/models/animation/satelite"});
    StartClip(satelliteModel, "process", true);
    satellitePathModel = WithAnimations(Content().LoadModel("store/models/tag_satelite.mob"),
                                        {"store/models/animation/tag_satelite"});
    StartClip(satellitePathModel, "process", true);
    satelliteSoundDelay = 10.0f;
    // 11. The birds and their path.
    birdModel = Instance("store/models/bird.mob", {"store/models/animation/bird_fly.mobsa"});
    StartClip(birdModel, "fly", true);
    birdPathModel = WithAnimations(Content().LoadModel("store/models/planet_birds_path.mob"),
                                   {"store/models/animation/planet_birds_path"});
    StartClip(birdPathModel, "process", true);
    frameSeconds = 0.0f;
    // 12, 13. The four tree and the four grass models, each an instance of its own.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string treeClip = "store/models/animation/planet_tree_" + n + ".mobva";
        // The animation path is kept in a named string because the list holds bare pointers, which
        // must stay valid throughout the call. The temporary model path lives until the end of
        // this statement, which is enough.
        treeModels[i] = Instance(("store/models/planet_tree_" + n + ".mob").c_str(), {treeClip.c_str()});
        if (treeModels[i]) {
            treeModels[i]->looping = 1;
            kel::RewindAnimation(treeModels[i]);
            StartClip(treeModels[i], "process", true);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string grassClip = "store/models/animation/grass_planet_" + n;
        grassModels[i] = Instance(("store/models/grass_planet_" + n + ".mob").c_str(), {grassClip.c_str()});
        if (grassModels[i]) {
            grassModels[i]->looping = 1;
            kel::RewindAnimation(grassModels[i]);
            StartClip(grassModels[i], "wiggle", true);
        }
    }
    // 14. The avatar's paths (its clip is chosen on entering the planet menu), water and stones.
    avatarPathModel = Instance("store/models/planet_npc.mob", {"store/models/animation/planet_npc"});
    waterModel = Content().LoadModel("store/models/planet_water.mob");
    stonesModel = Content().LoadModel("store/models/planet_stones.mob");
    // 15. The glow and the arcball over the screen.
    atmosphereTexture = Content().LoadTexture2D("store/textures/atmosphere.png", true);
    kel::DeviceManager& device = kel::DeviceManager::instance();
    arcball = new kel::Arcball{};
    // The drag area is the screen size at construction; ArcballClick() later receives pointer
    // positions in the same pixels.
    kel::ArcballSetBounds(*arcball, static_cast<float>(device.width), static_cast<float>(device.height));
    kel::MatrixIdentity4x4(orientation);
    Identity(baseRotation);
    Identity(currentRotation);
    // 16. The light.
    lights->AddLight("base", kel::Light({0.0f, 1000.0f, 1000.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}));
    buttonHeld = false;
    dragging = false;
    // 17. The map's clouds, cached for the world map; the shadow; the icons found on the globe.
    WithAnimations(Content().LoadModel("store/models/map_env_clouds"), {"store/models/animation/map_env_clouds"});
    shadowTexture = Content().LoadTexture2D("store/textures/shadow.png", true);
    if (planetModel) {
        for (int i = 1; i <= 4; ++i) {
            // A globe without one of these tags just yields fewer icons. The number i is stored
            // with the position, because after a gap the place in the list no longer tells which
            // icon it is.
            if (kel::MOTag* tag = planetModel->GetTag("tag_icon_" + std::to_string(i)))
                icons.push_back(PlanetIcon{100.0f, tag->position, i});
        }
    }
    // 18. Every tree and grass a first step, so none stands in its rest pose.
    for (int i = 0; i < 4; ++i) {
        if (treeModels[i])
            treeModels[i]->Update(0.1);
        if (grassModels[i])
            grassModels[i]->Update(0.1);
    }
    // 19. The presenter of the final help texts.
    helpPresenter = new CutsceneMenu(nullptr);
    helpPresenter->load();
    helpState = 0;
}

// Deletes what the scene created itself: instances, camera, lights, clouds, vegetation records and
// the help presenter. The hare, squirrel, globe and other models taken directly from LoadModel()
// are left to the content manager.
ScenePlanet::~ScenePlanet()
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    // The renderer must let go of the camera and lights before they are deleted, or it would hold
    // dangling pointers. The comparison leaves them alone if another scene has already set its
    // own.
    if (renderer && renderer->camera() == camera)
        renderer->setCamera(nullptr);
    if (renderer && renderer->lights() == lights)
        renderer->setLights(nullptr);
    delete birdModel;
    delete arcball;
    delete camera;
    for (kel::MOModel* tree : treeModels)
        delete tree;
    for (kel::MOModel* grass : grassModels)
        delete grass;
    delete avatarPathModel;
    delete ufoModel;
    delete helpPresenter;
    delete ufoLightModel;
    for (PlanetVegetationTag* record : vegetation)
        delete record;
    delete lights;
    delete cloudLayer;
}

void ScenePlanet::load()
{
    // 1. The camera.
    kel::DeviceManager& device = kel::DeviceManager::instance();
    // A repeated load replaces the camera, built for the current screen size. On the first call
    // the pointer is null and the delete does nothing.
    delete camera;
    camera = new kel::Camera(device.width, device.height);
    camera->setNear(1.0f);
    camera->setFar(7071.0f);
    camera->setPositionZ(1900.0f);
    camera->setFov(25.0f);
    // 2, 3. Clouds and the sky box.
    createClouds();
    skyboxTexture = Content().LoadTextureCubemap("store/textures/skybox/skybox.dds");
    // 4. Where each flight turns the sky.
    locationOrientations[0] = {0.9146729707717896f, -0.010420500300824642f, 0.05532170087099075f, -0.4002540111541748f};
    // The squares of each row add up to about 1, as in a unit rotation quaternion: for the first
    // row 0.8366 + 0.0001 + 0.0031 + 0.1602. A changed row should keep that length.
    locationOrientations[1] = {0.38341599702835083f, -0.05203080177307129f, 0.02601669915020466f, 0.9217420220375061f};
    locationOrientations[2] = {-0.24767082929611206f, 0.0739104151725769f, -0.06650697439908981f, 0.9637290835380554f};
    locationOrientations[3] = {0.08982954919338226f, 0.9355704188346863f, -0.046651847660541534f, -0.3383235037326813f};
    // 5.
    resetView();
    // 6. Vegetation records, each with a model variant drawn once.
    if (!planetModel)
        return;
    struct Prefix {
        const char* name;
        int32_t kind;
    };
    static const Prefix kPrefixes[4] = {{"tag_tree_planet", PlanetVegetationTag::SUMMER_TREE},
                                        {"tag_tree_autumn", PlanetVegetationTag::AUTUMN_TREE},
                                        {"tag_tree_winter", PlanetVegetationTag::WINTER_TREE},
                                        {"tag_grass", PlanetVegetationTag::GRASS}};
    // One record is made for each matching tag, so the globe model alone decides how many plants
    // there are and where.
    for (const Prefix& prefix : kPrefixes) {
        for (kel::MOTag* tag : planetModel->GetTagsByPrefix(prefix.name)) {
            auto* record = new PlanetVegetationTag();
            // Copies the tag itself and not its address, so the record holds its own tag data.
            record->tag = *tag;
            record->kind = prefix.kind;
            // Drawn as a number from 1 and lowered by one to index the four tree or grass models.
            // It is stored in the record, so a plant does not change its shape from frame to
            // frame.
            record->variant = kel::RandomInt(1, 4) - 1;
            vegetation.push_back(record);
        }
    }
}

// Does nothing once the layer holds clouds, so a second load() neither doubles them nor reads the
// shape files again.
void ScenePlanet::createClouds()
{
    if (!cloudLayer->clouds.empty())
        return;
    for (int n = 1; n <= 9; ++n)
        cloudShapes.push_back(
            LoadCloudShape("store/models/clouds/cloud_" + std::to_string(n) + ".cloud", 12.0f, 30.0f));
    // Indexed by k + 1: bands -1, 0 and 1 get 8, 16 and 8 clouds, 32 in all, with the middle band
    // the densest.
    static const int kBandCounts[3] = {8, 16, 8};
    for (int k = -1; k <= 1; ++k) {
        for (int j = 1; j <= kBandCounts[k + 1]; ++j) {
            Cloud* cloud = new Cloud();
            // Points to the whole list, not to one shape, so the list may grow without harm but
            // must outlive the clouds.
            cloud->shapes = &cloudShapes;
            cloud->azimuth = static_cast<float>(j) + kel::RandomFloat1000();
            // The three bands start from -4, 0 and 4, and the random part spreads the clouds
            // around those values.
            cloud->polar = 4.0f * static_cast<float>(k) + kel::RandomFloat1000();
            cloudLayer->clouds.push_back(cloud);
        }
    }
}

// Puts zoom, rotation and spin back to their starting values. load() calls it after making the
// camera; without a camera the rest is still reset.
void ScenePlanet::resetView()
{
    if (camera) {
        camera->setPositionZ(1900.0f);
        camera->setPositionZ(1900.0f);
    }
    dragIdleMs = 100000.0f;
    idleMs = 0.0f;
    zoomLevel = 3;
    targetDistance = 1900.0f;
    kel::Timer::instance().update();
    // The orientation and both rotations are cleared together. A drag starts by copying
    // currentRotation into baseRotation, so a leftover in either would bring the old view back.
    kel::MatrixIdentity4x4(orientation);
    Identity(baseRotation);
    Identity(currentRotation);
    // The same speed that onPointerUp() gives to a release without a measurable fling.
    spinSpeed = 0.005f;
    autoSpinRate = 0.0f;
}

void ScenePlanet::enterPlanetMenu()
{
    // 1. The profile may have another avatar, outfit or age since the last time.
    LoadPlayerAvatar(avatarModel, false, false);
    if (avatarModel)
        avatarModel->PlayAnimation("walk");
    // 2.
    if (spinSpeed > 0.005f)
        spinSpeed = 0.005f;
    // 3 to 5. Where the avatar walks follows the last open level.
    ProfileManager& profile = ProfileManager::instance();
    const LevelRecord* last = profile.getLastOpenLevel();
    // Without an open level the lid is 0. That still starts the avatar's path, but no range below
    // matches, so avatarTag keeps its earlier value; a lid above 90 does the same.
    const int64_t lid = last ? static_cast<int64_t>(last->lid) : 0;
    if (lid >= 0) {
        StartClip(avatarPathModel, "process", true);
        const char* tag = nullptr;
        // The ranges are inclusive and follow on from each other: lid 15 gives "tag_npc_2", 16
        // gives "tag_npc_4", and 81 to 90 return to "tag_npc_2".
        if (lid >= 1 && lid <= 15)
            tag = "tag_npc_2";
        else if (lid >= 16 && lid <= 20)
            tag = "tag_npc_4";
        else if (lid >= 21 && lid <= 50)
            tag = "tag_npc_1";
        else if (lid >= 51 && lid <= 80)
            tag = "tag_npc_3";
        else if (lid >= 81 && lid <= 90)
            tag = "tag_npc_2";
        if (tag && avatarPathModel)
            avatarTag = avatarPathModel->GetTag(tag);
    }
    // 6. The two final help texts, once per profile after the last level.
    const LevelRecord* final = profile.findLevelByLid(kLastLevelLid);
    if (final && (final->flags & LevelRecord::FLAG_COMPLETED) && !profile.hintsOff &&
        !profile.hintShown[kFinalPlanetHelpShown] && helpPresenter) {
        // State 1 means the first text is open; onPointerUp() moves on to 2 for the second text
        // and back to 0 after it. The profile's mark is set only at that end, so leaving halfway
        // shows both texts again next time.
        helpState = 1;
        helpPresenter->HideCloseButton(true);
        helpPresenter->Activate(true);
        helpPresenter->ShowText(u"$description_27", true);
    }
}

void ScenePlanet::onSceneCommand(int32_t code, int32_t)
{
    if (code != 1)
        return;
    // Each command with code 1 flips between unfolded and folded. Unfolding rewinds the clip
    // first, so it plays from its start every time; folding only changes the flag here.
    mapUnfold = !mapUnfold;
    if (mapUnfold && mapMeshModel) {
        mapMeshModel->SetAnimation("map_unfold");
        kel::RewindAnimation(mapMeshModel);
        mapMeshModel->playing = true;
        mapMeshModel->looping = 0;
    }
}

void ScenePlanet::onPointerMove(int32_t x, int32_t y)
{
    idleMs = 0.0f;
    // While a help text is open the presenter takes the event and the globe sees none of it. The
    // idle time is reset before this test, so reading help with a moving pointer counts as
    // activity.
    if (isShowingHelp()) {
        if (helpPresenter)
            helpPresenter->onPointerMove(x, y);
        return;
    }
    // The drag position follows only while the button is held. A drag found without its button is
    // ended here instead of turning the globe further.
    if (dragging && buttonHeld) {
        pointerPosition[0] = static_cast<float>(x);
        pointerPosition[1] = static_cast<float>(y);
        slowRelease = false;
    } else if (dragging) {
        dragging = false;
    }
    pointerX = x;
    pointerY = y;
}

void ScenePlanet::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    idleMs = 0.0f;
    if (isShowingHelp()) {
        if (helpPresenter)
            helpPresenter->onPointerDown(x, y, button);
        return;
    }
    // Stands before the drag test, so a left press stops a running flight even when a drag is
    // still marked as active.
    if (button == 1)
        flying = false;
    // A second button pressed during a drag is ignored; otherwise the next line would clear
    // buttonHeld and break the drag off.
    if (dragging)
        return;
    buttonHeld = button == 1;
    if (!buttonHeld)
        return;
    // pressPosition stays as it is until the next press, so that onPointerUp() can tell a click
    // from a drag.
    pointerPosition[0] = pressPosition[0] = static_cast<float>(x);
    pointerPosition[1] = pressPosition[1] = static_cast<float>(y);
    // The new drag builds on the rotation reached so far; without this copy the globe would jump
    // back to where the previous drag began.
    baseRotation = currentRotation;
    dragging = true;
    slowRelease = false;
    if (arcball)
        kel::ArcballClick(*arcball, kel::Vector2f{pointerPosition[0], pointerPosition[1]});
}

void ScenePlanet::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    idleMs = 0.0f;
    if (isShowingHelp()) {
        if (!helpPresenter)
            return;
        helpPresenter->onPointerUp(x, y, button);
        // A release that did not close the text ends here. The states below advance only on an
        // actual close.
        if (!helpPresenter->TakeClosed())
            return;
        if (helpState == 1) {
            helpPresenter->ShowText(u"$description_42", true);
            helpState = 2;
        } else {
            helpPresenter->Activate(false);
            ProfileManager& profile = ProfileManager::instance();
            // Set in memory before saving, so a failed save is logged but the texts do not come
            // back while this profile stays loaded.
            profile.hintShown[kFinalPlanetHelpShown] = 1;
            helpState = 0;
            if (!profile.save())
                kel::Log::instance().error("ScenePlanet::onPointerUp() Failed to save the profile\n");
        }
        return;
    }
    // Buttons 4 and 5 are the wheel steps. They break off a flight, which would otherwise compete
    // with the zoom.
    if (button == 4 || button == 5)
        flying = false;
    if (button == 1) {
        // A click is a release on exactly the pixel of the press, over one of the icons 1 to 4.
        // One pixel of movement makes it a drag and starts no flight.
        if (static_cast<float>(x) == pressPosition[0] && static_cast<float>(y) == pressPosition[1] &&
            hoveredIcon >= 1 && hoveredIcon <= 4) {
            // Slot 0 is a filler. Icon 1 starts flight 1, icon 2 flight 0, icon 3 flight 3 and
            // icon 4 flight 2.
            static const int32_t kFlightOfIcon[5] = {0, 1, 0, 3, 2};
            startFlight(kFlightOfIcon[hoveredIcon]);
        }
        buttonHeld = dragging = false;
        baseRotation = currentRotation;
        autoSpinRate = 0.0f;
        const float elapsed = arcball ? kel::ArcballTimeElapsed(*arcball) : 0.0f;
        const float length = arcball ? kel::ArcballDragDistance(*arcball) : 0.0f;
        // A release in the press's millisecond has no speed: it leaves the slowest fling.
        const float speed = elapsed > 0.0f ? length / elapsed * 100.0f : NAN;
        // A drag length of 0.05 over 200 ms gives 0.05 / 200 * 100 = 0.025; anything above 0.1 is
        // cut to 0.1. A missing arcball counts as zero elapsed time and so takes the other branch,
        // with the identity quaternion as its drag.
        if (std::isfinite(speed)) {
            spinSpeed = speed > 0.1f ? 0.1f : speed;
        } else {
            spinSpeed = 0.005f;
            dragQuaternion = {0.0f, 0.0f, 0.0f, 1.0f};
        }
        // Only a release within 700 ms whose speed reached the cap of 0.1 escapes being marked
        // slow.
        if (!slowRelease && (elapsed > 700.0f || spinSpeed < 0.1f))
            slowRelease = true;
        secondsSinceRelease = 0.0f;
    }
    if (button == 4 || button == 5) {
        const float now = static_cast<float>(kel::Timer::instance().elapsedMs());
        // Wheel steps within 200 ms of the previous one change no level. The time is stored for
        // ignored steps too, so steps at 1000, 1150 and 1300 ms after a pause move the zoom once,
        // not twice.
        if (now - lastWheelMs > 200.0f) {
            if (button == 5 && zoomLevel < 3)
                ++zoomLevel;
            else if (button == 4 && zoomLevel > 0)
                --zoomLevel;
        }
        lastWheelMs = now;
        // Spreads levels 0 to 3 over distances 600 to 1900: level 1 gives about 1033 and level 2
        // about 1467. The end levels return the exact limits, free of rounding.
        const float f = static_cast<float>(zoomLevel) * 0.3333333432674408f;
        targetDistance = f >= 1.0f ? 1900.0f : (f <= 0.0f ? 600.0f : 600.0f + f * 1300.0f);
    }
}

// Keys 112 to 119 are F1 to F8 and index the list directly, so its order is the key assignment:
// F3, key 114, switches the water. The range test keeps other keys from reading outside the eight
// entries.
void ScenePlanet::onKeyUp(uint32_t key)
{
    bool* const switches[8] = {&drawScene,  &drawTrees,  &drawWater,     &drawGrass,
                               &drawStones, &drawClouds, &drawSkyboxOn, &spareSwitch};
    if (key >= 112 && key <= 119)
        *switches[key - 112] = !*switches[key - 112];
}

// A key press only counts as activity here; the drawing switches act on release, so holding a key
// down does not make them flicker.
void ScenePlanet::onKeyDown(uint32_t) { idleMs = 0.0f; }

} // namespace vdr
