// The build serial: whole weeks from 1 December 2011 to the program's build date, computed once.
#pragma once

#include <cstdint>

namespace vdr {

// The serial of a build date written as __DATE__ gives it ("Nov 29 2013"); 0 for text that is not
// such a date.
uint32_t BuildSerialFromDate(const char* date);

// Computes the serial of this build and caches it for later readers.
void ComputeBuildSerial();
// The cached serial, computed on first use.
uint32_t GetBuildSerial();

} // namespace vdr
