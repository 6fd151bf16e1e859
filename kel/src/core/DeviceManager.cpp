// The device manager: window and its procedure, display-mode choice, input, activity, listener registry and frame loop.
#include "core/DeviceManager.h"
#include "sound/al/OpenALSoundManager.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Renderer.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "resource/LocaleManager.h"
#include "win32/display_link.h"
#include "win32/system.h"
#include "win32/timing.h"
#include "d3d9/pacing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kel {

namespace {

const char* const kWindowClass = "KelWnd";

// The display went away under the game: the layer ends the process right after this.
void OnDisplayLost(const char* what)
{
    Log::instance().error("DeviceManager: %s, the game ends\n", what ? what : "the display was lost");
}

// Folds only the letters A to Z. The loop stops where the shorter string ends, so the last
// comparison is true only when both end together: "Default" equals "default", but "defaults" does
// not.
bool EqualsIgnoreCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
    }
    return *a == *b;
}

// Four hexadecimal digits of a bus-style device id at an offset; false when they are not there.
bool ReadHexId(const char* text, size_t offset, uint32_t& value)
{
    value = 0;
    if (std::strlen(text) < offset + 4)
        return false;
    // The four characters are copied out and terminated because strtoul, given the original text,
    // would run on into further hexadecimal digits behind them.
    char digits[5];
    std::memcpy(digits, text + offset, 4);
    digits[4] = '\0';
    char* end = nullptr;
    unsigned long parsed = std::strtoul(digits, &end, 16);
    if (end == digits)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// Keeps the delivery depth right even when a listener throws.
struct DeliveryScope {
    int& depth;
    std::list<ListenerEntry>& listeners;
    explicit DeliveryScope(int& d, std::list<ListenerEntry>& l) : depth(d), listeners(l) { ++depth; }
    ~DeliveryScope()
    {
        // Deliveries nest when a listener causes another event, and an outer loop's iterator may
        // stand on an entry removed further in. Marked entries are therefore erased only when the
        // outermost delivery ends.
        if (--depth == 0)
            listeners.remove_if([](const ListenerEntry& e) { return e.removed; });
    }
};

} // namespace

DeviceManager& DeviceManager::instance()
{
    // Created on first use and not deleted, so the manager stays usable while other static objects
    // are torn down at process exit.
    static DeviceManager* manager = new DeviceManager;
    return *manager;
}

DeviceManager::DeviceManager()
    : pendingMessage(0), desktopLocked(false), active(true), invalidateAccumulator(0), loadingPicture(nullptr),
      rendererType(RENDERER_DIRECTX9), renderer(nullptr), soundManagerType(SOUND_MANAGER_OPENAL),
      soundManager(nullptr), globalMenuManager(nullptr), lastListenerId(0), adapter{}, windowX(0), windowY(0),
      width(0), height(0), desktopWidth(0), desktopHeight(0), bitsPerPixel(32), fullscreen(false), quit(false),
      initialised(false), inactiveFrames(0), suspended(false), resumed(false), pointerX(0), pointerY(0),
      leftButtonReleased(1), instanceHandle(nullptr), window(nullptr), startKeyboardLayout(nullptr),
      sampleStartTick(Timer::instance().elapsedMs()), framesInSample(0), fps(60.0f), minFps(1000.0f),
      maxFps(0.0f), averageFps(0.0f), systemCursor(false), gameCursor(nullptr), currentCursor(nullptr),
      startCursor(nullptr)
{
}

// Blocks for the whole run: after the setup it fires the init event, stays in run() until quit is
// set and only then returns true. A failed renderer or window returns false before the loop. Width
// and height must have been chosen by then, since createWindow takes the window's size from them
// and nothing in here sets them.
bool DeviceManager::Init()
{
    Log& log = Log::instance();
    bitsPerPixel = 32;
    windowX = 0;
    windowY = 0;
    desktopWidth = static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN));
    desktopHeight = static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));

    if (rendererType == RENDERER_DIRECTX9) {
        renderer = new DirectX9SceneManager(this);
        renderer->createDirect3D();
    } else {
        log.error("DeviceManager::Init() Renderer type not defined.\n");
        return false;
    }

    instanceHandle = GetModuleHandleA(nullptr);
    getGpuInfo();

    if (!createWindow()) {
        log.error("DeviceManager::Init() Window creation failed (error %u).\n", static_cast<unsigned>(GetLastError()));
        return false;
    }

    initialised = renderer->onApplicationInit();
    if (!initialised) {
        log.error("DeviceManager::Init() Renderer initialization failed.\n");
        return false;
    }

    if (soundManagerType == SOUND_MANAGER_OPENAL) {
        // A manager that could not open a device stays and hands out silent sounds.
        soundManager = new OpenALSoundManager();
    } else if (soundManagerType == SOUND_MANAGER_NONE) {
        log.error("DeviceManager::Init() Sound manager type not defined.\n");
        return false;
    }
    // Missing sound does not stop the start. The window is hidden while the note is up, so it
    // cannot cover the message box, and the game then goes on silently.
    if (!soundManager || !soundManager->IsInitialized()) {
        ShowWindow(window, SW_HIDE);
        log.warning("DeviceManager::Init() Sound manager initialization failed.\n");
        WString note = LocaleText(LocaleManager::instance(), "no_sound_note");
        MessageBoxW(nullptr, note.c_str(), u"", MB_ICONWARNING);
        ShowWindow(window, SW_SHOWDEFAULT);
    }

    // Taken from the system, so the first updateActivity reports a change only if the foreground
    // window has really changed since this point.
    active = GetForegroundWindow() == window;

    // Session notices and desktop composition: optional system libraries, skipped when missing.
    typedef BOOL (*RegisterSession)(HWND, DWORD);
    typedef BOOL (*UnregisterSession)(HWND);
    typedef LONG (*EnableComposition)(UINT);
    typedef LONG (*LivePreview)(DWORD, HWND, HWND, DWORD);
    RegisterSession registerSession = nullptr;
    UnregisterSession unregisterSession = nullptr;
    // The library is not released again, which keeps the unregister pointer taken here valid until
    // it is called after the loop.
    if (HMODULE wts = LoadLibraryA("WtsApi32.dll")) {
        registerSession = reinterpret_cast<RegisterSession>(GetProcAddress(wts, "WTSRegisterSessionNotification"));
        unregisterSession =
            reinterpret_cast<UnregisterSession>(GetProcAddress(wts, "WTSUnRegisterSessionNotification"));
    }
    if (HMODULE dwm = LoadLibraryA("Dwmapi.dll")) {
        auto enable = reinterpret_cast<EnableComposition>(GetProcAddress(dwm, "DwmEnableComposition"));
        GetProcAddress(dwm, "DwmExtendFrameIntoClientArea");
        auto preview = reinterpret_cast<LivePreview>(GetProcAddress(dwm, "DwmpActivateLivePreview"));
        if (enable)
            enable(1);
        if (preview)
            preview(1, window, nullptr, 1);
    }
    // From here on WM_WTSSESSION_CHANGE reaches handleMessage, which hands its code to
    // updateActivity. Without the registration a lock is still found, but by polling the input
    // desktop at the next pump.
    if (registerSession)
        registerSession(window, NOTIFY_FOR_THIS_SESSION);

    if (initialised) {
        fireInitEvent();
        run();
    }

    // Reached when the loop ended through quit. WM_CLOSE and the Alt+F4 check in processMessages
    // end the process at once and skip this clean-up.
    if (unregisterSession)
        unregisterSession(window);
    if (loadingPicture) {
        DeleteObject(loadingPicture);
        loadingPicture = nullptr;
    }
    return true;
}

