// The planet behind the start menus: the globe under its own camera, driven by the screen manager between frames.
#pragma once

#include "play/GameScene.h"
#include "story/PlanetClouds.h"

#include <vector>

namespace kel {
class Camera;
class Lights;
class MOModel;
}

namespace vdr {

class ISceneMessage;

class ScenePlanet : public IGameScene {
public:
    explicit ScenePlanet(ISceneMessage* owner);
    ~ScenePlanet() override;

    // The three application events come to the manager, not here.
    void onApplicationInit() override {}
    void onApplicationDraw() override {}
    void onApplicationClose() override {}

    // Makes the camera (near 1, far 7071, z 1900, 25 degrees) and takes the planet model.
    void load() override;
    // Clears and draws the planet.
    void update() override;
    // Camera back to its start.
    void resetView() override;
    void enterMenu() override { placeAvatar(); }
    // Places the player's avatar by the progress.
    void placeAvatar() {}
    bool isBusy() override { return state == 1 || state == 2; }
    // The nine shapes and the 32 clouds, once per scene.
    void createClouds();

    ISceneMessage* owner;
    kel::Camera* camera = nullptr; // owned
    kel::Lights* lights = nullptr; // owned
    kel::MOModel* planetModel = nullptr; // the content manager's
    float targetDistance = 1900.0f;
    std::vector<CloudShape> cloudShapes;
    CloudLayer* cloudLayer = nullptr; // owned
    // 1 and 2 while the scene runs a help text of its own.
    int32_t state = 0;

private:
    ScenePlanet(const ScenePlanet&) = delete;
    ScenePlanet& operator=(const ScenePlanet&) = delete;
};

} // namespace vdr
