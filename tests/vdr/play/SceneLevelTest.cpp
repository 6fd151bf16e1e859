// The level scene on the real renderer offscreen: each location built, framed and destroyed, the sky walls
// against a reference image, the pointer's ground point, restart in place, focus, the HUD callbacks and small operations.
#include "../../kel/graphics/DrawingSupport.h"
#include "LevelSceneSupport.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "play/SceneGamePlay.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "ui/GameControls.h"
#include "ui/GameMenu.h"
#include "win32/timing.h"
#include "world/Building.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using renderer_test::Image;
using vdr::SceneGamePlay;

// The back buffer and the engine's screen size both take these values, so a pointer position given
// in pixels means the same place to the scene, the renderer and the picture read back.
constexpr unsigned kWidth = 160, kHeight = 120;

// The screen manager's side: progress reports and screen requests in order.
struct Owner : vdr::ISceneMessage, vdr::IScreenManager {
    // Reports are appended in call order, so front() is the first report and back() the last. A
    // test that loads more than once has to clear the list in between.
    void UpdateLoadingProgress(int32_t percent) override { progress.push_back(percent); }
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 13; }
    // A request is only noted and no screen changes, so a test can compare the whole sequence with
    // the codes it expects.
    void RequestScreen(int32_t code) override { requests.push_back(code); }
    std::vector<int32_t> progress;
    std::vector<int32_t> requests;
};

// Only strings and the two integer types become text. Any other type, a float included, gives "?",
// so a recorded line has a mark for each of its two data values.
std::string Text(const kel::Variable& v)
{
    switch (v.type()) {
    case kel::Variable::TYPE_STRING:
        return v.getString();
    case kel::Variable::TYPE_INT:
        return std::to_string(v.getInt());
    case kel::Variable::TYPE_UINT:
        return std::to_string(v.getUInt());
    default:
        return "?";
    }
}

// Each fired trigger as "name data1 data2".
struct Recorder : vdr::ITriggerHandler {
    std::vector<std::string> seen;
    // The record is turned into text while the trigger fires, so the line stays readable after the
    // trigger itself is gone. The space after the name lets a test search for "click " at position
    // 0.
    void onTrigger(vdr::TriggerRecord& record) override
    {
        seen.push_back(record.name + " " + Text(record.data1) + " " + Text(record.data2));
    }
};

// The engine, the content manager and the timer are singletons that outlive a test. The fixture
// therefore saves what it changes, and puts time under the test's control so that results don't
// depend on the machine's speed.
class SceneLevelTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(kWidth, kHeight);
        // A fatal failure inside start() returns only from start(), so it is looked for here.
        // Leaving at this point keeps started false, and TearDown then restores nothing that was
        // not saved.
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        // Both sizes are read before they are overwritten below, since TearDown writes these
        // copies back.
        savedWidth = engine.width;
        savedHeight = engine.height;
        engine.width = kWidth;
        engine.height = kHeight;
        engine.fps = 30.0f;
        level_test::EnterGameFolderOrDefault(folder);
        // The HUD's own controls, as the program registers them at start: without them its popups are left out,
        // and with them the popups outline the skin's default font, so a picture would follow which test ran first.
        vdr::RegisterGameControls();
        // From here time moves only when a test advances it. The update on the next line makes the
        // timer read the manual clock once, so later steps add to 50000 and not to the system's
        // time.
        platform::UseManualClock(50000);
        kel::Timer::instance().update();
        // Set last: it tells TearDown that the sizes, the folder and the clock were all changed
        // and have to be put back.
        started = true;
    }
    void TearDown() override
    {
        // Without this check, a SetUp that stopped early would write width and height 0 into the
        // engine and change to an empty folder name.
        if (started) {
            kel::DeviceManager& engine = kel::DeviceManager::instance();
            engine.width = savedWidth;
            engine.height = savedHeight;
            kel::ChangeFolder(folder.c_str());
            kel::Timer& timer = kel::Timer::instance();
            // A test can end with a clock stopped; the HUD test, for one, ends with the game clock
            // paused. The timer is shared, so both clocks are set going again for the next test.
            timer.start(kel::Timer::CLOCK_GAME);
            timer.start(kel::Timer::CLOCK_LEVEL);
            platform::UseSystemClock();
        }
        // The base class goes last, the reverse of SetUp, where it came first.
        DrawingFixture::TearDown();
    }
    // One frame's worth of time at the fixture's 30 fps: 1000 / 30 is about 33. It only moves the
    // clock and the timer; drawing or updating the scene is the caller's job.
    void step()
    {
        platform::AdvanceManualClock(33);
        kel::Timer::instance().update();
    }
    // The scene keeps the address of owner and puts itself into profile.listener, so it must be
    // destroyed before the fixture's members. A local unique_ptr in the test body does that. The
    // scene comes back in TO_OPEN, not in PLAY.
    std::unique_ptr<SceneGamePlay> loaded(uint32_t location)
    {
        auto scene = std::make_unique<SceneGamePlay>(&owner, location, profile);
        scene->load();
        return scene;
    }

    Owner owner;
    vdr::ProfileManager profile{ScriptBridge::LuaValueList()};
    // The stack of resource groups belongs to the whole process, which is why a test compares its
    // top before and after a scene's life.
    kel::ContentManager& content = kel::ContentManager::instance();
    std::string folder;
    uint32_t savedWidth = 0, savedHeight = 0;
    bool started = false;
};

