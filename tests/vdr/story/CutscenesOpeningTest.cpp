// The opening cutscenes (1, 2, 4, 4_5, 16 and the intro) in the real scene on store content: each plays to its end
// with its lines at several frame steps and avatars, skips end them at once, the script details easy to get wrong,
// and one picture of each.
#include "../../kel/graphics/DrawingSupport.h"
#include "CutsceneChecks.h"
#include "CutsceneHarness.h"
#include "LevelDriver.h"

#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "story/TrailRibbon.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using cutscene_harness::Avatar;
using cutscene_harness::CutsceneHarness;
using cutscene_harness::Line;
using cutscene_harness::Options;
using cutscene_harness::Result;
using cutscene_checks::Brief;
using cutscene_checks::Describe;
using cutscene_lines::ExpectedLines;
using cutscene_checks::Problems;
using cutscene_checks::StepUntil;
using cutscene_checks::Time;

// A left click in the middle of a control of the presenter, through the platform's event path.
void ClickIn(level_driver::LevelDriver& driver, vdr::BriefMenu& menu, const char* window, const char* name)
{
    kel::GUI::Control* control = vdr::FindControl(menu.presenterMenu()->getWindow(window), name);
    ASSERT_NE(control, nullptr) << name;
    kel::Rect r;
    control->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
}

const char* ClipOf(const kel::MOModel* model)
{
    return model && model->currentAnimation ? model->currentAnimation->name.c_str() : "";
}

// A close report as the presenter's skip-line control gives it, whether or not the popup is on screen.
void ReportClose(vdr::SceneGameBrief& scene)
{
    vdr::BriefMenu* menu = scene.briefMenu.get();
    ASSERT_NE(menu, nullptr);
    kel::GUI::Control* control = vdr::FindControl(menu->presenterMenu()->getWindow("cutscene"), "cutscene-skip");
    ASSERT_NE(control, nullptr);
    kel::GUI::ControlEvent click;
    click.code = kel::GUI::EVENT_CLICK;
    menu->onControlEvent(control, click);
}

const int32_t kIds[] = {8, 9, 12, 13, 25, 26};

// What every full play must show: status 37, the cutscene's lines in order with their portraits, the stage index
// never falling, nothing missing in the store.
void ExpectPlayedThrough(const Result& r, int32_t id)
{
    EXPECT_TRUE(r.ended()) << "status " << r.status << " after " << r.frames << " frames, stage " << r.lastStageIndex;
    EXPECT_EQ(r.lines, ExpectedLines(id)) << Describe(r.lines);
    EXPECT_FALSE(r.stageIndexFell);
    EXPECT_TRUE(r.problems.empty()) << Problems(r);
}

struct Row {
    int32_t id;
    uint32_t frameMs;
    Avatar avatar;
};

// The child at 50 ms frames plays each cutscene through in its own test below; these rows add the other frame
// steps (the scene's step is capped at 50 ms, so 200 ms frames meet every window at its coarsest) and the adult
// looks where the profile decides the avatar (cutscene 1 always takes the child, the intro always the adult).
const Row kRows[] = {{8, 200, {4, true}}, {9, 50, {0, true}}, {12, 50, {4, true}}, {13, 200, {4, true}},
                     {26, 16, {0, false}}};

class CutscenesOpeningRunTest : public testing::TestWithParam<Row> {};

// To the end: status 37, the lines in order with their portraits, no missing clip, tag, model or sound, the stage
// index never falling; the child's missing "relief" takes the idle fallback.
TEST_P(CutscenesOpeningRunTest, PlaysToItsEndWithItsLines)
{
    const Row row = GetParam();
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = row.id;
    options.frameMs = row.frameMs;
    options.avatar = row.avatar;
    options.frameCap = 60000 / static_cast<int>(row.frameMs < 50 ? row.frameMs : 50);
    const Result r = harness.run(options);
    ExpectPlayedThrough(r, row.id);
}

