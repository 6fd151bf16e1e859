// Creatures on the manual clock: their Lua states, the circle test, walking and avoidance, the frame, the bear box and the script contract.
#include "../../kel/sound/SoundTestSupport.h"
#include "CreatureSupport.h"
#include "LevelSceneSupport.h"
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "sound/al/OpenALSoundManager.h"
#include "win32/timing.h"
#include "world/Building.h"
#include "world/Creature.h"
#include "world/Item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace {

using creature_test::MakeCreature;
using creature_test::Number;
using vdr::Creature;

// Checks creatures by placing them in a real playing level and stepping two linked clocks by hand,
// so distances, angles and delays can be compared with exact numbers. Setup builds the level on a
// freshly reset profile, and the helpers put creatures in and advance it. Some tests call one step
// such as walkStep or checkPath directly after setting its timers; others run whole frames through
// the scene's creature pass. What the AI did is read back from globals of the fixture's Lua
// script, while log entries and the event map show failures and reports.
constexpr unsigned kFrameMs = 33;
constexpr float kPi = 3.14159265358979f;

// Holds the level shared by the helpers below. The profile and content manager are process-wide
// singletons, so state written there must be reset in SetUp rather than left to the fixture's
// destruction.
class CreatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(level_test::EnterGameFolder(previous));
        level_test::AttachLoopback(loop, sound);
        cm.PushResourceGroup("creature_test");
        level_test::StartManualClocks();
        // The profile is reset before the scene is built from it, so stock, storage or tutorial
        // state from an earlier test cannot leak in.
        profile.resetLevelState();
        profile.setStorageLevel(4);
        profile.tutorialRunning = 0;
        level_test::ClearCollections(profile);
        scene = level_test::PlayingScene(profile);
        scene->tutorialActive = false;
        // The border tests place creatures relative to this rectangle, one unit inside its left
        // edge or exactly on it.
        field = scene->getFieldRect();
    }
    void TearDown() override
    {
        // Destroyed before the resource group is popped and the sound device detached, because its
        // creatures hold models and sounds.
        scene.reset();
        cm.PopResourceGroup();
        level_test::DetachLoopback(sound);
        platform::UseSystemClock();
        kel::ChangeFolder(previous.c_str());
    }

    // A creature in the scene, standing idle on the ground at (x, y).
    Creature* place(int32_t kind, float x, float y, const std::string& fixture = "recorder")
    {
        Creature* c = MakeCreature(kind, fixture);
        // Script init runs inside this call and the creature starts to fall, so position and
        // action are set afterwards to override that start. A test that needs the fall calls
        // addCreature itself.
        scene->addCreature(c);
        c->setPosition(x, y, 0);
        c->action = vdr::kActionIdle;
        if (c->model)
            c->model->playing = false;
        return c;
    }
    // One frame of the given length on both clocks.
    static void tick(unsigned ms = kFrameMs)
    {
        // The timer takes its delta from the clock, so the clock has to move first. Code that
        // calls walkStep directly needs one tick beforehand to have a 33 ms delta.
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
    }
    // Frames through the scene's creature pass.
    void frames(int count, unsigned ms = kFrameMs)
    {
        for (int i = 0; i < count; ++i) {
            tick(ms);
            scene->drawCreatures();
        }
    }
    static kel::Vector3f at(const Creature& c) { return c.getPosition(); }
    bool playing(Creature& c, const char* name)
    {
        // The name is looked up with has first, so a sound that was not loaded counts as not
        // playing and is not indexed.
        return c.sounds.has(name) && c.sounds[name]->IsPlaying();
    }
    // Leaves exactly no room: the used amount equals the base capacity plus the bonus.
    void fillStorage() { profile.storageUsed = profile.storageCapacity + profile.storageBonus; }

    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    kel::ContentManager& cm = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::unique_ptr<vdr::SceneGamePlay> scene;
    kel::Rect field{};
    std::string previous;
};

// The item flies off in the plane along (x, y).
void ExpectAlong(const vdr::Item& item, float x, float y)
{
    // Only the plane counts, so a vertical part of the throw does not disturb the comparison. The
    // length is asserted before it divides.
    const float length = std::hypot(item.direction.x, item.direction.y);
    ASSERT_GT(length, 0.0f);
    EXPECT_NEAR(item.direction.x / length, x, 1e-4f);
    EXPECT_NEAR(item.direction.y / length, y, 1e-4f);
}

// ---- the entity ----

TEST_F(CreatureTest, EachCreatureHasItsOwnStateWithTheClassesAndANumber)
{
    Creature* a = place(2, 0, 0);
    Creature* b = place(2, 0, 0);
    ASSERT_TRUE(a->script && b->script);
    // Ordinals come from the scene's counter: the first creature gets 0, the second 1, and the
    // counter then stands at 2.
    EXPECT_EQ(a->ordinal, 0);
    EXPECT_EQ(b->ordinal, 1);
    EXPECT_EQ(scene->creatureCounter, 2);
    for (Creature* c : {a, b}) {
        EXPECT_TRUE(creature_test::Global(*c, "topLevelSees").getBoolean());
        EXPECT_EQ(Number(*c, "inits"), 1);
        EXPECT_EQ(Number(*c, "perState"), 1); // not 2: the globals are not shared
        EXPECT_TRUE(c->script->executed);
        EXPECT_EQ(c->script->runText("return Creature.classname")[0].getString(), "Creature");
    }
    (*a->script)["onlyA"] = ScriptBridge::LuaValue(5);
    // A global written in one creature's state must stay nil in the other's, which shows
    // separation after loading as well as during it.
    EXPECT_TRUE(creature_test::Global(*b, "onlyA").isNil());
    // The kind's effects and sounds.
    EXPECT_NE(a->heartBlowModel, nullptr);
    EXPECT_NE(a->heartSpinModel, nullptr);
    ASSERT_NE(a->appearModel, nullptr);
    EXPECT_TRUE(a->appearModel->HasAnimation("process"));
    EXPECT_EQ(a->boxModel, nullptr);
    // The sound manager stays null where no loopback device is available, so the sound checks are
    // made only when there is one.
    if (sound) {
        EXPECT_TRUE(a->sounds.has("sfx_in"));
    }
}

