// The last chapter's cutscenes (11 to 15) in the real scene on store content: each plays to its end with its lines
// at several frame steps and avatars, the script details that are easy to get wrong, one picture of each, and the
// last level opening on cutscene 15 through the screen manager.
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
#include "story/HubLocations.h"
#include "story/TrailRibbon.h"
#include "ui/UserMenuManager.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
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

kel::Vector3f Translation(const kel::Matrix4f& m)
{
    return {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
}

// Stands in for one sound of a scene's bank: never reports playing, so every "play unless playing" call of the
// script plays it, and counts those plays with the last volume given. The real sounds are 0.25 s long, shorter
// than a frame's drawing under the sanitizers, so asking them whether they play would race the clock.
class SoundSpy : public kel::Sound {
public:
    void Play() override { ++plays; }
    void PlayLooped() override { ++plays; }
    int32_t GetDuration() override { return 250; }
    void Pause() override {}
    void Resume() override {}
    void PlayFadeOut() override {}
    void Stop() override {}
    void SetVolume(float v) override { volume = v; }
    void SetReserved(float) override {}
    void SetPosition(float, float, float) override {}
    void SetVelocity(float, float, float) override {}
    float GetVolume() override { return volume; }
    int plays = 0;
    float volume = 0.0f;
};

// The scene's first frame only opens it; the script first runs in the second, so a spy put in after the first
// frame sees every call.
void Spy(vdr::SceneGameBrief& scene, const char* name, SoundSpy& spy)
{
    scene.sounds.sounds[name] = &spy;
}

struct Row {
    int32_t id;
    uint32_t frameMs;
    Avatar avatar;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << "id " << row.id << " at " << row.frameMs << " ms, avatar " << row.avatar.code
         << (row.avatar.adult ? " adult" : " child");
}

class CutscenesLastRunTest : public testing::TestWithParam<Row> {};

// To the end: status 37, the lines of the cutscene in order with their portraits, no missing clip, tag, model or
// sound, the stage index never falling; the child's missing gestures ("relief", "hand") take the idle fallback.
TEST_P(CutscenesLastRunTest, PlaysToItsEndWithItsLines)
{
    const Row row = GetParam();
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = row.id;
    options.frameMs = row.frameMs;
    options.avatar = row.avatar;
    options.frameCap = 20000 / static_cast<int>(row.frameMs) * 10;
    const Result r = harness.run(options);
    EXPECT_TRUE(r.ended()) << "status " << r.status << " after " << r.frames << " frames, stage " << r.lastStageIndex;
    EXPECT_EQ(r.lines, ExpectedLines(row.id)) << Describe(r.lines);
    EXPECT_FALSE(r.stageIndexFell);
    EXPECT_TRUE(r.problems.empty()) << Problems(r);
}

INSTANTIATE_TEST_SUITE_P(Cutscenes, CutscenesLastRunTest,
                         // The cutscenes' own tests below run 11, 12 and 14 with the child at 50 ms, 15 at 200 ms.
                         testing::Values(Row{20, 200, {4, true}}, Row{21, 200, {4, true}}, Row{22, 50, {3, false}},
                                         Row{22, 200, {0, true}}, Row{23, 200, {4, true}}, Row{24, 50, {0, true}}),
                         [](const testing::TestParamInfo<Row>& info) {
                             return "Id" + std::to_string(info.param.id) + "At" + std::to_string(info.param.frameMs) +
                                    "ms" + (info.param.avatar.adult ? "Adult" : "Child") +
                                    std::to_string(info.param.avatar.code);
                         });

// Cutscene 11: each track takes the car's wheel from the previous frame's place (the car is glued after the tracks
// are fed) and nothing once the first stage model has finished; the ground UFO stands at its first frame until the
// second stage's time enters (7.65, 7.85) and then runs its clip; the descent's sound plays at volume 3.
TEST(CutscenesLastTest, Cutscene11TracksFollowThePreviousFrameAndTheGroundUfoWaitsForTheTouchDown)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 20;
    kel::Matrix4f previousCar{};
    bool havePrevious = false, firstStagePlayed = true;
    kel::Vector3f lastPoint{0, 0, 0};
    int fedFromPrevious = 0, fedAfterStage = 0;
    bool groundStillBefore = true, groundRanAfter = false, descentPlayed = false;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        kel::MOModel* car = scene.hub->carModel;
        vdr::TrailRibbon* track = scene.ribbons[0];
        ASSERT_NE(car, nullptr);
        ASSERT_NE(track, nullptr);
        const kel::Vector3f now = track->lastPoint;
        const bool fed = now.x != lastPoint.x || now.y != lastPoint.y || now.z != lastPoint.z;
        // The runner of this frame saw the first stage model as the previous frame left it.
        if (fed && !firstStagePlayed)
            ++fedAfterStage;
        if (fed && havePrevious && scene.stageIndex == 1) {
            kel::MOTag* wheel = car->GetTag("tag_wheel_front_left");
            ASSERT_NE(wheel, nullptr);
            kel::Matrix4f placed;
            kel::MatrixMultiply4x4(placed, wheel->GetMatrix(), previousCar);
            const kel::Vector3f w = Translation(placed);
            EXPECT_NEAR(now.x, w.x - 100.0f * previousCar.at(1, 0), 0.01f);
            EXPECT_NEAR(now.y, w.y - 100.0f * previousCar.at(1, 1), 0.01f);
            EXPECT_NEAR(now.z, w.z + 10.0f - 100.0f * previousCar.at(1, 2), 0.01f);
            ++fedFromPrevious;
        }
        lastPoint = now;
        previousCar = car->transform;
        firstStagePlayed = scene.stageModels[0]->playing;
        havePrevious = true;
        kel::MOModel* ground = scene.groundUfoModel;
        ASSERT_NE(ground, nullptr);
        if (scene.stageIndex == 2) {
            const float t = Time(scene.stageModels[1]);
            if (t < 7.6f) {
                groundStillBefore = groundStillBefore && !ground->playing && ground->animationClock == 0.0f;
            }
            if (t > 7.9f)
                groundRanAfter = groundRanAfter || ground->animationClock > 0.0f;
            // The real sound: a volume above 1 goes to OpenAL as its gain.
            descentPlayed = descentPlayed || scene.sounds["sfx_plate_down"]->GetVolume() == 3.0f;
        }
    };
    testing_support::LogCapture log;
    const Result r = harness.run(options);
    for (const testing_support::LogCapture::Entry& entry : log.entries())
        EXPECT_NE(entry.level, "error") << entry.message;
    EXPECT_TRUE(r.ended());
    EXPECT_GT(fedFromPrevious, 5) << "the car drives over more than a few track steps";
    EXPECT_EQ(fedAfterStage, 0) << "no track point once the first stage model has finished";
    EXPECT_TRUE(groundStillBefore);
    EXPECT_TRUE(groundRanAfter);
    EXPECT_TRUE(descentPlayed);
    EXPECT_EQ(r.lines, ExpectedLines(20)) << Describe(r.lines);
    EXPECT_TRUE(r.problems.empty()) << Problems(r);
}

