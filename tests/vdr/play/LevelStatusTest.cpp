// The level's status step on the manual clock: the opening's ambience, the HUD by status, restart, the pause cycle,
// the shops' closing events, the medal margin, the results' single save, the rescue and the focus circle.
#include "../profile/ProfileTestSupport.h"
#include "../ui/HudFixture.h"

#include "LevelSceneSupport.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "profile/LevelsDatabase.h"
#include "world/Mole.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using vdr::GameStatus;
using vdr::SceneGamePlay;
using Seen = std::vector<std::string>;

// Returned by reference so that a test can write a clock's time outright, as the medal and rescue
// tests do, instead of stepping the manual clock up to it.
kel::Timer::SubClock& Clock(int which) { return kel::Timer::instance().clocks[which]; }

// A playing farm with its HUD on the manual clock. The tests put a status straight onto
// statusStack, run updateGame() or a whole step(), then read the status, the HUD and the recorded
// events.
class LevelStatusTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // A fatal assertion inside the base SetUp() returns from that function alone, so it is
        // asked for here before the scene is built on a half-made fixture.
        ASSERT_FALSE(HasFatalFailure());
        scene = level_test::PlayingFarm(owner, profile());
        // A plain pointer into the scene's menu; the fixture never frees it, and it must not be
        // used once the scene is reset.
        hud = scene->getGameMenu();
        ASSERT_NE(hud, nullptr);
        profile().tutorialRunning = 0;
        // Together with the tutorial flag above, this gives each test the same start whatever the
        // profile held before.
        level_test::ClearCollections(profile());
    }
    void TearDown() override
    {
        // The scene goes first, while what HudFixture set up for it is still standing.
        scene.reset();
        HudFixture::TearDown();
    }
    // Arms the event type/id under the name "type/id" (the id is the trigger's value).
    void arm(uint32_t type, int32_t id)
    {
        // arm(8, 2) makes the name "8/2"; the handler's record of it adds a second number, which
        // is why the tests expect texts such as "8/2 0".
        const std::string name = std::to_string(type) + "/" + std::to_string(id);
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, id, kel::Variable(0));
        scene->setHandler(name, &events);
    }
    // One frame of the level's process (the status step, then the focus circle) after ms of manual clock.
    void step(uint32_t ms = 33)
    {
        // The order matters: the manual clock moves, the timer takes the new time into its clocks,
        // and only then does the level's process read them. Processing first would run the frame
        // on the old time.
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        scene->process();
    }
    // The HUD's popups and screens as one line.
    std::string hudState() const
    {
        // A missing window or control reads as "-", the same as a hidden HUD bar, so the text can
        // be compared without a crash.
        kel::GUI::Window* gameplay = hud->menus()->getWindow("gameplay");
        kel::GUI::Control* bar = gameplay ? gameplay->getControl("hud") : nullptr;
        std::string s = bar && bar->visible ? "hud" : "-";
        // The order of this list is the order of the names in the text, which the tests compare
        // whole. With only the pause popup open over the bar the result is "hud pause goals0 shop0
        // confirm0".
        for (auto [shown, name] : {std::pair{hud->pauseShown, " pause"}, {hud->optionsShown, " options"},
                                   {hud->helpShown, " help"}, {hud->helpAnimalsShown, " animals"},
                                   {hud->helpAchieveShown, " achieve"}, {hud->resultsShown, " results"},
                                   {hud->achievementsShown, " achievements"}})
            if (shown)
                s += name;
        // These three modes are printed whether or not anything is open, so a value left over from
        // an earlier step shows up in the comparison.
        return s + " goals" + std::to_string(hud->goalsPopupMode) + " shop" + std::to_string(hud->shopMode) +
               " confirm" + std::to_string(hud->confirmationKind);
    }

    // The owner and the event recorder are declared before the scene that is given them: members
    // are destroyed in reverse order, so both outlive it even if TearDown() did not reset it.
    level_test::QuietOwner owner;
    level_test::RearmingEvents events;
    std::unique_ptr<SceneGamePlay> scene;
    vdr::GameMenu* hud = nullptr;
};

