// Reference pictures of the start-up screens: two logos in mid cross-fade, the loading window waiting for a key and
// in mid fade-out, and the map transition's clouds closing, at 1280 x 720 and 1280 x 1024; the loading window's
// layout after a resize to the other sizes; every loading picture the window can choose, in the store.
#include "PresenterFixture.h"

#include "graphics/GeometryQueue.h"
#include "graphics/Texture.h"
#include "gui/Image.h"
#include "resource/MOModel.h"
#include "ui/UserMenuManager.h"

#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

// The loading window as the start-up loads it.
void LoadLoadingWindow(vdr::UserMenuManager& screens)
{
    // The skin is named before the menu system starts, and both come before the window is loaded,
    // since its controls are built with that skin.
    screens.menuManager->SetSkinFile("store/gui/vdr.moss");
    screens.menuManager->onApplicationInit();
    auto* handler = new vdr::LoadingScreen;
    // With this flag the handler is deleted along with its window, so nothing here keeps or frees
    // it.
    handler->deleteWithWindow = true;
    screens.menuManager->loadMenu("store/gui/loading.ui", handler);
    // A failed ASSERT leaves only this function, not the test that called it. That is why the
    // callers ask `HasFatalFailure` straight afterwards.
    ASSERT_NE(screens.menuManager->getWindow("loading_window"), nullptr);
}

class UserMenuPicturesTest : public presenter_test::PresenterFixture,
                             public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }

    void SetUp() override
    {
        // The base class has to come first, because the screens are built on the device it
        // prepares. If it failed, the next line stops before they are made.
        PresenterFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A fixed rate of 30 frames a second makes each logo draw advance the fade by a known
        // step, which the count of frames to the middle of the fade relies on.
        kel::DeviceManager::instance().fps = 30.0f;
        screens = std::make_unique<vdr::UserMenuManager>();
    }
    void TearDown() override
    {
        // The screens are released while the device that holds their textures is still up.
        screens.reset();
        kel::DeviceManager::instance().fps = 0.0f;
        PresenterFixture::TearDown();
    }

    // What the frame drew, its queued controls flushed as the frame's end does.
    void expectPicture(const std::string& name)
    {
        // Controls wait in the queue until it is flushed; reading the picture back before that
        // would miss them.
        renderer->geometryQueue().flush();
        renderer_test::Image image = readBack();
        // The size is part of the name, so each parameter pair has its own reference picture.
        const std::string file = name + "_" + std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + file, image);
    }

    void loadLoadingWindow() { LoadLoadingWindow(*screens); }
    kel::GUI::Control* loadingControl(const char* name) const
    {
        return screens->menuManager->getWindow("loading_window")->getControl(name);
    }

    std::unique_ptr<vdr::UserMenuManager> screens;
};

TEST_P(UserMenuPicturesTest, TheSecondLogoHalfFadedInOverTheFirst)
{
    ASSERT_GE(screens->logos.size(), 2u);
    screens->backgroundGrey = 255;
    // The first logo is put one second past its fade with almost no time left to show, so a single
    // draw ends it and moves on to the second.
    screens->logos[0].elapsed = screens->logos[0].fadeSeconds + 1.0f;
    screens->logos[0].showSeconds = 0.01f;
    screens->DrawLogos();
    ASSERT_EQ(screens->logoIndex, 1u);
    // Half the fade counted in frames: at 30 frames a second a fade of one second would give 15.
    const int halfway = static_cast<int>(screens->logos[1].fadeSeconds * 30.0f / 2.0f);
    // These draws only move the fade on. The last one is left until after the plain fill, so that
    // the picture holds a single draw and not many blended on top of each other.
    for (int i = 0; i < halfway - 1; ++i)
        screens->DrawLogos();
    flat2D(0xfffafafa);
    renderer->end2D();
    screens->DrawLogos();
    expectPicture("logos_mid_fade");
}

TEST_P(UserMenuPicturesTest, TheLoadingWindowWaitingForAKey)
{
    loadLoadingWindow();
    ASSERT_FALSE(HasFatalFailure());
    // Three steps lead to the waiting state: the request is stored, the frame turns it into the
    // loaded state, and the update moves that on to waiting.
    screens->RequestScreen(vdr::REQUEST_LOADED_WAIT);
    screens->OnFrame();
    screens->UpdateLoadingWindow();
    ASSERT_EQ(screens->screenState, vdr::SCREEN_WAITING_FOR_INPUT);
    // The first draw makes the window current.
    screens->menuManager->draw();
    flat2D();
    renderer->end2D();
    screens->menuManager->draw();
    expectPicture("loading_window_wait");
}

