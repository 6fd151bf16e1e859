// The built game on a private X server: screenshots show the loading picture, then the level's drawn world.
#include "LogCapture.h"
#include "WindowedProfile.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous times: the test shares the machine with the rest of the suite.
constexpr int kHoldMs = 10000;
constexpr int kFindMs = 30000;
constexpr int kWindowSeconds = 120;
constexpr int kDrawnMs = 30000;
// A safety net only: the test closes the game itself once it has seen both frames. It outlasts every wait after the
// window shows, so that a slow machine does not see the game end on its own before the test asks it to.
constexpr int kCloseMs = kFindMs + kHoldMs + kDrawnMs + 60000;
constexpr int kWidth = 1280; // the loading picture's size, and the window's with the modes below
constexpr int kHeight = 720;

// Runs a shell command, unsanitized like the tools it calls: its stdout and stderr, and the exit status.
std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string output;
    int fds[2];
    if (::pipe(fds) != 0)
        return output;
    pid_t pid = ::fork();
    if (pid == 0) {
        testing_support::DieWithParent();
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

struct Game {
    pid_t pid = -1;

    void start(const std::vector<std::string>& env)
    {
        std::string program = std::string(std::getenv("VDR_GAME_DIR")) + "/vdr";
        pid = ::fork();
        if (pid == 0) {
            testing_support::DieWithParent();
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

TEST(ScreenshotTest, TheWindowShowsTheLoadingPictureAndThenTheLevel)
{
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare", "convert"})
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

    testing_support::XServer server;
    ASSERT_TRUE(server.start()) << server.log();

    ASSERT_TRUE(app_test::SeedWindowedProfile(folder + "/appdata"));
    Game game;
    game.start({"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.display(), "APPDATA=" + folder + "/appdata",
                "XDG_RUNTIME_DIR=" + lock, "VDR_HOLD_FIRST_PAINT_MS=" + std::to_string(kHoldMs),
                "VDR_CLOSE_AFTER_MS=" + std::to_string(kCloseMs),
                // Windowed mode takes the largest mode under the desktop: 1280x720.
                "VDR_DISPLAY_MODES=1280x720,1920x1080", "VDR_DESKTOP_SIZE=1920x1080"});

    std::string window =
        server.findWindow("--onlyvisible --name '^Vendrilla$'", kWindowSeconds, [&] { return game.running(); });
    ASSERT_FALSE(window.empty()) << "the game's window never came";
    auto geometryOf = [&] {
        std::map<std::string, int> geometry;
        std::istringstream lines(server.run("xdotool getwindowgeometry --shell " + window));
        for (std::string line; std::getline(lines, line);)
            if (line.find('=') != std::string::npos)
                geometry[line.substr(0, line.find('='))] = std::atoi(line.c_str() + line.find('=') + 1);
        return geometry;
    };
    std::map<std::string, int> geometry = geometryOf();
    // Without a window manager the X window is the client area.
    ASSERT_EQ(geometry["WIDTH"], kWidth);
    ASSERT_EQ(geometry["HEIGHT"], kHeight);
    // The game moves its window once it is shown: where it is is asked again for every shot.
    auto shoot = [&](const std::string& file) {
        geometry = geometryOf();
        server.run("import -window root -crop " + size + "+" + std::to_string(geometry["X"]) + "+" +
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

    // Once the hold is over the level's world is drawn: neither the picture nor a bare black frame.
    std::this_thread::sleep_for(shown + milliseconds(kHoldMs + 300) - Clock::now());
    const long long half = static_cast<long long>(kWidth) * kHeight / 2;
    long long fromBlack = -1, fromPicture = -1;
    const auto drawnBy = Clock::now() + milliseconds(kDrawnMs);
    while (game.running() && !(fromBlack > half && fromPicture > half) && Clock::now() < drawnBy) {
        shoot(cleared);
        fromBlack = DifferingPixels(cleared, black);
        fromPicture = DifferingPixels(cleared, picture);
    }
    EXPECT_GT(fromBlack, half) << "the frame after the hold shows no world; last screenshot " << cleared;
    EXPECT_GT(fromPicture, half) << "the loading picture stays; last screenshot " << cleared;

    // A terminate request reaches the game as the window's close message. A game that already ended has
    // no pid left to signal (kill(-1) would signal every process).
    ASSERT_TRUE(game.running()) << "the game ended before it was asked to close";
    ::kill(game.pid, SIGTERM);
    EXPECT_EQ(game.wait(60), 0);
}

} // namespace
