// The message queue and pump: SDL events become Win32 messages with Win32's parameter packing.
#include "win32/messages.h"
#include "win32/cursor.h"
#include "win32/display_link.h"
#include "win32/gdi.h"
#include "win32/keys.h"
#include "win32/native_window.h"
#include "win32/timing.h"
#include "win32/ui_internal.h"
#include "win32/window.h"

#include <cmath>
#include <cstdlib>
#include <deque>

using namespace platform_ui;

namespace {

// Also guards the two quit variables below, which PostQuitMessage may set on one thread while Peek
// reads them on another.
std::mutex g_postLock;
std::deque<MSG> g_posted; // any thread, under g_postLock
// Quit is a flag, not a queued message, so Peek can hold it back until the queues have nothing for
// the caller. Calling PostQuitMessage twice before it is taken gives one WM_QUIT, with the later
// code.
bool g_quitPosted = false;
int g_quitCode = 0;

std::deque<MSG> g_input; // UI thread only
LONG g_lastMessageTime = 0;

// VDR_CLOSE_AFTER_MS: closes the first window that long after it was shown (automated runs).
long long CloseAfterMs()
{
    // Read once, on first use. Unset, empty or negative text, or text with anything after the
    // number, gives -1, which turns the feature off: "1500" gives 1500, but "1500ms" gives -1
    // because parsing stops at the m.
    static const long long value = [] {
        const char* text = std::getenv("VDR_CLOSE_AFTER_MS");
        if (!text || !*text)
            return -1LL;
        char* end = nullptr;
        long long ms = std::strtoll(text, &end, 10);
        return (*end == 0 && ms >= 0) ? ms : -1LL;
    }();
    return value;
}
bool g_autoCloseDone = false;

// Stamps the message with the present time and the tracked pointer, so a translator has to call
// TrackClient before it builds a mouse message.
MSG Make(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    POINT pt = TrackedPointer();
    msg.pt = pt;
    return msg;
}

// The range includes both ends, and 0 with 0 means no range at all. WM_KEYFIRST to WM_KEYLAST, for
// example, takes 0x0100 to 0x0109.
bool Matches(const MSG& msg, HWND window, UINT min, UINT max)
{
    if (window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (msg.hwnd)
            return false;
    } else if (window && msg.hwnd != window) {
        return false;
    }
    if (min == 0 && max == 0)
        return true;
    return msg.message >= min && msg.message <= max;
}

// Takes the oldest match and leaves the messages it skips in their order. The caller must hold
// g_postLock when the queue is g_posted. Erasing invalidates the iterator, so the message is
// copied first and the loop ends there.
bool TakeFrom(std::deque<MSG>& queue, MSG* out, HWND window, UINT min, UINT max, UINT remove)
{
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, window, min, max))
            continue;
        *out = *it;
        if (remove & PM_REMOVE)
            queue.erase(it);
        return true;
    }
    return false;
}

// Runs on each UI-thread Peek and queues an ordinary WM_CLOSE, so the window procedure can treat
// it like a close by the user. The flag is set first, so this happens once even if the window
// stays open.
void ServiceAutoClose()
{
    long long after = CloseAfterMs();
    if (after < 0 || g_autoCloseDone)
        return;
    auto windows = TopLevelWindows();
    if (windows.empty() || windows.front()->shownAtMs == 0)
        return;
    // Shown at 12000 with a delay of 5000, the window gets its WM_CLOSE on the first Peek at or
    // after 17000.
    if (GetTickCount64() < windows.front()->shownAtMs + static_cast<ULONGLONG>(after))
        return;
    g_autoCloseDone = true;
    QueueInput(Make(windows.front()->handle, WM_CLOSE, 0, 0));
}

// Packs x into the low word and y into the high word as signed 16-bit values: (-1, 5) becomes
// 0x0005FFFF. Readers must sign-extend each half, or points left of or above the origin turn into
// large positive ones.
LPARAM PointLParam(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Calls the procedure directly instead of queueing. The hit-test half is fixed at HTCLIENT, the
// value DefWindowProcA needs before it applies the class cursor.
void SendSetCursor(HWND window, UINT mouseMessage)
{
    CallProc(
        window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, static_cast<WORD>(mouseMessage)));
}

