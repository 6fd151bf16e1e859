// Process services: the command line as Win32 quotes it, exit, the crash filter, version and stand-ins.
#include "win32/process.h"
#include "win32/ui_internal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>

#include <unistd.h>

#if defined(VDR_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

using namespace platform_ui;

namespace {

// Emulates Win32 process services on top of POSIX calls. The command line is built by Store,
// either from the arguments given to SetCommandLine or, on first use, from procfs; Quote and Split
// are the two halves of the same quoting rules and must change together. Crashes reach the
// application's filter through OnSignal and OnTerminate, which both go through RunFilter and share
// g_inFilter. The rest answers version, library and desktop queries with fixed results. Command
// line state is guarded by g_commandLock, which the public functions take before calling Store or
// EnsureCommandLine.
std::mutex g_commandLock;
std::u16string* g_commandLine = nullptr; // never freed: GetCommandLineW's pointer stays valid
// The same line in UTF-8. Store creates and fills both strings together, so EnsureCommandLine need
// test only the wide one.
std::string* g_commandLineNarrow = nullptr;

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::u16string Quote(const std::u16string& arg, bool program)
{
    if (program) {
        // The program name ends at its closing quote and has no escapes, so quotes cannot be kept.
        std::u16string clean;
        for (char16_t c : arg)
            if (c != u'"')
                clean.push_back(c);
        // An empty name must be quoted too, or the first argument would be read as the program
        // name.
        bool blank = clean.empty() || clean.find_first_of(u" \t") != std::u16string::npos;
        return blank ? u"\"" + clean + u"\"" : clean;
    }
    // Without blanks or quotes nothing needs escaping, since Split takes backslashes literally
    // unless a quote follows: C:\dir stays as it is. An empty argument falls through and becomes a
    // pair of quotes, otherwise it would vanish.
    if (!arg.empty() && arg.find_first_of(u" \t\n\v\"") == std::u16string::npos)
        return arg;
    std::u16string out = u"\"";
    // Backslashes are held back and counted, because how many to write depends on the character
    // after them.
    size_t backslashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Doubling keeps the held backslashes literal and the extra one escapes the quote: one
            // backslash before a quote is written as three, then the quote.
            out.append(backslashes * 2 + 1, u'\\');
            out.push_back(u'"');
        } else {
            out.append(backslashes, u'\\');
            out.push_back(c);
        }
        backslashes = 0;
    }
    // Trailing backslashes stand before the closing quote, so they are doubled to keep it from
    // being read as an escaped one.
    out.append(backslashes * 2, u'\\');
    out.push_back(u'"');
    return out;
}

std::vector<std::string> OwnArguments()
{
    std::vector<std::string> args;
    // procfs gives the arguments as one run of bytes, each argument ended by a NUL.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        // Accepts a last argument without its NUL; an empty argument between two NULs is kept as
        // an empty string.
        if (end == std::string::npos)
            end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

void Store(const std::vector<std::string>& args)
{
    std::u16string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            line.push_back(u' ');
        line += Quote(Utf8ToUtf16(args[i].c_str()), i == 0);
    }
    if (!g_commandLine)
        g_commandLine = new std::u16string;
    if (!g_commandLineNarrow)
        g_commandLineNarrow = new std::string;
    *g_commandLine = line;
    *g_commandLineNarrow = Utf16ToUtf8(line.c_str(), line.size());
}

// Call with g_commandLock held. A line already stored by SetCommandLine is left alone, so procfs
// is only the fallback.
void EnsureCommandLine()
{
    if (!g_commandLine)
        Store(OwnArguments());
}

// The line must not be null. The result holds at least the program name, even when that is empty.
std::vector<std::u16string> Split(const char16_t* line)
{
    std::vector<std::u16string> args;
    const char16_t* p = line;
    // The program name: up to the closing quote, or to the first blank; no escapes.
    std::u16string program;
    if (*p == u'"') {
        ++p;
        while (*p && *p != u'"')
            program.push_back(*p++);
        if (*p == u'"')
            ++p;
    } else {
        while (*p && *p != u' ' && *p != u'\t')
            program.push_back(*p++);
    }
    args.push_back(program);
    for (;;) {
        while (*p == u' ' || *p == u'\t')
            ++p;
        if (!*p)
            break;
        std::u16string arg;
        bool quoted = false;
        // Blanks end an argument only outside quotes; an unclosed quote runs to the end of the
        // line.
        while (*p && (quoted || (*p != u' ' && *p != u'\t'))) {
            if (*p == u'\\') {
                size_t count = 0;
                while (*p == u'\\')
                    ++count, ++p;
                if (*p == u'"') {
                    // Each pair before a quote yields one backslash. An odd one left over makes
                    // the quote literal, so three backslashes and a quote give one backslash and a
                    // quote; after an even count the quote stays unread, and the next round treats
                    // it as a delimiter.
                    arg.append(count / 2, u'\\');
                    if (count % 2) {
                        arg.push_back(u'"');
                        ++p;
                    }
                } else {
                    arg.append(count, u'\\');
                }
                continue;
            }
            if (*p == u'"') {
                if (quoted && p[1] == u'"') {
                    arg.push_back(u'"'); // "" inside quotes is a literal quote
                    p += 2;
                    continue;
                }
                quoted = !quoted;
                ++p;
                continue;
            }
            arg.push_back(*p++);
        }
        args.push_back(arg);
    }
    return args;
}

