// The in-level HUD over its real layouts: clicks by name to statuses and purchases, board names, disabled
// presses, buy buttons by money and locks, the transport path, the money counter and the tutorial dialogue.
#include "HudFixture.h"
#include "LogCapture.h"

#include "gui/Button.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Window.h"
#include "ui/Collections.h"
#include "ui/Hint.h"

namespace {

using hud_test::HudFixture;
using vdr::GameStatus;

// Adds nothing to the fixture but its own suite name. The tests act on the menu and read the
// result from two recorders: the controller lists the purchases and notices asked of it and holds
// the status stack, while the callback lists the events it saw and holds the locks.
class GameMenuTest : public HudFixture {};

// The HUD finds its controls by name, so a name changed in a layout breaks it at run time and not
// at compile time. This test turns such a change into a failure that prints the name.
TEST_F(GameMenuTest, TheLayoutsHoldEveryControlTheHudNames)
{
    for (const char* name : {"hud", "money", "coin", "timer", "timer-prize", "timer-elapsed", "panel-goals", "combometer",
                             "transport_icon_left", "transport_icon_right", "transport-path", "buy-chicken", "buy-cow",
                             "buy-dog", "buy-pig", "buy-cat", "buy-sheep", "button-pause", "cheats", "popup-goals",
                             "popup-results", "achievements-result-popup", "goals-button-continue", "goals-button-ok",
                             "popup-goals-close", "results-button-restart", "results-button-ok",
                             "achievements-popup-close"})
        EXPECT_NE(vdr::FindControl(menu->menus()->getWindow("gameplay"), name), nullptr) << name;
    for (const char* name : {"shop_window", "shop_window-close", "button_shop_buy", "shop_list_sell", "shop_list_buy",
                             "button_products", "button_animals", "transport_list", "transport_space", "total_price"})
        EXPECT_NE(vdr::FindControl(menu->menus()->getWindow("shop"), name), nullptr) << name;
    EXPECT_NE(vdr::FindControl(menu->menus()->getWindow("pause"), "popup-pause"), nullptr);
    EXPECT_NE(vdr::FindControl(menu->menus()->getWindow("confirmation"), "button-ok-confirmation"), nullptr);
}

// Each click row: the control, the status before, the status after (or the call it makes).
TEST_F(GameMenuTest, ClicksReachTheLevelFirstThenSetTheirStatus)
{
    // The rows differ in how the button comes on screen: the pause button is always there, the
    // others need their popup opened first, and the goals popup offers different buttons at the
    // level's start and during play.
    struct Row {
        const char* name;
        const char* popup; // shown first ("popup-goals" at the level's start, "popup-goals-play" during play), or null
        GameStatus after;
    } rows[] = {
        {"button-pause", nullptr, vdr::GAME_STATUS_TO_PAUSE},
        {"goals-button-continue", "popup-goals-play", vdr::GAME_STATUS_TO_PLAY},
        {"popup-goals-close", "popup-goals", vdr::GAME_STATUS_CONFIRM_GOALS_EXIT},
        {"results-button-ok", "popup-results", vdr::GAME_STATUS_ACHIEVES_SCREEN},
        {"results-button-restart", "popup-results", vdr::GAME_STATUS_RESTART},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a stack of one entry and an empty event list, so neither a status
        // nor an event of the previous row can satisfy the checks.
        controller.statusStack = {vdr::GAME_STATUS_PLAY};
        controller.setStatus(vdr::GAME_STATUS_PLAY);
        callback.events.clear();
        if (row.popup) {
            // Compared as std::string because == on two char pointers would compare addresses.
            if (std::string(row.popup) == "popup-goals")
                menu->ShowGoalsPopup(1);
            else if (std::string(row.popup) == "popup-goals-play")
                menu->ShowGoalsPopup(2);
            else
                menu->ShowResultsPopup(true);
        }
        draw(20);
        EXPECT_TRUE(click(row.name));
        // A popup that closes on the click also reports the pointer leaving.
        std::vector<int32_t> codes = callback.codesOf(row.name);
        // Keeps the first three codes and drops a later LEAVE. A shorter list is padded with zeros
        // and then does not match the expected enter, press, click.
        codes.resize(3);
        EXPECT_EQ(codes, (std::vector<int32_t>{kel::GUI::EVENT_ENTER, kel::GUI::EVENT_PRESS, kel::GUI::EVENT_CLICK}));
        EXPECT_EQ(controller.getStatus(), row.after);
        // Hides both popups whichever was open and moves the pointer away, so the next row's click
        // again begins with an ENTER.
        menu->ShowGoalsPopup(0);
        menu->ShowResultsPopup(false);
        menu->onPointerMove(0, 0);
    }
}

// Restart replaces the top of the stack in place: {PLAY, RESULTS_SCREEN} becomes {PLAY, RESTART},
// and the entry below stays. The start time 1234 is a marker that would change if the click also
// ran the handling that goes with a new status.
TEST_F(GameMenuTest, TheResultsRestartOverwritesTheTopWithoutTheStatusHandling)
{
    controller.statusStack = {vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_RESULTS_SCREEN};
    controller.levelStartTime = 1234;
    menu->ShowResultsPopup(true);
    draw(20);
    ASSERT_TRUE(click("results-button-restart"));
    EXPECT_EQ(controller.statusStack, (std::deque<GameStatus>{vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_RESTART}));
    EXPECT_EQ(controller.levelStartTime, 1234u) << "no level start recorded by the click itself";
}

TEST_F(GameMenuTest, AchievementsCloseLeavesTheLevelAndGoalsOkOpensTheCollections)
{
    menu->ShowAchievementsResult(true);
    draw(20);
    ASSERT_TRUE(click("achievements-popup-close"));
    // Closing the achievements is reported through the callback as an exit from the level, counted
    // here, and not read from the status.
    EXPECT_EQ(callback.exits, 1);
    // Closed by hand before the goals popup opens, so that it cannot lie over the button clicked
    // next.
    menu->ShowAchievementsResult(false);
    menu->ShowGoalsPopup(1);
    draw(20);
    EXPECT_FALSE(find("goals-button-continue")->visible) << "the level's start offers ok, not continue";
    ASSERT_TRUE(click("goals-button-ok"));
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_COLLECTIONS_SCREEN_OPEN);
    // The ok button closes the popup by itself; mode 0 shows that no separate call is needed.
    EXPECT_EQ(menu->goalsPopupMode, 0);
}

