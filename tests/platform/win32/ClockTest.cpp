// Tick count, performance counter and the manual clock that headless tests drive.
#include "win32/timing.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, ManualClockMovesOnlyWhenTold)
{
    platform::UseManualClock(1000);
    EXPECT_EQ(GetTickCount(), 1000u);
    LARGE_INTEGER a, b, f;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    Sleep(5);
    EXPECT_EQ(GetTickCount(), 1000u);
    platform::AdvanceManualClock(17);
    QueryPerformanceCounter(&b);
    EXPECT_EQ(GetTickCount(), 1017u);
    EXPECT_EQ((b.QuadPart - a.QuadPart) / (f.QuadPart / 1000), 17);
    // The tick count wraps at 32 bits as the system's does.
    platform::UseManualClock(0x100000000ull + 5);
    EXPECT_EQ(GetTickCount(), 5u);
    platform::UseSystemClock();
}

TEST(ClockTest, SystemClockIsMonotonicAndSleepWaits)
{
    platform::UseSystemClock();
    ULONGLONG before = GetTickCount64();
    Sleep(20);
    EXPECT_GE(GetTickCount64() - before, 19u);
}

} // namespace
