// Test hooks of the windowing layer: input pushed as real SDL events, paint capture, cursor images.
#pragma once

#include "win32/ui_types.h"

#include <cstdint>
#include <vector>

namespace platform {

// Each Inject call pushes an SDL event that the message pump then translates like a real one, so
// these drive the whole path from SDL to the window procedure. A null window means the foreground
// window, else the first window. Outside a process, SIGTERM/SIGINT reach the pump as SDL_QUIT, which
// becomes WM_CLOSE; VDR_CLOSE_AFTER_MS=n closes the first window n ms after it was shown, and
// VDR_HOLD_FIRST_PAINT_MS=n sleeps n ms once, right after the first painted bitmap was presented, so
// that a screenshot can catch it.

// A key by its virtual key (VK_SHIFT/VK_CONTROL/VK_MENU mean the left keys; VK_RETURN the main
// Enter key), with the modifier flags that the keys held so far imply, as SDL sets them.
void InjectKey(BYTE virtualKey, bool down, bool repeat = false);
// Text input as SDL reports it after a key press on the player's layout (UTF-8).
void InjectText(const char* utf8);
// Pointer events in client pixels; buttons 1 left, 2 middle, 3 right, 4 and 5 the side buttons.
void InjectMouseMove(HWND window, int x, int y);
void InjectMouseButton(HWND window, int button, bool down, int x, int y, int clicks = 1);
// Wheel notches: positive away from the user; horizontal notches positive to the right.
void InjectMouseWheel(HWND window, int notches, int horizontalNotches = 0);
void InjectWindowClose(HWND window);
void InjectFocus(HWND window, bool gained);
void InjectQuit();
// Forgets every key and button the layer has seen down (between tests).
void ResetInputState();

// Paint capture: while on, each presented paint is read back (top-down, 0xAARRGGBB) before the swap.
void SetPaintCapture(bool on);
// The last captured paint of the window; false when there is none.
bool LastPaint(HWND window, int& width, int& height, std::vector<uint32_t>& pixels);

// The image of a cursor or icon as loaded (top-down, 0xAARRGGBB); false for a system cursor or a
// bad handle.
bool CursorImage(HCURSOR cursor, int& width, int& height, int& hotX, int& hotY, std::vector<uint32_t>& pixels);

} // namespace platform
