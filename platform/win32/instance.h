// Win32 mutexes for the single-instance guard: named ones are per-user locks shared between processes.
#pragma once

#include "win32/ui_types.h"

#include <string>
#include <vector>

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// A mutex is owned by one thread at a time and is recursive for it. A named mutex is also a per-user
// lock between processes: flock on "vdr-<name>.lock" in XDG_RUNTIME_DIR (when it is an absolute
// folder of this user, closed to others), else in platform::AppDataFolder(). A "Global\" or "Local\"
// prefix is a namespace and dropped; the rest is reduced to [A-Za-z0-9_-] (others become '_') so it
// can never reach another folder, and over 64 characters is refused. When the lock file cannot be
// made in the first folder (its path taken by a folder, say) the next one is tried; what was passed
// over is told by platform::LastInstanceLockReport. The kernel frees the lock when a process dies.
// Opening the same name again in one process gives a handle to the same mutex
// (ERROR_ALREADY_EXISTS). Null when no folder can hold the lock file.
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);
HANDLE CreateMutexW(void* security, BOOL initialOwner, LPCWSTR name);
inline HANDLE CreateMutex(void* security, BOOL initialOwner, LPCSTR name)
{
    return CreateMutexA(security, initialOwner, name);
}

// Waits up to timeout ms (INFINITE allowed) for a mutex. WAIT_OBJECT_0 when taken; WAIT_ABANDONED
// when taken from a process that ended while it owned it; WAIT_TIMEOUT when another thread or
// process still holds it; WAIT_FAILED for a handle that is not a mutex. While this process holds a
// named mutex it answers other copies over a per-user UNIX socket "vdr-<name>.sock" beside the lock
// (mode 0600, peers of other users refused): FindWindow queries and raise requests, which the
// message pump carries out (see SetForegroundWindow).
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout);
BOOL ReleaseMutex(HANDLE mutex);
// Closes a mutex handle; the last handle of a mutex frees its lock.
BOOL CloseHandle(HANDLE handle);

namespace platform {

// Folders that may hold the lock and socket files, in the order CreateMutexA tries them; each place
// that cannot serve is added to refused ("<place>: <reason>") when given.
std::vector<std::string> InstanceFolders(std::vector<std::string>* refused = nullptr);

// What the last named CreateMutexA (and a wait on it whose lock call failed) met: the lock file in
// use (empty when none could be made) and every place that could not hold it, with the reason.
struct InstanceLockReport {
    std::string lockPath;
    std::vector<std::string> refused;
};
InstanceLockReport LastInstanceLockReport();
// The lock-file stem a mutex name becomes ("Global\VDR" gives "vdr-VDR"); empty when refused.
std::string InstanceFileStem(const char* mutexName);
// Raise requests from other copies that the message pump has carried out so far.
int RaiseRequestsHandled();

} // namespace platform
