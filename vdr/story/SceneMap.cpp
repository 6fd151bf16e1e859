// The world-map scene: load, camera, the land, sea, trees and clouds drawn every frame and the map menu anchored
// to the giver tags.
#include "story/SceneMap.h"

#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Renderer.h"
#include "gui/Control.h"
#include "gui/Window.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/MapTreeTag.h"
#include "ui/MapMenu.h"

#include <string>

namespace vdr {

namespace {

// Runs the map screen on which quest givers offer their levels. load() fetches the ground, sea,
// trees and clouds, looks up the ground's tags and meshes, and only then loads the menu and lays
// out its panels, since the layout reads those tags. frame() sets the camera first, then picks,
// draws the world and finally the menu, which is handed the renderer's matrices as they stand at
// that point. Models from LoadModel stay with the content manager, while the tree and cloud
// instances are deleted by the destructor.
const kel::Vector3f kEye{4.444f, -533.354f, 470.971f};
// Together with kEye this is the resting pose. load() copies both into the near and far poses, so
// the easing in frame() has no distance to cover until one of them is changed.
const kel::Vector3f kTarget{0.0f, -75.478f, -10.134f};

kel::ContentManager& Content() { return kel::ContentManager::instance(); }

// A new instance of the model with its animation attached, looping "process" from its start.
kel::MOModel* LoopingInstance(const std::string& model, const std::string& animation)
{
    kel::MOModel* source = Content().LoadModel(model);
    if (!source)
        return nullptr;
    // The caller owns this instance. A null return is an accepted result: update() tests the tree
    // and cloud pointers before using them.
    kel::MOModel* instance = source->CreateInstance();
    instance->AddAnimation(Content().LoadAnimation(animation));
    instance->looping = 1;
    kel::RewindAnimation(instance);
    instance->SetAnimation("process");
    instance->playing = true;
    return instance;
}

// Matches exactly two resolutions, 1024x768 and 1280x1024. Another 4:3 size such as 1600x1200
// returns false and keeps the eased camera height.
bool TallScreen()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    return (device.width == 1024 && device.height == 768) || (device.width == 1280 && device.height == 1024);
}

} // namespace

const char* const SceneMap::kGiverTags[kGivers] = {"tag_grandpa", "tag_grandma", "tag_helper_1",
                                                   "tag_elder",   "tag_confect", "tag_mayor",
                                                   "tag_chef",    "tag_trader",  "tag_alien"};

// "planet_icon_1" follows the town (lid 20), "_2" the grand farm (12), "_3" the village (50), "_4" the player's
// farm (7).
const int32_t SceneMap::kIconFlags[4] = {0, 3, 2, 1};

SceneMap::SceneMap(ISceneMessage* sceneOwner) : SceneGame(sceneOwner)
{
    stopwatch = new kel::Stopwatch();
    stopwatch->start(0.0f);
    panEnabled = false;
    mapMenu = new MapMenu(sceneOwner);
}

// The menu's music is stopped and the menu deactivated while it still exists, then it is deleted.
// The ground and wave models are left alone because the content manager holds them.
SceneMap::~SceneMap()
{
    delete stopwatch;
    mapMenu->StopMusic();
    mapMenu->onDeactivate();
    delete mapMenu;
    for (kel::MOModel*& tree : treeModels) {
        delete tree;
        tree = nullptr;
    }
    delete envCloudsModel;
    envCloudsModel = nullptr;
}

// Overwrites dx and dy with the sum of the table rows that match giver, width and height exactly.
// Giver 0 gets (28, 0) at 1024x768, (-30, 0) at 1920x1080 and (0, 0) at 1280x1024.
void SceneMap::GiverNudge(int32_t giver, int32_t width, int32_t height, float& dx, float& dy)
{
    static const struct {
        int32_t width, height, giver;
        float dx, dy;
    } kNudges[] = {{1024, 768, 0, 28, 0},   {1024, 768, 1, -28, 0},  {1024, 768, 3, 20, -10},
                   {1024, 768, 5, -50, -10}, {1024, 768, 8, 0, -10},  {1280, 1024, 4, -50, -10},
                   {1920, 1080, 0, -30, 0},  {1920, 1080, 1, 30, 0}};
    dx = dy = 0.0f;
    for (const auto& row : kNudges) {
        if (row.giver == giver && row.width == width && row.height == height) {
            dx += row.dx;
            dy += row.dy;
        }
    }
    // Giver 6 has no table row, so its nudge is (50, 0) at every screen size.
    if (giver == 6)
        dx += 50.0f;
}

