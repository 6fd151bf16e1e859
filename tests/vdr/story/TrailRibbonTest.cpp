// The wheel-track ribbon's strip: accepted positions, sides and texture rows, the fade steps and what they drop.
#include "core/DeviceManager.h"
#include "story/TrailRibbon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class TrailRibbonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFps = device.fps;
        savedRenderer = device.renderer;
        // Fading alone: the draw returns before the renderer.
        device.renderer = nullptr;
        device.fps = 4.0f; // 0.25 s a frame
        ribbon.halfWidth = 12.0f;
        ribbon.setUpVector(0.0f, 0.0f, 1.0f);
    }
    void TearDown() override
    {
        device.fps = savedFps;
        device.renderer = savedRenderer;
    }
    static uint32_t alpha(const vdr::RibbonVertex& v) { return v.color >> 24; }

    kel::DeviceManager& device = kel::DeviceManager::instance();
    float savedFps = 0.0f;
    kel::Renderer* savedRenderer = nullptr;
    vdr::TrailRibbon ribbon;
};

TEST_F(TrailRibbonTest, StartsAtTheOriginWithItsDefaults)
{
    const vdr::TrailRibbon fresh;
    EXPECT_EQ(fresh.color, 0xff000000u);
    EXPECT_FLOAT_EQ(fresh.halfWidth, 64.0f);
    EXPECT_TRUE(fresh.leftSideNext);
    EXPECT_TRUE(fresh.vertices.empty());
    EXPECT_EQ(sizeof(vdr::RibbonVertex), 24u);
    EXPECT_EQ(vdr::kRibbonVertexFormat, 0x142u);
}

TEST_F(TrailRibbonTest, AcceptedPositionsAlternateSidesWithHalfARepeatPerVertex)
{
    ribbon.setColor(0xc8ffffffu);
    // Measured from the origin: exactly 10 units is not enough.
    ribbon.addPoint(10.0f, 0.0f, 0.0f);
    EXPECT_TRUE(ribbon.vertices.empty());
    ribbon.addPoint(20.0f, 0.0f, 0.0f);
    ribbon.addPoint(25.0f, 0.0f, 0.0f); // 5 from the last accepted one
    ribbon.addPoint(40.0f, 0.0f, 0.0f);
    ribbon.addPoint(40.0f, 0.0f, 0.0f); // standing still
    ribbon.addPoint(60.0f, 0.0f, 0.0f);
    struct Expected {
        float x, y, u, v;
    };
    // Travel along +x under up (0, 0, 1): the minus side lies at +y.
    const Expected expected[] = {{20, 12, 0, 0}, {40, -12, 1, 0.5f}, {60, 12, 0, 1.0f}};
    ASSERT_EQ(ribbon.vertices.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const vdr::RibbonVertex& v = ribbon.vertices[i];
        EXPECT_FLOAT_EQ(v.x, expected[i].x);
        EXPECT_FLOAT_EQ(v.y, expected[i].y);
        EXPECT_FLOAT_EQ(v.z, 0.0f);
        EXPECT_FLOAT_EQ(v.u, expected[i].u);
        EXPECT_FLOAT_EQ(v.v, expected[i].v);
        EXPECT_EQ(v.color, 0xc8ffffffu);
    }
    EXPECT_FLOAT_EQ(ribbon.lastPoint.x, 60.0f);
    EXPECT_FLOAT_EQ(ribbon.direction.x, 1.0f);
}

TEST_F(TrailRibbonTest, WithFewerThanThreeVerticesNothingFadesOrTimes)
{
    ribbon.setColor(0x01ffffffu);
    ribbon.addPoint(20.0f, 0.0f, 0.0f);
    ribbon.addPoint(40.0f, 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        ribbon.draw();
    EXPECT_EQ(ribbon.vertices.size(), 2u);
    EXPECT_FLOAT_EQ(ribbon.fadeTimer, 0.0f);
    EXPECT_EQ(alpha(ribbon.vertices[0]), 1u);
}

TEST_F(TrailRibbonTest, AFadeStepRunsOnTheFrameAfterMoreThanPointThreeSecondsAndDropsTheFront)
{
    // Two vertices of alpha 1 at the front, three of alpha 3 behind them.
    ribbon.setColor(0x01ffffffu);
    ribbon.addPoint(20.0f, 0.0f, 0.0f);
    ribbon.addPoint(40.0f, 0.0f, 0.0f);
    ribbon.setColor(0x03ffffffu);
    for (float x : {60.0f, 80.0f, 100.0f})
        ribbon.addPoint(x, 0.0f, 0.0f);
    ribbon.draw(); // 0.25
    ribbon.draw(); // 0.5: not counted yet
    EXPECT_EQ(ribbon.vertices.size(), 5u);
    ribbon.draw(); // the fade step; this frame's time is not counted
    EXPECT_FLOAT_EQ(ribbon.fadeTimer, 0.0f);
    ASSERT_EQ(ribbon.vertices.size(), 3u) << "both front vertices fade away in the same step";
    for (const vdr::RibbonVertex& v : ribbon.vertices)
        EXPECT_EQ(alpha(v), 2u);
    EXPECT_EQ(ribbon.vertices[0].color & 0x00ffffffu, 0x00ffffffu) << "the colour bytes stay";
    // The next vertex's v counts the shorter array.
    ribbon.addPoint(120.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(ribbon.vertices.back().v, 1.5f);
}

TEST_F(TrailRibbonTest, WhenTheLastThreeFadeTogetherNothingIsLeftToDraw)
{
    ribbon.setColor(0x01ffffffu);
    for (float x : {20.0f, 40.0f, 60.0f})
        ribbon.addPoint(x, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
        ribbon.draw();
    EXPECT_TRUE(ribbon.vertices.empty());
    for (int i = 0; i < 5; ++i)
        ribbon.draw();
    EXPECT_FLOAT_EQ(ribbon.fadeTimer, 0.0f) << "an empty ribbon does not time";
}

} // namespace