// x, y: a point of the SDL window, before it is read in the presented picture's pixels.
void TrackClient(HWND window, int x, int y)
{
    // The tracked pointer is kept in screen coordinates, so the window's position is added.
    // Without a native window the offset stays 0.
    int left = 0, top = 0;
    if (SDL_Window* native = platform::NativeWindow(window))
        SDL_GetWindowPosition(native, &left, &top);
    TrackPointer(x + left, y + top);
}

void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    HWND window = WindowForSdlId(e.windowID);
    auto win = FindWindowObject(window);
    if (!win)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        // Only marks the window. Peek makes the WM_PAINT from this mark later, so several
        // exposures before the next paint end in one message.
        win->invalid = true;
        win->erase = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        NotifySize(*win);
        win->invalid = true;
        win->erase = true;
        break;
    case SDL_WINDOWEVENT_MOVED: NotifyMove(*win); break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // A repeated minimize event does nothing. The flags change before Activate and NotifySize,
        // so that code reached from those calls already finds the window minimized.
        if (!win->minimized) {
            win->minimized = true;
            win->maximized = false;
            if (GetForegroundWindow() == window)
                Activate(nullptr);
            NotifySize(*win);
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        win->minimized = false;
        win->maximized = true;
        NotifySize(*win);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        win->minimized = false;
        win->maximized = false;
        NotifySize(*win);
        NotifyMove(*win);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Caps Lock or Num Lock may have changed while another program had the keyboard, so the
        // toggles are refreshed before the window learns that it is active.
        SyncToggleKeys(static_cast<uint16_t>(SDL_GetModState()));
        Activate(window);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // If another window of ours has already become the foreground one, this late loss must not
        // deactivate it.
        if (GetForegroundWindow() == window)
            Activate(nullptr);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // SDL follows the close of the last window with SDL_QUIT. This flag makes the SDL_QUIT
        // case pass over the window, which would otherwise get a second WM_CLOSE.
        win->closeDelivered = true;
        QueueInput(Make(window, WM_CLOSE, 0, 0));
        break;
    default: break;
    }
}

// The key that was pressed last while no text had come for it: late text (an input method's)
// belongs to it while it is held.
BYTE g_textlessKey = 0;

// SDL queues a press's text right after its key event; it becomes the key's character.
void TakeTextOfPress(const SDL_KeyboardEvent& e, BYTE vk)
{
    // Looks at the head of SDL's queue without removing it, and takes the event only if it is text
    // for the same window, where a window id of 0 on either side also counts. Text behind some
    // other event is left for TranslateText.
    SDL_Event next;
    std::u16string text;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT
        && (next.text.windowID == e.windowID || next.text.windowID == 0 || e.windowID == 0)
        && SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
        text = Utf8ToUtf16(next.text.text);
    // Empty text is stored as well, so the character of an earlier press of this key does not
    // linger.
    SetKeyText(vk, text);
    g_textlessKey = text.empty() ? vk : 0;
}

// Handles text that did not directly follow its key event. The waiting key accepts one such text;
// after that, more text is dropped until another press comes without any.
void TranslateText(const SDL_TextInputEvent& e)
{
    if (g_textlessKey == 0 || !KeyDown(g_textlessKey))
        return; // text of no key: key messages are the only way characters reach the engine
    SetKeyText(g_textlessKey, Utf8ToUtf16(e.text));
    g_textlessKey = 0;
}

void TranslateKey(const SDL_KeyboardEvent& e)
{
    HWND window = WindowForSdlId(e.windowID);
    if (!window)
        return;
    ReconcileLocks(e.keysym.mod); // Num Lock decides the keypad's virtual keys
    KeyInfo key;
    if (!KeyFromSdl(e.keysym.scancode, e.keysym.sym, key))
        return; // a key with no virtual key
    bool down = e.type == SDL_KEYDOWN;
    // The text has to be stored before the key message is queued, because TranslateMessage looks
    // the character up through ToUnicode.
    if (down)
        TakeTextOfPress(e, key.vk);
    // Must be read before SetKeyDown overwrites it. On a press, a key that was already down means
    // auto-repeat, reported in bit 30 below.
    bool wasDown = KeyDown(key.specific);
    ReconcileModifiers(e.keysym.mod, key.specific);
    SetKeyDown(key, down);
    // Read after the key's own change, so releasing the only Alt held gives false here. The
    // VK_MENU test below still makes that release a WM_SYSKEYUP, though without the Alt bit.
    bool alt = KeyDown(VK_MENU);
    bool ctrl = KeyDown(VK_CONTROL);
    // Win32 makes system keys of Alt combinations (but not AltGr, Ctrl+Alt), F10 and Alt itself.
    bool sys = ((alt || key.vk == VK_MENU) && !ctrl) || key.vk == VK_F10;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Bits 0-15 hold the repeat count, here 1, and the scan code starts at bit 16. Bit 24 marks an
    // extended key, 29 Alt held, 30 the key was down before, 31 a release. Releasing a plain key
    // with scan code 0x1E gives 0xC01E0001.
    DWORD lParam = 1u | (static_cast<DWORD>(key.scan) << 16);
    if (key.extended)
        lParam |= 1u << 24;
    if (sys && alt)
        lParam |= 1u << 29;
    if (!down || wasDown)
        lParam |= 1u << 30;
    if (!down)
        lParam |= 1u << 31;
    QueueInput(Make(window, message, key.vk, static_cast<LPARAM>(lParam)));
}

