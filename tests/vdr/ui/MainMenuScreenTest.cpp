// The main menu through clicks and typing: the layout with and without a profile, the new-player flow, the name
// checks on real profile files, the list, select and delete, a corrupt file, the notices, Escape, the logo.
#include "MenuScreenFixture.h"
#include "RecordingOwner.h"

#include "gui/Button.h"
#include "gui/CheckButton.h"
#include "gui/Edit.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "ui/MainMenuScreen.h"

#include <algorithm>
#include <fstream>

namespace {

using menu_test::MenuScreenFixture;

// Drives the main menu screen with clicks and keys, then reads back its controls, the profiles and
// the last request it sent to its owner. open() builds the screen, loads its window and the shared
// confirmation window, and runs the slide-in; tests that watch the first showing do these steps
// themselves. After a request 2 a test plays the screen manager's part with backToMainMenu(). The
// class parameterised by screen size repeats layout, logo and picture checks at four sizes.
class MainMenuScreenTest : public MenuScreenFixture {
protected:
    void SetUp() override
    {
        MenuScreenFixture::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function alone, so its failure has
        // to be asked for here before menus is used.
        ASSERT_FALSE(HasFatalFailure());
        owner.menus = menus.get();
    }
    void TearDown() override
    {
        // The windows go before the screen, because they hold it as their handler by plain
        // pointer.
        menus.reset();
        screen.reset();
        MenuScreenFixture::TearDown();
    }

    // The menu resources as the screen manager loads them, then the main menu shown and its slide-in run.
    void open()
    {
        screen = std::make_unique<vdr::MainMenuScreen>(&owner, menus.get());
        menus->loadMenu("store/gui/main_menu.ui", screen.get());
        // The confirmation window is loaded without a handler; ShowConfirmation makes the screen
        // its handler when it is needed.
        menus->loadMenu("store/gui/confirmation.ui", nullptr);
        kel::GUI::Window* window = menus->getWindow("main_menu");
        ASSERT_NE(window, nullptr);
        window->drawHandler = true;
        menus->switchMenu("main_menu");
        // These frames must be enough for the slide-in to reach state 4, which the assert below
        // checks. A longer slide needs more of them.
        for (int i = 0; i < 24; ++i)
            frame();
        ASSERT_EQ(screen->slideState, 4);
    }
    // What the screen manager does for request 2.
    void backToMainMenu()
    {
        menus->switchMenu("main_menu");
        frame();
    }
    void makeProfile(const std::u16string& name)
    {
        ASSERT_TRUE(profile().createProfile(name));
        // Saved as well as created, because later tests delete or damage the profile's file.
        ASSERT_TRUE(profile().save());
    }
    std::u16string confirmationText() const
    {
        auto* label = dynamic_cast<kel::GUI::Label*>(find("text-confirmation"));
        // A missing label, a control of another type and a null text all give an empty string, so
        // a comparison with the expected text fails instead of crashing.
        return label && label->text ? std::u16string(label->text) : std::u16string();
    }
    // Resolves a "$key" through a Caption in the current language, so that the expected texts need
    // not be written out. The returned string is a copy, made before the local Caption is
    // destroyed.
    std::u16string localised(const char16_t* key) const
    {
        kel::GUI::Caption c;
        c.SetText(key);
        return c.text ? c.text : u"";
    }
    // The edit of the popup emptied with Backspace, then the text typed.
    void retype(const char* edit, const std::u16string& text)
    {
        auto* e = dynamic_cast<kel::GUI::Edit*>(find(edit));
        ASSERT_NE(e, nullptr);
        // The length is read once, before the first key, since the text shrinks as the loop runs;
        // "Player" takes six Backspaces.
        for (size_t i = e->text.size(); i > 0; --i)
            key(8);
        type(text);
    }

