// The level's truck and plane on the manual clock: trip reports, the trip state machines, the trip views drawn offscreen, upgrades and their reload.
#include "../../kel/graphics/DrawingSupport.h"
#include "LevelSceneSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "win32/timing.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using renderer_test::Image;

// Shared by the clearing in drawFrame and the blank picture of the viewport test. The two must be
// equal, or DiffBox would report the whole screen as drawn.
constexpr uint32_t kClear = 0xff304050;

// Records the names of the triggers that fire and arms each one again.
struct Recorder : vdr::ITriggerHandler {
    // Not owned. arm() points it at the current scene, so it has to be set before a trigger can
    // fire.
    vdr::GameTriggers* triggers = nullptr;
    std::vector<std::string> names;
    void onTrigger(vdr::TriggerRecord& record) override
    {
        // A trigger that has fired is spent, so it is added again with its own fields. Without
        // this, one armed "returning" could not be recorded for both vehicles in the same pass.
        names.push_back(record.name);
        triggers->add(record.name, record.type, record.op, record.value, record.stored);
    }
};

// Plays the level's transport on a manual clock with real content and a real device. The profile,
// the content manager and the engine screen are process-wide, so SetUp saves or resets them and
// TearDown puts back what later tests rely on. A test sets the vehicle levels it wants first, then
// calls open(), and only then arms triggers and sends vehicles, since both of those need the
// scene.
class SceneGamePlayTransportTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // Stores in folder the directory that TearDown changes back to.
        level_test::EnterGameFolderOrDefault(folder);
        // Late enough that a trip can have started more than its time ago.
        level_test::StartManualClocks(5000000);
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        savedSize[0] = engine.width;
        savedSize[1] = engine.height;
        // The shared profile may hold the state of an earlier test, so the reset comes before the
        // two vehicle levels are set, not after.
        profile.resetLevelState();
        profile.tutorialRunning = 0;
        profile.transportLevel[1] = profile.transportLevel[2] = 1;
        // Set last, so TearDown restores the screen size, folder and clock only if all of them
        // were saved.
        clocksSet = true;
    }
    void TearDown() override
    {
        // The scene uses models and textures loaded within the resource group, so it must be gone
        // before the group is popped.
        scene.reset();
        if (pushed)
            content.PopResourceGroup();
        if (clocksSet) {
            kel::DeviceManager::instance().width = savedSize[0];
            kel::DeviceManager::instance().height = savedSize[1];
            kel::ChangeFolder(folder.c_str());
            platform::UseSystemClock();
        }
        DrawingFixture::TearDown();
    }

    // A back buffer and engine screen of the size, and a level scene with the transport content as the
    // level load makes it (vehicles at the profile's levels).
    void open(unsigned width, unsigned height)
    {
        start(width, height);
        // A fatal failure inside start() returns from start() alone; this check stops open() as
        // well, before a renderer is set up on a missing device.
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        kel::DeviceManager::instance().width = static_cast<int32_t>(width);
        kel::DeviceManager::instance().height = static_cast<int32_t>(height);
        content.PushResourceGroup("SceneGamePlayTransportTest");
        // Set right after the push, so the group is popped even if a later step of open() fails.
        pushed = true;
        scene = level_test::PlayingScene(profile);
        scene->tutorialActive = false;
        vdr::SceneGamePlay& s = *scene;
        // An empty model with the two tags takes the place of the level's world: it gives the
        // vehicles a home tag to stand on and to return to after a trip.
        s.sceneModel = new kel::MOModel();
        s.sceneModel->AddTag("tag_car");
        s.sceneModel->AddTag("tag_plane");
        s.truckTag = s.sceneModel->GetTag("tag_car");
        s.planeTag = s.sceneModel->GetTag("tag_plane");
        s.truckUpgradeEffect = instance("store/models/building_upgrade", {"store/models/animation/building_upgrade"});
        s.planeUpgradeEffect = instance("store/models/building_upgrade", {"store/models/animation/building_upgrade"});
        // Makes the vehicles from the profile's levels, which is why a test must choose its levels
        // before open(). A level of 0 leaves the model pointer null.
        s.loadTransportModels();
        // Both clips go on each route model because a view changes from the outward clip to the
        // reverse one halfway through the trip.
        const std::vector<std::string> routeClips = {"store/models/animation/transport.moxva",
                                                     "store/models/animation/transport_reverse.moxva"};
        s.truckRouteModel = instance("store/models/transport_car.mob", routeClips);
        s.planeRouteModel = instance("store/models/transport_plane.mob", routeClips);
        // The routes start out looping, so the route test can tell that the view itself switches
        // looping off.
        for (kel::MOModel* route : {s.truckRouteModel, s.planeRouteModel}) {
            route->SetAnimation("transport");
            route->playing = true;
            route->looping = 1;
        }
        s.tripEffectTexture = content.LoadTexture2D("store/textures/ui_effect/transport_snow.png");
        // Addresses of the scene's own members, in the same order as the names below, so one loop
        // can fill all four. Changing one list means changing the other.
        kel::MOModel** paths[4] = {&s.truckStartModel, &s.truckFinishModel, &s.planeStartModel, &s.planeFinishModel};
        const char* names[4] = {"transport_start_car", "transport_finish_car", "transport_start_plane",
                                "transport_finish_plane"};
        for (int i = 0; i < 4; ++i) {
            *paths[i] = instance(std::string("store/models/") + names[i],
                                 {std::string("store/models/animation/") + names[i] + ".moxva"});
            (*paths[i])->SetAnimation("process");
        }
        // Checks that a vehicle model exists exactly when its level is not 0.
        ASSERT_EQ(s.truckModel != nullptr, profile.transportLevel[1] != 0);
        ASSERT_EQ(s.planeModel != nullptr, profile.transportLevel[2] != 0);
    }
    // Makes a separate instance of the model and adds the clips to it. A missing model is reported
    // as a failure and returned as null, while a clip that can't be loaded is left out without a
    // message.
    kel::MOModel* instance(const std::string& model, const std::vector<std::string>& clips)
    {
        kel::MOModel* m = content.LoadModelInstance(model);
        EXPECT_NE(m, nullptr) << model;
        if (m)
            for (const std::string& clip : clips)
                if (kel::MOAnimation* a = content.LoadAnimation(clip))
                    m->AddAnimation(a);
        return m;
    }
    // A trip of the kind under way for the fraction of its time, reported to the scene as the profile does.
    static uint32_t now() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time; }
    void send(uint32_t kind, float progress = 0.0f)
    {
        // Moves the start back in time so the trip looks partly done: with a trip time of 1000 and
        // progress 0.25 it starts 250 before now. The trip time depends on the vehicle's level, so
        // the level must be set before this call.
        profile.tripStart[kind] = now() - static_cast<uint32_t>(progress * profile.getTripTime(kind));
        scene->sendTransport(kind);
    }
    // Frames of 1/30 s: the clocks move, then the scene's pass after the render.
    void frames(int count)
    {
        // The timer has to be updated after the clock moves and before the scene's pass, or the
        // scene would see no time go by. A step is 33 ms, so 30 frames cover 990 ms, slightly less
        // than a second.
        for (int i = 0; i < count; ++i) {
            platform::AdvanceManualClock(33);
            kel::Timer::instance().update();
            scene->postRender();
        }
    }
    Image drawFrame()
    {
        // The clocks are not advanced here, so two pictures taken in a row show a trip at the same
        // progress and can be compared.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        scene->postRender();
        return readBack();
    }
    // Columns and rows of the pixels that differ between the two pictures: x0, y0, x1, y1.
    static std::vector<int> DiffBox(const Image& a, const Image& b)
    {
        // Starts inside out, with the minimum at 2^20 and the maximum at -1. Equal pictures
        // therefore return x1 < x0 and y1 < y0, which callers test to see whether anything was
        // drawn. Both ends are inclusive, so a width is x1 - x0 + 1. The loops run over the size
        // of a, so b must be at least as large.
        std::vector<int> box = {1 << 20, 1 << 20, -1, -1};
        for (unsigned y = 0; y < a.height; ++y)
            for (unsigned x = 0; x < a.width; ++x)
                if (a.at(x, y) != b.at(x, y)) {
                    box[0] = std::min<int>(box[0], x);
                    box[1] = std::min<int>(box[1], y);
                    box[2] = std::max<int>(box[2], x);
                    box[3] = std::max<int>(box[3], y);
                }
        return box;
    }
    // Writes the stock slot directly, past the methods that report a change of money.
    void setMoney(uint32_t amount) { profile.stock[vdr::ProfileManager::kMoney] = amount; }
    void arm(const char* name, uint32_t type, int32_t id)
    {
        // Needs the scene, so call it after open(). The type and id must still match the report;
        // ALWAYS drops just the comparison of the value.
        recorder.triggers = scene.get();
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, id, kel::Variable(0));
        scene->setHandler(name, &recorder);
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::unique_ptr<vdr::SceneGamePlay> scene;
    Recorder recorder;
    std::string folder;
    int32_t savedSize[2] = {0, 0};
    bool pushed = false, clocksSet = false;
};