// Two separate conditions guard a purchase: money decides whether the button is enabled, and the
// unlock flag decides whether a click on an enabled button buys. A third, the callback's lock,
// disables the button and silences it as well.
TEST_F(GameMenuTest, BuyButtonsFollowMoneyAndLocksAndBuyOnlyUnlockedAnimals)
{
    // Uid 1 is the chicken, unlocked at 50, and uid 2 the cow, locked at 80. With 50 in money the
    // chicken is just affordable and the cow is not.
    profile().unlocked[1] = 1;
    profile().unlocked[2] = 0;
    profile().prices[1] = 50;
    profile().prices[2] = 80;
    profile().stock[vdr::ProfileManager::kMoney] = 50;
    menu->UpdateBuyButtons();
    draw(20);
    kel::GUI::Control* chicken = find("buy-chicken");
    kel::GUI::Control* cow = find("buy-cow");
    ASSERT_TRUE(chicken && cow);
    EXPECT_TRUE(chicken->enabled) << "money equal to the price";
    EXPECT_FALSE(cow->enabled);
    EXPECT_TRUE(cow->soundEnabled) << "short of money: disabled, still sounding";

    ASSERT_TRUE(click("buy-chicken"));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"buyAnimal 1"}));

    // Enabled but not unlocked: nothing.
    profile().stock[vdr::ProfileManager::kMoney] = 500;
    // The frame itself refreshes the buttons from the money, so UpdateBuyButtons is not called
    // again after the change to 500.
    draw(20);
    ASSERT_TRUE(cow->enabled);
    click("buy-cow");
    EXPECT_EQ(controller.calls.size(), 1u);

    // A press on the disabled button reports the shortage; under a lock the button is silent too.
    profile().stock[vdr::ProfileManager::kMoney] = 10;
    draw(20);
    click("buy-cow");
    // With 10 in money the cow is disabled, but the press still reaches the handler, which reports
    // the shortage in place of a purchase.
    EXPECT_EQ(controller.calls.back(), "notifyNoMoney");
    // At 10 the chicken, priced 50, would be disabled even without the lock; the silenced sound is
    // what tells the lock from a lack of money.
    callback.locks.insert(5);
    draw(20);
    EXPECT_FALSE(chicken->enabled);
    EXPECT_FALSE(chicken->soundEnabled);
}

