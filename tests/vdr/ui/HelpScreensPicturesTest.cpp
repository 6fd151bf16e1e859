// Reference pictures of the presenter, the brief, the achievements list and the encyclopedia at two screen sizes.
#include "PresenterFixture.h"

#include "play/GameController.h"
#include "ui/BriefMenu.h"
#include "ui/GameMenu.h"
#include "ui/HelpAchieve.h"
#include "ui/HelpAnimals.h"

#include <memory>
#include <string>
#include <utility>

namespace {

// Each test drives real menus, lets a set number of frames pass on the manual clock and compares
// one more drawn frame with a stored picture. The suite parameter is the screen size; it reaches
// the fixture through the two overrides and also ends up in the picture's file name. Steps within
// a test depend on their order, because a menu carries its state from one picture to the next.
class HelpScreensPicturesTest : public presenter_test::PresenterFixture,
                                public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }

    // The frame drawn by draw over a cleared back buffer, compared with tests/vdr/ui/reference/<name>_<W>x<H>.png.
    template <typename Draw>
    void expectPicture(const std::string& name, Draw draw)
    {
        flat2D(0xff304020);
        draw();
        renderer_test::Image image = readBack();
        const std::string file = name + "_" + std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + file, image);
        // Direct3D 9 draws only between BeginScene and EndScene, so a scene is opened again for
        // the frames that follow the picture.
        device->BeginScene();
    }
    // Frames of 1/30 s on the manual clock.
    template <typename Draw>
    void run(int frames, Draw draw)
    {
        for (int i = 0; i < frames; ++i) {
            // Whole milliseconds are spread as 34, 33, 33, so three frames make exactly 100 ms and
            // a run of 45 makes 1500 ms.
            tick(i % 3 == 0 ? 34 : 33);
            draw();
        }
    }
};

TEST_P(HelpScreensPicturesTest, PresenterBriefAndQuestions)
{
    vdr::GameController scene;
    scene.statusStack = {vdr::GAME_STATUS_PLAY};
    auto menu = std::make_unique<vdr::BriefMenu>(&scene);
    menu->load();
    auto draw = [&] { menu->onDraw(); };

    menu->ShowText(u"$description_25", true);
    menu->Activate(true);
    run(45, draw);
    expectPicture("presenter_help", draw);

    std::u16string text;
    // Thirty copies of the 42-character sentence give 1260 characters, enough to need a second
    // page for the next button to turn to.
    for (int i = 0; i < 30; ++i)
        text += u"The hens lay eggs and the cows give milk. ";
    menu->ShowText(text.c_str(), true);
    run(2, draw);
    menu->onControlEvent(vdr::FindControl(menu->presenterMenu()->getWindow("cutscene"), "cutscene-next"), Click());
    run(2, draw);
    expectPicture("presenter_second_page", draw);

    // The help text gets 1.5 s of frames to go away before the mode changes, so the cutscene
    // picture does not depend on it.
    menu->Activate(false);
    run(45, draw);
    menu->SetBriefMode(true);
    menu->SetText(vdr::SPEAKER_GRANDMA, u"$cut_scene_1_text_3");
    menu->Finish(true);
    run(45, draw);
    expectPicture("presenter_cutscene", draw);

    menu->AskSkipCutscene();
    run(2, draw);
    expectPicture("presenter_skip_question", draw);

    // A second menu is used because the first still has the skip question open.
    auto brief = std::make_unique<vdr::BriefMenu>(&scene);
    brief->load();
    brief->ShowBrief();
    brief->showLevelConfirmation("$npc_mayor");
    auto drawBrief = [&] { brief->onDraw(); };
    run(2, drawBrief);
    expectPicture("brief_question", drawBrief);
}

TEST_P(HelpScreensPicturesTest, AchievementsListAndEncyclopedia)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    // The profile is shared between tests, so all flags are cleared before three are set. Item 12
    // is among them, so the selected achievement is an earned one.
    std::fill(std::begin(profile.achievementFlags), std::end(profile.achievementFlags), 0);
    profile.achievementFlags[0] = profile.achievementFlags[7] = profile.achievementFlags[12] = 1;
    vdr::HelpAchieve achieve(nullptr, nullptr);
    achieve.load();
    achieve.Show(true);
    achieve.SelectAchievement(12);
    auto drawAchieve = [&] { achieve.onDraw(); };
    run(2, drawAchieve);
    expectPicture("achievements", drawAchieve);

    // With hints off, the listing does not depend on which hints the profile has already seen.
    profile.hintsOff = 1;
    vdr::HelpAnimals animals(nullptr, nullptr);
    animals.load();
    animals.Show(true);
    animals.SelectAnimal(10);
    auto drawAnimals = [&] { animals.onDraw(); };
    run(3, drawAnimals);
    expectPicture("encyclopedia", drawAnimals);
}

// Instances are named by size, such as 1024x768, instead of by index; GoogleTest accepts such
// names because they hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Sizes, HelpScreensPicturesTest,
                         ::testing::Values(std::make_pair(1280u, 720u), std::make_pair(1024u, 768u)),
                         [](const ::testing::TestParamInfo<std::pair<unsigned, unsigned>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
