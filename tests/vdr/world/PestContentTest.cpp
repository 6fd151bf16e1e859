// The store holds the mole with its mound, armour, effects and coins, every ambient shooting target with its clips and paths, and the shoot effect, readable by the engine.
#include "AnimatedContentFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kel::MOAnimation;
using kel::MOModel;

class PestContentTest : public AnimatedContentFixture {
protected:
    PestContentTest() : AnimatedContentFixture("pest_content_test") {}

    // Each pair is a file and the name its clip must have. The result keeps the order of the
    // pairs, so clips[i] belongs to files[i].
    std::vector<MOAnimation*> Clips(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<MOAnimation*> clips;
        for (const auto& f : files)
            clips.push_back(ExpectClip(f.first, f.second));
        return clips;
    }
};

// Each word serves twice, as the end of the file name and as the clip's name: "in" stands for
// mole_in.mobsa on the body and mole_ground_in.mobva on the mound.
const char* const kMoleClips[7] = {"grab", "in", "idle", "shake_off", "hit", "out", "hide"};

TEST_F(PestContentTest, MoleRisesWithItsHeadAndPawTagsAndItsMoundKeepsPaceWithEveryClip)
{
    MOModel* mole = ExpectModel("store/models/mole.mob");
    MOModel* ground = ExpectModel("store/models/mole_ground.mob");
    ASSERT_TRUE(mole && ground);
    ASSERT_NE(mole->skeleton, nullptr);
    ASSERT_NE(mole->GetTag("tag_product"), nullptr);
    ASSERT_NE(mole->GetTag("tag_mole_head"), nullptr);

    // Clips are attached to instances made here and owned by the test, not to the models that
    // ExpectModel returned.
    std::unique_ptr<MOModel> body(mole->CreateInstance());
    std::unique_ptr<MOModel> mound(ground->CreateInstance());
    for (const char* clip : kMoleClips) {
        const std::string skeletal = std::string("store/models/animation/mole_") + clip + ".mobsa";
        MOAnimation* own = ExpectClip(skeletal, clip, 0.4, 3);
        ASSERT_NE(own, nullptr) << skeletal;
        EXPECT_TRUE(body->AddAnimation(own)) << skeletal;
        if (std::string(clip) == "shake_off")
            continue; // the mole alone shakes itself
        const std::string perVertex = std::string("store/models/animation/mole_ground_") + clip + ".mobva";
        MOAnimation* earth = ExpectClip(perVertex, clip, 0.4, 3);
        ASSERT_NE(earth, nullptr) << perVertex;
        EXPECT_TRUE(mound->AddAnimation(earth)) << perVertex;
        // The state machine waits for both to stop: the mound's clip lasts exactly as long as the mole's.
        EXPECT_FLOAT_EQ(earth->duration, own->duration) << clip;
    }

    // "in" brings the head up out of the ground; "hide" and "out" take it down again.
    body->PlayAnimation("in");
    // Read before any time has run, so this is the head's height at the start of "in".
    const float buried = TagAt(*body, "tag_mole_head").z;
    // Two seconds have to be enough for the clip to run out. The height read afterwards is
    // therefore the one the mole keeps once "in" has stopped.
    Run(*body, 2.0);
    EXPECT_FALSE(body->playing);
    const float up = TagAt(*body, "tag_mole_head").z;
    EXPECT_LT(buried, 0.0f);
    EXPECT_GT(up, 60.0f);
    for (const char* down : {"out", "hide"}) {
        body->PlayAnimation(down);
        Run(*body, 2.0);
        EXPECT_LT(TagAt(*body, "tag_mole_head").z, 0.0f) << down;
    }
    // The product rides in front of the paws (the mole faces -x), at the height where the mole holds it.
    body->PlayAnimation("in");
    // The loop above left the mole under the ground, so it has to come up again before the height
    // of its paws means anything.
    Run(*body, 2.0);
    const kel::Vector3f product = TagAt(*body, "tag_product");
    // Model -x is the side the level camera sees: MoleTest expects the mole's quarter turn to lay
    // its x axis along world +y, so -x points to world -y, where that camera stands.
    EXPECT_LT(product.x, -10.0f);
    EXPECT_GT(product.z, 20.0f);
}

TEST_F(PestContentTest, MoleEffectsArmourAndCoinsPlayProcessOnceAndStop)
{
    struct Row {
        const char* model;
        const char* animation;
    };
    const Row rows[] = {
        {"store/models/mole_hit_effect.mob", "store/models/animation/mole_hit_effect.mobva"},
        {"store/models/head_stars.mob", "store/models/animation/head_stars"},
        {"store/models/mole_bucket.mob", "store/models/animation/mole_bucket.mobva"},
        {"store/models/mole_helmet.mob", "store/models/animation/mole_helmet.mobva"},
        {"store/models/hit_coin", "store/models/animation/hit_coin.mobva"},
    };
    // The rows name these two files without an extension, so it is pinned first which file each
    // bare name finds.
    ExpectResolves("store/models/hit_coin", "store/models/hit_coin.mob");
    ExpectResolves("store/models/animation/head_stars", "store/models/animation/head_stars.mobva");
    for (const Row& row : rows) {
        MOModel* model = ExpectModel(row.model);
        MOAnimation* clip = ExpectClip(row.animation, "process", 0.3, 3);
        ASSERT_TRUE(model && clip) << row.model;
        std::unique_ptr<MOModel> effect = Instance(*model, {clip});
        effect->PlayAnimation("process");
        // Two steps bracket the length of the clip: still playing after 0.2 s, stopped after 3.2 s
        // in total. A looping clip would fail the second check, one that is too short the first.
        effect->Update(0.2);
        EXPECT_TRUE(effect->playing) << row.model;
        effect->Update(3.0);
        EXPECT_FALSE(effect->playing) << row.model;
    }
}

