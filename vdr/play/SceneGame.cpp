// The game scenes' shared frame: camera movement, fog, sky walls, the pointer's ground point and picking math.
#include "play/SceneGame.h"

#include "core/DeviceManager.h"
#include "graphics/Camera.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Light.h"
#include "graphics/Renderer.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/MOMaterial.h"
#include "resource/MOModel.h"

#include <algorithm>
#include <cmath>

namespace vdr {

namespace {

constexpr uint16_t kKeyF1 = 0x70;
constexpr uint32_t kBackdropFormat = 0x10112; // position, normal, one 3-component texture coordinate
constexpr uint32_t kTriangleStrip = 3;
// The side walls stand at x -2800 and 2800, and y runs from -2730 to 2870. That is 5600 both ways,
// with the middle shifted to y 70.
constexpr float kWall = 2800.0f;
constexpr float kSouth = -2730.0f;
constexpr float kNorth = 2870.0f;
constexpr float kDriftLimit = 25.0f;

kel::Renderer* TheRenderer() { return kel::DeviceManager::instance().renderer; }

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// The fraction is clamped, so the result never passes an end even when t lies outside 0-1.
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

// Factor 0 is the far view and 1 the near one. Both ends are returned as they are, so a finished
// zoom rests exactly on the stored vectors without rounding. Other factors are not clamped here.
kel::Vector3f Mix(const kel::Vector3f& far, const kel::Vector3f& near, float f)
{
    if (f == 0.0f)
        return far;
    if (f == 1.0f)
        return near;
    return {far.x + (near.x - far.x) * f, far.y + (near.y - far.y) * f, far.z + (near.z - far.z) * f};
}

// A zero vector stays zero instead of becoming NaN. prepareCamera relies on this: its first
// panDirection is zero.
void Normalize(kel::Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
}

// The pick sphere's centre, whether the record keeps it as one vector or as three floats.
template <typename S>
auto SphereCentre(const S& s, int) -> decltype(s.centre, kel::Vector3f())
{
    return s.centre;
}
// The fallback for records with x, y and z. Callers pass the literal 0, an int, so the overload
// above wins whenever its decltype compiles; without a centre member it drops out and 0 converts
// to long.
template <typename S>
kel::Vector3f SphereCentre(const S& s, long)
{
    return {s.x, s.y, s.z};
}

// Nine packed floats whose order has to match kBackdropFormat. sizeof this struct is passed as the
// vertex stride, so a new field would shift the data.
struct BackdropVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v, w;
};

// The z of the walls' middle: they reach kWall below and above it. Kind 0 gives -180, so its walls
// run from -2980 to 2620.
float BackdropHeight(uint32_t kind)
{
    switch (kind) {
    case 0:
        return -180.0f;
    case 2:
        return -120.0f;
    case 3:
    case 4:
        return -80.0f;
    case 6:
        return -10.0f;
    default:
        return 300.0f;
    }
}

} // namespace

SceneGame::SceneGame(ISceneMessage* owner) : owner(owner) {}

SceneGame::~SceneGame() { releaseScene(); }

// The old objects are released first, while their pointers are still held. The values after that
// mirror the initialisers in the class, so a changed default has to change in both places.
void SceneGame::resetScene(ISceneMessage* sceneOwner)
{
    releaseScene();
    sounds.sounds.clear();
    backdropTexture = nullptr;
    cursorGroundPoint = lastCursorGround = panReference = panDirection = {0.0f, 0.0f, 0.0f};
    nearPosition = nearTarget = farPosition = farTarget = panOffset = {0.0f, 0.0f, 0.0f};
    cursorX = cursorY = 0;
    panEnabled = true;
    zoomTarget = 1.0f;
    cameraLocked = false;
    holdTime = 0.0f;
    zoomLevel = 4;
    zoomFactor = 0.0f;
    zoomProgress = 0.0f;
    zoomMode = 1;
    owner = sceneOwner;
    fogEnabled = showBuildings = showItems = showCreatures = showSceneModel = showBackdrop = showTrees = showVane =
        renderEnabled = true;
    sceneKind = 0;
    cameraProfile = nullptr;
}

