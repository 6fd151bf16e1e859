// Scene base: the frame's order, the wheel zoom, the camera lock, the drift toward the pointer, the ray-sphere test.
#include "core/DeviceManager.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "play/SceneGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vdr::SceneGame;

// Records which steps of the frame ran.
class TracingScene : public SceneGame {
public:
    TracingScene() : SceneGame(nullptr) {}
    // None of these overrides calls the base, so frame() can be traced on a scene that was never
    // loaded and has no camera.
    void process() override { trace.push_back("process"); }
    void prepareCamera() override { trace.push_back("camera"); }
    // update and pickObject are traced although no test expects them: if they ran without a
    // renderer, the comparison of the whole list would fail.
    void update(int32_t, bool) override { trace.push_back("update"); }
    void pickObject() override { trace.push_back("pick"); }
    void postRender() override { trace.push_back("post"); }
    std::vector<std::string> trace;
};

class SceneGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device manager is one object shared by the whole test program, so what is changed
        // here must be put back in TearDown.
        kel::DeviceManager& device = kel::DeviceManager::instance();
        savedRenderer = device.renderer;
        savedFps = device.fps;
        savedWidth = device.width;
        savedHeight = device.height;
        device.renderer = nullptr;
        // Each frame counts as a tenth of a second, so the frame counts below read as time: 30
        // frames are three seconds.
        device.fps = 10.0f; // dt 0.1 s
        device.width = 1280;
        device.height = 720;
        // Not a level: the camera state stays out of the profile.
        scene.sceneKind = 20;
    }
    void TearDown() override
    {
        kel::DeviceManager& device = kel::DeviceManager::instance();
        device.renderer = savedRenderer;
        device.fps = savedFps;
        device.width = savedWidth;
        device.height = savedHeight;
    }
    // load has to come first because it makes the camera; before that setCameraView has no effect.
    // The near and far views differ in y and z, so a blend between them shows in both.
    void loadWithViews()
    {
        scene.load();
        scene.nearPosition = {0, -1000, 1000};
        scene.nearTarget = {0, -100, 0};
        scene.farPosition = {0, -2000, 500};
        scene.farTarget = {0, 100, 0};
        scene.setCameraView({0, -1500, 800}, {0, 0, 0}, 45.0f);
    }
    // Zoom and drift both advance in prepareCamera, so the other steps of a frame are not needed.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            scene.prepareCamera();
    }

    SceneGame scene{nullptr};
    kel::Renderer* savedRenderer = nullptr;
    float savedFps = 0.0f;
    uint32_t savedWidth = 0, savedHeight = 0;
};

TEST_F(SceneGameTest, FrameInToOpenRunsTheLogicStepOnly)
{
    TracingScene tracing;
    tracing.frame();
    EXPECT_EQ(tracing.trace, std::vector<std::string>{"process"});
    tracing.trace.clear();
    tracing.statusStack.back() = vdr::GAME_STATUS_PLAY;
    tracing.frame();
    // Without a renderer the drawing steps are skipped, the camera and the post step are not.
    EXPECT_EQ(tracing.trace, (std::vector<std::string>{"process", "camera", "post"}));
}

TEST_F(SceneGameTest, CameraViewNeedsTheCameraAndLoadMakesIt)
{
    // Without a camera the call is ignored as a whole: level 4 and target 1 are the values the
    // scene was constructed with.
    scene.setCameraView({1, 2, 3}, {4, 5, 6}, 30.0f);
    EXPECT_EQ(scene.camera, nullptr);
    EXPECT_EQ(scene.zoomLevel, 4);
    EXPECT_FLOAT_EQ(scene.zoomTarget, 1.0f);
    scene.load();
    ASSERT_NE(scene.camera, nullptr);
    ASSERT_NE(scene.lights, nullptr);
    EXPECT_NE(scene.lights->GetLight("base"), nullptr);
    EXPECT_FLOAT_EQ(scene.camera->getNear(), 10.0f);
    EXPECT_FLOAT_EQ(scene.camera->getFar(), 10000.0f);
    EXPECT_FLOAT_EQ(scene.camera->getPosition().y, -600.0f);
    scene.setCameraView({1, 2, 3}, {4, 5, 6}, 30.0f);
    EXPECT_FLOAT_EQ(scene.camera->getFov(), 30.0f);
    // The reference is taken from the view's target, x = 4, and not from its position, x = 1.
    EXPECT_FLOAT_EQ(scene.panReference.x, 4.0f);
    EXPECT_EQ(scene.zoomLevel, 2);
    EXPECT_FLOAT_EQ(scene.zoomFactor, 0.25f);
    // A progress of 1 means that no zoom is under way, so a freshly set view stays where it is.
    EXPECT_FLOAT_EQ(scene.zoomProgress, 1.0f);
}

