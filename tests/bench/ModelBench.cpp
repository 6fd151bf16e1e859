// Per-frame cost of 200 walking chickens, each updated and drawn, skinned on the card or on the processor (llvmpipe).
#include "BenchRenderer.h"
#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/VertexFormat.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 512;
constexpr int kChickens = 200;
constexpr int kColumns = 20;
constexpr float kSpacing = 40.0f;
constexpr int kWarmUpFrames = 8;

std::string GameFolder()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game && *game ? game : std::filesystem::absolute("game").string();
}

struct ChickenScene {
    kel::DeviceManager manager;
    std::unique_ptr<bench::BenchRenderer> renderer;
    kel::Renderer* previousRenderer = nullptr;
    std::string previousFolder;
    bool pushed = false;
    kel::Camera camera{kSize, kSize};
    kel::Lights lights;
    std::vector<std::unique_ptr<kel::MOModel>> chickens;
    bool ok = false;

    explicit ChickenScene(bool card)
    {
        if (!bench::OpenBenchRenderer(manager, renderer, "ModelBench", kSize))
            return;
        renderer->setShaderSupport(card);
        kel::DeviceManager& devices = kel::DeviceManager::instance();
        previousRenderer = devices.renderer;
        devices.renderer = renderer.get();
        devices.rendererType = kel::RENDERER_DIRECTX9;
        previousFolder = kel::GetCurrentFolder();
        kel::ChangeFolder(GameFolder().c_str());
        kel::ContentManager& content = kel::ContentManager::instance();
        content.PushResourceGroup("ModelBench");
        pushed = true;

        kel::MOModel* model = content.LoadModel("store/models/chicken.mob");
        kel::MOAnimation* walk = content.LoadAnimation("store/models/animation/chicken_walk.mobsa");
        // Instances take the source's animations when they are made.
        if (!model || model->meshes.empty() || !walk || !(model->HasAnimation("walk") || model->AddAnimation(walk)))
            return;
        for (int i = 0; i < kChickens; ++i) {
            std::unique_ptr<kel::MOModel> chicken(model->CreateInstance());
            chicken->PlayAnimation("walk");
            chicken->looping = 1;
            chicken->Update(0.0137 * i); // every chicken in its own phase
            // Standing on the screen's y axis, in a 20 x 10 grid facing the camera's right.
            kel::Matrix4f& m = chicken->transform;
            kel::MatrixIdentity4x4(m);
            m.m[5] = 0, m.m[6] = -1, m.m[9] = 1, m.m[10] = 0;
            m.m[12] = (float(i % kColumns) - (kColumns - 1) * 0.5f) * kSpacing;
            m.m[13] = (float(i / kColumns) - 4.5f) * kSpacing;
            chickens.push_back(std::move(chicken));
        }
        camera.setPosition({0, 0, 720});
        camera.setTarget({0, 0, 0});
        camera.setFar(2000.0f);
        lights.AddLight("sun", kel::Light({300, 300, 900, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.3f, 0.3f, 0.3f, 1}));
        renderer->setCamera(&camera);
        renderer->setLights(&lights);
        renderer->applyCamera(&camera);
        renderer->setClearColor(0xff202040);
        // The path the meshes took is the one asked for.
        const std::vector<int32_t>& codes = model->meshes[0]->mesh->vertexFormat->elements();
        ok = (std::find(codes.begin(), codes.end(), kel::VE_BLEND_INDICES) != codes.end()) == card;
    }

    ~ChickenScene()
    {
        chickens.clear();
        if (pushed) {
            kel::ContentManager::instance().PopResourceGroup();
            kel::ChangeFolder(previousFolder.c_str());
            kel::DeviceManager::instance().renderer = previousRenderer;
        }
        bench::CloseBenchRenderer(manager, renderer);
    }

    // Instances share their meshes, so each is skinned right before it is drawn.
    void frame()
    {
        IDirect3DDevice9* device = renderer->getDevice();
        device->BeginScene();
        renderer->clear();
        for (auto& chicken : chickens) {
            chicken->Update(1.0 / 60.0);
            chicken->Draw();
        }
        device->EndScene();
        // Reading a pixel back waits until the frame is drawn.
        uint8_t pixel[4];
        renderer->readBackBufferPixels(kSize / 2, kSize / 2, 1, 1, pixel);
        benchmark::DoNotOptimize(pixel);
    }
};

void Walk(benchmark::State& state, bool card)
{
    ChickenScene scene(card);
    if (!scene.ok) {
        state.SkipWithError("chicken scene could not be made (is the game folder built?)");
        return;
    }
    // Each repetition has a fresh device: its first frames compile the driver's shader variants
    // and fault in the stream ring's pages, which no steady frame pays.
    for (int i = 0; i < kWarmUpFrames; ++i)
        scene.frame();
    for (auto _ : state)
        scene.frame();
    state.counters["chickens"] = kChickens;
}

void BM_ChickenFrame200SkinnedOnTheCard(benchmark::State& state) { Walk(state, true); }
void BM_ChickenFrame200SkinnedOnTheProcessor(benchmark::State& state) { Walk(state, false); }
BENCHMARK(BM_ChickenFrame200SkinnedOnTheCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChickenFrame200SkinnedOnTheProcessor)->Unit(benchmark::kMillisecond);

} // namespace
