// Moles on the manual clock: hits by armour, hits while going down, five clicks at once, lost and flying products, carrying and letting go.
#include "../../kel/sound/SoundTestSupport.h"
#include "LevelSceneSupport.h"
#include "PestSupport.h"
#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "sound/al/OpenALSoundManager.h"
#include "world/Item.h"
#include "world/Mole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using pest_test::CountingSound;
using vdr::Item;
using vdr::Mole;

constexpr uint32_t kProduct = 301;

class MoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(level_test::EnterGameFolder(previous));
        level_test::AttachLoopback(loop, sound);
        cm.PushResourceGroup("mole_test");
        level_test::StartManualClocks();
        profile.tutorialRunning = 0;
        level_test::ClearCollections(profile);
    }
    void TearDown() override
    {
        mole.reset();
        item.reset();
        cm.PopResourceGroup();
        level_test::DetachLoopback(sound);
        platform::UseSystemClock();
        kel::ChangeFolder(previous.c_str());
    }

    // A product lying at (x, y) and a mole of the armour linked to it, as the spawner makes them.
    void make(uint32_t armour, float x = 300.0f, float y = 200.0f)
    {
        item = std::make_unique<Item>(kProduct);
        ASSERT_NE(item->model, nullptr);
        place(x, y);
        mole = std::make_unique<Mole>(armour);
        ASSERT_NE(mole->model, nullptr);
        mole->setPickId(true, 7);
        mole->setTargetItem(item.get());
        pest_test::Count(mole->sounds, "mole_hit", hitSound);
        pest_test::Count(mole->sounds, "sfx_mole_coins", coinSound);
    }
    void place(float x, float y)
    {
        item->model->transform.m[12] = x;
        item->model->transform.m[13] = y;
        item->model->transform.m[14] = 0;
    }
    // One frame: the product's step, the mole's game-status step, then its world update.
    void frame(unsigned ms = 33)
    {
        pest_test::Tick(ms);
        if (item && !item->isDead())
            item->updateLifetime();
        mole->think();
        mole->update(0);
    }
    // Frames until the condition holds; false when it does not within the limit.
    bool until(const std::function<bool()>& done, int limit = 600)
    {
        for (int i = 0; i < limit && !done(); ++i)
            frame();
        return done();
    }
    bool inState(uint32_t state)
    {
        return until([&] { return mole->state == state; });
    }
    // Frames until the mole is dead; the last state it had.
    uint32_t runToEnd()
    {
        until([&] { return mole->isDead(); }, 900);
        return mole->state;
    }
    uint32_t left() const { return mole->hits(); }
    bool effectPlaying(int i) const { return static_cast<kel::MOModel*>(mole->ownedObjects[i])->playing; }
    static float now() { return static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time); }

    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    kel::ContentManager& cm = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::unique_ptr<Item> item;
    std::unique_ptr<Mole> mole;
    CountingSound hitSound, coinSound;
    std::string previous;
};

TEST_F(MoleTest, BuildsWithItsSoundsModelsAndArmour)
{
    struct Row {
        uint32_t armour;
        uint32_t hits;
        bool armourModel;
    };
    for (const Row& row : {Row{0, 2, false}, Row{1, 3, true}, Row{2, 5, true}}) {
        Mole m(row.armour);
        EXPECT_EQ(m.type, vdr::kEntityMole);
        EXPECT_EQ(m.state, Mole::kCreated);
        EXPECT_EQ(m.hits(), row.hits) << row.armour;
        EXPECT_EQ(m.armourModel != nullptr, row.armourModel) << row.armour;
        EXPECT_FLOAT_EQ(m.position.x, 595.0f);
        EXPECT_FLOAT_EQ(m.position.y, 515.0f);
        EXPECT_EQ(m.escapeTime, 5000u);
        for (kel::IContent* effect : m.ownedObjects)
            EXPECT_NE(effect, nullptr);
        ASSERT_TRUE(m.model && m.groundModel && m.starsModel && m.coinModel);
        EXPECT_TRUE(m.model->playing) << "\"in\" from the start";
        EXPECT_FALSE(m.starsModel->playing);
        if (sound) {
            for (const char* name : {"mole_hit", "mole_in", "sfx_mole_coins", "sfx_mole_laugh", "sfx_mole_still"})
                EXPECT_TRUE(m.sounds.has(name)) << name;
        }
        // Its own sphere of 70, in every state.
        std::vector<vdr::PickSphere> spheres;
        m.setPickId(true, 9);
        m.addPickSpheres(spheres);
        ASSERT_EQ(spheres.size(), 1u);
        EXPECT_FLOAT_EQ(spheres[0].radius, 70.0f);
        EXPECT_FLOAT_EQ(spheres[0].x, 595.0f);
        EXPECT_EQ(spheres[0].pickId, 9u);
    }
    // A random armour is one of the three.
    Mole random(Mole::kRandomArmour);
    EXPECT_LE(random.armour, 2u);
}