TEST_F(SceneGameTest, WheelStepsTheZoomFromLevelTwo)
{
    loadWithViews();
    struct Step {
        int32_t button;
        int32_t level;
        float target;
        int32_t mode;
    };
    // Each row starts from the state the row before left, so their order matters. The targets
    // climb 0.75, 1.0 and come back 0.75, 0.25, 0; the last row is another button and changes
    // nothing.
    const Step steps[] = {{5, 4, 0.75f, 1}, {5, 4, 1.0f, 1}, {4, 2, 0.75f, 0}, {4, 0, 0.25f, 0}, {4, 0, 0.0f, 0},
                          {1, 0, 0.0f, 0}};
    for (const Step& s : steps) {
        // Set halfway so that a restart shows: a wheel step puts the progress back to 0, another
        // button leaves 0.5.
        scene.zoomProgress = 0.5f;
        scene.onPointerUp(0, 0, s.button);
        EXPECT_EQ(scene.zoomLevel, s.level) << s.button;
        EXPECT_FLOAT_EQ(scene.zoomTarget, s.target) << s.button;
        EXPECT_EQ(scene.zoomMode, s.mode) << s.button;
        EXPECT_FLOAT_EQ(scene.zoomProgress, s.button == 1 ? 0.5f : 0.0f) << s.button;
    }
}

TEST_F(SceneGameTest, ZoomMovesTheCameraBetweenTheViewsUnlessLocked)
{
    loadWithViews();
    scene.cameraLocked = true;
    const kel::Vector3f before = scene.camera->getPosition();
    // The wheel still sets a new target under the lock; the lock stops the factor and the camera
    // from following. The hold time runs on, 30 frames at 0.1 s making 3.0.
    scene.onPointerUp(0, 0, 5);
    frames(30);
    EXPECT_FLOAT_EQ(scene.camera->getPosition().y, before.y);
    EXPECT_FLOAT_EQ(scene.zoomTarget, 0.75f);
    EXPECT_FLOAT_EQ(scene.zoomFactor, 0.25f);
    EXPECT_NEAR(scene.holdTime, 3.0f, 1e-4f);

    scene.cameraLocked = false;
    frames(1);
    // progress 0.05: the factor moves 5 % of the way.
    EXPECT_NEAR(scene.zoomFactor, 0.25f + 0.5f * 0.05f, 1e-5f);
    frames(30);
    EXPECT_FLOAT_EQ(scene.zoomFactor, 0.75f);
    // Factor 0 is the far view and 1 the near one. At 0.75 that gives y = -2000 + 750 = -1250 and
    // z = 500 + 375 = 875.
    EXPECT_NEAR(scene.camera->getPosition().y, -2000.0f + 1000.0f * 0.75f, 1e-2f);
    EXPECT_NEAR(scene.camera->getPosition().z, 500.0f + 500.0f * 0.75f, 1e-2f);

    // Toward the far view the factor snaps to 0 once it is nearly there and then stays.
    for (int i = 0; i < 3; ++i)
        scene.onPointerUp(0, 0, 4);
    EXPECT_EQ(scene.zoomTarget, 0.0f);
    frames(40);
    EXPECT_EQ(scene.zoomFactor, 0.0f);
    EXPECT_FLOAT_EQ(scene.camera->getPosition().y, -2000.0f);
    EXPECT_FLOAT_EQ(scene.camera->getTarget().y, 100.0f);
}

