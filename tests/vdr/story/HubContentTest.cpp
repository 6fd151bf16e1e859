// The store holds what the story hubs and the planet load: every name found as its own file, the people on one skeleton with their clips and tags, the locations with their tags, paths, props and cars, the planet's animals, UFO and paths.
#include "../world/AnimatedContentFixture.h"

#include "resource/MOMesh.h"
#include "resource/Skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using kel::MOAnimation;
using kel::MOModel;

// Each test here asks the fixture's content manager for real store files and checks what the
// loaded objects hold, without opening a scene. The two helpers below serve several tests: one
// measures a body, the other proves that a clip drives a model's tags rather than merely loading.
class HubContentTest : public AnimatedContentFixture {
protected:
    HubContentTest() : AnimatedContentFixture("hub_content_test") {}

    // The lowest and highest z of the model's vertices in its bind pose.
    static std::pair<float, float> Height(const MOModel& model)
    {
        // The start values lie far outside any figure, so the first vertex replaces both. A model
        // without vertices comes back as 1e9 and -1e9, which fails the caller's check that the
        // feet stand near zero.
        float low = 1e9f, high = -1e9f;
        // All meshes are walked, so a body split over several meshes is measured whole. The
        // locations test, by contrast, measures mesh 0 alone.
        for (int32_t i = 0; i < model.meshCount; ++i)
            for (const kel::MOVertex& v : model.GetWrappedMeshAt(i)->mesh->vertices) {
                low = std::min(low, v.position.z);
                high = std::max(high, v.position.z);
            }
        return {low, high};
    }

    // An instance playing "process" moves each named tag by more than a unit within the given seconds.
    void ExpectTagsMove(MOModel& model, MOAnimation* clip, const std::vector<std::string>& tags, double seconds)
    {
        // Callers pass the result of ExpectClip straight in, so a clip that failed to load is
        // stopped here. The assertion leaves only this helper; the calling test goes on with its
        // next check.
        ASSERT_NE(clip, nullptr);
        // The clip plays on an instance, and all tag positions below are read from that instance,
        // not from the model handed in.
        std::unique_ptr<MOModel> instance = Instance(model, {clip});
        instance->PlayAnimation("process");
        // A step of zero seconds comes before the first reading, so both readings are taken with
        // the clip playing. Without it, a jump from the resting place to the clip's first frame
        // could pass for movement.
        instance->Update(0.0);
        // Positions are kept by value, since the instance's tags change as it runs. Entry i
        // belongs to tags[i], and the second loop relies on that order.
        std::vector<kel::Vector3f> before;
        for (const std::string& tag : tags) {
            ASSERT_NE(instance->GetTag(tag), nullptr) << tag;
            before.push_back(instance->GetTag(tag)->position);
        }
        // Only the start and the end are compared. A looping clip whose lap equals the given
        // seconds would end where it began and look still, so the time has to differ from a whole
        // lap.
        Run(*instance, seconds);
        for (size_t i = 0; i < tags.size(); ++i) {
            const kel::Vector3f after = instance->GetTag(tags[i])->position;
            // The distance is the sum of the three axis differences, not the straight line. A move
            // of 0.4, 0.4 and 0.3 gives 1.1 and passes, though its straight length is about 0.64.
            EXPECT_GT(std::abs(after.x - before[i].x) + std::abs(after.y - before[i].y) +
                          std::abs(after.z - before[i].z),
                      1.0f)
                << tags[i];
        }
    }
};

