// Win32 threads and critical sections (recursive for their owner), over the C++ thread library.
#pragma once

#include "win32/types.h"

#include <mutex>

// A critical section is recursive for the thread that holds it, as on Win32.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);

// Starts a detached thread running start(arg); answers (uintptr_t)-1 when it cannot be started.
uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* arg);

DWORD GetCurrentThreadId();

// Scheduling hints of the hardware benchmarks; accepted and ignored here.
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
HANDLE GetCurrentThread();
BOOL SetThreadPriority(HANDLE thread, int priority);
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