// The handler reads what to build from the control's name: in "building_set_3_116_accept" the two
// numbers become buyBuilding 3 116. The names therefore act as data, and changing their form would
// break the purchase.
TEST_F(GameMenuTest, BoardNamesCarryTheirNumbersAndLocks)
{
    using kel::GUI::ControlEvent;
    // 3 and 116 end up in the names; 500 is the price kept on the board, used further down when a
    // disabled board is released.
    kel::GUI::Window* board = menu->BuildBoard(3, 116, 0, 0, 0, 1, 500, false);
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->name, "board_update_3_116");
    for (const char* name : {"building_set_3_116_confirm", "building_set_3_116_accept", "building_set_3_116_cancel"})
        EXPECT_NE(board->getControl(name), nullptr) << name;

    // Hands the event straight to the menu's handler, without pointer or hit test, so codes such
    // as DISABLED_RELEASE can be sent at will. A failed ASSERT leaves the lambda, not the test.
    auto event = [this](const char* name, int32_t code) {
        kel::GUI::Control* control = menu->hudControl(name);
        ASSERT_NE(control, nullptr) << name;
        ControlEvent e;
        e.code = code;
        menu->onControlEvent(control, e);
    };
    // Confirm, then accept, buys the building on its plot.
    event("building_set_3_116_confirm", kel::GUI::EVENT_CLICK);
    // A pending id other than 0 marks the board that waits for accept or cancel; the timeout below
    // sets it back to 0.
    EXPECT_NE(menu->pendingBoardId, 0u);
    EXPECT_TRUE(menu->hudControl("building_set_3_116_accept")->visible);
    event("building_set_3_116_accept", kel::GUI::EVENT_CLICK);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"buyBuilding 3 116"}));

    // Lock 17 holds 116 (116 - 1 = 115); 111 would take lock 18.
    callback.locks = {17};
    event("building_set_3_116_accept", kel::GUI::EVENT_CLICK);
    // Still the one purchase from before: under lock 17 the accept is ignored. The lock also keeps
    // the hover from starting a hint, while lock 18 does not concern this plot.
    EXPECT_EQ(controller.calls.size(), 1u);
    event("board_update_3_116", kel::GUI::EVENT_ENTER);
    EXPECT_FALSE(menu->boardHintPending);
    callback.locks = {18};
    event("board_update_3_116", kel::GUI::EVENT_ENTER);
    EXPECT_TRUE(menu->boardHintPending);
    // 999 ms is one short of the delay and the next millisecond completes it, which pins the limit
    // at exactly 1000. The 4999 and 1 further down do the same for the confirm.
    draw(999);
    EXPECT_FALSE(menu->boardHint->visible);
    draw(1);
    EXPECT_TRUE(menu->boardHint->visible) << "the hover hint after 1000 ms";
    event("board_update_3_116", kel::GUI::EVENT_LEAVE);
    EXPECT_FALSE(menu->boardHint->visible);

    // A confirm left without accept or cancel for 5000 ms offers confirm again.
    callback.locks.clear();
    event("building_set_3_116_confirm", kel::GUI::EVENT_CLICK);
    draw(4999);
    EXPECT_TRUE(menu->hudControl("building_set_3_116_accept")->visible);
    draw(1);
    EXPECT_FALSE(menu->hudControl("building_set_3_116_accept")->visible);
    EXPECT_EQ(menu->pendingBoardId, 0u);

    // The disabled board compares the price stored on it with the money.
    profile().stock[vdr::ProfileManager::kMoney] = 499;
    event("board_update_3_116", kel::GUI::EVENT_DISABLED_RELEASE);
    EXPECT_EQ(controller.calls.back(), "notifyNoMoney");
    controller.calls.clear();
    profile().stock[vdr::ProfileManager::kMoney] = 500;
    event("board_update_3_116", kel::GUI::EVENT_DISABLED_RELEASE);
    EXPECT_TRUE(controller.calls.empty());

    // A name without its two numbers is logged and dropped.
    testing_support::LogCapture log;
    kel::GUI::Control* broken = menu->hudControl("building_set_3_116_cancel");
    // "x" stands where the first number belongs, while the ending is still a valid confirm, so
    // parsing is what has to reject it. The event is sent directly because the lambda would look
    // the control up by its old name.
    broken->set_name("building_set_x_5_confirm");
    ControlEvent click;
    click.code = kel::GUI::EVENT_CLICK;
    menu->onControlEvent(broken, click);
    EXPECT_EQ(log.count("Building set arguments can not be parsed."), 1);
    EXPECT_TRUE(controller.calls.empty());

    // Removes the boards from the HUD as well as from the menu's own list, so the board and
    // control pointers taken above must not be used after this.
    menu->ClearBoards();
    EXPECT_EQ(menu->hudControl("board_update_3_116"), nullptr);
    EXPECT_TRUE(menu->boards.empty());
}

