// A real X window under Xvfb: input typed and clicked with xdotool, and a painted bitmap seen on screen.
#include "WindowTestSupport.h"

#include "LogCapture.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace window_test;

namespace {

std::string SelfPath()
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof(buf), pipe))
            out.append(buf, n);
        ::pclose(pipe);
    }
    return out;
}

// Pumps until the predicate holds or the number of 5 ms steps has passed.
template <class Predicate> bool PumpUntil(Predicate done, int steps)
{
    for (int i = 0; i < steps; ++i) {
        Pump();
        if (done())
            return true;
        SDL_Delay(5);
    }
    return false;
}

// Under Xvfb: a 4 x 2 bitmap of known colours, blitted at the client area's top-left corner.
void CheckUnderX()
{
    RegisterTestClass();
    Recorder recorder;
    std::string title = "xvfb-test-" + std::to_string(::getpid());
    HWND window = CreateWindowExA(
        0, "TestWnd", title.c_str(), WS_VISIBLE | WS_CAPTION, 100, 100, 200, 150, nullptr, nullptr, nullptr, &recorder);
    ASSERT_NE(window, nullptr);
    Pump();
    const std::string xdotool = "env -u LD_PRELOAD xdotool ";
    std::string id = RunCommand(xdotool + "search --sync --name '^" + title + "$' 2>&1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    ASSERT_FALSE(id.empty());
    std::string said = RunCommand(xdotool + "windowfocus --sync " + id + " key a 2>&1");
    ASSERT_TRUE(PumpUntil([&] { return !recorder.of(WM_KEYUP).empty(); }, 400)) << said;
    // Xvfb now and then drops a click sent right after the pointer entered; it is sent again then.
    for (int attempt = 0; attempt < 5 && recorder.of(WM_LBUTTONUP).empty(); ++attempt) {
        said += RunCommand(xdotool + "mousemove --window " + id + " --sync 20 30 click 1 2>&1");
        PumpUntil([&] { return !recorder.of(WM_LBUTTONUP).empty(); }, 100);
    }
    ASSERT_FALSE(recorder.of(WM_LBUTTONUP).empty()) << said;
    auto downs = recorder.of(WM_KEYDOWN);
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(static_cast<DWORD>(downs[0].lParam) & 0x01FF0000u, 0x1Eu << 16);
    ASSERT_FALSE(recorder.of(WM_CHAR).empty());
    EXPECT_EQ(recorder.of(WM_CHAR)[0].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(recorder.of(WM_LBUTTONDOWN).at(0).lParam, MAKELPARAM(20, 30));
    EXPECT_EQ(GetForegroundWindow(), window);
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor)); // the real pointer, in screen pixels
    EXPECT_EQ(cursor.x, 120);
    EXPECT_EQ(cursor.y, 130);

    // A 24-bit BMP, bottom-up: red, green, blue, white over black, black, black, white.
    std::string root = testing_support::MakeTempFolder("xvfb");
    const unsigned char bmp[] = { 'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0,
        1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255 };
    static_assert(sizeof(bmp) == 78, "a 4 x 2 24-bit BMP");
    std::ofstream(root + "/p.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof(bmp));
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, (root + "/p.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    SelectObject(memory, bitmap);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 4, 2, memory, 0, 0, SRCCOPY)); // outside a paint: presented at once
    ReleaseDC(window, dc);
    DeleteDC(memory);
    SDL_Delay(100);
    std::string pixels
        = RunCommand("env -u LD_PRELOAD import -window root -crop 4x2+100+100 +repage -depth 8 txt:- 2>&1");
    for (const char* expected : { "0,0: (255,0,0)", "1,0: (0,255,0)", "2,0: (0,0,255)", "3,0: (255,255,255)",
             "0,1: (0,0,0)", "3,1: (255,255,255)" })
        EXPECT_NE(pixels.find(expected), std::string::npos) << expected << "\n" << pixels;
    DeleteObject(bitmap);
    DestroyWindow(window);
}

TEST(WindowXvfbTest, RealInputAndPaintReachTheWindow)
{
    if (std::getenv("VDR_XVFB_CHILD")) {
        CheckUnderX();
        return;
    }
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xdotool", X_OK) != 0
        || ::access("/usr/bin/import", X_OK) != 0)
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    // The sanitizer preload is kept for this binary only, not for Xvfb and the shell around it.
    const char* preload = std::getenv("LD_PRELOAD");
    std::string command = "env -u LD_PRELOAD xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' env "
                          "SDL_VIDEODRIVER=x11 VDR_XVFB_CHILD=1 LD_PRELOAD='"
        + std::string(preload ? preload : "") + "' '" + SelfPath()
        + "' --gtest_filter=WindowXvfbTest.RealInputAndPaintReachTheWindow 2>&1";
    std::string output = RunCommand(command + "; echo \"exit $?\"");
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_NE(output.find("exit 0"), std::string::npos) << output;
}

} // namespace
