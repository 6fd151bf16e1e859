// Display devices, modes and monitors from SDL (or a test list), adapter ids from sysfs, screen metrics.
#include "win32/display.h"
#include "win32/messages.h"
#include "win32/ui_internal.h"
#include "win32/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include <dirent.h>
#include <unistd.h>

using namespace platform_ui;

namespace {

// Answers Win32 questions about displays, modes, monitors and screen metrics either from SDL or
// from a fake list set by a test or the environment. The helpers for counts, modes and bounds
// first check under g_displayLock whether the fake is active, and otherwise release the lock,
// start video and ask SDL. The Win32 entry points build on those helpers, so both sources take the
// same route to the caller. A mode change either updates the fake's current mode or switches SDL
// windows, then tells the top-level windows. The lock is not recursive, so helpers ending in
// Locked expect it held, while the others take it themselves and must be called without it.
struct Mode {
    int width = 0;
    int height = 0;
    int bits = 32;
    // Zero means the rate is unknown, which callers of EnumDisplaySettingsA see unchanged.
    int frequency = 0;
};

struct Fake {
    bool active = false;
    std::vector<Mode> modes;
    Mode desktop;
    Mode current;
};

// Guards the four variables below. Helpers that use it drop it before calling SDL or another
// helper that locks, because locking a std::mutex twice on one thread is undefined and usually
// hangs.
std::mutex g_displayLock;
Fake g_fake;
// Set once the environment has been read or a test has chosen its own list, so the environment
// cannot later replace that choice.
bool g_envRead = false;
std::string g_drmRoot;
// Display index to the handle already given out for it. Entries are not removed here, so a handle
// stays tied to its index.
std::map<int, HMONITOR> g_monitors;

// Reads one number per pass and lets the separator choose the next slot: 0 width, 1 height, 2
// bits, 3 Hz. "1920x1080x16@75" fills all four; "800x600@75" jumps from slot 1 to 3 and keeps 32
// bits. On failure mode is left untouched.
bool ParseSize(const std::string& text, Mode& mode)
{
    // WxH[xBITS][@HZ], every number 1..16384 (bits 1..64, Hz 0..1000).
    int values[4] = { 0, 0, 32, 60 };
    int field = 0;
    size_t i = 0;
    // The loop ends through the break at the end of the text or a return, as field never passes 3.
    while (field < 4) {
        size_t start = i;
        long long v = 0;
        // At most six digits are taken, so the value fits an int. A seventh digit is then read as
        // a separator and rejects the text.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 6)
            v = v * 10 + (text[i++] - '0');
        // No digit where a number must start, as in an empty item, "x600" or "800x".
        if (i == start)
            return false;
        values[field] = static_cast<int>(v);
        if (i == text.size())
            break;
        char sep = text[i++];
        // The field tests fix the order: bits can only follow the height, and Hz can follow the
        // height or the bits. Anything after the Hz number is refused.
        if (sep == 'x' && field < 2)
            field = field + 1;
        else if (sep == '@' && field >= 1 && field < 3)
            field = 3;
        else
            return false;
    }
    // A lone width such as "800" ends with field still 0 and is refused here.
    if (field < 1 || values[0] < 1 || values[0] > 16384 || values[1] < 1 || values[1] > 16384 || values[2] < 1
        || values[2] > 64 || values[3] > 1000)
        return false;
    mode = Mode { values[0], values[1], values[2], values[3] };
    return true;
}

// Fills g_fake from the environment on the first call and does nothing afterwards. The caller must
// hold g_displayLock.
void ReadEnvironmentLocked()
{
    if (g_envRead)
        return;
    // Set before the early returns, so an absent or useless list is not parsed again on each
    // query.
    g_envRead = true;
    const char* list = std::getenv("VDR_DISPLAY_MODES");
    if (!list || !*list)
        return;
    std::vector<Mode> modes;
    std::string text(list);
    size_t start = 0;
    // The test includes equality so that a trailing comma gives one last empty item, which
    // ParseSize refuses, and the loop then ends normally.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        Mode mode;
        // Malformed items are skipped one by one; the rest of the list still counts.
        if (ParseSize(item, mode))
            modes.push_back(mode);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (modes.empty())
        return;
    // The largest area becomes the desktop, the first one winning a tie. For
    // "1024x768,1920x1080x16@75" the areas are 786432 and 2073600, so the desktop is 1920x1080 at
    // 16 bits and 75 Hz.
    Mode desktop = *std::max_element(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) {
        return static_cast<long long>(a.width) * a.height < static_cast<long long>(b.width) * b.height;
    });
    const char* size = std::getenv("VDR_DESKTOP_SIZE");
    Mode given;
    // Only the size is taken from the variable; bits and frequency stay those of the largest
    // listed mode. The size need not be in the list.
    if (size && ParseSize(size, given))
        desktop.width = given.width, desktop.height = given.height;
    g_fake = Fake { true, modes, desktop, desktop };
}

