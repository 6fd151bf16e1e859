// The outro's whole load (the town, five stage models, nine dancers with 23 clips each) on store content, beside the
// town hub's load that it builds on, with the first load's time and the clips the dancers carry.
#include "BenchRenderer.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneMessage.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/MOModel.h"
#include "sound/al/OpenALSoundManager.h"
#include "story/HubLocations.h"
#include "story/SceneGameBrief.h"
#include "ui/GameControls.h"
#include "win32/crt.h"
#include "win32/timing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kSize = 256;

// A set but empty VDR_GAME_DIR is treated like a missing one, and "game" is then resolved against
// the current folder.
std::string GameFolder()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game && *game ? game : std::filesystem::absolute("game").string();
}

// Stand-alone owner that ignores all the scene reports while loading and gives 13 as its state.
struct QuietOwner : vdr::ISceneMessage {
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 13; }
};

void BM_OutroLoad(benchmark::State& state)
{
    const int32_t id = static_cast<int32_t>(state.range(0));
    setenv("APPDATA", (std::filesystem::temp_directory_path() / "vdr_bench_appdata").c_str(), 0);
    kel::DeviceManager manager;
    std::unique_ptr<bench::BenchRenderer> renderer;
    // Leaving here needs no cleanup of shared state, since the renderer, sound, folder and clock
    // are replaced only further down.
    if (!bench::OpenBenchRenderer(manager, renderer, "OutroLoadBench", kSize)) {
        state.SkipWithError("no renderer");
        return;
    }
    kel::DeviceManager& devices = kel::DeviceManager::instance();
    kel::Renderer* previousRenderer = devices.renderer;
    devices.renderer = renderer.get();
    devices.rendererType = kel::RENDERER_DIRECTX9;
    devices.width = devices.height = kSize;
    auto sound = std::make_unique<kel::OpenALSoundManager>();
    kel::SoundManager* previousSound = devices.soundManager;
    devices.soundManager = sound.get();
    const std::string previousFolder = kel::GetCurrentFolder();
    kel::ChangeFolder(GameFolder().c_str());
    kel::LocaleManager::instance().Load();
    kel::LocaleManager::instance().SetLanguage("English");
    vdr::RegisterGameControls();
    // Nothing advances this clock during the loads, so game time stands still while steady_clock
    // measures the real duration.
    platform::UseManualClock(50000);
    kel::Timer::instance().update();
    // Seeded once before the loop, not for each load, so later iterations continue the same random
    // sequence.
    crt::srand(3);

    QuietOwner owner;
    // A negative value means that no load has been timed yet. The location flag and the clip count
    // below are overwritten by each iteration and so describe the last load.
    double first = -1.0;
    bool located = false;
    size_t clips = 0;
    for (auto _ : state) {
        // The scene's block closes before the clock is read again, so the measured time includes
        // destroying the scene as well as loading it.
        const auto start = std::chrono::steady_clock::now();
        {
            vdr::SceneGameBrief scene(&owner, id);
            scene.load();
            located = scene.sceneModel != nullptr && scene.backdropTexture != nullptr;
            clips = 0;
            // A scene without a hub leaves the count at 0, and null actors add nothing. Nine
            // actors with 23 clips each would give 207.
            if (scene.hub)
                for (kel::MOModel* actor : scene.hub->actors)
                    clips += actor ? actor->animations.size() : 0;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (first < 0.0)
            first = seconds;
        // The benchmark is registered with manual time, so this value, in seconds, is what the
        // library reports.
        state.SetIterationTime(seconds);
    }
    // The first load reads every file; later ones find the files in the system's cache.
    state.counters["first_ms"] = first * 1000.0;
    // A scene that lacks its model or backdrop shows up as 0 in the report; the run is not stopped
    // for it.
    state.counters["location"] = located ? 1.0 : 0.0;
    state.counters["clips"] = static_cast<double>(clips);

    platform::UseSystemClock();
    kel::ChangeFolder(previousFolder.c_str());
    // The sound manager and the renderer are each detached from the shared instance before they
    // are destroyed, so it is not left pointing at a dead object.
    devices.soundManager = previousSound;
    sound.reset();
    devices.renderer = previousRenderer;
    bench::CloseBenchRenderer(manager, renderer);
}
// 4: the town hub (its location alone); 27: the outro in the town.
BENCHMARK(BM_OutroLoad)->Arg(4)->Arg(27)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
