// The dialogue presenter and the level brief: curves, states, paging, speakers, skip question, bars, fade, brief answers.
#include "PresenterFixture.h"

#include "gui/Image.h"
#include "gui/Window.h"
#include "play/GameController.h"
#include "ui/BriefMenu.h"
#include "ui/CutsceneMenu.h"
#include "ui/GameMenu.h"
#include "ui/IconTables.h"

#include <functional>
#include <memory>

namespace {

using presenter_test::PresenterFixture;

// Drives a presenter one frame at a time and checks its states, control values and drawn pixels.
// The tests act through menu, which points at the brief after SetUp and at a plain presenter after
// usePlain. Clicks go straight to the presenter's event handler, while time passes only through
// frame, which advances the manual clock and then draws. Several requests take effect only in the
// next draw, so a zero-length frame often stands between a request and its check. Both presenters
// are released before the base fixture takes down the resources and the device.
class PresenterTest : public PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        if (HasFatalFailure())
            return;
        controller.statusStack = {vdr::GAME_STATUS_PLAY};
        // The brief gets a pointer to the controller, so the controller must outlive it; TearDown
        // resets the brief while the controller still exists.
        brief = std::make_unique<vdr::BriefMenu>(&controller);
        brief->load();
        menu = brief.get();
    }
    void TearDown() override
    {
        plain.reset();
        brief.reset();
        PresenterFixture::TearDown();
    }
    // The helpers drive a plain presenter, as the screen manager holds one.
    void usePlain()
    {
        // The brief stays alive beside the plain presenter, so a test can point menu back at it
        // later.
        plain = std::make_unique<vdr::CutsceneMenu>(nullptr);
        plain->load();
        menu = plain.get();
    }

    void frame(uint32_t ms = 0)
    {
        tick(ms);
        menu->onDraw();
    }
    // Frames of 1/30 s (33 or 34 ms, so that 30 of them make a second) until the condition holds.
    int framesUntil(const std::function<bool()>& done, int limit = 200)
    {
        // Counts the frames drawn: 0 when the condition already holds, and the limit when it is
        // never met, so a presenter that hangs ends in a failed check and not in an endless loop.
        int n = 0;
        while (!done() && n < limit) {
            ++n;
            // Every third frame takes 34 ms, so three frames make 100 ms and thirty make 1000 ms
            // without drift.
            frame(n % 3 == 0 ? 34 : 33);
        }
        return n;
    }
    kel::GUI::Control* control(const char* name)
    {
        // The windows are searched in a fixed order, so a name found in the cutscene window hides
        // the same name in the other two.
        kel::GUI::Control* c = vdr::FindControl(menu->presenterMenu()->getWindow("cutscene"), name);
        if (!c)
            c = vdr::FindControl(menu->presenterMenu()->getWindow("confirmation"), name);
        if (!c)
            c = vdr::FindControl(menu->presenterMenu()->getWindow("brief"), name);
        // An EXPECT, since a fatal assertion cannot be used in a function that returns a value.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void click(const char* name) { menu->onControlEvent(control(name), Click()); }
    kel::GUI::Label* text() { return dynamic_cast<kel::GUI::Label*>(control("cutscene-text")); }
    // The characters the text label shows now.
    std::u16string shown()
    {
        kel::GUI::Label* label = text();
        std::u16string all = label && label->text ? label->text : u"";
        // A negative maxChars shows the whole text; otherwise it is the length of the visible
        // prefix, and substr stops at the end when the text is shorter.
        return label->maxChars < 0 ? all : all.substr(0, static_cast<size_t>(label->maxChars));
    }
    void openHelp(const char16_t* key)
    {
        menu->ShowText(key, true);
        menu->Activate(true);
        // Idle alone is not enough, because a closed presenter is idle too; the popup must also be
        // visible.
        framesUntil([&] { return menu->state == vdr::PRESENTER_IDLE && menu->popupVisible; });
        // One more draw after the opening puts the waiting text on the label.
        frame(0);
    }

    vdr::GameController controller;
    std::unique_ptr<vdr::BriefMenu> brief;
    std::unique_ptr<vdr::CutsceneMenu> plain;
    // Not owned: it points at whichever of the two presenters above the test is driving.
    vdr::CutsceneMenu* menu = nullptr;
};

