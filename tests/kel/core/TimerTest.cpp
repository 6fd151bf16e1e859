// Timer clocks on the manual platform clock: scaling, stopping without catch-up, and Stopwatch.
#include "core/Timer.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

namespace {

// Drives the shared kel::Timer from a manual platform clock, so the tests choose every elapsed
// millisecond. SetUp must switch to the manual clock before it resets the timer's clocks and calls
// update(), which makes 5000 ms the starting point for the first frame. Each frame() then advances
// the platform time and updates the timer, in that order. TearDown gives the system clock back to
// later tests.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UseManualClock(5000);
        timer = &kel::Timer::instance();
        // The timer is a single shared instance, so times, speeds and running flags would
        // otherwise carry over from the previous test.
        for (auto& c : timer->clocks) {
            c.time = 0;
            c.speed = 1.0f;
            c.running = false;
        }
        timer->update();
    }
    void TearDown() override { platform::UseSystemClock(); }

    void frame(unsigned ms)
    {
        platform::AdvanceManualClock(ms);
        timer->update();
    }

    kel::Timer* timer = nullptr;
};

TEST_F(TimerTest, SpeedScalesEachStepAndDropsTheFraction)
{
    // The scaled step is truncated, not rounded: 17 ms at speed 0.5 is 8.5 and counts as 8.
    struct Case {
        float speed;
        unsigned frameMs;
        uint32_t expected;
    } cases[] = {{1.0f, 16, 16}, {2.0f, 16, 32}, {0.5f, 17, 8}, {0.0f, 40, 0}};
    for (const Case& c : cases) {
        timer->clocks[0].time = 0;
        timer->clocks[0].speed = c.speed;
        timer->start(0);
        frame(c.frameMs);
        EXPECT_EQ(timer->clocks[0].time, c.expected) << c.speed;
        EXPECT_EQ(timer->clocks[0].delta, c.expected) << c.speed;
    }
}

TEST_F(TimerTest, StoppedClockDoesNotCatchUp)
{
    timer->start(2);
    frame(100);
    timer->stop(2);
    // The 2000 ms spent stopped are lost for good: the total is 100 + 10 = 110.
    frame(2000);
    EXPECT_EQ(timer->clocks[2].delta, 0u);
    timer->start(2);
    frame(10);
    EXPECT_EQ(timer->clocks[2].time, 110u);
    EXPECT_EQ(timer->clocks[2].delta, 10u);
    // Clocks that never started stay at zero.
    EXPECT_EQ(timer->clocks[1].time, 0u);
}

TEST_F(TimerTest, StopwatchReadsScaledGameSeconds)
{
    timer->start(0);
    kel::Stopwatch watch;
    watch.start(3.0f);
    EXPECT_EQ(watch.value, 3.0f);
    frame(500);
    EXPECT_FLOAT_EQ(watch.delta(), 0.5f);
    // The watch's own speed multiplies the step: 500 ms at 2.0 reads as 1 second. delta() measures
    // since its previous call, so calling it again without a frame between gives 0.
    watch.speed = 2.0f;
    frame(500);
    EXPECT_FLOAT_EQ(watch.delta(), 1.0f);
    EXPECT_FLOAT_EQ(watch.delta(), 0.0f);
}

TEST_F(TimerTest, SecondFractionRepeatsEverySecond)
{
    float a = timer->secondFraction();
    frame(250);
    EXPECT_NEAR(timer->secondFraction() - a, 0.25f, 1e-6);
    frame(1200);
    EXPECT_LT(timer->secondFraction(), 1.0f);
}

} // namespace
