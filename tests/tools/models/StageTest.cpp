// Stage descriptions: faults refused with their line, values keyed apart, the clip's frames ending on the length;
// the model tool's tag scale keys.
#include "description.h"
#include "stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Returns a reference into the stage, which must therefore be a named object that outlives it. An
// unknown name throws, so a test stops rather than checking some other tag.
const mdl::StageTag& Tag(const mdl::Stage& stage, const std::string& name)
{
    for (const mdl::StageTag& tag : stage.tags)
        if (tag.name == name)
            return tag;
    throw mdl::Error("no tag " + name);
}

// Turn about z in degrees, between -360 and 360; x and y are ignored, so it suits only rotations
// about z. For equal positive z and w the half angle is 45 degrees and the result 90; z 1 with w 0
// gives 180.
float HeadingOf(const mdl::Quat& q) { return float(2.0 * std::atan2(q.z, q.w) * 180.0 / 3.14159265358979323846); }

TEST(StageDescription, RefusesFaultsWithTheirLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"tag t position 0 0 0\n", ":1: give the length before the first tag"},
        {"length 2\nlength 3\n", ":2: length given twice"},
        {"length 0\n", ":1: length must be above 0"},
        {"length 2\ntag t\nfps 20\n", ":3: fps must come before the first tag"},
        {"length 2\nfps 12.5\n", ":2: fps must be a whole number"},
        {"length 2\ntag t\ntag t\n", ":3: tag 't' is defined twice"},
        {"length 2\nat 1 position 0 0 0\n", ":2: 'at' before any tag"},
        {"length 2\ntag t\nat 1 scale 2\nat 1 scale 3\n", ":4: key times of a tag must rise"},
        {"length 2\ntag t\nat 2.5 scale 2\n", ":3: key time beyond the stage's length"},
        {"length 2\ntag t position 1 2\n", ":2: missing position"},
        {"length 2\ntag t spin 3\n", ":2: unknown value 'spin'"},
        {"length 2\ntag t enabled maybe\n", ":2: expected yes or no"},
        {"length 2\ntag t heading 10 rotation 0 0 0 1\n", ":2: give heading or rotation, not both"},
        {"length 2\ntag t heading 10\nat 1 rotation 0 0 0 1\n", ":3: tag 't' mixes heading and rotation"},
        {"length 2\ntag t rotation 0 0 0 0\n", ":2: rotation is zero"},
        {"length 2\ntag t scale 1 scale 2\n", ":2: 'scale' given twice"},
        {"fps 10\n", "no length"},
        {"length 2\n", "no tags"},
        {"length 2\nwait 3\n", ":2: unknown keyword 'wait'"},
    };
    for (const Case& c : cases) {
        try {
            mdl::ParseStage(c.text, "stage_1.txt");
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const mdl::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind with position 0 can match only at the start, so this asks that the message
            // open with the source name.
            EXPECT_EQ(std::string(e.what()).rfind("stage_1.txt", 0), 0u) << e.what();
        }
    }
    // A length between frames cannot end on a frame.
    EXPECT_THROW(mdl::BakeStage(mdl::ParseStage("length 1.25\ntag t\n", "s")), mdl::Error);
}