// Cutscene 12: the UFO stands at 0.6 of the scale its tag has in the current pose; the helper's "sorrow" plays
// again each time it ends, the whole scene long.
TEST(CutscenesLastTest, Cutscene12UfoAtSixTenthsOfItsTagAndTheHelperAlwaysInSorrow)
{
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 21;
    int staged = 0;
    bool alwaysSorrow = true;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        kel::MOModel* ufo = scene.hub->props[0];
        kel::MOModel* helper = scene.hub->props[1];
        ASSERT_NE(ufo, nullptr);
        ASSERT_NE(helper, nullptr);
        alwaysSorrow = alwaysSorrow && helper->currentAnimation && helper->currentAnimation->name == "sorrow";
        kel::MOModel* stage = scene.stageModels[0];
        if (stage && stage->playing && scene.stageIndex == 1) {
            // The tag as the runner saw it this frame is the one the update has advanced since; it holds still.
            const kel::MOTag* tag = stage->GetTag("tag_ufo");
            ASSERT_NE(tag, nullptr);
            EXPECT_NEAR(ufo->scale.x, 0.6f * tag->scale.x, 1e-5f);
            EXPECT_NEAR(ufo->scale.z, 0.6f * tag->scale.z, 1e-5f);
            EXPECT_GT(tag->scale.x, 1.5f) << "the stage gives the UFO its own size";
            ++staged;
        }
    };
    const Result r = harness.run(options);
    EXPECT_TRUE(r.ended());
    EXPECT_GT(staged, 10);
    EXPECT_TRUE(alwaysSorrow);
    EXPECT_EQ(r.lines, ExpectedLines(21)) << Describe(r.lines);
    EXPECT_TRUE(r.problems.empty()) << Problems(r);
}

