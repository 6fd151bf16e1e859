// A loaded level's whole frame (status step, world update and drawing, trips) on the main thread, with and without a full field.
#include "BenchRenderer.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "d3d9/stats.h"
#include "play/SceneGamePlay.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "world/Building.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/Mole.h"
#include "world/ProductionTable.h"
#include "world/Shooting.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Small, so that the rasteriser's share stays small; its threads do not count in the main thread's time.
constexpr int kSize = 64;

std::string GameFolder()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game && *game ? game : std::filesystem::absolute("game").string();
}

struct QuietOwner : vdr::ISceneMessage {
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 13; }
};

struct LevelFrame {
    kel::DeviceManager manager;
    std::unique_ptr<bench::BenchRenderer> renderer;
    kel::Renderer* previousRenderer = nullptr;
    std::string previousFolder;
    QuietOwner owner;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    bool full = false;
    size_t itemCount = 0;
    bool ok = false;

    // With entities: the animals, the 17 buildings, three moles and four targets; items, when given, lie on the
    // field throughout in place of the usual cap of 60.
    explicit LevelFrame(bool withEntities, int animals = 50, size_t items = 0) : full(withEntities), itemCount(items)
    {
        setenv("APPDATA", (std::filesystem::temp_directory_path() / "vdr_bench_appdata").c_str(), 0);
        if (!bench::OpenBenchRenderer(manager, renderer, "LevelFrameLogicBench", kSize))
            return;
        kel::DeviceManager& devices = kel::DeviceManager::instance();
        previousRenderer = devices.renderer;
        devices.renderer = renderer.get();
        devices.rendererType = kel::RENDERER_DIRECTX9;
        devices.width = devices.height = kSize;
        devices.fps = 60.0f;
        previousFolder = kel::GetCurrentFolder();
        kel::ChangeFolder(GameFolder().c_str());
        platform::UseManualClock(50000);
        kel::Timer& timer = kel::Timer::instance();
        for (int clock : {kel::Timer::CLOCK_GAME, kel::Timer::CLOCK_INTERFACE, kel::Timer::CLOCK_LEVEL}) {
            timer.clocks[clock].speed = 1.0f;
            timer.start(clock);
        }
        timer.update();
        crt::srand(3);

        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.tutorialRunning = 0;
        scene = std::make_unique<vdr::SceneGamePlay>(&owner, vdr::kLocationPlayerFarm, profile);
        scene->load();
        if (!scene->sceneModel)
            return;
        scene->tutorialActive = false;
        scene->setStatus(vdr::GAME_STATUS_PLAY);
        profile.setStorageLevel(4);
        if (full) {
            const int32_t kinds[6] = {vdr::kCreatureChicken, vdr::kCreatureCow, vdr::kCreatureDog,
                                      vdr::kCreaturePig,     vdr::kCreatureCat, vdr::kCreatureSheep};
            for (int i = 0; i < animals; ++i)
                scene->addCreature(new vdr::Creature(kinds[i % 6]));
            for (int i = 0; i < 17; ++i) {
                auto* b = new vdr::Building(vdr::kUidFirstBuilding + 5 * i + 1, 1, i);
                if (b->model) {
                    b->model->transform.m[12] = (float(i % 6) - 2.5f) * 150.0f;
                    b->model->transform.m[13] = (float(i / 6) - 1.0f) * 150.0f;
                }
                scene->addBuilding(b);
            }
        }
        ok = true;
    }

    ~LevelFrame()
    {
        scene.reset();
        platform::UseSystemClock();
        kel::ChangeFolder(previousFolder.c_str());
        kel::DeviceManager::instance().renderer = previousRenderer;
        bench::CloseBenchRenderer(manager, renderer);
    }

