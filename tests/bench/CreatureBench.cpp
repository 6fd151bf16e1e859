// The level's creature pass per frame for 12 and 60 animals (AI step through each one's Lua state, walking, avoidance), beside their models' advance alone, also under the game's animals.lua.
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "script/Script.h"
#include "win32/timing.h"
#include "world/Creature.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string GameFolder()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game && *game ? game : std::filesystem::absolute("game").string();
}

// A little work per call, as an animal script does.
const char kScript[] = R"(
function init(c) seen = 0 end
function process(c)
    local t = {}
    for i = 1, 8 do t[i] = i * 2 end
    seen = seen + #t
end
function tick(c, ms, freePlay) seen = seen + 1 end
function click(c, ms) end
)";

const int32_t kKinds[6] = {1, 2, 3, 4, 6, 7};

struct Herd {
    std::string previousFolder;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    bool ok = false;
    bool realScript = false;

    // With realScript each animal runs store/scripts/ai/animals.lua, which loads its body and decides its walks.
    Herd(int count, bool realScript) : realScript(realScript)
    {
        setenv("APPDATA", (std::filesystem::temp_directory_path() / "vdr_bench_appdata").c_str(), 0);
        kel::DeviceManager& devices = kel::DeviceManager::instance();
        devices.fps = 60.0f;
        previousFolder = kel::GetCurrentFolder();
        kel::ChangeFolder(GameFolder().c_str());
        kel::ContentManager& content = kel::ContentManager::instance();
        content.PushResourceGroup("CreatureBench");
        platform::UseManualClock(50000);
        kel::Timer& timer = kel::Timer::instance();
        for (int clock : {kel::Timer::CLOCK_GAME, kel::Timer::CLOCK_INTERFACE}) {
            timer.clocks[clock].speed = 1.0f;
            timer.start(clock);
        }
        timer.update();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.resetLevelState();
        profile.setStorageLevel(4);
        scene.reset(new vdr::SceneGamePlay(profile));
        scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
        scene->tutorialActive = false;
        const kel::Rect field = scene->getFieldRect();
        for (int i = 0; i < count; ++i) {
            const int32_t kind = kKinds[i % 6];
            auto* c = new vdr::Creature(kind);
            if (realScript) {
                scene->addCreature(c);
                if (!c->script || !c->model)
                    return;
                place(*c, i, field);
                continue;
            }
            const std::string name = vdr::Creature::kindName(kind);
            kel::MOModel* source = content.LoadModel("store/models/" + name + ".mob");
            if (!source) {
                delete c;
                return;
            }
            c->model = source->CreateInstance();
            for (const char* clip : {"appearance", "idle", "walk", "eat"})
                if (kel::MOAnimation* a = content.LoadAnimation("store/models/animation/" + name + "_" + clip + ".mobsa"))
                    c->model->AddAnimation(a);
            delete c->script;
            c->script = kel::Script::CreateFromResource(nullptr);
            c->script->setText(kScript);
            c->speed = 90.0f;
            scene->addCreature(c);
            place(*c, i, field);
            c->model->looping = 1;
            c->model->PlayAnimation("walk");
            c->model->looping = 1;
        }
        ok = true;
    }

    // Landed at once, on a grid over the field, idle.
    static void place(vdr::Creature& c, int i, const kel::Rect& field)
    {
        const float x = field.left + (field.right - field.left) * (0.5f + float(i % 10)) / 10.0f;
        const float y = field.top + (field.bottom - field.top) * (0.5f + float(i / 10)) / 7.0f;
        c.setPosition(x, y, 0);
        c.action = vdr::kActionIdle;
    }

    ~Herd()
    {
        scene.reset();
        platform::UseSystemClock();
        kel::ContentManager::instance().PopResourceGroup();
        kel::ChangeFolder(previousFolder.c_str());
    }

    void advance()
    {
        platform::AdvanceManualClock(16);
        kel::Timer::instance().update();
    }

    // One frame of the scene's creature pass; an idle animal is sent to a new point of the field.
    void creatureFrame()
    {
        advance();
        if (!realScript)
            for (auto& c : scene->creatures)
                if (c->action == vdr::kActionIdle)
                    c->walkTo(scene->getRandomFieldPoint());
        scene->drawCreatures();
    }

    // Baseline: the same models advanced by the frame, with no creature logic.
    void modelFrame()
    {
        advance();
        for (auto& c : scene->creatures)
            c->model->Update(1.0 / 60.0);
    }
};

void BM_CreaturePass(benchmark::State& state)
{
    Herd herd(static_cast<int>(state.range(0)), state.range(1) == 2);
    if (!herd.ok) {
        state.SkipWithError("creatures could not be made (is the game folder built?)");
        return;
    }
    for (auto _ : state) {
        if (state.range(1))
            herd.creatureFrame();
        else
            herd.modelFrame();
    }
    benchmark::DoNotOptimize(herd.scene->creatures.size());
    state.counters["creatures"] = static_cast<double>(herd.scene->creatures.size());
}
// (count, 0): the models' advance alone (baseline); (count, 1): the whole pass, headless (drawing is a no-op
// without a renderer), so the figure is the AI step, walking and avoidance over the animation; (count, 2): the
// same pass with the game's animals.lua deciding, its emitters and searches included.
BENCHMARK(BM_CreaturePass)
    ->Args({12, 0})
    ->Args({12, 1})
    ->Args({12, 2})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({60, 2})
    ->Unit(benchmark::kMicrosecond);

} // namespace