TEST_F(MoleTest, EachArmourTakesItsHitsAndTheLastOneDropsTheProductAtOnce)
{
    struct Row {
        uint32_t armour;
        uint32_t hits;
        uint32_t afterFirstHit; // the state the mole settles in after one hit
    };
    for (const Row& row : {Row{0, 2, Mole::kHitWait}, Row{1, 3, Mole::kIdling}, Row{2, 5, Mole::kIdling}}) {
        SCOPED_TRACE(row.armour);
        make(row.armour);
        ASSERT_TRUE(inState(Mole::kIdling));
        for (uint32_t hit = 1; hit <= row.hits; ++hit) {
            const bool last = hit == row.hits;
            const uint32_t before = mole->state;
            mole->onClick();
            EXPECT_EQ(left(), row.hits - hit);
            // A hit while the last one is still waited for keeps its state.
            EXPECT_EQ(mole->state, before == Mole::kHitWait ? Mole::kHitWait : Mole::kHit);
            if (last)
                break;
            frame();
            ASSERT_TRUE(until([&] { return mole->state != Mole::kHit && mole->state != Mole::kHitWait; }, 120) ||
                        row.afterFirstHit == Mole::kHitWait);
            if (row.afterFirstHit == Mole::kHitWait) {
                // Without armour it stays up, hit and waiting, with no escape time running.
                for (int i = 0; i < 200; ++i)
                    frame();
                EXPECT_EQ(mole->state, Mole::kHitWait);
            } else {
                // Armoured: it idles again with a fresh escape time.
                ASSERT_TRUE(inState(Mole::kIdling));
                EXPECT_FLOAT_EQ(static_cast<float>(mole->timerStart), now());
            }
        }
        EXPECT_EQ(item->holder, mole.get()) << "held until the next step";
        frame();
        // The product is back on the ground where it lay, before the mole has gone down.
        EXPECT_EQ(item->holder, nullptr);
        EXPECT_FALSE(item->held);
        EXPECT_EQ(mole->targetItem, nullptr);
        EXPECT_FLOAT_EQ(item->model->transform.m[12], 300.0f);
        EXPECT_FLOAT_EQ(item->model->transform.m[13], 200.0f);
        EXPECT_FALSE(mole->isDead());
        EXPECT_EQ(runToEnd(), Mole::kBeaten);
        EXPECT_EQ(mole->armourModel, nullptr);
        EXPECT_EQ(coinSound.plays, 1);
        EXPECT_FLOAT_EQ(coinSound.volume, 2.0f);
        coinSound.plays = 0;
        coinSound.volume = 1.0f;
    }
}

TEST_F(MoleTest, AnArmouredMoleIdlesItsFullEscapeTimeAgainAfterAHit)
{
    make(1);
    ASSERT_TRUE(inState(Mole::kIdling));
    frame(2000);
    mole->onClick();
    ASSERT_TRUE(inState(Mole::kIdling));
    const uint32_t back = static_cast<uint32_t>(now());
    until([&] { return now() - back >= 4900; }, 400);
    EXPECT_EQ(mole->state, Mole::kIdling) << "4900 ms after it idles again";
    ASSERT_TRUE(inState(Mole::kLeavingWait));
    EXPECT_GE(now() - back, 5000);
    EXPECT_EQ(runToEnd(), Mole::kEscaped);
    EXPECT_EQ(item->holder, mole.get()) << "an escaped mole keeps the product for the scene's sweep";
}