// Cutscene 14: in stages 0 and 1 the UFO and the player are hidden on every frame whose tags are disabled and
// shown when they are enabled; "sfx_trader_fallout" starts only once the swoon has passed frame 50, and a trader
// without a clip counts as frame 0 (no fall-out sound, no crash).
TEST(CutscenesLastTest, Cutscene14HidesByTheTagsAndTheFallOutWaitsForTheSwoonsFrame50)
{
    // The spies outlive the scenes that hold them.
    SoundSpy spies[2];
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    for (bool dropTheClip : {false, true}) {
        SCOPED_TRACE(dropTheClip ? "the trader without a clip in stage 3" : "the swoon");
        SoundSpy& fallout = spies[dropTheClip ? 1 : 0];
        Options options;
        options.id = 23;
            int32_t lastStage = -1, traderFrameWas = 0;
        bool boyWas = false, ufoWas = false;
        int hiddenSeen = 0, shownSeen = 0, earlyFallout = 0, lateFallout = 0, stage3Frames = 0;
        options.afterFrame = [&](vdr::SceneGameBrief& scene, int frame) {
            if (frame == 0)
                Spy(scene, "sfx_trader_fallout", fallout);
            kel::MOModel* player = scene.hub->actors[1];
            kel::MOModel* ufo = scene.hub->props[3];
            kel::MOModel* trader = scene.hub->actors[0];
            ASSERT_NE(player, nullptr);
            ASSERT_NE(ufo, nullptr);
            ASSERT_NE(trader, nullptr);
            const int32_t stage = scene.stageIndex;
            // The runner read the tags and the trader's frame as the previous frame left them.
            if (stage == lastStage && (stage == 0 || stage == 1) && scene.stageModels[stage]->playing) {
                EXPECT_FLOAT_EQ(player->scale.x, boyWas ? 1.0f : 0.001f);
                EXPECT_FLOAT_EQ(ufo->scale.x, ufoWas ? 1.0f : 0.001f);
                (boyWas && ufoWas ? shownSeen : hiddenSeen) += 1;
            }
            if (stage == 3 && lastStage == 3) {
                ++stage3Frames;
                if (fallout.plays > 0) {
                    (traderFrameWas > 50 ? lateFallout : earlyFallout) += 1;
                    EXPECT_FLOAT_EQ(fallout.volume, 2.0f);
                }
            }
            fallout.plays = 0;
            if (stage == 3 && dropTheClip) {
                trader->currentAnimation = nullptr;
                trader->currentFrame = 55;
            }
            traderFrameWas = trader->currentAnimation ? trader->currentFrame : 0;
            if (stage <= 1 && scene.stageModels[stage]) {
                kel::MOModel* model = scene.stageModels[stage];
                boyWas = model->GetTag("tag_npc_boy")->enabled;
                ufoWas = model->GetTag("tag_ufo")->enabled;
            }
            lastStage = stage;
            if (dropTheClip && stage >= 4)
                scene.setStatus(vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE); // what this pass looks at is over
        };
        const Result r = harness.run(options);
        EXPECT_TRUE(r.ended());
        if (!dropTheClip) {
            EXPECT_EQ(r.lines, ExpectedLines(23)) << Describe(r.lines) << "(the child's relief and hand are idles)";
            EXPECT_GT(hiddenSeen, 0);
            EXPECT_GT(shownSeen, 0);
        }
        EXPECT_GT(stage3Frames, 5);
        EXPECT_EQ(earlyFallout, 0) << "no fall-out sound before the swoon's frame 50";
        if (dropTheClip) {
            EXPECT_EQ(lateFallout, 0) << "frame 0 without a clip";
        } else {
            EXPECT_GT(lateFallout, 0) << "the swoon passes frame 50 while the light comes in";
        }
        EXPECT_TRUE(r.problems.empty()) << Problems(r);
    }
}

