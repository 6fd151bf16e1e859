// The outro through the cutscene harness: the walk-in with its joins, the dance sections and their moves, turn and end
// gated on the alien, the credits that never end it, a picture mid-dance; and the screen manager's chain after it.
#include "../../kel/graphics/DrawingSupport.h"
#include "CreditsTextFixture.h"
#include "CutsceneHarness.h"
#include "LevelDriver.h"
#include "ProgramWalk.h"

#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "story/HubLocations.h"
#include "story/OutroDance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using cutscene_harness::CutsceneHarness;
using cutscene_harness::Options;

std::string ClipOf(const kel::MOModel* model)
{
    return model && model->currentAnimation ? model->currentAnimation->name : std::string();
}

float StageTime(const vdr::SceneGameBrief& scene, int k)
{
    return scene.stageModels[k] ? scene.stageModels[k]->animationClock : -1.0f;
}

class OutroTest : public ::testing::Test {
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
    Options outro() const
    {
        Options options;
        options.id = vdr::BRIEF_OUTRO;
        options.click = false;
        options.frameCap = 3000;
        return options;
    }

    CutsceneHarness harness;
    credits_test::LocaleTable locale;
};

TEST_F(OutroTest, TheLoadPutsNineDancersWithEveryMoveWalkAndIdleOnTheSharedSkeletonAndNoClipSelected)
{
    testing_support::LogCapture log;
    vdr::SceneGameBrief* scene = harness.make(outro());
    ASSERT_NE(scene->hub, nullptr);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NE(scene->stageModels[k], nullptr) << "stage model " << k;
    }
    ASSERT_NE(scene->stageModels[0], nullptr);
    EXPECT_TRUE(scene->stageModels[0]->playing);
    EXPECT_EQ(scene->stageModels[0]->looping, 0);
    EXPECT_EQ(ClipOf(scene->stageModels[0]), "process");
    EXPECT_FLOAT_EQ(scene->creditsScroll, 720.0f * 1.1f);
    for (int slot = 0; slot < vdr::kOutroDancers; ++slot) {
        SCOPED_TRACE(vdr::kOutroDancerTable[slot].model);
        kel::MOModel* dancer = scene->hub->actors[slot];
        ASSERT_NE(dancer, nullptr);
        EXPECT_EQ(dancer->currentAnimation, nullptr);
        EXPECT_EQ(dancer->animations.size(), 23u);
        for (const char* move : vdr::kOutroMoveNames) {
            EXPECT_TRUE(dancer->HasAnimation(move)) << move;
        }
        EXPECT_TRUE(dancer->HasAnimation("walk"));
        EXPECT_TRUE(dancer->HasAnimation("idle"));
    }
    EXPECT_EQ(scene->hub->actors[9], nullptr);
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.message.find("Wrong joints count"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("does not exist"), std::string::npos) << entry.message;
    }
}

