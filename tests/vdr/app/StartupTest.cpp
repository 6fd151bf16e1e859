// The built game run as real processes: start, frames, log, exit code on close, and the second-copy guard.
#include "LogCapture.h"
#include "WindowedProfile.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One copy of the game with its own per-user folder; the lock folder may be shared between copies.
struct Game {
    pid_t pid = -1;
    std::string appData;

    std::string logPath() const { return appData + "/Quendrel/Orvent/Vendrilla\\game.html"; }
    std::string log() const { return testing_support::ReadFile(logPath()); }

    void start(const std::string& name, const std::string& lockFolder, std::vector<std::string> env,
               std::vector<std::string> args = {})
    {
        appData = testing_support::MakeTempFolder(name);
        app_test::SeedWindowedProfile(appData);
        env.push_back("APPDATA=" + appData);
        env.push_back("XDG_RUNTIME_DIR=" + lockFolder);
        std::string program = std::string(std::getenv("VDR_GAME_DIR")) + "/vdr";
        pid = ::fork();
        if (pid == 0) {
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::string& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }

    // The exit code, or -1 when it did not end in time (it is then killed).
    int wait(int seconds)
    {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (Clock::now() < deadline) {
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        pid = -1;
        return -1;
    }

    bool waitForLog(const std::string& needle, int seconds) const
    {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            if (log().find(needle) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    ~Game()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

std::string LockFolder(const std::string& name)
{
    std::string folder = testing_support::MakeTempFolder(name);
    ::chmod(folder.c_str(), 0700);
    return folder;
}

const std::vector<std::string> kDisplay = {"VDR_DISPLAY_MODES=1024x768,1280x720,1366x768,1920x1080",
                                           "VDR_DESKTOP_SIZE=1920x1080"};

TEST(StartupTest, RunsAndExitsWithZeroWhenItsWindowIsClosed)
{
    Game game;
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=2500");
    game.start("startup_close", LockFolder("startup_close_lock"), env, {"--no-log", "--opengl", "--level", "2"});
    ASSERT_EQ(game.wait(60), 0);
    std::string log = game.log();
    for (const char* line : {"EnumDisplayDevices select: ", "EnumDisplaySettings resolution: 1366x768\n",
                             "updateWindowSize resolution native 1920x1080 and current 1280x720\n",
                             "DeviceManager window: 1366x768 and native: 1920x1080\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The silent OpenAL backend of the tests is a working device.
    EXPECT_EQ(log.find("Sound manager initialization failed"), std::string::npos);
    EXPECT_EQ(log.find("Execution finished."), std::string::npos);
    EXPECT_EQ(log.find("class=\"error\""), std::string::npos) << log;
}

TEST(StartupTest, WithoutASoundDeviceTheGameGoesOnMuted)
{
    Game game;
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=1500");
    env.push_back("ALSOFT_DRIVERS=nonexistent");
    game.start("startup_mute", LockFolder("startup_mute_lock"), env, {});
    ASSERT_EQ(game.wait(60), 0);
    std::string log = game.log();
    EXPECT_NE(log.find("DeviceManager::Init() Sound manager initialization failed.\n"), std::string::npos) << log;
}

TEST(StartupTest, ResolutionOptionSetsTheWindowSize)
{
    Game game;
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=1500");
    game.start("startup_resolution", LockFolder("startup_resolution_lock"), env, {"--resolution", "1024x600"});
    ASSERT_EQ(game.wait(60), 0);
    EXPECT_NE(game.log().find("DeviceManager window: 1024x600 and native: 1920x1080\n"), std::string::npos);
}

TEST(StartupTest, ASecondCopyEndsAtOnceWithoutAWindow)
{
    std::string lock = LockFolder("second_copy_lock");
    Game first;
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=60000");
    first.start("second_copy_first", lock, env);
    ASSERT_TRUE(first.waitForLog("DeviceManager window: ", 60)) << first.log();

    Game second;
    auto started = Clock::now();
    second.start("second_copy_second", lock, kDisplay);
    EXPECT_EQ(second.wait(30), 0);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
    std::string log = second.log();
    EXPECT_NE(log.find("Execution finished.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("DeviceManager window: "), std::string::npos) << "the second copy makes no window";

    // The first copy still runs, and a termination request closes its window like the close box.
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(first.wait(30), 0);
}

TEST(StartupTest, TheRunningCopyIsAskedToRaiseItsWindow)
{
    // This process plays the running copy: it holds the lock and has the game's window.
    std::string lock = LockFolder("raise_lock");
    ::setenv("XDG_RUNTIME_DIR", lock.c_str(), 1);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\VDR");
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KelWnd";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "KelWnd", "VDR", WS_CAPTION | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    SetWindowTextW(window, u"Vendrilla");
    int raisedBefore = platform::RaiseRequestsHandled();

    Game second;
    second.start("raise_second", lock, kDisplay);
    int code = -1;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        int status = 0;
        if (::waitpid(second.pid, &status, WNOHANG) == second.pid) {
            second.pid = -1;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 20 && platform::RaiseRequestsHandled() == raisedBefore; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(platform::RaiseRequestsHandled(), raisedBefore + 1);
    EXPECT_NE(second.log().find("Execution finished.\n"), std::string::npos);
    DestroyWindow(window);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

} // namespace
