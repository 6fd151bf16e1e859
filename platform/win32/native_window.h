// Link between a window handle and its SDL window, shared by the windowing and Direct3D layers only.
#pragma once

#include "win32/types.h"

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace platform {

// Records the SDL window behind a handle (done by window creation); null unregisters.
void RegisterNativeWindow(HWND window, SDL_Window* native);
void UnregisterNativeWindow(HWND window);
// The SDL window behind a handle, or null for a null or unknown handle.
SDL_Window* NativeWindow(HWND window);
// The handle registered for an SDL window, or null.
HWND WindowFromNative(SDL_Window* native);
// The picture a window shows: a Direct3D back buffer of its own size, scaled to the window's client area
// keeping its shape and centred (black bars fill the rest).
struct PresentArea {
    int left = 0, top = 0, width = 0, height = 0;
};
// The back buffer size a window's device presents (0 x 0: none, the picture fills the window as it is).
void SetPresentSize(HWND window, int width, int height);
// Where that picture lies in a client area of the given size; the whole area when nothing presents.
PresentArea PresentAreaOf(HWND window, int clientWidth, int clientHeight);
// A point of the client area (in the same units as its size) as the point of the presented picture under
// it, so that the application's input lands where its picture shows.
void ClientToPresented(HWND window, int clientWidth, int clientHeight, int& x, int& y);
// The reverse: a point of the presented picture as the client-area point that shows it.
void PresentedToClient(HWND window, int clientWidth, int clientHeight, int& x, int& y);

// Paint capture (ui_testing.h) of pictures a device presents: whether it is on, and a presented picture (top-down,
// 0xAARRGGBB) kept as the window's last paint.
bool PaintCaptureOn();
void KeepPresentedPaint(HWND window, int width, int height, std::vector<uint32_t> pixels);

// Starts SDL's video once for both layers; false without a display (the offscreen and dummy
// drivers count only when SDL_VIDEODRIVER names them), which is then told on standard error.
bool StartVideo();

} // namespace platform