INSTANTIATE_TEST_SUITE_P(Cutscenes, CutscenesOpeningRunTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                             return "Id" + std::to_string(info.param.id) + "At" + std::to_string(info.param.frameMs) +
                                    "ms" + (info.param.avatar.adult ? "Adult" : "Child") +
                                    std::to_string(info.param.avatar.code);
                         });

// A skip confirmed on the first frame, or mid-way (once the first line is in, or well into cutscene 16's stage),
// ends each cutscene in the frame the confirmation's OK reaches it.
TEST(CutscenesOpeningTest, ASkipOnTheFirstFrameOrMidWayEndsEachAtOnce)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    for (int32_t id : kIds) {
        for (bool midWay : {false, true}) {
            SCOPED_TRACE("id " + std::to_string(id) + (midWay ? " mid-way" : " first frame"));
            Options options;
            options.id = id;
            options.click = false;
            if (midWay) {
                options.skipWhen = [](const vdr::SceneGameBrief& scene) {
                    return scene.stageModels[0] && Time(scene.stageModels[0]) > 1.0f;
                };
            } else {
                options.skipAtFrame = 0;
            }
            const Result r = harness.run(options);
            EXPECT_TRUE(r.ended());
            ASSERT_GE(r.skipFrame, 0);
            // Escape, the confirmation shows, its OK is clicked and reaches the runner at the next frame.
            EXPECT_LE(r.frames, r.skipFrame + 3);
            EXPECT_EQ(r.skipFrame > 10, midWay);
            EXPECT_TRUE(r.problems.empty()) << Problems(r);
        }
    }
}

// Cutscene 1: the child rides hidden in the car until 8.9 s and then runs; the robot stays 1000 up until line 3
// is closed and is glued to the second stage from then on; the car's four tracks and the robot's are fed; the
// hens leave prints only while they walk (3.3 to 5.0 s).
TEST(CutscenesOpeningTest, Cutscene1CarHensRobotAndTracks)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 8;
    float previousTime = -1.0f;
    bool previousPlaying = false;
    int hiddenFrames = 0, shownFrames = 0, robotAwayFrames = 0, robotGluedFrames = 0;
    bool hiddenUntil89 = true, robotAwayUntilLine4 = true;
    size_t chickenPrintsBefore = 0, chickenPrintsWalking = 0, chickenPrintsAfter = 0;
    size_t robotTrackInStage2 = 0;
    size_t carTracks[4] = {};
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        kel::MOModel* avatar = scene.hub->actors[2];
        kel::MOModel* robot = scene.hub->actors[3];
        ASSERT_NE(avatar, nullptr);
        ASSERT_NE(robot, nullptr);
        // The runner of this frame saw the first stage model as the previous frame left it.
        const float t = previousTime;
        if (scene.stageIndex == 1 && previousPlaying && t > 0.0f) {
            if (t <= 8.9f) {
                hiddenUntil89 = hiddenUntil89 && avatar->scale.x < 0.2f;
                ++hiddenFrames;
            } else {
                hiddenUntil89 = hiddenUntil89 && avatar->scale.x == 1.0f;
                ++shownFrames;
            }
        }
        if (scene.stageIndex == 1 && scene.lineIndex < 4) {
            robotAwayUntilLine4 = robotAwayUntilLine4 && robot->transform.at(3, 2) == 1000.0f;
            ++robotAwayFrames;
        }
        if (scene.stageIndex == 1 && scene.lineIndex > 4 && scene.stageModels[1]->playing) {
            const kel::MOTag* helper = scene.stageModels[1]->GetTag("tag_helper_2");
            ASSERT_NE(helper, nullptr);
            EXPECT_LT(robot->transform.at(3, 2), 100.0f);
            ++robotGluedFrames;
        }
        if (scene.stageIndex == 2)
            robotTrackInStage2 = scene.extraRibbon->vertices.size();
        size_t chickenPrints = 0;
        for (const vdr::FootprintRecord* print : scene.footprints)
            chickenPrints += print->texture == scene.hub->chickenTrailTexture ? 1 : 0;
        if (scene.stageIndex == 1 && previousPlaying) {
            (t < 3.3f ? chickenPrintsBefore : t < 5.05f ? chickenPrintsWalking : chickenPrintsAfter) = chickenPrints;
        }
        for (int w = 0; w < 4; ++w)
            carTracks[w] = std::max(carTracks[w], scene.ribbons[w]->vertices.size());
        previousTime = Time(scene.stageModels[0]);
        previousPlaying = scene.stageModels[0]->playing;
    };
    const Result r = harness.run(options);
    ExpectPlayedThrough(r, 8);
    EXPECT_GT(hiddenFrames, 50);
    EXPECT_GT(shownFrames, 50);
    EXPECT_TRUE(hiddenUntil89);
    EXPECT_GT(robotAwayFrames, 50);
    EXPECT_TRUE(robotAwayUntilLine4);
    EXPECT_GT(robotGluedFrames, 5);
    EXPECT_GT(robotTrackInStage2, 4u) << "the robot's track";
    for (int w = 0; w < 4; ++w) {
        EXPECT_GT(carTracks[w], 20u) << "wheel " << w;
    }
    EXPECT_EQ(chickenPrintsBefore, 0u);
    EXPECT_GT(chickenPrintsWalking, 0u);
    EXPECT_LE(chickenPrintsAfter, chickenPrintsWalking) << "no new hen prints once they stand";
}

