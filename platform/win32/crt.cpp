// The 15-bit rand generator and small UTF-16 helpers.
#include "win32/crt.h"

#include <atomic>

namespace {
// Steps one process-wide generator state without a lock, so threads share a single sequence; from
// the initial state 1 the first result is 41.
std::atomic<unsigned int> g_randState{1};
}

namespace crt {

int rand()
{
    unsigned int state = g_randState.load(std::memory_order_relaxed);
    unsigned int next;
    // A failed exchange reloads state, so next must be recomputed inside the loop.
    do {
        next = state * 214013u + 2531011u;
    } while (!g_randState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

void srand(unsigned int seed) { g_randState.store(seed, std::memory_order_relaxed); }

size_t wcslen(const char16_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

} // namespace crt
