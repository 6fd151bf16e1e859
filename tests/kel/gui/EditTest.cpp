// Edit: typing through the real key path from SDL, the letter test, localised texts, the blink and images.
#include "BuiltinTestSupport.h"
#include "core/Timer.h"
#include "gui/Edit.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <cstdlib>
#include <cstring>

namespace {

using gui_test::BuiltinFixture;
using kel::GUI::Container;
using kel::GUI::Edit;

// Returns a reference into the timer singleton, so a test can read or set the time the edit sees.
// The value stays until something else writes it.
uint32_t& InterfaceTime() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].time; }

// The device's key events handed to a container, as the screen manager does.
Container* g_screen = nullptr;
// The listener is a plain function with no object attached, so the target container comes from a
// global. While that is null, events are dropped. Anything other than a key-down is passed on as a
// release.
void ToScreen(kel::KeyEvent e)
{
    kel::GUI::KeyData key;
    key.virtualKey = e.virtualKey;
    key.modifiers = e.modifiers;
    key.character = e.character;
    if (g_screen)
        g_screen->OnKey(e.action == kel::KeyEvent::ACTION_DOWN, key);
}

// Runs a real window and device, so the text passes through the whole input chain before it
// reaches the edit.
class EditKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current folder belongs to the process, so it is saved before the change and restored
        // in TearDown.
        previousFolder_ = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        kel::ChangeFolder(game);
        device.width = 320;
        device.height = 240;
        ASSERT_TRUE(device.createWindow());
        // Events from creating the window are drained before the input state is reset, so the
        // tests start with only the keys they inject.
        device.processMessages();
        platform::ResetInputState();
        device.addListener(&ToScreen, kel::EVENT_KEYBOARD, false);
        edit = new Edit("name", &screen);
        // The edit joins the container before it is given the focus, and the container passes keys
        // to its focused control.
        screen.AddChild(edit);
        screen.SetFocusedControl(edit);
        g_screen = &screen;
    }
    void TearDown() override
    {
        // Cleared first, so that events pumped while the window is being destroyed no longer reach
        // the container.
        g_screen = nullptr;
        DestroyWindow(device.window);
        device.processMessages();
        platform::ResetInputState();
        kel::ChangeFolder(previousFolder_.c_str());
    }
    // Queues press, text and release, then pumps once. The text has to sit between the two key
    // events to be delivered with the release. It is UTF-8, and without it the key's own character
    // is used.
    void tap(BYTE key, const char* text = nullptr)
    {
        platform::InjectKey(key, true);
        if (text)
            platform::InjectText(text);
        platform::InjectKey(key, false);
        device.processMessages();
    }

    kel::DeviceManager device;
    Container screen{nullptr};
    Edit* edit = nullptr;
    std::string previousFolder_;
};

TEST_F(EditKeyTest, LettersAndDigitsTypeOnReleaseBackspaceRemovesTheLast)
{
    EXPECT_TRUE(edit->blinking) << "the focus starts the cursor";
    platform::InjectKey('A', true);
    device.processMessages();
    EXPECT_EQ(edit->text, u"") << "nothing on the press";
    platform::InjectKey('A', false);
    device.processMessages();
    EXPECT_EQ(edit->text, u"a");
    tap('B');
    tap('1');
    EXPECT_EQ(edit->text, u"ab1");
    EXPECT_EQ(edit->cursor, 3);
    tap(VK_BACK);
    EXPECT_EQ(edit->text, u"ab");
    EXPECT_EQ(edit->cursor, 2);
    for (BYTE ignored : {static_cast<BYTE>(VK_SPACE), static_cast<BYTE>(VK_OEM_PERIOD),
                         static_cast<BYTE>(VK_OEM_MINUS), static_cast<BYTE>(VK_DELETE)})
        tap(ignored);
    EXPECT_EQ(edit->text, u"ab") << "space, punctuation and Delete change nothing";
    // The player's layout gives the text; the container gets it with the key's release.
    tap('2', "\xC3\xA9");
    tap(VK_OEM_1, "\xD0\xB6");
    EXPECT_EQ(edit->text, u"ab\u00E9\u0436");
    // The same key is refused once its text is punctuation, so the letter test looks at the
    // character and not at the key.
    tap(VK_OEM_1, "!");
    EXPECT_EQ(edit->text, u"ab\u00E9\u0436");

    // At the limit a further letter adds nothing but still shows the cursor at once.
    for (BYTE k : {'C', 'D', 'E', 'F', 'G', 'H', 'I'})
        tap(k);
    // Four characters were present and seven keys were tapped, which reaches the limit of 11
    // exactly.
    EXPECT_EQ(edit->text.size(), 11u);
    // Hiding the cursor by hand and moving the clock makes both effects of the refused key
    // visible: the cursor comes back and the blink restarts from the current time.
    edit->cursorShown = false;
    InterfaceTime() += 2000;
    tap('Z');
    EXPECT_EQ(edit->text.size(), 11u);
    EXPECT_TRUE(edit->cursorShown);
    EXPECT_EQ(edit->lastBlink, InterfaceTime());

    edit->SetText(u"");
    tap(VK_BACK);
    EXPECT_EQ(edit->text, u"") << "Backspace on an empty edit changes nothing";
    // SetText is not bound by the typing limit, so all 14 characters stay and the cursor goes
    // behind the last.
    edit->SetText(u"abcdefghijklmn");
    EXPECT_EQ(edit->cursor, 14);
    tap('X');
    EXPECT_EQ(edit->text, u"abcdefghijklmn") << "a longer set text takes no typing";
    // Four removals bring 14 down to 10, leaving room for exactly one more letter.
    for (int i = 0; i < 4; ++i)
        tap(VK_BACK);
    tap('X');
    EXPECT_EQ(edit->text, u"abcdefghijx");

    // Losing the focus hides the cursor; keys no longer reach the edit.
    screen.SetFocusedControl(nullptr);
    EXPECT_FALSE(edit->cursorShown);
    EXPECT_FALSE(edit->blinking);
    tap(VK_BACK);
    EXPECT_EQ(edit->text, u"abcdefghijx");
}