// Follows the truck's state through 0 for departing, 1 for away, 2 for arriving and 3 for home. In
// each phase truckTag shows which model carries the truck in the world: the departure path, the
// arrival path or the level's own model.
TEST_F(SceneGamePlayTransportTest, ATripRunsDepartureAwayArrivalAndHome)
{
    open(160, 90);
    vdr::SceneGamePlay& s = *scene;
    send(1);
    EXPECT_EQ(s.truckTripState, 0);
    EXPECT_TRUE(s.truckTripShown);
    EXPECT_TRUE(s.transportSent);
    // The trip view places the truck by a tag on the route model, separate from the tag that
    // places it in the world.
    EXPECT_EQ(s.truckRouteTag, s.truckRouteModel->GetTag("tag_car"));
    EXPECT_TRUE(s.truckStartModel->playing);
    frames(1);
    EXPECT_EQ(s.truckTag, s.truckStartModel->GetTag("tag_car"));
    EXPECT_TRUE(s.truckModel->playing);
    // Plays the clip to its end. A clip of 2 s gives 60 + 3 frames of 33 ms, or 2079 ms; without
    // the extra three, 1980 ms would fall short of the end.
    frames(static_cast<int>(s.truckStartModel->currentAnimation->duration * 30) + 3);
    EXPECT_EQ(s.truckTripState, 1) << "the departure has ended";
    EXPECT_TRUE(s.truckTripShown);

    s.onTransportReturning(1);
    EXPECT_EQ(s.truckTripState, 2);
    frames(1);
    EXPECT_EQ(s.truckTag, s.truckFinishModel->GetTag("tag_car"));
    frames(static_cast<int>(s.truckFinishModel->currentAnimation->duration * 30) + 3);
    EXPECT_EQ(s.truckTripState, 3);
    EXPECT_FALSE(s.truckTripShown);
    // Back home, the truck must hang on the level's tag again, or it would stay at the end of the
    // arrival path.
    EXPECT_EQ(s.truckTag, s.sceneModel->GetTag("tag_car"));
    EXPECT_FALSE(s.truckModel->playing);

    // The plane's view stays on through the whole trip; kinds other than 1 and 2 change nothing.
    send(2);
    // The negative value is the outward heading; it changes sign when the route turns back.
    EXPECT_EQ(s.planeHeading.x, -0.70710678f);
    s.planeTripShown = false;
    frames(1);
    // The flag was cleared by hand, and a single pass sets it again while the plane is under way.
    EXPECT_TRUE(s.planeTripShown);
    s.sendTransport(3);
    s.onTransportReturning(0);
    EXPECT_EQ(s.truckTripState, 3);
    EXPECT_EQ(s.planeTripState, 0);
}

