// The cutscene runner in the real scene: the default ids never end, a confirmed skip ends any id in its frame
// (the first one, mid-way, while the bars slide out), stage models come from their description files with every
// tag value they carry, and a looping sound is kept.
#include "CutsceneHarness.h"
#include "CutsceneLines.h"

#include "core/Utils.h"
#include "resource/LocaleManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using cutscene_harness::CutsceneHarness;
using cutscene_harness::Options;
using cutscene_harness::Result;

TEST(CutsceneRunnerTest, DefaultIdsIdleWithAFreeCameraAndNeverEndByThemselves)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    for (int32_t id : {19, 28, 29}) {
        SCOPED_TRACE(id);
        Options options;
        options.id = id;
        options.frameCap = id == 19 ? 300 : 40;
        bool cameraAlwaysFree = true;
        options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
            cameraAlwaysFree = cameraAlwaysFree && !scene.cameraLocked;
        };
        const Result r = harness.run(options);
        EXPECT_EQ(r.status, vdr::GAME_STATUS_PLAY);
        EXPECT_EQ(r.frames, options.frameCap);
        EXPECT_TRUE(cameraAlwaysFree);
        EXPECT_TRUE(r.lines.empty());
    }
}

TEST(CutsceneRunnerTest, AConfirmedSkipEndsAnyCutsceneInTheFrameThatTakesIt)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    // Before the set-up, part-way through, and while the bars slide out after the last line.
    struct Row {
        int32_t id;
        int skipAt; // -1: once the bars slide out
    } const rows[] = {{8, 0}, {8, 45}, {8, -1}, {9, 30}, {12, 0}, {13, 20}, {20, 25}, {25, 0}, {26, 15}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "id " << row.id << " skip at " << row.skipAt);
        Options options;
        options.id = row.id;
        options.skipAtFrame = row.skipAt;
        if (row.skipAt < 0)
            options.skipWhen = [](const vdr::SceneGameBrief& scene) {
                return scene.briefMenu && scene.briefMenu->letterboxState == vdr::LETTERBOX_OUT;
            };
        const Result r = harness.run(options);
        ASSERT_GE(r.skipFrame, 0) << "the bars never slid out";
        ASSERT_TRUE(r.ended()) << "frames " << r.frames;
        // The scene's first frame only opens it: the runner first runs, and takes a skip, in the second.
        EXPECT_EQ(r.frames, row.skipAt == 0 ? 2 : r.skipFrame + 1) << "status 37 in the frame that takes the skip";
        EXPECT_EQ(r.lastStageIndex, r.stageAtSkip) << "nothing else runs in that frame";
        if (row.skipAt < 0) {
            EXPECT_EQ(harness.scene->briefMenu->letterboxState, vdr::LETTERBOX_OUT) << "the bars were not waited for";
        }
        EXPECT_FALSE(r.stageIndexFell);
    }
}

// Escape asks; Cancel returns to the cutscene, which goes on to its end with every line.
TEST(CutsceneRunnerTest, ACancelledSkipLeavesTheCutscenePlayingToItsEnd)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 10;
    bool asked = false, cancelled = false;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int frame) {
        vdr::BriefMenu* menu = scene.briefMenu.get();
        if (!menu || cancelled)
            return;
        if (!asked && frame >= 20) {
            menu->AskSkipCutscene();
            asked = menu->confirmationShown;
        } else if (asked) {
            kel::GUI::Control* cancel =
                vdr::FindControl(menu->presenterMenu()->getWindow("confirmation"), "button-cancel-confirmation");
            ASSERT_NE(cancel, nullptr);
            kel::GUI::ControlEvent click;
            click.code = kel::GUI::EVENT_CLICK;
            menu->onControlEvent(cancel, click);
            cancelled = !menu->confirmationShown;
        }
    };
    const Result r = harness.run(options);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(r.ended()) << "frames " << r.frames;
    EXPECT_EQ(r.skipFrame, -1);
    EXPECT_EQ(r.lines, cutscene_lines::ExpectedLines(10));
}

