// Mutexes and the single-instance guard: flock lock files and a per-user socket to the running copy.
#include "win32/instance.h"
#include "win32/files.h"
#include "win32/system.h"
#include "win32/ui_internal.h"
#include "win32/window.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform_ui;

namespace {

// Provides mutexes that also work between processes, and lets a second copy of the program find
// and raise a window of the first. CreateMutexA opens a lock file in a private folder; Acquire
// takes the file lock and then starts a thread serving a socket beside it. A copy without the lock
// asks that socket through FindRemoteWindow and RaiseRemoteWindow. The serving thread only queues
// a raise, and ServiceRaiseRequests carries it out later. Release runs backwards: the server
// stops, the pid is cleared, then the file lock goes.
constexpr size_t kMaxNameLength = 64;
constexpr uint16_t kNone = 0xFFFF; // a null class or title in a request
// The longest class or title, in bytes. It has to stay below kNone, or a real length could be read
// as null.
constexpr size_t kMaxText = 1024;
constexpr int kPeerTimeoutMs = 2000;
const char kMagic[4] = { 'V', 'D', 'R', 'W' };
constexpr uint8_t kVersion = 1;
constexpr uint8_t kFind = 1;
constexpr uint8_t kRaise = 2;

// listenFd is -1 while no server runs. The thread polls wake[0]; StopServer writes to wake[1] to
// end it.
struct Server {
    int listenFd = -1;
    int wake[2] = { -1, -1 };
    std::thread thread;
    std::string path;
};

// One per name in this process, shared by its handles. owned, owner and recursion keep this
// process's threads apart, as they share one descriptor and flock would not separate them; the
// file lock keeps other processes out. lock guards this state. An unnamed mutex has fd -1 and
// skips the file part.
struct MutexObject {
    ~MutexObject();
    std::string stem; // empty for an unnamed mutex
    std::mutex lock;
    std::condition_variable released;
    bool owned = false;
    std::thread::id owner;
    int recursion = 0;
    int fd = -1;
    bool fileLocked = false;
    std::string lockPath;
    std::string socketPath;
    Server server;
};

// Each CreateMutex call gets a handle of its own; the mutex lives until the last reference to it
// goes.
struct MutexHandle : Object {
    explicit MutexHandle(std::shared_ptr<MutexObject> m)
        : Object(Kind::Mutex)
        , mutex(std::move(m))
    {
    }
    std::shared_ptr<MutexObject> mutex;
};

// Guards Named(). Where a mutex's own lock is needed too, this one is taken first.
std::mutex g_namedLock;
// Weak pointers, so the map does not keep a closed mutex alive: a dead entry answers null and is
// replaced at the next creation. The map is never freed, so it still exists while static objects
// are destroyed.
std::map<std::string, std::weak_ptr<MutexObject>>& Named()
{
    static auto* named = new std::map<std::string, std::weak_ptr<MutexObject>>;
    return *named;
}

// Under g_reportLock, which is taken last (never while waiting for another lock).
std::mutex g_reportLock;
platform::InstanceLockReport& LastReport()
{
    static auto* report = new platform::InstanceLockReport;
    return *report;
}

// The any flags tell "not asked for" from an empty text, which has to match as such.
struct RaiseRequest {
    bool anyClass;
    std::string cls;
    bool anyTitle;
    std::string title;
};
// Guards g_raises, which the serving thread fills and ServiceRaiseRequests empties.
std::mutex g_raiseLock;
std::deque<RaiseRequest> g_raises;
std::atomic<int> g_raised { 0 };

// The folder must belong to this user and be writable by nobody else, as other accounts could
// otherwise create or remove the lock and socket files. Mode 0755 passes, 0775 does not.
bool PrivateFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

// A stream may deliver a message in pieces, so this loops until size bytes are in. A closed peer,
// an error or a timeout gives false. A size of 0 succeeds without receiving, which empty texts
// rely on.
bool ReadExact(int fd, void* data, size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteExact(int fd, const void* data, size_t size)
{
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL makes a vanished peer an error result; otherwise SIGPIPE could end the
        // process.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// 2000 ms becomes 2 s and 0 microseconds. The limit holds for each single send or receive, not for
// a whole exchange.
void SetTimeouts(int fd)
{
    timeval tv { kPeerTimeoutMs / 1000, (kPeerTimeoutMs % 1000) * 1000 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// Only processes of this user may talk to each other.
bool PeerIsSameUser(int fd)
{
    ucred cred {};
    socklen_t length = sizeof(cred);
    // The kernel fills in these credentials, so they do not depend on anything the peer sends.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof(cred)
        && cred.uid == ::geteuid();
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The terminating zero needs room too, so a path as long as the field is already too long.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false; // a path too long for a socket address is refused, never cut
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The layout is magic, version, op, the two lengths with the low byte first, then both texts
// without terminators. The class "Main" with a null title has the lengths 4 and 0xFFFF and makes
// 14 bytes. The lengths are cut to 16 bits here, so the caller must check them against kMaxText,
// as Ask does.
std::string EncodeRequest(uint8_t op, const char* cls, const std::string* title)
{
    std::string out(kMagic, 4);
    out.push_back(static_cast<char>(kVersion));
    out.push_back(static_cast<char>(op));
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    std::string c = cls ? cls : "";
    put16(cls ? static_cast<uint16_t>(c.size()) : kNone);
    put16(title ? static_cast<uint16_t>(title->size()) : kNone);
    out += c;
    if (title)
        out += *title;
    return out;
}

// Runs on the serving thread; Serve closes the descriptor afterwards. Every early return sends no
// reply, which the asking side takes as "not found".
void HandleClient(int fd)
{
    SetTimeouts(fd);
    if (!PeerIsSameUser(fd))
        return;
    uint8_t head[10];
    if (!ReadExact(fd, head, sizeof(head)) || std::memcmp(head, kMagic, 4) != 0 || head[4] != kVersion)
        return;
    uint8_t op = head[5];
    uint16_t classLength = static_cast<uint16_t>(head[6] | (head[7] << 8));
    uint16_t titleLength = static_cast<uint16_t>(head[8] | (head[9] << 8));
    // Checked before the strings are made, so a request cannot make this side allocate more than
    // kMaxText bytes for either text.
    if ((op != kFind && op != kRaise) || (classLength != kNone && classLength > kMaxText)
        || (titleLength != kNone && titleLength > kMaxText))
        return;
    std::string cls(classLength == kNone ? 0 : classLength, '\0');
    std::string title(titleLength == kNone ? 0 : titleLength, '\0');
    if (!ReadExact(fd, &cls[0], cls.size()) || !ReadExact(fd, &title[0], title.size()))
        return;
    // The class is matched as a C string, which a zero inside would cut short. The title is passed
    // on with its length.
    if (cls.find('\0') != std::string::npos)
        return;
    const char* clsPtr = classLength == kNone ? nullptr : cls.c_str();
    const std::string* titlePtr = titleLength == kNone ? nullptr : &title;
    bool found = false;
    for (auto& win : TopLevelWindows())
        if (MatchesWindow(*win, clsPtr, titlePtr)) {
            found = true;
            break;
        }
    if (found && op == kRaise) {
        {
            std::lock_guard<std::mutex> guard(g_raiseLock);
            // The search terms are queued rather than the window, which may be gone when the pump
            // gets to it.
            g_raises.push_back(RaiseRequest { classLength == kNone, cls, titleLength == kNone, title });
        }
        WakePump(); // the window is raised by the pump on the UI thread
    }
    // For a raise, 1 means a window matched and the request is queued, not that the window is in
    // front already.
    uint8_t reply[5] = { 'V', 'D', 'R', 'W', static_cast<uint8_t>(found ? 1 : 0) };
    WriteExact(fd, reply, sizeof(reply));
}

// Waits without a timeout, so an idle server uses no processor time. It ends when the wake pipe
// has something to report or poll fails.
void Serve(int listenFd, int wakeFd)
{
    for (;;) {
        pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the listener, so waiting clients cannot delay a stop.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                ::usleep(10000); // out of descriptors: do not spin
                continue;
            }
            // Clients are served one after another on this thread; the next waits until this one
            // is answered or times out.
            HandleClient(client);
            ::close(client);
        }
    }
}

// Call only while holding the file lock: that is what makes a socket file found here stale. If any
// step fails, the mutex still works, but other copies cannot reach this one's windows.
void StartServer(MutexObject& m)
{
    sockaddr_un address;
    if (!MakeAddress(m.socketPath, address))
        return;
    struct stat st;
    if (::lstat(m.socketPath.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return; // something else has the name: leave it alone
        ::unlink(m.socketPath.c_str()); // stale: its copy is gone, as this one holds the lock
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // bind creates the socket file and nobody can connect before listen, so the mode is narrowed
    // to this user in between.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::chmod(m.socketPath.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(m.socketPath.c_str());
        return;
    }
    if (::pipe2(m.server.wake, O_CLOEXEC) != 0) {
        ::close(fd);
        ::unlink(m.socketPath.c_str());
        return;
    }
    // Set only after all the steps that can fail, so a listenFd of 0 or more tells StopServer that
    // there is a complete server to take down.
    m.server.listenFd = fd;
    m.server.path = m.socketPath;
    m.server.thread = std::thread(Serve, fd, m.server.wake[0]);
}

// Wakes the thread and joins it before closing the descriptors, since it polls them until it ends.
// A client being served is finished first. Without a server this does nothing.
void StopServer(MutexObject& m)
{
    if (m.server.listenFd < 0)
        return;
    char byte = 1;
    while (::write(m.server.wake[1], &byte, 1) < 0 && errno == EINTR) { }
    if (m.server.thread.joinable())
        m.server.thread.join();
    ::unlink(m.server.path.c_str()); // before the lock goes, so no other copy's socket is removed
    ::close(m.server.listenFd);
    ::close(m.server.wake[0]);
    ::close(m.server.wake[1]);
    // Must come after the join, as assigning over a running std::thread ends the program. It also
    // resets listenFd, so a second stop does nothing.
    m.server = Server {};
}

// The order matters: the socket goes and the pid is cleared while the lock still keeps other
// copies out. After the unlock both may already belong to the next owner.
void ReleaseFileLock(MutexObject& m)
{
    if (!m.fileLocked)
        return;
    StopServer(m);
    if (::ftruncate(m.fd, 0) != 0) {
        // the pid stays; the next owner then sees an abandoned mutex, which it accepts too
    }
    ::flock(m.fd, LOCK_UN);
    m.fileLocked = false;
}

// Gives up a file lock that is still held when the last reference goes, so that another copy can
// take it.
MutexObject::~MutexObject()
{
    ReleaseFileLock(*this);
    if (fd >= 0)
        ::close(fd);
}

// The returned pointer keeps the mutex alive during a wait, even if another thread closes the
// handle meanwhile.
std::shared_ptr<MutexObject> MutexOf(HANDLE handle)
{
    auto h = Find<MutexHandle>(handle, Kind::Mutex);
    return h ? h->mutex : nullptr;
}

// Takes the mutex in two stages: first from the other threads of this process, then from other
// processes through the file lock. Ownership is recorded only after both, so a timeout or failure
// leaves the mutex unowned.
DWORD Acquire(MutexObject& m, DWORD timeout)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once at the start, so both stages share one time limit. With INFINITE the value is not
    // used.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout == INFINITE ? 0 : timeout);
    std::unique_lock<std::mutex> guard(m.lock);
    std::thread::id me = std::this_thread::get_id();
    // The owner may take it again without waiting; each extra take needs its own ReleaseMutex.
    if (m.owned && m.owner == me) {
        ++m.recursion;
        return WAIT_OBJECT_0;
    }
    // Waiting lets go of m.lock, so the owner can get in to release. The state is tested again
    // after each wake, since wakes can be spurious and another thread may have been quicker.
    while (m.owned) {
        if (timeout == INFINITE)
            m.released.wait(guard);
        else if (m.released.wait_until(guard, deadline) == std::cv_status::timeout && m.owned)
            return WAIT_TIMEOUT;
    }
    bool abandoned = false;
    if (m.fd >= 0 && !m.fileLocked) {
        for (;;) {
            // flock has no time limit of its own, so it is tried without blocking and repeated
            // after a short sleep.
            if (::flock(m.fd, LOCK_EX | LOCK_NB) == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                std::string reason = m.lockPath + ": " + std::strerror(errno);
                std::lock_guard<std::mutex> reportGuard(g_reportLock);
                LastReport().refused.push_back(reason);
                return WAIT_FAILED;
            }
            auto now = Clock::now();
            // Tested after the attempt, so a timeout of 0 still tries the lock once.
            if (timeout != INFINITE && now >= deadline)
                return WAIT_TIMEOUT;
            auto step = std::chrono::milliseconds(5);
            // The sleep is cut to the time left, rounded down, plus 1 ms: with 2.4 ms left it is 3
            // ms. Without the extra one, the last fraction would be spent in sleeps of zero
            // length.
            if (timeout != INFINITE)
                step = std::min(step,
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
                        + std::chrono::milliseconds(1));
            std::this_thread::sleep_for(step);
        }
        m.fileLocked = true;
        // A pid left in the file means its owner ended without releasing: the abandoned case.
        char left[32];
        // Has to be read before this process writes its own pid over it.
        abandoned = ::pread(m.fd, left, sizeof(left), 0) > 0;
        std::string pid = std::to_string(::getpid()) + "\n";
        // Emptied before writing, so a longer pid from before leaves no digits behind.
        if (::ftruncate(m.fd, 0) != 0 || ::pwrite(m.fd, pid.data(), pid.size(), 0) < 0) {
            // the lock itself holds; only the abandoned hint is lost
        }
        // Only the holder of the file lock serves the socket, so at most one copy answers under
        // this name.
        StartServer(m);
    }
    m.owned = true;
    m.owner = me;
    m.recursion = 1;
    // An abandoned mutex is owned by the caller just the same; the code only reports how the last
    // owner ended.
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

// A named mutex whose file lock is not held here may be held by another copy. Nobody has to be
// listening at these paths: Ask then simply fails. The paths are copied so that the asking is done
// without any lock.
std::vector<std::string> OtherCopiesSockets()
{
    std::vector<std::string> out;
    std::lock_guard<std::mutex> guard(g_namedLock);
    for (auto& entry : Named()) {
        // Declared before mutexGuard, so the guard unlocks first even if this turns out to be the
        // last reference and destroys the mutex.
        auto m = entry.second.lock();
        if (!m)
            continue;
        std::lock_guard<std::mutex> mutexGuard(m->lock);
        if (!m->fileLocked)
            out.push_back(m->socketPath);
    }
    return out;
}

// Sends one request to the copy behind a socket; answers its reply (true: found or queued).
bool Ask(const std::string& path, uint8_t op, const char* cls, const std::string* title)
{
    sockaddr_un address;
    // Longer texts would be refused by the other side, so no connection is made for them.
    if ((cls && std::strlen(cls) > kMaxText) || (title && title->size() > kMaxText) || !MakeAddress(path, address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    SetTimeouts(fd);
    // The peer's user is checked before anything is sent to it.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && PeerIsSameUser(fd);
    if (ok) {
        std::string request = EncodeRequest(op, cls, title);
        uint8_t reply[5];
        ok = WriteExact(fd, request.data(), request.size()) && ReadExact(fd, reply, sizeof(reply))
            && std::memcmp(reply, kMagic, 4) == 0 && reply[4] == 1;
    }
    ::close(fd);
    return ok;
}

} // namespace

namespace platform_ui {

// Answers a local handle that stands for a window in another copy, or null if no copy has a match.
// The other copy is asked even when a handle exists already, so the answer is current.
HWND FindRemoteWindow(const char* className, const std::string* titleUtf8)
{
    for (const std::string& path : OtherCopiesSockets()) {
        if (!Ask(path, kFind, className, titleUtf8))
            continue;
        // One handle per remote window asked for, so repeated searches do not pile up objects.
        for (auto& entry : HandlesOf(Kind::Window)) {
            auto win = std::static_pointer_cast<WindowObject>(entry.second);
            // A handle is reused only for the same socket and the same search, with null kept
            // apart from an empty text.
            if (win->type == WindowObject::Type::Remote && win->remoteSocket == path
                && win->remoteAnyClass == !className && win->remoteClass == (className ? className : "")
                && win->remoteAnyTitle == !titleUtf8 && win->remoteTitle == (titleUtf8 ? *titleUtf8 : ""))
                return win->handle;
        }
        auto win = std::make_shared<WindowObject>();
        // The object holds the search and not the identity of the window; RaiseRemoteWindow sends
        // the same search again.
        win->type = WindowObject::Type::Remote;
        win->remoteSocket = path;
        win->remoteAnyClass = !className;
        win->remoteClass = className ? className : "";
        win->remoteAnyTitle = !titleUtf8;
        win->remoteTitle = titleUtf8 ? *titleUtf8 : "";
        win->handle = static_cast<HWND>(AddHandle(win));
        return win->handle;
    }
    return nullptr;
}

// True means the other copy found a match and queued the raise, not that it has been done.
bool RaiseRemoteWindow(const WindowObject& window)
{
    return Ask(window.remoteSocket, kRaise, window.remoteAnyClass ? nullptr : window.remoteClass.c_str(),
        window.remoteAnyTitle ? nullptr : &window.remoteTitle);
}

void ServiceRaiseRequests()
{
    // Asked on every message peek: with nothing asked for, no queue is made (an empty deque holds a block).
    std::unique_lock<std::mutex> guard(g_raiseLock);
    if (g_raises.empty())
        return;
    std::deque<RaiseRequest> requests;
    // Takes the whole queue at once and unlocks before touching windows, so the serving thread can
    // go on queueing.
    requests.swap(g_raises);
    guard.unlock();
    for (const RaiseRequest& request : requests) {
        for (auto& win : TopLevelWindows()) {
            if (!MatchesWindow(*win, request.anyClass ? nullptr : request.cls.c_str(),
                    request.anyTitle ? nullptr : &request.title))
                continue;
            // A minimized window is restored before it is brought to the front.
            if (win->minimized)
                ShowWindow(win->handle, SW_RESTORE);
            SetForegroundWindow(win->handle);
            // Only the first match is raised, as HandleClient also stops at its first match.
            break;
        }
        // Counts requests, including those whose window was gone by now.
        ++g_raised;
    }
}

} // namespace platform_ui

// ERROR_ALREADY_EXISTS tells that this process already has the name open; the new handle then
// shares that mutex. An unnamed mutex touches no file. Null comes back for an unusable name or
// when no folder can hold the lock file.
HANDLE CreateMutexA(void*, BOOL initialOwner, LPCSTR name)
{
    std::shared_ptr<MutexObject> mutex;
    if (!name) {
        mutex = std::make_shared<MutexObject>();
        SetLastError(ERROR_SUCCESS);
    } else {
        std::string stem = platform::InstanceFileStem(name);
        if (stem.empty()) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        // Held from lookup to insertion, so two threads creating one name get the same object. Two
        // objects would open the file twice, and their flocks would shut each other out within the
        // process.
        std::lock_guard<std::mutex> guard(g_namedLock);
        mutex = Named()[stem].lock();
        if (mutex) {
            SetLastError(ERROR_ALREADY_EXISTS);
        } else {
            // The first place that can hold the lock file wins; every place passed over is reported.
            platform::InstanceLockReport report;
            std::vector<std::string> folders = platform::InstanceFolders(&report.refused);
            int fd = -1;
            std::string folder;
            for (const std::string& candidate : folders) {
                std::string lockPath = candidate + "/" + stem + ".lock";
                // O_NOFOLLOW refuses a symbolic link under this name. An existing file is opened
                // as it is, with any pid left in it, which Acquire needs to see.
                fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
                // Saved at once, because fstat may change errno before the reason is written.
                int error = errno;
                struct stat st;
                if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
                    folder = candidate;
                    report.lockPath = lockPath;
                    break;
                }
                report.refused.push_back(lockPath + ": "
                    + (fd < 0 ? std::string(std::strerror(error)) : std::string("not a file of this user")));
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
            }
            {
                std::lock_guard<std::mutex> reportGuard(g_reportLock);
                // Stored before the failure exit, so the reasons can be read when no handle was
                // made.
                LastReport() = report;
            }
            if (fd < 0) {
                // No usable folder at all gives "path not found"; folders in which no lock file
                // could be opened give "access denied".
                SetLastError(folders.empty() ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
                return nullptr;
            }
            mutex = std::make_shared<MutexObject>();
            mutex->stem = stem;
            mutex->fd = fd;
            mutex->lockPath = report.lockPath;
            // Kept beside the lock file, so copies that meet at one lock also find the same
            // socket.
            mutex->socketPath = folder + "/" + stem + ".sock";
            Named()[stem] = mutex;
            SetLastError(ERROR_SUCCESS);
        }
    }
    // Set again at the end, so the caller sees the outcome of the creation whatever the calls in
    // between leave behind.
    DWORD error = GetLastError();
    HANDLE handle = AddHandle(std::make_shared<MutexHandle>(mutex));
    // Tries without waiting. The handle is returned whether or not ownership was gained, so the
    // outcome is not visible here.
    if (initialOwner)
        Acquire(*mutex, 0);
    SetLastError(error);
    return handle;
}

HANDLE CreateMutexW(void* security, BOOL initialOwner, LPCWSTR name)
{
    std::string narrow = Utf16ToUtf8(name);
    // A null name must stay null, as it asks for an unnamed mutex, while an empty name is refused.
    return CreateMutexA(security, initialOwner, name ? narrow.c_str() : nullptr);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout)
{
    auto mutex = MutexOf(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return Acquire(*mutex, timeout);
}

// Only the owning thread may release, and only the last of its nested releases lets the mutex go.
BOOL ReleaseMutex(HANDLE handle)
{
    auto mutex = MutexOf(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(mutex->lock);
    if (!mutex->owned || mutex->owner != std::this_thread::get_id()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->recursion > 0)
        return TRUE;
    mutex->owned = false;
    // The file lock goes before a waiting thread is woken. That thread must take it again in
    // Acquire, and another process may get it first.
    ReleaseFileLock(*mutex);
    mutex->released.notify_one();
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    if (!MutexOf(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Drops this handle's reference only; other handles to the same name keep the mutex and its
    // ownership.
    RemoveHandle(handle);
    return TRUE;
}

namespace platform {

// The order is the preference: CreateMutexA takes the first folder that works, so copies with the
// same settings meet at the same file. refused may be null when the reasons are not wanted.
std::vector<std::string> InstanceFolders(std::vector<std::string>* refused)
{
    std::vector<std::string> folders;
    auto refuse = [&](const std::string& why) {
        if (refused)
            refused->push_back(why);
    };
    std::string runtime = GetEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty()) {
        // A relative path would depend on the current folder, and two copies could then miss each
        // other.
        if (runtime[0] == '/' && PrivateFolder(runtime))
            folders.push_back(runtime);
        else
            refuse("XDG_RUNTIME_DIR " + runtime + ": not a private folder of this user");
    }
    std::string base = AppDataFolder();
    if (base.empty()) {
        refuse("the per-user folder: none is set");
    } else if (base[0] != '/') {
        refuse(base + ": not an absolute folder");
    } else {
        // Created before the check, since PrivateFolder fails for a folder that does not exist.
        CreateFolders(base);
        if (PrivateFolder(base))
            folders.push_back(base);
        else
            refuse(base + ": not a private folder of this user");
    }
    return folders;
}

// Answers a copy made under the lock, so later mutexes do not change it in the caller's hands.
InstanceLockReport LastInstanceLockReport()
{
    std::lock_guard<std::mutex> guard(g_reportLock);
    return LastReport();
}

// Makes a file name from a mutex name: "Global\My App" becomes "vdr-My_App". One prefix is dropped
// in any letter case, so both prefixes lead to the same file. An empty result means the name
// cannot be used.
std::string InstanceFileStem(const char* mutexName)
{
    if (!mutexName)
        return std::string();
    std::string name = mutexName;
    for (const char* prefix : { "global\\", "local\\" }) {
        size_t n = std::strlen(prefix);
        if (name.size() >= n && Lower(name.substr(0, n)) == prefix) {
            name = name.substr(n);
            break;
        }
    }
    // Measured in bytes after the prefix is gone: 64 pass, 65 do not.
    if (name.empty() || name.size() > kMaxNameLength)
        return std::string();
    // Replacing slashes and dots keeps the file inside its folder. Names that differ only in
    // replaced characters share one lock.
    for (char& c : name) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!keep)
            c = '_';
    }
    return "vdr-" + name;
}

// The counter is atomic, so any thread may read it without a lock.
int RaiseRequestsHandled() { return g_raised.load(); }

} // namespace platform
