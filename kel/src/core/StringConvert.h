// Text-to-value conversions for XML attributes and nodes: numbers, vectors "(x;y;z)", quaternions.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Math.h"

namespace kel {

// Locale-independent atof/atoi: leading blanks, optional sign; whatever does not parse gives 0.
double ParseDoubleC(const char* text);
// The decimal value taken modulo 2^64 (callers cut it to their width, so overflow wraps).
uint64_t ParseIntegerBits(const char* text);

// Component scanner: ";", ")" and line breaks end a component, blanks and "(" are dropped;
// a component without a terminator at the end of the text is not stored.
std::vector<float> StringToFloatList(const char* text);
bool StringToVector2f(const char* text, Vector2f& out);
bool StringToVector2i(const char* text, Vector2i& out);
bool StringToVector3i(const char* text, Vector3i& out);

// Token splitter: tokens between "(", ";" and ")" go through atof in order; extra tokens are
// ignored. True for any non-null text.
bool StringToVector3f(const char* text, Vector3f& out);
bool StringToQuaternionf(const char* text, Quaternion& out);

// Exactly "true"/"1" or "false"/"0"; anything else leaves out unchanged and answers false.
bool StringToBool(const char* text, bool& out);
// atof; always true.
bool StringToFloat(const char* text, float& out);
// atoi cut to the width, without range check; always true.
bool StringToInt(const char* text, int32_t& out);
bool StringToUInt32(const char* text, uint32_t& out);
bool StringToInt16(const char* text, int16_t& out);
bool StringToUInt16(const char* text, uint16_t& out);
bool StringToInt8(const char* text, int8_t& out);
bool StringToUInt8(const char* text, uint8_t& out);
// One hexadecimal number from the start of the text; false when none can be read.
bool StringToHex(const char* text, uint32_t& out);

} // namespace kel