TEST_F(PresenterTest, OpeningAndClosingTakeThirtyEightFrameTimesOnTheCurves)
{
    menu->ShowText(u"$npc_robot", true);
    menu->Activate(true);
    // A draw without elapsed time enters the opening state, so the next frame's 550 ms count from
    // the start of the curve.
    frame(0);
    ASSERT_EQ(menu->state, vdr::PRESENTER_OPENING);
    auto* popup = dynamic_cast<kel::GUI::Window*>(control("cutscene-windows"));
    ASSERT_NE(popup, nullptr);
    // 0.55 s: halfway between samples 16 and 17.
    frame(550);
    // At 30 samples a second, 0.55 s is sample 16.5, so the value is the mean of its neighbours:
    // 0.842975. The width is then about 655.8 of 778 pixels, or 0.5124 of the screen.
    const float v = (0.81743f + 0.86852f) / 2;
    EXPECT_NEAR(popup->width, v * 778.0f / 1280.0f, 1e-4f);
    EXPECT_NEAR(popup->height, v * 196.0f / 720.0f, 1e-4f);
    // The missing width is split evenly between both sides, so the window grows from its centre:
    // about 122.2 pixels are missing, which moves the left edge by 0.0477 from its resting place
    // at 0.203125.
    EXPECT_NEAR(popup->x, (778.0f - 778.0f * v) / 1280.0f * 0.5f + 0.203125f, 1e-4f);
    EXPECT_NEAR(popup->y, (196.0f - 196.0f * v) / 720.0f * 0.5f + 0.5972222f, 1e-4f);
    EXPECT_NEAR(popup->get_opacity(), (0.216f + 0.28175f) / 2, 1e-3f);
    // 1266 ms is still short of 38 frame times; one more millisecond ends the opening.
    frame(716);
    EXPECT_EQ(menu->state, vdr::PRESENTER_OPENING);
    frame(1);
    EXPECT_EQ(menu->state, vdr::PRESENTER_IDLE);
    EXPECT_TRUE(menu->popupVisible);
    EXPECT_NEAR(popup->width, 0.912332f * 778.0f / 1280.0f, 1e-4f) << "settles below the full size";
    EXPECT_NEAR(control("cutscene-icon")->x, kel::LerpClamped(0.959359f, -0.4f, 0.0f), 1e-3f);

    menu->Activate(false);
    frame(0);
    EXPECT_EQ(menu->state, vdr::PRESENTER_CLOSING);
    // Closing lasts as long as opening, and the popup stays visible until the last frame time has
    // passed.
    frame(1266);
    EXPECT_TRUE(menu->popupVisible);
    frame(1);
    EXPECT_FALSE(menu->popupVisible);
    EXPECT_EQ(menu->state, vdr::PRESENTER_IDLE);
    EXPECT_FALSE(control("cutscene-windows")->visible);
}

TEST_F(PresenterTest, HelpTextsAreTheRobotsAndFinishOnceAndTextsWhileOpeningWait)
{
    menu->ShowText(u"$npc_grandma", true);
    menu->Activate(true);
    frame(0);
    // Set while the window opens: kept until the opening ends; next finds no page yet.
    menu->Activate(true);
    menu->ShowText(u"$npc_mayor", true);
    EXPECT_TRUE(menu->textPending);
    EXPECT_EQ(TextOf(control("cutscene-text")), u"");
    frame(0);
    framesUntil([&] { return menu->state == vdr::PRESENTER_IDLE; });
    frame(0);
    // The later text has replaced the first one, which never reached the label.
    EXPECT_EQ(shown(), Localised(u"$npc_mayor"));
    // The help flag passed to ShowText selects the robot as speaker; the text key names someone
    // else and has no influence on that.
    EXPECT_EQ(TextOf(control("cutscene-actor-name")), Localised(u"$npc_robot"));
    EXPECT_EQ(menu->currentSpeaker, vdr::SPEAKER_ROBOT);
    EXPECT_EQ(dynamic_cast<kel::GUI::Image*>(control("cutscene-icon"))->texture, vdr::GetSpeakerPortraitTexture(10));
    EXPECT_TRUE(control("help_next_arrow")->visible);

    EXPECT_FALSE(menu->TakeClosed());
    // The text has a single page, so next finds no further page and finishes it.
    click("cutscene-next");
    EXPECT_TRUE(menu->TakeClosed());
    // TakeClosed clears the flag as it reads it, so one finished text is reported to the owner
    // once.
    EXPECT_FALSE(menu->TakeClosed()) << "once";
    menu->ShowText(u"$npc_mayor", true);
    click("cutscene-skip");
    EXPECT_TRUE(menu->TakeClosed()) << "skip finishes the text at once";
}