// Both cheats have a limit: a clock's speed stops at 0, and a count of collection pieces stops at
// 255.
TEST_F(GameMenuTest, TheCheatPanelSlowsTheClocksToAStopAndFillsCollectionsWithoutWrapping)
{
    menu->ToggleCheatsPanel();
    draw(20);
    ASSERT_TRUE(find("cheats")->visible);
    kel::Timer& timer = kel::Timer::instance();
    // From a speed of 1.0, steps of 0.5 reach 0 after two clicks, so the third has to leave it
    // there. One click up then gives 0.5; had the speed gone on to -0.5, it would give 0.
    ASSERT_TRUE(click("cheats-speeddown"));
    ASSERT_TRUE(click("cheats-speeddown"));
    ASSERT_TRUE(click("cheats-speeddown"));
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_GAME].speed, 0.0f) << "no clock runs backwards";
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_LEVEL].speed, 0.0f);
    // The interface clock is left out of the cheat and keeps its speed while the game and level
    // clocks stand still.
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_INTERFACE].speed, 1.0f);
    ASSERT_TRUE(click("cheats-speedup"));
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_GAME].speed, 0.5f);

    // One value at the limit and one below it: 255 stays, where one more would wrap a byte to 0,
    // and 3 becomes 4.
    profile().collectionPieces[1] = 255;
    profile().collectionPieces[2] = 3;
    ASSERT_TRUE(click("cheats-collections"));
    EXPECT_EQ(profile().collectionPieces[1], 255);
    EXPECT_EQ(profile().collectionPieces[2], 4);
    menu->ToggleCheatsPanel();
    EXPECT_FALSE(find("cheats")->visible);
}

// CloseCollectionsIfIdle can be called at any moment: while the slots are open it changes nothing,
// and once they are closed it moves the status on to APPLY.
TEST_F(GameMenuTest, TheCollectionsSlotsStayUntilClosedAndThenApply)
{
    controller.statusStack = {vdr::GAME_STATUS_COLLECTIONS_SCREEN};
    menu->ShowCollectionsSlots(true);
    menu->CloseCollectionsIfIdle();
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_COLLECTIONS_SCREEN);
    EXPECT_EQ(menu->collections->state, vdr::COLLECTIONS_SLOTS);
    menu->collections->ShowSlots(false);
    menu->CloseCollectionsIfIdle();
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_COLLECTIONS_SCREEN_APPLY);
}