TEST_F(MoleTest, AHitWhileGoingDownCountsAndTheLastEndsBeaten)
{
    // Hit in state 10 (just leaving) and in state 5 ("hide" playing), each with one hit to go.
    for (uint32_t going : {uint32_t(Mole::kLeaving), uint32_t(Mole::kLeavingWait)}) {
        SCOPED_TRACE(going);
        make(1);
        ASSERT_TRUE(inState(Mole::kIdling));
        mole->hitsLeft[1] = 1;
        if (going == Mole::kLeaving) {
            frame(5000);
            ASSERT_EQ(mole->state, Mole::kLeaving);
        } else {
            ASSERT_TRUE(inState(Mole::kLeavingWait));
        }
        EXPECT_FALSE(mole->isVulnerable());
        mole->onClick();
        EXPECT_EQ(left(), 0u);
        EXPECT_EQ(mole->state, going);
        EXPECT_EQ(runToEnd(), Mole::kBeaten);
    }
}

TEST_F(MoleTest, FiveClicksInOneFrameCountTwiceAndEndBeaten)
{
    make(0);
    ASSERT_TRUE(inState(Mole::kIdling));
    const uint32_t states[5] = {Mole::kHit, Mole::kHit, Mole::kLeaving, Mole::kLeaving, Mole::kLeaving};
    const uint32_t hits[5] = {1, 0, 0, 0, 0};
    const int sounds[5] = {1, 2, 2, 3, 3};
    for (int i = 0; i < 5; ++i) {
        mole->onClick();
        EXPECT_EQ(mole->state, states[i]) << i;
        EXPECT_EQ(left(), hits[i]) << i;
        EXPECT_EQ(hitSound.plays, sounds[i]) << i;
    }
    // Effects 2 and 1 for the two hits, 0 for the fourth click.
    EXPECT_TRUE(effectPlaying(2) && effectPlaying(1) && effectPlaying(0));
    EXPECT_FALSE(effectPlaying(3));
    EXPECT_EQ(runToEnd(), Mole::kBeaten);
}

TEST_F(MoleTest, AClickOnABeatenMoleSendsItDownOnceMore)
{
    make(0);
    ASSERT_TRUE(inState(Mole::kIdling));
    mole->onClick();
    mole->onClick();
    ASSERT_TRUE(inState(Mole::kBeaten));
    mole->onClick();
    EXPECT_EQ(mole->state, Mole::kLeaving);
    EXPECT_EQ(left(), 0u);
    frame();
    EXPECT_EQ(mole->state, Mole::kLeavingWait);
    EXPECT_TRUE(mole->model->playing) << "\"out\" once more";
    EXPECT_EQ(runToEnd(), Mole::kBeaten);
}