bool DeviceManager::createWindow()
{
    Log& log = Log::instance();
    // The frame statistics, the pacing and the last input are this window's loop's: an earlier window's rate, or a
    // sample begun or a key pressed on its clock, would time the new loop's first frames and when its menus rest.
    lastInputTick = 0;
    frameStartTick = 0;
    inactiveFrames = 0;
    sampleStartTick = Timer::instance().elapsedMs();
    framesInSample = 0;
    fps = 60.0f;
    // The extremes start on the wrong side of a usual rate, so the first finished sample replaces
    // both: at 60 fps the minimum falls from 1000 to 60 and the maximum rises from 0 to 60.
    minFps = 1000.0f;
    maxFps = 0.0f;
    averageFps = 0.0f;
    platform::SetDisplayLostHandler(&OnDisplayLost);
    systemCursor = false;
    gameCursor = loadCursor("store/cursor.cur");
    currentCursor = gameCursor;

    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = &DeviceManager::WindowProc;
    wc.hInstance = instanceHandle;
    wc.hIcon = LoadIconA(instanceHandle, MAKEINTRESOURCEA(1002));
    if (!wc.hIcon && instanceHandle)
        log.error("DeviceManager::createWindow() Can't load icon 1002 (error %u)\n",
                  static_cast<unsigned>(GetLastError()));
    // The class starts without a cursor of its own. What is shown over the window comes from
    // currentCursor, which handleMessage sets on WM_SETCURSOR.
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    // A second window of the process (tests) finds the class already there.
    RegisterClassA(&wc);

    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    log.warning("DeviceManager window: %ix%i and native: %ix%i\n", static_cast<int>(width), static_cast<int>(height),
                screenWidth, screenHeight);

    DWORD style = fullscreen ? (WS_POPUP | WS_VISIBLE) : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    DWORD exStyle = fullscreen ? WS_EX_APPWINDOW : 0;
    // Width and height are those of the client area, which AdjustWindowRectEx widens by the frame
    // and caption. If these add 6 by 28, a client area of 800 by 600 needs a window of 806 by 628;
    // on a 1920 by 1080 screen it then stands at x = 557, y = 226.
    RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    int outerWidth = rect.right - rect.left;
    int outerHeight = rect.bottom - rect.top;
    int x = (screenWidth - outerWidth) / 2;
    int y = (screenHeight - outerHeight) / 2;

    WString title = LocaleText(LocaleManager::instance(), "window_name");
    // The last argument comes back in WM_CREATE, where WindowProc stores it as the window's user
    // data. Messages sent during this call can therefore already reach handleMessage, while the
    // member window still holds its earlier value.
    window = CreateWindowExA(exStyle, kWindowClass, "VDR", style, x, y, outerWidth, outerHeight, nullptr, nullptr,
                             instanceHandle, this);
    if (window) {
        SetWindowTextW(window, title.c_str());
        ShowWindow(window, SW_SHOW);
        RECT desktop{};
        GetWindowRect(GetDesktopWindow(), &desktop);
        x = desktop.right / 2 - outerWidth / 2;
        y = desktop.bottom / 2 - outerHeight / 2;
        windowX = x;
        windowY = y;
        SetWindowPos(window, HWND_NOTOPMOST, x, y, outerWidth, outerHeight, SWP_SHOWWINDOW);
        ValidateRect(window, nullptr);
    }
    if (!window) {
        showCursorAgain();
        return false;
    }

    ShowCursor(TRUE);
    startCursor = GetCursor();
    // The US English layout is kept as the one checkKeyboardLayout returns to when the player
    // switches to a language outside its list.
    startKeyboardLayout = LoadKeyboardLayoutA("00000409", KLF_ACTIVATE);
    ActivateKeyboardLayout(startKeyboardLayout, 0);
    // WM_PAINT draws this picture for as long as the handle is set, and Init deletes it after the
    // loop. A failed load is only logged; painting then leaves the window without a picture.
    loadingPicture = static_cast<HBITMAP>(
        LoadImageA(nullptr, "store\\loading_picture.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!loadingPicture) {
        // The error code is read before the other calls, since a later system call may overwrite
        // it.
        const unsigned error = static_cast<unsigned>(GetLastError());
        const char* tooLarge = LastImageRefusal();
        log.error("DeviceManager::createWindow() Can't load bitmap 'store\\loading_picture.bmp' (error %u)%s%s\n",
                  error, *tooLarge ? ": " : "", tooLarge);
    }
    return true;
}

namespace {

// Insertion sort under the partial order; sizes neither smaller nor larger keep their order.
void SortByPartialOrder(std::vector<Resolution>& modes)
{
    for (size_t i = 1; i < modes.size(); ++i) {
        Resolution r = modes[i];
        size_t j = i;
        // A size below the first one goes straight to the front, even past sizes it is unordered
        // with. The neighbour by neighbour walk in the other branch would stop at the first of
        // those.
        if (r < modes[0]) {
            j = 0;
            for (size_t k = i; k > 0; --k)
                modes[k] = modes[k - 1];
        } else {
            while (j > 0 && r < modes[j - 1]) {
                modes[j] = modes[j - 1];
                --j;
            }
        }
        modes[j] = r;
    }
}

// The window's size among the sorted sizes: walked from the last, only those strictly inside the native size
// count; the first counting one more than 50 pixels lower than the native height is taken at once, else the
// next counting one, else the only one.
const Resolution* WindowedChoice(const std::vector<Resolution>& sizes, int nativeWidth, int nativeHeight, bool logged)
{
    const Resolution* remembered = nullptr;
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
        if (logged)
            Log::instance().warning("it->width:%i < nativeWidth:%i && it->height:%i < nativeHeight:%i\n",
                                    it->width, nativeWidth, it->height, nativeHeight);
        if (!(it->width < nativeWidth && it->height < nativeHeight))
            continue;
        // On a 1680 by 1050 screen, 1280 by 1024 is 26 pixels lower and is only remembered; the
        // next size that fits, say 1024 by 768, is returned instead. On 1920 by 1080 the same 1280
        // by 1024 is 56 lower and is taken at once. The result points into the given vector, so it
        // must not outlive it.
        if (remembered || nativeHeight - it->height > 50)
            return &*it;
        remembered = &*it;
    }
    return remembered;
}

} // namespace