TEST_F(SceneLevelTest, EachLocationIsBuiltFramedAndDestroyed)
{
    for (uint32_t location = 0; location < 4; ++location) {
        // Cleared for each location; otherwise front() would still be the first report of location
        // 0.
        owner.progress.clear();
        const std::string groupBefore = content.topResourceGroup();
        {
            // The inner block ends the scene's life before the checks after it, which look at what
            // the destructor leaves behind.
            std::unique_ptr<SceneGamePlay> scene = loaded(location);
            // Loading pushes the scene's own group and leaves it on top while the scene lives. The
            // destructor has to pop it again, which is checked against groupBefore.
            EXPECT_EQ(content.topResourceGroup(), "SceneGamePlay");
            EXPECT_EQ(profile.listener, scene.get());
            EXPECT_EQ(scene->sceneKind, location);
            EXPECT_NE(scene->backdropTexture, nullptr) << location;
            EXPECT_NE(scene->sceneModel, nullptr) << location;
            ASSERT_NE(scene->camera, nullptr);
            EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_TO_OPEN);
            EXPECT_EQ(owner.progress.front(), 0);
            EXPECT_EQ(owner.progress.back(), 100);
            // One frame is run in TO_OPEN, the status that load() leaves, before the switch to
            // PLAY, so both paths through frame() are used.
            scene->frame();
            scene->setStatus(vdr::GAME_STATUS_PLAY);
            for (int i = 0; i < 5; ++i) {
                step();
                scene->frame();
            }
            // A level keeps its camera in the profile.
            EXPECT_EQ(profile.cameraSaved, 1);
            EXPECT_FLOAT_EQ(profile.cameraStateA, scene->zoomFactor);
        }
        EXPECT_EQ(profile.listener, nullptr);
        EXPECT_EQ(content.topResourceGroup(), groupBefore) << location;
        // The scene's camera is gone by now. If the renderer still pointed to it, the next scene
        // would start with a dangling pointer.
        EXPECT_EQ(kel::DeviceManager::instance().renderer->camera(), nullptr);
    }
}

