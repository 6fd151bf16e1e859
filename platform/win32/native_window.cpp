// Registry of window handles and their SDL windows.
#include "win32/native_window.h"
#include "win32/ui_internal.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_lock;
std::map<HWND, SDL_Window*>& Windows()
{
    static std::map<HWND, SDL_Window*>* windows = new std::map<HWND, SDL_Window*>;
    return *windows;
}

} // namespace

namespace platform {

void RegisterNativeWindow(HWND window, SDL_Window* native)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!window)
        return;
    if (native)
        Windows()[window] = native;
    else
        Windows().erase(window);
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
    for (const auto& entry : Windows())
        if (entry.second == native)
            return entry.first;
    return nullptr;
}

bool StartVideo() { return platform_ui::EnsureVideo(); }

} // namespace platform
