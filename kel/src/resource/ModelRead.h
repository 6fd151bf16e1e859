// Little-endian field readers shared by the model, mesh, tag and animation loaders.
#pragma once

#include <cstdint>
#include <string>

#include "resource/ResourceData.h"

namespace kel {
namespace modelread {

// The tightest name limit of the model formats; longer names keep their first kNameLimit - 1 bytes.
constexpr int kNameLimit = 128;

float HalfToFloat(uint16_t half);

// Bytes left after the read position; the loaders bring content into memory first so this is known.
int Remaining(ResourceData& res);
// A count of records of at least minSize bytes each fits into what is left (guards allocations).
bool Fits(ResourceData& res, uint64_t count, uint64_t minSize);

bool ReadI32(ResourceData& res, int32_t& value);
bool ReadU16(ResourceData& res, uint16_t& value);
bool ReadI16(ResourceData& res, int16_t& value);
bool ReadF32(ResourceData& res, float& value);
bool ReadHalf(ResourceData& res, float& value);
bool ReadF32s(ResourceData& res, float* values, int count);
bool ReadHalves(ResourceData& res, float* values, int count);

// Reads a name of `length` bytes. Zero or negative lengths leave `name` as it was. A name over the
// limit keeps its first limit - 1 bytes and the rest is skipped, so the next field stays aligned;
// tooLong tells the caller to warn. False when the bytes are not all there.
bool ReadName(ResourceData& res, int64_t length, std::string& name, bool& tooLong);

} // namespace modelread
} // namespace kel
