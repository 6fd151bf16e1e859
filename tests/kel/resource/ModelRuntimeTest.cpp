// Model playback on the game clock: one-shot, loop, reverse, per-vertex wrap, cross-fade, tags following joints, queries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "LogCapture.h"
#include "ModelTestSupport.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"

using namespace model_test;
using kel::Joint;
using kel::MOModel;
using kel::MOPervertexAnimation;
using kel::MOSkeletalAnimation;
using kel::MOTag;
using kel::Skeleton;
using testing_support::LogCapture;

namespace {

// The tests build small models and clips in memory, start a clip, step the model with chosen times
// and compare clock, frame numbers and shown positions with values worked out by hand. Frame k of
// a built clip holds x = k plus a base, so a position read back tells which two frames were
// blended and at what weight. Skeletal clips are seen through the model's pose, per-vertex clips
// through a mesh's render vertices and a tag. Clips reach the model as raw pointers and stay owned
// by the test, so they must outlive their use. The last test also loads a model file from the game
// directory.
constexpr int kFrames = 10;
// With 10 frames at 10 per second a clip lasts 1.0 s and frame k starts at k / 10 s, so the last
// frame starts at 0.9 s. The expected clocks and frames below rest on both constants.
constexpr int kRate = 10;

// Clips built by hand pass through no loader, so the derived times are filled in here: 10 frames
// at 10 per second give a frame time of 0.1 and a duration of 1.0. The rate must not be 0, because
// it divides.
void SetTiming(kel::MOAnimation& clip, int frames, int rate)
{
    clip.frameCount = frames;
    clip.frameRate = rate;
    clip.frameTime = 1.0f / float(rate);
    clip.duration = float(frames) * clip.frameTime;
}

// Two joints; in frame k joint 0 sits at x = base + k, so the pose shows which frames were blended.
std::unique_ptr<MOSkeletalAnimation> Skeletal(const std::string& name, float base, int frames = kFrames)
{
    auto clip = std::make_unique<MOSkeletalAnimation>();
    clip->name = name;
    SetTiming(*clip, frames, kRate);
    for (int k = 0; k < frames; ++k) {
        auto* frame = new Skeleton();
        frame->Reset(2);
        // The first joint has parent -1, which makes it the root. With base 100, frame 3 puts it
        // at x = 103, so frames of two clips cannot be confused in a fade.
        frame->Append(Joint{-1, {base + float(k), 0, 0}, {0, 0, 0, 1}});
        frame->Append(Joint{0, {0, 1, 0}, {0, 0, 0, 1}});
        clip->frames.push_back(frame);
    }
    return clip;
}

// A model with the two-joint skeleton and no meshes.
std::unique_ptr<MOModel> Rigged()
{
    auto model = std::make_unique<MOModel>();
    model->skeleton = new Skeleton();
    model->skeleton->Reset(2);
    model->skeleton->Append(Joint{-1, {0, 0, 0}, {0, 0, 0, 1}});
    model->skeleton->Append(Joint{0, {0, 1, 0}, {0, 0, 0, 1}});
    // The pose is a separate copy of the skeleton, so playback can overwrite it and leave the rest
    // skeleton as it was. It starts with joint 0 at x = 0.
    model->pose = model->skeleton->Copy();
    return model;
}

// Joint 0 is the one whose x encodes the frame number.
float PoseX(const MOModel& model) { return model.pose->joints[0].position.x; }

} // namespace

