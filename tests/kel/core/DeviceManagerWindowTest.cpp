// Device manager with its window: layer input to device events and key codes, Alt+F4, power, resize, throttle.
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "win32/timing.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Feeds key, pointer, focus and power input to a real window and checks what the device manager
// makes of it. Injected input waits in the platform layer until processMessages or runFrame pumps
// it; power messages are sent straight to the window. The listeners are plain functions, so they
// record into these two lists, which the fixture empties before each test. Device messages go to a
// listener object instead. Tests compare the recorded events with the device's own state.
std::vector<kel::KeyEvent> g_keys;
std::vector<std::string> g_events;

void OnKey(kel::KeyEvent e) { g_keys.push_back(e); }
void OnMove(int32_t x, int32_t y) { g_events.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
// Only the button is kept: the pointer tests press at one fixed position and check it through the
// device.
void OnDown(int32_t x, int32_t y, int32_t b) { g_events.push_back("down " + std::to_string(b)); }
void OnUp(int32_t x, int32_t y, int32_t b) { g_events.push_back("up " + std::to_string(b)); }
void OnResize(int32_t w, int32_t h) { g_events.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }

// Keeps every code in order of arrival, so a test can tell a single notification from a repeated
// one.
struct Messages : kel::DeviceMessageListener {
    std::vector<uint32_t> codes;
    void onDeviceMessage(uint32_t code) override { codes.push_back(code); }
};

class DeviceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_keys.clear();
        g_events.clear();
        // The window's cursor and loading picture are read from the game folder.
        previousFolder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        kel::ChangeFolder(game);
        // The size has to be set before the window is created, because the client area is made
        // from it.
        device.width = 320;
        device.height = 240;
        ASSERT_TRUE(device.createWindow());
        // The process-wide manager hears device messages; this one is told them through its own list.
        device.addDeviceMessageListener(&messages);
        // Messages caused by creating the window are handled before the listeners are added, so
        // they are not recorded as input of the test.
        device.processMessages();
        platform::ResetInputState();
        device.addListener(&OnKey, kel::EVENT_KEYBOARD, false);
        device.addListener(&OnMove, kel::EVENT_POINTER_MOVE, false);
        device.addListener(&OnDown, kel::EVENT_POINTER_DOWN, false);
        device.addListener(&OnUp, kel::EVENT_POINTER_UP, false);
        device.addListener(&OnResize, kel::EVENT_RESIZE, false);
        g_events.clear();
    }
    void TearDown() override
    {
        // The device holds only a pointer to this object. As the later member, the object is
        // destroyed before the device, so it has to be taken off the list first.
        device.removeDeviceMessageListener(&messages);
        DestroyWindow(device.window);
        device.processMessages();
        // Keys left down by a test belong to the layer, not to the device, and would change the
        // next test's modifiers.
        platform::ResetInputState();
        kel::ChangeFolder(previousFolder.c_str());
    }
    std::string previousFolder;
    kel::DeviceManager device;
    Messages messages;
};