// Every name the hubs, the avatar and the common load ask for without an extension, and the file it must find:
// the prefix search would otherwise take a longer sibling ("tornado_path" for a missing "animation/tornado").
const char* const kBareNames[][2] = {
    {"store/models/qs_town_anim_npc", ".mob"},
    {"store/models/qs_grand_farm_anim_npc", ".mob"},
    {"store/models/qs_player_farm_anim_npc", ".mob"},
    {"store/models/qs_village_anim_npc", ".mob"},
    {"store/models/animation/anim_grass_qs_town", ".mobva"},
    {"store/models/animation/anim_grass_qs_grand_farm", ".mobva"},
    {"store/models/animation/anim_grass_qs_player_farm", ".mobva"},
    {"store/models/animation/anim_grass_qs_village", ".mobva"},
    {"store/models/qs_town_blizzard", ".mob"},
    {"store/models/animation/qs_town_blizzard", ".mobva"},
    {"store/models/town_fontaine_water_1", ".mob"},
    {"store/models/town_fontaine_water_2", ".mob"},
    {"store/models/town_fontaine_water_3", ".mob"},
    {"store/models/town_small_fontaine_water_1", ".mob"},
    {"store/models/town_small_fontaine_water_2", ".mob"},
    {"store/models/animation/town_fontaine_water_1", ".mobva"},
    {"store/models/animation/town_fontaine_water_2", ".mobva"},
    {"store/models/animation/town_fontaine_water_3", ".mobva"},
    {"store/models/animation/town_small_fontaine_water_1", ".mobva"},
    {"store/models/animation/town_small_fontaine_water_2", ".mobva"},
    {"store/models/town_snowman", ".mob"},
    {"store/models/animation/town_snowman", ".mobva"},
    {"store/models/town_lamp_glow", ".mob"},
    {"store/models/animation/town_lamp_glow", ".mobva"},
    {"store/models/animation/qs_player_farm_wharf", ".mobva"},
    {"store/models/qs_player_farm_kite", ".mob"},
    {"store/models/animation/qs_player_farm_kite", ".mobva"},
    {"store/models/tag_kite_qs_player_farm", ".mob"},
    {"store/models/leaf_fall_player_farm", ".mob"},
    {"store/models/animation/leaf_fall_player_farm", ".mobva"},
    {"store/models/bug_1", ".mob"},
    {"store/models/bug_2", ".mob"},
    {"store/models/bug_3", ".mob"},
    {"store/models/animation/bug_1", ".mobva"},
    {"store/models/animation/bug_2", ".mobva"},
    {"store/models/animation/bug_3", ".mobva"},
    {"store/models/bugs_path_qs_village", ".mob"},
    {"store/models/animation/bugs_path_qs_village", ".mobva"},
    {"store/models/animation/tornado", ".mobva"},
    {"store/models/animation/tornado_path", ".mobva"},
    {"store/models/game_village_sand", ".mob"},
    {"store/models/animation/game_village_sand", ".mobva"},
    {"store/models/animation/anim_clouds_1", ".mobva"},
    {"store/models/animation/anim_clouds_2", ".mobva"},
    {"store/models/animation/godrays", ".mobva"},
    {"store/models/car_2", ".mob"},
    {"store/models/car_3", ".mob"},
    {"store/music/music_town", ".ogg"},
    {"store/music/music_gramps", ".ogg"},
    {"store/music/music_home", ".ogg"},
    {"store/music/music_village", ".ogg"},
    {"store/sounds/ogg_vdr_irishdance", ".ogg"},
    // The credits' camera model and its flight.
    {"store/models/credits", ".mob"},
    {"store/models/animation/credits", ".mobva"},
};

// Files the same loads name with their extension.
const char* const kExactFiles[] = {
    "store/models/qs_town.mob", "store/models/qs_grand_farm.mob", "store/models/qs_player_farm.mob",
    "store/models/qs_village.mob", "store/models/animation/qs_town_anim_npc.mobva",
    "store/models/animation/qs_grand_farm_anim_npc.mobva", "store/models/animation/qs_player_farm_anim_npc.mobva",
    "store/models/animation/qs_village_anim_npc.mobva", "store/models/anim_grass_qs_town.mob",
    "store/models/anim_grass_qs_grand_farm.mob", "store/models/anim_grass_qs_player_farm.mob",
    "store/models/anim_grass_qs_village.mob", "store/models/shovel.mob", "store/models/photo.mob",
    "store/models/cow.mob", "store/models/animation/cow_idle.mobsa", "store/models/qs_player_farm_wharf.mob",
    "store/models/tornado.mob", "store/models/tornado_path.mob", "store/models/anim_clouds_1.mob",
    "store/models/anim_clouds_2.mob", "store/models/godrays.mob", "store/models/animation/car_2.mobva",
    "store/models/animation/car_3.mobva", "store/textures/shadow.png", "store/textures/footprint/npc_trail.png",
    "store/textures/footprint/chicken_trail.png", "store/textures/car_trail.png",
    "store/textures/skybox/skybox_city.dds", "store/textures/skybox/skybox_grand_farm.dds",
    "store/textures/skybox/skybox_player_farm.dds", "store/textures/skybox/skybox_village.dds",
    "store/models/materials/planet_tree.mom", "store/models/materials/planet_tree_autumn.mom",
    "store/models/materials/planet_tree_winter.mom", "store/models/materials/env_tree.mom",
    "store/models/materials/env_tree_autumn.mom", "store/models/materials/env_tree_winter.mom",
};

