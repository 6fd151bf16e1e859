// The store holds every animal's model and clips (the AI's and the menus' preload's), their landing puffs, the hearts and the bear's box, readable by the engine.
#include "ContentFixture.h"
#include "resource/ContentManager.h"
#include "resource/ImageLoaders.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "resource/ResourceData.h"
#include "resource/Skeleton.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using kel::ContentManager;
using kel::MOAnimation;
using kel::MOModel;

// Loads creature models and clips from the game folder and checks that they fit together and move.
// A test gets a model by its store path, takes an instance, and hands clips to ExpectClip, which
// loads, checks and attaches them. A clip has to be attached before PlayAnimation can start it by
// name; Update then advances it, and the test looks at a tag or the current frame. The preload
// test reads the clips' frames through Motion and Tilt instead of playing them. The paths are
// relative, so they depend on the fixture having changed the folder.
const char* const kKinds[7] = {"chicken", "cow", "dog", "pig", "bear", "cat", "sheep"};
// A name serves twice, as the end of the file name and as the name stored in the clip: cow and
// walk give cow_walk.mobsa, whose GetName must be walk.
const char* const kClips[8] = {"appearance", "idle", "walk", "eat", "sleep", "drop", "fear_2", "attack_animals"};

class CreatureContentTest : public ContentFixture {
protected:
    CreatureContentTest() : ContentFixture("creature_content_test") {}

    // The file loads as an animation of the given kind, named by the clip, and attaches to the model.
    MOAnimation* ExpectClip(MOModel& model, const std::string& file, const std::string& clip, int32_t kind)
    {
        MOAnimation* animation = cm.LoadAnimation(file);
        EXPECT_NE(animation, nullptr) << file;
        // EXPECT_NE records the failure but goes on, so the null must be caught before the lines
        // below dereference it. Callers that use the result have to test it too.
        if (!animation)
            return nullptr;
        EXPECT_EQ(animation->GetName(), clip) << file;
        EXPECT_EQ(animation->kind, kind) << file;
        EXPECT_GE(animation->frameCount, 2) << file;
        // Attaching happens inside the check; after it the model can play the clip by name.
        EXPECT_TRUE(model.AddAnimation(animation)) << file;
        return animation;
    }
};

// Sums the differences along the axes, not the straight line: (0,0,0) to (1,2,2) gives 5, not 3.
// The limits in the tests are in this measure.
float Distance(const kel::Vector3f& a, const kel::Vector3f& b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z);
}

TEST_F(CreatureContentTest, EveryKindHasItsClipsOnItsSkeletonAndFootTagsThatWalk)
{
    for (const std::string kind : kKinds) {
        MOModel* model = cm.LoadModel("store/models/" + kind + ".mob");
        ASSERT_NE(model, nullptr) << kind;
        ExpectMaterials(*model, kind);
        std::unique_ptr<MOModel> instance(model->CreateInstance());
        for (const std::string clip : kClips)
            ExpectClip(*instance, "store/models/animation/" + kind + "_" + clip + ".mobsa", clip, kel::ANIMATION_SKELETAL);

        const bool fourLegs = kind != "chicken";
        for (const char* tag : {"tag_foot_l", "tag_foot_r"})
            EXPECT_NE(instance->GetTag(tag), nullptr) << kind << " " << tag;
        // Comparing with fourLegs works both ways: the other kinds must have the back tags and the
        // chicken must not.
        for (const char* tag : {"tag_foot_l_b", "tag_foot_r_b"})
            EXPECT_EQ(instance->GetTag(tag) != nullptr, fourLegs) << kind << " " << tag;

        // The feet move along as it walks.
        instance->looping = 1;
        instance->PlayAnimation("walk");
        // A step of no time puts the feet where the walk begins, so that the later difference
        // comes from the walk and not from the pose before it.
        instance->Update(0.0);
        ASSERT_NE(instance->GetTag("tag_foot_l"), nullptr);
        const kel::Vector3f before = instance->GetTag("tag_foot_l")->position;
        instance->Update(0.5);
        EXPECT_GT(Distance(instance->GetTag("tag_foot_l")->position, before), 1.0f) << kind;
    }
}

// How far a clip carries its skeleton from its first frame: the largest joint move and turn (degrees) over its frames.
std::pair<float, float> Motion(const kel::MOSkeletalAnimation& clip)
{
    float move = 0, turn = 0;
    const std::vector<kel::Joint>& first = clip.frames.front()->joints;
    for (const kel::Skeleton* frame : clip.frames)
        for (size_t j = 0; j < frame->joints.size() && j < first.size(); ++j) {
            move = std::max(move, Distance(frame->joints[j].position, first[j].position));
            const kel::Quaternion &a = frame->joints[j].orientation, &b = first[j].orientation;
            // A quaternion and its negative are the same turn, hence the absolute value. The cap
            // at 1 keeps rounding from pushing acos out of its range, where it would give NaN.
            const float dot = std::min(1.0f, std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w));
            // acos gives half the angle in radians: a dot of 0.9914 is 7.5 degrees, so a turn of
            // 15.
            turn = std::max(turn, 2.0f * std::acos(dot) * 57.29578f);
        }
    return {move, turn};
}