TEST_F(EditKeyTest, ASelectedTextGoesAtTheFirstKeyThatEdits)
{
    // A letter replaces it; keys that edit nothing keep it.
    edit->SetText(u"Player");
    edit->SelectAll();
    // Space and full stop edit nothing, so they must not cost the player the selected text.
    tap(VK_SPACE);
    tap(VK_OEM_PERIOD);
    EXPECT_TRUE(edit->selected);
    EXPECT_EQ(edit->text, u"Player");
    // The first accepted letter replaces the whole selection and clears the flag; otherwise the
    // next letter would replace this one too.
    tap('A');
    EXPECT_FALSE(edit->selected);
    EXPECT_EQ(edit->text, u"a");
    tap('N');
    EXPECT_EQ(edit->text, u"an") << "the next letters add as usual";
    EXPECT_EQ(edit->cursor, 2);

    // Backspace and Delete remove the whole of it.
    for (BYTE key : {static_cast<BYTE>(VK_BACK), static_cast<BYTE>(VK_DELETE)}) {
        // Delete has an effect only on a selection; without one it changes nothing, as the typing
        // test shows.
        edit->SetText(u"Player");
        edit->SelectAll();
        tap(key);
        EXPECT_EQ(edit->text, u"") << static_cast<int>(key);
        EXPECT_EQ(edit->cursor, 0);
        EXPECT_FALSE(edit->selected);
    }
    // A new text is not selected; nor is an empty one.
    edit->SetText(u"Player");
    edit->SelectAll();
    // Setting a text drops the selection, so the next letter adds to the new text instead of
    // wiping it out.
    edit->SetText(u"Kai");
    EXPECT_FALSE(edit->selected);
    edit->SetText(u"");
    edit->SelectAll();
    EXPECT_FALSE(edit->selected);
}

TEST(EditLetters, EveryRenderedScriptCountsSpaceAndPunctuationDoNot)
{
    const char16_t letters[] = {u'a', u'Z', u'7', 0x00E9, 0x00DF, 0x0150, 0x017E, 0x0436, 0x0401, 0x03A9,
                                0x3042, 0x30AB, 0x65E5, 0x4E00, 0xAC00, 0xD55C, 0x0E01, 0xFF21};
    for (char16_t c : letters)
        EXPECT_TRUE(kel::GUI::IsLetterOrDigit(c)) << std::hex << static_cast<int>(c);
    // Several of these sit among letters, where a plain range check would let them in: 0x00D7 and
    // 0x00F7 are the multiplication and division signs within accented Latin, and 0x30FB is the
    // middle dot in the katakana block.
    const char16_t others[] = {u' ', u'.', u'!', u'-', u'_', u'$', u'%', 0x00D7, 0x00F7, 0x00A0, 0x00BF, 0x2014,
                               0x3001, 0x3002, 0x30FB, 0xFF01, 0x0000, 0x000D};
    for (char16_t c : others)
        EXPECT_FALSE(kel::GUI::IsLetterOrDigit(c)) << std::hex << static_cast<int>(c);
}

// Big-endian, highest byte first: 1 becomes 00 00 00 01. The string is built from a list of
// characters because a C string would end at the first zero byte.
std::string Be32(uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}
// The prefix is a 16-bit big-endian count of bytes, not characters, so "English" is preceded by 00
// 07.
std::string Be16String(const std::string& text)
{
    return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size())} + text;
}

