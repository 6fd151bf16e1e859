// The store holds every animal's model and clips, their landing puffs, the hearts and the bear's box, readable by the engine.
#include "ContentFixture.h"
#include "resource/ContentManager.h"
#include "resource/ImageLoaders.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

using kel::ContentManager;
using kel::MOAnimation;
using kel::MOModel;

const char* const kKinds[7] = {"chicken", "cow", "dog", "pig", "bear", "cat", "sheep"};
const char* const kClips[8] = {"appearance", "idle", "walk", "eat", "sleep", "drop", "fear_2", "attack_animals"};

class CreatureContentTest : public ContentFixture {
protected:
    CreatureContentTest() : ContentFixture("creature_content_test") {}

    // The file loads as an animation of the given kind, named by the clip, and attaches to the model.
    MOAnimation* ExpectClip(MOModel& model, const std::string& file, const std::string& clip, int32_t kind)
    {
        MOAnimation* animation = cm.LoadAnimation(file);
        EXPECT_NE(animation, nullptr) << file;
        if (!animation)
            return nullptr;
        EXPECT_EQ(animation->GetName(), clip) << file;
        EXPECT_EQ(animation->kind, kind) << file;
        EXPECT_GE(animation->frameCount, 2) << file;
        EXPECT_TRUE(model.AddAnimation(animation)) << file;
        return animation;
    }
};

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
        for (const char* tag : {"tag_foot_l_b", "tag_foot_r_b"})
            EXPECT_EQ(instance->GetTag(tag) != nullptr, fourLegs) << kind << " " << tag;

        // The feet move along as it walks.
        instance->looping = 1;
        instance->PlayAnimation("walk");
        instance->Update(0.0);
        ASSERT_NE(instance->GetTag("tag_foot_l"), nullptr);
        const kel::Vector3f before = instance->GetTag("tag_foot_l")->position;
        instance->Update(0.5);
        EXPECT_GT(Distance(instance->GetTag("tag_foot_l")->position, before), 1.0f) << kind;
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
    box->PlayAnimation("stage_4");
    box->Update(0.3);
    EXPECT_GT(box->currentFrame, 0);
}

} // namespace