TEST_P(UserMenuPicturesTest, TheLoadingWindowAQuarterFadedOutWithItsDescription)
{
    loadLoadingWindow();
    ASSERT_FALSE(HasFatalFailure());
    // The first cutscene's window: its picture and first description.
    screens->sceneKind = 29;
    screens->cutsceneSelector = 8;
    screens->RequestScreen(vdr::REQUEST_LOADING_WINDOW);
    screens->OnFrame();
    ASSERT_EQ(screens->screenState, vdr::SCREEN_LOADING);
    kel::GUI::Control* description = loadingControl("cutscene1_description");
    ASSERT_TRUE(description->visible);
    screens->screenState = vdr::SCREEN_LOADED; // what the scene's load sets when it returns
    screens->UpdateLoadingWindow();
    ASSERT_EQ(screens->screenState, vdr::SCREEN_LOADING_FADE);
    // The fade lasts 1100 ms, so 275 ms make t = 0.25. The picture has 1 - t = 0.75, the
    // description 0.5 - t = 0.25.
    tick(275);
    screens->UpdateLoadingWindow();
    EXPECT_FLOAT_EQ(loadingControl("background")->get_opacity(), 0.75f);
    EXPECT_FLOAT_EQ(description->get_opacity(), 0.25f);
    screens->menuManager->draw();
    flat2D();
    renderer->end2D();
    screens->menuManager->draw();
    expectPicture("loading_window_fade");

    // Past half the fade the description's 0.5 - t is below 0: it stays at 0 while the picture goes on fading.
    tick(440);
    // 275 + 440 = 715 ms, so t = 0.65: the picture is at 0.35, while the description's -0.15 is
    // held at 0.
    screens->UpdateLoadingWindow();
    EXPECT_EQ(description->get_opacity(), 0.0f);
    EXPECT_FLOAT_EQ(loadingControl("background")->get_opacity(), 0.35f);
    EXPECT_EQ(screens->screenState, vdr::SCREEN_LOADING_FADE);
    // Now 1115 ms have passed, beyond the 1100, so the scene takes over and the opacity ends at
    // exactly 0.
    tick(400);
    screens->UpdateLoadingWindow();
    EXPECT_EQ(screens->screenState, vdr::SCREEN_SCENE);
    EXPECT_EQ(loadingControl("background")->get_opacity(), 0.0f) << "1 - t past the end";
}

TEST_P(UserMenuPicturesTest, TheCloudsClosingAndClosed)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    screens->cloudModel = content.LoadModel("store/models/map_clouds.mob");
    ASSERT_NE(screens->cloudModel, nullptr);
    // The closing animation is added before the opening one, so each has a fixed place in the
    // model.
    screens->cloudModel->AddAnimation(content.LoadAnimation("store/models/animation/map_clouds_start"));
    screens->cloudModel->AddAnimation(content.LoadAnimation("store/models/animation/map_clouds_finish"));
    screens->screenState = vdr::SCREEN_PLANET_MENU;
    screens->RequestScreen(vdr::REQUEST_WORLD_MAP);
    // Fifteen frames of 33 ms make 495 ms, which is still within the closing. The plain fill
    // before each frame keeps earlier clouds out of the picture.
    for (int i = 0; i < 15; ++i) {
        tick(33);
        flat2D(0xff204060);
        renderer->end2D();
        screens->OnFrame();
    }
    ASSERT_EQ(screens->screenState, vdr::SCREEN_CLOUDS_CLOSING);
    expectPicture("clouds_closing");
    // The loop ends on the frame in which the state changes, so the picture shows the clouds at
    // the turn. The limit of 40 frames keeps it from running for ever if the state never changes.
    for (int i = 0; i < 40 && screens->screenState == vdr::SCREEN_CLOUDS_CLOSING; ++i) {
        tick(33);
        flat2D(0xff204060);
        renderer->end2D();
        screens->OnFrame();
    }
    ASSERT_EQ(screens->screenState, vdr::SCREEN_CLOUDS_OPENING);
    expectPicture("clouds_closed");
}

INSTANTIATE_TEST_SUITE_P(Sizes, UserMenuPicturesTest,
                         ::testing::Values(std::make_pair(1280u, 720u), std::make_pair(1280u, 1024u)));

class LoadingWindowResizeTest : public presenter_test::PresenterFixture {};

