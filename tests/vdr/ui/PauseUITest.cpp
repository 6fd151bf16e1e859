// The pause menu over the HUD's real layouts: each button's status, the lid-2 rule read at every activation,
// and presses that end elsewhere or only pass over a button changing nothing.
#include "HudFixture.h"

#include "gui/Window.h"

namespace {

using hud_test::HudFixture;
using vdr::GameStatus;

// Drives the pause window through the fixture's menu and controller: a test opens the window,
// points at its buttons and reads back the controller's status. The level record with lid 2
// belongs to the profile and not to the test, so its flags are saved in SetUp and put back in
// TearDown. openPause has to run before each press that is checked, because a successful click
// replaces the pause status.
class PauseUITest : public HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The profile may hold no record with lid 2 yet; merging the levels file is the second
        // chance, after which the lookup is made again.
        if (!profile().findLevelByLid(2)) {
            ASSERT_TRUE(profile().mergeLevelsFile());
        }
        second = profile().findLevelByLid(2);
        ASSERT_NE(second, nullptr);
        savedFlags = second->flags;
    }
    void TearDown() override
    {
        // Null when SetUp stopped early: GoogleTest runs TearDown even after a fatal failure
        // there.
        if (second)
            second->flags = savedFlags;
        HudFixture::TearDown();
    }
    // Shows the pause as the level's status step does; the switch (and the handler's activation) comes at the draw.
    void openPause(bool secondLevelOpen)
    {
        // Changes the open bit alone and leaves the record's other flags. It comes before the
        // window is shown because the rule is read at activation.
        if (secondLevelOpen)
            second->flags |= vdr::LevelRecord::FLAG_OPEN;
        else
            second->flags &= ~static_cast<uint32_t>(vdr::LevelRecord::FLAG_OPEN);
        controller.statusStack = {vdr::GAME_STATUS_PAUSE};
        // Hiding and drawing first makes the next show a real switch, so the handler is activated
        // again even if the pause was already the current window.
        menu->ShowPause(false);
        draw();
        menu->ShowPause(true);
        draw();
    }

    vdr::LevelRecord* second = nullptr;
    uint32_t savedFlags = 0;
};

TEST_F(PauseUITest, EachButtonSetsItsStatusAndTheHelpScreensWaitForTheSecondLevel)
{
    const struct {
        const char* name;
        GameStatus status;
        bool needsSecondLevel;
    } rows[] = {
        {"button-menu-continue", vdr::GAME_STATUS_UNPAUSE, false},
        {"button-menu-options", vdr::GAME_STATUS_OPTIONS, false},
        {"button-menu-restart", vdr::GAME_STATUS_CONFIRM_RESTART, false},
        {"button-menu-help", vdr::GAME_STATUS_HELP, false},
        {"button-menu-animals", vdr::GAME_STATUS_TO_HELP_ANIMALS, true},
        {"button-menu-achieve", vdr::GAME_STATUS_TO_HELP_ACHIEVE, true},
        {"button-menu-exit", vdr::GAME_STATUS_CONFIRM_EXIT, false},
    };
    // The closed round comes first, so the same two help buttons must go from disabled to enabled.
    for (bool open : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (open ? " with lid 2 open" : " with lid 2 closed"));
            openPause(open);
            ASSERT_EQ(menu->menus()->getCurrentMenu(), menu->menus()->getWindow("pause"));
            kel::GUI::Control* button = find(row.name);
            ASSERT_NE(button, nullptr);
            // With lid 2 closed, button-menu-animals gives false || !true, which is false: the
            // button is disabled and its click must leave the pause status.
            const bool offered = open || !row.needsSecondLevel;
            EXPECT_EQ(button->enabled, offered);
            click(row.name);
            EXPECT_EQ(controller.getStatus(), offered ? row.status : vdr::GAME_STATUS_PAUSE);
        }
    }
}

TEST_F(PauseUITest, APressReleasedOnAnotherButtonOrAPassingPointerChangesNothing)
{
    openPause(true);
    kel::Rect from{}, to{};
    find("button-menu-continue")->GetAbsoluteRect(from);
    find("button-menu-exit")->GetAbsoluteRect(to);
    const int32_t fx = static_cast<int32_t>((from.left + from.right) / 2), fy = static_cast<int32_t>((from.top + from.bottom) / 2);
    const int32_t tx = static_cast<int32_t>((to.left + to.right) / 2), ty = static_cast<int32_t>((to.top + to.bottom) / 2);
    menu->onPointerMove(fx, fy);
    menu->onPointerDown(fx, fy, 1);
    menu->onPointerMove(tx, ty);
    menu->onPointerUp(tx, ty, 1);
    draw();
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_PAUSE);
    // Sweeps down the column through the middle of the continue button in steps of 7 pixels with
    // no button held. It relies on exit lying below continue; otherwise the loop would send no
    // moves.
    for (int32_t y = fy; y <= ty; y += 7)
        menu->onPointerMove(fx, y);
    draw();
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_PAUSE);
}

} // namespace
