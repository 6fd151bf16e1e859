// Per-vertex blending of mesh vertices and tags, on the tool's vane and its per-vertex clip.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LogCapture.h"
#include "ModelTestSupport.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"

using namespace model_test;
using kel::MOModel;
using kel::MOPervertexAnimation;
using kel::MORenderVertex;
using testing_support::LogCapture;

namespace {

// The fixture loads the vane model and its per-vertex clip afresh for each test, so a test may
// rename a mesh or switch off interpolation without affecting the next one. SetUp also asserts the
// shape the tests index into without checking: two frames at least, and two buffers in frame 0.
// Both tests blend from frame 0 to frame 1, one writing mesh vertices into a plain array and the
// other writing a tag in place.
struct Vane : testing::Test {
    void SetUp() override
    {
        // The resource is released when SetUp returns, so the tests work on what the model holds
        // by itself after loading.
        std::unique_ptr<kel::ResourceData> res(kel::ResourceData::OpenFile((ModelsDir() + "env_vane.mob").c_str()));
        ASSERT_TRUE(model.loadFromResource(*res)) << "file streams load like memory ones";
        auto clipRes = FromModels("animation/env_vane.mobva");
        ASSERT_TRUE(clip.LoadFromResource(*clipRes));
        ASSERT_GE(clip.frames.size(), 2u);
        ASSERT_EQ(clip.frames[0].buffers.size(), 2u);
    }
    // Returned by mutable reference because one test renames the mesh to break the lookup by name.
    kel::MOMesh& Arrow() { return *model.meshes[1]->mesh; }

    MOModel model;
    MOPervertexAnimation clip;
};

} // namespace

TEST_F(Vane, TransformWritesTheBlendOfTheNamedBuffer)
{
    kel::MOMesh& arrow = Arrow();
    ASSERT_EQ(arrow.name, "arrow");
    // Transform gets a bare pointer without a length, so the array must already hold vertexCount
    // elements.
    std::vector<MORenderVertex> target(arrow.vertexCount);
    const kel::MOGeometryBuffer& frame1 = *clip.frames[1].buffers[1];
    ASSERT_EQ(frame1.name, "arrow");
    // A factor of 1 must give frame 1 itself, which lets the loop compare against stored vertices
    // without computing a blend.
    clip.Transform(target.data(), &arrow, 0, 1, 1.0f);
    for (uint32_t v = 0; v < arrow.vertexCount; ++v) {
        ASSERT_TRUE(Same(target[v].position.x, frame1.vertices[v].position.x)) << v;
        ASSERT_TRUE(Same(target[v].position.y, frame1.vertices[v].position.y)) << v;
        ASSERT_TRUE(Same(target[v].texCoord.y, frame1.vertices[v].texCoord.y)) << v;
    }
    const kel::MOGeometryBuffer& frame0 = *clip.frames[0].buffers[1];
    clip.Transform(target.data(), &arrow, 0, 1, 0.5f);
    // Half way from 2 to 6 would be 2 + (6 - 2) * 0.5 = 4. The comparison below is exact, so the
    // order of operations matters: an equivalent formula such as (a + b) / 2 may round
    // differently.
    const float mid = frame0.vertices[0].position.x + (frame1.vertices[0].position.x - frame0.vertices[0].position.x) * 0.5f;
    EXPECT_EQ(target[0].position.x, mid);

    // A mesh of another name against a frame of two buffers: logged, target untouched.
    const std::string name = arrow.name;
    arrow.name = "nothing";
    // The sevens are a marker: if the failed lookup wrote a blend or cleared the output, the x
    // checked below would change.
    std::vector<MORenderVertex> untouched(arrow.vertexCount, MORenderVertex{{7, 7, 7}, {0, 0, 0}, {0, 0}});
    LogCapture cap;
    clip.Transform(untouched.data(), &arrow, 0, 1, 0.5f);
    EXPECT_EQ(cap.count("MOPervertexAnimation::Transform() Mesh 'nothing' not found in object"), 1);
    EXPECT_EQ(untouched[0].position.x, 7.0f);
    // The name has to be restored before the range check, otherwise the call there would stop at
    // the unknown name and prove nothing about frame numbers.
    arrow.name = name;

    // Frames out of range do nothing.
    clip.Transform(untouched.data(), &arrow, 0, clip.frameCount, 0.5f);
    // frameCount is one past the last valid frame index, the smallest value that must be rejected.
    // The array still holds its sevens from the previous call.
    EXPECT_EQ(untouched[0].position.x, 7.0f);
}

