// Link between a window handle and its SDL window, shared by the windowing and Direct3D layers only.
#pragma once

#include "win32/types.h"

struct SDL_Window;

namespace platform {

// Records the SDL window behind a handle (done by window creation); null unregisters.
void RegisterNativeWindow(HWND window, SDL_Window* native);
void UnregisterNativeWindow(HWND window);
// The SDL window behind a handle, or null for a null or unknown handle.
SDL_Window* NativeWindow(HWND window);
// The handle registered for an SDL window, or null.
HWND WindowFromNative(SDL_Window* native);
// Starts SDL's video once for both layers; false without a display (the offscreen and dummy
// drivers count only when SDL_VIDEODRIVER names them), which is then told on standard error.
bool StartVideo();

} // namespace platform
