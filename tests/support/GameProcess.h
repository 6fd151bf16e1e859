// The built game as a child process on a test X server, with its own per-user folder: start, poll, end, read its log.
#pragma once

#include "LogCapture.h"
#include "XServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// The built program run headless with the environment added, until it ends by itself or the seconds pass: its exit
// code, or -1 when it had to be killed.
inline int RunProgram(const std::string& program, const std::vector<std::string>& env, int seconds)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) // no child: kill(-1) below would signal every process
        return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

struct GameProcess {
    using Clock = std::chrono::steady_clock;

    pid_t pid = -1;
    int code = -1;
    std::string appData;

    std::string folder() const { return appData + "/Quendrel/Orvent/Vendrilla"; }
    std::string log() const { return ReadFile(folder() + "\\game.html"); }

    void start(const XServer& server, const std::string& lockFolder)
    {
        const std::vector<std::string> env = {
            "SDL_VIDEODRIVER=x11", "DISPLAY=" + server.display(), "APPDATA=" + appData,
            "XDG_RUNTIME_DIR=" + lockFolder,
            // Windowed mode takes the largest mode under the desktop: 1280x720. A safety net closes it.
            "VDR_DISPLAY_MODES=1280x720,1920x1080", "VDR_DESKTOP_SIZE=1920x1080", "VDR_CLOSE_AFTER_MS=240000"};
        const std::string program = std::string(std::getenv("VDR_GAME_DIR")) + "/vdr";
        pid = ::fork();
        if (pid == 0) {
            DieWithParent();
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    bool running()
    {
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return pid > 0;
    }
    // The exit code, or -1 when it did not end in time (it is then killed).
    int wait(int seconds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (running() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill();
        return code;
    }
    // A game that already ended has no pid left to signal (kill(-1) would signal every process).
    void kill()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Polls until the condition holds, doing meanwhile between polls.
    bool waitFor(const std::function<bool()>& condition, int seconds, const std::function<void()>& meanwhile = nullptr)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (running() && Clock::now() < deadline) {
            if (condition())
                return true;
            if (meanwhile)
                meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return condition();
    }
    bool waitForLog(const std::string& needle, int seconds, const std::function<void()>& meanwhile = nullptr)
    {
        return waitFor([&] { return log().find(needle) != std::string::npos; }, seconds, meanwhile);
    }
    size_t count(const std::string& needle) const
    {
        const std::string text = log();
        size_t n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    }
    ~GameProcess() { kill(); }
};

} // namespace testing_support
