// Win32 cursors and icons: system cursors, the cursor on screen, the show counter and cursor position.
#pragma once

#include "win32/ui_types.h"

// System cursor names, used with LoadCursor(NULL, ...).
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// LoadCursor(NULL, IDC_...) gives a system cursor (one handle per name). With an instance, the name
// is a program resource: an integer id N stands for the file "store/resources/N.cur".
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
inline HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) { return LoadCursorA(instance, name); }
// LoadIcon with an instance and an integer id N reads "store/resources/N.ico" (its largest image);
// the system icons give null, which leaves SDL's default icon.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
inline HICON LoadIcon(HINSTANCE instance, LPCSTR name) { return LoadIconA(instance, name); }
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);

// The cursor on screen; null hides it. Answers the previous cursor. The layer starts with the
// system arrow as the current cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The display counter: the cursor shows while it is 0 or more. Answers the new count.
int ShowCursor(BOOL show);

// Screen position of the pointer: SDL's global position on a real display, otherwise the position
// of the last pointer event the layer has seen (so pushed events count).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