// Every line the cutscenes speak (the runs of each cutscene check that the runner speaks exactly these) has its
// text in every language of the locale table.
TEST(CutsceneRunnerTest, EveryLineTheCutscenesSpeakHasItsTextInEveryLanguage)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    ASSERT_NE(game, nullptr);
    kel::LocaleManager locale;
    std::unique_ptr<kel::ResourceData> table(kel::ResourceData::OpenFile((std::string(game) + "/store/MTF_1.0").c_str()));
    ASSERT_TRUE(locale.Load(table.get()));
    ASSERT_GE(locale.GetLanguages().size(), 2u);
    size_t lines = 0;
    for (const std::string& language : locale.GetLanguages()) {
        ASSERT_TRUE(locale.SetLanguage(language));
        for (int32_t id = 8; id <= 27; ++id) {
            for (const cutscene_lines::Line& line : cutscene_lines::ExpectedLines(id)) {
                const std::string key = kel::WStringToString(line.key.substr(1));
                const std::string text = locale.GetString(key);
                EXPECT_EQ(text.find("Not_Found:"), std::string::npos) << language << " $" << key;
                EXPECT_FALSE(text.empty()) << language << " $" << key;
                ++lines;
            }
        }
    }
    EXPECT_GT(lines, 0u);
}

// The number a line key ends with ("$cut_scene_1_text_4" gives 4).
int LineNumber(const std::u16string& key)
{
    size_t digits = key.size();
    while (digits > 0 && key[digits - 1] >= u'0' && key[digits - 1] <= u'9')
        --digits;
    int n = 0;
    for (size_t i = digits; i < key.size(); ++i)
        n = n * 10 + (key[i] - u'0');
    return n;
}

TEST(CutsceneRunnerTest, ClicksOnEveryFrameLoseNoLineOfCutscenesOneFourAndAHalfAndTheIntroAndRepeatNone)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    // Clicks while a line types and while its speaker still talks are kept until the script takes them; none
    // is taken twice, and none after the closing line (4_5 and the intro close while the bars slide out).
    for (int32_t id : {8, 13, 26}) {
        SCOPED_TRACE(id);
        Options options;
        options.id = id;
        options.frameMs = 200;
        options.clickEveryFrame = true;
        const Result r = harness.run(options);
        EXPECT_TRUE(r.ended()) << "frames " << r.frames;
        ASSERT_FALSE(r.lines.empty());
        for (size_t i = 0; i < r.lines.size(); ++i)
            EXPECT_EQ(LineNumber(r.lines[i].key), static_cast<int>(i) + 1) << i;
        EXPECT_FALSE(r.stageIndexFell);
    }
}

// Clicks on every frame at the next control: the popup's close button moves with the popup while it shrinks for a
// stage and grows for the next line, and such a click lands on it. No skip question, no line lost or repeated; the
// run stops after the given number of lines unless it plays to the end.
void ClickEveryFrameThroughTheLines(int32_t id, uint32_t frameMs, size_t lines, bool toTheEnd)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = id;
    options.frameMs = frameMs;
    options.clickEveryFrame = true;
    bool asked = false;
    size_t shown = 0;
    std::u16string last;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        asked = asked || scene.briefMenu->confirmationShown;
        if (scene.briefMenu->storedText != last && !scene.briefMenu->storedText.empty())
            ++shown;
        last = scene.briefMenu->storedText;
        // The skip question ends the run at once: nobody answers it.
        if (asked || (!toTheEnd && shown == lines))
            scene.statusStack.back() = vdr::GAME_STATUS_EXIT;
    };
    const Result r = harness.run(options);
    EXPECT_FALSE(asked) << "the skip question";
    if (toTheEnd) {
        EXPECT_TRUE(r.ended()) << "frames " << r.frames;
    }
    ASSERT_EQ(r.lines.size(), lines) << "frames " << r.frames;
    for (size_t i = 0; i < r.lines.size(); ++i)
        EXPECT_EQ(LineNumber(r.lines[i].key), static_cast<int>(i) + 1) << i;
}

