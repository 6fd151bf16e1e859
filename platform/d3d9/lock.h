// The device's recursive lock: an atomic flag with an owner, cheap when uncontended, as nearly every call is.
#pragma once

#include <atomic>
#include <thread>

namespace d3d9 {

// Every device call takes it, tens of thousands of times a frame, almost always on the render thread alone;
// the preload thread takes it only to create and fill resources. A waiter yields rather than spins hot.
class DeviceMutex {
public:
    DeviceMutex() = default;
    DeviceMutex(const DeviceMutex&) = delete;
    DeviceMutex& operator=(const DeviceMutex&) = delete;

    void lock()
    {
        const std::thread::id me = std::this_thread::get_id();
        // Only this thread ever stores its own id, so a relaxed read that sees it is exact.
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        bool expected = false;
        while (!held_.compare_exchange_weak(expected, true, std::memory_order_acquire, std::memory_order_relaxed)) {
            expected = false;
            std::this_thread::yield();
        }
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }

    void unlock()
    {
        if (--depth_ > 0)
            return;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        held_.store(false, std::memory_order_release);
    }

private:
    std::atomic<bool> held_{false};
    std::atomic<std::thread::id> owner_{};
    // Touched only by the holder.
    int depth_ = 0;
};

} // namespace d3d9
