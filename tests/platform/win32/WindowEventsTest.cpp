// SDL input events become Win32 key and mouse messages with Win32's wParam/lParam packing.
#include "WindowTestSupport.h"

#include "win32/native_window.h"

#include <SDL2/SDL.h>

#include <string>

using namespace window_test;

namespace {

// The helpers queue raw SDL events addressed to the fixture's window, and nothing is checked until
// Pump has turned them into messages. The tests then read the recorder for what the window
// procedure received and ask GetKeyState and its relatives for the state left behind. Key state
// carries over from one pump to the next within a test, so the order of presses and releases
// matters.
class WindowEventsTest : public WindowFixture {
protected:
    Uint32 id() const { return SDL_GetWindowID(platform::NativeWindow(window)); }

    // mod is the modifier state the event itself claims; it is independent of the modifier keys
    // pressed through earlier calls, which lets a test make the two disagree. With sym left at
    // SDLK_UNKNOWN the scan code alone identifies the key.
    void Key(SDL_Scancode scancode, bool down, Uint16 mod = 0, SDL_Keycode sym = SDLK_UNKNOWN, bool repeat = false)
    {
        SDL_Event e {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void Motion(int x, int y)
    {
        SDL_Event e {};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id();
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    void Button(Uint8 button, bool down, int x, int y, Uint8 clicks = 1)
    {
        SDL_Event e {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id();
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    // y and x count whole notches and preciseY a fraction of one. flipped only sets the direction
    // field and leaves y as given, so turning the sign round is left to the code under test. The
    // event is given no pointer position.
    void Wheel(int y, int x = 0, float preciseY = 0, bool flipped = false)
    {
        SDL_Event e {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id();
        e.wheel.y = y;
        e.wheel.x = x;
        e.wheel.preciseY = preciseY;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }
    // The messages of one kind among the key and character messages received.
    std::vector<Received> keys() const
    {
        std::vector<Received> out;
        // The range also takes in the WM_SYS variants, so a key that wrongly became a system key
        // would show up here instead of disappearing from the count.
        for (const Received& r : recorder.all)
            if (r.message >= WM_KEYDOWN && r.message <= WM_SYSCHAR)
                out.push_back(r);
        return out;
    }
};

// scan holds the low eight bits only; the extended flag is kept apart because two keys can share a
// scan code. Return and keypad Enter are both VK_RETURN with 0x1C and differ in that flag alone.
struct KeyCase {
    SDL_Scancode scancode;
    Uint16 mod;
    WPARAM vk;
    DWORD scan;
    bool extended;
    WPARAM character; // 0: no WM_CHAR
};

TEST_F(WindowEventsTest, KeysCarryVirtualKeyScanCodeExtendedBitAndCharacter)
{
    // Keypad 7 appears twice because the Num Lock flag decides its meaning: with it VK_NUMPAD7 and
    // a character, without it VK_HOME and none. That Home is not extended, while the separate Home
    // key is.
    const KeyCase cases[] = {
        { SDL_SCANCODE_A, 0, 'A', 0x1E, false, 'a' },
        { SDL_SCANCODE_Z, 0, 'Z', 0x2C, false, 'z' },
        { SDL_SCANCODE_0, 0, '0', 0x0B, false, '0' },
        { SDL_SCANCODE_9, 0, '9', 0x0A, false, '9' },
        { SDL_SCANCODE_F1, 0, VK_F1, 0x3B, false, 0 },
        { SDL_SCANCODE_F12, 0, VK_F12, 0x58, false, 0 },
        { SDL_SCANCODE_RETURN, 0, VK_RETURN, 0x1C, false, '\r' },
        { SDL_SCANCODE_KP_ENTER, 0, VK_RETURN, 0x1C, true, '\r' },
        { SDL_SCANCODE_ESCAPE, 0, VK_ESCAPE, 0x01, false, 0x1B },
        { SDL_SCANCODE_TAB, 0, VK_TAB, 0x0F, false, '\t' },
        { SDL_SCANCODE_BACKSPACE, 0, VK_BACK, 0x0E, false, 0x08 },
        { SDL_SCANCODE_SPACE, 0, VK_SPACE, 0x39, false, ' ' },
        { SDL_SCANCODE_LEFT, 0, VK_LEFT, 0x4B, true, 0 },
        { SDL_SCANCODE_UP, 0, VK_UP, 0x48, true, 0 },
        { SDL_SCANCODE_HOME, 0, VK_HOME, 0x47, true, 0 },
        { SDL_SCANCODE_PAGEDOWN, 0, VK_NEXT, 0x51, true, 0 },
        { SDL_SCANCODE_DELETE, 0, VK_DELETE, 0x53, true, 0 },
        { SDL_SCANCODE_LSHIFT, 0, VK_SHIFT, 0x2A, false, 0 },
        { SDL_SCANCODE_RSHIFT, 0, VK_SHIFT, 0x36, false, 0 },
        { SDL_SCANCODE_RCTRL, 0, VK_CONTROL, 0x1D, true, 0 },
        { SDL_SCANCODE_KP_7, KMOD_NUM, VK_NUMPAD7, 0x47, false, '7' },
        { SDL_SCANCODE_KP_7, 0, VK_HOME, 0x47, false, 0 },
        { SDL_SCANCODE_KP_DIVIDE, 0, VK_DIVIDE, 0x35, true, '/' },
        { SDL_SCANCODE_KP_MULTIPLY, 0, VK_MULTIPLY, 0x37, false, '*' },
        { SDL_SCANCODE_MINUS, 0, VK_OEM_MINUS, 0x0C, false, '-' },
        { SDL_SCANCODE_GRAVE, 0, VK_OEM_3, 0x29, false, '`' },
        { SDL_SCANCODE_SLASH, 0, VK_OEM_2, 0x35, false, '/' },
        { SDL_SCANCODE_NONUSBACKSLASH, 0, VK_OEM_102, 0x56, false, '\\' },
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        // The rows share one window, so input state and recorded messages are cleared first;
        // leftovers from the previous row would upset the exact message count and the state bits
        // checked below.
        platform::ResetInputState();
        recorder.all.clear();
        Key(c.scancode, true, c.mod);
        Key(c.scancode, false, c.mod);
        Pump();
        auto got = keys();
        // A press and release give two messages, and a key with a character puts its WM_CHAR
        // between them.
        ASSERT_EQ(got.size(), c.character ? 3u : 2u);
        // The low word is the repeat count of 1. Keypad Enter gives 1 | 0x1C0000 | 0x1000000 =
        // 0x011C0001 on the way down.
        DWORD lParam = 1u | (c.scan << 16) | (c.extended ? 1u << 24 : 0);
        EXPECT_EQ(got[0].message, WM_KEYDOWN);
        EXPECT_EQ(got[0].wParam, c.vk);
        EXPECT_EQ(static_cast<DWORD>(got[0].lParam), lParam);
        if (c.character) {
            EXPECT_EQ(got[1].message, WM_CHAR);
            EXPECT_EQ(got[1].wParam, c.character);
        }
        EXPECT_EQ(got.back().message, WM_KEYUP);
        EXPECT_EQ(got.back().wParam, c.vk);
        // A release adds bit 30 (was down before) and bit 31 (going up), so keypad Enter ends with
        // 0xC11C0001.
        EXPECT_EQ(static_cast<DWORD>(got.back().lParam), lParam | (1u << 30) | (1u << 31));
    }
}

TEST_F(WindowEventsTest, UnknownKeysAreDroppedAndKeyCodesAloneAreEnough)
{
    Key(SDL_SCANCODE_UNKNOWN, true, 0, SDLK_UNKNOWN);
    // This one has a real scan code but is still expected to yield no message.
    Key(static_cast<SDL_Scancode>(SDL_SCANCODE_SLEEP), true);
    Key(SDL_SCANCODE_UNKNOWN, true, 0, SDLK_q); // an event that names only the key code
    Pump();
    auto got = keys();
    // The two messages are the key-down and character of Q, so the first two events left no trace.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>('Q'));
    EXPECT_EQ(got[1].message, WM_CHAR);
}

TEST_F(WindowEventsTest, ShiftStateChangesCharactersAndKeyStateKeepsBothSides)
{
    // The events carry no modifier flags, so the upper-case A and the exclamation mark can only
    // come from the Shift press having been tracked.
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_1, true);
    Pump();
    auto chars = recorder.of(WM_CHAR);
    // Shift itself makes no character, which leaves two for three presses.
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(chars[1].wParam, static_cast<WPARAM>('!'));
    // GetKeyState returns a signed 16-bit value whose top bit means held, so a held key reads as
    // negative. The plain VK_SHIFT is down when either side is, while the left and right codes
    // tell which.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_RSHIFT) & 0x8000, 0);
    EXPECT_LT(GetKeyState('A'), 0);
    BYTE state[256];
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_EQ(state[VK_SHIFT] & 0x80, 0x80);
    // A repeated key-down sets the previous-state bit.
    Key(SDL_SCANCODE_A, true, KMOD_LSHIFT, SDLK_UNKNOWN, true);
    Key(SDL_SCANCODE_LSHIFT, false);
    Pump();
    auto downs = recorder.of(WM_KEYDOWN);
    // The last key-down is the repeated A, since only a release was queued after it.
    EXPECT_EQ(static_cast<DWORD>(downs.back().lParam) & (1u << 30), 1u << 30);
    // Releasing the left side also clears the plain code, because the right side was never down.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST_F(WindowEventsTest, AltMakesSystemKeysWithContextBitAndRightAltIsTrackedApart)
{
    // The Alt press is itself a system key and carries the context bit: 1 | 0x380000 | 0x20000000
    // = 0x20380001.
    Key(SDL_SCANCODE_LALT, true, KMOD_LALT);
    Key(SDL_SCANCODE_F4, true, KMOD_LALT);
    Pump();
    auto downs = recorder.of(WM_SYSKEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(static_cast<DWORD>(downs[0].lParam), 1u | (0x38u << 16) | (1u << 29));
    EXPECT_EQ(downs[1].wParam, static_cast<WPARAM>(VK_F4));
    EXPECT_EQ(static_cast<DWORD>(downs[1].lParam), 1u | (0x3Eu << 16) | (1u << 29));
    EXPECT_LT(GetKeyState(VK_LMENU), 0);
    EXPECT_EQ(GetKeyState(VK_RMENU) & 0x8000, 0);
    // The pump's Alt+F4 test reads the "pressed since the last query" bit, once.
    EXPECT_EQ(GetAsyncKeyState(VK_LMENU) & 1, 1);
    EXPECT_EQ(GetAsyncKeyState(VK_LMENU) & 1, 0);
    // Both bits are expected on the first query: 0x8000 for still held and 1 for pressed since the
    // last one.
    EXPECT_EQ(GetAsyncKeyState(VK_F4) & 0x8001, 0x8001);
    // DefWindowProc turns Alt+F4 into SC_CLOSE and then WM_CLOSE.
    ASSERT_EQ(recorder.of(WM_SYSCOMMAND).size(), 1u);
    EXPECT_EQ(recorder.of(WM_SYSCOMMAND)[0].wParam, SC_CLOSE);
    EXPECT_EQ(recorder.of(WM_CLOSE).size(), 1u);

    // F4 goes up while Alt is still held, and the Alt release carries no modifier flag any more;
    // both must nevertheless arrive as WM_SYSKEYUP.
    Key(SDL_SCANCODE_F4, false, KMOD_LALT);
    Key(SDL_SCANCODE_LALT, false, 0);
    Key(SDL_SCANCODE_RALT, true, KMOD_RALT);
    Pump();
    EXPECT_EQ(GetKeyState(VK_LMENU) & 0x8000, 0);
    EXPECT_LT(GetKeyState(VK_RMENU), 0);
    // The plain VK_MENU follows the right Alt as well, although the left one is up by now.
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    auto ups = recorder.of(WM_SYSKEYUP);
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(static_cast<DWORD>(ups[0].lParam) >> 29, 7u); // Alt held, previously down, released
    EXPECT_EQ(recorder.of(WM_SYSKEYDOWN).back().lParam & (1 << 24), 1 << 24); // right Alt is extended

    // Ctrl+Alt (AltGr) is an ordinary key with no character on the US layout.
    recorder.all.clear();
    // Only the recorder was cleared: the right Alt pressed above is still held, so adding Ctrl
    // makes the combination. Both presses must then come as WM_KEYDOWN and not as system keys.
    Key(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL | KMOD_RALT);
    Key(SDL_SCANCODE_Q, true, KMOD_LCTRL | KMOD_RALT);
    Pump();
    auto plain = recorder.of(WM_KEYDOWN);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].wParam, static_cast<WPARAM>('Q'));
    EXPECT_TRUE(recorder.of(WM_CHAR).empty());
}

TEST_F(WindowEventsTest, ModifierFlagsCountAsHeldWhenTheirOwnEventWasMissed)
{
    platform::InjectKey(VK_F4, true); // no Alt at all: an ordinary key
    // No Alt key event was ever queued; the flag on F4 is the only hint. It must turn the key into
    // a system key and also mark the left Alt as held.
    Key(SDL_SCANCODE_F4, true, KMOD_LALT);
    Pump();
    auto downs = keys();
    // No key-down is made up for the missed Alt press, so just the two F4 messages are seen.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].message, WM_KEYDOWN);
    EXPECT_EQ(downs[1].message, WM_SYSKEYDOWN);
    EXPECT_LT(GetKeyState(VK_LMENU), 0);
}

TEST_F(WindowEventsTest, MouseMessagesPackClientCoordinatesAndButtonFlags)
{
    Motion(100, 50);
    Motion(-10, 70000);
    Pump();
    auto moves = recorder.of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(100, 50));
    // In 16 bits -10 is 0x10000 - 10 = 0xFFF6. LOWORD reads it unsigned and GET_X_LPARAM extends
    // the sign, so both views are checked.
    EXPECT_EQ(LOWORD(moves[1].lParam), 0xFFF6); // negative x in the low word, as captured mice give it
    EXPECT_EQ(GET_X_LPARAM(moves[1].lParam), -10);
    // Each move is announced with WM_SETCURSOR for the client area.
    auto cursors = recorder.of(WM_SETCURSOR);
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_EQ(cursors[0].lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));

    recorder.all.clear();
    Button(SDL_BUTTON_LEFT, true, 5, 6);
    Button(SDL_BUTTON_LEFT, false, 5, 6);
    // A click count of 2 is expected to give another WM_LBUTTONDOWN, not WM_LBUTTONDBLCLK.
    Button(SDL_BUTTON_LEFT, true, 5, 6, 2); // the second click of a double click
    Button(SDL_BUTTON_LEFT, false, 5, 6, 2);
    Button(SDL_BUTTON_RIGHT, true, 7, 8);
    Button(SDL_BUTTON_MIDDLE, true, 7, 8);
    Button(SDL_BUTTON_X1, true, 7, 8);
    Pump();
    std::vector<UINT> codes;
    // The range covers the double-click codes too, so one of them would break the comparison with
    // the expected list.
    for (const Received& r : recorder.all)
        if (r.message >= WM_LBUTTONDOWN && r.message <= WM_XBUTTONUP)
            codes.push_back(r.message);
    std::vector<UINT> expected = { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
        WM_MBUTTONDOWN, WM_XBUTTONDOWN };
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(recorder.of(WM_LBUTTONDOWN)[0].wParam, MK_LBUTTON);
    EXPECT_EQ(recorder.of(WM_LBUTTONDOWN)[0].lParam, MAKELPARAM(5, 6));
    // The flags describe the buttons held after the change, so releasing the only one leaves 0.
    // The middle press below lists the right button as well, because that was not released.
    EXPECT_EQ(recorder.of(WM_LBUTTONUP)[0].wParam, 0u);
    EXPECT_EQ(recorder.of(WM_MBUTTONDOWN)[0].wParam, static_cast<WPARAM>(MK_RBUTTON | MK_MBUTTON));
    // Which extra button was pressed sits in the high word of wParam; the low word has the
    // held-button flags.
    EXPECT_EQ(GET_XBUTTON_WPARAM(recorder.of(WM_XBUTTONDOWN)[0].wParam), XBUTTON1);
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST_F(WindowEventsTest, WheelGivesSignedDeltaAndScreenCoordinates)
{
    // The wheel events name no point of their own, so this motion supplies it: 10 + 40 and 20 + 30
    // give the screen point (50, 50).
    Motion(40, 30); // the window's client area starts at (10, 20) on screen
    // preciseY stays 0 here, so the whole notches in y have to count. One notch is 120 units.
    Wheel(1);
    Wheel(-2);
    // The flipped direction reverses the sign, so one notch up becomes -120.
    Wheel(1, 0, 0, true);
    // No whole notch has passed, yet half of one must still give 0.5 * 120 = 60.
    Wheel(0, 0, 0.5f);
    // Sideways movement alone goes out as WM_MOUSEHWHEEL and adds no empty WM_MOUSEWHEEL, hence
    // four vertical messages for five events.
    Wheel(0, 1);
    Pump();
    auto wheels = recorder.of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 4u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), 120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[1].wParam), -240);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[2].wParam), -120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[3].wParam), 60);
    EXPECT_EQ(wheels[0].lParam, MAKELPARAM(50, 50));
    POINT pt { GET_X_LPARAM(wheels[0].lParam), GET_Y_LPARAM(wheels[0].lParam) };
    ASSERT_TRUE(ScreenToClient(window, &pt));
    EXPECT_EQ(pt.x, 40);
    EXPECT_EQ(pt.y, 30);
    auto horizontal = recorder.of(WM_MOUSEHWHEEL);
    ASSERT_EQ(horizontal.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(horizontal[0].wParam), 120);
    // Without a real display the cursor position is the last pointer event's (a real one asks X).
    const char* driver = SDL_GetCurrentVideoDriver();
    // Driver may be null, so it is tested before a string is built from it. With other drivers
    // this check is left out, as the real pointer need not be at the queued position.
    if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
        POINT cursor;
        ASSERT_TRUE(GetCursorPos(&cursor));
        EXPECT_EQ(cursor.x, 50);
        EXPECT_EQ(cursor.y, 50);
    }
}