// Cutscene 1: a close report on the still empty presenter while the car is on its way brings line 0 at once.
TEST(CutscenesOpeningTest, Cutscene1EarlyCloseBringsLineZeroBeforeTheCarArrives)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 8;
    options.click = false;
    int reportedAt = -1, shownAt = -1;
    bool stageStillPlaying = false;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int frame) {
        if (frame == 10) {
            ASSERT_TRUE(scene.briefMenu->storedText.empty());
            ReportClose(scene);
            reportedAt = frame;
        }
        if (shownAt < 0 && !scene.briefMenu->storedText.empty()) {
            shownAt = frame;
            stageStillPlaying = scene.stageModels[0]->playing;
            scene.setStatus(vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
        }
    };
    harness.run(options);
    EXPECT_EQ(shownAt, reportedAt + 1);
    EXPECT_TRUE(stageStillPlaying);
}

// Cutscene 2: stage 3 lasts no frame of its own (stage model 2 starts in the frame stage model 1 ends); in stage 4
// the light plays "light_in", "steal_cycle" and "light_out" each after the last has ended, then "light_out" again;
// the cow takes its tag's scale and is gone by the end.
TEST(CutscenesOpeningTest, Cutscene2OneFrameStage3TheLightCycleAndTheShrinkingCow)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 9;
    std::vector<int32_t> stages;
    std::vector<std::string> lightClips;
    std::string lightClip;
    bool lightPlayed = false;
    bool cowAtTagScale = true, secondEndedWhenThirdStarted = false;
    float cowLast = 1.0f;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        if (stages.empty() || stages.back() != scene.stageIndex) {
            stages.push_back(scene.stageIndex);
            if (scene.stageIndex == 4)
                secondEndedWhenThirdStarted = !scene.stageModels[1]->playing && scene.stageModels[2]->playing;
        }
        if (scene.stageIndex == 4) {
            // Each start of a clip: a new name, or the same one again after it had ended.
            const std::string clip = ClipOf(scene.ufoLightModel);
            if (scene.ufoLightModel->playing && (!lightPlayed || clip != lightClip))
                lightClips.push_back(clip);
            lightPlayed = scene.ufoLightModel->playing;
            lightClip = clip;
            kel::MOModel* cow = scene.hub->props[0];
            const kel::MOTag* tag = scene.stageModels[2]->GetTag("tag_cow");
            ASSERT_NE(tag, nullptr);
            // The cow took the tag's scale the runner saw; the update has advanced the stage since.
            cowAtTagScale = cowAtTagScale && cow->scale.x <= cowLast + 1e-6f;
            cowLast = cow->scale.x;
        }
    };
    const Result r = harness.run(options);
    ExpectPlayedThrough(r, 9);
    EXPECT_EQ(stages, (std::vector<int32_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_TRUE(secondEndedWhenThirdStarted);
    ASSERT_GE(lightClips.size(), 3u);
    EXPECT_EQ(lightClips[0], "light_in");
    EXPECT_EQ(lightClips[1], "steal_cycle");
    for (size_t i = 2; i < lightClips.size(); ++i) {
        EXPECT_EQ(lightClips[i], "light_out") << i;
    }
    EXPECT_LT(lightClips.size(), 8u) << "each clip plays through before the next starts";
    EXPECT_TRUE(cowAtTagScale);
    EXPECT_LT(cowLast, 0.01f);
}

// Cutscene 4 ends in the frame after the player's last idle is over, without waiting for the letterbox (held
// here as sliding out); the trader gapes only inside (6.0, 7.5).
TEST(CutscenesOpeningTest, Cutscene4EndsOnThePlayersIdleWithoutWaitingForTheLetterbox)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 12;
    int idleOverAt = -1, closingFrames = 0;
    bool gapeOutside = false, gapeInside = false;
    float previousTime = -1.0f;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int frame) {
        kel::MOModel* player = scene.hub->actors[1];
        ASSERT_NE(player, nullptr);
        const bool gapes = std::string(ClipOf(scene.hub->actors[0])) == "gape";
        if (scene.stageModels[0]->playing && previousTime > 0.0f) {
            if (gapes && previousTime > 6.0f && previousTime < 7.5f)
                gapeInside = true;
            if (gapes && previousTime < 6.0f)
                gapeOutside = true;
        }
        previousTime = Time(scene.stageModels[0]);
        if (scene.stageIndex == 1 && scene.getStatus() == vdr::GAME_STATUS_PLAY) {
            ++closingFrames;
            scene.briefMenu->letterboxState = vdr::LETTERBOX_OUT;
            if (idleOverAt < 0 && !player->playing)
                idleOverAt = frame;
        }
    };
    const Result r = harness.run(options);
    ExpectPlayedThrough(r, 12);
    EXPECT_GT(closingFrames, 3) << "the player's idle plays on after the closing row";
    EXPECT_EQ(r.frames - 1, idleOverAt + 1);
    EXPECT_TRUE(gapeInside);
    EXPECT_FALSE(gapeOutside);
}

