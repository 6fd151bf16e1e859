// A level's eleven buildings updated and drawn per frame, with storage boxes, flying input boxes and releases, beside their bare models.
#include "BenchRenderer.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "win32/timing.h"
#include "world/Building.h"
#include "world/Item.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times a frame of eleven farm buildings with their game logic against the same models only
// advanced and drawn. FarmScene opens its own renderer, installs it in the shared device manager,
// switches to the game folder and a manual clock, then fills a playing scene with the buildings. A
// building frame steps the clock, restocks idle producers and draws through the scene; a model
// frame bypasses the scene's logic. Both end by reading back a pixel, and the destructor puts the
// shared state back.
constexpr int kSize = 512;

// An unset or empty variable falls back to a folder named game under the current directory. The
// path is made absolute before the constructor changes folder.
std::string GameFolder()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game && *game ? game : std::filesystem::absolute("game").string();
}

// The storage, the well and nine producers on a 4 x 3 grid.
const int32_t kUids[11] = {106, 101, 111, 116, 121, 126, 131, 136, 141, 146, 156};

struct FarmScene {
    // A separate manager that opens and closes the bench renderer; the shared instance only
    // borrows the renderer's pointer.
    kel::DeviceManager manager;
    std::unique_ptr<bench::BenchRenderer> renderer;
    kel::Renderer* previousRenderer = nullptr;
    std::string previousFolder;
    // True once the renderer, folder and resource group have been changed, so the destructor
    // restores only what was replaced.
    bool pushed = false;
    kel::Camera camera{kSize, kSize};
    kel::Lights lights;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    bool ok = false;

    FarmScene()
    {
        // The profile singleton keeps its folder out of the player's.
        setenv("APPDATA", (std::filesystem::temp_directory_path() / "vdr_bench_appdata").c_str(), 0);
        if (!bench::OpenBenchRenderer(manager, renderer, "FarmBuildingBench", kSize))
            return;
        kel::DeviceManager& devices = kel::DeviceManager::instance();
        previousRenderer = devices.renderer;
        devices.renderer = renderer.get();
        devices.rendererType = kel::RENDERER_DIRECTX9;
        devices.fps = 60.0f;
        previousFolder = kel::GetCurrentFolder();
        kel::ChangeFolder(GameFolder().c_str());
        kel::ContentManager::instance().PushResourceGroup("FarmBuildingBench");
        pushed = true;
        // With a manual clock, game time moves only when a frame advances it, so the simulated
        // step does not depend on how fast the machine runs.
        platform::UseManualClock(50000);
        kel::Timer& timer = kel::Timer::instance();
        timer.clocks[kel::Timer::CLOCK_GAME].speed = 1.0f;
        timer.start(kel::Timer::CLOCK_GAME);
        timer.update();

        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.resetLevelState();
        profile.setStorageLevel(4);
        scene.reset(new vdr::SceneGamePlay(profile));
        scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
        for (int i = 0; i < 11; ++i) {
            vdr::Building* b = new vdr::Building(kUids[i], 2, i);
            // Returning here leaves ok false, and the benchmark skips. This building has not
            // joined the scene yet, so it is deleted directly.
            if (!b->model) {
                delete b;
                return;
            }
            kel::Matrix4f& m = b->model->transform;
            // Elements 12 and 13 hold the x and y translation. Columns fall at -180, -60, 60 and
            // 180, rows at -120, 0 and 120; building 6 is column 2 of row 1, at 60, 0.
            m.m[12] = (float(i % 4) - 1.5f) * 120.0f;
            m.m[13] = (float(i / 4) - 1.0f) * 120.0f;
            scene->addBuilding(b);
        }
        camera.setPosition({0, -500, 500});
        camera.setTarget({0, 0, 0});
        camera.setFar(3000.0f);
        lights.AddLight("sun", kel::Light({300, -300, 900, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.3f, 0.3f, 0.3f, 1}));
        renderer->setCamera(&camera);
        renderer->setLights(&lights);
        renderer->applyCamera(&camera);
        renderer->setClearColor(0xff406030);
        ok = true;
    }

    ~FarmScene()
    {
        // The scene goes first, while the renderer and resource group it was built with are still
        // in place.
        scene.reset();
        platform::UseSystemClock();
        if (pushed) {
            kel::ContentManager::instance().PopResourceGroup();
            kel::ChangeFolder(previousFolder.c_str());
            kel::DeviceManager::instance().renderer = previousRenderer;
        }
        bench::CloseBenchRenderer(manager, renderer);
    }

    // Keeps every producer busy: the inputs restocked and a new cycle started as soon as one ends.
    void keepBusy()
    {
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        for (auto& b : scene->buildings) {
            if (b->producing || b->uid == 106 || b->uid == 101)
                continue;
            b->completeProduction();
            // An input of 0 means that slot is unused, so only real inputs are restocked.
            for (int32_t input : {b->input1, b->input2})
                if (input)
                    profile.setItemCount(static_cast<uint32_t>(input), 4);
            b->handleClick();
            b->completeProduction();
        }
        profile.storageUsed = profile.storageCapacity; // all eight storage boxes shown
        // Limits the released items left lying about, so frames do not grow steadily dearer as the
        // run goes on.
        if (scene->items.size() > 64)
            scene->items.clear();
    }

    // Reading one pixel from the middle forces the pending drawing to finish, so its cost counts
    // towards the frame.
    void present()
    {
        uint8_t pixel[4];
        renderer->readBackBufferPixels(kSize / 2, kSize / 2, 1, 1, pixel);
        benchmark::DoNotOptimize(pixel);
    }

    void buildingFrame()
    {
        // The clock moves before the timer update, so the buildings see a step of 16 ms in this
        // same frame. Restocking is part of the timed work.
        platform::AdvanceManualClock(16);
        kel::Timer::instance().update();
        keepBusy();
        IDirect3DDevice9* device = renderer->getDevice();
        device->BeginScene();
        renderer->clear();
        scene->drawBuildings();
        device->EndScene();
        present();
    }

    // The same models advanced and drawn without any building logic.
    void modelFrame()
    {
        IDirect3DDevice9* device = renderer->getDevice();
        device->BeginScene();
        renderer->clear();
        for (auto& b : scene->buildings) {
            b->model->Update(1.0 / 60.0);
            b->model->Draw();
        }
        device->EndScene();
        present();
    }
};

void BM_FarmBuildingsFrame(benchmark::State& state)
{
    // Built afresh each time the benchmark function is called, but before the loop, so loading is
    // not timed.
    FarmScene farm;
    if (!farm.ok) {
        state.SkipWithError("farm scene could not be made (is the game folder built?)");
        return;
    }
    for (auto _ : state) {
        if (state.range(0))
            farm.buildingFrame();
        else
            farm.modelFrame();
    }
    state.counters["buildings"] = 11;
}
// 0: the eleven models alone (baseline); 1: the buildings with boxes, decals, overlays and releases.
BENCHMARK(BM_FarmBuildingsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