TEST_F(SceneGamePlayTransportTest, TripsAndViewsStandStillInMenusAndShops)
{
    open(160, 90);
    vdr::SceneGamePlay& s = *scene;
    // A tenth of the trip leaves both vehicles far from any change of state, so a state other than
    // 0 later on would come from the menu.
    send(1, 0.1f);
    send(2, 0.1f);
    // Gives the route times and clips a value to compare with before the first status is set.
    frames(2);
    for (vdr::GameStatus status : {vdr::GAME_STATUS_PAUSE, vdr::GAME_STATUS_OPTIONS, vdr::GAME_STATUS_GOALS_SCREEN,
                                   vdr::GAME_STATUS_SHOP_STORAGE, vdr::GAME_STATUS_SHOP_SELL,
                                   vdr::GAME_STATUS_SHOP_BUY, vdr::GAME_STATUS_CONFIRM_RESTART}) {
        s.statusStack.back() = status;
        const float truckRoute = s.truckRouteTime, planeRoute = s.planeRouteTime;
        const float start = s.truckStartModel->animationClock, truck = s.truckModel->animationClock;
        const float plane = s.planeModel->animationClock;
        // The manual clock and the timer still move by 660 ms here; it is the scene that must hold
        // the trips and the animations still.
        frames(20);
        EXPECT_EQ(s.truckRouteTime, truckRoute) << status;
        EXPECT_EQ(s.planeRouteTime, planeRoute) << status;
        EXPECT_EQ(s.truckStartModel->animationClock, start) << status;
        EXPECT_EQ(s.truckModel->animationClock, truck) << status;
        EXPECT_EQ(s.planeModel->animationClock, plane) << status;
        EXPECT_EQ(s.truckTripState, 0) << status;
        s.statusStack.back() = vdr::GAME_STATUS_PLAY;
        // One frame of play must move both routes again, which also shows that the values above
        // were held and had not simply run out.
        frames(1);
        EXPECT_GT(s.truckRouteTime, truckRoute) << status;
        EXPECT_GT(s.planeRouteTime, planeRoute) << status;
    }
}

