// The story's middle cutscenes (2_5, 3, 5, 6, 7, 8 and 9) in the real scene on store content: each plays to its
// end with its lines at several frame steps and avatars, skips end them at once, the script details easy to get
// wrong, one picture of each, and their levels opening on them through the screen manager.
#include "../../kel/graphics/DrawingSupport.h"
#include "CutsceneChecks.h"
#include "CutsceneHarness.h"
#include "LevelDriver.h"

#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "ui/UserMenuManager.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <cmath>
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

std::string ClipOf(const kel::MOModel* model)
{
    return model && model->currentAnimation ? model->currentAnimation->name : std::string();
}

const int32_t kIds[] = {10, 11, 14, 15, 16, 17, 18};

struct Row {
    int32_t id;
    uint32_t frameMs;
    Avatar avatar;
    // Short frames: the stages to the first line, then a skip (the lines are the other rows' part).
    bool toFirstLine;
};

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (int32_t id : kIds)
        for (const Row& r : {Row{id, 50, {3, false}, false}, Row{id, 200, {0, false}, false},
                             Row{id, 50, {0, true}, false}, Row{id, 50, {4, true}, false}})
            rows.push_back(r);
    // The scripts that give figures or the stage extra time on top of the frame, at a 16 ms step.
    for (int32_t id : {11, 14, 17})
        rows.push_back({id, 16, {0, false}, true});
    return rows;
}

class CutscenesMiddleRunTest : public testing::TestWithParam<Row> {};

// To the end: status 37, the lines in order with their portraits, no missing clip, tag, model or sound, the stage
// index never falling; the child's missing "relief" and "hand" take the idle fallback. At 16 ms: to the first line.
TEST_P(CutscenesMiddleRunTest, PlaysToItsEndWithItsLines)
{
    const Row row = GetParam();
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = row.id;
    options.frameMs = row.frameMs;
    options.avatar = row.avatar;
    options.frameCap = 60000 / static_cast<int>(row.frameMs < 50 ? row.frameMs : 50);
    if (row.toFirstLine)
        options.skipWhen = [](const vdr::SceneGameBrief& scene) { return !scene.briefMenu->storedText.empty(); };
    const Result r = harness.run(options);
    EXPECT_TRUE(r.ended()) << "status " << r.status << " after " << r.frames << " frames, stage " << r.lastStageIndex;
    std::vector<Line> expected = ExpectedLines(row.id);
    if (row.toFirstLine)
        expected.resize(1);
    EXPECT_EQ(r.lines, expected) << Describe(r.lines);
    EXPECT_FALSE(r.stageIndexFell);
    EXPECT_TRUE(r.problems.empty()) << Problems(r);
}

INSTANTIATE_TEST_SUITE_P(Cutscenes, CutscenesMiddleRunTest, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             return "Id" + std::to_string(info.param.id) + "At" + std::to_string(info.param.frameMs) +
                                    "ms" + (info.param.avatar.adult ? "Adult" : "Child") +
                                    std::to_string(info.param.avatar.code) + (info.param.toFirstLine ? "ToFirstLine" : "");
                         });

// A skip confirmed on the first frame, or once the first line is in, ends each cutscene in the frame the
// confirmation's OK reaches it.
TEST(CutscenesMiddleTest, ASkipOnTheFirstFrameOrMidWayEndsEachAtOnce)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    for (int32_t id : kIds) {
        for (bool midWay : {false, true}) {
            SCOPED_TRACE("id " + std::to_string(id) + (midWay ? " mid-way" : " first frame"));
            Options options;
            options.id = id;
            options.click = false;
            if (midWay)
                options.skipWhen = [](const vdr::SceneGameBrief& scene) { return !scene.briefMenu->storedText.empty(); };
            else
                options.skipAtFrame = 0;
            const Result r = harness.run(options);
            EXPECT_TRUE(r.ended());
            ASSERT_GE(r.skipFrame, 0);
            EXPECT_LE(r.frames, r.skipFrame + 3);
            EXPECT_EQ(r.skipFrame > 10, midWay);
        }
    }
}