// The arguments are read for the 800 by 600 shortcut and the log; another request is not a
// preference but is replaced by the size chosen here. Success writes the arguments and the members
// width and height together, while a false return leaves these four as they were. In full screen,
// finding no size ends the process instead of returning.
bool DeviceManager::updateWindowSize(int& requestedWidth, int& requestedHeight)
{
    Log& log = Log::instance();
    if (requestedWidth == 800 && requestedHeight == 600) {
        width = 800;
        height = 600;
        return true;
    }

    supportedModes.clear();
    candidateModes = {{1280, 1024}, {1024, 768}, {1920, 1080}, {1366, 768}, {1280, 720}};

    DISPLAY_DEVICEA device{};
    device.cb = sizeof(device);
    DISPLAY_DEVICEA chosen{};
    // Stops at the primary device. If none carries that flag, the last one enumerated stays
    // chosen.
    for (DWORD i = 0; EnumDisplayDevicesA(nullptr, i, &device, 0); ++i) {
        chosen = device;
        if (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE)
            break;
    }
    log.warning("EnumDisplayDevices select: %s:%s\n", chosen.DeviceName, chosen.DeviceString);

    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    for (DWORD i = 0; EnumDisplaySettingsA(chosen.DeviceName, i, &mode); ++i) {
        Resolution r{static_cast<int32_t>(mode.dmPelsWidth), static_cast<int32_t>(mode.dmPelsHeight)};
        if (r.width < 800 || r.height < 600)
            continue;
        bool candidate = false;
        for (const Resolution& c : candidateModes)
            candidate = candidate || c == r;
        // The system lists a size again for each refresh rate and colour depth. Repeats must be
        // dropped, or the next fitting size in WindowedChoice could be the very one it has just
        // passed over.
        bool known = false;
        for (const Resolution& s : supportedModes)
            known = known || s == r;
        if (candidate && !known) {
            supportedModes.push_back(r);
            log.warning("EnumDisplaySettings resolution: %ix%i\n", r.width, r.height);
        }
    }

    SortByPartialOrder(supportedModes);

    int nativeWidth = GetSystemMetrics(SM_CXSCREEN);
    int nativeHeight = GetSystemMetrics(SM_CYSCREEN);
    log.warning("updateWindowSize resolution native %ix%i and current %ix%i\n", nativeWidth, nativeHeight,
                requestedWidth, requestedHeight);

    const Resolution* choice = nullptr;
    // Full screen may equal the native size, unlike a window. If no mode fits here, the stricter
    // test of WindowedChoice on the same modes finds none either, so full screen then ends in the
    // ExitProcess further down.
    if (fullscreen) {
        for (auto it = supportedModes.rbegin(); it != supportedModes.rend(); ++it) {
            log.warning("it->width:%i == nativeWidth:%i && it->height:%i == nativeHeight:%i\n", it->width,
                        nativeWidth, it->height, nativeHeight);
            if (it->width <= nativeWidth && it->height <= nativeHeight) {
                choice = &*it;
                break;
            }
        }
    }
    if (!choice)
        choice = WindowedChoice(supportedModes, nativeWidth, nativeHeight, true);
    // A window needs no display mode of its own: where the desktop's modes leave none below its size (a desktop
    // with a single mode), the candidate sizes themselves are walked by the same rule.
    std::vector<Resolution> sizes;
    if (!choice && !fullscreen) {
        sizes = candidateModes;
        SortByPartialOrder(sizes);
        // The choice points into sizes, so that vector is declared outside this block: it has to
        // live until width and height are copied from it.
        choice = WindowedChoice(sizes, nativeWidth, nativeHeight, false);
        if (choice)
            log.warning("updateWindowSize window of %ix%i without a display mode of that size\n", choice->width,
                        choice->height);
    }

    if (choice) {
        requestedWidth = choice->width;
        requestedHeight = choice->height;
        width = static_cast<uint32_t>(choice->width);
        height = static_cast<uint32_t>(choice->height);
        return true;
    }

    LocaleManager& locale = LocaleManager::instance();
    if (!fullscreen && gameShowsNotices) {
        // The game tells the player on its own screen; a box of the desktop's would stand behind a full screen.
        log.warning("updateWindowSize no window size fits inside %ix%i: the player is told\n", nativeWidth,
                    nativeHeight);
        // A key already waiting is not added again, so repeated failed attempts leave the player
        // one notice until takeNotice hands it out.
        const std::string key = "screen_position";
        if (std::find(pendingNotices.begin(), pendingNotices.end(), key) == pendingNotices.end())
            pendingNotices.push_back(key);
        return false;
    }
    // The window is hidden and the queue pumped before the box opens, so the hiding takes effect
    // first.
    ShowWindow(window, SW_HIDE);
    processMessages();
    if (fullscreen) {
        WString text = LocaleText(locale, "screen_resolution");
        MessageBoxW(nullptr, text.c_str(), u"", MB_ICONWARNING);
        // Having no display mode to run in is a failed start.
        ExitProcess(1);
    }
    WString text = LocaleText(locale, "screen_position");
    MessageBoxW(nullptr, text.c_str(), u"", MB_ICONWARNING);
    ShowWindow(window, SW_SHOW);
    processMessages();
    return false;
}

