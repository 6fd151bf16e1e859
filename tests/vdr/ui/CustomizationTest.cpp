// The costume popup: the stored costume and gender on opening, the radio group, accept and close, the text variant.
#include "PresenterFixture.h"

#include "gui/CheckButton.h"
#include "ui/Customization.h"
#include "ui/GameMenu.h"

#include <memory>
#include <string>

namespace {

// The icons in the order of the costume codes: 0 to 2 are the male costumes and 3 to 5 the female
// ones, so a code is 3 * gender + costume - 1 with costumes counted from 1.
const char* const kMale[3] = {"store/textures/ui/icons/characters/male_farmer",
                              "store/textures/ui/icons/characters/male_hawaii",
                              "store/textures/ui/icons/characters/male_cowboy"};
const char* const kFemale[3] = {"store/textures/ui/icons/characters/female_farmer",
                                "store/textures/ui/icons/characters/female_hawaii",
                                "store/textures/ui/icons/characters/female_cowboy"};

// Drives the popup through its control events. The popup works on a code of its own, avatarCode,
// and the profile's avatar changes only on accept.
class CustomizationTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The profile is shared with other tests, so the stored code is kept here and set again in
        // TearDown.
        savedAvatar = vdr::ProfileManager::instance().avatar;
        screen = std::make_unique<vdr::Customization>();
        screen->load();
    }
    void TearDown() override
    {
        screen.reset();
        vdr::ProfileManager::instance().setAvatar(savedAvatar);
        PresenterFixture::TearDown();
    }
    // Sends the event directly to the screen, so neither the layout nor hit testing plays a part;
    // the last test covers the pointer's way.
    void click(const char* name)
    {
        kel::GUI::Control* c = vdr::FindControl(screen->popup(), name);
        ASSERT_NE(c, nullptr) << name;
        screen->onControlEvent(c, Click());
    }
    // "1", "2", "3" for the checked costume buttons in order; "" for none.
    std::string checked() const
    {
        std::string s;
        for (uint32_t i = 1; i <= 3; ++i)
            if (screen->costumeButton(i) && screen->costumeButton(i)->checked)
                s += static_cast<char>('0' + i);
        return s;
    }
    // The tests compare textures by pointer, which relies on the manager giving the same texture
    // for the same name.
    static kel::Texture* icon(const char* name) { return kel::ContentManager::instance().LoadTexture2D(name); }

    uint32_t savedAvatar = 0;
    std::unique_ptr<vdr::Customization> screen;
};

// Goes through four stored codes with one screen, so each opening also has to clear what the one
// before left checked.
TEST_F(CustomizationTest, OpeningShowsTheStoredCostumeWithItsGendersIcons)
{
    struct Row {
        uint32_t stored;
        uint32_t gender;
        const char* const* icons;
        const char* checked;
    };
    // Out of range: read as male so that a costume click still gives a valid code.
    const Row rows[] = {{4, 1, kFemale, "2"}, {0, 0, kMale, "1"}, {5, 1, kFemale, "3"}, {9, 0, kMale, ""}};
    ASSERT_NE(screen->popup(), nullptr);
    EXPECT_FALSE(screen->popup()->visible) << "hidden until the farm opens it";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        // Written straight to the field, because one of the rows holds a code that is not valid.
        vdr::ProfileManager::instance().avatar = row.stored;
        screen->ShowPopup(true);
        EXPECT_TRUE(screen->open);
        EXPECT_TRUE(screen->popup()->visible);
        EXPECT_EQ(screen->gender, row.gender);
        EXPECT_EQ(checked(), row.checked);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(screen->costumeButton(i + 1)->glyph, icon(row.icons[i])) << i;
        screen->ShowPopup(false);
        EXPECT_FALSE(screen->open);
        EXPECT_FALSE(screen->popup()->visible);
    }
    vdr::ProfileManager::instance().avatar = 9;
    screen->ShowPopup(true);
    click("button-custom-3");
    // Male and third costume: 3 * 0 + 2 = 2, so the stored 9 has no influence on the new code.
    EXPECT_EQ(screen->avatarCode, 2u);
}

