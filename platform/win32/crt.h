// C-runtime behaviour the engine relies on: the 15-bit rand generator and UTF-16 wide text.
#pragma once

#include <string>

namespace crt {

// rand/srand as the engine expects them: values 0..32767 from the linear congruential
// generator state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF. One process-wide state.
constexpr int kRandMax = 0x7FFF;
int rand();
void srand(unsigned int seed);

} // namespace crt

// Wide text is UTF-16 throughout the engine and the game.
typedef std::u16string WString;

namespace crt {

size_t wcslen(const char16_t* text);

} // namespace crt
