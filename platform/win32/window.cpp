// Window classes, windows over SDL windows, placement, activation and the foreground window.
#include "win32/window.h"
#include "win32/cursor.h"
#include "win32/display_link.h"
#include "win32/messages.h"
#include "win32/native_window.h"
#include "win32/timing.h"
#include "win32/ui_internal.h"

#include <cstring>
#include <map>

using namespace platform_ui;

namespace {

// Implements Win32 window classes and windows on top of SDL windows. Registration stores a shared
// class record under its lower-case name; creation looks that record up, makes a hidden SDL
// window, publishes a handle and runs the create messages before anything is shown. Later calls
// resolve the handle first, change the SDL window together with the record's own flags, and report
// the change by calling the window procedure directly. The foreground window is one atomic handle
// that Activate moves, while repainting is merely requested through the invalid and erase flags.
// One lock guards the class table and another the titles.
std::mutex g_classLock;
// The map is built on first use and kept for the life of the process, so code running during
// static destruction can still reach it. Hold g_classLock while using the reference.
std::map<std::string, std::shared_ptr<WindowClass>>& Classes()
{
    static auto* classes = new std::map<std::string, std::shared_ptr<WindowClass>>;
    return *classes;
}
// The next atom to hand out, guarded by g_classLock. The first class registered gets 0xC000, the
// second 0xC001.
ATOM g_nextAtom = 0xC000;

// Guards the title text of published windows: SetWindowTextW writes under it and WindowTitle
// copies under it.
std::mutex g_titleLock;
// The active window, or null when none is. Activate is the one place that stores it, so the
// messages that go with a change cannot be skipped.
std::atomic<HWND> g_foreground { nullptr };
std::atomic<HWND> g_desktop { nullptr };

// Finds a class by text or by atom. It takes g_classLock itself, which is not recursive, so do not
// call it with that lock held. The shared pointer keeps the class alive even if it is unregistered
// meanwhile.
std::shared_ptr<WindowClass> ClassByName(LPCSTR name)
{
    std::lock_guard<std::mutex> guard(g_classLock);
    // Null must be ruled out first, because IS_INTRESOURCE would take it for atom 0.
    if (!name)
        return nullptr;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (const auto& entry : Classes())
            if (entry.second->atom == atom)
                return entry.second;
        return nullptr;
    }
    auto it = Classes().find(Lower(name));
    return it == Classes().end() ? nullptr : it->second;
}

