// Game-status stack: the starting status, the frozen set, setStatus with its clocks on the manual clock, push, pop and reset.
#include "core/Timer.h"
#include "play/GameController.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

namespace {

using vdr::GameController;
using vdr::GameStatus;

TEST(GameControllerTest, StartsAtToOpen)
{
    GameController controller;
    // The stack holds one entry from the start, so there is a top to read before any status has
    // been set.
    EXPECT_EQ(controller.statusStack.size(), 1u);
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_TO_OPEN);
    EXPECT_FALSE(controller.isFrozen());
    EXPECT_FALSE(controller.savedStatusValid);
    EXPECT_FALSE(controller.finished);
}

TEST(GameControllerTest, FrozenStatusesAreTheTop)
{
    // The statuses that must count as frozen. The loop below compares this set with every value
    // from -1 to 41, so a status that wrongly freezes is caught as well as one that wrongly does
    // not.
    const std::set<int> frozen = {9, 11, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 34, 35, 38};
    GameController controller;
    for (int status = -1; status <= 41; ++status) {
        // Writes the top entry directly instead of calling setStatus, which would also start or
        // stop the shared clocks and could choose another status than the one asked for.
        controller.statusStack.back() = static_cast<GameStatus>(status);
        EXPECT_EQ(controller.isFrozen(), frozen.count(status) == 1) << status;
    }
    // Only the top counts: a pause under a running status does not freeze.
    controller.statusStack.back() = vdr::GAME_STATUS_PAUSE;
    // The stack now ends in PAUSE, PLAY and is not frozen. Pushing GOALS_SCREEN on top freezes it
    // again, although the entries below are unchanged.
    controller.statusStack.push_back(vdr::GAME_STATUS_PLAY);
    EXPECT_FALSE(controller.isFrozen());
    controller.statusStack.push_back(vdr::GAME_STATUS_GOALS_SCREEN);
    EXPECT_TRUE(controller.isFrozen());
}

TEST(GameControllerTest, StatusNames)
{
    EXPECT_STREQ(GameController::statusName(vdr::GAME_STATUS_NONE), "GAME_STATUS_NONE");
    EXPECT_STREQ(GameController::statusName(vdr::GAME_STATUS_SHOP_BUY_CLOSE), "GAME_STATUS_SHOP_BUY_CLOSE");
    EXPECT_STREQ(GameController::statusName(vdr::GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ),
                 "GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ");
    // A value without a name yields a fixed text, so a caller can print any status without
    // checking its range first.
    EXPECT_STREQ(GameController::statusName(static_cast<GameStatus>(40)), "GAME_STATUS_UNKNOWN");
}

// Runs the status tests on a clock that moves only when told to. The timer is a singleton, so its
// clocks carry over from one test to the next unless they are set again.
class StatusClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UseManualClock(100000);
        // Takes the manual time as the timer's starting point, so that the tests measure elapsed
        // time from there.
        kel::Timer::instance().update();
    }
    void TearDown() override
    {
        kel::Timer& timer = kel::Timer::instance();
        // A test may end with the clocks stopped by a frozen status. Both are started again before
        // the system clock returns, so that whatever uses the singleton next does not inherit a
        // standing clock.
        timer.start(kel::Timer::CLOCK_GAME);
        timer.start(kel::Timer::CLOCK_LEVEL);
        platform::UseSystemClock();
    }
    static bool running(int clock) { return kel::Timer::instance().clocks[clock].running; }
    static void setClocks(bool game, bool level)
    {
        kel::Timer& timer = kel::Timer::instance();
        // Used for its side effect: each clock is either started or stopped, whatever its state
        // was, so no case depends on the one before.
        game ? timer.start(kel::Timer::CLOCK_GAME) : timer.stop(kel::Timer::CLOCK_GAME);
        level ? timer.start(kel::Timer::CLOCK_LEVEL) : timer.stop(kel::Timer::CLOCK_LEVEL);
    }
};

