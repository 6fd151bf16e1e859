// Loads every encoding the model tool writes and compares the results field by field.
#include <gtest/gtest.h>

#include <memory>

#include "ModelTestSupport.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"

using namespace model_test;
using kel::MOModel;
using kel::MOPervertexAnimation;
using kel::MOSkeletalAnimation;

namespace {

// Halves keep 11 significant bits.
constexpr float kHalf = 1.0f / 1024;

// The load is checked with EXPECT because ASSERT needs a function returning void. After a failure
// the caller still gets a non-null model, and the message names the file.
std::unique_ptr<MOModel> LoadModel(const std::string& relative)
{
    auto model = std::make_unique<MOModel>();
    auto res = FromModels(relative);
    EXPECT_TRUE(model->loadFromResource(*res)) << relative;
    return model;
}

// Works for both animation classes because they share the LoadFromResource signature. A failed
// load is reported here, yet the object is still returned.
template <typename Animation>
std::unique_ptr<Animation> LoadAnimation(const std::string& relative)
{
    auto animation = std::make_unique<Animation>();
    auto res = FromModels(relative);
    EXPECT_TRUE(animation->LoadFromResource(*res)) << relative;
    return animation;
}

// Compares two freshly loaded models and also checks that each part of the first agrees with its
// own starting state. A failed ASSERT leaves this helper, not the test that called it, so later
// checks in that test still run.
void ExpectSameModel(const MOModel& a, const MOModel& b)
{
    // These pointers are dereferenced right below, so a missing one has to end the comparison
    // here.
    ASSERT_TRUE(a.skeleton && b.skeleton && a.pose && b.pose);
    ExpectSameJoints(*a.skeleton, *b.skeleton);
    // Before anything is animated the pose must equal the skeleton it was made from.
    ExpectSameJoints(*a.skeleton, *a.pose);
    ASSERT_EQ(a.meshCount, b.meshCount);
    // meshCount is a field of its own, so its equality says nothing about the vectors. Their sizes
    // must match before both are indexed by m.
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (size_t m = 0; m < a.meshes.size(); ++m) {
        EXPECT_EQ(a.meshes[m]->materialName, b.meshes[m]->materialName);
        ExpectSameGeometry(*a.meshes[m]->mesh, *b.meshes[m]->mesh);
    }
    ASSERT_EQ(a.tagCount, b.tagCount);
    ASSERT_EQ(a.currentTags.size(), b.currentTags.size());
    // Equal sizes together with each name of a being found in b mean that the two maps hold the
    // same names, so no loop in the other direction is needed.
    for (const auto& entry : a.currentTags) {
        // Must be an ASSERT, because at() on the next line would throw for a missing name.
        ASSERT_TRUE(b.currentTags.count(entry.first)) << entry.first;
        ExpectSameTag(*entry.second, *b.currentTags.at(entry.first));
        // The current tags start out as copies of the bind-pose values.
        ExpectSameTag(*entry.second, *a.bindTags.at(entry.first));
        EXPECT_NE(entry.second, a.bindTags.at(entry.first)) << "current and bind-pose tags are distinct objects";
    }
}

// The tolerance reaches geometry and tags alone. Names, counts and rates must be equal, and times
// go through Same without it. Pass tags as false for an encoding that cannot store them.
void ExpectSameFrames(const MOPervertexAnimation& a, const MOPervertexAnimation& b, float tolerance, bool tags)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.frameCount, b.frameCount);
    EXPECT_EQ(a.frameRate, b.frameRate);
    EXPECT_TRUE(Same(a.frameTime, b.frameTime));
    EXPECT_TRUE(Same(a.duration, b.duration));
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t f = 0; f < a.frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        // A buffer count mismatch stops here, before the loop would index past the shorter list.
        ASSERT_EQ(a.frames[f].buffers.size(), b.frames[f].buffers.size());
        for (size_t i = 0; i < a.frames[f].buffers.size(); ++i)
            ExpectSameGeometry(*a.frames[f].buffers[i], *b.frames[f].buffers[i], tolerance);
        if (!tags)
            continue;
        ASSERT_EQ(a.frames[f].tags.size(), b.frames[f].tags.size());
        for (size_t k = 0; k < a.frames[f].tags.size(); ++k)
            ExpectSameTag(a.frames[f].tags[k], b.frames[f].tags[k], tolerance);
    }
}

} // namespace

