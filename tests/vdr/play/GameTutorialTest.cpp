// The tutorial runner on a real level scene, HUD and presenter: which levels run a tutorial, the step skeleton with
// a fixture script, the player closing it, the money veto, help descriptions and their timing, resize and tutorial 7's trigger.
#include "../ui/HudFixture.h"

#include "LevelSceneSupport.h"
#include "LogCapture.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/SceneGamePlay.h"
#include "profile/Achieve.h"
#include "ui/ShopUI.h"
#include "ui/UINotifications.h"
#include "world/Creature.h"
#include "world/Mole.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Owner = level_test::QuietOwner;

// A small script: step 0 locks all but buying a chicken and waits for the dialog, step 1 waits for
// "tut9_bought", step 2 ends. Its hints keep exactly one arrow "tut1_<2n+1>".
struct FixtureScript : vdr::TutorialScript {
    void runStep(vdr::GameTutorial& runner, int32_t step) override
    {
        // Recorded before the switch, so waiting frames and steps past the end are noted too. An
        // empty list therefore means that the runner did not call the script at all.
        steps.push_back(step);
        switch (step) {
        case 0:
            // The order matters: locking everything after the exception would lock the chicken
            // again.
            runner.lockAll();
            runner.setLock(vdr::LOCK_BUY_CHICKEN, false);
            // Registered in step 0, two steps before it is awaited, so the trigger exists whenever
            // the event comes. It matches the test's fire(21, 1, Variable(1)).
            runner.tutorial->add("tut9_bought", 21, vdr::TRIGGER_OP_EQUAL, 1, kel::Variable(1));
            // This step has nothing to wait for and advances the runner itself. The two waiting
            // steps leave that to the runner's helpers, which advance once their condition is met.
            ++runner.step;
            break;
        case 1:
            runner.nextOnDialogClick();
            break;
        case 2:
            runner.nextOnTrigger("tut9_bought");
            break;
        default:
            break;
        }
    }
    void hints(vdr::GameTutorial& runner, int32_t n) override
    {
        hinted.push_back(n);
        // A negative number is recorded but touches no arrow, since no step has been set up to
        // point at.
        if (n < 0)
            return;
        // Takes away the previous step's arrow before adding the new one. Calling the hints for 0,
        // 1, 2 in order thus leaves one arrow, but skipping a number would leave an old one
        // behind. Step 0 has no predecessor.
        if (n > 0)
            runner.tutorial->removeArrow(name(n - 1));
        runner.tutorial->addArrow(name(n), nullptr, 1000, 330, 150, false);
    }
    // Gives the odd numbers: 0 becomes "tut1_1", 2 becomes "tut1_5" and 8 becomes "tut1_17".
    static std::string name(int32_t n) { return "tut1_" + std::to_string(2 * n + 1); }
    std::vector<int32_t> steps, hinted;
};