TEST_F(CreatureTest, EveryKindLoadsItsSoundsAndItsLandingPuff)
{
    // Row kind - 1 belongs to a kind. The fifth row, the bear's, is the only one with box sounds;
    // the size check below also catches sounds that should not be there.
    const std::vector<std::vector<const char*>> sounds = {
        {"sfx_in"}, {"sfx_in"}, {"sfx_in"}, {"sfx_in"}, {"sfx_in", "sfx_fall", "sfx_bear_box", "sfx_click"}, {"sfx_in"}, {"sfx_in"}};
    for (int32_t kind = 1; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        Creature* c = place(kind, 0, 0);
        ASSERT_NE(c->appearModel, nullptr);
        EXPECT_TRUE(c->appearModel->HasAnimation("process"));
        EXPECT_EQ(c->boxModel != nullptr, kind == vdr::kCreatureBear);
        if (sound) {
            EXPECT_EQ(c->sounds.sounds.size(), sounds[kind - 1].size());
            for (const char* name : sounds[kind - 1])
                EXPECT_TRUE(c->sounds.has(name)) << name;
        }
    }
}

TEST_F(CreatureTest, AFailedStartLeavesACreatureWithoutAI)
{
    // Three ways to end up without a working AI: init throws, there is no script at all, or the
    // kind is unknown. The entry text tells which path was taken.
    struct Case {
        const char* fixture;
        bool failInit;
        int32_t kind;
        const char* entry;
    } cases[] = {
        {"recorder", true, 2, "Creature::init() AI script throw exception: "},
        {"", false, 2, "Creature::doInitAI() Can't initialize AI. AI Script not loaded\n"},
        {"recorder", false, 9, "Creature::init() Unknown creature kind 9\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        testing_support::LogCapture log;
        Creature* c = MakeCreature(k.kind, k.fixture);
        // Kind 9 has no store model, so it borrows that of kind 2 to have something that can fall
        // and land.
        if (!c->model)
            c->model = creature_test::KindModel(2);
        // Must be set before addCreature, since init runs in there and reads it.
        if (k.failInit)
            (*c->script)["failIn"] = ScriptBridge::LuaValue("init");
        scene->addCreature(c);
        EXPECT_EQ(log.count(k.entry), 1);
        if (k.failInit) {
            EXPECT_EQ(log.count("init refused"), 1);
            // A script whose init threw is dropped, so later frames have nothing to call.
            EXPECT_EQ(c->script, nullptr);
        }
        // It still falls in, lands and lives on without calling a script.
        for (int i = 0; i < 600 && c->action == vdr::kActionFalling; ++i)
            frames(1);
        // Twenty frames are 660 ms, more than the 300 ms process interval, so a script that is
        // still present gets called at least once.
        frames(20);
        EXPECT_FALSE(c->dead);
        EXPECT_LT(at(*c).z, 5.0f);
        EXPECT_EQ(c->kind == 9, c->appearModel == nullptr);
        EXPECT_EQ(c->boxModel, nullptr);
        // Both known-kind cases must end with a null script: one lost it in init, the other never
        // had one.
        if (k.kind != 9) {
            EXPECT_EQ(c->script != nullptr, !k.failInit && k.fixture[0] != 0);
        }
        // Just the unknown kind can reach this with a script, and then that script must really be
        // running.
        if (c->script) {
            EXPECT_GT(Number(*c, "processes"), 0);
        }
    }
}

TEST_F(CreatureTest, LookAheadIsAnIntegerFrom160To229)
{
    // The range holds 70 whole numbers. With 300 draws, more than 20 distinct values rule out a
    // constant or a barely varying result without depending on a particular random sequence.
    std::set<float> seen;
    for (int i = 0; i < 300; ++i) {
        Creature c(1);
        EXPECT_GE(c.lookAhead, 160.0f);
        EXPECT_LE(c.lookAhead, 229.0f);
        EXPECT_EQ(c.lookAhead, std::floor(c.lookAhead));
        seen.insert(c.lookAhead);
    }
    EXPECT_GT(seen.size(), 20u);
}

TEST_F(CreatureTest, FindCollisionTestsElevenSkipsItselfAndWantsMoreOverlapForABear)
{
    // These creatures are not in the scene, so this vector keeps them alive while the raw pointers
    // in the list are passed to findCollision.
    std::vector<std::unique_ptr<Creature>> owned;
    std::vector<Creature*> list;
    const auto add = [&](int32_t kind, float x) {
        owned.emplace_back(MakeCreature(kind, ""));
        // Every kind gets the model of kind 2, so one width w holds for bears too and the
        // distances below can be computed from it.
        owned.back()->model = creature_test::KindModel(2);
        owned.back()->setPosition(x, 0, 0);
        list.push_back(owned.back().get());
        return owned.back().get();
    };
    Creature* asker = add(2, 0);
    const float w = asker->model->GetWidth();
    ASSERT_GT(w, 0.0f);
    // Nine fillers, 5000 units apart and far out of reach, take indices 1 to 9 behind the asker at
    // 0. The next creature added is therefore the eleventh.
    for (int i = 1; i < 10; ++i)
        add(2, 5000.0f * i);
    // Standing at the point, the asker is never its own collision.
    EXPECT_EQ(asker->findCollision(list, 0, 0, 0, 10, nullptr), nullptr);
    // The eleventh, just inside reach: w + radius > d.
    Creature* near = add(2, w + 9.0f);
    float overlap = 0;
    EXPECT_EQ(asker->findCollision(list, 0, 0, 0, 10, &overlap), near);
    // The overlap is reach minus distance: w + 10 - (w + 9) = 1.
    EXPECT_NEAR(overlap, 1.0f, 1e-3f);
    // With a twelfth entry the same query finds nothing, although the near creature keeps its
    // index. Removing it brings the list back to eleven.
    add(2, 9000);
    EXPECT_EQ(list.size(), 12u);
    EXPECT_EQ(asker->findCollision(list, 0, 0, 0, 10, nullptr), nullptr);
    list.pop_back();

    // A bear on either side adds w / 3.5 to the distance: w + 10 > w + 9, but not > w + 9 + w / 3.5.
    const auto lone = [&](int32_t kind, float x) {
        // Adds a creature for ownership and takes it out of the shared list again, because the
        // bear checks pass their own lists of one.
        add(kind, x);
        list.pop_back();
        return owned.back().get();
    };
    Creature* other = lone(2, w + 9);
    Creature* bear = lone(5, w + 9);
    // Its own place is far away on purpose: the query uses the point passed in, not the asker's
    // position.
    Creature* bearAsker = lone(5, -100000);
    EXPECT_EQ(asker->findCollision({other}, 0, 0, 0, 10, nullptr), other);
    EXPECT_EQ(asker->findCollision({bear}, 0, 0, 0, 10, nullptr), nullptr);
    EXPECT_EQ(bearAsker->findCollision({other}, 0, 0, 0, 10, nullptr), nullptr);
    // The distance is now w + 8 - w / 3.5. With the bear's extra w / 3.5 it comes to w + 8, which
    // is below the reach of w + 10, so the bear is hit.
    bear->setPosition(w + 8 - w / 3.5f, 0, 0);
    EXPECT_EQ(asker->findCollision({bear}, 0, 0, 0, 10, nullptr), bear);
}

// ---- locomotion ----

TEST_F(CreatureTest, WalkToNeedsMoreThan100Units)
{
    Creature* c = place(2, 0, 0);
    // The limit is strict: exactly 100 is refused. The next call has a plane distance of sqrt(60²
    // + 80²) = 100 as well, though with its height it would be about 510.
    EXPECT_FALSE(c->walkTo({100, 0, 0}));
    EXPECT_FALSE(c->walkTo({60, 80, 500})); // the height does not count
    EXPECT_EQ(c->action, vdr::kActionIdle);
    EXPECT_TRUE(c->walkTo({100.5f, 0, 0}));
    EXPECT_EQ(c->action, vdr::kActionWalk);
    EXPECT_FLOAT_EQ(c->target.x, 100.5f);
}

TEST_F(CreatureTest, TheBorderTurnsBackOnlyFromInside)
{
    // One unit inside the left border, with a target far outside it.
    Creature* c = place(2, field.left + 1, 0);
    c->target = {field.left - 1000, 0, 0};
    c->action = vdr::kActionWalk;
    // One second is past the 0.2 s avoidance interval, so this call does run the avoidance. Tests
    // that call checkPath must set this again, as a run resets it to zero.
    c->steerTimer = 1;
    EXPECT_FALSE(c->checkPath());
    EXPECT_GT(c->target.x, field.left) << "reflected back into the field";
    EXPECT_EQ(c->steerTimer, 0.0f);

    // Exactly on the border counts as outside: never turned back, never re-spotted.
    c->setPosition(field.left, 0, 0);
    c->target = {field.left - 1000, 0, 0};
    c->steerTimer = 1;
    // True means the path was left alone, so the outside target must still be there unchanged.
    EXPECT_TRUE(c->checkPath());
    EXPECT_EQ(c->target.x, field.left - 1000);

    // The avoidance waits 0.2 s between its runs.
    c->setPosition(field.left + 1, 0, 0);
    // At zero the interval has not passed, so even a creature inside keeps its outside target for
    // now.
    c->steerTimer = 0;
    EXPECT_TRUE(c->checkPath());
    EXPECT_EQ(c->target.x, field.left - 1000);
}

TEST_F(CreatureTest, ABearHoldsTheOthersBackBothWays)
{
    // Five on the field with a bear: a crowded creature is not re-spotted, but still kept in the field.
    Creature* c = place(2, 0, 0);
    // Stands one unit from the first creature, so without the bear this pair would be crowded
    // enough to call for a new spot.
    place(2, 1, 0);
    place(2, 3000, 3000);
    place(2, -3000, 3000);
    Creature* bear = place(5, 3000, -3000);
    c->target = {0, 500, 0};
    c->action = vdr::kActionWalk;
    c->steerTimer = 1;
    EXPECT_TRUE(c->checkPath());
    EXPECT_EQ(c->target.y, 500.0f);
    EXPECT_EQ(c->action, vdr::kActionWalk);
    c->setPosition(field.left + 1, 0, 0);
    c->target = {field.left - 1000, 0, 0};
    // The bear suppresses the search for a new spot here but not the border check, which still
    // turns the target back.
    EXPECT_FALSE(c->checkPath());
    EXPECT_GT(c->target.x, field.left);

    // Four with the bear within 200: not even the border runs; 300 away it does.
    scene->creatures.erase(scene->creatures.begin() + 1);
    ASSERT_EQ(scene->creatures.size(), 4u);
    for (float distance : {150.0f, 300.0f}) {
        // The bear shares the walker's x, so the y value is exactly their distance: 150 is within
        // the 200 limit, 300 is beyond it.
        bear->setPosition(field.left + 1, distance, 0);
        c->target = {field.left - 1000, 0, 0};
        // The timer is set again in each pass because a completed avoidance run clears it.
        c->steerTimer = 1;
        EXPECT_EQ(c->checkPath(), distance < 200) << distance;
        EXPECT_EQ(c->target.x == field.left - 1000, distance < 200) << distance;
    }
}

TEST_F(CreatureTest, ThirteenFailedSpotsStopACreatureUnlessAsleep)
{
    for (bool asleep : {false, true}) {
        SCOPED_TRACE(asleep);
        scene->creatures.clear();
        Creature* c = place(2, 0, 0);
        Creature* blocker = place(4, 0, 1);
        // A wide blocker covers every spot within reach.
        delete blocker->model;
        // Swapping in a building's model makes the blocker very wide without changing how
        // creatures are compared.
        blocker->model = cm.LoadModelInstance("store/models/game_town.mob");
        ASSERT_NE(blocker->model, nullptr);
        // A precondition of the test: if the blocker were narrower, a spot could be free and the
        // search would succeed.
        ASSERT_GT(blocker->model->GetWidth(), c->halfWidth() * 3.7f);
        c->asleep = asleep;
        c->target = {0, 500, 0};
        c->action = vdr::kActionWalk;
        c->steerTimer = 1;
        // A sleeper's path is reported as fine and its target and walk code stay. An awake
        // creature gets the blocked code, its target becomes its own position, and it plays the
        // idle clip.
        EXPECT_EQ(c->checkPath(), asleep);
        EXPECT_EQ(c->action, asleep ? vdr::kActionWalk : vdr::kActionBlocked);
        EXPECT_EQ(c->target.y, asleep ? 500.0f : 0.0f);
        if (!asleep) {
            ASSERT_NE(c->model->currentAnimation, nullptr);
            EXPECT_EQ(c->model->currentAnimation->GetName(), "idle");
        }
    }
}

TEST_F(CreatureTest, ASharpTurnStopsUnlessTheLastWasASecondAgo)
{
    Creature* c = place(2, 0, 0);
    // A fixed speed replaces the kind's own, so movement does not depend on game data.
    c->speed = 100;
    tick();
    const float dt = kFrameMs / 1000.0f;
    c->target = {0, 500, 0}; // straight behind: 180 degrees
    c->action = vdr::kActionWalk;
    // Heading 0 faces -y, so the target on +y needs a half turn. The step ends the walk as blocked
    // but still turns by one frame's share: 1.8 * 0.033 = 0.0594 radians.
    EXPECT_FALSE(c->walkStep());
    EXPECT_EQ(c->action, vdr::kActionBlocked);
    EXPECT_NEAR(c->heading, 1.8f * dt, 1e-5f);

    c->heading = 0;
    // Two seconds since the last sharp turn is over the one-second limit, so this time the
    // creature turns completely and keeps walking. The timer then restarts from zero.
    c->turnTimer = 2;
    c->action = vdr::kActionWalk;
    EXPECT_FALSE(c->walkStep());
    EXPECT_EQ(c->action, vdr::kActionWalk);
    EXPECT_NEAR(c->heading, kPi, 1e-3f) << "the whole turn at once";
    EXPECT_EQ(c->turnTimer, 0.0f);
    // The model faces the heading: its first row is (cos h, sin h).
    EXPECT_NEAR(c->model->transform.m[0], -1.0f, 1e-4f);

    // A bear turns at the ordinary rate and never stops for it.
    Creature* bear = place(5, 1000, -1000);
    // Also straight behind: the bear stands at y -1000 and faces -y. No tick is needed in between,
    // as the timer still holds the same 33 ms delta.
    bear->target = {1000, 0, 0};
    bear->action = vdr::kActionWalk;
    bear->walkStep();
    EXPECT_EQ(bear->action, vdr::kActionWalk);
    EXPECT_NEAR(bear->heading, 1.8f * dt, 1e-5f);
}

TEST_F(CreatureTest, AWalkTurnsAtItsRateAndMovesAlongItsHeading)
{
    Creature* c = place(2, 0, 0);
    c->speed = 100;
    // A quarter turn is about 1.571 radians and ten frames turn by 0.594, so the turn is never
    // finished in the loop and the rate stays constant throughout.
    c->walkTo({500, 0, 0}); // a quarter turn to the right of its facing (-y)
    const float dt = kFrameMs / 1000.0f;
    kel::Vector3f last = at(*c);
    for (int i = 1; i <= 10; ++i) {
        tick();
        EXPECT_FALSE(c->walkStep());
        EXPECT_NEAR(c->heading, 1.8f * dt * i, 1e-4f);
        const kel::Vector3f p = at(*c);
        // The move uses the heading after this frame's turn, not before it. At speed 100 a frame
        // covers 3.3 units, split into sin along x and -cos along y.
        EXPECT_NEAR(p.x - last.x, std::sin(c->heading) * 100 * dt, 1e-3f);
        EXPECT_NEAR(p.y - last.y, -std::cos(c->heading) * 100 * dt, 1e-3f);
        last = p;
    }
    EXPECT_LT(last.y, -10.0f) << "an arc, not a straight line to the target";
    EXPECT_GT(last.x, 5.0f);
    // At the goal nothing moves and the step reports arrival.
    c->target = {last.x + 50, last.y, 0};
    tick();
    EXPECT_TRUE(c->walkStep());
    EXPECT_EQ(at(*c).x, last.x);
}

TEST_F(CreatureTest, ABumpPushesTheMoverBackByHalfTheOverlapPlusTen)
{
    Creature* a = place(2, 0, 0);
    // Placed at the origin first because its final position is a fraction of its model's width,
    // which is known only once the model exists.
    Creature* b = place(2, 0, 0);
    const float w = b->model->GetWidth();
    b->setPosition(w * 0.75f, 0, 0);
    b->target = at(*b);
    // With the heading already on the target there is no turn, so the whole move is along x and y
    // must stay at 0.
    a->heading = kPi / 2; // facing +x, at b
    a->speed = 300;
    a->walkTo({1000, 0, 0});
    tick();
    const float dt = kFrameMs / 1000.0f;
    const float moved = 300 * dt;
    // Reach is the other's width plus the mover's half width, and the distance is taken after the
    // move. If w were 100 and the half width 50, the 9.9 units moved would give 150 - 65.1 = 84.9
    // overlap, a push of 47.45, and an end at x = -37.55.
    const float overlap = w + a->halfWidth() - (w * 0.75f - moved);
    a->walkStep();
    // A bump also ends the walk, so the creature does not press on against the other in the next
    // frame.
    EXPECT_EQ(a->action, vdr::kActionIdle);
    EXPECT_NEAR(at(*a).x, moved - (overlap + 10) / 2, 1e-3f);
    EXPECT_NEAR(at(*a).y, 0, 1e-4f);
}

// ---- the frame ----

TEST_F(CreatureTest, FrozenFramesDrawUnanimatedAndTheGoalsScreenNothing)
{
    struct Case {
        vdr::GameStatus status;
        bool runs;      // the clocks and the AI
        bool animates;
    } cases[] = {
        {vdr::GAME_STATUS_PLAY, true, true},
        {vdr::GAME_STATUS_PAUSE, false, false},
        {vdr::GAME_STATUS_SHOP_BUY, false, false},
        {vdr::GAME_STATUS_GOALS_SCREEN, false, false},
    };
    Creature* c = place(2, 0, 0);
    c->model->PlayAnimation("walk");
    c->model->looping = 1;
    c->model->previousAnimation = nullptr; // no cross-fade, so the clock moves at once
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        // Replacing the top of the stack changes the current status directly, without the side
        // effects of a real screen change.
        scene->statusStack.back() = k.status;
        // The start value 7 tells three outcomes apart: play gives 7 + 33 = 40, pause and shop
        // reset it to 0, and the goals screen leaves 7 because it skips the creatures.
        c->msSinceTick = 7;
        c->processTimer = 0;
        const float clock = c->model->animationClock;
        frames(1);
        EXPECT_EQ(c->model->animationClock != clock, k.animates);
        const uint32_t expected = k.runs ? 7 + kFrameMs : k.status == vdr::GAME_STATUS_GOALS_SCREEN ? 7 : 0;
        EXPECT_EQ(c->msSinceTick, expected);
        EXPECT_EQ(c->processTimer, k.runs ? kFrameMs : 0.0f);
    }
}