// A window that shows a picture of another size (scaled in its shape, centred between bars) reads every point in
// that picture's pixels: mouse messages, the wheel's point in client coordinates, and the way back to the screen.
TEST_F(WindowEventsTest, AWindowShowingAPictureOfAnotherSizeReadsPointsInThePicturesPixels)
{
    struct Case {
        const char* what;
        int pictureWidth, pictureHeight;
        int x, y; // a point of the 320 x 240 window
        int expectX, expectY;
    };
    // The scale is the smaller of 320 / width and 240 / height, and the bars share the rest
    // equally. A 640 x 240 picture gets min(0.5, 1) = 0.5 and is shown 120 high with a bar of (240
    // - 120) / 2 = 60, so (160, 100) reads as (160 / 0.5, (100 - 60) / 0.5) = (320, 80). A point
    // on a bar is not clamped: 20 - 80 = -60.
    const Case cases[] = {
        {"a narrower picture between side bars", 160, 240, 120, 120, 40, 120}, // shown at 80..240, scale 1
        {"a larger picture scaled down", 640, 480, 100, 60, 200, 120},          // scale 1/2, no bars
        {"a wider picture between bars above and below", 640, 240, 160, 100, 320, 80}, // 320 x 120 at y 60
        {"a point on a bar lies outside the picture", 160, 240, 20, 10, -60, 10},
        {"a picture of the window's size is read as it is", 320, 240, 37, 41, 37, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SetPresentSize(window, c.pictureWidth, c.pictureHeight);
        recorder.all.clear();
        Motion(c.x, c.y);
        Button(SDL_BUTTON_LEFT, true, c.x, c.y);
        Button(SDL_BUTTON_LEFT, false, c.x, c.y);
        // The wheel takes its point from the motion and clicks queued before it.
        Wheel(1);
        Pump();
        ASSERT_EQ(recorder.of(WM_MOUSEMOVE).size(), 1u);
        ASSERT_EQ(recorder.of(WM_LBUTTONDOWN).size(), 1u);
        ASSERT_EQ(recorder.of(WM_MOUSEWHEEL).size(), 1u);
        for (LPARAM at : {recorder.of(WM_MOUSEMOVE)[0].lParam, recorder.of(WM_LBUTTONDOWN)[0].lParam,
                          recorder.of(WM_LBUTTONUP)[0].lParam}) {
            EXPECT_EQ(GET_X_LPARAM(at), c.expectX);
            EXPECT_EQ(GET_Y_LPARAM(at), c.expectY);
        }
        // The wheel carries the screen point; the window's client coordinates of it are the picture's.
        const LPARAM screen = recorder.of(WM_MOUSEWHEEL)[0].lParam;
        // The screen point is the window's origin plus the unscaled window position. Scaling
        // enters only when ScreenToClient converts it, so applying it here as well would count it
        // twice.
        EXPECT_EQ(GET_X_LPARAM(screen), 10 + c.x);
        EXPECT_EQ(GET_Y_LPARAM(screen), 20 + c.y);
        POINT pt {GET_X_LPARAM(screen), GET_Y_LPARAM(screen)};
        ASSERT_TRUE(ScreenToClient(window, &pt));
        EXPECT_EQ(pt.x, c.expectX);
        EXPECT_EQ(pt.y, c.expectY);
        // The way back is checked only for points not left of the picture, which leaves out the
        // row that expects -60. pt still holds the picture coordinates from the conversion above.
        if (c.expectX >= 0) {
            ASSERT_TRUE(ClientToScreen(window, &pt));
            EXPECT_EQ(pt.x, 10 + c.x);
            EXPECT_EQ(pt.y, 20 + c.y);
        }
    }
    platform::SetPresentSize(window, 0, 0);
}

TEST_F(WindowEventsTest, InjectionHooksTakeTheSdlPath)
{
    // Alt goes down first and is never released, so Return and the keypad 3 that follow become
    // system keys as well.
    platform::InjectKey(VK_MENU, true);
    platform::InjectKey(VK_RETURN, true);
    platform::InjectKey(VK_NUMPAD3, true);
    platform::InjectMouseMove(window, 3, 4);
    platform::InjectMouseButton(window, 1, true, 3, 4);
    platform::InjectMouseWheel(window, -1);
    Pump();
    auto sys = recorder.of(WM_SYSKEYDOWN);
    ASSERT_EQ(sys.size(), 3u);
    EXPECT_EQ(sys[1].wParam, static_cast<WPARAM>(VK_RETURN));
    EXPECT_EQ(sys[2].wParam, static_cast<WPARAM>(VK_NUMPAD3));
    // Alt has no character, while the other two keys give one each, sent as WM_SYSCHAR because Alt
    // is held.
    EXPECT_EQ(recorder.of(WM_SYSCHAR).size(), 2u);
    // Using at() makes a missing message throw and fail the test instead of reading past the end
    // of an empty list.
    EXPECT_EQ(recorder.of(WM_LBUTTONDOWN).at(0).lParam, MAKELPARAM(3, 4));
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(recorder.of(WM_MOUSEWHEEL).at(0).wParam), -120);
}

} // namespace