// Puts a real scene on top of the HUD fixture. A test starts an attempt with begin(), runs frames
// by calling the scene's tutorial functions, and plays the player through pressNext() and wait().
class GameTutorialTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function. Without this
        // check the set-up would go on with a half-built HUD.
        ASSERT_FALSE(HasFatalFailure());
        // The profile outlives a single test, so the switches and the seen flags are put back. A
        // flag left set would keep its help trigger from being registered and change the trigger
        // counts.
        profile().tutorialOff = 0;
        profile().hintsOff = 0;
        std::memset(profile().hintShown, 0, sizeof profile().hintShown);
        scene = std::make_unique<vdr::SceneGamePlay>(&owner, vdr::kLocationPlayerFarm, profile());
        // Written directly, so the scene starts in play without a status change that also acts on
        // the clocks.
        scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
        hud = scene->getGameMenu();
        ASSERT_NE(hud, nullptr);
        hud->ShowHud(true);
    }
    void TearDown() override
    {
        // The scene goes first, while the profile and everything the base fixture set up still
        // exist. The profile fields are reset after that, so the scene cannot change them again.
        scene.reset();
        profile().currentLevel = -1;
        profile().tutorialOff = 0;
        profile().tutorialRunning = 0;
        HudFixture::TearDown();
    }
    // A new attempt at the level index with the fixture script as the given tutorial.
    FixtureScript* begin(int32_t levelIndex, int32_t tutorial = 0)
    {
        // The level has to be set before initHelpNotifications, which decides from it whether a
        // tutorial runs. With tutorial 0 no script is installed and the result is null.
        profile().currentLevel = levelIndex;
        scene->initHelpNotifications(profile());
        if (tutorial == 0)
            return nullptr;
        auto script = std::make_unique<FixtureScript>();
        // Taken before the move, since the scene owns the script afterwards. The pointer is good
        // for as long as the scene keeps that script.
        FixtureScript* raw = script.get();
        scene->setScript(tutorial, std::move(script));
        return raw;
    }
    // The presenter's control of that name, clicked as the player would.
    void pressPresenter(const char* window, const char* name)
    {
        // The HUD and the presenter share the question window's file: whichever manager holds it.
        kel::GUI::Window* w = hud->presenterMenu()->getWindow(window);
        if (!w)
            w = hud->menus()->getWindow(window);
        ASSERT_NE(w, nullptr) << window;
        kel::GUI::Control* control = vdr::FindControl(w, name);
        ASSERT_NE(control, nullptr) << name;
        kel::GUI::ControlEvent event{};
        event.code = kel::GUI::EVENT_CLICK;
        // The qualified name bypasses virtual dispatch, so CutsceneMenu's own handler receives the
        // click and not an override in a derived menu.
        static_cast<vdr::CutsceneMenu*>(hud)->CutsceneMenu::onControlEvent(control, event);
    }
    void pressNext() { pressPresenter("cutscene", "cutscene-skip"); }
    // The game clock on by ms, then the timer triggers.
    void wait(uint32_t ms)
    {
        // The order matters: the manual clock moves, the update carries the time into the game
        // clock, and the empty event then lets the timer triggers compare against it. While a
        // frozen status has stopped the game clock, waiting brings them no closer.
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        scene->fire(0, 0, kel::Variable(0));
    }
    bool registered(const char* name) { return scene->find(name) != nullptr; }

    // Declared before the scene, which keeps its address, so it is destroyed after the scene.
    Owner owner;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    // A plain pointer obtained from the scene. The fixture does not own it, and it must not be
    // used once the scene is gone.
    vdr::GameMenu* hud = nullptr;
};

