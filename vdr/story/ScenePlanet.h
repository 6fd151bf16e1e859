// The planet behind the start menus: the living globe under its own camera, driven by the screen manager between frames.
#pragma once

#include "core/Math.h"
#include "play/GameScene.h"
#include "resource/MOTag.h"
#include "sound/SoundBank.h"
#include "story/PlanetClouds.h"

#include <cstdint>
#include <vector>

namespace kel {
class Camera;
class Lights;
class MOMaterial;
class MOModel;
class Texture;
}

namespace vdr {

class CutsceneMenu;
class ISceneMessage;

// One tree or grass tag of the planet model, with the model that draws it.
struct PlanetVegetationTag {
    enum Kind { SUMMER_TREE = 0, AUTUMN_TREE = 1, WINTER_TREE = 2, GRASS = 3 };
    kel::MOTag tag;
    int32_t kind = SUMMER_TREE;
    // Which of the four tree (or grass) models draws it; drawn once, never changed.
    int32_t variant = 0;
};

// A location icon the pointer can light and click.
struct PlanetIcon {
    float radius = 100.0f;
    kel::Vector3f position{0.0f, 0.0f, 0.0f};
    int32_t index = 0; // 1 to 4, the number in the tag's name
};

class ScenePlanet : public IGameScene {
public:
    // Loads every model, sound and texture of the scene; the screen manager calls load right after.
    explicit ScenePlanet(ISceneMessage* owner);
    ~ScenePlanet() override;

    void onPointerMove(int32_t x, int32_t y) override;
    void onPointerUp(int32_t x, int32_t y, int32_t button) override;
    void onPointerDown(int32_t x, int32_t y, int32_t button) override;
    // F1 to F8 toggle the display switches; nothing routes keys here.
    void onKeyUp(uint32_t key) override;
    void onKeyDown(uint32_t key) override;
    // The three application events come to the manager, not here.
    void onApplicationInit() override {}
    void onApplicationDraw() override {}
    void onApplicationClose() override {}

    // Camera (near 1, far 7071, z 1900, 25 degrees), clouds, sky box, the four locations, vegetation records.
    void load() override;
    // One frame: animate by the game clock and draw (the help presenter last).
    void update() override;
    // The view's start pose; the camera's height stays as it was.
    void resetView() override;
    // The avatar by the progress, and the two final help texts once after the last level.
    void enterPlanetMenu() override;
    // Code 1 toggles the unfolding map; other codes do nothing.
    void onSceneCommand(int32_t code, int32_t value) override;
    bool isShowingHelp() override { return helpState == 1 || helpState == 2; }

    // The nine shapes and the 32 clouds, once per scene.
    void createClouds();

    // Per-frame pieces of the update.
    void highlightIcons();
    void drawSkybox();
    void drawShadow(const kel::Matrix4f& matrix, float halfSize);
    void stepFlight();
    void updateZoom();
    void updateCamera();
    int32_t pickIcon();
    void startFlight(int32_t index);

    // Whether a location icon (1 to 4) is reached in the current profile.
    static bool IconOpened(int32_t icon);

    float frameSeconds = 0.0f;
    kel::MOMaterial* treeMaterials[3] = {nullptr, nullptr, nullptr};
    std::vector<PlanetVegetationTag*> vegetation; // owned
    kel::Texture* shadowTexture = nullptr;
    float satelliteSoundDelay = 10.0f;
    kel::MOModel* satelliteModel = nullptr;
    kel::MOModel* satellitePathModel = nullptr;
    kel::MOModel* avatarModel = nullptr; // the shared avatar
    kel::MOModel* avatarPathModel = nullptr; // owned instance
    kel::MOTag* avatarTag = nullptr;
    kel::MOModel* ufoPathModel = nullptr;
    kel::MOModel* ufoModel = nullptr;      // owned instance
    kel::MOModel* ufoLightModel = nullptr; // owned instance
    kel::MOModel* hareModel = nullptr;
    kel::MOModel* squirrelModel = nullptr;
    kel::MOModel* animalStageModels[3] = {nullptr, nullptr, nullptr};
    kel::MOModel* birdModel = nullptr; // owned instance
    kel::MOModel* birdPathModel = nullptr;
    kel::MOModel* planetModel = nullptr;
    kel::MOModel* mapMeshModel = nullptr;
    kel::MOModel* treeModels[4] = {nullptr, nullptr, nullptr, nullptr};  // owned instances
    kel::MOModel* grassModels[4] = {nullptr, nullptr, nullptr, nullptr}; // owned instances
    kel::MOModel* waterModel = nullptr;
    kel::MOModel* stonesModel = nullptr;
    CloudLayer* cloudLayer = nullptr; // owned
    std::vector<CloudShape> cloudShapes;
    kel::Texture* atmosphereTexture = nullptr;
    kel::Texture* skyboxTexture = nullptr;
    kel::Lights* lights = nullptr; // owned
    kel::Camera* camera = nullptr; // owned

    kel::Matrix4f lastOrientation;
    kel::Matrix4f orientation;
    kel::Matrix3f baseRotation;
    kel::Matrix3f currentRotation;
    kel::Arcball* arcball = nullptr; // owned
    float pointerPosition[2] = {0.0f, 0.0f};
    float pressPosition[2] = {0.0f, 0.0f};
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    kel::Quaternion stepQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
    kel::Quaternion dragQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
    float spinSpeed = 0.005f;
    float autoSpinRate = 0.0f;
    float lastWheelMs = 0.0f;
    bool slowRelease = false;
    float secondsSinceRelease = 0.0f;
    float idleMs = 0.0f;
    float dragIdleMs = 0.0f;
    float zoomStep = 0.0f;
    bool buttonHeld = false;
    bool dragging = false;
    float lastMotionMs = 0.0f;
    float totalSeconds = 0.0f;
    int32_t hoveredIcon = 0;
    bool fogOn = true;
    bool drawScene = true;
    bool drawPlanet = true;
    bool drawTrees = true;
    bool drawWater = true;
    bool drawGrass = true;
    bool drawStones = true;
    bool drawClouds = true;
    bool drawSkyboxOn = true; // the display switch of the sky box (drawSkybox draws it)
    bool spareSwitch = true;
    std::vector<PlanetIcon> icons;
    float targetDistance = 1900.0f;
    uint32_t flyStartMs = 0;
    uint32_t flyClockMs = 0;
    uint32_t flyDurationMs = 10000;
    bool flying = false;
    kel::Quaternion flyTarget{0.0f, 0.0f, 0.0f, 1.0f};
    kel::Quaternion locationOrientations[4] = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    int32_t flyTargetIndex = 0;
    int32_t ufoPathIndex = 1;
    int32_t ufoStealStep = 0;
    kel::SoundBank sounds;
    ISceneMessage* owner;
    int32_t zoomLevel = 3;
    bool mapUnfold = false;
    CutsceneMenu* helpPresenter = nullptr; // owned
    // 0 no help text, 1 and 2 while the first or the second final help text is open.
    int32_t helpState = 0;

private:
    ScenePlanet(const ScenePlanet&) = delete;
    ScenePlanet& operator=(const ScenePlanet&) = delete;
};

} // namespace vdr