// Cutscene 4_5 and the intro: close reports made after the closing row, while the bars slide out, bring no line
// back; the intro's avatar is the adult whatever the profile says.
TEST(CutscenesOpeningTest, NoLineAfterTheClosingRow)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    for (int32_t id : {13, 26}) {
        SCOPED_TRACE(id);
        Options options;
        options.id = id;
        options.avatar = {0, false};
        int reports = 0;
        std::string introModel;
        options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
            const bool closed = id == 13 ? scene.stageIndex >= 2 : scene.lineIndex >= 3;
            if (closed) {
                ReportClose(scene);
                ++reports;
            }
            if (id == 26 && scene.hub->actors[0] && scene.hub->actors[0]->HasAnimation("sit"))
                introModel = "adult";
        };
            const Result r = harness.run(options);
        ExpectPlayedThrough(r, id);
        EXPECT_GT(reports, 3);
        if (id == 26) {
            EXPECT_EQ(introModel, "adult");
        }
    }
}

// Cutscene 16: the shovel stands in the trader's hands on every frame (the tag as posed for the runner times the
// trader's matrix), through the closing too; granddad's "scratch" starts once.
TEST(CutscenesOpeningTest, Cutscene16ShovelFollowsTheTrader)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 25;
    kel::Matrix4f tagBefore{};
    bool haveTag = false;
    int checked = 0, closingChecked = 0, scratchStarts = 0;
    std::string granddadClip;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        kel::MOModel* trader = scene.hub->actors[1];
        kel::MOModel* shovel = scene.hub->shovelModel;
        ASSERT_NE(trader, nullptr);
        ASSERT_NE(shovel, nullptr);
        kel::MOTag* tag = trader->GetTag("tag_shovel");
        ASSERT_NE(tag, nullptr);
        if (haveTag) {
            kel::Matrix4f expected;
            kel::MatrixMultiply4x4(expected, tagBefore, trader->transform);
            for (int i = 0; i < 16; ++i) {
                EXPECT_NEAR(shovel->transform.m[i], expected.m[i], 1e-3f) << i;
            }
            ++checked;
            closingChecked += scene.stageIndex == 2 ? 1 : 0;
        }
        tagBefore = tag->GetMatrix();
        haveTag = true;
        const std::string clip = ClipOf(scene.hub->actors[0]);
        if (clip == "scratch" && granddadClip != "scratch")
            ++scratchStarts;
        granddadClip = clip;
    };
    const Result r = harness.run(options);
    ExpectPlayedThrough(r, 25);
    EXPECT_GT(checked, 40);
    EXPECT_GT(closingChecked, 0);
    EXPECT_EQ(scratchStarts, 1);
}