// Two updates make an opening: the first leaves TO_OPEN for the goals screen and stamps the
// opening time, the second runs the goals screen's own status and brings up the popup.
TEST_F(LevelStatusTest, TheOpeningStartsTheAmbienceOnceAndOpensTheGoals)
{
    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    level_test::AttachLoopback(loop, sound);
    // Without a loopback device there is nothing to play into, so the test is skipped and not
    // failed.
    if (!sound)
        GTEST_SKIP() << "no loopback device";
    // The scene finds its sounds by the second name. The trees' file also serves as "theme1",
    // since the test asks only whether that sound plays and how loud.
    for (auto [file, name] : {std::pair{"amb_trees", "trees"}, {"amb_water", "water"}, {"amb_wvane", "vane"},
                              {"amb_trees", "theme1"}})
        ASSERT_TRUE(scene->sounds.LoadSound((std::string("store/sounds/") + file).c_str(), name)) << name;
    // Assigning the deque replaces the whole stack, so no earlier status lies underneath to be
    // returned to.
    scene->statusStack = {vdr::GAME_STATUS_TO_OPEN};
    // An odd value written straight into the level clock, so that openTime can only match it by
    // being read from that clock.
    Clock(kel::Timer::CLOCK_LEVEL).time = 4321;
    scene->updateGame();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_GOALS_SCREEN);
    EXPECT_EQ(scene->openTime, 4321u);
    EXPECT_EQ(hud->goalsPopupMode, 0) << "the goals show from the next frame, in their own status";
    scene->updateGame();
    for (const char* name : {"trees", "water", "vane", "theme1"})
        EXPECT_TRUE(scene->sounds[name]->IsPlaying()) << name;
    // Two sounds with different volumes are compared, so one volume applied to all of them would
    // fail.
    EXPECT_NEAR(scene->sounds["vane"]->GetVolume(), 0.1f, 1e-6f);
    EXPECT_NEAR(scene->sounds["theme1"]->GetVolume(), 0.6f, 1e-6f);
    EXPECT_EQ(hud->goalsPopupMode, 1);

    // A second opening while the trees play starts nothing again: the stopped water stays stopped.
    scene->sounds["water"]->Stop();
    scene->statusStack = {vdr::GAME_STATUS_TO_OPEN};
    scene->updateGame();
    EXPECT_FALSE(scene->sounds["water"]->IsPlaying());
    EXPECT_TRUE(scene->sounds["trees"]->IsPlaying());
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_GOALS_SCREEN);
    scene.reset(); // its sounds go with its resource group, before the device
    level_test::DetachLoopback(sound);
}