TEST(ModelEncodingsTest, ChickenBinaryAndXmlAgreeAndHoldTheDescribedContent)
{
    auto bin = LoadModel("chicken.mob");
    auto xml = LoadModel("encodings/chicken.mox");
    // Once both encodings are shown to agree, the expectations that follow need to look at the
    // binary model alone.
    ExpectSameModel(*bin, *xml);

    EXPECT_EQ(bin->skeleton->JointCount(), 5u);
    ASSERT_EQ(bin->meshCount, 1);
    EXPECT_EQ(bin->meshes[0]->mesh->name, "body");
    EXPECT_EQ(bin->meshes[0]->materialName, "chicken.mom");
    EXPECT_EQ(bin->tagCount, 4);
    for (const char* tag : {"tag_foot_l", "tag_foot_r", "tag_head", "tag_egg"})
        EXPECT_TRUE(bin->currentTags.count(tag)) << tag;
    // Every vertex weighted, its weights summing to 1, and the mesh's drawing copies built.
    for (const kel::WrappedMesh* record : bin->meshes) {
        const kel::MOMesh& mesh = *record->mesh;
        EXPECT_EQ(mesh.renderVertices.size(), mesh.vertexCount);
        // Three indices per face: a mesh of 12 faces would hold 36.
        EXPECT_EQ(mesh.indices.size(), mesh.faceCount * 3);
        for (const kel::MOVertex& v : mesh.vertices) {
            // Without a weight the sum below would be 0 and the failure would point at the wrong
            // cause.
            ASSERT_GE(v.weightCount, 1);
            float sum = 0;
            // Weights of a mesh lie in one shared array, and a vertex owns a run in it. With
            // firstWeight 4 and weightCount 2 it reads entries 4 and 5.
            for (int k = 0; k < v.weightCount; ++k)
                sum += mesh.weights[size_t(v.firstWeight + k)].value;
            EXPECT_NEAR(sum, 1.0f, 1e-5f);
        }
    }
}

TEST(ModelEncodingsTest, VaneBinaryAndXmlAgreeWithDefaultMaterialName)
{
    auto bin = LoadModel("env_vane.mob");
    auto xml = LoadModel("encodings/env_vane.mox");
    ExpectSameModel(*bin, *xml);
    EXPECT_EQ(bin->skeleton->JointCount(), 2u);
    ASSERT_EQ(bin->meshCount, 2);
    // The first mesh ends up with the default material and the second with its own, which shows
    // that the default is applied per mesh and not to the whole model.
    EXPECT_EQ(bin->meshes[0]->materialName, "default.mom");
    EXPECT_EQ(bin->meshes[1]->materialName, "env_vane.mom");
    EXPECT_EQ(bin->tagCount, 3);
}

TEST(ModelEncodingsTest, ChickenWalkSkeletalEncodingsAgreeAndAttach)
{
    auto bin = LoadAnimation<MOSkeletalAnimation>("animation/chicken_walk.mobsa");
    auto xml = LoadAnimation<MOSkeletalAnimation>("encodings/chicken_walk.moxsa");
    EXPECT_EQ(bin->name, "walk");
    EXPECT_EQ(xml->name, "walk");
    EXPECT_EQ(bin->frameCount, 20);
    EXPECT_EQ(bin->frameRate, 20);
    EXPECT_EQ(xml->frameCount, 20);
    EXPECT_EQ(xml->frameRate, 20);
    // The tool stores the values the XML reader computes.
    EXPECT_TRUE(Same(bin->frameTime, xml->frameTime));
    EXPECT_TRUE(Same(bin->duration, xml->duration));
    // The loop below runs to a fixed 20, so both vectors must have that length first.
    ASSERT_EQ(bin->frames.size(), 20u);
    ASSERT_EQ(xml->frames.size(), 20u);
    for (size_t f = 0; f < 20; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        // Joint values are compared with a small tolerance, whereas the clip times above had to
        // match without one.
        ExpectSameJoints(*bin->frames[f], *xml->frames[f], 2e-6f);
    }

    auto chicken = LoadModel("chicken.mob");
    // The model receives a bare pointer while the unique_ptr keeps ownership. The clips are
    // declared before the model, so they outlive it.
    EXPECT_TRUE(chicken->AddAnimation(bin.get()));
    EXPECT_FALSE(chicken->AddAnimation(xml.get())) << "a second animation of the same name is refused";
    EXPECT_EQ(chicken->GetAnimationAt(0), bin.get());
    // Index 1 is past the single accepted clip. Null here also shows that the refused duplicate
    // was not stored.
    EXPECT_EQ(chicken->GetAnimationAt(1), nullptr);
    auto vane = LoadModel("env_vane.mob");
    EXPECT_FALSE(vane->AddAnimation(bin.get())) << "5-joint clip on a 2-joint model";
}

