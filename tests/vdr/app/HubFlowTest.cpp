// The real program's story scenes through the screen manager: each hub request opens its hub with sky box, music and
// screen (a reference picture of its first frames) and Escape leaves it; a cutscene's Escape only asks to skip; the
// credits end on an Escape press and on its release. Keys go through the platform layer's event path.
#include "../../kel/graphics/DrawingSupport.h"
#include "LevelDriver.h"
#include "ProgramWalk.h"

#include "profile/ProfileManager.h"
#include "story/HubLocations.h"
#include "story/SceneGameBrief.h"
#include "ui/GameMenu.h"
#include "graphics/Renderer.h"
#include "resource/MOModel.h"
#include "ui/AchievementsMenu.h"
#include "ui/BriefMenu.h"
#include "sound/Sound.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using level_driver::LevelDriver;
using program_walk::Brief;

// Steps until done, clicking away the loading window in front of a freshly loaded scene.
template <typename Done>
bool StepUntil(LevelDriver& driver, Done done, int frames)
{
    return program_walk::StepUntilPastLoading(driver, done, frames);
}

// The last presented frame: the back buffer stays in its own framebuffer after Present.
renderer_test::Image ReadBack()
{
    return renderer_test::ReadRenderTarget(kel::DeviceManager::instance().renderer->getDevice());
}

// Start-up to the main menu with a player past the first level, so that leaving a story scene goes to the planet.
void ToMainMenu(LevelDriver& driver)
{
    ASSERT_NO_FATAL_FAILURE(program_walk::StartUpWithPlayer(driver));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    vdr::LevelRecord* first = profile.findLevelByLid(1);
    ASSERT_NE(first, nullptr);
    first->flags |= vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED;
    profile.hintsOff = 1;
}

void Escape(bool down, bool up)
{
    if (down)
        platform::InjectKey(VK_ESCAPE, true);
    if (up)
        platform::InjectKey(VK_ESCAPE, false);
}

struct HubRow {
    int32_t request;
    int32_t id;
    const char* picture;
};

void PrintTo(const HubRow& row, std::ostream* out) { *out << row.picture; }

class HubFlowTest : public ::testing::TestWithParam<HubRow> {};

TEST_P(HubFlowTest, TheRequestOpensTheHubWithSkyMusicAndScreenAndEscapeLeavesIt)
{
    const HubRow row = GetParam();
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());
    if (row.id == vdr::BRIEF_PLAYER_FARM_HUB)
        vdr::ProfileManager::instance().planetIcons[3] = 1;
    vdr::SceneGameBrief* hub = program_walk::OpenBrief(driver, row.request, row.id);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->sceneId, row.id);
    driver.step();
    EXPECT_EQ(hub->statusStack.back(), vdr::GAME_STATUS_PLAY) << "the first frame opens it";
    EXPECT_NE(hub->backdropTexture, nullptr) << "sky box";
    ASSERT_TRUE(hub->sounds.has("theme1"));
    EXPECT_TRUE(hub->sounds["theme1"]->IsPlaying()) << "music";
    if (row.id == vdr::BRIEF_PLAYER_FARM_HUB)
        EXPECT_NE(hub->farmMenu, nullptr);
    else
        EXPECT_NE(hub->briefMenu, nullptr);

    driver.steps(20);
    renderer_test::ExpectMatchesReference(std::string("../../../vdr/app/reference/") + row.picture, ReadBack());

    Escape(true, true);
    EXPECT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_PLANET_MENU; }, 600));
    EXPECT_EQ(Brief(driver), nullptr) << "the hub is gone";
}

INSTANTIATE_TEST_SUITE_P(Hubs, HubFlowTest,
                         ::testing::Values(HubRow{vdr::REQUEST_TOWN_HUB, vdr::BRIEF_TOWN_HUB, "hub_town_first_frames"},
                                           HubRow{vdr::REQUEST_GRAND_FARM_HUB, vdr::BRIEF_GRAND_FARM_HUB,
                                                  "hub_grand_farm_first_frames"},
                                           HubRow{vdr::REQUEST_PLAYER_FARM_HUB, vdr::BRIEF_PLAYER_FARM_HUB,
                                                  "hub_player_farm_first_frames"},
                                           HubRow{vdr::REQUEST_VILLAGE_HUB, vdr::BRIEF_VILLAGE_HUB,
                                                  "hub_village_first_frames"}),
                         [](const ::testing::TestParamInfo<HubRow>& info) { return std::string(info.param.picture); });