// Full screen is granted only on a screen wider than high. A 1080 by 1920 screen has the ratio
// 0.56 and stays windowed whatever is asked, as does one whose height is reported as 0. Entering
// full screen changes nothing but the flag, so the caller has to reset the device afterwards, as
// fireKeyboard does.
void DeviceManager::setFullscreen(bool on)
{
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    float ratio = screenHeight > 0 ? static_cast<float>(screenWidth) / static_cast<float>(screenHeight) : 0.0f;
    if (ratio > 1.0f) {
        if (fullscreen && !on) {
            Log::instance().warning("Restore original screen width and height %ix%i\n", static_cast<int>(desktopWidth),
                                    static_cast<int>(desktopHeight));
            // The size is the one Init read at the start. dmFields names width and height alone,
            // so the other members of the structure are not taken as requests.
            DEVMODEA mode{};
            mode.dmSize = sizeof(mode);
            mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
            mode.dmPelsWidth = desktopWidth;
            mode.dmPelsHeight = desktopHeight;
            ChangeDisplaySettingsA(&mode, 0);
        }
        fullscreen = on;
    } else {
        fullscreen = false;
    }
}

// Hands out the oldest key and removes it, so a notice is told once. An empty string means that
// none is waiting.
std::string DeviceManager::takeNotice()
{
    if (pendingNotices.empty())
        return std::string();
    std::string key = pendingNotices.front();
    pendingNotices.erase(pendingNotices.begin());
    return key;
}

void DeviceManager::setWidth()
{
    Log::instance().warning("DeviceManager::setWidth() Width can not be switched after application initialization\n");
}

void DeviceManager::setHeight()
{
    Log::instance().warning(
        "DeviceManager::setHeight() Height can not be switched after application initialization\n");
}

// The larger side is divided by the smaller, so the result is at least 1 and does not tell
// portrait from landscape: 1024 by 768 and 768 by 1024 both give 1.33.
float DeviceManager::getAspectRatio() const
{
    uint32_t larger = width > height ? width : height;
    uint32_t smaller = width > height ? height : width;
    // A size not chosen yet has no shape; answer a square rather than divide by zero.
    if (smaller == 0)
        return 1.0f;
    return static_cast<float>(larger) / static_cast<float>(smaller);
}

uint32_t DeviceManager::getTotalMemoryMB() const
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatusEx(&status);
    const uint64_t mb = 1024ull * 1024ull;
    // Rounds up to a multiple of 16 MB: 8100 MB becomes 8115 after the addition and division, and
    // clearing the low four bits gives 8112. An exact 8112 stays 8112, and a failed query, which
    // leaves the total at 0, gives 0.
    uint64_t total = (status.ullTotalPhys + 16 * mb - 1) / mb;
    return static_cast<uint32_t>(total & ~static_cast<uint64_t>(15));
}

// Returns null after logging when the file cannot be loaded. Passed on to SetCursor, a null cursor
// means that no pointer is shown.
HCURSOR DeviceManager::loadCursor(const char* fileName)
{
    HCURSOR cursor = static_cast<HCURSOR>(LoadImageA(nullptr, fileName, IMAGE_CURSOR, 48, 48, LR_LOADFROMFILE));
    if (!cursor) {
        const unsigned error = static_cast<unsigned>(GetLastError());
        const char* tooLarge = LastImageRefusal();
        Log::instance().error("DeviceManager::loadCursor() Can't load cursor '%s' (error %u)%s%s\n",
                              fileName ? fileName : "", error, *tooLarge ? ": " : "", tooLarge);
    }
    return cursor;
}

void DeviceManager::applyCursor(HCURSOR cursor)
{
    if (!systemCursor) {
        currentCursor = cursor;
        SetCursor(cursor);
        // The class cursor is changed too, so the system does not bring back the old one when the
        // mouse moves. The message sent next makes handleMessage apply the new cursor without
        // waiting for a movement.
        SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
        SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    } else {
        // In system mode the given handle only selects between two standard shapes: the game's
        // normal cursor becomes the arrow, and another one becomes the hand.
        currentCursor = LoadCursorA(nullptr, cursor == gameCursor ? IDC_ARROW : IDC_HAND);
        SetCursor(currentCursor);
    }
}

void DeviceManager::setSystemCursor(bool on)
{
    if (on) {
        // The order matters in both branches. The arrow is applied while the flag is still off,
        // because in system mode applyCursor would take it for a special cursor and show the hand.
        // On the way back the flag is cleared first, or the game cursor would be turned into the
        // arrow.
        applyCursor(LoadCursorA(nullptr, IDC_ARROW));
        systemCursor = true;
    } else {
        systemCursor = false;
        applyCursor(gameCursor);
    }
}

