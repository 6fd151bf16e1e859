// The planet scene: its camera and the globe drawn behind the start menus.
#include "story/ScenePlanet.h"

#include "core/DeviceManager.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Renderer.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"

namespace vdr {

ScenePlanet::ScenePlanet(ISceneMessage* sceneOwner) : owner(sceneOwner) {}

ScenePlanet::~ScenePlanet()
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (renderer && renderer->camera() == camera)
        renderer->setCamera(nullptr);
    if (renderer && renderer->lights() == lights)
        renderer->setLights(nullptr);
    delete camera;
    delete lights;
}

void ScenePlanet::load()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    delete camera;
    camera = new kel::Camera(device.width, device.height);
    camera->setNear(1.0f);
    camera->setFar(7071.0f);
    camera->setPositionZ(1900.0f);
    camera->setFov(25.0f);
    delete lights;
    lights = new kel::Lights();
    lights->AddLight("base", kel::Light({0.0f, 600.0f, 1900.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}));
    planetModel = kel::ContentManager::instance().LoadModel("store/models/planet.mob");
}

void ScenePlanet::resetView()
{
    targetDistance = 1900.0f;
    if (camera) {
        camera->setPositionZ(1900.0f);
        camera->setPositionZ(1900.0f);
    }
}

void ScenePlanet::update()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    kel::Renderer* renderer = device.renderer;
    if (!renderer || !camera)
        return;
    camera->setWidth(device.width);
    camera->setHeight(device.height);
    renderer->setCamera(camera);
    renderer->setLights(lights);
    renderer->setClearColor(0xff000000u);
    renderer->beginFrame(1);
    renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
    renderer->setRenderState(kel::RS_FOG, 0);
    if (planetModel)
        planetModel->Draw();
    renderer->endOffscreenPass();
}

} // namespace vdr
