// Ambient shooting targets on the manual clock: every kind's content, the hit, the frame-time clamp, picking, the bird's flights, fish, maple and the owl's landing.
#include "../../kel/sound/SoundTestSupport.h"
#include "LevelSceneSupport.h"
#include "PestSupport.h"
#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/al/OpenALSoundManager.h"
#include "world/Shooting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using pest_test::CountingSound;
using vdr::Shooting;

// Runs ambient targets through their life on a clock the tests move by hand, and checks the state
// they expose. A test gets its target from make() and advances it with frame(), which ticks the
// clock, then calls think(), then update(). The fixture brings up the game folder, loopback sound,
// a resource group and the manual clock around each test, and takes them down again after the
// target. Where an exact step matters, a test writes the target's fields itself and may call
// update() alone. The butterfly flock at the end keeps its own targets and its own loop.
const char* const kOwlPath = "game_grand_farm_owl_path";

class ShootingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper ends that helper alone; the wrapper makes SetUp return
        // too, so nothing is loaded from a wrong folder.
        ASSERT_NO_FATAL_FAILURE(level_test::EnterGameFolder(previous));
        level_test::AttachLoopback(loop, sound);
        cm.PushResourceGroup("shooting_test");
        level_test::StartManualClocks();
    }
    void TearDown() override
    {
        // Left to the fixture's destructor, the target with its models and sounds would outlive
        // the resource group and the sound manager, which go in the next steps.
        target.reset();
        cm.PopResourceGroup();
        level_test::DetachLoopback(sound);
        platform::UseSystemClock();
        kel::ChangeFolder(previous.c_str());
    }

    // The fixture keeps ownership, and a second call destroys the earlier target, so a reference
    // from a former make() must not be used afterwards. The new target is created before the old
    // one goes.
    Shooting& make(int32_t kind)
    {
        target.reset(Shooting::create(kind, kind == vdr::kShootOwl ? kOwlPath : ""));
        EXPECT_NE(target, nullptr);
        return *target;
    }
    // One frame as the level runs it: the game-status step, then the world update.
    void frame(unsigned ms = 33)
    {
        pest_test::Tick(ms);
        target->think();
        target->update(0);
    }
    // Steps are 60 ms, the longest that the frame-time clamp leaves whole, so target time and
    // clock time agree: a limit of 200 covers 12 s, one of 3000 covers 180 s. A condition that
    // already holds runs no frame, and the final check counts a success in the last one.
    bool until(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
            frame(60);
        return done();
    }
    std::vector<vdr::PickSphere> spheres()
    {
        std::vector<vdr::PickSphere> out;
        target->addPickSpheres(out);
        return out;
    }
    // Reads the translation out of the model's matrix, the place it is drawn at, which can differ
    // from the target's position: a fish is drawn 55 below it.
    static kel::Vector3f at(const kel::MOModel& m) { return {m.transform.m[12], m.transform.m[13], m.transform.m[14]}; }

    // Declared before the sound manager, as members are destroyed in reverse order and the
    // loopback has to outlast it.
    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    kel::ContentManager& cm = kel::ContentManager::instance();
    std::unique_ptr<Shooting> target;
    std::string previous;
};

