// Base of the three game scenes: camera and light, zoom and drift, fog switch, sky walls and picking math.
#pragma once

#include "core/Math.h"
#include "graphics/MOEmitter.h"
#include "gui/Control.h"
#include "play/GameController.h"
#include "sound/SoundBank.h"
#include "world/Entity.h"

#include <cstdint>

namespace kel {
class Camera;
class Lights;
class MOModel;
class Texture;
}

namespace vdr {

class ISceneMessage;
class ProfileManager;

class SceneGame : public GameController {
public:
    // Creates no camera, light or content.
    explicit SceneGame(ISceneMessage* owner);
    // Deletes the emitters, the scene model, the camera and the lights, and leaves the renderer without them.
    ~SceneGame() override;

    // Creates the camera and the light "base".
    virtual void load();
    // The derived scene's per-frame logic.
    virtual void process() {}
    // process, then (unless the status is TO_OPEN) render and postRender.
    virtual void frame();
    // F1 toggles the fog.
    virtual void onKeyDown(kel::GUI::KeyData key);
    virtual void onKeyUp(kel::GUI::KeyData) {}
    virtual void onResize(int32_t, int32_t) {}
    virtual void onPointerMove(int32_t x, int32_t y);
    // Buttons 4 and 5 (the wheel) step the zoom.
    virtual void onPointerUp(int32_t x, int32_t y, int32_t button);
    virtual void onPointerDown(int32_t, int32_t, int32_t) {}
    virtual void onDeactivate() {}
    virtual void onActivate() {}
    // The derived scene's world update and drawing.
    virtual void update(int32_t, bool) {}
    virtual void idle() {}
    virtual void pickObject() {}
    virtual void postRender() {}
    // Zoom movement, camera state to the profile (levels only), drift of the target toward the pointer.
    virtual void prepareCamera();

    // What the destructor and the constructor do, on this object: every field back to its first value.
    void resetScene(ISceneMessage* sceneOwner);

    // Only when the camera exists: places it and resets zoom and drift.
    void setCameraView(const kel::Vector3f& position, const kel::Vector3f& target, float fov);
    void render();
    void drawBackdrop();
    // The ground point (z 0) under the pointer; a ray parallel to the ground keeps the last point.
    void updateCursorGroundPoint();
    // The sphere's centre through the renderer's world transform; (0, 0, 0) when w is 0.
    kel::Vector3f transformToView(const PickSphere& sphere) const;
    // Distance along the unit ray to the sphere: 0 on a miss, the far hit from inside.
    float intersectRaySphere(const PickSphere& sphere, const kel::Vector3f& origin, const kel::Vector3f& direction) const;

    float fieldMinX = -600.0f, fieldMinY = -590.0f, fieldMaxX = 600.0f, fieldMaxY = 410.0f;
    float cellWidth = 100.0f, cellHeight = 100.0f;
    kel::Vector3f cursorGroundPoint{0.0f, 0.0f, 0.0f};
    // Owned.
    kel::MOModel* sceneModel = nullptr;
    // The content manager's cube texture.
    kel::Texture* backdropTexture = nullptr;
    kel::Camera* camera = nullptr;
    kel::Lights* lights = nullptr;
    kel::EmitterMap emitters;
    kel::SoundBank sounds;
    kel::Vector3f lastCursorGround{0.0f, 0.0f, 0.0f};
    kel::Vector3f panReference{0.0f, 0.0f, 0.0f};
    int32_t cursorX = 0, cursorY = 0;
    bool panEnabled = true;
    float zoomTarget = 1.0f;
    bool cameraLocked = false;
    float holdTime = 0.0f;
    int32_t zoomLevel = 4;
    float zoomFactor = 0.0f;
    float zoomProgress = 0.0f;
    int32_t zoomMode = 1;
    kel::Vector3f panDirection{0.0f, 0.0f, 0.0f};
    kel::Vector3f nearPosition{0.0f, 0.0f, 0.0f}, nearTarget{0.0f, 0.0f, 0.0f};
    kel::Vector3f farPosition{0.0f, 0.0f, 0.0f}, farTarget{0.0f, 0.0f, 0.0f};
    kel::Vector3f panOffset{0.0f, 0.0f, 0.0f};
    ISceneMessage* owner;
    bool fogEnabled = true, showBuildings = true, showItems = true, showCreatures = true, showSceneModel = true,
         showBackdrop = true, showTrees = true, showVane = true, renderEnabled = true;
    // 0-3 a level's location; the story hub's scene ids above that.
    uint32_t sceneKind = 0;
    // Where a level keeps its camera state; null is the game's profile.
    ProfileManager* cameraProfile = nullptr;

private:
    void releaseScene();

    SceneGame(const SceneGame&) = delete;
    SceneGame& operator=(const SceneGame&) = delete;
};

} // namespace vdr
