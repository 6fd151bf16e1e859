// Reference pictures of the player farm with a place hint and of its costume popup at two screen sizes.
#include "PresenterFixture.h"

#include "play/GameController.h"
#include "ui/AchievementsMenu.h"

#include <memory>
#include <string>
#include <utility>

namespace {

class PlayerFarmPicturesTest : public presenter_test::PresenterFixture,
                               public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }
    void TearDown() override
    {
        vdr::ProfileManager::instance().setAvatar(savedAvatar);
        PresenterFixture::TearDown();
    }

    // The frame drawn by draw over a cleared back buffer, compared with tests/vdr/ui/reference/<name>_<W>x<H>.png.
    template <typename Draw>
    void expectPicture(const std::string& name, Draw draw)
    {
        flat2D(0xff304020);
        draw();
        renderer_test::Image image = readBack();
        const std::string file = name + "_" + std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + file, image);
        device->BeginScene();
    }
    template <typename Draw>
    void run(int frames, Draw draw)
    {
        for (int i = 0; i < frames; ++i) {
            tick(i % 3 == 0 ? 34 : 33);
            draw();
        }
    }
    uint32_t savedAvatar = vdr::ProfileManager::instance().avatar;
};

TEST_P(PlayerFarmPicturesTest, FarmWithAPlaceHintAndTheCostumePopup)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.hintsOff = 1;
    profile.setAvatar(4);
    vdr::GameController scene;
    scene.statusStack = {vdr::GAME_STATUS_PLAY};
    auto menu = std::make_unique<vdr::AchievementsMenu>(&scene);
    menu->load();
    menu->onActivate();
    auto draw = [&] { menu->onDraw(); };

    // The barn's hint beside the pointer; the female title follows the avatar.
    menu->ShowPlaceHint(vdr::FARM_PLACE_BARN, static_cast<int32_t>(screenWidth() / 2), static_cast<int32_t>(screenHeight() / 2));
    run(40, draw);
    expectPicture("player_farm_barn_hint", draw);

    // The house's hint stays over the popup, which shows the female costumes with hawaii checked.
    menu->ShowPlaceHint(vdr::FARM_PLACE_HOUSE, static_cast<int32_t>(screenWidth() * 3 / 4), 20);
    menu->ShowCustomization(true);
    run(40, draw);
    expectPicture("customization", draw);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlayerFarmPicturesTest,
                         ::testing::Values(std::make_pair(1280u, 720u), std::make_pair(1024u, 768u)),
                         [](const ::testing::TestParamInfo<std::pair<unsigned, unsigned>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