// Both positions are in screen coordinates, and the rectangle is the outer one, so the caption and
// frame count as inside while the outermost edge does not. A failed query answers false.
bool DeviceManager::isCursorInsideWindow() const
{
    POINT p{};
    RECT r{};
    if (!GetCursorPos(&p) || !GetWindowRect(window, &r))
        return false;
    return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

// Asks which desktop receives the input: in a normal session it is named "Default", and on the
// lock screen it is another one. If it cannot be opened or named, the answer is locked. Other
// desktops that take over the input, such as a secure prompt, count as locked too.
bool DeviceManager::isDesktopLocked() const
{
    HDESK desktop = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
    if (!desktop)
        return true;
    char name[256] = {};
    DWORD needed = 0;
    bool locked = true;
    if (GetUserObjectInformationA(desktop, UOI_NAME, name, sizeof(name) - 1, &needed))
        locked = !EqualsIgnoreCase(name, "default");
    CloseDesktop(desktop);
    return locked;
}

// Runs at each pump with code 0, which only polls, and on a session change with the notice's code.
// The checks share pendingMessage and the last one to fire wins, so listeners get at most one
// message per call: losing the foreground and being locked together is told as locked, although
// both flags change.
void DeviceManager::updateActivity(uint32_t sessionCode)
{
    pendingMessage = DEVICE_MESSAGE_NONE;
    bool foreground = GetForegroundWindow() == window;

    if (sessionCode == WTS_SESSION_LOCK) {
        if (!desktopLocked) {
            pendingMessage = DEVICE_MESSAGE_LOCKED;
            desktopLocked = true;
        }
    } else if (sessionCode == WTS_SESSION_UNLOCK) {
        // The unlock notice is believed only once the input desktop is the normal one again. If it
        // comes too early, the polling of a later pump reports the unlock.
        if (desktopLocked && !isDesktopLocked()) {
            pendingMessage = DEVICE_MESSAGE_UNLOCKED;
            desktopLocked = false;
        }
    }

    if (!active && foreground) {
        pendingMessage = DEVICE_MESSAGE_ACTIVATED;
        active = true;
    } else if (active && !foreground) {
        pendingMessage = DEVICE_MESSAGE_DEACTIVATED;
        active = false;
    }

    if (!desktopLocked && isDesktopLocked()) {
        pendingMessage = DEVICE_MESSAGE_LOCKED;
        desktopLocked = true;
    } else if (desktopLocked && !isDesktopLocked()) {
        pendingMessage = DEVICE_MESSAGE_UNLOCKED;
        desktopLocked = false;
    }

    if (pendingMessage != DEVICE_MESSAGE_NONE) {
        // By index: a listener may remove itself (or another) from the list while being told.
        for (size_t i = 0; i < deviceMessageListeners.size(); ++i)
            deviceMessageListeners[i]->onDeviceMessage(pendingMessage);
    }
}

bool DeviceManager::getGpuInfo()
{
    Log& log = Log::instance();
    std::vector<GpuInfo> records;
    DISPLAY_DEVICEA device{};
    device.cb = sizeof(device);
    for (DWORD i = 0; EnumDisplayDevicesA(nullptr, i, &device, 0); ++i) {
        // Mirroring drivers are pseudo devices without a graphics card of their own.
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
            continue;
        GpuInfo info{};
        // The adapter's name need not end in a zero; info is zeroed, so its last byte stays one.
        std::memcpy(info.name, device.DeviceName, strnlen(device.DeviceName, sizeof(info.name) - 1));
        device.DeviceID[sizeof(device.DeviceID) - 1] = '\0';
        // For an id such as "PCI\VEN_1234&DEV_5678" the vendor digits begin at offset 8, after
        // "PCI\VEN_", and the device digits at 17, after "&DEV_". A part that cannot be read is
        // logged and stays 0, and the record is still kept.
        if (!ReadHexId(device.DeviceID, 8, info.vendorId))
            log.error("DeviceManager::getGpuInfo() Can't determine GPU vendor ID\n");
        if (!ReadHexId(device.DeviceID, 17, info.deviceId))
            log.error("DeviceManager::getGpuInfo() Can't determine GPU device ID\n");
        bool duplicate = false;
        for (const GpuInfo& r : records)
            duplicate = duplicate || (r.vendorId == info.vendorId && r.deviceId == info.deviceId);
        if (!duplicate)
            records.push_back(info);
    }

    // Init calls this before createWindow, so windowX and windowY are still 0 there and the
    // monitor at the desktop's origin is looked up.
    POINT position{windowX, windowY};
    HMONITOR monitor = MonitorFromPoint(position, MONITOR_DEFAULTTONEAREST);
    MONITORINFOEXA monitorInfo{};
    monitorInfo.cbSize = sizeof(monitorInfo);
    if (GetMonitorInfoA(monitor, reinterpret_cast<MONITORINFO*>(&monitorInfo))) {
        monitorInfo.szDevice[sizeof(monitorInfo.szDevice) - 1] = '\0';
        // Monitor and adapter records both carry the display's device name, which links them.
        // Without a match adapter keeps its earlier value.
        for (const GpuInfo& r : records) {
            if (std::strcmp(r.name, monitorInfo.szDevice) == 0) {
                adapter = r;
                break;
            }
        }
    }
    return true;
}

// Listener registry.

uint32_t DeviceManager::insertListener(ListenerEntry entry, bool front)
{
    // Ids count up from 1. An entry put in front while an event is being delivered lies behind the
    // running iterator and is first told at the next event, whereas one put at the back is still
    // reached.
    entry.id = ++lastListenerId;
    if (front)
        listeners.push_front(entry);
    else
        listeners.push_back(entry);
    return entry.id;
}

uint32_t DeviceManager::addListener(KeyboardListener function, uint32_t type, bool front)
{
    ListenerEntry e;
    // The different signatures share one pointer type for storage. The form records the real one,
    // and the fire methods must cast back to it before the call, since calling through another
    // function type is undefined.
    e.function = reinterpret_cast<void (*)()>(function);
    e.type = type;
    e.form = ListenerEntry::FORM_KEYBOARD;
    return insertListener(e, front);
}

uint32_t DeviceManager::addListener(PointListener function, uint32_t type, bool front)
{
    ListenerEntry e;
    e.function = reinterpret_cast<void (*)()>(function);
    e.type = type;
    e.form = ListenerEntry::FORM_POINT;
    return insertListener(e, front);
}

uint32_t DeviceManager::addListener(ButtonListener function, uint32_t type, bool front)
{
    ListenerEntry e;
    e.function = reinterpret_cast<void (*)()>(function);
    e.type = type;
    e.form = ListenerEntry::FORM_BUTTON;
    return insertListener(e, front);
}

uint32_t DeviceManager::addListener(PlainListener function, uint32_t type, bool front)
{
    ListenerEntry e;
    e.function = function;
    e.type = type;
    e.form = ListenerEntry::FORM_PLAIN;
    return insertListener(e, front);
}

uint32_t DeviceManager::addListenerObject(IListener* object, uint32_t type, bool front)
{
    ListenerEntry e;
    // Only the pointer is kept and it is not deleted here, so the object must outlive its entry.
    // Objects are told of init, frame and pointer events; fireResize and fireKeyboard pass them
    // over.
    e.object = object;
    e.type = type;
    e.kind = ListenerEntry::KIND_OBJECT;
    return insertListener(e, front);
}

bool DeviceManager::removeListener(uint32_t id)
{
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        // An entry already marked counts as gone, so removing the same id twice returns false the
        // second time, even within one delivery.
        if (it->id != id || it->removed)
            continue;
        // During a delivery an iterator may stand on this very entry, so it is only marked here
        // and DeliveryScope erases it later.
        if (deliveryDepth_ > 0)
            it->removed = true;
        else
            listeners.erase(it);
        return true;
    }
    return false;
}

