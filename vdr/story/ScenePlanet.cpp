// The planet scene: its camera and the globe drawn behind the start menus.
#include "story/ScenePlanet.h"

#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Renderer.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"

#include <string>

namespace vdr {

ScenePlanet::ScenePlanet(ISceneMessage* sceneOwner) : owner(sceneOwner), cloudLayer(new CloudLayer()) {}

ScenePlanet::~ScenePlanet()
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (renderer && renderer->camera() == camera)
        renderer->setCamera(nullptr);
    if (renderer && renderer->lights() == lights)
        renderer->setLights(nullptr);
    delete camera;
    delete lights;
    delete cloudLayer;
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
    createClouds();
}

void ScenePlanet::createClouds()
{
    if (!cloudLayer->clouds.empty())
        return;
    for (int n = 1; n <= 9; ++n)
        cloudShapes.push_back(
            LoadCloudShape("store/models/clouds/cloud_" + std::to_string(n) + ".cloud", 12.0f, 30.0f));
    static const int kBandCounts[3] = {8, 16, 8};
    for (int k = -1; k <= 1; ++k) {
        for (int j = 1; j <= kBandCounts[k + 1]; ++j) {
            Cloud* cloud = new Cloud();
            cloud->shapes = &cloudShapes;
            cloud->azimuth = static_cast<float>(j) + kel::RandomFloat1000();
            cloud->polar = 4.0f * static_cast<float>(k) + kel::RandomFloat1000();
            cloudLayer->clouds.push_back(cloud);
        }
    }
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
    if (kel::FeatureConfig::instance().isFeatureEnabled("PLANET_CLOUD")) {
        renderer->setRenderState(kel::RS_FOG, 1);
        renderer->setRenderState(kel::RS_ALPHA_TEST, 0);
        renderer->setRenderState(kel::RS_CULL_CW, 0);
        cloudLayer->draw();
        renderer->setRenderState(kel::RS_CULL_CW, 1);
    }
    renderer->setRenderState(kel::RS_FOG, 0);
    renderer->endOffscreenPass();
}

} // namespace vdr
