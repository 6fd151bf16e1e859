// The single-instance guard with real processes: the shared lock, a killed holder and the raise request.
#include "WindowTestSupport.h"

#include "LogCapture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawn copies this list for its children; POSIX leaves the declaration to the program.
extern char** environ;

using namespace window_test;

namespace {

// ---- the helper: this test binary started again with VDR_INSTANCE_HELPER set ----

int RunHelper(const std::string& role)
{
    // The mutex name arrives through the environment that Spawn prepares. Each failing step below
    // has its own exit code, so the parent's failed check shows how far the helper got.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, std::getenv("VDR_INSTANCE_MUTEX"));
    if (!mutex)
        return 20;
    if (role == "hold" || role == "hold-release") {
        // An abandoned wait still hands over ownership; it only adds that the last holder ended
        // without a release.
        DWORD result = WaitForSingleObject(mutex, 2000);
        if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
            return 21;
        if (role == "hold-release")
            return ReleaseMutex(mutex) && CloseHandle(mutex) ? 0 : 22;
        // The parent blocks in ReadLine until this line arrives, so it never tests the lock before
        // it is held. A plain write leaves nothing in a stdio buffer that the later SIGKILL would
        // lose.
        if (::write(STDOUT_FILENO, "held\n", 5) != 5)
            return 23;
        // pause() returns after a handled signal, hence the loop.
        for (;;)
            ::pause(); // until killed
    }
    if (role == "second") {
        // What the start-up does when another copy runs.
        if (WaitForSingleObject(mutex, 50) != WAIT_TIMEOUT)
            return 10;
        const char* title = std::getenv("VDR_INSTANCE_TITLE");
        HWND running = FindWindowA("InstanceWnd", title);
        if (!running)
            return 11;
        // No window has this title, so a match here would mean the lookup goes by class alone.
        if (FindWindowA("InstanceWnd", "Other"))
            return 12;
        if (!SetForegroundWindow(running))
            return 13;
        return 0;
    }
    return 30;
}

// Runs before main, so the helper never starts the test runner.
struct HelperHook {
    // As a global's constructor this runs in every start of the binary and does nothing unless the
    // role variable is set. Globals of other source files may not be constructed yet, so a helper
    // role should not depend on them.
    HelperHook()
    {
        if (const char* role = std::getenv("VDR_INSTANCE_HELPER"))
            _exit(RunHelper(role));
    }
} g_helperHook;

// ---- the test side ----

std::string SelfPath()
{
    char path[4096];
    // readlink adds no terminator, so the string is built from the returned length. A failure
    // gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Starts this binary again in the given role and returns its process id, or -1 on failure. With
// output set, the child's standard output goes into a pipe, and the caller receives the read end
// and must close it.
pid_t Spawn(const std::string& role, const std::string& mutex, const std::string& title = "", int* output = nullptr)
{
    std::vector<std::string> env;
    // Settings inherited from an outer helper run are dropped, so each name occurs once in the
    // child's list. 13 is the length of the prefix.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VDR_INSTANCE_", 13) != 0)
            env.push_back(*e);
    env.push_back("VDR_INSTANCE_HELPER=" + role);
    env.push_back("VDR_INSTANCE_MUTEX=" + mutex);
    env.push_back("VDR_INSTANCE_TITLE=" + title);
    // The pointers are taken only once env is complete: another push_back could move the strings
    // and leave them dangling.
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::string self = SelfPath();
    char* argv[] = { &self[0], nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = { -1, -1 };
    if (output) {
        if (::pipe(fds) != 0)
            return -1;
        // The child writes to the pipe as its standard output and does not need the read end.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    }
    pid_t pid = -1;
    // posix_spawn returns an error number instead of -1, so any non-zero result is a failure.
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copy of the write end. Otherwise a helper that died early would
    // never show as end of file, and ReadLine would sit out its timeout.
    if (output) {
        ::close(fds[1]);
        *output = fds[0];
    }
    return pid;
}

// The helper's exit code, or -1 when it did not end in time (it is then killed).
int WaitFor(pid_t pid, int timeoutMs = 10000)
{
    if (pid <= 0) // a failed spawn: kill(-1) below would signal every process
        return -1;
    // Polls in steps of 5 ms, so the default allows 2000 tries. Only the sleeps are counted, and
    // the real wait can be somewhat longer.
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        int status = 0;
        // Death by signal is reported the way a shell does it: SIGKILL is 9 and gives 137.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Collects input up to the first newline and compares all of it, so text after the newline fails
// as well. Each poll waits up to 10 seconds; a timeout, an error or end of file leaves the text
// incomplete and gives false.
bool ReadLine(int fd, const std::string& expected)
{
    std::string got;
    pollfd p { fd, POLLIN, 0 };
    while (got.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got == expected + "\n";
}

// Gives each test its own runtime folder and a mutex name with the process id, so test runs side
// by side do not meet at the same lock. Spawned helpers see the same folder through the
// environment.
class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testing_support::MakeTempFolder("instance");
        // The mode is set outright, so it does not depend on the umask.
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1); // the helpers inherit it
        name = "Global\\VDRTest" + std::to_string(::getpid());
    }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }
    std::string folder;
    std::string name;
};

TEST(InstanceNameTest, MutexNamesBecomeSafeFileStems)
{
    EXPECT_EQ(platform::InstanceFileStem("Global\\VDR"), "vdr-VDR");
    EXPECT_EQ(platform::InstanceFileStem("local\\Farm-1_a"), "vdr-Farm-1_a");
    // Dots and slashes each become one underscore: six for "../../" and one after "etc". The
    // result cannot leave the folder it is placed in.
    EXPECT_EQ(platform::InstanceFileStem("../../etc/passwd"), "vdr-______etc_passwd");
    EXPECT_EQ(platform::InstanceFileStem("Global\\a/b\\c d"), "vdr-a_b_c_d");
    EXPECT_EQ(platform::InstanceFileStem(std::string(64, 'x').c_str()), "vdr-" + std::string(64, 'x'));
    EXPECT_EQ(platform::InstanceFileStem(std::string(65, 'x').c_str()), ""); // refused, never cut
    EXPECT_EQ(platform::InstanceFileStem("Global\\"), "");
    // Without a usable stem there is no lock file to open, so creation fails too.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, std::string(65, 'x').c_str()), nullptr);
}

TEST_F(InstanceTest, InProcessOwnershipIsRecursiveAndExcludesOtherThreads)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE again = CreateMutexA(nullptr, FALSE, name.c_str());
    // The second handle is valid all the same; the error code is what tells an opener that the
    // name exists. It must be read before another call can change it.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_OBJECT_0);
    // This is the second acquisition, through the other handle. Two releases are therefore needed
    // below, through either handle, and a third one fails.
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0); // recursive for its owner

