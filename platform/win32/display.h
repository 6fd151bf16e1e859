// Win32 display devices, display modes, mode changes and monitors, over SDL2 displays and sysfs.
#pragma once

#include "win32/ui_types.h"

#include <vector>

constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x00000001;
constexpr DWORD DISPLAY_DEVICE_MULTI_DRIVER = 0x00000002;
constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE = 0x00000004;
constexpr DWORD DISPLAY_DEVICE_MIRRORING_DRIVER = 0x00000008;
constexpr DWORD DISPLAY_DEVICE_ACTIVE = 0x00000001;

struct DISPLAY_DEVICEA {
    DWORD cb;
    char DeviceName[32];
    char DeviceString[128];
    DWORD StateFlags;
    char DeviceID[128];
    char DeviceKey[128];
};

// One adapter per SDL display: DeviceName "\\.\DISPLAYn" (n from 1), DeviceString the display's name,
// display 0 primary, DeviceID "PCI\VEN_xxxx&DEV_yyyy" from the first DRM card's sysfs vendor and
// device files (zeros when there is none). With a device name, index 0 is its one monitor.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info, DWORD flags);

constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

struct DEVMODEA {
    char dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    POINT dmPosition;
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    char dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};
typedef DEVMODEA DEVMODE;

constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr DWORD ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu;
// Modes of a device (null or "\\.\DISPLAYn") in SDL's order; FALSE past the last one. 32 bits per
// pixel for 4-byte formats; the frequency is 0 when the driver does not know it (the Win32 value for
// "hardware default"). A driver that lists no usable mode has its desktop mode as the only mode.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD index, DEVMODEA* mode);
inline BOOL EnumDisplaySettings(LPCSTR device, DWORD index, DEVMODEA* mode)
{
    return EnumDisplaySettingsA(device, index, mode);
}

constexpr DWORD CDS_UPDATEREGISTRY = 0x00000001;
constexpr DWORD CDS_TEST = 0x00000002;
constexpr DWORD CDS_FULLSCREEN = 0x00000004;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_RESTART = 1;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
// Null or the desktop size restores the desktop: every window the layer made fullscreen leaves
// fullscreen. Another size must be one of the listed modes; the first top-level window then goes
// fullscreen in it (SDL_SetWindowDisplayMode). CDS_TEST only checks. WM_DISPLAYCHANGE follows.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
inline LONG ChangeDisplaySettings(DEVMODEA* mode, DWORD flags) { return ChangeDisplaySettingsA(mode, flags); }

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};

struct MONITORINFOEXA {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
    char szDevice[32];
};

HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
// Fills szDevice too when cbSize is that of MONITORINFOEXA.
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
inline BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) { return GetMonitorInfoA(monitor, info); }

namespace platform {

struct FakeDisplayMode {
    int width;
    int height;
    int bitsPerPixel = 32;
    int frequency = 60;
};

// Test hook: one primary display with these modes (in this enumeration order) and this desktop size,
// in place of SDL's. An empty list returns to SDL. Mode changes then only record the current mode.
// The same can be set for a whole process with the environment: VDR_DISPLAY_MODES="1024x768,1280x720,
// 1920x1080x16@75" (WxH[xBITS][@HZ], values 1..16384) and VDR_DESKTOP_SIZE="1920x1080" (without it the
// largest listed mode).
void SetFakeDisplayModes(const std::vector<FakeDisplayMode>& modes, int desktopWidth, int desktopHeight);

// Test hook: the folder read in place of /sys/class/drm (empty: the real one).
void SetDrmSysfsRootForTests(const char* folder);

} // namespace platform