TEST_F(SceneLevelTest, SkyWallsWithTheSouthWall)
{
    // Neither an owner nor a profile is given: the base scene must load and draw its backdrop
    // without them.
    vdr::SceneGame scene(nullptr);
    scene.sceneKind = 20;
    scene.load();
    // The cubemap is loaded into a group of the test's own, so the pop at the end matches this
    // push and the scene's own resources are not touched.
    content.PushResourceGroup("SkyWallsTest");
    scene.backdropTexture = content.LoadTextureCubemap("store/textures/skybox/skybox_city.dds");
    ASSERT_NE(scene.backdropTexture, nullptr);
    scene.camera->setFov(90.0f);
    // The view goes south and down: from z 1500 to -800 is 2300 down over 2730 along negative y,
    // about 40 degrees below level. The middle of the picture thus falls on the south wall.
    scene.camera->setPosition({0.0f, 0.0f, 1500.0f});
    scene.camera->setTarget({0.0f, -2730.0f, -800.0f});
    // drawBackdrop() is called directly and not through a frame, so the camera and the render
    // states it needs are set by hand here.
    renderer->setCamera(scene.camera);
    renderer->applyCamera(scene.camera);
    renderer->setRenderState(kel::RS_FOG, 0);
    renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
    // Opaque black stands for "nothing drawn" in the two pixel checks at the end, and depth 1.0
    // lets every wall pass the depth test.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    scene.drawBackdrop();
    const Image image = readBack();
    renderer_test::ExpectMatchesReference("../../../vdr/play/reference/sky_walls_south", image);
    // The south wall is drawn only for kind 20: without it its middle shows the clear colour.
    scene.sceneKind = 0;
    // Without a second clear, the south wall of the first picture would still be in the target and
    // the middle would not turn black.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    scene.drawBackdrop();
    const Image without = readBack();
    // This check gives the next one its meaning: the middle is not black when the wall is drawn,
    // so black there can only come from leaving the wall out.
    EXPECT_NE(image.at(kWidth / 2, kHeight / 2), 0xff000000u);
    EXPECT_EQ(without.at(kWidth / 2, kHeight / 2), 0xff000000u);
    // The camera belongs to the local scene, which dies at the end of the test, so the renderer
    // has to let go of it first.
    renderer->setCamera(nullptr);
    content.PopResourceGroup();
}

TEST_F(SceneLevelTest, CursorGroundPointThroughUnproject)
{
    vdr::SceneGame scene(nullptr);
    scene.load();
    renderer->setCamera(scene.camera);
    // The unprojection works from the matrices applied here. Whenever the camera moves they must
    // be applied again, as is done further down.
    renderer->applyCamera(scene.camera);
    // The middle of the screen looks at the target (0, 0, 0).
    scene.onPointerMove(kWidth / 2, kHeight / 2);
    scene.updateCursorGroundPoint();
    // The height is exactly 0 because the point is where the pointer's ray meets the plane z = 0.
    // The other two coordinates get some room, more in y because the slanted view stretches a
    // pixel along the ground in that direction.
    EXPECT_EQ(scene.cursorGroundPoint.z, 0.0f);
    EXPECT_NEAR(scene.cursorGroundPoint.x, 0.0f, 10.0f);
    EXPECT_NEAR(scene.cursorGroundPoint.y, 0.0f, 15.0f);
    // Lower on the screen is nearer the camera; right of the middle is east.
    scene.onPointerMove(kWidth - 10, kHeight - 10);
    scene.updateCursorGroundPoint();
    // The camera stands on the negative y side, so a point nearer to it has a smaller y than the
    // target's 0.
    EXPECT_LT(scene.cursorGroundPoint.y, -50.0f);
    EXPECT_GT(scene.cursorGroundPoint.x, 50.0f);
    EXPECT_EQ(scene.cursorGroundPoint.z, 0.0f);
    // A pointer above the horizon would meet the ground behind the camera: the point is not
    // clamped, and stays finite.
    EXPECT_TRUE(std::isfinite(scene.cursorGroundPoint.x));
    // Looking level with the ground, the middle ray never meets it: the last point stays.
    const kel::Vector3f last = scene.cursorGroundPoint;
    // Camera and target are both at height 100, so the middle ray has no z part. Dividing the
    // height by it would give no usable point, hence the old one is kept.
    scene.camera->setPosition({0.0f, -600.0f, 100.0f});
    scene.camera->setTarget({0.0f, 0.0f, 100.0f});
    renderer->applyCamera(scene.camera);
    scene.onPointerMove(kWidth / 2, kHeight / 2);
    scene.updateCursorGroundPoint();
    // Compared exactly, since an untouched value must be the same to the last bit.
    EXPECT_EQ(scene.cursorGroundPoint.x, last.x);
    EXPECT_EQ(scene.cursorGroundPoint.y, last.y);
    renderer->setCamera(nullptr);
}