TEST_F(SceneGamePlayTransportTest, BothViewsInOneFrameTruckFirst)
{
    open(160, 90);
    arm("delivered_truck", 8, 8);
    arm("delivered_plane", 8, 9);
    // One trigger serves both vehicles, as a returning report has the same id for either kind.
    arm("returning", 8, 6);
    send(1, 0.5f);
    send(2, 0.5f);
    frames(1);
    EXPECT_GT(scene->truckRouteTime, 0.0f);
    EXPECT_GT(scene->planeRouteTime, 0.0f);
    // Both trips end in the same pass: the truck's view reports first.
    profile.tripStart[1] = profile.tripStart[2] = 1;
    frames(1);
    // With a start of 1 and a clock beyond 5000000, both trips are long overdue. Each view reports
    // its delivery and its return before the next view runs, so the events come in pairs and are
    // not mixed.
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"delivered_truck", "returning", "delivered_plane", "returning"}));
    EXPECT_EQ(scene->truckTripState, 2);
    EXPECT_EQ(scene->planeTripState, 2);
}

TEST_F(SceneGamePlayTransportTest, TheRouteFollowsTheTripsProgressOutAndBack)
{
    open(160, 90);
    vdr::SceneGamePlay& s = *scene;
    send(1, 0.25f);
    frames(1);
    const kel::MOAnimation* out = s.truckRouteModel->currentAnimation;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetName(), "transport");
    // The length of the clip from its first frame to its last: 31 frames, for example, have 30
    // steps between them.
    const float half = (out->frameCount - 1) * out->frameTime;
    // The outward clip covers the first half of the trip, so a quarter of the trip is half of the
    // clip. The one percent leaves room for the frame that passes after the start is set.
    EXPECT_NEAR(s.truckRouteTime, 0.5f * half, 0.01f * half);
    // The view turns looping off, so a clip stops at its end and does not jump back to its start.
    EXPECT_EQ(s.truckRouteModel->looping, 0);
    // The second half of the trip runs the reverse clip.
    profile.tripStart[1] -= static_cast<uint32_t>(0.5f * profile.getTripTime(1));
    frames(2);
    frames(1);
    // The start was moved back by another half, so progress is now a little over 0.75, well inside
    // the way back.
    EXPECT_EQ(s.truckRouteModel->currentAnimation->GetName(), "transport_reverse");
    // The plane turns its heading when its route turns back.
    send(2, 0.6f);
    frames(3);
    EXPECT_EQ(s.planeRouteModel->currentAnimation->GetName(), "transport_reverse");
    EXPECT_EQ(s.planeHeading.x, 0.70710678f);
}