// ---- crash filter ----

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter { nullptr };
// Set when the filter starts and not cleared afterwards, so the filter runs at most once, and a
// fault inside it goes straight to the earlier handler.
volatile sig_atomic_t g_inFilter = 0;
bool g_installed = false;
// Indexed by signal number, so a signal added to kSignals must be below 32.
struct sigaction g_previous[32];
#if defined(VDR_ADDRESS_SANITIZER)
// The sanitizer handles memory faults and prints the report that finds their cause.
const int kSignals[] = { SIGILL, SIGABRT };
#else
const int kSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
#endif
std::terminate_handler g_previousTerminate = nullptr;

DWORD CodeOf(int sig, const siginfo_t* info)
{
    switch (sig) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        // Only an integer division by zero has its own code; other arithmetic faults are reported
        // as an invalid floating-point operation.
        return info && (info->si_code == FPE_INTDIV) ? EXCEPTION_INT_DIVIDE_BY_ZERO : EXCEPTION_FLT_INVALID_OPERATION;
    default: return STATUS_FATAL_APP_EXIT;
    }
}

// Answers true when the filter asked for the process to end now.
bool RunFilter(DWORD code, void* address)
{
    LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    if (!filter || g_inFilter)
        return false;
    // Must be set before the call, so that a crash in the filter does not enter it again.
    g_inFilter = 1;
    EXCEPTION_RECORD record {};
    record.ExceptionCode = code;
    record.ExceptionAddress = address;
    // No register state is passed on: the filter gets a null ContextRecord.
    EXCEPTION_POINTERS pointers { &record, nullptr };
    return filter(&pointers) == EXCEPTION_EXECUTE_HANDLER;
}

void OnSignal(int sig, siginfo_t* info, void*)
{
    // _exit is async-signal-safe, while exit would run handlers and flush streams inside a signal
    // handler. A SIGSEGV ends with status 128 + 11 = 139.
    if (RunFilter(CodeOf(sig, info), info ? info->si_addr : nullptr))
        _exit(128 + sig);
    // Hand on to whoever handled it before (a sanitizer, the default action), then let it recur.
    sigaction(sig, &g_previous[sig], nullptr);
    // A real fault needs no raise: returning runs the faulting instruction again, now under the
    // restored action. A raised signal stays blocked until this handler returns, and is then
    // delivered.
    if (sig == SIGABRT || (info && info->si_code <= 0))
        raise(sig); // sent, not a fault: it would not happen again on return
}

void OnTerminate()
{
    if (RunFilter(EXCEPTION_CPP, nullptr))
        _exit(128 + SIGABRT);
    g_inFilter = 1; // the abort that follows must not run the filter again
    if (g_previousTerminate && g_previousTerminate != &OnTerminate)
        g_previousTerminate();
    // Raises SIGABRT, which enters OnSignal; RunFilter declines there, and the earlier action ends
    // the process.
    std::abort();
}

void Install()
{
    if (g_installed)
        return;
    g_installed = true;
    static char* altStack = nullptr;
    // A stack overflow leaves no room on the thread's own stack, so the handler needs this
    // separate one. It stays allocated because the kernel keeps using it.
    size_t stackSize = 64 * 1024 + static_cast<size_t>(SIGSTKSZ);
    altStack = static_cast<char*>(std::malloc(stackSize));
    if (altStack) {
        stack_t stack {};
        stack.ss_sp = altStack;
        stack.ss_size = stackSize;
        sigaltstack(&stack, nullptr);
    }
    for (int sig : kSignals) {
        struct sigaction action { };
        action.sa_sigaction = &OnSignal;
        // SA_ONSTACK has an effect only in a thread that has set an alternate stack; elsewhere the
        // handler runs on the normal stack. SA_SIGINFO supplies the fault address and si_code.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &g_previous[sig]);
    }
    g_previousTerminate = std::set_terminate(&OnTerminate);
}

#if defined(VDR_ADDRESS_SANITIZER)
// quick_exit skips the sanitizer's own exit-time leak check. Registered before main, this handler
// runs after every later one (the log's close among them), so leaks are reported last.
void LeakCheckAtQuickExit() { __lsan_do_leak_check(); }
// The variable exists only so that its initialiser registers the handler before main.
[[maybe_unused]] const int g_leakCheckRegistered = std::at_quick_exit(&LeakCheckAtQuickExit);
#endif

struct DesktopObject : Object {
    DesktopObject()
        : Object(Kind::Desktop)
    {
    }
};

} // namespace

