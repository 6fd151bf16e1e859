// The world-map scene: load, camera, the ground drawn every frame and the map menu anchored to the giver tags.
#include "story/SceneMap.h"

#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Renderer.h"
#include "gui/Control.h"
#include "gui/Window.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "ui/MapMenu.h"

namespace vdr {

namespace {

const kel::Vector3f kEye{4.444f, -533.354f, 470.971f};
const kel::Vector3f kTarget{0.0f, -75.478f, -10.134f};

bool TallScreen()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    return (device.width == 1024 && device.height == 768) || (device.width == 1280 && device.height == 1024);
}

} // namespace

const char* const SceneMap::kGiverTags[kGivers] = {"tag_grandpa", "tag_grandma", "tag_helper_1",
                                                   "tag_elder",   "tag_confect", "tag_mayor",
                                                   "tag_chef",    "tag_trader",  "tag_alien"};

SceneMap::SceneMap(ISceneMessage* sceneOwner) : SceneGame(sceneOwner)
{
    panEnabled = false;
    mapMenu = new MapMenu(sceneOwner);
}

SceneMap::~SceneMap()
{
    mapMenu->StopMusic();
    mapMenu->onDeactivate();
    delete mapMenu;
}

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
    if (giver == 6)
        dx += 50.0f;
}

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
        if (levels.empty())
            continue;
        kel::Vector3f at{0.0f, 0.0f, 0.0f};
        if (giverTags[g])
            at = giverTags[g]->position;
        float dx = 0.0f, dy = 0.0f;
        GiverNudge(g, device.width, device.height, dx, dy);
        mapMenu->AddQuestGiverPanel(g, at.x + dx, at.y + dy, at.z, levels);
    }
}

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
    if (!profile.hintsOff && !profile.hintShown[0])
        profile.hintShown[0] = 1;
    sceneKind = kSceneId;
    SceneGame::load();
    nearPosition = farPosition = kEye;
    nearTarget = farTarget = kTarget;
    groundModel = kel::ContentManager::instance().LoadModel("store/models/map_ground");
    setCameraView(kEye, kTarget, 45.0f);
    delete lights;
    lights = new kel::Lights();
    lights->AddLight("base", kel::Light({-310.018f, 566.833f, 995.005f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
                                        {1.0f, 1.0f, 1.0f, 1.0f}));
    for (int k = 0; k < kGivers; ++k)
        giverTags[k] = groundModel ? groundModel->GetTag(kGiverTags[k]) : nullptr;
    setCameraView(kEye, kTarget, 41.0f);
    if (kel::Renderer* renderer = kel::DeviceManager::instance().renderer) {
        renderer->setLights(lights);
        renderer->setCamera(camera);
    }
    mapMenu->load();
    layoutQuestGivers();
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
        from.x += (to.x - from.x) * dt;
        from.y += (to.y - from.y) * dt;
        from.z += (to.z - from.z) * dt;
    };
    ease(farPosition, nearPosition);
    ease(farTarget, nearTarget);
    if (TallScreen())
        farPosition.z = 700.0f;
    setCameraView(farPosition, farTarget, 41.0f);
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return;
    renderer->setLights(lights);
    renderer->setCamera(camera);
    renderer->applyCamera(camera);
    update(1, true);
    drawMenu();
}

void SceneMap::update(int32_t, bool)
{
    if (groundModel)
        groundModel->Draw();
}

void SceneMap::onKeyDown(kel::GUI::KeyData key)
{
    if (key.virtualKey == 0x70 && kel::FileExists("pumpkinrodeo.kiwi"))
        mapMenu->ShowCheatButtons();
    if (key.virtualKey == 27) {
        if (auto* screens = dynamic_cast<IScreenManager*>(owner))
            screens->RequestScreen(4);
    }
    SceneGame::onKeyDown(key);
}

void SceneMap::onPointerMove(int32_t x, int32_t y)
{
    SceneGame::onPointerMove(x, y);
    mapMenu->onPointerMove(x, y);
}

void SceneMap::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    mapMenu->onPointerDown(x, y, button);
}

void SceneMap::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    SceneGame::onPointerUp(x, y, button);
    mapMenu->onPointerUp(x, y, button);
}

} // namespace vdr
