// Test helper: a private Xvfb, started and stopped without assuming an idle machine.
#include "XServer.h"

#include "LogCapture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Generous: the suite runs on a busy machine, and a slow start is not a failure.
constexpr auto kStartTime = std::chrono::seconds(60);
constexpr auto kStopTime = std::chrono::seconds(30);

void Unsanitized()
{
    for (const char* name : {"LD_PRELOAD", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        ::unsetenv(name);
}

// The exit status of pid once it ended within the time, else false (it still runs).
bool Reap(pid_t pid, Clock::duration within, int* status)
{
    auto deadline = Clock::now() + within;
    do {
        pid_t done = ::waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < deadline);
    return false;
}

} // namespace

void DieWithParent()
{
    pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) // the parent ended before the request took hold
        ::_exit(1);
}

bool XServer::start(const std::string& screen)
{
    stop();
    logFile_ = MakeTempFolder("x-server") + "/xvfb.log";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_ = ::fork();
    if (pid_ == 0) {
        DieWithParent();
        Unsanitized();
        int log = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        int fd = ::dup(fds[1]); // the copy has no close-on-exec: the server writes its number there
        std::string number = std::to_string(fd);
        // No reset when its last client leaves: the test's clients come and go one after another.
        ::execlp("Xvfb", "Xvfb", "-displayfd", number.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
        ::close(fds[0]);
        return false;
    }
    // The number comes once the server listens, in more than one write: read up to its line's end.
    std::string number;
    auto deadline = Clock::now() + kStartTime;
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[16];
        ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the server ended without a number
        number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos || number.find_first_not_of("0123456789\n") != std::string::npos) {
        stop();
        return false;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    // A client's first connection, asked again until it works: the server is ready for the test.
    while (Clock::now() < deadline) {
        int status = -1;
        run("xdotool getdisplaygeometry >/dev/null", &status);
        if (status == 0)
            return true;
        int ignored = 0;
        if (Reap(pid_, std::chrono::milliseconds(0), &ignored)) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop();
    return false;
}

void XServer::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (!Reap(pid_, kStopTime, &status)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

std::string XServer::log() const { return ReadFile(logFile_); }

std::string XServer::run(const std::string& command, int* status) const
{
    if (status)
        *status = -1;
    std::string output;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return output;
    pid_t pid = ::fork();
    if (pid == 0) {
        DieWithParent();
        Unsanitized();
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return output;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int code = 0;
    while (::waitpid(pid, &code, 0) < 0 && errno == EINTR) {
    }
    if (status)
        *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

std::string XServer::findWindow(const std::string& criteria, int seconds,
                                const std::function<bool()>& stillComing) const
{
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    do {
        std::istringstream found(run("xdotool search " + criteria));
        for (std::string line; std::getline(found, line);) // its notes come on the same stream
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                return line;
        if (stillComing && !stillComing())
            return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < deadline);
    return std::string();
}

} // namespace testing_support
