// Little-endian field readers shared by the model, mesh, tag and animation loaders.
#include "resource/ModelRead.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace kel {
namespace modelread {

// Splits the 16 bits into sign, 5-bit exponent with bias 15 and 10-bit fraction. 0x3C00 has
// exponent 15 and fraction 0, giving 1.0; 0xC000 gives -2.0.
float HalfToFloat(uint16_t half)
{
    const bool negative = (half & 0x8000) != 0;
    const int exponent = (half >> 10) & 0x1f;
    const int fraction = half & 0x3ff;
    float magnitude;
    // Zero and subnormal values have no implied leading 1, so the fraction counts in steps of
    // 2^-24.
    if (exponent == 0)
        magnitude = std::ldexp(static_cast<float>(fraction), -24);
    else if (exponent == 31)
        magnitude = fraction == 0 ? INFINITY : NAN;
    else
        magnitude = std::ldexp(1.0f + static_cast<float>(fraction) / 1024.0f, exponent - 15);
    return negative ? -magnitude : magnitude;
}

int Remaining(ResourceData& res)
{
    // A seek in memory may land past the end; reporting 0 then keeps the result from going
    // negative, which Fits would turn into a huge unsigned number.
    const int position = res.Tell();
    if (position < 0 || position > res.GetSize())
        return 0;
    return res.GetSize() - position;
}

// Divides instead of multiplying count by minSize, which could overflow. With 100 bytes left and
// 46-byte records, 2 fit and 3 do not.
bool Fits(ResourceData& res, uint64_t count, uint64_t minSize)
{
    return count <= static_cast<uint64_t>(Remaining(res)) / (minSize ? minSize : 1);
}

bool ReadI32(ResourceData& res, int32_t& value)
{
    uint32_t raw;
    if (!res.ReadUInt32(raw))
        return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool ReadU16(ResourceData& res, uint16_t& value) { return res.ReadUInt16(value); }

bool ReadI16(ResourceData& res, int16_t& value)
{
    uint16_t raw;
    if (!res.ReadUInt16(raw))
        return false;
    value = static_cast<int16_t>(raw);
    return true;
}

bool ReadF32(ResourceData& res, float& value)
{
    uint32_t raw;
    if (!res.ReadUInt32(raw))
        return false;
    std::memcpy(&value, &raw, 4);
    return true;
}

bool ReadHalf(ResourceData& res, float& value)
{
    uint16_t raw;
    if (!res.ReadUInt16(raw))
        return false;
    value = HalfToFloat(raw);
    return true;
}

bool ReadF32s(ResourceData& res, float* values, int count)
{
    // Collected here first, so the caller's values stay untouched if the data ends early. The
    // count must not exceed 16.
    float read[16];
    for (int i = 0; i < count; ++i)
        if (!ReadF32(res, read[i]))
            return false;
    std::memcpy(values, read, sizeof(float) * count);
    return true;
}

bool ReadHalves(ResourceData& res, float* values, int count)
{
    float read[16];
    for (int i = 0; i < count; ++i)
        if (!ReadHalf(res, read[i]))
            return false;
    std::memcpy(values, read, sizeof(float) * count);
    return true;
}

bool ReadName(ResourceData& res, int64_t length, std::string& name, bool& tooLong)
{
    tooLong = false;
    if (length <= 0)
        return true;
    // Checked before allocating, so a corrupt length cannot request a huge buffer.
    if (length > Remaining(res))
        return false;
    std::vector<char> bytes(static_cast<size_t>(length));
    if (!res.ReadBytes(bytes.data(), static_cast<int>(length)))
        return false;
    // A 128-byte name is kept whole, while one of 129 bytes is cut to 127.
    size_t kept = bytes.size();
    if (length > kNameLimit) {
        tooLong = true;
        kept = kNameLimit - 1;
    }
    name.assign(bytes.data(), kept);
    return true;
}

} // namespace modelread
} // namespace kel