TEST_F(DeviceWindowTest, WindowIsCentredWithTheClientSizeAndTitle)
{
    RECT client{};
    GetClientRect(device.window, &client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    char className[32] = {};
    GetClassNameA(device.window, className, sizeof(className));
    EXPECT_STREQ(className, "KelWnd");
    EXPECT_NE(device.loadingPicture, nullptr) << "store/loading_picture.bmp from the game folder";
    EXPECT_NE(device.gameCursor, nullptr);
}

TEST_F(DeviceWindowTest, PaintShowsTheLoadingPictureAtTheTopLeft)
{
    ASSERT_NE(device.loadingPicture, nullptr);
    BITMAP picture{};
    ASSERT_GT(GetObjectA(device.loadingPicture, sizeof(picture), &picture), 0);
    // The loop below reads three bytes a pixel, so any other depth would compare the wrong bytes.
    ASSERT_EQ(picture.bmBitsPixel, 24);
    // The picture has to cover the whole client area, or some of the compared pixels would lie
    // outside it.
    ASSERT_GE(picture.bmWidth, 320);
    ASSERT_GE(picture.bmHeight, 240);

    platform::SetPaintCapture(true);
    // Marks the whole client area for repainting; the paint itself happens in the pump that
    // follows, while capture is on.
    InvalidateRect(device.window, nullptr, TRUE);
    device.processMessages();
    platform::SetPaintCapture(false);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::LastPaint(device.window, w, h, pixels));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    const auto* rows = static_cast<const uint8_t*>(picture.bmBits);
    int mismatches = 0;
    for (int y = 0; y < h; ++y) {
        // The bitmap's rows are stored bottom up, so screen row 0 is the last one in memory.
        // bmWidthBytes is the stride with its padding, which can be more than three bytes times
        // the width.
        const uint8_t* row = rows + static_cast<size_t>(picture.bmHeight - 1 - y) * picture.bmWidthBytes;
        for (int x = 0; x < w; ++x) {
            // Bytes lie as blue, green, red and the captured pixel is 0xAARRGGBB, so the bytes 10
            // 20 30 in hex become 0xFF302010.
            uint32_t expected = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
            // Counting gives one failure with a total instead of up to 76800 separate ones.
            mismatches += pixels[static_cast<size_t>(y) * w + x] != expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(DeviceWindowTest, KeysBecomeKeyEventsWithVirtualCodeAltAndCharacter)
{
    struct Case {
        const char* what;
        std::vector<std::pair<BYTE, bool>> presses; // the last one is the key looked at
        kel::KeyEvent expected;
    };
    // The expected event lists action (0 down, 1 up), virtual key, modifiers and character. The
    // virtual key stays 'A' or '1' with Shift held; only the character changes to 'A' or '!'. With
    // both Alt codes down just the right Alt bit is set, and a key that types nothing has
    // character 0.
    const Case cases[] = {
        {"letter", {{'A', true}}, {0, 'A', 0, 'a'}},
        {"letter up", {{'A', true}, {'A', false}}, {1, 'A', 0, 'a'}},
        {"shifted letter", {{VK_SHIFT, true}, {'A', true}}, {0, 'A', 0, 'A'}},
        {"digit with shift", {{VK_SHIFT, true}, {'1', true}}, {0, '1', 0, '!'}},
        {"left Alt", {{VK_MENU, true}, {'Q', true}}, {0, 'Q', kel::KeyEvent::MOD_LEFT_ALT, 'q'}},
        {"right Alt wins", {{VK_MENU, true}, {VK_RMENU, true}, {'Q', true}}, {0, 'Q', kel::KeyEvent::MOD_RIGHT_ALT, 'q'}},
        {"function key", {{VK_F5, true}}, {0, VK_F5, 0, 0}},
        {"enter", {{VK_RETURN, true}}, {0, VK_RETURN, 0, '\r'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_keys.clear();
        for (auto p : c.presses)
            platform::InjectKey(p.first, p.second);
        device.processMessages();
        // Modifier keys produce events of their own, so there is one event for each press or
        // release and the key of interest is the last.
        ASSERT_EQ(g_keys.size(), c.presses.size());
        const kel::KeyEvent& e = g_keys.back();
        EXPECT_EQ(e.action, c.expected.action);
        EXPECT_EQ(e.virtualKey, c.expected.virtualKey);
        EXPECT_EQ(e.modifiers, c.expected.modifiers);
        EXPECT_EQ(e.character, c.expected.character);
        // Releases whatever the case left held, such as Shift, before the next one.
        platform::ResetInputState();
    }
    EXPECT_FALSE(device.quit);
}

TEST_F(DeviceWindowTest, KeysTypeTheTextOfThePlayersLayoutOnDownAndUp)
{
    // The key beside Backspace's row gives "é" on a French layout, "ß" on a German one; the key
    // right of L gives "ж" on a Russian one. SDL reports the press, its text, then the release.
    struct Case {
        BYTE key;
        // The layout's text as UTF-8, the form in which the layer delivers it.
        const char* text;
        // The same character as a single 16-bit code: C3 A9 holds the bits of 0x00E9, and D0 B6
        // those of 0x0436.
        uint16_t character;
    };
    const Case cases[] = {{'2', "\xC3\xA9", 0x00E9}, {VK_OEM_MINUS, "\xC3\x9F", 0x00DF}, {VK_OEM_1, "\xD0\xB6", 0x0436}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_keys.clear();
        platform::InjectKey(c.key, true);
        // The text arrives after the press it belongs to, yet the key-down event must already
        // carry it, so the two have to be joined before the listener is called.
        platform::InjectText(c.text);
        platform::InjectKey(c.key, false);
        device.processMessages();
        ASSERT_EQ(g_keys.size(), 2u);
        EXPECT_EQ(g_keys[0].action, 0u);
        EXPECT_EQ(g_keys[0].virtualKey, c.key);
        EXPECT_EQ(g_keys[0].character, c.character);
        EXPECT_EQ(g_keys[1].action, 1u);
        EXPECT_EQ(g_keys[1].character, c.character) << "the key-up carries its press's text";
    }
    // A press with no text of its own (an injected key) falls back on the US table again.
    g_keys.clear();
    platform::InjectKey('2', true);
    device.processMessages();
    ASSERT_EQ(g_keys.size(), 1u);
    // This key typed another character in the first case, so a plain '2' also shows that no
    // earlier text is remembered.
    EXPECT_EQ(g_keys[0].character, '2');
}

TEST_F(DeviceWindowTest, AltF4SetsQuitAndStillDeliversTheKey)
{
    platform::InjectKey(VK_MENU, true);
    platform::InjectKey(VK_F4, true);
    device.processMessages();
    EXPECT_TRUE(device.quit);
    // Alt is the first event and F4 the second; setting quit does not swallow either of them.
    ASSERT_EQ(g_keys.size(), 2u);
    EXPECT_EQ(g_keys[1].virtualKey, VK_F4);
    EXPECT_TRUE(IsWindow(device.window)) << "the default Alt+F4 close must not run";
}

TEST_F(DeviceWindowTest, AltEnterTogglesFullscreen)
{
    // Full screen needs a landscape desktop with a mode to take, and the fake one makes the result
    // independent of the real screen.
    platform::SetFakeDisplayModes({{1280, 720}, {1920, 1080}}, 1920, 1080);
    platform::InjectKey(VK_MENU, true);
    platform::InjectKey(VK_RETURN, true);
    device.processMessages();
    EXPECT_TRUE(device.fullscreen);
    platform::SetFakeDisplayModes({}, 0, 0);
}

TEST_F(DeviceWindowTest, PointerInputBecomesPointerEvents)
{
    platform::InjectMouseMove(device.window, 10, 20);
    for (int button = 1; button <= 3; ++button) {
        platform::InjectMouseButton(device.window, button, true, 10, 20);
        platform::InjectMouseButton(device.window, button, false, 10, 20);
    }
    platform::InjectMouseWheel(device.window, 1);
    platform::InjectMouseWheel(device.window, -1);
    // A double click is two plain pairs: the class asks for no double-click messages.
    platform::InjectMouseButton(device.window, 1, true, 10, 20, 1);
    platform::InjectMouseButton(device.window, 1, false, 10, 20, 1);
    platform::InjectMouseButton(device.window, 1, true, 10, 20, 2);
    platform::InjectMouseButton(device.window, 1, false, 10, 20, 2);
    device.processMessages();

    std::vector<std::string> moves, buttons;
    // Moves are split off because their number is not fixed, while the order of the button events
    // is compared exactly.
    for (const std::string& e : g_events)
        (e.rfind("move", 0) == 0 ? moves : buttons).push_back(e);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front(), "move 10,20");
    // A wheel step arrives as a release without a press: button 4 for a positive step, 5 for a
    // negative one.
    EXPECT_EQ(buttons, (std::vector<std::string>{"down 1", "up 1", "down 2", "up 2", "down 3", "up 3", "up 4", "up 5",
                                                  "down 1", "up 1", "down 1", "up 1"}));
    EXPECT_EQ(device.pointerX, 10);
    EXPECT_EQ(device.pointerY, 20);
    // The left button was released three times, so this is a flag and not a count.
    EXPECT_EQ(device.leftButtonReleased, 1u);
}

TEST_F(DeviceWindowTest, MinimisingFiresResizeWithTheStoredSize)
{
    testing_support::LogCapture log;
    ShowWindow(device.window, SW_MINIMIZE);
    device.processMessages();
    ASSERT_FALSE(g_events.empty());
    // The event carries the size the device stores, not the client size of a minimised window.
    EXPECT_EQ(g_events.back(), "resize 320x240");
    EXPECT_EQ(log.count("Minimize\n"), 1);
}

TEST_F(DeviceWindowTest, OnlyARealSuspendStopsFrames)
{
    struct Case {
        WPARAM code;
        bool suspended;
        bool resumed;
    };
    // The rows run in order on one device, so the suspended flag carries over from row to row. A
    // refused query clears it without counting as a resume, and the second suspend gives the
    // automatic resume something to end.
    const Case cases[] = {
        {PBT_APMSUSPEND, true, false},
        {PBT_APMRESUMESUSPEND, false, true},
        {PBT_APMQUERYSUSPEND, true, false},
        {PBT_APMQUERYSUSPENDFAILED, false, false},
        {PBT_APMPOWERSTATUSCHANGE, false, false},
        {PBT_APMSUSPEND, true, false},
        {PBT_APMRESUMEAUTOMATIC, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Cleared for each row, so a true value can only come from the message just sent.
        device.resumed = false;
        testing_support::LogCapture log;
        SendMessageA(device.window, WM_POWERBROADCAST, c.code, 0);
        EXPECT_EQ(device.suspended, c.suspended);
        EXPECT_EQ(device.resumed, c.resumed);
        char line[64];
        std::snprintf(line, sizeof(line), "WM_POWERBROADCAST 0x%x\n", static_cast<unsigned>(c.code));
        EXPECT_EQ(log.count(line), 1);
    }
}

TEST_F(DeviceWindowTest, InactiveWindowRunsTenFramesThenSleeps)
{
    using Clock = std::chrono::steady_clock;
    // Measures real time, because the throttle is a real sleep that a manual clock would not show.
    auto frameMs = [this] {
        auto start = Clock::now();
        device.runFrame();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    SetForegroundWindow(device.window);
    device.processMessages();
    ASSERT_TRUE(device.active);
    // Drops the messages from gaining the focus, so the list below holds only what the loss
    // causes.
    messages.codes.clear();

    platform::InjectFocus(device.window, false);
    device.processMessages(); // the layer learns of the loss here; the next pump sees it
    for (int frame = 1; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        // The limit lies below the 100 ms sleep, with room for a slow but unthrottled frame.
        EXPECT_LT(frameMs(), 90);
        EXPECT_FALSE(device.active);
    }
    // Ten frames without focus report the loss once, not once a frame.
    EXPECT_EQ(messages.codes, (std::vector<uint32_t>{kel::DEVICE_MESSAGE_DEACTIVATED}));
    EXPECT_GE(frameMs(), 100) << "the eleventh inactive frame sleeps";
    EXPECT_GE(frameMs(), 100);

    SetForegroundWindow(device.window);
    // No pump comes before this frame, so the frame itself has to notice the focus before it
    // decides whether to sleep.
    EXPECT_LT(frameMs(), 90) << "regaining the focus stops the sleep in the same frame";
    EXPECT_TRUE(device.active);
    EXPECT_EQ(messages.codes.back(), kel::DEVICE_MESSAGE_ACTIVATED);
}

// A window made after another starts its frame statistics and its time since input anew: the last window's rate, a
// sample begun or a key pressed on a clock since set back, does not time its first frames or when it rests.
TEST_F(DeviceWindowTest, ASecondWindowStartsItsFrameStatisticsAndInputTimeAnew)
{
    // A destructor puts the clock back, so it also happens when a failed ASSERT leaves the test
    // early.
    struct SystemClockAfter {
        ~SystemClockAfter()
        {
            platform::UseSystemClock();
            kel::Timer::instance().baseTick = GetTickCount();
        }
    } systemClockAfter;
    platform::UseManualClock(200000);
    kel::Timer::instance().baseTick = GetTickCount();
    // The lowest and highest rates are recorded only on an initialised device; without this they
    // would still hold their start values and the checks below would prove nothing.
    device.initialised = true;
    // 600 ms is enough for a full sample at this pace: four frames in 200 ms make 20 a second.
    for (int i = 0; i < 12; ++i) {
        platform::AdvanceManualClock(50);
        device.updateFrameStatistics();
    }
    ASSERT_FLOAT_EQ(device.fps, 20.0f);
    platform::InjectKey('A', true);
    platform::InjectKey('A', false);
    device.processMessages();
    // The clock has not moved since the key, so the time since input is zero.
    ASSERT_EQ(device.msSinceInput(), 0u);
    DestroyWindow(device.window);
    device.processMessages();
    platform::UseManualClock(100000); // the clock of the next run starts earlier
    kel::Timer::instance().baseTick = GetTickCount();

    ASSERT_TRUE(device.createWindow());
    // The same device object is used again, so these values show that creating a window resets
    // them rather than a constructor.
    EXPECT_FLOAT_EQ(device.fps, 60.0f);
    EXPECT_FLOAT_EQ(device.getFrameTime(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(device.minFps, 1000.0f);
    EXPECT_FLOAT_EQ(device.maxFps, 0.0f);
    // With no input recorded, the time since input is the whole tick count. A stamp kept from the
    // first window would lie ahead of the new clock.
    EXPECT_EQ(device.msSinceInput(), GetTickCount()) << "no input yet";
    for (int i = 0; i < 3; ++i) {
        platform::AdvanceManualClock(50);
        device.updateFrameStatistics();
    }
    EXPECT_FLOAT_EQ(device.fps, 60.0f) << "150 ms into the new window: its first sample has not ended";
}

TEST_F(DeviceWindowTest, SystemCursorSwapsTheGameCursorForArrowAndHand)
{
    // System cursors are shared, so loading one again gives the same handle and handles can be
    // compared directly.
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    device.applyCursor(device.gameCursor);
    EXPECT_EQ(device.currentCursor, device.gameCursor);
    // The cursor is also set on the window class, so both places must agree.
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(device.window, GCLP_HCURSOR)), device.gameCursor);

    device.setSystemCursor(true);
    EXPECT_EQ(device.currentCursor, arrow);
    // While the system cursor is on, applying the game cursor is answered with the arrow and
    // applying a different one with the hand.
    device.applyCursor(device.gameCursor);
    EXPECT_EQ(device.currentCursor, arrow);
    HCURSOR other = device.loadCursor("store/cursor.cur");
    device.applyCursor(other);
    EXPECT_EQ(device.currentCursor, hand);
    EXPECT_EQ(GetCursor(), hand);

    device.setSystemCursor(false);
    // The game cursor comes back, although the last one applied was the other cursor.
    EXPECT_EQ(device.currentCursor, device.gameCursor);
}

} // namespace