TEST_F(CreatureTest, CatsAndDogsAnimateFaster)
{
    struct Case {
        int32_t kind;
        float factor;
    } cases[] = {{2, 1.0f}, {6, 1.5f}, {3, 1.25f}};
    for (const Case& k : cases) {
        Creature* c = place(k.kind, 0, 0);
        delete c->model;
        c->model = creature_test::KindModel(2); // one clip length for all
        c->model->PlayAnimation("walk");
        c->model->looping = 1;
        c->model->previousAnimation = nullptr;
        c->animSpeed = 0.5f;
    }
    // One 40 ms frame at speed 0.5 gives a base of 0.04 * 0.5 = 0.02 s. Kind 6 then reaches 0.03
    // and kind 3 reaches 0.025.
    frames(1, 40);
    // The scene keeps creatures in the order they were added, so index i matches case i.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(scene->creatures[i]->model->animationClock, 0.02f * cases[i].factor, 1e-5f) << cases[i].kind;
}

// ---- the bear box ----

TEST_F(CreatureTest, ClicksFillTheBoxAndOneMoreCarriesTheBearOff)
{
    Creature* bear = place(5, 0, 0);
    ASSERT_NE(bear->boxModel, nullptr);
    EXPECT_FLOAT_EQ(bear->boxModel->scale.x, 2.3f);
    for (int stage = 1; stage <= 10; ++stage)
        EXPECT_TRUE(bear->boxModel->HasAnimation(kel::strprintf("stage_%d", stage)));
    // Eight clicks fill the box, one stage each, and each stage's clip plays forwards. Backwards
    // play is reserved for a shrinking box.
    for (int i = 1; i <= 8; ++i) {
        bear->click();
        EXPECT_EQ(bear->boxStage, i);
        ASSERT_NE(bear->boxModel->currentAnimation, nullptr);
        EXPECT_EQ(bear->boxModel->currentAnimation->GetName(), kel::strprintf("stage_%d", i));
        EXPECT_FALSE(bear->boxModel->reverse);
    }
    // Filling the box sets the delay until the first shake.
    EXPECT_EQ(bear->shakeTimer, 5.2f);
    EXPECT_EQ(scene->comboPoints, 8.0f);
    EXPECT_EQ(Number(*bear, "clicks"), 8);
    // Events are keyed by name, so eight clicks leave a single entry; the script's own counter
    // holds the number.
    EXPECT_EQ(bear->eventMap.count("click"), 1u);
    if (sound) {
        EXPECT_FALSE(playing(*bear, "sfx_click"));
    }
    // The ninth click hits a full box: it still earns a combo point, starts the carry and plays
    // the click sound, which the first eight did not.
    bear->click();
    EXPECT_EQ(bear->boxStage, 9);
    EXPECT_EQ(bear->action, vdr::kActionCarried);
    EXPECT_EQ(scene->comboPoints, 9.0f);
    if (sound) {
        EXPECT_TRUE(playing(*bear, "sfx_click"));
    }
    // Clicks on a bear already being carried earn no more points, and the stage stops at 10.
    bear->click();
    bear->click();
    EXPECT_EQ(bear->boxStage, 10);
    EXPECT_EQ(scene->comboPoints, 9.0f);
}