TEST_F(Vane, InterpolateTagFollowsTheFramesByName)
{
    kel::MOTag tag;
    tag.name = "tag_arrow";
    const kel::MOTag* a = nullptr;
    const kel::MOTag* b = nullptr;
    // The tag is searched in frame 0 and the same index is used in frame 1, so this relies on both
    // frames listing their tags in the same order.
    for (size_t k = 0; k < clip.frames[0].tags.size(); ++k)
        if (clip.frames[0].tags[k].name == "tag_arrow") {
            a = &clip.frames[0].tags[k];
            b = &clip.frames[1].tags[k];
        }
    ASSERT_TRUE(a && b);
    // Cleared first so that the check after the call shows InterpolateTag itself marks the matrix
    // for rebuilding.
    tag.matrixDirty = false;
    clip.InterpolateTag(&tag, 0, 1, 1.0f);
    EXPECT_TRUE(Same(tag.position.x, b->position.x));
    EXPECT_TRUE(Same(tag.position.y, b->position.y));
    EXPECT_EQ(tag.visibility, b->visibility);
    EXPECT_TRUE(tag.matrixDirty);

    // The tag still holds frame 1's position from the call above, so reading frame 0's afterwards
    // shows that it was written again and that the factor 0.7 was ignored.
    clip.interpolate = false;
    clip.InterpolateTag(&tag, 0, 1, 0.7f);
    EXPECT_TRUE(Same(tag.position.x, a->position.x)) << "without interpolation frame a's values";
    // Unlike the position, the enabled flag is expected from frame b even when interpolation is
    // off.
    EXPECT_EQ(tag.enabled, b->enabled);

    // A tag whose name is absent from the frames keeps its position.
    kel::MOTag stranger;
    stranger.name = "none";
    stranger.position = {5, 5, 5};
    clip.InterpolateTag(&stranger, 0, 1, 0.5f);
    EXPECT_EQ(stranger.position.x, 5.0f);
}

TEST(ModelLoadTest, ResourcesWithoutDataOrOfAnotherTypeAreRefused)
{
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"missing.mob", "MOModel::loadFromResource() Can't load model from file 'missing.mob'\n"},
    };
    for (const Case& c : cases) {
        LogCapture cap;
        MOModel model;
        // Built from a name alone, without bytes, this reaches the "can't load" message. The png
        // below does carry bytes and so gets the "unknown format" message instead.
        kel::ResourceData empty(c.name);
        EXPECT_FALSE(model.loadFromResource(empty));
        EXPECT_EQ(cap.count(c.message), 1) << cap.text();
    }
    LogCapture cap;
    MOModel model;
    auto png = FromBytes("x.png", "data");
    EXPECT_FALSE(model.loadFromResource(*png));
    EXPECT_EQ(cap.count("MOModel::loadFromResource() Can't load model from file 'x.png'. Model have unknown format\n"),
              1);

    kel::MOSkeletalAnimation skeletal;
    kel::ResourceData none("none.mobsa");
    // The skeletal message is looked up in a capture of its own, opened just before the load.
    LogCapture animationCap;
    EXPECT_FALSE(skeletal.LoadFromResource(none));
    EXPECT_EQ(animationCap.count("Can't load skeletal animation from file 'none.mobsa'"), 1);
}