// The body joint's (index 1) turn away from upright in one frame, in degrees.
float Tilt(const kel::Skeleton& frame) { return 2.0f * std::acos(std::min(1.0f, std::abs(frame.joints[1].orientation.w))) * 57.29578f; }

// The clips the menus preload beyond the shared eight, found by the bare names the preload uses ("cat_attack"
// beside "cat_attack_2"), each on its animal's skeleton and each moving it; a fall ends on the side, a stand-up
// starts there and ends upright.
TEST_F(CreatureContentTest, PreloadedClipsMoveTheirAnimalAndFallsEndWhereStandUpsStart)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"chicken", {"run", "fear", "fall", "idle_2", "idle_3", "stand_up"}},
        {"cow", {"fear", "fall", "run", "stand_up", "turn"}},
        {"dog", {"attack", "happy", "run", "scratch", "yip"}},
        {"pig", {"dig", "fall", "run", "wonder", "stand_up", "fear"}},
        {"bear", {"run", "attack_products", "click_swell", "click_psyduck", "fall", "jump", "slump", "totter", "chain",
                  "fear_1", "fear_3"}},
        {"cat", {"attack", "attack_2", "run", "stretch", "stretch_2", "washes"}},
        {"sheep", {"fall", "run", "wonder", "stand_up", "fear"}},
    };
    for (const auto& [kind, clips] : table) {
        std::unique_ptr<MOModel> instance(cm.LoadModelInstance("store/models/" + kind + ".mob"));
        ASSERT_NE(instance, nullptr) << kind;
        for (const std::string& clip : clips) {
            SCOPED_TRACE(kind + "_" + clip);
            MOAnimation* animation =
                ExpectClip(*instance, "store/models/animation/" + kind + "_" + clip, clip, kel::ANIMATION_SKELETAL);
            // The cast of a null clip is null too, so the assert below also stops after a failed
            // load.
            auto* skeletal = dynamic_cast<kel::MOSkeletalAnimation*>(animation);
            ASSERT_NE(skeletal, nullptr);
            ASSERT_FALSE(skeletal->frames.empty());
            const auto [move, turn] = Motion(*skeletal);
            // Either is enough: a clip that turns a joint by 20 degrees in place passes with no
            // move at all.
            EXPECT_TRUE(move > 2.0f || turn > 15.0f) << "moves " << move << ", turns " << turn;
            // Tilt reads joint 1, so a frame needs at least two joints. A w of 1 gives 0 degrees,
            // a w of 0.5 gives 120.
            const float first = Tilt(*skeletal->frames.front()), last = Tilt(*skeletal->frames.back());
            if (clip == "fall") {
                EXPECT_LT(first, 5.0f);
                EXPECT_GT(last, 60.0f);
            }
            if (clip == "stand_up") {
                EXPECT_GT(first, 60.0f);
                EXPECT_LT(last, 5.0f);
            }
        }
    }
}

TEST_F(CreatureContentTest, LandingPuffsAndHeartsPlayTheirProcessClip)
{
    std::vector<std::string> names;
    for (const std::string kind : kKinds)
        names.push_back(kind + "_appear");
    names.push_back("animal_heart_blow");
    names.push_back("animal_heart_spin");
    for (const std::string& name : names) {
        MOModel* model = cm.LoadModel("store/models/" + name + ".mob");
        ASSERT_NE(model, nullptr) << name;
        ExpectMaterials(*model, name);
        std::unique_ptr<MOModel> instance(model->CreateInstance());
        MOAnimation* process =
            ExpectClip(*instance, "store/models/animation/" + name + ".mobva", "process", kel::ANIMATION_PERVERTEX);
        ASSERT_NE(process, nullptr);
        instance->PlayAnimation("process");
        instance->Update(0.5);
        // Half a second must carry the clip past frame 0, which shows that it was found by name
        // and runs.
        EXPECT_GT(instance->currentFrame, 0) << name;
    }
}

TEST_F(CreatureContentTest, BearBoxHasItsTenStages)
{
    std::unique_ptr<MOModel> box(cm.LoadModelInstance("store/models/bear_box.mob"));
    ASSERT_NE(box, nullptr);
    ExpectMaterials(*box, "bear_box");
    for (int stage = 1; stage <= 10; ++stage) {
        const std::string n = std::to_string(stage);
        ExpectClip(*box, "store/models/animation/box_stage_" + n + ".mobva", "stage_" + n, kel::ANIMATION_PERVERTEX);
    }
    // One stage stands for the playing; the loop has loaded and attached all ten.
    box->PlayAnimation("stage_4");
    box->Update(0.3);
    EXPECT_GT(box->currentFrame, 0);
}

} // namespace
