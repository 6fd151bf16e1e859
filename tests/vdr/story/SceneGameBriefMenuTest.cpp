// The story scene's brief menu: the hubs' brief and exit, a cutscene's lines, Escape's skip question and status 37.
#include "../ui/PresenterFixture.h"

#include "story/SceneGameBrief.h"
#include "ui/BriefMenu.h"
#include "ui/GameMenu.h"

#include <memory>

namespace {

// Runs story scenes that use the brief menu, with clicks sent to the menu itself. The scene is
// released before the base fixture takes down what it was loaded on.
class SceneGameBriefMenuTest : public presenter_test::PresenterFixture {
protected:
    void TearDown() override
    {
        scene.reset();
        PresenterFixture::TearDown();
    }
    void make(int32_t id)
    {
        // No owner is given, so what these tests see must come from the scene's own status and
        // menu.
        scene = std::make_unique<vdr::SceneGameBrief>(nullptr, id);
        scene->load();
        // Skips the opening status, so the first frame() already runs in play.
        scene->statusStack = {vdr::GAME_STATUS_PLAY};
    }
    // One scene step and its menu drawn.
    void frame(uint32_t ms = 20)
    {
        tick(ms);
        scene->process();
        scene->update(1, true);
    }
    void click(const char* window, const char* name)
    {
        kel::GUI::Control* c = vdr::FindControl(scene->briefMenu->presenterMenu()->getWindow(window), name);
        ASSERT_NE(c, nullptr) << name;
        // Goes to the menu's handler directly, so the control's place on the screen does not
        // matter. The assert above leaves only this helper when the control is missing; the
        // calling test goes on.
        scene->briefMenu->onControlEvent(c, Click());
    }
    std::unique_ptr<vdr::SceneGameBrief> scene;
};

TEST_F(SceneGameBriefMenuTest, HubsShowTheBriefAndExitLeaves)
{
    for (int32_t id : {vdr::BRIEF_TOWN_HUB, vdr::BRIEF_GRAND_FARM_HUB, vdr::BRIEF_VILLAGE_HUB}) {
        SCOPED_TRACE(id);
        make(id);
        frame();
        kel::GUI::MenuManager* menus = scene->briefMenu->presenterMenu();
        EXPECT_EQ(menus->getCurrentMenu(), menus->getWindow("brief"));
        click("brief", "exit");
        // The hub's exit takes effect within the click, with no further frame.
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_EXIT);
    }
}

TEST_F(SceneGameBriefMenuTest, EscapeInACutsceneAsksToSkipAndOkEndsItWithStatus37)
{
    make(vdr::BRIEF_CUTSCENE_1);
    frame();
    EXPECT_EQ(scene->briefMenu->mode, vdr::PRESENTER_CUTSCENE) << "the first line is spoken";
    kel::GUI::KeyData escape;
    escape.virtualKey = 27;
    scene->onKeyDown(escape);
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY) << "Escape only asks";
    EXPECT_TRUE(scene->briefMenu->confirmationShown);
    EXPECT_EQ(TextOf(vdr::FindControl(scene->briefMenu->presenterMenu()->getWindow("confirmation"), "text-confirmation")),
              Localised(u"$cutscene_skip"));
    click("confirmation", "button-ok-confirmation");
    // The OK is followed by one scene step before the status is read. The cutscene then ends in
    // the status that starts the game, not in the EXIT of the hubs.
    frame();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
}

} // namespace
