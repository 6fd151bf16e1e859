// Reference pictures of the HUD in play at four screen sizes, and of its pause, options and help pages 1 and 31.
#include "HudFixture.h"

#include "gui/Window.h"
#include "ui/Help.h"

#include <string>
#include <utility>

namespace {

class GameMenuPicturesTest : public hud_test::HudFixture,
                             public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }

    // The pictures show the English texts: the HUD is built again once the locale table is read.
    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        ASSERT_TRUE(locale.Load());
        ASSERT_TRUE(locale.SetLanguage("English"));
        menu.reset();
        menu = std::make_unique<vdr::GameMenu>(&controller, &callback);
        menu->load();
    }

    // A level in play: the six animals on offer, money for three of them, the village's transports, the meter at 45.
    void playing()
    {
        const uint32_t prices[8] = {0, 50, 400, 500, 120, 0, 250, 300};
        for (uint32_t uid : {1u, 2u, 3u, 4u, 6u, 7u}) {
            profile().unlocked[uid] = 1;
            profile().prices[uid] = prices[uid];
        }
        profile().stock[vdr::ProfileManager::kMoney] = 250;
        profile().displayedMoney = 250;
        controller.goldTime = 180000;
        controller.silverTime = 300000;
        kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time = controller.levelStartTime + 75000;
        menu->SetTransportIcons(2);
        menu->UpdateBuyButtons();
        menu->SetCombometerValue(45);
        menu->ShowHud(true);
    }

    // Frames of the HUD over a cleared back buffer, the last compared with reference/<name>_<W>x<H>.png.
    void expectPicture(const std::string& name, int frames = 30)
    {
        for (int i = 0; i < frames; ++i) {
            flat2D(0xff304020);
            draw(i % 3 == 0 ? 34 : 33);
        }
        renderer_test::Image image = readBack();
        const std::string file = name + "_" + std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + file, image);
        device->BeginScene();
    }
};

TEST_P(GameMenuPicturesTest, HudInPlay)
{
    playing();
    expectPicture("hud_play");
}

using GameMenuScreensPicturesTest = GameMenuPicturesTest;

TEST_P(GameMenuScreensPicturesTest, PauseOptionsAndHelp)
{
    playing();
    controller.statusStack = {vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_PAUSE};
    menu->ShowPause(true);
    expectPicture("hud_pause");

    controller.statusStack.back() = vdr::GAME_STATUS_OPTIONS;
    menu->ShowOptions(true);
    expectPicture("hud_options");
    menu->OnOptionsCancel();

    controller.statusStack.back() = vdr::GAME_STATUS_HELP;
    menu->ShowHelp(true);
    expectPicture("hud_help_1");
    auto* help = dynamic_cast<vdr::Help*>(menu->menus()->getWindow("help")->GetHandler());
    ASSERT_NE(help, nullptr);
    help->ShowPage(31);
    expectPicture("hud_help_31", 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GameMenuPicturesTest,
                         ::testing::Values(std::make_pair(1280u, 720u), std::make_pair(1024u, 768u),
                                           std::make_pair(1280u, 1024u), std::make_pair(1920u, 1080u)));
INSTANTIATE_TEST_SUITE_P(Size, GameMenuScreensPicturesTest, ::testing::Values(std::make_pair(1280u, 720u)));

} // namespace
