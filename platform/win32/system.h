// Win32 system queries: memory status, environment values and the per-user application-data base.
#pragma once

#include "win32/types.h"

#include <string>

struct MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// Copies the value with its terminator and answers its length; 0 when missing (ERROR_ENVVAR_NOT_FOUND).
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

namespace platform {

// Value of an environment variable, empty when unset.
std::string GetEnv(const char* name);

// The folder that stands for APPDATA: APPDATA when set, else XDG_DATA_HOME, else ~/.local/share.
// Empty when none of them can be found. Never has a trailing separator.
std::string AppDataFolder();

} // namespace platform
