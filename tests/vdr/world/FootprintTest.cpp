// The footprint trail: feet-down thresholds, one print per step, the fade, the quad builder and a walking chicken's trail drawn offscreen.
#include "../../kel/graphics/DrawingSupport.h"
#include "CreatureSupport.h"
#include "LevelSceneSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/VertexBatch.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "win32/timing.h"
#include "world/Creature.h"
#include "world/Footprints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using vdr::Creature;

// A batch that only counts what it would draw.
struct CountingBatch : kel::VertexBatch {
    // Stands in for drawing: the pending vertices are added to a total and the batch is emptied,
    // so the quad builder can be tested without a device. Counts are in vertices, so two quads add
    // 12.
    void flush() override
    {
        drawn += count;
        count = 0;
    }
    int drawn = 0;
};

// A vertex is five floats: x, y, z, u, v. With the centre at 0, A along y, B along x and s = 10,
// the first vertex is C - A s - B s = (-10, -10, 0).
TEST(FootprintQuadTest, SixVerticesSpanTheSquareAndTheBatchGrowsBy134)
{
    CountingBatch batch;
    ASSERT_TRUE(vdr::addFootprintQuad(batch, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 10));
    ASSERT_EQ(batch.count, 6);
    // (C - A s - B s; 0, 1), (C + A s - B s; 0, 0), (C - A s + B s; 1, 1) twice, (C + A s + B s; 1, 0)
    const float expected[6][5] = {{-10, -10, 0, 0, 1}, {-10, 10, 0, 0, 0}, {10, -10, 0, 1, 1},
                                  {10, -10, 0, 1, 1},  {-10, 10, 0, 0, 0}, {10, 10, 0, 1, 0}};
    for (int v = 0; v < 6; ++v)
        for (int f = 0; f < 5; ++f)
            EXPECT_FLOAT_EQ(batch.vertices[v * 5 + f], expected[v][f]) << v << " " << f;

    // Fewer than 7 free: 134 more, the written vertices kept.
    batch.count = batch.capacity - 6;
    // Six free places would just hold one quad, yet the builder wants seven, so this call has to
    // grow the batch.
    const int32_t capacity = batch.capacity;
    ASSERT_TRUE(vdr::addFootprintQuad(batch, {5, 5, 1}, {1, 0, 0}, {0, 1, 0}, 2));
    EXPECT_EQ(batch.capacity, capacity + 134);
    EXPECT_FLOAT_EQ(batch.vertices[0], -10.0f);
    // The last vertex is C + A s + B s, here (5 + 2, 5 + 2, 1) = (7, 7, 1). Finding it at count -
    // 1 shows the new quad was appended behind the old ones.
    const float* last = batch.vertices + (batch.count - 1) * 5;
    EXPECT_FLOAT_EQ(last[0], 7.0f);
    EXPECT_FLOAT_EQ(last[1], 7.0f);
    EXPECT_FLOAT_EQ(last[2], 1.0f);
    batch.count = capacity - 7; // exactly 7 free: no growth
    vdr::addFootprintQuad(batch, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
    EXPECT_EQ(batch.capacity, capacity + 134);
}

TEST(FootprintQuadTest, AlphaIs200ForTwoSecondsThenFades)
{
    // After two seconds alpha falls in a straight line to 0 at three: at 2.25 it is 200 * 0.75 =
    // 150. At 2.999 the result of 0.2 is cut to 0, and older ages stay at 0 where a plain
    // subtraction would wrap the unsigned value.
    const struct {
        float age;
        uint32_t alpha;
    } cases[] = {{0, 200}, {1.99f, 200}, {2, 200}, {2.25f, 150}, {2.5f, 100}, {2.999f, 0}, {3, 0}, {4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(vdr::FootprintAlpha(c.age), c.alpha) << c.age;
}

class FootprintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(level_test::EnterGameFolder(previous));
        cm.PushResourceGroup("footprint_test");
        // updateFootprints takes no time argument and ages the prints by the engine's frame rate.
        // At 30 a frame is 1/30 s, and the frame counts in the cases rest on that.
        kel::DeviceManager::instance().fps = 30.0f;
    }
    void TearDown() override
    {
        cm.PopResourceGroup();
        kel::ChangeFolder(previous.c_str());
    }
    kel::ContentManager& cm = kel::ContentManager::instance();
    std::string previous;
};

TEST_F(FootprintTest, AFootPrintsOncePerStepBetweenItsThresholds)
{
    struct Case {
        int32_t kind;
        float heights[8];
        int prints; // after the heights in order
        const char* texture;
        float halfSize;
    };
    // Between the two thresholds a foot keeps its state, so small wobbles do not print twice. In
    // the first row 1.5 prints, 2.0 does not yet lift, 2.01 does, and 1.0 prints again: two
    // prints. The 0.99 at the end is below the chicken's band and adds nothing.
    const Case cases[] = {
        // The chicken is down from 1 up to (not including) 2 and lifted above 2.
        {1, {1.5f, 1.2f, 1.9f, 2.0f, 1.5f, 2.01f, 1.0f, 0.99f}, 2, "chicken_trail.png", 12.5f},
        {1, {0.5f, 2.0f, 1.99f, 2.5f, 3.0f, 0.0f, 1.0f, 1.0f}, 2, "chicken_trail.png", 12.5f},
        // The others are down from 0 up to 1 and lifted above 3.
        {2, {0.0f, 0.5f, 2.9f, 3.0f, 0.2f, 3.01f, 0.99f, 1.0f}, 2, "animals_trail.png", 12},
        {7, {1.0f, 2.0f, 0.5f, 4.0f, 2.5f, 0.7f, -0.1f, 0.4f}, 2, "animals_trail.png", 8},
        {4, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 1, "animals_trail.png", 12},
        {3, {0.9f, 3.5f, 0.1f, 3.5f, 0.1f, 3.5f, 0.1f, 3.5f}, 4, "bear_trail.png", 10},
        {6, {0.9f, 4.0f, 0.0f, 0, 0, 0, 0, 0}, 2, "bear_trail.png", 10},
        {5, {0.0f, 9.0f, 0.0f, 9.0f, 0.0f, 0, 0, 0}, 3, "bear_trail.png", 24},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        std::unique_ptr<Creature> c(creature_test::MakeCreature(k.kind, ""));
        ASSERT_NE(c->model, nullptr);
        kel::MOTag tag;
        for (float z : k.heights) {
            tag.position = {3, 4, z};
            // The second argument is the foot's bit in footMask and the third its index in
            // footHeight; bit 2 goes with index 1. The height is recorded whether or not a print
            // is made.
            c->stampFootprint(&tag, 2, 1);
            EXPECT_FLOAT_EQ(c->footHeight[1], z);
        }
        EXPECT_EQ(static_cast<int>(c->footprints.size()), k.prints);
        EXPECT_EQ(c->footMask & ~2u, 0u) << "only its own bit";
        for (const vdr::Footprint* print : c->footprints) {
            EXPECT_FLOAT_EQ(print->halfSize, k.halfSize);
            // Pointers are compared: asking the content manager again for the same path must give
            // the very texture the print holds.
            EXPECT_EQ(print->texture, cm.LoadTexture2D(std::string("store/textures/footprint/") + k.texture, true));
            // Stamping leaves the age at zero; it is updateFootprints that makes prints older.
            EXPECT_EQ(print->age, 0.0f);
        }
    }
    // No tag: nothing at all.
    std::unique_ptr<Creature> c(creature_test::MakeCreature(2, ""));
    c->stampFootprint(nullptr, 1, 0);
    EXPECT_TRUE(c->footprints.empty());
}

TEST_F(FootprintTest, APrintLiesUnderTheFootTurnedOverOnTheGround)
{
    std::unique_ptr<Creature> c(creature_test::MakeCreature(2, ""));
    c->model->transform = kel::Matrix4f{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, -50, 0, 1}};
    // The expected values below are read from the model's matrix after this turn, so they hold for
    // whatever the rotation leaves in it.
    vdr::MatrixSetRotationZ(c->model->transform, 1.5707963f);
    kel::MOTag tag;
    tag.position = {10, 0, 0.5f};
    c->stampFootprint(&tag, 1, 0);
    ASSERT_EQ(c->footprints.size(), 1u);
    const kel::Matrix4f& m = c->footprints.front()->transform;
    const kel::Matrix4f& model = c->model->transform;
    // The tag's position taken through the model's matrix. The tag's y is 0, so the m[4] and m[5]
    // terms drop out.
    EXPECT_NEAR(m.m[12], model.m[0] * 10 + model.m[8] * 0.5f + model.m[12], 1e-4f);
    EXPECT_NEAR(m.m[13], model.m[1] * 10 + model.m[9] * 0.5f + model.m[13], 1e-4f);
    // The print's height is a fixed 10; the foot's own height of 0.5 does not enter it.
    EXPECT_FLOAT_EQ(m.m[14], 10.0f);
    // The half turn about x keeps the first row and negates the other two.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.m[i], model.m[i], 1e-5f);
        EXPECT_NEAR(m.m[4 + i], -model.m[4 + i], 1e-5f);
        EXPECT_NEAR(m.m[8 + i], -model.m[8 + i], 1e-5f);
    }
}