// The fire methods all go through here. The removed mark is tested just before each call, so a
// listener removed by an earlier one in the same delivery is no longer told.
template <typename Call>
void DeviceManager::deliver(uint32_t type, Call call)
{
    DeliveryScope scope(deliveryDepth_, listeners);
    // List iterators survive insertions, so entries appended by a listener are reached too.
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (!it->removed && it->type == type)
            call(*it);
    }
}

// A function registered for this event in a form other than the plain one is silently passed over.
// The other fire methods treat unsuitable forms the same way.
void DeviceManager::fireInitEvent()
{
    deliver(EVENT_APPLICATION_INIT, [](ListenerEntry& e) {
        if (e.kind == ListenerEntry::KIND_OBJECT)
            e.object->onApplicationInit();
        else if (e.form == ListenerEntry::FORM_PLAIN)
            e.function();
    });
}

void DeviceManager::fireFrameEvent()
{
    deliver(EVENT_FRAME, [](ListenerEntry& e) {
        if (e.kind == ListenerEntry::KIND_OBJECT)
            e.object->onApplicationDraw();
        else if (e.form == ListenerEntry::FORM_PLAIN)
            e.function();
    });
}

void DeviceManager::fireResize(int32_t newWidth, int32_t newHeight)
{
    deliver(EVENT_RESIZE, [newWidth, newHeight](ListenerEntry& e) {
        if (e.kind == ListenerEntry::KIND_FUNCTION && e.form == ListenerEntry::FORM_POINT)
            reinterpret_cast<PointListener>(e.function)(newWidth, newHeight);
    });
}

void DeviceManager::fireKeyboard(KeyEvent event)
{
    // The built-in keys act before the listeners, which still receive the same event. The file
    // name carries the time in whole seconds, so two presses within one second ask for the same
    // name.
    if (event.action == KeyEvent::ACTION_DOWN && event.virtualKey == VK_F12 && renderer)
        renderer->saveScreenshot(strprintf("screenshot_%d.jpg", static_cast<int>(std::time(nullptr))).c_str());
    // Modifiers are set by the two Alt keys alone, so this is Alt+Enter. The switch changes the
    // flag, and the device reset has to come after it to see the new state.
    if (event.action == KeyEvent::ACTION_DOWN && event.virtualKey == VK_RETURN && event.modifiers != 0) {
        setFullscreen(!fullscreen);
        if (renderer)
            renderer->resetDevice();
    }
    deliver(EVENT_KEYBOARD, [event](ListenerEntry& e) {
        if (e.kind == ListenerEntry::KIND_FUNCTION && e.form == ListenerEntry::FORM_KEYBOARD)
            reinterpret_cast<KeyboardListener>(e.function)(event);
    });
}

void DeviceManager::firePointerButton(const PointerEvent& pointer)
{
    // Updated before the delivery, so a listener that reads it sees the state after this event.
    // The other buttons and the wheel leave it alone.
    if (pointer.button == 1)
        leftButtonReleased = pointer.down ? 0 : 1;
    PointerEvent p = pointer;
    deliver(p.down ? EVENT_POINTER_DOWN : EVENT_POINTER_UP, [p](ListenerEntry& e) {
        if (e.kind == ListenerEntry::KIND_OBJECT) {
            if (p.down)
                e.object->onPointerDown(p.x, p.y, p.button);
            else
                e.object->onPointerUp(p.x, p.y, p.button);
        } else if (e.form == ListenerEntry::FORM_BUTTON) {
            reinterpret_cast<ButtonListener>(e.function)(p.x, p.y, p.button);
        }
    });
}

void DeviceManager::firePointerMove(const PointerEvent& pointer)
{
    pointerX = pointer.x;
    pointerY = pointer.y;
    PointerEvent p = pointer;
    deliver(EVENT_POINTER_MOVE, [p](ListenerEntry& e) {
        if (e.kind == ListenerEntry::KIND_OBJECT)
            e.object->onPointerMove(p.x, p.y);
        else if (e.form == ListenerEntry::FORM_POINT)
            reinterpret_cast<PointListener>(e.function)(p.x, p.y);
    });
}

