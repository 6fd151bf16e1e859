// Display devices and modes (SDL's, test lists, sysfs adapter ids), mode changes and monitors.
#include "WindowTestSupport.h"

#include "LogCapture.h"
#include "win32/files.h"
#include "win32/native_window.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace window_test;

namespace {

// The engine reads the vendor id after the first 8 characters and the device id after the first 17.
bool HasPciIds(const char* id)
{
    // Stops at the first character that is not a hex digit, the terminating zero included, so a
    // short id is not read past its end.
    auto hex4 = [](const char* p) {
        for (int i = 0; i < 4; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(p[i])))
                return false;
        return true;
    };
    // The order of the tests matters, since each part vouches for the characters before the next
    // offset. In PCI\VEN_8086&DEV_3E92 the vendor digits are characters 8 to 11, &DEV_ is 12 to 16
    // and the device digits are 17 to 20.
    return std::strncmp(id, "PCI\\VEN_", 8) == 0 && hex4(id + 8) && std::strncmp(id + 12, "&DEV_", 5) == 0
        && hex4(id + 17);
}

class DisplayTest : public ::testing::Test {
protected:
    // Both overrides outlive a test body, and TearDown also runs after a failed ASSERT, so the
    // next test starts from SDL's own modes and the default sysfs root.
    void TearDown() override
    {
        platform::SetFakeDisplayModes({}, 0, 0);
        platform::SetDrmSysfsRootForTests(nullptr);
    }
};

