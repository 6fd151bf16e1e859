// Win32 process services: command line, exit, crash filter, version, libraries and the input desktop.
#pragma once

#include "win32/ui_types.h"

#include <cstddef>

// Command line. main() hands its arguments to platform::SetCommandLine; the wide command line is
// then those arguments quoted by Win32's rules (UTF-8 to UTF-16), so CommandLineToArgvW gives them
// back whole. Without it the process's own arguments (procfs) are used.
LPWSTR GetCommandLineW();
LPSTR GetCommandLineA();
// Splits by Win32's rules (the program name ends at the closing quote or the first blank; later
// arguments honour quotes and backslash escapes). One block, freed with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
HLOCAL LocalAlloc(UINT flags, size_t bytes);
// Answers null on success.
HLOCAL LocalFree(HLOCAL memory);

// True in AddressSanitizer builds: the sanitizer then reports memory faults and leaks itself.
#if defined(__SANITIZE_ADDRESS__)
#define VDR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VDR_ADDRESS_SANITIZER 1
#endif
#endif
namespace platform {
#if defined(VDR_ADDRESS_SANITIZER)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
} // namespace platform

// Ends the process at once: C stdio is flushed and at_quick_exit handlers run, static destructors
// do not (other threads may still be using those objects). In sanitizer builds the leak check
// runs after those handlers, as it would at a normal exit.
[[noreturn]] void ExitProcess(UINT exitCode);

// The module handle of the program (non-null for a null name); other names give null.
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE GetModuleHandleW(LPCWSTR name);
inline HMODULE GetModuleHandle(LPCSTR name) { return GetModuleHandleA(name); }

// Crash handling.
constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015;
constexpr DWORD EXCEPTION_CPP = 0xE06D7363;
constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[15];
};
struct CONTEXT;
struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};
typedef LONG (*LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS*);

// Installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (on an alternate stack for the
// calling thread) and std::terminate; in sanitizer builds SIGSEGV, SIGBUS and SIGFPE stay with the
// sanitizer, so that it reports the fault. The filter runs inside a signal handler: it may only
// do what is async-signal-safe (no allocation, no locks). A fatal signal or termination calls the filter once with the
// matching exception code (EXCEPTION_CPP for termination, STATUS_FATAL_APP_EXIT for abort); when it
// answers EXCEPTION_EXECUTE_HANDLER the process ends at once with exit code 128 + the signal number
// (SIGABRT's for termination); otherwise the earlier handler or the default action goes on, so the
// process still dies of the signal. A second fault inside the filter takes the default action.
// Answers the previous filter.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
// Answers 6.2 (build 9200), what Win32 reports to programs that do not declare a newer system.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// Dynamic libraries: none of the system's optional libraries exists here, so every load gives null
// (ERROR_MOD_NOT_FOUND) and callers take their "not present" path.
// The generic function type: callers cast it to the entry's real type without a warning.
typedef void (*FARPROC)();
HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryW(LPCWSTR name);
inline HMODULE LoadLibrary(LPCSTR name) { return LoadLibraryA(name); }
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// The input desktop: always the unlocked "Default" desktop (no lock notices are mapped).
constexpr DWORD DESKTOP_READOBJECTS = 0x0001;
constexpr DWORD DESKTOP_SWITCHDESKTOP = 0x0100;
constexpr int UOI_FLAGS = 1;
constexpr int UOI_NAME = 2;
HDESK OpenInputDesktop(DWORD flags, BOOL inherit, DWORD access);
BOOL GetUserObjectInformationA(HANDLE object, int index, LPVOID info, DWORD length, DWORD* needed);
BOOL GetUserObjectInformationW(HANDLE object, int index, LPVOID info, DWORD length, DWORD* needed);
inline BOOL GetUserObjectInformation(HANDLE object, int index, LPVOID info, DWORD length, DWORD* needed)
{
    return GetUserObjectInformationA(object, index, info, length, needed);
}
BOOL CloseDesktop(HDESK desktop);

namespace platform {

// Records main()'s arguments as the process's command line (see GetCommandLineW).
void SetCommandLine(int argc, const char* const* argv);

} // namespace platform
