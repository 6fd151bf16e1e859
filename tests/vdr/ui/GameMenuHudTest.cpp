// The HUD by status over its real layouts: the medal target's edges, drawing and pointer routing, the tutorial
// dialogue's close, the control arrow, the events table and the options popup over the pause.
#include "HudFixture.h"

#include "gui/Button.h"
#include "gui/CheckBox.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Window.h"
#include "resource/ContentManager.h"
#include "ui/HelpAnimals.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using hud_test::HudFixture;
using vdr::GameStatus;

// Drives a single HUD through the fixture's menu, level controller, profile and recording
// callback, and checks what it shows and where input goes. A typical test puts a status on the
// controller's stack and values in the profile, then draws a frame, moves the pointer or hands an
// event straight to the handler. The outcome is read from the resulting status, the events the
// callback logged and the state of the controls. Table-driven tests reuse the same HUD for all
// their rows, so a row has to reset whatever an earlier one may have changed.
class GameMenuHudTest : public HudFixture {
protected:
    // The middle of a control of the HUD's gameplay window, in screen pixels.
    void centreOf(const char* name, int32_t& x, int32_t& y)
    {
        // The search covers the gameplay window alone. A failed assertion here leaves this helper
        // but not the calling test, which then goes on with the coordinates it passed in; that is
        // why callers start them at 0.
        kel::GUI::Control* control = vdr::FindControl(menu->menus()->getWindow("gameplay"), name);
        ASSERT_NE(control, nullptr) << name;
        kel::Rect r;
        control->GetAbsoluteRect(r);
        x = static_cast<int32_t>((r.left + r.right) / 2);
        y = static_cast<int32_t>((r.top + r.bottom) / 2);
    }
    static std::u16string textOf(kel::GUI::Control* control)
    {
        auto* label = dynamic_cast<kel::GUI::Label*>(control);
        return label && label->text ? std::u16string(label->text) : std::u16string(u"<none>");
    }
};

TEST_F(GameMenuHudTest, TheMedalTargetShowsTheBestMedalStillReachableUpToItsEdge)
{
    // Both limits are exclusive: 59999 ms still earns gold and 60000 ms is already silver. The
    // caption shows the limit of the medal, not the time left, so 120000 reads 02:00 at either end
    // of the silver span, and past it the caption is empty.
    controller.goldTime = 60000;
    controller.silverTime = 120000;
    struct Case {
        uint32_t elapsed;
        int32_t medal;
        const char* texture;
        const char16_t* text;
    } cases[] = {
        {59999, 0, "store/textures/ui/timer_gold", u"01:00"},
        {60000, 1, "store/textures/ui/timer_silver", u"02:00"},
        {119999, 1, "store/textures/ui/timer_silver", u"02:00"},
        {120000, 2, "store/textures/ui/timer_plain", u""},
    };
    auto* timer = dynamic_cast<kel::GUI::Image*>(find("timer"));
    ASSERT_NE(timer, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // The clock is set to an absolute time, level start plus the row's elapsed time, because
        // the edge rows differ by a single millisecond and must be hit exactly.
        kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time = controller.levelStartTime + c.elapsed;
        menu->onDraw();
        EXPECT_EQ(menu->timerMedal, c.medal);
        // Compares loaded textures rather than names, so it relies on the content manager
        // returning the same texture when a name is asked for again.
        EXPECT_EQ(timer->texture, kel::ContentManager::instance().LoadTexture2D(c.texture, false));
        EXPECT_EQ(textOf(find("timer-prize")), c.text);
    }
}