TEST(ModelEncodingsTest, ChickenWalkPervertexEncodingsAgree)
{
    auto bin = LoadAnimation<MOPervertexAnimation>("encodings/chicken_walk.mobva");
    auto xml = LoadAnimation<MOPervertexAnimation>("encodings/chicken_walk.moxva");
    auto compact = LoadAnimation<MOPervertexAnimation>("encodings/chicken_walk.vobva");
    EXPECT_EQ(bin->name, "walk");
    EXPECT_EQ(bin->frameCount, 20);
    // Tolerance 0 for the XML, because it must reproduce the binary values; the compact encoding
    // gets the half-float allowance.
    ExpectSameFrames(*bin, *xml, 0, true);
    ExpectSameFrames(*bin, *compact, kHalf, true);
    ASSERT_EQ(bin->frames[0].buffers.size(), 1u);
    EXPECT_EQ(bin->frames[0].buffers[0]->name, "body");
    EXPECT_EQ(bin->frames[0].tags.size(), 4u);
}

TEST(ModelEncodingsTest, VanePervertexVersionsAndEncodingsAgree)
{
    // This file is the reference for the whole table below, so its own content is pinned down
    // first.
    auto v1 = LoadAnimation<MOPervertexAnimation>("animation/env_vane.mobva");
    EXPECT_EQ(v1->name, "process");
    EXPECT_EQ(v1->frameCount, 20);
    EXPECT_EQ(v1->frameRate, 10);
    // 20 frames at 10 per second last 2 seconds.
    EXPECT_FLOAT_EQ(v1->duration, 2.0f);
    ASSERT_EQ(v1->frames.size(), 20u);
    EXPECT_EQ(v1->frames[0].tags.size(), 3u);

    // One row per encoding: how far its values may stray from the reference and whether it holds
    // tags.
    struct Case {
        const char* file;
        float tolerance;
        bool tags;
    };
    const Case cases[] = {
        {"encodings/env_vane.moxva", 0, true},
        {"encodings/env_vane_v0.mobva", 0, false}, // version 0 has no place for tags
        {"encodings/env_vane_v3.mobva", kHalf, true}, // binary blocks, compact tags
        {"encodings/env_vane_v1.vobva", kHalf, true}, // compact blocks, binary tags
        {"encodings/env_vane.vobva", kHalf, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto other = LoadAnimation<MOPervertexAnimation>(c.file);
        ExpectSameFrames(*v1, *other, c.tolerance, c.tags);
        // ExpectSameFrames skipped the tags for this row, so their absence is checked separately.
        if (!c.tags) {
            EXPECT_TRUE(other->frames[0].tags.empty());
        }
    }
    auto vane = LoadModel("env_vane.mob");
    EXPECT_TRUE(vane->AddAnimation(v1.get()));
}

TEST(ModelEncodingsTest, InstancesShareTheSourceDataAndFreeOnlyTheirOwn)
{
    auto source = LoadModel("chicken.mob");
    // The caller owns the returned instance and deletes it below, while the source is still alive.
    MOModel* instance = source->CreateInstance();
    EXPECT_TRUE(instance->isInstance);
    EXPECT_TRUE(instance->sharesData);
    EXPECT_EQ(instance->sourceModel, source.get());
    // Pointers are compared, not contents: the skeleton is one shared object, while the pose must
    // be a separate one so that two instances can be posed independently.
    EXPECT_EQ(instance->skeleton, source->skeleton);
    ASSERT_TRUE(instance->pose);
    EXPECT_NE(instance->pose, source->pose);
    ExpectSameJoints(*instance->pose, *source->skeleton);
    // The vectors hold pointers, so equality means that the mesh records themselves are shared.
    // The tag checks below work the same way.
    EXPECT_EQ(instance->meshes, source->meshes);
    EXPECT_EQ(instance->currentTags.at("tag_head"), source->currentTags.at("tag_head"));
    EXPECT_EQ(instance->bindTags.at("tag_head"), source->bindTags.at("tag_head"));
    // STREQ compares the text, so the two names may live at different addresses.
    EXPECT_STREQ(instance->getName(), source->getName());
    delete instance;
    // Under the sanitizer a freed mesh or tag would be reported here.
    EXPECT_EQ(source->meshes[0]->mesh->name, "body");
    EXPECT_EQ(source->currentTags.at("tag_head")->name, "tag_head");
}
