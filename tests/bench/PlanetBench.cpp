// The planet behind the start menus per frame on store content: the whole update and draw, the cloud layer alone,
// beside an empty frame (begin and end only) as the baseline, at 512 x 512. Goal: the whole frame under 16 ms.
#include "BenchRenderer.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/GeometryQueue.h"
#include "play/SceneMessage.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "story/ScenePlanet.h"
#include "ui/GameControls.h"
#include "win32/crt.h"
#include "win32/timing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kSize = 512;

std::string GameFolder()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game && *game ? game : std::filesystem::absolute("game").string();
}

struct MenuOwner : vdr::ISceneMessage {
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 9; }
};

enum { EMPTY_FRAME = 0, PLANET_FRAME = 1, CLOUDS_ONLY = 2 };

void BM_PlanetFrame(benchmark::State& state)
{
    const int what = static_cast<int>(state.range(0));
    setenv("APPDATA", (std::filesystem::temp_directory_path() / "vdr_bench_appdata").c_str(), 0);
    kel::DeviceManager manager;
    std::unique_ptr<bench::BenchRenderer> renderer;
    if (!bench::OpenBenchRenderer(manager, renderer, "PlanetBench", kSize)) {
        state.SkipWithError("no renderer");
        return;
    }
    kel::DeviceManager& devices = kel::DeviceManager::instance();
    kel::Renderer* previousRenderer = devices.renderer;
    devices.renderer = renderer.get();
    devices.rendererType = kel::RENDERER_DIRECTX9;
    devices.width = devices.height = kSize;
    devices.fps = 30.0f;
    const std::string previousFolder = kel::GetCurrentFolder();
    kel::ChangeFolder(GameFolder().c_str());
    kel::LocaleManager::instance().Load();
    kel::LocaleManager::instance().SetLanguage("English");
    vdr::RegisterGameControls();
    platform::UseManualClock(50000);
    kel::Timer::instance().update();
    crt::srand(5);
    // The content goes with this run's renderer: the next run makes its own.
    kel::ContentManager::instance().PushResourceGroup("PlanetBench");
    {
        MenuOwner owner;
        vdr::ScenePlanet planet(&owner);
        planet.load();
        for (auto _ : state) {
            platform::AdvanceManualClock(33);
            kel::Timer::instance().update();
            if (what == PLANET_FRAME) {
                planet.update();
            } else {
                renderer->setCamera(planet.camera);
                renderer->setLights(planet.lights);
                renderer->beginFrame(1);
                if (what == CLOUDS_ONLY)
                    planet.cloudLayer->draw();
                renderer->endOffscreenPass();
            }
            renderer->geometryQueue().flush();
            // Waits for the frame, so its drawing is counted in it.
            uint8_t pixel[4];
            renderer->readBackBufferPixels(0, 0, 1, 1, pixel);
            benchmark::DoNotOptimize(pixel[0]);
        }
        renderer->setCamera(nullptr);
        renderer->setLights(nullptr);
    }
    kel::ContentManager::instance().PopResourceGroup();
    platform::UseSystemClock();
    kel::ChangeFolder(previousFolder.c_str());
    devices.renderer = previousRenderer;
    bench::CloseBenchRenderer(manager, renderer);
}
// 0 the empty frame (baseline), 1 the planet's whole frame, 2 the cloud layer alone.
BENCHMARK(BM_PlanetFrame)->Arg(EMPTY_FRAME)->Arg(PLANET_FRAME)->Arg(CLOUDS_ONLY)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
