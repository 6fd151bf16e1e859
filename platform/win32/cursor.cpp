// Cursors and icons: the .cur/.ico reader, system cursors, the cursor on screen and the pointer position.
#include "win32/cursor.h"
#include "win32/gdi.h"
#include "win32/native_window.h"
#include "win32/ui_internal.h"
#include "win32/ui_testing.h"
#include "win32/window.h"

#include <cstdlib>
#include <cstring>
#include <map>

using namespace platform_ui;

namespace {

// Turns .cur and .ico files or system ids into IconObject handles and puts the current one on
// screen through SDL. Loading only decodes the picture and hot spot; the SDL cursor is built when
// the handle is first applied with video ready. The current handle, the show count and the record
// of what SDL was last given share g_cursorLock, while the system cursor map and the tracked
// pointer have locks of their own. g_systemLock can be taken while g_cursorLock is held, so the
// two must not be nested the other way round.
constexpr size_t kMaxIconFile = 16u * 1024u * 1024u;

std::recursive_mutex g_cursorLock; // recursive: an icon destroyed while it is held takes it again
std::mutex g_systemLock;
HCURSOR g_current = nullptr;
// Tells "nothing chosen yet", which becomes the arrow, from a null that SetCursor stored to hide
// the pointer.
bool g_currentSet = false;
int g_showCount = 0;
SDL_Cursor* g_applied = nullptr;
// -1 equals neither SDL_ENABLE nor SDL_DISABLE, so the first apply reaches SDL_ShowCursor whatever
// the state.
int g_appliedShow = -1;
std::map<int, HCURSOR> g_system;

std::mutex g_pointerLock;
POINT g_pointer { 0, 0 };

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; a plain int would overflow at << 24 for
    // bytes of 0x80 and above.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsPng(const uint8_t* p, size_t n)
{
    static const uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    return n >= 8 && std::memcmp(p, kSignature, 8) == 0;
}

} // namespace

// Picks one directory entry, decodes its picture as PNG or DIB and scales it to the asked size.
// out is written only after the last check, so a false result leaves it as it was.
bool platform_ui::ParseIconFile(const std::vector<uint8_t>& file, bool cursor, int cx, int cy, UINT flags, IconObject& out)
{
    const uint8_t* data = file.data();
    size_t size = file.size();
    if (size < 6 || U16(data) != 0)
        return false;
    unsigned type = U16(data + 2);
    unsigned count = U16(data + 4);
    if ((type != 1 && type != 2) || count == 0)
        return false;
    // A 6-byte header is followed by 16 bytes per entry: two entries end at 38, and no picture may
    // start before that.
    uint64_t directoryEnd = 6 + 16ull * count;
    if (directoryEnd > size)
        return false;
    if (cx == 0 && (flags & LR_DEFAULTSIZE))
        cx = 32;
    if (cy == 0 && (flags & LR_DEFAULTSIZE))
        cy = 32;

    int best = -1;
    long long bestScore = 0;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* entry = data + 6 + 16 * i;
        uint64_t bytes = U32(entry + 8);
        uint64_t offset = U32(entry + 12);
        // offset > size is tested before size - offset is formed, so the unsigned subtraction
        // cannot wrap.
        if (bytes == 0 || offset < directoryEnd || offset > size || bytes > size - offset)
            return false; // every entry must lie inside the file
        // A size byte of 0 stands for 256, which does not fit in one byte.
        int w = entry[0] ? entry[0] : 256;
        int h = entry[1] ? entry[1] : 256;
        // Nearest to the asked size; with no size asked, the largest.
        long long score = (cx || cy) ? std::llabs(static_cast<long long>(w) - (cx ? cx : w))
                + std::llabs(static_cast<long long>(h) - (cy ? cy : h))
                                     : -static_cast<long long>(w) * h;
        // The lowest score wins and a tie keeps the earlier entry. Asked for 32x32, entries of
        // 16x16 and 48x48 both score 32, so the first stays. With no size asked, 48x48 scores
        // -2304 and beats 32x32 at -1024.
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    const uint8_t* entry = data + 6 + 16 * best;
    const uint8_t* image = data + U32(entry + 12);
    size_t bytes = U32(entry + 8);
    Image decoded;
    if (IsPng(image, bytes)) {
        if (!DecodePng(image, bytes, decoded))
            return false;
    } else {
        Dib dib;
        if (!DecodeDib(image, bytes, SIZE_MAX, true, dib))
            return false;
        decoded = std::move(dib.image);
    }
    int hotX = decoded.width / 2, hotY = decoded.height / 2;
    // The file's own type decides this, not the cursor argument: only .cur entries hold a hot spot
    // in these fields. It is clamped to the last pixel, and icons use the centre.
    if (type == 2) {
        hotX = std::min<int>(U16(entry + 4), decoded.width - 1);
        hotY = std::min<int>(U16(entry + 6), decoded.height - 1);
    }
    // A side left at 0 takes the decoded picture's size, since the directory's size only served to
    // choose the entry.
    int width = cx ? cx : decoded.width;
    int height = cy ? cy : decoded.height;
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024)
        return false;
    // The hot spot scales with the picture and rounds down: x = 10 in a 48-pixel image drawn at 32
    // becomes 6. As it starts below the old width, it stays below the new one.
    out.hotX = static_cast<int>(static_cast<long long>(hotX) * width / decoded.width);
    out.hotY = static_cast<int>(static_cast<long long>(hotY) * height / decoded.height);
    out.image = ScaleImage(decoded, width, height);
    out.cursor = cursor;
    return true;
}

