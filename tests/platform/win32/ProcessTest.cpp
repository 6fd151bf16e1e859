// Process services: the command line, the crash filter, exit, and the stand-ins for optional system parts.
#include "win32/dialogs.h"
#include "win32/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// Copies the split arguments into a vector, so the block can be freed before the comparison. A
// failed split gives an empty vector. It also checks the null pointer after the last argument, and
// that one LocalFree releases the array and its strings together.
std::vector<std::u16string> Split(const char16_t* line)
{
    int count = -1;
    LPWSTR* args = CommandLineToArgvW(line, &count);
    std::vector<std::u16string> out;
    if (!args)
        return out;
    for (int i = 0; i < count; ++i)
        out.push_back(args[i]);
    EXPECT_EQ(args[count], nullptr);
    EXPECT_EQ(LocalFree(args), nullptr);
    return out;
}

TEST(CommandLineTest, ArgumentsComeBackWholeThroughTheWideCommandLine)
{
    // The arguments are chosen to break careless quoting: spaces, an empty one, inner quotes,
    // backslashes in the middle, at the end and before a quote, and text outside ASCII.
    const char* argv[] = { "/opt/my games/vdr", "--resolution", "1024x768", "", "a b", "quote\"in", "back\\slash",
        "trail\\", "tr\\\\ail \\\"x", "\xD0\xA4\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0" };
    const int argc = static_cast<int>(sizeof(argv) / sizeof(argv[0]));
    platform::SetCommandLine(argc, argv);
    // A round trip: SetCommandLine must quote so that the splitter restores every argument.
    std::vector<std::u16string> back = Split(GetCommandLineW());
    ASSERT_EQ(back.size(), static_cast<size_t>(argc));
    EXPECT_EQ(back[0], u"/opt/my games/vdr");
    EXPECT_EQ(back[1], u"--resolution");
    // An empty argument survives only if it is written as a pair of quotes.
    EXPECT_EQ(back[3], u"");
    EXPECT_EQ(back[5], u"quote\"in");
    // Inside quotes a final backslash must be doubled, or it would escape the closing quote and
    // join this argument to the next.
    EXPECT_EQ(back[7], u"trail\\");
    EXPECT_EQ(back[8], u"tr\\\\ail \\\"x");
    EXPECT_EQ(back[9], u"Ферма");
    // 20 characters are the 17 of the path, its two quotes and the space after them.
    EXPECT_EQ(std::string(GetCommandLineA()).substr(0, 20), "\"/opt/my games/vdr\" ");
}

TEST(CommandLineTest, SplittingFollowsWin32Rules)
{
    struct Case {
        const char16_t* line;
        std::vector<std::u16string> args;
    };
    // Backslashes count only in front of a quote. Three of them and a quote give one backslash and
    // a literal quote; four give two backslashes, and the quote then opens or closes a quoted
    // part. A quoted part may begin inside a word, so d"e f"g is one argument.
    const Case cases[] = {
        { u"prog \"a b c\" d e", { u"prog", u"a b c", u"d", u"e" } },
        { u"prog \"ab\\\"c\" \"\\\\\" d", { u"prog", u"ab\"c", u"\\", u"d" } },
        { u"prog a\\\\\\b d\"e f\"g h", { u"prog", u"a\\\\\\b", u"de fg", u"h" } },
        { u"prog a\\\\\\\"b c d", { u"prog", u"a\\\"b", u"c", u"d" } },
        { u"prog a\\\\\\\\\"b c\" d e", { u"prog", u"a\\\\b c", u"d", u"e" } },
        { u"\"C:\\Program Files\\vdr.exe\" --level 3", { u"C:\\Program Files\\vdr.exe", u"--level", u"3" } },
        { u"C:\\a\\\"b c", { u"C:\\a\\\"b", u"c" } }, // the program name has no escapes
        { u"prog   \t  x  ", { u"prog", u"x" } },
        { u"prog \"unclosed quote", { u"prog", u"unclosed quote" } },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(Split(cases[i].line), cases[i].args) << "case " << i;
    int count = 0;
    // Without a place for the count the call is refused, even for a valid line.
    EXPECT_EQ(CommandLineToArgvW(u"x", nullptr), nullptr);
    LPWSTR* own = CommandLineToArgvW(u"", &count); // Win32 gives the program's path
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(count, 1);
    LocalFree(own);
}

const char* g_filterNote = "";

// The filter that ends the process. It reports on stderr because a death test can match only that
// stream and the exit status of its child. EXCEPTION_EXECUTE_HANDLER leads to the exit with 128
// plus the signal number that the tests below expect.
LONG ShowErrorAndEnd(EXCEPTION_POINTERS* info)
{
    std::fprintf(stderr, "filter %s code %08x\n", g_filterNote, info->ExceptionRecord->ExceptionCode);
    MessageBoxA(nullptr, "Error", "", MB_ICONERROR); // never blocks under test
    return EXCEPTION_EXECUTE_HANDLER;
}

// The filter that declines: its text proves that it was called, and its result hands the signal
// on.
LONG PassOn(EXCEPTION_POINTERS*)
{
    std::fprintf(stderr, "filter passed on\n");
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(CrashFilterTest, FatalSignalsAndTerminationReachTheFilterOnce)
{
    // This style runs the test binary anew for each death test, so a child does not start as a
    // fork of a process with other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern spans both lines, so the filter's report must come before the message box text.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(&ShowErrorAndEnd);
            std::raise(SIGILL);
        },
        ::testing::ExitedWithCode(128 + SIGILL), "filter  code c000001d\nMessageBox error \"\": Error");
    // Sanitizer builds leave memory faults to the sanitizer, which the next test covers.
    if (!platform::kSanitizerBuild) {
        EXPECT_EXIT(
            {
                SetUnhandledExceptionFilter(&ShowErrorAndEnd);
                std::raise(SIGSEGV);
            },
            ::testing::ExitedWithCode(128 + SIGSEGV), "filter  code c0000005");
        EXPECT_EXIT(
            {
                SetUnhandledExceptionFilter(&ShowErrorAndEnd);
                std::raise(SIGFPE);
            },
            ::testing::ExitedWithCode(128 + SIGFPE), "filter  code c0000090");
    }
    // std::terminate and std::abort both end with 128 + SIGABRT, or 134, so only the code in the
    // filter's text tells them apart.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(&ShowErrorAndEnd);
            std::terminate();
        },
        ::testing::ExitedWithCode(128 + SIGABRT), "code e06d7363");
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(&ShowErrorAndEnd);
            std::abort();
        },
        ::testing::ExitedWithCode(128 + SIGABRT), "code 40000015");
    // A filter that passes on leaves the signal to what handled it before: the process still dies of it.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(&PassOn);
            std::raise(SIGABRT);
        },
        [](int status) {
            // Takes the raw wait status and rejects two endings: a clean exit, and exit code 134,
            // which would mean the declined filter was treated as handled. Death by a signal
            // passes because WIFEXITED is then false.
            return !(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                && !(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGABRT);
        },
        "filter passed on");
    // The filters above were set in child processes, so this process has no earlier one to return.
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), nullptr);
}

