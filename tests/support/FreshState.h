// Process-wide engine state that harnesses put back as a fresh process has it, so a test runs the same after others.
#pragma once

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "resource/ContentManager.h"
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

// The device's frame rate as a fresh process has it, before its first sample: animations step by 1 / fps, and
// tests that set a rate of their own leave it behind (some at 0, a whole second a frame).
inline void FreshFrameRate()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    device.fps = 60.0f;
    device.framesInSample = 0;
    device.sampleStartTick = kel::Timer::instance().elapsedMs();
}

// Until the content manager's loader thread has finished what a test queued. What it loads after the test's group
// and device are gone would be cached for the next test, made on a device that no longer exists. The bound only
// guards against a loader that never ends.
inline bool WaitForPreloads()
{
    kel::ContentManager& content = kel::ContentManager::instance();
    for (int waited = 0; waited < 120000 && !content.preloadIdle(); ++waited)
        Sleep(1);
    return content.preloadIdle();
}

} // namespace testing_support
