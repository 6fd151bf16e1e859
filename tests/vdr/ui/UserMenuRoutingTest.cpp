// The screen manager's pointer routing while the presenter shows a first-run text: the presenter takes every move,
// press and release; the frame in which its popup has closed hands the pointer back to the scene.
#include "PresenterFixture.h"

#include "play/SceneGame.h"
#include "ui/CutsceneMenu.h"
#include "ui/GameMenu.h"
#include "ui/UserMenuManager.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class PointerScene : public vdr::SceneGame {
public:
    PointerScene() : vdr::SceneGame(nullptr) { sceneKind = 2; }
    void frame() override {}
    void onPointerMove(int32_t, int32_t) override { calls.push_back("move"); }
    void onPointerUp(int32_t, int32_t, int32_t) override { calls.push_back("up"); }
    void onPointerDown(int32_t, int32_t, int32_t) override { calls.push_back("down"); }
    std::vector<std::string> calls;
};

class UserMenuRoutingTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        kel::DeviceManager::instance().fps = 30.0f;
        screens = std::make_unique<vdr::UserMenuManager>();
        screens->presenter = new vdr::CutsceneMenu(nullptr);
        screens->presenter->load();
    }
    void TearDown() override
    {
        screens.reset();
        kel::DeviceManager::instance().fps = 0.0f;
        PresenterFixture::TearDown();
    }
    void frame()
    {
        tick(33);
        screens->UpdateLoadingWindow();
        screens->OnFrame();
    }
    // A press and release at the point, through the manager's pointer entries.
    void clickAt(int32_t x, int32_t y)
    {
        screens->onPointerMove(x, y);
        screens->onPointerDown(x, y, 1);
        screens->onPointerUp(x, y, 1);
    }
    std::unique_ptr<vdr::UserMenuManager> screens;
};

TEST_F(UserMenuRoutingTest, WhileTheFirstRunTextShowsOnlyThePresenterGetsThePointer)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.hintsOff = 0;
    profile.hintShown[39] = 0;
    auto* scene = new PointerScene;
    screens->currentScene = scene;
    screens->screenState = vdr::SCREEN_SCENE;
    // The scene asks for the animal encyclopedia's first-run text.
    scene->statusStack.back() = vdr::GAME_STATUS_HELP_ANIMALS;
    frame();
    scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
    ASSERT_TRUE(screens->presenterOpen);
    EXPECT_EQ(profile.hintShown[39], 1);

    clickAt(40, 40);
    EXPECT_TRUE(scene->calls.empty()) << "the scene gets nothing while the text shows";

    // The text typed out, its next button clicked where the presenter draws it.
    auto opened = [&] { return screens->presenter->state == vdr::PRESENTER_IDLE && screens->presenter->popupVisible; };
    for (int i = 0; i < 300 && !opened(); ++i)
        frame();
    ASSERT_TRUE(opened());
    frame();
    kel::GUI::Control* next = vdr::FindControl(screens->presenter->presenterMenu()->getWindow("cutscene"), "cutscene-next");
    ASSERT_NE(next, nullptr);
    kel::Rect r;
    next->GetAbsoluteRect(r);
    clickAt(static_cast<int32_t>((r.left + r.right) / 2), static_cast<int32_t>((r.top + r.bottom) / 2));
    EXPECT_TRUE(scene->calls.empty()) << "the closing click is the presenter's";
    EXPECT_TRUE(screens->presenterOpen) << "open until the frame's end";
    // The popup closes over its curve; the frame in which it is gone hands the pointer back.
    for (int i = 0; i < 100 && screens->presenterOpen; ++i) {
        frame();
        clickAt(40, 40);
        if (screens->presenterOpen) {
            ASSERT_TRUE(scene->calls.empty()) << "frame " << i;
        }
    }
    ASSERT_FALSE(screens->presenterOpen);
    scene->calls.clear();

    clickAt(40, 40);
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"move", "down", "up"}));
}

// The device's notice that the window does not fit the screen waits out the start and comes in the presenter over
// the screen that is up, with its text; the click on its next button closes it and nothing comes again.
TEST_F(UserMenuRoutingTest, TheWindowSizeNoticeOfTheDeviceIsShownOverTheScreenThatIsUp)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    device.pendingNotices = {"screen_position"};
    auto* scene = new PointerScene;
    screens->currentScene = scene;
    screens->screenState = vdr::SCREEN_LOADED;
    frame();
    EXPECT_FALSE(screens->presenterOpen) << "not while the scene still loads";
    screens->screenState = vdr::SCREEN_SCENE;
    frame();
    ASSERT_TRUE(screens->presenterOpen);
    EXPECT_TRUE(device.pendingNotices.empty());
    EXPECT_EQ(screens->presenter->storedText, u"$screen_position");

    auto opened = [&] { return screens->presenter->state == vdr::PRESENTER_IDLE && screens->presenter->popupVisible; };
    for (int i = 0; i < 300 && !opened(); ++i)
        frame();
    ASSERT_TRUE(opened());
    frame();
    kel::GUI::Window* popup = screens->presenter->presenterMenu()->getWindow("cutscene");
    auto* text = dynamic_cast<kel::GUI::Label*>(vdr::FindControl(popup, "cutscene-text"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->text, nullptr);
    EXPECT_NE(std::u16string(text->text).find(u"does not fit"), std::u16string::npos);
    kel::GUI::Control* next = vdr::FindControl(popup, "cutscene-next");
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(next->visible);
    kel::Rect r;
    next->GetAbsoluteRect(r);
    clickAt(static_cast<int32_t>((r.left + r.right) / 2), static_cast<int32_t>((r.top + r.bottom) / 2));
    for (int i = 0; i < 100 && screens->presenterOpen; ++i)
        frame();
    EXPECT_FALSE(screens->presenterOpen);
    EXPECT_TRUE(scene->calls.empty()) << "the notice took the click";
}

} // namespace
