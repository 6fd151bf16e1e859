// Worker thread base and ScopedLock, the engine's only locking construct.
#pragma once

#include <cstdint>

#include "win32/sync.h"

namespace kel {

// Base of objects whose run() loops on a thread of its own for the life of the process.
class Worker {
public:
    Worker() = default;
    virtual ~Worker() = default;

    // Starts run() on a new thread; answers false when the thread could not be started.
    bool start();

    virtual void run() = 0;

    bool started() const { return thread_ != 0; }

private:
    static void entry(void* self);

    uintptr_t thread_ = 0;
};

// Holds a critical section for one block. KEL_LOCKED(section) { ... } runs the block exactly once.
class ScopedLock {
public:
    explicit ScopedLock(CRITICAL_SECTION* section) : section_(section), run(1) { EnterCriticalSection(section_); }
    ~ScopedLock()
    {
        if (section_)
            LeaveCriticalSection(section_);
        section_ = nullptr;
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CRITICAL_SECTION* section_;

public:
    int run;
};

} // namespace kel

#define KEL_LOCKED(section) for (::kel::ScopedLock kel_scoped_lock_(section); kel_scoped_lock_.run-- > 0;)