// One update per row from a clean state of play. Statuses that open a screen at once change status
// and HUD together, while TO_FINISH only moves on to the results: its HUD text has no " results"
// yet, and the row after it shows the popup coming with the next status.
TEST_F(LevelStatusTest, EachStatusShowsItsHudAndMovesOn)
{
    // Per row: the status set, the status after one update, the hudState() text and whether the
    // camera is locked. GOALS_SCREEN_CONTINUE, for instance, must end in GOALS_PAUSE with the
    // goals popup in mode 2.
    struct Row {
        GameStatus status;
        GameStatus after;
        std::string hud;
        bool cameraLocked;
    } rows[] = {
        {vdr::GAME_STATUS_TO_PLAY, vdr::GAME_STATUS_PLAY, "hud goals0 shop0 confirm0", false},
        {vdr::GAME_STATUS_PAUSE, vdr::GAME_STATUS_PAUSE, "hud pause goals0 shop0 confirm0", true},
        {vdr::GAME_STATUS_OPTIONS, vdr::GAME_STATUS_OPTIONS, "hud options goals0 shop0 confirm0", true},
        {vdr::GAME_STATUS_TO_HELP_ANIMALS, vdr::GAME_STATUS_HELP_ANIMALS, "hud animals goals0 shop0 confirm0", true},
        {vdr::GAME_STATUS_TO_HELP_ACHIEVE, vdr::GAME_STATUS_HELP_ACHIEVE, "hud achieve goals0 shop0 confirm0", true},
        {vdr::GAME_STATUS_HELP, vdr::GAME_STATUS_HELP, "hud help goals0 shop0 confirm0", true},
        {vdr::GAME_STATUS_TO_FINISH, vdr::GAME_STATUS_RESULTS_SCREEN, "hud goals0 shop0 confirm0", false},
        {vdr::GAME_STATUS_RESULTS_SCREEN, vdr::GAME_STATUS_RESULTS_SCREEN, "- results goals0 shop0 confirm0", false},
        {vdr::GAME_STATUS_GOALS_SCREEN, vdr::GAME_STATUS_GOALS_SCREEN, "- goals1 shop0 confirm0", false},
        {vdr::GAME_STATUS_GOALS_SCREEN_CONTINUE, vdr::GAME_STATUS_GOALS_PAUSE, "- goals2 shop0 confirm0",
         false},
        {vdr::GAME_STATUS_SHOP_STORAGE, vdr::GAME_STATUS_SHOP_STORAGE, "- goals0 shop3 confirm0", false},
        {vdr::GAME_STATUS_SHOP_SELL, vdr::GAME_STATUS_SHOP_SELL, "- goals0 shop1 confirm0", false},
        {vdr::GAME_STATUS_SHOP_BUY, vdr::GAME_STATUS_SHOP_BUY, "- goals0 shop2 confirm0", false},
        {vdr::GAME_STATUS_CONFIRM_EXIT, vdr::GAME_STATUS_CONFIRM_EXIT, "hud goals0 shop0 confirm1", false},
        {vdr::GAME_STATUS_CONFIRM_GOALS_EXIT, vdr::GAME_STATUS_CONFIRM_GOALS_EXIT, "hud goals0 shop0 confirm2", false},
        {vdr::GAME_STATUS_CONFIRM_RESTART, vdr::GAME_STATUS_CONFIRM_RESTART, "hud goals0 shop0 confirm3", false},
        {vdr::GAME_STATUS_CONFIRM_TUTORIAL_RESTART, vdr::GAME_STATUS_CONFIRM_TUTORIAL_RESTART,
         "hud goals0 shop0 confirm5", false},
        {vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_PLAY, "hud goals0 shop0 confirm0", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(vdr::GameController::statusName(row.status));
        // Back to play with every popup closed, the camera free.
        scene->statusStack = {vdr::GAME_STATUS_TO_PLAY};
        scene->updateGame();
        // Options, help and confirmation are put back by hand, so that no row depends on what the
        // row before it left open.
        hud->ShowOptions(false);
        hud->helpShown = hud->helpAnimalsShown = hud->helpAchieveShown = false;
        hud->ShowExitConfirmation(false);
        // hudState() prints the kind even when no dialog shows, so it has to be zeroed as well as
        // hidden.
        hud->confirmationKind = 0;
        scene->statusStack = {row.status};
        scene->updateGame();
        EXPECT_EQ(scene->getStatus(), row.after);
        EXPECT_EQ(hudState(), row.hud);
        EXPECT_EQ(scene->cameraLocked, row.cameraLocked);
    }
}

// The trigger counts the status steps, and the queue shows whether a help description took the
// rest of the frame: that happens only in play with no tutorial.
TEST_F(LevelStatusTest, ProcessGivesTheFrameToTheTutorialOrTheHelpDescriptions)
{
    // Type 0 compared as at least 0 holds on every frame, so each run of the status step records
    // exactly one event.
    scene->add("timer", 0, vdr::TRIGGER_OP_GREATER_EQUAL, 0, kel::Variable(0u));
    scene->setHandler("timer", &events);
    struct Row {
        uint32_t levelIndex;
        bool tutorial;
        GameStatus status;
        bool described;
    } rows[] = {
        {5, false, vdr::GAME_STATUS_PLAY, true},
        {5, false, vdr::GAME_STATUS_PAUSE, false},
        {1, true, vdr::GAME_STATUS_PAUSE, false},
        {1, true, vdr::GAME_STATUS_PLAY, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.levelIndex) + (row.tutorial ? " tutorial " : " ") +
                     vdr::GameController::statusName(row.status));
        scene->levelIndex = row.levelIndex;
        scene->tutorialActive = row.tutorial;
        scene->descriptionShowing = false;
        // One waiting description, refilled for each row. Showing it takes it off the queue, so an
        // empty queue and descriptionShowing must agree.
        scene->descriptionQueue = {3};
        scene->statusStack = {row.status};
        step();
        EXPECT_EQ(scene->descriptionShowing, row.described);
        EXPECT_EQ(scene->descriptionQueue.empty(), row.described);
        EXPECT_EQ(events.take().size(), 1u) << "the status step ran once";
        // Closed after each row, so that a dialog opened by one is not still up in the next.
        hud->ShowTutorialDialog(false);
    }
}

