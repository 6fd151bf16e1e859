// The built game run as real processes: start, frames, log, exit code on close, and the second-copy guard.
#include "LogCapture.h"
#include "WindowedProfile.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One copy of the game with its own per-user folder; the lock folder may be shared between copies.
struct Game {
    // Above zero only while there is a child still to be reaped. -1 covers not started, failed to
    // fork and already reaped, and both wait() and the destructor rely on that to leave other
    // processes alone.
    pid_t pid = -1;
    std::string appData;
    std::string errorPath;

    // The backslash is an ordinary character in a POSIX file name, so the log is a file called
    // "Vendrilla\game.html" inside Orvent, not game.html inside a folder Vendrilla.
    std::string logPath() const { return appData + "/Quendrel/Orvent/Vendrilla\\game.html"; }
    // Reads the file afresh on each call, so a test can compare the log at different moments of
    // one run.
    std::string log() const { return testing_support::ReadFile(logPath()); }
    // What the copy wrote to standard error.
    std::string errors() const { return testing_support::ReadFile(errorPath); }

    // A copy gets its own per-user folder unless one is given (copies may share it, as a user's do).
    void start(const std::string& name, const std::string& lockFolder, std::vector<std::string> env,
               std::vector<std::string> args = {}, const std::string& sharedAppData = "")
    {
        // An empty sharedAppData stands for "not given".
        appData = sharedAppData.empty() ? testing_support::MakeTempFolder(name) : sharedAppData;
        // Standard error gets a folder separate from appData, so copies that share their per-user
        // folder still keep their output apart.
        errorPath = testing_support::MakeTempFolder(name + "_stderr") + "/stderr.txt";
        app_test::SeedWindowedProfile(appData);
        // env is a by-value copy, so the caller's vector does not grow and can be reused for a
        // second copy. These two entries come last and are put into the environment in order, so
        // they replace inherited or earlier values of the same names.
        env.push_back("APPDATA=" + appData);
        env.push_back("XDG_RUNTIME_DIR=" + lockFolder);
        std::string program = std::string(std::getenv("VDR_GAME_DIR")) + "/vdr";
        // A failed fork leaves -1 in pid, which wait() reports as -1 without touching any process.
        pid = ::fork();
        if (pid == 0) {
            // Opened in the child, so the test's own standard error stays where it is. If the open
            // fails, the child goes on with the inherited one.
            int error = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (error >= 0)
                ::dup2(error, 2);
            // putenv keeps the pointer instead of copying the text. The strings belong to the
            // child's copy of env, which stays alive until execv has taken over the environment.
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            // These pointers lead into program and args, so neither may change or go out of scope
            // before execv.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::string& a : args)
                argv.push_back(&a[0]);
            // execv finds the end of the arguments by this null. It returns only on failure; then
            // _exit leaves with 127 without running the exit handlers and buffer flushes inherited
            // from the test process.
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }

    // The exit code, or -1 when it did not end in time (it is then killed).
    int wait(int seconds)
    {
        // Without a child (never started, or already reaped) waitpid(-1) would take any child and
        // kill(-1) would signal every process.
        if (pid <= 0)
            return -1;
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (Clock::now() < deadline) {
            // With WNOHANG the call answers 0 while the child runs, so the loop keeps control and
            // can give up at the deadline.
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                // Cleared as soon as the child is reaped: the system may give the number to
                // another process, which the destructor would otherwise kill.
                pid = -1;
                // An end by signal becomes 128 plus its number, as in a shell: SIGSEGV (11) gives
                // 139, SIGTERM (15) gives 143. It can thus be told from a normal exit with 0 and
                // from the -1 of a timeout.
                int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                if (code != 0)
                    std::fprintf(stderr, "%s", errors().c_str()); // a sanitizer's report, say
                return code;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // The blocking waitpid above has reaped the killed child. Its status is dropped, so even a
        // copy that ended by itself in the last moment counts as late.
        pid = -1;
        return -1;
    }

    // Polls the whole log until the text turns up. It does not check whether the copy is still
    // alive, so one that ended early without writing the text costs the full time.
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

    // Catches the copies left running when an ASSERT returns early from a test. After a finished
    // wait() pid is -1 and nothing happens here.
    ~Game()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Copies given the same folder compete for one lock; copies with different folders do not see each
// other. The mode is 0700 because the XDG specification wants the runtime folder open to its owner
// only.
std::string LockFolder(const std::string& name)
{
    std::string folder = testing_support::MakeTempFolder(name);
    ::chmod(folder.c_str(), 0700);
    return folder;
}

// The log's end, written when the program closes it.
const char kFooter[] = "\t</ul>\n</body>\n</html>\n";

bool EndsWithFooter(const std::string& log)
{
    // sizeof counts the terminating zero, so 24 becomes 23 characters. The size test must come
    // first: with a shorter log, size() - n would wrap around and compare would throw.
    size_t n = sizeof(kFooter) - 1;
    return log.size() >= n && log.compare(log.size() - n, n, kFooter) == 0;
}

// The sizes expected in the tests follow from these values: 1366x768 is the largest mode below the
// 1920x1080 desktop. Each test copies the list before adding entries of its own.
const std::vector<std::string> kDisplay = {"VDR_DISPLAY_MODES=1024x768,1280x720,1366x768,1920x1080",
                                           "VDR_DESKTOP_SIZE=1920x1080"};

TEST(StartupTest, RunsAndExitsWithZeroWhenItsWindowIsClosed)
{
    Game game;
    std::vector<std::string> env = kDisplay;
    // Short enough that the game closes while the logos still show, which the check for a missing
    // OnLogosFinished() line below depends on.
    env.push_back("VDR_CLOSE_AFTER_MS=2500");
    game.start("startup_close", LockFolder("startup_close_lock"), env, {"--no-log", "--opengl", "--level", "2"});
    // A hang gives -1 and a crash 128 or more, so 0 stands for an orderly end within the minute.
    // The log is read only afterwards, when it is complete.
    ASSERT_EQ(game.wait(60), 0);
    std::string log = game.log();
    for (const char* line : {"EnumDisplayDevices select: ", "EnumDisplaySettings resolution: 1366x768\n",
                             "updateWindowSize resolution native 1920x1080 and current 1280x720\n",
                             "DeviceManager window: 1366x768 and native: 1920x1080\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The global menu manager loaded the game's skin at the application's start: its fonts' glyph atlases.
    EXPECT_NE(log.find("Font textures size: 1024x"), std::string::npos) << log;
    // The silent OpenAL backend of the tests is a working device.
    EXPECT_EQ(log.find("Sound manager initialization failed"), std::string::npos);
    // The logos show first.
    EXPECT_EQ(log.find("UserMenuManager::OnLogosFinished()"), std::string::npos) << log;
    // This is the line a copy writes when it gives way to a running one, so it must be missing
    // from a normal run.
    EXPECT_EQ(log.find("Execution finished."), std::string::npos);
    EXPECT_EQ(log.find("class=\"error\""), std::string::npos) << log;
    // Closing the window is a normal end: the log is closed, footer and all.
    EXPECT_TRUE(EndsWithFooter(log)) << log;
}

TEST(StartupTest, TheLogosAndTheLoadingWindowLeadToTheMenus)
{
    Game game;
    std::vector<std::string> env = kDisplay;
    // Long enough for the logos, both fades and the preloads on a loaded machine.
    env.push_back("VDR_CLOSE_AFTER_MS=45000");
    game.start("startup_menus", LockFolder("startup_menus_lock"), env, {});
    // Leaves well over a minute beyond the 45 seconds after which the game is told to close, for a
    // slow start and end.
    ASSERT_EQ(game.wait(150), 0);
    std::string log = game.log();
    size_t logos = log.find("UserMenuManager::OnLogosFinished() Loading window");
    size_t loaded = log.find("UserMenuManager::LoadMenuResources() Menu resources loaded");
    ASSERT_NE(logos, std::string::npos) << log;
    ASSERT_NE(loaded, std::string::npos) << log;
    EXPECT_LT(logos, loaded);
    // The main menu, or while the store has none, the profile's level in its place.
    size_t menu = std::min(log.find("UserMenuManager::OnFrame() Main menu"),
                           log.find("UserMenuManager::StartLevel() Level scene at location"));
    // npos is the largest size_t, so the minimum above picks whichever line is present: npos and
    // 5000 give 5000. It is npos only when both lines are missing.
    ASSERT_NE(menu, std::string::npos) << log;
    EXPECT_LT(loaded, menu);
    EXPECT_TRUE(EndsWithFooter(log));
}

TEST(StartupTest, WithoutASoundDeviceTheGameGoesOnMuted)
{
    Game game;
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=1500");
    // OpenAL Soft takes its list of backends from this variable; an unknown name leaves it none to
    // open.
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
    // 1024x600 is not among the modes of kDisplay, so this size can only come from the option;
    // without it the window would be 1366x768.
    game.start("startup_resolution", LockFolder("startup_resolution_lock"), env, {"--resolution", "1024x600"});
    ASSERT_EQ(game.wait(60), 0);
    EXPECT_NE(game.log().find("DeviceManager window: 1024x600 and native: 1920x1080\n"), std::string::npos);
}

TEST(StartupTest, ASecondCopyEndsAtOnceWithoutAWindow)
{
    // The copies share only the lock folder and have separate per-user folders, so the guard has
    // to work through the lock alone.
    std::string lock = LockFolder("second_copy_lock");
    Game first;
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=60000");
    first.start("second_copy_first", lock, env);
    // The second copy may start only once the first is known to be up; otherwise the two would
    // race for the lock and either could win.
    ASSERT_TRUE(first.waitForLog("DeviceManager window: ", 60)) << first.log();

    Game second;
    auto started = Clock::now();
    // No closing time is given here: a second copy that opened a window would run on until wait()
    // killed it and returned -1.
    second.start("second_copy_second", lock, kDisplay);
    EXPECT_EQ(second.wait(30), 0);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
    // The second copy's log never becomes a file: its lines go to standard error.
    EXPECT_FALSE(std::ifstream(second.logPath()).good());
    std::string errors = second.errors();
    EXPECT_NE(errors.find("[WARNING] Execution finished.\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("DeviceManager window: "), std::string::npos) << "the second copy makes no window";

    // The first copy still runs, and a termination request closes its window like the close box.
    ASSERT_GT(first.pid, 0) << "the first copy ended before it was asked to"; // kill(-1) signals everything
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(first.wait(30), 0);
    EXPECT_TRUE(EndsWithFooter(first.log()));
}

TEST(StartupTest, ASecondCopyOfTheSameUserLeavesTheRunningCopysLogWhole)
{
    std::string lock = LockFolder("shared_log_lock");
    std::string appData = testing_support::MakeTempFolder("shared_log_appdata");
    Game first;
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=60000");
    // Both copies get the same per-user folder and so the same log path, the case in which a
    // second copy could overwrite the first one's log.
    first.start("shared_log_first", lock, env, {}, appData);
    ASSERT_TRUE(first.waitForLog("DeviceManager window: ", 60)) << first.log();
    std::string before = first.log();

    Game second;
    second.start("shared_log_second", lock, kDisplay, {}, appData);
    EXPECT_EQ(second.wait(30), 0);
    EXPECT_NE(second.errors().find("Execution finished.\n"), std::string::npos) << second.errors();

    std::string during = first.log();
    // The running copy may add entries in the meantime, so only the part written before is
    // compared. A shorter log would mean that the file had been truncated.
    ASSERT_GE(during.size(), before.size());
    EXPECT_EQ(during.substr(0, before.size()), before) << "the running copy's entries are kept";

    ASSERT_GT(first.pid, 0) << "the first copy ended before it was asked to"; // kill(-1) signals everything
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(first.wait(30), 0);
    // Read again after the first copy has ended, so that its last entries and the footer are
    // covered too.
    std::string after = first.log();
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.find("Execution finished."), std::string::npos) << "nothing of the second copy";
    EXPECT_TRUE(EndsWithFooter(after)) << after;
}

TEST(StartupTest, ALockPathTakenByAFolderMovesTheGuardToThePerUserFolder)
{
    std::string lock = LockFolder("lock_is_folder");
    // A folder with the lock file's name makes opening that path for writing fail with "Is a
    // directory", whatever rights the user has.
    ASSERT_EQ(::mkdir((lock + "/vdr-VDR.lock").c_str(), 0700), 0);
    std::string appData = testing_support::MakeTempFolder("lock_is_folder_appdata");
    Game first;
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=60000");
    first.start("lock_is_folder_first", lock, env, {}, appData);
    ASSERT_TRUE(first.waitForLog("DeviceManager window: ", 60)) << first.log();
    std::string log = first.log();
    EXPECT_NE(log.find("GameMain() single-instance lock not at " + lock + "/vdr-VDR.lock: Is a directory\n"),
              std::string::npos)
        << log;
    // This message belongs to the case where the per-user folder fails as well; here that second
    // place is free.
    EXPECT_EQ(log.find("running as the only copy"), std::string::npos);

    // The guard still works: a second copy finds the lock in the per-user folder and ends.
    Game second;
    // The closing time is still the last entry, because start() added its own to a copy. At 20
    // seconds it lies beyond the 15 that wait() allows, so a copy that missed the guard could not
    // pass by closing on its own.
    env.back() = "VDR_CLOSE_AFTER_MS=20000";
    second.start("lock_is_folder_second", lock, env, {}, appData);
    EXPECT_EQ(second.wait(15), 0);
    EXPECT_NE(second.errors().find("Execution finished.\n"), std::string::npos) << second.errors();

    ASSERT_GT(first.pid, 0) << "the first copy ended before it was asked to"; // kill(-1) signals everything
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(first.wait(30), 0);
}

TEST(StartupTest, WithNoPlaceForTheLockTheCopyRunsAloneAndSaysSo)
{
    std::string lock = LockFolder("no_lock");
    std::string appData = testing_support::MakeTempFolder("no_lock_appdata");
    // Both places for the lock are blocked, first the runtime folder and then the per-user one, in
    // the order in which the game tries them.
    ASSERT_EQ(::mkdir((lock + "/vdr-VDR.lock").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((appData + "/vdr-VDR.lock").c_str(), 0700), 0);
    Game game;
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=1500");
    game.start("no_lock_game", lock, env, {}, appData);
    ASSERT_EQ(game.wait(60), 0);
    std::string log = game.log();
    // The last element is wrapped in std::string because the loop's list needs one common type and
    // the other two are already strings.
    for (const std::string& line :
         {"GameMain() single-instance lock not at " + lock + "/vdr-VDR.lock: Is a directory\n",
          "GameMain() single-instance lock not at " + appData + "/vdr-VDR.lock: Is a directory\n",
          std::string("<li class=\"error\">GameMain() no single-instance lock can be made: running as the only copy\n")})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_NE(log.find("DeviceManager window: "), std::string::npos) << "it runs";
}

TEST(StartupTest, TheLeakCheckRunsWhenTheWindowIsClosed)
{
#if defined(VDR_LEAK_LIBRARY)
    // A library loaded into the program leaks one block: the check at the end must find it.
    const char* preload = std::getenv("LD_PRELOAD");
    std::vector<std::string> env = kDisplay;
    env.push_back("VDR_CLOSE_AFTER_MS=1500");
    // Setting LD_PRELOAD replaces the inherited value, so whatever was preloaded before is
    // repeated in front, separated by a space.
    env.push_back(std::string("LD_PRELOAD=") + (preload ? std::string(preload) + " " : "") + VDR_LEAK_LIBRARY);
    Game game;
    game.start("leak_check", LockFolder("leak_check_lock"), env);
    // A timeout's -1 would pass here too, so the report's own text is checked below.
    EXPECT_NE(game.wait(60), 0);
    std::string errors = game.errors();
    EXPECT_NE(errors.find("LeakSanitizer: detected memory leaks"), std::string::npos) << errors;
    EXPECT_NE(errors.find("4096 byte(s) in 1 object(s)"), std::string::npos) << errors;
    EXPECT_TRUE(EndsWithFooter(game.log())) << "the log is closed before the check";
#else
    GTEST_SKIP() << "leak checks belong to sanitizer builds";
#endif
}

TEST(StartupTest, TheRunningCopyIsAskedToRaiseItsWindow)
{
    // This process plays the running copy: it holds the lock and has the game's window.
    std::string lock = LockFolder("raise_lock");
    ::setenv("XDG_RUNTIME_DIR", lock.c_str(), 1);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\VDR");
    ASSERT_NE(mutex, nullptr);
    // CreateMutexA was told not to take ownership, so this wait does it. The zero timeout makes it
    // fail at once if another process holds the lock, in which case the second copy would prove
    // nothing.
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
    // The counter runs for the whole process, so the test looks for an increase of one, not for a
    // total.
    int raisedBefore = platform::RaiseRequestsHandled();

    Game second;
    second.start("raise_second", lock, kDisplay);
    int code = -1;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    // Game::wait() would only sleep. This thread owns the window, and messages for it are handled
    // only while the thread fetches and dispatches them, so the loop does both between looks at
    // the child.
    while (Clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        int status = 0;
        if (::waitpid(second.pid, &status, WNOHANG) == second.pid) {
            // Reaped here and not by wait(), so pid has to be cleared by hand to keep the
            // destructor from signalling it.
            second.pid = -1;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The request may still be on its way when the second copy has ended, so messages are pumped
    // for up to 20 more rounds of 10 ms, about 200 ms, stopping once it is counted.
    for (int i = 0; i < 20 && platform::RaiseRequestsHandled() == raisedBefore; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(platform::RaiseRequestsHandled(), raisedBefore + 1);
    EXPECT_NE(second.errors().find("Execution finished.\n"), std::string::npos) << second.errors();
    // The window and the lock go back in the thread that took them, as Win32 requires, and the
    // mutex is released before its handle is closed.
    DestroyWindow(window);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

} // namespace