// Where a pointer press on the pause button goes in each status, and whether the HUD took it.
TEST_F(GameMenuHudTest, PointerEventsGoToTheScreenOfTheStatus)
{
    int32_t x = 0, y = 0;
    centreOf("button-pause", x, y);
    struct Case {
        GameStatus status;
        bool hudMenusSeeIt;
    } cases[] = {
        {vdr::GAME_STATUS_PLAY, true},
        {vdr::GAME_STATUS_HELP_ANIMALS, false},
        {vdr::GAME_STATUS_HELP_ACHIEVE, false},
        {vdr::GAME_STATUS_COLLECTIONS_SCREEN, false},
        {vdr::GAME_STATUS_TUTORIAL_DIALOG, false},
        // The presenter shows nothing there, so it passes the press on.
        {vdr::GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // The last entry is the current status. In the first row the stack is therefore PLAY over
        // PLAY.
        controller.statusStack = {vdr::GAME_STATUS_PLAY, c.status};
        // Without this the press logged for an earlier row would be counted again in this one.
        callback.events.clear();
        bool moved = menu->onPointerMove(x, y);
        bool pressed = menu->onPointerDown(x, y, 1);
        // The press is reported as taken in all rows, even where the button gets nothing, so the
        // return value cannot tell which screen took it. The count of logged press events below
        // does that.
        EXPECT_TRUE(pressed);
        const std::vector<int32_t> codes = callback.codesOf("button-pause");
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kel::GUI::EVENT_PRESS), c.hudMenusSeeIt ? 1 : 0);
        // Press and release on the same button make a click, and in play that click asks for the
        // pause. The other rows still send the release, so no button is left held down for the
        // next row, but its result is not checked.
        if (c.status == vdr::GAME_STATUS_PLAY) {
            EXPECT_TRUE(moved);
            EXPECT_TRUE(menu->onPointerUp(x, y, 1));
            EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_TO_PAUSE);
        } else {
            menu->onPointerUp(x, y, 1);
        }
        // Takes the pointer off the button so that the next row has to move onto it again.
        menu->onPointerMove(0, 0);
    }
    // A release that finds the encyclopedia closed returns to the pause in the same event.
    controller.statusStack = {vdr::GAME_STATUS_PAUSE, vdr::GAME_STATUS_HELP_ANIMALS};
    // Setting the status by hand does not open the encyclopedia, which gives exactly the mismatch
    // the release has to resolve: the status names a screen that is not shown.
    ASSERT_FALSE(menu->helpAnimals->IsShown());
    EXPECT_TRUE(menu->onPointerUp(x, y, 1));
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_PAUSE);
}

// The HUD's own menus draw (and run the per-frame step) in every status but the encyclopedia's and the list's.
TEST_F(GameMenuHudTest, TheHudsOwnFrameStepsAsideForTheEncyclopediaAndTheAchievementsList)
{
    struct Case {
        GameStatus status;
        bool hudDraws;
    } cases[] = {{vdr::GAME_STATUS_PLAY, true},
                 {vdr::GAME_STATUS_HELP_ANIMALS, false},
                 {vdr::GAME_STATUS_HELP_ACHIEVE, false},
                 {vdr::GAME_STATUS_COLLECTIONS_SCREEN, true},
                 {vdr::GAME_STATUS_TUTORIAL_DIALOG, true},
                 {vdr::GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ, true}};
    // The amount rises by one per row so that a frame step which ran always leaves a new text. The
    // first row shows 101; the next two set 102 and 103 but the label stays at 101; the fourth
    // then shows 104.
    uint32_t money = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        controller.statusStack = {vdr::GAME_STATUS_PAUSE, c.status};
        // Must be read before the draw, since it is the expected text for the rows where the HUD
        // stands aside.
        const std::u16string before = textOf(find("money"));
        profile().displayedMoney = ++money;
        draw(16);
        const std::u16string expected = c.hudDraws ? kel::StringToWString(std::to_string(money)) : before;
        EXPECT_EQ(textOf(find("money")), expected);
    }
}

