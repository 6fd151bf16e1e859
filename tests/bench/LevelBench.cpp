// One level frame's timer tick and one stock change through the economy into the scene's registry holding every
// achievement trigger of a level, beside the same frame with an empty registry.
#include "core/Variable.h"
#include "play/SceneGamePlay.h"
#include "profile/Achieve.h"
#include "profile/ProfileManager.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LevelFrameEvents(benchmark::State& state)
{
    vdr::ProfileManager profile{ScriptBridge::LuaValueList()};
    vdr::SceneGamePlay scene(profile);
    profile.setStorageLevel(4);
    // Level number 90 registers the most: every achievement's triggers and the last level's extras.
    if (state.range(0))
        scene.getAchieve()->init(89);
    uint32_t count = 0;
    for (auto _ : state) {
        scene.fire(0, 0, kel::Variable(0));
        profile.setItemCount(301, ++count & 63);
    }
    state.counters["triggers"] = static_cast<double>(scene.size());
}
// 0: an empty registry (the events' and the economy's own cost); 1: a level's achievement triggers.
BENCHMARK(BM_LevelFrameEvents)->Arg(0)->Arg(1);

} // namespace