TEST_F(GameTutorialTest, TheLevelIndexAndTheOptionsDecideTutorialAndHelpTriggers)
{
    // Level indexes 0 to 3 and 6 run a tutorial unless the player turned tutorials off; 4, 5, 7
    // and -1 run none.
    struct Case {
        int32_t level;
        bool tutorialsOff;
        bool active;
    } cases[] = {{0, false, true}, {1, false, true}, {2, false, true}, {3, false, true}, {4, false, false},
                 {5, false, false}, {6, false, true}, {7, false, false}, {1, true, false}, {-1, false, false}};
    for (const Case& c : cases) {
        profile().tutorialOff = c.tutorialsOff;
        // Leaves the remains of an earlier attempt for begin() to clear: triggers, a step and
        // locks. "helper" is not a help notification but shares the prefix, so it has to go too,
        // while "other" must survive.
        scene->add("tut1_left", 1, vdr::TRIGGER_OP_EQUAL, 1, kel::Variable(1));
        scene->add("helper", 1, vdr::TRIGGER_OP_EQUAL, 1, kel::Variable(1));
        scene->add("other", 1, vdr::TRIGGER_OP_EQUAL, 1, kel::Variable(1));
        scene->step = 5;
        scene->lockAll();
        begin(c.level);
        EXPECT_EQ(scene->tutorialActive, c.active) << c.level;
        EXPECT_EQ(profile().tutorialRunning != 0, c.active) << c.level;
        EXPECT_EQ(scene->step, 0);
        EXPECT_FALSE(scene->isLocked(vdr::LOCK_HIT_MOLE));
        EXPECT_FALSE(registered("tut1_left"));
        EXPECT_FALSE(registered("helper"));
        EXPECT_TRUE(registered("other"));
        EXPECT_EQ(scene->size(), 25u) << "the 24 help triggers and the other one";
        // Taken out by hand because an attempt does not remove it. The next row adds it again and
        // relies on the same total of 25.
        scene->remove("other");
    }
    profile().tutorialOff = 0;

    // A seen notification stays away; with hints off none is registered.
    profile().hintShown[11] = 1;
    begin(4);
    EXPECT_FALSE(registered("help_notification_cow_wait"));
    EXPECT_TRUE(registered("help_notification_bear"));
    // 24 help triggers less the one already seen. "other" is gone by now and does not count.
    EXPECT_EQ(scene->size(), 23u);
    profile().hintsOff = 1;
    begin(4);
    EXPECT_EQ(scene->size(), 0u);

    // Without a tutorial the step function runs no step and only clears hints.
    profile().hintsOff = 0;
    FixtureScript* script = begin(4, 1);
    scene->addArrow("x", nullptr, 1000, 330, 150, false);
    // A script is installed, but level index 4 runs no tutorial, so the call must return before it
    // reaches the script or the arrows.
    scene->tutorial1();
    EXPECT_TRUE(script->steps.empty());
    EXPECT_TRUE(script->hinted.empty());
    EXPECT_TRUE(scene->hasArrow("x")) << "the hints are not touched either";
}

TEST_F(GameTutorialTest, TheSkeletonRunsOneStepAFrameAndWaitsForTheDialogAndTheTrigger)
{
    FixtureScript* script = begin(0, 1);
    ASSERT_TRUE(scene->tutorialActive);
    // One call stands for one frame. Step 0 runs and moves the runner to step 1, then the hints
    // are asked for number 0, which is the new step less one.
    scene->tutorial1();
    EXPECT_EQ(script->steps, (std::vector<int32_t>{0}));
    EXPECT_EQ(scene->step, 1);
    EXPECT_EQ(script->hinted, (std::vector<int32_t>{0})) << "the hints of the step just set up";
    EXPECT_TRUE(scene->isLocked(vdr::LOCK_BUY_COW));
    EXPECT_FALSE(scene->isLocked(vdr::LOCK_BUY_CHICKEN));
    EXPECT_TRUE(scene->hasArrow("tut1_1"));

    // Two frames without a click: the runner calls step 1 again each time and must not advance.
    scene->tutorial1();
    scene->tutorial1();
    EXPECT_EQ(scene->step, 1) << "waiting for the dialog";
    pressNext();
    // The click alone moves nothing. The next frame notices it and goes on to step 2, whose wait
    // begins in the frame after.
    scene->tutorial1();
    EXPECT_EQ(scene->step, 2);
    scene->tutorial1();
    EXPECT_EQ(scene->step, 2) << "waiting for the trigger";
    // Fires the event that the trigger from step 0 was registered for. As with the click, the step
    // changes in the following frame.
    scene->fire(21, 1, kel::Variable(1));
    scene->tutorial1();
    EXPECT_EQ(scene->step, 3);
    EXPECT_TRUE(registered("tut9_bought")) << "the trigger stays registered";
    scene->tutorial1();
    EXPECT_EQ(scene->step, 3) << "past the script's end nothing runs";
    // The last hints were those of number 2, named "tut1_5", and they removed "tut1_3". Frames
    // past the end of the script leave that arrow standing.
    EXPECT_TRUE(scene->hasArrow("tut1_5"));
    EXPECT_FALSE(scene->hasArrow("tut1_3"));

    // Out of range locks are refused with a log line.
    testing_support::LogCapture log;
    // 30 and -1 lie just outside the valid actions 0 to 29. Both calls must be dropped without
    // touching a lock, and each must be logged.
    scene->setLock(30, true);
    scene->setLock(-1, true);
    EXPECT_FALSE(scene->isLocked(30));
    EXPECT_EQ(log.count("GameLock::setLock() Unknown action"), 2);
}

