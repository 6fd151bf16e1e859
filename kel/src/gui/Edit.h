// The one-line edit: letters and digits typed at the end on key release, Backspace, a blinking cursor, a selection.
#pragma once

#include "core/Utils.h"
#include "gui/Control.h"
#include "gui/Text.h"
#include "gui/Window.h"

#include <memory>

namespace kel {

class Texture;

namespace GUI {

class Font;

// Letters and digits of every script the glyph atlases render (Latin with its extensions, Greek,
// Cyrillic, kana, CJK ideographs, hangul, ...), independent of the C library's locale.
bool IsLetterOrDigit(char16_t c);

class Edit : public SkinnedControl, public ControlListener {
public:
    static constexpr uint32_t kBlinkMs = 500;

    Edit(const char* name, ParentControl* parent);
    ~Edit() override;

    void Draw() override;
    void OnKeyUp(int32_t code, KeyData key) override;
    void OnFocus(int32_t code) override;
    void OnLostFocus(int32_t code) override;
    void LoadProperty(const char* propertyName, const char* value) override;
    void SetSkin(SkinContainer* skins, const char* skinName) override;

    void OnRelease() override {}

    // A text starting with "$" is localised first and held as its localised form. Clears the selection.
    void SetText(const char16_t* value);
    // Selects the whole text (an offered default): the next letter replaces it, Backspace or Delete removes it.
    void SelectAll() { selected = !text.empty(); }

    bool cursorShown = false;
    bool selected = false;
    bool blinking = false;
    uint32_t lastBlink = 0;
    int32_t cursor = 0;
    int32_t maxLength = 11;
    Caption caption;
    std::unique_ptr<Widget> widget;
    Texture* cursorTexture = nullptr;
    WString text;

private:
    void showCursor();
    void drawSelection(Font* font, const Rect& padded);
    void drawCursor(const Rect& padded, const Rect& whole);
};

} // namespace GUI
} // namespace kel