TEST_F(CreatureTest, AFullStorageStopsClicksOnlyOnAFullBox)
{
    Creature* bear = place(5, 0, 0);
    // Storage is full from the start, yet the first eight clicks work as usual, because room is
    // needed only for carrying the bear off.
    fillStorage();
    for (int i = 0; i < 8; ++i)
        bear->click();
    EXPECT_EQ(bear->boxStage, 8);
    // Cleared so that the entry found below can only come from the ninth click. That click is
    // still recorded as an event although it changes neither stage nor points.
    bear->eventMap.clear();
    bear->click();
    EXPECT_EQ(bear->boxStage, 8);
    EXPECT_EQ(bear->eventMap.count("click"), 1u);
    EXPECT_EQ(Number(*bear, "clicks"), 8) << "nor is the script's click called";
    EXPECT_EQ(scene->comboPoints, 8.0f);
}

TEST_F(CreatureTest, ALeftBoxShrinksHalfASecondAfterEachRun)
{
    Creature* bear = place(5, 0, 0);
    for (int i = 0; i < 3; ++i)
        bear->click();
    // The clip lengths are read from the resources so that the expected times follow the game
    // data.
    const float d3 = cm.LoadAnimation("store/models/animation/box_stage_3.mobva")->duration;
    const float d2 = cm.LoadAnimation("store/models/animation/box_stage_2.mobva")->duration;
    ASSERT_GT(d3, 0.0f);
    float t = 0;
    // Runs frames until the stage is reached and returns the total time since the clicks, not the
    // time since the previous stage. The 30 s cap keeps a box that never shrinks from hanging the
    // test.
    const auto until = [&](int stage) {
        while (bear->boxStage != stage && t < 30) {
            frames(1);
            t += kFrameMs / 1000.0f;
        }
        return t;
    };
    // Covers between three and four frames, since clip ends and the half-second wait are noticed
    // only on frame boundaries.
    const float tolerance = 0.12f;
    // The clip of the last click runs first, then half a second passes. Shrinking to 2 plays
    // stage_3 backwards, to 1 plays stage_2 backwards. With d3 = 1 and d2 = 0.8 the stages would
    // fall at 1.5, 3.0 and 4.3 s.
    EXPECT_NEAR(until(2), d3 + 0.5f, tolerance);
    EXPECT_TRUE(bear->boxModel->reverse);
    EXPECT_EQ(bear->boxModel->currentAnimation->GetName(), "stage_3");
    EXPECT_NEAR(until(1), 2 * d3 + 1.0f, tolerance);
    EXPECT_EQ(bear->boxModel->currentAnimation->GetName(), "stage_2");
    EXPECT_NEAR(until(0), 2 * d3 + d2 + 1.5f, tolerance);
    // From stage 0 the bear is free: no more "bearInBox".
    bear->eventMap.clear();
    // Events were cleared at stage 0, so a few frames suffice to show that the box no longer
    // reports itself.
    frames(3);
    EXPECT_EQ(bear->eventMap.count("bearInBox"), 0u);
}