// A giver's click opens the level question; its OK leaves the hub for that level, at its own location.
TEST(HubChoiceTest, AGiversClickAndTheQuestionsOkStartTheLevelThroughTheScreenManager)
{
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());
    vdr::SceneGameBrief* hub = program_walk::OpenBrief(driver, vdr::REQUEST_GRAND_FARM_HUB, vdr::BRIEF_GRAND_FARM_HUB);
    ASSERT_NE(hub, nullptr);
    driver.steps(5);
    // The grandma is there from the start and offers the granddad's levels: the first is reached.
    kel::MOModel* grandma = hub->hub->actors[1];
    ASSERT_NE(grandma, nullptr);
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    renderer->applyCamera(hub->camera);
    kel::Matrix4f identity;
    kel::MatrixIdentity4x4(identity);
    const kel::Vector3f body{grandma->transform.m[12], grandma->transform.m[13], grandma->transform.m[14] + 60.0f};
    kel::Vector3f pixel{};
    renderer->project(&body, &pixel, &identity, nullptr, nullptr);
    driver.clickPoint(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    ASSERT_TRUE(hub->briefMenu->isConfirmationOpen()) << "the click at " << pixel.x << "," << pixel.y;
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_GE(profile.currentLevel, 0);
    const std::string chosen = profile.getCurrentLevelName();

    kel::GUI::Control* ok =
        vdr::FindControl(hub->briefMenu->presenterMenu()->getWindow("confirmation"), "button-ok-confirmation");
    ASSERT_NE(ok, nullptr);
    kel::Rect r;
    ok->GetAbsoluteRect(r);
    // The OK's release deletes the hub.
    hub = nullptr;
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
    // The level, or first the cutscene that comes before it.
    EXPECT_TRUE(StepUntil(driver, [&] { return driver.level() || (Brief(driver) && Brief(driver)->isCutscene()); }, 900))
        << "the level starts";
    if (Brief(driver)) {
        EXPECT_EQ(Brief(driver)->sceneId, vdr::BRIEF_CUTSCENE_1) << "the first level's cutscene";
    }
    const char* now = profile.getCurrentLevelName();
    EXPECT_EQ(std::string(now ? now : ""), chosen);
}

TEST(StoryKeysTest, ACutsceneEscapeOnlyAsksToSkipAndTheCreditsEndOnPressAndOnRelease)
{
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());

    vdr::SceneGameBrief* cutscene = program_walk::OpenBrief(driver, vdr::REQUEST_CUTSCENE_FIRST + 1, vdr::BRIEF_INTRO);
    ASSERT_NE(cutscene, nullptr);
    ASSERT_TRUE(cutscene->isCutscene());
    ASSERT_NE(cutscene->briefMenu, nullptr);
    driver.steps(10);
    Escape(true, true);
    driver.steps(3);
    EXPECT_TRUE(cutscene->briefMenu->confirmationShown);
    EXPECT_EQ(Brief(driver), cutscene) << "the cutscene stays";
    EXPECT_NE(cutscene->statusStack.back(), vdr::GAME_STATUS_EXIT);

    struct Case {
        bool down, up;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.down ? "press" : "release");
        vdr::SceneGameBrief* credits = program_walk::OpenBrief(driver, vdr::REQUEST_CREDITS, vdr::BRIEF_CREDITS);
        ASSERT_NE(credits, nullptr);
        ASSERT_EQ(credits->sceneId, vdr::BRIEF_CREDITS);
        driver.steps(5);
        Escape(c.down, c.up);
        EXPECT_TRUE(StepUntil(driver, [&] { return Brief(driver) == nullptr; }, 300)) << "the credits end";
        driver.steps(3);
    }
}

} // namespace