TEST_F(GameMenuHudTest, ClosingTheTutorialDialogueReturnsToPlayButLeavesThePauseAndTheOptionsAlone)
{
    struct Case {
        GameStatus whenClosed;
        GameStatus after;
    } cases[] = {{vdr::GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ, vdr::GAME_STATUS_PLAY},
                 {vdr::GAME_STATUS_PAUSE, vdr::GAME_STATUS_PAUSE},
                 {vdr::GAME_STATUS_OPTIONS, vdr::GAME_STATUS_OPTIONS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.whenClosed));
        controller.statusStack = {vdr::GAME_STATUS_PLAY};
        menu->ShowTutorialDialog(true);
        menu->ShowTutorialText(u"$tutorial_text", false);
        ASSERT_EQ(controller.getStatus(), vdr::GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ);
        // Replaces the top status while the dialogue is still open, as if the pause or the options
        // had come up over it. Closing may go back to PLAY only when the dialogue's own status is
        // still on top.
        controller.statusStack.back() = c.whenClosed;
        menu->ShowTutorialDialog(false);
        EXPECT_EQ(controller.getStatus(), c.after);
        // The status remembered at opening is PLAY in all three rows, also in those where closing
        // does not restore it.
        EXPECT_EQ(menu->savedDialogStatus, vdr::GAME_STATUS_PLAY);
    }
}

TEST_F(GameMenuHudTest, ATutorialTextThatLeavesABuyButtonToThePlayerStandsAboveTheButtons)
{
    callback.tutorial = true;
    // Holds locks 0 to 63, which include number 5, the one on the chicken's button that is
    // released and taken again below.
    for (int32_t lock = 0; lock < 64; ++lock)
        callback.locks.insert(lock);
    menu->ShowTutorialDialog(true);
    menu->ShowTutorialText(u"$tutorial_1_5", false);
    // Sixty draws of 33, 1980 in total, give any opening motion time to end before the usual place
    // is measured.
    for (int i = 0; i < 60; ++i)
        draw(33);
    kel::GUI::Control* popup = vdr::FindControl(menu->presenterMenu()->getWindow("cutscene"), "cutscene-windows");
    kel::GUI::Control* chicken = find("buy-chicken");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(chicken, nullptr);
    kel::Rect usual, buy, lifted, back;
    popup->GetAbsoluteRect(usual);
    chicken->GetAbsoluteRect(buy);
    // Screen y grows downwards, so this says the text reaches below the button's top edge. Without
    // that overlap the later check that the text stands above the button would prove nothing.
    ASSERT_GT(usual.bottom, buy.top) << "with every button locked the text keeps its usual place, over the buttons";

    // The step leaves the chicken's button to the player: the text stands above it, wholly on the screen.
    callback.locks.erase(5);
    // A single short frame is enough: the place follows the locks at once rather than over several
    // frames.
    draw(16);
    popup->GetAbsoluteRect(lifted);
    EXPECT_LE(lifted.bottom, buy.top);
    EXPECT_GE(lifted.top, 0.0f);
    EXPECT_NEAR(lifted.bottom - lifted.top, usual.bottom - usual.top, 1.0f) << "moved, not shrunk";
    // A click in the button's middle is the button's, not the text's.
    menu->onPointerMove(static_cast<int32_t>((buy.left + buy.right) / 2), static_cast<int32_t>((buy.top + buy.bottom) / 2));
    // The move went in through the HUD, so this also shows that the presenter's idea of the
    // pointer is current when it reports nothing under it.
    EXPECT_FALSE(menu->presenterMenu()->IsPointerOverGui());

    // The next step locks it again: the text goes back.
    callback.locks.insert(5);
    draw(16);
    popup->GetAbsoluteRect(back);
    EXPECT_NEAR(back.top, usual.top, 1.0f);
    menu->ShowTutorialDialog(false);
}