TEST_F(PresenterTest, PagesBreakBeforeSpacesAndAtTheLimitWithoutThem)
{
    openHelp(u"$npc_robot");
    struct Case {
        const char* what;
        std::u16string text;
    };
    std::u16string words;
    // Every third word is followed by two spaces, which shows whether a page break swallows one of
    // them. The text has 80 * 7 + 27 = 587 characters.
    for (int i = 0; i < 80; ++i)
        words += u"meadow" + std::u16string(i % 3 ? u" " : u"  ");
    const std::u16string longWord = u"a " + std::u16string(400, u'y') + u" b";
    const Case cases[] = {
        {"fits", u"The hens are hungry."},
        {"long", words},
        {"no spaces", std::u16string(600, u'x')},
        {"one over-long word", longWord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu->ShowText(c.text.c_str(), true);
        frame(0);
        std::u16string joined;
        int pages = 0;
        // The click on the last page sets the closed flag and ends the loop; the cap of 50 stops a
        // presenter that never advances.
        while (!menu->TakeClosed() && pages < 50) {
            const std::u16string page = shown();
            ASSERT_FALSE(page.empty()) << "no page is shorter than one character";
            if (pages == 0) {
                kel::Rect own, needed;
                // The qualified call takes the rectangle from Control itself, even if Label
                // overrides the method.
                text()->Control::GetAbsoluteRect(own);
                text()->GetTextRect(needed);
                // The first page is limited by area, not by a number of characters: the rectangle
                // its text needs may not be larger than the label's, with 1 allowed for rounding.
                EXPECT_LE((needed.bottom - needed.top) * (needed.right - needed.left),
                          (own.bottom - own.top) * (own.right - own.left) + 1.0f)
                    << "the first page fits the label";
            } else {
                EXPECT_LE(page.size(), 140u);
            }
            const size_t end = joined.size() + page.size();
            // A break before a space is demanded only where one was possible. The search starts
            // one character into the page, because a page may itself begin with the space the
            // previous one stopped at. For a page starting at 100, a space at 101 to 240 counts;
            // with none, find returns npos, the condition fails and the page may cut the word.
            if (end < c.text.size() && c.text.find(u' ', joined.size() + 1) < joined.size() + 141 && pages > 0) {
                EXPECT_EQ(c.text[end], u' ') << "a later page ends before a space";
            }
            joined += page;
            ++pages;
            click("cutscene-next");
            frame(0);
        }
        // Joining the pages must give back each character, including the spaces at the breaks.
        EXPECT_EQ(joined, c.text) << "the pages make up the text";
        if (c.text.size() < 40)
            EXPECT_EQ(pages, 1);
        else
            EXPECT_GT(pages, 1);
    }
}

TEST_F(PresenterTest, ANewSpeakerSwapsThePortraitAndTheSameSpeakerOnlyTheText)
{
    brief->SetBriefMode(true);
    menu->SetText(vdr::SPEAKER_GRANDDAD, u"$cut_scene_1_text_2");
    EXPECT_EQ(menu->state, vdr::PRESENTER_SPEAKER_REQUESTED);
    // Finish skips the waiting portrait change, so Granddad is the current speaker before a frame
    // is drawn.
    menu->Finish(true);
    EXPECT_EQ(menu->currentSpeaker, vdr::SPEAKER_GRANDDAD) << "Finish shows the pending speaker at once";
    frame(0);
    framesUntil([&] { return menu->state == vdr::PRESENTER_IDLE; });
    frame(0);
    auto* icon = dynamic_cast<kel::GUI::Image*>(control("cutscene-icon"));
    EXPECT_EQ(icon->texture, vdr::GetSpeakerPortraitTexture(1));

    // Granddad is already current, so no portrait change is requested and the presenter stays
    // idle.
    menu->SetText(vdr::SPEAKER_GRANDDAD, u"$cut_scene_1_text_4");
    EXPECT_EQ(menu->state, vdr::PRESENTER_IDLE) << "same speaker: only the text";
    frame(0);
    EXPECT_EQ(shown(), Localised(u"$cut_scene_1_text_4"));

    menu->SetText(vdr::SPEAKER_GRANDMA, u"$cut_scene_1_text_3");
    EXPECT_EQ(TextOf(control("cutscene-actor-name")), Localised(u"$npc_grandma")) << "the name at once";
    // The name has changed already, but the old portrait stays until it has left the screen; this
    // draw starts that movement.
    frame(0);
    EXPECT_EQ(menu->state, vdr::PRESENTER_PORTRAIT_LEAVING);
    EXPECT_EQ(icon->texture, vdr::GetSpeakerPortraitTexture(1));
    // 38 of these frames add up to 12 * 100 + 66 = 1266 ms, just short of 38 / 30 s, so the 39th
    // frame ends the movement. The texture and the current speaker change at this point, between
    // leaving and entering.
    int leaving = framesUntil([&] { return menu->state != vdr::PRESENTER_PORTRAIT_LEAVING; });
    EXPECT_EQ(leaving, 39) << "38 frame times, seen on the frame after";
    EXPECT_EQ(menu->state, vdr::PRESENTER_PORTRAIT_ENTERING);
    EXPECT_EQ(menu->currentSpeaker, vdr::SPEAKER_GRANDMA);
    EXPECT_EQ(icon->texture, vdr::GetSpeakerPortraitTexture(2));
    framesUntil([&] { return menu->state == vdr::PRESENTER_IDLE; });
    EXPECT_NEAR(icon->x, kel::LerpClamped(0.959359f, -0.4f, 0.0f), 1e-3f);
}

TEST_F(PresenterTest, TheSkipQuestionFollowsTheModeAndOkKeepsIt)
{
    usePlain();
    openHelp(u"$npc_robot");
    click("cutscene-windows-close");
    EXPECT_TRUE(menu->confirmationShown);
    EXPECT_EQ(TextOf(control("text-confirmation")), Localised(u"$tutorial_ask_confirm"));
    // The click only requests the other window; the menu manager makes it current during the next
    // draw.
    frame(0);
    EXPECT_EQ(menu->presenterMenu()->getCurrentMenu(), menu->presenterMenu()->getWindow("confirmation"));
    click("button-cancel-confirmation");
    EXPECT_FALSE(menu->confirmationShown);
    // Cancel closes the question without setting the skipped flag, so the owner does not end the
    // scene.
    EXPECT_FALSE(menu->TakeSkipped());
    frame(0);
    EXPECT_EQ(menu->presenterMenu()->getCurrentMenu(), menu->presenterMenu()->getWindow("cutscene"));

    // Finish takes the presenter out of help mode, so the same close button now asks the cutscene
    // question.
    menu->Finish(true);
    click("cutscene-windows-close");
    EXPECT_EQ(TextOf(control("text-confirmation")), Localised(u"$cutscene_skip")) << "cutscene mode";
    click("button-ok-confirmation");
    EXPECT_TRUE(menu->TakeSkipped());

    // The brief's Escape in a cutscene: the same question, answered by the presenter.
    menu = brief.get();
    brief->SetBriefMode(true);
    brief->AskSkipCutscene();
    EXPECT_EQ(TextOf(control("text-confirmation")), Localised(u"$cutscene_skip"));
    click("button-ok-confirmation");
    EXPECT_TRUE(menu->TakeSkipped());
    EXPECT_FALSE(menu->TakeSkipped()) << "once";
    // OK only raises the flag. The presenter does not close the question itself, so the owner has
    // to act on TakeSkipped.
    EXPECT_TRUE(menu->confirmationShown) << "the question stays until the owner ends the scene";
}

TEST_F(PresenterTest, BarsReachATenthAndTheFadeStaysBlackUntilActivateRemovesThem)
{
    kel::DeviceManager::instance().fps = 50.0f; // 0.02 s a frame: 6.8 fade levels each
    brief->SetBriefMode(true);
    EXPECT_EQ(menu->letterboxState, vdr::LETTERBOX_IN);
    framesUntil([&] { return menu->letterboxState == vdr::LETTERBOX_SHOWN; });
    // A white background makes the black bars visible in the picture that is read back.
    flat2D(0xffffffff);
    frame(20);
    renderer_test::Image image = readBack();
    // A tenth of 720 is 72 rows, so the top bar ends between rows 70 and 75 and the bottom one
    // starts at 648, between 644 and 650. The mask leaves alpha out of the comparison.
    EXPECT_EQ(image.at(640, 70) & 0xffffff, 0u) << "top bar";
    EXPECT_EQ(image.at(640, 75) & 0xffffff, 0xffffffu);
    EXPECT_EQ(image.at(640, 650) & 0xffffff, 0u) << "bottom bar";
    EXPECT_EQ(image.at(640, 644) & 0xffffff, 0xffffffu);

    brief->SetBriefMode(false);
    EXPECT_EQ(menu->letterboxState, vdr::LETTERBOX_OUT);
    // 25 frames of 6.8 levels each give 170, two thirds of the way to 255.
    for (int i = 0; i < 25; ++i)
        frame(20);
    EXPECT_NEAR(menu->fadeLevel, 170.0f, 0.5f) << "340 a second";
    framesUntil([&] { return menu->letterboxState == vdr::LETTERBOX_NONE; });
    // The level stops at 255 although it is no multiple of 6.8: 37 steps give 251.6 and the 38th
    // would give 258.4.
    EXPECT_FLOAT_EQ(menu->fadeLevel, 255.0f);
    flat2D(0xffffffff);
    frame(20);
    image = readBack();
    // The bars' state has ended, yet the middle of the screen is still covered, so the black does
    // not depend on that state.
    EXPECT_EQ(image.at(640, 360) & 0xffffff, 0u) << "stays black";

    brief->SetBriefMode(true);
    EXPECT_EQ(menu->letterboxState, vdr::LETTERBOX_IN);
    menu->Activate(true);
    EXPECT_EQ(menu->letterboxState, vdr::LETTERBOX_NONE) << "Activate removes the bars at once";
}

TEST(PresenterPortraits, ThePlayerIsAChildOnTheFirstLevelAndByLookLater)
{
    struct Case {
        uint32_t avatar;
        bool adult;
        int32_t level;
        int32_t portrait;
    };
    // Level 0 ignores the adult flag: avatar 3 gives 12 there, but 18 as an adult on level 5.
    // Avatar 9 has no portrait of its own and falls back to 11, adult or not.
    const Case cases[] = {
        {0, true, 0, 11}, {3, true, 0, 12}, {0, false, 5, 11}, {4, false, 5, 12}, {5, false, 5, 12},
        {0, true, 5, 15}, {1, true, 5, 13}, {2, true, 5, 14}, {3, true, 5, 18}, {4, true, 5, 16},
        {5, true, 5, 17}, {9, true, 5, 11}, {9, false, 5, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vdr::PlayerPortraitId(c.avatar, c.adult, c.level), c.portrait)
            << "avatar " << c.avatar << " adult " << c.adult << " level " << c.level;
}

TEST_F(PresenterTest, AGrownUpPlayerSpeaksWithTheGrownUpPortraitOfTheirLook)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    // The fixture restores only hints and achievements, so this test keeps the three profile
    // values it changes and writes them back at the end.
    const uint32_t avatar = profile.avatar;
    const uint8_t look = profile.planetIcons[1];
    const int32_t current = profile.currentLevel;
    profile.avatar = 3;
    // Any level but 0, since on level 0 the child portrait would be used for both passes.
    profile.currentLevel = 7;
    brief->SetBriefMode(true);
    auto* icon = dynamic_cast<kel::GUI::Image*>(control("cutscene-icon"));
    ASSERT_NE(icon, nullptr);
    for (const bool grownUp : {true, false}) {
        SCOPED_TRACE(grownUp);
        // This entry decides whether the player counts as grown up.
        profile.planetIcons[1] = grownUp ? 1 : 0;
        // Granddad speaks in between so that the player is a new speaker in both passes; the same
        // speaker again would change only the text and keep the old portrait.
        menu->SetText(vdr::SPEAKER_GRANDDAD, u"$cut_scene_1_text_2");
        menu->Finish(true);
        menu->SetText(vdr::SPEAKER_PLAYER, u"$cut_scene_1_text_1");
        menu->Finish(true);
        ASSERT_EQ(menu->currentSpeaker, vdr::SPEAKER_PLAYER);
        // Avatar 3 is the farmer girl: grown up, the female farmer.
        EXPECT_EQ(icon->texture, vdr::GetSpeakerPortraitTexture(grownUp ? 18 : 12));
    }
    profile.avatar = avatar;
    profile.planetIcons[1] = look;
    profile.currentLevel = current;
}

TEST_F(PresenterTest, ThePlayersNameIsShownAsWritten)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    vdr::ProfileEntry entry;
    // The name looks like a text key and holds a format directive, so it would come out changed if
    // it were localised or formatted.
    entry.name = u"$npc_robot %s";
    vdr::ProfileEntry* saved = profile.current;
    // The profile now points at a local entry, so the old pointer must be back before this test
    // returns.
    profile.current = &entry;
    brief->SetBriefMode(true);
    menu->SetText(vdr::SPEAKER_PLAYER, u"$cut_scene_1_text_1");
    EXPECT_EQ(TextOf(control("cutscene-actor-name")), u"$npc_robot %s");
    profile.current = saved;
}

