// Per-thread last-error slot and the mapping from POSIX errno values to Win32 codes.
#include "win32/types.h"
#include "win32/internal.h"

#include <cerrno>

namespace {
// Each thread has its own slot, which keeps its code until that thread sets another; POSIX
// failures are translated from errno on their way in.
thread_local DWORD g_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return g_lastError; }

void SetLastError(DWORD code) { g_lastError = code; }

namespace platform_internal {

DWORD ErrnoToWin32(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    // An errno with no case above, such as ENOSPC or EISDIR, becomes this general failure.
    default: return ERROR_GEN_FAILURE;
    }
}

// Takes the errno as an argument, so a caller can save it before cleanup calls overwrite it.
void SetLastErrorFromErrno(int err) { SetLastError(ErrnoToWin32(err)); }

} // namespace platform_internal
