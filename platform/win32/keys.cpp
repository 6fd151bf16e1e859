// Virtual-key table from SDL scancodes, the key states kept from the events seen, and each key's characters.
#include "win32/keys.h"
#include "win32/messages.h"
#include "win32/ui_internal.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace platform_ui;

namespace {

// Turns SDL key events into Win32 virtual keys and answers the Win32 keyboard calls from one
// shared state byte per virtual key. An event passes through KeyFromSdl, which picks its virtual
// key from a table, and then SetKeyDown, which updates that key and, for Shift, Ctrl and Alt, the
// generic key covering both sides. KeyFromSdl reads the kept Num Lock bit, so lock states have to
// be current before a keypad key is looked up. ToUnicode prefers text recorded by SetKeyText and
// falls back to a built-in US layout. Key states are atomics; the recorded text is guarded by a
// mutex.
struct KeyEntry {
    SDL_Scancode scancode;
    BYTE vk; // the key's own virtual key (VK_LSHIFT for left Shift)
    BYTE navigationVk; // keypad keys without Num Lock; 0 otherwise
    BYTE scan; // PC scan code (set 1)
    bool extended;
};

// Positions of a US keyboard; scan codes are the set-1 codes Win32 reports in lParam bits 16-23.
const KeyEntry kKeys[] = {
    { SDL_SCANCODE_A, 'A', 0, 0x1E, false },
    { SDL_SCANCODE_B, 'B', 0, 0x30, false },
    { SDL_SCANCODE_C, 'C', 0, 0x2E, false },
    { SDL_SCANCODE_D, 'D', 0, 0x20, false },
    { SDL_SCANCODE_E, 'E', 0, 0x12, false },
    { SDL_SCANCODE_F, 'F', 0, 0x21, false },
    { SDL_SCANCODE_G, 'G', 0, 0x22, false },
    { SDL_SCANCODE_H, 'H', 0, 0x23, false },
    { SDL_SCANCODE_I, 'I', 0, 0x17, false },
    { SDL_SCANCODE_J, 'J', 0, 0x24, false },
    { SDL_SCANCODE_K, 'K', 0, 0x25, false },
    { SDL_SCANCODE_L, 'L', 0, 0x26, false },
    { SDL_SCANCODE_M, 'M', 0, 0x32, false },
    { SDL_SCANCODE_N, 'N', 0, 0x31, false },
    { SDL_SCANCODE_O, 'O', 0, 0x18, false },
    { SDL_SCANCODE_P, 'P', 0, 0x19, false },
    { SDL_SCANCODE_Q, 'Q', 0, 0x10, false },
    { SDL_SCANCODE_R, 'R', 0, 0x13, false },
    { SDL_SCANCODE_S, 'S', 0, 0x1F, false },
    { SDL_SCANCODE_T, 'T', 0, 0x14, false },
    { SDL_SCANCODE_U, 'U', 0, 0x16, false },
    { SDL_SCANCODE_V, 'V', 0, 0x2F, false },
    { SDL_SCANCODE_W, 'W', 0, 0x11, false },
    { SDL_SCANCODE_X, 'X', 0, 0x2D, false },
    { SDL_SCANCODE_Y, 'Y', 0, 0x15, false },
    { SDL_SCANCODE_Z, 'Z', 0, 0x2C, false },
    { SDL_SCANCODE_1, '1', 0, 0x02, false },
    { SDL_SCANCODE_2, '2', 0, 0x03, false },
    { SDL_SCANCODE_3, '3', 0, 0x04, false },
    { SDL_SCANCODE_4, '4', 0, 0x05, false },
    { SDL_SCANCODE_5, '5', 0, 0x06, false },
    { SDL_SCANCODE_6, '6', 0, 0x07, false },
    { SDL_SCANCODE_7, '7', 0, 0x08, false },
    { SDL_SCANCODE_8, '8', 0, 0x09, false },
    { SDL_SCANCODE_9, '9', 0, 0x0A, false },
    { SDL_SCANCODE_0, '0', 0, 0x0B, false },
    { SDL_SCANCODE_RETURN, VK_RETURN, 0, 0x1C, false },
    { SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0, 0x01, false },
    { SDL_SCANCODE_BACKSPACE, VK_BACK, 0, 0x0E, false },
    { SDL_SCANCODE_TAB, VK_TAB, 0, 0x0F, false },
    { SDL_SCANCODE_SPACE, VK_SPACE, 0, 0x39, false },
    { SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0, 0x0C, false },
    { SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0, 0x0D, false },
    { SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0, 0x1A, false },
    { SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0, 0x1B, false },
    { SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0, 0x2B, false },
    { SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0, 0x2B, false },
    { SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0, 0x27, false },
    { SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0, 0x28, false },
    { SDL_SCANCODE_GRAVE, VK_OEM_3, 0, 0x29, false },
    { SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0, 0x33, false },
    { SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0, 0x34, false },
    { SDL_SCANCODE_SLASH, VK_OEM_2, 0, 0x35, false },
    { SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0, 0x56, false },
    { SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0, 0x3A, false },
    { SDL_SCANCODE_F1, VK_F1, 0, 0x3B, false },
    { SDL_SCANCODE_F2, VK_F2, 0, 0x3C, false },
    { SDL_SCANCODE_F3, VK_F3, 0, 0x3D, false },
    { SDL_SCANCODE_F4, VK_F4, 0, 0x3E, false },
    { SDL_SCANCODE_F5, VK_F5, 0, 0x3F, false },
    { SDL_SCANCODE_F6, VK_F6, 0, 0x40, false },
    { SDL_SCANCODE_F7, VK_F7, 0, 0x41, false },
    { SDL_SCANCODE_F8, VK_F8, 0, 0x42, false },
    { SDL_SCANCODE_F9, VK_F9, 0, 0x43, false },
    { SDL_SCANCODE_F10, VK_F10, 0, 0x44, false },
    { SDL_SCANCODE_F11, VK_F11, 0, 0x57, false },
    { SDL_SCANCODE_F12, VK_F12, 0, 0x58, false },
    { SDL_SCANCODE_F13, 0x7C, 0, 0x64, false },
    { SDL_SCANCODE_F14, 0x7D, 0, 0x65, false },
    { SDL_SCANCODE_F15, 0x7E, 0, 0x66, false },
    { SDL_SCANCODE_F16, 0x7F, 0, 0x67, false },
    { SDL_SCANCODE_F17, 0x80, 0, 0x68, false },
    { SDL_SCANCODE_F18, 0x81, 0, 0x69, false },
    { SDL_SCANCODE_F19, 0x82, 0, 0x6A, false },
    { SDL_SCANCODE_F20, 0x83, 0, 0x6B, false },
    { SDL_SCANCODE_F21, 0x84, 0, 0x6C, false },
    { SDL_SCANCODE_F22, 0x85, 0, 0x6D, false },
    { SDL_SCANCODE_F23, 0x86, 0, 0x6E, false },
    { SDL_SCANCODE_F24, 0x87, 0, 0x76, false },
    { SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0, 0x37, true },
    { SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0, 0x46, false },
    { SDL_SCANCODE_PAUSE, VK_PAUSE, 0, 0x45, false },
    { SDL_SCANCODE_INSERT, VK_INSERT, 0, 0x52, true },
    { SDL_SCANCODE_HOME, VK_HOME, 0, 0x47, true },
    { SDL_SCANCODE_PAGEUP, VK_PRIOR, 0, 0x49, true },
    { SDL_SCANCODE_DELETE, VK_DELETE, 0, 0x53, true },
    { SDL_SCANCODE_END, VK_END, 0, 0x4F, true },
    { SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0, 0x51, true },
    { SDL_SCANCODE_RIGHT, VK_RIGHT, 0, 0x4D, true },
    { SDL_SCANCODE_LEFT, VK_LEFT, 0, 0x4B, true },
    { SDL_SCANCODE_DOWN, VK_DOWN, 0, 0x50, true },
    { SDL_SCANCODE_UP, VK_UP, 0, 0x48, true },
    { SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0, 0x45, true },
    { SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0, 0x35, true },
    { SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0, 0x37, false },
    { SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0, 0x4A, false },
    { SDL_SCANCODE_KP_PLUS, VK_ADD, 0, 0x4E, false },
    { SDL_SCANCODE_KP_ENTER, VK_RETURN, 0, 0x1C, true },
    { SDL_SCANCODE_KP_1, VK_NUMPAD1, VK_END, 0x4F, false },
    { SDL_SCANCODE_KP_2, VK_NUMPAD2, VK_DOWN, 0x50, false },
    { SDL_SCANCODE_KP_3, VK_NUMPAD3, VK_NEXT, 0x51, false },
    { SDL_SCANCODE_KP_4, VK_NUMPAD4, VK_LEFT, 0x4B, false },
    { SDL_SCANCODE_KP_5, VK_NUMPAD5, VK_CLEAR, 0x4C, false },
    { SDL_SCANCODE_KP_6, VK_NUMPAD6, VK_RIGHT, 0x4D, false },
    { SDL_SCANCODE_KP_7, VK_NUMPAD7, VK_HOME, 0x47, false },
    { SDL_SCANCODE_KP_8, VK_NUMPAD8, VK_UP, 0x48, false },
    { SDL_SCANCODE_KP_9, VK_NUMPAD9, VK_PRIOR, 0x49, false },
    { SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT, 0x52, false },
    { SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE, 0x53, false },
    { SDL_SCANCODE_APPLICATION, VK_APPS, 0, 0x5D, true },
    { SDL_SCANCODE_LCTRL, VK_LCONTROL, 0, 0x1D, false },
    { SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0, 0x2A, false },
    { SDL_SCANCODE_LALT, VK_LMENU, 0, 0x38, false },
    { SDL_SCANCODE_LGUI, VK_LWIN, 0, 0x5B, true },
    { SDL_SCANCODE_RCTRL, VK_RCONTROL, 0, 0x1D, true },
    { SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0, 0x36, false },
    { SDL_SCANCODE_RALT, VK_RMENU, 0, 0x38, true },
    { SDL_SCANCODE_RGUI, VK_RWIN, 0, 0x5C, true },
    { SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE, 0, 0x20, true },
    { SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN, 0, 0x2E, true },
    { SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP, 0, 0x30, true },
    { SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK, 0, 0x19, true },
    { SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK, 0, 0x10, true },
    { SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP, 0, 0x24, true },
    { SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE, 0, 0x22, true },
};

// Linear search; each scancode has one row, so row order does not matter here.
// SDL_SCANCODE_UNKNOWN has no row and gives null like any other unlisted key.
const KeyEntry* EntryFor(int scancode)
{
    for (const KeyEntry& entry : kKeys)
        if (entry.scancode == scancode)
            return &entry;
    return nullptr;
}

// Folds the left and right modifiers into the key that messages carry; other keys come back
// unchanged, which SetKeyDown uses to tell whether a generic state needs updating.
BYTE GenericOf(BYTE vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// Key state: bit 0x80 down, 0x01 toggled on each press; and the "pressed since asked" bit.
std::atomic<uint8_t> g_state[256];
// Set on every press, auto-repeat included, and cleared when GetAsyncKeyState reads it or
// ResetKeys runs; a release leaves it set.
std::atomic<uint8_t> g_pressed[256];
// The same language id in both halves, the form LoadKeyboardLayoutA builds: "00000409" gives
// 0x04090409.
std::atomic<uintptr_t> g_layout { 0x04090409 };

// Text from SDL's text input for each key's latest press, by the virtual key its messages carry.
std::mutex g_textLock;
// Both arrays are read and written under g_textLock. A false flag sends ToUnicode to the US
// layout.
std::u16string g_keyText[256];
bool g_hasKeyText[256];

// Writes one state byte. Two full taps starting from 0x00 go 0x81, 0x01, 0x80, 0x00: the toggle
// bit flips on each press and outlives the release.
void Press(BYTE vk, bool down, bool firstPress)
{
    if (down) {
        uint8_t value = g_state[vk].load();
        value |= 0x80;
        // Auto-repeat arrives as further presses; flipping on those would make Caps Lock alternate
        // while it is held.
        if (firstPress)
            value ^= 0x01;
        g_state[vk] = value;
        g_pressed[vk] = 1;
    } else {
        // Clears the down bit alone, so the toggle stays, and a tap that has already ended can
        // still be seen through g_pressed.
        g_state[vk] = g_state[vk].load() & 0x7F;
    }
}

// Derives the generic key from its two sides, so the side states must be written first. Releasing
// right Shift while left Shift is held leaves VK_SHIFT down.
void UpdateGeneric(BYTE generic, BYTE left, BYTE right, bool firstPress)
{
    bool down = (g_state[left].load() & 0x80) || (g_state[right].load() & 0x80);
    bool wasDown = g_state[generic].load() & 0x80;
    // The second condition covers pressing one side while the other is held: the generic key is
    // already down, yet this new press still flips its toggle bit.
    if (down != wasDown || (down && firstPress))
        Press(generic, down, firstPress && down);
}

// Reads the array the caller passed in, unlike KeyDown, which reads the live state.
bool Down(const BYTE* state, BYTE vk) { return state[vk] & 0x80; }

// The string is ordered from '0' to '9', so '0' gives ')' and '1' gives '!'. vk must be a digit
// key, as there is no range check.
char16_t ShiftedDigit(BYTE vk)
{
    static const char kShifted[] = ")!@#$%^&*(";
    return static_cast<char16_t>(kShifted[vk - '0']);
}

struct OemChar {
    BYTE vk;
    char normal;
    char shifted;
};
// VK_OEM_5 and VK_OEM_102 give the same characters, though they are separate keys with their own
// scan codes.
const OemChar kOem[] = {
    { VK_OEM_1, ';', ':' },
    { VK_OEM_PLUS, '=', '+' },
    { VK_OEM_COMMA, ',', '<' },
    { VK_OEM_MINUS, '-', '_' },
    { VK_OEM_PERIOD, '.', '>' },
    { VK_OEM_2, '/', '?' },
    { VK_OEM_3, '`', '~' },
    { VK_OEM_4, '[', '{' },
    { VK_OEM_5, '\\', '|' },
    { VK_OEM_6, ']', '}' },
    { VK_OEM_7, '\'', '"' },
    { VK_OEM_102, '\\', '|' },
};

// The US layout's character for a key, 0 for none.
char16_t Translate(UINT vk, const BYTE* state)
{
    // A caller's array may mark just the generic key or just one side, so either counts as held.
    bool shift = Down(state, VK_SHIFT) || Down(state, VK_LSHIFT) || Down(state, VK_RSHIFT);
    bool ctrl = Down(state, VK_CONTROL) || Down(state, VK_LCONTROL) || Down(state, VK_RCONTROL);
    bool alt = Down(state, VK_MENU) || Down(state, VK_LMENU) || Down(state, VK_RMENU);
    // Caps Lock counts by its toggle bit; whether the key is physically held does not matter.
    bool caps = state[VK_CAPITAL] & 0x01;
    if (ctrl && alt)
        return 0; // AltGr: the US layout has no third level
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives control codes 1 to 26, whatever Shift and Caps Lock say: Ctrl+C
        // is 'C' - 'A' + 1 = 3.
        if (ctrl)
            return static_cast<char16_t>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other, so both together give lower case. Letter keys
        // have the value of their upper-case character, so vk itself can be returned.
        return static_cast<char16_t>((shift != caps) ? vk : vk - 'A' + 'a');
    }
    // Has to come before the plain tables below, or Ctrl+1 would type '1'. Keys not listed here
    // give no character while Ctrl is held.
    if (ctrl) {
        switch (vk) {
        case VK_OEM_4: return 0x1B;
        case VK_OEM_5: return 0x1C;
        case VK_OEM_6: return 0x1D;
        case '6': return shift ? 0x1E : 0;
        case VK_OEM_MINUS: return shift ? 0x1F : 0;
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\n';
        case VK_BACK: return 0x7F;
        case VK_ESCAPE: return 0x1B;
        case VK_CANCEL: return 0x03;
        default: return 0;
        }
    }
    // Digits and punctuation follow Shift alone; Caps Lock affects letters only.
    if (vk >= '0' && vk <= '9')
        return shift ? ShiftedDigit(static_cast<BYTE>(vk)) : static_cast<char16_t>(vk);
    // Shift is ignored for keypad digits. With Num Lock off KeyFromSdl reports navigation keys
    // instead, and those reach the final default and give 0.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<char16_t>('0' + (vk - VK_NUMPAD0));
    for (const OemChar& oem : kOem)
        if (oem.vk == vk)
            return static_cast<char16_t>(shift ? oem.shifted : oem.normal);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_TAB: return '\t';
    case VK_BACK: return 0x08;
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: return 0;
    }
}

} // namespace

