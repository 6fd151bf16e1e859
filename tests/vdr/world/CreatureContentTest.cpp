// The store holds every animal's model and clips, their landing puffs, the hearts and the bear's box, readable by the engine.
#include "core/Utils.h"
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

class CreatureContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        previous = kel::GetCurrentFolder();
        kel::ChangeFolder(game);
        cm.PushResourceGroup("creature_content_test");
    }
    void TearDown() override
    {
        cm.PopResourceGroup();
        kel::ChangeFolder(previous.c_str());
    }

    // Every mesh names a material file whose diffuse texture exists and decodes.
    void ExpectMaterials(const MOModel& model, const std::string& what)
    {
        ASSERT_GT(model.meshCount, 0) << what;
        for (int32_t i = 0; i < model.meshCount; ++i) {
            const std::string name = model.GetWrappedMeshAt(i)->materialName;
            if (!checkedMaterials.insert(name).second)
                continue;
            TiXmlDocument doc;
            ASSERT_TRUE(doc.LoadFile(("store/models/materials/" + name).c_str())) << what << ": " << name;
            const TiXmlElement* texture = doc.RootElement()->FirstChildElement("texture");
            ASSERT_NE(texture, nullptr) << name;
            std::unique_ptr<kel::ResourceData> file(cm.FindResource(texture->Attribute("src")));
            kel::PNGImage image(file.get());
            EXPECT_TRUE(image.loaded) << name << ": " << texture->Attribute("src");
        }
    }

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

    ContentManager& cm = ContentManager::instance();
    std::string previous;
    std::set<std::string> checkedMaterials;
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