TEST_F(StatusClockTest, SetStatusTable)
{
    // One row gives the stack and clocks before, the calls made in order, and the stack and clocks
    // expected after. The last element of a deque is the current status.
    struct Case {
        const char* what;
        std::deque<GameStatus> before;
        bool savedBefore;
        bool gameBefore, levelBefore;
        std::deque<GameStatus> calls;
        std::deque<GameStatus> after;
        bool savedAfter;
        // Rows that expect no memory fill this with S(), which is a placeholder and is not
        // compared.
        GameStatus saved; // checked while savedAfter
        bool gameAfter, levelAfter;
    };
    using S = GameStatus;
    const S PLAY = vdr::GAME_STATUS_PLAY, PAUSE = vdr::GAME_STATUS_PAUSE, TO_PAUSE = vdr::GAME_STATUS_TO_PAUSE;
    const S DIALOG = vdr::GAME_STATUS_TUTORIAL_DIALOG, NOFREEZ = vdr::GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ;
    // For the second row, [DIALOG] becomes [PAUSE] with DIALOG remembered; the first PLAY then
    // gives [DIALOG] instead of [PLAY], and so does the second, because the memory stays valid.
    // The clocks follow the status that results, not the one requested: they stay stopped there,
    // while the free dialogue runs the game clock.
    const Case cases[] = {
        {"pause over a dialogue remembers it", {DIALOG}, false, false, false, {PAUSE}, {PAUSE}, true, DIALOG, false, false},
        {"play brings the dialogue back, twice", {DIALOG}, false, false, false, {PAUSE, PLAY, PLAY}, {DIALOG}, true, DIALOG,
         false, false},
        {"pause over the free dialogue", {NOFREEZ}, false, true, false, {PAUSE, PLAY}, {NOFREEZ}, true, NOFREEZ, true, false},
        {"to-pause over a dialogue pushes and saves nothing", {DIALOG}, false, false, false, {TO_PAUSE}, {DIALOG, TO_PAUSE},
         false, S(), true, true},
        {"to-pause over play pushes", {PLAY}, false, true, true, {TO_PAUSE}, {PLAY, TO_PAUSE}, false, S(), true, true},
        {"to-pause in options pauses in place", {PLAY, vdr::GAME_STATUS_OPTIONS}, false, false, false, {TO_PAUSE},
         {PLAY, PAUSE}, false, S(), false, false},
        {"to-pause in a help screen pauses in place", {PLAY, vdr::GAME_STATUS_HELP_ACHIEVE}, false, false, false, {TO_PAUSE},
         {PLAY, PAUSE}, false, S(), false, false},
        {"to-pause in the goals exit confirmation changes nothing but starts the clocks",
         {vdr::GAME_STATUS_CONFIRM_GOALS_EXIT}, false, false, false, {TO_PAUSE}, {vdr::GAME_STATUS_CONFIRM_GOALS_EXIT}, false,
         S(), true, true},
        {"to-pause in the exit confirmation pauses in place", {PLAY, vdr::GAME_STATUS_CONFIRM_EXIT}, false, false, false,
         {TO_PAUSE}, {PLAY, PAUSE}, false, S(), false, false},
        {"to-pause in the tutorial restart confirmation", {vdr::GAME_STATUS_CONFIRM_TUTORIAL_RESTART}, false, true, true,
         {TO_PAUSE}, {PAUSE}, false, S(), false, false},
        {"to-pause over the results screen pushes", {vdr::GAME_STATUS_RESULTS_SCREEN}, false, false, false, {TO_PAUSE},
         {vdr::GAME_STATUS_RESULTS_SCREEN, TO_PAUSE}, false, S(), true, true},
        {"the free dialogue from a frozen one starts the game clock only", {DIALOG}, false, false, false, {NOFREEZ},
         {NOFREEZ}, false, S(), true, false},
        {"the free dialogue from play keeps both running", {PLAY}, false, true, true, {NOFREEZ}, {NOFREEZ}, false, S(), true,
         true},
        {"a dialogue status ends the memory", {PAUSE}, true, false, false, {DIALOG}, {DIALOG}, false, S(), false, false},
        {"restart forgets the dialogue", {PAUSE}, true, false, false, {vdr::GAME_STATUS_RESTART},
         {vdr::GAME_STATUS_RESTART}, false, S(), true, true},
        {"to-begin forgets the dialogue", {PAUSE}, true, false, false, {vdr::GAME_STATUS_TO_BEGIN},
         {vdr::GAME_STATUS_TO_BEGIN}, false, S(), true, true},
        {"goals-continue freezes", {PLAY}, false, true, true, {vdr::GAME_STATUS_GOALS_SCREEN_CONTINUE},
         {vdr::GAME_STATUS_GOALS_SCREEN_CONTINUE}, false, S(), false, false},
        {"shop closing runs the clocks", {vdr::GAME_STATUS_SHOP_SELL}, false, false, false,
         {vdr::GAME_STATUS_SHOP_SELL_CLOSE}, {vdr::GAME_STATUS_SHOP_SELL_CLOSE}, false, S(), true, true},
    };
    for (const Case& c : cases) {
        GameController controller;
        controller.statusStack = c.before;
        controller.savedStatusValid = c.savedBefore;
        // Set whatever the flag says. In the free dialogue row the remembered status must then
        // change from DIALOG to NOFREEZ, which shows that pausing writes a new value and does not
        // just raise the flag.
        controller.savedStatus = DIALOG;
        // The clocks belong to the shared timer and not to the new controller, so each row has to
        // set them before its calls.
        setClocks(c.gameBefore, c.levelBefore);
        for (GameStatus call : c.calls)
            controller.setStatus(call);
        EXPECT_EQ(controller.statusStack, c.after) << c.what;
        EXPECT_EQ(controller.savedStatusValid, c.savedAfter) << c.what;
        if (c.savedAfter) {
            EXPECT_EQ(controller.savedStatus, c.saved) << c.what;
        }
        EXPECT_EQ(running(kel::Timer::CLOCK_GAME), c.gameAfter) << c.what;
        EXPECT_EQ(running(kel::Timer::CLOCK_LEVEL), c.levelAfter) << c.what;
    }
}