TEST_F(GameMenuHudTest, TheControlArrowIsAddedOncePerNameForFiveSeconds)
{
    kel::GUI::Control* coin = find("coin");
    ASSERT_NE(coin, nullptr);
    menu->AddControlArrow(0, "no-money", u"$no_money", coin, 0);
    menu->AddControlArrow(0, "no-money", u"$no_money", coin, 0);
    ASSERT_EQ(menu->notifications.size(), 1u);
    EXPECT_EQ(menu->notifications.front()->duration, 5000u);
    // The text and the control are the same as before while the name and the last argument differ,
    // so an arrow already on a control does not keep another one out.
    menu->AddControlArrow(0, "other", u"$no_money", coin, 1);
    EXPECT_EQ(menu->notifications.size(), 2u);
}

TEST_F(GameMenuHudTest, TransportPathStateZeroIsOnlyRecorded)
{
    kel::GUI::Control* path = find("transport-path");
    ASSERT_NE(path, nullptr);
    menu->SetTransportPathState(0);
    EXPECT_EQ(menu->transportPathState, 0);
    EXPECT_FALSE(path->visible);
    // One long frame checks that no later step shows the path or changes the recorded state.
    draw(2000);
    EXPECT_FALSE(path->visible);
    EXPECT_EQ(menu->transportPathState, 0);
}

// Each event straight into the handler: what the level hears, and what the HUD then does.
TEST_F(GameMenuHudTest, EveryEventReachesTheLevelFirstOutsideTheFreezingDialogue)
{
    struct Row {
        const char* name;
        int32_t code;
        GameStatus status;
        bool dialogue;      // the tutorial dialogue open
        bool skipQuestion;  // the presenter's skip question up
        int32_t lock;       // a lock held, or -1
        // When true, the callback's log must hold exactly this one event; when false, it must be
        // empty.
        bool levelHears;
        // Expected straight after the handler returns, with no frame drawn in between.
        GameStatus after;
        uint32_t moneyAfter;
    } rows[] = {
        // A control the HUD ignores, and one a lock refuses: the level still hears the click.
        {"timer", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_PLAY, false, false, -1, true, vdr::GAME_STATUS_PLAY, 100},
        {"panel-goals", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_PLAY, false, false, 0, true, vdr::GAME_STATUS_PLAY, 100},
        {"panel-goals", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_PLAY, false, false, -1, true,
         vdr::GAME_STATUS_GOALS_SCREEN_CONTINUE, 100},
        {"button-pause", kel::GUI::EVENT_PRESS, vdr::GAME_STATUS_PLAY, false, false, -1, true, vdr::GAME_STATUS_PLAY, 100},
        {"button-pause", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_PLAY, false, false, -1, true, vdr::GAME_STATUS_TO_PAUSE,
         100},
        {"cheats-money", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_PLAY, false, false, -1, true, vdr::GAME_STATUS_PLAY, 1000},
        {"button-ok-confirmation", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_PLAY, false, false, -1, true,
         vdr::GAME_STATUS_PLAY, 100},
        // The freezing dialogue keeps every event to the presenter; the other one shares them unless it asks.
        {"button-pause", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_TUTORIAL_DIALOG, true, false, -1, false,
         vdr::GAME_STATUS_TUTORIAL_DIALOG, 100},
        {"button-pause", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ, true, false, -1, true,
         vdr::GAME_STATUS_TO_PAUSE, 100},
        {"button-pause", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ, true, true, -1, false,
         vdr::GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ, 100},
        // Closed dialogue: status 38 alone does not stop the HUD.
        {"button-pause", kel::GUI::EVENT_CLICK, vdr::GAME_STATUS_TUTORIAL_DIALOG, false, false, -1, true,
         vdr::GAME_STATUS_TO_PAUSE, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " code " + std::to_string(row.code) + " status " +
                     std::to_string(row.status) + (row.dialogue ? " dialogue" : "") + (row.skipQuestion ? " ask" : ""));
        controller.statusStack = {vdr::GAME_STATUS_PLAY, row.status};
        // Both flags are written directly instead of opening the dialogue, which allows
        // combinations such as the last row, where the freezing status stands without an open
        // dialogue.
        menu->tutorialDialogOpen = row.dialogue;
        menu->confirmationShown = row.skipQuestion;
        callback.events.clear();
        callback.locks.clear();
        if (row.lock >= 0)
            callback.locks.insert(row.lock);
        // The money cheat leaves 1000 behind, so the rows after it would fail their check for 100
        // without this reset.
        profile().stock[vdr::ProfileManager::kMoney] = 100;
        // A bare button with nothing but a name is enough, because the handler goes by the
        // control's name. Even "timer", an image in the real layout, is passed as a button here.
        kel::GUI::Button control(row.name, nullptr);
        kel::GUI::ControlEvent event;
        event.code = row.code;
        menu->onControlEvent(&control, event);
        const std::string heard = std::string(row.name) + ":" + std::to_string(row.code);
        // Comparing the whole log, not just searching it, also catches an event that is passed on
        // twice.
        EXPECT_EQ(callback.events, row.levelHears ? std::vector<std::string>{heard} : std::vector<std::string>{});
        EXPECT_EQ(controller.getStatus(), row.after);
        EXPECT_EQ(profile().getMoney(), row.moneyAfter);
    }
    // The flags were set by hand, so they are put back by hand before the fixture takes the HUD
    // down.
    menu->tutorialDialogOpen = false;
    menu->confirmationShown = false;
}