TEST_F(SceneLevelTest, RestartRebuildsInPlaceAtTheNextFrame)
{
    std::unique_ptr<SceneGamePlay> scene = loaded(1);
    // Kept to show that the restart rebuilds the same object. The profile's listener and other
    // holders of the pointer stay valid only because of that.
    SceneGamePlay* const address = scene.get();
    Recorder recorder;
    scene->setStatus(vdr::GAME_STATUS_PLAY);
    // The test allocates the building and never deletes it: from here on it is the scene's to
    // destroy, which the restart does.
    scene->addBuilding(new vdr::Building(106, 1, 0));
    scene->dropTriggers.push_back({});
    scene->add("trip", 11, vdr::TRIGGER_OP_ALWAYS, 0, kel::Variable(0));
    scene->setHandler("trip", &recorder);
    // Each value set from here on differs from what a new level has, so the checks after the
    // restart can tell a reset from a value that was never touched: 0.0 must become 0.3, and 0.5
    // must become 0.1.
    scene->moleChance = 0.0f;
    scene->bearChance = 0.5f;
    scene->truckTripState = 1;
    scene->truckTripShown = true;
    scene->comboValue = 7.0f;
    scene->goldTime = 9000;
    scene->lockAll();
    scene->zoomLevel = 4;
    // Pick ids start at 3, so a larger next id shows that the building has taken some. Without
    // this the later check for 3 would prove nothing.
    ASSERT_GT(scene->nextPickId, 3u);
    ASSERT_NE(scene->getGameMenu(), nullptr);
    scene->getGameMenu()->ShowPause(true);
    scene->getGameMenu()->SetTransportPathState(1);
    // Whatever loading and the menu calls asked for is dropped, so the list compared below holds
    // the restart's requests alone.
    owner.requests.clear();

    // The call only marks the restart as pending; the teardown and the new load wait for the start
    // of the next frame.
    scene->restart();
    // Nothing of the running step is undone before the next frame.
    EXPECT_EQ(scene->buildings.size(), 1u);
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
    EXPECT_TRUE(owner.requests.empty());

    owner.progress.clear();
    // This one frame does all of it: the old attempt is torn down, the level is loaded again and
    // the status step runs on the new state.
    scene->frame();
    EXPECT_EQ(scene.get(), address);
    EXPECT_EQ(profile.listener, address);
    EXPECT_EQ(scene->sceneKind, 1u);
    EXPECT_EQ(scene->owner, &owner);
    EXPECT_EQ(owner.requests, (std::vector<int32_t>{0, 20}));
    EXPECT_EQ(owner.progress.back(), 100) << "the level was loaded again";
    EXPECT_TRUE(scene->buildings.empty());
    EXPECT_TRUE(scene->molesAndTargets.empty());
    EXPECT_TRUE(scene->dropTriggers.empty());
    EXPECT_EQ(scene->find("trip"), nullptr);
    EXPECT_FLOAT_EQ(scene->moleChance, 0.3f);
    EXPECT_FLOAT_EQ(scene->bearChance, 0.1f);
    EXPECT_EQ(scene->truckTripState, 3);
    EXPECT_FALSE(scene->truckTripShown);
    EXPECT_EQ(scene->comboValue, 0.0f);
    EXPECT_EQ(scene->goldTime, 0u);
    EXPECT_FALSE(scene->isLocked(5));
    EXPECT_EQ(scene->nextPickId, 3u);
    // Rebuilt in TO_OPEN, the level's status step of the same frame opens its goals.
    EXPECT_EQ(scene->statusStack, std::deque<vdr::GameStatus>{vdr::GAME_STATUS_GOALS_SCREEN});
    EXPECT_EQ(scene->zoomLevel, 2);
    EXPECT_NE(scene->camera, nullptr);
    EXPECT_NE(scene->getAchieve(), nullptr);
    EXPECT_FALSE(scene->isRestartPending());
    ASSERT_NE(scene->getGameMenu(), nullptr);
    EXPECT_FALSE(scene->getGameMenu()->pauseShown);
    // The menu is a new one as well: the state 1 set before the restart is replaced by the value a
    // fresh menu starts with.
    EXPECT_EQ(scene->getGameMenu()->transportPathState, -2);
    EXPECT_TRUE(recorder.seen.empty()) << "the old attempt's triggers are gone before the new start event";
    // The first entity of the new attempt gets pick id 3.
    vdr::Building* first = new vdr::Building(106, 1, 0);
    scene->addBuilding(first);
    EXPECT_EQ(first->pickId, 3u);
    // Destroyed by hand, to check that a scene rebuilt in place still signs off from the profile
    // when it ends.
    scene.reset();
    EXPECT_EQ(profile.listener, nullptr);
}