// Cutscene 2_5's light in its second stage, given a stage time with the light at rest: a clip starts only inside
// its window (strict at both ends) and from its first frame, none while the last one still plays; the loop flag is
// cleared whenever the light was at rest.
TEST(CutscenesMiddleTest, Cutscene2_5LightChoosesItsNextClipByTheStageTimeOnlyOnceTheLastHasEnded)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 10;
    vdr::SceneGameBrief* scene = harness.make(options);
    ASSERT_NE(scene->ufoLightModel, nullptr);
    ASSERT_NE(scene->stageModels[1], nullptr);
    struct Case {
        float time;
        bool lightPlays;
        const char* clip; // "" none
    } const cases[] = {
        {0.5f, false, "light_in"}, {1.0f, false, ""}, {1.4f, false, "steal_cycle"}, {1.9f, false, ""},
        {2.2f, false, "light_out"}, {2.5f, false, ""}, {2.9f, false, ""}, {1.4f, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + (c.lightPlays ? " playing" : ""));
        kel::MOModel* light = scene->ufoLightModel;
        light->playing = false;
        ASSERT_TRUE(light->SetAnimation("light_in_base"));
        light->playing = c.lightPlays;
        light->looping = 1;
        light->animationClock = 0.05f;
        scene->stageIndex = 1;
        kel::MOModel* stage = scene->stageModels[1];
        stage->SetAnimation("process");
        stage->playing = true;
        stage->animationClock = c.time;
        scene->playCutscene();
        EXPECT_EQ(scene->stageIndex, 1);
        EXPECT_EQ(light->looping, c.lightPlays ? 1 : 0);
        if (*c.clip) {
            EXPECT_EQ(ClipOf(light), c.clip);
            EXPECT_TRUE(light->playing);
            EXPECT_EQ(light->animationClock, 0.0f) << "from its first frame";
        } else {
            EXPECT_EQ(ClipOf(light), "light_in_base");
            EXPECT_EQ(light->playing, c.lightPlays);
        }
    }
}

// Cutscene 2_5 as it plays: the light hidden through the first stage and shown from the second's first frame; the
// pig where the load put it; the bear's prints from the start of the third stage, whether or not its clip plays;
// grandma's grief from "grief_start" even with the grief step left over at 1.
TEST(CutscenesMiddleTest, Cutscene2_5LightBearPrintsPigAndGrief)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 10;
    int stage0Frames = 0;
    bool hiddenInStage0 = true, shownAtStage1 = false, sawStage1 = false;
    bool printsAtOnce = false;
    int stage2Frames = 0;
    size_t printsBefore = 0, bearPrints = 0;
    bool pigStill = true;
    kel::Vector3f pigAt{};
    std::vector<std::string> grief;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int frame) {
        kel::MOModel* light = scene.ufoLightModel;
        kel::MOModel* pig = scene.hub->props[2];
        ASSERT_NE(light, nullptr);
        ASSERT_NE(pig, nullptr);
        if (frame == 0) {
            // Left over from an earlier play: the script sets it before it reads it.
            scene.griefStep = 1;
            pigAt = vdr::GetMatrixPosition(pig->transform);
        }
        pigStill = pigStill && vdr::GetMatrixPosition(pig->transform).x == pigAt.x &&
                   vdr::GetMatrixPosition(pig->transform).y == pigAt.y;
        // The first frame only opens the scene; the runner starts with the second.
        if (scene.stageIndex == 0 && frame > 0) {
            hiddenInStage0 = hiddenInStage0 && light->scale.x < 0.2f;
            ++stage0Frames;
        }
        if (scene.stageIndex == 1 && !sawStage1) {
            sawStage1 = true;
            shownAtStage1 = light->scale.x == 1.0f;
        }
        if (scene.stageIndex == 2) {
            // The gallop fades in from the fall over a few frames; its first lifted foot leaves a print at once.
            if (++stage2Frames <= 10 && scene.footprints.size() > printsBefore && scene.footprintStates[3] != 0)
                printsAtOnce = true;
            bearPrints = std::max(bearPrints, scene.footprints.size() - std::min(printsBefore, scene.footprints.size()));
        } else if (stage2Frames == 0) {
            printsBefore = scene.footprints.size();
        }
        const std::string clip = ClipOf(scene.hub->actors[1]);
        if (scene.stageIndex >= 3 && clip.compare(0, 5, "grief") == 0 && (grief.empty() || grief.back() != clip))
            grief.push_back(clip);
    };
    const Result r = harness.run(options);
    EXPECT_TRUE(r.ended());
    EXPECT_GT(stage0Frames, 20);
    EXPECT_TRUE(hiddenInStage0);
    EXPECT_TRUE(shownAtStage1);
    EXPECT_TRUE(printsAtOnce);
    EXPECT_GT(bearPrints, 5u);
    EXPECT_TRUE(pigStill);
    ASSERT_GE(grief.size(), 2u);
    EXPECT_EQ(grief[0], "grief_start");
    EXPECT_EQ(grief[1], "grief_circle");
    for (size_t i = 1; i < grief.size(); ++i) {
        EXPECT_EQ(grief[i], "grief_circle") << i;
    }
    EXPECT_TRUE(r.problems.empty()) << Problems(r);
}