// A window point as the point of the picture the window presents there (see SetPresentSize).
LPARAM PresentedPoint(HWND window, int x, int y)
{
    // Without a native window the point is packed unscaled.
    if (SDL_Window* native = platform::NativeWindow(window)) {
        int w = 0, h = 0;
        SDL_GetWindowSize(native, &w, &h);
        platform::ClientToPresented(window, w, h, x, y);
    }
    return PointLParam(x, y);
}

void TranslateMotion(const SDL_MouseMotionEvent& e)
{
    HWND window = WindowForSdlId(e.windowID);
    if (!window)
        return;
    // The pointer is updated first, so both the WM_SETCURSOR handler and the stamp in Make see the
    // new position. That position is in screen coordinates, while the message's own point is in
    // the presented picture's pixels.
    TrackClient(window, e.x, e.y);
    SendSetCursor(window, WM_MOUSEMOVE);
    QueueInput(Make(window, WM_MOUSEMOVE, MouseKeyFlags(), PresentedPoint(window, e.x, e.y)));
}

void TranslateButton(const SDL_MouseButtonEvent& e)
{
    HWND window = WindowForSdlId(e.windowID);
    if (!window)
        return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    UINT message = 0;
    BYTE vk = 0;
    // Stays 0 for left, middle and right. For the X buttons it goes into the high word of wParam,
    // the only thing that tells the two apart, as they share their message codes.
    WORD x = 0;
    switch (e.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP, vk = VK_LBUTTON; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP, vk = VK_MBUTTON; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP, vk = VK_RBUTTON; break;
    case SDL_BUTTON_X1: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP, vk = VK_XBUTTON1, x = XBUTTON1; break;
    case SDL_BUTTON_X2: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP, vk = VK_XBUTTON2, x = XBUTTON2; break;
    default: return;
    }
    // The click count is ignored: a double click is two down/up pairs, as without CS_DBLCLKS.
    SetButtonDown(vk, down);
    TrackClient(window, e.x, e.y);
    if (down)
        SendSetCursor(window, message);
    // The flags are read after SetButtonDown, so they describe the state including this change, as
    // Win32 mouse messages do.
    QueueInput(Make(window, message, MAKEWPARAM(MouseKeyFlags(), x), PresentedPoint(window, e.x, e.y)));
}

// Prefers SDL's fractional value and falls back to whole notches when that is 0. Half a notch
// gives 60, or -60 when flipped. The limits matter because 300 notches make 36000, which would
// wrap to -29536 in a SHORT.
SHORT WheelDelta(float precise, Sint32 notches, bool flipped)
{
    double value = precise != 0.0f ? static_cast<double>(precise) : static_cast<double>(notches);
    if (flipped)
        value = -value;
    double delta = std::lround(value * WHEEL_DELTA);
    if (delta > 32767)
        delta = 32767;
    if (delta < -32768)
        delta = -32768;
    return static_cast<SHORT>(delta);
}

