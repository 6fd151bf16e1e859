// The store holds every location, walker, path, tree, bird, insect, weather model and sky cube a level loads, readable by the engine.
#include "../../kel/graphics/DrawingSupport.h"
#include "ContentFixture.h"
#include "core/Utils.h"
#include "graphics/Texture.h"
#include "resource/ContentManager.h"
#include "resource/ImageLoaders.h"
#include "resource/MOAnimation.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using kel::ContentManager;
using kel::MOAnimation;
using kel::MOModel;

// The order matters: the location test's season table is indexed in step with this one, so "town"
// pairs with "winter" and "player_farm" with no season. The names are also spliced into file
// names, as in "game_town.mob" and "anim_grass_town.mob".
const char* const kLocations[4] = {"town", "grand_farm", "player_farm", "village"};

// The helpers build on each other: a test loads a model and a clip through ExpectModel and
// ExpectClip, asserts that the pointers are set, then hands both to ExpectTagsMove. The two
// loaders report a failed load without stopping the test and still return the null pointer, so a
// caller must check before dereferencing.
class LevelContentTest : public ContentFixture {
protected:
    LevelContentTest() : ContentFixture("level_content_test") {}

    // A mesh without a material name draws untextured; any named one must exist and decode.
    void ExpectMaterial(const std::string& name)
    {
        // The base class name is required here: this one-argument function hides the inherited
        // two-argument one, so an unqualified call would not compile.
        if (!name.empty())
            ContentFixture::ExpectMaterial(name, "material");
    }

    MOModel* ExpectModel(const std::string& name)
    {
        MOModel* model = cm.LoadModel(name);
        EXPECT_NE(model, nullptr) << name;
        if (model) {
            // Without this a model with no meshes would pass, because the material loop below
            // would have nothing to check.
            EXPECT_GT(model->meshCount, 0) << name;
            for (int32_t i = 0; i < model->meshCount; ++i)
                ExpectMaterial(model->GetWrappedMeshAt(i)->materialName);
        }
        return model;
    }

    // The named animation (a bare name is found by its prefix) holds the clip and lasts at least minSeconds.
    MOAnimation* ExpectClip(const std::string& file, const std::string& clip, double minSeconds = 0.1)
    {
        MOAnimation* animation = cm.LoadAnimation(file);
        EXPECT_NE(animation, nullptr) << file;
        if (animation) {
            // The name stored inside the file is compared, not the file name:
            // "npc_cook_scarf.mobsa" must hold a clip called "scarf". Playback asks for clips by
            // that inner name.
            EXPECT_EQ(animation->GetName(), clip) << file;
            EXPECT_GT(animation->frameRate, 0) << file;
            // A frame rate of zero or less counts as 0 seconds, which fails the minimum instead of
            // dividing by zero. The cast keeps fractions: 20 frames at a rate of 30 last about
            // 0.67 seconds, not 0.
            const double seconds = animation->frameRate > 0 ? double(animation->frameCount) / animation->frameRate : 0;
            EXPECT_GE(seconds, minSeconds) << file;
        }
        return animation;
    }

    // A bare name must resolve to this exact file, not to a longer name sharing its prefix.
    void ExpectResolves(const std::string& bare, const std::string& exact)
    {
        std::unique_ptr<kel::ResourceData> file(cm.FindResource(bare));
        // A fatal assertion leaves only this helper, so the calling test carries on with its next
        // step.
        ASSERT_TRUE(file->IsOpen()) << bare;
        EXPECT_EQ(std::string(file->GetName()), exact) << bare;
    }

    // An instance playing "process" moves each named tag within the given seconds.
    void ExpectTagsMove(MOModel& model, MOAnimation* clip, const std::vector<std::string>& tags, double seconds)
    {
        // The clip is attached to a separate instance, freed when the helper returns, so playback
        // here is not run on the loaded model itself.
        std::unique_ptr<MOModel> instance(model.CreateInstance());
        ASSERT_TRUE(instance->AddAnimation(clip));
        instance->PlayAnimation("process");
        // The baseline is read after a zero-length update with the clip already playing, so two
        // moments of playback are compared rather than playback against a position from before it.
        instance->Update(0.0);
        std::vector<kel::Vector3f> before;
        for (const std::string& tag : tags) {
            // Checking each tag here is what lets the second loop dereference the same tags
            // without a test. Positions are copied into the list, so the later update cannot
            // change the baseline.
            ASSERT_NE(instance->GetTag(tag), nullptr) << tag;
            before.push_back(instance->GetTag(tag)->position);
        }
        instance->Update(seconds);
        for (size_t i = 0; i < tags.size(); ++i) {
            const kel::Vector3f after = instance->GetTag(tags[i])->position;
            // The movement is the sum of the three axis differences: (0.5, 0.4, 0.3) gives 1.2 and
            // passes though no single axis reaches 1. A tag that is back at its starting place at
            // the sampled moment counts as unmoved, so the time passed in must not land there.
            EXPECT_GT(std::abs(after.x - before[i].x) + std::abs(after.y - before[i].y) +
                          std::abs(after.z - before[i].z),
                      1.0f)
                << tags[i];
        }
    }
};