TEST_F(PestContentTest, EveryShootingTargetHasItsModelClipsAndPathTags)
{
    // The content of each kind as the target builds it: model, clips (file and name), started clip, path, tags.
    struct Kind {
        // An empty model means that the row only checks a path, and an empty path that it only
        // checks a model.
        std::string model;
        std::vector<std::pair<std::string, std::string>> clips;
        // Empty where the model has no clip to start, as for the web.
        std::string started;
        // A path without a dot is a bare name and must also resolve to its .mob file, while one
        // such as butterfly_path.mox is loaded as written.
        std::string path, pathClip;
        // Tags looked up on the path model, not on the target's own model.
        std::vector<std::string> tags;
    };
    // Numbers start at 1: numbered("tag_bird_", 3) gives tag_bird_1, tag_bird_2 and tag_bird_3.
    auto numbered = [](const std::string& prefix, int n) {
        std::vector<std::string> tags;
        for (int i = 1; i <= n; ++i)
            tags.push_back(prefix + std::to_string(i));
        return tags;
    };
    const std::string a = "store/models/animation/";
    std::vector<Kind> kinds = {
        {"bird.mob", {{a + "bird_fly.mobsa", "fly"}}, "fly", "bird_path.mob", a + "bird_path.moxva",
         numbered("tag_bird_", 3)},
        {"bird_small.mob", {{a + "bird_small_fly.mobsa", "fly"}}, "fly", "small_bird_path.mob",
         a + "small_bird_path.moxva", numbered("tag_small_bird_", 3)},
        {"apple.mob", {{a + "apple_start", "start"}}, "start", "", "", {}},
        {"ashberry.mob", {{a + "ashberry_start", "start"}, {a + "ashberry_decay", "decay"}}, "start", "", "", {}},
        {"fish_carp.mob", {{a + "fish_carp_swim", "swim"}}, "swim", "", "", {}},
        {"fish_small.mob", {{a + "fish_small_swim", "swim"}}, "swim", "", "", {}},
        {"frog.mob", {{a + "frog_idle", "idle"}, {a + "frog_jump", "jump"}, {a + "frog_look", "look"}}, "jump", "", "",
         {}},
        {"maple_1.mob", {{a + "maple_1_start", "start"}}, "start", "", "", {}},
        {"bee.mob", {{a + "bee", "process"}}, "process", "bee_path.mob", a + "bee_path.moxva", {"tag_bee"}},
        {"tumbleweed.mob", {{a + "tumbleweed_twist", "process"}}, "process", "tumbleweed_path_game_village",
         a + "tumbleweed_path_game_village", numbered("tag_tumbleweed_", 6)},
        {"web.mob", {}, "", "web_path", a + "web_path", {"tag_web"}},
        {"owl.mob",
         {{a + "owl_fly.mobsa", "fly"}, {a + "owl_fly_float.mobsa", "fly_float"}, {a + "owl_idle.mobsa", "idle"}},
         "fly", "game_grand_farm_owl_path", a + "game_grand_farm_owl_path", numbered("tag_owl_", 10)},
        {"", {}, "", "game_player_farm_owl_path", a + "game_player_farm_owl_path", numbered("tag_owl_", 10)},
        {"", {}, "", "game_village_owl_path", a + "game_village_owl_path", numbered("tag_owl_", 10)},
        {"", {}, "", "butterfly_path.mox", a + "butterfly_path", numbered("butterfly_tag_", 5)},
        {"shoot_effect.mob", {{a + "shoot_effect", "process"}}, "process", "", "", {}},
    };
    // The four butterflies differ in model and in clip name (fly_1 to fly_4). Their path stays
    // empty here because butterfly_path.mox has a row of its own above.
    for (int n = 1; n <= 4; ++n) {
        const std::string i = std::to_string(n);
        kinds.push_back({"butterfly_" + i + ".mob", {{a + "butterfly_fly_" + i, "fly_" + i}}, "fly_" + i, "", "", {}});
    }
    // Bare names whose prefix other files share must find their own.
    ExpectResolves(a + "bee", a + "bee.mobva");
    ExpectResolves(a + "butterfly_path", a + "butterfly_path.moxva");
    ExpectResolves(a + "shoot_effect", a + "shoot_effect.mobva");

    for (const Kind& k : kinds) {
        if (!k.model.empty()) {
            MOModel* model = ExpectModel("store/models/" + k.model);
            std::vector<MOAnimation*> clips = Clips(k.clips);
            ASSERT_NE(model, nullptr) << k.model;
            std::unique_ptr<MOModel> target = Instance(*model, clips);
            // The clip is selected and then started by hand through the playing flag, instead of
            // by PlayAnimation as for the paths below.
            if (!k.started.empty()) {
                EXPECT_TRUE(target->SetAnimation(k.started.c_str())) << k.model;
                target->playing = true;
                // Nothing is measured after this step; the model only has to get through an update
                // with its clip running.
                target->Update(0.3);
            }
        }
        if (k.path.empty())
            continue;
        if (k.path.find('.') == std::string::npos)
            ExpectResolves("store/models/" + k.path, "store/models/" + k.path + ".mob");
        MOModel* path = ExpectModel("store/models/" + k.path);
        MOAnimation* clip = ExpectClip(k.pathClip, "process", 2, 20);
        ASSERT_TRUE(path && clip) << k.path;
        // Every tag the target may pick moves along while the path plays.
        std::unique_ptr<MOModel> flight = Instance(*path, {clip});
        // The tags are read once the clip is started but before time advances, so "before" holds
        // the places at the start of the path.
        flight->PlayAnimation("process");
        std::vector<kel::Vector3f> before;
        for (const std::string& tag : k.tags)
            before.push_back(TagAt(*flight, tag));
        // The step is a share of the clip's own length, so a path of 10 s is looked at after 4 s.
        // At the full length a path that closes on itself could have its tags back where they
        // began, and the distance check would fail for a good path.
        flight->Update(clip->duration * 0.4);
        // Each tag is compared with its own starting place and has to be more than 5 units away,
        // so a single tag left unanimated fails by name even if the others move.
        for (size_t t = 0; t < k.tags.size(); ++t)
            EXPECT_GT(Distance(TagAt(*flight, k.tags[t]), before[t]), 5.0f) << k.path << " " << k.tags[t];
    }
}