// The plane's turn depends on its distance to the truck: none from 128 units on, full at 12 or
// less, and in proportion between. At 70 units that is (128 - 70) / (128 - 12) = 58 / 116 = 1/2.
TEST_F(SceneGamePlayTransportTest, ThePlaneTurnsOnlyNearTheTruck)
{
    open(160, 90);
    vdr::SceneGamePlay& s = *scene;
    send(1, 0.3f);
    send(2, 0.3f);
    frames(1);
    const kel::MOTag* tag = s.planeRouteTag;
    ASSERT_NE(tag, nullptr);
    // base (sqrt 1/2, -sqrt 1/2, 0, 0) alone: rows (0, -1, 0), (-1, 0, 0), (0, 0, -1), as the truck.
    struct Case {
        float distance;
        float expected[9];
    };
    const float h = 0.70710678f;
    // Set by hand so the expected matrices rest on one known heading.
    s.planeHeading = {-h, 0.0f, 0.0f, h};
    const Case cases[] = {
        {200.0f, {0, -1, 0, -1, 0, 0, 0, 0, -1}},
        {128.0f, {0, -1, 0, -1, 0, 0, 0, 0, -1}},
        // Within 12 units the full heading: base ⊗ (-h, 0, 0, h) = (1/2, -1/2, -1/2, 1/2).
        {5.0f, {0, 0, -1, -1, 0, 0, 0, 1, 0}},
        // Halfway: t = 1/2 between the two.
        {70.0f, {0, -h, -h, -1, 0, 0, 0, h, -h}},
    };
    // The frame refreshes the plane's tag, then the truck is put at the wanted distance along x.
    // Calling drawPlaneTrip directly keeps the truck's own view from overwriting that position.
    for (const Case& c : cases) {
        frames(1);
        s.truckRoutePosition[0] = tag->position.x + c.distance;
        s.truckRoutePosition[1] = tag->position.y;
        s.truckRoutePosition[2] = tag->position.z;
        s.drawPlaneTrip();
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(s.planeModel->transform.at(r, k), c.expected[3 * r + k], 1e-5f)
                    << c.distance << " " << r << "," << k;
    }
    // Without the truck's view the plane keeps the truck's rotation.
    s.truckTripShown = false;
    s.drawPlaneTrip();
    // The truck is still 70 units away from the last case, which would give about -0.707 here. The
    // -1 shows that the distance is ignored when the truck's view is off.
    EXPECT_NEAR(s.planeModel->transform.at(0, 1), -1.0f, 1e-5f);
}

