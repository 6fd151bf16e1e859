// The story hub's frame on store content: the frame step, the trees at their tags, hidden actors, walking givers.
#include "../ui/PresenterFixture.h"

#include "core/FeatureConfig.h"
#include "core/Timer.h"
#include "play/SceneMessage.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/EnvTreeTag.h"
#include "story/HubLocations.h"
#include "story/SceneGameBrief.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Takes the scene's messages and does nothing with them, so a scene can run without the rest of
// the game. Its state is always 0.
class QuietOwner : public vdr::ISceneMessage {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 0; }
};

// Runs a real hub scene against the shared profile and feature settings, which it saves or reloads
// around each test. Tests call make() to load a hub for some progress, play() to put an actor on a
// clip, and frame() to move time on.
class HubUpdateTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        level_test::AttachLoopback(loop, sound);
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        // The swap takes the real records out and leaves the profile empty, so make() can clear
        // and fill it without destroying them.
        savedLevels.swap(profile.levels);
        savedCached = profile.cached;
    }
    void TearDown() override
    {
        // The scene goes first, before the profile, settings and sound it ran with are put back or
        // detached.
        scene.reset();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        // Swapping back hands the test's own records to savedLevels, which frees them with the
        // fixture. The saved cached pointer then goes with the records it was saved with.
        profile.levels.swap(savedLevels);
        profile.cached = savedCached;
        // Reloads the settings, since trees() may have replaced them.
        kel::FeatureConfig::instance().load();
        level_test::DetachLoopback(sound);
        PresenterFixture::TearDown();
    }
    // With one open level of the lid, so the givers of that progress stand in the hub.
    void make(int32_t id, uint32_t lid = 0)
    {
        // Ends the old scene before its level records are cleared, because a test may call make()
        // more than once.
        scene.reset();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.levels.clear();
        // Clearing the map destroys its records, so a cached pointer to one of them must not stay.
        profile.cached = nullptr;
        // With lid 0 the profile stays empty, which means no open level.
        if (lid) {
            auto record = std::make_unique<vdr::LevelRecord>();
            record->lid = lid;
            record->index = 1;
            record->name = "level_under_test";
            record->flags = vdr::LevelRecord::FLAG_OPEN;
            // std::move is only a cast here. The name is read for the key before the assignment
            // empties the pointer.
            profile.levels[record->name] = std::move(record);
        }
        scene = std::make_unique<vdr::SceneGameBrief>(&owner, id);
        scene->load();
        // Replaces whatever status the load left, so that the frames run in play.
        scene->statusStack = {vdr::GAME_STATUS_PLAY};
    }
    // One frame as the device runs it: the clocks move by ms, the scene's process step, then its update.
    void frame(uint32_t ms = 16)
    {
        // The clocks must move first, as the scene takes its step from them. process() comes
        // before update(), so things are placed before clips advance.
        tick(ms);
        scene->process();
        scene->update(1, true);
    }
    static void trees(bool on)
    {
        // The first column switches the feature: X turns it on and a dash turns it off.
        kel::FeatureConfig::instance().parse(on ? "metha,Feature type\nX,SCENE_BRIEF_TREE\n"
                                                : "metha,Feature type\n-,SCENE_BRIEF_TREE\n");
    }
    static void play(kel::MOModel* model, const char* clip)
    {
        model->SetAnimation(clip);
        model->playing = true;
        // Looping matters: process() starts a new clip on a giver that has stopped, which would
        // replace the one under test.
        model->looping = 1;
    }

    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    QuietOwner owner;
    std::unique_ptr<vdr::SceneGameBrief> scene;
    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    vdr::LevelRecord* savedCached = nullptr;
};