    // Declared before the screen and so destroyed after it: the screen holds a pointer to this
    // owner.
    menu_test::RecordingOwner owner;
    std::unique_ptr<vdr::MainMenuScreen> screen;
};

TEST_F(MainMenuScreenTest, WithoutAProfileTheMenuHidesContinueAndTheNameAndNewGameAsksForAName)
{
    open();
    EXPECT_FALSE(shown("continue_game"));
    EXPECT_FALSE(shown("profile_panel"));
    EXPECT_FALSE(shown("profile_name"));
    EXPECT_TRUE(shown("new_game"));
    EXPECT_TRUE(shown("profile"));
    // With no profile the two remaining buttons have places of their own: on a width of 1280,
    // 0.515625 is pixel 660 and 0.3203125 is pixel 410.
    EXPECT_FLOAT_EQ(find("profile")->get_x(), 0.515625f);
    EXPECT_FLOAT_EQ(find("new_game")->get_x(), 0.3203125f);
    click("new_game");
    EXPECT_TRUE(shown("popup-player-small"));
    auto* edit = dynamic_cast<kel::GUI::Edit*>(find("edit-player-small-name"));
    ASSERT_NE(edit, nullptr);
    // The edit opens with a suggested name, which is why typing another one has to empty it first.
    EXPECT_EQ(std::u16string(edit->text.c_str()), u"Player");
    // The menu behind the popup must not take clicks, so its exit button is disabled meanwhile.
    EXPECT_FALSE(find("exit")->enabled);
}

TEST_F(MainMenuScreenTest, ANewPlayerTypesANameChoosesAfterTheBlinkAndStartsANewGame)
{
    open();
    click("new_game");
    // The name typed here has to last through the gender and costume popups, since the profile is
    // checked for it only after the last OK.
    retype("edit-player-small-name", u"Anna7");
    click("button-player-small-create");
    EXPECT_FALSE(shown("popup-player-small"));
    ASSERT_TRUE(shown("popup-player-gender"));

    // OK without a choice: the five choice buttons flash three times, 125 ms on and off, and end unchecked.
    click("button-player-gender-ok");
    EXPECT_TRUE(shown("popup-player-gender"));
    auto* male = dynamic_cast<kel::GUI::CheckButton*>(find("button-player-male"));
    ASSERT_NE(male, nullptr);
    std::vector<bool> seen;
    // A frame of 125 ms matches one phase of the blink, so each frame samples one on or off state.
    // Three flashes need about six frames; the limit of 12 ends the loop if state 4 is never
    // reached.
    for (int i = 0; i < 12 && screen->blinkState != 4; ++i) {
        frame(125);
        seen.push_back(male->checked);
    }
    EXPECT_EQ(screen->blinkState, 4);
    EXPECT_EQ(screen->blinkCount, 3);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 3);
    EXPECT_FALSE(male->checked);

    click("button-player-female");
    EXPECT_EQ(screen->chosenGender, 2);
    click("button-player-gender-ok");
    ASSERT_TRUE(shown("popup-player-customization"));
    click("button-custom-2");
    click("button-player-custom-ok");
    // The costume's OK is the last step: by then request 19 has gone to the owner and the new
    // profile is the current one.
    EXPECT_EQ(owner.last(), 19);
    ASSERT_NE(profile().current, nullptr);
    EXPECT_EQ(profile().current->name, u"Anna7");
    // Female is gender 2, and costume 2 is the second of her three: (2 - 1) * 3 + (2 - 1) = 4.
    EXPECT_EQ(profile().avatar, 4u);
    EXPECT_FALSE(shown("popup-player-customization"));
}