TEST_F(DisplayTest, TheOffscreenDisplayIsOnePrimaryDeviceWithItsDesktopMode)
{
    DISPLAY_DEVICEA dd {};
    dd.cb = sizeof(dd);
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &dd, 0));
    EXPECT_STREQ(dd.DeviceName, "\\\\.\\DISPLAY1");
    EXPECT_TRUE(dd.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE);
    EXPECT_FALSE(dd.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER);
    EXPECT_TRUE(HasPciIds(dd.DeviceID)) << dd.DeviceID;
    EXPECT_GT(std::strlen(dd.DeviceString), 0u);
    // Devices are enumerated by index until a call fails; with one display, index 1 already ends
    // the list.
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 1, &dd, 0));
    DISPLAY_DEVICEA monitor {};
    monitor.cb = sizeof(monitor);
    // Given a device name, the call enumerates the monitors of that device instead, so an unknown
    // name has none.
    EXPECT_TRUE(EnumDisplayDevicesA("\\\\.\\DISPLAY1", 0, &monitor, 0));
    EXPECT_FALSE(EnumDisplayDevicesA("\\\\.\\DISPLAY9", 0, &monitor, 0));

    DEVMODEA dm {};
    dm.dmSize = sizeof(dm);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
    EXPECT_EQ(dm.dmPelsWidth, 1024u);
    EXPECT_EQ(dm.dmPelsHeight, 768u);
    EXPECT_EQ(dm.dmBitsPerPel, 32u);
    EXPECT_EQ(dm.dmDisplayFrequency, 0u); // unknown under offscreen: Win32's "hardware default"
    // The driver lists no usable mode, so its desktop mode is the only one.
    ASSERT_TRUE(EnumDisplaySettingsA(dd.DeviceName, 0, &dm));
    EXPECT_EQ(dm.dmPelsWidth, 1024u);
    EXPECT_FALSE(EnumDisplaySettingsA(dd.DeviceName, 1, &dm));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);

    // The monitor nearest a point names the same device, which is how the adapter is found.
    HMONITOR monitorHandle = MonitorFromPoint(POINT { 5000, 5000 }, MONITOR_DEFAULTTONEAREST);
    // The point (5000, 5000) lies outside the 1024x768 desktop. The nearest-monitor flag still
    // yields the one monitor, while the null flag yields nothing.
    ASSERT_NE(monitorHandle, nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT { 5000, 5000 }, MONITOR_DEFAULTTONULL), nullptr);
    MONITORINFOEXA info {};
    // The size of the extended structure is what tells the call that there is room for szDevice
    // behind the plain MONITORINFO it is handed.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoA(monitorHandle, reinterpret_cast<MONITORINFO*>(&info)));
    EXPECT_STREQ(info.szDevice, dd.DeviceName);
    EXPECT_EQ(info.rcMonitor.right, 1024);
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    // A null mode asks for the desktop mode back and succeeds even when nothing was changed
    // before.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(DisplayTest, TestModesReplaceSdlsInTheirOrderAndChangesOnlyRecord)
{
    // Two entries share 1280x720 and differ only in depth, so the listing must neither sort nor
    // merge by size. The last two arguments set the desktop size, which need not be the first
    // mode.
    platform::SetFakeDisplayModes(
        { { 1024, 768 }, { 1280, 720 }, { 1280, 720, 16 }, { 1280, 1024 }, { 1366, 768 }, { 1920, 1080 } }, 1920, 1080);
    std::vector<std::pair<DWORD, DWORD>> listed;
    DEVMODEA dm {};
    // Mode indices run from 0 without gaps, so the first failing call marks the end of the list.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &dm); ++i)
        listed.emplace_back(dm.dmPelsWidth, dm.dmPelsHeight);
    std::vector<std::pair<DWORD, DWORD>> expected
        = { { 1024, 768 }, { 1280, 720 }, { 1280, 720 }, { 1280, 1024 }, { 1366, 768 }, { 1920, 1080 } };
    EXPECT_EQ(listed, expected);
    // Index 2 is the second 1280x720 entry, the one given with 16 bits; it shows that depth stays
    // with its own entry.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 2, &dm));
    EXPECT_EQ(dm.dmBitsPerPel, 16u);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);

    DEVMODEA change {};
    change.dmSize = sizeof(change);
    // dmFields names the members that count. Only width and height are asked for here, so the zero
    // depth and frequency place no demand on the match.
    change.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    change.dmPelsWidth = 1000;
    change.dmPelsHeight = 700;
    // 1000x700 is not in the list, and a size without an entry is refused rather than rounded to a
    // near one.
    EXPECT_EQ(ChangeDisplaySettingsA(&change, 0), DISP_CHANGE_BADMODE);
    change.dmPelsWidth = 1280;
    change.dmPelsHeight = 720;
    // CDS_TEST only asks whether the mode would do, so the screen width must still read 1920
    // afterwards.
    EXPECT_EQ(ChangeDisplaySettingsA(&change, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    // Without the test flag the change is recorded, and both the screen metrics and the current
    // settings now report 1280x720.
    EXPECT_EQ(ChangeDisplaySettingsA(&change, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
    EXPECT_EQ(dm.dmPelsHeight, 720u);
    change.dmPelsWidth = 1920; // the desktop size restores it
    change.dmPelsHeight = 1080;
    EXPECT_EQ(ChangeDisplaySettingsA(&change, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);

    // An empty list with a zero desktop size removes the override, which brings back the 1024-wide
    // offscreen desktop.
    platform::SetFakeDisplayModes({}, 0, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

TEST_F(DisplayTest, TheEnvironmentListIsParsedStrictly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process reads the environment once
    // The block runs in the child process, so the variables do not leak into other tests. Of seven
    // entries three survive: a word, a zero width, a width of 99999 and trailing junk each drop
    // their own entry and leave the neighbours alone. Missing parts become 32 bits and 60 Hz, so
    // 1024x768 reads back as 1024x768x32@60. The desktop width of 1366 is taken although no listed
    // mode has it.
    EXPECT_EXIT(
        {
            setenv("VDR_DISPLAY_MODES", "1024x768,bogus,1280x720x16@75,0x5,99999x5,1920x1080,800x600junk", 1);
            setenv("VDR_DESKTOP_SIZE", "1366x768", 1);
            std::string seen;
            DEVMODEA dm {};
            for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &dm); ++i)
                seen += std::to_string(dm.dmPelsWidth) + "x" + std::to_string(dm.dmPelsHeight) + "x"
                    + std::to_string(dm.dmBitsPerPel) + "@" + std::to_string(dm.dmDisplayFrequency) + " ";
            seen += "desktop " + std::to_string(GetSystemMetrics(SM_CXSCREEN));
            fprintf(stderr, "[%s]\n", seen.c_str());
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[1024x768x32@60 1280x720x16@75 1920x1080x32@60 desktop 1366\\]");
}

void WriteText(const std::string& path, const std::string& text)
{
    // The path must contain a slash: everything before the last one is the folder, which has to
    // exist because ofstream does not create folders.
    platform::CreateFolders(path.substr(0, path.rfind('/')));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the layer reads the file.
    std::ofstream(path) << text;
}

TEST_F(DisplayTest, AdapterIdsComeFromTheBootCardInSysfs)
{
    // Three cards with different gaps: card0 has ids but no boot_vga, card1 has every file, and
    // card2 has a vendor that is not a number.
    std::string root = testing_support::MakeTempFolder("drm");
    WriteText(root + "/card0/device/vendor", "0x10de\n");
    WriteText(root + "/card0/device/device", "0x1c82\n");
    WriteText(root + "/card0-HDMI-A-1/device/vendor", "0x1234\n"); // a connector, not a card
    WriteText(root + "/card1/device/vendor", "0x8086\n");
    WriteText(root + "/card1/device/device", "0x3e92\n");
    WriteText(root + "/card1/device/subsystem_vendor", "0x1043\n");
    WriteText(root + "/card1/device/subsystem_device", "0x8694\n");
    WriteText(root + "/card1/device/revision", "0x02\n");
    WriteText(root + "/card1/device/boot_vga", "1\n");
    WriteText(root + "/card2/device/vendor", "zz\n");
    WriteText(root + "/card2/device/device", "0x0001\n");
    platform::SetDrmSysfsRootForTests(root.c_str());
    DISPLAY_DEVICEA dd {};
    dd.cb = sizeof(dd);
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &dd, 0));
    // The subsystem device comes before the subsystem vendor: 0x8694 and 0x1043 make
    // SUBSYS_86941043. Hex digits come out in upper case without the 0x or the newline of the
    // sysfs files.
    EXPECT_STREQ(dd.DeviceID, "PCI\\VEN_8086&DEV_3E92&SUBSYS_86941043&REV_02");

    // The root is not set again, so the next query has to notice the new file content by itself.
    WriteText(root + "/card1/device/boot_vga", "0\n");
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &dd, 0));
    // card0 has no subsystem or revision files, and those parts are left out of the id rather than
    // filled with zeros.
    EXPECT_STREQ(dd.DeviceID, "PCI\\VEN_10DE&DEV_1C82"); // the first card when none is the boot card

    // With no card to read, the id keeps its shape with zero digits, so code that reads at fixed
    // offsets still finds digits there.
    platform::SetDrmSysfsRootForTests((root + "/none").c_str());
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &dd, 0));
    EXPECT_STREQ(dd.DeviceID, "PCI\\VEN_0000&DEV_0000");
}

