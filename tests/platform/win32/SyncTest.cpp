// Critical sections are recursive for their owner and exclude other threads; detached thread start.
#include "win32/sync.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// counter is a plain long, so section is what keeps increments from being lost; done is atomic
// because the main thread polls it without entering the section.
struct Shared {
    CRITICAL_SECTION section;
    long counter = 0;
    std::atomic<int> done{0};
};

void AddMany(void* arg)
{
    auto* s = static_cast<Shared*>(arg);
    for (int i = 0; i < 10000; ++i) {
        // The second enter by the same thread has to succeed at once; both leaves must follow
        // before another thread can get in.
        EnterCriticalSection(&s->section);
        EnterCriticalSection(&s->section);
        ++s->counter;
        LeaveCriticalSection(&s->section);
        LeaveCriticalSection(&s->section);
    }
    s->done.fetch_add(1);
}

TEST(SyncTest, RecursiveSectionGuardsCounterAcrossThreads)
{
    Shared shared;
    InitializeCriticalSection(&shared.section);
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(_beginthread(&AddMany, 0, &shared), static_cast<uintptr_t>(-1));
    while (shared.done.load() < 4)
        Sleep(1);
    EXPECT_EQ(shared.counter, 40000);
    DeleteCriticalSection(&shared.section);
    // A null start routine is refused with the same -1 that signals a failed start above.
    EXPECT_EQ(_beginthread(nullptr, 0, nullptr), static_cast<uintptr_t>(-1));
}

} // namespace
