// Benchmark timing records: whole milliseconds from the performance counter.
#include "core/Profiler.h"

#include "win32/sync.h"
#include "win32/timing.h"

#include <cstdio>

namespace kel {

// Times named benchmark passes: getRecord finds or creates a record, begin pins and boosts the
// thread and notes the counter, and end prints the elapsed time and releases the thread. begin
// must run before sinceBegin or end, which rely on its start counter and tick rate.
Profiler& Profiler::instance()
{
    static Profiler* profiler = new Profiler;
    return *profiler;
}

// The pointer stays valid as more names are added, since map nodes do not move. For an existing
// name the line argument is ignored.
ProfileRecord* Profiler::getRecord(const std::string& name, int line)
{
    auto it = records_.find(name);
    if (it == records_.end()) {
        ProfileRecord record;
        record.name = name;
        record.line = line;
        it = records_.emplace(name, record).first;
    }
    return &it->second;
}

void ProfileRecord::begin()
{
    thread = GetCurrentThread();
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    // Mask 1 keeps the thread on the first processor; the previous mask is kept for end to
    // restore.
    savedAffinity = SetThreadAffinityMask(thread, 1);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    ticksPerMs = frequency.QuadPart / 1000;
    // A counter slower than 1000 ticks per second would give 0 here and a division by zero later.
    if (ticksPerMs <= 0)
        ticksPerMs = 1;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    startCounter = counter.QuadPart;
}

int64_t ProfileRecord::sinceBegin() const
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Each reading is cut to milliseconds before subtracting, so this counts boundaries crossed:
    // at 10000 ticks per ms, 19999 to 20000 gives 1.
    return counter.QuadPart / ticksPerMs - startCounter / ticksPerMs;
}

float ProfileRecord::end()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    endCounter = counter.QuadPart;
    elapsed = static_cast<double>(endCounter / ticksPerMs - startCounter / ticksPerMs);
    std::printf("%s:%f\n", name.c_str(), elapsed);
    SetThreadAffinityMask(thread, savedAffinity);
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
    return static_cast<float>(elapsed);
}

} // namespace kel