// Every lookup of the fake goes through here or FakeDisplays, so the environment is read before
// the first answer. The caller must hold g_displayLock.
bool FakeLocked()
{
    ReadEnvironmentLocked();
    return g_fake.active;
}

// Gives 1 for the fake. A video start that fails, or a negative SDL error result, becomes 0, so
// callers can loop on the count without checking for errors.
int DisplayCount()
{
    {
        std::lock_guard<std::mutex> guard(g_displayLock);
        if (FakeLocked())
            return 1;
    }
    if (!EnsureVideo())
        return 0;
    int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 0;
}

Mode FromSdl(const SDL_DisplayMode& m)
{
    // Four-byte formats count as 32 bits even when SDL reports 24 used bits, as for XRGB8888,
    // since Win32 programs look for 32. RGB565 stays 16, and an unknown format, which has 0 bits,
    // becomes 32.
    int bits = SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(m.format));
    return Mode { m.w, m.h, bits ? bits : 32, m.refresh_rate > 0 ? m.refresh_rate : 0 };
}

// False means no such display or no usable size, and out is then unchanged. ChangeDisplaySettingsA
// relies on that to keep its own fallback value.
bool CurrentMode(int display, Mode& out)
{
    {
        std::lock_guard<std::mutex> guard(g_displayLock);
        if (FakeLocked()) {
            if (display != 0)
                return false;
            out = g_fake.current;
            return true;
        }
    }
    if (!EnsureVideo())
        return false;
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(display, &m) != 0 || m.w <= 0 || m.h <= 0)
        return false;
    out = FromSdl(m);
    return true;
}

// The mode the desktop had before any fullscreen switch, unlike CurrentMode, which follows the
// switch. ChangeDisplaySettingsA compares against it to tell a restore from a change.
bool DesktopMode(int display, Mode& out)
{
    {
        std::lock_guard<std::mutex> guard(g_displayLock);
        if (FakeLocked()) {
            if (display != 0)
                return false;
            out = g_fake.desktop;
            return true;
        }
    }
    if (!EnsureVideo())
        return false;
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(display, &m) != 0 || m.w <= 0 || m.h <= 0)
        return false;
    out = FromSdl(m);
    return true;
}

// Keeps the source's order, because the position in this vector is the index that
// EnumDisplaySettingsA callers count through.
std::vector<Mode> ModesOf(int display)
{
    {
        std::lock_guard<std::mutex> guard(g_displayLock);
        if (FakeLocked())
            return display == 0 ? g_fake.modes : std::vector<Mode>();
    }
    std::vector<Mode> modes;
    if (!EnsureVideo())
        return modes;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w > 0 && m.h > 0)
            modes.push_back(FromSdl(m));
    }
    Mode desktop;
    // DesktopMode takes g_displayLock itself, which works because the guard above ended with its
    // block.
    if (modes.empty() && DesktopMode(display, desktop))
        modes.push_back(desktop); // some drivers (offscreen) list no usable mode
    return modes;
}