TEST_F(GameTutorialTest, ThePlayerClosingTutorial2EndsItForGood)
{
    FixtureScript* script = begin(1, 2);
    // From here to the click, state is built up that the closing has to undo: a trigger, all
    // locks, a saved status, an open dialog and an arrow. comboFrozen starts false so that its
    // change can be seen.
    scene->step = 9;
    scene->add("tut2_14", 1, vdr::TRIGGER_OP_EQUAL, 1, kel::Variable(1));
    scene->lockAll();
    scene->savedStatusValid = true;
    scene->comboFrozen = false;
    scene->showTutorialDialog(true);
    scene->showTutorialText(u"$tutorial_2_1", true);
    scene->addArrow("tut2_arrow", nullptr, 1000, 330, 150, false);
    // Confirms the question put by showTutorialDialog. As the checks below show, the tutorial2()
    // call that follows does the closing and runs no script step in that frame.
    pressPresenter("confirmation", "button-ok-confirmation");

    scene->tutorial2();
    EXPECT_TRUE(script->steps.empty()) << "the frame that ends the tutorial runs no step";
    EXPECT_FALSE(scene->tutorialActive);
    EXPECT_TRUE(profile().tutorialOff);
    EXPECT_EQ(profile().tutorialRunning, 0);
    EXPECT_FALSE(registered("tut2_14"));
    // Ending the tutorial removes the "tut" triggers but keeps the help ones, although a new
    // attempt would clear both prefixes.
    EXPECT_TRUE(registered("help_notification_bear"));
    EXPECT_FALSE(hud->IsTutorialDialogOpen());
    EXPECT_TRUE(scene->comboFrozen);
    EXPECT_EQ(scene->comboLimit, 19u);
    for (int32_t action = 0; action < 30; ++action)
        EXPECT_FALSE(scene->isLocked(action)) << action;
    EXPECT_FALSE(scene->savedStatusValid);
    EXPECT_FALSE(scene->hasArrow("tut2_arrow"));
    // The step is not reset by closing; begin() does that at the next attempt.
    EXPECT_EQ(scene->step, 9);

    // Level index 2 would normally run a tutorial. It does not here, because closing one sets
    // tutorialOff in the profile, and that lasts beyond the attempt.
    begin(2, 3);
    EXPECT_FALSE(scene->tutorialActive) << "the next tutorial level runs none";
}

TEST_F(GameTutorialTest, TheMoneyTableByStep)
{
    // Whether a change passes depends on all four numbers together. At level 0, step 11, reason 0,
    // uid 1 passes and uid 2 does not; at level 3, uid 4 passes at step 5 but no longer at step 6.
    // The rows for levels 4 and 8 are allowed.
    struct Case {
        int32_t level, step, reason, uid;
        bool allowed;
    } cases[] = {
        {0, 7, 3, 0, true},    {0, 7, 6, 0, false},   {0, 11, 0, 1, true},  {0, 11, 0, 2, false},
        {0, 3, 0, 1, false},   {0, 3, 5, 0, true},    {0, 3, 6, 0, true},   {0, 3, 1, 111, false},
        {1, 3, 1, 111, true},  {1, 3, 1, 116, false}, {1, 4, 1, 111, false}, {1, 4, 5, 0, true},
        {2, 5, 0, 2, true},    {2, 0, 4, 0, true},    {3, 5, 0, 4, true},   {3, 5, 0, 1, false},
        {3, 6, 0, 4, false},   {6, 9, 4, 0, true},    {6, 9, 5, 0, false},  {6, 2, 6, 0, true},
        {6, 2, 4, 0, false},   {4, 7, 0, 2, true},    {8, 0, 2, 206, true},
    };
    begin(0);
    for (const Case& c : cases) {
        // Changed directly, without a new begin(), so the tutorial stays active from the call
        // above while the level varies.
        profile().currentLevel = c.level;
        scene->step = c.step;
        EXPECT_EQ(scene->isMoneyChangeAllowed(c.reason, c.uid), c.allowed)
            << c.level << " step " << c.step << " reason " << c.reason << " uid " << c.uid;
    }

    // A refused change leaves the money and fires no money event.
    begin(0);
    // The step at which the table allows reason 0 for uid 1 and refuses it for uid 2, so the same
    // -100 can be tried both ways.
    scene->step = 11;
    level_test::RearmingEvents events;
    scene->add("money", 12, vdr::TRIGGER_OP_ALWAYS, 0, kel::Variable(0));
    scene->setHandler("money", &events);
    // Set in the stock directly, not through addMoney, so that no money event is fired before the
    // checks begin.
    profile().stock[vdr::ProfileManager::kMoney] = 500;
    EXPECT_FALSE(profile().addMoney(-100, 0, 2)) << "a cow at the chicken step";
    EXPECT_EQ(profile().getMoney(), 500u);
    EXPECT_TRUE(events.take().empty());
    EXPECT_TRUE(profile().addMoney(-100, 0, 1));
    EXPECT_EQ(profile().getMoney(), 400u);
    EXPECT_EQ(events.take().size(), 1u);
    // Lifts the veto without changing the step or the level, so the very change refused above now
    // goes through.
    scene->tutorialActive = false;
    EXPECT_TRUE(profile().addMoney(-100, 0, 2)) << "no veto without a tutorial";
}

