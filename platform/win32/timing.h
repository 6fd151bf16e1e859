// Win32 tick count, performance counter and Sleep; tests can switch to a manual clock.
#pragma once

#include "win32/types.h"

// Milliseconds since an arbitrary start, wrapping at 2^32 as GetTickCount does.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);

namespace platform {

// Replaces the system clock by one that moves only when told (tick count and performance counter).
void UseManualClock(ULONGLONG startMs);
void AdvanceManualClock(ULONGLONG ms);
void UseSystemClock();
bool IsManualClock();

} // namespace platform