// The second argument of ShowTutorialText is the freeze. With it, a click on a HUD button is
// dropped before even the callback hears of it; without it, the callback is told and the button
// does its work although the dialogue is still open.
TEST_F(GameMenuTest, InTheFreezingDialogueOnlyThePresenterSeesClicks)
{
    menu->ShowTutorialText(u"$tutorial_text", true);
    menu->ShowTutorialDialog(true);
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_TUTORIAL_DIALOG);
    EXPECT_TRUE(menu->IsTutorialDialogOpen());
    kel::GUI::ControlEvent e;
    e.code = kel::GUI::EVENT_CLICK;
    menu->onControlEvent(menu->hudControl("button-pause") ? menu->hudControl("button-pause")
                                                           : vdr::FindControl(menu->menus()->getWindow("gameplay"),
                                                                              "button-pause"),
                         e);
    EXPECT_TRUE(callback.events.empty());
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_TUTORIAL_DIALOG);

    // Without the freeze the click also pauses.
    menu->ShowTutorialText(u"$tutorial_text", false);
    menu->onControlEvent(vdr::FindControl(menu->menus()->getWindow("gameplay"), "button-pause"), e);
    EXPECT_EQ(callback.events, (std::vector<std::string>{"button-pause:1"}));
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_TO_PAUSE);
}

// The presenter leaves two results for the level to collect, a finished text and a confirmed skip.
// Each Take call returns its flag and clears it, so a second call gives false and one click cannot
// be handled twice.
TEST_F(GameMenuTest, ThePresenterReportsAFinishedTextAndAConfirmedSkipOnce)
{
    menu->ShowTutorialText(u"$tutorial_text", true);
    menu->ShowTutorialDialog(true);
    menu->HideCloseButton(true);
    // The popup grows for 38 frame times of 1/30 s before its text and buttons take clicks.
    draw(20);
    // 38 frames of 1/30 s are about 1267 ms, so 1300 ms lets the popup finish growing; clicks sent
    // earlier would find no active button.
    draw(1300);
    kel::GUI::MenuManager* presenter = menu->presenterMenu();
    // Clicks the centre of a control through the menu's own pointer functions, so the routing to
    // the presenter is tested too. The control is searched in the presenter's current menu at each
    // call, because the skip question replaces the dialogue there.
    auto presenterClick = [&](const char* name) {
        kel::GUI::Control* control = vdr::FindControl(presenter->getCurrentMenu(), name);
        ASSERT_NE(control, nullptr) << name;
        kel::Rect r;
        control->GetAbsoluteRect(r);
        int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
        menu->onPointerMove(x, y);
        EXPECT_TRUE(menu->onPointerDown(x, y, 1)) << "status 38: the presenter takes the pointer";
        menu->onPointerUp(x, y, 1);
    };
    EXPECT_FALSE(vdr::FindControl(presenter->getCurrentMenu(), "cutscene-windows-close")->visible);
    presenterClick("cutscene-next");
    EXPECT_TRUE(menu->TakeTutorialClosed());
    EXPECT_FALSE(menu->TakeTutorialClosed()) << "once";
    menu->ShowTutorialDialog(false);
    EXPECT_FALSE(menu->IsTutorialDialogOpen());

    // A second round with the close button available. Closing does not skip at once: it opens a
    // question inside the presenter, and its ok button sets the skipped flag.
    menu->ShowTutorialText(u"$tutorial_text", true);
    menu->ShowTutorialDialog(true);
    menu->HideCloseButton(false);
    draw(20);
    draw(1300);
    presenterClick("cutscene-windows-close");
    EXPECT_TRUE(menu->confirmationShown);
    // A frame for the question that has just opened, before its button is clicked.
    draw(20);
    presenterClick("button-ok-confirmation");
    EXPECT_TRUE(menu->TakeSkipped());
    EXPECT_FALSE(menu->TakeSkipped());
}

