// Win32 and C-runtime file services over POSIX: every name goes through one case-insensitive resolver.
#pragma once

#include "win32/types.h"

#include <cstdio>
#include <string>

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
};

BOOL CreateDirectoryA(LPCSTR path, void* securityAttributes);
DWORD GetFileAttributesA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;

// Directory search. The last component of the pattern is a literal, case-insensitive name prefix
// ending at its first '*' (never a glob); without '*' it must match a whole name. Matches come in
// a fixed order (by lower-cased name). A name too long for cFileName is skipped. Without a match
// the error is ERROR_NO_MORE_FILES, or ERROR_PATH_NOT_FOUND when the folder itself is missing.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);

// Both answer the length written without the terminator, or the size needed when the buffer is small.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
DWORD GetModuleFileNameA(void* module, LPSTR buffer, DWORD size);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

// C runtime low-level I/O, with the Microsoft flag values.
constexpr int _O_RDONLY = 0x0000;
constexpr int _O_WRONLY = 0x0001;
constexpr int _O_RDWR = 0x0002;
constexpr int _O_APPEND = 0x0008;
constexpr int _O_CREAT = 0x0100;
constexpr int _O_TRUNC = 0x0200;
constexpr int _O_EXCL = 0x0400;
constexpr int _O_TEXT = 0x4000;
constexpr int _O_BINARY = 0x8000;
constexpr int _S_IREAD = 0x0100;
constexpr int _S_IWRITE = 0x0080;

int _open(const char* path, int flags, int mode = 0);
int _write(int fd, const void* data, unsigned int count);
int _read(int fd, void* data, unsigned int count);
int _close(int fd);
LONGLONG _lseeki64(int fd, LONGLONG offset, int origin);
int _commit(int fd);

namespace platform {

// Longest name the resolver accepts; longer names are refused (ERROR_FILENAME_EXCED_RANGE).
constexpr size_t kMaxPathLength = 4095;

// Turns a name written with "\" or "/" into the path on disk, matching each component
// case-insensitively where the exact spelling does not exist. Components that exist in no
// spelling are kept as written, so the result can name a file about to be created.
// Answers false (and sets the last error) only for an empty or over-long name.
bool ResolvePath(const std::string& name, std::string& resolved);

// Creates a folder and every missing parent (mode 0700); true when it exists afterwards.
bool CreateFolders(const std::string& path);

// fopen through the resolver; null on failure.
FILE* OpenFile(const char* name, const char* mode);

// Size of a regular file, or -1.
LONGLONG FileSize(const char* name);

// Creates the named file anew for writing, readable only by this user: whatever file or link stood at the
// name is removed first (a link's target is never touched) and the file is made exclusively, never through a
// link. The descriptor, or -1 with the system's error code in *error (a folder at the name: EISDIR/EEXIST).
int CreateFreshFile(const char* name, int* error = nullptr);

// Writes data to a temporary file beside the target (made as CreateFreshFile makes it), flushes it and
// renames it over the target. Answers false when any step failed, with the system's error code in *error;
// the old file is then left untouched.
bool WriteFileAtomically(const char* name, const void* data, size_t size, int* error = nullptr);

// The system's text for an error code of the calls above.
std::string ErrorText(int error);

} // namespace platform
