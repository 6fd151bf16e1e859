// The built game without a display, and under Xvfb losing its window or its X connection from outside.
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The exit code (128 + n for signal n), or -1 when it did not end in time (it is then killed).
int WaitFor(pid_t& pid, int seconds)
{
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (Clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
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

// One copy of the game with its own per-user and lock folders, its standard error kept in a file.
struct Game {
    pid_t pid = -1;
    std::string folder;

    void start(const std::string& name, const std::vector<std::string>& set, const std::vector<std::string>& unset)
    {
        folder = testing_support::MakeTempFolder(name);
        ::chmod(folder.c_str(), 0700);
        std::string program = std::string(std::getenv("VDR_GAME_DIR")) + "/vdr";
        std::string errors = folder + "/stderr.txt";
        std::vector<std::string> env = set;
        env.push_back("APPDATA=" + folder);
        env.push_back("XDG_RUNTIME_DIR=" + folder);
        env.push_back("VDR_DISPLAY_MODES=1024x768,1280x720");
        env.push_back("VDR_DESKTOP_SIZE=1920x1080");
        pid = ::fork();
        if (pid == 0) {
            for (const std::string& name : unset)
                ::unsetenv(name.c_str());
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0)
                ::dup2(fd, 2);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    int wait(int seconds) { return WaitFor(pid, seconds); }
    std::string log() const
    {
        std::string text = testing_support::ReadFile(folder + "/Quendrel/Orvent/Vendrilla/game.html");
        return text.empty() ? testing_support::ReadFile(folder + "/Quendrel/Orvent/Vendrilla\\game.html") : text;
    }
    std::string errors() const { return testing_support::ReadFile(folder + "/stderr.txt"); }
    ~Game()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// A private X server on a display number it picks itself, so parallel tests never share one.
struct Xvfb {
    pid_t pid = -1;
    std::string display;

    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            ::unsetenv("LD_PRELOAD"); // the sanitizer runtime is for the game, not the server
            int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0)
                ::dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                    "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buffer[32] = {};
        ssize_t n = ::read(fds[0], buffer, sizeof(buffer) - 1); // written once the server listens
        ::close(fds[0]);
        if (n <= 0)
            return false;
        display = ":" + std::string(buffer, static_cast<size_t>(n));
        while (!display.empty() && (display.back() == '\n' || display.back() == ' '))
            display.pop_back();
        return true;
    }
    void stop()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            WaitFor(pid, 20);
        }
    }
    // A command of the X tools on this display; its output.
    std::string run(const std::string& command) const
    {
        std::string out;
        std::string line = "env -u LD_PRELOAD DISPLAY=" + display + " " + command + " 2>&1";
        if (FILE* pipe = ::popen(line.c_str(), "r")) {
            char buf[256];
            while (size_t n = std::fread(buf, 1, sizeof(buf), pipe))
                out.append(buf, n);
            ::pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }
    ~Xvfb() { stop(); }
};

bool HaveXTools() { return ::access("/usr/bin/Xvfb", X_OK) == 0 && ::access("/usr/bin/xdotool", X_OK) == 0; }

TEST(DisplayLossTest, WithoutADisplayTheStartFailsAndSaysSo)
{
    Game game;
    game.start("no_display", {"ALSOFT_DRIVERS=null"}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    ASSERT_EQ(game.wait(60), 1) << "it must not run unseen: " << game.errors();
    EXPECT_NE(game.errors().find("No display found"), std::string::npos) << game.errors();
    EXPECT_NE(game.log().find("DeviceManager::Init() Window creation failed"), std::string::npos) << game.log();
}

// Starts the game on a private X server and answers its window's id, empty when none came.
std::string StartOnX(Game& game, Xvfb& x, const std::string& name)
{
    if (!x.start())
        return std::string();
    game.start(name, {"DISPLAY=" + x.display, "ALSOFT_DRIVERS=null"}, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
    std::string id =
        x.run("timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(game.pid) + " | head -n 1");
    return id.find_first_not_of("0123456789") == std::string::npos ? id : std::string();
}

TEST(DisplayLossTest, AWindowDestroyedFromOutsideEndsTheGameLikeItsDestruction)
{
    if (!HaveXTools())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb x;
    Game game;
    std::string id = StartOnX(game, x, "window_destroyed");
    ASSERT_FALSE(id.empty()) << game.errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // frames are being presented
    x.run("xdotool windowclose " + id);
    EXPECT_EQ(game.wait(60), 0) << game.errors();
    EXPECT_EQ(game.errors().find("X Error"), std::string::npos) << game.errors();
    EXPECT_EQ(game.log().find("class=\"error\">DeviceManager: "), std::string::npos) << game.log();
}

TEST(DisplayLossTest, ALostXConnectionEndsTheGameWithALogLine)
{
    if (!HaveXTools())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb x;
    Game game;
    ASSERT_FALSE(StartOnX(game, x, "connection_lost").empty()) << game.errors();
    x.stop();
    int code = game.wait(60);
    EXPECT_GE(code, 0) << "it must end";
    EXPECT_LT(code, 128) << "not by a signal: " << game.errors();
    EXPECT_NE(game.log().find("the connection to the X display was lost"), std::string::npos) << game.log();
}

} // namespace