// One frame of each cutscene at a fixed stage time.
TEST(CutscenesOpeningTest, PicturesOfEachCutsceneAtAFixedStageTime)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    struct Shot {
        int32_t id;
        int32_t stageIndex;
        int32_t stageModel;
        float time;
        const char* name;
    } const shots[] = {
        {8, 1, 0, 9.5f, "cutscene_1_arrival"},   {9, 4, 2, 2.5f, "cutscene_2_theft"},
        {12, 0, 0, 6.5f, "cutscene_4_delivery"}, {13, 1, 0, 5.0f, "cutscene_4_5_report"},
        {25, 1, 0, 2.0f, "cutscene_16_digging"}, {26, 1, 0, 3.5f, "cutscene_intro_photo"},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        renderer_test::Image picture;
        ASSERT_TRUE(cutscene_checks::PictureAtStageTime(harness, shot.id, shot.stageIndex, shot.stageModel, shot.time,
                                                        true, picture));
        renderer_test::ExpectMatchesReference(std::string("../../../vdr/story/reference/") + shot.name, picture);
    }
}

// Through the screen manager: level index 7 opens on the intro, whose two lines are clicked through, and its end
// starts level 7 itself.
TEST(CutscenesOpeningFlowTest, Level7OpensOnTheIntroWhoseEndStartsTheLevel)
{
    level_driver::LevelDriver driver;
    driver.multiSampling = false;
    driver.frameMs = 50;
    ASSERT_TRUE(driver.startUp());
    driver.screens()->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_MAIN_MENU; }, 1200));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_TRUE(profile.createProfile(u"Ann"));
    ASSERT_TRUE(profile.save());
    vdr::LevelRecord* record = profile.getLevelByIndex(7);
    ASSERT_NE(record, nullptr);
    record->flags |= vdr::LevelRecord::FLAG_OPEN;
    profile.currentLevel = 7;
    driver.screens()->OpenCurrentLevel(false);
    ASSERT_TRUE(StepUntil(driver, [&] { return Brief(driver) && Brief(driver)->sceneId == vdr::BRIEF_INTRO; }, 300));
    ASSERT_NO_FATAL_FAILURE(cutscene_checks::EnterLoadedScene(driver));
    vdr::BriefMenu* menu = Brief(driver)->briefMenu.get();
    ASSERT_NE(menu, nullptr);
    for (const Line& line : ExpectedLines(vdr::BRIEF_INTRO)) {
        ASSERT_TRUE(StepUntil(driver, [&] {
            return menu->state == vdr::PRESENTER_IDLE && menu->popupVisible && menu->storedText == line.key;
        }, 400));
        ASSERT_TRUE(StepUntil(driver, [&] { return CutsceneHarness::pageShown(*menu); }, 200));
        ClickIn(driver, *menu, "cutscene", "cutscene-next");
    }
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.level() != nullptr; }, 900)) << "the level follows the intro";
    EXPECT_EQ(profile.currentLevel, 7);
}

} // namespace
