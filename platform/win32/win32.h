// Umbrella header of the Win32 layer's system services.
#pragma once

#include "win32/types.h"
#include "win32/crt.h"
#include "win32/files.h"
#include "win32/format.h"
#include "win32/sync.h"
#include "win32/system.h"
#include "win32/timing.h"
