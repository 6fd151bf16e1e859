// Process-wide engine state that harnesses put back as a fresh process has it, so a test runs the same after others.
#pragma once

#include "core/Timer.h"
#include "win32/timing.h"

namespace testing_support {

// The timer as the program first makes it: based at the current tick, every clock at zero and stopped.
inline void FreshTimer()
{
    kel::Timer& timer = kel::Timer::instance();
    timer.baseTick = GetTickCount();
    timer.periodStart = 0;
    for (kel::Timer::SubClock& clock : timer.clocks)
        clock = kel::Timer::SubClock{0, 0, 0, 1.0f, false};
}

} // namespace testing_support