TEST_F(HubContentTest, EveryNameTheHubsLoadIsFoundAsItsOwnFile)
{
    // The second column is appended to the name to form the expected file: "store/models/car_2"
    // with ".mob" must resolve to "store/models/car_2.mob" and to no longer name that starts the
    // same way.
    for (const auto& row : kBareNames)
        ExpectResolves(row[0], std::string(row[0]) + row[1]);
    // These names are complete, so there is no sibling to confuse them with and it is enough that
    // each one opens.
    for (const char* file : kExactFiles) {
        // The unique_ptr takes over the result of each lookup and frees it before the next file,
        // so the list does not keep its files open together.
        std::unique_ptr<kel::ResourceData> data(cm.FindResource(file));
        EXPECT_TRUE(data->IsOpen()) << file;
    }
}

// The prefix and a clip name together build the file name, and the clip name is also the name
// expected inside that file: "npc_cook" and "scarf" stand for
// store/models/animation/npc_cook_scarf.mobsa holding "scarf".
struct Person {
    const char* prefix;
    std::vector<const char*> clips;
    // Decides whether the body must carry the photo tag. It says nothing about height: the
    // grandparents and helpers are false here and are still measured against the taller range.
    bool adult;
};

// Shared by five of the six adult rows. npc_female_hawaii lists her clips herself because "tilt"
// is not among them.
const std::vector<const char*> kAdult = {"walk", "turn", "tilt", "talk_3", "talk_2", "talk_1",
                                         "sit",  "run",  "round", "relief", "idle", "hand"};

// The first row sets the joint count that the others are compared with. A clip added to a row
// needs its own file, and if it is a gesture it must also be named in the test's gesture
// condition, or it gets the wide time limits.
const Person kPeople[] = {
    {"npc_grandpa", {"idle", "back", "scratch", "talk_1", "talk_2", "talk_3", "walk", "round"}, false},
    {"npc_grandma",
     {"idle", "basket", "glasses", "talk_1", "talk_2", "talk_3", "walk", "round", "grief_start", "grief_circle",
      "grief_finish"},
     false},
    {"npc_cook", {"idle", "scarf", "stomp", "talk_1", "talk_2", "talk_3", "walk", "round"}, false},
    {"npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"}, false},
    {"npc_trader",
     {"idle", "gape", "pocket", "talk_1", "talk_2", "talk_3", "walk", "round", "swoon", "dig", "work_in", "work_1",
      "work_2"},
     false},
    {"npc_confect",
     {"idle", "stomp", "talk_1", "talk_2", "walk", "run", "round", "grief_start", "grief_finish", "grief_circle"},
     false},
    {"npc_elder", {"idle", "pipe", "smoke", "stick", "talk_1", "talk_2", "talk_3", "walk", "round"}, false},
    {"npc_alien", {"idle", "fly", "talk_1", "talk_2", "talk_3", "tilt", "walk"}, false},
    {"npc_helper_1", {"sorrow", "walk", "idle_2", "idle", "happy"}, false},
    {"npc_helper_2", {"walk", "sorrow", "round", "idle", "happy"}, false},
    {"npc_male", kAdult, true},
    {"npc_male_hawaii", kAdult, true},
    {"npc_male_cowboy", kAdult, true},
    {"npc_female", kAdult, true},
    {"npc_female_hawaii",
     {"walk", "turn", "talk_3", "talk_2", "talk_1", "sit", "run", "round", "relief", "idle", "hand"},
     true},
    {"npc_female_cowgirl", kAdult, true},
    {"npc_boy", {"walk", "wait", "talk_4", "talk_3", "talk_2", "talk_1", "stone", "still", "run", "round", "idle", "hug"},
     false},
    {"npc_girl", {"walk", "wait", "talk_4", "talk_3", "talk_2", "talk_1", "still", "run", "round", "idle", "hug", "hair"},
     false},
};