TEST_F(PresenterTest, TheBriefAsksWithTheLocalisedTitleAndAnswers)
{
    brief->ShowBrief();
    brief->showLevelConfirmation("$npc_mayor");
    EXPECT_TRUE(brief->isConfirmationOpen());
    // The title is localised first and then put between the quotation marks of the question.
    EXPECT_EQ(TextOf(control("text-confirmation")), u"Start the level \"" + Localised(u"$npc_mayor") + u"\"?");
    // A title is an argument: its own directives are shown, never formatted.
    brief->showLevelConfirmation("100%s %d");
    EXPECT_EQ(TextOf(control("text-confirmation")), u"Start the level \"100%s %d\"?");

    click("button-cancel-confirmation");
    EXPECT_FALSE(brief->isConfirmationOpen());
    EXPECT_FALSE(brief->isLevelConfirmed());
    // No frame has been drawn since the click, so the requested window is still the next menu and
    // not the current one.
    EXPECT_EQ(menu->presenterMenu()->getNextMenu(), menu->presenterMenu()->getWindow("brief"));

    brief->showLevelConfirmation("$npc_mayor");
    click("button-ok-confirmation");
    EXPECT_TRUE(brief->isLevelConfirmed());
    // Unlike TakeSkipped, this query does not clear its flag; only the next question resets it.
    EXPECT_TRUE(brief->isLevelConfirmed()) << "reading keeps it";
    EXPECT_FALSE(brief->isConfirmationOpen());
    // After OK the brief is not requested again, so the confirmation window remains the next menu.
    EXPECT_EQ(menu->presenterMenu()->getNextMenu(), menu->presenterMenu()->getWindow("confirmation"));
    EXPECT_FALSE(menu->TakeSkipped()) << "the level question is no skip";
    brief->showLevelConfirmation("$npc_mayor");
    EXPECT_FALSE(brief->isLevelConfirmed()) << "a new question clears it";

    // The exit button acts through the controller handed to the brief, so the result is read from
    // its status.
    click("exit");
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_EXIT);
}

} // namespace