// The level start is a reading of the level clock, not of wall time. It is taken at RESTART and
// TO_BEGIN, and PLAY leaves it alone.
TEST_F(StatusClockTest, LevelStartIsTheLevelClockAtRestartAndBegin)
{
    kel::Timer& timer = kel::Timer::instance();
    GameController controller;
    controller.setStatus(vdr::GAME_STATUS_PLAY);
    platform::AdvanceManualClock(1500);
    // Advancing the manual clock moves no game clock by itself. The update adds the 1500 ms, so
    // the reading below includes them.
    timer.update();
    const uint32_t level = timer.clocks[kel::Timer::CLOCK_LEVEL].time;
    controller.setStatus(vdr::GAME_STATUS_RESTART);
    EXPECT_EQ(controller.levelStartTime, level);
    platform::AdvanceManualClock(700);
    // Has to come before the PLAY below: play restarts the reference tick of a running clock, and
    // the 700 ms would be lost if they had not been counted yet.
    timer.update();
    controller.setStatus(vdr::GAME_STATUS_PLAY);
    EXPECT_EQ(controller.levelStartTime, level);
    controller.setStatus(vdr::GAME_STATUS_TO_BEGIN);
    // RESTART left the level clock running, so the later reading is exactly 700 ms further on.
    EXPECT_EQ(controller.levelStartTime, level + 700);
}

TEST_F(StatusClockTest, PlayRestartsTheReferenceTickOfARunningClock)
{
    kel::Timer& timer = kel::Timer::instance();
    GameController controller;
    controller.setStatus(vdr::GAME_STATUS_PLAY);
    const uint32_t before = timer.clocks[kel::Timer::CLOCK_GAME].time;
    // No update follows this step, so the 400 ms are still uncounted when PLAY is set again. Of
    // the 500 ms that pass in total, only the last 100 reach the game clock.
    platform::AdvanceManualClock(400);
    controller.setStatus(vdr::GAME_STATUS_PLAY);
    platform::AdvanceManualClock(100);
    timer.update();
    // The 400 ms before the call are not counted.
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_GAME].time - before, 100u);
    // A frozen stretch adds nothing.
    controller.setStatus(vdr::GAME_STATUS_PAUSE);
    platform::AdvanceManualClock(1000);
    timer.update();
    // The pause stopped the clock, so another 1000 ms with an update leave the difference at 100.
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_GAME].time - before, 100u);
}

TEST_F(StatusClockTest, PauseCycleAndStackEnds)
{
    GameController controller;
    // The stack goes from [TO_OPEN] to [PLAY], then TO_PAUSE pushes and gives [PLAY, TO_PAUSE].
    // PAUSE, OPTIONS, PAUSE and UNPAUSE each replace the top, so PLAY stays underneath throughout
    // and is there to return to.
    controller.setStatus(vdr::GAME_STATUS_PLAY);
    controller.setStatus(vdr::GAME_STATUS_TO_PAUSE);
    controller.setStatus(vdr::GAME_STATUS_PAUSE);
    controller.setStatus(vdr::GAME_STATUS_OPTIONS);
    controller.setStatus(vdr::GAME_STATUS_PAUSE);
    EXPECT_FALSE(running(kel::Timer::CLOCK_GAME));
    controller.setStatus(vdr::GAME_STATUS_UNPAUSE);
    EXPECT_EQ(controller.statusStack, (std::deque<GameStatus>{vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_UNPAUSE}));
    // Written directly, so that popStatus meets a paused top without setStatus having stopped the
    // clocks.
    controller.statusStack.back() = vdr::GAME_STATUS_PAUSE;
    controller.popStatus();
    EXPECT_EQ(controller.statusStack, std::deque<GameStatus>{vdr::GAME_STATUS_PLAY});
    EXPECT_TRUE(running(kel::Timer::CLOCK_GAME));
    EXPECT_TRUE(running(kel::Timer::CLOCK_LEVEL));
    // The last status stays: popping never empties the stack.
    controller.popStatus();
    EXPECT_EQ(controller.statusStack, std::deque<GameStatus>{vdr::GAME_STATUS_PLAY});
    // Reset touches neither the clocks nor the saved status.
    controller.pushStatus();
    // Gives the reset a stack with more than one entry to collapse. The direct write also leaves
    // the clocks running, so a reset that stopped them would be noticed.
    controller.statusStack.back() = vdr::GAME_STATUS_PAUSE;
    // Raised by hand so that a reset which cleared the flag would show.
    controller.savedStatusValid = true;
    controller.resetStatus();
    EXPECT_EQ(controller.statusStack, std::deque<GameStatus>{vdr::GAME_STATUS_TO_OPEN});
    EXPECT_TRUE(controller.savedStatusValid);
    EXPECT_TRUE(running(kel::Timer::CLOCK_GAME));
}

} // namespace