// Pointers are nulled after deletion, so a second run, such as the destructor's after resetScene,
// finds nothing to delete.
void SceneGame::releaseScene()
{
    // A scene that made no camera or lights (a script's bare scene) leaves the renderer's alone.
    const bool madeView = camera || lights;
    emitters.clear();
    delete sceneModel;
    sceneModel = nullptr;
    delete camera;
    camera = nullptr;
    delete lights;
    lights = nullptr;
    kel::Renderer* renderer = TheRenderer();
    // render handed the renderer these two pointers, so they are withdrawn here to avoid leaving
    // it the addresses of deleted objects.
    if (renderer && madeView) {
        renderer->setCamera(nullptr);
        renderer->setLights(nullptr);
    }
}

// A second call replaces the camera and lights of the first. The placement given here lasts until
// prepareCamera, which, unless cameraLocked is set, writes position and target from the near and
// far pairs.
void SceneGame::load()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    delete camera;
    camera = new kel::Camera(device.width, device.height);
    camera->setNear(10.0f);
    camera->setFar(10000.0f);
    camera->setPosition({0.0f, -600.0f, 700.0f});
    camera->setTarget({0.0f, 0.0f, 0.0f});
    camera->setUp({0.0f, 1.0f, 0.0f});
    lastCursorGround = {0.0f, 0.0f, 0.0f};
    panReference = {0.0f, 0.0f, 0.0f};
    delete lights;
    lights = new kel::Lights();
    lights->AddLight("base", kel::Light({0.0f, 0.0f, 10.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}));
    panOffset = {0.0f, 0.0f, 0.0f};
}

void SceneGame::setCameraView(const kel::Vector3f& position, const kel::Vector3f& target, float fov)
{
    if (!camera)
        return;
    camera->setPosition(position);
    camera->setTarget(target);
    camera->setFov(fov);
    lastCursorGround = target;
    panReference = target;
    panOffset = {0.0f, 0.0f, 0.0f};
    // The same zoom state as after one button 5 step up from level 0: target 0.25, level 2, mode
    // 1. Factor and target are equal, so the next frame does not move the zoom. An unlocked camera
    // is then placed by the near and far pairs again.
    zoomProgress = 1.0f;
    zoomMode = 1;
    zoomFactor = 0.25f;
    zoomTarget = 0.25f;
    zoomLevel = 2;
}

void SceneGame::frame()
{
    process();
    // Read after process, so a TO_OPEN that process sets already stops this frame's drawing and
    // postRender.
    if (getStatus() == GAME_STATUS_TO_OPEN)
        return;
    render();
    postRender();
}

void SceneGame::render()
{
    // Runs before the renderer is checked, so zoom and hold time advance even when nothing is
    // drawn.
    prepareCamera();
    kel::Renderer* renderer = TheRenderer();
    if (!renderer)
        return;
    renderer->setCamera(camera);
    renderer->setLights(lights);
    renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
    // With drawing off, the camera and lights are already set, but no frame is begun and neither
    // update nor picking runs.
    if (!renderEnabled)
        return;
    renderer->setClearColor(0xff00a2e8u);
    renderer->beginFrame(1);
    renderer->setRenderState(kel::RS_FOG, fogEnabled ? 1 : 0);
    renderer->setFog(1300.0f, 5700.0f, 0xff00b4f0u);
    if (showBackdrop)
        drawBackdrop();
    update(1, true);
    // Picking and the ground point come after update, inside the frame. The ground point found
    // here is what prepareCamera steers by in the next frame.
    pickObject();
    updateCursorGroundPoint();
    renderer->endOffscreenPass();
}