// One skeleton of at most 30 joints for everyone, so any clip fits any body: every figure takes its own clips
// and another figure's walk; talk and gestures last 1 to 3 s; the swoon runs past 50 frames.
TEST_F(HubContentTest, PeopleShareOneSkeletonAndCarryTheirClipsAndTags)
{
    // Loaded once before the loop and tried on every figure, the boy included.
    MOAnimation* foreignWalk = ExpectClip("store/models/animation/npc_boy_walk.mobsa", "walk");
    ASSERT_NE(foreignWalk, nullptr);
    // Zero means not known yet. The first figure fills it in, and each later one must have exactly
    // the same count.
    uint32_t joints = 0;
    for (const Person& p : kPeople) {
        SCOPED_TRACE(p.prefix);
        MOModel* model = ExpectModel(std::string("store/models/") + p.prefix + ".mob");
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->skeleton, nullptr);
        if (joints == 0)
            joints = model->skeleton->JointCount();
        EXPECT_EQ(model->skeleton->JointCount(), joints);
        EXPECT_LE(joints, 30u);

        const auto [low, high] = Height(*model);
        // The bind pose has to stand on z = 0, within one unit either way; a body modelled around
        // its middle would fail here.
        EXPECT_NEAR(low, 0.0f, 1.0f);
        // Taken from the name, because the adult flag is false for the old people and helpers too
        // and would give them the children's limits.
        const bool child = std::string(p.prefix) == "npc_boy" || std::string(p.prefix) == "npc_girl";
        // The ranges are 90 to 130 for the two children and 115 to 185 for the rest. They overlap,
        // so a figure 120 high passes as either.
        EXPECT_GT(high, child ? 90.0f : 115.0f);
        EXPECT_LT(high, child ? 130.0f : 185.0f);

        std::vector<MOAnimation*> clips;
        for (const char* clip : p.clips) {
            const std::string c = clip;
            // The first five characters select the whole talk family, so "talk_4" counts as a
            // gesture without being listed. A shorter name such as "idle" is compared as it is and
            // simply does not match.
            const bool gesture = c.compare(0, 5, "talk_") == 0 || c == "hand" || c == "scratch" || c == "glasses" ||
                                 c == "look" || c == "tilt" || c == "hair" || c == "scarf" || c == "pipe";
            // The last two arguments are the shortest and longest length allowed in seconds:
            // "talk_1" must last 1 to 3, while "walk" may last 0.2 to 30.
            MOAnimation* a = ExpectClip(std::string("store/models/animation/") + p.prefix + "_" + c + ".mobsa", c,
                                        gesture ? 1.0 : 0.2, gesture ? 3.0 : 30.0);
            clips.push_back(a);
            // The pointer is tested first because the frame count can be read only from a clip
            // that loaded; the loop then carries on with the figure's other clips.
            if (a && c == "swoon") {
                EXPECT_GT(a->frameCount, 50);
            }
        }
        // Counts what the instance really holds after being given the clips. npc_mayor lists five,
        // so four attached animations would fail even if all five files had loaded.
        EXPECT_EQ(Instance(*model, clips)->animations.size(), p.clips.size());
        // A second, separate instance gets nothing but the borrowed walk, so the figure's own
        // clips cannot hide a walk that failed to attach.
        EXPECT_EQ(Instance(*model, {foreignWalk})->animations.size(), 1u);

        EXPECT_NE(model->GetTag("tag_foot_l"), nullptr);
        EXPECT_NE(model->GetTag("tag_foot_r"), nullptr);
        // Comparing two truth values checks both directions: an adult without the photo tag fails,
        // and so does anyone else who has it. The shovel line works the same way for the trader,
        // the one figure with a "dig" clip.
        EXPECT_EQ(model->GetTag("tag_photo") != nullptr, p.adult);
        EXPECT_EQ(model->GetTag("tag_shovel") != nullptr, std::string(p.prefix) == "npc_trader");
    }
}