    std::string stem = platform::InstanceFileStem(name.c_str());
    struct stat st;
    ASSERT_EQ(::stat((folder + "/" + stem + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder + "/" + stem + ".sock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testing_support::ReadFile(folder + "/" + stem + ".lock"), std::to_string(::getpid()) + "\n");

    std::atomic<DWORD> other { 0 };
    // Ownership belongs to a thread, not to the process: this thread times out and may not
    // release. The last error is read inside the lambda because it is kept per thread. join()
    // comes before other is checked.
    std::thread([&] {
        other = WaitForSingleObject(mutex, 50);
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(again));
    EXPECT_FALSE(ReleaseMutex(mutex));
    std::thread([&] {
        other = WaitForSingleObject(mutex, 50);
        // Released by the thread that took it, since the main thread no longer owns the mutex.
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
    // Released: the lock file is empty again and the socket gone.
    EXPECT_EQ(testing_support::ReadFile(folder + "/" + stem + ".lock"), "");
    EXPECT_NE(::stat((folder + "/" + stem + ".sock").c_str(), &st), 0);

    // A value that was never a handle is refused, not followed as a pointer.
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x1234), 0), WAIT_FAILED);
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_FALSE(CloseHandle(mutex));
}

TEST_F(InstanceTest, AnotherProcessHoldsTheLockUntilItDies)
{
    int output = -1;
    pid_t holder = Spawn("hold", name, "", &output);
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(ReadLine(output, "held"));
    ::close(output);

    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
    auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 5 ms of slack below the requested 50; the upper one shows that a held
    // lock does not stall the start-up.
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));

    ::kill(holder, SIGKILL);
    // WaitFor also reaps the holder, so its lock is certainly gone before the next wait.
    EXPECT_EQ(WaitFor(holder), 128 + SIGKILL);
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_ABANDONED); // the dead copy never released it
    EXPECT_TRUE(ReleaseMutex(mutex));