TEST_F(LevelStatusTest, TheAchievementsScreenShowsWhatWasEarnedOrLeaves)
{
    // Event 11/3 marks the leaving of the level; counting it shows that the level is left once and
    // not on each update.
    arm(11, 3);
    scene->statusStack = {vdr::GAME_STATUS_ACHIEVES_SCREEN};
    scene->achievementsEarned = 2;
    scene->updateGame();
    EXPECT_TRUE(hud->achievementsShown);
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_ACHIEVES_SCREEN);
    // The popup is hidden by hand first, so that the check after the next update proves it was not
    // opened again.
    hud->ShowAchievementsResult(false);
    // The status is still the achievements screen. Only the count changes, from 2 to 0, and that
    // alone turns staying into leaving.
    scene->achievementsEarned = 0;
    scene->updateGame();
    EXPECT_FALSE(hud->achievementsShown);
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_EXIT);
    EXPECT_EQ(events.take().size(), 1u) << "the level is left once";
    // TO_EXIT leaves too.
    scene->statusStack = {vdr::GAME_STATUS_TO_EXIT};
    scene->updateGame();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_EXIT);
}

TEST_F(LevelStatusTest, ARestartEndsTheStepAtOnce)
{
    // A timer trigger that holds on every frame.
    scene->add("timer", 0, vdr::TRIGGER_OP_GREATER_EQUAL, 0, kel::Variable(0u));
    scene->setHandler("timer", &events);
    // The combo bar is the witness for the HUD's values: if its percentage moves, the step went on
    // to refresh them.
    auto* bar = dynamic_cast<kel::GUI::ProgressBar*>(
        vdr::FindControl(hud->menus()->getWindow("gameplay"), "combometer"));
    ASSERT_NE(bar, nullptr);
    for (GameStatus status : {vdr::GAME_STATUS_TO_RESTART, vdr::GAME_STATUS_RESTART}) {
        SCOPED_TRACE(vdr::GameController::statusName(status));
        // A normal frame first, to show that the trigger does fire and to give the bar a known
        // reading for a combo of 10.
        scene->statusStack = {vdr::GAME_STATUS_PLAY};
        scene->comboValue = 10.0f;
        step();
        ASSERT_EQ(events.take().size(), 1u);
        const uint8_t shown = bar->percent;
        // The bar must read no more than 10 here, or a refresh towards the 40 set below might go
        // unnoticed.
        ASSERT_LE(shown, 10);
        // Opened so that the restart has something to close: the popup must go although the rest
        // of the step is cut short.
        hud->ShowResultsPopup(true);
        scene->statusStack = {status};
        scene->comboValue = 40.0f;
        scene->rescuePending = false;
        profile().stock[vdr::ProfileManager::kMoney] = 0; // a stuck player, were the rescue to run
        step();
        EXPECT_TRUE(scene->isRestartPending());
        EXPECT_FALSE(hud->resultsShown);
        EXPECT_TRUE(events.take().empty()) << "no timer triggers";
        EXPECT_EQ(bar->percent, shown) << "no HUD value";
        EXPECT_FALSE(scene->rescuePending) << "no rescue";
    }
}

// TO_PAUSE is pushed over play and becomes PAUSE in place; UNPAUSE replaces the top entry and is
// popped by its step. The stack goes {PLAY}, {PLAY, TO_PAUSE}, {PLAY, PAUSE}, {PLAY, UNPAUSE} and
// back to {PLAY}.
TEST_F(LevelStatusTest, PauseCyclePushesAndPopsWithTheClocks)
{
    using Stack = std::deque<GameStatus>;
    scene->statusStack = {vdr::GAME_STATUS_PLAY};
    // Any value but zero would do: the step that turns TO_PAUSE into PAUSE has to clear it.
    scene->shopHookCount = 3;
    scene->setStatus(vdr::GAME_STATUS_TO_PAUSE);
    EXPECT_EQ(scene->statusStack, (Stack{vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_TO_PAUSE}));
    step();
    EXPECT_EQ(scene->statusStack, (Stack{vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_PAUSE}));
    EXPECT_EQ(scene->shopHookCount, 0u);
    // PAUSE is its own status, so the popup, the camera lock and the stopped clock are looked at
    // after a frame spent in it.
    step();
    EXPECT_EQ(scene->statusStack, (Stack{vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_PAUSE}));
    EXPECT_TRUE(hud->pauseShown);
    EXPECT_TRUE(scene->cameraLocked);
    EXPECT_FALSE(Clock(kel::Timer::CLOCK_GAME).running);
    const uint32_t level = Clock(kel::Timer::CLOCK_LEVEL).time;
    // Half a second of manual time passes, far more than a frame, yet the level clock must not
    // move by a millisecond.
    step(500);
    EXPECT_EQ(Clock(kel::Timer::CLOCK_LEVEL).time, level) << "the level clock stands during the pause";

    scene->setStatus(vdr::GAME_STATUS_UNPAUSE);
    EXPECT_EQ(scene->statusStack, (Stack{vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_UNPAUSE}));
    step();
    EXPECT_EQ(scene->statusStack, (Stack{vdr::GAME_STATUS_PLAY}));
    EXPECT_FALSE(hud->pauseShown);
    EXPECT_FALSE(scene->cameraLocked);
    EXPECT_TRUE(Clock(kel::Timer::CLOCK_GAME).running);
    step(100);
    EXPECT_GT(Clock(kel::Timer::CLOCK_LEVEL).time, level);
}

