// XML meshes, models and animations: the reading rules and refusals of each element.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "ModelTestSupport.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"

using namespace model_test;
using kel::MOGeometryBuffer;
using kel::MOModel;
using kel::MOPervertexAnimation;
using kel::MOSkeletalAnimation;
using testing_support::LogCapture;

namespace {

// The tests assemble XML text from small builders, load it as meshes, models and animations, and
// check both the values read and the message of each refusal. The builders take the stated counts
// apart from the elements they put in, so a case can state one number and hold another. Vertices
// go into meshes, and meshes go into models or per-vertex frames. The resource name matters,
// because its extension selects the reader and its text appears in messages. Each refusal gets a
// new object and a new log capture, so its message is counted alone.
std::string Vert(const char* x, const std::string& weights = "<weights><weight bone=\"0\" value=\"1\" offset=\"(0;0;0)\"/></weights>",
                 int stated = 1)
{
    return std::string("<vert coord=\"(") + x + ";0;0)\" normal=\"(0;0;1)\" texCoord=\"(0.5;0.25)\" weights=\"" +
           std::to_string(stated) + "\">" + weights + "</vert>";
}

// The count and weights arguments are only what the element states; the vertices are whatever text
// is passed. The defaults fit three vertices with one weight each and a single face.
std::string Mesh(const std::string& name, int count, const std::string& verts,
                 const std::string& faces = "<faces count=\"1\"><face verts=\"(0;1;2)\"/></faces>", int weights = 3)
{
    return "<mesh name=\"" + name + "\" material=\"x.mom\"><oobb min=\"(0;0;0)\" max=\"(2;0;0)\"/><verts vertsCount=\"" +
           std::to_string(count) + "\" weightsCount=\"" + std::to_string(weights) + "\">" + verts + "</verts>" + faces +
           "</mesh>";
}

// Three vertices at x = 0, 1 and 2, each with one weight on joint 0. This matches the defaults of
// the mesh builder, and it means a model using it needs at least one joint.
const std::string kTriangle = Vert("0") + Vert("1") + Vert("2");

bool LoadMesh(const std::string& xml, MOGeometryBuffer& buffer)
{
    // The name ends up in messages, and one refusal below expects it there.
    auto res = FromBytes("m.mox", xml);
    return buffer.LoadFromResource(*res);
}

} // namespace

TEST(ModelXmlTest, MeshReadsVerticesWeightsAndFaces)
{
    MOGeometryBuffer buffer;
    const std::string noValue = "<weights><weight bone=\"0\" offset=\"(1;2;3)\"/></weights>";
    // Four vertices carry three weights in all, because the last one states 0 and has no weights
    // element. The stated total of 3 is therefore right.
    ASSERT_TRUE(LoadMesh(Mesh("m", 4, Vert("0", noValue) + Vert("1") + Vert("2") + Vert("3", "", 0)), buffer));
    EXPECT_EQ(buffer.name, "m");
    // Element 3 is the x of the box's maximum, which the builder writes as 2.
    EXPECT_EQ(buffer.box[3], 2.0f);
    ASSERT_EQ(buffer.vertexCount, 4u);
    EXPECT_EQ(buffer.weights[0].value, 1.0f) << "a weight without value weighs 1";
    EXPECT_EQ(buffer.weights[0].offset.z, 3.0f);
    // The first weight is the running sum of the weights before the vertex: 1 + 1 = 2.
    EXPECT_EQ(buffer.vertices[2].firstWeight, 2);
    EXPECT_EQ(buffer.vertices[3].weightCount, 0) << "no weights stated, none loaded, right after weighted vertices";
    EXPECT_EQ(buffer.vertices[1].texCoord.y, 0.25f);
    ASSERT_EQ(buffer.faceCount, 1u);
    EXPECT_EQ(buffer.faces[0].v[2], 2);
}