// Cutscene 15 at 200 ms frames: the scene's step is capped at 0.05 s, so the 0.1 s window (6.3, 6.4) holds a
// frame and the trader's landing sound plays; a dropped figure is drawn only from its tag's drop (x scale 0.2 or
// more), the helper follows its tag's scale; the five waiting figures never leave the places they took at first.
TEST(CutscenesLastTest, Cutscene15HitsTheTradersLandingWindowAtLongFramesAndTheFiveKeepTheirPlaces)
{
    SoundSpy landing; // outlives the scene that holds it
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    Options options;
    options.id = 24;
    options.frameMs = 200;
    float previousTime = -1.0f, previousHelperScale = -1.0f;
    bool previousPlaying = false;
    int windowFrames = 0, landingHeard = 0, helperFrames = 0;
    bool traderHiddenBefore = true, traderShownAfter = false, helperAtTagScale = true;
    kel::Vector3f places[5]{};
    bool placesTaken = false, placesKept = true;
    const int standing[5] = {0, 1, 2, 3, 5};
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int frame) {
        if (frame == 0)
            Spy(scene, "sfx_plate_desant", landing);
        kel::MOModel* stage = scene.stageModels[0];
        kel::MOModel** a = scene.hub->actors;
        kel::MOModel* helper = scene.hub->props[1];
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(helper, nullptr);
        for (int i = 0; i < 5 && scene.stageIndex > 0; ++i) {
            const kel::Vector3f p = Translation(a[standing[i]]->transform);
            if (!placesTaken) {
                places[i] = p;
            } else {
                placesKept = placesKept && p.x == places[i].x && p.y == places[i].y && p.z == places[i].z;
            }
        }
        placesTaken = placesTaken || scene.stageIndex > 0;
        // The runner of this frame saw the stage model as the previous frame left it.
        const float t = previousTime;
        if (scene.stageIndex == 1 && previousPlaying) {
            if (t > 6.3f && t < 6.4f) {
                ++windowFrames;
                if (landing.plays > 0 && landing.volume == 1.0f)
                    ++landingHeard;
            }
            if (t > 0.0f && t < 6.25f) {
                traderHiddenBefore = traderHiddenBefore && a[7]->scale.x < 0.2f;
            }
            if (t > 6.5f)
                traderShownAfter = traderShownAfter || a[7]->scale.x >= 0.2f;
            helperAtTagScale = helperAtTagScale && helper->scale.x == previousHelperScale;
            ++helperFrames;
        }
        const kel::MOTag* helperTag = stage->GetTag("tag_npc_helper_1");
        ASSERT_NE(helperTag, nullptr);
        previousHelperScale = helperTag->scale.x;
        previousTime = Time(stage);
        previousPlaying = stage->playing;
        landing.plays = 0;
    };
    const Result r = harness.run(options);
    EXPECT_TRUE(r.ended());
    EXPECT_GE(windowFrames, 1) << "at least one frame inside (6.3, 6.4)";
    EXPECT_EQ(landingHeard, windowFrames);
    EXPECT_TRUE(traderHiddenBefore);
    EXPECT_TRUE(traderShownAfter);
    EXPECT_GT(helperFrames, 30);
    EXPECT_TRUE(helperAtTagScale);
    EXPECT_TRUE(placesKept) << "only their heading changes";
    EXPECT_EQ(r.lines, ExpectedLines(24)) << Describe(r.lines);
    EXPECT_TRUE(r.problems.empty()) << Problems(r);
}

struct Shot {
    int32_t id;
    int32_t stageIndex;
    int32_t stageModel;
    float time;
    const char* name;
};

void PrintTo(const Shot& shot, std::ostream* out)
{
    *out << shot.name;
}

class CutscenesLastPictureTest : public testing::TestWithParam<Shot> {};

// One exact picture of each cutscene at a fixed stage time: the figures on the ground before their camera.
TEST_P(CutscenesLastPictureTest, AtAFixedStageTime)
{
    const Shot shot = GetParam();
    CutsceneHarness harness;
    ASSERT_TRUE(harness.start());
    renderer_test::Image picture;
    ASSERT_TRUE(cutscene_checks::PictureAtStageTime(harness, shot.id, shot.stageIndex, shot.stageModel, shot.time,
                                                    false, picture));
    renderer_test::ExpectMatchesReference(std::string("../../../vdr/story/reference/") + shot.name, picture);
}

INSTANTIATE_TEST_SUITE_P(Cutscenes, CutscenesLastPictureTest,
                         testing::Values(Shot{20, 1, 0, 4.5f, "cutscene_11_arrival"},
                                         Shot{21, 1, 0, 2.0f, "cutscene_12_broken_ufo"},
                                         Shot{22, 1, 0, 3.0f, "cutscene_13_helper"},
                                         Shot{23, 2, 2, 2.5f, "cutscene_14_swoon"},
                                         Shot{24, 1, 0, 11.0f, "cutscene_15_drop"}),
                         [](const testing::TestParamInfo<Shot>& info) { return std::string(info.param.name); });

// Through the screen manager: the last chapter's levels open on their cutscenes (79 on cutscene 11, 80 on 12, 87
// on 13, 88 on 14, 89 on 15), and the end of cutscene 15 (a skip here) starts level 89 itself.
TEST(CutscenesLastFlowTest, TheLastLevelsOpenOnTheirCutscenesAndCutscene15LeadsIntoLevel89)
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
    } rows[] = {{79, 20}, {80, 21}, {87, 22}, {88, 23}, {89, 24}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        vdr::LevelRecord* record = profile.getLevelByIndex(static_cast<uint32_t>(row.level));
        ASSERT_NE(record, nullptr);
        record->flags |= vdr::LevelRecord::FLAG_OPEN;
        profile.currentLevel = row.level;
        // As the level requests do it: with its opening cutscene.
        driver.screens()->OpenCurrentLevel(false);
        ASSERT_TRUE(StepUntil(driver, [&] { return Brief(driver) && Brief(driver)->sceneId == row.id; }, 300));
    }
    ASSERT_NO_FATAL_FAILURE(cutscene_checks::EnterLoadedScene(driver));
    vdr::BriefMenu* menu = Brief(driver)->briefMenu.get();
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(cutscene_checks::SkipIntoLevel(driver, *menu));
    EXPECT_EQ(profile.currentLevel, 89);
}

} // namespace
