// Helpers shared by the layer's own sources; never included by engine or game code.
#pragma once

#include "win32/types.h"

#include <string>

namespace platform_internal {

DWORD ErrnoToWin32(int err);
void SetLastErrorFromErrno(int err);

} // namespace platform_internal
