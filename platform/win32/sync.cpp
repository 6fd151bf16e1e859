// Threads and critical sections of the Win32 layer.
#include "win32/sync.h"

#include <functional>
#include <system_error>
#include <thread>

#include <pthread.h>

// Maps Win32 critical sections onto the mutex inside the section, so setting up and deleting need
// no work, and starts threads as detached std::threads. Priority and affinity requests are
// accepted without effect.
void InitializeCriticalSection(CRITICAL_SECTION*) {}

void DeleteCriticalSection(CRITICAL_SECTION*) {}

void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex.lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex.unlock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return section->mutex.try_lock() ? TRUE : FALSE; }

uintptr_t _beginthread(void (*start)(void*), unsigned, void* arg)
{
    if (!start)
        return static_cast<uintptr_t>(-1);
    try {
        std::thread worker(start, arg);
        // Read before detach, after which the object no longer refers to the thread.
        uintptr_t handle = static_cast<uintptr_t>(worker.native_handle());
        worker.detach();
        return handle;
    } catch (const std::system_error&) {
        return static_cast<uintptr_t>(-1);
    }
}

DWORD GetCurrentThreadId()
{
    // A hash cut to 32 bits, not the kernel's thread id.
    return static_cast<DWORD>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

// A constant pseudo-handle, the same in every thread.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

BOOL SetThreadPriority(HANDLE, int) { return TRUE; }

DWORD_PTR SetThreadAffinityMask(HANDLE, DWORD_PTR) { return 1; }