// Right and bottom are exclusive: a 1280x1024 display at x 1920 gives left 1920 and right 3200. A
// null work skips the usable area, and on failure neither rectangle is written.
bool DisplayBounds(int display, RECT& rect, RECT* work)
{
    {
        std::lock_guard<std::mutex> guard(g_displayLock);
        if (FakeLocked()) {
            if (display != 0)
                return false;
            // Built from the current mode, so a fake mode change also changes the monitor bounds
            // and the primary screen rectangle.
            rect = RECT { 0, 0, g_fake.current.width, g_fake.current.height };
            if (work)
                *work = rect;
            return true;
        }
    }
    if (!EnsureVideo())
        return false;
    SDL_Rect r;
    if (SDL_GetDisplayBounds(display, &r) != 0)
        return false;
    rect = RECT { r.x, r.y, r.x + r.w, r.y + r.h };
    if (work) {
        SDL_Rect u;
        *work = SDL_GetDisplayUsableBounds(display, &u) == 0 ? RECT { u.x, u.y, u.x + u.w, u.y + u.h } : rect;
    }
    return true;
}

// "\\.\DISPLAYn" to its index; null is the primary display.
int DisplayIndexOf(LPCSTR device)
{
    if (!device)
        return 0;
    const char* prefix = "\\\\.\\DISPLAY";
    size_t n = std::strlen(prefix);
    // Case matters in the prefix, and anything else gives -1, which callers treat as an unknown
    // device.
    if (std::strncmp(device, prefix, n) != 0)
        return -1;
    const char* digits = device + n;
    int value = 0;
    if (!*digits)
        return -1;
    for (const char* p = digits; *p; ++p) {
        // Checking value before the next digit keeps it at 10009 or less, so a long run of digits
        // cannot overflow. It also refuses trailing text such as "\Monitor0".
        if (*p < '0' || *p > '9' || value > 1000)
            return -1;
        value = value * 10 + (*p - '0');
    }
    // Names count from 1 and indexes from 0, so "DISPLAY2" gives 1, provided at least two displays
    // exist.
    return value >= 1 && value <= DisplayCount() ? value - 1 : -1;
}

std::string DeviceName(int display) { return "\\\\.\\DISPLAY" + std::to_string(display + 1); }