TEST_F(HubUpdateTest, TheFrameStepIsTheGameClocksCappedAtAFiftiethAndStandsWithIt)
{
    make(vdr::BRIEF_TOWN_HUB);
    kel::MOModel* tree = scene->envTrees[0];
    ASSERT_NE(tree, nullptr);
    struct Row {
        uint32_t ms;
        bool running;
        float seconds;
    };
    // A 16 ms frame gives 0.016 s, and 200 ms is cut to 0.05. With the game clock stopped, 40 ms
    // gives 0, though the other clocks still move.
    const Row rows[] = {{16, true, 0.016f}, {200, true, 0.05f}, {40, false, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        kel::Timer& timer = kel::Timer::instance();
        if (!row.running)
            timer.stop(kel::Timer::CLOCK_GAME);
        // Read anew for each row, so only this frame's movement is measured. For 16 ms the tree
        // should gain 0.016 / 1.5, about 0.0107 s.
        const float before = tree->animationClock;
        frame(row.ms);
        EXPECT_FLOAT_EQ(scene->frameSeconds, row.seconds);
        // Everything moves by the step only: the trees at two thirds of it.
        EXPECT_NEAR(tree->animationClock - before, row.seconds / 1.5f, 1e-5f);
        // Started again after each row, so a stopped clock doesn't carry over into later tests.
        timer.start(kel::Timer::CLOCK_GAME);
    }
}

TEST_F(HubUpdateTest, EnvTreeTagsNameTheirTreeAndSeasonWithinTheName)
{
    // Numbers in names count from 1 and trees from 0, so 2 gives tree 1, while 0 also gives tree
    // 0. Values past 4, below 0 or too large for an integer give -1. Without a season word the
    // result is tree 0 in season 0, even for "tag_env_tree_2".
    struct Row {
        const char* name;
        // Length 21 cuts "tag_env_tree_winter_29" after the 2, giving tree 1. Reading on to the 9
        // would give 29 and so -1, which shows that the parser must not rely on a terminating
        // null.
        size_t length; // 0: the whole name
        int32_t tree, season;
    };
    const Row rows[] = {
        {"tag_env_tree_autumn_2", 0, 1, 1},  {"tag_env_tree_winter_0", 0, 0, 2}, {"tag_env_tree_winter_4", 0, 3, 2},
        {"tag_env_tree_autumn_5", 0, -1, 1}, {"tag_env_tree_autumn_-1", 0, -1, 1}, {"tag_env_tree_2", 0, 0, 0},
        {"tag_env_tree_summer_3", 0, 2, 0},  {"tag_env_tree_", 0, 0, 0},           {"tag_env_tree_winter_29", 21, 1, 2},
        {"tag_env_tree_autumn_99999999999999999999", 0, -1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const vdr::EnvTreeTag at = vdr::ParseEnvTreeTag(row.name, row.length ? row.length : std::strlen(row.name));
        EXPECT_EQ(at.tree, row.tree);
        EXPECT_EQ(at.season, row.season);
    }
}

TEST_F(HubUpdateTest, TreesStandAtTheirTagsInTheTagsSeasonOnlyWithTheTreeFeatureYetAlwaysMove)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "trees on" : "trees off");
        // Set before make(), so that the new scene is loaded with the feature already in its final
        // state.
        trees(on);
        make(vdr::BRIEF_GRAND_FARM_HUB);
        ASSERT_FALSE(scene->hub->envTreeTags.empty());
        kel::MOModel* tree = scene->envTrees[0];
        ASSERT_NE(tree, nullptr);
        // The hub's season at load.
        EXPECT_EQ(tree->GetWrappedMeshAt(0)->material,
                  kel::ContentManager::instance().LoadMaterial("store/models/materials/env_tree_autumn.mom"));
        const float before = tree->animationClock;
        frame();
        EXPECT_GT(tree->animationClock, before);
        kel::MOTag* first = scene->hub->envTreeTags[0];
        // The comparison below uses envTrees[0], so it means something only if the first tag names
        // tree 0.
        ASSERT_EQ(vdr::ParseEnvTreeTag(first->name.data(), first->name.size()).tree, 0) << first->name;
        const kel::Matrix4f at = first->GetMatrix();
        // Without the feature at least one of x and y must differ from the tag's; with it both
        // must match exactly.
        EXPECT_EQ(tree->transform.m[12] == at.m[12] && tree->transform.m[13] == at.m[13], on);
        if (on) {
            // Index 1 is the season number that the tag parser gives for autumn.
            EXPECT_EQ(tree->GetWrappedMeshAt(0)->material, scene->treeMaterials[1]) << "the tag's autumn material";
        }
    }
}

TEST_F(HubUpdateTest, AnActorShrunkBelowAFifthIsNeitherAdvancedNorDrawn)
{
    // Level 95 is past the last threshold of this hub, so all four givers are present and slot 1
    // holds the grandmother.
    make(vdr::BRIEF_GRAND_FARM_HUB, 95);
    kel::MOModel* grandma = scene->hub->actors[1];
    ASSERT_NE(grandma, nullptr);
    play(grandma, "idle");
    // Tries both sides of the limit: 0.19 hides her and exactly 0.2 doesn't. Only the x scale
    // changes, so that alone must be enough to hide her. A clock that stands still shows that she
    // was skipped.
    for (const float scale : {0.19f, 0.2f}) {
        SCOPED_TRACE(scale);
        grandma->scale = {scale, 1.0f, 1.0f};
        const float before = grandma->animationClock;
        frame();
        EXPECT_EQ(grandma->animationClock != before, scale >= 0.2f);
    }
}

