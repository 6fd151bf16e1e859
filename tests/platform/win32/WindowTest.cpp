// Window classes and windows over SDL: creation messages, titles, showing, placement, queue order, focus.
#include "WindowTestSupport.h"

#include "win32/native_window.h"

#include <SDL2/SDL.h>

#include <thread>

using namespace window_test;

namespace {

// Answering WM_CREATE with -1 is how a Win32 procedure vetoes its window. Other messages go to the
// default procedure, so creation gets as far as that point.
LRESULT CALLBACK RefusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return -1;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(WindowClassTest, NamesAreCaseInsensitiveAndUnknownClassesFail)
{
    RegisterTestClass();
    WNDCLASSA again {};
    again.lpfnWndProc = &RecordingProc;
    // This differs only in case from the name registered above, so it must collide with it. A
    // return of 0 means failure.
    again.lpszClassName = "TESTWND";
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

    WNDCLASSA refusing {};
    refusing.lpfnWndProc = &RefusingProc;
    refusing.lpszClassName = "RefusingWnd";
    ASSERT_NE(RegisterClassA(&refusing), 0);
    // The class was registered successfully, so the null handle comes from the procedure's refusal
    // and not from an unknown name.
    EXPECT_EQ(CreateWindowExA(0, "RefusingWnd", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(WindowCreateTest, CreationSendsCreateWithParameterThenSizeMoveAndActivation)
{
    RegisterTestClass();
    Recorder recorder;
    // The class is looked up in lower case, and the recorder travels as the creation parameter,
    // which must end up in the window's user data.
    HWND window = CreateWindowExW(0, u"testwnd", u"VDR", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 30, 40, 200, 100,
        nullptr, nullptr, nullptr, &recorder);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&recorder));
    // WM_NCCREATE came before the procedure knew its recorder; the rest in Win32's order.
    std::vector<UINT> codes;
    for (const Received& r : recorder.all)
        codes.push_back(r.message);
    // Nothing has been pumped yet, so these messages were all sent from within the creation call.
    // Comparing the whole list catches extra messages as well as a changed order.
    std::vector<UINT> expected
        = { WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS };
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(recorder.of(WM_SIZE)[0].wParam, SIZE_RESTORED);
    // The requested 200 x 100 is reported unchanged as the client size, although the style has a
    // caption: no frame is taken off.
    EXPECT_EQ(recorder.of(WM_SIZE)[0].lParam, MAKELPARAM(200, 100));
    EXPECT_EQ(recorder.of(WM_MOVE)[0].lParam, MAKELPARAM(30, 40));
    EXPECT_EQ(LOWORD(recorder.of(WM_ACTIVATE)[0].wParam), WA_ACTIVE);
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), static_cast<LONG>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU));

    SDL_Window* native = platform::NativeWindow(window);
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(native), "VDR");
    // The title is UTF-16 (with a surrogate pair) and reaches SDL as UTF-8.
    const char16_t* title = u"Ферма \U0001F414";
    ASSERT_TRUE(SetWindowTextW(window, title));
    EXPECT_STREQ(SDL_GetWindowTitle(native), "\xD0\xA4\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0 \xF0\x9F\x90\x94");
    char16_t back[32];
    // The length counts UTF-16 units without the terminator: five letters, a space and two units
    // for the surrogate pair make 8.
    EXPECT_EQ(GetWindowTextW(window, back, 32), 8);
    EXPECT_EQ(std::u16string(back), std::u16string(title));
    // The class name matches in any case. The narrow variant below must find the same window from
    // the UTF-8 form of its title.
    EXPECT_EQ(FindWindowW(u"TESTWND", title), window);
    EXPECT_EQ(FindWindowA("TestWnd", "\xD0\xA4\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0 \xF0\x9F\x90\x94"), window);
    EXPECT_EQ(FindWindowW(u"TestWnd", u"Other"), nullptr);

    recorder.all.clear();
    ASSERT_TRUE(DestroyWindow(window));
    std::vector<UINT> destroy;
    for (const Received& r : recorder.all)
        destroy.push_back(r.message);
    // Deactivation first (it was the foreground window), then the two destroy messages last.
    ASSERT_GE(destroy.size(), 2u);
    EXPECT_EQ(destroy[destroy.size() - 2], WM_DESTROY);
    EXPECT_EQ(destroy.back(), WM_NCDESTROY);
    // From here on the handle is stale. Queries, sends and posts through it must fail with false,
    // null or 0, and must not reach the destroyed window.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(platform::NativeWindow(window), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_FALSE(SetWindowTextW(window, u"gone"));
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
}