    // Keeps the field as it was made: three moles on products, four targets, no more than 60 items.
    void keepField()
    {
        if (scene->getStatus() != vdr::GAME_STATUS_PLAY)
            scene->setStatus(vdr::GAME_STATUS_PLAY);
        if (!full)
            return;
        size_t moles = 0, targets = 0;
        for (const auto& e : scene->molesAndTargets)
            (e->type == vdr::kEntityShooting ? targets : moles) += 1;
        for (; moles < 3; ++moles) {
            auto* product = new vdr::Item(301);
            product->placeAt(-200.0f + 150.0f * float(moles), -250.0f, 0.0f);
            scene->addItem(product);
            auto* mole = new vdr::Mole(static_cast<uint32_t>(moles));
            mole->setTargetItem(product);
            scene->molesAndTargets.emplace_back(mole);
        }
        const int32_t kinds[4] = {vdr::kShootBird, vdr::kShootSmallBird, vdr::kShootButterfly, vdr::kShootBee};
        for (; targets < 4; ++targets)
            if (vdr::Shooting* t = vdr::Shooting::create(kinds[targets]))
                scene->molesAndTargets.emplace_back(t);
        if (itemCount) {
            for (size_t i = scene->items.size(); i < itemCount; ++i) {
                auto* product = new vdr::Item(301);
                product->placeAt(-400.0f + 8.0f * float(i % 100), -300.0f + 60.0f * float(i / 100 % 10), 0.0f);
                scene->addItem(product);
            }
            return;
        }
        if (scene->items.size() > 60)
            for (auto& item : scene->items)
                if (!item->held)
                    item->die();
    }

    void frame()
    {
        platform::AdvanceManualClock(16);
        kel::Timer::instance().update();
        keepField();
        IDirect3DDevice9* device = renderer->getDevice();
        device->BeginScene();
        scene->frame();
        device->EndScene();
    }
};

void BM_LevelFrameLogic(benchmark::State& state)
{
    LevelFrame level(state.range(0) != 0);
    if (!level.ok) {
        state.SkipWithError("the level could not be loaded (is the game folder built?)");
        return;
    }
    for (int i = 0; i < 30; ++i)
        level.frame();
    const uint64_t drawsBefore = d3d9::DrawCalls();
    int64_t frames = 0;
    for (auto _ : state) {
        level.frame();
        ++frames;
    }
    state.counters["draws"] = static_cast<double>(d3d9::DrawCalls() - drawsBefore) / static_cast<double>(frames);
    state.counters["creatures"] = static_cast<double>(level.scene->creatures.size());
    state.counters["buildings"] = static_cast<double>(level.scene->buildings.size());
    state.counters["pests"] = static_cast<double>(level.scene->molesAndTargets.size());
}
// 0: the loaded location with its level's own entities (baseline); 1: with 50 animals, the 17 buildings,
// three moles and four targets. The figure to read is the CPU time (the main thread's). On llvmpipe the
// driver's vertex, setup and binning stages run inside each draw call on this thread; GALLIUM_NOOP=1 drops
// them (as a GPU would take them off the CPU) and leaves the game, the engine, our device layer and Mesa's
// state handling on the bill.
BENCHMARK(BM_LevelFrameLogic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// How the frame grows with the field: {animals, items}. Linear growth keeps the cost per animal at 400 what it is
// at 50, and 1,000 items cost what their own updates and draws cost.
void BM_LevelFrameGrowth(benchmark::State& state)
{
    LevelFrame level(true, static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
    if (!level.ok) {
        state.SkipWithError("the level could not be loaded (is the game folder built?)");
        return;
    }
    for (int i = 0; i < 30; ++i)
        level.frame();
    for (auto _ : state)
        level.frame();
    state.counters["creatures"] = static_cast<double>(level.scene->creatures.size());
    state.counters["items"] = static_cast<double>(level.scene->items.size());
}
BENCHMARK(BM_LevelFrameGrowth)->Args({50, 0})->Args({400, 0})->Args({50, 1000})->Args({400, 1000})->Unit(
    benchmark::kMillisecond);

} // namespace