// Cuts the text to fit and always ends it with a zero byte. The size must be at least 1, since one
// byte is kept for that zero.
void CopyText(char* dest, size_t size, const std::string& text)
{
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

// A sysfs id file holds "0x10de\n": up to four hex digits.
bool ReadHexId(const std::string& path, unsigned& value)
{
    std::ifstream file(path);
    std::string text;
    if (!file || !std::getline(file, text))
        return false;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    // Longer values are refused rather than cut, so the result fits 16 bits.
    if (text.empty() || text.size() > 4)
        return false;
    value = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'   ? c - 'a' + 10
            : c >= 'A' && c <= 'F'   ? c - 'A' + 10
                                     : -1;
        // value may already hold the digits read so far, so callers must use it only when the
        // result is true.
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
}

struct Adapter {
    std::string id; // "PCI\VEN_xxxx&DEV_yyyy..."
    std::string driver;
};

// The first DRM card (the boot display when marked) with readable PCI ids.
Adapter FindAdapter()
{
    // The root is copied under the lock so that the file reads below run without it.
    std::string root;
    {
        std::lock_guard<std::mutex> guard(g_displayLock);
        root = g_drmRoot.empty() ? "/sys/class/drm" : g_drmRoot;
    }
    std::vector<std::pair<int, std::string>> cards;
    if (DIR* dir = ::opendir(root.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            // Accepts "card0" to "card9999"; connector entries such as "card0-DP-1" fail the
            // length or the digit test.
            if (name.size() < 5 || name.compare(0, 4, "card") != 0 || name.size() > 8)
                continue;
            if (!std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            cards.emplace_back(std::atoi(name.c_str() + 4), name);
        }
        ::closedir(dir);
    }
    // readdir has no fixed order, so sorting by number makes the choice repeatable and puts card2
    // before card10.
    std::sort(cards.begin(), cards.end());
    Adapter best;
    bool bestBoot = false;
    for (const auto& card : cards) {
        std::string device = root + "/" + card.second + "/device/";
        unsigned vendor = 0, id = 0;
        if (!ReadHexId(device + "vendor", vendor) || !ReadHexId(device + "device", id))
            continue;
        unsigned boot = 0;
        bool isBoot = ReadHexId(device + "boot_vga", boot) && boot == 1;
        // The first readable card is kept until a boot card turns up, and the first boot card then
        // stays. With card0 plain and card1 and card2 marked as boot, card1 wins.
        if (!best.id.empty() && (bestBoot || !isBoot))
            continue;
        char text[96];
        std::snprintf(text, sizeof(text), "PCI\\VEN_%04X&DEV_%04X", vendor, id);
        std::string full = text;
        unsigned subVendor = 0, subDevice = 0, revision = 0;
        if (ReadHexId(device + "subsystem_vendor", subVendor) && ReadHexId(device + "subsystem_device", subDevice)) {
            // The device comes before the vendor here, the reverse of the first part, as Windows
            // writes its PCI hardware ids.
            std::snprintf(text, sizeof(text), "&SUBSYS_%04X%04X", subDevice, subVendor);
            full += text;
        }
        // The field is two digits wide, so a larger revision is left out.
        if (ReadHexId(device + "revision", revision) && revision <= 0xFF) {
            std::snprintf(text, sizeof(text), "&REV_%02X", revision);
            full += text;
        }
        best.id = full;
        char link[256];
        ssize_t n = ::readlink((device + "driver").c_str(), link, sizeof(link) - 1);
        // Drops the driver of a card chosen earlier, in case this one has no readable driver link.
        best.driver.clear();
        if (n > 0) {
            // readlink does not write an ending zero; the buffer was passed one byte short to
            // leave room for it.
            link[n] = 0;
            // The link is a path to the driver's folder, and its last part is the name:
            // ".../drivers/amdgpu" gives "amdgpu".
            const char* slash = std::strrchr(link, '/');
            best.driver = slash ? slash + 1 : link;
        }
        bestBoot = isBoot;
    }
    if (best.id.empty())
        best.id = "PCI\\VEN_0000&DEV_0000";
    return best;
}

// Creates the handle on first use and returns the same one afterwards, so programs can compare
// monitor handles for equality. The lock covers both the search and the insertion, which stops two
// threads from making two handles for one display.
HMONITOR MonitorHandle(int display)
{
    std::lock_guard<std::mutex> guard(g_displayLock);
    auto it = g_monitors.find(display);
    if (it != g_monitors.end())
        return it->second;
    struct MonitorObject : Object {
        explicit MonitorObject(int d)
            : Object(Kind::Monitor)
            , display(d)
        {
        }
        int display;
    };
    HMONITOR handle = static_cast<HMONITOR>(AddHandle(std::make_shared<MonitorObject>(display)));
    g_monitors[display] = handle;
    return handle;
}

// The reverse of MonitorHandle. Handles it did not give out, null among them, yield -1.
int MonitorIndex(HMONITOR monitor)
{
    std::lock_guard<std::mutex> guard(g_displayLock);
    for (const auto& entry : g_monitors)
        if (entry.second == monitor)
            return entry.first;
    return -1;
}

// Sends bits per pixel in wParam, and width and height in the low and high words of lParam:
// 1280x720 gives 0x02D00500. Call it without g_displayLock, since a window procedure may well
// query the display from inside the message.
void BroadcastDisplayChange(const Mode& mode)
{
    for (auto& win : TopLevelWindows())
        CallProc(win->handle, WM_DISPLAYCHANGE, static_cast<WPARAM>(mode.bits),
            MAKELPARAM(static_cast<WORD>(mode.width), static_cast<WORD>(mode.height)));
}

} // namespace

namespace platform_ui {

RECT PrimaryScreenRect()
{
    RECT rect { 0, 0, 0, 0 };
    // A failed call leaves rect alone, so the answer without a display is the empty rectangle set
    // above.
    DisplayBounds(0, rect, nullptr);
    return rect;
}

// The locking form of FakeLocked, for code that does not hold g_displayLock.
bool FakeDisplays()
{
    std::lock_guard<std::mutex> guard(g_displayLock);
    return FakeLocked();
}

} // namespace platform_ui

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info, DWORD)
{
    if (!info)
        return FALSE;
    DISPLAY_DEVICEA out {};
    // Carries the caller's size through the copy at the end, which starts with this field.
    out.cb = info->cb;
    if (device) {
        int display = DisplayIndexOf(device);
        if (display < 0 || index != 0)
            return FALSE;
        CopyText(out.DeviceName, sizeof(out.DeviceName), DeviceName(display) + "\\Monitor0");
        CopyText(out.DeviceString, sizeof(out.DeviceString), "Generic PnP Monitor");
        out.StateFlags = DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_MULTI_DRIVER;
        CopyText(out.DeviceID, sizeof(out.DeviceID), "MONITOR\\Default_Monitor");
    } else {
        int count = DisplayCount();
        // The end of the enumeration: callers raise index from 0 until they get FALSE.
        if (index >= static_cast<DWORD>(count))
            return FALSE;
        int display = static_cast<int>(index);
        Adapter adapter = FindAdapter();
        // The kernel driver's name comes first. Without one, the video driver and display name are
        // joined, and a fake display with no driver reads "test display".
        std::string description = adapter.driver;
        if (description.empty()) {
            const char* name = FakeDisplays() ? "test display" : SDL_GetDisplayName(display);
            const char* driver = FakeDisplays() ? "" : SDL_GetCurrentVideoDriver();
            description
                = std::string(driver ? driver : "") + (driver && *driver ? " " : "") + (name ? name : "display");
        }
        CopyText(out.DeviceName, sizeof(out.DeviceName), DeviceName(display));
        CopyText(out.DeviceString, sizeof(out.DeviceString), description);
        out.StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (display == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
        CopyText(out.DeviceID, sizeof(out.DeviceID), adapter.id);
    }
    // A caller with an older, shorter record gets what fits.
    size_t size = info->cb >= sizeof(DWORD) ? std::min<size_t>(info->cb, sizeof(out)) : sizeof(out);
    std::memcpy(info, &out, size);
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD index, DEVMODEA* mode)
{
    if (!mode)
        return FALSE;
    int display = DisplayIndexOf(device);
    // A null device gives index 0 even when no display exists; the mode lookups below then fail
    // and return FALSE.
    if (display < 0 || display >= std::max(DisplayCount(), 1))
        return FALSE;
    Mode chosen;
    if (index == ENUM_CURRENT_SETTINGS) {
        if (!CurrentMode(display, chosen))
            return FALSE;
    } else if (index == ENUM_REGISTRY_SETTINGS) {
        if (!DesktopMode(display, chosen))
            return FALSE;
    } else {
        std::vector<Mode> modes = ModesOf(display);
        if (index >= modes.size())
            return FALSE;
        chosen = modes[index];
    }
    // Saved across the memset because it is the caller's statement of extra room behind the
    // record, not something this call decides.
    WORD driverExtra = mode->dmDriverExtra;
    std::memset(mode, 0, sizeof(*mode));
    CopyText(mode->dmDeviceName, sizeof(mode->dmDeviceName), DeviceName(display));
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmDriverExtra = driverExtra;
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS;
    mode->dmBitsPerPel = static_cast<DWORD>(chosen.bits);
    mode->dmPelsWidth = static_cast<DWORD>(chosen.width);
    mode->dmPelsHeight = static_cast<DWORD>(chosen.height);
    mode->dmDisplayFrequency = static_cast<DWORD>(chosen.frequency);
    return TRUE;
}

// Works out the wanted mode from the desktop plus the fields the caller marked, checks it, and
// then applies it to the fake or to SDL. It always acts on display 0.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    Mode desktop;
    if (!DesktopMode(0, desktop))
        return DISP_CHANGE_FAILED;
    Mode wanted = desktop;
    if (mode) {
        // A record with no field flags at all still has its width and height used. Bits and
        // frequency are read only when flagged.
        bool anyField = mode->dmFields != 0;
        if (!anyField || (mode->dmFields & DM_PELSWIDTH))
            wanted.width = static_cast<int>(mode->dmPelsWidth);
        if (!anyField || (mode->dmFields & DM_PELSHEIGHT))
            wanted.height = static_cast<int>(mode->dmPelsHeight);
        if ((mode->dmFields & DM_BITSPERPEL) && mode->dmBitsPerPel)
            wanted.bits = static_cast<int>(mode->dmBitsPerPel);
        // In Win32 a frequency of 0 or 1 means the hardware default, so the desktop's rate is
        // kept.
        if ((mode->dmFields & DM_DISPLAYFREQUENCY) && mode->dmDisplayFrequency > 1)
            wanted.frequency = static_cast<int>(mode->dmDisplayFrequency);
    }
    // Only the size decides: asking for the desktop size counts as a restore, whatever the bits or
    // frequency.
    bool restore = wanted.width == desktop.width && wanted.height == desktop.height;
    if (!restore) {
        std::vector<Mode> modes = ModesOf(0);
        bool listed = std::any_of(modes.begin(), modes.end(),
            [&](const Mode& m) { return m.width == wanted.width && m.height == wanted.height; });
        if (!listed)
            return DISP_CHANGE_BADMODE;
    }
    // Placed after the mode check and before any change, so a test reports BADMODE just as a real
    // call would.
    if (flags & CDS_TEST)
        return DISP_CHANGE_SUCCESSFUL;
    bool fake = FakeDisplays();
    if (fake) {
        std::lock_guard<std::mutex> guard(g_displayLock);
        g_fake.current = restore ? g_fake.desktop : wanted;
    } else if (restore) {
        for (auto& win : TopLevelWindows())
            if (win->sdl && (SDL_GetWindowFlags(win->sdl) & SDL_WINDOW_FULLSCREEN))
                SDL_SetWindowFullscreen(win->sdl, 0);
    } else {
        auto windows = TopLevelWindows();
        if (!windows.empty() && windows.front()->sdl) {
            // The format is left open, so SDL matches on size and rate and picks the format
            // itself.
            SDL_DisplayMode request { SDL_PIXELFORMAT_UNKNOWN, wanted.width, wanted.height, wanted.frequency, nullptr };
            SDL_DisplayMode closest;
            // The display mode is set before the window goes fullscreen so that the switch uses
            // it.
            if (SDL_GetClosestDisplayMode(0, &request, &closest))
                SDL_SetWindowDisplayMode(windows.front()->sdl, &closest);
            if (SDL_SetWindowFullscreen(windows.front()->sdl, SDL_WINDOW_FULLSCREEN) != 0)
                return DISP_CHANGE_FAILED;
        }
    }
    // Windows are told the mode actually in force, which may differ from the request. If it cannot
    // be read, now keeps the wanted values.
    Mode now = wanted;
    CurrentMode(0, now);
    BroadcastDisplayChange(now);
    return DISP_CHANGE_SUCCESSFUL;
}

