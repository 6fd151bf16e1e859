// The build serial: whole weeks from 1 December 2011 to the program's build date, computed once.
#pragma once

#include <cstdint>

namespace kel {

// The serial of a build date written as __DATE__ gives it ("Nov 29 2013"); 0 for text that is not
// such a date.
uint32_t BuildSerialFromDate(const char* date);

// The build date the serial counts to: the build setting VDR_BUILD_DATE, else the compiler's date.
const char* BuildDate();
// Computes the serial of this build and caches it for later readers.
void ComputeBuildSerial();
// The cached serial, computed on first use.
uint32_t GetBuildSerial();
// Replaces the cached serial, so a picture of the serial can be reproduced whatever the build date.
void SetBuildSerial(uint32_t serial);

} // namespace kel