TEST_F(SceneLevelTest, FocusLossPausesOnlyInPlayAndGainNeverResumes)
{
    std::unique_ptr<SceneGamePlay> scene = loaded(0);
    // One status alone on the stack, and the whole stack expected once the focus is lost.
    struct Case {
        vdr::GameStatus status;
        std::deque<vdr::GameStatus> after;
    };
    // Only PLAY gets something pushed on top of it, so play is still underneath when the pause
    // ends. OPTIONS is different: it is replaced by PAUSE, so the player comes back to the pause
    // and not to the options.
    const Case cases[] = {
        {vdr::GAME_STATUS_PLAY, {vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_TO_PAUSE}},
        {vdr::GAME_STATUS_TO_OPEN, {vdr::GAME_STATUS_TO_OPEN}},
        {vdr::GAME_STATUS_TO_PAUSE, {vdr::GAME_STATUS_TO_PAUSE}},
        {vdr::GAME_STATUS_PAUSE, {vdr::GAME_STATUS_PAUSE}},
        {vdr::GAME_STATUS_GOALS_SCREEN, {vdr::GAME_STATUS_GOALS_SCREEN}},
        {vdr::GAME_STATUS_OPTIONS, {vdr::GAME_STATUS_PAUSE}},
    };
    for (const Case& c : cases) {
        // The stack is written directly, past setStatus(), so that nothing left by the case before
        // can play a part.
        scene->statusStack = {c.status};
        scene->onDeactivate();
        EXPECT_EQ(scene->statusStack, c.after) << c.status;
        // Any value but 0 would do: gaining the focus must clear the count, whatever the status
        // is.
        scene->shopHookCount = 4;
        scene->onActivate();
        EXPECT_EQ(scene->statusStack, c.after) << c.status;
        EXPECT_EQ(scene->shopHookCount, 0u);
    }
}

TEST_F(SceneLevelTest, HudCallbacksAndTheTutorialDecision)
{
    std::unique_ptr<SceneGamePlay> scene = loaded(0);
    Recorder recorder;
    // The fourth argument picks the kind of event: with 7, a click fires the triggers with 0 and
    // the pointer's entering fires those with 1. Two triggers are needed to see that neither
    // answers to the other's event.
    scene->add("click", 7, vdr::TRIGGER_OP_ALWAYS, 0, kel::Variable(0));
    scene->setHandler("click", &recorder);
    scene->add("enter", 7, vdr::TRIGGER_OP_ALWAYS, 1, kel::Variable(0));
    scene->setHandler("enter", &recorder);
    kel::GUI::Control button(0, "hud-button-pause", nullptr);
    scene->onControlEvent(&button, kel::GUI::EVENT_CLICK);
    // Leaving a control, and a click with no control at all, must fire nothing. The size of 1
    // checked below covers both.
    scene->onControlEvent(&button, kel::GUI::EVENT_LEAVE);
    scene->onControlEvent(nullptr, kel::GUI::EVENT_CLICK);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].find("click "), 0u);
    EXPECT_NE(recorder.seen[0].find("hud-button-pause"), std::string::npos);
    scene->onControlEvent(&button, kel::GUI::EVENT_ENTER);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[1].find("enter "), 0u);

    // Leaving reports the level time and writes EXIT into the top, clocks untouched.
    scene->add("left", 11, vdr::TRIGGER_OP_ALWAYS, 3, kel::Variable(0));
    scene->setHandler("left", &recorder);
    // No step() has run before this, so the ten steps that follow make a level time of 10 x 33 =
    // 330, the number looked for in the last record.
    scene->setStatus(vdr::GAME_STATUS_RESTART);
    for (int i = 0; i < 10; ++i)
        step();
    scene->setStatus(vdr::GAME_STATUS_TO_PAUSE);
    scene->setStatus(vdr::GAME_STATUS_PAUSE);
    scene->exitLevel();
    // TO_PAUSE was pushed on top of RESTART and PAUSE then took its place. Leaving replaces that
    // top again, so the stack keeps two entries.
    EXPECT_EQ(scene->statusStack, (std::deque<vdr::GameStatus>{vdr::GAME_STATUS_RESTART, vdr::GAME_STATUS_EXIT}));
    // The pause had stopped the game clock, and leaving must not start it again.
    EXPECT_FALSE(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].running);
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_NE(recorder.seen[2].find("330"), std::string::npos) << recorder.seen[2];

    // Locks.
    scene->setLock(12, true);
    EXPECT_TRUE(scene->isLocked(12));
    EXPECT_FALSE(scene->isActionAllowed(12));
    EXPECT_TRUE(scene->isActionAllowed(11));
    EXPECT_FALSE(scene->isLocked(30));
    // No check follows: a negative index has no lock to set, and the test only asks that the call
    // comes back.
    scene->setLock(-1, true);

    // A tutorial runs on the levels with index 0, 1, 2, 3 and 6 unless tutorials are off.
    struct Case {
        int32_t level;
        uint8_t off;
        bool active;
    };
    // 4 and 7 lie right beside levels that have a tutorial, and the last case is level 1 with
    // tutorials switched off. A running case comes before each idle one, so the flag must be
    // cleared and not just left unset.
    const Case cases[] = {{0, 0, true}, {3, 0, true}, {4, 0, false}, {6, 0, true}, {7, 0, false}, {1, 1, false}};
    for (const Case& c : cases) {
        profile.currentLevel = c.level;
        profile.tutorialOff = c.off;
        // All locks are set first, so that finding action 0 free afterwards shows it was
        // initHelpNotifications() that lifted them, with or without a tutorial.
        scene->lockAll();
        scene->initHelpNotifications(profile);
        EXPECT_EQ(scene->isTutorialActive(), c.active) << c.level;
        EXPECT_EQ(profile.tutorialRunning, c.active ? 1 : 0) << c.level;
        EXPECT_FALSE(scene->isLocked(0));
    }
}