void TranslateWheel(const SDL_MouseWheelEvent& e)
{
    HWND window = WindowForSdlId(e.windowID);
    if (!window)
        return;
    bool flipped = e.direction == SDL_MOUSEWHEEL_FLIPPED;
    SHORT dy = WheelDelta(e.preciseY, e.y, flipped);
    SHORT dx = WheelDelta(e.preciseX, e.x, flipped);
    POINT screen = TrackedPointer(); // wheel messages carry screen coordinates
    LPARAM where = PointLParam(screen.x, screen.y);
    // A movement that rounds to 0 queues nothing, and a diagonal one queues two messages, vertical
    // first.
    if (dy != 0)
        QueueInput(Make(window, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), static_cast<WORD>(dy)), where));
    if (dx != 0)
        QueueInput(Make(window, WM_MOUSEHWHEEL, MAKEWPARAM(MouseKeyFlags(), static_cast<WORD>(dx)), where));
}

// True means an SDL event was consumed, not that a message is waiting: one event may queue none,
// one or several.
bool PollOne()
{
    SDL_Event event;
    if (!SDL_PollEvent(&event))
        return false;
    TranslateEvent(event);
    return true;
}

BOOL Peek(MSG* msg, HWND window, UINT min, UINT max, UINT remove)
{
    if (!msg)
        return FALSE;
    // Other threads get only posted messages and WM_QUIT; window upkeep, SDL input and painting
    // stay with the UI thread.
    bool ui = OnUiThread();
    if (ui) {
        DestroyLostWindows();
        ServiceRaiseRequests();
        ServiceAutoClose();
    }
    {
        std::lock_guard<std::mutex> guard(g_postLock);
        if (TakeFrom(g_posted, msg, window, min, max, remove)) {
            g_lastMessageTime = static_cast<LONG>(msg->time);
            return TRUE;
        }
    }
    // g_postLock must not be held here. Translating an event can run a window procedure, which may
    // call PostMessageA, and locking the non-recursive mutex again on the same thread would hang.
    if (ui) {
        for (;;) {
            // Queued input is tried before SDL is asked for more. Events translated on the way
            // that do not match the filter stay in g_input for a later call.
            if (TakeFrom(g_input, msg, window, min, max, remove)) {
                g_lastMessageTime = static_cast<LONG>(msg->time);
                return TRUE;
            }
            if (!PollOne())
                break;
        }
    }
    {
        std::lock_guard<std::mutex> guard(g_postLock);
        // WM_QUIT has no window, so a filter for one window never takes it (as on Win32).
        MSG quit = Make(nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0);
        if (g_quitPosted && Matches(quit, window, min, max)) {
            *msg = quit;
            // Taking the quit clears it, so it is delivered once; a peek without PM_REMOVE leaves
            // it pending.
            if (remove & PM_REMOVE)
                g_quitPosted = false;
            return TRUE;
        }
    }
    // WM_PAINT is built from window state and never sits in a queue, so the filter is checked by
    // hand. A keyboard-only range such as 0x0100 to 0x0109 skips it.
    if (ui && ((min == 0 && max == 0) || (WM_PAINT >= min && WM_PAINT <= max))) {
        if (HWND paint = FirstWindowToPaint(window)) {
            *msg = Make(paint, WM_PAINT, 0, 0);
            return TRUE; // stays until the window is validated, as on Win32
        }
    }
    return FALSE;
}

} // namespace

