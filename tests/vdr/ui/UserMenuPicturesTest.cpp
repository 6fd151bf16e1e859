// Reference pictures of the start-up screens: two logos in mid cross-fade, the loading window waiting for a key, and
// the map transition's clouds closing, at 1280 x 720 and 1280 x 1024.
#include "PresenterFixture.h"

#include "graphics/GeometryQueue.h"
#include "resource/MOModel.h"
#include "ui/UserMenuManager.h"

#include <memory>
#include <string>
#include <utility>

namespace {

class UserMenuPicturesTest : public presenter_test::PresenterFixture,
                             public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }

    void SetUp() override
    {
        PresenterFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        kel::DeviceManager::instance().fps = 30.0f;
        screens = std::make_unique<vdr::UserMenuManager>();
    }
    void TearDown() override
    {
        screens.reset();
        kel::DeviceManager::instance().fps = 0.0f;
        PresenterFixture::TearDown();
    }

    // What the frame drew, its queued controls flushed as the frame's end does.
    void expectPicture(const std::string& name)
    {
        renderer->geometryQueue().flush();
        renderer_test::Image image = readBack();
        const std::string file = name + "_" + std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + file, image);
    }

    void loadLoadingWindow()
    {
        screens->menuManager->SetSkinFile("store/gui/vdr.moss");
        screens->menuManager->onApplicationInit();
        auto* handler = new vdr::LoadingScreen;
        handler->deleteWithWindow = true;
        screens->menuManager->loadMenu("store/gui/loading.ui", handler);
        ASSERT_NE(screens->menuManager->getWindow("loading_window"), nullptr);
    }

    std::unique_ptr<vdr::UserMenuManager> screens;
};

TEST_P(UserMenuPicturesTest, TheSecondLogoHalfFadedInOverTheFirst)
{
    ASSERT_GE(screens->logos.size(), 2u);
    screens->backgroundGrey = 255;
    screens->logos[0].elapsed = screens->logos[0].fadeSeconds + 1.0f;
    screens->logos[0].showSeconds = 0.01f;
    screens->DrawLogos();
    ASSERT_EQ(screens->logoIndex, 1u);
    const int halfway = static_cast<int>(screens->logos[1].fadeSeconds * 30.0f / 2.0f);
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

TEST_P(UserMenuPicturesTest, TheCloudsClosingAndClosed)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    screens->cloudModel = content.LoadModel("store/models/map_clouds.mob");
    ASSERT_NE(screens->cloudModel, nullptr);
    screens->cloudModel->AddAnimation(content.LoadAnimation("store/models/animation/map_clouds_start"));
    screens->cloudModel->AddAnimation(content.LoadAnimation("store/models/animation/map_clouds_finish"));
    screens->screenState = vdr::SCREEN_PLANET_MENU;
    screens->RequestScreen(vdr::REQUEST_WORLD_MAP);
    for (int i = 0; i < 15; ++i) {
        tick(33);
        flat2D(0xff204060);
        renderer->end2D();
        screens->OnFrame();
    }
    ASSERT_EQ(screens->screenState, vdr::SCREEN_CLOUDS_CLOSING);
    expectPicture("clouds_closing");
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

} // namespace
