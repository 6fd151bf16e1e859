// Tests of the geometry queue's shared buffers and of static geometry, cylinder and sphere, with reference images.
#include "DrawingSupport.h"
#include "d3d9/stats.h"
#include "graphics/GeometryQueue.h"
#include "graphics/win32/directx9/DirectXGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace renderer_test;



class GeometryTest : public DrawingFixture {
protected:
    Image queueScene(kel::GeometryQueue& queue, bool flushEach, uint64_t& draws);
};

// Four corners of a rectangle in 16-byte coloured vertices.
std::vector<ColourVertex> quad(float l, float t, float r, float b, DWORD colour)
{
    return {{l, t, 0, colour}, {r, t, 0, colour}, {r, b, 0, colour}, {l, b, 0, colour}};
}
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

TEST_F(GeometryTest, QueuedChunksShareTheBuffersWithBaseVerticesAndDrawInOrder)
{
    start(64, 64);
    flat2D();
    kel::GeometryQueue queue(renderer);
    auto red = quad(4, 4, 40, 40, 0xffff0000), green = quad(24, 24, 60, 60, 0xff00ff00);
    kel::DirectXGeometryChunk* first = queue.createChunk();
    first->setVertexData(reinterpret_cast<const uint8_t*>(red.data()), kColourFormat, sizeof(ColourVertex), 4, true);
    first->setIndexData(reinterpret_cast<const uint8_t*>(kQuadIndices), false, 6, false);
    first->embeddedMaterial.state[kel::MS_TEXTURING] = 0;
    first->draw(2);
    red.assign(4, ColourVertex{}); // copied: the caller's memory is free at once
    kel::DirectXGeometryChunk* second = queue.createChunk();
    second->setVertexData(reinterpret_cast<const uint8_t*>(green.data()), kColourFormat, sizeof(ColourVertex), 4, true);
    second->setIndexData(reinterpret_cast<const uint8_t*>(kQuadIndices), false, 6, true);
    second->embeddedMaterial.state[kel::MS_TEXTURING] = 0;
    second->draw(2);
    EXPECT_EQ(queue.vertexBytesNeeded, 128);
    EXPECT_EQ(queue.indexBytesNeeded, 24);
    queue.flush();
    EXPECT_EQ(queue.vertexCapacity, 128);
    EXPECT_EQ(queue.indexCapacity, 24);
    EXPECT_EQ(queue.nextVertex, 8);
    EXPECT_EQ(queue.nextIndex, 12);
    EXPECT_EQ(queue.queued(), 0);
    EXPECT_EQ(renderer->getRenderState(kel::RS_CULL_CW), 1u);
    Image image = readBack();
    EXPECT_EQ(image.at(10, 10), 0xffff0000u);
    EXPECT_EQ(image.at(30, 30), 0xff00ff00u); // the later chunk lies over the earlier one
    EXPECT_EQ(image.at(2, 2), 0xff000000u);
    ExpectMatchesReference("geometry/queued_chunks", image);
}

// One queued scene: two alike quads, two blended ones, a blended one moved by the world matrix, two unindexed
// triangles. Each step queues one chunk; flushEach draws every chunk on its own.
Image GeometryTest::queueScene(kel::GeometryQueue& queue, bool flushEach, uint64_t& draws)
{
    const uint64_t before = d3d9::DrawCalls();
    const auto add = [&](std::vector<ColourVertex> vertices, bool indexed, bool blend) {
        kel::DirectXGeometryChunk* chunk = queue.createChunk();
        chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices.data()), kColourFormat, sizeof(ColourVertex),
                             static_cast<uint32_t>(vertices.size()), true);
        if (indexed)
            chunk->setIndexData(reinterpret_cast<const uint8_t*>(kQuadIndices), false, 6, false);
        chunk->embeddedMaterial.state[kel::MS_TEXTURING] = 0;
        chunk->embeddedMaterial.state[kel::MS_ALPHA_BLEND] = blend ? 1 : 0;
        chunk->draw(2);
        if (flushEach)
            queue.flush();
    };
    add(quad(2, 2, 30, 30, 0xffff0000), true, false);
    add(quad(20, 20, 50, 50, 0xff00ff00), true, false);
    add(quad(10, 30, 40, 60, 0x800000ff), true, true);
    add(quad(26, 6, 60, 36, 0x80ffff00), true, true);
    renderer->pushMatrix();
    renderer->translate(8.0f, 0.0f, 0.0f);
    add(quad(0, 40, 16, 62, 0xffff00ff), true, true);
    renderer->popMatrix();
    add({{40, 40, 0, 0xff00ffff}, {62, 40, 0, 0xff00ffff}, {40, 62, 0, 0xff00ffff}}, false, false);
    add({{62, 40, 0, 0xffffffff}, {62, 62, 0, 0xffffffff}, {40, 62, 0, 0xffffffff}}, false, false);
    queue.flush();
    draws = d3d9::DrawCalls() - before;
    return readBack();
}