// Adds a class under its lower-case name, so "Main" and "MAIN" collide. A failure returns 0 with
// the last error set, and neither uses up an atom nor changes the table.
ATOM Register(std::shared_ptr<WindowClass> cls)
{
    if (!cls->proc || cls->name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> guard(g_classLock);
    cls->lowerName = Lower(cls->name);
    if (Classes().count(cls->lowerName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    cls->atom = g_nextAtom++;
    Classes()[cls->lowerName] = cls;
    return cls->atom;
}

// Turns a class argument into text. Null and an unknown atom both give an empty string, so a
// caller that must tell them apart checks the original pointer, as FindWindowA does.
std::string ClassNameText(LPCSTR name)
{
    if (!name)
        return std::string();
    if (IS_INTRESOURCE(name)) {
        auto cls = ClassByName(name);
        return cls ? cls->name : std::string();
    }
    return name;
}

std::string ClassNameText(LPCWSTR name)
{
    // An atom is a number in pointer form and must be passed on unread; converting it as text
    // would dereference a bogus address.
    if (name && IS_INTRESOURCE(name))
        return ClassNameText(reinterpret_cast<LPCSTR>(name));
    return Utf16ToUtf8(name);
}

// Resolves a handle of whatever type: normal, desktop or remote. A window stays findable while its
// destroy messages run and disappears from here once destroyed is set.
std::shared_ptr<WindowObject> AnyWindow(HWND window)
{
    auto win = Find<WindowObject>(window, Kind::Window);
    if (!win || win->destroyed.load())
        return nullptr;
    return win;
}

void ApplyStyle(WindowObject& win)
{
    // Fullscreen windows are left alone; the style bits stay recorded in win.style for a later
    // call.
    if (!win.sdl || (SDL_GetWindowFlags(win.sdl) & SDL_WINDOW_FULLSCREEN))
        return;
    SDL_SetWindowBordered(win.sdl, (win.style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(win.sdl, (win.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

// Shows a hidden window and does nothing for a visible one, so WM_SHOWWINDOW is sent once per
// change. The visible flag and WS_VISIBLE change together and before the message, so the procedure
// already sees the new state.
void ShowNow(WindowObject& win)
{
    if (win.visible)
        return;
    SDL_ShowWindow(win.sdl);
    win.visible = true;
    win.style |= WS_VISIBLE;
    win.shownAtMs = GetTickCount64();
    CallProc(win.handle, WM_SHOWWINDOW, TRUE, 0);
    // Set after the message, so a procedure that validates the window while handling WM_SHOWWINDOW
    // still gets its first paint.
    win.invalid = true;
    win.erase = true;
}

void HideNow(WindowObject& win)
{
    if (!win.visible)
        return;
    SDL_HideWindow(win.sdl);
    win.visible = false;
    win.style &= ~WS_VISIBLE;
    CallProc(win.handle, WM_SHOWWINDOW, FALSE, 0);
    // A hidden window must not stay in the foreground. Activate(nullptr) sends it the deactivation
    // messages, and no other window is chosen in its place.
    if (g_foreground.load() == win.handle)
        Activate(nullptr);
}

// Common body of both CreateWindowEx variants. The caller passes its create structure twice: as
// createStruct for the message parameter, and as narrow or wide so that it can be filled in here.
// Names arrive as UTF-8. Failure returns null with the last error set, except when the procedure
// destroys its own window.
HWND Create(DWORD exStyle, const std::string& className, const std::string& title, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param, const void* createStruct,
    CREATESTRUCTA* narrow, CREATESTRUCTW* wide)
{
    if (!EnsureVideo()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto cls = ClassByName(className.c_str());
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    ClaimUiThread();
    auto win = std::make_shared<WindowObject>();
    win->cls = cls;
    win->proc = cls->proc;
    // WS_VISIBLE is held back until ShowNow really shows the window, so the style never claims
    // more than the visible flag during WM_CREATE.
    win->style = style & ~WS_VISIBLE;
    win->exStyle = exStyle;
    win->instance = instance;
    // The menu argument doubles as the window's id, which GWLP_ID later reads and replaces.
    win->id = reinterpret_cast<LONG_PTR>(menu);
    win->title = Utf8ToUtf16(title.c_str());

    // A default x makes y default too: CW_USEDEFAULT with y 50 leaves both to SDL. With x 100 and
    // a default y, only y is left to SDL.
    int sx = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    int sy = x == CW_USEDEFAULT || y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    // A default width makes the height default as well, giving 640x480. Width 800 with a default
    // height gives 800x480, and sizes below 1 become 1.
    int w = width == CW_USEDEFAULT ? 640 : (width < 1 ? 1 : width);
    int h = width == CW_USEDEFAULT || height == CW_USEDEFAULT ? 480 : (height < 1 ? 1 : height);
    // Starts hidden so that the procedure handles the create, size and move messages before
    // anything appears on screen.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (!(style & WS_CAPTION))
        flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    if (exStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    win->sdl = SDL_CreateWindow(title.c_str(), sx, sy, w, h, flags);
    if (!win->sdl) // a driver without OpenGL still gets a window for input and placement
        win->sdl = SDL_CreateWindow(title.c_str(), sx, sy, w, h, flags & ~SDL_WINDOW_OPENGL);
    if (!win->sdl) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    win->sdlId = SDL_GetWindowID(win->sdl);
    // The handle has to be registered and stored in the object before the first message, because
    // CallProc finds the window through it.
    HWND handle = static_cast<HWND>(AddHandle(win));
    win->handle = handle;
    platform::RegisterNativeWindow(handle, win->sdl);
    WatchWindow(handle, win->sdl);
    win->dc = CreateWindowDc(handle);
    if (cls->icon)
        SetIcon(*win, ICON_BIG, cls->icon);

    // Completes the structure in place; the right-hand side reads the old name pointers before the
    // assignment overwrites them. Height precedes width and y precedes x, as Win32 orders these
    // fields. Width and height are the resolved values, while x and y may still be CW_USEDEFAULT.
    if (narrow) {
        *narrow = CREATESTRUCTA { param, instance, menu, parent, h, w, y, x, static_cast<LONG>(style), narrow->lpszName,
            narrow->lpszClass, exStyle };
    } else if (wide) {
        *wide = CREATESTRUCTW { param, instance, menu, parent, h, w, y, x, static_cast<LONG>(style), wide->lpszName,
            wide->lpszClass, exStyle };
    }
    // The structure lives on the caller's stack, so a procedure may read it during these messages
    // but must not keep the pointer.
    LPARAM cs = reinterpret_cast<LPARAM>(createStruct);
    // Zero from WM_NCCREATE or -1 from WM_CREATE refuses the window. The error is set after
    // DestroyWindow, since cleanup may change the last error itself.
    if (!CallProc(handle, WM_NCCREATE, 0, cs) || CallProc(handle, WM_CREATE, 0, cs) == -1) {
        DestroyWindow(handle);
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    // CallProc answers 0 for a vanished window, which the test above accepts as success for
    // WM_CREATE, so the handle has to be looked up again.
    if (!AnyWindow(handle))
        return nullptr; // destroyed by its own procedure
    // Nothing has been reported yet for a new window, so it gets an initial WM_SIZE and WM_MOVE
    // even while hidden, unless its procedure already caused them.
    NotifySize(*win);
    NotifyMove(*win);
    // One branch at most runs: minimized wins over maximized, and both win over plain visible.
    if (style & WS_MINIMIZE)
        ShowWindow(handle, SW_SHOWMINIMIZED);
    else if (style & WS_MAXIMIZE)
        ShowWindow(handle, SW_SHOWMAXIMIZED);
    else if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return handle;
}

} // namespace

namespace platform_ui {

// Resolves handles of this process's own windows. Such a window gets its handle after its SDL
// window exists and is marked destroyed before that is freed, which is why callers use win->sdl
// without a null check.
std::shared_ptr<WindowObject> FindWindowObject(HWND window)
{
    auto win = AnyWindow(window);
    return win && win->type == WindowObject::Type::Normal ? win : nullptr;
}

std::u16string WindowTitle(const WindowObject& window)
{
    std::lock_guard<std::mutex> guard(g_titleLock);
    return window.title;
}

// Returns a snapshot holding shared pointers, so a loop over it survives windows being created or
// destroyed on the way. Windows already being destroyed are left out.
std::vector<std::shared_ptr<WindowObject>> TopLevelWindows()
{
    std::vector<std::shared_ptr<WindowObject>> out;
    for (auto& entry : HandlesOf(Kind::Window)) {
        auto win = std::static_pointer_cast<WindowObject>(entry.second);
        if (win->type == WindowObject::Type::Normal && !win->destroyed.load() && !win->destroying)
            out.push_back(win);
    }
    return out;
}

// Finds a visible window waiting for a paint; null accepts any window, otherwise just the given
// one. Minimized windows are passed over but stay invalid, so they qualify again once restored.
// The invalid flag is not cleared here.
HWND FirstWindowToPaint(HWND window)
{
    // The lambda captures nothing; the wanted handle reaches it through the context pointer, which
    // is the address of the parameter.
    auto match = [](const Object& object, const void* context) {
        const auto& win = static_cast<const WindowObject&>(object);
        const HWND only = *static_cast<const HWND*>(context);
        return win.type == WindowObject::Type::Normal && !win.destroyed.load() && !win.destroying && win.invalid &&
               win.visible && !win.minimized && (!only || only == win.handle);
    };
    return static_cast<HWND>(FirstHandleWhere(Kind::Window, match, &window));
}

HWND FirstWindow()
{
    auto windows = TopLevelWindows();
    return windows.empty() ? nullptr : windows.front()->handle;
}

// Maps the window id of an SDL event to a handle. Id 0 names no window and falls back to the
// foreground window, then the first one. An unknown nonzero id gives null, so an event for a
// window already gone is not delivered to another.
HWND WindowForSdlId(uint32_t id)
{
    if (id != 0) {
        for (auto& win : TopLevelWindows())
            if (win->sdlId == id)
                return win->handle;
        return nullptr;
    }
    HWND foreground = g_foreground.load();
    if (FindWindowObject(foreground))
        return foreground;
    return FirstWindow();
}

// Calls the window procedure directly on the current thread and returns its result, or 0 if the
// window is gone. The local shared pointer keeps the object alive even if the procedure destroys
// its own window.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto win = FindWindowObject(window);
    if (!win)
        return 0;
    // Read afresh for each message, so a procedure replaced through GWLP_WNDPROC takes over with
    // the next message.
    WNDPROC proc = win->proc;
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

// Moves the foreground to a window, or to none for null. From A to B the order is WM_ACTIVATE to
// A, WM_ACTIVATE to B, WM_KILLFOCUS to A, WM_SETFOCUS to B. WM_ACTIVATEAPP is added just when
// going between no window and some window. A handle that is not a normal window changes nothing.
void Activate(HWND window)
{
    HWND old = g_foreground.load();
    if (old == window)
        return;
    auto oldWin = FindWindowObject(old);
    auto newWin = FindWindowObject(window);
    if (window && !newWin)
        return;
    // Stored before any message goes out, so a procedure asking for the foreground window gets the
    // new one, and a nested call for the same window returns at once.
    g_foreground = window;
    if (oldWin && !newWin)
        CallProc(old, WM_ACTIVATEAPP, FALSE, 0);
    if (newWin && !oldWin)
        CallProc(window, WM_ACTIVATEAPP, TRUE, 0);
    // The high word tells whether the window is minimized: an inactive, minimized window gets a
    // wParam of 0x10000.
    if (oldWin)
        CallProc(
            old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, oldWin->minimized ? 1 : 0), reinterpret_cast<LPARAM>(window));
    if (newWin)
        CallProc(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, newWin->minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
    if (oldWin)
        CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (newWin)
        CallProc(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

// Sends WM_SIZE if the state or size differs from the last report, so it may be called after any
// change. Set the minimized and maximized flags first, because the message type comes from them. A
// minimized window reports 0 by 0.
void NotifySize(WindowObject& win)
{
    if (!win.sdl || win.destroyed.load())
        return;
    WPARAM type = win.minimized ? SIZE_MINIMIZED : win.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    int w = 0, h = 0;
    if (!win.minimized)
        SDL_GetWindowSize(win.sdl, &w, &h);
    if (win.sizeReported && win.reportedType == type && win.reportedW == w && win.reportedH == h)
        return;
    // Remembered before the call, since the procedure may resize the window and come back here;
    // the nested call then compares with current values.
    win.sizeReported = true;
    win.reportedType = type;
    win.reportedW = w;
    win.reportedH = h;
    CallProc(win.handle, WM_SIZE, type, MAKELPARAM(static_cast<WORD>(w), static_cast<WORD>(h)));
}

// The counterpart for WM_MOVE. A minimized window is skipped, so its last real position stays the
// reported one.
void NotifyMove(WindowObject& win)
{
    if (!win.sdl || win.minimized || win.destroyed.load())
        return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(win.sdl, &x, &y);
    if (win.moveReported && win.reportedX == x && win.reportedY == y)
        return;
    win.moveReported = true;
    win.reportedX = x;
    win.reportedY = y;
    // Going through SHORT keeps negative positions, as on a monitor left of the primary one: x of
    // -8 is packed as 0xFFF8 and GET_X_LPARAM returns -8.
    CallProc(win.handle, WM_MOVE, 0,
        MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y))));
}

// Null for the class or title means any. Classes compare without regard to case, titles exactly,
// so an empty non-null title matches just untitled windows. The type test comes first because the
// desktop object has no class to compare.
bool MatchesWindow(const WindowObject& window, const char* className, const std::string* titleUtf8)
{
    if (window.type != WindowObject::Type::Normal || window.destroyed.load() || window.destroying)
        return false;
    if (className && Lower(className) != window.cls->lowerName)
        return false;
    return !titleUtf8 || Utf16ToUtf8(WindowTitle(window)) == *titleUtf8;
}

// Runs the regular destruction for windows whose native window vanished by itself, so their
// procedures still receive WM_DESTROY and WM_NCDESTROY.
void DestroyLostWindows()
{
    for (HWND window : TakeLostWindows()) {
        auto win = FindWindowObject(window);
        if (!win || win->destroying)
            continue; // destroyed by us: its DestroyNotify came after
        // Its X window is gone: the Direct3D layer finds no window to present to from here on.
        platform::UnregisterNativeWindow(window);
        DestroyWindow(window);
    }
}

void SetIcon(WindowObject& window, WPARAM which, HICON icon)
{
    if (which == ICON_SMALL)
        window.iconSmall = icon;
    else
        window.iconBig = icon;
    // The big icon wins; the small one is applied when no big one is set. Clearing the big icon
    // therefore brings the small one back.
    ApplyWindowIcon(window.sdl, window.iconBig ? window.iconBig : window.iconSmall);
}

} // namespace platform_ui

// ---- classes ----

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    // An integer in place of a name is refused, because the table is keyed by text and Register
    // assigns the atom itself.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    *cls = WindowClass { wc->lpszClassName, "", 0, wc->style, wc->lpfnWndProc, wc->hInstance, wc->hIcon, nullptr,
        wc->hCursor, wc->hbrBackground };
    return Register(cls);
}

ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Names are stored as UTF-8 whichever variant registers them, so a class registered here is
    // also found by the narrow functions.
    auto cls = std::make_shared<WindowClass>();
    *cls = WindowClass { Utf16ToUtf8(wc->lpszClassName), "", 0, wc->style, wc->lpfnWndProc, wc->hInstance, wc->hIcon,
        nullptr, wc->hCursor, wc->hbrBackground };
    return Register(cls);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    // The extended form carries its own size, which must match exactly; a caller that forgets to
    // set cbSize gets ERROR_INVALID_PARAMETER.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    *cls = WindowClass { wc->lpszClassName, "", 0, wc->style, wc->lpfnWndProc, wc->hInstance, wc->hIcon, wc->hIconSm,
        wc->hCursor, wc->hbrBackground };
    return Register(cls);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    *cls = WindowClass { Utf16ToUtf8(wc->lpszClassName), "", 0, wc->style, wc->lpfnWndProc, wc->hInstance, wc->hIcon,
        wc->hIconSm, wc->hCursor, wc->hbrBackground };
    return Register(cls);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    auto cls = ClassByName(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    // Checked before g_classLock is taken for the removal. Windows hold the class by shared
    // pointer and are compared by that pointer, not by name.
    for (auto& win : TopLevelWindows())
        if (win->cls == cls) {
            SetLastError(ERROR_GEN_FAILURE); // windows of the class still exist
            return FALSE;
        }
    std::lock_guard<std::mutex> guard(g_classLock);
    // The key belongs to the class being erased; the local shared pointer keeps it alive until the
    // erase is finished.
    Classes().erase(cls->lowerName);
    return TRUE;
}

// ---- creation and destruction ----

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // Just the two names are set here; Create fills in the rest. A null window name stays null in
    // the structure while the title becomes empty.
    CREATESTRUCTA cs {};
    cs.lpszName = windowName;
    cs.lpszClass = className;
    return Create(exStyle, ClassNameText(className), windowName ? windowName : "", style, x, y, width, height, parent,
        menu, instance, param, &cs, &cs, nullptr);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    CREATESTRUCTW cs {};
    cs.lpszName = windowName;
    cs.lpszClass = className;
    return Create(exStyle, ClassNameText(className), Utf16ToUtf8(windowName), style, x, y, width, height, parent, menu,
        instance, param, &cs, nullptr, &cs);
}

// Tears a window down in a fixed order: deactivation, WM_DESTROY and WM_NCDESTROY while the handle
// still works, then its queued messages and resources, then the SDL window, and the handle last.
// The local shared pointer keeps the object valid up to the return.
BOOL DestroyWindow(HWND window)
{
    auto win = FindWindowObject(window);
    if (!win || win->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Makes a second DestroyWindow from within the destroy messages fail instead of starting over.
    win->destroying = true;
    if (g_foreground.load() == window)
        Activate(nullptr);
    CallProc(window, WM_DESTROY, 0, 0);
    CallProc(window, WM_NCDESTROY, 0, 0);
    // From here on lookups of this handle fail, so the cleanup below can no longer reach the
    // window procedure.
    win->destroyed = true;
    DropQueuedFor(window);
    // Paint resources and the device context are released while the SDL window they were made for
    // still exists.
    DestroyPaintResources(*win);
    DestroyDc(win->dc);
    platform::UnregisterNativeWindow(window);
    ForgetWindow(window);
    if (win->sdl)
        SDL_DestroyWindow(win->sdl);
    win->sdl = nullptr;
    RemoveHandle(window);
    return TRUE;
}

// Also true for the desktop and remote windows, which most other calls here refuse.
BOOL IsWindow(HWND window) { return AnyWindow(window) ? TRUE : FALSE; }

// A minimized window still counts as visible; just hiding it clears the flag.
BOOL IsWindowVisible(HWND window)
{
    auto win = FindWindowObject(window);
    return win && win->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    auto win = FindWindowObject(window);
    return win && win->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window)
{
    auto win = FindWindowObject(window);
    return win && win->maximized ? TRUE : FALSE;
}

// ---- text ----

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    auto win = FindWindowObject(window);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Null text clears the title.
    std::u16string title = text ? std::u16string(text) : std::u16string();
    {
        // The lock covers the store alone, so the SDL call below does not hold up threads reading
        // the title.
        std::lock_guard<std::mutex> guard(g_titleLock);
        win->title = title;
    }
    SDL_SetWindowTitle(win->sdl, Utf16ToUtf8(title.c_str(), title.size()).c_str());
    return TRUE;
}

// Narrow text is taken as UTF-8, not as a system code page.
BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    std::u16string wide = Utf8ToUtf16(text);
    return SetWindowTextW(window, wide.c_str());
}

// Copies at most size - 1 characters, adds the terminator and returns the count without it:
// "Hello" into a buffer of 4 gives "Hel" and 3. A return of 0 means either an empty title or a
// failure.
int GetWindowTextW(HWND window, LPWSTR buffer, int size)
{
    auto win = AnyWindow(window);
    if (!win || !buffer || size <= 0)
        return 0;
    std::u16string title
        = win->type == WindowObject::Type::Remote ? Utf8ToUtf16(win->remoteTitle.c_str()) : WindowTitle(*win);
    size_t n = std::min(title.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, title.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return static_cast<int>(n);
}

int GetWindowTextA(HWND window, LPSTR buffer, int size)
{
    auto win = AnyWindow(window);
    if (!win || !buffer || size <= 0)
        return 0;
    std::string title
        = win->type == WindowObject::Type::Remote ? win->remoteTitle : Utf16ToUtf8(WindowTitle(*win).c_str());
    size_t n = std::min(title.size(), static_cast<size_t>(size - 1));
    // Title "aé" is the bytes 61 C3 A9. With a buffer of 3, n starts at 2, where A9 is a
    // continuation byte, so n drops to 1 and the result is "a".
    while (n > 0 && n < title.size() && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80)
        --n; // never end inside a UTF-8 sequence
    std::memcpy(buffer, title.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// ---- fields ----

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    auto win = FindWindowObject(window);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_USERDATA:
        old = win->userData;
        win->userData = value;
        break;
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(win->proc);
        win->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(win->instance);
        win->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_ID:
        old = win->id;
        win->id = value;
        break;
    case GWL_STYLE:
        // Visibility changes only through ShowWindow/SetWindowPos, as the window is not redrawn here.
        old = static_cast<LONG_PTR>(win->style);
        win->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (win->visible ? WS_VISIBLE : 0);
        ApplyStyle(*win);
        break;
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(win->exStyle);
        win->exStyle = static_cast<DWORD>(value);
        SDL_SetWindowAlwaysOnTop(win->sdl, (win->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    // An old value of 0 looks the same as a failure, so the last error is cleared to let callers
    // tell them apart.
    SetLastError(ERROR_SUCCESS);
    return old;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) { return SetWindowLongPtrA(window, index, value); }

// Unlike the setter, a successful read leaves the last error untouched; a caller for whom 0 is a
// valid value must clear it beforehand.
LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    auto win = FindWindowObject(window);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_USERDATA: return win->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(win->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(win->instance);
    case GWLP_ID: return win->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(win->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(win->exStyle);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) { return GetWindowLongPtrA(window, index); }

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    // Styles are bit masks and widen without a sign: 0x80000000 stays that value instead of
    // becoming 0xFFFFFFFF80000000. Other indexes keep their sign.
    return static_cast<LONG>(SetWindowLongPtrA(window, index,
        index == GWL_STYLE || index == GWL_EXSTYLE ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value));
}

// Keeps the low 32 bits, so pointers stored in a 64-bit process must be read with
// GetWindowLongPtrA.
LONG GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }

// Changes the class record shared by all windows of the class, not just this one. A new class icon
// is picked up by windows created afterwards, as Create copies it into each window.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value)
{
    auto win = FindWindowObject(window);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WindowClass& cls = *win->cls;
    std::lock_guard<std::mutex> guard(g_classLock);
    ULONG_PTR old = 0;
    switch (index) {
    case GCLP_HCURSOR:
        old = reinterpret_cast<ULONG_PTR>(cls.cursor);
        cls.cursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
        old = reinterpret_cast<ULONG_PTR>(cls.icon);
        cls.icon = reinterpret_cast<HICON>(value);
        break;
    case GCLP_HICONSM:
        old = reinterpret_cast<ULONG_PTR>(cls.iconSmall);
        cls.iconSmall = reinterpret_cast<HICON>(value);
        break;
    case GCLP_HBRBACKGROUND:
        old = reinterpret_cast<ULONG_PTR>(cls.background);
        cls.background = reinterpret_cast<HBRUSH>(value);
        break;
    case GCL_STYLE:
        old = cls.style;
        cls.style = static_cast<UINT>(value);
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    return old;
}

ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) { return SetClassLongPtrA(window, index, value); }

ULONG_PTR GetClassLongPtrA(HWND window, int index)
{
    auto win = FindWindowObject(window);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const WindowClass& cls = *win->cls;
    std::lock_guard<std::mutex> guard(g_classLock);
    switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(cls.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(cls.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(cls.iconSmall);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(cls.background);
    case GCL_STYLE: return cls.style;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Returns the name as it was registered, not the lower-case key, cut to size - 1 bytes.
int GetClassNameA(HWND window, LPSTR buffer, int size)
{
    auto win = FindWindowObject(window);
    if (!win || !buffer || size <= 0)
        return 0;
    size_t n = std::min(win->cls->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, win->cls->name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// ---- showing and placement ----

BOOL ShowWindow(HWND window, int command)
{
    auto win = FindWindowObject(window);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The result is the visibility before the call, not success: showing a hidden window returns
    // FALSE.
    BOOL wasVisible = win->visible ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE: HideNow(*win); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        ShowNow(*win);
        SDL_MinimizeWindow(win->sdl);
        // The flags are set here without waiting for SDL to report the change, because NotifySize
        // just below derives SIZE_MINIMIZED from them.
        win->minimized = true;
        win->maximized = false;
        if (g_foreground.load() == window)
            Activate(nullptr);
        NotifySize(*win);
        break;
    case SW_MAXIMIZE:
        ShowNow(*win);
        SDL_MaximizeWindow(win->sdl);
        win->minimized = false;
        win->maximized = true;
        NotifySize(*win);
        Activate(window);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
        ShowNow(*win);
        // SDL is asked to restore just when the record says there is something to undo; a normal
        // window is simply shown.
        if (win->minimized || win->maximized)
            SDL_RestoreWindow(win->sdl);
        win->minimized = false;
        win->maximized = false;
        NotifySize(*win);
        NotifyMove(*win);
        if (command != SW_SHOWNOACTIVATE)
            Activate(window);
        break;
    case SW_SHOW:
    case SW_SHOWNA:
        ShowNow(*win);
        // SW_SHOW keeps a minimized or maximized state, and a minimized window is not made active
        // by it.
        if (command == SW_SHOW && !win->minimized)
            Activate(window);
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return wasVisible;
    }
    return wasVisible;
}

// Paints at once, bypassing the message queue. The invalid flag is left for the WM_PAINT handler
// to clear.
BOOL UpdateWindow(HWND window)
{
    auto win = FindWindowObject(window);
    if (!win)
        return FALSE;
    if (win->invalid && win->visible)
        CallProc(window, WM_PAINT, 0, 0);
    return TRUE;
}

// Applies size, position, topmost state, frame and hiding in that order, then reports size and
// position, and shows the window last. The procedure thus knows the final geometry before
// WM_SHOWWINDOW arrives.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto win = FindWindowObject(window);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!(flags & SWP_NOSIZE))
        SDL_SetWindowSize(win->sdl, cx < 1 ? 1 : cx, cy < 1 ? 1 : cy);
    if (!(flags & SWP_NOMOVE))
        SDL_SetWindowPosition(win->sdl, x, y);
    if (!(flags & SWP_NOZORDER)) {
        // Just the two topmost markers act here; other insertAfter values leave the stacking
        // unchanged.
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            bool top = insertAfter == HWND_TOPMOST;
            win->exStyle = top ? (win->exStyle | WS_EX_TOPMOST) : (win->exStyle & ~WS_EX_TOPMOST);
            SDL_SetWindowAlwaysOnTop(win->sdl, top ? SDL_TRUE : SDL_FALSE);
        }
    }
    if (flags & SWP_FRAMECHANGED)
        ApplyStyle(*win);
    if (flags & SWP_HIDEWINDOW)
        HideNow(*win);
    // Both calls compare with the last report, so a pure move sends no WM_SIZE and a pure resize
    // no WM_MOVE.
    NotifySize(*win);
    NotifyMove(*win);
    if (flags & SWP_SHOWWINDOW) {
        ShowNow(*win);
        if (!(flags & SWP_NOACTIVATE) && !win->minimized)
            Activate(window);
    }
    // A call that leaves the size alone requests no repaint.
    if (!(flags & SWP_NOREDRAW) && !(flags & SWP_NOSIZE)) {
        win->invalid = true;
        win->erase = true;
    }
    return TRUE;
}

// The null insertAfter is ignored because of SWP_NOZORDER.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(
        window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    if (!rect)
        return FALSE;
    auto win = AnyWindow(window);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (win->type == WindowObject::Type::Desktop) {
        *rect = PrimaryScreenRect();
        return TRUE;
    }
    if (win->type != WindowObject::Type::Normal)
        return FALSE;
    // SDL measures the client area, so the rectangle leaves out borders and title bar. At 100,50
    // with 640x480 it is 100, 50, 740, 530; right and bottom lie just outside.
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(win->sdl, &x, &y);
    SDL_GetWindowSize(win->sdl, &w, &h);
    *rect = RECT { x, y, x + w, y + h };
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!rect)
        return FALSE;
    auto win = AnyWindow(window);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (win->type == WindowObject::Type::Desktop) {
        RECT screen = PrimaryScreenRect();
        *rect = RECT { 0, 0, screen.right - screen.left, screen.bottom - screen.top };
        return TRUE;
    }
    if (win->type != WindowObject::Type::Normal)
        return FALSE;
    int w = 0, h = 0;
    // A minimized window reports an empty area, in line with the 0 by 0 that NotifySize sends.
    if (!win->minimized)
        SDL_GetWindowSize(win->sdl, &w, &h);
    *rect = RECT { 0, 0, w, h };
    return TRUE;
}

// The rectangle stays as it is, because window sizes in this layer are client sizes: a wanted
// 640x480 client area is created by passing 640x480.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

// Creates the desktop object on first use. The handle is tested again under the lock, so of two
// threads arriving together the second finds the first one's object.
HWND GetDesktopWindow()
{
    HWND desktop = g_desktop.load();
    if (desktop)
        return desktop;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (!g_desktop.load()) {
        auto win = std::make_shared<WindowObject>();
        // Set before the handle is published, so that lookups do not take the object for a normal
        // window, which would have an SDL window.
        win->type = WindowObject::Type::Desktop;
        win->handle = static_cast<HWND>(AddHandle(win));
        g_desktop = win->handle;
    }
    return g_desktop.load();
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL erase)
{
    auto win = FindWindowObject(window);
    if (!win)
        return FALSE;
    win->invalid = true;
    // An erase request sticks until validation: TRUE followed by FALSE still erases. The rectangle
    // is ignored and the whole window becomes invalid.
    win->erase = win->erase || erase;
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*)
{
    auto win = FindWindowObject(window);
    if (!win)
        return FALSE;
    win->invalid = false;
    win->erase = false;
    return TRUE;
}

// ---- activation ----

HWND GetForegroundWindow()
{
    HWND foreground = g_foreground.load();
    // The stored handle is checked again, so a window that has since been destroyed is reported as
    // null.
    return AnyWindow(foreground) ? foreground : nullptr;
}

BOOL SetForegroundWindow(HWND window)
{
    auto win = AnyWindow(window);
    if (!win)
        return FALSE;
    // A remote window has no SDL window here, so raising it is left to RaiseRemoteWindow and
    // g_foreground does not change.
    if (win->type == WindowObject::Type::Remote)
        return RaiseRemoteWindow(*win) ? TRUE : FALSE;
    if (win->type != WindowObject::Type::Normal)
        return FALSE;
    SDL_RaiseWindow(win->sdl);
    Activate(window);
    return TRUE;
}

// Active window, keyboard focus and foreground are one and the same state in this layer.
HWND GetActiveWindow() { return GetForegroundWindow(); }

// Activates without raising the window on screen, unlike SetForegroundWindow. Null means either an
// invalid handle or that nothing was active before.
HWND SetActiveWindow(HWND window)
{
    HWND old = GetForegroundWindow();
    if (!FindWindowObject(window))
        return nullptr;
    Activate(window);
    return old;
}

HWND GetFocus() { return GetForegroundWindow(); }

// Null or an invalid handle leaves the focus where it is; the return value is still the current
// window.
HWND SetFocus(HWND window)
{
    HWND old = GetForegroundWindow();
    if (window && FindWindowObject(window))
        Activate(window);
    return old;
}

// ---- finding ----

HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    std::string cls = ClassNameText(className);
    if (className && cls.empty())
        return nullptr; // an atom of no class
    std::string title = windowName ? windowName : "";
    const char* clsPtr = className ? cls.c_str() : nullptr;
    const std::string* titlePtr = windowName ? &title : nullptr;
    // Windows of this process are searched first; the remote search runs when none of them
    // matches.
    for (auto& win : TopLevelWindows())
        if (MatchesWindow(*win, clsPtr, titlePtr))
            return win->handle;
    return FindRemoteWindow(clsPtr, titlePtr);
}

// Converts both arguments to UTF-8 and resolves an atom to its name, then leaves the search to
// FindWindowA. Null stays null, so it keeps its meaning of "any".
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    std::string cls = ClassNameText(className);
    std::string title = Utf16ToUtf8(windowName);
    if (className && cls.empty())
        return nullptr;
    return FindWindowA(className ? cls.c_str() : nullptr, windowName ? title.c_str() : nullptr);
}
