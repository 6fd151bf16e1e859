// The frame pacer with a scripted clock: sleeps to one refresh after the previous frame, never after a swap that
// waited for the display, and never to catch up.
#include "d3d9/pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ScriptedClock {
    int64_t now = 1000000;
    std::vector<int64_t> sleeps;
    d3d9::FramePacer pacer{[this] { return now; }, [this](int64_t us) {
                               sleeps.push_back(us);
                               now += us;
                           }};
    // A frame that works `workUs`, then swaps in `swapUs`.
    void frame(int64_t workUs, int64_t swapUs)
    {
        now += workUs;
        const int64_t started = pacer.swapStarted();
        now += swapUs;
        pacer.swapEnded(started);
    }
};

TEST(FramePacerTest, QuickSwapsArePacedToTheRefreshRate)
{
    ScriptedClock c;
    c.pacer.setRefreshRate(60);
    EXPECT_EQ(c.pacer.periodMicroseconds(), 16666);
    c.frame(2000, 100); // the first frame sets the beat
    EXPECT_TRUE(c.sleeps.empty());
    const int64_t beat = c.now;
    for (int i = 1; i <= 5; ++i) {
        c.frame(3000, 100);
        EXPECT_EQ(c.now, beat + i * 16666) << "frame " << i;
    }
    EXPECT_EQ(c.sleeps.size(), 5u);
    EXPECT_EQ(c.sleeps.back(), 16666 - 3100);
}

TEST(FramePacerTest, ASlowFrameIsNotMadeUpForAndASwapThatWaitedIsNotSleptAfter)
{
    ScriptedClock c;
    c.pacer.setRefreshRate(0); // not known: 60 Hz
    EXPECT_EQ(c.pacer.periodMicroseconds(), 16666);
    c.frame(1000, 100);
    c.frame(40000, 100); // longer than a refresh: the next frames keep their own beat from here
    EXPECT_TRUE(c.sleeps.empty());
    const int64_t after = c.now;
    c.frame(1000, 100);
    EXPECT_EQ(c.now, after + 16666);

    // A swap held by the display (a quarter of a refresh or more) paces itself.
    c.sleeps.clear();
    for (int i = 0; i < 4; ++i)
        c.frame(1000, 15000);
    EXPECT_TRUE(c.sleeps.empty());

    c.pacer.setRefreshRate(144);
    EXPECT_EQ(c.pacer.periodMicroseconds(), 6944);
    c.frame(1000, 10);
    const int64_t beat = c.now;
    c.frame(1000, 10);
    EXPECT_EQ(c.now, beat + 6944);
}

} // namespace