void SceneGame::prepareCamera()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    const float dt = device.getFrameTime();
    if (camera) {
        camera->setWidth(device.width);
        camera->setHeight(device.height);
    }
    holdTime += dt;
    if (cameraLocked || !camera)
        return;
    // Progress grows by half the frame time, so it fills after two units of it. onPointerUp sets
    // it back to 0 at a zoom step.
    zoomProgress = Clamp01(zoomProgress + dt * 0.5f);
    if (zoomMode == 1) {
        // The start value is the current factor, so the zoom eases rather than moving evenly. From
        // 0 to 1 with a frame time of 0.1, progress 0.05 gives 0.05, then progress 0.1 gives 0.05
        // + 0.95 * 0.1 = 0.145.
        zoomFactor = Lerp(zoomFactor, zoomTarget, zoomProgress);
    } else if (zoomFactor != 0.0f) {
        zoomFactor = Lerp(zoomFactor, zoomTarget, zoomProgress);
        // Snapping a tiny rest to 0 lets Mix return the far view exactly and ends the work of this
        // branch.
        if (zoomFactor < 0.001f)
            zoomFactor = 0.0f;
    }
    // Position and target are rebuilt from the stored pairs, so the drift does not pile up in the
    // camera; panOffset alone carries it from frame to frame.
    camera->setPosition(Mix(farPosition, nearPosition, zoomFactor));
    camera->setTarget(Mix(farTarget, nearTarget, zoomFactor));
    // The state is stored before the drift is added below, so the profile gets the target without
    // panOffset.
    if (sceneKind <= 3) {
        const kel::Vector3f eye = camera->getPosition();
        const kel::Vector3f target = camera->getTarget();
        const float eyeValues[3] = {eye.x, eye.y, eye.z};
        const float targetValues[3] = {target.x, target.y, target.z};
        // The profile keeps two floats and an integer: the factor, the mode and the target.
        ProfileManager& profile = cameraProfile ? *cameraProfile : ProfileManager::instance();
        profile.setCameraState(eyeValues, targetValues, zoomFactor, static_cast<uint32_t>(zoomMode),
                                                  zoomTarget);
    }
    lastCursorGround = cursorGroundPoint;
    const kel::Vector3f t = camera->getTarget();
    Normalize(panDirection);
    kel::Vector3f n{lastCursorGround.x - t.x, lastCursorGround.y - t.y, lastCursorGround.z - t.z};
    Normalize(n);
    // A dot product of 0 or less means the pointer now lies 90 degrees or more away from the
    // remembered direction, and the wait starts again. The initial zero panDirection also lands
    // here and takes its first direction.
    if (n.x * panDirection.x + n.y * panDirection.y + n.z * panDirection.z <= 0.0f) {
        holdTime = 0.0f;
        panDirection = n;
    }
    const float dx = lastCursorGround.x - t.x;
    const float dy = lastCursorGround.y - t.y;
    const float dz = lastCursorGround.z - t.z;
    const float d = std::min(static_cast<float>(device.width), std::sqrt(dx * dx + dy * dy + dz * dz));
    // An axis is blocked when the target is already more than 25 beyond panReference and the
    // pointer pulls it further out. Pulling back is still allowed.
    const bool xMoves = !((t.x > panReference.x + kDriftLimit && dx > 0.0f) || (t.x < panReference.x - kDriftLimit && dx < 0.0f));
    const bool yMoves = !((t.y > panReference.y + kDriftLimit && dy > 0.0f) || (t.y < panReference.y - kDriftLimit && dy < 0.0f));
    // The two factors are multiplied, so one blocked axis stops both. Speed grows with distance:
    // at d 300 the step equals the frame time, at 150 half of it.
    const float step = (xMoves ? 1.0f : 0.0f) * (yMoves ? 1.0f : 0.0f) * dt * d / 300.0f;
    // Drift needs the pointer more than 100 from the target and a direction held for longer than
    // 3, so short or small movements leave the view still.
    if (step != 0.0f && d > 100.0f && holdTime > 3.0f) {
        // The step is split by the direction in the ground plane and the signs are put back
        // afterwards. With dx -300, dy 400, dz 0, d 500 and a frame time of 0.03, the step is
        // 0.05, so x changes by -0.03 and y by 0.04.
        const float ax0 = std::fabs(dx), ay0 = std::fabs(dy);
        const float length = std::sqrt(ax0 * ax0 + ay0 * ay0);
        const float ax = length > 0.0f ? ax0 / length : 0.0f;
        const float ay = length > 0.0f ? ay0 / length : 0.0f;
        panOffset.x += dx > 0.0f ? ax * step : -ax * step;
        panOffset.y += dy > 0.0f ? ay * step : -ay * step;
    }
    panOffset.x = std::min(kDriftLimit, std::max(-kDriftLimit, panOffset.x));
    panOffset.y = std::min(kDriftLimit, std::max(-kDriftLimit, panOffset.y));
    // With panning off the offset still builds up, so switching it on applies the stored drift at
    // once.
    if (panEnabled)
        camera->setTarget({t.x + panOffset.x, t.y + panOffset.y, t.z + panOffset.z});
}