TEST_F(LevelContentTest, LocationsCarryEveryPlaceTagAndTreeTagsNamingTheirTreesAndSeason)
{
    // Filled in tree order, so index 0 holds the first mesh name of tree 1. The tag check below
    // relies on this when it compares against n - 1.
    std::vector<std::string> treeMeshes;
    for (int i = 1; i <= 4; ++i) {
        MOModel* tree = ExpectModel("store/models/env_tree_" + std::to_string(i) + ".mob");
        ASSERT_NE(tree, nullptr);
        treeMeshes.push_back(tree->GetWrappedMeshAt(0)->mesh->GetName());
    }
    // One entry per location in the order of kLocations. The empty entry requires that the tree
    // tags name neither winter nor autumn.
    const char* const seasons[4] = {"winter", "autumn", "", "autumn"};
    for (int l = 0; l < 4; ++l) {
        const std::string name = std::string("store/models/game_") + kLocations[l] + ".mob";
        MOModel* model = ExpectModel(name);
        ASSERT_NE(model, nullptr) << name;
        std::vector<std::string> places = {"tag_well", "tag_storage", "tag_car", "tag_plane", "tag_vane"};
        for (int p = 1; p <= 9; ++p)
            places.push_back("tag_buildings_" + std::to_string(p));
        for (const std::string& tag : places)
            EXPECT_NE(model->GetTag(tag), nullptr) << name << " " << tag;
        EXPECT_FALSE(model->GetTagsByPrefix("tag_planet_tree_").empty()) << name;

        const std::vector<kel::MOTag*> trees = model->GetTagsByPrefix("tag_env_tree_");
        // The minimum also keeps the loop below from passing with no tags to look at.
        EXPECT_GE(trees.size(), 3u) << name;
        for (const kel::MOTag* tag : trees) {
            // Read as the level reads it: underscores to spaces, then a word and a number.
            std::string spaced = tag->name;
            for (char& c : spaced)
                if (c == '_')
                    c = ' ';
            char word[64] = {};
            int n = 0;
            // The width 63 leaves room for the terminator in the 64-byte buffer. The word ends at
            // the first space, so a tag such as "tag_env_tree_oak_3_winter" gives "oak" and 3 and
            // the rest is ignored, while a season placed before the number would make the scan
            // return 1 and fail.
            ASSERT_EQ(std::sscanf(spaced.c_str(), "tag env tree %63s %d", word, &n), 2) << tag->name;
            ASSERT_GE(n, 1) << tag->name;
            ASSERT_LE(n, 4) << tag->name;
            // The first tree whose first mesh holds the word is the tree the number names.
            int first = -1;
            for (int t = 0; t < 4 && first < 0; ++t)
                if (treeMeshes[t].find(word) != std::string::npos)
                    first = t;
            // When no mesh name holds the word, first stays -1. That can never equal n - 1, which
            // is at least 0 after the range checks, so an unknown word fails here too.
            EXPECT_EQ(first, n - 1) << tag->name;
            // Winter takes precedence: a tag naming both seasons is treated as a winter tag.
            const bool winter = tag->name.find("winter") != std::string::npos;
            const bool autumn = !winter && tag->name.find("autumn") != std::string::npos;
            const std::string season = winter ? "winter" : autumn ? "autumn" : "";
            EXPECT_EQ(season, seasons[l]) << tag->name;
        }
    }
}

