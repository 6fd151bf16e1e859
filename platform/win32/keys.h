// Win32 virtual-key codes, key states, key-to-character translation and keyboard-layout stand-ins.
#pragma once

#include "win32/ui_types.h"

// Virtual-key codes (published Win32 values). Letters are 'A'..'Z' and digits '0'..'9'.
constexpr BYTE VK_LBUTTON = 0x01;
constexpr BYTE VK_RBUTTON = 0x02;
constexpr BYTE VK_CANCEL = 0x03;
constexpr BYTE VK_MBUTTON = 0x04;
constexpr BYTE VK_XBUTTON1 = 0x05;
constexpr BYTE VK_XBUTTON2 = 0x06;
constexpr BYTE VK_BACK = 0x08;
constexpr BYTE VK_TAB = 0x09;
constexpr BYTE VK_CLEAR = 0x0C;
constexpr BYTE VK_RETURN = 0x0D;
constexpr BYTE VK_SHIFT = 0x10;
constexpr BYTE VK_CONTROL = 0x11;
constexpr BYTE VK_MENU = 0x12;
constexpr BYTE VK_PAUSE = 0x13;
constexpr BYTE VK_CAPITAL = 0x14;
constexpr BYTE VK_ESCAPE = 0x1B;
constexpr BYTE VK_SPACE = 0x20;
constexpr BYTE VK_PRIOR = 0x21;
constexpr BYTE VK_NEXT = 0x22;
constexpr BYTE VK_END = 0x23;
constexpr BYTE VK_HOME = 0x24;
constexpr BYTE VK_LEFT = 0x25;
constexpr BYTE VK_UP = 0x26;
constexpr BYTE VK_RIGHT = 0x27;
constexpr BYTE VK_DOWN = 0x28;
constexpr BYTE VK_SELECT = 0x29;
constexpr BYTE VK_PRINT = 0x2A;
constexpr BYTE VK_EXECUTE = 0x2B;
constexpr BYTE VK_SNAPSHOT = 0x2C;
constexpr BYTE VK_INSERT = 0x2D;
constexpr BYTE VK_DELETE = 0x2E;
constexpr BYTE VK_HELP = 0x2F;
constexpr BYTE VK_LWIN = 0x5B;
constexpr BYTE VK_RWIN = 0x5C;
constexpr BYTE VK_APPS = 0x5D;
constexpr BYTE VK_SLEEP = 0x5F;
constexpr BYTE VK_NUMPAD0 = 0x60;
constexpr BYTE VK_NUMPAD1 = 0x61;
constexpr BYTE VK_NUMPAD2 = 0x62;
constexpr BYTE VK_NUMPAD3 = 0x63;
constexpr BYTE VK_NUMPAD4 = 0x64;
constexpr BYTE VK_NUMPAD5 = 0x65;
constexpr BYTE VK_NUMPAD6 = 0x66;
constexpr BYTE VK_NUMPAD7 = 0x67;
constexpr BYTE VK_NUMPAD8 = 0x68;
constexpr BYTE VK_NUMPAD9 = 0x69;
constexpr BYTE VK_MULTIPLY = 0x6A;
constexpr BYTE VK_ADD = 0x6B;
constexpr BYTE VK_SEPARATOR = 0x6C;
constexpr BYTE VK_SUBTRACT = 0x6D;
constexpr BYTE VK_DECIMAL = 0x6E;
constexpr BYTE VK_DIVIDE = 0x6F;
constexpr BYTE VK_F1 = 0x70;
constexpr BYTE VK_F2 = 0x71;
constexpr BYTE VK_F3 = 0x72;
constexpr BYTE VK_F4 = 0x73;
constexpr BYTE VK_F5 = 0x74;
constexpr BYTE VK_F6 = 0x75;
constexpr BYTE VK_F7 = 0x76;
constexpr BYTE VK_F8 = 0x77;
constexpr BYTE VK_F9 = 0x78;
constexpr BYTE VK_F10 = 0x79;
constexpr BYTE VK_F11 = 0x7A;
constexpr BYTE VK_F12 = 0x7B;
constexpr BYTE VK_F13 = 0x7C;
constexpr BYTE VK_F24 = 0x87;
constexpr BYTE VK_NUMLOCK = 0x90;
constexpr BYTE VK_SCROLL = 0x91;
constexpr BYTE VK_LSHIFT = 0xA0;
constexpr BYTE VK_RSHIFT = 0xA1;
constexpr BYTE VK_LCONTROL = 0xA2;
constexpr BYTE VK_RCONTROL = 0xA3;
constexpr BYTE VK_LMENU = 0xA4;
constexpr BYTE VK_RMENU = 0xA5;
constexpr BYTE VK_VOLUME_MUTE = 0xAD;
constexpr BYTE VK_VOLUME_DOWN = 0xAE;
constexpr BYTE VK_VOLUME_UP = 0xAF;
constexpr BYTE VK_MEDIA_NEXT_TRACK = 0xB0;
constexpr BYTE VK_MEDIA_PREV_TRACK = 0xB1;
constexpr BYTE VK_MEDIA_STOP = 0xB2;
constexpr BYTE VK_MEDIA_PLAY_PAUSE = 0xB3;
constexpr BYTE VK_OEM_1 = 0xBA; // ;:
constexpr BYTE VK_OEM_PLUS = 0xBB; // =+
constexpr BYTE VK_OEM_COMMA = 0xBC; // ,<
constexpr BYTE VK_OEM_MINUS = 0xBD; // -_
constexpr BYTE VK_OEM_PERIOD = 0xBE; // .>
constexpr BYTE VK_OEM_2 = 0xBF; // /?
constexpr BYTE VK_OEM_3 = 0xC0; // `~
constexpr BYTE VK_OEM_4 = 0xDB; // [{
constexpr BYTE VK_OEM_5 = 0xDC; // \|
constexpr BYTE VK_OEM_6 = 0xDD; // ]}
constexpr BYTE VK_OEM_7 = 0xDE; // '"
constexpr BYTE VK_OEM_102 = 0xE2; // the extra key beside left Shift on ISO keyboards

