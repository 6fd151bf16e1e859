// The application shell: the one window, display modes, input turned into device events, and the frame loop.
#pragma once

#include "core/Listener.h"
#include "script/DeviceConfig.h"
#include "win32/windows_ui.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace kel {

class Renderer;
// The OpenAL sound manager is plugged in with the sound system; until then the field stays null.
class SoundManager;

namespace GUI {
class MenuManager;
}

// A display size. Equal when both fields are; smaller only when both fields are strictly smaller,
// so two sizes may be neither smaller nor larger than each other.
struct Resolution {
    int32_t width;
    int32_t height;

    bool operator==(const Resolution& other) const { return width == other.width && height == other.height; }
    bool operator!=(const Resolution& other) const { return !(*this == other); }
    bool operator<(const Resolution& other) const { return width < other.width && height < other.height; }
};

struct GpuInfo {
    char name[32];
    uint32_t vendorId;
    uint32_t deviceId;
};

// Passed by value to the keyboard listeners.
struct KeyEvent {
    enum { ACTION_DOWN = 0, ACTION_UP = 1 };
    enum { MOD_LEFT_ALT = 0x100, MOD_RIGHT_ALT = 0x200 };

    uint32_t action;
    uint16_t virtualKey;
    uint32_t modifiers;
    // The first UTF-16 unit the keyboard layout gives for the key; 0 when none.
    uint16_t character;
};

// One pointer input: position in client pixels, button 1 left, 2 middle, 3 right, 4 wheel up,
// 5 wheel down.
struct PointerEvent {
    int32_t x;
    int32_t y;
    int32_t button;
    bool down;
};

enum DeviceMessage : uint32_t {
    DEVICE_MESSAGE_NONE = 0,
    DEVICE_MESSAGE_LOCKED = 1,
    DEVICE_MESSAGE_UNLOCKED = 2,
    DEVICE_MESSAGE_ACTIVATED = 3,
    DEVICE_MESSAGE_DEACTIVATED = 4,
};

// Renderer types are those of graphics/Renderer.h (2: Direct3D 9).
enum { SOUND_MANAGER_NONE = 0, SOUND_MANAGER_OPENAL = 2 };

class DeviceManager {
public:
    static DeviceManager& instance();

    // The game uses instance(); tests build managers of their own.
    DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // Creates renderer, window and sound manager, fires the init event and runs the main loop until
    // the quit flag is set. False when the renderer or the window cannot be made.
    bool Init();
    // The window part of Init: cursor, window class, window, keyboard layout and loading picture.
    bool createWindow();

    // The display-mode choice (in/out sizes); false when no mode fits in windowed mode.
    bool updateWindowSize(int& width, int& height);
    void setFullscreen(bool on);
    void setWidth();
    void setHeight();
    float getAspectRatio() const;
    uint32_t getTotalMemoryMB() const;

    HCURSOR loadCursor(const char* fileName);
    void setSystemCursor(bool on);
    void applyCursor(HCURSOR cursor);
    bool isCursorInsideWindow() const;
    bool isDesktopLocked() const;
    void updateActivity(uint32_t sessionCode);
    bool getGpuInfo();

    // Listener registry. Ids start at 1 and are never reused.
    uint32_t addListener(KeyboardListener function, uint32_t type, bool front);
    uint32_t addListener(PointListener function, uint32_t type, bool front);
    uint32_t addListener(ButtonListener function, uint32_t type, bool front);
    uint32_t addListener(PlainListener function, uint32_t type, bool front);
    uint32_t addListenerObject(IListener* object, uint32_t type, bool front);
    // An entry may remove itself (or any other) during a delivery.
    bool removeListener(uint32_t id);

    void fireInitEvent();
    void fireFrameEvent();
    void fireResize(int32_t width, int32_t height);
    void fireKeyboard(KeyEvent event);
    void firePointerButton(const PointerEvent& pointer);
    void firePointerMove(const PointerEvent& pointer);

    void addDeviceMessageListener(DeviceMessageListener* listener);
    void removeDeviceMessageListener(DeviceMessageListener* listener);

    // The message pump: never waits.
    void processMessages();
    // The main loop, and one pass of it.
    void run();
    void runFrame();
    void updateFrameStatistics();
    // Seconds per frame: 1 / FPS within 0..1.
    float getFrameTime() const;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<DeviceMessageListener*> deviceMessageListeners;
    uint32_t pendingMessage;
    std::atomic<bool> desktopLocked; // read by the sound thread
    std::atomic<bool> active; // read by the sound thread
    uint32_t invalidateAccumulator;
    HBITMAP loadingPicture;
    uint32_t rendererType;
    Renderer* renderer;
    uint32_t soundManagerType;
    SoundManager* soundManager;
    GUI::MenuManager* globalMenuManager;
    DeviceConfig deviceConfig;
    std::list<ListenerEntry> listeners;
    uint32_t lastListenerId;
    std::vector<Resolution> supportedModes;
    std::vector<Resolution> candidateModes;
    // Set by a game that shows the device's notices on its own screens: the window-size notice is then kept here
    // (its localisation key, once while pending) for it to take, in place of a message box.
    bool gameShowsNotices = false;
    std::vector<std::string> pendingNotices;
    // The player asked for multisampling also where the device rasterises on the processor ("--multisample").
    bool multiSampling = false;
    // While above 0 the game's screen rests (a menu the player leaves alone, a paused level): frames are at least
    // this many milliseconds apart, where presents are paced (tests step their frames themselves). The game sets
    // it every frame.
    uint32_t restFrameMs = 0;
    // Milliseconds since the last key or pointer message, by the tick count.
    uint32_t msSinceInput() const;
    // The oldest pending notice's key, or "" when none is pending.
    std::string takeNotice();
    GpuInfo adapter;
    int32_t windowX;
    int32_t windowY;
    uint32_t width;
    uint32_t height;
    uint32_t desktopWidth;
    uint32_t desktopHeight;
    uint32_t bitsPerPixel;
    std::atomic<bool> fullscreen; // read by the sound thread
    bool quit;
    bool initialised;
    uint32_t inactiveFrames;
    bool suspended;
    bool resumed;
    int32_t pointerX;
    int32_t pointerY;
    uint32_t leftButtonReleased;
    HINSTANCE instanceHandle;
    HWND window;
    HKL startKeyboardLayout;
    uint32_t sampleStartTick;
    uint32_t framesInSample;
    float fps;
    float minFps;
    float maxFps;
    float averageFps;
    bool systemCursor;
    uint32_t lastInputTick = 0;
    uint32_t frameStartTick = 0;
    HCURSOR gameCursor;
    HCURSOR currentCursor;
    HCURSOR startCursor;

private:
    uint32_t insertListener(ListenerEntry entry, bool front);
    template <typename Call>
    void deliver(uint32_t type, Call call);
    void keyMessage(WPARAM virtualKey, LPARAM lParam, bool down);
    void checkKeyboardLayout();
    void powerBroadcast(WPARAM code);
    void showCursorAgain();

    // Deliveries in progress; removals inside one leave tombstones for the outermost to sweep.
    int deliveryDepth_ = 0;
};

} // namespace kel