// The farm animals the cutscenes animate, with the clips they select.
TEST_F(HubContentTest, CowAndChickenCarryTheStorysClips)
{
    // File names follow the same pattern as for people: "cow" and "fear" give cow_fear.mobsa,
    // which must hold a clip named "fear".
    const std::pair<const char*, std::vector<const char*>> animals[] = {
        {"cow", {"idle", "eat", "fear"}},
        {"chicken", {"idle", "eat", "walk", "run", "fear"}},
    };
    for (const auto& [animal, clips] : animals) {
        MOModel* model = ExpectModel(std::string("store/models/") + animal + ".mob");
        ASSERT_NE(model, nullptr);
        std::vector<MOAnimation*> loaded;
        for (const char* clip : clips)
            loaded.push_back(ExpectClip(std::string("store/models/animation/") + animal + "_" + clip + ".mobsa", clip));
        // The animal's name is added to the message because this loop sets no trace of its own.
        EXPECT_EQ(Instance(*model, loaded)->animations.size(), clips.size()) << animal;
    }
}

// A walking foot lifts above 1.5 units (so it leaves a print) and comes back down.
TEST_F(HubContentTest, AWalkingFootRisesAboveThePrintHeight)
{
    MOModel* model = ExpectModel("store/models/npc_male.mob");
    ASSERT_NE(model, nullptr);
    std::unique_ptr<MOModel> walker =
        Instance(*model, {ExpectClip("store/models/animation/npc_male_walk.mobsa", "walk")});
    walker->PlayAnimation("walk");
    // The loop below covers one second in all. Looping keeps a shorter walk cycle going, so the
    // foot is sampled in motion to the end and not frozen in a last pose.
    walker->looping = 1;
    float low = 1e9f, high = -1e9f;
    for (int frame = 0; frame < 30; ++frame) {
        walker->Update(1.0 / 30);
        // The tag is read again after every update, and only the left foot is followed.
        const float z = walker->GetTag("tag_foot_l")->position.z;
        low = std::min(low, z);
        high = std::max(high, z);
    }
    // Both limits are the same 1.5, so the foot has to cross that height. A range of 0.3 to 6
    // passes; a foot that stays between 2 and 6 fails the second check.
    EXPECT_GT(high, 1.5f);
    EXPECT_LT(low, 1.5f);
}

// The location name builds every file name of the place after "qs_", the tags are those needed
// beyond the common ones, and the season is the word each tree tag must contain.
struct Place {
    const char* location;
    std::vector<std::string> tags;
    const char* treeSeason;
};

