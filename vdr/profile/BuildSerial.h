// The build serial the profile header carries: the engine's, under the game's names.
#pragma once

#include "core/BuildSerial.h"

#include <cstdint>

namespace vdr {

// The serial of a build date written as __DATE__ gives it ("Nov 29 2013"); 0 for text that is not
// such a date.
inline uint32_t BuildSerialFromDate(const char* date) { return kel::BuildSerialFromDate(date); }

// Computes the serial of this build and caches it for later readers.
inline void ComputeBuildSerial() { kel::ComputeBuildSerial(); }
// The cached serial, computed on first use.
inline uint32_t GetBuildSerial() { return kel::GetBuildSerial(); }

} // namespace vdr