void DeviceManager::addDeviceMessageListener(DeviceMessageListener* listener)
{
    deviceMessageListeners.push_back(listener);
}

// Removes the first match only: a listener that was added twice has to be removed twice.
void DeviceManager::removeDeviceMessageListener(DeviceMessageListener* listener)
{
    for (auto it = deviceMessageListeners.begin(); it != deviceMessageListeners.end(); ++it) {
        if (*it == listener) {
            deviceMessageListeners.erase(it);
            return;
        }
    }
}

// Pump and loop.

void DeviceManager::processMessages()
{
    updateActivity(0);

    if (renderer && renderer->isD3D9Ex()) {
        // The time is also summed up while windowed, so after more than 500 units the first pump
        // in full screen invalidates at once. The paint message this causes is picked up by the
        // loop below.
        invalidateAccumulator += Timer::instance().clocks[Timer::CLOCK_INTERFACE].delta;
        if (fullscreen && invalidateAccumulator > 500) {
            invalidateAccumulator = 0;
            InvalidateRect(window, nullptr, TRUE);
        }
    }

    MSG msg;
    // Takes the messages of all windows of this thread. A WM_QUIT is merely taken out of the
    // queue; what ends run() is the quit flag, not that message.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            // Both keys are asked every time, so each one's "pressed since" bit is consumed alike.
            bool altPressed = (GetAsyncKeyState(VK_LMENU) & 1) != 0;
            bool f4Pressed = (GetAsyncKeyState(VK_F4) & 1) != 0;
            // Ends the process before the key is dispatched. Right Alt, or a bit already consumed
            // by an earlier query, does not match here and is left to keyMessage, which sets quit.
            if (altPressed && f4Pressed)
                ExitProcess(0);
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void DeviceManager::run()
{
    // The flag is tested between frames, so the frame during which it is set is still finished.
    while (!quit)
        runFrame();
}

uint32_t DeviceManager::msSinceInput() const { return GetTickCount() - lastInputTick; }

void DeviceManager::runFrame()
{
    if (restFrameMs > 0 && d3d9::FramePacing()) {
        // Measured from the start of the previous frame, so its drawing counts towards the rest:
        // with 33 ms wanted and 12 spent, 21 are slept. If the frame took longer there is no
        // sleep, and the test also keeps the unsigned difference from wrapping.
        const uint32_t spent = GetTickCount() - frameStartTick;
        if (spent < restFrameMs)
            Sleep(restFrameMs - spent);
    }
    frameStartTick = GetTickCount();
    // Messages come before the clocks and the drawing, so the frame is drawn with the input and
    // activity state gathered at its start.
    processMessages();
    updateFrameStatistics();
    Timer::instance().update();

    if (active && !desktopLocked)
        inactiveFrames = 0;
    else
        ++inactiveFrames;
    // A short loss of focus costs nothing. From the eleventh inactive frame on, each one waits 100
    // ms, which holds the loop below ten frames a second until the window is active and unlocked
    // again.
    if (inactiveFrames > 10)
        Sleep(100);

    // A suspended game keeps pumping messages, without which the resume notice could not arrive.
    // Sound is updated only along with a drawn frame.
    if (!suspended && renderer) {
        renderer->drawFrame();
        if (soundManager && soundManager->IsInitialized())
            soundManager->Update();
    }
}

void DeviceManager::updateFrameStatistics()
{
    uint32_t now = Timer::instance().elapsedMs();
    uint32_t span = now - sampleStartTick;
    if (span >= 200) {
        float previous = fps;
        // 13 frames in 208 ms give 62.5 fps. The average covers just the last two samples: with
        // 57.5 before, it becomes 60.
        fps = static_cast<float>(framesInSample) * 1000.0f / static_cast<float>(span);
        framesInSample = 0;
        sampleStartTick = now;
        if (initialised) {
            if (fps < minFps)
                minFps = fps;
            if (fps > maxFps)
                maxFps = fps;
            averageFps = (fps + previous) / 2.0f;
        }
    }
    // Counted after a sample may have been closed, so the current frame belongs to the new sample.
    ++framesInSample;
}

float DeviceManager::getFrameTime() const
{
    // Written as a negation so that a rate that is not a number is caught along with zero. The
    // result is held to one second: 60 fps gives 0.0167, and 0.5 fps gives 1 instead of 2.
    if (!(fps > 0.0f))
        return 1.0f;
    float t = 1.0f / fps;
    if (t > 1.0f)
        return 1.0f;
    if (t < 0.0f)
        return 0.0f;
    return t;
}

// Window procedure.

LRESULT CALLBACK DeviceManager::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Some messages, such as WM_NCCREATE, come before WM_CREATE. No manager is stored for the
    // window yet, so those go to the system's default handling.
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* manager = reinterpret_cast<DeviceManager*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!manager)
        return DefWindowProcA(window, message, wParam, lParam);
    return manager->handleMessage(window, message, wParam, lParam);
}

void DeviceManager::showCursorAgain()
{
    if (fullscreen)
        ShowCursor(TRUE);
}