TEST_F(LevelStatusTest, ClosingAShopFiresItsEventsAndThoseOfASentTrip)
{
    // All four shop events are armed for every row, so an event fired for the wrong shop is
    // recorded too and fails the comparison.
    for (int32_t id = 2; id <= 5; ++id)
        arm(8, id);
    // Selling fires 8/2 and buying 8/3. A trip sent from the shop adds 8/4 or 8/5 after it, and
    // the order counts, since the records are compared as a list.
    struct Row {
        GameStatus status;
        bool sent;
        Seen events;
    } rows[] = {
        {vdr::GAME_STATUS_SHOP_SELL_CLOSE, false, {"8/2 0"}},
        {vdr::GAME_STATUS_SHOP_SELL_CLOSE, true, {"8/2 0", "8/4 0"}},
        {vdr::GAME_STATUS_SHOP_BUY_CLOSE, false, {"8/3 0"}},
        {vdr::GAME_STATUS_SHOP_BUY_CLOSE, true, {"8/3 0", "8/5 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(vdr::GameController::statusName(row.status)) + (row.sent ? " sent" : ""));
        scene->statusStack = {row.status};
        // The closing step uses this flag up. Left set, it would fire the trip's event again at
        // the next closing.
        scene->transportSent = row.sent;
        step();
        EXPECT_EQ(events.take(), row.events);
        EXPECT_FALSE(scene->transportSent);
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_TO_PLAY);
        step();
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
        EXPECT_TRUE(events.take().empty()) << "play fires no shop event";
    }
}

TEST_F(LevelStatusTest, TheStorageBonusFollowsItsEventEveryFrame)
{
    profile().setStorageLevel(1);
    // Written after the storage level, so that the bonus is worked out from this figure: 250 * 0.5
    // = 125.
    profile().storageCapacity = 250;
    scene->globalEvents["BONUS_CERBER"] = 0.5f;
    step();
    EXPECT_EQ(profile().storageBonus, 125u);
    // The second step shows that the bonus is set afresh and not added up, which would give 250.
    step();
    EXPECT_EQ(profile().storageBonus, 125u);
    // With the event gone the bonus falls to 0 on the next step; it is not kept from the last
    // frame.
    scene->globalEvents.erase("BONUS_CERBER");
    step();
    EXPECT_EQ(profile().storageBonus, 0u);
}

TEST_F(LevelStatusTest, TheFocusCircleFadesOnPauseAndComesBackOnUnpause)
{
    // The window's width, from which the circle's first size follows: 1280 * 5 = 6400.
    const float width = 1280.0f;
    scene->startFocusCircle(300.0f, 200.0f, 64.0f, 500);
    step();
    EXPECT_EQ(scene->focusState, 2);
    EXPECT_FLOAT_EQ(scene->focusSize, width * 5.0f);
    // Shrinking, then moving onto its point, then pulsing.
    for (int i = 0; i < 80 && scene->focusState != 5; ++i)
        step();
    // The loop gives up after 80 frames of 33 ms, 2640 ms in all, so a circle that never settles
    // fails here instead of hanging the test.
    ASSERT_EQ(scene->focusState, 5);
    EXPECT_FLOAT_EQ(scene->focusCentre[0], 300.0f);
    EXPECT_FLOAT_EQ(scene->focusCentre[1], 200.0f);
    EXPECT_FLOAT_EQ(scene->focusAlpha, 0.5f);
    step();
    // The pulse moves the size all the time, so only a band is checked: 64 give or take 25, from
    // 39 to 89.
    EXPECT_NEAR(scene->focusSize, 64.0f, 25.0f) << "the pulse swings around the target size";

    scene->setStatus(vdr::GAME_STATUS_TO_PAUSE);
    step(); // TO_PAUSE becomes PAUSE
    step(); // PAUSE hides the circle, whose fade starts in the same frame
    EXPECT_TRUE(scene->focusHiddenByPause);
    // The fade has its own length of 1000 ms, not the 500 ms the circle was started with.
    EXPECT_EQ(scene->focusDuration, 1000u);
    EXPECT_EQ(scene->focusState, 7);
    // Half of the 1000 ms takes the alpha from 0.5 to 0.25. The fade must go on although the pause
    // has stopped the game clock.
    step(500);
    EXPECT_NEAR(scene->focusAlpha, 0.25f, 0.02f) << "half-way through the 1000 ms fade on the real-time clock";
    // Now 1100 ms have passed, beyond the end of the fade. State 8 lasts one frame and the next
    // returns to 0.
    step(600);
    EXPECT_EQ(scene->focusState, 8);
    step();
    EXPECT_EQ(scene->focusState, 0);
    EXPECT_FLOAT_EQ(scene->focusAlpha, 0.0f);
    step();
    EXPECT_EQ(scene->focusState, 0) << "the pause does not hide it twice";

    // The circle starts over from its first size towards the point it had before the pause, so
    // that point has to survive the hiding.
    scene->setStatus(vdr::GAME_STATUS_UNPAUSE);
    step();
    EXPECT_FALSE(scene->focusHiddenByPause);
    EXPECT_EQ(scene->focusState, 2);
    EXPECT_FLOAT_EQ(scene->focusSize, width * 5.0f) << "shrinking again from five window widths";
    EXPECT_FLOAT_EQ(scene->focusTargetCentre[0], 300.0f);
    EXPECT_FLOAT_EQ(scene->focusTargetCentre[1], 200.0f);
    EXPECT_EQ(scene->focusDuration, 1000u);
}

TEST_F(LevelStatusTest, TheHammerFollowsTheMoleUnderThePointer)
{
    // Off the mole every mode drops to 0. Over it, 0 becomes 1 and 1 stays however long it lasts,
    // while 2 becomes 3 and 3 becomes 1 once 100 ms have passed: at 99 they hold, at 100 they
    // change.
    struct Row {
        int32_t mode;
        bool hover;
        uint32_t elapsed;
        int32_t after;
    } rows[] = {
        {0, false, 0, 0},  {0, true, 0, 1},   {1, false, 0, 0}, {1, true, 500, 1}, {2, false, 0, 0},
        {2, true, 99, 2},  {2, true, 100, 3}, {3, false, 0, 0}, {3, true, 99, 3},  {3, true, 100, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + (row.hover ? " over " : " off ") + std::to_string(row.elapsed));
        scene->cursorMode = row.mode;
        // The mode's start is moved back instead of the clock forward, so each row has its exact
        // age.
        scene->cursorModeTime = Clock(kel::Timer::CLOCK_GAME).time - row.elapsed;
        scene->hoverMole = row.hover;
        scene->updateHammerCursor();
        EXPECT_EQ(scene->cursorMode, row.after);
    }
}

TEST_F(LevelStatusTest, OnlyALivingMoleThatCanStillBeHitIsHovered)
{
    // The test keeps this pointer to alter the mole in place between rows and never deletes it.
    auto* mole = new vdr::Mole(vdr::Mole::kBucket);
    mole->setPickId(true, 77);
    scene->molesAndTargets.emplace_back(mole);
    // The first row is the one that counts as hovered; each later row differs from it in a single
    // condition, so a failure names the check at fault.
    struct Row {
        const char* what;
        int32_t hovered;
        uint32_t state;
        uint32_t hits;
        bool dead;
        bool expected;
    } rows[] = {
        {"a mole in play", 77, vdr::Mole::kIdling, 3, false, true},
        {"another pick id", 78, vdr::Mole::kIdling, 3, false, false},
        {"got away", 77, vdr::Mole::kEscaped, 3, false, false},
        {"no hits left", 77, vdr::Mole::kIdling, 0, false, false},
        {"dead", 77, vdr::Mole::kIdling, 3, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        scene->hoveredPickId = row.hovered;
        mole->state = row.state;
        // The hits are counted per kind, so the entry set is the one for the kind this mole was
        // made with.
        mole->hitsLeft[vdr::Mole::kBucket] = row.hits;
        // The dead row stands last because nothing in the loop brings the mole back to life.
        if (row.dead)
            mole->die();
        EXPECT_EQ(scene->isHoveringMole(), row.expected);
    }
}

// Scenes over a profile of their own in a fresh folder: the medal against the level time, the results' save, the rescue.
class LevelResultTest : public profile_test::ProfileFolder {
protected:
    void SetUp() override
    {
        ProfileFolder::SetUp();
        // DeviceManager is shared by the whole process; clearing both pointers makes these scenes
        // run without sound or drawing, whatever a test before them set.
        kel::DeviceManager::instance().soundManager = nullptr;
        kel::DeviceManager::instance().renderer = nullptr;
        pm = std::make_unique<vdr::ProfileManager>(user, profile_test::kKey);
        ASSERT_TRUE(pm->createProfile(u"Medals"));
        pm->currentLevel = 0;
        // Finishing a level writes into this record, so the tests cannot go on without it.
        ASSERT_NE(pm->getCurrentLevel(), nullptr);
        scene = std::make_unique<SceneGamePlay>(*pm);
        scene->tutorialActive = false;
        // The two events a win fires, recorded in this order by the tests below.
        for (auto [type, id] : {std::pair{11u, 2}, {16u, 0}}) {
            const std::string name = std::to_string(type) + "/" + std::to_string(id);
            scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, id, kel::Variable(0));
            scene->setHandler(name, &events);
        }
    }
    void TearDown() override
    {
        // The scene was built on a reference to the profile manager, so it must go before the
        // manager, and the manager before its folder.
        scene.reset();
        pm.reset();
        ProfileFolder::TearDown();
    }

    level_test::RearmingEvents events;
    std::unique_ptr<vdr::ProfileManager> pm;
    std::unique_ptr<SceneGamePlay> scene;
};

// Both limits have a second of grace, the last millisecond included: with gold at 60000, a time of
// 61000 is still gold and 61001 is silver; with silver at 90000, 91001 earns nothing.
TEST_F(LevelResultTest, TheMedalAllowsASecondPastItsTime)
{
    struct Row {
        uint32_t time;
        uint32_t medal;
        uint32_t flag;
    } rows[] = {
        {60000, 2, vdr::LevelRecord::FLAG_GOLD},   {61000, 2, vdr::LevelRecord::FLAG_GOLD},
        {61001, 1, vdr::LevelRecord::FLAG_SILVER}, {91000, 1, vdr::LevelRecord::FLAG_SILVER},
        {91001, 0, 0},
    };
    scene->goldTime = 60000;
    scene->silverTime = 90000;
    // The win event's second number is one more than this index, hence "11/2 5".
    scene->levelIndex = 4;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        vdr::LevelRecord* record = pm->getCurrentLevel();
        // Each row has to look like a first win, or a medal or best time from a faster row could
        // stand in for its own.
        record->flags = 0;
        record->bestTime = 0;
        scene->finished = false;
        scene->statusStack = {vdr::GAME_STATUS_PLAY};
        // A start other than zero proves that the time is a difference: for the 61000 row the
        // clock reads 66000, and 66000 - 5000 = 61000.
        scene->levelStartTime = 5000;
        Clock(kel::Timer::CLOCK_LEVEL).time = 5000 + row.time;
        // Set to a value other than zero so that the reset by finishLevel() can be seen.
        scene->finaleFade = 0.7f;
        scene->finishLevel();
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_TO_FINISH);
        EXPECT_TRUE(scene->finished);
        EXPECT_EQ(pm->lastMedal, row.medal);
        EXPECT_EQ(record->bestTime, row.time);
        EXPECT_EQ(record->flags & (vdr::LevelRecord::FLAG_GOLD | vdr::LevelRecord::FLAG_SILVER), row.flag);
        EXPECT_FLOAT_EQ(scene->finaleFade, 0.0f);
        EXPECT_EQ(events.take(), (Seen{"11/2 5", "16/0 0"}));
    }
    // Outside play a goals flag that stays set wins nothing again.
    scene->statusStack = {vdr::GAME_STATUS_RESULTS_SCREEN};
    // Cleared so that the status alone can be what stops the second win.
    scene->finished = false;
    scene->finishLevel();
    EXPECT_FALSE(scene->finished);
    EXPECT_TRUE(events.take().empty());
}

