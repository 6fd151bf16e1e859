// Edit: typing on key release, the caption refreshed each frame, the selection and the blinking cursor quad.
#include "gui/Edit.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "graphics/Texture.h"
#include "gui/ControlParts.h"
#include "gui/Font.h"
#include "resource/ContentManager.h"

#include <cstring>

namespace kel {
namespace GUI {

namespace {

constexpr uint16_t kBackspace = 8;
constexpr uint16_t kDelete = 46;
// The band behind a selected text: a light grey (red and blue alike, whichever order the material reads them in).
constexpr uint32_t kSelectionColour = 0xFFC4C4C4u;

uint32_t InterfaceNow() { return Timer::instance().clocks[Timer::CLOCK_INTERFACE].time; }

struct Range {
    char16_t first, last;
};

// Letter and digit blocks of the Basic Multilingual Plane. Inside Latin-1 and the general blocks only
// the letters count; the symbol, mark and punctuation stretches between them are left out.
const Range kLetters[] = {
    {u'0', u'9'},     {u'A', u'Z'},     {u'a', u'z'},     {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA},
    {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02C1}, // Latin-1 letters, Latin Extended-A/B, IPA
    {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x0386, 0x0386}, {0x0388, 0x03FF}, // Greek
    {0x0400, 0x0481}, {0x048A, 0x052F},                                                         // Cyrillic
    {0x0531, 0x0556}, {0x0561, 0x0587},                                                         // Armenian
    {0x05D0, 0x05EA}, {0x0620, 0x064A}, {0x0660, 0x0669},                                       // Hebrew, Arabic
    {0x0E01, 0x0E30}, {0x0E50, 0x0E59},                                                         // Thai
    {0x10A0, 0x10FF},                                                                           // Georgian
    {0x1100, 0x11FF},                                                                           // Hangul Jamo
    {0x1E00, 0x1FBC}, {0x1FC2, 0x1FCC}, {0x1FD0, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FFC}, // Latin/Greek ext.
    {0x3041, 0x3096}, {0x309D, 0x309F},                                                         // Hiragana
    {0x30A1, 0x30FA}, {0x30FC, 0x30FF},                                                         // Katakana
    {0x3105, 0x312F}, {0x3131, 0x318E}, {0x31F0, 0x31FF},                                       // Bopomofo, jamo
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},                                                         // CJK ideographs
    {0xA640, 0xA66E}, {0xA680, 0xA69D},                                                         // Cyrillic ext.
    {0xAC00, 0xD7A3},                                                                           // Hangul syllables
    {0xF900, 0xFAFF},                                                                           // CJK compatibility
    {0xFF10, 0xFF19}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFFDC},                     // full/half width
};

} // namespace