TEST_F(MainMenuScreenTest, TheAvatarFollowsGenderAndCostume)
{
    open();
    // Rows are genders and columns costumes, both counted from 1 by the screen but from 0 here,
    // hence the - 1 on each index below.
    const uint32_t avatars[2][3] = {{0, 1, 2}, {3, 4, 5}};
    for (int gender = 1; gender <= 2; ++gender)
        for (int costume = 1; costume <= 3; ++costume) {
            // gender * 3 + costume runs from 4 to 9, giving the names P4 to P9. They stay one
            // digit long and distinct, so the duplicate check never gets in the way, and six
            // profiles stay below the maximum of ten.
            screen->newProfileName = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + gender * 3 + costume));
            // Starting at the gender popup skips the typing of a name, so newProfileName is set by
            // hand beforehand.
            screen->ShowGenderPopup();
            frame();
            click(gender == 1 ? "button-player-male" : "button-player-female");
            click("button-player-gender-ok");
            click(("button-custom-" + std::to_string(costume)).c_str());
            click("button-player-custom-ok");
            EXPECT_EQ(profile().avatar, avatars[gender - 1][costume - 1]) << gender << " " << costume;
        }
}

TEST_F(MainMenuScreenTest, TheNameChecksComeInOrderEmptyThenTenProfilesThenTheSameName)
{
    makeProfile(u"Bob");
    open();
    struct Case {
        int profiles;
        std::u16string name;
        int kind;
    };
    // Ten profiles answer the maximum even for a name in use; one profile answers the duplicate.
    const Case cases[] = {{1, u"", 6}, {1, u"Bob", 5}, {10, u"Bob", 7}, {10, u"", 6}};
    for (const Case& c : cases) {
        // Profiles are added and never removed, so the cases must stand in rising order of their
        // count. The letter comes from the current count: with one profile the next is ExtraB,
        // with nine ExtraJ.
        while (static_cast<int>(profile().entries.size()) < c.profiles)
            makeProfile(u"Extra" + std::u16string(1, static_cast<char16_t>(u'A' + profile().entries.size())));
        backToMainMenu();
        click("profile");
        ASSERT_TRUE(shown("popup-player"));
        retype("edit-player-name", c.name);
        click("button-player-create");
        EXPECT_EQ(screen->confirmationKind, c.kind);
        EXPECT_EQ(menus->getCurrentMenu(), menus->getWindow("confirmation"));
        // A notice offers a single OK, with a control of its own; the pair of OK and cancel
        // belongs to questions.
        EXPECT_TRUE(shown("button-okone-confirmation"));
        EXPECT_FALSE(shown("button-ok-confirmation"));
        // Indexed by confirmation kind. Kinds 0 to 4 do not occur in these cases and merely fill
        // the places before 5.
        const char16_t* keys[] = {u"", u"", u"", u"", u"", u"$same_name_note", u"$empty_name", u"$profiles_max"};
        EXPECT_EQ(confirmationText(), localised(keys[c.kind]));
        click("button-okone-confirmation");
        // Closing the notice asks the owner for the main menu, which the next case brings back at
        // its start.
        EXPECT_EQ(owner.last(), 2);
    }
    // Bob and nine extras make ten, so none of the four refused names created a profile.
    EXPECT_EQ(profile().entries.size(), 10u);
}