LPWSTR GetCommandLineW()
{
    std::lock_guard<std::mutex> guard(g_commandLock);
    EnsureCommandLine();
    // Points into the shared string, so text written through it changes what later callers see.
    return &(*g_commandLine)[0];
}

LPSTR GetCommandLineA()
{
    std::lock_guard<std::mutex> guard(g_commandLock);
    EnsureCommandLine();
    return &(*g_commandLineNarrow)[0];
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count)
{
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> args;
    if (!commandLine || !*commandLine) {
        std::vector<std::string> own = OwnArguments(); // Win32 gives the program's path for an empty line
        args.push_back(Utf8ToUtf16(own.empty() ? "" : own[0].c_str()));
    } else {
        args = Split(commandLine);
    }
    // The block holds the pointer table with its closing null, then the texts. For "a" and "bc" on
    // a 64-bit system that is 3 * 8 = 24 bytes of pointers plus 5 characters of 2 bytes, 34 in
    // all. Putting the pointers first keeps them aligned.
    size_t pointers = (args.size() + 1) * sizeof(LPWSTR);
    size_t chars = 0;
    for (const auto& a : args)
        chars += a.size() + 1;
    auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, pointers + chars * sizeof(char16_t)));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* list = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<char16_t*>(block + pointers);
    for (size_t i = 0; i < args.size(); ++i) {
        list[i] = text;
        std::memcpy(text, args[i].data(), args[i].size() * sizeof(char16_t));
        text[args[i].size()] = 0;
        text += args[i].size() + 1;
    }
    // The closing null is not included in the count.
    list[args.size()] = nullptr;
    *count = static_cast<int>(args.size());
    return list;
}

HLOCAL LocalAlloc(UINT flags, size_t bytes)
{
    // A request for zero bytes still allocates one, so null always means failure.
    void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!memory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

// Takes only memory from LocalAlloc, which uses the C heap; null is allowed.
HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

void ExitProcess(UINT exitCode)
{
    // quick_exit does not flush C streams, so buffered output would be lost without this.
    std::fflush(nullptr);
    // A POSIX exit status keeps eight bits: 259 ends as 3, and 256 as 0.
    std::quick_exit(static_cast<int>(exitCode & 0xFF));
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    // Only its address matters, as a unique non-null handle for the program; it is not a loaded
    // image.
    static char self;
    return name ? nullptr : reinterpret_cast<HMODULE>(&self);
}

HMODULE GetModuleHandleW(LPCWSTR name) { return GetModuleHandleA(name ? "" : nullptr); }

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    // Handlers go in first; until the exchange they find no filter and pass the signal on. A null
    // filter later leaves them installed with that same effect.
    Install();
    return g_filter.exchange(filter);
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    // The caller must fill in the size before the call, as in Win32.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Saved because the memset below clears the whole structure, including this field.
    DWORD size = info->dwOSVersionInfoSize;
    std::memset(info, 0, sizeof(*info));
    info->dwOSVersionInfoSize = size;
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 2;
    info->dwBuildNumber = 9200;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

HMODULE LoadLibraryA(LPCSTR)
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR)
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE, LPCSTR)
{
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

HDESK OpenInputDesktop(DWORD, BOOL, DWORD)
{
    // The desktop holds no state, so every handle to it shares one object: the engine opens and closes it every
    // frame, and each handle is then only a kept node of the handle table.
    static const auto* desktop = new std::shared_ptr<DesktopObject>(std::make_shared<DesktopObject>());
    return static_cast<HDESK>(AddHandle(*desktop));
}

BOOL GetUserObjectInformationA(HANDLE object, int index, LPVOID info, DWORD length, DWORD* needed)
{
    if (!Find<DesktopObject>(object, Kind::Desktop)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (index != UOI_NAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static const char kName[] = "Default";
    // Set before the buffer check, so a caller can ask with a null buffer and learn the size: 8
    // bytes with the terminator.
    if (needed)
        *needed = sizeof(kName);
    if (!info || length < sizeof(kName)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(info, kName, sizeof(kName));
    return TRUE;
}

BOOL GetUserObjectInformationW(HANDLE object, int index, LPVOID info, DWORD length, DWORD* needed)
{
    if (!Find<DesktopObject>(object, Kind::Desktop)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (index != UOI_NAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static const char16_t kName[] = u"Default";
    // Counted in bytes, not characters: 8 characters of 2 bytes make 16.
    if (needed)
        *needed = sizeof(kName);
    if (!info || length < sizeof(kName)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(info, kName, sizeof(kName));
    return TRUE;
}

BOOL CloseDesktop(HDESK desktop)
{
    // Checked first so that a handle to another kind of object is not removed by mistake.
    if (!Find<DesktopObject>(desktop, Kind::Desktop))
        return FALSE;
    RemoveHandle(desktop);
    return TRUE;
}

namespace platform {

void SetCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    // Stops at argc or at the first null entry. With no arguments an empty line is still stored,
    // and procfs is then not consulted.
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        args.push_back(argv[i]);
    std::lock_guard<std::mutex> guard(g_commandLock);
    Store(args);
}

} // namespace platform