namespace platform_ui {

// Fills out and returns true for a key in the table; otherwise returns false and leaves out
// untouched.
bool KeyFromSdl(int scancode, int keycode, KeyInfo& out)
{
    const KeyEntry* entry = EntryFor(scancode);
    // VideoReady is tested before SDL is asked for a scancode. If SDL finds none, the second
    // lookup gives null as well and the key is refused below.
    if (!entry && scancode == SDL_SCANCODE_UNKNOWN && keycode != SDLK_UNKNOWN && VideoReady())
        entry = EntryFor(SDL_GetScancodeFromKey(keycode)); // an event with only a key code
    if (!entry)
        return false;
    BYTE vk = entry->vk;
    // With Num Lock off, keypad 7 becomes VK_HOME but keeps scan code 0x47 without the extended
    // flag, which still tells it apart from the separate Home key.
    if (entry->navigationVk && !(g_state[VK_NUMLOCK].load() & 0x01))
        vk = entry->navigationVk;
    // specific keeps the side while vk is the generic key: right Ctrl gives VK_RCONTROL and
    // VK_CONTROL.
    out.specific = vk;
    out.vk = GenericOf(vk);
    out.scan = entry->scan;
    out.extended = entry->extended;
    return true;
}

// Only turns toggles on: a flag missing from mod leaves the kept bit as it is. SyncToggleKeys is
// the one that also turns them off.
void ReconcileLocks(uint16_t mod)
{
    if (mod & KMOD_CAPS)
        g_state[VK_CAPITAL] = g_state[VK_CAPITAL].load() | 0x01;
    if (mod & KMOD_NUM)
        g_state[VK_NUMLOCK] = g_state[VK_NUMLOCK].load() | 0x01;
}

// Marks modifiers as down when mod shows them held but no press was recorded. It never releases
// one: a flag missing from mod changes nothing.
void ReconcileModifiers(uint16_t mod, BYTE skip)
{
    struct Pair {
        uint16_t flag;
        BYTE vk;
    };
    const Pair pairs[] = { { KMOD_LSHIFT, VK_LSHIFT }, { KMOD_RSHIFT, VK_RSHIFT }, { KMOD_LCTRL, VK_LCONTROL },
        { KMOD_RCTRL, VK_RCONTROL }, { KMOD_LALT, VK_LMENU }, { KMOD_RALT, VK_RMENU }, { KMOD_LGUI, VK_LWIN },
        { KMOD_RGUI, VK_RWIN } };
    // skip names a key to leave alone. If a key were marked down here first, SetKeyDown would take
    // its own press for a repeat and not flip its toggle. Passing false for firstPress keeps the
    // toggle bits of the others unchanged.
    for (const Pair& pair : pairs)
        if (pair.vk != skip && (mod & pair.flag) && !(g_state[pair.vk].load() & 0x80))
            Press(pair.vk, true, false);
    // Runs after the loop because it reads the side states just written. The Windows keys have no
    // generic form and need no such step.
    UpdateGeneric(VK_SHIFT, VK_LSHIFT, VK_RSHIFT, false);
    UpdateGeneric(VK_CONTROL, VK_LCONTROL, VK_RCONTROL, false);
    UpdateGeneric(VK_MENU, VK_LMENU, VK_RMENU, false);
}

// Makes the three toggle bits equal to mod, on or off, while keeping the down bit: a held Caps
// Lock at 0x81 becomes 0x80 when KMOD_CAPS is absent.
void SyncToggleKeys(uint16_t mod)
{
    g_state[VK_CAPITAL] = (g_state[VK_CAPITAL].load() & 0x80) | ((mod & KMOD_CAPS) ? 1 : 0);
    g_state[VK_NUMLOCK] = (g_state[VK_NUMLOCK].load() & 0x80) | ((mod & KMOD_NUM) ? 1 : 0);
    g_state[VK_SCROLL] = (g_state[VK_SCROLL].load() & 0x80) | ((mod & KMOD_SCROLL) ? 1 : 0);
}

void SetKeyDown(const KeyInfo& key, bool down)
{
    // Must be worked out before Press, which sets the very bit tested here.
    bool firstPress = down && !(g_state[key.specific].load() & 0x80);
    Press(key.specific, down, firstPress);
    // The two differ only for Shift, Ctrl and Alt, so the last choice in each chain below can be
    // Alt.
    if (key.vk != key.specific) {
        BYTE left = key.vk == VK_SHIFT ? VK_LSHIFT : key.vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        BYTE right = key.vk == VK_SHIFT ? VK_RSHIFT : key.vk == VK_CONTROL ? VK_RCONTROL : VK_RMENU;
        UpdateGeneric(key.vk, left, right, firstPress);
        // On auto-repeat UpdateGeneric sees no change and skips Press, so the pressed mark of the
        // generic key is set here.
        if (down)
            g_pressed[key.vk] = 1;
    }
}

// Mouse buttons share the state array with the keys, which is how MouseKeyFlags and
// GetAsyncKeyState see them.
void SetButtonDown(BYTE vk, bool down) { Press(vk, down, down && !(g_state[vk].load() & 0x80)); }

bool KeyDown(BYTE vk) { return g_state[vk].load() & 0x80; }

WORD MouseKeyFlags()
{
    WORD flags = 0;
    if (KeyDown(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (KeyDown(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (KeyDown(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (KeyDown(VK_XBUTTON1))
        flags |= MK_XBUTTON1;
    if (KeyDown(VK_XBUTTON2))
        flags |= MK_XBUTTON2;
    // Shift and Ctrl are read from the generic entries, so either side counts.
    if (KeyDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (KeyDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

// Generic modifiers resolve to the left key. The first matching row wins, so VK_RETURN gives the
// main Enter and not the keypad one. navigationVk is not searched: VK_HOME finds the Home key, and
// VK_CLEAR finds nothing.
int ScancodeForVirtualKey(BYTE vk)
{
    switch (vk) {
    case VK_SHIFT: vk = VK_LSHIFT; break;
    case VK_CONTROL: vk = VK_LCONTROL; break;
    case VK_MENU: vk = VK_LMENU; break;
    default: break;
    }
    for (const KeyEntry& entry : kKeys)
        if (entry.vk == vk)
            return entry.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

// Builds the modifier mask as it stands once the injected event has happened: the injected key
// counts by down, the others by their current state. Injecting VK_SHIFT down while right Ctrl is
// held gives KMOD_LSHIFT | KMOD_RCTRL.
uint16_t ModifiersForInjection(BYTE vk, bool down)
{
    struct Pair {
        BYTE vk;
        uint16_t flag;
    };
    const Pair pairs[] = { { VK_LSHIFT, KMOD_LSHIFT }, { VK_RSHIFT, KMOD_RSHIFT }, { VK_LCONTROL, KMOD_LCTRL },
        { VK_RCONTROL, KMOD_RCTRL }, { VK_LMENU, KMOD_LALT }, { VK_RMENU, KMOD_RALT }, { VK_LWIN, KMOD_LGUI },
        { VK_RWIN, KMOD_RGUI } };
    // Uses the left side for a generic modifier, matching ScancodeForVirtualKey.
    BYTE own = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : vk == VK_MENU ? VK_LMENU : vk;
    uint16_t mod = 0;
    for (const Pair& pair : pairs) {
        bool held = pair.vk == own ? down : KeyDown(pair.vk);
        if (held)
            mod |= pair.flag;
    }
    // Locks come from the kept toggle bits, even when the injected key is itself a lock key.
    if (g_state[VK_CAPITAL].load() & 0x01)
        mod |= KMOD_CAPS;
    if (g_state[VK_NUMLOCK].load() & 0x01)
        mod |= KMOD_NUM;
    return mod;
}

// Replaces the text of the previous press. Empty text clears the flag, so ToUnicode uses the US
// layout for that key again.
void SetKeyText(BYTE vk, const std::u16string& text)
{
    std::lock_guard<std::mutex> guard(g_textLock);
    g_keyText[vk] = text;
    g_hasKeyText[vk] = !text.empty();
}

// Forgets held keys, toggles, pressed marks and text, but keeps the active layout. Lock keys read
// as off until a later sync or press sets them.
void ResetKeys()
{
    for (int i = 0; i < 256; ++i) {
        g_state[i] = 0;
        g_pressed[i] = 0;
    }
    std::lock_guard<std::mutex> guard(g_textLock);
    for (int i = 0; i < 256; ++i) {
        g_keyText[i].clear();
        g_hasKeyText[i] = false;
    }
}

} // namespace platform_ui

// A held key sets the top bit, which makes the SHORT negative: state 0x81 returns 0x8001.
// Out-of-range keys read as up.
SHORT GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    uint8_t value = g_state[virtualKey].load();
    return static_cast<SHORT>(((value & 0x80) ? 0x8000 : 0) | (value & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    // Reads and clears in one step, so each press is reported to one caller only. A key tapped and
    // released between two calls returns 1 from the next call and 0 from the one after.
    uint8_t pressed = g_pressed[virtualKey].exchange(0);
    return static_cast<SHORT>(((g_state[virtualKey].load() & 0x80) ? 0x8000 : 0) | (pressed ? 1 : 0));
}

// The caller's array must hold 256 bytes; the values use the same 0x80 and 0x01 bits that
// Translate expects.
BOOL GetKeyboardState(BYTE* state)
{
    if (!state)
        return FALSE;
    for (int i = 0; i < 256; ++i)
        state[i] = g_state[i].load();
    return TRUE;
}

// Returns the number of UTF-16 units written, 0 for none. Text recorded for the key wins over
// keyState, so the state passed in matters only for the US fallback.
int ToUnicode(UINT virtualKey, UINT, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT)
{
    if (!buffer || bufferSize <= 0 || virtualKey > 255)
        return 0;
    {
        std::lock_guard<std::mutex> guard(g_textLock);
        if (g_hasKeyText[virtualKey]) {
            const std::u16string& text = g_keyText[virtualKey];
            // Longer text is cut to the buffer, and the terminator is added only if room remains:
            // three units into a buffer of three return 3 with no ending zero.
            int n = static_cast<int>(std::min(text.size(), static_cast<size_t>(bufferSize)));
            std::copy(text.begin(), text.begin() + n, buffer);
            if (n < bufferSize)
                buffer[n] = 0;
            return n;
        }
    }
    // Without a state from the caller, the live one is copied here and used.
    BYTE own[256];
    if (!keyState) {
        GetKeyboardState(own);
        keyState = own;
    }
    char16_t c = Translate(virtualKey, keyState);
    if (c == 0) {
        buffer[0] = 0;
        return 0;
    }
    buffer[0] = c;
    if (bufferSize > 1)
        buffer[1] = 0;
    return 1;
}

// The layout handle is ignored; the result is the same for every layout.
int ToUnicodeEx(UINT virtualKey, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT flags, HKL)
{
    return ToUnicode(virtualKey, scanCode, keyState, buffer, bufferSize, flags);
}

UINT MapVirtualKeyA(UINT code, UINT mapType)
{
    switch (mapType) {
    // The extended flag is not part of the result, so VK_LCONTROL and VK_RCONTROL both give 0x1D.
    case MAPVK_VK_TO_VSC: {
        int scancode = code <= 255 ? ScancodeForVirtualKey(static_cast<BYTE>(code)) : SDL_SCANCODE_UNKNOWN;
        const KeyEntry* entry = EntryFor(scancode);
        return entry ? entry->scan : 0;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
        for (const KeyEntry& entry : kKeys) {
            // Extended keys are passed over, as their codes repeat those of other keys. The keypad
            // rows then answer with their navigation key: 0x47 gives VK_HOME, not VK_NUMPAD7.
            if (entry.scan == code && !entry.extended) {
                BYTE vk = entry.navigationVk ? entry.navigationVk : entry.vk;
                // The two map types differ in the side: 0x36 gives VK_SHIFT for the plain one and
                // VK_RSHIFT for the other.
                return mapType == MAPVK_VSC_TO_VK ? GenericOf(vk) : vk;
            }
        }
        return 0;
    case MAPVK_VK_TO_CHAR: {
        // An all-zero state means no modifiers and no Caps Lock, so letters come back in lower
        // case and are raised below: 'A' becomes 'a', then 'A' again.
        BYTE none[256] = {};
        char16_t c = code <= 255 ? Translate(code, none) : 0;
        if (c >= 'a' && c <= 'z')
            c = static_cast<char16_t>(c - 'a' + 'A');
        return c;
    }
    default: return 0;
    }
}

// Takes exactly eight hex digits in either case and returns null for anything else. The layout
// becomes active only when KLF_ACTIVATE is given.
HKL LoadKeyboardLayoutA(LPCSTR id, UINT flags)
{
    if (!id || std::strlen(id) != 8)
        return nullptr;
    uintptr_t value = 0;
    for (const char* p = id; *p; ++p) {
        char c = *p;
        int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                         : -1;
        if (digit < 0)
            return nullptr;
        value = (value << 4) | static_cast<uintptr_t>(digit);
    }
    // Only the last four digits count: "00010409" and "00000409" both give 0x04090409.
    uintptr_t language = value & 0xFFFF;
    HKL layout = reinterpret_cast<HKL>((language << 16) | language);
    if (flags & KLF_ACTIVATE)
        ActivateKeyboardLayout(layout, flags);
    return layout;
}

// Hex digits are one byte each in UTF-8, so a valid id keeps its length of eight; other characters
// fail the length or digit test.
HKL LoadKeyboardLayoutW(LPCWSTR id, UINT flags)
{
    std::string narrow = Utf16ToUtf8(id);
    return LoadKeyboardLayoutA(id ? narrow.c_str() : nullptr, flags);
}

HKL ActivateKeyboardLayout(HKL layout, UINT)
{
    HKL old = reinterpret_cast<HKL>(g_layout.load());
    if (layout == HKL_PREV || layout == HKL_NEXT)
        return old; // only one layout is ever loaded here
    // The value is kept just to be reported back; Translate does not read it, so characters stay
    // those of the US layout.
    g_layout = reinterpret_cast<uintptr_t>(layout);
    return old;
}

// The thread argument is ignored, as one layout serves the whole process.
HKL GetKeyboardLayout(DWORD) { return reinterpret_cast<HKL>(g_layout.load()); }