TEST_F(LevelContentTest, TreesSwayCarryTwelveFruitPlacesAndHaveTheirSeasonMaterials)
{
    for (const char* kind : {"env_tree", "planet_tree"}) {
        // The models name only the plain material, so loading them never reaches the autumn and
        // winter variants. They are checked here by name, as in "env_tree_autumn.mom".
        for (const char* season : {"", "_autumn", "_winter"})
            ExpectMaterial(std::string(kind) + season + ".mom");
        for (int i = 1; i <= 4; ++i) {
            const std::string base = std::string(kind) + "_" + std::to_string(i);
            MOModel* model = ExpectModel("store/models/" + base + ".mob");
            ASSERT_NE(model, nullptr) << base;
            EXPECT_EQ(model->GetWrappedMeshAt(0)->materialName, std::string(kind) + ".mom") << base;
            for (int f = 1; f <= 12; ++f)
                EXPECT_NE(model->GetTag("tag_fruit_" + std::to_string(f)), nullptr) << base << " " << f;
            MOAnimation* clip = ExpectClip("store/models/animation/" + base + ".mobva", "process");
            ASSERT_NE(clip, nullptr);
            // The first fruit place stands in for the whole tree: the sway is sampled on it alone,
            // 0.8 seconds into the clip.
            ExpectTagsMove(*model, clip, {"tag_fruit_1"}, 0.8);
        }
    }
}

TEST_F(LevelContentTest, WalkerPathsRunLongerThanThirteenSecondsMovingBothWalkers)
{
    for (const char* location : kLocations) {
        const std::string base = std::string("game_") + location + "_anim_npc";
        ExpectResolves("store/models/" + base, "store/models/" + base + ".mob");
        MOModel* path = ExpectModel("store/models/" + base);
        ASSERT_NE(path, nullptr) << base;
        // ExpectClip accepts a length equal to its minimum, so 13.01 is passed to reject a path of
        // exactly 13 seconds.
        MOAnimation* clip = ExpectClip("store/models/animation/" + base, "process", 13.01);
        ASSERT_NE(clip, nullptr);
        ExpectTagsMove(*path, clip, {"tag_npc_1", "tag_npc_2"}, 5.0);
    }
}

TEST_F(LevelContentTest, EveryWalkerHasItsSkeletalClips)
{
    struct WalkerRow {
        const char* model;
        std::vector<const char*> clips;
    };
    // Each clip word serves twice: it completes the file name, as in "npc_cook_scarf.mobsa", and
    // it is the name the clip must carry inside. Every row needs "walk", which is played at the
    // end.
    const WalkerRow rows[] = {
        {"npc_helper_2", {"idle", "walk", "happy"}},
        {"npc_grandma", {"idle", "walk", "glasses", "talk_1"}},
        {"npc_grandpa", {"idle", "walk", "scratch", "talk_2"}},
        {"npc_trader", {"idle", "walk", "pocket", "gape"}},
        {"npc_cook", {"idle", "walk", "scarf", "stomp"}},
        {"npc_mayor", {"idle", "walk", "look"}},
        {"npc_confect", {"idle", "walk", "talk_1", "stomp"}},
        {"npc_elder", {"idle", "walk", "smoke", "pipe"}},
        {"npc_alien", {"idle", "walk", "fly", "tilt"}},
    };
    for (const WalkerRow& row : rows) {
        MOModel* model = ExpectModel(std::string("store/models/") + row.model + ".mob");
        ASSERT_NE(model, nullptr) << row.model;
        EXPECT_NE(model->skeleton, nullptr) << row.model;
        std::unique_ptr<MOModel> instance(model->CreateInstance());
        for (const char* clip : row.clips) {
            const std::string file = std::string("store/models/animation/") + row.model + "_" + clip + ".mobsa";
            MOAnimation* animation = ExpectClip(file, clip, 0.5);
            ASSERT_NE(animation, nullptr) << file;
            EXPECT_TRUE(instance->AddAnimation(animation)) << file;
            EXPECT_TRUE(instance->HasAnimation(clip)) << file;
        }
        // All the walker's clips are attached by now. No expectation follows, so this step only
        // runs an update of the walk clip.
        instance->PlayAnimation("walk");
        instance->Update(0.3);
    }
}