TEST_F(SceneLevelTest, BuildingDoubleSpeedAndHintText)
{
    vdr::Building building(111, 1, 0);
    // An odd time shows the integer arithmetic: 1001 / 2 gives 500, and doubling it back gives
    // 1000, so one unit is lost on the way.
    building.productionTime = 1001;
    SceneGamePlay::setBuildingDoubleSpeed(building, true);
    EXPECT_EQ(building.productionTime, 500u);
    EXPECT_TRUE(building.doubleSpeed);
    // The doubleSpeed flag guards both directions. Without it a second call would halve 500 to
    // 250, and a second switch-off would double 1000 to 2000.
    SceneGamePlay::setBuildingDoubleSpeed(building, true);
    EXPECT_EQ(building.productionTime, 500u) << "halved once";
    SceneGamePlay::setBuildingDoubleSpeed(building, false);
    EXPECT_EQ(building.productionTime, 1000u);
    EXPECT_FALSE(building.doubleSpeed);
    SceneGamePlay::setBuildingDoubleSpeed(building, false);
    EXPECT_EQ(building.productionTime, 1000u);
    EXPECT_EQ(SceneGamePlay::buildingHintText(u"Mixer", 3), u"Mixer 3");
}

TEST(SceneLevelOperations, UidTablesAndBillboard)
{
    // The pairs sit on both sides of each border: 99 and 100, 199 and 200, 299 and 300, 517 and
    // 518. A border moved by one makes one of them fail.
    const std::pair<uint32_t, uint32_t> types[] = {{0, 0}, {1, 3}, {99, 3}, {100, 1}, {199, 1}, {200, 2},
                                                   {299, 2}, {300, 4}, {517, 4}, {518, 0}};
    for (const auto& t : types)
        EXPECT_EQ(SceneGamePlay::EntityTypeOfUid(t.first), t.second) << t.first;
    // 0 is the answer for uids outside 100..184, such as 99 and 185, but also for 105, which lies
    // inside and has no icon.
    const std::pair<uint32_t, uint32_t> icons[] = {{100, 401}, {104, 401}, {105, 0}, {112, 302}, {150, 324},
                                                   {184, 325}, {185, 0}, {99, 0}};
    for (const auto& t : icons)
        EXPECT_EQ(SceneGamePlay::BoardIconItem(t.first), t.second) << t.first;

    // Right (1, 0, 0) and up (0, 0, 1) of the view; two triangles of half size 2 around (10, 0, 0).
    float view[16] = {};
    // The view keeps four floats to a row and its axes in columns: x of right is element 0, and z
    // of up is element 2 x 4 + 1 = 9.
    view[0] = 1.0f;
    view[9] = 1.0f;
    SceneGamePlay::VertexArray array;
    SceneGamePlay::AddBillboardQuad({10, 0, 0}, view, 2.0f, array);
    ASSERT_EQ(array.count, 6u);
    EXPECT_EQ(array.capacity, 134u);
    // Each vertex is x, y, z, u, v. The corners are 10 - 2 = 8 and 10 + 2 = 12 across and -2 and 2
    // in height, with v 0 at the top. Two corners come twice because both triangles share that
    // diagonal.
    const float expected[6][5] = {{8, 0, -2, 0, 1}, {8, 0, 2, 0, 0}, {12, 0, -2, 1, 1},
                                  {12, 0, -2, 1, 1}, {8, 0, 2, 0, 0}, {12, 0, 2, 1, 0}};
    for (int v = 0; v < 6; ++v)
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(array.data[v * 5 + k], expected[v][k]) << v << " " << k;
    // 21 more quads make 6 + 21 x 6 = 132 vertices, the last full quad that fits into 134. The
    // next one needs 138, and the capacity doubles to 268.
    for (int i = 0; i < 21; ++i)
        SceneGamePlay::AddBillboardQuad({0, 0, 0}, view, 1.0f, array);
    EXPECT_EQ(array.count, 132u);
    EXPECT_EQ(array.capacity, 134u);
    SceneGamePlay::AddBillboardQuad({0, 0, 0}, view, 1.0f, array);
    EXPECT_EQ(array.capacity, 268u);
}

} // namespace