namespace platform_ui {

void QueueInput(const MSG& message) { g_input.push_back(message); }

// Works on the input queue alone and, like it, belongs to the UI thread. Erasing from a deque
// invalidates iterators, so the loop goes on from the one erase returns.
void DropQueuedFor(HWND window)
{
    for (auto it = g_input.begin(); it != g_input.end();)
        it = it->hwnd == window ? g_input.erase(it) : it + 1;
}

void TranslateEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: {
        // A quit request becomes a WM_CLOSE for each window not yet told, leaving the decision to
        // the window procedures. WM_QUIT is posted here only when no top-level window is left; a
        // window that was told but is still open holds it back.
        bool any = false;
        for (auto& win : TopLevelWindows()) {
            if (!win->sdl || win->closeDelivered)
                continue;
            win->closeDelivered = true;
            QueueInput(Make(win->handle, WM_CLOSE, 0, 0));
            any = true;
        }
        if (!any && TopLevelWindows().empty())
            PostQuitMessage(0);
        break;
    }
    case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event.key); break;
    case SDL_MOUSEMOTION: TranslateMotion(event.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateButton(event.button); break;
    case SDL_MOUSEWHEEL: TranslateWheel(event.wheel); break;
    case SDL_TEXTINPUT: TranslateText(event.text); break;
    case SDL_SYSWMEVENT:
        NoteSystemEvent(event);
        DestroyLostWindows();
        break;
    default: break;
    }
}

} // namespace platform_ui

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    return Peek(msg, window, filterMin, filterMax, remove);
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    return Peek(msg, window, filterMin, filterMax, remove);
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    for (;;) {
        // For WM_QUIT the message is still filled in, so the caller can read the exit code from
        // wParam after the FALSE.
        if (Peek(msg, window, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // The null event leaves whatever arrives in SDL's queue for Peek to translate. The 50 ms
        // limit lets Peek's timed work, such as the automatic close, run without any event. Other
        // threads have no SDL queue to wait on and poll every 5 ms.
        if (OnUiThread())
            SDL_WaitEventTimeout(nullptr, 50);
        else
            Sleep(5);
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    BYTE state[256];
    GetKeyboardState(state);
    WCHAR text[16] = {};
    // Keeps bits 16 to 24, the scan code with the extended flag as bit 8, and drops the Alt,
    // repeat and release bits: 0x01480001 gives 0x148.
    UINT scan = (static_cast<DWORD>(msg->lParam) >> 16) & 0x1FF;
    int units = ToUnicode(static_cast<UINT>(msg->wParam), scan, state, text, 16, 0);
    if (units <= 0)
        return FALSE;
    // One character message per UTF-16 unit, taken next, before later input.
    for (int i = units - 1; i >= 0; --i) {
        // Going backwards while pushing to the front keeps the text in order: for two units the
        // second goes in first and the first lands ahead of it. The copy keeps the key's lParam,
        // time and position.
        MSG ch = *msg;
        ch.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        ch.wParam = text[i];
        // Each thread's characters go to a queue it reads, since Peek looks at g_input only on the
        // UI thread.
        if (OnUiThread()) {
            g_input.push_front(ch);
        } else {
            std::lock_guard<std::mutex> guard(g_postLock);
            g_posted.push_front(ch);
        }
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    LRESULT result = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A procedure that does not validate would get WM_PAINT forever and hold the pump.
        if (auto win = FindWindowObject(msg->hwnd))
            win->invalid = false;
    }
    return result;
}

LRESULT DispatchMessageW(const MSG* msg) { return DispatchMessageA(msg); }

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An unknown window answers 0, which a procedure may also answer, so only the last error tells
    // the two apart.
    if (!FindWindowObject(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CallProc(window, message, wParam, lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is accepted and becomes a thread message, which a filter for one window does
    // not match.
    if (window && !FindWindowObject(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG msg {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = TrackedPointer();
    {
        std::lock_guard<std::mutex> guard(g_postLock);
        g_posted.push_back(msg);
    }
    // The UI thread may be asleep in GetMessageA's SDL wait, so a post from elsewhere wakes it. A
    // post from the UI thread itself needs no wake-up, as that thread is running.
    if (!OnUiThread())
        WakePump();
    return TRUE;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageA(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    std::lock_guard<std::mutex> guard(g_postLock);
    g_quitPosted = true;
    g_quitCode = exitCode;
}

// Peek sets this for posted and input messages, even when it does not remove them; WM_QUIT and
// WM_PAINT leave it unchanged.
LONG GetMessageTime() { return g_lastMessageTime; }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto win = FindWindowObject(window);
    if (!win)
        return 0;
    switch (message) {
    // In Win32, FALSE here would make window creation fail.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SETCURSOR:
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT) {
            HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR));
            if (cursor) {
                SetCursor(cursor);
                return TRUE;
            }
        }
        return FALSE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The begin and end pair is what validates the window; nothing is drawn.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SETICON: {
        // Fetched before SetIcon replaces it, because WM_SETICON answers the previous icon.
        HICON old = wParam == ICON_SMALL ? win->iconSmall : win->iconBig;
        SetIcon(*win, wParam, reinterpret_cast<HICON>(lParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? win->iconSmall : win->iconBig);
    case WM_SYSKEYDOWN:
        // Bit 29 is the Alt flag set by TranslateKey. Each step is sent through the window's own
        // procedure, so a program can stop Alt+F4 at WM_SYSCOMMAND or at WM_CLOSE.
        if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & (1u << 29)))
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Win32 uses the low four bits of the command internally, so they are masked off: 0xF063
        // still counts as SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;
        }
        return 0;
    default: return 0;
    }
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure answers 0 instead of being called.
    return proc ? proc(window, message, wParam, lParam) : 0;
}