// Neighbours with the same transforms, format and look go out as one draw, and the picture is the one the chunks
// drew one by one: blending and overlap resolve in the order they were queued.
TEST_F(GeometryTest, AlikeNeighboursGoOutAsOneDrawAndDrawWhatTheyDrewApart)
{
    start(64, 64);
    flat2D();
    kel::GeometryQueue queue(renderer);
    uint64_t apart = 0, together = 0;
    const Image one = queueScene(queue, true, apart);
    flat2D();
    const Image all = queueScene(queue, false, together);
    EXPECT_EQ(apart, 7u);
    // The opaque pair, the blended pair, the moved quad, the unindexed pair: the quad between the blended pair and
    // the unindexed ones parts them by its matrix, and indexed and unindexed chunks never join.
    EXPECT_EQ(together, 4u);
    EXPECT_EQ(all.pixels, one.pixels);
    EXPECT_EQ(all.at(25, 25), 0xff00ff00u);
    EXPECT_EQ(all.at(5, 5), 0xffff0000u);
}

TEST_F(GeometryTest, BuffersGrowToTheNeedAndNeverShrinkAndAnEmptyFlushDrawsNothing)
{
    start(32, 32);
    flat2D();
    kel::GeometryQueue queue(renderer);
    std::vector<uint8_t> vertices(10000, 0);
    kel::DirectXGeometryChunk* chunk = queue.createChunk();
    chunk->setVertexData(vertices.data(), D3DFVF_XYZ, 20, 500, false);
    queue.flush();
    EXPECT_EQ(queue.vertexCapacity, 10000);
    EXPECT_EQ(queue.indexCapacity, kel::GeometryQueue::kMinimumIndexBytes);
    IDirect3DVertexBuffer9* kept = queue.vertexBuffer;
    queue.createChunk()->setVertexData(vertices.data(), D3DFVF_XYZ, 20, 4, true);
    queue.flush();
    EXPECT_EQ(queue.vertexBuffer, kept);
    EXPECT_EQ(queue.vertexCapacity, 10000);
    queue.flush(); // nothing queued
    EXPECT_EQ(queue.vertexBuffer, kept);
    EXPECT_EQ(renderer->getRenderState(kel::RS_CULL_CW), 1u);

    // Indices without vertices: nothing is drawn, nothing is written.
    kel::DirectXGeometryChunk* empty = queue.createChunk();
    empty->setIndexData(reinterpret_cast<const uint8_t*>(kQuadIndices), false, 6, true);
    empty->draw(2);
    queue.flush();
    EXPECT_EQ(queue.queued(), 0);
    Image image = readBack();
    EXPECT_EQ(image.at(16, 16), 0xff000000u);
}

TEST_F(GeometryTest, AFullQueueFlushesInsteadOfOverrunningItsPool)
{
    start(32, 32);
    flat2D();
    kel::GeometryQueue queue(renderer);
    auto corner = quad(0, 0, 8, 8, 0xff0000ff);
    for (int i = 0; i < kel::GeometryQueue::kMaxChunks; ++i)
        queue.createChunk()->setVertexData(reinterpret_cast<const uint8_t*>(corner.data()), kColourFormat, 16, 4, true);
    EXPECT_EQ(queue.queued(), kel::GeometryQueue::kMaxChunks);
    kel::DirectXGeometryChunk* extra = queue.createChunk();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(queue.queued(), 1);
    queue.flush();
}

TEST_F(GeometryTest, StaticGeometryCylinderAndSphere)
{
    start(96, 64);
    flat2D();
    kel::DirectXGeometry geometry(renderer);
    auto rect = quad(4, 4, 28, 28, 0xffffff00);
    ASSERT_TRUE(geometry.setVertexData(reinterpret_cast<const uint8_t*>(rect.data()), kColourFormat, 16, 4));
    IDirect3DVertexBuffer9* first = geometry.vertexBuffer();
    ASSERT_TRUE(geometry.setVertexData(reinterpret_cast<const uint8_t*>(rect.data()), kColourFormat, 16, 4));
    EXPECT_EQ(geometry.vertexBuffer(), first); // same size: reused
    ASSERT_TRUE(geometry.setIndiciesData(reinterpret_cast<const uint8_t*>(kQuadIndices), false, 6));
    renderer->setRenderState(kel::RS_TEXTURING, 0);
    geometry.draw(2, 0);
    geometry.draw(5, 0); // draws nothing and still unbinds
    IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    UINT offset = 0, stride = 0;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);

    kel::DirectXSphere sphere(renderer);
    ASSERT_NE(kel::DirectXSphere::shared(), nullptr);
    EXPECT_EQ(kel::DirectXSphere::shared()->vertexCount(), 121u);
    EXPECT_EQ(kel::DirectXSphere::shared()->indexCount(), 220u);
    kel::DirectXCylinder cylinder(renderer);
    renderer->begin2D(96, 64, -100.0f, 100.0f); // room in depth for the unit shapes scaled up
    renderer->translate(48, 16, 0);
    sphere.draw(12);
    renderer->loadIdentity();
    renderer->translate(76, 40, 0);
    renderer->rotate(90, 1, 0, 0);
    cylinder.draw(10, 16);
    renderer->loadIdentity();
    Image image = readBack();
    EXPECT_EQ(image.at(16, 16), 0xffffff00u);
    ExpectMatchesReference("geometry/static_cylinder_sphere", image);
    kel::DirectXSphere::releaseShared();
    kel::DirectXCylinder::releaseShared();
}

} // namespace