// The locations: giver tags, the car's place, trees named with their season and number, the town's snowmen,
// the player's farm's places and animals; about 2,500 units across.
TEST_F(HubContentTest, LocationsCarryTheirTagsAndPaths)
{
    const std::vector<std::string> common = {"tag_npc_1", "tag_npc_2", "tag_car_2"};
    const Place places[] = {
        {"town", {"tag_town_snowman_1"}, "winter"},
        {"grand_farm", {"tag_npc_3"}, "autumn"},
        {"player_farm",
         {"tag_farm_gallery", "tag_farm_shop", "tag_farm_home", "tag_farm_paddock", "tag_farm_barn", "tag_animal_1",
          "tag_animal_2", "tag_animal_3"},
         "summer"},
        {"village", {}, "autumn"},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.location);
        const std::string name = std::string("qs_") + p.location;
        MOModel* model = ExpectModel("store/models/" + name + ".mob");
        ASSERT_NE(model, nullptr);
        // The common list is copied for each place, so one location's own tags are not demanded
        // from the next.
        std::vector<std::string> tags = common;
        tags.insert(tags.end(), p.tags.begin(), p.tags.end());
        for (const std::string& tag : tags)
            EXPECT_NE(model->GetTag(tag), nullptr) << tag;
        const std::vector<kel::MOTag*> trees = model->GetTagsByPrefix("tag_env_tree_");
        EXPECT_EQ(trees.size(), 4u);
        for (kel::MOTag* tree : trees) {
            std::string words = tree->name;
            // Reading a word with %s stops only at white space, so the underscores must go first.
            // "tag_env_tree_winter_3" becomes "tag env tree winter 3" and yields "winter" and 3.
            // The work is done on a copy, and the tag keeps its name.
            std::replace(words.begin(), words.end(), '_', ' ');
            // The 32 characters hold the 31 that the format admits and the closing zero.
            char season[32] = {};
            int number = 0;
            // Two means that both the season and the number were read. A name that ends after the
            // season gives 1 and stops the test before the number is used.
            ASSERT_EQ(std::sscanf(words.c_str(), "tag env tree %31s %d", season, &number), 2) << words;
            EXPECT_STREQ(season, p.treeSeason);
            EXPECT_TRUE(number >= 1 && number <= 4) << words;
        }
        float minX = 1e9f, maxX = -1e9f;
        // Only the first mesh is measured, and only along x; the width must come out between 2200
        // and 2800.
        for (const kel::MOVertex& v : model->GetWrappedMeshAt(0)->mesh->vertices) {
            minX = std::min(minX, v.position.x);
            maxX = std::max(maxX, v.position.x);
        }
        EXPECT_NEAR(maxX - minX, 2500.0f, 300.0f);

        MOModel* path = ExpectModel("store/models/" + name + "_anim_npc.mob");
        ASSERT_NE(path, nullptr);
        // The path clip must last at least 10 seconds, so the 3 seconds played are well short of a
        // full lap. All four path tags must move in every location, even where the location itself
        // is asked for only two or three giver tags.
        ExpectTagsMove(*path, ExpectClip("store/models/animation/" + name + "_anim_npc.mobva", "process", 10.0),
                       {"tag_npc_1", "tag_npc_2", "tag_npc_3", "tag_npc_4"}, 3.0);
        ExpectModel("store/models/anim_grass_" + name + ".mob");
        // The clip is asked for without its extension here, so this also goes through the search
        // by bare name.
        ExpectClip("store/models/animation/anim_grass_" + name, "process");
    }
    MOModel* farm = cm.LoadModel("store/models/qs_player_farm.mob");
    // Meshes are looked up by these exact names. The hover test in HubInputTest reads the
    // highlight of the shop and pf_house meshes under the same names, so renaming one in the model
    // breaks more than this check.
    for (const char* mesh : {"qs_player_farm_gallery", "qs_player_farm_shop", "qs_player_farm_pf_house",
                             "qs_player_farm_gate", "qs_player_farm_barn"}) {
        EXPECT_NE(farm->GetMesh(mesh), nullptr) << mesh;
    }
}

// Props and effects: each ambient model plays "process" from the animation of its own name; the bug path moves
// its bugs; the cars carry their wheels; the kite's place model carries its tag.
TEST_F(HubContentTest, PropsPlayProcessAndCarsCarryTheirWheels)
{
    for (const char* ambient :
         {"qs_town_blizzard", "town_fontaine_water_1", "town_fontaine_water_2", "town_fontaine_water_3",
          "town_small_fontaine_water_1", "town_small_fontaine_water_2", "town_snowman", "town_lamp_glow",
          "qs_player_farm_wharf", "qs_player_farm_kite", "leaf_fall_player_farm", "bug_1", "bug_2", "bug_3",
          "tornado", "tornado_path", "game_village_sand", "car_2", "car_3", "anim_clouds_1", "anim_clouds_2",
          "godrays"}) {
        SCOPED_TRACE(ambient);
        MOModel* model = ExpectModel(std::string("store/models/") + ambient + ".mob");
        MOAnimation* clip = ExpectClip(std::string("store/models/animation/") + ambient, "process");
        // Both results are tested without ending the test, so one bad prop does not keep the rest
        // of the list from being checked.
        if (model && clip) {
            // The return value tells whether the instance could select the clip by name, which
            // loading alone does not prove.
            EXPECT_TRUE(Instance(*model, {clip})->SetAnimation("process"));
        }
    }
    MOModel* bugs = ExpectModel("store/models/bugs_path_qs_village.mob");
    ASSERT_NE(bugs, nullptr);
    ExpectTagsMove(*bugs, ExpectClip("store/models/animation/bugs_path_qs_village", "process"),
                   {"tag_bug_1", "tag_bug_2", "tag_bug_3"}, 2.0);
    // Two cars with four wheels each make eight checks, and the message names the car and the
    // wheel that is lacking.
    for (const char* car : {"car_2", "car_3"})
        for (const char* wheel : {"tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left",
                                  "tag_wheel_back_right"}) {
            EXPECT_NE(cm.LoadModel(std::string("store/models/") + car + ".mob")->GetTag(wheel), nullptr)
                << car << " " << wheel;
        }
    MOModel* kite = ExpectModel("store/models/tag_kite_qs_player_farm.mob");
    ASSERT_NE(kite, nullptr);
    EXPECT_NE(kite->GetTag("tag_kite_qs_player_farm"), nullptr);
    ExpectModel("store/models/shovel.mob");
    ExpectModel("store/models/photo.mob");
}