TEST_F(MainMenuScreenTest, TheListComesFromTemplatesAndSelectShowsAStoredNameAsItIs)
{
    // The "%" would be taken for a format and the "$x" for a locale key if the stored name passed
    // through caption handling instead of being shown as it is.
    makeProfile(u"50%$x");
    makeProfile(u"Zed");
    open();
    auto* list = dynamic_cast<kel::GUI::List*>(find("players-list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items->GetChildren().size(), 2u);
    const vdr::ProfileEntry* stored = profile().findByName(u"50%$x");
    ASSERT_NE(stored, nullptr);
    // List items are found by the profile's hash, so the test does not depend on the order of the
    // list.
    kel::GUI::Control* item = list->items->getControl(("profile_" + std::to_string(stored->hash)).c_str());
    ASSERT_NE(item, nullptr);
    auto* select = dynamic_cast<kel::GUI::Button*>(item->GetContainer()->getControl("button-profile-select"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(std::u16string(select->caption.text), u"50%$x");

    click("profile");
    // The list's buttons are found inside the list's items.
    kel::Rect r;
    select->GetAbsoluteRect(r);
    // Both items hold a button of the same name, so the click is aimed at this button's own
    // rectangle.
    menus->onPointerMove(static_cast<int32_t>((r.left + r.right) / 2), static_cast<int32_t>((r.top + r.bottom) / 2));
    frame();
    menus->onPointerDown(static_cast<int32_t>((r.left + r.right) / 2), static_cast<int32_t>((r.top + r.bottom) / 2), 1);
    menus->onPointerUp(static_cast<int32_t>((r.left + r.right) / 2), static_cast<int32_t>((r.top + r.bottom) / 2), 1);
    frame();
    ASSERT_EQ(screen->confirmationKind, vdr::CONFIRM_SELECT_PROFILE);
    // The whole sentence is written out here, since localised() would give the text without the
    // player's name filled in.
    EXPECT_EQ(confirmationText(), u"Play as 50%$x?");
    click("button-ok-confirmation");
    ASSERT_NE(profile().current, nullptr);
    EXPECT_EQ(profile().current->name, u"50%$x");
    EXPECT_EQ(owner.last(), 19); // the first level is not completed
    backToMainMenu();
    auto* label = dynamic_cast<kel::GUI::Label*>(find("profile_name"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::u16string(label->text), u"50%$x");
}

TEST_F(MainMenuScreenTest, DeletingTheCurrentProfileHidesContinueAndCancelKeepsThePopupOpen)
{
    makeProfile(u"Carl");
    open();
    EXPECT_TRUE(shown("continue_game"));
    // Copied now, because the entry is gone once the profile is deleted, while the hash is still
    // needed for its file path.
    const uint32_t hash = profile().current->hash;
    click("profile");
    kel::GUI::Control* remove = nullptr;
    auto* list = dynamic_cast<kel::GUI::List*>(find("players-list"));
    ASSERT_NE(list, nullptr);
    kel::GUI::Control* item = list->items->getControl(("profile_" + std::to_string(hash)).c_str());
    ASSERT_NE(item, nullptr);
    remove = item->GetContainer()->getControl("button-profile-delete");
    ASSERT_NE(remove, nullptr);
    kel::GUI::ControlEvent clickEvent;
    clickEvent.code = kel::GUI::EVENT_CLICK;
    // The click is handed straight to the screen's handler, with no pointer position involved.
    screen->onControlEvent(remove, clickEvent);
    frame();
    ASSERT_EQ(screen->confirmationKind, vdr::CONFIRM_DELETE_PROFILE);
    click("button-cancel-confirmation");
    EXPECT_EQ(owner.last(), 2);
    backToMainMenu();
    // Cancel returns to the popup the question came from, not to the bare menu.
    EXPECT_TRUE(shown("popup-player"));

    // The same control pointer is used again, which relies on the list's items outliving the
    // cancelled question.
    screen->onControlEvent(remove, clickEvent);
    frame();
    // The path is taken before the deletion, so that the check for the file afterwards looks in
    // the right place.
    const std::string path = profile().profilePath(hash);
    click("button-ok-confirmation");
    EXPECT_EQ(owner.last(), 2);
    backToMainMenu();
    EXPECT_EQ(profile().current, nullptr);
    EXPECT_TRUE(profile().entries.empty());
    EXPECT_FALSE(kel::FileExists(path.c_str()));
    EXPECT_FALSE(shown("continue_game"));
}

TEST_F(MainMenuScreenTest, ACorruptProfileFileGivesTheCorruptedNotice)
{
    // Two profiles are made and the file of the first is damaged, so the one to be loaded is not
    // the one made last.
    makeProfile(u"Dora");
    makeProfile(u"Emil");
    open();
    vdr::ProfileEntry* dora = profile().findByName(u"Dora");
    ASSERT_NE(dora, nullptr);
    {
        // The inner block closes the stream, which writes the text out to disk before the screen
        // tries to load the file.
        std::string path = profile().profilePath(dora->hash);
        // The path may come with backslashes, which a stream outside Windows would take as part of
        // the file name.
        std::replace(path.begin(), path.end(), '\\', '/');
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "not a profile";
    }
    // Sets what the select button of the list would set, so the test can go straight to the
    // question.
    screen->profileToSelect = dora;
    screen->ShowConfirmation(vdr::CONFIRM_SELECT_PROFILE);
    frame();
    click("button-ok-confirmation");
    // One click leads from the question to the notice: the load fails during the OK, and the same
    // window now shows the other kind.
    EXPECT_EQ(screen->confirmationKind, vdr::CONFIRM_CORRUPTED_FILE);
    EXPECT_EQ(confirmationText(), localised(u"$corrupted_file"));
    // The failed load must not stay marked once the notice is up, or it could be reported again.
    EXPECT_EQ(profile().loadFailed, 0);
    click("button-okone-confirmation");
    EXPECT_EQ(owner.last(), 2);
}

TEST_F(MainMenuScreenTest, TheSharedConfirmationWindowNeverDeletesTheScreenItWasLent)
{
    // As the screen manager loads it: the main menu's window owns its screen.
    auto* owned = new vdr::MainMenuScreen(&owner, menus.get());
    // The main menu's window now owns the screen, so the fixture's unique_ptr stays empty here;
    // filling it too would delete the screen twice.
    owned->deleteWithWindow = true;
    menus->loadMenu("store/gui/main_menu.ui", owned);
    menus->loadMenu("store/gui/confirmation.ui", nullptr);
    menus->switchMenu("main_menu");
    frame();
    // From here both windows have the same handler, though one of them owns it.
    owned->ShowConfirmation(vdr::CONFIRM_EXIT);
    frame();
    EXPECT_EQ(menus->getWindow("confirmation")->GetHandler(), owned);
    menus.reset(); // deleting both windows deletes the screen once (the sanitizer would see a second time)
}

TEST_F(MainMenuScreenTest, TheLowDeviceNoticeShowsOncePerSetting)
{
    // Set before open(), so that the very first showing of the menu finds it.
    profile().lowDevice = 1;
    open();
    EXPECT_EQ(screen->confirmationKind, vdr::CONFIRM_LOW_DEVICE);
    // Showing the notice uses the setting up, which is what keeps it from coming back.
    EXPECT_EQ(profile().lowDevice, 0);
    click("button-okone-confirmation");
    // Cleared by hand, since the old kind would otherwise look just like a second notice.
    screen->confirmationKind = 0;
    backToMainMenu();
    EXPECT_EQ(screen->confirmationKind, 0);
    EXPECT_EQ(menus->getCurrentMenu(), menus->getWindow("main_menu"));
}

TEST_F(MainMenuScreenTest, EscapeInsideAPopupAsksToQuitAndItsOkEndsTheProgramWithCodeZero)
{
    open();
    click("profile");
    ASSERT_TRUE(shown("popup-player"));
    // 27 is the code of Escape. It goes to the screen while the players popup is open and must
    // lead to the quit question, not merely close the popup.
    key(27);
    frame();
    EXPECT_EQ(screen->confirmationKind, vdr::CONFIRM_EXIT);
    EXPECT_EQ(confirmationText(), localised(u"$final_exit_confirm"));
    EXPECT_TRUE(shown("button-ok-confirmation"));
    EXPECT_TRUE(shown("button-cancel-confirmation"));
    EXPECT_FALSE(shown("button-okone-confirmation"));
    click("button-cancel-confirmation");
    EXPECT_EQ(owner.last(), 2);
    backToMainMenu();
    // The exit button must lead to the same question as Escape.
    click("exit");
    ASSERT_EQ(screen->confirmationKind, vdr::CONFIRM_EXIT);
    // EXPECT_EXIT runs the click in a child process, so the program's end is observed there and
    // the test run itself goes on.
    EXPECT_EXIT(click("button-ok-confirmation"), ::testing::ExitedWithCode(0), "");
}

TEST_F(MainMenuScreenTest, TheLogoPlaysStartOnceWithItsSoundOnceAfterFrameFifteen)
{
    // Built by hand instead of through open(), whose 24 frames would pass before the loop below
    // could watch the logo.
    screen = std::make_unique<vdr::MainMenuScreen>(&owner, menus.get());
    ASSERT_NE(screen->logo, nullptr);
    ASSERT_NE(screen->logoSound, nullptr);
    EXPECT_EQ(screen->logo->looping, 1); // "wiggle" until the first showing
    menus->loadMenu("store/gui/main_menu.ui", screen.get());
    menus->loadMenu("store/gui/confirmation.ui", nullptr);
    menus->getWindow("main_menu")->drawHandler = true;
    menus->switchMenu("main_menu");
    int32_t frameAtSound = -1;
    int frames = 0;
    // The logo loops before its first showing as well as after "start", so the loop may end on
    // looping == 1 only once a frame has run. The limit of 200 stops it if "wiggle" never takes
    // over.
    for (; frames < 200 && !(frames > 0 && screen->logo->looping == 1); ++frames) {
        // Both values are read before the frame is drawn, so that frameAtSound is the animation
        // frame the logo stood at when the sound was started. It stays -1, and fails the check
        // below, if no sound came.
        const int32_t before = screen->logo->currentFrame;
        const bool played = screen->logoSoundPlayed;
        frame();
        if (!played && screen->logoSoundPlayed)
            frameAtSound = before;
    }
    EXPECT_GT(frameAtSound, 15);
    EXPECT_TRUE(screen->logoSound->IsPlaying());
    EXPECT_EQ(screen->logo->looping, 1);
    EXPECT_GT(frames, 40); // the 45 frames of "start" ran once before "wiggle" took over
    // Showing the menu again neither restarts "start" nor plays the sound again.
    screen->logoSound->Stop();
    screen->onActivate();
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_EQ(screen->logo->looping, 1);
    EXPECT_FALSE(screen->logoSound->IsPlaying());
}

TEST_F(MainMenuScreenTest, PicturesOfEachPopupAConfirmationAndTheMenuInGerman)
{
    makeProfile(u"Greta");
    makeProfile(u"Hans");
    open();
    click("profile");
    expectPicture("popup_player_1280x720");
    click("popup-player-close");
    // This popup and the gender popup are opened by direct calls, so their pictures do not depend
    // on the menu's buttons.
    screen->ShowSmallPlayerPopup();
    frame();
    expectPicture("popup_player_small_1280x720");
    screen->HideSmallPlayerPopup();
    screen->ShowGenderPopup();
    frame();
    // A choice is made before the picture, so it shows the checked state and the OK that follows
    // is accepted.
    click("button-player-male");
    expectPicture("popup_player_gender_1280x720");
    click("button-player-gender-ok");
    click("button-custom-3");
    expectPicture("popup_player_customization_1280x720");
    // Hidden without its OK, so no third profile is created before the remaining pictures.
    screen->HideCostumePopup();
    screen->ShowConfirmation(vdr::CONFIRM_EXIT);
    frame();
    expectPicture("confirmation_exit_1280x720");
    // The windows were loaded before the language changed, so the picture shows whether texts
    // already in place follow the new language.
    kel::LocaleManager::instance().SetLanguage("Deutsch");
    backToMainMenu();
    screen->onActivate();
    frame();
    expectPicture("main_menu_deutsch_1280x720");
}

struct ScreenSize {
    unsigned width, height;
};

// The main menu at each screen size, with and without a profile; the gender popup at 1024 x 768; the players popup.
class MainMenuPictureTest : public MainMenuScreenTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    // The size is set in the constructor because SetUp runs after it, so the fixture finds the
    // parameter's width and height already in place.
    MainMenuPictureTest()
    {
        screenWidth = GetParam().width;
        screenHeight = GetParam().height;
    }
    // Gives the end of a reference picture's name, such as "1024x768".
    std::string size() const { return std::to_string(screenWidth) + "x" + std::to_string(screenHeight); }
};

TEST_P(MainMenuPictureTest, TheMenuWithAndWithoutAProfile)
{
    open();
    expectPicture("main_menu_no_profile_" + size());
    // The profile is made while the menu is already open, so the second picture also shows that a
    // new activation rearranges the buttons.
    makeProfile(u"Ida");
    backToMainMenu();
    screen->onActivate();
    frame();
    expectPicture("main_menu_profile_" + size());
    // Of the four sizes only 1024 x 768 has this width; 1280 x 1024 has it as its height and is
    // left out.
    if (screenWidth == 1024) {
        screen->ShowGenderPopup();
        frame();
        expectPicture("popup_player_gender_" + size());
    }
}

// Once it has dropped in from above the screen, the logo bounces and rocks wholly below the screen's top edge: its
// top rows show only the background.
TEST_P(MainMenuPictureTest, TheLogoStaysBelowTheTopEdgeWhileItDropsInAndRocks)
{
    constexpr uint32_t kBackground = 0xff203040;
    screen = std::make_unique<vdr::MainMenuScreen>(&owner, menus.get());
    menus->loadMenu("store/gui/main_menu.ui", screen.get());
    menus->getWindow("main_menu")->drawHandler = true;
    menus->switchMenu("main_menu");
    int touched = 0, first = -1;
    // "start" comes down in its first 0.9 s (27 frames of 33 ms) and bounces to its end at 1.5 s; then two rocks of
    // "wiggle" (30 frames at 15 a second each).
    for (int i = 0; i < 27; ++i)
        frame();
    // 160 frames of 33 ms are 5.28 s. The rest of "start" takes about 0.6 s and two rocks of
    // "wiggle" 4 s, so about 0.7 s is left over.
    for (int i = 0; i < 160; ++i) {
        // Cleared before each frame, so a pixel nothing was drawn on holds exactly the background
        // colour.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        frame();
        const renderer_test::Image image = readBack();
        // Checks the two topmost rows and compares red, green and blue alone; the mask drops the
        // alpha byte, which may differ from the cleared value.
        bool top = false;
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < image.width; ++x)
                top = top || (image.at(x, y) & 0xffffff) != (kBackground & 0xffffff);
        if (top && first < 0)
            first = i;
        // Counts frames, not pixels: the bool adds at most 1 per frame.
        touched += top;
    }
    EXPECT_EQ(touched, 0) << "the logo reaches the top edge, first in frame " << first;
}

// The close button hangs over the popup's top-right corner; the first player's delete button stays clear of it.
TEST_P(MainMenuPictureTest, ThePlayersDeleteButtonLiesClearOfThePopupsCloseButton)
{
    makeProfile(u"Anna");
    open();
    click("profile");
    frame();
    auto* list = dynamic_cast<kel::GUI::List*>(find("players-list"));
    ASSERT_NE(list, nullptr);
    // With exactly one profile the front item is surely the first player's, the one nearest to the
    // popup's corner.
    ASSERT_EQ(list->items->GetChildren().size(), 1u);
    kel::GUI::Control* remove = list->items->GetChildren().front()->GetContainer()->getControl("button-profile-delete");
    kel::GUI::Control* close = find("popup-player-close");
    ASSERT_NE(remove, nullptr);
    ASSERT_NE(close, nullptr);
    kel::Rect a, b;
    remove->GetAbsoluteRect(a);
    close->GetAbsoluteRect(b);
    // Two rectangles overlap only if they do so on both axes. The comparisons are strict, so a
    // delete button whose right edge is at 900 is clear of a close button whose left edge is at
    // 900.
    EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
        << "delete " << a.left << "," << a.top << " " << a.right << "," << a.bottom << "; close " << b.left << ","
        << b.top << " " << b.right << "," << b.bottom;
    // And it lies wholly inside the list, which clips what stands outside it.
    kel::Rect l;
    list->GetAbsoluteRect(l);
    // Edges may coincide with the list's own, since a button ending exactly there loses nothing to
    // the clipping.
    EXPECT_TRUE(a.left >= l.left && a.right <= l.right && a.top >= l.top && a.bottom <= l.bottom)
        << "delete " << a.left << "," << a.top << " " << a.right << "," << a.bottom << "; list " << l.left << ","
        << l.top << " " << l.right << "," << l.bottom;
}

// A popup hides the menu behind it: inside its frame the picture is the same with the menu's controls and captions
// there and gone.
TEST_P(MainMenuPictureTest, APopupHidesTheMenuBehindIt)
{
    makeProfile(u"Anna");
    open();
    screen->ShowSmallPlayerPopup();
    // Gives the popup some frames to settle before its rectangle is read and the pictures are
    // taken.
    for (int i = 0; i < 10; ++i)
        frame();
    kel::GUI::Control* popup = find("popup-player-small");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->visible);
    kel::Rect r;
    popup->GetAbsoluteRect(r);
    // The logo holds still between the two pictures, so that only the controls can tell them apart.
    screen->logoSpeed = 0.0f;
    // Draws one picture on a freshly cleared target. The frame advances time by 0 ms, so nothing
    // timed can differ between the two pictures.
    auto picture = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff203040, 1.0f, 0);
        frame(0);
        renderer_test::Image image = readBack();
        device->BeginScene();
        return image;
    };
    const renderer_test::Image over = picture();
    std::vector<kel::GUI::Control*> hidden;
    for (kel::GUI::Control* c : menus->getWindow("main_menu")->GetChildren()) {
        // Controls that are already hidden are not recorded, so restoring the list later does not
        // bring up the other popups.
        if (c != popup && c->visible) {
            c->SetVisible(false);
            hidden.push_back(c);
        }
    }
    // If nothing was hidden, the two pictures would match without proving anything.
    ASSERT_FALSE(hidden.empty());
    const renderer_test::Image alone = picture();
    for (kel::GUI::Control* c : hidden)
        c->SetVisible(true);
    // The paper within the frame's rim: 11 pixels in from the popup's left, to 4 past its right and bottom; the
    // header's band at the top left out (its vines hang over the edge by design).
    int differ = 0;
    // The 4 extra pixels could reach past the picture when the popup lies near its edge, so both
    // limits are cut to the picture's size.
    const unsigned right = std::min(static_cast<unsigned>(r.right) + 4, over.width);
    const unsigned bottom = std::min(static_cast<unsigned>(r.bottom) + 4, over.height);
    // Starting 40 pixels below the popup's top is what leaves out the header's band.
    for (unsigned y = static_cast<unsigned>(r.top) + 40; y < bottom; ++y)
        for (unsigned x = static_cast<unsigned>(r.left) + 11; x < right; ++x)
            differ += over.at(x, y) != alone.at(x, y);
    EXPECT_EQ(differ, 0) << "pixels of the menu show through the popup";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainMenuPictureTest,
                         ::testing::Values(ScreenSize{1280, 720}, ScreenSize{1024, 768}, ScreenSize{1280, 1024},
                                           ScreenSize{1920, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             // Names each run by its size, such as 1280x720, instead of by its
                             // index. Test names allow letters, digits and underscores, so the "x"
                             // fits and two sizes must not give the same name.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
