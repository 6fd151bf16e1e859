// State shared by the windowing layer's own sources; never included by engine or game code.
#pragma once

#include "win32/messages.h"
#include "win32/ui_types.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform_ui {

// ---- text ----
std::string Utf16ToUtf8(const char16_t* text, size_t length);
std::string Utf16ToUtf8(const char16_t* text); // null gives ""
inline std::string Utf16ToUtf8(const std::u16string& text) { return Utf16ToUtf8(text.data(), text.size()); }
std::u16string Utf8ToUtf16(const char* text); // null gives u""
std::string Lower(std::string text);
bool EnvFlag(const char* name); // set to anything but "" or "0"

// ---- SDL ----
// Initialises SDL video once.
bool EnsureVideo();
bool VideoReady();
// The thread that creates the first window becomes the UI thread, the only one that polls SDL.
void ClaimUiThread();
bool OnUiThread();
// offscreen or dummy: no real display, no focus events, no global pointer state.
bool VirtualDriver();
// SDL event pushed to wake a waiting pump (raise requests, posted messages).
void WakePump();
uint32_t WakeEventType();

// ---- handles ----
enum class Kind : uintptr_t { Window = 1, Icon = 2, Gdi = 3, Dc = 4, Monitor = 5, Mutex = 6, Desktop = 7 };

struct Object {
    explicit Object(Kind k)
        : kind(k)
    {
    }
    virtual ~Object() = default;
    const Kind kind;
};

// Handles are never reused and are not pointers, so a stale or forged handle finds nothing.
void* AddHandle(std::shared_ptr<Object> object);
std::shared_ptr<Object> FindHandle(const void* handle, Kind kind);
void RemoveHandle(const void* handle);
std::vector<std::pair<void*, std::shared_ptr<Object>>> HandlesOf(Kind kind);
// The first object of the kind, in handle order, that match answers true for (called under the table's lock, so it
// must take no other handle call); null for none. Unlike HandlesOf it copies nothing.
void* FirstHandleWhere(Kind kind, bool (*match)(const Object& object, const void* context), const void* context);

template <class T> std::shared_ptr<T> Find(const void* handle, Kind kind)
{
    return std::static_pointer_cast<T>(FindHandle(handle, kind));
}

// ---- images ----
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, top-down
};

// Area-weighted resampling with premultiplied alpha.
Image ScaleImage(const Image& source, int width, int height);

struct Dib {
    int width = 0;
    int height = 0; // of the colour image (half the header's height for icons)
    int bitCount = 0;
    bool topDown = false;
    size_t bitsOffset = 0; // of the colour rows, from the header's start
    size_t stride = 0;
    Image image; // decoded; alpha from the data (32 bits) or the AND mask (icons), else opaque
};

// Decodes a device-independent bitmap starting at its header. bitsOffset is where the colour rows
// start, counted from the header (SIZE_MAX: right after the header and colour table). Icon images
// have a doubled height and an AND mask after the colour rows.
bool DecodeDib(const uint8_t* data, size_t size, size_t bitsOffset, bool icon, Dib& out);
bool DecodePng(const uint8_t* data, size_t size, Image& out);
// A whole .bmp file: its 14-byte file header, then the DIB at the rows' offset it gives.
bool DecodeBmpFile(const uint8_t* data, size_t size, Dib& out);
// The decoders note here, for LoadImageRefusal, an image refused for its size; LoadImage clears it.
void NoteImageRefusal(const std::string& why);
const char* ImageRefusal();
bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes, size_t limit);

struct IconObject : Object {
    IconObject()
        : Object(Kind::Icon)
    {
    }
    ~IconObject() override;
    Image image;
    int hotX = 0;
    int hotY = 0;
    bool cursor = true;
    int systemId = 0; // IDC_ value of a system cursor, 0 for a loaded image
    SDL_Cursor* sdlCursor = nullptr;
    bool sdlTried = false;
};

HANDLE LoadIconImage(const char* file, bool cursor, int cx, int cy, UINT flags);
// Reads an icon directory (type 1 icons, type 2 cursors) and the image nearest the asked size into out.
bool ParseIconFile(const std::vector<uint8_t>& file, bool cursor, int cx, int cy, UINT flags, IconObject& out);
HANDLE LoadBitmapImage(const char* file, int cx, int cy, UINT flags);
SDL_Surface* SurfaceOf(const Image& image); // caller frees
void ApplyWindowIcon(SDL_Window* window, HICON icon);
// The layer's resource convention: integer id N of a kind is "store/resources/N.<extension>".
std::string ResourceFile(const void* name, const char* extension);
// The last pointer position the layer has seen, in screen pixels.
void TrackPointer(int screenX, int screenY);
POINT TrackedPointer();