TEST_F(LevelContentTest, DecorationsPlayProcessAndPathsCarryTheirTags)
{
    struct Row {
        std::string model;                  // bare name under store/models
        std::string animation;              // bare name under store/models/animation
        std::vector<std::string> movingTags; // tags the clip carries along
    };
    // A name with an extension is loaded as written; a bare one must first resolve to its own
    // ".mob" or ".mobva" file. An empty tag list selects the plain playback check instead of the
    // movement check.
    std::vector<Row> rows = {
        {"effect_npc_click.mob", "effect_npc_click.mobva", {}},
        {"game_village_eagle", "game_village_eagle", {}},
        {"game_village_eagle_path", "game_village_eagle_path", {"tag_eagle"}},
        {"game_village_vulture", "game_village_vulture", {}},
        {"game_village_vulture_path", "game_village_vulture_path", {"tag_vulture_bird_2"}},
        {"game_village_sand", "game_village_sand", {}},
        {"bug_1", "bug_1", {}},
        {"bug_2", "bug_2", {}},
        {"bug_3", "bug_3", {}},
        {"bugs_path_game_village", "bugs_path_game_village", {"tag_bug_1", "tag_bug_2", "tag_bug_3"}},
        {"anim_clouds_1.mob", "anim_clouds_1", {}},
        {"anim_clouds_2.mob", "anim_clouds_2", {}},
        {"godrays.mob", "godrays", {}},
        {"leaf_fall.mob", "leaf_fall", {}},
        {"leaf_fall_back.mob", "leaf_fall_back", {}},
        {"leaf_fall_player_farm.mob", "leaf_fall_player_farm", {}},
        {"rainbow.mob", "rainbow", {}},
        {"tornado.mob", "tornado", {}},
        {"tornado_path.mob", "tornado_path", {"tag_tornado"}},
        {"game_town_blizzard.mob", "game_town_blizzard", {}},
        {"game_town_lamp_glow.mob", "game_town_lamp_glow", {}},
    };
    for (const char* location : kLocations)
        rows.push_back({std::string("anim_grass_") + location + ".mob", std::string("anim_grass_") + location, {}});
    for (const Row& row : rows) {
        const std::string modelName = "store/models/" + row.model;
        const std::string clipName = "store/models/animation/" + row.animation;
        // Bare names must find their own file, not a longer one sharing the prefix ("tornado" and "tornado_path").
        if (row.model.find('.') == std::string::npos)
            ExpectResolves(modelName, modelName + ".mob");
        if (row.animation.find('.') == std::string::npos)
            ExpectResolves(clipName, clipName + ".mobva");
        MOModel* model = ExpectModel(modelName);
        MOAnimation* clip = ExpectClip(clipName, "process");
        // A row that fails to load has already been reported, so it is skipped and the remaining
        // rows still run.
        if (!model || !clip)
            continue;
        if (row.movingTags.empty()) {
            std::unique_ptr<MOModel> instance(model->CreateInstance());
            ASSERT_TRUE(instance->AddAnimation(clip)) << row.model;
            // ExpectClip admits clips from 0.1 seconds, so the 0.5 second step below can run past
            // the end of one. Looping is switched on before playback starts for that reason.
            instance->looping = 1;
            instance->PlayAnimation("process");
            instance->Update(0.5);
            EXPECT_TRUE(instance->HasAnimation("process")) << row.model;
        } else {
            ExpectTagsMove(*model, clip, row.movingTags, 3.0);
        }
    }
}

// Cube maps are loaded with a drawing surface and an installed renderer, which is why this fixture
// does not share the one above. Setup goes from drawing to folder to resource group, and teardown
// undoes them in reverse.
class SkyCubeTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // A fatal assertion inside a called function returns only from that function, so setup has
        // to look for it and stop by itself.
        if (HasFatalFailure())
            return;
        start(64, 64);
        if (HasFatalFailure())
            return;
        installRenderer();
        // Saved before the folder changes. A non-empty value also tells TearDown that setup got
        // this far.
        previous = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        kel::ChangeFolder(game ? game : "../game");
        cm.PushResourceGroup("SkyCubeTest");
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp. If setup stopped early,
        // no group was pushed and no folder changed, so neither may be undone.
        if (!previous.empty()) {
            cm.PopResourceGroup();
            kel::ChangeFolder(previous.c_str());
        }
        DrawingFixture::TearDown();
    }

    // This is the shared instance, so a group left pushed would outlive the test.
    ContentManager& cm = ContentManager::instance();
    std::string previous;
};

TEST_F(SkyCubeTest, EveryLocationSkyIsACubeMap)
{
    // The names are spelled out because they do not all follow kLocations: there is a
    // "skybox_city" but no "skybox_town".
    for (const char* sky : {"skybox_city", "skybox_grand_farm", "skybox_player_farm", "skybox_village"}) {
        const std::string name = std::string("store/textures/skybox/") + sky + ".dds";
        kel::Texture* texture = cm.LoadTextureCubemap(name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(texture->type, static_cast<uint32_t>(kel::TEXTURE_CUBE)) << name;
        EXPECT_EQ(texture->width, 32u) << name;
        EXPECT_EQ(texture->height, 32u) << name;
    }
}

} // namespace