TEST(CrashFilterTest, InSanitizerBuildsTheSanitizerReportsMemoryFaults)
{
    if (!platform::kSanitizerBuild)
        GTEST_SKIP() << "only sanitizer builds leave memory faults to the sanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 139, 128 + SIGSEGV, would mean the filter took the fault. Any other ending passes
    // if the sanitizer's report is on stderr.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(&ShowErrorAndEnd);
            volatile uintptr_t address = 16; // a real fault, not a null the sanitizer checks for itself
            *reinterpret_cast<volatile int*>(address) = 1;
        },
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV); },
        "AddressSanitizer: SEGV on unknown address");
}

TEST(ExitProcessTest, EndsAtOnceWithTheCodeAfterQuickExitHandlers)
{
    // Handlers from at_quick_exit run for quick_exit and not for exit, so their text shows which
    // way the process ended.
    EXPECT_EXIT(
        {
            std::at_quick_exit([] { std::fputs("quick handler ran\n", stderr); });
            std::fputs("buffered", stdout);
            ExitProcess(5);
        },
        ::testing::ExitedWithCode(5), "quick handler ran");
}

TEST(SystemStandInTest, OptionalLibrariesAreAbsentAndTheDesktopUnlocked)
{
    EXPECT_EQ(LoadLibraryA("WtsApi32.dll"), nullptr);
    // The error is read before the next call can replace it.
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA("Dwmapi.dll"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "DwmEnableComposition"), nullptr);
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);

    HDESK desktop = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
    ASSERT_NE(desktop, nullptr);
    char name[16];
    DWORD needed = 0;
    // Four bytes cannot hold the name. The call must fail and report the full size: seven letters
    // and the terminator make 8.
    EXPECT_FALSE(GetUserObjectInformationA(desktop, UOI_NAME, name, 4, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 8u);
    ASSERT_TRUE(GetUserObjectInformationA(desktop, UOI_NAME, name, sizeof(name), &needed));
    EXPECT_EQ(strcasecmp(name, "default"), 0);
    EXPECT_TRUE(CloseDesktop(desktop));
    // A closed desktop handle is dead: neither a second close nor a query may succeed with it.
    EXPECT_FALSE(CloseDesktop(desktop));
    EXPECT_FALSE(GetUserObjectInformationA(desktop, UOI_NAME, name, sizeof(name), &needed));

    OSVERSIONINFOA version {};
    // The structure's size field is still zero and the call refuses it; callers must fill it in
    // first.
    EXPECT_FALSE(GetVersionExA(&version));
    version.dwOSVersionInfoSize = sizeof(version);
    ASSERT_TRUE(GetVersionExA(&version));
    EXPECT_EQ(version.dwMajorVersion, 6u);
    EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

} // namespace
