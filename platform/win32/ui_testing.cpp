// Test hooks that push real SDL events, so injected input takes the same path as the user's.
#include "win32/ui_testing.h"
#include "win32/keys.h"
#include "win32/ui_internal.h"
#include "win32/window.h"

#include <cstring>

using namespace platform_ui;

namespace {

uint32_t SdlIdOf(HWND window)
{
    // A null window stands for the one WindowForSdlId picks for id 0. If no live window is found
    // the id is 0 and the event is still sent.
    if (!window)
        window = WindowForSdlId(0);
    auto win = FindWindowObject(window);
    return win ? win->sdlId : 0;
}

// Starts video on demand, so a hook may be the first thing to need it; when video cannot start the
// event is dropped. SDL copies the event into its queue, so the callers' local variables are
// enough.
void Push(SDL_Event& event)
{
    if (EnsureVideo())
        SDL_PushEvent(&event);
}

// SDL_Event is a union, so the whole of it is cleared: fields a hook does not fill in read as
// zero, not as leftover stack data.
SDL_Event Blank(uint32_t type)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = type;
    event.common.timestamp = SDL_GetTicks();
    return event;
}

} // namespace

namespace platform {

void InjectKey(BYTE virtualKey, bool down, bool repeat)
{
    int scancode = ScancodeForVirtualKey(virtualKey);
    // A virtual key without a scancode is ignored. Video is started before SDL is asked below
    // which key the scancode gives in the current layout.
    if (scancode == SDL_SCANCODE_UNKNOWN || !EnsureVideo())
        return;
    SDL_Event event = Blank(down ? SDL_KEYDOWN : SDL_KEYUP);
    event.key.windowID = SdlIdOf(nullptr);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    uint16_t mod = ModifiersForInjection(virtualKey, down);
    // The range is 0x60 to 0x6E, so it covers the multiply, add and subtract keys as well as the
    // digits, but not VK_DIVIDE at 0x6F.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_DECIMAL)
        mod |= KMOD_NUM; // the keypad gives digits only with Num Lock on
    event.key.keysym.mod = mod;
    Push(event);
}

void InjectText(const char* utf8)
{
    if (!utf8 || !EnsureVideo())
        return;
    SDL_Event event = Blank(SDL_TEXTINPUT);
    event.text.windowID = SdlIdOf(nullptr);
    // The event has a small fixed buffer. Text that does not fit with its terminator is cut, so
    // long text needs several calls.
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    Push(event);
}

void InjectMouseMove(HWND window, int x, int y)
{
    SDL_Event event = Blank(SDL_MOUSEMOTION);
    event.motion.windowID = SdlIdOf(window);
    // Only the position is given; the relative motion fields stay 0.
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

void InjectMouseButton(HWND window, int button, bool down, int x, int y, int clicks)
{
    SDL_Event event = Blank(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
    event.button.windowID = SdlIdOf(window);
    // Buttons are numbered as in SDL, with 1 for left; any number outside 2 to 5 also counts as
    // left.
    event.button.button = static_cast<Uint8>(button == 2 ? SDL_BUTTON_MIDDLE
            : button == 3                                ? SDL_BUTTON_RIGHT
            : button == 4                                ? SDL_BUTTON_X1
            : button == 5                                ? SDL_BUTTON_X2
                                                         : SDL_BUTTON_LEFT);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The click count is passed on as given: a double click needs a press with 2 here, as SDL does
    // not count pushed events itself.
    event.button.clicks = static_cast<Uint8>(clicks);
    event.button.x = x;
    event.button.y = y;
    Push(event);
}

void InjectMouseWheel(HWND window, int notches, int horizontalNotches)
{
    SDL_Event event = Blank(SDL_MOUSEWHEEL);
    event.wheel.windowID = SdlIdOf(window);
    // In SDL's normal direction, positive y scrolls away from the user and positive x to the
    // right.
    event.wheel.y = notches;
    event.wheel.x = horizontalNotches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(event);
}

void InjectWindowClose(HWND window)
{
    SDL_Event event = Blank(SDL_WINDOWEVENT);
    event.window.windowID = SdlIdOf(window);
    // Concerns this one window, as its close button does; InjectQuit sends SDL_QUIT, which carries
    // no window id.
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(event);
}

void InjectFocus(HWND window, bool gained)
{
    SDL_Event event = Blank(SDL_WINDOWEVENT);
    event.window.windowID = SdlIdOf(window);
    // Only the notification is sent: SDL's own record of the focused window does not change.
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    Push(event);
}

void InjectQuit()
{
    SDL_Event event = Blank(SDL_QUIT);
    Push(event);
}

void ResetInputState() { ResetKeys(); }

} // namespace platform