TEST_F(LoadingWindowResizeTest, AResizeLaysTheWindowOutInFractionsOfTheNewSizeAndKeepsItsState)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    auto screens = std::make_unique<vdr::UserMenuManager>();
    LoadLoadingWindow(*screens);
    ASSERT_FALSE(HasFatalFailure());
    screens->RequestScreen(vdr::REQUEST_LOADED_WAIT);
    screens->OnFrame();
    screens->UpdateLoadingWindow();
    ASSERT_EQ(screens->screenState, vdr::SCREEN_WAITING_FOR_INPUT);
    kel::GUI::Window* window = screens->menuManager->getWindow("loading_window");
    struct Expected {
        const char* name;
        float left, top, right, bottom; // fractions of the window
        bool fitted;                    // a label: its text's size, centred in that box
    };
    const Expected controls[] = {{"background", 0.0f, 0.0f, 1.0f, 1.0f, false},
                                 {"progressBar", 0.25f, 0.86f, 0.75f, 0.895f, false},
                                 {"label-presskey", 0.2f, 0.91f, 0.8f, 0.98f, true},
                                 {"cutscene1_description", 0.1f, 0.7f, 0.9f, 0.8f, true}};
    const std::pair<int32_t, int32_t> sizes[] = {{1024, 768}, {1366, 768}, {1920, 1080}, {1280, 720}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        // The device's fields and the arguments of `OnResize` have to agree. Nothing resizes a
        // real window here, so both are set by hand.
        device.width = size.first;
        device.height = size.second;
        screens->OnResize(size.first, size.second);
        EXPECT_EQ(screens->screenState, vdr::SCREEN_WAITING_FOR_INPUT);
        EXPECT_EQ(screens->menuManager->getWindow("loading_window"), window) << "the same window, laid out again";
        for (const Expected& e : controls) {
            kel::GUI::Control* control = window->getControl(e.name);
            ASSERT_NE(control, nullptr) << e.name;
            kel::Rect r;
            control->GetAbsoluteRect(r);
            // At 1024 x 768 the progress bar's box runs from 256 to 768 across and from 660.48 to
            // 687.36 down, which is why a pixel of rounding is allowed.
            const float left = e.left * size.first, top = e.top * size.second;
            const float right = e.right * size.first, bottom = e.bottom * size.second;
            if (e.fitted) {
                // A label is as large as its text, so only its centre can be compared, with the
                // edges held inside the box by the check below.
                EXPECT_NEAR((r.left + r.right) / 2, (left + right) / 2, 2.0) << e.name;
                EXPECT_NEAR((r.top + r.bottom) / 2, (top + bottom) / 2, 2.0) << e.name;
                EXPECT_TRUE(r.left >= left - 1 && r.right <= right + 1 && r.top >= top - 1 && r.bottom <= bottom + 1)
                    << e.name << " spills out of its box";
            } else {
                EXPECT_NEAR(r.left, left, 1.0) << e.name;
                EXPECT_NEAR(r.top, top, 1.0) << e.name;
                EXPECT_NEAR(r.right, right, 1.0) << e.name;
                EXPECT_NEAR(r.bottom, bottom, 1.0) << e.name;
            }
        }
        // What the window showed before the resize it still shows.
        EXPECT_TRUE(window->getControl("label-presskey")->visible);
        // No cutscene was selected before the window was shown, so its description must stay
        // hidden; a new layout that reset visibility would reveal it.
        EXPECT_FALSE(window->getControl("cutscene1_description")->visible);
        EXPECT_EQ(window->getControl("background")->get_opacity(), 1.0f);
    }
}

// Each numbered cutscene's picture (column A of the table covers every picture) and the intro's under each avatar:
// the store holds it, drawn in the window's 16:9.
TEST_F(LoadingWindowResizeTest, EveryLoadingPictureTheWindowCanChooseIsInTheStore)
{
    auto screens = std::make_unique<vdr::UserMenuManager>();
    LoadLoadingWindow(*screens);
    ASSERT_FALSE(HasFatalFailure());
    auto* background = dynamic_cast<kel::GUI::Image*>(
        screens->menuManager->getWindow("loading_window")->getControl("background"));
    ASSERT_NE(background, nullptr);
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    const uint32_t avatar = profile.avatar;
    std::set<std::string> seen;
    auto expectPicture = [&](int32_t selector) {
        // Emptied first, so a selector without a picture fails below and does not pass with the
        // one left by the selector before it.
        background->texture = nullptr;
        screens->sceneKind = 29;
        screens->cutsceneSelector = selector;
        screens->RequestScreen(vdr::REQUEST_LOADING_WINDOW);
        screens->OnFrame();
        // This leaves only the lambda, so the loops go on and each missing picture is reported.
        ASSERT_NE(background->texture, nullptr) << "selector " << selector << ", avatar " << profile.avatar;
        // The ratio is checked in whole numbers: 1280 x 720 gives 11520 on both sides.
        EXPECT_EQ(background->texture->width * 9, background->texture->height * 16) << background->texture->getName();
        seen.insert(background->texture->getName());
    };
    for (int32_t selector = 8; selector <= 27; ++selector)
        expectPicture(selector);
    // Selector 26 takes its picture from the avatar, so it is tried with each one; the repeat of
    // the avatar already seen in the loop above is absorbed by the set.
    for (uint32_t k = 0; k < vdr::ProfileManager::kAvatars; ++k) {
        profile.avatar = k;
        expectPicture(26);
    }
    profile.avatar = avatar;
    // The other nineteen selectors share fourteen pictures, and 14 + 6 = 20.
    EXPECT_EQ(seen.size(), 20u) << "fourteen pictures and six avatars";
}

} // namespace