TEST(CutsceneRunnerTest, ClicksOnEveryFrameWhileThePopupShrinksAndGrowsRaiseNoSkipQuestionInCutsceneTwo)
{
    // The popup closes after the first line and opens again for stage 5's.
    ClickEveryFrameThroughTheLines(9, 200, 6, true);
}

TEST(CutsceneRunnerTest, ClicksOnEveryFrameWhileThePopupShrinksAndGrowsRaiseNoSkipQuestionInCutsceneNine)
{
    // The popup closes after the first line; the third is past the place where the question came.
    ClickEveryFrameThroughTheLines(18, 16, 3, false);
}

TEST(CutsceneRunnerTest, AStageModelCarriesItsTagsKeysAndEndsOnItsLength)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 19;
    vdr::SceneGameBrief* scene = harness.make(options);
    // The tool's worked example is built into the store as this folder's first stage.
    ASSERT_TRUE(scene->loadStageModel(0, "cut_scene_example"));
    EXPECT_FALSE(scene->loadStageModel(1, "cut_scene_example")) << "no second stage";
    EXPECT_EQ(scene->stageModels[1], nullptr);
    scene->startStageModel(0, 0.1f);
    kel::MOModel* stage = scene->stageModels[0];
    ASSERT_TRUE(stage->playing);
    kel::MOTag* npc = scene->stageTag(0, "tag_npc_1");
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(scene->stageTag(0, "tag_nobody"), nullptr);
    struct Row {
        float until;
        float x, scale;
        bool enabled;
    } const rows[] = {{2.0f, 0.0f, 1.0f, true}, {4.0f, 100.0f, 1.0f, true}, {5.2f, 100.0f, 0.001f, true},
                      {5.8f, 100.0f, 0.001f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.until);
        while (stage->animationClock < row.until - 0.01f)
            stage->Update(0.05f);
        EXPECT_NEAR(npc->position.x, row.x, 0.01f);
        EXPECT_NEAR(npc->scale.x, row.scale, 1e-4f);
        EXPECT_EQ(npc->enabled, row.enabled);
    }
    EXPECT_TRUE(stage->playing);
    stage->Update(0.25f);
    EXPECT_FALSE(stage->playing) << "finished at its length of 6 s";
    // Camera from tags: eye and target at the tags' own positions.
    scene->setCameraFromTags(scene->stageTag(0, "tag_cam_1"), scene->stageTag(0, "tag_cam_target_1"));
    const kel::Vector3f eye = scene->stageTag(0, "tag_cam_1")->position;
    EXPECT_FLOAT_EQ(scene->camera->getPosition().x, eye.x);
    EXPECT_FLOAT_EQ(scene->camera->getPosition().z, eye.z);
    // Glue takes the tag's whole matrix; a missing tag leaves the model where it was.
    kel::MOModel figure;
    scene->glueToStageTag(&figure, 0, "tag_npc_1");
    EXPECT_NEAR(figure.transform.at(3, 0), 100.0f, 0.01f);
    const kel::Matrix4f before = figure.transform;
    scene->glueToStageTag(&figure, 0, "tag_nobody");
    EXPECT_TRUE(kel::MatrixNearlyEqual(figure.transform, before));
}

TEST(CutsceneRunnerTest, APlayingLoopSoundKeepsItsVolumeAndAStoppedOneStartsAtTheGivenVolume)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 19;
    vdr::SceneGameBrief* scene = harness.make(options);
    ASSERT_TRUE(scene->sounds.LoadSound("store/sounds/amb_water.wav", "loop_under_test"));
    kel::Sound* sound = scene->sounds["loop_under_test"];
    scene->playLoopSound("loop_under_test", 0.4f);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_FLOAT_EQ(sound->GetVolume(), 0.4f);
    scene->playLoopSound("loop_under_test", 0.9f); // at once: the sound plays on in real time
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_FLOAT_EQ(sound->GetVolume(), 0.4f) << "a playing sound is left alone";
    sound->Stop();
    scene->playLoopSound("loop_under_test", 0.9f);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_FLOAT_EQ(sound->GetVolume(), 0.9f);
    scene->playLoopSound("no_such_sound", 1.0f); // a name the bank lacks is passed over
    sound->Stop();
}

} // namespace
