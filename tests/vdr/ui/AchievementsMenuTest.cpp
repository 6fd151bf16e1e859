// The player-farm screen: sub-screens through the hub's operations, exit, pointer rules, place hints, the level question.
#include "PresenterFixture.h"

#include "play/GameController.h"
#include "ui/AchievementsMenu.h"
#include "ui/Collections.h"
#include "ui/Customization.h"
#include "ui/GameMenu.h"
#include "ui/HelpAchieve.h"
#include "ui/HelpAnimals.h"
#include "ui/Hint.h"

#include <functional>
#include <memory>
#include <string>

namespace {

using vdr::AchievementsMenu;

// Each test calls make() itself and then steps the screen with frame(). The screen is built on a
// scene owned by the fixture, so a test can read the scene's status stack directly to see what the
// screen asked for.
class AchievementsMenuTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be tested here before the rest of the setup runs.
        if (HasFatalFailure())
            return;
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.hintsOff = 0;
        // Hints are switched on but each one counts as already shown. A test that watches a flag
        // being set must clear it first, as the loading test at the end does.
        std::fill(std::begin(profile.hintShown), std::end(profile.hintShown), 1);
        scene.statusStack = {vdr::GAME_STATUS_PLAY};
    }
    void TearDown() override
    {
        // The screen goes before the base fixture is torn down, so it is never destroyed after the
        // things it was built on.
        menu.reset();
        PresenterFixture::TearDown();
    }
    // Runs the screen's start-up in order: construct, load, activate. No frame is drawn yet, so
    // tests that depend on an update call frame() afterwards.
    void make()
    {
        menu = std::make_unique<AchievementsMenu>(&scene);
        menu->load();
        menu->onActivate();
    }
    // One step of 33 ms followed by a draw. Changes such as the exit button hiding or a closed
    // sub-screen being noticed are checked only after this call.
    void frame()
    {
        tick(33);
        menu->onDraw();
    }
    // The expectation is not fatal: a missing control is recorded as a failure and null is still
    // returned, so callers have to cope with null.
    kel::GUI::Control* farmControl(const char* name) const
    {
        kel::GUI::Control* c = vdr::FindControl(menu->menus()->getWindow("player-farm"), name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A missing button reads as not visible, but farmControl has already recorded the failure, so
    // a check for a hidden button cannot pass unnoticed that way.
    bool exitVisible() const { return farmControl("exit") && farmControl("exit")->visible; }
    // Hands the event straight to the handler without any pointer position. On a null control the
    // assertion leaves only this helper, and the calling test goes on.
    static void click(kel::GUI::MenuHandler& handler, kel::GUI::Control* c)
    {
        ASSERT_NE(c, nullptr);
        handler.onControlEvent(c, Click());
    }
    std::u16string hintText() const { return menu->hint() ? TextOf(menu->hint()->label1) : u""; }

    // Declared before the menu, which keeps its address: members are destroyed in reverse order,
    // so the scene outlives the menu.
    vdr::GameController scene;
    std::unique_ptr<AchievementsMenu> menu;
};

// Each sub-screen: its Show operation on the hub, its own open test and its own way of closing itself.
struct SubScreen {
    const char* name;
    uint32_t code;
    void (AchievementsMenu::*show)(bool);
    // Asks the sub-screen's own object rather than the menu's subScreen code, so the tests can
    // compare the two.
    std::function<bool(AchievementsMenu&)> isOpen;
    std::function<void(AchievementsMenu&)> closeItself;
};

// A free function because the table below lies outside the fixture and cannot use farmControl. It
// too returns null after recording the failure.
kel::GUI::Control* In(kel::GUI::MenuManager* menus, const char* window, const char* name)
{
    kel::GUI::Control* c = vdr::FindControl(menus->getWindow(window), name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

kel::GUI::ControlEvent ClickEvent()
{
    kel::GUI::ControlEvent e;
    e.code = kel::GUI::EVENT_CLICK;
    return e;
}

// Collections and exchange share one object and differ only in its state value. The encyclopedia
// is closed by a direct call, the other four by a click on their close button.
const SubScreen kSubScreens[] = {
    {"achievements", vdr::FARM_SUB_ACHIEVEMENTS, &AchievementsMenu::ShowHelpAchieve,
     [](AchievementsMenu& m) { return m.helpAchieve()->open; },
     [](AchievementsMenu& m) {
         m.helpAchieve()->onControlEvent(In(m.helpAchieve()->menus(), "help-achieve", "achieve_ok"), ClickEvent());
     }},
    {"collections", vdr::FARM_SUB_COLLECTIONS, &AchievementsMenu::ShowCollections,
     [](AchievementsMenu& m) { return m.collections()->state == vdr::COLLECTIONS_LIST_VIEW; },
     [](AchievementsMenu& m) {
         m.collections()->onControlEvent(In(m.collections()->menus(), "collections-list", "collections-list-close"),
                                         ClickEvent());
     }},
    {"exchange", vdr::FARM_SUB_EXCHANGE, &AchievementsMenu::ShowExchange,
     [](AchievementsMenu& m) { return m.collections()->state == vdr::COLLECTIONS_EXCHANGE; },
     [](AchievementsMenu& m) {
         m.collections()->onControlEvent(
             In(m.collections()->menus(), "collections-exchange", "collections-exchange-close"), ClickEvent());
     }},
    {"encyclopedia", vdr::FARM_SUB_ENCYCLOPEDIA, &AchievementsMenu::ShowHelpAnimals,
     [](AchievementsMenu& m) { return m.helpAnimals()->IsShown(); },
     [](AchievementsMenu& m) { m.helpAnimals()->Show(false); }},
    {"customization", vdr::FARM_SUB_CUSTOMIZATION, &AchievementsMenu::ShowCustomization,
     [](AchievementsMenu& m) { return m.customization()->open; },
     [](AchievementsMenu& m) {
         m.customization()->onControlEvent(
             In(m.customization()->menus(), "customization", "popup-player-customization-close"), ClickEvent());
     }},
};

TEST_F(AchievementsMenuTest, EachSubScreenOpensAndClosesThroughTheHubAndTakesThePointerWhileOpen)
{
    make();
    frame();
    EXPECT_TRUE(exitVisible());
    EXPECT_TRUE(menu->CloseSubScreen()) << "none open: the hub leaves the farm";
    EXPECT_FALSE(menu->onPointerMove(640, 400)) << "the bare farm leaves the pointer to the hub";
    for (const SubScreen& sub : kSubScreens) {
        SCOPED_TRACE(sub.name);
        (menu.get()->*sub.show)(true);
        EXPECT_TRUE(sub.isOpen(*menu));
        // The code is set by the Show call itself, while subScreenOpen and the exit button are
        // checked only after a frame.
        EXPECT_EQ(menu->subScreen, sub.code);
        frame();
        EXPECT_TRUE(menu->subScreenOpen);
        EXPECT_FALSE(exitVisible()) << "hidden from the first update after opening";
        EXPECT_TRUE(menu->onPointerMove(640, 400));
        EXPECT_TRUE(menu->onPointerMove(2, 2)) << "taken anywhere while open";
        // False means the call was used up by closing the sub-screen. Repeated below with nothing
        // open, it returns true.
        EXPECT_FALSE(menu->CloseSubScreen());
        EXPECT_FALSE(sub.isOpen(*menu));
        EXPECT_EQ(menu->subScreen, vdr::FARM_SUB_NONE);
        frame();
        EXPECT_TRUE(exitVisible());
        EXPECT_TRUE(menu->CloseSubScreen());
        EXPECT_FALSE(menu->onPointerMove(640, 400));
    }
}

TEST_F(AchievementsMenuTest, ASubScreenThatClosesItselfIsNoticedAtTheNextUpdate)
{
    make();
    for (const SubScreen& sub : kSubScreens) {
        SCOPED_TRACE(sub.name);
        (menu.get()->*sub.show)(true);
        frame();
        ASSERT_FALSE(exitVisible());
        // This goes past the menu's own CloseSubScreen, so the menu has to find out by itself
        // during the next frame.
        sub.closeItself(*menu);
        EXPECT_FALSE(sub.isOpen(*menu));
        frame();
        EXPECT_EQ(menu->subScreen, vdr::FARM_SUB_NONE);
        EXPECT_FALSE(menu->subScreenOpen);
        EXPECT_TRUE(exitVisible()) << "back from the first update after it closed";
        EXPECT_TRUE(menu->CloseSubScreen());
    }
}

TEST_F(AchievementsMenuTest, PlaceHintsNameThePlaceAndTheHousesStaysOverTheCostumes)
{
    make();
    ASSERT_NE(menu->hint(), nullptr);
    EXPECT_FALSE(menu->hint()->visible);
    // Place numbers index the table directly. Entry 0 is null because place 0 hides the hint, and
    // the loop starts at 1.
    const char16_t* const keys[] = {nullptr,
                                    u"$player_farm_hints_achievements",
                                    u"$player_farm_hints_shop",
                                    u"$player_farm_hints_house",
                                    u"$player_farm_hints_barn",
                                    u"$player_farm_hints_yard"};
    for (uint32_t place = 1; place <= 5; ++place) {
        SCOPED_TRACE(place);
        menu->ShowPlaceHint(place, 300, 200);
        EXPECT_EQ(menu->hintPlace, place);
        EXPECT_TRUE(menu->hint()->visible);
        EXPECT_EQ(hintText(), Localised(keys[place]));
        // If the lookup merely handed back the key, the comparison above would still pass; this
        // one would not.
        EXPECT_NE(hintText(), keys[place]);
    }
    menu->ShowPlaceHint(7, 10, 10);
    EXPECT_EQ(menu->hintPlace, 7u);
    EXPECT_TRUE(menu->hint()->visible) << "an unknown place changes nothing but the stored place";
    // Place 5 was the last one shown by the loop, so its text must still be there.
    EXPECT_EQ(hintText(), Localised(keys[5]));
    menu->ShowPlaceHint(0, 10, 10);
    EXPECT_FALSE(menu->hint()->visible);

    // The house's hint stays over the costume popup; every other sub-screen hides the hint.
    for (const SubScreen& sub : kSubScreens) {
        SCOPED_TRACE(sub.name);
        menu->ShowPlaceHint(vdr::FARM_PLACE_HOUSE, 300, 200);
        (menu.get()->*sub.show)(true);
        frame();
        EXPECT_EQ(menu->hint()->visible, sub.code == vdr::FARM_SUB_CUSTOMIZATION);
        // Leaves the bare farm for the next row, so that each sub-screen is tried on its own.
        menu->CloseSubScreen();
    }
}

TEST_F(AchievementsMenuTest, TheLevelQuestionShowsTheLocalisedTitleAndReportsTheAnswer)
{
    make();
    kel::GUI::MenuManager* menus = menu->menus();
    // The control is looked up at each call, so the text is the one shown at that moment.
    auto question = [&] { return TextOf(In(menus, "confirmation", "text-confirmation")); };
    auto button = [&](const char* name) { return In(menus, "confirmation", name); };

    menu->showLevelConfirmation("$title_level_02");
    frame();
    EXPECT_TRUE(menu->isConfirmationOpen());
    EXPECT_FALSE(menu->isLevelConfirmed());
    EXPECT_EQ(menus->getCurrentMenu(), menus->getWindow("confirmation"));
    EXPECT_EQ(question(), u"Start the level \"Home farm, day 2\"?");
    click(*menu, button("button-cancel-confirmation"));
    frame();
    EXPECT_FALSE(menu->isConfirmationOpen());
    EXPECT_FALSE(menu->isLevelConfirmed());
    EXPECT_EQ(menus->getCurrentMenu(), menus->getWindow("player-farm"));

    // A title is the question's argument, never its format.
    menu->showLevelConfirmation("100%s %d");
    // Checked without a frame in between: the text is in place as soon as the call returns. Having
    // no leading $, this title appears as written, while "$title_level_02" becomes "Home farm, day
    // 2".
    EXPECT_EQ(question(), u"Start the level \"100%s %d\"?");
    menu->showLevelConfirmation("$title_level_02");
    frame();
    click(*menu, button("button-ok-confirmation"));
    frame();
    EXPECT_TRUE(menu->isLevelConfirmed());
    EXPECT_FALSE(menu->isConfirmationOpen());
    EXPECT_EQ(menus->getCurrentMenu(), menus->getWindow("confirmation")) << "stays while the hub starts the level";
    // Agreeing leaves the scene's status alone; the answer is available only through
    // isLevelConfirmed().
    EXPECT_EQ(scene.getStatus(), vdr::GAME_STATUS_PLAY);

    // The question's buttons report here through the pointer as well.
    menu->showLevelConfirmation("$title_level_02");
    // 30 frames of 33 ms let about one second pass before the rectangle is read, as the click
    // below must land where the button lies by then.
    for (int i = 0; i < 30; ++i)
        frame();
    kel::Rect r;
    button("button-cancel-confirmation")->GetAbsoluteRect(r);
    // The middle of the button, cut to whole pixels: edges at 100 and 201 give 150.
    const int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
    menu->onPointerMove(x, y);
    menu->onPointerDown(x, y, 1);
    EXPECT_TRUE(menu->onPointerUp(x, y, 1));
    frame();
    EXPECT_FALSE(menu->isConfirmationOpen());
    EXPECT_EQ(menus->getCurrentMenu(), menus->getWindow("player-farm"));
}

TEST_F(AchievementsMenuTest, ExitLeavesAndThePresenterTakesAllInputWhileActive)
{
    make();
    frame();
    click(*menu, farmControl("exit"));
    EXPECT_EQ(scene.statusStack.back(), vdr::GAME_STATUS_EXIT);
    EXPECT_EQ(scene.statusStack.size(), 1u) << "the top is replaced, nothing pushed";

    // The exit click replaced the status, so play is put back before the second half.
    scene.statusStack = {vdr::GAME_STATUS_PLAY};
    // Over the bare farm, where nothing of the screen lies.
    menu->presenterActive = true;
    EXPECT_TRUE(menu->onPointerMove(640, 400));
    EXPECT_TRUE(menu->onPointerDown(640, 400, 1));
    EXPECT_TRUE(menu->onPointerUp(640, 400, 1));
    menu->presenterActive = false;
    // The same point as above is now refused, which shows that the active presenter alone made the
    // difference.
    EXPECT_FALSE(menu->onPointerMove(640, 400));
    EXPECT_FALSE(menu->onPointerUp(640, 400, 1));
}

TEST_F(AchievementsMenuTest, LoadingMarksTheFarmVisitedUnlessHintsAreOff)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    struct Row {
        uint8_t hintsOff;
        uint8_t after;
    };
    for (const Row row : {Row{0, 1}, Row{1, 0}}) {
        SCOPED_TRACE(row.hintsOff);
        profile.hintsOff = row.hintsOff;
        // SetUp set these flags to 1, so without clearing them the effect of loading could not be
        // seen.
        profile.hintShown[1] = 0;
        profile.hintShown[2] = 0;
        make();
        EXPECT_EQ(profile.hintShown[1], row.after);
        EXPECT_EQ(profile.hintShown[2], 0) << "only the farm's flag";
        // Assigning in make() would build the new screen while the old one still exists; the reset
        // keeps the two rows apart.
        menu.reset();
    }
}

} // namespace
