// The credits scene on the real renderer and store: its content, the roll's start and speed, scroll then fade then
// EXIT, the header alone without the credits text, the length of our credits, and pictures at two scroll positions.
#include "../../kel/graphics/DrawingSupport.h"
#include "CreditsTextFixture.h"
#include "CutsceneHarness.h"

#include "gui/Font.h"
#include "gui/Skin.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/HubLocations.h"
#include "win32/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using cutscene_harness::CutsceneHarness;
using cutscene_harness::Options;

const char16_t* const kHeader = u"Vendrilla (v1.0.2)\n\n";

class CreditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.start());
        // The credits draw with the skin's font: the skin loads as the program's start-up loads it.
        kel::GUI::MenuManager* menus = kel::DeviceManager::instance().globalMenuManager;
        if (!menus->skins())
            menus->onApplicationInit();
        ASSERT_NE(menus->skins(), nullptr);
        // The frame rate is sampled from here on the manual clock, so the frame time is the same every run.
        kel::DeviceManager& device = kel::DeviceManager::instance();
        device.sampleStartTick = kel::Timer::instance().elapsedMs();
        device.framesInSample = 0;
        device.fps = 20.0f;
    }

    vdr::SceneGameBrief* credits()
    {
        Options options;
        options.id = vdr::BRIEF_CREDITS;
        return harness.make(options);
    }
    static kel::GUI::Font* font()
    {
        return kel::DeviceManager::instance().globalMenuManager->skins()->defaultFont;
    }
    static float measuredHeight(const std::u16string& text)
    {
        const kel::Rect r = font()->MeasureText(kel::Rect{0, 0, CutsceneHarness::kWidth, CutsceneHarness::kHeight},
                                                text.c_str(), 1, -1);
        return r.bottom - r.top;
    }
    static float height(const vdr::SceneGameBrief& scene)
    {
        return scene.creditsTextRect[3] - scene.creditsTextRect[1];
    }
    static std::string clipOf(const kel::MOModel* model)
    {
        return model && model->currentAnimation ? model->currentAnimation->name : std::string();
    }

    CutsceneHarness harness;
    credits_test::LocaleTable locale;
};

TEST_F(CreditsTest, TheLoadStartsTheRollBelowTheScreenWithTheCameraModelFourFiguresAndTheirPaths)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    device.height = 768;
    vdr::SceneGameBrief* scene = credits();
    device.height = CutsceneHarness::kHeight;
    EXPECT_FLOAT_EQ(scene->creditsScroll, 844.8f);
    EXPECT_FLOAT_EQ(scene->creditsFade, 120.0f);
    ASSERT_NE(scene->creditsModel, nullptr);
    EXPECT_EQ(clipOf(scene->creditsModel), "process");
    EXPECT_TRUE(scene->creditsModel->playing);
    EXPECT_EQ(scene->creditsModel->looping, 1);
    for (const char* tag : {"tag_credits_cam", "tag_credits_cam_target"}) {
        EXPECT_NE(scene->creditsModel->GetTag(tag), nullptr) << tag;
    }
    struct Figure {
        int slot;
        const char* model;
        std::vector<const char*> clips;
    } const figures[] = {
        {0, "npc_elder", {"idle", "smoke", "talk_1", "talk_2", "talk_3", "walk"}},
        {1, "npc_trader", {"walk", "talk_1", "talk_2", "talk_3", "idle"}},
        {2, "npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"}},
        {3, "npc_cook", {"idle", "talk_1", "talk_2", "talk_3", "walk"}},
    };
    ASSERT_NE(scene->hub, nullptr);
    for (const Figure& f : figures) {
        SCOPED_TRACE(f.model);
        kel::MOModel* figure = scene->hub->actors[f.slot];
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure, kel::ContentManager::instance().LoadModel(std::string("store/models/") + f.model + ".mob"));
        for (const char* clip : f.clips) {
            EXPECT_TRUE(figure->HasAnimation(clip)) << clip;
        }
        kel::MOModel* path = scene->hub->pathModels[f.slot];
        ASSERT_NE(path, nullptr);
        EXPECT_NE(path, scene->creditsModel) << "an instance of its own";
        EXPECT_NE(path->GetTag("tag_npc_" + std::to_string(f.slot + 1)), nullptr);
    }
    EXPECT_EQ(scene->hub->actors[4], nullptr);

    // The first frame: the camera stands at the flight's tag, taken without blending.
    harness.step(50);
    EXPECT_FALSE(scene->creditsModel->currentAnimation->interpolate);
    const kel::Vector3f eye = scene->camera->getPosition();
    const kel::Vector3f tag = scene->creditsModel->GetTag("tag_credits_cam")->position;
    EXPECT_NEAR(eye.x, tag.x, 0.01f);
    EXPECT_NEAR(eye.y, tag.y, 0.01f);
    EXPECT_NEAR(eye.z, tag.z, 0.01f);
}