TEST(ModelSkinningTest, ProcessorSkinningOfTheWalkGivesThePervertexFrames)
{
    MOModel chicken;
    auto res = FromModels("chicken.mob");
    ASSERT_TRUE(chicken.loadFromResource(*res));
    kel::MOSkeletalAnimation walk;
    auto walkRes = FromModels("animation/chicken_walk.mobsa");
    ASSERT_TRUE(walk.LoadFromResource(*walkRes));
    MOPervertexAnimation baked;
    auto bakedRes = FromModels("encodings/chicken_walk.mobva");
    ASSERT_TRUE(baked.LoadFromResource(*bakedRes));
    // The loops use one frame index for both clips, so their lengths must agree first.
    ASSERT_EQ(baked.frames.size(), walk.frames.size());

    for (size_t f = 0; f < walk.frames.size(); ++f) {
        for (size_t m = 0; m < chicken.meshes.size(); ++m) {
            const kel::MOMesh& mesh = *chicken.meshes[m]->mesh;
            // A new array per mesh and frame, so texture coordinates found in it can only have
            // been written by the skinning call.
            std::vector<MORenderVertex> out(mesh.vertexCount);
            mesh.WriteSkinnedPositions(*walk.frames[f], out.data());
            // Buffers are paired with meshes by position, not by name.
            const kel::MOGeometryBuffer& expected = *baked.frames[f].buffers[m];
            for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
                // Positions get a tolerance because skinning computes them in floating point,
                // while the texture coordinate is compared exactly with the mesh's own.
                ASSERT_NEAR(out[v].position.x, expected.vertices[v].position.x, 1e-4f) << f << "/" << m << "/" << v;
                ASSERT_NEAR(out[v].position.y, expected.vertices[v].position.y, 1e-4f) << f << "/" << m << "/" << v;
                ASSERT_NEAR(out[v].position.z, expected.vertices[v].position.z, 1e-4f) << f << "/" << m << "/" << v;
                ASSERT_EQ(out[v].texCoord.x, mesh.renderVertices[v].texCoord.x);
            }
        }
    }
}

TEST(ModelSkinningTest, CardVerticesCarryFourIndicesAndWeights)
{
    // One vertex of five weights on joints 1..5: the card gets the first four.
    const std::string xml =
        "<mesh name=\"m\"><verts vertsCount=\"2\" weightsCount=\"5\">"
        "<vert coord=\"(1;2;3)\" normal=\"(0;0;1)\" texCoord=\"(0.5;0.25)\" weights=\"5\"><weights>"
        "<weight bone=\"1\" value=\"0.1\" offset=\"(0;0;0)\"/><weight bone=\"2\" value=\"0.2\" offset=\"(0;0;0)\"/>"
        "<weight bone=\"3\" value=\"0.3\" offset=\"(0;0;0)\"/><weight bone=\"4\" value=\"0.3\" offset=\"(0;0;0)\"/>"
        "<weight bone=\"5\" value=\"0.1\" offset=\"(0;0;0)\"/></weights></vert>"
        "<vert coord=\"(4;5;6)\" normal=\"(1;0;0)\" texCoord=\"(1;1)\" weights=\"0\"/></verts></mesh>";
    auto res = FromBytes("m.mox", xml);
    kel::MOMesh mesh(*res);
    ASSERT_EQ(mesh.vertexCount, 2u);
    // One output record is kSkinnedVertexSize bytes. The checks below read position at 0, four
    // one-byte indices at 12, four float weights at 16 and the texture coordinate at 44.
    std::vector<uint8_t> out(2 * kel::kSkinnedVertexSize);
    mesh.WriteSkinnedVertices(out.data());
    float f[3];
    // The floats are copied out with memcpy because the output is a plain byte array. The third
    // one is z.
    std::memcpy(f, out.data(), 12);
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(out[12], 1);
    EXPECT_EQ(out[15], 4);
    // Offset 16 + 12 is the fourth weight. It stays 0.3 although the four kept weights sum to 0.9,
    // so they are not rescaled; rescaling would give about 0.333.
    std::memcpy(f, out.data() + 16 + 12, 4);
    EXPECT_EQ(f[0], 0.3f);
    std::memcpy(f, out.data() + 44, 8);
    EXPECT_EQ(f[1], 0.25f);
    // The unweighted vertex: indices and weights 0.
    const uint8_t* second = out.data() + kel::kSkinnedVertexSize;
    // Bytes 12 to 31 cover the four indices and the four weights.
    for (int i = 12; i < 32; ++i)
        EXPECT_EQ(second[i], 0) << i;

    // On the processor an unweighted vertex keeps its rest position.
    kel::Skeleton skeleton;
    // Joint numbers go up to 5, so the skeleton needs six joints.
    skeleton.Reset(6);
    for (kel::Joint& joint : skeleton.joints)
        joint.position = {10, 0, 0};
    std::vector<MORenderVertex> moved(2);
    mesh.WriteSkinnedPositions(skeleton, moved.data());
    // Rest x of 1 plus the joints' common shift of 10 gives 11 when the five weights count, since
    // they sum to 1. The card's four sum to 0.9 and would fall short.
    EXPECT_NEAR(moved[0].position.x, 11.0f, 1e-5f);
    EXPECT_EQ(moved[1].position.x, 4.0f);
}