TEST_F(CreatureTest, TheBoxReportsItsStage)
{
    Creature* bear = place(5, 0, 0);
    using Events = std::set<std::string>;
    // The rows sit at the limits: a box is reported from stage 1, "bearInBoxNoAction" joins at 5
    // and is gone at 8, and "bearInBoxNoMove" holds at 8 until the second shake.
    struct Case {
        int32_t stage, shakes;
        Events events;
    } cases[] = {
        {0, 0, {}},
        {1, 0, {"bearInBox"}},
        {4, 0, {"bearInBox"}},
        {5, 0, {"bearInBox", "bearInBoxNoAction"}},
        {7, 0, {"bearInBox", "bearInBoxNoAction"}},
        {8, 0, {"bearInBox", "bearInBoxNoMove"}},
        {8, 1, {"bearInBox", "bearInBoxNoMove"}},
        {8, 2, {"bearInBox"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stage * 10 + k.shakes);
        bear->boxStage = k.stage;
        bear->boxShakes = k.shakes;
        // Both timers are set far ahead so that the single frame below neither shrinks nor shakes
        // the box and the stage under test stays put.
        bear->boxTimer = 50;
        bear->shakeTimer = 50;
        bear->boxModel->currentAnimation = nullptr;
        bear->eventMap.clear();
        frames(1);
        Events got;
        for (const auto& e : bear->eventMap)
            if (e.first != "click")
                got.insert(e.first);
        EXPECT_EQ(got, k.events);
    }
}

TEST_F(CreatureTest, AShownBoxPlaysFearOnceAndAFullOneShakesUntilTheBearBreaksOut)
{
    Creature* bear = place(5, 0, 0);
    bear->click();
    frames(1);
    ASSERT_NE(bear->model->currentAnimation, nullptr);
    EXPECT_EQ(bear->model->currentAnimation->GetName(), "fear_2");
    // Past its cross-fade the clip's clock runs on from frame to frame: it is not restarted.
    for (int i = 0; i < 30 && bear->model->animationClock == 0.0f; ++i)
        frames(1);
    const float clock = bear->model->animationClock;
    EXPECT_GT(clock, 0.0f);
    frames(1);
    EXPECT_GT(bear->model->animationClock, clock) << "not restarted while it plays";

    // Starts at 1 because the box already has one click; seven more make eight.
    for (int i = 1; i < 8; ++i)
        bear->click();
    ASSERT_EQ(bear->boxStage, 8);
    std::vector<float> shakes;
    float t = 0;
    int32_t lastShakes = 0;
    bool sawNormal = false;
    while (t < 20 && bear->boxStage == 8) {
        frames(1);
        t += kFrameMs / 1000.0f;
        // Shakes are noticed as changes of the counter, including a change back to a lower value,
        // so the times do not depend on how it counts.
        if (bear->boxShakes != lastShakes) {
            shakes.push_back(t);
            lastShakes = bear->boxShakes;
        }
        sawNormal = sawNormal || bear->eventMap.count("bearNormal");
    }
    // Breaking out empties the box at once instead of stage by stage. The counter has changed five
    // times by then and reads 1.
    EXPECT_EQ(bear->boxStage, 0);
    EXPECT_EQ(bear->boxShakes, 1);
    EXPECT_TRUE(bear->eventMap.count("bearNormal"));
    ASSERT_EQ(shakes.size(), 5u);
    // The first shake comes after the 5.2 s set by the filling click, the others 1.5 s apart:
    // about 5.2, 6.7, 8.2, 9.7 and 11.2 s.
    EXPECT_NEAR(shakes[0], 5.2f, 0.05f);
    for (size_t i = 1; i < shakes.size(); ++i)
        EXPECT_NEAR(shakes[i] - shakes[i - 1], 1.5f, 0.05f);

    // A bear being carried off does not shake.
    for (int i = 0; i < 8; ++i)
        bear->click();
    // Shorter than one frame, so a shake would be due in the first of the three frames if the
    // carried code did not hold it back.
    bear->shakeTimer = 0.01f;
    bear->action = vdr::kActionCarried;
    const int32_t before = bear->boxShakes;
    frames(3);
    EXPECT_EQ(bear->boxShakes, before);
}

// ---- the script contract ----

TEST_F(CreatureTest, ProcessRunsAbove300msOfGameTimeAndTickEverySixthStep)
{
    Creature* c = place(2, 0, 0);
    // The timer is tested before the frame's delta is added. It goes from 300 to 333 without a
    // call; the next frame finds 333, calls the script, restarts at 0 and adds 33.
    c->processTimer = 300;
    c->frameCount = 0;
    frames(1);
    EXPECT_EQ(Number(*c, "processes"), 0) << "300 ms exactly is not enough";
    EXPECT_EQ(c->processTimer, 300.0f + kFrameMs);
    frames(1);
    EXPECT_EQ(Number(*c, "processes"), 1);
    EXPECT_EQ(c->processTimer, static_cast<float>(kFrameMs)) << "the step's delta comes after the call";

    // Taken as a baseline, since the frames above may already have ticked.
    const double ticks = Number(*c, "ticks");
    c->frameCount = 0;
    c->msSinceTick = 0;
    frames(5);
    EXPECT_EQ(Number(*c, "ticks"), ticks);
    frames(1);
    EXPECT_EQ(Number(*c, "ticks"), ticks + 1);
    // The script receives the time since the last tick, here 6 * 33 = 198 ms, and the counter then
    // starts again from zero.
    EXPECT_EQ(Number(*c, "lastTickMs"), 6 * kFrameMs);
    EXPECT_TRUE(creature_test::Global(*c, "lastFreePlay").getBoolean());
    EXPECT_EQ(c->msSinceTick, 0u);
    EXPECT_TRUE((*c->script)["lastTwoDistinct"]()[0].getBoolean()) << "every call builds its own userdata";

    // Busy frames count down and do not count as steps.
    c->busyMs = 2 * kFrameMs;
    frames(2);
    EXPECT_EQ(c->busyMs, 0u);
    EXPECT_EQ(c->frameCount, 0);
    frames(5);
    EXPECT_EQ(Number(*c, "ticks"), ticks + 1);
    frames(1);
    EXPECT_EQ(Number(*c, "ticks"), ticks + 2);
    // Busy time is still reported to the script: two busy frames and six steps make 8 * 33 = 264
    // ms.
    EXPECT_EQ(Number(*c, "lastTickMs"), 8 * kFrameMs);
}

TEST_F(CreatureTest, ACreatureAbove20FallsWhateverItsCodeWithoutItsScript)
{
    for (int32_t code : {vdr::kActionHold, vdr::kActionIdle}) {
        SCOPED_TRACE(code);
        scene->creatures.clear();
        Creature* c = place(2, 0, 0);
        c->frameCount = 0;
        // Far past the 300 ms limit, so a process call would come at once if falling allowed it.
        c->processTimer = 1000;
        c->action = code;
        c->setPosition(0, 0, 100);
        int count = 0;
        while (at(*c).z > 20 && count < 100) {
            frames(1);
            ++count;
        }
        // The fall must last longer than six frames, otherwise the missing tick would prove
        // nothing.
        EXPECT_GT(count, 6);
        EXPECT_EQ(Number(*c, "ticks"), 0) << "not ticked while falling";
        EXPECT_EQ(Number(*c, "processes"), 0);
        EXPECT_EQ(c->action, code) << "the code itself is kept";
        EXPECT_TRUE(c->landed);
        // Once down to 20 the code's own step runs again, and the tick that waited comes at once.
        frames(1);
        EXPECT_EQ(Number(*c, "ticks"), 1);
        // Only the idle code gets the overdue process call after landing; the hold code is ticked
        // but its process stays uncalled.
        EXPECT_EQ(Number(*c, "processes"), code == vdr::kActionIdle ? 1 : 0);
    }
}

TEST_F(CreatureTest, DropsMakeOnlyItemUidsAndTurnBonusProducts)
{
    // Kinds 326 to 328 create an item of that same kind and afterwards switch the creature to an
    // ordinary product, for example 326 to 301. Kinds 8, 299 and 518 create nothing and stay as
    // they are.
    struct Case {
        int32_t kind;
        bool makes;
        int32_t after;
    } cases[] = {{326, true, 301}, {327, true, 305}, {328, true, 303}, {301, true, 301},
                 {8, false, 8},    {518, false, 518}, {299, false, 299}};
    Creature* c = place(2, 0, 0);
    const float h = 0.7f;
    // The throw direction is taken from the model's matrix, so the rotation is written there
    // rather than to the heading.
    vdr::MatrixSetRotationZ(c->model->transform, h);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        const size_t before = scene->items.size();
        c->productKind = k.kind;
        c->dropProduct();
        EXPECT_EQ(scene->items.size(), before + (k.makes ? 1 : 0));
        EXPECT_EQ(c->productKind, k.after);
        if (k.makes) {
            const vdr::Item& item = *scene->items.back();
            // The item keeps the kind from before the switch: a creature with 326 throws a 326
            // even though it now holds 301.
            EXPECT_EQ(item.itemId, static_cast<uint32_t>(k.kind));
            EXPECT_EQ(item.state, vdr::Item::kThrown);
            // Thrown to the side: along (-cos h, -sin h).
            ExpectAlong(item, -std::cos(h), -std::sin(h));
        }
    }

    // Code 10: dropped behind, then a walk; code 15: dropped, then "sleep" and idle; 8 still walks.
    for (int32_t code : {vdr::kActionDropWalk, vdr::kActionDropSleep}) {
        // One kind that makes an item and one that does not, to show that the follow-up action
        // comes either way.
        for (int32_t kind : {305, 8}) {
            const size_t before = scene->items.size();
            c->productKind = kind;
            c->action = code;
            c->model->playing = false;
            frames(1);
            EXPECT_EQ(scene->items.size(), before + (kind == 8 ? 0 : 1));
            if (kind != 8) {
                const vdr::Item& item = *scene->items.back();
                // The creature faces (sin h, -cos h), so this is exactly the opposite. At 0.7
                // radians it faces about (0.64, -0.76) and the item goes towards (-0.64, 0.76).
                ExpectAlong(item, -std::sin(h), std::cos(h)); // behind it
            }
            if (code == vdr::kActionDropSleep) {
                EXPECT_EQ(c->action, vdr::kActionIdle);
                EXPECT_EQ(c->model->currentAnimation->GetName(), "sleep");
            } else {
                EXPECT_EQ(c->action, vdr::kActionWalk);
                EXPECT_EQ(c->model->currentAnimation->GetName(), "walk");
            }
            // The walk may have moved and turned the creature, so both are restored before the
            // next case relies on h.
            c->setPosition(0, 0, 0);
            vdr::MatrixSetRotationZ(c->model->transform, h);
        }
    }
}