TEST_F(GameTutorialTest, HelpDescriptionsComeOneAtATimeWithTheirArrows)
{
    begin(4);
    // Puts a creature on the field for the description's arrow to point at. Without a matching
    // object the description is shown with no arrow.
    scene->creatures.emplace_back(new vdr::Creature(2));

    // The first cow queues description 1 2000 ms later; the second cow nothing.
    scene->fire(1, 2, kel::Variable(1));
    EXPECT_TRUE(registered("help_notification_cow"));
    // One millisecond short of the delay. The second cow arrives at this point, and the
    // description still comes 1 ms later, at 2000 ms after the first, so the later cow does not
    // restart the wait.
    wait(1999);
    EXPECT_TRUE(scene->descriptionQueue.empty());
    EXPECT_FALSE(profile().hintShown[11]) << "the flag waits for the delayed trigger";
    scene->fire(1, 2, kel::Variable(2));
    wait(1);
    EXPECT_EQ(scene->descriptionQueue, (std::deque<int32_t>{1}));
    EXPECT_TRUE(profile().hintShown[11]);
    scene->fire(1, 2, kel::Variable(3));
    // Longer than the whole delay, so a third cow that started a new wait would have queued the
    // description a second time.
    wait(3000);
    EXPECT_EQ(scene->descriptionQueue.size(), 1u);

    // Called once a frame: it opens the next queued description or, with one showing, waits for a
    // click and then closes it.
    scene->showNextDescription();
    EXPECT_TRUE(scene->descriptionShowing);
    EXPECT_EQ(scene->currentDescription, 1);
    EXPECT_TRUE(hud->tutorialDialogOpen);
    EXPECT_EQ(hud->storedText, u"$description_1");
    // This status freezes the game, so the delays of other help triggers do not run on while the
    // player reads.
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_TUTORIAL_DIALOG);
    ASSERT_TRUE(scene->hasArrow("description_1"));
    EXPECT_EQ(hud->FindNotification("description_1")->entity, scene->creatures.front().get());

    // The shown one closes on its next control (the game clock stood still while it showed).
    scene->showNextDescription();
    EXPECT_EQ(scene->currentDescription, 1) << "no press yet";
    EXPECT_TRUE(scene->descriptionShowing);
    pressNext();
    scene->showNextDescription();
    EXPECT_FALSE(scene->descriptionShowing);
    EXPECT_FALSE(scene->hasArrow("description_1"));
    EXPECT_FALSE(hud->IsTutorialDialogOpen());
    // Closing returns to play, which the timed checks below need for their delays to run.
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);

    // A beginner mole only marks its flag; a mature one queues description 5 after 500 ms.
    scene->fire(2, 9, kel::Variable(1));
    EXPECT_TRUE(profile().hintShown[16]);
    EXPECT_TRUE(scene->descriptionQueue.empty());
    scene->fire(2, 10, kel::Variable(1));
    // 499 ms leave the queue empty and one more completes the 500, which pins the delay exactly.
    wait(499);
    EXPECT_TRUE(scene->descriptionQueue.empty());
    wait(1);
    EXPECT_EQ(scene->descriptionQueue, (std::deque<int32_t>{5}));
    auto* m = new vdr::Mole(vdr::Mole::kBucket);
    // Placed before the description opens, so that the arrow can take its anchor from here; the
    // test expects the same x of 120.
    m->position = {120.0f, 30.0f, 0.0f};
    scene->molesAndTargets.emplace_back(m);
    scene->showNextDescription();
    EXPECT_EQ(scene->currentDescription, 5);
    ASSERT_TRUE(scene->hasArrow("description_5"));
    EXPECT_FLOAT_EQ(hud->FindNotification("description_5")->anchor[0], 120.0f);
    // Closes description 5, so the next part starts with nothing showing.
    pressNext();
    scene->showNextDescription();

    // Two in one frame queue both; "help_notification_replace" only at the level numbered 8.
    scene->fire(1, 116, kel::Variable(1));
    scene->fire(1, 121, kel::Variable(1));
    scene->fire(11, 0, kel::Variable(7));
    // The value 7 added nothing to the queue. Only the later event with 8 appends 43, behind the
    // two already waiting.
    EXPECT_EQ(scene->descriptionQueue, (std::deque<int32_t>{7, 8}));
    scene->fire(11, 0, kel::Variable(8));
    EXPECT_EQ(scene->descriptionQueue, (std::deque<int32_t>{7, 8, 43}));
    EXPECT_TRUE(profile().hintShown[34]);
    scene->showNextDescription();
    EXPECT_EQ(scene->currentDescription, 7);
    EXPECT_FALSE(scene->hasArrow("description_7")) << "no dryer on the field";
    pressNext();
    // Two frames follow the click, leaving one to close description 7 and one to open description
    // 8.
    scene->showNextDescription();
    scene->showNextDescription();
    EXPECT_EQ(scene->currentDescription, 8);

    // Seen notifications are not registered again in a later attempt.
    begin(5);
    // The flags set during level index 4 are kept in the profile and carry over to this attempt.
    // No sheep was reported, so its trigger comes back.
    EXPECT_FALSE(registered("help_notification_cow_wait"));
    EXPECT_FALSE(registered("help_notification_mole_low"));
    EXPECT_TRUE(registered("help_notification_sheep_wait"));
}

