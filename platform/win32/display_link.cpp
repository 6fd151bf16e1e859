// X11 errors and events that tell of a window destroyed from outside or a connection gone.
#include "win32/display_link.h"
#include "win32/process.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace {

struct Watched {
    HWND window;
    XID id;
    bool lost;
    bool reported;
};

std::mutex g_lock;
std::vector<Watched>& WatchedWindows()
{
    static auto* windows = new std::vector<Watched>; // X errors may come late in the process's end
    return *windows;
}

std::atomic<platform::DisplayLostHandler> g_lostHandler { nullptr };
XErrorHandler g_previousErrorHandler = nullptr;
std::atomic<bool> g_connectionLost { false };
std::atomic<int> g_glxFirstError { -1 }; // the GLX extension's first error code, once known

// GLX's own errors that name a drawable (offsets from its first error code, as its protocol numbers them).
constexpr int kGlxBadDrawable = 2;
constexpr int kGlxBadCurrentWindow = 5;
constexpr int kGlxBadCurrentDrawable = 11;
constexpr int kGlxBadWindow = 12;

// True when id is one of our windows (live or gone); it is then marked lost when lose is set.
bool KnownWindow(XID id, bool lose)
{
    std::lock_guard<std::mutex> guard(g_lock);
    for (Watched& w : WatchedWindows()) {
        if (w.id != id)
            continue;
        if (lose)
            w.lost = true;
        return true;
    }
    return false;
}

bool LostWindow(XID id)
{
    std::lock_guard<std::mutex> guard(g_lock);
    for (const Watched& w : WatchedWindows())
        if (w.id == id && w.lost)
            return true;
    return false;
}

bool AnyWindowLost()
{
    std::lock_guard<std::mutex> guard(g_lock);
    for (const Watched& w : WatchedWindows())
        if (w.lost)
            return true;
    return false;
}

// An error that says its drawable does not exist: the core BadWindow and BadDrawable, and GLX's
// errors for a drawable (a swap into a window the server already destroyed fails with GLXBadDrawable).
bool MissingDrawable(int code)
{
    if (code == BadWindow || code == BadDrawable)
        return true;
    int glx = g_glxFirstError.load();
    if (glx <= 0 || code < glx)
        return false;
    int own = code - glx;
    return own == kGlxBadDrawable || own == kGlxBadCurrentWindow || own == kGlxBadCurrentDrawable ||
           own == kGlxBadWindow;
}

// Requests still in flight when another client destroyed our window fail with a missing drawable
// (the presentation's XShmPutImage or GLX swap among them), often before its DestroyNotify has been
// read; Xlib's default handler would end the process. Such a window is taken as destroyed instead.
// SDL's requests that follow one failed on a lost window use what the failed reply left (a parent
// window from a failed XQueryTree), so they fail on ids of no window of ours. Every other error
// goes on as before.
int OnXError(Display* display, XErrorEvent* error)
{
    bool badWindow = MissingDrawable(error->error_code);
    if (badWindow && (KnownWindow(error->resourceid, true) || AnyWindowLost()))
        return 0;
    if (error->error_code >= 128 && LostWindow(error->resourceid))
        return 0; // an extension's request (GLX) on a window already known gone
    return g_previousErrorHandler ? g_previousErrorHandler(display, error) : 0;
}

void WriteAll(const char* text)
{
    size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// Xlib cannot go on once its connection broke; the program ends here, with a record of why.
int OnIoError(Display*)
{
    if (g_connectionLost.exchange(true))
        ExitProcess(1); // the handler's own X use broke again
    const char* what = "the connection to the X display was lost";
    if (platform::DisplayLostHandler handler = g_lostHandler.load())
        handler(what);
    WriteAll("The connection to the X display was lost; the game ends.\n");
    ExitProcess(1);
}

} // namespace

namespace platform {

void SetDisplayLostHandler(DisplayLostHandler handler) { g_lostHandler = handler; }

} // namespace platform

namespace platform_ui {

void WatchDisplayConnection()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    g_previousErrorHandler = XSetErrorHandler(&OnXError);
    XSetIOErrorHandler(&OnIoError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); // DestroyNotify reaches the pump as a system event
}

void WatchWindow(HWND window, SDL_Window* native)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!native || !SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    if (g_glxFirstError.load() < 0) { // asked here, since the error handler may send no request
        int opcode = 0, firstEvent = 0, firstError = 0;
        bool glx = XQueryExtension(info.info.x11.display, "GLX", &opcode, &firstEvent, &firstError);
        g_glxFirstError = glx ? firstError : 0;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    WatchedWindows().push_back(Watched { window, info.info.x11.window, false, false });
}

void ForgetWindow(HWND window)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto& windows = WatchedWindows();
    for (auto it = windows.begin(); it != windows.end();)
        it = it->window == window && !it->lost ? windows.erase(it) : it + 1;
}

void NoteSystemEvent(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify)
        KnownWindow(x.xdestroywindow.window, true);
}

std::vector<HWND> TakeLostWindows()
{
    std::vector<HWND> out;
    std::lock_guard<std::mutex> guard(g_lock);
    for (Watched& w : WatchedWindows()) {
        if (w.lost && !w.reported) {
            w.reported = true;
            out.push_back(w.window);
        }
    }
    return out;
}

} // namespace platform_ui