// The roll takes the whole frame step; the figures' paths only the capped one.
TEST_F(CreditsTest, ALongFrameMovesTheText12PixelsAndTheWalkingFiguresOnlyAFrameStepsWorth)
{
    vdr::SceneGameBrief* scene = credits();
    harness.step(50);
    harness.step(50);
    std::vector<float> pathBefore(4);
    std::vector<bool> walking(4);
    for (int k = 0; k < 4; ++k) {
        pathBefore[k] = scene->hub->pathModels[k]->animationClock;
        walking[k] = clipOf(scene->hub->actors[k]) == "walk";
    }
    const float before = scene->creditsScroll;
    harness.step(200);
    EXPECT_FLOAT_EQ(before - scene->creditsScroll, 12.0f);
    harness.step(200);
    int walkers = 0;
    for (int k = 0; k < 4; ++k) {
        if (!walking[k] || clipOf(scene->hub->actors[k]) != "walk")
            continue;
        ++walkers;
        // Two frames of at most 0.05 s each, at 1.2 times the path's speed.
        EXPECT_NEAR(scene->hub->pathModels[k]->animationClock - pathBefore[k], 2 * 0.05f * 1.2f, 1e-3f) << "slot " << k;
    }
    EXPECT_GT(walkers, 0);
}

TEST_F(CreditsTest, TheOverlayStaysUntilTheTextHasPassedThenFadesAtFiftyASecondAndExitsAt255)
{
    vdr::SceneGameBrief* scene = credits();
    // The frame rate settles at 20 a second, so the fade steps by 2.5.
    for (int i = 0; i < 12; ++i)
        harness.step(50);
    const float h = height(*scene);
    ASSERT_GT(h, 1000.0f);
    // The frame moves the text 3 pixels after drawing it: its last pixel is still in view.
    scene->creditsScroll = -h + 4.0f;
    harness.step(50);
    EXPECT_FLOAT_EQ(scene->creditsFade, 120.0f);
    EXPECT_GT(scene->creditsScroll, -h);
    int frames = 0;
    float last = scene->creditsFade;
    while (scene->getStatus() == vdr::GAME_STATUS_PLAY && frames < 200) {
        harness.step(50);
        ++frames;
        EXPECT_GT(scene->creditsFade, last);
        last = scene->creditsFade;
    }
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_EXIT);
    EXPECT_FLOAT_EQ(scene->creditsFade, 255.0f);
    // The frame that takes the text past the top, then 135 steps of opacity at 50 a second: 2.7 s in 54 frames.
    EXPECT_NEAR(frames, 54, 1);
}