TEST_F(FootprintTest, PrintsFadeAwayAfterThreeSecondsAndOnlyWalkingStamps)
{
    std::unique_ptr<Creature> c(creature_test::MakeCreature(1, ""));
    // The print is stamped by hand, so the idle action matters only to updateFootprints, which
    // must still age the print but make no new one.
    c->action = vdr::kActionIdle;
    kel::MOTag tag;
    tag.position = {0, 0, 1.5f};
    c->stampFootprint(&tag, 1, 0);
    ASSERT_EQ(c->footprints.size(), 1u);
    int frames = 0;
    // 90 frames of 1/30 s reach three seconds with the print still there, and the next one removes
    // it. The limit of 200 ends the loop if prints are not removed.
    while (!c->footprints.empty() && frames < 200) {
        c->updateFootprints();
        ++frames;
    }
    EXPECT_EQ(frames, 91) << "kept at three seconds, gone in the frame after";
    EXPECT_EQ(c->footMask, 1u) << "idle feet are not looked at";
}

TEST_F(FootprintTest, AWalkingChickenPrintsWithItsTwoFeetOnly)
{
    std::unique_ptr<Creature> c(creature_test::MakeCreature(1, ""));
    // The chicken has no back feet, so the lookup gives null and the two remaining bits of
    // footMask, 4 and 8, must stay clear.
    ASSERT_EQ(c->model->GetTag("tag_foot_l_b"), nullptr);
    c->model->SetAnimation("walk");
    c->model->playing = true;
    c->model->looping = 1;
    c->action = vdr::kActionWalk;
    size_t total = 0;
    for (int frame = 0; frame < 60; ++frame) { // two seconds, two strides
        // The model moves first, so that updateFootprints reads the foot tags of this frame and
        // not of the one before.
        c->model->Update(1.0f / 30.0f);
        const size_t before = c->footprints.size();
        c->updateFootprints();
        // The difference counts new prints correctly because the run lasts two seconds and a print
        // lives three: none is removed, so the unsigned subtraction cannot go below zero.
        total += c->footprints.size() - before;
        EXPECT_EQ(c->footMask & 12u, 0u);
    }
    // Two feet over two strides make four prints; one more or less is allowed for where in the
    // stride the walk begins and ends.
    EXPECT_GE(total, 3u);
    EXPECT_LE(total, 5u) << "one print per foot and stride";
}

