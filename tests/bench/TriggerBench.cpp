// One level frame's trigger events (the timer tick and one stock change) into a registry of a level's size, beside an empty one.
#include "core/Variable.h"
#include "profile/GameTriggers.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Counts like an achievement that re-arms itself after every count it takes.
struct Rearm : vdr::ITriggerHandler {
    void onTrigger(vdr::TriggerRecord& record) override
    {
        ++count;
        record.fired = false;
        record.data1.clear();
    }
    long count = 0;
};

// A mix of the kinds a level registers: timers that have not run out, count watchers over several
// uids, money, production, purchase and shop triggers; one stock watcher takes every change.
void Fill(vdr::GameTriggers& triggers, int n, Rearm& handler)
{
    for (int i = 0; i < n; ++i) {
        std::string name = "ach_" + std::to_string(i / 6) + "_" + std::to_string(i % 6);
        switch (i % 8) {
        case 0:
            triggers.add(name, 0, vdr::TRIGGER_OP_GREATER_EQUAL, 3600000, kel::Variable());
            break;
        case 1:
        case 2:
            triggers.add(name, 1, vdr::TRIGGER_OP_GREATER_EQUAL, 310 + i, kel::Variable(50));
            break;
        case 3:
            triggers.add(name, 12, vdr::TRIGGER_OP_GREATER_EQUAL, 100000, kel::Variable());
            break;
        case 4:
            triggers.add(name, 17, vdr::TRIGGER_OP_EQUAL, 100 + 5 * i, kel::Variable());
            break;
        case 5:
            triggers.add(name, 13, vdr::TRIGGER_OP_EQUAL, 2, kel::Variable());
            break;
        case 6:
            triggers.add(name, 8, vdr::TRIGGER_OP_ALWAYS, 9, kel::Variable());
            break;
        default:
            triggers.add(name, 21, vdr::TRIGGER_OP_ALWAYS, 1, kel::Variable());
            break;
        }
        triggers.setHandler(name, &handler);
    }
    if (n > 0) {
        triggers.add("ach_stock", 1, vdr::TRIGGER_OP_GREATER_EQUAL, 302, kel::Variable(0));
        triggers.setHandler("ach_stock", &handler);
    }
}

void BM_TriggerFrame(benchmark::State& state)
{
    vdr::GameTriggers triggers;
    Rearm handler;
    Fill(triggers, static_cast<int>(state.range(0)), handler);
    int32_t count = 0;
    for (auto _ : state) {
        triggers.fire(0, 0, kel::Variable(0));
        triggers.fire(1, 302, kel::Variable(++count & 1023));
    }
    benchmark::DoNotOptimize(handler.count);
    state.counters["triggers"] = static_cast<double>(triggers.size());
    state.counters["fired_per_frame"] = static_cast<double>(handler.count) / static_cast<double>(state.iterations());
}
// 0: the events' own cost; 40: about a level's achievement triggers.
BENCHMARK(BM_TriggerFrame)->Arg(0)->Arg(40);

} // namespace