class WindowTest : public WindowFixture { };

TEST_F(WindowTest, MinimiseAndRestoreReportSizeAndActivation)
{
    ASSERT_EQ(GetForegroundWindow(), window);
    // ShowWindow returns whether the window was visible before, hence true. Its messages are sent
    // during the call, so they can be checked without pumping.
    EXPECT_TRUE(ShowWindow(window, SW_FORCEMINIMIZE));
    EXPECT_TRUE(IsIconic(window));
    auto sizes = recorder.of(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    // A minimised window reports a size of 0 x 0, and its client rectangle is empty to match.
    EXPECT_EQ(sizes[0].lParam, 0);
    ASSERT_EQ(recorder.of(WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(LOWORD(recorder.of(WM_ACTIVATE)[0].wParam), WA_INACTIVE);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 0);

    recorder.all.clear();
    ShowWindow(window, SW_RESTORE);
    sizes = recorder.of(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(320, 240));
    EXPECT_EQ(GetForegroundWindow(), window);
    // Pumping SDL's own notices of the same changes sends nothing twice.
    recorder.all.clear();
    Pump();
    EXPECT_TRUE(recorder.of(WM_SIZE).empty());
}

TEST_F(WindowTest, PlacementKeepsTheClientSizeExact)
{
    // The frame adds nothing here: the adjusted rectangle keeps its width of 1280, so the same
    // numbers serve as client size and outer size, and the outer right edge is 100 + 1280 = 1380.
    RECT rect { 100, 50, 100 + 1280, 50 + 720 };
    ASSERT_TRUE(AdjustWindowRectEx(&rect, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0));
    EXPECT_EQ(rect.right - rect.left, 1280);
    ASSERT_TRUE(SetWindowPos(
        window, HWND_NOTOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, SWP_SHOWWINDOW));
    auto sizes = recorder.of(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(1280, 720));
    EXPECT_EQ(recorder.of(WM_MOVE).back().lParam, MAKELPARAM(100, 50));
    RECT client, outer;
    ASSERT_TRUE(GetClientRect(window, &client));
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 50);
    EXPECT_EQ(outer.right, 1380);

    RECT desktop;
    // The desktop window stands for the screen, so its rectangle has to agree with the system
    // metrics.
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(desktop.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(desktop.right, 0);

    // Changing the style alone neither hides the window nor drops the visible bit.
    SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_TRUE(IsWindowVisible(window));
    // The style just set left out WS_VISIBLE, yet reading it back shows the bit, because it
    // follows the window's real state.
    EXPECT_EQ(
        GetWindowLongA(window, GWL_STYLE), static_cast<LONG>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
}

TEST_F(WindowTest, QueueGivesPostedThenInputThenQuitThenPaint)
{
    // Any paint still pending is cleared first. The quit is then posted ahead of the key and the
    // user message, so the order read back can only come from the kinds of message and not from
    // the order of arrival.
    ValidateRect(window, nullptr);
    PostQuitMessage(3);
    SDL_Event key {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_B;
    SDL_PushEvent(&key);
    // Posting from another thread must reach the queue of the window's own thread. The join
    // ensures the message is in place before the first peek.
    std::thread([this] { PostMessageA(window, WM_USER + 1, 7, 8); }).join();
    InvalidateRect(window, nullptr, TRUE);

    std::vector<UINT> order;
    MSG msg;
    // The loop runs on past WM_QUIT, since the paint is due only after it.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        if (msg.message == WM_QUIT) {
            EXPECT_EQ(msg.wParam, 3u);
        }
        // This call makes the WM_CHAR out of the key-down. Being a posted message, it overtakes
        // the quit that was requested long before.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    std::vector<UINT> expected = { WM_USER + 1, WM_KEYDOWN, WM_CHAR, WM_QUIT, WM_PAINT };
    EXPECT_EQ(order, expected);
    // The paint was dispatched to DefWindowProc, which validated the window.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(recorder.of(WM_USER + 1).at(0).wParam, 7u);

    // A filter for one window never takes WM_QUIT; PM_NOREMOVE leaves messages in place.
    PostQuitMessage(0);
    EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    // This peek filters for WM_QUIT alone and leaves it in place, which is why the removing peek
    // after it still finds one.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(WindowTest, FocusEventsAndForegroundChangesActivate)
{
    // Focus changes are injected as events, so unlike ShowWindow they take effect only once
    // pumped.
    platform::InjectFocus(window, false);
    Pump();
    ASSERT_FALSE(recorder.of(WM_ACTIVATE).empty());
    EXPECT_EQ(LOWORD(recorder.of(WM_ACTIVATE).back().wParam), WA_INACTIVE);
    EXPECT_FALSE(recorder.of(WM_KILLFOCUS).empty());
    EXPECT_EQ(GetForegroundWindow(), nullptr);

    recorder.all.clear();
    platform::InjectFocus(window, true);
    Pump();
    EXPECT_EQ(LOWORD(recorder.of(WM_ACTIVATE).at(0).wParam), WA_ACTIVE);
    EXPECT_EQ(GetForegroundWindow(), window);

    Recorder other;
    // Created without WS_VISIBLE, so becoming the foreground window is left to the explicit call
    // below.
    HWND second
        = CreateWindowExW(0, u"TestWnd", u"Second", WS_CAPTION, 0, 0, 50, 50, nullptr, nullptr, nullptr, &other);
    ASSERT_NE(second, nullptr);
    recorder.all.clear();
    ASSERT_TRUE(SetForegroundWindow(second));
    EXPECT_EQ(GetForegroundWindow(), second);
    ASSERT_EQ(recorder.of(WM_ACTIVATE).size(), 1u);
    // When a window is deactivated, lParam names the one that takes over.
    EXPECT_EQ(recorder.of(WM_ACTIVATE)[0].lParam, reinterpret_cast<LPARAM>(second));
    // The window goes before its recorder leaves scope, because destruction still sends messages
    // to it.
    DestroyWindow(second);
}

TEST_F(WindowTest, WindowCloseAndQuitEventsBecomeWmClose)
{
    platform::InjectWindowClose(window);
    Pump();
    EXPECT_EQ(recorder.of(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(IsWindow(window)); // the procedure decides; ours keeps the window

    recorder.all.clear();
    WNDCLASSA plain {};
    // With the default procedure as its own, this window is destroyed by WM_CLOSE, whereas the
    // recording one survives it.
    plain.lpfnWndProc = &DefWindowProcA;
    plain.lpszClassName = "PlainWnd";
    RegisterClassA(&plain);
    HWND second
        = CreateWindowExA(0, "PlainWnd", "Second", WS_CAPTION, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    platform::InjectQuit(); // SIGTERM and SIGINT arrive this way
    Pump();
    EXPECT_TRUE(recorder.of(WM_CLOSE).empty()); // this window had its close already
    EXPECT_FALSE(IsWindow(second)); // DefWindowProc destroyed the other one on its WM_CLOSE
}

// VDR_CLOSE_AFTER_MS closes the first window once it has been shown that long (automated runs).
TEST(WindowAutoCloseTest, ClosesTheFirstWindowAfterTheDelay)
{
    // The threadsafe style starts the test program afresh for the child, so it does not inherit
    // threads or window state from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs in a child process, so the environment variable does not leak into other
    // tests. The exit code tells the outcome: 7 for a close after at least 30 ms, 8 for one that
    // came too early or a null window, 9 for none within 5000 ms.
    EXPECT_EXIT(
        {
            setenv("VDR_CLOSE_AFTER_MS", "30", 1);
            RegisterTestClass();
            Recorder recorder;
            // The delay runs from the moment the window is shown, inside the creation call.
            uint32_t start = SDL_GetTicks();
            HWND window = CreateWindowExW(
                0, u"TestWnd", u"Auto", WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr, &recorder);
            while (SDL_GetTicks() - start < 5000) {
                // The close is noticed only while messages are pumped, so the loop alternates
                // pumping with short sleeps.
                Pump();
                // The clock was read before the window was created, so the measured time includes
                // the whole delay.
                if (!recorder.of(WM_CLOSE).empty())
                    _exit(SDL_GetTicks() - start >= 30 && window ? 7 : 8);
                SDL_Delay(5);
            }
            _exit(9);
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace
