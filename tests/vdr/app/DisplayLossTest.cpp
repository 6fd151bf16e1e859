// The built game without a display, and under Xvfb losing its window or its X connection from outside.
#include "LogCapture.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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
using testing_support::XServer;

// One copy of the game with its own per-user and lock folders, its standard error kept in a file.
struct Game {
    pid_t pid = -1;
    int code = -1;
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
            testing_support::DieWithParent();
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
    bool running()
    {
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return pid > 0;
    }
    // The exit code (128 + n for signal n), or -1 when it did not end in time (it is then killed).
    int wait(int seconds)
    {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (running() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (running()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
        return code;
    }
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

bool HaveXTools() { return ::access("/usr/bin/Xvfb", X_OK) == 0 && ::access("/usr/bin/xdotool", X_OK) == 0; }

TEST(DisplayLossTest, WithoutADisplayTheStartFailsAndSaysSo)
{
    Game game;
    game.start("no_display", {"ALSOFT_DRIVERS=null"}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    ASSERT_EQ(game.wait(120), 1) << "it must not run unseen: " << game.errors();
    EXPECT_NE(game.errors().find("No display found"), std::string::npos) << game.errors();
    EXPECT_NE(game.log().find("DeviceManager::Init() Window creation failed"), std::string::npos) << game.log();
}

// Starts the game on a private X server and answers its window's id, empty when none came.
std::string StartOnX(Game& game, XServer& x, const std::string& name)
{
    if (!x.start())
        return std::string();
    game.start(name, {"DISPLAY=" + x.display(), "ALSOFT_DRIVERS=null"}, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
    return x.findWindow("--onlyvisible --pid " + std::to_string(game.pid), 120, [&] { return game.running(); });
}

// Waits, within the seconds, until the game has made its Direct3D device (the user menu manager
// comes after it) and its start-up has settled (no log entry for a while): from then on it
// presents frames. Only steers the timing; a window lost while the device is being made is a
// failed start instead.
void WaitForFrames(Game& game, int seconds)
{
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::string seen = game.log();
    auto changed = Clock::now();
    while (game.running() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string now = game.log();
        if (now != seen) {
            seen = now;
            changed = Clock::now();
        } else if (seen.find("UserMenuManager::UserMenuManager() Profile") != std::string::npos &&
                   Clock::now() - changed > std::chrono::milliseconds(300)) {
            return;
        }
    }
}

TEST(DisplayLossTest, AWindowDestroyedFromOutsideEndsTheGameLikeItsDestruction)
{
    if (!HaveXTools())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    XServer x;
    Game game;
    std::string id = StartOnX(game, x, "window_destroyed");
    ASSERT_FALSE(id.empty()) << game.errors() << x.log();
    WaitForFrames(game, 60);
    int status = -1;
    std::string said = x.run("xdotool windowclose " + id, &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(game.wait(120), 0) << game.errors();
    EXPECT_EQ(game.errors().find("X Error"), std::string::npos) << game.errors();
    EXPECT_EQ(game.log().find("class=\"error\">DeviceManager: "), std::string::npos) << game.log();
}

TEST(DisplayLossTest, ALostXConnectionEndsTheGameWithALogLine)
{
    if (!HaveXTools())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    XServer x;
    Game game;
    ASSERT_FALSE(StartOnX(game, x, "connection_lost").empty()) << game.errors() << x.log();
    x.stop();
    int code = game.wait(120);
    EXPECT_GE(code, 0) << "it must end";
    EXPECT_LT(code, 128) << "not by a signal: " << game.errors();
    EXPECT_NE(game.log().find("the connection to the X display was lost"), std::string::npos) << game.log();
}

} // namespace
