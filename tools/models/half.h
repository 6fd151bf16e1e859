// IEEE 754 binary16 conversions for the compact geometry and tag records.
#pragma once

#include <cstdint>

namespace mdl {

enum class HalfRounding { Nearest, Down, Up };

// Rounds to nearest-even by default; Down and Up round towards minus and plus infinity, so that a
// bounding box can be widened rather than cut. Values beyond the half range give infinity (the
// writers refuse them before converting).
uint16_t FloatToHalf(float value, HalfRounding rounding = HalfRounding::Nearest);
float HalfToFloat(uint16_t half);
// Whether the value converts to a finite half.
bool FitsHalf(float value);

} // namespace mdl