// ---- windows ----
struct WindowClass {
    std::string name;
    std::string lowerName;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

struct WindowObject : Object {
    WindowObject()
        : Object(Kind::Window)
    {
    }
    enum class Type { Normal, Desktop, Remote } type = Type::Normal;
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    std::u16string title; // guarded by the title lock: the instance server reads it (WindowTitle)
    SDL_Window* sdl = nullptr;
    uint32_t sdlId = 0;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool sizeReported = false;
    WPARAM reportedType = 0;
    int reportedW = 0, reportedH = 0;
    bool moveReported = false;
    int reportedX = 0, reportedY = 0;
    bool invalid = false;
    bool erase = false;
    std::atomic<bool> destroying { false }; // read by the instance server thread
    std::atomic<bool> destroyed { false };
    bool closeDelivered = false;
    uint64_t shownAtMs = 0;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    HDC dc = nullptr;
    // painting
    void* paintContext = nullptr; // SDL_GLContext
    bool paintContextFailed = false;
    unsigned paintTexture = 0;
    std::vector<uint32_t> capture;
    int captureW = 0, captureH = 0;
    // a window of another running copy
    std::string remoteSocket;
    std::string remoteClass;
    std::string remoteTitle;
    bool remoteAnyClass = false;
    bool remoteAnyTitle = false;
};

std::shared_ptr<WindowObject> FindWindowObject(HWND window); // live local windows only
std::u16string WindowTitle(const WindowObject& window);
std::vector<std::shared_ptr<WindowObject>> TopLevelWindows(); // live local windows, creation order
// The first live local window, in creation order, that waits to be painted (only `window` unless null).
HWND FirstWindowToPaint(HWND window);
HWND WindowForSdlId(uint32_t id); // falls back to the foreground window, then the first window
HWND FirstWindow();
// Calls the window procedure (or DefWindowProc) on this thread.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Activate(HWND window); // changes the foreground window, sending the activation messages
void NotifySize(WindowObject& window);
void NotifyMove(WindowObject& window);
bool MatchesWindow(const WindowObject& window, const char* className, const std::string* titleUtf8);
void SetIcon(WindowObject& window, WPARAM which, HICON icon);
// Windows whose X window another client destroyed get the destruction they missed (WM_DESTROY).
void DestroyLostWindows();

// ---- messages ----
void QueueInput(const MSG& message);
void DropQueuedFor(HWND window);
void TranslateEvent(const SDL_Event& event);

// ---- keys ----
struct KeyInfo {
    BYTE vk = 0; // as the message carries it (VK_SHIFT for either Shift)
    BYTE specific = 0; // VK_LSHIFT, VK_RSHIFT, ... or vk
    BYTE scan = 0;
    bool extended = false;
};
bool KeyFromSdl(int scancode, int keycode, KeyInfo& out);
// Only add: a lock or modifier SDL reports on counts even when its own event was missed.
void ReconcileLocks(uint16_t sdlMod);
void ReconcileModifiers(uint16_t sdlMod, BYTE skip); // skip: the event's own key
void SyncToggleKeys(uint16_t sdlMod);
void SetKeyDown(const KeyInfo& key, bool down);
void SetButtonDown(BYTE vk, bool down);
bool KeyDown(BYTE vk);
WORD MouseKeyFlags();
int ScancodeForVirtualKey(BYTE vk);
uint16_t ModifiersForInjection(BYTE vk, bool down);
void ResetKeys();
// The text a key's latest press produced ("" for none: the US table then answers for it).
void SetKeyText(BYTE vk, const std::u16string& text);

// ---- painting ----
void DestroyPaintResources(WindowObject& window);
HDC CreateWindowDc(HWND window);
void DestroyDc(HDC dc);
bool CaptureEnabled();

// ---- display ----
RECT PrimaryScreenRect();
bool FakeDisplays();

// ---- instance ----
HWND FindRemoteWindow(const char* className, const std::string* titleUtf8);
bool RaiseRemoteWindow(const WindowObject& window);
void ServiceRaiseRequests();

} // namespace platform_ui
