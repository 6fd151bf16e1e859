// The link to the X display under SDL: windows destroyed by other clients and a lost connection.
#pragma once

#include "win32/types.h"

#include <vector>

struct SDL_Window;
union SDL_Event;

namespace platform {

// Called once when the connection to the display is lost, just before the process ends with exit
// code 1 (the display cannot come back); what: a short description of the loss. Runs on whichever
// thread noticed the loss, so it should only record (a log line).
using DisplayLostHandler = void (*)(const char* what);
void SetDisplayLostHandler(DisplayLostHandler handler);

} // namespace platform

namespace platform_ui {

// After SDL's video start: on X11, routes the errors of lost windows and a lost connection here.
void WatchDisplayConnection();
// Remembers the X window behind a new window, so that its loss is known as such.
void WatchWindow(HWND window, SDL_Window* native);
// Forgets a window the layer destroyed itself (a lost one stays known: its errors may still come).
void ForgetWindow(HWND window);
// An SDL system event: another client's destruction of one of our windows marks it lost.
void NoteSystemEvent(const SDL_Event& event);
// The windows found lost since the last call (each once).
std::vector<HWND> TakeLostWindows();

} // namespace platform_ui
