// Holds presents to the display's refresh rate where the swap itself does not wait for the display.
#pragma once

#include <cstdint>
#include <functional>

namespace d3d9 {

class FramePacer {
public:
    // Monotonic microseconds, and a sleep of that many microseconds.
    using Clock = std::function<int64_t()>;
    using Sleeper = std::function<void(int64_t)>;

    // The steady clock and the thread's own sleep.
    FramePacer();
    FramePacer(Clock clock, Sleeper sleep);

    // Refresh rate of the display in Hz; 0 or less (not known) paces to 60.
    void setRefreshRate(int hz);
    int64_t periodMicroseconds() const { return period_; }

    // Called around each swap. A swap that took a quarter of a refresh or more waited for the display, which
    // paces the frames itself; after any other the caller sleeps until one refresh after the previous frame.
    int64_t swapStarted() const { return clock_(); }
    void swapEnded(int64_t startedAt);

private:
    Clock clock_;
    Sleeper sleep_;
    int64_t period_ = 1000000 / 60;
    int64_t deadline_ = 0;
    bool started_ = false;
};

// Whether presents with a presentation interval are paced (on unless turned off). Test harnesses that step
// frames themselves turn it off, so that a frame costs what its drawing costs.
void SetFramePacing(bool on);
bool FramePacing();

} // namespace d3d9