// Runs at load and again on every resize. Clearing the container first makes the new panels
// replace the old ones instead of piling up beside them.
void SceneMap::layoutQuestGivers()
{
    mapMenu->ClearContainer();
    kel::DeviceManager& device = kel::DeviceManager::instance();
    if (kel::Renderer* renderer = device.renderer) {
        kel::Matrix4f world, view, projection;
        renderer->getMatrix(kel::MATRIX_WORLD, &world);
        renderer->getMatrix(kel::MATRIX_VIEW, &view);
        renderer->getMatrix(kel::MATRIX_PROJECTION, &projection);
        mapMenu->SetContainerMatrix0(world);
        mapMenu->SetContainerMatrix1(view);
        mapMenu->SetContainerMatrix2(projection);
    }
    ProfileManager& profile = ProfileManager::instance();
    for (int32_t g = 0; g < kGivers; ++g) {
        const std::vector<LevelRecord*> levels = profile.getLevelsByGiver(g);
        // A giver without levels gets no panel at all, so the number of panels can be below
        // kGivers.
        if (levels.empty())
            continue;
        if (!giverTags[g])
            continue; // logged by the load
        const kel::Vector3f at = giverTags[g]->position;
        float dx = 0.0f, dy = 0.0f;
        GiverNudge(g, device.width, device.height, dx, dy);
        mapMenu->AddQuestGiverPanel(g, at.x + dx, at.y + dy, at.z, levels);
    }
}

// Must run after the camera has been applied, as in frame(); the panels are placed with whatever
// world, view and projection matrices the renderer holds now. They are handed over again on each
// draw because the camera can move between frames.
void SceneMap::drawMenu()
{
    if (kel::Renderer* renderer = kel::DeviceManager::instance().renderer) {
        kel::Matrix4f world, view, projection;
        renderer->getMatrix(kel::MATRIX_WORLD, &world);
        renderer->getMatrix(kel::MATRIX_VIEW, &view);
        renderer->getMatrix(kel::MATRIX_PROJECTION, &projection);
        mapMenu->SetContainerMatrix0(world);
        mapMenu->SetContainerMatrix1(view);
        mapMenu->SetContainerMatrix2(projection);
    }
    mapMenu->onDraw();
}