TEST_F(ShootingTest, EveryKindBuildsItsContentAndNoOtherKindIsMade)
{
    struct Row {
        int32_t kind;
        bool path;
        const char* clip; // started on the model
    };
    const Row rows[] = {{0, true, "fly"},     {1, true, "fly"},      {2, false, "start"}, {3, false, "start"},
                        {4, true, nullptr},   {5, false, "swim"},    {6, false, "swim"},  {7, false, "jump"},
                        {8, true, "fly"},     {9, false, "start"},   {10, true, "process"},
                        {11, true, "process"}, {12, true, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        Shooting& t = make(row.kind);
        EXPECT_EQ(t.type, vdr::kEntityShooting);
        ASSERT_NE(t.model, nullptr);
        ASSERT_NE(t.effectModel, nullptr);
        EXPECT_TRUE(t.effectModel->HasAnimation("process"));
        EXPECT_EQ(t.pathModel != nullptr, row.path);
        EXPECT_EQ(t.pathTag != nullptr, row.path);
        // A null clip in the table means that the animation is not checked, not that the model has
        // none.
        if (row.clip) {
            ASSERT_NE(t.model->currentAnimation, nullptr);
            EXPECT_EQ(t.model->currentAnimation->GetName(), row.clip);
        }
        EXPECT_EQ(t.emitters.getEmitter("shoot_range"), t.rangeEmitter);
        // Needed beside the comparison above, which would also hold if both pointers were null.
        ASSERT_NE(t.rangeEmitter, nullptr);
        EXPECT_FALSE(t.rangeEmitter->IsPlaying());
        // With no sound manager attached this check is skipped and the rest of the row still
        // counts.
        if (sound) {
            EXPECT_TRUE(t.sounds.has("sfx_hit"));
        }
        if (row.kind == vdr::kShootBee) {
            EXPECT_GE(t.waitTime, 20.0f);
            EXPECT_LE(t.waitTime, 59.0f);
            EXPECT_FALSE(t.pathModel->playing) << "the bee waits before its first flight";
        } else {
            EXPECT_EQ(t.waitTime, 0.0f);
        }
    }
    // The values just outside 0 to 12 on both sides, and one far off, give null instead of a
    // target.
    for (int32_t kind : {-1, 13, 100}) {
        EXPECT_EQ(Shooting::create(kind), nullptr) << kind;
    }
}

TEST_F(ShootingTest, ADoubleClickPlaysOneSoundAndTheTargetDiesOnceItsEffectEnds)
{
    Shooting& t = make(vdr::kShootFrog);
    CountingSound hitSound;
    pest_test::Count(t.sounds, "sfx_hit", hitSound);
    t.setPosition(100, 50, 0);
    frame();
    t.onClick();
    t.onClick();
    EXPECT_EQ(hitSound.plays, 1);
    EXPECT_TRUE(t.hit);
    EXPECT_TRUE(t.effectModel->playing);
    frame();
    EXPECT_FALSE(t.isDead()) << "the effect still plays";
    // Shown in the target's place, facing the camera at twice its size.
    EXPECT_FLOAT_EQ(t.effectModel->transform.m[12], 100.0f);
    EXPECT_FLOAT_EQ(t.effectModel->scale.x, 2.0f);
    EXPECT_EQ(spheres().size(), 1u) << "a hit target is still picked";
    ASSERT_TRUE(until([&] { return t.isDead(); }, 200));
    EXPECT_FALSE(t.effectModel->playing);
    EXPECT_EQ(hitSound.plays, 1);
}

TEST_F(ShootingTest, TheFrameTimeIsClampedTo0Point06AndANegativeOneMovesNothing)
{
    struct Row {
        float seconds;
        float moved; // at 60 units a second
    };
    for (const Row& row : {Row{0.03f, 1.8f}, Row{0.1f, 3.6f}, Row{-0.2f, 0.0f}}) {
        SCOPED_TRACE(row.seconds);
        Shooting& t = make(vdr::kShootCarp);
        t.setPosition(0, 0, 0);
        // Far away and on the x axis, so no step arrives early and the whole movement shows in x.
        // At 60 units a second, 0.03 s gives 1.8 units; 0.1 s is cut to 0.06 s and gives 3.6.
        t.target = {1000, 0, 0};
        // Set directly, without think(), so that update() gets exactly this time.
        t.frameSeconds = row.seconds;
        t.update(0);
        EXPECT_NEAR(t.position.x, row.moved, 1e-4f);
        EXPECT_NEAR(t.pulsePhase, row.moved / 20.0f, 1e-5f) << "the pulse runs three times as fast as the clamped time";
        // The time is used up whole: the 0.04 s cut from the 0.1 s row is not carried into a later
        // update.
        EXPECT_EQ(t.frameSeconds, 0.0f);
    }
}

TEST_F(ShootingTest, AWaitingPathTargetHasNoSphereButAnOwlAfterItsPathKeepsOne)
{
    struct Row {
        int32_t kind;
        float radius;
        bool sphereWhileWaiting;
    };
    for (const Row& row : {Row{vdr::kShootBird, 70, false}, Row{vdr::kShootButterfly, 35, false},
                           Row{vdr::kShootWeb, 70, false}, Row{vdr::kShootOwl, 70, true}}) {
        SCOPED_TRACE(row.kind);
        Shooting& t = make(row.kind);
        t.setPickId(true, 40);
        frame();
        std::vector<vdr::PickSphere> flying = spheres();
        ASSERT_EQ(flying.size(), 1u);
        EXPECT_FLOAT_EQ(flying[0].radius, row.radius);
        EXPECT_EQ(flying[0].pickId, 40u);
        // Puts the target into its wait by hand, between flights with 30 s to go; no frame runs
        // before the spheres are read, so nothing can change that state.
        t.pathModel->playing = false;
        t.waitTime = 30;
        EXPECT_EQ(spheres().size(), row.sphereWhileWaiting ? 1u : 0u);
    }
    // The kinds without a path are picked at their own point.
    Shooting& apple = make(vdr::kShootApple);
    apple.setPosition(-30, 80, 0);
    frame();
    ASSERT_EQ(spheres().size(), 1u);
    EXPECT_FLOAT_EQ(spheres()[0].x, -30.0f);
    EXPECT_FLOAT_EQ(spheres()[0].y, 80.0f);
}

TEST_F(ShootingTest, ABirdFliesAtOnceAgainWithAnOffsetThenWaits20To59Seconds)
{
    Shooting& bird = make(vdr::kShootBird);
    frame(60);
    EXPECT_EQ(bird.offset.y, 0.0f) << "the first flight";
    ASSERT_TRUE(until([&] { return !bird.pathModel->playing; }, 3000));
    EXPECT_TRUE(spheres().empty());
    frame(60);
    EXPECT_TRUE(bird.pathModel->playing) << "the second flight starts in the next frame";
    EXPECT_GE(bird.offset.y, 0.0f);
    EXPECT_LT(bird.offset.y, 2048.0f);
    EXPECT_EQ(bird.offset.x, 0.0f);
    // The wait is already drawn when the second flight starts but runs from that flight's end, so
    // its value is kept here to compare with the time counted below.
    const float wait = bird.waitTime;
    EXPECT_GE(wait, 20.0f);
    EXPECT_LE(wait, 59.0f);
    // Flown with the offset added to the path's placement.
    frame(60);
    const kel::Vector3f tag{bird.pathTag->GetMatrix().m[12], bird.pathTag->GetMatrix().m[13], 0};
    EXPECT_NEAR(at(*bird.model).y, tag.y + bird.offset.y, 1e-3f);
    ASSERT_TRUE(until([&] { return !bird.pathModel->playing; }, 3000));
    float waited = 0;
    // The 70 s cap lies above the longest wait of 59 s and ends the loop if the bird never starts.
    while (!bird.pathModel->playing && waited < 70.0f) {
        frame(60);
        waited += 0.06f;
    }
    EXPECT_GE(waited, wait);
    // The flight can start only on a frame, so up to one step of 0.06 s is added, plus rounding. A
    // wait of 20 s takes 334 frames, or 20.04 s.
    EXPECT_LE(waited, wait + 0.07f);
}

TEST_F(ShootingTest, AFishTargetedAtTheOriginRetargetsAndTurnsTowardsItsWay)
{
    Shooting& fish = make(vdr::kShootSmallFish);
    fish.setPosition(500, 400, 0);
    frame();
    EXPECT_NE(fish.target.x, 0.0f);
    EXPECT_GE(fish.target.x, -256.0f);
    EXPECT_LE(fish.target.x, 255.0f);
    EXPECT_GE(fish.target.y, -256.0f);
    EXPECT_LE(fish.target.y, 255.0f);
    // Heading from 0 by a fraction dt of the way's angle; the model swims 55 below its point.
    const float angle = std::atan2(fish.target.y - 400.0f, fish.target.x - 500.0f);
    EXPECT_NEAR(fish.heading, angle * 0.033f, 1e-3f);
    EXPECT_NEAR(at(*fish.model).z, -55.0f, 1e-4f);
    EXPECT_NEAR(fish.model->transform.at(0, 0), std::cos(fish.heading), 1e-5f);
    EXPECT_NEAR(fish.model->transform.at(0, 1), std::sin(fish.heading), 1e-5f);
    // Over time it faces its way.
    for (int i = 0; i < 200; ++i)
        frame();
    const kel::Vector3f way{fish.target.x - fish.position.x, fish.target.y - fish.position.y, 0};
    // Dot product of the model's front, the cosine and sine checked above, with the way to the
    // current target; above zero means less than 90 degrees off.
    const float facing = fish.model->transform.at(0, 0) * way.x + fish.model->transform.at(0, 1) * way.y;
    EXPECT_GT(facing, 0.0f);
}

TEST_F(ShootingTest, AMapleLeafLandsAt10AboveTheOriginAndAt70Elsewhere)
{
    struct Row {
        float x, y;
        float height;
    };
    for (const Row& row : {Row{0, 0, 10}, Row{60, -40, 70}}) {
        Shooting& leaf = make(vdr::kShootMaple);
        leaf.setPosition(row.x, row.y, 300);
        leaf.target = {row.x, row.y, 0};
        // The condition never holds, so this runs all 200 frames, 12 s of falling. The target lies
        // straight below the leaf at height 0, yet the leaf stops at 10 or 70.
        until([&] { return false; }, 200);
        EXPECT_NEAR(leaf.position.z, row.height, 5.0f) << row.x;
        // Together with the tolerance above, this leaves a band from the landing height to 5 over
        // it.
        EXPECT_GE(leaf.position.z, row.height) << row.x;
    }
}

TEST_F(ShootingTest, ALandingOwlFlies9UnitsAFrameAndIdlesWithin12)
{
    Shooting& owl = make(vdr::kShootOwl);
    owl.landing = true;
    // The landing flight goes on from the model's matrix, so the start is set there; the target's
    // position follows it, as the check after the first frame shows.
    owl.model->transform.m[12] = 0;
    owl.model->transform.m[13] = 0;
    owl.model->transform.m[14] = 100;
    owl.landingPoint = {100, 0, 100};
    frame(200); // a long frame: still 9 units
    EXPECT_NEAR(at(*owl.model).x, 9.0f, 1e-4f);
    EXPECT_NEAR(owl.position.x, 9.0f, 1e-4f);
    // The sine of 45 degrees, the z part of a quaternion for a quarter turn about z.
    EXPECT_NEAR(owl.landingRotation.z, 0.70711f, 1e-4f);
    // Starts at 1 because the long frame was the first step. After nine steps the owl is at 81,
    // still 19 away, and moves again; at 90 it is 10 away and stops.
    for (int i = 1; i < 10; ++i)
        frame();
    EXPECT_NEAR(at(*owl.model).x, 90.0f, 1e-3f) << "ten steps of 9 bring it within 12";
    // There it stays; once its "fly" has played out (no longer looping) it idles.
    EXPECT_FALSE(owl.model->looping);
    int frames = 0;
    while (owl.model->currentAnimation->GetName() != "idle" && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(owl.model->currentAnimation->GetName(), "idle");
    EXPECT_NEAR(at(*owl.model).x, 90.0f, 1e-3f);
    EXPECT_EQ(spheres().size(), 1u);
}

} // namespace

namespace {

// The story hubs own three kind-4 butterflies and step them with think and update(1), with no level scene at all.
TEST_F(ShootingTest, HubButterfliesFlyWithoutALevelScene)
{
    // Locals of the test body, so the flock is destroyed before TearDown drops the resource group.
    std::unique_ptr<Shooting> flock[3];
    kel::Vector3f start[3];
    for (int i = 0; i < 3; ++i) {
        flock[i].reset(Shooting::create(vdr::kShootButterfly, ""));
        ASSERT_NE(flock[i], nullptr);
        ASSERT_NE(flock[i]->model, nullptr);
        start[i] = at(*flock[i]->model);
    }
    for (int f = 0; f < 90; ++f) {
        // One tick for the whole flock: inside the inner loop, each butterfly would see 99 ms a
        // round instead of 33.
        pest_test::Tick(33);
        for (auto& b : flock) {
            b->think();
            b->update(1);
        }
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(flock[i]->isDead());
        const kel::Vector3f now = at(*flock[i]->model);
        EXPECT_GT(std::fabs(now.x - start[i].x) + std::fabs(now.y - start[i].y) + std::fabs(now.z - start[i].z), 0.0f)
            << "it flies";
    }
}

} // namespace