void SceneGame::onKeyDown(kel::GUI::KeyData key)
{
    if (key.virtualKey == kKeyF1)
        fogEnabled = !fogEnabled;
}

void SceneGame::onPointerMove(int32_t x, int32_t y)
{
    cursorX = x;
    cursorY = y;
}

// The level moves once before the target is taken and once after. From level 4, button 4 gives
// targets 0.75, 0.25 and 0; from level 0, button 5 gives 0.25, 0.75 and 1. Other buttons leave the
// zoom alone.
void SceneGame::onPointerUp(int32_t, int32_t, int32_t button)
{
    if (button == 5) {
        if (zoomLevel < 4)
            ++zoomLevel;
        zoomTarget = Clamp01(static_cast<float>(zoomLevel) * 0.25f);
        if (zoomLevel < 4)
            ++zoomLevel;
        zoomMode = 1;
    } else if (button == 4) {
        if (zoomLevel > 0)
            --zoomLevel;
        zoomTarget = Clamp01(static_cast<float>(zoomLevel) * 0.25f);
        if (zoomLevel > 0)
            --zoomLevel;
        zoomMode = 0;
    } else {
        return;
    }
    zoomProgress = 0.0f;
}

void SceneGame::updateCursorGroundPoint()
{
    kel::Renderer* renderer = TheRenderer();
    if (!renderer)
        return;
    // Depth 0 and 1 at the same pixel give two points on the pointer's ray, a and b.
    const kel::Vector3f nearPoint{static_cast<float>(cursorX), static_cast<float>(cursorY), 0.0f};
    const kel::Vector3f farPoint{static_cast<float>(cursorX), static_cast<float>(cursorY), 1.0f};
    kel::Vector3f a{0.0f, 0.0f, 0.0f}, b{0.0f, 0.0f, 0.0f};
    renderer->unproject(&nearPoint, &a);
    renderer->unproject(&farPoint, &b);
    const float denominator = a.z - b.z;
    // A ray parallel to the ground meets it nowhere: the last point stays.
    if (denominator == 0.0f || !std::isfinite(denominator))
        return;
    // Solves for z 0 on the line through a and b. With a.z 700 and b.z -300 the denominator is
    // 1000 and t is -0.7, so the point lies 70% of the way from a to b.
    const float t = -a.z / denominator;
    cursorGroundPoint = {a.x + (a.x - b.x) * t, a.y + (a.y - b.y) * t, 0.0f};
}

