// The combometer on the manual clock: points and factor, one payout per action, the limit, the drain and the three bonus items.
#include "LevelSceneSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "win32/timing.h"
#include "world/Building.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Events 3 (combo and payouts) and 12 (money) as "3/id value" and "12 money", listening on after each.
struct EventLog : vdr::ITriggerHandler {
    std::vector<std::string> seen;
    void onTrigger(vdr::TriggerRecord& record) override
    {
        // Clearing the mark lets the same trigger fire again; otherwise the log would miss later
        // events.
        record.fired = false;
        if (record.type == 3) {
            // The id tells the two kinds apart: 0 carries the meter's value as a float, 1 a payout
            // as a whole number. Hence "3/0 20.000000" is followed by "3/1 20".
            const kel::Variable& v = record.data1;
            const std::string value = v.type() == kel::Variable::TYPE_FLOAT ? std::to_string(v.getFloat())
                                                                             : std::to_string(v.getInt());
            seen.push_back("3/" + std::to_string(record.data2.getInt()) + " " + value);
        } else {
            // Only types 3 and 12 are registered, so this branch is money. The number is the new
            // balance, not the change.
            seen.push_back("12 " + std::to_string(record.data1.getInt()));
        }
    }
};

// A profile listener that forwards to the scene but refuses every money change, as a tutorial may.
struct Refusing : vdr::IGameHandler {
    // The notices end in these empty bodies, so the scene hears nothing from the profile while
    // this object is its listener.
    void onOrderChanged(uint32_t, uint32_t, int32_t) override {}
    void sendTransport(uint32_t) override {}
    void onTransportReturning(uint32_t) override {}
    void onTransportDelivered(uint32_t) override {}
    void onEntityUnlocked(uint32_t) override {}
    void spawnEntity(uint32_t) override {}
    void removeEntity(uint32_t) override {}
    void onStockChanged(uint32_t, int32_t) override {}
    void onLevelFinished(uint32_t) override {}
    void onAchievementUnlocked(uint32_t) override {}
    void onMoneyChanged(int32_t) override {}
    bool canChangeMoney(int32_t, uint32_t, uint32_t) override { return false; }
};

// The timer, the device manager and the profile are shared by the whole process, so SetUp puts
// each value the meter depends on into a known state.
class SceneGamePlayComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(level_test::EnterGameFolder(previous));
        kel::ContentManager::instance().PushResourceGroup("scene_combo_test");
        // The manual clock must be in place before the timer's clocks are started from it.
        platform::UseManualClock(50000);
        kel::Timer& timer = kel::Timer::instance();
        for (int clock : {kel::Timer::CLOCK_GAME, kel::Timer::CLOCK_INTERFACE, kel::Timer::CLOCK_LEVEL}) {
            timer.clocks[clock].time = 1000;
            // At speed 1 a step of the manual clock is the same number of milliseconds of game
            // clock, which the drain tests count on.
            timer.clocks[clock].speed = 1.0f;
            timer.start(clock);
        }
        timer.update();
        kel::DeviceManager::instance().fps = 30.0f;
        profile.resetLevelState();
        profile.tutorialRunning = 0;
        // With this factor an action worth 1.0 adds 2 points.
        profile.comboFactor = 2.0f;
        profile.activeCollections[0] = profile.activeCollections[1] = profile.activeCollections[2] = 0;
        scene = level_test::PlayingScene(profile);
        scene->tutorialActive = false;
        // Any index above 1 has a meter; see the first test.
        scene->levelIndex = 4;
        for (int32_t type : {3, 12}) {
            const std::string name = "log " + std::to_string(type);
            scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, 0, kel::Variable(0));
            scene->setHandler(name, &log);
        }
    }
    void TearDown() override
    {
        // The scene goes before the resource group it was built under is popped, and the working
        // folder is restored last.
        scene.reset();
        kel::ContentManager::instance().PopResourceGroup();
        // Some tests change the frame rate, which would otherwise leak into the next one.
        kel::DeviceManager::instance().fps = 30.0f;
        platform::UseSystemClock();
        kel::ChangeFolder(previous.c_str());
    }
    // This moves time only. Nothing drains until a test calls drainCombo() itself.
    void advance(uint32_t ms)
    {
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
    }
    // The balance is not set to a fixed value, so tests compare it with a reading taken at their
    // start.
    int64_t money() const { return profile.getMoney(); }

    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::unique_ptr<vdr::SceneGamePlay> scene;
    EventLog log;
    std::string previous;
};