TEST(StageDescription, EachValueRunsFromItsKeyToItsNextKey)
{
    const mdl::Stage stage = mdl::ParseStage("length 6 # seconds\n"
                                             "tag tag_npc position -100 0 0\n"
                                             "at 4 position 100 0 0 heading 0\n"
                                             "at 4.5 heading 270\n"
                                             "at 4.9 scale 1\n"
                                             "at 5 scale 0.001\n"
                                             "at 5.5 enabled no\n"
                                             "tag tag_cow scale 1 2 3 enabled no\n"
                                             "at 2 rotation 0 0 1 0\n",
                                             "stage_1.txt");
    const mdl::StageTag& npc = Tag(stage, "tag_npc");
    // Expected values at t. At 2 s x is halfway from -100 to 100; at 4.25 s heading is half of
    // 270, or 135; at 4.95 s scale is (1 + 0.001) / 2 = 0.5005. enabled does not blend: it is
    // still true at 5.4 s and turns at 5.5 s.
    struct Row {
        double t;
        float x, heading, scale;
        bool enabled;
    };
    // Position runs 0..4 s without waiting for the heading or scale keys between; heading turns the long way.
    const Row rows[] = {{0, -100, 0, 1, true},    {2, 0, 0, 1, true},       {4, 100, 0, 1, true},
                        {4.25, 100, 135, 1, true}, {4.95, 100, 270, 0.5005f, true}, {5.4, 100, 270, 0.001f, true},
                        {5.5, 100, 270, 0.001f, false}, {6, 100, 270, 0.001f, false}};
    for (const Row& r : rows) {
        const mdl::Tag tag = mdl::PoseStageTag(npc, r.t);
        EXPECT_NEAR(tag.pos.x, r.x, 1e-3) << r.t;
        float heading = HeadingOf(tag.rot);
        // The same heading may come out as its negative twin, 270 as -90; adding a turn brings it
        // back. The small tolerance keeps a rounding error just below 0 from becoming 360.
        if (heading < -1e-3f)
            heading += 360.0f;
        EXPECT_NEAR(heading, r.heading, 1e-2) << r.t;
        EXPECT_NEAR(tag.scale.x, r.scale, 1e-4) << r.t;
        EXPECT_EQ(tag.enabled, r.enabled) << r.t;
    }
    // Three scales kept apart; a rotation key turns the default heading into an identity quaternion to blend from.
    const mdl::Tag cow = mdl::PoseStageTag(Tag(stage, "tag_cow"), 1.0);
    EXPECT_FLOAT_EQ(cow.scale.y, 2.0f);
    EXPECT_FLOAT_EQ(cow.scale.z, 3.0f);
    EXPECT_FALSE(cow.enabled);
    // Halfway to the key at 2 s, whose quaternion 0 0 1 0 is a half turn.
    EXPECT_NEAR(HeadingOf(cow.rot), 90.0f, 1e-2);
}

TEST(StageDescription, TheClipEndsOnTheLengthWithEveryTagInEveryFrame)
{
    const mdl::Stage stage =
        mdl::ParseStage("length 1.5\nfps 20\ntag a position 0 0 0\nat 1.5 position 30 0 0\ntag b\n", "s");
    const mdl::VertexAnimation clip = mdl::BakeStage(stage);
    EXPECT_EQ(clip.name, "process");
    EXPECT_EQ(clip.frameRate, 20u);
    ASSERT_EQ(clip.frames.size(), 31u); // frame 30 stands at 1.5 s, where the engine stops the clip
    // Tag b has no keys and no position, yet it must appear in each frame.
    for (const mdl::VertexFrame& frame : clip.frames) {
        ASSERT_EQ(frame.tags.size(), 2u);
        EXPECT_TRUE(frame.buffers.empty());
    }
    EXPECT_FLOAT_EQ(clip.frames.back().tags[0].pos.x, 30.0f);
    // Frame 10 at 20 fps is 0.5 s, a third of the way to 1.5 s, so x is 10.
    EXPECT_FLOAT_EQ(clip.frames[10].tags[0].pos.x, 10.0f);
    const mdl::Model model = mdl::StageModel(stage);
    EXPECT_TRUE(model.meshes.empty());
    EXPECT_TRUE(model.skeleton.empty());
    ASSERT_EQ(model.tags.size(), 2u);
    // With no skeleton there is no joint to hang on, which 255 marks.
    EXPECT_EQ(model.tags[0].parentBone, 255);
}

TEST(ModelTool, TagScaleKeysBlendInTheBake)
{
    const mdl::Description d = mdl::ParseDescription("joint a\ntag t position 0 0 0 joint a\nclip c fps 10 frames 11\n"
                                                     "tagkey 0 t scale 1 1 1 visibility 1\ntagkey 1 t scale 0 2 4\n",
                                                     "d.txt");
    const mdl::VertexAnimation clip = mdl::BakeClip(d, mdl::BuildModel(d), "c");
    // Eleven frames at 10 fps span 0 to 1 s, so frame 5 lies midway between the keys: (1 + 0) / 2,
    // (1 + 2) / 2 and (1 + 4) / 2.
    const mdl::Tag& half = clip.frames[5].tags[0];
    EXPECT_NEAR(half.scale.x, 0.5f, 1e-6);
    EXPECT_NEAR(half.scale.y, 1.5f, 1e-6);
    EXPECT_NEAR(half.scale.z, 2.5f, 1e-6);
    EXPECT_FLOAT_EQ(half.visibility, 1.0f); // the visibility keys stay their own
}

} // namespace