class DisplayWindowTest : public WindowFixture { };

TEST_F(DisplayWindowTest, RestoringTheDesktopTakesWindowsOutOfFullscreen)
{
    SDL_Window* native = platform::NativeWindow(window);
    // Fullscreen is set through SDL directly, so the restore below has to act on the window's real
    // state and not on a mode change recorded earlier.
    ASSERT_EQ(SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN), 0);
    ASSERT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN);
    // Drops what the switch to fullscreen may have sent, so the count below covers the restore
    // alone.
    recorder.all.clear();
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN);
    auto changes = recorder.of(WM_DISPLAYCHANGE);
    ASSERT_EQ(changes.size(), 1u);
    // WM_DISPLAYCHANGE carries the new width in the low word and the height in the high word.
    EXPECT_EQ(changes[0].lParam, MAKELPARAM(1024, 768));
    DEVMODEA other {};
    other.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    other.dmPelsWidth = 800;
    other.dmPelsHeight = 600;
    EXPECT_EQ(ChangeDisplaySettingsA(&other, 0), DISP_CHANGE_BADMODE); // not among the modes
    // Flag 0 is MONITOR_DEFAULTTONULL, yet the origin lies on the display, so both calls must give
    // the same handle.
    EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), MonitorFromPoint(POINT { 0, 0 }, 0));
}

} // namespace