// A short credits text: when the walk-in ends the text is nearly gone, so no section plays and the nine turn at once.
TEST_F(OutroTest, WithShortCreditsTheWalkInJoinsInStepThenTurnAndEndWaitForTheAlienAndTheOutroEndsWith37)
{
    ASSERT_TRUE(locale.useCredits("Thanks|for playing"));
    Options options = outro();
    std::vector<int32_t> stages;
    std::string alienAt14;
    int joinedChecks = 0, walkerChecks = 0;
    bool alienKeptItsMove = true, shareFailed = false, walkFailed = false, fadeMoved = false;
    std::string failure;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int frame) {
        if (stages.empty() || stages.back() != scene.stageIndex)
            stages.push_back(scene.stageIndex);
        if (scene.creditsFade != 120.0f)
            fadeMoved = true;
        // Once the dancers turn, the text is sent past the top: in the credits scene that would fade and end them.
        if (scene.stageIndex >= 2)
            scene.creditsScroll = std::min(scene.creditsScroll, -1000.0f);
        if (frame == 0 || scene.stageIndex != 0 || !scene.stageModels[0]->playing)
            return;
        kel::MOModel* const* d = scene.hub->actors;
        // The script saw the stage time of the frame before; keep clear of the frame that crossed a join.
        const float t = StageTime(scene, 0);
        for (int i = 1; i < vdr::kOutroDancers; ++i) {
            if (t > vdr::kOutroJoinTimes[i] + 0.1f) {
                ++joinedChecks;
                // The copy is exact when made; the frame's advance after it differs only while a new clip fades in.
                if (!shareFailed &&
                    (ClipOf(d[i]) != ClipOf(d[0]) || std::fabs(d[i]->animationClock - d[0]->animationClock) > 0.06f)) {
                    shareFailed = true;
                    failure = "slot " + std::to_string(i) + " at " + std::to_string(t) + ": " + ClipOf(d[i]) + " " +
                              std::to_string(d[i]->animationClock) + ", the alien " + ClipOf(d[0]) + " " +
                              std::to_string(d[0]->animationClock);
                }
            } else if (t > 0.2f && t < vdr::kOutroJoinTimes[i] - 0.1f) {
                ++walkerChecks;
                if (!walkFailed && ClipOf(d[i]) != "walk") {
                    walkFailed = true;
                    failure += " slot " + std::to_string(i) + " at " + std::to_string(t) + ": " + ClipOf(d[i]);
                }
            }
        }
        if (t > 14.1f) {
            if (alienAt14.empty())
                alienAt14 = ClipOf(d[0]);
            else if (ClipOf(d[0]) != alienAt14)
                alienKeptItsMove = false;
        }
    };
    // From 9 s on: the last three joins and the alien's repeat from 14 s fall inside the run.
    options.afterFrame = [&, check = options.afterFrame](vdr::SceneGameBrief& scene, int frame) {
        if (frame == 0)
            scene.stageModels[0]->Update(9.0);
        check(scene, frame);
    };
    const cutscene_harness::Result result = harness.run(options);
    ASSERT_TRUE(result.ended()) << "status " << result.status << " after " << result.frames << " frames";
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    EXPECT_TRUE(result.lines.empty());
    EXPECT_EQ(stages, (std::vector<int32_t>{0, 2, 3, 4})) << "no dance section with a short text";
    vdr::SceneGameBrief& scene = *harness.scene;
    EXPECT_EQ(scene.outroStep, 0);
    EXPECT_FALSE(scene.stageModels[2]->playing || scene.stageModels[3]->playing || scene.stageModels[4]->playing);
    EXPECT_GT(joinedChecks, 100);
    EXPECT_GT(walkerChecks, 100);
    EXPECT_FALSE(shareFailed) << "a joined dancer is on the alien's clip at the alien's time; " << failure;
    EXPECT_FALSE(walkFailed) << "a dancer that has not joined walks; " << failure;
    EXPECT_FALSE(alienAt14.empty());
    EXPECT_TRUE(alienKeptItsMove) << "from 14 s the alien repeats " << alienAt14;
    // The text rolled on through turn and end but never faded or ended the outro.
    EXPECT_FALSE(fadeMoved);
    EXPECT_LT(scene.creditsScroll, -1000.0f);
    for (int i = 0; i < vdr::kOutroDancers; ++i) {
        EXPECT_EQ(ClipOf(scene.hub->actors[i]), "end") << "slot " << i;
    }
}

// The dance cycles stage models 3, 4, 2 while the text lasts; table B on 3, table A but its last on 2 and 4.
TEST_F(OutroTest, TheSectionsCycleThreeFourTwoAndDrawOnlyTheirTablesMovesUntilTheTextRunsOut)
{
    Options options = outro();
    options.seed = 7;
    std::vector<int> sections;
    std::set<std::string> movesOn[5];
    std::string lastClip[vdr::kOutroDancers];
    float lastClock[vdr::kOutroDancers] = {};
    bool danced = false;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        // The text is held near the top until the third section has begun, then sent far away.
        if (scene.stageIndex <= 1)
            scene.creditsScroll = sections.size() < 3 ? 0.0f : -1.0e6f;
        if (scene.stageIndex != 1)
            return;
        const int k = scene.outroStep + 2;
        if (!scene.stageModels[k]->playing)
            return;
        const bool first = sections.empty() || sections.back() != k;
        if (first)
            sections.push_back(k);
        // A move counts for the section that started it: one begun in the walk-in or the section before plays on.
        for (int i = 0; i < vdr::kOutroDancers; ++i) {
            kel::MOModel* d = scene.hub->actors[i];
            const bool started = ClipOf(d) != lastClip[i] || d->animationClock < lastClock[i];
            if (started && !first)
                movesOn[k].insert(ClipOf(d));
            lastClip[i] = ClipOf(d);
            lastClock[i] = d->animationClock;
        }
        danced = true;
    };
    // Most of the walk-in is skipped: the dance is what this test watches.
    vdr::SceneGameBrief* scene = harness.make(options);
    scene->stageModels[0]->Update(13.5);
    const std::set<std::string> tableA(vdr::kOutroMoveTableA, vdr::kOutroMoveTableA + vdr::kOutroTableA - 1);
    const std::set<std::string> tableB(vdr::kOutroMoveTableB, vdr::kOutroMoveTableB + vdr::kOutroTableB);
    int frames = 0;
    for (; frames < 2500 && scene->getStatus() != vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE; ++frames) {
        harness.step(50);
        options.afterFrame(*scene, frames);
    }
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE) << frames << " frames";
    EXPECT_TRUE(danced);
    EXPECT_EQ(sections, (std::vector<int>{3, 4, 2})) << "the text ran out during the third section";
    for (int k : {2, 4}) {
        for (const std::string& move : movesOn[k]) {
            EXPECT_TRUE(tableA.count(move)) << "stage model " << k << " drew " << move;
        }
    }
    for (const std::string& move : movesOn[3]) {
        EXPECT_TRUE(tableB.count(move)) << "stage model 3 drew " << move;
    }
    EXPECT_GT(movesOn[2].size() + movesOn[4].size(), 3u);
}

