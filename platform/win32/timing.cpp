// Monotonic clocks of the Win32 layer, with the manual clock used by headless tests.
#include "win32/timing.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

// While g_manual is set, MonotonicNs answers g_manualNs, so the tick counts and the performance
// counter move together. Sleep does not look at it and waits in real time.
std::atomic<bool> g_manual{false};
std::atomic<ULONGLONG> g_manualNs{0};

ULONGLONG MonotonicNs()
{
    if (g_manual.load(std::memory_order_acquire))
        return g_manualNs.load(std::memory_order_acquire);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000000000ull + static_cast<ULONGLONG>(ts.tv_nsec);
}

} // namespace

// Keeps the low 32 bits, so it wraps after about 49.7 days: 4294967301 ms reads as 5.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() { return MonotonicNs() / 1000000ull; }

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter)
        return FALSE;
    counter->QuadPart = static_cast<LONGLONG>(MonotonicNs());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    // The counter is MonotonicNs itself, so this must stay at nanoseconds per second.
    frequency->QuadPart = 1000000000ll;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    // 1500 ms becomes 1 s and 500000000 ns. nanosleep writes the time left back into ts, so a wait
    // broken by a signal resumes with the remainder instead of starting over.
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

namespace platform {

void UseManualClock(ULONGLONG startMs)
{
    // The time is stored before the flag, so a reader that sees the flag set also sees this start
    // value.
    g_manualNs.store(startMs * 1000000ull, std::memory_order_release);
    g_manual.store(true, std::memory_order_release);
}

void AdvanceManualClock(ULONGLONG ms) { g_manualNs.fetch_add(ms * 1000000ull, std::memory_order_acq_rel); }

void UseSystemClock() { g_manual.store(false, std::memory_order_release); }

bool IsManualClock() { return g_manual.load(std::memory_order_acquire); }

} // namespace platform