// A trip view carries the HUD money counter along its route; once the view is off, the counter stands where the
// layout puts it again.
TEST_F(SceneLevelTest, TheMoneyCounterRidesATripAndGoesBackToItsPlace)
{
    std::unique_ptr<SceneGamePlay> scene = loaded(1);
    scene->setStatus(vdr::GAME_STATUS_PLAY);
    // The level's own script gives it no truck: one bought now gets its model at once.
    if (!scene->truckModel) {
        // Level 1 in the profile is what makes transport 1 count as owned. The models are then
        // loaded by hand, since the level's own load is already over.
        profile.transportLevel[1] = 1;
        scene->loadTransportModels();
    }
    vdr::GameMenu* menu = scene->getGameMenu();
    ASSERT_NE(menu, nullptr);
    kel::GUI::Control* coin = menu->hudControl("coin");
    kel::GUI::Control* money = menu->hudControl("money");
    ASSERT_TRUE(coin && money);
    ASSERT_NE(scene->truckModel, nullptr);
    ASSERT_NE(scene->truckRouteModel, nullptr);
    // Both places are noted before the trip starts; they are what the layout must restore at the
    // end.
    const float home[2] = {coin->get_x(), money->get_x()};
    // Only postRender() is run, not a full frame(): it moves the trip view and the counter along
    // with it, and the rest of the level stays still.
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            platform::AdvanceManualClock(33);
            kel::Timer::instance().update();
            scene->postRender();
        }
    };

    // Half way: the end of the way out.
    const uint32_t now = kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time;
    // The start is set back by half the trip. Should now be smaller than that, the difference
    // wraps and still works: 100 - 5000 gives 4294962396, and 100 minus that is 5000 again.
    profile.tripStart[1] = now - static_cast<uint32_t>(profile.getTripTime(1) / 2); // the clocks wrap as unsigned
    scene->sendTransport(1);
    frames(1);
    EXPECT_GT(coin->get_x(), home[0] + 0.3f) << "the counter rides along";
    // The amount stands directly to the right of the coin, so the two have to move together.
    EXPECT_FLOAT_EQ(money->get_x(), coin->get_x() + coin->get_width());

    scene->onTransportReturning(1);
    // The limit of 900 frames, about 30 seconds of game time, ends the loop if the truck never
    // gets home. The check after it tells the two endings apart.
    for (int i = 0; i < 900 && scene->truckTripState != 3; ++i)
        frames(1);
    ASSERT_EQ(scene->truckTripState, 3);
    // State 3 is reached while the view is still shown; it takes one more postRender() to switch
    // it off and put the counter back.
    frames(1); // home: the view goes off
    EXPECT_FALSE(scene->truckTripShown);
    EXPECT_FLOAT_EQ(coin->get_x(), home[0]);
    EXPECT_FLOAT_EQ(money->get_x(), home[1]);
}