TEST_F(SceneGamePlayComboTest, TheFirstTwoLevelsHaveNoMeter)
{
    for (uint32_t index : {0u, 1u}) {
        scene->levelIndex = index;
        // Sixty actions would bring 120 points on a level with a meter, enough for several
        // payouts.
        for (int i = 0; i < 60; ++i)
            EXPECT_FALSE(scene->addCombo(1.0f));
        EXPECT_EQ(scene->comboValue, 0.0f);
        EXPECT_EQ(scene->comboPeak, 0.0f);
    }
    EXPECT_TRUE(log.seen.empty());
}

// The thresholds are 20 and 40 points, reached by actions 10 and 20; the sums paid are 20 and 50.
TEST_F(SceneGamePlayComboTest, FactorTwoPaysTwentyAtTheTenthActionAndFiftyAtTheTwentieth)
{
    const int64_t start = money();
    for (int action = 1; action <= 20; ++action) {
        SCOPED_TRACE(action);
        log.seen.clear();
        const bool paid = scene->addCombo(1.0f);
        EXPECT_EQ(scene->comboValue, 2.0f * action);
        EXPECT_EQ(scene->comboPeak, scene->comboValue);
        EXPECT_EQ(paid, action == 10 || action == 20);
        if (action == 10) {
            // The order is part of the check: first the new value, then the payout, then the
            // balance it led to.
            EXPECT_EQ(log.seen, (std::vector<std::string>{"3/0 20.000000", "3/1 20", "12 " + std::to_string(start + 20)}));
            EXPECT_EQ(scene->comboMarker, 20.0f);
        } else if (action == 20) {
            EXPECT_EQ(log.seen, (std::vector<std::string>{"3/0 40.000000", "3/1 50", "12 " + std::to_string(start + 70)}));
            // The marker takes the sum paid, 50, and not the threshold of 40 that was crossed.
            EXPECT_EQ(scene->comboMarker, 50.0f);
        } else {
            EXPECT_EQ(log.seen.size(), 1u);
        }
    }
    EXPECT_EQ(money(), start + 70);
    // Each action restarts the drain interval from the current game time.
    EXPECT_EQ(scene->comboLastDrain, static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time));

    // Collection 15 doubles the points after the factor.
    profile.activeCollections[1] = 15;
    // 1 point times factor 2 times 2 makes 4, on top of 40.
    scene->addCombo(1.0f);
    EXPECT_EQ(scene->comboValue, 44.0f);
}

TEST_F(SceneGamePlayComboTest, OnePayoutPerCallAndTheHundredStartsOver)
{
    const int64_t start = money();
    // 15 to 45 in one jump pays 20 now and 50 at the next action.
    scene->comboValue = 15.0f;
    // 15 + 15 * 2 = 45 crosses both thresholds, but one call pays only the lower one and moves the
    // marker to 20.
    EXPECT_TRUE(scene->addCombo(15.0f));
    EXPECT_EQ(money(), start + 20);
    // An action of no points still looks for a payout that is due.
    EXPECT_TRUE(scene->addCombo(0.0f));
    EXPECT_EQ(money(), start + 70);
    EXPECT_FALSE(scene->addCombo(0.0f));

    // The tutorial's value of 50 leaves the marker: the next action pays 20 by the first rule, the one after 50.
    scene->comboMarker = 0.0f;
    // Value and peak are raised together, as an action would leave them.
    scene->comboValue = scene->comboPeak = 50.0f;
    EXPECT_TRUE(scene->addCombo(1.0f));
    EXPECT_EQ(money(), start + 90);
    EXPECT_EQ(scene->comboMarker, 20.0f);
    EXPECT_TRUE(scene->addCombo(1.0f));
    EXPECT_EQ(money(), start + 140);
    EXPECT_EQ(scene->comboMarker, 50.0f);

    // At 100: 500, everything back to 0, and false.
    scene->comboMarker = 300.0f;
    scene->comboValue = 98.0f;
    // 98 + 2 reaches 100. The result is false although 500 was paid, so comboPaid is the field
    // that tells of this payout.
    EXPECT_FALSE(scene->addCombo(1.0f));
    EXPECT_EQ(money(), start + 640);
    EXPECT_EQ(scene->comboValue, 0.0f);
    EXPECT_EQ(scene->comboPeak, 0.0f);
    EXPECT_EQ(scene->comboMarker, 0.0f);
    EXPECT_TRUE(scene->comboPaid);
}