// States of the path: 1 fades in and ends at 0, -1 fades out and ends at -2, and -2 set directly
// hides it without a fade.
TEST_F(GameMenuTest, TheTransportPathFadesAndTheMoneyCounterFollowsTheCoin)
{
    kel::GUI::Control* path = find("transport-path");
    ASSERT_NE(path, nullptr);
    EXPECT_FALSE(path->visible) << "hidden after loading";
    menu->SetTransportPathState(1);
    EXPECT_TRUE(path->visible);
    // Half of the 1000 ms fade gives an opacity near 0.5. The next 600 ms bring the total to 1100,
    // past the end, so the state has settled at 0.
    draw(500);
    EXPECT_NEAR(path->get_opacity(), 0.5f, 0.02f);
    draw(600);
    EXPECT_EQ(menu->transportPathState, 0);
    menu->SetTransportPathState(-1);
    draw(1000);
    EXPECT_EQ(menu->transportPathState, -2);
    menu->SetTransportPathState(1);
    menu->SetTransportPathState(-2);
    EXPECT_FALSE(path->visible) << "-2 hides at once";

    menu->PlaceMoneyCounter(0.3f);
    EXPECT_FLOAT_EQ(find("coin")->get_x(), 0.3f);
    // The amount begins at the coin's right edge, so moving the coin moves both and they stay side
    // by side.
    EXPECT_FLOAT_EQ(find("money")->get_x(), 0.3f + find("coin")->get_width());

    menu->SetTransportIcons(3);
    auto* left = dynamic_cast<kel::GUI::Image*>(find("transport_icon_left"));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(left->texture, nullptr);
}

// The target moves from gold (60000 ms) to silver (120000 ms) to none, as timerMedal 1 and 2 show.
// A medal time that has just been reached already counts as passed.
TEST_F(GameMenuTest, TheLevelClockAndTheMedalTargetShowInTheHud)
{
    controller.goldTime = 60000;
    controller.silverTime = 120000;
    kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time = 60000;
    draw();
    EXPECT_EQ(menu->timerMedal, 1) << "elapsed equal to the gold time shows the silver target";
    // 3599900 ms is 3599 whole seconds, shown as 59:59; the remaining 900 ms are cut off, not
    // rounded up.
    kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time = 3599900;
    draw();
    auto* elapsed = dynamic_cast<kel::GUI::Label*>(find("timer-elapsed"));
    ASSERT_NE(elapsed, nullptr);
    EXPECT_EQ(std::u16string(elapsed->text), u"59:59");
    kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time = 3600900;
    draw();
    // From an hour on, the HUD shows hours and minutes, so 3600900 ms reads 01:00, where the
    // results popup would write 01:00:00.
    EXPECT_EQ(std::u16string(elapsed->text), u"01:00");
    EXPECT_EQ(menu->timerMedal, 2);
}

// Three times govern the hint: 1000 ms of rest before it is due, 3000 ms hidden after a click, and
// 5000 ms on screen before it times out. The waits of 3001 and 5001 ms step just past the last
// two.
TEST_F(GameMenuTest, ThePointerHintRestsThenTimesOutAndAClickHidesItForThreeSeconds)
{
    menu->ArmPointerHint();
    draw(999);
    EXPECT_FALSE(menu->IsPointerHintDue());
    draw(1);
    ASSERT_TRUE(menu->IsPointerHintDue());
    menu->ShowPointerHint(0, 0);
    menu->pointerHint->Show(true);
    menu->OnPointerHintClick();
    EXPECT_FALSE(menu->pointerHint->visible);
    draw(3001);
    EXPECT_TRUE(menu->pointerHint->visible) << "back 3000 ms after the click";
    draw(5001);
    EXPECT_FALSE(menu->pointerHint->visible);
    // A timed-out hint is remembered apart from one hidden by a click: it does not come back with
    // time, just with a pointer movement.
    EXPECT_TRUE(menu->pointerHintTimedOut);
    // A sub-epsilon jitter is no movement; a real one ends the time-out.
    menu->SetPointerPosition(1e-8f, 0);
    // Movement is judged in the frame and not in SetPointerPosition, so each position needs a draw
    // before the flag is read.
    draw(1);
    EXPECT_TRUE(menu->pointerHintTimedOut);
    menu->SetPointerPosition(2, 0);
    draw(1);
    EXPECT_FALSE(menu->pointerHintTimedOut);
}

} // namespace