TEST_F(LevelResultTest, TheGoalsMetInPlayWinThroughTheStepAndTheResultsSaveOnce)
{
    scene->statusStack = {vdr::GAME_STATUS_PLAY};
    scene->goldTime = 60000;
    scene->silverTime = 90000;
    // Starting now makes the level time zero, well inside gold.
    scene->levelStartTime = Clock(kel::Timer::CLOCK_LEVEL).time;
    // The goals are met while in play: the next update wins the level, and the one after it moves
    // on to the results.
    pm->allGoalsDone = true;
    scene->updateGame();
    EXPECT_TRUE(scene->finished);
    EXPECT_EQ(events.take(), (Seen{"11/2 1", "16/0 0"}));
    scene->updateGame();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_RESULTS_SCREEN);
    EXPECT_TRUE(events.take().empty()) << "won once";

    const std::string path = pm->current->path;
    // Saves are detected by deleting the file and looking for it again. The path is resolved first
    // because std::remove takes a real file name, and a failed removal is reported, since an old
    // file left behind would pass for a new save.
    const auto removeFile = [&path] {
        std::string resolved;
        platform::ResolvePath(path, resolved);
        ASSERT_EQ(std::remove(resolved.c_str()), 0);
    };
    removeFile();
    scene->updateGame();
    EXPECT_TRUE(profile_test::Exists(path)) << "saved on entering the results";
    removeFile();
    // Three more frames in the same status: the save belongs to entering the results, not to
    // showing them.
    for (int i = 0; i < 3; ++i)
        scene->updateGame();
    EXPECT_FALSE(profile_test::Exists(path)) << "not saved again while the results show";
    scene->statusStack = {vdr::GAME_STATUS_ACHIEVES_SCREEN};
    // With one achievement earned the screen stays up; with none the update would leave the level
    // instead of waiting there.
    scene->achievementsEarned = 1;
    scene->updateGame();
    scene->statusStack = {vdr::GAME_STATUS_RESULTS_SCREEN};
    scene->updateGame();
    EXPECT_TRUE(profile_test::Exists(path)) << "entering the results again saves again";
}