TEST_F(CreatureTest, ACarriedBearEntersTheStockOnceOrVanishesWithoutRoom)
{
    for (bool room : {true, false}) {
        SCOPED_TRACE(room);
        scene->creatures.clear();
        scene->buildings.clear();
        // Resets storage and counts, because the first round fills them and the second must start
        // from the same state.
        profile.resetLevelState();
        profile.setStorageLevel(4);
        vdr::Building* storage = new vdr::Building(106, 1, 10);
        scene->addBuilding(storage);
        ASSERT_NE(storage->model, nullptr);
        // Elements 12 and 13 are the x and y translation, which puts the storage about 361 units
        // from the bear and gives the flight some length.
        storage->model->transform.m[12] = 300;
        storage->model->transform.m[13] = -200;
        Creature* bear = place(5, 0, 0);
        // Eight clicks fill the box and the ninth starts the carry. Storage is filled only after
        // this, because a full one would refuse the ninth click.
        for (int i = 0; i < 9; ++i)
            bear->click();
        ASSERT_EQ(bear->action, vdr::kActionCarried);
        if (!room)
            fillStorage();
        const uint32_t produced = profile.getProduced(5);
        const uint32_t used = profile.storageUsed;
        int count = 0;
        // Ends when the scene has removed the bear; the limit of 400 frames is about 13 s.
        while (scene->creatures.size() == 1 && count < 400) {
            const bool wasDead = bear->dead;
            frames(1);
            ++count;
            // The frame's sweep comes before the updates: a bear that went in stays listed, dead, until the next frame.
            if (!wasDead && room && scene->creatures.size() == 1 && !bear->dead) {
                EXPECT_EQ(profile.getProduced(5), produced) << "no unit goes in and out while it flies";
            }
        }
        EXPECT_TRUE(scene->creatures.empty());
        // Exactly one unit with room and none without: a bear that finds no space is removed
        // without being counted.
        EXPECT_EQ(profile.getProduced(5), produced + (room ? 1 : 0));
        EXPECT_EQ(profile.getStock(5), room ? 1u : 0u);
        if (room) {
            // More than 30 frames is about a second, which rules out a bear that is stocked at the
            // moment of the click.
            EXPECT_GT(count, 30) << "it flies there";
            EXPECT_GT(profile.storageUsed, used);
            EXPECT_TRUE(storage->model->playing);
            EXPECT_EQ(storage->model->currentAnimation->GetName(), "process");
        }
    }
}

