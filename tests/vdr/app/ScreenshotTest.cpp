// The built game on a private X server: screenshots show the loading picture, then the cleared frame.
#include "LogCapture.h"
#include "WindowedProfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous times: the test shares the machine with the rest of the suite.
constexpr int kHoldMs = 6000;
constexpr int kFindMs = 20000;
// A safety net only: the test closes the game itself once it has seen both frames.
constexpr int kCloseMs = 60000;
constexpr int kWidth = 1280; // the loading picture's size, and the window's with the modes below
constexpr int kHeight = 720;

// Children die with the test, so a crash leaves no X server or game behind.
void DieWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

// Runs a shell command, unsanitized like the tools it calls: its stdout and stderr, and the exit status.
std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string output;
    int fds[2];
    if (::pipe(fds) != 0)
        return output;
    pid_t pid = ::fork();
    if (pid == 0) {
        DieWithParent();
        for (const char* name : {"LD_PRELOAD", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            ::unsetenv(name);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int code = 0;
    ::waitpid(pid, &code, 0);
    if (status)
        *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return output;
}

bool Have(const char* tool)
{
    int status = -1;
    Shell(std::string("command -v ") + tool + " >/dev/null", &status);
    return status == 0;
}

void Kill(pid_t& pid, int signal)
{
    if (pid <= 0)
        return;
    ::kill(pid, signal);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// One Xvfb on a display number it picks itself (-displayfd), ended with the test.
struct XServer {
    pid_t pid = -1;
    std::string display;

    bool start(const std::string& logFile)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            DieWithParent();
            ::close(fds[0]);
            ::unsetenv("LD_PRELOAD");
            int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(log, 1);
            ::dup2(log, 2);
            std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (pid > 0 && Clock::now() < deadline && number.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c[16];
            ssize_t n = ::read(fds[0], c, sizeof(c));
            if (n <= 0)
                break;
            number.append(c, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos)
            return false;
        display = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    ~XServer() { Kill(pid, SIGTERM); }
};

struct Game {
    pid_t pid = -1;

    void start(const std::vector<std::string>& env)
    {
        std::string program = std::string(std::getenv("VDR_GAME_DIR")) + "/vdr";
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
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (running() && Clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(20));
        if (running())
            Kill(pid, SIGKILL);
        return code;
    }

    ~Game() { Kill(pid, SIGKILL); }

    int code = -1;
};

// `compare -metric AE` answers the count of differing pixels on stderr; -1 when it could not compare.
long long DifferingPixels(const std::string& a, const std::string& b)
{
    int status = -1;
    std::string out = Shell("compare -metric AE '" + a + "' '" + b + "' null:", &status);
    if (status != 0 && status != 1)
        return -1;
    char* end = nullptr;
    long long count = std::strtoll(out.c_str(), &end, 10);
    return end == out.c_str() ? -1 : count;
}

TEST(ScreenshotTest, TheWindowShowsTheLoadingPictureAndThenTheClearedFrame)
{
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare", "convert", "timeout"})
        if (!Have(tool))
            GTEST_SKIP() << tool << " is not installed";

    std::string folder = testing_support::MakeTempFolder("screenshot");
    std::string lock = testing_support::MakeTempFolder("screenshot_lock");
    ::chmod(lock.c_str(), 0700);
    std::string picture = folder + "/picture.png", black = folder + "/black.png";
    std::string loading = folder + "/loading.png", cleared = folder + "/cleared.png";
    std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    int status = -1;
    std::string out = Shell("convert '" + std::string(std::getenv("VDR_GAME_DIR")) + "/store/loading_picture.bmp' '" +
                                picture + "' && convert -size " + size + " xc:black '" + black + "'",
                            &status);
    ASSERT_EQ(status, 0) << out;

    XServer server;
    ASSERT_TRUE(server.start(folder + "/xvfb.log")) << testing_support::ReadFile(folder + "/xvfb.log");
    std::string display = "DISPLAY=" + server.display + " ";

    ASSERT_TRUE(app_test::SeedWindowedProfile(folder + "/appdata"));
    Game game;
    game.start({"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.display, "APPDATA=" + folder + "/appdata",
                "XDG_RUNTIME_DIR=" + lock, "VDR_HOLD_FIRST_PAINT_MS=" + std::to_string(kHoldMs),
                "VDR_CLOSE_AFTER_MS=" + std::to_string(kCloseMs),
                // Windowed mode takes the largest mode under the desktop: 1280x720.
                "VDR_DISPLAY_MODES=1280x720,1920x1080", "VDR_DESKTOP_SIZE=1920x1080"});

    std::string window = Shell(display + "timeout 10 xdotool search --sync --name '^Vendrilla$' | head -n 1", &status);
    ASSERT_EQ(status, 0) << window;
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    std::map<std::string, int> geometry;
    std::istringstream lines(Shell(display + "xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);)
        if (line.find('=') != std::string::npos)
            geometry[line.substr(0, line.find('='))] = std::atoi(line.c_str() + line.find('=') + 1);
    // Without a window manager the X window is the client area.
    ASSERT_EQ(geometry["WIDTH"], kWidth);
    ASSERT_EQ(geometry["HEIGHT"], kHeight);
    auto shoot = [&](const std::string& file) {
        Shell(display + "import -window root -crop " + size + "+" + std::to_string(geometry["X"]) + "+" +
              std::to_string(geometry["Y"]) + " +repage '" + file + "'");
    };

    // The renderer presents one black frame before the first paint, so the picture is waited for.
    auto found = Clock::now();
    long long differing = -1;
    Clock::time_point shown;
    while (game.running() && Clock::now() < found + milliseconds(kFindMs)) {
        shoot(loading);
        differing = DifferingPixels(loading, picture);
        if (differing == 0) {
            shown = Clock::now();
            break;
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    ASSERT_EQ(differing, 0) << "the loading picture never showed; last screenshot " << loading;

    // Once the hold is over every frame is cleared to black.
    std::this_thread::sleep_for(shown + milliseconds(kHoldMs + 300) - Clock::now());
    differing = -1;
    while (game.running() && differing != 0) {
        shoot(cleared);
        differing = DifferingPixels(cleared, black);
    }
    EXPECT_EQ(differing, 0) << "the frame after the hold is not black; last screenshot " << cleared;

    // A terminate request reaches the game as the window's close message.
    ::kill(game.pid, SIGTERM);
    EXPECT_EQ(game.wait(20), 0);
}

} // namespace
