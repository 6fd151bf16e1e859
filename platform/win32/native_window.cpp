// Registry of window handles and their SDL windows.
#include "win32/native_window.h"
#include "win32/ui_internal.h"

#include <map>
#include <mutex>

namespace {

// Keeps two maps under one lock: the SDL window registered for a handle, and the picture size
// presented in it. From that size the geometry functions work out where the scaled picture lies in
// the client area and convert points between the two. They read the size through PresentedSize,
// which takes g_lock itself, so they must be called without holding it: std::mutex is not
// recursive.
std::mutex g_lock;
std::map<HWND, SDL_Window*>& Windows()
{
    // Allocated once and never deleted, so lookups made while static objects are being destroyed
    // still find a live map.
    static std::map<HWND, SDL_Window*>* windows = new std::map<HWND, SDL_Window*>;
    return *windows;
}

std::map<HWND, std::pair<int, int>>& PresentSizes()
{
    static auto* sizes = new std::map<HWND, std::pair<int, int>>;
    return *sizes;
}

} // namespace

namespace platform {

void RegisterNativeWindow(HWND window, SDL_Window* native)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!window)
        return;
    // Registering again replaces the SDL window but keeps the present size; only unregistering
    // drops both entries.
    if (native) {
        Windows()[window] = native;
    } else {
        Windows().erase(window);
        PresentSizes().erase(window);
    }
}

void UnregisterNativeWindow(HWND window) { RegisterNativeWindow(window, nullptr); }

SDL_Window* NativeWindow(HWND window)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Windows().find(window);
    return it == Windows().end() ? nullptr : it->second;
}

HWND WindowFromNative(SDL_Window* native)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The map is keyed by handle, so this direction is a linear search.
    for (const auto& entry : Windows())
        if (entry.second == native)
            return entry.first;
    return nullptr;
}

void SetPresentSize(HWND window, int width, int height)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (width > 0 && height > 0)
        PresentSizes()[window] = {width, height};
    else
        PresentSizes().erase(window);
}

// The picture size a device presents in the window; false when none was set.
static bool PresentedSize(HWND window, int& width, int& height)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = PresentSizes().find(window);
    if (it == PresentSizes().end())
        return false;
    width = it->second.first;
    height = it->second.second;
    return true;
}

PresentArea PresentAreaOf(HWND window, int clientWidth, int clientHeight)
{
    PresentArea area{0, 0, clientWidth, clientHeight};
    int width = 0, height = 0;
    if (!PresentedSize(window, width, height))
        return area;
    // An empty client area has nothing to scale into, and an exact match needs no bars.
    if (clientWidth <= 0 || clientHeight <= 0 || (width == clientWidth && height == clientHeight))
        return area;
    // The larger scale that still fits both sides; the other side gets the bars.
    if (static_cast<long long>(clientWidth) * height <= static_cast<long long>(clientHeight) * width) {
        area.height = static_cast<int>(static_cast<long long>(clientWidth) * height / width);
        area.top = (clientHeight - area.height) / 2;
    } else {
        // A picture of 800 x 600 in a client area of 1920 x 1080 gets width 1080 * 800 / 600 =
        // 1440 and left (1920 - 1440) / 2 = 240.
        area.width = static_cast<int>(static_cast<long long>(clientHeight) * width / height);
        area.left = (clientWidth - area.width) / 2;
    }
    return area;
}

void ClientToPresented(HWND window, int clientWidth, int clientHeight, int& x, int& y)
{
    int width = 0, height = 0;
    if (!PresentedSize(window, width, height))
        return;
    const PresentArea area = PresentAreaOf(window, clientWidth, clientHeight);
    if (area.width <= 0 || area.height <= 0 || (area.width == width && area.height == height && !area.left && !area.top))
        return;
    // Floor division, so that points in the bars lie outside the picture (negative or past its size).
    auto map = [](int v, int origin, int from, int to) {
        // With that 240 offset and 1440 width, client x = 0 gives d = -240 * 800 = -192000 and
        // maps to -134; plain division would give -133.
        const long long d = static_cast<long long>(v - origin) * to;
        return static_cast<int>(d >= 0 ? d / from : -((-d + from - 1) / from));
    };
    x = map(x, area.left, area.width, width);
    y = map(y, area.top, area.height, height);
}

void PresentedToClient(HWND window, int clientWidth, int clientHeight, int& x, int& y)
{
    int width = 0, height = 0;
    if (!PresentedSize(window, width, height))
        return;
    const PresentArea area = PresentAreaOf(window, clientWidth, clientHeight);
    if (area.width <= 0 || area.height <= 0 || (area.width == width && area.height == height && !area.left && !area.top))
        return;
    // The inverse scaling, then the bar offset: x = 400 of 800 lands at 240 + 400 * 1440 / 800 =
    // 960.
    x = area.left + static_cast<int>(static_cast<long long>(x) * area.width / width);
    y = area.top + static_cast<int>(static_cast<long long>(y) * area.height / height);
}

bool StartVideo() { return platform_ui::EnsureVideo(); }

} // namespace platform