TEST_F(OutroTest, WithoutTheAlienTheJoinedDancersCopyNothingAndTurnAndEndGoOnAtOnce)
{
    vdr::SceneGameBrief* scene = harness.make(outro());
    scene->hub->actors[0] = nullptr;
    scene->stageModels[0]->Update(15.0);
    for (int frame = 0; frame < 20; ++frame)
        harness.step(50);
    ASSERT_EQ(scene->stageIndex, 0);
    EXPECT_EQ(ClipOf(scene->hub->actors[4]), "") << "joined at 6.2 s, with nothing to copy";
    EXPECT_EQ(ClipOf(scene->hub->actors[1]), "walk") << "joins at 16 s";
    scene->creditsScroll = -1.0e6f;
    for (int frame = 0; frame < 100 && scene->getStatus() == vdr::GAME_STATUS_PLAY; ++frame)
        harness.step(50);
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
    EXPECT_EQ(scene->stageIndex, 4);
}

TEST_F(OutroTest, APictureMidDance)
{
    Options options = outro();
    vdr::SceneGameBrief* scene = harness.make(options);
    scene->stageModels[0]->Update(16.5);
    for (int frame = 0; frame < 60; ++frame) {
        scene->creditsScroll = 300.0f;
        harness.step(50);
    }
    ASSERT_EQ(scene->stageIndex, 1);
    renderer_test::ExpectMatchesReference("../../../vdr/story/reference/outro_mid_dance",
                                          renderer_test::ReadRenderTarget(kel::DeviceManager::instance().renderer->getDevice()));
}

} // namespace

namespace {

using level_driver::LevelDriver;

vdr::SceneGameBrief* Brief(LevelDriver& driver)
{
    return dynamic_cast<vdr::SceneGameBrief*>(driver.screens()->currentScene);
}

// Steps until done, clicking away the loading window in front of a freshly loaded scene.
template <typename Done>
bool StepUntil(LevelDriver& driver, Done done, int frames)
{
    return program_walk::StepUntilPastLoading(driver, done, frames);
}

// The last level won: the screen manager plays the outro, then cutscene 16, then opens the planet menu.
TEST(OutroChainTest, WinningTheLastLevelPlaysTheOutroThenCutscene16ThenThePlanetMenu)
{
    LevelDriver driver;
    ASSERT_NO_FATAL_FAILURE(program_walk::StartUpWithPlayer(driver));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.hintsOff = 1;
    ASSERT_TRUE(driver.openLevel(89, 1));
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_SCENE; }, 900));
    vdr::GameController* level = driver.screens()->currentScene;
    ASSERT_NE(level, nullptr);
    level->finished = true;
    level->statusStack.back() = vdr::GAME_STATUS_EXIT;

    ASSERT_TRUE(StepUntil(driver, [&] {
        return Brief(driver) && Brief(driver)->sceneId == vdr::BRIEF_OUTRO &&
               driver.screens()->GetState() == vdr::SCREEN_SCENE;
    }, 900));
    vdr::SceneGameBrief* outro = Brief(driver);
    driver.step();
    EXPECT_EQ(outro->hub->actors[0], kel::ContentManager::instance().LoadModel("store/models/dance/npc_alien_dance.mob"));
    EXPECT_TRUE(outro->sounds.has("theme1"));

    // The player skips it: Escape, then the confirmation's OK.
    driver.key(VK_ESCAPE, true);
    driver.key(VK_ESCAPE, false);
    driver.step();
    ASSERT_TRUE(outro->briefMenu->confirmationShown);
    kel::GUI::Control* ok =
        vdr::FindControl(outro->briefMenu->presenterMenu()->getWindow("confirmation"), "button-ok-confirmation");
    ASSERT_NE(ok, nullptr);
    kel::Rect r;
    ok->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));

    ASSERT_TRUE(StepUntil(driver, [&] {
        return Brief(driver) && Brief(driver)->sceneId == vdr::BRIEF_CUTSCENE_16;
    }, 900)) << "cutscene 16 follows the outro";
    EXPECT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_PLANET_MENU; }, 1500))
        << "the planet menu follows cutscene 16";
    EXPECT_EQ(Brief(driver), nullptr);
}

} // namespace
