// The world-map scene: load, camera and the ground drawn every frame.
#include "story/SceneMap.h"

#include "core/DeviceManager.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Renderer.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"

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

SceneMap::SceneMap(ISceneMessage* sceneOwner) : SceneGame(sceneOwner) { panEnabled = false; }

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
}

void SceneMap::update(int32_t, bool)
{
    if (groundModel)
        groundModel->Draw();
}

void SceneMap::onKeyDown(kel::GUI::KeyData key)
{
    if (key.virtualKey == 27) {
        if (auto* screens = dynamic_cast<IScreenManager*>(owner))
            screens->RequestScreen(4);
    }
    SceneGame::onKeyDown(key);
}

} // namespace vdr
