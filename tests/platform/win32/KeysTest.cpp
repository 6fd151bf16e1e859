// US-layout characters of virtual keys under each modifier state, scan-code mapping and layout stand-ins.
#include "win32/keys.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// One row of the layout table: a key, the keys held with it, the Caps Lock toggle and the single
// character that must come out.
struct CharCase {
    UINT vk;
    std::initializer_list<BYTE> held; // keys down (0x80) in the state given to ToUnicode
    bool capsLock;
    char16_t expected; // 0: no character
};

TEST(KeysTest, ToUnicodeFollowsTheUsLayout)
{
    // Control keeps the low five bits of a character: 'C' is 0x43 and gives 0x03, '[' is 0x5B and
    // gives 0x1B. Shift and Caps Lock cancel each other on letters.
    const CharCase cases[] = {
        { 'A', {}, false, u'a' },
        { 'A', { VK_SHIFT }, false, u'A' },
        { 'A', { VK_LSHIFT }, false, u'A' }, // the side keys alone count too
        { 'A', {}, true, u'A' },
        { 'A', { VK_SHIFT }, true, u'a' },
        { '1', { VK_SHIFT }, false, u'!' },
        { '0', { VK_SHIFT }, false, u')' },
        { '1', {}, true, u'1' }, // Caps Lock changes letters only
        { VK_OEM_2, {}, false, u'/' },
        { VK_OEM_2, { VK_SHIFT }, false, u'?' },
        { VK_OEM_7, { VK_SHIFT }, false, u'"' },
        { VK_OEM_PLUS, {}, false, u'=' },
        { 'C', { VK_CONTROL }, false, 0x03 },
        { VK_OEM_4, { VK_CONTROL }, false, 0x1B },
        { 'Q', { VK_CONTROL, VK_MENU }, false, 0 }, // AltGr: no third level
        { 'A', { VK_MENU }, false, u'a' }, // Alt alone keeps the character (WM_SYSCHAR)
        { VK_RETURN, {}, false, u'\r' },
        { VK_RETURN, { VK_CONTROL }, false, u'\n' },
        { VK_BACK, {}, false, 0x08 },
        { VK_ESCAPE, {}, false, 0x1B },
        { VK_SPACE, { VK_SHIFT }, false, u' ' },
        { VK_NUMPAD5, {}, false, u'5' },
        { VK_DECIMAL, {}, false, u'.' },
        { VK_ADD, {}, false, u'+' },
        { VK_F1, {}, false, 0 },
        { VK_SHIFT, { VK_SHIFT }, false, 0 },
        { VK_LEFT, {}, false, 0 },
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << c.vk);
        // Cleared for each row, so no held key carries over to the next.
        BYTE state[256] = {};
        for (BYTE vk : c.held)
            state[vk] = 0x80;
        // The toggle is the low bit; 0x80 would mean that the key is held down.
        if (c.capsLock)
            state[VK_CAPITAL] = 0x01;
        // Filled with a visible character, so the zero expected in buffer[1] must have been
        // written by the call.
        WCHAR buffer[4] = { u'x', u'x', u'x', u'x' };
        int n = ToUnicode(c.vk, 0, state, buffer, 4, 0);
        EXPECT_EQ(n, c.expected ? 1 : 0);
        if (c.expected) {
            EXPECT_EQ(buffer[0], c.expected);
            EXPECT_EQ(buffer[1], 0);
        }
    }
    WCHAR one[1];
    BYTE none[256] = {};
    EXPECT_EQ(ToUnicode('A', 0, none, one, 1, 0), 1); // no room for a terminator is fine
    EXPECT_EQ(one[0], u'a');
    EXPECT_EQ(ToUnicode('A', 0, none, one, 0, 0), 0);
    // The key code lies beyond the 256 entries of the state array and must yield nothing.
    EXPECT_EQ(ToUnicode(0x1FF, 0, none, one, 1, 0), 0);
}

TEST(KeysTest, MapVirtualKeyUsesTheScanCodeTable)
{
    EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_VSC), 0x1Eu);
    // The key without a side maps to the left Shift's scan code, 0x2A.
    EXPECT_EQ(MapVirtualKeyA(VK_SHIFT, MAPVK_VK_TO_VSC), 0x2Au);
    EXPECT_EQ(MapVirtualKeyA(VK_F12, MAPVK_VK_TO_VSC), 0x58u);
    // 0x36 is the right Shift. The plain mapping folds it into VK_SHIFT, and the extended one
    // keeps the side.
    EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK), static_cast<UINT>(VK_SHIFT));
    EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK_EX), static_cast<UINT>(VK_RSHIFT));
    // The numeric pad's 7 shares this scan code with Home; the table answers with Home.
    EXPECT_EQ(MapVirtualKeyA(0x47, MAPVK_VSC_TO_VK), static_cast<UINT>(VK_HOME));
    // Letters come back as capitals here, unlike ToUnicode without Shift.
    EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_CHAR), static_cast<UINT>('A'));
    EXPECT_EQ(MapVirtualKeyA(VK_OEM_2, MAPVK_VK_TO_CHAR), static_cast<UINT>('/'));
    EXPECT_EQ(MapVirtualKeyA(0xE8, MAPVK_VK_TO_VSC), 0u);
}

TEST(KeysTest, LayoutCallsOnlyRecordTheLayout)
{
    HKL start = GetKeyboardLayout(0);
    // The low ten bits are the primary language: 0x0409 & 0x3FF is 0x009.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) & 0x3FF, 0x09u); // English: the layer translates US keys
    HKL us = LoadKeyboardLayoutA("00000409", KLF_ACTIVATE);
    // The language id stands in both halves of the handle.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(us), 0x04090409u);
    HKL german = LoadKeyboardLayoutA("00000407", 0);
    EXPECT_EQ(GetKeyboardLayout(0), us); // loading without KLF_ACTIVATE changes nothing
    // Activation returns the layout it replaces, so the call below gives back german and leaves
    // the US layout active.
    EXPECT_EQ(ActivateKeyboardLayout(german, KLF_REORDER), us);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) & 0x3FF, 0x07u);
    EXPECT_EQ(ActivateKeyboardLayout(us, KLF_REORDER), german);
    // Short names are refused, and so is a name with a character that is not a hex digit.
    EXPECT_EQ(LoadKeyboardLayoutA("409", 0), nullptr);
    EXPECT_EQ(LoadKeyboardLayoutA("0000040g", 0), nullptr);
    EXPECT_EQ(LoadKeyboardLayoutW(u"00000419", 0), reinterpret_cast<HKL>(0x04190419));
}

} // namespace
