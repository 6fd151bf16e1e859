// The HUD's own encyclopedia and achievements list: drawn and fed the pointer in their statuses, a closing click pauses.
#include "HudFixture.h"

#include "gui/Window.h"
#include "ui/HelpAchieve.h"
#include "ui/HelpAnimals.h"

namespace {

// Shows each of the two sub-screens in turn, draws a frame, clicks its OK control and then reads
// the status the controller is left with. The click helper looks the control up in the
// sub-screen's own window but sends the pointer events to the HUD's menu, so the path from the HUD
// down to the sub-screen is tested along with the button. The status stack is filled before the
// screen is shown and drawn.
class HudHelpScreensTest : public hud_test::HudFixture {
protected:
    // A left click in the middle of a control of the sub-screen's window, through the HUD's pointer entry.
    bool clickIn(kel::GUI::MenuManager* menus, const char* window, const char* name)
    {
        kel::GUI::Control* control = vdr::FindControl(menus->getWindow(window), name);
        EXPECT_NE(control, nullptr) << name;
        if (!control)
            return false;
        kel::Rect r;
        control->GetAbsoluteRect(r);
        // GetAbsoluteRect gives screen coordinates, so the middle needs no parent offset; edges at
        // 100 and 201 give a click at 150, the cast dropping the fraction.
        const int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
        menu->onPointerMove(x, y);
        bool taken = menu->onPointerDown(x, y, 1);
        // The release stands first in the expression, so it is sent even when the press was not
        // taken.
        return menu->onPointerUp(x, y, 1) && taken;
    }
};

TEST_F(HudHelpScreensTest, TheSubScreensTakeThePointerInTheirStatusAndTheirOkPauses)
{
    struct Case {
        vdr::GameStatus status;
        const char* window;
        const char* ok;
    };
    const Case cases[] = {{vdr::GAME_STATUS_HELP_ANIMALS, "help-animals", "animals_ok"},
                          {vdr::GAME_STATUS_HELP_ACHIEVE, "help-achieve", "achieve_ok"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        kel::GUI::MenuManager* menus = c.status == vdr::GAME_STATUS_HELP_ANIMALS ? menu->helpAnimals->menus()
                                                                                 : menu->helpAchieve->menus();
        // Pause goes in first and the sub-screen's status after it, so pause is what remains once
        // the sub-screen's entry is gone.
        controller.statusStack = {vdr::GAME_STATUS_PAUSE, c.status};
        if (c.status == vdr::GAME_STATUS_HELP_ANIMALS)
            menu->ShowHelpAnimals(true);
        else
            menu->ShowHelpAchieve(true);
        draw(16);
        EXPECT_TRUE(vdr::FindControl(menus->getWindow(c.window), c.window == std::string("help-animals")
                                                                     ? "animals-windows"
                                                                     : "achieve-windows")
                        ->visible);
        EXPECT_TRUE(clickIn(menus, c.window, c.ok));
        EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_PAUSE) << "closed by its OK in the same event";
    }
    EXPECT_GE(menu->helpAnimals->previewsRendered, 10u) << "the encyclopedia drew its previews while shown";
}

} // namespace
