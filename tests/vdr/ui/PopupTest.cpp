// The popup control: its properties, the missing skin, the layout at two screen widths, children placed in the
// popup's fractions, the close button's name and click, the caption's locale keys and UTF-8; the close registry.
#include "MenuScreenFixture.h"

#include "gui/Button.h"
#include "ui/Popup.h"
#include "ui/PopupCloseRegistry.h"
#include "gui/Font.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using menu_test::MenuScreenFixture;

// A window to hold popups, placed over the whole screen.
class PopupTest : public MenuScreenFixture {
protected:
    void SetUp() override
    {
        MenuScreenFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Made on the fixture's menu manager but owned by the test, so it has to be released
        // before the base teardown.
        holder = std::make_unique<kel::GUI::Window>("holder", menus.get());
    }
    void TearDown() override
    {
        holder.reset();
        MenuScreenFixture::TearDown();
    }
    // Makes a popup over the middle of the screen: at 1280 x 720 it covers 320 to 960 across and
    // 180 to 540 down. The holder is its parent for placement; the caller owns the popup, which is
    // not added to the holder here.
    std::unique_ptr<vdr::Popup> make(const char* name)
    {
        auto popup = std::make_unique<vdr::Popup>(name, holder.get());
        popup->set_x(0.25f);
        popup->set_y(0.25f);
        popup->set_width(0.5f);
        popup->set_height(0.5f);
        return popup;
    }
    std::unique_ptr<kel::GUI::Window> holder;
};

TEST_F(PopupTest, OnlyTheExactWordTrueSwitchesAPropertyOn)
{
    struct Case {
        const char* property;
        const char* value;
        bool on;
    };
    // The header starts switched on, so its row with "yes" shows that an unknown word switches a
    // property off and does not leave the default.
    const Case cases[] = {{"closebutton", "true", true}, {"closebutton", "True", false}, {"closebutton", "1", false},
                          {"header", "true", true},      {"header", "false", false},   {"header", "yes", false},
                          {"body", "true", true},        {"body", "false", false}};
    for (const Case& c : cases) {
        // A new popup for each row, so that no earlier value carries over and the defaults can be
        // checked before loading.
        auto popup = make("p");
        EXPECT_FALSE(popup->closeButtonOn);
        EXPECT_TRUE(popup->headerOn && popup->bodyOn);
        popup->LoadProperty(c.property, c.value);
        const bool value = std::string(c.property) == "closebutton" ? popup->closeButtonOn
                           : std::string(c.property) == "header"    ? popup->headerOn
                                                                    : popup->bodyOn;
        EXPECT_EQ(value, c.on) << c.property << "=" << c.value;
    }
}