namespace {

SDL_SystemCursor SdlSystemCursor(int id)
{
    switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// Keep in step with SdlSystemCursor: an id accepted here but absent there would show as the arrow.
bool KnownSystemCursor(int id)
{
    return id == 32512 || id == 32513 || id == 32514 || id == 32515 || id == 32646 || id == 32648 || id == 32649;
}

HCURSOR SystemCursor(int id)
{
    // Held across both the lookup and the insert, so two threads asking for the same id get one
    // handle.
    std::lock_guard<std::mutex> guard(g_systemLock);
    auto it = g_system.find(id);
    if (it != g_system.end())
        return it->second;
    auto icon = std::make_shared<IconObject>();
    icon->systemId = id;
    HCURSOR handle = static_cast<HCURSOR>(AddHandle(icon));
    g_system[id] = handle;
    return handle;
}

// SDL cursors are made on first use, on the UI thread; drivers without cursors leave them null.
void EnsureSdlCursor(IconObject& icon)
{
    if (icon.sdlTried || !VideoReady())
        return;
    // Set only once video is ready, so an early call does not use up the single attempt; a failed
    // creation is not retried.
    icon.sdlTried = true;
    if (icon.systemId) {
        icon.sdlCursor = SDL_CreateSystemCursor(SdlSystemCursor(icon.systemId));
        return;
    }
    SDL_Surface* surface = SurfaceOf(icon.image);
    if (!surface)
        return;
    icon.sdlCursor = SDL_CreateColorCursor(surface, icon.hotX, icon.hotY);
    SDL_FreeSurface(surface);
}

// Puts the current cursor and the show counter on screen (lock held).
void ApplyCursorLocked()
{
    // Nothing is recorded here, so a cursor chosen before video starts appears at the next call
    // that applies one.
    if (!VideoReady())
        return;
    auto icon = Find<IconObject>(g_current, Kind::Icon);
    if (icon) {
        EnsureSdlCursor(*icon);
        // When no SDL cursor could be made, the previous shape stays, but visibility is still
        // updated below.
        if (icon->sdlCursor && icon->sdlCursor != g_applied) {
            SDL_SetCursor(icon->sdlCursor);
            g_applied = icon->sdlCursor;
        }
    }
    // Both conditions must hold: a count of 0 with a null cursor is hidden, and so is a valid
    // cursor at -1.
    int show = (g_showCount >= 0 && icon) ? SDL_ENABLE : SDL_DISABLE;
    if (show != g_appliedShow) {
        SDL_ShowCursor(show);
        g_appliedShow = show;
    }
}

HCURSOR CurrentLocked()
{
    if (!g_currentSet) {
        g_currentSet = true;
        g_current = SystemCursor(32512);
    }
    return g_current;
}

} // namespace

namespace platform_ui {

IconObject::~IconObject()
{
    if (sdlCursor) {
        std::lock_guard<std::recursive_mutex> guard(g_cursorLock);
        // Forget the pointer before freeing it; a later cursor allocated at the same address would
        // otherwise look already applied and never be set.
        if (g_applied == sdlCursor)
            g_applied = nullptr;
        SDL_FreeCursor(sdlCursor);
    }
}

HANDLE LoadIconImage(const char* file, bool cursor, int cx, int cy, UINT flags)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes, kMaxIconFile)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto icon = std::make_shared<IconObject>();
    // The object gets a handle only after parsing succeeds; on failure the shared pointer releases
    // it on return.
    if (cx < 0 || cy < 0 || !ParseIconFile(bytes, cursor, cx, cy, flags, *icon)) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    return AddHandle(icon);
}

void ApplyWindowIcon(SDL_Window* window, HICON handle)
{
    auto icon = Find<IconObject>(handle, Kind::Icon);
    // System cursors are known by id alone and have no picture to use as a window icon.
    if (!window || !icon || icon->systemId)
        return;
    if (SDL_Surface* surface = SurfaceOf(icon->image)) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

void TrackPointer(int screenX, int screenY)
{
    std::lock_guard<std::mutex> guard(g_pointerLock);
    g_pointer = POINT { screenX, screenY };
}

POINT TrackedPointer()
{
    std::lock_guard<std::mutex> guard(g_pointerLock);
    return g_pointer;
}

} // namespace platform_ui

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Only integer ids are accepted; a string name gives null.
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    if (!instance)
        return KnownSystemCursor(id) ? SystemCursor(id) : nullptr;
    // With no size given, LR_DEFAULTSIZE makes the parser look for the entry nearest 32x32 instead
    // of the largest.
    return static_cast<HCURSOR>(LoadIconImage(ResourceFile(name, "cur").c_str(), true, 0, 0, LR_DEFAULTSIZE));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    // An integer id has the same value as a narrow or wide pointer, so the cast is harmless; a
    // real wide string is turned into null and refused.
    return LoadCursorA(instance, reinterpret_cast<LPCSTR>(name && IS_INTRESOURCE(name) ? name : nullptr));
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (!instance || !name || !IS_INTRESOURCE(name))
        return nullptr;
    return static_cast<HICON>(LoadIconImage(ResourceFile(name, "ico").c_str(), false, 0, 0, 0));
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    return LoadIconA(instance, reinterpret_cast<LPCSTR>(name && IS_INTRESOURCE(name) ? name : nullptr));
}