// Cutscene 3: the stage runs an extra seventh of the frame on top of the scene's advance, and its tags (the trader
// glued to one) step from key frame to key frame; the trader walks until 6.9, the family walks only inside
// (3.3, 6.9); grandma keeps turning to the trader through the dialogue.
TEST(CutscenesMiddleTest, Cutscene3StepsItsTagsRunsAnExtraSeventhAndGrandmaTurnsToTheTrader)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 11;
    options.frameMs = 50;
    options.skipWhen = [](const vdr::SceneGameBrief& scene) { return scene.lineIndex >= 4; };
    float previous = -1.0f;
    int32_t previousStage = 0;
    int steps = 0, offGrid = 0, walkWrong = 0, familyWrong = 0, grandmaTurns = 0;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        kel::MOModel* stage = scene.stageModels[0];
        kel::MOModel* trader = scene.hub->actors[3];
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(trader, nullptr);
        // The runner of this frame saw the stage at `previous` and glued the trader to the pose at that time.
        // From the frame after the set-up, which rewinds the stage.
        if (scene.stageIndex == 1 && previousStage == 1 && stage->playing) {
            const float now = Time(stage);
            EXPECT_NEAR(now - previous, scene.frameSeconds + kel::DeviceManager::instance().getFrameTime() / 7.0f, 1e-4f);
            ++steps;
            // The trader's tag runs from x 800 to 80 by 6.9 s, baked at 10 frames a second: stepped, each glue
            // stands on a baked frame.
            const float x = trader->transform.at(3, 0);
            bool onGrid = false;
            for (int i = 0; i <= 75; ++i)
                onGrid = onGrid || std::fabs(x - (800.0f - 720.0f * std::min(i / 10.0f / 6.9f, 1.0f))) < 0.05f;
            offGrid += onGrid ? 0 : 1;
            const std::string traderClip = ClipOf(trader), boyClip = ClipOf(scene.hub->actors[2]);
            // The runner's step saw the stage time before this frame's extra seventh.
            const float seen = previous + kel::DeviceManager::instance().getFrameTime() / 7.0f;
            if (seen < 6.85f && traderClip != "walk")
                ++walkWrong;
            const bool moving = seen > 3.3f && seen < 6.9f;
            if ((seen < 3.25f || (seen > 6.95f)) && boyClip != "idle")
                ++familyWrong;
            if (moving && seen > 3.4f && boyClip != "run")
                ++familyWrong;
        }
        if (scene.stageIndex == 1 && !stage->playing && ClipOf(scene.hub->actors[1]) == "round")
            ++grandmaTurns;
        previous = Time(stage);
        previousStage = scene.stageIndex;
    };
    const Result r = harness.run(options);
    EXPECT_TRUE(r.ended());
    EXPECT_GT(steps, 100);
    EXPECT_EQ(offGrid, 0);
    EXPECT_EQ(walkWrong, 0);
    EXPECT_EQ(familyWrong, 0);
    EXPECT_GT(grandmaTurns, 0);
    EXPECT_TRUE(r.problems.empty()) << Problems(r);
}