TEST_F(SceneGamePlayComboTest, ALimitOfNineteenNeverPays)
{
    const int64_t start = money();
    // The value is cut at the limit. Thirty actions would otherwise make 60 points, but 19 stays
    // below the first threshold of 20.
    scene->comboLimit = 19;
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(scene->addCombo(1.0f));
    EXPECT_EQ(scene->comboValue, 19.0f);
    EXPECT_EQ(money(), start);
}

TEST_F(SceneGamePlayComboTest, ARefusedPayoutIsLostButMovesTheMarker)
{
    Refusing refusing;
    // The profile asks its listener before it changes money, so this object can refuse the payout.
    profile.listener = &refusing;
    const int64_t start = money();
    scene->comboValue = 18.0f;
    // The result tells that a threshold was reached, not that money arrived.
    EXPECT_TRUE(scene->addCombo(1.0f));
    EXPECT_EQ(scene->comboMarker, 20.0f);
    EXPECT_FALSE(scene->addCombo(0.0f)) << "the threshold does not pay again in this climb";
    EXPECT_EQ(money(), start);
    // The scene is put back as listener before the local object goes out of scope.
    profile.listener = scene.get();
    scene->comboValue = 39.0f;
    EXPECT_TRUE(scene->addCombo(1.0f));
    // 39 + 2 = 41 pays the 50 of the second threshold; the refused 20 is not made up for.
    EXPECT_EQ(money(), start + 50);
}

TEST_F(SceneGamePlayComboTest, TenPointsDrainOneEvery2500MsOfGameClockButNotWhileFrozen)
{
    // Five actions give a peak of 10. The interval is 25000 ms divided by the peak, here 2500 ms.
    for (int i = 0; i < 5; ++i)
        scene->addCombo(1.0f);
    ASSERT_EQ(scene->comboValue, 10.0f);
    advance(2499);
    scene->drainCombo();
    EXPECT_EQ(scene->comboValue, 10.0f);
    advance(1);
    scene->drainCombo();
    EXPECT_EQ(scene->comboValue, 9.0f);
    scene->drainCombo();
    EXPECT_EQ(scene->comboValue, 9.0f) << "one point per interval";
    // The value is now 9 but the interval is still 2500 ms, because it follows the peak. Reckoned
    // from the value it would be about 2778 ms and nothing would drain here.
    advance(2500);
    scene->drainCombo();
    EXPECT_EQ(scene->comboValue, 8.0f);

    scene->comboFrozen = true;
    for (int i = 0; i < 10; ++i) {
        advance(2500);
        scene->drainCombo();
    }
    EXPECT_EQ(scene->comboValue, 8.0f);
    scene->comboFrozen = false;
    // The time spent frozen counts towards the interval, so a point goes at once, but one call
    // takes only one and not ten.
    scene->drainCombo();
    EXPECT_EQ(scene->comboValue, 7.0f);
    EXPECT_EQ(scene->comboMarker, 0.0f);
}

TEST_F(SceneGamePlayComboTest, TheLastPointEmptiesTheMeterAndResetsPeakAndMarker)
{
    // Grass paid with money at well level 4: 0.1 points, 0.2 with the factor; the interval is about 125 s.
    scene->comboMarker = 20.0f;
    scene->addCombo(0.1f);
    ASSERT_FLOAT_EQ(scene->comboValue, 0.2f);
    advance(120000);
    scene->drainCombo();
    EXPECT_FLOAT_EQ(scene->comboValue, 0.2f);
    // This completes 125000 ms, which is 25000 / 0.2.
    advance(5000);
    scene->drainCombo();
    // A whole point is taken even when less is left, and the value is not raised back to 0.
    EXPECT_FLOAT_EQ(scene->comboValue, -0.8f);
    EXPECT_EQ(scene->comboPeak, 0.0f);
    EXPECT_EQ(scene->comboMarker, 0.0f);
    advance(200000);
    scene->drainCombo();
    EXPECT_FLOAT_EQ(scene->comboValue, -0.8f) << "an empty meter stops draining";
}