void SceneMap::load()
{
    ProfileManager& profile = ProfileManager::instance();
    // Mark 0 is set only while hints are on, and only in memory: nothing here saves the profile.
    if (!profile.hintsOff && !profile.hintShown[0])
        profile.hintShown[0] = 1;
    treeMaterials[0] = Content().LoadMaterial("store/models/materials/planet_tree.mom");
    treeMaterials[1] = Content().LoadMaterial("store/models/materials/planet_tree_autumn.mom");
    treeMaterials[2] = Content().LoadMaterial("store/models/materials/planet_tree_winter.mom");
    // Set before the base load, so that SceneGame::load() already runs with this scene's kind.
    sceneKind = kSceneId;
    SceneGame::load();
    nearPosition = farPosition = kEye;
    nearTarget = farTarget = kTarget;
    groundModel = Content().LoadModel("store/models/map_ground");
    waveModel = Content().LoadModel("store/models/map_wave");
    if (waveModel) {
        waveModel->AddAnimation(Content().LoadAnimation("store/models/animation/map_wave"));
        waveModel->SetAnimation("process");
        waveModel->playing = true;
        waveModel->looping = 1;
    }
    setCameraView(kEye, kTarget, 45.0f);
    // Frees the light set of an earlier load; the renderer is given the new pointer further down.
    delete lights;
    lights = new kel::Lights();
    lights->AddLight("base", kel::Light({-310.018f, 566.833f, 995.005f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
                                        {1.0f, 1.0f, 1.0f, 1.0f}));
    // The tag pointers are looked up once and kept. A missing tag leaves null in its slot, which
    // layoutQuestGivers() skips, so one bad name costs one panel and not the scene.
    for (int k = 0; k < kGivers; ++k) {
        giverTags[k] = groundModel ? groundModel->GetTag(kGiverTags[k]) : nullptr;
        if (groundModel && !giverTags[k])
            kel::Log::instance().warning("SceneMap::load() The map's ground has no tag \"%s\": giver %d gets no panel\n",
                                         kGiverTags[k], k);
    }
    for (int i = 0; i < 4; ++i) {
        const std::string mesh = "planet_icon_" + std::to_string(i + 1);
        iconMeshes[i] = groundModel ? groundModel->GetMesh(mesh) : nullptr;
        if (groundModel && !iconMeshes[i])
            kel::Log::instance().warning("SceneMap::load() The map's ground has no mesh \"%s\"\n", mesh.c_str());
    }
    for (int n = 1; n <= 4; ++n)
        treeModels[n - 1] = LoopingInstance("store/models/planet_tree_" + std::to_string(n) + ".mob",
                                            "store/models/animation/planet_tree_" + std::to_string(n) + ".mobva");
    envCloudsModel = LoopingInstance("store/models/map_env_clouds", "store/models/animation/map_env_clouds");
    // Replaces the 45 passed earlier with 41, the value frame() passes too, so the view does not
    // change with the first frame.
    setCameraView(kEye, kTarget, 41.0f);
    if (kel::Renderer* renderer = kel::DeviceManager::instance().renderer) {
        renderer->setLights(lights);
        renderer->setCamera(camera);
    }
    mapMenu->load();
    // Needs both the loaded menu and the giverTags filled above; any earlier and the tags would
    // still be null and no panel would appear.
    layoutQuestGivers();
    // Mark 2 is only read here. When help is not due, the two controls are hidden explicitly and
    // not left in the state their window was loaded with.
    const bool help = !profile.hintsOff && !profile.hintShown[2];
    if (kel::GUI::Window* map = mapMenu->mapWindow()) {
        for (const char* name : {"help-info", "help-text"}) {
            if (kel::GUI::Control* c = map->getControl(name)) {
                c->SetVisible(help);
                if (help)
                    c->BringToFront();
            }
        }
    }
    mapMenu->PlayMusic();
}

void SceneMap::frame()
{
    const float dt = kel::DeviceManager::instance().getFrameTime();
    // The zoom-0 pose (far) eases toward the zoom-1 pose (near); load made them equal.
    auto ease = [dt](kel::Vector3f& from, const kel::Vector3f& to) {
        // Covers the fraction dt of the remaining gap: with 100 units to go and dt = 0.02 it moves
        // 2 and leaves 98, so the motion slows as it nears the goal.
        from.x += (to.x - from.x) * dt;
        from.y += (to.y - from.y) * dt;
        from.z += (to.z - from.z) * dt;
    };
    ease(farPosition, nearPosition);
    ease(farTarget, nearTarget);
    // Comes after the easing so that it wins: on these two sizes the height is put back to 700
    // each frame, while x, y and the target keep easing.
    if (TallScreen())
        farPosition.z = 700.0f;
    setCameraView(farPosition, farTarget, 41.0f);
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    // Without a renderer the pose still eases, but picking, animation and drawing are all skipped.
    if (!renderer)
        return;
    renderer->setLights(lights);
    renderer->setCamera(camera);
    renderer->applyCamera(camera);
    pickObject();
    update(1, true);
    drawMenu();
}

void SceneMap::update(int32_t, bool)
{
    // Read once and shared by the sea, trees and clouds, so they all advance by the same time in a
    // frame.
    const float step = stopwatch->delta();
    if (!groundModel)
        return;
    groundModel->Draw();
    // The ground is shared content: these take effect at its next draw, so a change shows one frame later.
    const ProfileManager& profile = ProfileManager::instance();
    for (int i = 0; i < 4; ++i)
        if (iconMeshes[i])
            iconMeshes[i]->visible = profile.planetIcons[kIconFlags[i]] != 0;
    if (waveModel) {
        waveModel->Update(step);
        waveModel->Draw();
    }
    // Each tree model is stepped once here, outside the tag loop. Stepping it in the loop would
    // speed it up by the number of tags that use it.
    for (kel::MOModel* tree : treeModels)
        if (tree)
            tree->Update(step);
    for (kel::MOTag* tag : groundModel->GetTagsByPrefix("tag_planet_tree")) {
        const MapTreeTag at = ParseMapTreeTag(tag->name);
        // A negative index marks a tag that names no tree; the test must come before the index is
        // used.
        if (at.tree < 0 || !treeModels[at.tree])
            continue;
        kel::MOModel& tree = *treeModels[at.tree];
        // Four models serve all the tree tags, so material and transform are written again before
        // each draw. If a season's material failed to load, the model keeps the one it had last.
        if (kel::WrappedMesh* first = tree.GetWrappedMeshAt(0); first && treeMaterials[at.season])
            first->material = treeMaterials[at.season];
        kel::MatrixCopy4x4(tree.transform, tag->GetMatrix());
        tree.Draw();
    }
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    // The push and the pop hang on the same pointer, so they stay balanced. They keep matrix
    // changes made for the clouds away from drawMenu(), which reads the matrices next.
    if (renderer)
        renderer->pushMatrix();
    // With the feature off the clouds are not stepped either, so their animation stands still.
    if (envCloudsModel && kel::FeatureConfig::instance().isFeatureEnabled("SCENE_MAP_CLOUD")) {
        envCloudsModel->Update(step);
        envCloudsModel->Draw();
    }
    if (renderer)
        renderer->popMatrix();
}

void SceneMap::onKeyDown(kel::GUI::KeyData key)
{
    // 0x70 is F1. The file is looked for at each press, so it can be added while the program runs.
    if (key.virtualKey == 0x70 && kel::FileExists("pumpkinrodeo.kiwi"))
        mapMenu->ShowCheatButtons();
    if (key.virtualKey == 27) {
        // The owner is known only as an ISceneMessage. If it is not also a screen manager the cast
        // gives null and Escape gets just the base handling.
        if (auto* screens = dynamic_cast<IScreenManager*>(owner))
            screens->RequestScreen(4);
    }
    SceneGame::onKeyDown(key);
}

void SceneMap::onPointerMove(int32_t x, int32_t y)
{
    // Movement restarts the hold time, as a press does, so it counts only while the pointer rests.
    holdTime = 0.0f;
    SceneGame::onPointerMove(x, y);
    mapMenu->onPointerMove(x, y);
}

void SceneMap::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    // A press goes to the menu alone, whereas moves and releases reach the base scene first and
    // then the menu.
    holdTime = 0.0f;
    mapMenu->onPointerDown(x, y, button);
}

void SceneMap::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    SceneGame::onPointerUp(x, y, button);
    mapMenu->onPointerUp(x, y, button);
}

} // namespace vdr