TEST(ModelXmlTest, MeshRefusals)
{
    struct Case {
        const char* label;
        std::string xml;
        const char* message;
        // False where the refused mesh keeps what it had read so far; the counts are then left
        // unchecked.
        bool cleared;
    };
    // Each case breaks one rule in an otherwise fitting mesh. With room for two weights, the third
    // vertex, index 2, is the one that overflows. The face indices 3 and -1 are both reported as
    // 65535, so the message does not show the number written in the file.
    const Case cases[] = {
        {"more verts than stated", Mesh("m", 3, kTriangle + Vert("3")),
         "MOVertexBuffer::LoadFromText() Vertex buffer overflow (3/3)", true},
        {"weights stated 2, 1 loaded",
         Mesh("m", 3, Vert("0", "<weights><weight bone=\"0\" offset=\"(0;0;0)\"/></weights>", 2) + Vert("1") + Vert("2")),
         "MOVertexBuffer::LoadFromText() 2 weights stated, but 1 loaded", false},
        {"more weights than the mesh holds", Mesh("m", 3, kTriangle, "", 2),
         "MOVertexBuffer::LoadFromText() Weights buffer overflow (2/2) at vertex 2", true},
        {"no verts", "<mesh name=\"m\"/>", "Can't load vertex buffer from file 'm.mox'", true},
        {"zero vertices", Mesh("m", 0, ""), "Vertex count can't be null", true},
        {"missing coord", Mesh("m", 1, "<vert normal=\"(0;0;1)\" texCoord=\"(0;0)\" weights=\"0\"/>", "", 0),
         "String to Vector3f (Coordinates) conversation error", true},
        {"missing max", "<mesh name=\"m\"><oobb min=\"(0;0;0)\"/></mesh>", "(OBB max) conversation error", true},
        {"face count 0", Mesh("m", 3, kTriangle, "<faces count=\"0\"/>"), "Faces count can not be null", true},
        {"more faces than count",
         Mesh("m", 3, kTriangle, "<faces count=\"1\"><face verts=\"(0;1;2)\"/><face verts=\"(0;1;2)\"/></faces>"),
         "MOVertexBuffer::LoadFromText() Can't create face", true},
        {"face index outside", Mesh("m", 3, kTriangle, "<faces count=\"1\"><face verts=\"(0;1;3)\"/></faces>"),
         "names vertex 65535 of 3", true},
        {"negative face index", Mesh("m", 3, kTriangle, "<faces count=\"1\"><face verts=\"(0;-1;2)\"/></faces>"),
         "names vertex 65535 of 3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture cap;
        MOGeometryBuffer buffer;
        EXPECT_FALSE(LoadMesh(c.xml, buffer));
        // Exactly one match is asked for, so a refusal reported twice also fails.
        EXPECT_EQ(cap.count(c.message), 1) << cap.text();
        if (c.cleared) {
            // The counts are unsigned, so a sum of 0 shows that all three were reset.
            EXPECT_EQ(buffer.vertexCount + buffer.faceCount + buffer.weightCount, 0u);
        }
    }
}

TEST(ModelXmlTest, ModelElementsAreOptionalAndCountsChecked)
{
    MOModel empty;
    auto res = FromBytes("e.mox", "<?xml version=\"1.0\"?><model/>");
    ASSERT_TRUE(empty.loadFromResource(*res));
    // Even an empty model gets a skeleton and a pose, so code using them after a successful load
    // finds zero joints instead of null.
    ASSERT_TRUE(empty.skeleton && empty.pose);
    EXPECT_EQ(empty.skeleton->JointCount(), 0u);
    EXPECT_EQ(empty.meshCount, 0);

    const std::string tag = "<tag name=\"t\" position=\"(1;0;0)\" rotation=\"(0;0;0;1)\" scale=\"(1;1;1)\" "
                            "parent_bone=\"1\" enabled=\"true\"/>";
    // Same name as the tag before and only x differs, 9 instead of 1, so the value read back tells
    // which of the two was kept.
    const std::string tag2 = "<tag name=\"t\" position=\"(9;0;0)\" rotation=\"(0;0;0;1)\" scale=\"(1;1;1)\" "
                             "parent_bone=\"1\" enabled=\"true\"/>";
    MOModel dup;
    auto dupRes = FromBytes("d.mox", "<model><skeleton joints=\"1\"><joint parent=\"-1\" pos=\"(0;0;0)\" "
                                     "orient=\"(0.5;0.5;0.5;7)\"/></skeleton><tags>" + tag + tag2 + "</tags></model>");
    ASSERT_TRUE(dup.loadFromResource(*dupRes));
    // A repeated name is no error: the load succeeds, the first tag stays and the count includes
    // it once.
    EXPECT_EQ(dup.tagCount, 1);
    EXPECT_EQ(dup.currentTags.at("t")->position.x, 1.0f);
    // w = -sqrt(1 - 3 * 0.25) = -0.5, taken from the first three numbers. The 7 in the text has no
    // effect.
    EXPECT_EQ(dup.skeleton->joints[0].orientation.w, -0.5f) << "w is computed, the fourth number ignored";

    // Fewer meshes than announced: only the ones read are kept.
    MOModel fewer;
    auto fewerRes = FromBytes("f.mox", "<model><skeleton joints=\"1\"><joint parent=\"-1\" pos=\"(0;0;0)\" "
                                       "orient=\"(0;0;0;-1)\"/></skeleton><meshes count=\"3\">" +
                                           Mesh("a", 3, kTriangle) + "</meshes></model>");
    ASSERT_TRUE(fewer.loadFromResource(*fewerRes));
    // The count follows the meshes read and not the 3 announced, so loops over it stay inside the
    // list.
    EXPECT_EQ(fewer.meshCount, 1);
    ASSERT_EQ(fewer.meshes.size(), 1u);
    EXPECT_EQ(fewer.meshes[0]->materialName, "x.mom");

    struct Case {
        const char* label;
        std::string xml;
        const char* message;
    };
    const std::string skeleton = "<skeleton joints=\"1\"><joint parent=\"-1\" pos=\"(0;0;0)\" orient=\"(0;0;0)\"/></skeleton>";
    // More meshes than announced is refused although fewer is accepted, and the message then gives
    // 2 as both numbers. The weight case has no skeleton, so even joint 0 is missing. In the
    // parent case a skeleton of one joint names index 1, which is just outside.
    const Case cases[] = {
        {"parse error", "<model><meshes>", "Can't parse model xml data from file b.mox"},
        {"no mesh count", "<model><meshes/></model>", "MOModel::loadXML() Mesh count not set in 'b.mox'\n"},
        {"three meshes for two",
         "<model>" + skeleton + "<meshes count=\"2\">" + Mesh("a", 3, kTriangle) + Mesh("b", 3, kTriangle) +
             Mesh("c", 3, kTriangle) + "</meshes></model>",
         "MOModel::loadXML() Wrong mesh count. Described 2 but 2 is loaded in 'b.mox'\n"},
        {"weight on a missing joint", "<model><meshes count=\"1\">" + Mesh("a", 3, kTriangle) + "</meshes></model>",
         "weights joint 0 of a skeleton of 0"},
        {"joint parent outside",
         "<model><skeleton joints=\"1\"><joint parent=\"1\" pos=\"(0;0;0)\" orient=\"(0;0;0)\"/></skeleton></model>",
         "has parent 1 outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture cap;
        MOModel model;
        auto bad = FromBytes("b.mox", c.xml);
        EXPECT_FALSE(model.loadFromResource(*bad));
        // A failed load leaves no pose, also in the cases where a valid skeleton had been read
        // before the error.
        EXPECT_EQ(model.pose, nullptr);
        EXPECT_EQ(cap.count(c.message), 1) << cap.text();
    }
}

TEST(ModelXmlTest, SkeletalXmlChannelsAndComputedW)
{
    EXPECT_EQ(kel::ComputeW(0.5f, 0.5f, 0.5f), -0.5f);
    // 0.81 + 0.81 exceeds 1, so the remainder is negative. It counts as 0 instead of giving the
    // root of a negative number.
    EXPECT_EQ(kel::ComputeW(0.9f, 0.9f, 0.0f), 0.0f);
    // The root is taken with a minus sign, so no rotation comes out as w = -1, the same rotation
    // as +1.
    EXPECT_EQ(kel::ComputeW(0, 0, 0), -1.0f);

    // Joint 0 animates x, y, z of its orientation (56, w computed); joint 1 all four (120, w kept).
    const std::string xml =
        "<animations><animation name=\"spin\" frames=\"1\" frameRate=\"4\" animatedComponents=\"7\">"
        "<baseframe joints=\"2\"><joint parent=\"-1\" transFlag=\"56\" ipos=\"(1;0;0)\" iorient=\"(0;0;0;-1)\"/>"
        "<joint parent=\"0\" transFlag=\"120\" ipos=\"(0;2;0)\" iorient=\"(0;0;0;-1)\"/></baseframe>"
        "<frame>0;0;0.6;0;0;0;1;</frame></animation></animations>";
    // The seven numbers of the frame are used up in joint order: 0, 0, 0.6 for the root and 0, 0,
    // 0, 1 for the child. The flags decide how many each joint takes, so one wrong flag shifts all
    // numbers after it.
    MOSkeletalAnimation clip;
    auto res = FromBytes("s.moxsa", xml);
    ASSERT_TRUE(clip.LoadFromResource(*res));
    EXPECT_EQ(clip.name, "spin");
    EXPECT_EQ(clip.frameTime, 0.25f);
    // One frame at 4 per second: 1 / 4 = 0.25 s for the frame and for the whole clip.
    EXPECT_EQ(clip.duration, 0.25f);
    ASSERT_EQ(clip.frames.size(), 1u);
    const kel::Joint& root = clip.frames[0]->joints[0];
    EXPECT_FLOAT_EQ(root.orientation.z, 0.6f);
    // w = -sqrt(1 - 0.36) = -0.8.
    EXPECT_FLOAT_EQ(root.orientation.w, -0.8f);
    EXPECT_EQ(root.position.x, 1.0f) << "unflagged channels come from the base frame";
    // The child: w kept at +1, composed with the parent; its position turned by the parent's rotation.
    const kel::Joint& child = clip.frames[0]->joints[1];
    EXPECT_EQ(child.parent, 0);
    // With z = 0.6 and w = -0.8 the cosine of the turn is 0.64 - 0.36 = 0.28, so y is 2 * 0.28 =
    // 0.56.
    const float turned = 2.0f * (0.8f * 0.8f - 0.6f * 0.6f); // y of (0, 2, 0) rotated about z
    EXPECT_NEAR(child.position.y, turned, 1e-5f);
    // The root's x of 1 is added to the turned offset 2 * 2 * 0.6 * 0.8 = 1.92, giving 2.92.
    // Frames thus hold joints in model space and not relative to the parent.
    EXPECT_NEAR(child.position.x, 1.0f + 2.0f * 2.0f * 0.6f * 0.8f, 1e-5f);
    // A computed w of -1 would flip the product's sign; the kept +1 leaves the parent's rotation.
    EXPECT_NEAR(child.orientation.z, 0.6f, 1e-6f);
    EXPECT_NEAR(child.orientation.w, -0.8f, 1e-6f);

    struct Case {
        const char* label;
        std::string xml;
        const char* message;
    };
    // Flag 7 has three bits set, but the frame holds two numbers. In the parent case joint 0 names
    // itself: a parent must have a lower index, because a child is composed with a parent already
    // worked out. A document without an animation gives the same message as one stating 0 frames.
    const Case cases[] = {
        {"too few numbers",
         "<a><animation name=\"x\" frames=\"1\" frameRate=\"1\"><baseframe joints=\"1\"><joint parent=\"-1\" "
         "transFlag=\"7\" ipos=\"(0;0;0)\" iorient=\"(0;0;0;-1)\"/></baseframe><frame>1;2;</frame></animation></a>",
         "holds fewer numbers than flagged"},
        {"parent after child",
         "<a><animation name=\"x\" frames=\"1\" frameRate=\"1\"><baseframe joints=\"1\"><joint parent=\"0\" "
         "transFlag=\"1\" ipos=\"(0;0;0)\" iorient=\"(0;0;0;-1)\"/></baseframe><frame>1;</frame></animation></a>",
         "does not precede it"},
        {"no frames",
         "<a><animation name=\"x\" frames=\"0\" frameRate=\"1\"><baseframe joints=\"1\"><joint parent=\"-1\" "
         "transFlag=\"1\" ipos=\"(0;0;0)\" iorient=\"(0;0;0;-1)\"/></baseframe></animation></a>",
         "has no frames"},
        {"no animation", "<a/>", "has no frames"},
        {"unknown type", "<a/>", "Animation have unknown format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture cap;
        MOSkeletalAnimation bad;
        // The last two cases share the same text and differ only by extension: a skeletal clip
        // refuses the per-vertex one before the content matters.
        auto badRes = FromBytes(std::string(c.label) == "unknown type" ? "b.moxva" : "b.moxsa", c.xml);
        EXPECT_FALSE(bad.LoadFromResource(*badRes));
        // No partly read frames may remain, or a caller could play a clip that was refused.
        EXPECT_TRUE(bad.frames.empty());
        EXPECT_EQ(cap.count(c.message), 1) << cap.text();
    }
}

TEST(ModelXmlTest, PervertexXmlFrameCountsAreChecked)
{
    // The mesh here has no faces, which a frame does not need: it supplies vertices for a mesh
    // that already has its own.
    const std::string frame = "<frame><meshes count=\"1\">" + Mesh("m", 3, kTriangle, "") + "</meshes></frame>";
    // Takes the stated and the actual number of frames separately, and body adds frames of a
    // special shape after the plain ones. The frame rate is 0 throughout, so every case also
    // passes through the guard against dividing by it.
    auto animation = [&](int declared, int held, const std::string& body = "") {
        std::string xml = "<animations><animation name=\"p\" frames=\"" + std::to_string(declared) +
                          "\" frameRate=\"0\">";
        for (int i = 0; i < held; ++i)
            xml += frame;
        return xml + body + "</animation></animations>";
    };
    MOPervertexAnimation two;
    auto res = FromBytes("p.moxva", animation(2, 2));
    ASSERT_TRUE(two.LoadFromResource(*res));
    ASSERT_EQ(two.frames.size(), 2u);
    // The second frame is checked because it shows that reading went past the first and filled its
    // own buffer.
    EXPECT_EQ(two.frames[1].buffers[0]->vertexCount, 3u);
    EXPECT_EQ(two.frameTime, 0.0f) << "a frame rate of 0 divides nothing";
    EXPECT_EQ(two.duration, 0.0f);

    const std::string tag = "<tag name=\"t\" position=\"(1;0;0)\" rotation=\"(0;0;0;1)\" scale=\"(1;1;1)\" "
                            "parent_bone=\"1\" enabled=\"true\"/>";
    MOPervertexAnimation fewTags;
    // The plain frames are left out and the one frame comes from body: it announces three tags but
    // holds one. This is accepted, like a model with fewer meshes than announced.
    auto tagRes = FromBytes("t.moxva", animation(1, 0, "<frame><tags count=\"3\">" + tag + "</tags></frame>"));
    ASSERT_TRUE(fewTags.LoadFromResource(*tagRes));
    EXPECT_EQ(fewTags.frames[0].tags.size(), 1u) << "no unread default tags are kept";

    struct Case {
        const char* label;
        std::string xml;
        const char* message;
    };
    // Each overflow holds one item more than stated: 3 frames for 2, 2 meshes for 1, 2 tags for 1.
    // Stating no frames and giving no text at all are separate refusals with their own messages.
    const Case cases[] = {
        {"three frames for two", animation(2, 3),
         "MOPervertexAnimation::LoadFromXML() Frames buffer overflow in 'b.moxva'\n"},
        {"two meshes for one",
         animation(1, 0,
                   "<frame><meshes count=\"1\">" + Mesh("a", 3, kTriangle, "") + Mesh("b", 3, kTriangle, "") +
                       "</meshes></frame>"),
         "MOPervertexAnimation::LoadFromXML() Frames vertex buffer overflow in 'b.moxva'\n"},
        {"two tags for one", animation(1, 0, "<frame><tags count=\"1\">" + tag + tag + "</tags></frame>"),
         "MOPervertexAnimation::LoadFromXML() Frames tag buffer overflow in 'b.moxva'\n"},
        {"no frames", animation(0, 0), "has no frames"},
        {"no data", "", "MOPervertexAnimation::LoadFromXML() Can't get XML data in 'b.moxva'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture cap;
        MOPervertexAnimation bad;
        auto badRes = FromBytes("b.moxva", c.xml);
        EXPECT_FALSE(bad.LoadFromResource(*badRes));
        // In the first case two good frames come before the extra one. They have to be dropped as
        // well, so a refused clip is empty and never shortened.
        EXPECT_TRUE(bad.frames.empty());
        EXPECT_EQ(cap.count(c.message), 1) << cap.text();
    }
}