TEST_F(SceneGamePlayTransportTest, PlaneLevelsScaleTheModelAndTheReloadWaitsForFrame30)
{
    open(160, 90);
    vdr::SceneGamePlay& s = *scene;
    struct Case {
        int32_t uid;
        float scale;
    };
    // The plane's level is the uid less 205, so 207 is level 2, and the scale shrinks from level 3
    // on.
    for (const Case& c : {Case{207, 1.0f}, Case{208, 0.85f}, Case{209, 0.7f}}) {
        setMoney(1000000);
        s.upgradeTransport(2, c.uid);
        EXPECT_EQ(profile.transportLevel[2], c.uid - 205);
        // The level is stored at once, while the old model stays until the upgrade effect is far
        // enough along; this flag marks the time between.
        EXPECT_TRUE(s.planeUpgradePending);
        ASSERT_TRUE(s.planeUpgradeEffect->playing);
        const kel::MOModel* before = s.planeModel->sourceModel;
        // The world drawing reloads only once the effect has passed frame 30.
        int steps = 0;
        // The limit of 300 steps ends the loop if the reload never comes; the check after the loop
        // then fails. drawTransports is called directly, so each step moves the effect by exactly
        // 1/30 s.
        for (; s.planeUpgradePending && steps < 300; ++steps) {
            const int32_t frame = s.planeUpgradeEffect->currentFrame;
            s.drawTransports(1.0f / 30.0f);
            if (s.planeUpgradePending)
                EXPECT_EQ(s.planeModel->sourceModel, before) << c.uid << " at frame " << s.planeUpgradeEffect->currentFrame;
            else
                EXPECT_GT(s.planeUpgradeEffect->currentFrame, 30) << "reloaded at frame " << frame;
        }
        // Guards against a reload in the first steps, before the effect could have covered the old
        // model.
        EXPECT_GT(steps, 20);
        EXPECT_FALSE(s.planeUpgradePending) << c.uid;
        // Pointers can be compared because loading the same path again gives the same shared
        // model, which instances refer to as their source.
        EXPECT_EQ(s.planeModel->sourceModel, content.LoadModel("store/models/plane_" + std::to_string(c.uid - 205) + ".mob"));
        EXPECT_EQ(s.planeModel->scale.x, c.scale) << c.uid;
        EXPECT_EQ(s.planeModel->scale.z, c.scale) << c.uid;
        EXPECT_TRUE(s.planeModel->playing && s.planeModel->looping);
    }
}

TEST_F(SceneGamePlayTransportTest, UpgradesChargeRefuseAndGiveAVehicleFromLevelZeroItsModelAtOnce)
{
    // Must come before open(), which makes the models from the levels.
    profile.transportLevel[2] = 0;
    open(160, 90);
    profile.prices[206] = 700;
    vdr::SceneGamePlay& s = *scene;
    ASSERT_EQ(s.planeModel, nullptr);
    arm("upgrade", 15, 0);

    setMoney(0);
    // The test compares with this starting value, so it does not depend on the count beginning at
    // 0.
    const uint32_t notices = s.noMoneyNotices;
    s.upgradeTransport(2, 206);
    EXPECT_EQ(profile.transportLevel[2], 0);
    EXPECT_EQ(s.noMoneyNotices, notices + 1);
    profile.tutorialRunning = 1;
    s.upgradeTransport(2, 206);
    EXPECT_EQ(s.noMoneyNotices, notices + 1) << "no notice while a tutorial runs";
    profile.tutorialRunning = 0;
    // Neither refusal may fire the upgrade event, as nothing was bought.
    EXPECT_TRUE(recorder.names.empty());

    setMoney(1000000);
    s.upgradeTransport(2, 206);
    // Worked out through getPrice, so the expectation follows the price the profile really
    // charges.
    EXPECT_EQ(profile.getMoney(), static_cast<uint32_t>(1000000 - profile.getPrice(206)));
    EXPECT_EQ(profile.transportLevel[2], 1);
    // There is no old model to keep on show, so this purchase does not wait for the effect.
    ASSERT_NE(s.planeModel, nullptr) << "bought from level 0, the plane is there at once";
    EXPECT_EQ(s.planeModel->sourceModel, content.LoadModel("store/models/plane_1.mob"));
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"upgrade"}));

    // A uid of the other vehicle, or an unknown kind, is refused before any charge.
    s.upgradeTransport(1, 207);
    s.upgradeTransport(3, 201);
    // Uid 207 belongs to the plane and kind 3 does not exist. The money is enough for either, so
    // an unchanged sum shows that both were refused by uid and kind.
    EXPECT_EQ(profile.getMoney(), static_cast<uint32_t>(1000000 - profile.getPrice(206)));
    EXPECT_EQ(profile.transportLevel[1], 1);
}