// The first update that finds the player stuck only notes the time; help comes once 7000 ms have
// gone by on the level clock.
TEST_F(LevelResultTest, AStuckPlayerGetsWaterOrMoneySevenSecondsLater)
{
    // Well levels 1 and 2 bring 1 water and level 3 brings 2. At level 4 no water comes: a player
    // with 0 money gets 2, and one with 10 keeps 10.
    struct Row {
        uint32_t well;
        uint32_t money;
        uint32_t water;
        uint32_t moneyAfter;
    } rows[] = {{1, 10, 1, 10}, {2, 10, 1, 10}, {3, 10, 2, 10}, {4, 0, 0, 2}, {4, 10, 0, 10}};
    pm->setStorageLevel(4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.well);
        pm->wellLevel = row.well;
        pm->stock[vdr::ProfileManager::kMoney] = row.money;
        pm->stock[vdr::ProfileManager::kWater] = 0;
        pm->transportLevel[vdr::ProfileManager::kTruck] = 0;
        scene->grassCount = 0;
        scene->rescuePending = false;
        Clock(kel::Timer::CLOCK_LEVEL).time = 20000;
        scene->updateRescue();
        ASSERT_TRUE(scene->rescuePending);
        EXPECT_EQ(scene->rescueTime, 20000u);
        // One millisecond short of the wait, 26999 - 20000 = 6999: still pending and nothing
        // given.
        Clock(kel::Timer::CLOCK_LEVEL).time = 26999;
        scene->updateRescue();
        EXPECT_TRUE(scene->rescuePending);
        EXPECT_EQ(pm->getStock(vdr::ProfileManager::kWater), 0u);
        // Exactly 7000 ms after rescueTime is enough, and the pending flag drops in the same
        // update.
        Clock(kel::Timer::CLOCK_LEVEL).time = 27000;
        scene->updateRescue();
        EXPECT_FALSE(scene->rescuePending);
        EXPECT_EQ(pm->getStock(vdr::ProfileManager::kWater), row.water);
        EXPECT_EQ(pm->getMoney(), row.moneyAfter);
    }

    // Money, grass or water: not stuck.
    struct Free {
        const char* what;
        uint32_t money, grass, water;
    } free[] = {{"money", 15, 0, 0}, {"grass", 0, 1, 0}, {"water", 0, 0, 1}};
    // Each case has just one of the three, and that is enough: 15 money is not stuck, where 10 was
    // in the rows above.
    for (const Free& f : free) {
        SCOPED_TRACE(f.what);
        pm->stock[vdr::ProfileManager::kMoney] = f.money;
        pm->stock[vdr::ProfileManager::kWater] = f.water;
        scene->grassCount = static_cast<int32_t>(f.grass);
        scene->rescuePending = false;
        // One update is a fair test, since a single one was enough to set the flag for the stuck
        // player above.
        scene->updateRescue();
        EXPECT_FALSE(scene->rescuePending);
    }
}

} // namespace