bool IsLetterOrDigit(char16_t c)
{
    // The multiplication and division signs sit inside the Latin-1 letter run.
    if (c == 0x00D7 || c == 0x00F7)
        return false;
    for (const Range& r : kLetters)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

Edit::Edit(const char* name, ParentControl* parent)
    : SkinnedControl(CONTROL_EDIT, name, parent, false), widget(CreateRenderWidget(this))
{
    cursorTexture = ContentManager::instance().LoadTexture2D("store/textures/ui/text_cursor", true);
    listener = this;
}

Edit::~Edit() = default;

void Edit::SetText(const char16_t* value)
{
    if (!value)
        value = u"";
    if (value[0] == u'$') {
        caption.SetText(value);
        text = caption.text ? caption.text : u"";
    } else {
        text = value;
    }
    cursor = static_cast<int32_t>(text.size());
    selected = false;
}

void Edit::showCursor()
{
    cursorShown = true;
    blinking = true;
    lastBlink = InterfaceNow();
}

void Edit::OnKeyUp(int32_t, KeyData key)
{
    // A selected text goes at the first key that edits: a letter then stands alone.
    const bool edits = key.virtualKey == kBackspace || key.virtualKey == kDelete ||
                       (key.character != 0 && IsLetterOrDigit(key.character));
    if (selected && edits) {
        selected = false;
        text.clear();
        cursor = 0;
        if (key.virtualKey == kBackspace || key.virtualKey == kDelete) {
            showCursor();
            return;
        }
    }
    if (key.virtualKey == kBackspace) {
        if (!text.empty() && cursor > 0) {
            text.erase(static_cast<size_t>(cursor - 1), 1);
            --cursor;
        }
        showCursor();
    } else if (key.virtualKey == kDelete || key.character == 0) {
        return;
    } else if (IsLetterOrDigit(key.character)) {
        if (cursor < maxLength) {
            text.insert(static_cast<size_t>(cursor), 1, static_cast<char16_t>(key.character));
            ++cursor;
        }
        showCursor();
    }
}

void Edit::OnFocus(int32_t code)
{
    showCursor();
    Control::OnFocus(code);
}

void Edit::OnLostFocus(int32_t code)
{
    cursorShown = false;
    blinking = false;
    Control::OnLostFocus(code);
}

void Edit::Draw()
{
    if (!visible)
        return;
    if (widget)
        widget->Draw();
    Rect whole;
    GetAbsoluteRect(whole);
    const Rect r = PaddedRect(*this, whole);
    caption.SetText(text.c_str(), 0);
    Font* font = stateRecord ? stateRecord->font : nullptr;
    if (font && selected)
        drawSelection(font, r);
    if (font)
        caption.Draw(font, r);
    drawCursor(r, whole);
}

void Edit::drawSelection(Font* font, const Rect& r)
{
    if (!cursorTexture || text.empty())
        return;
    const Rect first = font->GetCharRect(r, text.c_str(), 1);
    const Rect last = font->GetCharRect(r, text.c_str(), static_cast<int32_t>(text.size()));
    // One opaque texel of the cursor's bar, tinted: a plain band behind the selected characters.
    const float u = (static_cast<float>(cursorTexture->width / 2) - 0.5f) / static_cast<float>(cursorTexture->width);
    const float uv[4][2] = {{u, 0.5f}, {u, 0.5f}, {u, 0.5f}, {u, 0.5f}};
    QueueScreenQuad(cursorTexture, first.left - 2.0f, first.top, last.right + 2.0f, last.bottom, uv, kSelectionColour,
                    QUAD_NO_DEPTH | QUAD_VERTEX_COLOUR);
}

void Edit::drawCursor(const Rect& r, const Rect& whole)
{
    if (blinking) {
        const uint32_t now = InterfaceNow();
        if (now - lastBlink > kBlinkMs) {
            lastBlink = now;
            cursorShown = !cursorShown;
        }
    }
    Font* font = stateRecord ? stateRecord->font : nullptr;
    if (!cursorShown || !font)
        return;
    FlushGeometry();
    float left, top, right, bottom;
    if (text.empty()) {
        const float line = font->GetLineHeight();
        const float cx = (r.left + r.right) * 0.5f, cy = (whole.top + whole.bottom) * 0.5f;
        left = cx - 16.0f;
        right = cx + 16.0f;
        top = cy - line * 0.5f;
        bottom = cy + line * 0.5f;
    } else {
        // The caption lays its line out centred: the character rectangles (counted from 1) come from the
        // same layout. The prefix ends at the right of its last character; an empty one at the left of the first.
        const int32_t p = cursor < static_cast<int32_t>(text.size()) ? cursor : static_cast<int32_t>(text.size());
        const Rect t = font->GetCharRect(r, text.c_str(), p > 0 ? p : 1);
        const float side = t.bottom - t.top;
        const float centre = p > 0 ? t.right : t.left;
        left = centre - side * 0.5f;
        right = centre + side * 0.5f;
        top = t.top;
        bottom = t.bottom;
    }
    // The bar takes the text's colour, so that it shows on the field as the letters do.
    static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    QueueScreenQuad(cursorTexture, left, top, right, bottom, uv, font->textColour | 0xFF000000u,
                    QUAD_NO_DEPTH | QUAD_VERTEX_COLOUR);
    FlushGeometry();
}

void Edit::LoadProperty(const char* propertyName, const char* value)
{
    if (propertyName && value && std::strcmp(propertyName, "text") == 0) {
        const WString wide = StringToWString(value);
        SetText(wide.c_str());
    }
}

void Edit::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = skins && skinName ? skins->FindSkin(kind, skinName) : nullptr;
    if (!skin) {
        Log::instance().error("GUI::Edit::SetSkin() Skin '%s' not found in container\n", skinName ? skinName : "");
        return;
    }
    SetElementsSkin(skin->FindElement("edit-body"));
}

} // namespace GUI
} // namespace kel