TEST_F(CreatureTest, ErrorsInProcessAndTickKillButInClickOnlyLog)
{
    // The last row removes the global altogether, and calling nil ends in the same log entry as an
    // error thrown inside tick.
    struct Case {
        const char* function;
        const char* entry;
        bool kills;
    } cases[] = {
        {"process", "Creature::process() AI script throw exception: ", true},
        {"tick", "Creature::tick() AI script throw exception: ", true},
        {"click", "Creature::click() AI script throw exception: ", false},
        {"no tick", "Creature::tick() AI script throw exception: Type mismatch", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.function);
        scene->creatures.clear();
        Creature* c = place(2, 0, 0);
        const bool missing = std::string(k.function) == "no tick";
        if (missing)
            (*c->script)["tick"] = ScriptBridge::LuaValue(); // a script without the global
        else
            (*c->script)["failIn"] = ScriptBridge::LuaValue(k.function);
        testing_support::LogCapture log;
        // Clicked before process so that one round passes through all three script functions, with
        // failIn choosing the one that throws.
        c->click();
        // Puts both calls due at once: 1000 is over the 300 ms limit and 10 frames are over the
        // six steps for a tick.
        c->processTimer = 1000;
        c->frameCount = 10;
        c->process();
        EXPECT_EQ(c->dead, k.kills);
        EXPECT_EQ(log.count(k.entry), 1);
        // The fixture script throws its function's name followed by "refused"; finding it once
        // shows that the script's own message reaches the log.
        EXPECT_EQ(log.count(std::string(k.function) + " refused"), missing ? 0 : 1);
        EXPECT_NE(c->script, nullptr) << "the script stays; only its creature dies";
        // Dying only sets a flag; the creature is removed by the scene's pass, so it takes a frame
        // before the list is empty.
        frames(1);
        EXPECT_EQ(scene->creatures.empty(), k.kills) << "the scene deletes the dead";
    }
}

