// The in-level help screen over the HUD's real layouts: opening at page 1, paging across tabs, the tall text of
// page 31, the ends of the list, the tabs' jumps and closing back to the pause.
#include "HudFixture.h"

#include "gui/CheckButton.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Window.h"
#include "resource/LocaleManager.h"
#include "ui/Help.h"

namespace {

using hud_test::HudFixture;

// The tests start with the help window already open, and they turn pages in two ways:
// help->ShowPage jumps directly, while clickHelp sends a real pointer click and draws a frame.
// Results are read back from the popup's controls by name and from help->page. SetUp has a fixed
// order: the base fixture builds the menu, the locale is loaded before any help text is shown, and
// the handler is fetched once the window is current.
class HelpTest : public HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // An ASSERT in the base SetUp only leaves that function, so this check stops here before a
        // missing menu is used.
        ASSERT_FALSE(HasFatalFailure());
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        ASSERT_TRUE(locale.Load());
        ASSERT_TRUE(locale.SetLanguage("English"));
        // Help stands alone on the stack, so the pause status expected after closing cannot be an
        // older entry left underneath.
        controller.statusStack = {vdr::GAME_STATUS_HELP};
        menu->ShowHelp(true);
        draw();
        ASSERT_EQ(menu->menus()->getCurrentMenu(), menu->menus()->getWindow("help"));
        help = dynamic_cast<vdr::Help*>(menu->menus()->getWindow("help")->GetHandler());
        ASSERT_NE(help, nullptr);
    }
    kel::GUI::Control* control(const char* name) const
    {
        kel::GUI::Control* popup = menu->GetHelpControl("popup-help");
        return popup ? popup->GetContainer()->getControl(name) : nullptr;
    }
    // An empty result covers a missing control, a control that is not a label and a null text, so
    // a non-empty one proves all three are in order.
    std::u16string text(const char* name) const
    {
        auto* label = dynamic_cast<kel::GUI::Label*>(control(name));
        return label && label->text ? std::u16string(label->text) : std::u16string();
    }
    // The tab checked now, 0 for none or more than one.
    int checkedTab() const
    {
        // With tabs 1 and 2 both checked, tab ends as 2 but count is 2, so the result is 0.
        int tab = 0, count = 0;
        for (int t = 1; t <= 3; ++t) {
            auto* button = dynamic_cast<kel::GUI::CheckButton*>(control(("tab-" + std::to_string(t)).c_str()));
            if (button && button->checked) {
                tab = t;
                ++count;
            }
        }
        return count == 1 ? tab : 0;
    }
    // The click's return value is dropped, which lets a test click a disabled button and check
    // only that nothing moved.
    void clickHelp(const char* name)
    {
        click(name);
        draw();
    }
    vdr::Help* help = nullptr;
};

TEST_F(HelpTest, OpensOnThePageOneOfTheFirstTabWithNoWayBack)
{
    EXPECT_TRUE(menu->GetHelpControl("popup-help")->visible);
    EXPECT_EQ(text("help-number"), u"1/39");
    EXPECT_EQ(checkedTab(), 1);
    EXPECT_FALSE(control("help-prev")->enabled);
    EXPECT_TRUE(control("help-next")->enabled);
    EXPECT_TRUE(control("help-description")->visible);
    EXPECT_FALSE(text("help-description").empty());
    auto* image = dynamic_cast<kel::GUI::Image*>(control("help-image"));
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->texture, nullptr);

    // Opened again from a later page, it starts over.
    help->ShowPage(12);
    menu->ShowHelp(false);
    controller.statusStack = {vdr::GAME_STATUS_HELP};
    menu->ShowPause(true);
    draw();
    menu->ShowHelp(true);
    draw();
    EXPECT_EQ(help->page, 1);
}

TEST_F(HelpTest, PagesCrossTabsAndPageThirtyOneUsesTheTallText)
{
    // Page 20 is the last of tab 1; the tabs start at pages 1, 21 and 30.
    help->ShowPage(20);
    clickHelp("help-next");
    EXPECT_EQ(help->page, 21);
    EXPECT_EQ(checkedTab(), 2);
    EXPECT_EQ(text("help-number"), u"21/39");

    clickHelp("tab-3");
    EXPECT_EQ(text("help-number"), u"30/39");
    EXPECT_EQ(checkedTab(), 3);
    EXPECT_TRUE(control("help-description")->visible);
    EXPECT_FALSE(control("help-description2")->visible);
    clickHelp("help-prev");
    EXPECT_EQ(help->page, 29);
    EXPECT_EQ(checkedTab(), 2);

    help->ShowPage(31);
    EXPECT_FALSE(control("help-description")->visible);
    EXPECT_TRUE(control("help-description2")->visible);
    EXPECT_EQ(text("help-description2"), kel::LocaleText(kel::LocaleManager::instance(), "help_page_11_2"));
    help->ShowPage(32);
    EXPECT_TRUE(control("help-description")->visible);
    EXPECT_FALSE(control("help-description2")->visible);

    help->ShowPage(39);
    EXPECT_FALSE(control("help-next")->enabled);
    EXPECT_TRUE(control("help-prev")->enabled);
    // Next is disabled on page 39, so the click must leave the page alone.
    clickHelp("help-next");
    EXPECT_EQ(help->page, 39);
    // Above the last page and below the first nothing changes.
    help->ShowPage(40);
    help->ShowPage(0);
    EXPECT_EQ(help->page, 39);
    EXPECT_EQ(text("help-number"), u"39/39");

    // A tab goes to its first page, not to the one last seen there: tab 2 was left at 29 and
    // reopens at 21.
    clickHelp("tab-2");
    EXPECT_EQ(help->page, 21);
    clickHelp("tab-1");
    EXPECT_EQ(help->page, 1);
}

TEST_F(HelpTest, CloseReturnsToThePause)
{
    clickHelp("popup-help-close");
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_PAUSE);
    EXPECT_FALSE(menu->GetHelpControl("popup-help")->visible);
}

} // namespace