TEST_F(GameTutorialTest, AResizeRebuildsTheArrowsOfTheStepsTaken)
{
    FixtureScript* script = begin(0, 1);
    // Pretends that nine steps were taken, numbered 0 to 8, without running them.
    scene->step = 9;
    scene->addArrow("stale", nullptr, 1000, 330, 150, false);
    script->hinted.clear();
    scene->reapplySteps(1);
    // The hints are replayed for each of those steps in order, ending at step less one. Each
    // removes its predecessor's arrow, so only that of number 8, "tut1_17", is left, and the stale
    // arrow is cleared as well.
    EXPECT_EQ(script->hinted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(hud->notifications.size(), 1u);
    EXPECT_EQ(hud->notifications.front()->name, "tut1_17");

    scene->reapplySteps(5);
    EXPECT_TRUE(hud->notifications.empty()) << "no such tutorial: only cleared";
    scene->addArrow("kept", nullptr, 1000, 330, 150, false);
    // With no tutorial running the call returns before clearing, unlike the unknown number above,
    // which still empties the list.
    scene->tutorialActive = false;
    scene->reapplySteps(1);
    EXPECT_TRUE(scene->hasArrow("kept")) << "nothing without a running tutorial";
}

TEST_F(GameTutorialTest, Tutorial7sCloseButtonTriggerIsReArmedWithItsTwoArrows)
{
    begin(6);
    // Unlocked before the shop is shown and refreshed, so that the refresh can offer item 308. The
    // test needs that entry as a control to click.
    profile().unlocked[308] = 1;
    hud->ShowShop(2);
    ASSERT_NE(hud->shopHandler, nullptr);
    hud->shopHandler->Refresh();
    scene->add("tut7_close_arrow", 7, vdr::TRIGGER_OP_EQUAL, 0, kel::Variable("shop_window-close"));
    // The scene handles its own trigger here, so the reaction under test is the scene's and not a
    // test stub's.
    scene->setHandler("tut7_close_arrow", scene.get());
    scene->add("tut7_sugar_arrow", 7, vdr::TRIGGER_OP_EQUAL, 0, kel::Variable("item_308"));
    scene->setHandler("tut7_sugar_arrow", scene.get());
    kel::GUI::Window* shop = hud->menus()->getWindow("shop");
    ASSERT_NE(shop, nullptr);
    kel::GUI::Control* close = vdr::FindControl(shop, "shop_window-close");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(vdr::FindControl(shop, "item_308"), nullptr) << "sugar on offer";

    // With no plane order the player still has to pick sugar, so the close button must bring up
    // the arrow at the sugar entry.
    profile().orders[vdr::ProfileManager::kPlane].clear();
    scene->onControlEvent(close, kel::GUI::EVENT_CLICK);
    // Kept and read again after the second click. This relies on the trigger being re-armed in
    // place; removing and adding it would leave the pointer dangling.
    vdr::TriggerRecord* record = scene->find("tut7_close_arrow");
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->fired) << "re-armed";
    EXPECT_TRUE(scene->hasArrow("tut2_arrow35x")) << "the sugar entry";

    // Once sugar is in the order the same click must lead on to the send button, and the two
    // arrows must not stand together.
    profile().orders[vdr::ProfileManager::kPlane].push_back({308, 1, 1});
    scene->onControlEvent(close, kel::GUI::EVENT_CLICK);
    EXPECT_TRUE(scene->hasArrow("tut2_arrow36x")) << "the send button";
    EXPECT_FALSE(scene->hasArrow("tut2_arrow35x"));
    EXPECT_FALSE(record->fired);

    // Emptying the order again shows that the choice is made afresh at each click and does not
    // depend on how far the player had come.
    profile().orders[vdr::ProfileManager::kPlane].clear();
    scene->onControlEvent(close, kel::GUI::EVENT_CLICK);
    EXPECT_TRUE(scene->hasArrow("tut2_arrow35x"));
    scene->onControlEvent(vdr::FindControl(shop, "item_308"), kel::GUI::EVENT_CLICK);
    EXPECT_FALSE(scene->hasArrow("tut2_arrow35x")) << "the sugar trigger takes it away";
}

TEST(GameTutorialAchievements, NoAchievementTriggerBeginsWithTutOrHelp)
{
    // The runner removes every "tut" and "help" trigger at each attempt: no achievement may be named so.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    // The profile is shared by the whole test program, so the flags are cleared to give the
    // achievements the same starting state whatever ran before.
    std::memset(profile.achievementFlags, 0, sizeof profile.achievementFlags);
    for (uint32_t level : {0u, 80u, 89u}) {
        // A fresh set for each level, so the count holds the achievement triggers alone.
        vdr::GameTriggers triggers;
        vdr::Achieve achieve(triggers, profile);
        achieve.init(level);
        const size_t registered = triggers.size();
        // Guards the comparison below: with nothing registered, removing the prefixes would change
        // nothing and the test would pass without having checked a name.
        EXPECT_GT(registered, 0u);
        triggers.removeByPrefix("tut");
        triggers.removeByPrefix("help");
        EXPECT_EQ(triggers.size(), registered) << "level index " << level;
    }
}

} // namespace