void SceneGame::drawBackdrop()
{
    kel::Renderer* renderer = TheRenderer();
    if (!renderer)
        return;
    kel::GeometryQueue& queue = renderer->geometryQueue();
    // What is queued already is drawn first, and the walls are flushed at the end, so they do not
    // mix with other geometry.
    queue.flush();
    renderer->pushMatrix();
    const float h = BackdropHeight(sceneKind);
    const float low = h - kWall, high = h + kWall;
    auto wall = [&](const BackdropVertex (&corners)[4]) {
        kel::DirectXGeometryChunk* chunk = queue.createChunk();
        // Without a free chunk this wall is left out and the others are still tried.
        if (!chunk)
            return;
        kel::MOMaterial& m = chunk->embeddedMaterial;
        m.state[kel::MS_ALPHA_BLEND] = 0;
        m.state[kel::MS_LIGHTING] = 0;
        m.state[kel::MS_MATERIAL_COLOUR] = 0xffffffffu;
        m.SetDiffuseTexture(backdropTexture);
        chunk->setVertexData(reinterpret_cast<const uint8_t*>(corners), kBackdropFormat, sizeof(BackdropVertex), 4, true);
        chunk->draw(kTriangleStrip);
    };
    // The texture coordinate is the direction from the cube's middle to the corner, as a cube
    // texture expects, so it uses kWall in y and z rather than the shifted positions. The corners
    // zigzag so that a strip of four makes two triangles.
    for (const float side : {-1.0f, 1.0f}) {
        const float x = side * kWall;
        const BackdropVertex corners[4] = {
            {x, kSouth, low, side, 0, 0, side * kWall, -kWall, -kWall},
            {x, kNorth, low, side, 0, 0, side * kWall, kWall, -kWall},
            {x, kSouth, high, side, 0, 0, side * kWall, -kWall, kWall},
            {x, kNorth, high, side, 0, 0, side * kWall, kWall, kWall},
        };
        wall(corners);
    }
    {
        const BackdropVertex corners[4] = {
            {-kWall, kNorth, low, 0, 1, 0, -kWall, kWall, -kWall},
            {-kWall, kNorth, high, 0, 1, 0, -kWall, kWall, kWall},
            {kWall, kNorth, low, 0, 1, 0, kWall, kWall, -kWall},
            {kWall, kNorth, high, 0, 1, 0, kWall, kWall, kWall},
        };
        wall(corners);
    }
    // Other kinds have no south wall. Here x and z of the coordinates have the opposite sign to
    // the corner's place, which turns the image half a turn.
    if (sceneKind == 20) {
        const BackdropVertex corners[4] = {
            {-kWall, kSouth, low, 0, -1, 0, kWall, -kWall, kWall},
            {-kWall, kSouth, high, 0, -1, 0, kWall, -kWall, -kWall},
            {kWall, kSouth, low, 0, -1, 0, -kWall, -kWall, kWall},
            {kWall, kSouth, high, 0, -1, 0, -kWall, -kWall, -kWall},
        };
        wall(corners);
    }
    renderer->popMatrix();
    queue.flush();
}

kel::Vector3f SceneGame::transformToView(const PickSphere& sphere) const
{
    kel::Renderer* renderer = TheRenderer();
    kel::Matrix4f world;
    // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity. Without a renderer the
    // centre comes back unchanged.
    for (int i = 0; i < 16; ++i)
        world.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    if (renderer)
        renderer->getMatrix(kel::MATRIX_WORLD, &world);
    const kel::Vector3f centre = SphereCentre(sphere, 0);
    const float p[4] = {centre.x, centre.y, centre.z, 1.0f};
    float r[4];
    // The centre is a row vector multiplied from the left. The result depends on the world matrix
    // set at the time of the call, so the object's own matrix has to be current.
    for (int c = 0; c < 4; ++c)
        r[c] = p[0] * world.at(0, c) + p[1] * world.at(1, c) + p[2] * world.at(2, c) + p[3] * world.at(3, c);
    if (r[3] == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

float SceneGame::intersectRaySphere(const PickSphere& sphere, const kel::Vector3f& origin,
                                    const kel::Vector3f& direction) const
{
    const kel::Vector3f c = transformToView(sphere);
    const kel::Vector3f oc{origin.x - c.x, origin.y - c.y, origin.z - c.z};
    // The quadratic leaves out its leading coefficient, which is 1 for a unit direction; another
    // length gives wrong distances. From (0, 0, 10) along (0, 0, -1) to radius 2 at the origin: b
    // -20, cc 96, disc 16, so t1 is 8 and t2 12.
    const float b = 2.0f * (direction.x * oc.x + direction.y * oc.y + direction.z * oc.z);
    const float cc = oc.x * oc.x + oc.y * oc.y + oc.z * oc.z - sphere.radius * sphere.radius;
    const float disc = b * b - 4.0f * cc;
    if (disc < 0.0f)
        return 0.0f;
    const float s = std::sqrt(disc);
    const float t1 = (-b - s) / 2.0f;
    const float t2 = (s - b) / 2.0f;
    // From inside, t1 is negative and t2 is returned. A sphere wholly behind the origin gives a
    // negative t2, so a hit is a result above 0.
    return t1 > 0.0f && t1 < t2 ? t1 : t2;
}

} // namespace vdr