    // A copy that releases properly leaves nothing abandoned behind.
    pid_t polite = Spawn("hold-release", name);
    EXPECT_EQ(WaitFor(polite), 0);
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_OBJECT_0);
    CloseHandle(mutex);
}

// WM_CLOSE is swallowed because the default handling would destroy the window; here only
// DestroyWindow ends it.
LRESULT CALLBACK InstanceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_CLOSE ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(InstanceTest, ASecondCopyRaisesTheRunningCopysWindow)
{
    // The copy before this one crashed: its lock is free and its socket stale.
    int output = -1;
    pid_t crashed = Spawn("hold", name, "", &output);
    ASSERT_TRUE(ReadLine(output, "held"));
    ::close(output);
    ::kill(crashed, SIGKILL);
    WaitFor(crashed);

    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_EQ(WaitForSingleObject(mutex, 50), WAIT_ABANDONED);
    WNDCLASSA wc {};
    wc.lpfnWndProc = &InstanceProc;
    wc.lpszClassName = "InstanceWnd";
    RegisterClassA(&wc);
    // The window starts with another title and is renamed below, so the helper finds it only if
    // the lookup follows the current title.
    HWND window = CreateWindowExA(
        0, "InstanceWnd", "VDR", WS_VISIBLE | WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const char16_t* title = u"Ферма VDR";
    SetWindowTextW(window, title);
    // Minimised and not in front, the window gives the later raise two visible effects to check.
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_NE(GetForegroundWindow(), window);

    std::string socketPath = folder + "/" + platform::InstanceFileStem(name.c_str()) + ".sock";
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    {
        // Junk from a peer is dropped and the copy keeps answering.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        const char junk[] = "VDRW\x01\x02\xff\xfe\x10\x00garbage";
        // sizeof also sends the embedded zero and the terminator, where a string length would stop
        // short.
        ASSERT_GT(::send(fd, junk, sizeof(junk), MSG_NOSIGNAL), 0);
        char reply[8];
        // Zero means the peer closed the connection and -1 that it failed; both show that no reply
        // came. This thread is blocked here, so the connection is served without the message pump.
        EXPECT_LE(::recv(fd, reply, sizeof(reply), 0), 0);
        ::close(fd);
    }
    // Only root may switch to another user, so other accounts skip this part.
    if (::getuid() == 0) {
        // Another user cannot even connect: the folder and the socket are the owner's only.
        pid_t other = ::fork();
        if (other == 0) {
            // Exit code 2 means the user switch failed and 1 that the connection was let in. _exit
            // keeps the forked copy from running the parent's exit handlers.
            if (::setuid(65534) != 0)
                _exit(2);
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            _exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? 1 : 0);
        }
        EXPECT_EQ(WaitFor(other), 0);
    }

    // The same title as above in UTF-8, since the helper searches through the narrow call.
    const char* titleUtf8 = "\xD0\xA4\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0 VDR";
    pid_t second = Spawn("second", name, titleUtf8);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitFor(second), 0); // 10: not refused, 11: not found, 12: wrong match, 13: raise failed
    // The helper has already finished, yet its request is still waiting: the count is read before
    // Pump and must rise by exactly one through it.
    int before = platform::RaiseRequestsHandled();
    Pump(); // the running copy raises its window from its pump
    EXPECT_EQ(platform::RaiseRequestsHandled(), before + 1);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);

    DestroyWindow(window);
    CloseHandle(mutex);
    struct stat st;
    EXPECT_NE(::stat(socketPath.c_str(), &st), 0); // the last handle took the socket away
}

} // namespace