TEST_F(SceneGamePlayTransportTest, TheLevelFourTruckIsDrawnAtSixTenthsOfItsTagsScale)
{
    open(640, 360);
    vdr::SceneGamePlay& s = *scene;
    // Kept so the model can be taken off the scene for the empty picture and put back for the full
    // one.
    kel::MOModel* truck = s.truckModel;
    // The same truck model at level 1 and at level 4, each against its view without it; the trip time
    // follows the level, so each level gets a view of its own at the same progress.
    std::vector<int> boxes[2];
    for (int i = 0; i < 2; ++i) {
        // Just the profile's level changes and no model is reloaded, so a difference in size comes
        // from the view's own scaling.
        profile.transportLevel[1] = i == 0 ? 1 : 4;
        send(1, 0.25f);
        frames(1);
        s.truckModel = nullptr;
        const Image empty = drawFrame();
        s.truckModel = truck;
        device->BeginScene();
        // The two pictures differ by the truck alone, so the box is the truck's outline on screen.
        boxes[i] = DiffBox(empty, drawFrame());
        device->BeginScene();
        ASSERT_GE(boxes[i][2], boxes[i][0]) << "the truck is drawn";
    }
    const std::vector<int>& a = boxes[0];
    const std::vector<int>& b = boxes[1];
    // The box ends are inclusive, hence the + 1 on both sides of the division.
    const float widthRatio = static_cast<float>(b[2] - b[0] + 1) / static_cast<float>(a[2] - a[0] + 1);
    const float heightRatio = static_cast<float>(b[3] - b[1] + 1) / static_cast<float>(a[3] - a[1] + 1);
    // The tolerance is a tenth of the expected ratio, to absorb the rounding of the outline to
    // whole pixels.
    EXPECT_NEAR(widthRatio, 0.6f, 0.06f);
    EXPECT_NEAR(heightRatio, 0.6f, 0.06f);
}

TEST_F(SceneGamePlayTransportTest, AtTenTwentyFourBySevenSixtyEightTheViewsDrawIntoTheirBandAndRestoreTheViewport)
{
    open(1024, 768);
    send(1, 0.25f);
    send(2, 0.3f);
    frames(1);
    uint32_t before[4];
    renderer->getViewport(before);
    // A blank picture in the clear colour: the difference from it is the area the views have
    // drawn.
    const Image clear{1024, 768, std::vector<uint32_t>(1024 * 768, kClear)};
    const std::vector<int> band = DiffBox(drawFrame(), clear);
    uint32_t after[4];
    renderer->getViewport(after);
    // The views narrow the viewport for their band, so anything drawn after them would be squeezed
    // if it were not put back.
    EXPECT_EQ(std::vector<uint32_t>(after, after + 4), std::vector<uint32_t>(before, before + 4));
    EXPECT_EQ(before[3], 768u);
    // Another screen size draws into the viewport as it is: the whole 768 rows here.
    kel::DeviceManager::instance().height = 800;
    device->BeginScene();
    const std::vector<int> full = DiffBox(drawFrame(), clear);
    ASSERT_GE(band[3], band[1]) << "something is drawn";
    ASSERT_GE(full[3], full[1]);
    // The band is 600 rows high and starts at row 22. Row 384 of the full picture, for example,
    // lands at 22 + 384 * 600 / 768 = 322.
    const float scale = 600.0f / 768.0f;
    EXPECT_NEAR(band[3] - band[1], (full[3] - full[1]) * scale, 3.0f);
    EXPECT_NEAR(band[1], 22 + full[1] * scale, 2.0f);
    // The last row of the band is 621, so nothing may be drawn below it.
    EXPECT_LE(band[3], 22 + 600 - 1);
}

TEST_F(SceneGamePlayTransportTest, TheTrucksTripViewAtAQuarterOfItsTrip)
{
    open(640, 360);
    send(1, 0.25f);
    frames(1);
    // The manual clock makes the progress the same in every run, so the picture can be held
    // against a stored one.
    renderer_test::ExpectMatchesReference("../../../vdr/play/reference/truck_trip_quarter", drawFrame());
}

} // namespace