TEST_F(SceneGameTest, TargetDriftsTowardARestingPointerWithinItsLimits)
{
    loadWithViews();
    frames(30); // settle the zoom: target (0, 50, 0)
    const float baseY = scene.camera->getTarget().y;
    // The reference is moved to the settled target. With the pointer at the same y, the drift has
    // an x part and no y part.
    scene.panReference = scene.camera->getTarget();
    // 150 units east of the target.
    scene.cursorGroundPoint = {150.0f, baseY, 0.0f};
    frames(20);
    EXPECT_EQ(scene.panOffset.x, 0.0f) << "two seconds of rest move nothing";
    // 20 and 12 frames make 3.2 s, just past the wait.
    frames(12);
    EXPECT_GT(scene.panOffset.x, 0.0f) << "after three seconds the target creeps";
    EXPECT_EQ(scene.panOffset.y, 0.0f);
    frames(600);
    // The offset stops at 25 although the pointer lies 150 away.
    EXPECT_FLOAT_EQ(scene.panOffset.x, 25.0f);
    EXPECT_FLOAT_EQ(scene.camera->getTarget().x, 25.0f);
    // The pointer on the other side restarts the wait.
    scene.cursorGroundPoint = {-150.0f, baseY, 0.0f};
    frames(1);
    EXPECT_LT(scene.holdTime, 0.2f);
    // Together with the frame before this is 2.1 s, still inside the new wait, so the old offset
    // holds.
    frames(20);
    EXPECT_FLOAT_EQ(scene.panOffset.x, 25.0f);
    // Twice the earlier number of frames, because the way from 25 to -25 is twice as long.
    frames(1200);
    EXPECT_FLOAT_EQ(scene.panOffset.x, -25.0f);
    // Without panning the offset is kept but not applied.
    scene.panEnabled = false;
    frames(1);
    EXPECT_FLOAT_EQ(scene.camera->getTarget().x, 0.0f);
}

TEST_F(SceneGameTest, FogKeyToggles)
{
    kel::GUI::KeyData key;
    key.virtualKey = 0x70;
    // Fog is on at the start, so the first press turns it off. The neighbouring code 0x71 must
    // leave it alone, and the second 0x70 brings it back.
    scene.onKeyDown(key);
    EXPECT_FALSE(scene.fogEnabled);
    key.virtualKey = 0x71;
    scene.onKeyDown(key);
    EXPECT_FALSE(scene.fogEnabled);
    key.virtualKey = 0x70;
    scene.onKeyDown(key);
    EXPECT_TRUE(scene.fogEnabled);
}

TEST_F(SceneGameTest, RaySphereMissHitAndInside)
{
    // The braces zero the rest, which puts the sphere at the origin with its surface at y = -10
    // and y = 10 on the tested axis.
    vdr::PickSphere sphere{};
    sphere.radius = 10.0f;
    sphere.pickId = 3;
    struct Case {
        const char* what;
        kel::Vector3f origin, direction;
        float expected;
    };
    // The result is the distance along the ray, with 0 for a miss. The nearer hit counts unless it
    // lies behind the origin: from y = 5 the hits are at -15 and 5, giving 5; from y = 100 they
    // are at -110 and -90, giving -90. A caller must therefore take positive results alone as hits
    // in front.
    const Case cases[] = {
        {"in front", {0, -100, 0}, {0, 1, 0}, 90.0f},
        {"inside: the far hit", {0, 5, 0}, {0, 1, 0}, 5.0f},
        {"missed", {50, -100, 0}, {0, 1, 0}, 0.0f},
        {"behind: negative", {0, 100, 0}, {0, 1, 0}, -90.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(scene.intersectRaySphere(sphere, c.origin, c.direction), c.expected, 1e-3f) << c.what;
}

} // namespace
