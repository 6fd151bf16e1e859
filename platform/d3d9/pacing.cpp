// The frame pacer: deadlines one refresh apart, slept to when the swap returns at once.
#include "d3d9/pacing.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace d3d9 {

namespace {

std::atomic<bool> pacing{true};

int64_t SteadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepMicroseconds(int64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

} // namespace

FramePacer::FramePacer() : FramePacer(SteadyMicroseconds, SleepMicroseconds) {}

FramePacer::FramePacer(Clock clock, Sleeper sleep) : clock_(std::move(clock)), sleep_(std::move(sleep)) {}

void FramePacer::setRefreshRate(int hz) { period_ = 1000000 / (hz > 0 ? hz : 60); }

void FramePacer::swapEnded(int64_t startedAt)
{
    const int64_t now = clock_();
    if (now - startedAt >= period_ / 4) {
        // The display holds the swap: sleeping too would only miss its next refresh.
        deadline_ = now;
        started_ = true;
        return;
    }
    if (!started_) {
        deadline_ = now;
        started_ = true;
        return;
    }
    deadline_ += period_;
    if (deadline_ <= now) {
        // A frame that took longer than a refresh starts the count again instead of hurrying the next ones.
        deadline_ = now;
        return;
    }
    sleep_(deadline_ - now);
}

void SetFramePacing(bool on) { pacing = on; }
bool FramePacing() { return pacing; }

} // namespace d3d9