// Key messages carry VK_SHIFT/VK_CONTROL/VK_MENU; the state also keeps the left and right keys.
// Virtual keys follow the key's position on a US keyboard (the layout the engine asks for), taken
// from SDL's scancode; keypad keys give VK_NUMPADn with Num Lock on and the navigation keys without.

// Key state as seen by the messages taken so far: bit 15 down, bit 0 toggled (Caps Lock, Num Lock).
SHORT GetKeyState(int virtualKey);
// Bit 15 down; bit 0 the key was pressed since the previous GetAsyncKeyState for that key.
SHORT GetAsyncKeyState(int virtualKey);
// 256 bytes: 0x80 down, 0x01 toggled.
BOOL GetKeyboardState(BYTE* state);

// The character of a key is the text SDL's text input gave for its latest press, following the
// player's keyboard layout; the key's down and up messages both find it, as the Edit control types
// on key release. Where no text came for the press (injected keys, Enter, Backspace, Ctrl with a
// letter), the US layout's table gives it: letters with Shift and Caps Lock, digits and punctuation
// with Shift, control characters for Ctrl with letters and [ \ ] (nothing with Ctrl+Alt), Enter,
// Tab, Backspace, Escape, Space and the keypad; Alt alone does not change the character. Answers
// the number of UTF-16 units written; the buffer is terminated when there is room.
int ToUnicode(UINT virtualKey, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT flags);
int ToUnicodeEx(
    UINT virtualKey, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT flags, HKL layout);

constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;
UINT MapVirtualKeyA(UINT code, UINT mapType);
inline UINT MapVirtualKey(UINT code, UINT mapType) { return MapVirtualKeyA(code, mapType); }

// Keyboard layouts: stand-ins that record the layout asked for and never change the user's layout.
// The layer's translation is always the US one, so the current layout starts as 0x04090409 and the
// layer never sends WM_INPUTLANGCHANGE of its own.
constexpr UINT KLF_ACTIVATE = 0x00000001;
constexpr UINT KLF_SUBSTITUTE_OK = 0x00000002;
constexpr UINT KLF_REORDER = 0x00000008;
constexpr UINT KLF_SETFORPROCESS = 0x00000100;
#define HKL_PREV (reinterpret_cast<HKL>(static_cast<intptr_t>(0)))
#define HKL_NEXT (reinterpret_cast<HKL>(static_cast<intptr_t>(1)))
// "00000409"-style hexadecimal language ids; other text gives null.
HKL LoadKeyboardLayoutA(LPCSTR id, UINT flags);
HKL LoadKeyboardLayoutW(LPCWSTR id, UINT flags);
inline HKL LoadKeyboardLayout(LPCSTR id, UINT flags) { return LoadKeyboardLayoutA(id, flags); }
// Answers the previous layout.
HKL ActivateKeyboardLayout(HKL layout, UINT flags);
HKL GetKeyboardLayout(DWORD threadId);