TEST_F(PestContentTest, OwlPathsEndOnTheirPerchesAndStayThere)
{
    for (const char* location : {"grand_farm", "player_farm", "village"}) {
        const std::string name = std::string("game_") + location + "_owl_path";
        MOModel* model = ExpectModel("store/models/" + name);
        MOAnimation* clip = ExpectClip("store/models/animation/" + name, "process", 2, 20);
        ASSERT_TRUE(model && clip) << name;
        std::unique_ptr<MOModel> path = Instance(*model, {clip});
        // Flown once: stopped after its length, every owl low above the field and the last placement held.
        EXPECT_TRUE(StoppedAfter(*path, "process", clip->duration + 0.2)) << name;
        // All ten tags are checked on each of the three paths, since an owl on any one of them
        // would otherwise float or sink unnoticed.
        for (int i = 1; i <= 10; ++i) {
            const std::string tag = "tag_owl_" + std::to_string(i);
            const kel::Vector3f perch = TagAt(*path, tag);
            EXPECT_GT(perch.z, 0.0f) << name << " " << tag;
            EXPECT_LT(perch.z, 120.0f) << name << " " << tag;
            // The path runs on for one more second per tag, so by the tenth tag it has had ten
            // seconds past its end. A clip that started over or drifted would move the tag by more
            // than 0.01.
            path->Update(1.0);
            EXPECT_LT(Distance(TagAt(*path, tag), perch), 0.01f) << name << " " << tag;
        }
    }
}

TEST_F(PestContentTest, FallingFruitDropsAndStaysOnItsLastFrame)
{
    for (const char* fruit : {"apple", "ashberry"}) {
        MOModel* model = ExpectModel(std::string("store/models/") + fruit + ".mob");
        MOAnimation* start = ExpectClip(std::string("store/models/animation/") + fruit + "_start", "start");
        ASSERT_TRUE(model && start) << fruit;
        std::unique_ptr<MOModel> target = Instance(*model, {start});
        target->PlayAnimation("start");
        // Finds the lowest vertex of the target as it is posed at the moment of the call, over all
        // its meshes. The start value of 1e9 lies above any real vertex, so the first one replaces
        // it. Without vertices both readings would stay at 1e9 and the final comparison would fail
        // instead of passing by accident.
        auto lowest = [&] {
            float z = 1e9f;
            for (int32_t i = 0; i < target->meshCount; ++i)
                for (const kel::MORenderVertex& v : target->GetWrappedMeshAt(i)->mesh->renderVertices)
                    z = std::min(z, v.position.z);
            return z;
        };
        // Taken before time runs, this is the height of the fruit while it still hangs.
        const float hanging = lowest();
        EXPECT_TRUE(StoppedAfter(*target, "start", start->duration + 0.2)) << fruit;
        // Half a second after the clip has stopped, the fruit must still be down: a return to the
        // first frame would bring the lowest vertex back to its hanging height and fail the check
        // below.
        target->Update(0.5);
        EXPECT_LT(lowest(), hanging - 10.0f) << fruit;
    }
}

} // namespace