TEST_F(MoleTest, AMoleWhoseProductIsGoneHidesAndEscapes)
{
    struct Row {
        const char* what;
        std::function<void()> lose;
    };
    const Row rows[] = {
        {"collected", [this] { item->place(Item::kCollected, true); }},
        {"deleted", [this] { item.reset(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        make(0);
        frame();
        ASSERT_EQ(mole->state, Mole::kComingUp);
        row.lose();
        if (item) {
            frame();
            EXPECT_EQ(item->holder, nullptr) << "let go at once";
            EXPECT_EQ(mole->targetItem, nullptr);
        }
        frame();
        EXPECT_TRUE(mole->state == Mole::kLeaving || mole->state == Mole::kLeavingWait) << mole->state;
        EXPECT_EQ(runToEnd(), Mole::kEscaped);
        EXPECT_EQ(left(), 2u);
    }
}

TEST_F(MoleTest, AMoleWaitsUnseenForAProductInTheAir)
{
    struct Row {
        const char* what;
        std::function<void(Item&)> launch;
        bool landsAt; // (250, -100)
    };
    const Row rows[] = {
        {"thrown", [](Item& i) { i.throwFrom(600, 400, 150); }, false},
        {"dropping", [](Item& i) { i.placeAt(250, -100, 0); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        item = std::make_unique<Item>(kProduct);
        row.launch(*item);
        mole = std::make_unique<Mole>(0);
        mole->setTargetItem(item.get());
        for (int i = 0; i < 3; ++i)
            frame();
        EXPECT_EQ(mole->state, Mole::kCreated) << "its step does nothing while the product flies";
        EXPECT_TRUE(mole->waitingForLanding);
        ASSERT_TRUE(until([&] { return item->state == Item::kLying; }, 300));
        ASSERT_TRUE(inState(Mole::kIdling));
        // Beside the point where it landed (a drop lands straight below), not where it was linked.
        EXPECT_FLOAT_EQ(mole->targetPosition.z, 0.0f);
        if (row.landsAt) {
            EXPECT_FLOAT_EQ(mole->targetPosition.x, 250.0f);
            EXPECT_FLOAT_EQ(mole->targetPosition.y, -100.0f);
        }
        EXPECT_FLOAT_EQ(mole->position.x, mole->targetPosition.x - item->model->GetWidth());
        EXPECT_FLOAT_EQ(mole->position.y, mole->targetPosition.y);
    }
}

TEST_F(MoleTest, AProductMovedAfterItWasLinkedIsCarriedFromAndPutBackWhereItLay)
{
    // Linked while at the origin (as a new item is registered), then put down on the field.
    make(0, 0.0f, 0.0f);
    place(420.0f, -130.0f);
    frame();
    EXPECT_FLOAT_EQ(mole->targetPosition.x, 420.0f);
    EXPECT_FLOAT_EQ(mole->targetPosition.y, -130.0f);
    EXPECT_FLOAT_EQ(mole->position.x, 420.0f - item->model->GetWidth());
    // The quarter turn: the mole's own x axis along world y, its y axis along world -x.
    const kel::Matrix4f& m = mole->model->transform;
    EXPECT_NEAR(m.at(0, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(m.at(0, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(m.at(1, 0), -1.0f, 1e-5f);
    EXPECT_NEAR(m.at(2, 2), 1.0f, 1e-5f);
    // Carried on its paws: a pure rotation (no 0.6 left in it) near the mole.
    ASSERT_TRUE(inState(Mole::kIdling));
    const kel::Matrix4f& p = item->model->transform;
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(std::sqrt(p.at(r, 0) * p.at(r, 0) + p.at(r, 1) * p.at(r, 1) + p.at(r, 2) * p.at(r, 2)), 1.0f, 1e-3f)
            << r;
    EXPECT_LT(std::hypot(p.m[12] - mole->position.x, p.m[13] - mole->position.y), 80.0f);
    EXPECT_GT(p.m[14], 5.0f);
    // Held out toward the level camera, which looks from -y: in front of the mole, not hidden behind it.
    EXPECT_LT(p.m[13], mole->position.y - 10.0f);
    mole->setTargetItem(nullptr);
    EXPECT_FLOAT_EQ(item->model->transform.m[12], 420.0f);
    EXPECT_FLOAT_EQ(item->model->transform.m[13], -130.0f);
    EXPECT_FLOAT_EQ(item->model->transform.m[14], 0.0f);
}

TEST_F(MoleTest, DeletingAMoleLeavesNoLinkOnItsProduct)
{
    make(2);
    ASSERT_TRUE(inState(Mole::kIdling));
    ASSERT_EQ(item->holder, mole.get());
    EXPECT_TRUE(item->held);
    mole.reset();
    EXPECT_EQ(item->holder, nullptr);
    EXPECT_FALSE(item->held);
    EXPECT_TRUE(item->attached.empty());
}

} // namespace