TEST(ModelRuntimeTest, ForwardOneShotStopsOnTheLastFrameAndKeepsItsPose)
{
    // Expects a forward one-shot to end where the last frame starts, (10 - 1) * 0.1 = 0.9 s, and
    // not at the full duration of 1.0 s.
    auto model = Rigged();
    auto clip = Skeletal("walk", 0);
    ASSERT_TRUE(model->AddAnimation(clip.get()));
    model->PlayAnimation("walk");
    EXPECT_TRUE(model->playing);
    EXPECT_EQ(model->looping, 0);
    // The steps add up to 0.8 s, still short of 0.9 s, so the clip must go on playing.
    for (double dt : {0.3, 0.25, 0.25})
        model->Update(dt);
    EXPECT_TRUE(model->playing);
    EXPECT_NEAR(PoseX(*model), 8.0f, 1e-4f) << "clock 0.8 shows frame 8";
    model->Update(0.15); // the updates sum to 0.95 s
    EXPECT_FALSE(model->playing);
    // Both frame numbers end on the last valid index, so a later blend has nothing beyond it to
    // read.
    EXPECT_EQ(model->currentFrame, 9);
    EXPECT_EQ(model->nextFrame, 9);
    EXPECT_FLOAT_EQ(model->animationClock, 0.9f);
    EXPECT_NEAR(PoseX(*model), 8.0f, 1e-4f) << "the update that reaches the end does not re-evaluate the pose";
    // Not playing: the clock still runs to the end, the pose stays.
    model->Update(0.5);
    EXPECT_FLOAT_EQ(model->animationClock, 0.9f);
    EXPECT_NEAR(PoseX(*model), 8.0f, 1e-4f);
}