// What the planet scene and the menus' preload ask for beside the planet: each bare name finds its own file
// (sorted first before its longer siblings: "ufo" before "ufo_light"), each clip carries the name it is selected by.
TEST_F(HubContentTest, PlanetContentIsFoundAndCarriesItsClipNames)
{
    // Each name is used twice: bare, to see which file the search picks, and then with its
    // extension, to see that this file loads as a model.
    for (const char* model : {"hare", "squirrel", "stage_1", "stage_2", "stage_3", "ufo", "ufo_light", "tag_ufo",
                              "map_mesh", "map_wave", "satelite", "tag_satelite", "grass_planet_1", "grass_planet_4",
                              "planet_npc", "planet_water", "planet_stones", "map_env_clouds"}) {
        ExpectResolves(std::string("store/models/") + model, std::string("store/models/") + model + ".mob");
        ExpectModel(std::string("store/models/") + model + ".mob");
    }
    // File and clip name are kept apart because here one does not follow from the other:
    // "tag_ufo_1" holds "animation_1" and "map_mesh" holds "map_unfold".
    struct Clip {
        const char* file;
        const char* name;
    };
    const Clip clips[] = {
        {"stage_1", "process"},           {"stage_2", "process"},          {"stage_3", "process"},
        {"ufo_idle", "idle"},             {"ufo_light_in", "light_in"},    {"ufo_light_in_base", "light_in_base"},
        {"ufo_light_out", "light_out"},   {"ufo_light_out_base", "light_out_base"},
        {"ufo_light_steal", "steal_cycle"}, {"ufo_light_drop", "drop_cycle"}, {"tag_ufo_1", "animation_1"},
        {"tag_ufo_2", "animation_2"},     {"tag_ufo_3", "animation_3"},    {"map_mesh", "map_unfold"},
        {"satelite", "process"},          {"tag_satelite", "process"},     {"planet_birds_path", "process"},
        {"grass_planet_1", "wiggle"},     {"grass_planet_4", "wiggle"},    {"planet_npc", "process"},
        {"map_wave", "process"},          {"map_env_clouds", "process"},   {"hare_walk", "walk"},
        {"squirrel_jump", "jump"},
    };
    for (const Clip& c : clips)
        ExpectClip(std::string("store/models/animation/") + c.file, c.name);

    MOModel* stage = ExpectModel("store/models/stage_1.mob");
    ASSERT_NE(stage, nullptr);
    // One clip has to move all six animal tags; a single tag left still for the 3 seconds fails
    // under its own name.
    ExpectTagsMove(*stage, ExpectClip("store/models/animation/stage_1", "process"),
                   {"tag_hare_1", "tag_hare_2", "tag_hare_3", "tag_squirrel_1", "tag_squirrel_2", "tag_squirrel_3"},
                   3.0);
    MOModel* avatarPath = ExpectModel("store/models/planet_npc.mob");
    ASSERT_NE(avatarPath, nullptr);
    // The tag names are the same four that the hubs' path models use, but they are read from the
    // planet's own path model.
    ExpectTagsMove(*avatarPath, ExpectClip("store/models/animation/planet_npc", "process"),
                   {"tag_npc_1", "tag_npc_2", "tag_npc_3", "tag_npc_4"}, 3.0);
    EXPECT_NE(cm.LoadModel("store/models/tag_ufo.mob")->GetTag("tag_ufo"), nullptr);
    EXPECT_NE(cm.LoadModel("store/models/tag_satelite.mob")->GetTag("tag_satelite"), nullptr);
}

} // namespace