TEST_F(GameMenuHudTest, TheComboPointsCheatRaisesTheFactorAndShowsItOnItsButton)
{
    // Starting from 2, the two clicks must bring the factor to 4, and the caption prints it
    // without decimals.
    profile().comboFactor = 2.0f;
    menu->ToggleCheatsPanel();
    draw(20);
    ASSERT_TRUE(click("cheats-combopoints"));
    ASSERT_TRUE(click("cheats-combopoints"));
    EXPECT_EQ(profile().comboFactor, 4.0f);
    auto* button = dynamic_cast<kel::GUI::Button*>(find("cheats-combopoints"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->caption.text, nullptr);
    EXPECT_EQ(std::u16string(button->caption.text), u"Cpoints: 4");
}

// Text colours on screen: the money counter's skin describes cream, so its brightest pixels carry more red than
// blue; the combo meter's reached marks take the meter's own colour word 0xFF00F2FF, read in memory order as red
// 0xFF, green 0xF2 and blue 0x00: yellow, while the marks not reached stay a faded white.
TEST_F(GameMenuHudTest, TheMoneyCaptionShowsItsSkinsColourAndTheReachedComboMarksShowYellow)
{
    profile().stock[vdr::ProfileManager::kMoney] = 888;
    profile().displayedMoney = 888;
    menu->SetCombometerValue(45);
    menu->ShowHud(true);
    for (int i = 0; i < 3; ++i) {
        // Fills the frame with opaque black first, so any brightness read back comes from the HUD,
        // and faded white blends to a grey with equal channels.
        flat2D(0xff000000);
        draw(33);
    }
    renderer_test::Image image = readBack();
    // The brightest pixel of a screen rectangle.
    auto brightest = [&](float left, float top, float right, float bottom) {
        uint32_t best = 0;
        // Starting below zero lets even a black pixel, whose sum is 0, become the first best. A
        // rectangle with no pixels on the screen returns 0.
        int bestSum = -1;
        // The rectangle is cut to the 1280 by 720 image, so no pixel outside it is asked for.
        for (int y = std::max(0, static_cast<int>(top)); y < std::min(static_cast<int>(bottom), 720); ++y)
            for (int x = std::max(0, static_cast<int>(left)); x < std::min(static_cast<int>(right), 1280); ++x) {
                const uint32_t p = image.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
                // Alpha is left out of the sum. The full yellow of a reached mark, 0xFF, 0xF2 and
                // 0x00, gives 255 + 242 + 0 = 497.
                const int sum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
                if (sum > bestSum) {
                    bestSum = sum;
                    best = p;
                }
            }
        return best;
    };
    auto red = [](uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
    auto green = [](uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); };
    auto blue = [](uint32_t p) { return static_cast<int>(p & 0xFF); };

    kel::Rect money;
    find("money")->GetAbsoluteRect(money);
    const uint32_t cream = brightest(money.left, money.top, money.right, money.bottom);
    EXPECT_GT(red(cream), 200) << std::hex << cream;
    // The margin rules out plain white, whose red and blue are equal.
    EXPECT_GT(red(cream), blue(cream) + 32) << std::hex << cream;

    // The marks' labels stand left of the meter, the five of them from the top (500) down (20); at 45 the two
    // lowest are reached.
    kel::Rect meter;
    find("combometer")->GetAbsoluteRect(meter);
    const float h = meter.bottom - meter.top;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const float t = static_cast<float>(k) / 5.0f;
        // The bands start a fifth of the height apart and are 0.11 high, so they do not overlap:
        // for k = 3 the band runs from 0.56 to 0.67 of the meter, for k = 4 from 0.76 to 0.87.
        const float top = meter.top + (t - 0.04f) * h;
        // The strip ends 2 pixels short of the meter, which keeps the meter's own bright pixels
        // out of the search.
        const uint32_t p = brightest(meter.left - 80.0f, top, meter.left - 2.0f, top + 0.11f * h);
        if (k >= 3) {
            EXPECT_GT(red(p), 200) << std::hex << p;
            EXPECT_GT(green(p), 190) << std::hex << p;
            EXPECT_LT(blue(p), 80) << std::hex << p;
        } else {
            // Black would also have equal red and blue, so this first makes sure that a label was
            // drawn at all.
            EXPECT_GT(blue(p), 64) << std::hex << p;
            EXPECT_LT(std::abs(red(p) - blue(p)), 24) << std::hex << p;
        }
    }
}

