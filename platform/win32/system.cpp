// POSIX implementation of the Win32 system queries.
#include "win32/system.h"

#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

// Answers Win32 queries about memory and the environment from sysinfo, getenv and the password
// database. The two Win32 calls report failure through their return value, the environment one
// also setting the thread's last error, while the helpers in platform answer an empty string.
// AppDataFolder reads its candidates through GetEnv, so an unset and an empty variable count alike
// there, and trims what it finds with StripTrailingSeparators.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (!status)
        return FALSE;
    struct sysinfo info;
    if (::sysinfo(&info) != 0)
        return FALSE;
    // The caller's dwLength is kept across the memset; fields not assigned below, such as
    // ullAvailExtendedVirtual, read as zero.
    DWORD length = status->dwLength;
    std::memset(status, 0, sizeof(*status));
    status->dwLength = length;
    // sysinfo counts in blocks of mem_unit bytes; a unit of 0 is taken as 1.
    DWORDLONG unit = info.mem_unit ? info.mem_unit : 1;
    status->ullTotalPhys = static_cast<DWORDLONG>(info.totalram) * unit;
    status->ullAvailPhys = static_cast<DWORDLONG>(info.freeram + info.bufferram) * unit;
    status->ullTotalPageFile = static_cast<DWORDLONG>(info.totalswap) * unit + status->ullTotalPhys;
    status->ullAvailPageFile = static_cast<DWORDLONG>(info.freeswap) * unit + status->ullAvailPhys;
    status->ullTotalVirtual = 1ull << 47;
    status->ullAvailVirtual = status->ullTotalVirtual;
    // The test avoids dividing by zero. With 16 GB in all and 4 GB available the load is 100 - 25
    // = 75.
    if (status->ullTotalPhys)
        status->dwMemoryLoad = static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys);
    return TRUE;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    size_t length = std::strlen(value);
    // The terminator needs room too: a 5-character value fits from size 6 up. With size 5 nothing
    // is copied and the answer is 6, the size to ask for.
    if (!buffer || size <= length)
        return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<DWORD>(length);
}

namespace platform {

std::string GetEnv(const char* name)
{
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? std::string(value) : std::string();
}

static std::string StripTrailingSeparators(std::string path)
{
    // Stopping at one character keeps the root "/" from becoming empty.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

std::string AppDataFolder()
{
    std::string value = GetEnv("APPDATA");
    if (!value.empty())
        return StripTrailingSeparators(value);
    // A relative XDG_DATA_HOME is ignored and the search goes on to the home folder.
    value = GetEnv("XDG_DATA_HOME");
    if (!value.empty() && value[0] == '/')
        return StripTrailingSeparators(value);
    std::string home = GetEnv("HOME");
    if (home.empty()) {
        if (passwd* pw = ::getpwuid(::getuid()))
            if (pw->pw_dir)
                home = pw->pw_dir;
    }
    if (home.empty())
        return std::string();
    return StripTrailingSeparators(home) + "/.local/share";
}

} // namespace platform