// Returns the first display containing the point, and otherwise lets flags choose among null, the
// primary and the nearest by squared distance.
HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    int count = DisplayCount();
    int nearest = -1;
    long long nearestDistance = 0;
    for (int i = 0; i < count; ++i) {
        RECT r;
        if (!DisplayBounds(i, r, nullptr))
            continue;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return MonitorHandle(i);
        // The right edge is outside the rectangle, hence the + 1: with right at 1920, x 1920 is 1
        // away and x 1919 is inside.
        long long dx = point.x < r.left ? r.left - point.x : point.x >= r.right ? point.x - r.right + 1 : 0;
        long long dy = point.y < r.top ? r.top - point.y : point.y >= r.bottom ? point.y - r.bottom + 1 : 0;
        long long distance = dx * dx + dy * dy;
        if (nearest < 0 || distance < nearestDistance)
            nearest = i, nearestDistance = distance;
    }
    if (flags == MONITOR_DEFAULTTONULL || count == 0)
        return nullptr;
    // nearest stays negative when no display would give its bounds, and the primary is then the
    // answer.
    if (flags == MONITOR_DEFAULTTOPRIMARY || nearest < 0)
        return MonitorHandle(0);
    return MonitorHandle(nearest);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags)
{
    auto win = FindWindowObject(window);
    // SDL's display index has no meaning for the single fake display, so with the fake active the
    // window's rectangle decides instead.
    if (win && win->sdl && !FakeDisplays()) {
        int display = SDL_GetWindowDisplayIndex(win->sdl);
        if (display >= 0)
            return MonitorHandle(display);
    }
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
    // The centre point stands for the window, so a window spanning two displays belongs to the one
    // holding its middle.
    return MonitorFromPoint(POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 }, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info)
{
    // cbSize tells which record the caller passed, so it must match one of the two exactly and be
    // set before the call.
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA)))
        return FALSE;
    int display = MonitorIndex(monitor);
    RECT bounds, work;
    if (display < 0 || !DisplayBounds(display, bounds, &work))
        return FALSE;
    info->rcMonitor = bounds;
    info->rcWork = work;
    info->dwFlags = display == 0 ? MONITORINFOF_PRIMARY : 0;
    // MONITORINFOEXA begins with the same fields in the same order, so the name is the only part
    // left to add; 32 is the size of szDevice.
    if (info->cbSize == sizeof(MONITORINFOEXA))
        CopyText(reinterpret_cast<MONITORINFOEXA*>(info)->szDevice, 32, DeviceName(display));
    return TRUE;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
        Mode mode;
        if (!CurrentMode(0, mode))
            return 0;
        return (index == SM_CXSCREEN || index == SM_CXFULLSCREEN) ? mode.width : mode.height;
    }
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
        // Grows into the smallest rectangle holding all displays. With 1920x1080 at 0,0 and
        // 1280x1024 at -1280,0 the origin is -1280,0 and the size 3200x1080.
        RECT all { 0, 0, 0, 0 };
        int count = DisplayCount();
        for (int i = 0; i < count; ++i) {
            RECT r;
            if (!DisplayBounds(i, r, nullptr))
                continue;
            if (i == 0) {
                all = r;
            } else {
                all.left = std::min(all.left, r.left), all.top = std::min(all.top, r.top);
                all.right = std::max(all.right, r.right), all.bottom = std::max(all.bottom, r.bottom);
            }
        }
        if (index == SM_XVIRTUALSCREEN)
            return all.left;
        if (index == SM_YVIRTUALSCREEN)
            return all.top;
        return index == SM_CXVIRTUALSCREEN ? all.right - all.left : all.bottom - all.top;
    }
    case SM_CMONITORS: return DisplayCount();
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 5;
    default: return 0; // frames, captions and borders belong to the window manager
    }
}