// Cutscene 5: the stone steps are stopped on the second stage's frames after their windows (1.5 s for the run,
// 3.2 s for the mayor's walk) though they played inside them; the mayor's clip runs half a frame ahead there.
TEST(CutscenesMiddleTest, Cutscene5StoneSoundsStopAfterTheirWindows)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 14;
    options.frameMs = 50;
    options.skipWhen = [](const vdr::SceneGameBrief& scene) { return scene.lineIndex >= 2; };
    float previous = -1.0f, mayorClock = -1.0f;
    std::string mayorClip;
    bool runPlayedInside = false, run2PlayedInside = false;
    int runAfter = 0, run2After = 0, afterFrames = 0, mayorAhead = 0, mayorChecked = 0;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        kel::MOModel* stage = scene.stageModels[1];
        kel::MOModel* mayor = scene.hub->actors[1];
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(mayor, nullptr);
        if (scene.stageIndex == 1 && previous >= 0.0f && (stage->playing || previous > 3.5f)) {
            const bool run = scene.sounds["sfx_stone_run"]->IsPlaying();
            const bool run2 = scene.sounds["sfx_stone_run2"]->IsPlaying();
            if (previous < 1.4f && run)
                runPlayedInside = true;
            if (previous < 3.1f && run2)
                run2PlayedInside = true;
            if (previous > 1.5f && run)
                ++runAfter;
            if (previous > 3.2f && run2)
                ++run2After;
            afterFrames += previous > 3.2f ? 1 : 0;
            // A clip that went on from the last frame (past the cross-fade that holds a new clip's start) moved by
            // the frame and the runner's extra half.
            if (stage->playing && ClipOf(mayor) == mayorClip && mayor->playing && mayorClock > 0.0f &&
                mayor->animationClock > mayorClock) {
                ++mayorChecked;
                const float step = scene.frameSeconds + kel::DeviceManager::instance().getFrameTime() / 2.0f;
                mayorAhead += std::fabs(mayor->animationClock - mayorClock - step) < 1e-4f ? 1 : 0;
            }
        }
        previous = scene.stageIndex == 1 ? Time(stage) : -1.0f;
        mayorClock = mayor->animationClock;
        mayorClip = ClipOf(mayor);
    };
    const Result r = harness.run(options);
    EXPECT_TRUE(r.ended());
    EXPECT_TRUE(runPlayedInside);
    EXPECT_TRUE(run2PlayedInside);
    EXPECT_GT(afterFrames, 3);
    EXPECT_EQ(runAfter, 0);
    EXPECT_EQ(run2After, 0);
    EXPECT_GT(mayorChecked, 20);
    EXPECT_EQ(mayorAhead, mayorChecked);
}

// Cutscene 7: line 0 comes in the first frame of the second camera move, while stage model 1 still plays, and the
// camera and the three keep following it through the dialogue.
TEST(CutscenesMiddleTest, Cutscene7LineZeroWhileTheSecondMoveStillPlays)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 16;
    int firstStage2 = -1, lineAt = -1, followed = 0, dialogueFrames = 0, restFrames = 0;
    bool playingAtLine = false;
    kel::Vector3f eyeSeen{};
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int frame) {
        if (scene.stageIndex >= 2 && firstStage2 < 0)
            firstStage2 = frame;
        if (lineAt < 0 && !scene.briefMenu->storedText.empty()) {
            lineAt = frame;
            playingAtLine = scene.stageModels[1]->playing;
        }
        const kel::MOTag* eyeTag = scene.stageModels[1]->GetTag("tag_cam_7");
        ASSERT_NE(eyeTag, nullptr);
        if (scene.stageIndex == 2 && lineAt >= 0 && lineAt < frame) {
            ++dialogueFrames;
            restFrames += scene.stageModels[1]->playing ? 0 : 1;
            // The camera stands where the eye tag was when this frame's runner ran, before the update moved it on.
            const kel::Vector3f eye = scene.camera->getPosition();
            followed += (std::fabs(eye.x - eyeSeen.x) < 0.01f && std::fabs(eye.y - eyeSeen.y) < 0.01f &&
                         std::fabs(eye.z - eyeSeen.z) < 0.01f)
                            ? 1
                            : 0;
        }
        eyeSeen = eyeTag->position;
    };
    const Result r = harness.run(options);
    EXPECT_TRUE(r.ended());
    EXPECT_EQ(lineAt, firstStage2);
    EXPECT_TRUE(playingAtLine);
    EXPECT_GT(dialogueFrames, 20);
    EXPECT_GT(restFrames, 5) << "the dialogue outlasts the move, resting at its last pose";
    EXPECT_EQ(followed, dialogueFrames);
}

