// IEEE 754 binary16 conversions for the compact geometry and tag records.
#include "half.h"

#include <cmath>
#include <cstring>

namespace mdl {

namespace {

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

uint16_t NearestEven(float value)
{
    uint32_t f = Bits(value);
    uint16_t sign = static_cast<uint16_t>((f >> 16) & 0x8000);
    uint32_t exponent = (f >> 23) & 0xFF;
    uint32_t mantissa = f & 0x7FFFFF;
    if (exponent == 0xFF) // infinity, or NaN kept quiet
        return static_cast<uint16_t>(sign | 0x7C00 | (mantissa ? 0x200 | (mantissa >> 13) : 0));
    int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    if (e <= 0) {
        if (e < -10)
            return sign; // below half the smallest subnormal: rounds to zero
        mantissa |= 0x800000;
        int shift = 14 - e;
        uint32_t half = mantissa >> shift;
        uint32_t rest = mantissa & ((1u << shift) - 1);
        uint32_t middle = 1u << (shift - 1);
        if (rest > middle || (rest == middle && (half & 1)))
            ++half; // may carry into the smallest normal, which is the right answer
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
    uint32_t rest = mantissa & 0x1FFF;
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1)))
        ++half; // a carry into the exponent is correct, up to infinity
    return static_cast<uint16_t>(sign | half);
}

// The neighbouring half towards plus (up) or minus infinity.
uint16_t Step(uint16_t h, bool up)
{
    bool negative = h & 0x8000;
    if ((h & 0x7FFF) == 0)
        return up ? 0x0001 : 0x8001;
    return negative == up ? static_cast<uint16_t>(h - 1) : static_cast<uint16_t>(h + 1);
}

} // namespace

uint16_t FloatToHalf(float value, HalfRounding rounding)
{
    uint16_t h = NearestEven(value);
    if (rounding == HalfRounding::Nearest || std::isnan(value))
        return h;
    float back = HalfToFloat(h);
    if (rounding == HalfRounding::Down && back > value)
        h = Step(h, false);
    else if (rounding == HalfRounding::Up && back < value)
        h = Step(h, true);
    return h;
}

float HalfToFloat(uint16_t half)
{
    uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t f;
    if (exponent == 0x1F) {
        f = sign | 0x7F800000 | (mantissa << 13);
    } else if (exponent == 0) {
        float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign ? -magnitude : magnitude;
    } else {
        f = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    }
    float out;
    std::memcpy(&out, &f, 4);
    return out;
}

bool FitsHalf(float value)
{
    return std::isfinite(value) && (NearestEven(value) & 0x7C00) != 0x7C00;
}

} // namespace mdl
