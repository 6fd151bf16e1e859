// Timer clocks advanced once per frame from the platform tick count.
#include "core/Timer.h"

#include "win32/timing.h"

namespace kel {

// Keeps three millisecond clocks whose time grows by real elapsed time multiplied by each clock's
// speed. Timer::update moves them, measuring every interval from ticks relative to one base tick,
// and a Stopwatch reads the game clock. Two Stopwatch readings with no update between them
// therefore differ by zero.
Timer& Timer::instance()
{
    static Timer* timer = new Timer;
    return *timer;
}

Timer::Timer()
{
    baseTick = GetTickCount();
    periodStart = 0;
    for (SubClock& c : clocks) {
        c.time = 0;
        c.delta = 0;
        c.lastTick = 0;
        c.speed = 1.0f;
        c.running = false;
    }
}

// Unsigned subtraction stays correct when the platform's 32-bit tick count rolls over to zero.
uint32_t Timer::elapsedMs() const { return GetTickCount() - baseTick; }

void Timer::update()
{
    uint32_t now = elapsedMs();
    for (SubClock& c : clocks) {
        if (c.running) {
            double scaled = static_cast<double>(now - c.lastTick) * static_cast<double>(c.speed);
            // Clamped first because converting an out-of-range double to an unsigned integer is
            // undefined. 16 ms at speed 1.5 adds 24.
            uint32_t step = scaled > 0.0 ? (scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled)) : 0u;
            c.time += step;
            c.delta = step;
        } else {
            c.delta = 0;
        }
        c.lastTick = now;
    }
}

float Timer::secondFraction()
{
    uint32_t e = elapsedMs();
    if (e - periodStart > 1000)
        periodStart = e;
    return static_cast<float>(e - periodStart) / 1000.0f;
}

void Timer::start(int clock)
{
    if (clock < 0 || clock >= CLOCK_COUNT)
        return;
    clocks[clock].running = true;
    // Without this stamp the next update would also count time from before the start.
    clocks[clock].lastTick = elapsedMs();
}

void Timer::stop(int clock)
{
    if (clock < 0 || clock >= CLOCK_COUNT)
        return;
    clocks[clock].running = false;
}

Stopwatch& Stopwatch::start(float v)
{
    value = v;
    lastTime = static_cast<float>(Timer::instance().clocks[Timer::CLOCK_GAME].time) / 1000.0f;
    speed = 1.0f;
    return *this;
}

float Stopwatch::delta()
{
    float now = static_cast<float>(Timer::instance().clocks[Timer::CLOCK_GAME].time) / 1000.0f;
    float d = (now - lastTime) * speed;
    lastTime = now;
    return d;
}

} // namespace kel