TEST_F(CreditsTest, TheRollIsTheTitleAndVersionThenTheCreditsOrTheTitleAloneWithoutThem)
{
    vdr::SceneGameBrief* scene = credits();
    harness.step(50);
    const std::u16string credits = kel::LocaleText(kel::LocaleManager::instance(), "str_credits");
    ASSERT_GT(credits.size(), 500u);
    EXPECT_FLOAT_EQ(height(*scene), measuredHeight(kHeader + credits));

    // Our credits last about a minute of dance at 1024 x 768: sections of 6 s from 17 s on, while the text's
    // height - 200 exceeds the roll's distance from the top. The height scales with the screen's.
    const float h768 = height(*scene) * 768.0f / CutsceneHarness::kHeight;
    int sections = 0;
    while (h768 - 200.0f > std::fabs(844.8f - 60.0f * (17.0f + 6.0f * sections)))
        ++sections;
    EXPECT_GE(sections * 6, 50);
    EXPECT_LE(sections * 6, 75);

    ASSERT_TRUE(locale.useCredits(nullptr));
    harness.step(50);
    EXPECT_FLOAT_EQ(height(*scene), measuredHeight(kHeader));
    EXPECT_GT(height(*scene), 0.0f);
}

TEST_F(CreditsTest, PicturesAtTwoScrollPositions)
{
    struct Row {
        float scroll;
        const char* picture;
    } const rows[] = {{400.0f, "credits_roll_start"}, {-600.0f, "credits_roll_middle"}};
    vdr::SceneGameBrief* scene = credits();
    for (int i = 0; i < 10; ++i)
        harness.step(50);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.picture);
        scene->creditsScroll = row.scroll;
        harness.step(50);
        renderer_test::ExpectMatchesReference(
            std::string("../../../vdr/story/reference/") + row.picture,
            renderer_test::ReadRenderTarget(kel::DeviceManager::instance().renderer->getDevice()));
    }
}

} // namespace

#include "LevelDriver.h"
#include "ProgramWalk.h"
#include "ui/GameMenu.h"
#include "ui/UserMenuManager.h"

namespace {

using level_driver::LevelDriver;

// Steps until done, clicking away the loading window in front of a freshly loaded scene.
template <typename Done>
bool StepUntil(LevelDriver& driver, Done done, int frames)
{
    return program_walk::StepUntilPastLoading(driver, done, frames);
}

// The options' credits button shows the credits; a right click ends them and the main menu comes back.
TEST(CreditsFlowTest, TheOptionsCreditsButtonShowsTheCreditsAndAClickEndsThem)
{
    LevelDriver driver;
    driver.multiSampling = false;
    ASSERT_TRUE(driver.startUp());
    vdr::UserMenuManager* screens = driver.screens();
    screens->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntil(driver, [&] { return screens->GetState() == vdr::SCREEN_MAIN_MENU; }, 1200));
    screens->RequestScreen(vdr::REQUEST_OPTIONS);
    ASSERT_TRUE(StepUntil(driver, [&] { return screens->GetState() == vdr::SCREEN_OPTIONS; }, 300));
    kel::GUI::Control* button = vdr::FindControl(screens->menuManager->getCurrentMenu(), "options-button-credits");
    ASSERT_NE(button, nullptr);
    kel::Rect r;
    button->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
    auto credits = [&] { return dynamic_cast<vdr::SceneGameBrief*>(screens->currentScene); };
    ASSERT_TRUE(StepUntil(driver, [&] {
        return credits() && credits()->sceneId == vdr::BRIEF_CREDITS && screens->GetState() == vdr::SCREEN_SCENE;
    }, 900));
    vdr::SceneGameBrief* scene = credits();
    const float start = scene->creditsScroll;
    driver.steps(10);
    EXPECT_LT(scene->creditsScroll, start) << "the text rolls";
    EXPECT_GT(scene->creditsTextRect[3] - scene->creditsTextRect[1], 1000.0f);
    driver.clickPoint(300, 300, 3);
    EXPECT_TRUE(StepUntil(driver, [&] { return screens->GetState() == vdr::SCREEN_MAIN_MENU; }, 600));
    EXPECT_EQ(credits(), nullptr);
}

} // namespace