TEST_F(HubUpdateTest, GiversMoveAlongTheirPathsOnlyWhileTheyWalk)
{
    make(vdr::BRIEF_GRAND_FARM_HUB, 95);
    kel::MOModel* granddad = scene->hub->actors[0];
    // Each slot has its own path model. Its animation moves a tag, and the giver is placed on that
    // tag, so the path's clock tells how far he has gone.
    kel::MOModel* path = scene->hub->pathModels[0];
    ASSERT_TRUE(granddad && path);
    // Runs one frame before anything is measured, so the giver has already been placed on his
    // path.
    frame();
    play(granddad, "idle");
    const float still = path->animationClock;
    frame();
    EXPECT_FLOAT_EQ(path->animationClock, still) << "an idle giver keeps its place";
    EXPECT_FALSE(scene->sounds["sfx_walk_earth_q_1"]->IsPlaying());
    kel::MOTag* tag = path->GetTag("tag_npc_1");
    ASSERT_NE(tag, nullptr);
    EXPECT_FLOAT_EQ(granddad->transform.m[12], tag->GetMatrix().m[12]);

    play(granddad, "walk");
    frame();
    // While he walks the path runs at 1.2 times the step: 0.016 * 1.2 gives 0.0192 s for this
    // frame.
    EXPECT_NEAR(path->animationClock - still, 0.016f * 1.2f, 1e-5f);
    EXPECT_TRUE(scene->sounds["sfx_walk_earth_q_1"]->IsPlaying()) << "slot 0's footsteps";
    EXPECT_NEAR(scene->sounds["sfx_walk_earth_q_1"]->GetVolume(), 0.1f, 1e-6f);
    // The tag is read again because the path has moved since the idle check, and the giver must
    // have moved with it.
    EXPECT_FLOAT_EQ(granddad->transform.m[12], path->GetTag("tag_npc_1")->GetMatrix().m[12]);
}

TEST_F(HubUpdateTest, OnTheGrandFarmSlotTwoRunsAtSevenTenthsAndTheShovelFollowsSlotThree)
{
    make(vdr::BRIEF_GRAND_FARM_HUB, 95);
    kel::MOModel* alien = scene->hub->actors[2];
    kel::MOModel* trader = scene->hub->actors[3];
    // Slot 2 appears from level 81 and slot 3 from 90, so 95 supplies both. The pointers are
    // checked before use.
    ASSERT_TRUE(alien && trader && scene->hub->pathModels[2] && scene->hub->pathModels[3]);
    ASSERT_NE(scene->hub->shovelModel, nullptr);
    frame();
    play(alien, "idle");
    const float before = alien->animationClock;
    frame();
    // The alien's clip gains 0.016 * 0.7, or 0.0112 s, in a 16 ms frame.
    EXPECT_NEAR(alien->animationClock - before, 0.016f * 0.7f, 1e-5f);
    kel::MOTag* shovelTag = trader->GetTag("tag_shovel");
    ASSERT_NE(shovelTag, nullptr);
    kel::Matrix4f expected;
    // The process step placed it before the update moved the trader's clip on.
    scene->process();
    // The tag's matrix is relative to the trader, so multiplying it by his transform gives the
    // shovel's place in the world. All sixteen elements are compared, which covers its rotation as
    // well as its position.
    kel::MatrixMultiply4x4(expected, shovelTag->GetMatrix(), trader->transform);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(scene->hub->shovelModel->transform.m[i], expected.m[i], 1e-3f) << i;
    }
}

TEST_F(HubUpdateTest, AGiverThatStoppedStartsWalkOrIdle)
{
    make(vdr::BRIEF_GRAND_FARM_HUB, 95);
    kel::MOModel* grandma = scene->hub->actors[1];
    ASSERT_NE(grandma, nullptr);
    std::map<std::string, int> started;
    for (int i = 0; i < 40; ++i) {
        // Marks the clip as ended. Only process() runs after it, so the new clip must be chosen
        // there and not in update().
        grandma->playing = false;
        scene->process();
        ASSERT_TRUE(grandma->playing);
        // Counts starts by clip name. The "-" stands for no clip at all and would show up as an
        // extra entry.
        ++started[grandma->currentAnimation ? grandma->currentAnimation->name : "-"];
    }
    // Exactly two names means that both clips came up and nothing else did. At four in five, about
    // 32 of the 40 starts should be walks. The size is checked before the lookups below, which
    // would add a missing name to the map.
    EXPECT_EQ(started.size(), 2u);
    // Four numbers of five walk.
    EXPECT_GT(started["walk"], started["idle"]);
}

} // namespace