namespace platform {

// Replaces the whole fake at once under the lock, which also resets the current mode to the
// desktop. The modes are taken as given, without the range checks ParseSize applies.
void SetFakeDisplayModes(const std::vector<FakeDisplayMode>& modes, int desktopWidth, int desktopHeight)
{
    std::lock_guard<std::mutex> guard(g_displayLock);
    // Set for an empty list too, so going back to SDL does not bring in the environment's modes.
    g_envRead = true;
    if (modes.empty()) {
        g_fake = Fake {};
        return;
    }
    Fake fake;
    fake.active = true;
    for (const FakeDisplayMode& m : modes)
        fake.modes.push_back(Mode { m.width, m.height, m.bitsPerPixel, m.frequency });
    // The desktop is always 32 bits at 60 Hz here, whatever the listed modes say, and its size
    // need not be among them.
    fake.desktop = Mode { desktopWidth, desktopHeight, 32, 60 };
    fake.current = fake.desktop;
    g_fake = fake;
}

// Takes effect on the next EnumDisplayDevicesA call for an adapter, since FindAdapter reads the
// folder afresh each time. Null acts like an empty path.
void SetDrmSysfsRootForTests(const char* folder)
{
    std::lock_guard<std::mutex> guard(g_displayLock);
    g_drmRoot = folder ? folder : "";
}

} // namespace platform