TEST_F(PopupTest, ACaptionIsDecodedAsUtf8AndItsLocaleKeysAreSubstituted)
{
    auto popup = make("p");
    // The literal is split before the last letter because e is a hexadecimal digit: joined, it
    // would be read as part of the escape.
    popup->LoadProperty("caption", "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(std::u16string(popup->caption->text), u"Grüße");
    popup->LoadProperty("caption", "$options");
    EXPECT_EQ(std::u16string(popup->caption->text), u"Options");
}

TEST_F(PopupTest, AMissingSkinIsLoggedAndItsPartsDrawNothing)
{
    auto popup = make("lonely");
    // Has to exist before SetSkin runs, or the message would be missed.
    testing_support::LogCapture log;
    popup->SetSkin(menus->skins(), "no-such-popup");
    // Accepts either form of the quotes; the two counts together must come to one message.
    EXPECT_EQ(log.count("vdr::Popup::SetSkin() Skin &#39;no-such-popup&#39; not found in container") +
                  log.count("vdr::Popup::SetSkin() Skin 'no-such-popup' not found in container"),
              1);
    // The caption font is the skin file's default font, outlined in black.
    ASSERT_NE(popup->captionFont, nullptr);
    // The same font object and not a copy, so the outline width checked below is shared with other
    // users of the default font.
    EXPECT_EQ(popup->captionFont, menus->skins()->defaultFont);
    EXPECT_FLOAT_EQ(popup->captionFont->outlineWidth, 1.0f);
    auto* header = dynamic_cast<kel::GUI::SkinnedControl*>(popup->headerWidget->control);
    ASSERT_NE(header, nullptr);
    // With no skin found the header has no state to draw from, yet the control itself exists and
    // can be laid out.
    EXPECT_EQ(header->stateRecord, nullptr);
}

TEST_F(PopupTest, TheLayoutFollowsTheScreenWidth)
{
    struct Case {
        int32_t width, height;
        float k;
    };
    // The value k is how far the left sprig starts from the popup's middle, before the shift of 8.
    // At 1280 the popup is 640 wide and starts at 320, so the left sprig stands at 320 - 316 + 320
    // + 8 = 332 and the right one at 320 + 316 - 246 + 320 + 8 = 718.
    for (const Case& c : {Case{1280, 720, 316.0f}, Case{1024, 768, 252.0f}}) {
        // The size is set before the popup is laid out, because the layout takes its measures from
        // the device.
        kel::DeviceManager::instance().width = c.width;
        kel::DeviceManager::instance().height = c.height;
        auto popup = make("p");
        popup->Layout();
        kel::Rect r;
        popup->GetAbsoluteRect(r);
        const float W = r.right - r.left, H = r.bottom - r.top;
        EXPECT_FLOAT_EQ(r.left, 0.25f * c.width);
        EXPECT_FLOAT_EQ(popup->decorLeft->get_x(), W * 0.5f - c.k + r.left + 8.0f) << c.width;
        EXPECT_FLOAT_EQ(popup->decorRight->get_x(), W * 0.5f + c.k - 246.0f + r.left + 8.0f) << c.width;
        EXPECT_FLOAT_EQ(popup->decorLeft->get_y(), r.top - 35.0f);
        // Sizes are fractions of the screen's width and not of the popup's: about 246 pixels at
        // 1280 and 197 at 1024.
        EXPECT_NEAR(popup->decorLeft->get_width(), c.width * 0.19218f, 1e-3);
        EXPECT_NEAR(popup->headerWidget->control->get_width(), c.width * 0.49062f, 1e-3);
        EXPECT_FLOAT_EQ(popup->headerWidget->control->get_y(), r.top - 75.0f);
        // The close button: 86 x 86 pixels, 47 left of the right edge and 36 above the top.
        kel::Rect b;
        popup->closeButton->GetAbsoluteRect(b);
        // At 1280 x 720 the popup's right edge is 960 and its top 180, so the button covers 913 to
        // 999 across and 144 to 230 down.
        EXPECT_NEAR(b.left, r.right - 47.0f, 1e-3);
        EXPECT_NEAR(b.top, r.top - 36.0f, 1e-3);
        EXPECT_NEAR(b.right - b.left, 86.0f, 1e-3);
        EXPECT_NEAR(b.bottom - b.top, 86.0f, 1e-3);
        // The container reaches out to the button, so its part outside the popup takes the pointer.
        kel::Rect bounds;
        // In the same example the bounds must reach up to 144 and right to 999, although the popup
        // itself ends at 180 and 960.
        popup->GetBounds(bounds);
        EXPECT_LE(bounds.top, b.top);
        EXPECT_GE(bounds.right, b.right - 1e-3f);
        (void)H;
    }
}

TEST_F(PopupTest, ChildrenArePlacedInFractionsOfThePopup)
{
    auto popup = make("p");
    auto* child = new kel::GUI::Button("child", popup.get());
    child->set_x(0.5f);
    child->set_y(0.5f);
    child->set_width(0.5f);
    child->set_height(0.5f);
    popup->AddChild(child);
    kel::Rect r;
    child->GetAbsoluteRect(r);
    // The popup starts at 320 and is 640 wide, so the child begins at 320 + 320 = 640. Down the
    // screen it is 180 + 180 = 360, and the child's far corner meets the popup's at 960 and 540.
    EXPECT_FLOAT_EQ(r.left, 0.25f * 1280 + 0.5f * 640);
    EXPECT_FLOAT_EQ(r.top, 0.25f * 720 + 0.5f * 360);
    EXPECT_FLOAT_EQ(r.right, 1280 * 0.75f);
    EXPECT_FLOAT_EQ(r.bottom, 720 * 0.75f);
}

// A screen that records the close clicks its window reports.
class ClickRecorder : public kel::GUI::MenuHandler {
public:
    void onUpdate(kel::GUI::Container*) override {}
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override
    {
        // The control and its name are checked for null before the name is searched. Clicks on
        // other controls are ignored, so the list holds close buttons alone.
        if (event.code == kel::GUI::EVENT_CLICK && control && control->name &&
            std::string(control->name).find("-close") != std::string::npos)
            clicks.push_back(control->name);
    }
    // Keeps copies of the names, which remain readable after the controls are gone.
    std::vector<std::string> clicks;
};

TEST_F(PopupTest, TheCloseButtonIsNamedAfterThePopupAndItsClickReachesTheOwningScreen)
{
    // Lives on the test's stack while the menus keep its address, so the menus must be released
    // before the test body ends.
    ClickRecorder recorder;
    menus->loadMenu("store/gui/options.ui", &recorder);
    menus->switchMenu("options");
    frame();
    auto* popup = dynamic_cast<vdr::Popup*>(find("popup-options"));
    ASSERT_NE(popup, nullptr);
    EXPECT_STREQ(popup->closeButton->get_name(), "popup-options-close");
    EXPECT_TRUE(popup->closeButtonOn);
    click("popup-options-close");
    EXPECT_EQ(recorder.clicks, (std::vector<std::string>{"popup-options-close"}));
    // Without the flag the button stays hidden and takes no click.
    popup->closeButtonOn = false;
    // Lets the menu run with the flag cleared before the pointer tries the button again.
    frame();
    // Drops the first click, so the check below concerns the second one alone.
    recorder.clicks.clear();
    click("popup-options-close");
    EXPECT_TRUE(recorder.clicks.empty());
    // Done here and not left to TearDown, which runs when the recorder no longer exists.
    menus.reset();
}

// The decor sprigs as the store has them, placed by the popup's layout: at every screen size their leaves stay
// above the popup's top edge (its labels start there) and clear of the header's middle, where the caption is.
TEST_F(PopupTest, TheDecorSprigsStayAboveThePopupAndBesideTheCaption)
{
    struct Sprig {
        const char* file;
        bool left;
    };
    for (const auto& size : {std::pair<int32_t, int32_t>{1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}}) {
        kel::DeviceManager::instance().width = size.first;
        kel::DeviceManager::instance().height = size.second;
        auto popup = make("p");
        popup->Layout();
        kel::Rect r;
        popup->GetAbsoluteRect(r);
        kel::GUI::Control* header = popup->headerWidget->control;
        // The caption is taken to lie around the header's middle, so distances are measured from
        // there and not from the popup's edges.
        const float centre = header->get_x() + header->get_width() * 0.5f;
        // The middle of the header that a caption of a popup's title takes.
        const float captionHalf = 150.0f * static_cast<float>(size.first) / 1280.0f;
        // The space kept for the caption grows with the screen: 120 pixels to each side at a width
        // of 1024, 150 at 1280 and 225 at 1920.
        for (const Sprig& sprig : {Sprig{"store/textures/ui/decor_left.png", true},
                                   Sprig{"store/textures/ui/decor_right.png", false}}) {
            SCOPED_TRACE(std::string(sprig.file) + " at " + std::to_string(size.first) + "x" +
                         std::to_string(size.second));
            renderer_test::Image image;
            ASSERT_TRUE(renderer_test::ReadPng(sprig.file, image));
            // Starting values that the first drawn pixel replaces. If y1 is still -1 after the
            // scan, the picture is fully transparent and has no extent to check.
            int x0 = 1 << 20, x1 = -1, y1 = -1;
            for (unsigned y = 0; y < image.height; ++y)
                for (unsigned x = 0; x < image.width; ++x)
                    if ((image.at(x, y) >> 24) != 0) {
                        // Pixels with a zero top byte, the alpha, are skipped, so the extent is
                        // that of the leaves and not of the whole picture.
                        x0 = std::min<int>(x0, x);
                        x1 = std::max<int>(x1, x);
                        y1 = std::max<int>(y1, y);
                    }
            ASSERT_GE(y1, 0) << "something is drawn";
            kel::GUI::Control* decor = sprig.left ? popup->decorLeft : popup->decorRight;
            // Converts picture pixels to screen pixels, since the layout scales the sprig with the
            // screen.
            const float sx = decor->get_width() / image.width, sy = decor->get_height() / image.height;
            // Adding one gives the lower edge of the last drawn row; y1 alone would be its upper
            // edge.
            EXPECT_LE(decor->get_y() + (y1 + 1) * sy, r.top) << "the leaves end above the popup's top edge";
            // Each sprig is tested on the side facing the caption: the left one by its last drawn
            // column, the right one by its first.
            if (sprig.left)
                EXPECT_LE(decor->get_x() + (x1 + 1) * sx, centre - captionHalf);
            else
                EXPECT_GE(decor->get_x() + x0 * sx, centre + captionHalf);
        }
    }
}

// Registrations are not counted: the name is in or out, so one Unregister undoes two calls of
// Register.
TEST(PopupCloseRegistryTest, RegisteringTwiceAndUnregisteringOnceLeavesTheNameOut)
{
    vdr::PopupCloseRegistry& registry = vdr::PopupCloseRegistry::Instance();
    // The registry is shared by the whole process, so this also requires that whatever ran before
    // left the name out.
    EXPECT_FALSE(registry.Contains("shop_window-close"));
    registry.Register();
    EXPECT_TRUE(registry.Contains("shop_window-close"));
    // The name has to match as a whole; the window's name without the ending is not enough.
    EXPECT_FALSE(registry.Contains("shop_window"));
    registry.Register();
    registry.Unregister();
    EXPECT_FALSE(registry.Contains("shop_window-close"));
}

} // namespace
