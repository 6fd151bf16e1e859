// The renderer's cost for one frame: 1,000 indexed draws of 200 triangles, the world matrix changed
// through the renderer's matrix stack before each, on an offscreen window (llvmpipe).
#include "BenchRenderer.h"
#include "core/DeviceManager.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Draws one small coloured grid many times a frame at changing positions and times each frame
// until a pixel of it can be read back. RendererScene opens the renderer, fills one vertex and one
// index buffer and sets the render states once. Its frame() binds the buffers once and then
// changes only the world matrix between draws, so the per-draw path dominates the calls made. The
// flag ok must be checked before frame() is called, because a failed setup leaves the renderer or
// the buffers unusable.
constexpr int kSize = 256;
constexpr int kDraws = 1000;
constexpr int kGrid = 10; // 10 x 10 quads: 200 triangles, 121 vertices
constexpr UINT kVertices = (kGrid + 1) * (kGrid + 1);
constexpr UINT kTriangles = kGrid * kGrid * 2;

// The layout must match D3DFVF_XYZ | D3DFVF_DIFFUSE: three floats, then a 32-bit ARGB colour, 16
// bytes in all. The same size is the stride given to SetStreamSource.
struct Vertex {
    float x, y, z;
    DWORD colour;
};

struct RendererScene {
    kel::DeviceManager manager;
    std::unique_ptr<bench::BenchRenderer> renderer;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    bool ok = false;
    uint32_t lastPixel = 0;

    RendererScene()
    {
        if (!bench::OpenBenchRenderer(manager, renderer, "RendererBench", kSize))
            return;
        makeGrid();
        // The vertices carry no normals, so lighting is off and their own colours are used.
        renderer->setRenderState(kel::RS_LIGHTING, 0);
        // The renderer culls clockwise faces by default; the grid is clockwise.
        renderer->setRenderState(kel::RS_CULL_CCW, 1);
        renderer->applyCamera(nullptr);
        ok = vertexBuffer && indexBuffer;
    }

    void makeGrid()
    {
        std::vector<Vertex> vertices;
        std::vector<WORD> indices;
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x)
                vertices.push_back({x * 0.01f, y * 0.01f, 0.5f, 0xFF000000u | static_cast<DWORD>(x * 20 << 8 | y * 20)});
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                // A row holds 11 vertices, so the quad at x = 2, y = 1 has a = 13, b = 14 and, one
                // row up, c = 24, d = 25.
                const WORD a = static_cast<WORD>(y * (kGrid + 1) + x), b = static_cast<WORD>(a + 1),
                           c = static_cast<WORD>(a + kGrid + 1), d = static_cast<WORD>(c + 1);
                // Clockwise on screen.
                const WORD quad[6] = {c, d, a, d, b, a};
                indices.insert(indices.end(), quad, quad + 6);
            }
        void* buffer = nullptr;
        if (renderer->createVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(Vertex)), 0,
                                         D3DFVF_XYZ | D3DFVF_DIFFUSE, 1, &buffer, 0))
            vertexBuffer = static_cast<IDirect3DVertexBuffer9*>(buffer);
        if (renderer->createIndexBuffer(static_cast<uint32_t>(indices.size() * 2), 0, 101, 1, &buffer, 0))
            indexBuffer = static_cast<IDirect3DIndexBuffer9*>(buffer);
        void* data = nullptr;
        // A size of 0 locks the whole buffer. The copy fits because the buffer was created with
        // this same byte count.
        if (vertexBuffer && vertexBuffer->Lock(0, 0, &data, 0) == D3D_OK) {
            std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
            vertexBuffer->Unlock();
        }
        if (indexBuffer && indexBuffer->Lock(0, 0, &data, 0) == D3D_OK) {
            std::memcpy(data, indices.data(), indices.size() * 2);
            indexBuffer->Unlock();
        }
    }

    ~RendererScene()
    {
        // The buffers belong to the renderer's device, so they are released before it closes.
        // Either is null if setup stopped early.
        if (vertexBuffer)
            vertexBuffer->Release();
        if (indexBuffer)
            indexBuffer->Release();
        bench::CloseBenchRenderer(manager, renderer);
    }

    void frame()
    {
        IDirect3DDevice9* device = renderer->getDevice();
        device->BeginScene();
        renderer->clear();
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->SetStreamSource(0, vertexBuffer, 0, sizeof(Vertex));
        device->SetIndices(indexBuffer);
        for (int i = 0; i < kDraws; ++i) {
            // The state change between draws: a new world through the matrix stack.
            renderer->loadIdentity();
            // Gives 40 columns by 25 rows, a place of its own for each of the 1,000 draws: draw 0
            // is at (-0.9, -0.9), draw 999 at (0.66, 0.78). The identity loaded before it keeps
            // the offsets from adding up.
            renderer->translate(-0.9f + 0.04f * static_cast<float>(i % 40), -0.9f + 0.07f * static_cast<float>(i / 40 % 25),
                                0.0f);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertices, 0, kTriangles);
        }
        device->EndScene();
        // Reading a pixel back waits until the frame is drawn.
        uint8_t pixel[4];
        renderer->readBackBufferPixels(kSize / 2, kSize / 2, 1, 1, pixel);
        benchmark::DoNotOptimize(pixel);
        // Packs the first three bytes into one number for the counter, first byte highest: 0, 200,
        // 200 gives 51400.
        lastPixel = uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
    }
};

void BM_RendererFrame(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; a
    // static scene is built on the first call only and lives until the program ends.
    static RendererScene scene;
    if (!scene.ok) {
        state.SkipWithError("no renderer on an OpenGL device");
        return;
    }
    for (auto _ : state)
        scene.frame();
    state.counters["draws"] = kDraws;
    state.counters["pixel"] = scene.lastPixel;
    state.counters["triangles"] = static_cast<double>(kDraws) * kTriangles;
}
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond);

} // namespace