// Runs not only from the pump but also inside calls such as ShowWindow, SetWindowPos and
// SendMessage, so it can be entered in the middle of another method of this class.
LRESULT DeviceManager::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log& log = Log::instance();
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        // The window is gone (destroyed from outside): the loop has nothing left to run in.
        quit = true;
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
            log.warning("Minimize\n");
        else if (wParam == SIZE_MAXIMIZED)
            log.warning("Maximize\n");
        // Listeners get the chosen width and height, not the new client size carried in the
        // message, and they are told on minimising as well.
        fireResize(static_cast<int32_t>(width), static_cast<int32_t>(height));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // The BeginPaint and EndPaint pair marks the area as painted. It has to run even without a
        // picture, or the system would keep sending WM_PAINT.
        HDC dc = BeginPaint(hwnd, &paint);
        if (loadingPicture) {
            BITMAP info{};
            GetObjectA(loadingPicture, sizeof(info), &info);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ previous = SelectObject(memory, loadingPicture);
            BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
            // The bitmap is taken out of the memory context before that goes away; while it is
            // selected into one, DeleteObject could not free it.
            SelectObject(memory, previous);
            DeleteDC(memory);
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_CLOSE:
        showCursorAgain();
        quit = true;
        ExitProcess(0);
    // Erasing is not left to the default handling, which would fill the window with the class's
    // black brush between frames.
    case WM_ERASEBKGND:
    case WM_QUIT:
    case WM_SIZING:
        return 0;
    case WM_SETCURSOR:
        // The hit test in the message is ignored, so currentCursor also shows over the caption and
        // frame.
        SetCursor(currentCursor);
        return 0;
    case WM_INPUTLANGCHANGE:
        checkKeyboardLayout();
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        lastInputTick = GetTickCount();
        keyMessage(wParam, lParam, true);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        keyMessage(wParam, lParam, false);
        return 0;
    case WM_MOUSEMOVE:
        lastInputTick = GetTickCount();
        firePointerMove(PointerEvent{LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)),
                                     0, false});
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        int button = (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)   ? 1
                     : (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP) ? 2
                                                                              : 3;
        bool down = message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN;
        lastInputTick = GetTickCount();
        firePointerButton(PointerEvent{LOWORD(static_cast<DWORD_PTR>(lParam)),
                                       HIWORD(static_cast<DWORD_PTR>(lParam)), button, down});
        return 0;
    }
    case WM_MOUSEWHEEL: {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        // A turn of the wheel is told as the release of button 4 (away from the user) or 5, with
        // no press before it. The amount is dropped: a delta of 120 and one of 360 both make a
        // single event.
        int button = GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 4 : 5;
        firePointerButton(PointerEvent{static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), button, false});
        return 0;
    }
    case WM_POWERBROADCAST:
        powerBroadcast(wParam);
        return 0;
    case WM_WTSSESSION_CHANGE:
        updateActivity(static_cast<uint32_t>(wParam));
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void DeviceManager::keyMessage(WPARAM virtualKey, LPARAM lParam, bool down)
{
    KeyEvent event{};
    event.action = down ? KeyEvent::ACTION_DOWN : KeyEvent::ACTION_UP;
    event.virtualKey = static_cast<uint16_t>(virtualKey);
    // The message's own key state, not the asynchronous one, whose "pressed since" bit the pump reads.
    if (GetKeyState(VK_LMENU) & 0x8000)
        event.modifiers = KeyEvent::MOD_LEFT_ALT;
    // Assigned, not combined: with both Alt keys held, the right one is reported.
    if (GetKeyState(VK_RMENU) & 0x8000)
        event.modifiers = KeyEvent::MOD_RIGHT_ALT;
    BYTE state[256] = {};
    GetKeyboardState(state);
    // Bits 16 to 23 hold the scan code and bit 24 marks an extended key, so nine bits are kept:
    // 0x011C0001, the keypad's Enter, gives 0x11C. The mask also drops the state bits that are set
    // on a release.
    UINT scanCode = static_cast<UINT>((static_cast<uint64_t>(lParam) >> 16) & 0x1FF);
    char16_t buffer[4] = {};
    int units = ToUnicode(static_cast<UINT>(virtualKey), scanCode, state, buffer, 4, 0);
    // ToUnicode returns a negative count for a dead key and 0 for a key without a character; both
    // give 0 here. Of several units the first is kept.
    event.character = units > 0 ? static_cast<uint16_t>(buffer[0]) : 0;

    // Sets the flag instead of ending the process, so the loop runs out and Init can clean up. The
    // listeners still get this key.
    if (down && event.modifiers != 0 && event.virtualKey == VK_F4) {
        showCursorAgain();
        quit = true;
    }
    fireKeyboard(event);
}

void DeviceManager::checkKeyboardLayout()
{
    Log& log = Log::instance();
    // The low ten bits of the layout handle are the primary language: 0x04090409 gives 0x09, which
    // is accepted, while 0x04110411 gives 0x11, which is not in the list.
    int primary = static_cast<int>(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) & 0x3FF);
    log.warning("Keyboard layout primary (%d)\n", primary);
    static const int accepted[] = {0x09, 0x19, 0x0c, 0x10, 0x07, 0x0a, 0x02, 0x1a, 0x24, 0x27, 0x15, 0x22, 0x50};
    for (int language : accepted) {
        if (language == primary)
            return;
    }
    log.warning("Keyboard layout %d not available\n", primary);
    // Activating a layout brings another WM_INPUTLANGCHANGE and so this check again. It ends
    // there, because the start layout's language 0x09 is accepted.
    ActivateKeyboardLayout(startKeyboardLayout, KLF_REORDER);
}

void DeviceManager::powerBroadcast(WPARAM code)
{
    Log::instance().warning("WM_POWERBROADCAST 0x%x\n", static_cast<unsigned>(code));
    switch (code) {
    case PBT_APMQUERYSUSPEND:
    case PBT_APMSUSPEND:
        ShowWindow(window, SW_FORCEMINIMIZE);
        // Each pump runs updateActivity before it drains the queue, so the second one can report a
        // loss of focus that came with messages handled in the first. Both run before suspended
        // stops the drawing.
        processMessages();
        processMessages();
        suspended = true;
        break;
    case PBT_APMQUERYSUSPENDFAILED:
        // The announced suspend was called off: frames go on.
        suspended = false;
        break;
    // Windows can send both codes for one wake-up; handling them alike makes the second harmless.
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMEAUTOMATIC:
        suspended = false;
        resumed = true;
        break;
    default:
        // A power status change (e.g. running on battery) is no suspend.
        break;
    }
}

} // namespace kel
