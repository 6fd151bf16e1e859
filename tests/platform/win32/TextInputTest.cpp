// Characters from SDL's text input joined to the key messages: raw SDL events through the real pump.
#include "WindowTestSupport.h"

#include "win32/native_window.h"

#include <SDL2/SDL.h>

#include <cstring>

using namespace window_test;

namespace {

// The tests queue SDL events with Push and then pump them. AskingProc notes which character
// ToUnicode gives during each key message, then passes the message on to the recorder, so both
// views of one press can be compared.
class TextInputTest : public WindowFixture {
protected:
    // text is read only for SDL_TEXTINPUT and must not be null there. A failed push ends this
    // helper but not the calling test.
    void Push(Uint32 type, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, const char* text = nullptr)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = type;
        Uint32 id = SDL_GetWindowID(platform::NativeWindow(window));
        if (type == SDL_TEXTINPUT) {
            event.text.windowID = id;
            SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
        } else if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = id;
        } else {
            event.key.windowID = id;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.scancode = scancode;
            event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // The character the procedure's own ToUnicode call gives, as the engine asks it, per key message.
    static LRESULT CALLBACK AskingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_KEYDOWN || message == WM_KEYUP) {
            BYTE state[256];
            GetKeyboardState(state);
            WCHAR text[4] = {};
            // The mask keeps the eight scan code bits and the extended bit above them. A result of
            // zero or less is recorded as 0, so each key message adds exactly one entry.
            int n = ToUnicode(static_cast<UINT>(wParam), (static_cast<DWORD>(lParam) >> 16) & 0x1FF, state, text, 4, 0);
            asked().push_back(n > 0 ? text[0] : 0);
        }
        return RecordingProc(w, message, wParam, lParam);
    }
    // The window procedure is static and has no fixture to reach, so the list is too; it outlives
    // a test and SetUp has to empty it.
    static std::vector<WCHAR>& asked()
    {
        static std::vector<WCHAR> list;
        return list;
    }
    void SetUp() override
    {
        // The base set-up comes first, because the window must exist before its procedure can be
        // replaced.
        WindowFixture::SetUp();
        asked().clear();
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AskingProc));
    }
};

TEST_F(TextInputTest, EachKeyMessageAndItsCharacterMessageCarryThePressesText)
{
    struct Case {
        SDL_Scancode key;
        const char* text;
        WCHAR character;
    };
    // The texts are two-byte UTF-8: D0 B6 gives (0x10 << 6) | 0x36 = 0x0436. None of them is what
    // the key gives on a US layout.
    const Case cases[] = { { SDL_SCANCODE_2, "\xC3\xA9", 0x00E9 }, { SDL_SCANCODE_MINUS, "\xC3\x9F", 0x00DF },
        { SDL_SCANCODE_SEMICOLON, "\xD0\xB6", 0x0436 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        recorder.all.clear();
        asked().clear();
        // All three events are queued before the pump runs, so the key-down can only know its
        // character if the text event behind it is consulted.
        Push(SDL_KEYDOWN, c.key);
        Push(SDL_TEXTINPUT, c.key, c.text);
        Push(SDL_KEYUP, c.key);
        Pump();
        ASSERT_EQ(asked().size(), 2u);
        EXPECT_EQ(asked()[0], c.character);
        EXPECT_EQ(asked()[1], c.character);
        auto chars = recorder.of(WM_CHAR);
        ASSERT_EQ(chars.size(), 1u);
        EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(c.character));
    }
}

TEST_F(TextInputTest, TextThatComesLateStillReachesTheKeyUp)
{
    // An input method may commit its text after other events; the held key's release carries it.
    Push(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON);
    // The motion event separates the press from its text, so the key-down is answered without it
    // and only the key-up sees 0x0436.
    Push(SDL_MOUSEMOTION);
    Push(SDL_TEXTINPUT, SDL_SCANCODE_UNKNOWN, "\xD0\xB6");
    Push(SDL_KEYUP, SDL_SCANCODE_SEMICOLON);
    Pump();
    ASSERT_EQ(asked().size(), 2u);
    EXPECT_EQ(asked()[0], static_cast<WCHAR>(';')) << "nothing had come yet: the US table";
    EXPECT_EQ(asked()[1], static_cast<WCHAR>(0x0436));
}

} // namespace