TEST_F(CreatureTest, PlayVoiceIsSilentWhileAVoicePlays)
{
    if (!sound)
        GTEST_SKIP() << "no loopback device";
    Creature* c = place(2, 0, 0);
    ASSERT_TRUE(c->sounds.LoadSound("store/sounds/sfx_click.wav", "s1"));
    ASSERT_TRUE(c->sounds.LoadSound("store/sounds/sfx_cash.wav", "s2"));
    c->sounds["s1"]->Play();
    // Twenty calls give the second voice many chances to start, so its silence is no accident of
    // the choice.
    for (int i = 0; i < 20; ++i)
        c->playVoice();
    EXPECT_FALSE(playing(*c, "s2"));
    c->sounds["s1"]->Stop();
    ASSERT_FALSE(playing(*c, "s1"));
    c->playVoice();
    // Comparing the two flags for inequality means exactly one voice plays, whichever was chosen.
    EXPECT_NE(playing(*c, "s1"), playing(*c, "s2"));
    // Die plays a voice, sets code 8 and the dead flag.
    c->Die();
    EXPECT_EQ(c->action, vdr::kActionDying);
    // No frame has run since, so the creature is still in the scene and can be inspected.
    EXPECT_TRUE(c->dead);
}

TEST_F(CreatureTest, ATargetThatLeftTheLevelCountsAsNone)
{
    Creature* c = place(2, 0, 0);
    vdr::Item* food = new vdr::Item(301);
    ASSERT_NE(food->model, nullptr);
    // Moves the food through its matrix, which is where the creature reads its goal from: the
    // target's x must become 500 after one frame.
    food->model->transform.m[12] = 500;
    scene->addItem(food);
    c->targetEntity = food;
    c->action = vdr::kActionEat;
    frames(1);
    EXPECT_EQ(c->action, vdr::kActionEat);
    EXPECT_FLOAT_EQ(c->target.x, 500.0f);
    scene->items.clear(); // deleted: the creature must not read it
    frames(1);
    // The pointer is dropped because the entity is no longer in the level, and the eat code falls
    // back to idle.
    EXPECT_EQ(c->targetEntity, nullptr);
    EXPECT_EQ(c->action, vdr::kActionIdle);
}

} // namespace