TEST_F(SceneGamePlayComboTest, APeakOfZeroOrLessDrainsAtOnceAndATinyPeakWaits)
{
    struct Case {
        float peak;
        bool drains;
    };
    // A tiny peak's interval lies far beyond any integer; it must not be converted to one.
    for (const Case c : {Case{0.0f, true}, Case{-3.0f, true}, Case{1e-30f, false}}) {
        SCOPED_TRACE(c.peak);
        scene->comboValue = 5.0f;
        scene->comboPeak = c.peak;
        scene->comboLastDrain = static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time);
        advance(1000);
        scene->drainCombo();
        EXPECT_EQ(scene->comboValue, c.drains ? 4.0f : 5.0f);
    }
}

TEST_F(SceneGamePlayComboTest, TheSweaterFillsUntilItsPayoutAndEndsTheFreeze)
{
    kel::DeviceManager::instance().fps = 5.0f; // 0.2 s frames, counted as 0.05 s
    const int64_t start = money();
    scene->applyBonus(327);
    EXPECT_TRUE(scene->bonusAutoFill);
    EXPECT_TRUE(scene->comboFrozen);
    // The call that applies the item already makes the first step: 3 points a second for 0.05 s.
    // An argument of 0 makes a step without a new item.
    EXPECT_FLOAT_EQ(scene->comboValue, 0.15f);
    int frames = 1;
    // 20 / 0.15 needs about 134 steps; the bound of 200 stops a fill that never pays.
    while (money() == start && frames < 200) {
        const float before = scene->comboValue;
        scene->applyBonus(0);
        ++frames;
        // The step that pays is left out of the check of the increment.
        if (money() == start) {
            ASSERT_NEAR(scene->comboValue - before, 0.15f, 1e-4f);
        }
    }
    EXPECT_EQ(money(), start + 20);
    EXPECT_GE(scene->comboValue, 20.0f);
    // The fill stops at its payout, so it passes 20 by no more than about one step.
    EXPECT_LT(scene->comboValue, 20.2f);
    EXPECT_EQ(scene->comboMarker, 20.0f);
    EXPECT_FALSE(scene->bonusAutoFill);
    EXPECT_FALSE(scene->comboFrozen);
    const float after = scene->comboValue;
    scene->applyBonus(0);
    EXPECT_EQ(scene->comboValue, after);

    // A payout by an action ends the fill at the next bonus step.
    scene->applyBonus(327);
    scene->comboValue = 39.0f;
    EXPECT_TRUE(scene->addCombo(1.0f));
    scene->applyBonus(0);
    EXPECT_FALSE(scene->bonusAutoFill);
    EXPECT_FALSE(scene->comboFrozen);
    // The bonus step uses up the mark, so an old payout cannot end a later fill.
    EXPECT_FALSE(scene->comboPaid);
}

TEST_F(SceneGamePlayComboTest, TheNutPasteDoublesBuildingSpeedFor30Seconds)
{
    kel::DeviceManager::instance().fps = 20.0f; // 0.05 s frames
    auto* mill = new vdr::Building(111, 1, 0);
    // An odd time shows the rounding: 15001 halves to 7500 and comes back as 15000, one
    // millisecond short.
    mill->productionTime = 15001;
    scene->addBuilding(mill);
    scene->applyBonus(328);
    EXPECT_EQ(mill->productionTime, 7500u);
    scene->applyBonus(0);
    EXPECT_EQ(mill->productionTime, 7500u) << "halved once";

    auto* late = new vdr::Building(116, 1, 1);
    late->productionTime = 10000;
    scene->addBuilding(late);
    scene->applyBonus(0);
    EXPECT_EQ(late->productionTime, 5000u) << "bought during the bonus: double speed at the next step";

    // Three steps have been made above, counting the one that applied the item. 30 s in steps of
    // 0.05 s are 600, with 2 allowed for rounding in the sum.
    int steps = 3;
    while (scene->doubleSpeedTime > 0.0f && steps < 1000) {
        scene->applyBonus(0);
        ++steps;
    }
    EXPECT_NEAR(steps, 600, 2);
    EXPECT_EQ(mill->productionTime, 7500u) << "still fast at the step that ran the time out";
    // The speed is given back one step after the time has run out, so a further call is needed
    // here.
    scene->applyBonus(0);
    EXPECT_EQ(mill->productionTime, 15000u);
    EXPECT_EQ(late->productionTime, 10000u);
    EXPECT_FALSE(mill->doubleSpeed);
    EXPECT_EQ(scene->doubleSpeedTime, 0.0f);
}

} // namespace