TEST_F(CustomizationTest, CostumesAreARadioGroupAndCloseKeepsTheStoredCode)
{
    // Code 4 is female with the second costume. The clicks below keep that gender and give 5 for
    // the third costume and 3 for the first.
    vdr::ProfileManager::instance().setAvatar(4);
    screen->ShowPopup(true);
    click("button-custom-3");
    EXPECT_EQ(checked(), "3");
    EXPECT_EQ(screen->avatarCode, 5u);
    click("button-custom-1");
    EXPECT_EQ(checked(), "1");
    EXPECT_EQ(screen->avatarCode, 3u);
    click("popup-player-customization-close");
    EXPECT_FALSE(screen->open);
    // The clicks changed only the popup's own code, and closing threw it away.
    EXPECT_EQ(vdr::ProfileManager::instance().avatar, 4u);
    // Reopening reads the profile again, so the costume last clicked does not come back.
    screen->ShowPopup(true);
    EXPECT_EQ(checked(), "2") << "a choice not accepted is forgotten";
    EXPECT_EQ(screen->avatarCode, 4u);
}

// Accept does two things, storing the code and setting the locale's text variant: empty for the
// male codes 0 to 2 and "female" for 3 to 5.
TEST_F(CustomizationTest, AcceptStoresTheCodeAndTheTextVariantFollowsIt)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    kel::LocaleManager& locale = kel::LocaleManager::instance();
    // Read before anything is accepted, for comparison with the same key under the female variant.
    const std::u16string male = Localised(u"$player_farm_title");
    profile.setAvatar(1);
    screen->ShowPopup(true);
    click("button-custom-3");
    click("button-player-custom-ok");
    EXPECT_FALSE(screen->open);
    EXPECT_EQ(profile.avatar, 2u);
    EXPECT_EQ(locale.textVariant, "");

    profile.setAvatar(3);
    screen->ShowPopup(true);
    // From the stored code 3 the third costume gives 5, still female.
    click("button-custom-3");
    click("button-player-custom-ok");
    EXPECT_EQ(profile.avatar, 5u);
    EXPECT_EQ(locale.textVariant, "female");
    EXPECT_EQ(Localised(u"$player_farm_title"), u"Welcome home, farmer's wife!");
    EXPECT_NE(Localised(u"$player_farm_title"), male);

    // Accepting without a click stores the stored code again, with its variant.
    locale.textVariant = "";
    screen->ShowPopup(true);
    click("button-player-custom-ok");
    EXPECT_EQ(profile.avatar, 5u);
    EXPECT_EQ(locale.textVariant, "female");

    screen->ShowPopup(true);
    click("button-custom-2");
    // Closed by the call that the owner of the popup uses, not by its close button; the second
    // costume just clicked is dropped here as well.
    screen->ShowPopup(false);
    EXPECT_EQ(profile.avatar, 5u) << "closing from the farm does not store";
}

// The same choice and accept made with real pointer positions, including what the pointer calls
// return.
TEST_F(CustomizationTest, ThePointerChoosesAndAcceptsThroughTheScreensMenus)
{
    vdr::ProfileManager::instance().setAvatar(0);
    screen->ShowPopup(true);
    // 30 frames of 33 ms let 990 ms pass before the controls' places are read and clicked.
    for (int i = 0; i < 30; ++i) {
        tick(33);
        screen->onDraw();
    }
    // The argument stays is what the release should return: true while the popup remains under the
    // pointer, false when this very release has closed it.
    auto press = [&](const char* name, bool stays) {
        kel::GUI::Control* c = vdr::FindControl(screen->popup(), name);
        ASSERT_NE(c, nullptr);
        kel::Rect r;
        c->GetAbsoluteRect(r);
        const int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
        screen->onPointerMove(x, y);
        EXPECT_TRUE(screen->onPointerDown(x, y, 1)) << name;
        EXPECT_EQ(screen->onPointerUp(x, y, 1), stays) << name;
    };
    // Choosing a costume leaves the popup open, so it still takes the release.
    press("button-custom-2", true);
    EXPECT_EQ(checked(), "2");
    press("button-player-custom-ok", false);
    EXPECT_EQ(vdr::ProfileManager::instance().avatar, 1u);
    EXPECT_FALSE(screen->popup()->visible);
    EXPECT_FALSE(screen->onPointerMove(5, 5)) << "nothing of the closed popup takes the pointer";
}

} // namespace