// Cutscene 9: the confectioner grieves "grief_start", "grief_circle", "grief_finish" after the first and the third
// run and stamps after the second; a second play, with the grief counter as a play skipped mid-grief leaves it,
// gives the same sequence.
TEST(CutscenesMiddleTest, Cutscene9GriefSequenceIsTheSameOnASecondPlay)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    std::vector<std::vector<std::string>> plays;
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        Options options;
        options.id = 18;
        // The dialogue is the run tests' part: each play ends by a skip once the player runs up.
        options.skipWhen = [](const vdr::SceneGameBrief& scene) { return scene.stageIndex >= 6; };
        std::vector<std::string> clips;
        options.afterFrame = [&](vdr::SceneGameBrief& scene, int frame) {
            // As a first play skipped in mid-grief would leave it.
            if (frame == 0 && play == 1)
                scene.griefCounter = 3;
            if (scene.stageIndex >= 6)
                return;
            const std::string clip = ClipOf(scene.hub->actors[1]);
            if (!clip.empty() && (clips.empty() || clips.back() != clip))
                clips.push_back(clip);
        };
        const Result r = harness.run(options);
        EXPECT_TRUE(r.ended());
        EXPECT_TRUE(r.lines.empty());
        plays.push_back(clips);
    }
    const std::vector<std::string> expected = {"run",  "grief_start", "grief_circle", "grief_finish", "run",
                                               "stomp", "run",        "grief_start",  "grief_circle", "grief_finish"};
    EXPECT_EQ(plays[0], expected);
    EXPECT_EQ(plays[1], plays[0]);
}

// One frame of each cutscene at a fixed stage time.
TEST(CutscenesMiddleTest, PicturesOfEachCutsceneAtAFixedStageTime)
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
        {10, 1, 1, 1.5f, "cutscene_2_5_bear"},     {11, 1, 0, 5.0f, "cutscene_3_trader"},
        {14, 1, 1, 2.0f, "cutscene_5_mayor"},      {15, 1, 0, 3.0f, "cutscene_6_chef"},
        {16, 1, 0, 3.0f, "cutscene_7_town"},       {17, 1, 1, 2.0f, "cutscene_8_elder"},
        {18, 6, 3, 2.0f, "cutscene_9_confect"},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        renderer_test::Image picture;
        ASSERT_TRUE(cutscene_checks::PictureAtStageTime(harness, shot.id, shot.stageIndex, shot.stageModel, shot.time,
                                                        false, picture));
        renderer_test::ExpectMatchesReference(std::string("../../../vdr/story/reference/") + shot.name, picture);
    }
}

// Through the screen manager: a middle level of each location opens on its cutscene (17 on 2_5 at the grand farm,
// 35 on 5 in the town, 65 on 8 in the village), and the end of cutscene 8 (a skip here) starts level 65 itself.
TEST(CutscenesMiddleFlowTest, MiddleLevelsOpenOnTheirCutscenesAndCutscene8LeadsIntoLevel65)
{
    level_driver::LevelDriver driver;
    ASSERT_TRUE(driver.startUp());
    driver.screens()->benchmarkFrames = 2;
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_MAIN_MENU; }, 1200));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_TRUE(profile.createProfile(u"Ann"));
    ASSERT_TRUE(profile.save());
    const struct {
        int32_t level;
        int32_t id;
    } rows[] = {{17, 10}, {35, 14}, {65, 17}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        vdr::LevelRecord* record = profile.getLevelByIndex(static_cast<uint32_t>(row.level));
        ASSERT_NE(record, nullptr);
        record->flags |= vdr::LevelRecord::FLAG_OPEN;
        profile.currentLevel = row.level;
        // As a level confirmed in a hub asks for it: the level of the location its own scene names.
        driver.screens()->RequestScreen(vdr::REQUEST_LEVEL_GRAND_FARM);
        ASSERT_TRUE(StepUntil(driver, [&] { return Brief(driver) && Brief(driver)->sceneId == row.id; }, 300));
    }
    ASSERT_NO_FATAL_FAILURE(cutscene_checks::EnterLoadedScene(driver));
    vdr::BriefMenu* menu = Brief(driver)->briefMenu.get();
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(cutscene_checks::SkipIntoLevel(driver, *menu));
    EXPECT_EQ(profile.currentLevel, 65);
}

} // namespace
