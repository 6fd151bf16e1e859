// Cutscenes as dialogue: the lines in order through the presenter, the skip at any frame, status 37 after the bars.
#include "../ui/PresenterFixture.h"

#include "play/GameController.h"
#include "story/CutsceneDialogue.h"
#include "ui/BriefMenu.h"
#include "ui/GameMenu.h"
#include "resource/ResourceData.h"

#include <memory>

namespace {

// Runs a cutscene's dialogue against a real presenter menu and game controller, one simulated
// frame at a time. Each frame moves the clock, steps the runner while the status is still play,
// and then draws the menu. Clicks go straight to the menu as control events, and the runner reacts
// to them on a later frame, so tests call frame() after a click before checking its effect. The
// last test needs no fixture and checks the script keys against the store's locale table.
class CutsceneDialogueTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        if (HasFatalFailure())
            return;
        kel::DeviceManager::instance().fps = 50.0f;
        // The runner is stepped only under this status, so without it no cutscene would start.
        scene.statusStack = {vdr::GAME_STATUS_PLAY};
        menu = std::make_unique<vdr::BriefMenu>(&scene);
        menu->load();
    }
    void TearDown() override
    {
        // The menu holds the scene's address and goes first, while the scene and the base
        // fixture's state still exist.
        menu.reset();
        PresenterFixture::TearDown();
    }
    // One scene frame: the runner while the scene plays, then the presenter drawn.
    void frame(uint32_t ms = 20)
    {
        tick(ms);
        // Once the cutscene has changed the status the runner is left alone, while drawing carries
        // on.
        if (scene.getStatus() == vdr::GAME_STATUS_PLAY)
            dialogue.step(8, *menu, scene);
        menu->onDraw();
    }
    void click(const char* name)
    {
        kel::GUI::Control* c = vdr::FindControl(menu->presenterMenu()->getWindow("cutscene"), name);
        if (!c)
            c = vdr::FindControl(menu->presenterMenu()->getWindow("confirmation"), name);
        // A failed assert leaves only this helper; the calling test goes on after it.
        ASSERT_NE(c, nullptr) << name;
        menu->onControlEvent(c, Click());
    }

    vdr::GameController scene;
    vdr::CutsceneDialogue dialogue;
    std::unique_ptr<vdr::BriefMenu> menu;
};

TEST_F(CutsceneDialogueTest, CutsceneOneSpeaksItsEightLinesThenEndsOnceTheBarsAreGone)
{
    const vdr::CutsceneScript script = vdr::CutsceneLines(8);
    ASSERT_EQ(script.count, 8u);
    frame();
    EXPECT_EQ(menu->mode, vdr::PRESENTER_CUTSCENE);
    EXPECT_EQ(menu->letterboxState, vdr::LETTERBOX_IN);
    for (size_t line = 0; line < script.count; ++line) {
        SCOPED_TRACE(line);
        // Waits at most 90 frames of 20 ms, 1.8 s, for the presenter. Running out is not reported
        // here; the checks on the line below show it.
        for (int i = 0; i < 90 && menu->state != vdr::PRESENTER_IDLE; ++i)
            frame();
        // Gives the runner a step with the presenter idle before the line is compared.
        frame();
        EXPECT_EQ(menu->currentSpeaker, script.lines[line].speaker);
        EXPECT_EQ(menu->storedText, script.lines[line].key);
        click("cutscene-next");
        frame();
    }
    EXPECT_EQ(menu->letterboxState, vdr::LETTERBOX_OUT) << "after the last line the bars slide out";
    EXPECT_EQ(scene.getStatus(), vdr::GAME_STATUS_PLAY);
    // The status changes only after the bars have gone. The bound of 200 frames, 4 s, makes a
    // stuck cutscene fail instead of hang.
    for (int i = 0; i < 200 && scene.getStatus() == vdr::GAME_STATUS_PLAY; ++i)
        frame();
    EXPECT_EQ(scene.getStatus(), vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
    EXPECT_EQ(menu->letterboxState, vdr::LETTERBOX_NONE);
    EXPECT_FLOAT_EQ(menu->fadeLevel, 255.0f);
}

TEST_F(CutsceneDialogueTest, EscapeAsksToSkipAndOkEndsTheCutsceneAtOnce)
{
    frame();
    frame(500);
    menu->AskSkipCutscene();
    EXPECT_TRUE(menu->confirmationShown);
    click("button-cancel-confirmation");
    frame();
    EXPECT_FALSE(menu->confirmationShown) << "Cancel returns to the dialogue";
    EXPECT_EQ(scene.getStatus(), vdr::GAME_STATUS_PLAY);
    menu->AskSkipCutscene();
    click("button-ok-confirmation");
    // One frame is enough here: a confirmed skip does not wait for the bars to slide out.
    frame();
    EXPECT_EQ(scene.getStatus(), vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
}

TEST_F(CutsceneDialogueTest, ASkipOnTheFirstFrameEndsBeforeTheSetUp)
{
    menu->AskSkipCutscene();
    click("button-ok-confirmation");
    frame();
    EXPECT_EQ(scene.getStatus(), vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
    // Still at its first value, since no frame ran before the skip was confirmed.
    EXPECT_EQ(dialogue.stageIndex, 0);
}

TEST(CutsceneLines, EveryCutsceneWithDialogueHasItsLinesInEveryLanguageAndTheOthersNone)
{
    const std::string game = std::getenv("VDR_GAME_DIR");
    // A manager of its own, so switching languages leaves the shared instance's language as it
    // was.
    kel::LocaleManager locale;
    std::unique_ptr<kel::ResourceData> table(kel::ResourceData::OpenFile((game + "/store/MTF_1.0").c_str()));
    ASSERT_TRUE(locale.Load(table.get()));
    ASSERT_GE(locale.GetLanguages().size(), 2u);
    for (const std::string& language : locale.GetLanguages()) {
        ASSERT_TRUE(locale.SetLanguage(language));
        for (int32_t id = 8; id <= 27; ++id) {
            const vdr::CutsceneScript script = vdr::CutsceneLines(id);
            for (size_t i = 0; i < script.count; ++i) {
                // The script's keys carry a leading $ that the table's keys do not, hence the + 1.
                const std::string key = kel::WStringToString(script.lines[i].key + 1);
                const std::string text = locale.GetString(key);
                // A missing key comes back as text holding this marker, so the text has to be
                // searched.
                EXPECT_EQ(text.find("Not_Found:"), std::string::npos) << language << " $" << key;
                EXPECT_FALSE(text.empty()) << language << " $" << key;
            }
        }
    }

    // An empty script passes the loop above with nothing checked, so the cutscenes that must speak
    // are listed by id.
    for (int32_t id : {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 26})
        EXPECT_GT(vdr::CutsceneLines(id).count, 0u) << id;
    for (int32_t id : {4, 19, 25, 27, 28, 30})
        EXPECT_EQ(vdr::CutsceneLines(id).count, 0u) << id;
}

} // namespace