class EditTest : public BuiltinFixture {
protected:
    void TearDown() override
    {
        // The locale manager is a singleton, so a table loaded by one test would otherwise still
        // be there for the next.
        kel::LocaleManager::instance().Load(nullptr);
        BuiltinFixture::TearDown();
    }
    // A one-language table with one key.
    void loadLocale(const std::string& key, const std::string& value)
    {
        const std::string bytes = Be32(1) + Be16String("English") + Be32(1) + Be16String(key) +
                                  Be16String("English") + Be32(1) + Be32(0) + Be16String(value) + Be16String("");
        // The block has one byte more than the data, but the stream is told only the real size.
        char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
        std::memcpy(block, bytes.data(), bytes.size());
        kel::ResourceData stream("MTF_1.0", block, static_cast<int>(bytes.size()), 0);
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        // The table has to be loaded before a language can be chosen from it. A failed assertion
        // leaves this helper only; the calling test carries on.
        ASSERT_TRUE(locale.Load(&stream));
        ASSERT_TRUE(locale.SetLanguage("English"));
        locale.currentLanguageName = "English";
    }
};

TEST_F(EditTest, DollarTextsAreLocalisedAndTheCaptionLagsOneFrame)
{
    loadLocale("player", "Farmer");
    Edit edit("edit", nullptr);
    place(edit, 0, 0, 200, 40);
    // The dollar sign marks a key: "player" is looked up and its value becomes the text, so the
    // cursor stands at 6, the length of "Farmer".
    edit.SetText(u"$player");
    EXPECT_EQ(edit.text, u"Farmer");
    EXPECT_EQ(edit.cursor, 6);
    edit.LoadProperty("text", "Anna");
    EXPECT_EQ(edit.text, u"Anna");
    // Nothing has been drawn yet, so the localised text reached the caption straight away, while
    // the plain text set after it waits for Draw().
    EXPECT_EQ(std::u16string(edit.caption.text), u"Farmer") << "the caption follows at the next draw";
    edit.Draw();
    EXPECT_EQ(std::u16string(edit.caption.text), u"Anna");
    queue().flush();

    testing_support::LogCapture log;
    edit.SetSkin(&skins, "nothing");
    EXPECT_EQ(log.count("GUI::Edit::SetSkin() Skin 'nothing' not found in container"), 1);
}

TEST_F(EditTest, CursorBlinksEvery500MillisecondsOfTheInterfaceClock)
{
    Container screen(nullptr);
    auto* edit = new Edit("edit", &screen);
    place(*edit, 0, 0, 200, 40);
    screen.AddChild(edit);
    // The clock is set before the focus is given, because gaining the focus starts the blink from
    // the current time.
    InterfaceTime() = 10000;
    screen.SetFocusedControl(edit);
    ASSERT_NE(edit->cursorTexture, nullptr);
    struct Step {
        uint32_t at;
        bool shown;
    } steps[] = {{10000, true}, {10500, true}, {10501, false}, {11000, false}, {11002, true}, {11502, true},
                 {11503, false}};
    // The cursor flips in Draw() once more than 500 ms have passed since the last flip, and that
    // moment becomes the new start. 10500 is exactly 500 and keeps it; 10501 flips. 11000 is then
    // only 499 later, 11002 is 501 and flips, 11502 is exactly 500 again, and 11503 flips.
    for (const Step& s : steps) {
        InterfaceTime() = s.at;
        edit->Draw();
        EXPECT_EQ(edit->cursorShown, s.shown) << s.at;
        queue().flush();
    }
    // A typed key shows it again at once.
    kel::GUI::KeyData key;
    key.virtualKey = 'K';
    key.character = u'k';
    // False means a key release, the event on which the edit types.
    screen.OnKey(false, key);
    EXPECT_TRUE(edit->cursorShown);
    EXPECT_EQ(edit->lastBlink, 11503u);
    screen.SetFocusedControl(nullptr);
}

TEST_F(EditTest, ReferenceImageOfEditsWithTextAndCursor)
{
    // The clock stands still from focus to drawing, so no blink interval can pass and the image
    // comes out the same on every run.
    InterfaceTime() = 5000;
    Edit empty("empty", nullptr), typed("typed", nullptr), blurred("blurred", nullptr), padded("padded", nullptr);
    place(empty, 8, 8, 240, 48).OnFocus(0);
    place(typed, 8, 64, 240, 48).SetText(u"Farmer1");
    typed.OnFocus(0);
    // This edit never gets the focus, so it shows text without a cursor, next to an empty edit
    // with a cursor and two that have both.
    place(blurred, 8, 120, 240, 48).SetText(u"Anna");
    place(padded, 8, 176, 240, 48).SetText(u"Kai");
    padded.SetPadding(0.5f, 0, 0, 0);
    padded.OnFocus(0);
    empty.Draw();
    typed.Draw();
    blurred.Draw();
    padded.Draw();
    ExpectReference("edits", drawnImage());
}

} // namespace