// ---- drawn ----

constexpr unsigned kWidth = 160, kHeight = 120;
// This is also the background of the reference picture, so a change here needs a new reference.
constexpr uint32_t kClear = 0xff6a8a4a;

class FootprintDrawTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(kWidth, kHeight);
        // A fatal failure inside start returns only from start, so it has to be asked for here
        // before the renderer is installed.
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        content.PushResourceGroup("FootprintDrawTest");
        level_test::EnterGameFolderOrDefault(folder);
        kel::DeviceManager::instance().fps = 30.0f;
        camera.setPosition({0, -30, 150});
        camera.setTarget({0, 0, 0});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
        // Set last, so that TearDown pops the group and restores the folder only after SetUp has
        // got this far.
        pushed = true;
    }
    void TearDown() override
    {
        if (pushed) {
            content.PopResourceGroup();
            kel::ChangeFolder(folder.c_str());
        }
        // The base goes last, the reverse of SetUp, so the group is popped before the fixture it
        // was set up on is taken down.
        DrawingFixture::TearDown();
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    kel::Camera camera{kWidth, kHeight};
    std::string folder;
    bool pushed = false;
};

TEST_F(FootprintDrawTest, AWalkingChickensTrail)
{
    std::unique_ptr<Creature> c(creature_test::MakeCreature(1, ""));
    c->model->SetAnimation("walk");
    c->model->playing = true;
    c->model->looping = 1;
    c->action = vdr::kActionWalk;
    vdr::MatrixSetRotationZ(c->model->transform, 1.5707963f); // walking along +y
    // Three seconds along y at 40 units per second: the oldest prints fade out.
    for (int frame = 0; frame < 90; ++frame) {
        // y runs from -60 in the first frame to about 58.7 in the last: -60 + 40 * 89 / 30.
        c->model->transform.m[13] = -60.0f + 40.0f * static_cast<float>(frame) / 30.0f;
        c->model->Update(1.0f / 30.0f);
        // updateFootprints draws the prints as well as ageing them. Clearing in each frame leaves
        // only the last frame's trail to be read back.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        c->updateFootprints();
    }
    ASSERT_GE(c->footprints.size(), 4u);
    renderer_test::ExpectMatchesReference("../../../vdr/world/reference/chicken_trail", readBack());
}

} // namespace