BOOL DestroyCursor(HCURSOR cursor)
{
    auto icon = Find<IconObject>(cursor, Kind::Icon);
    if (!icon) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (icon->systemId)
        return TRUE; // shared system cursors stay
    {
        std::lock_guard<std::recursive_mutex> guard(g_cursorLock);
        if (g_currentSet && g_current == cursor) {
            SetLastError(ERROR_INVALID_CURSOR_HANDLE); // the cursor on screen stays alive
            return FALSE;
        }
    }
    // Dropping the last reference runs ~IconObject, which takes g_cursorLock itself to free the
    // SDL cursor.
    RemoveHandle(cursor);
    return TRUE;
}

// Icons and cursors are one kind of object, so an icon that is the current cursor is refused here
// too.
BOOL DestroyIcon(HICON icon) { return DestroyCursor(icon); }

HCURSOR SetCursor(HCURSOR cursor)
{
    // A handle that no longer resolves counts as null, so it hides the pointer.
    if (cursor && !Find<IconObject>(cursor, Kind::Icon))
        cursor = nullptr;
    std::lock_guard<std::recursive_mutex> guard(g_cursorLock);
    // Read before the overwrite, so the very first call answers the system arrow and not null.
    HCURSOR old = CurrentLocked();
    g_current = cursor;
    ApplyCursorLocked();
    return old;
}

HCURSOR GetCursor()
{
    std::lock_guard<std::recursive_mutex> guard(g_cursorLock);
    return CurrentLocked();
}

int ShowCursor(BOOL show)
{
    std::lock_guard<std::recursive_mutex> guard(g_cursorLock);
    // Makes the arrow current if nothing was chosen yet; otherwise the apply below would find a
    // null cursor and hide it even at a count of 1.
    CurrentLocked();
    // Calls add up: two hides from 0 give -2, and two shows are needed before the cursor is back.
    g_showCount += show ? 1 : -1;
    ApplyCursorLocked();
    return g_showCount;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    // SDL is asked only on the UI thread with a real display; other callers get the last tracked
    // position.
    if (VideoReady() && !VirtualDriver() && OnUiThread()) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        *point = POINT { x, y };
        return TRUE;
    }
    *point = TrackedPointer();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // Recorded first and in every case, so callers that cannot ask SDL see the move; off the UI
    // thread this is the only effect.
    TrackPointer(x, y);
    if (VideoReady() && !VirtualDriver() && OnUiThread())
        SDL_WarpMouseGlobal(x, y);
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    if (!point)
        return FALSE;
    // For the desktop, client and screen coordinates are the same, so the point stays unchanged.
    if (window == GetDesktopWindow())
        return TRUE;
    auto win = FindWindowObject(window);
    if (!win || !win->sdl)
        return FALSE;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(win->sdl, &x, &y);
    SDL_GetWindowSize(win->sdl, &w, &h);
    // With the window at (100, 50), screen point (340, 250) becomes (240, 200) before it is mapped
    // to the presented picture.
    int cx = point->x - x, cy = point->y - y;
    // Client coordinates, as the application reads them, are the pixels of the picture its device presents.
    platform::ClientToPresented(window, w, h, cx, cy);
    point->x = cx;
    point->y = cy;
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    if (!point)
        return FALSE;
    if (window == GetDesktopWindow())
        return TRUE;
    auto win = FindWindowObject(window);
    if (!win || !win->sdl)
        return FALSE;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(win->sdl, &x, &y);
    SDL_GetWindowSize(win->sdl, &w, &h);
    int cx = point->x, cy = point->y;
    // The inverse of ScreenToClient, so the order is reversed: undo the picture mapping first,
    // then add the window's origin.
    platform::PresentedToClient(window, w, h, cx, cy);
    point->x = cx + x;
    point->y = cy + y;
    return TRUE;
}

namespace platform {

bool CursorImage(HCURSOR cursor, int& width, int& height, int& hotX, int& hotY, std::vector<uint32_t>& pixels)
{
    auto icon = Find<IconObject>(cursor, Kind::Icon);
    // System cursors hold no pixels here; on false the output arguments are left untouched.
    if (!icon || icon->systemId)
        return false;
    width = icon->image.width;
    height = icon->image.height;
    hotX = icon->hotX;
    hotY = icon->hotY;
    pixels = icon->image.pixels;
    return true;
}

} // namespace platform
