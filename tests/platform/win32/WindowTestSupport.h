// Test fixture for the windowing layer: a window whose procedure records every message it receives.
#pragma once

#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <gtest/gtest.h>

#include <vector>

namespace window_test {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct Recorder {
    std::vector<Received> all;
    std::vector<Received> of(UINT message) const
    {
        std::vector<Received> out;
        for (const Received& r : all)
            if (r.message == message)
                out.push_back(r);
        return out;
    }
};

// Finds its recorder the way the engine finds its device manager: from the creation parameter,
// kept in GWLP_USERDATA on WM_CREATE. WM_CLOSE is only recorded, so tests keep their window.
inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (recorder)
        recorder->all.push_back(Received { window, message, wParam, lParam });
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

inline void RegisterTestClass()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSW wc {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = &RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = u"TestWnd";
    done = RegisterClassW(&wc) != 0;
}

// Drains the queue as the engine's pump does.
inline int Pump()
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestClass();
        window = CreateWindowExW(0, u"TestWnd", u"Test", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 10, 20, 320, 240,
            nullptr, nullptr, GetModuleHandleA(nullptr), &recorder);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        Pump();
        platform::ResetInputState();
        recorder.all.clear();
    }
    void TearDown() override
    {
        if (IsWindow(window))
            DestroyWindow(window);
        Pump();
        platform::ResetInputState();
    }
    Recorder recorder;
    HWND window = nullptr;
};

} // namespace window_test