TEST_F(GameMenuHudTest, BoardHoverTakesLockEighteenForTheUidsFrom110To114)
{
    // The number after the last underscore is the uid. 110 and 111 are refused by lock 18, while
    // 115 and 116 lie past the range: lock 18 leaves them their hint, and 116 is refused by lock
    // 17 instead.
    struct Case {
        const char* name;
        int32_t heldLock;
        bool hint;
    } cases[] = {{"board_update_3_111", 18, false}, {"board_update_3_111", 17, true},
                 {"board_update_3_116", 17, false}, {"board_update_3_116", 18, true},
                 {"board_replace_2_110", 18, false}, {"board_replace_2_115", 18, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " lock " + std::to_string(c.heldLock));
        // Clears a hint left pending by the row before, which would otherwise make a refused hover
        // look accepted.
        menu->HideBoardHint();
        // Exactly one lock is held, so a refused hint can only be due to that number.
        callback.locks = {c.heldLock};
        kel::GUI::Button control(c.name, nullptr);
        kel::GUI::ControlEvent event;
        event.code = kel::GUI::EVENT_ENTER;
        menu->onControlEvent(&control, event);
        EXPECT_EQ(menu->boardHintPending, c.hint);
    }
}

TEST_F(GameMenuHudTest, APressOnOneButtonReleasedOnAnotherDoesNothing)
{
    profile().unlocked[1] = 1;
    profile().prices[1] = 50;
    // With the item unlocked and 500 in hand against a price of 50, neither a lock nor a lack of
    // money explains why no purchase reaches the controller.
    profile().stock[vdr::ProfileManager::kMoney] = 500;
    menu->UpdateBuyButtons();
    draw(20);
    int32_t bx = 0, by = 0, px = 0, py = 0;
    centreOf("buy-chicken", bx, by);
    centreOf("button-pause", px, py);
    menu->onPointerMove(bx, by);
    menu->onPointerDown(bx, by, 1);
    menu->onPointerMove(px, py);
    menu->onPointerUp(px, py, 1);
    // Shows that the pointer really landed on the buy button; otherwise the absence of clicks
    // below would be empty proof.
    EXPECT_TRUE(callback.codesOf("buy-chicken").size() >= 1u);
    for (const char* name : {"buy-chicken", "button-pause"}) {
        const std::vector<int32_t> codes = callback.codesOf(name);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kel::GUI::EVENT_CLICK), 0) << name;
    }
    EXPECT_TRUE(controller.calls.empty());
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_PLAY);
}

TEST_F(GameMenuHudTest, TheOptionsOpenOverThePauseOnceAndCloseBackToIt)
{
    profile().currentLevel = 1;
    profile().tutorialOff = 1;
    controller.statusStack = {vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_PAUSE};
    menu->ShowPause(true);
    draw(20);
    // Replaces the pause on the stack instead of standing on top of it. The PAUSE expected after
    // closing therefore cannot come from dropping the top entry, which would uncover PLAY.
    controller.statusStack.back() = vdr::GAME_STATUS_OPTIONS;
    menu->ShowOptions(true);
    draw(20);
    kel::GUI::MenuManager* menus = menu->menus();
    ASSERT_EQ(menus->getCurrentMenu(), menus->getWindow("options"));
    EXPECT_EQ(menu->GetOptionsControl("popup-options"), vdr::FindControl(menus->getWindow("options"), "popup-options"));
    EXPECT_TRUE(menu->GetOptionsControl("popup-options")->visible);
    EXPECT_FALSE(find("options-button-credits")->visible) << "no credits in a level";
    EXPECT_TRUE(find("options-checkbox-tutorial")->visible) << "the level offers the tutorial";
    // The profile stores the opposite sense: tutorialOff was 1 at opening, so the remembered state
    // is false.
    EXPECT_FALSE(menu->tutorialWasOn);
    // Only the first call of an opening acts: the tutorial switched on meanwhile is not the state at opening.
    profile().tutorialOff = 0;
    // Had this second call recorded the state again, cancelling would take the switched-on
    // tutorial for the original and leave tutorialOff at 0.
    menu->ShowOptions(true);
    EXPECT_FALSE(menu->tutorialWasOn);

    // Cancelling undoes the change and returns to the pause.
    ASSERT_TRUE(click("popup-options-close"));
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_PAUSE);
    EXPECT_EQ(profile().tutorialOff, 1);
    EXPECT_FALSE(menu->optionsShown);
    // The window is checked after a frame, whereas the status has already changed with the click.
    draw(20);
    EXPECT_EQ(menus->getCurrentMenu(), menus->getWindow("pause"));
    EXPECT_TRUE(find("popup-pause")->visible);

    // Switching the tutorial on in a tutorial level and accepting offers the restart with it.
    struct Case {
        int32_t level;
        uint8_t offBefore;
        GameStatus after;
    } cases[] = {{1, 1, vdr::GAME_STATUS_CONFIRM_TUTORIAL_RESTART}, {4, 1, vdr::GAME_STATUS_PAUSE},
                 {1, 0, vdr::GAME_STATUS_PAUSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level * 10 + c.offBefore);
        profile().currentLevel = c.level;
        profile().tutorialOff = c.offBefore;
        controller.statusStack = {vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_OPTIONS};
        menu->ShowOptions(true);
        draw(20);
        if (c.offBefore) {
            ASSERT_TRUE(click("options-checkbox-tutorial"));
        }
        // Holds before accepting: the checkbox writes to the profile at once, and that is why
        // cancelling has something to undo while accepting just keeps the value.
        ASSERT_EQ(profile().tutorialOff, 0);
        ASSERT_TRUE(click("options-button-accept"));
        EXPECT_EQ(controller.getStatus(), c.after);
        EXPECT_EQ(profile().tutorialOff, 0) << "accepted";
        draw(20);
    }
}

} // namespace