TEST(ModelRuntimeTest, LoopingAndReverseWrapTheClock)
{
    // Each case places the clock just inside one end and lets a single step of 0.1 s cross it.
    struct Case {
        const char* what;
        bool reverse;
        float clock;
        float expectClock;
        int current, next;
        float poseX;
    };
    // Forward, 0.95 + 0.1 = 1.05 wraps by the duration of 1.0 to 0.05. Backward, 0.05 - 0.1 =
    // -0.05 wraps to 0.95, where the next frame is the lower one: halfway from 9 to 8 gives 8.5.
    const Case cases[] = {
        {"forward past the end", false, 0.95f, 0.05f, 0, 1, 0.5f},
        {"backward past the start", true, 0.05f, 0.95f, 9, 8, 9.0f - 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = Rigged();
        auto clip = Skeletal("walk", 0);
        ASSERT_TRUE(model->AddAnimation(clip.get()));
        model->PlayAnimation("walk");
        // Looping, direction and clock are set after the start, because starting a clip puts the
        // clock at an end of its own. Setting the clock earlier would lose the case's value.
        model->looping = 1;
        model->reverse = c.reverse;
        model->animationClock = c.clock;
        model->Update(0.1);
        // The wrapped clock comes out of float additions, so it is compared with a tolerance; the
        // frame numbers must match exactly.
        EXPECT_NEAR(model->animationClock, c.expectClock, 1e-6f);
        EXPECT_EQ(model->currentFrame, c.current);
        EXPECT_EQ(model->nextFrame, c.next);
        EXPECT_TRUE(model->playing);
        // Forward blends frames 0 and 1 at weight about 0.5; backward frames 9 and 8 at weight about 0.5.
        EXPECT_NEAR(PoseX(*model), c.poseX, 1e-3f);
    }
}

TEST(ModelRuntimeTest, RestartAndReverseOneShot)
{
    auto model = Rigged();
    auto clip = Skeletal("walk", 0);
    ASSERT_TRUE(model->AddAnimation(clip.get()));
    ASSERT_TRUE(model->SetAnimation("walk"));
    // The clip is selected and the flags are set by hand, so the restart under test is the
    // explicit call and it already finds the direction it has to use.
    model->playing = true;
    model->reverse = true;
    model->RestartAnimation();
    EXPECT_FLOAT_EQ(model->animationClock, 1.0f);
    // A backward restart puts the clock at the full duration, and 1.0 / 0.1 gives frame 10, one
    // past the last index 9. Right after this restart currentFrame must therefore not be used as
    // an index into the frames.
    EXPECT_EQ(model->currentFrame, 10);
    EXPECT_EQ(model->nextFrame, 9);
    // 1.0 - 0.6 leaves 0.4, so the clip still plays. The second step would reach -0.2 and is held
    // at 0.
    model->Update(0.6);
    EXPECT_TRUE(model->playing);
    model->Update(0.6);
    EXPECT_FALSE(model->playing) << "a backward one-shot stops at 0";
    EXPECT_EQ(model->currentFrame, 0);
    EXPECT_EQ(model->nextFrame, 0);
    EXPECT_EQ(model->animationClock, 0.0f);
    EXPECT_EQ(PoseX(*model), 0.0f) << "backward steps evaluate the pose also when they stop";

    model->reverse = false;
    model->RestartAnimation();
    EXPECT_EQ(model->animationClock, 0.0f);
    EXPECT_EQ(model->currentFrame, 0);

    // The free rewind is the same restart, in both directions; a null model is ignored.
    model->Update(0.45);
    // The direction has to be set before the rewind, since it picks the end: 1.0 s when backward,
    // 0 when forward.
    model->reverse = true;
    kel::RewindAnimation(model.get());
    EXPECT_FLOAT_EQ(model->animationClock, 1.0f);
    EXPECT_EQ(model->currentFrame, 10);
    model->reverse = false;
    kel::RewindAnimation(model.get());
    EXPECT_EQ(model->animationClock, 0.0f);
    EXPECT_EQ(model->currentFrame, 0);
    EXPECT_EQ(model->nextFrame, 0);
    kel::RewindAnimation(nullptr);

    // A time that is not a number counts as a millisecond.
    model->playing = true;
    model->looping = 1;
    // The rewind left the clock at 0, so the value read afterwards is the length of the step
    // itself. Without the replacement the clock would become NaN and every later time with it.
    model->Update(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FLOAT_EQ(model->animationClock, 0.001f);
}

TEST(ModelRuntimeTest, CrossFadeTakesAQuarterSecondAndHoldsTheClock)
{
    auto model = Rigged();
    auto idle = Skeletal("idle", 0);
    // The base of 100 keeps the two clips far apart, so the x of joint 0 gives the fade weight
    // directly.
    auto walk = Skeletal("walk", 100);
    ASSERT_TRUE(model->AddAnimation(idle.get()));
    ASSERT_TRUE(model->AddAnimation(walk.get()));
    model->PlayAnimation("idle");
    model->Update(0.3); // frame 3 recorded as the frame to fade from
    model->playing = false;
    // Selecting another clip remembers the old one as the source of the fade and starts the new
    // clock at 0, although the old clock stood at 0.3.
    ASSERT_TRUE(model->SetAnimation("walk"));
    EXPECT_EQ(model->previousAnimation, idle.get());
    EXPECT_EQ(model->currentAnimation, walk.get());
    const float from = 3.0f, to = 100.0f;
    // A step of 0.1 s adds 0.1 / 0.25 = 0.4 to the weight: 0.4, 0.8, then 1.2 held at 1. Between x
    // = 3 and x = 100 this gives 41.8, 80.6 and 100.
    for (float w : {0.4f, 0.8f, 1.0f}) {
        model->Update(0.1);
        EXPECT_NEAR(PoseX(*model), from + (to - from) * w, 1e-3f) << "weight " << w;
        EXPECT_EQ(model->animationClock, 0.0f) << "the clock waits for the fade";
    }
    // The step that fills the weight also forgets the old clip. The 0.05 s it had left over is not
    // passed on to the new clock, which still read 0 above.
    EXPECT_EQ(model->previousAnimation, nullptr);
    EXPECT_FLOAT_EQ(model->blendClock, 1.0f);
    model->Update(0.1);
    EXPECT_FLOAT_EQ(model->animationClock, 0.1f) << "the new clock moves after the fade";

    // Selecting the current animation again only restarts it while not playing.
    model->animationClock = 0.5f;
    model->playing = true;
    EXPECT_TRUE(model->SetAnimation("walk"));
    EXPECT_FLOAT_EQ(model->animationClock, 0.5f);
    EXPECT_EQ(model->previousAnimation, nullptr);
}

TEST(ModelRuntimeTest, CrossFadeNeedsASkeletonOfTheSameJoints)
{
    auto model = Rigged();
    auto walk = Skeletal("walk", 100);
    ASSERT_TRUE(model->AddAnimation(walk.get()));
    // A per-vertex clip as the previous animation has no joints to blend from.
    MOPervertexAnimation wave;
    wave.name = "wave";
    SetTiming(wave, kFrames, kRate);
    // The frames are present but hold no buffers or tags; this test needs the clip only as
    // something without joints.
    wave.frames.resize(kFrames);
    ASSERT_TRUE(model->AddAnimation(&wave));
    ASSERT_TRUE(model->SetAnimation("wave"));
    // The order matters: the per-vertex clip is selected first so that it becomes the previous
    // animation of the skeletal one.
    ASSERT_TRUE(model->SetAnimation("walk"));
    model->playing = true;
    model->Update(0.1);
    EXPECT_EQ(model->previousAnimation, nullptr);
    EXPECT_FLOAT_EQ(model->animationClock, 0.1f) << "no fade: the clip plays at once";
    // 0.1 s is frame 1 of a clip with base 100, so the full pose shows at once; a fade would have
    // given a weight of only 0.4.
    EXPECT_NEAR(PoseX(*model), 101.0f, 1e-4f);
}

TEST(ModelRuntimeTest, SelectionFailuresLeaveNoAnimation)
{
    auto model = Rigged();
    auto walk = Skeletal("walk", 0);
    ASSERT_TRUE(model->AddAnimation(walk.get()));
    // A valid clip is selected first, so the null below shows that a failed selection drops the
    // earlier one and does not merely leave nothing set.
    ASSERT_TRUE(model->SetAnimation("walk"));
    LogCapture cap;
    EXPECT_FALSE(model->SetAnimation("run"));
    EXPECT_EQ(cap.count("MOModel::SetAnimation() Animation 'run' does not exist"), 1) << cap.text();
    EXPECT_EQ(model->currentAnimation, nullptr);
    model->SetLastFrame();
    EXPECT_EQ(model->currentFrame, 0) << "nothing to show";

    // A skeletal clip on a model without skeleton, and a clip holding fewer frames than it counts, do nothing.
    MOModel bare;
    bare.animations["walk"] = walk.get();
    bare.PlayAnimation("walk");
    bare.Update(0.5);
    // Half a second passes without moving the clock, so the clip is given up before its time is
    // advanced, not just before the pose is drawn.
    EXPECT_EQ(bare.animationClock, 0.0f);
    auto shortClip = Skeletal("short", 0, 3);
    // Three frames are held while the count says ten. The duration is raised along with it from
    // 0.3 to 1.0 s, or the clock would wrap before it reached a missing frame.
    shortClip->frameCount = kFrames;
    shortClip->duration = 1.0f;
    ASSERT_TRUE(model->AddAnimation(shortClip.get()));
    model->PlayAnimation("short");
    model->looping = 1;
    // 0.55 s falls between frames 5 and 6, both beyond the held indices 0 to 2. The frame number
    // still advances, so the bound has to be checked against the frames held and not against the
    // count.
    model->Update(0.55);
    EXPECT_EQ(model->currentFrame, 5);
    EXPECT_EQ(PoseX(*model), 0.0f) << "frames beyond those held are never read";

    // A clip that counts no frames (the loaders refuse one; a caller could still build it) is never advanced.
    auto none = Skeletal("none", 0, 1);
    // One frame is held, but a count of 0 must be enough to stop the clip. The clock reads 0 after
    // the update although the clip before it had left it at 0.55.
    none->frameCount = 0;
    ASSERT_TRUE(model->AddAnimation(none.get()));
    model->PlayAnimation("none");
    model->Update(0.5);
    EXPECT_EQ(model->animationClock, 0.0f);
}

namespace {

// A mesh of one vertex, and a per-vertex clip whose frame k moves that vertex to x = k.
struct PervertexRig {
    PervertexRig()
    {
        // The mesh types are constructed from a resource, so an empty one is passed and the fields
        // are filled in by hand below.
        auto empty = FromBytes("mesh.bin", "");
        auto* record = new kel::WrappedMesh(*empty);
        record->mesh = new kel::MOMesh(*empty);
        kel::MOMesh& mesh = *record->mesh;
        mesh.name = "body";
        mesh.vertexCount = 1;
        mesh.vertices.resize(1);
        // The drawn vertex starts at x = -1, which no frame contains, so a mesh that was never
        // written cannot pass for frame 0.
        mesh.renderVertices.push_back({{-1, 0, 0}, {0, 0, 1}, {0, 0}});
        model.meshes.push_back(record);
        model.meshCount = 1;
        // The map key and the tag's own name are set to the same text, and the frame tags below
        // carry it too.
        model.currentTags["flag"] = new MOTag();
        model.currentTags["flag"]->name = "flag";
        clip.name = "wave";
        SetTiming(clip, kFrames, kRate);
        clip.frames.resize(kFrames);
        for (int k = 0; k < kFrames; ++k) {
            auto* buffer = new kel::MOGeometryBuffer();
            // The buffer repeats the mesh's name and its vertex count of 1, so the frame fits the
            // mesh it is applied to.
            buffer->name = "body";
            buffer->vertexCount = 1;
            buffer->vertices.resize(1);
            buffer->vertices[0].position = {float(k), 0, 0};
            buffer->vertices[0].normal = {0, 0, 1};
            clip.frames[size_t(k)].buffers.push_back(buffer);
            MOTag tag;
            tag.name = "flag";
            // The tag moves along z while the vertex moves along x, so both channels can be
            // checked apart in the same frame.
            tag.position = {0, 0, float(k)};
            tag.scale = {1, 1, 1};
            clip.frames[size_t(k)].tags.push_back(tag);
        }
        // A constructor cannot use the fatal ASSERT form, which returns from the function with an
        // expression, so a refusal is only recorded here.
        EXPECT_TRUE(model.AddAnimation(&clip));
    }
    float VertexX() const { return model.meshes[0]->mesh->renderVertices[0].position.x; }
    float TagZ() const { return model.currentTags.at("flag")->position.z; }

    // The model holds a pointer to the clip declared after it, so the two members must stay
    // together; copying the rig would leave the copy's model pointing at the first rig's clip.
    MOModel model;
    MOPervertexAnimation clip;
};

} // namespace

TEST(ModelRuntimeTest, PervertexLoopShowsTheFirstFrameAfterTheLast)
{
    PervertexRig rig;
    rig.model.PlayAnimation("wave");
    rig.model.looping = 1;
    // The clock is placed after the start, which sets it to 0 for a forward clip.
    rig.model.animationClock = 0.85f;
    rig.model.Update(0.1);
    EXPECT_EQ(rig.model.currentFrame, 9);
    EXPECT_EQ(rig.model.nextFrame, 0);
    // At 0.95 s the clock is halfway through frame 9, where an even blend with frame 0 would give
    // 4.5. The last frame's span is expected to show frame 0 in full, hence the exact comparison.
    EXPECT_EQ(rig.VertexX(), 0.0f) << "weight 1 towards frame 0";
    EXPECT_EQ(rig.TagZ(), 0.0f);
    rig.model.Update(0.2); // clock 1.15 wraps to 0.15
    EXPECT_EQ(rig.model.currentFrame, 1);
    EXPECT_EQ(rig.model.nextFrame, 2);
    EXPECT_NEAR(rig.VertexX(), 1.5f, 1e-4f);
    EXPECT_NEAR(rig.TagZ(), 1.5f, 1e-4f);
}

// A second clip of a known name is refused without a word and the first one stays.
TEST(ModelRuntimeTest, AddAnimationRefusesADuplicateSilently)
{
    PervertexRig rig;
    MOPervertexAnimation other;
    // The second clip has the same name and no frames. The address compared at the end tells the
    // two apart, which the name could not.
    other.name = rig.clip.name;
    LogCapture cap;
    EXPECT_FALSE(rig.model.AddAnimation(&other));
    EXPECT_TRUE(cap.text().empty()) << cap.text();
    ASSERT_TRUE(rig.model.SetAnimation(rig.clip.name));
    EXPECT_EQ(rig.model.currentAnimation, &rig.clip);
}

TEST(ModelRuntimeTest, PervertexOneShotsDropTheirAnimation)
{
    {
        SCOPED_TRACE("forward: frame 9 at the end, dropped on the next update");
        PervertexRig rig;
        rig.model.PlayAnimation("wave");
        rig.model.Update(0.5);
        EXPECT_NEAR(rig.VertexX(), 5.0f, 1e-4f);
        // The clock reaches 1.0, past the last frame's start at 0.9. Unlike the skeletal one-shot,
        // the update that ends the clip does write the last frame, and x is exactly 9.
        rig.model.Update(0.5);
        EXPECT_FALSE(rig.model.playing);
        EXPECT_EQ(rig.model.currentAnimation, &rig.clip);
        EXPECT_EQ(rig.VertexX(), 9.0f);
        // The clip stays selected for the update that ends it and is let go on the following one.
        // Code that reads currentAnimation after the end must expect null, while the mesh keeps
        // its last shape.
        rig.model.Update(0.1);
        EXPECT_EQ(rig.model.currentAnimation, nullptr);
        EXPECT_EQ(rig.VertexX(), 9.0f);
        EXPECT_EQ(rig.TagZ(), 9.0f) << "tags receive the last frame";
    }
    {
        SCOPED_TRACE("backward: dropped in the update that reaches the start");
        PervertexRig rig;
        // The direction is set before the start so that the clock begins at 1.0. The first step
        // then leads to 0.55, between frames 5 and 4.
        rig.model.reverse = true;
        rig.model.PlayAnimation("wave");
        rig.model.Update(0.45);
        EXPECT_EQ(rig.model.currentFrame, 5);
        EXPECT_EQ(rig.model.nextFrame, 4);
        // 0.55 - 0.6 falls below 0. Frame 0 is written, playing ends and the clip is dropped, all
        // in this one update.
        rig.model.Update(0.6);
        EXPECT_FALSE(rig.model.playing);
        EXPECT_EQ(rig.model.currentAnimation, nullptr);
        EXPECT_EQ(rig.VertexX(), 0.0f);
    }
    {
        SCOPED_TRACE("a stopped clip shows its last frame at once");
        PervertexRig rig;
        // The clip is only selected, never started, so the last frame comes from SetLastFrame
        // alone and not from the clock.
        ASSERT_TRUE(rig.model.SetAnimation("wave"));
        rig.model.SetLastFrame();
        EXPECT_EQ(rig.model.currentFrame, 9);
        EXPECT_EQ(rig.VertexX(), 9.0f);
        EXPECT_EQ(rig.model.currentAnimation, nullptr);
    }
}

TEST(ModelRuntimeTest, TagsFollowTheirJoints)
{
    auto model = Rigged();
    // Joint 1 turned a quarter about z and moved to (5, 6, 7) in every frame.
    auto clip = Skeletal("turn", 0);
    // A quaternion holds the sine and cosine of half the angle. For a quarter turn both are the
    // square root of 0.5.
    const float h = std::sqrt(0.5f);
    for (Skeleton* frame : clip->frames)
        frame->joints[1] = Joint{0, {5, 6, 7}, {0, 0, h, h}};
    ASSERT_TRUE(model->AddAnimation(clip.get()));

    auto addTag = [&](const char* name, uint8_t parent, kel::Vector3f rest, bool withBind) {
        auto* tag = new MOTag();
        tag->name = name;
        tag->parentBone = parent;
        // The preset position of 9 and scale of 2 appear in no joint, so a tag left alone can be
        // told from one that was moved.
        tag->position = {9, 9, 9};
        tag->scale = {2, 2, 2};
        model->currentTags[name] = tag;
        // The rest pose goes into bindTags under the same name; the plain tag below does without
        // it to cover that branch.
        if (withBind) {
            auto* bind = new MOTag();
            bind->name = name;
            bind->position = rest;
            model->bindTags[name] = bind;
        }
    };
    // Parent 2 stands for the joint at index 1, so parents count from one above the index. With
    // two joints, 255 and 7 name none.
    addTag("beak", 2, {1, 0, 0}, true);
    addTag("loose", 255, {1, 0, 0}, true);
    addTag("plain", 2, {0, 0, 0}, false);
    addTag("nowhere", 7, {0, 0, 0}, false);

    // No update follows, so starting the clip must already place the tags. They have to be added
    // before this call.
    model->PlayAnimation("turn");
    const MOTag& beak = *model->GetTag("beak");
    // (1, 0, 0) as a row vector through the quarter turn's rotation block gives (0, -1, 0).
    EXPECT_NEAR(beak.position.x, 5.0f, 1e-5f);
    // The rest offset turned by the joint is added to the joint's place: 6 - 1 = 5 in y, while x
    // and z keep the joint's 5 and 7.
    EXPECT_NEAR(beak.position.y, 5.0f, 1e-5f);
    EXPECT_NEAR(beak.position.z, 7.0f, 1e-5f);
    EXPECT_NEAR(beak.rotation.z, h, 1e-5f);
    EXPECT_NEAR(beak.rotation.w, h, 1e-5f);
    EXPECT_TRUE(beak.matrixDirty);
    EXPECT_EQ(beak.scale.x, 2.0f) << "scale is not touched";

    const MOTag& plain = *model->GetTag("plain");
    EXPECT_EQ(plain.position.x, 5.0f) << "no rest pose: the joint's own place";
    EXPECT_EQ(plain.position.y, 6.0f);
    EXPECT_NEAR(plain.rotation.z, h, 1e-5f);
    for (const char* still : {"loose", "nowhere"}) {
        EXPECT_EQ(model->GetTag(still)->position.x, 9.0f) << still;
        EXPECT_EQ(model->GetTag(still)->position.z, 9.0f) << still;
    }
}

TEST(ModelRuntimeTest, TagQueriesAndMatrices)
{
    MOModel model;
    // The names are inserted out of order, while the query below is expected to give them back
    // sorted.
    for (const char* name : {"tag_b", "tag", "tag_a"}) {
        model.currentTags[name] = new MOTag();
        model.currentTags[name]->name = name;
    }
    const auto prefixed = model.GetTagsByPrefix("tag_");
    // The plain name without the underscore does not start with the prefix, so two of the three
    // remain.
    ASSERT_EQ(prefixed.size(), 2u);
    EXPECT_EQ(prefixed[0]->name, "tag_a");
    EXPECT_EQ(prefixed[1]->name, "tag_b");
    EXPECT_EQ(model.GetTagsByPrefix("").size(), 3u);
    EXPECT_EQ(model.GetTag("Tag"), nullptr) << "names are case-sensitive";

    MOTag* added = model.AddTag("smoke");
    EXPECT_EQ(model.GetTag("smoke"), added);
    // An added tag is listed in both maps by the same pointer. Adding the name again must not make
    // a second tag, or pointers handed out before would no longer be the current one.
    EXPECT_EQ(model.addedTags.at("smoke"), added);
    EXPECT_EQ(model.AddTag("smoke"), added) << "a name already held gives its tag";
    EXPECT_TRUE(added->matrixDirty);
    const kel::Matrix4f empty = added->GetMatrix();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(empty.m[i], 0.0f) << i;
    EXPECT_EQ(empty.m[15], 1.0f);
    // Reading the matrix clears the flag, so code that writes position, rotation or scale directly
    // has to set it again.
    EXPECT_FALSE(added->matrixDirty);

    // A quarter turn about z, scaled (2, 3, 4), at (1, 2, 3); the stored matrix is kept until the tag is dirty.
    const float h = std::sqrt(0.5f);
    added->rotation = {0, 0, h, h};
    added->scale = {2, 3, 4};
    added->position = {1, 2, 3};
    EXPECT_EQ(added->GetMatrix().m[12], 0.0f) << "not dirty: the old matrix";
    added->matrixDirty = true;
    const kel::Matrix4f m = added->GetMatrix();
    // The rows are the turned axes times their scale: x becomes (0, -1, 0) * 2 and y becomes (1,
    // 0, 0) * 3. The position sits in elements 12 to 14, as row vectors need it.
    const float expected[16] = {0, -2, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-6f) << i;
}

TEST(ModelRuntimeTest, MeshQueriesAndExtents)
{
    MOModel none;
    EXPECT_EQ(none.GetSize(), 0.0f);
    EXPECT_EQ(none.GetWidth(), 0.0f);
    EXPECT_EQ(none.GetHeight(), 0.0f);
    EXPECT_EQ(none.GetLength(), 0.0f);
    EXPECT_EQ(none.GetFirstMesh(), nullptr);
    EXPECT_EQ(none.GetWrappedMeshAt(0), nullptr);
    // A model without meshes, skeleton or animation must get through an update and a draw.
    none.Update(1.0);
    none.Draw();

    std::unique_ptr<kel::ResourceData> res(kel::ResourceData::OpenFile((ModelsDir() + "env_vane.mob").c_str()));
    MOModel vane;
    ASSERT_TRUE(vane.loadFromResource(*res));
    // The checks below index the second mesh, so a shorter list has to end the test here.
    ASSERT_GE(vane.meshCount, 2);
    EXPECT_EQ(vane.GetFirstMesh(), vane.meshes[0]->mesh);
    EXPECT_EQ(vane.GetMesh("arrow"), vane.meshes[1]->mesh);
    EXPECT_EQ(vane.GetWrappedMesh("arrow"), vane.meshes[1]);
    EXPECT_EQ(vane.GetMesh("Arrow"), nullptr);
    EXPECT_EQ(vane.GetWrappedMeshAt(vane.meshCount), nullptr);
    EXPECT_EQ(vane.GetWrappedMeshAt(-1), nullptr);
    float extent[3] = {0, 0, 0};
    // The largest extent is taken mesh by mesh and not over a joined box: two meshes 2 wide
    // standing side by side still count as 2. Box elements 0 to 2 hold the minimum, 3 to 5 the
    // maximum.
    for (const kel::WrappedMesh* record : vane.meshes)
        for (int axis = 0; axis < 3; ++axis)
            extent[axis] = std::max(extent[axis], std::fabs(record->mesh->box[3 + axis] - record->mesh->box[axis]));
    // The width is the larger of x and y, while the length is y alone. With extents 1 and 3 both
    // come out as 3.
    EXPECT_EQ(vane.GetWidth(), std::max(extent[0], extent[1]));
    EXPECT_EQ(vane.GetLength(), extent[1]);
    EXPECT_EQ(vane.GetHeight(), extent[2]);
    EXPECT_EQ(vane.GetSize(), std::max({extent[0], extent[1], extent[2]}));
    EXPECT_GT(vane.GetSize(), 0.0f);
}
