// The town hub's frame (process step, update and draw, pick, the geometry flush) with all its givers, every feature on,
// beside the same hub with the quality features off; a 768 x 768 back buffer on the real renderer.
#include "BenchRenderer.h"
#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/LocaleManager.h"
#include "sound/al/OpenALSoundManager.h"
#include "story/SceneGameBrief.h"
#include "ui/GameControls.h"
#include "win32/crt.h"
#include "win32/timing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kSize = 768;
const char* const kFeatures[] = {"SCENE_BRIEF_CLOUD", "SCENE_BRIEF_TREE", "SCENE_BRIEF_GRASS", "SCENE_BRIEF_WIND"};

// An empty VDR_GAME_DIR counts as unset. The fallback is the folder "game" under the folder that
// is current at the call, as an absolute path.
std::string GameFolder()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game && *game ? game : std::filesystem::absolute("game").string();
}

// Owner for the scene that drops progress, messages and cutscene requests and answers every state
// query with 13. The scene keeps company with it by pointer, so it is declared outside the scene's
// block and outlives it.
struct QuietOwner : vdr::ISceneMessage {
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 13; }
};

// The benchmark library may call this several times while it settles the iteration count, so
// everything global that is swapped in here has to be put back before the end.
void BM_TownHubFrame(benchmark::State& state)
{
    const bool everyFeature = state.range(0) != 0;
    // The last argument 0 keeps an APPDATA that is already set; the temporary folder is used only
    // when there is none.
    setenv("APPDATA", (std::filesystem::temp_directory_path() / "vdr_bench_appdata").c_str(), 0);
    kel::DeviceManager manager;
    std::unique_ptr<bench::BenchRenderer> renderer;
    if (!bench::OpenBenchRenderer(manager, renderer, "HubFrameBench", kSize)) {
        state.SkipWithError("no renderer");
        return;
    }
    // The renderer was opened through the local manager, but it is installed in the shared
    // instance. The pointer it replaces is kept for the end.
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
    // From here time moves only through AdvanceManualClock. With the fixed seed below, both
    // variants start from the same time and the same random state.
    platform::UseManualClock(50000);
    kel::Timer::instance().update();
    crt::srand(3);
    std::string table = "metha,Feature type\n";
    for (const char* feature : kFeatures)
        table += std::string(everyFeature ? "X," : "-,") + feature + "\n";
    // Each feature is one row after the header, such as "X,SCENE_BRIEF_TREE" when on and
    // "-,SCENE_BRIEF_TREE" when off.
    kel::FeatureConfig::instance().parse(table);
    // The chef and the mayor walk the square: a level of lid 40 is open.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    // The swap sets the existing levels aside and leaves the map empty, so the bench level is the
    // only one in it. The cached pointer is cleared too, as it could refer to a record that was
    // moved out.
    savedLevels.swap(profile.levels);
    vdr::LevelRecord* savedCached = profile.cached;
    profile.cached = nullptr;
    auto record = std::make_unique<vdr::LevelRecord>();
    record->lid = 40;
    record->name = "bench_level";
    record->flags = vdr::LevelRecord::FLAG_OPEN;
    // std::move is only a cast, so the record is still there when its name is read for the key;
    // the assignment empties the pointer afterwards.
    profile.levels[record->name] = std::move(record);

    QuietOwner owner;
    {
        // The inner block destroys the scene while the renderer, the sound manager and the bench
        // level are still in place.
        vdr::SceneGameBrief scene(&owner, vdr::BRIEF_TOWN_HUB);
        scene.load();
        scene.statusStack = {vdr::GAME_STATUS_PLAY};
        for (int i = 0; i < 5; ++i) {
            platform::AdvanceManualClock(16);
            kel::Timer::instance().update();
            scene.frame();
        }
        for (auto _ : state) {
            // The clock step stays outside the measured span. It is 16 however long the real frame
            // took, so a slow machine runs the same steps as a fast one.
            platform::AdvanceManualClock(16);
            kel::Timer::instance().update();
            const auto start = std::chrono::steady_clock::now();
            scene.frame();
            // The frame is done when the driver has drawn it.
            renderer->getDevice()->Present(nullptr, nullptr, nullptr, nullptr);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }

    profile.levels.swap(savedLevels);
    profile.cached = savedCached;
    kel::FeatureConfig::instance().load();
    platform::UseSystemClock();
    kel::ChangeFolder(previousFolder.c_str());
    // The shared pointer is put back before the object it pointed to is destroyed; the renderer
    // below follows the same order.
    devices.soundManager = previousSound;
    sound.reset();
    devices.renderer = previousRenderer;
    bench::CloseBenchRenderer(manager, renderer);
}
// 0: the quality features off (the baseline); 1: every feature on.
BENCHMARK(BM_TownHubFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
