// The push button: a skinned body, a centred glyph and a padded caption, with click sounds.
#pragma once

#include "gui/Control.h"
#include "gui/Text.h"
#include "gui/Window.h"

#include <memory>

namespace kel {

class Texture;

namespace GUI {

class Button : public SkinnedControl, public ControlListener {
public:
    Button(const char* name, ParentControl* parent);
    ~Button() override;

    void Draw() override;
    void DrawFlat(uint32_t colour) override;
    void LoadProperty(const char* propertyName, const char* value) override;
    void SetSkin(SkinContainer* skins, const char* skinName) override;

    void OnClick(int32_t, int32_t) override {}
    void OnDisabledPress() override {}

    template <typename... Args>
    void SetCaption(const char16_t* format, const Args&... args)
    {
        caption.SetTextF(format, args...);
    }
    // Null clears the glyph and answers true; otherwise whether it loaded.
    bool SetGlyph(const char* glyphName);
    bool SetDisabledGlyph(const char* glyphName);
    bool SetGlyphRect(Texture* texture, float left, float top, float right, float bottom);

    std::unique_ptr<Widget> widget;
    Caption caption;
    Texture* disabledGlyph = nullptr;
    Texture* glyph = nullptr;
    float glyphScale = 1.0f;
    float glyphRect[4] = {0, 0, 0, 0};
    bool useGlyphRect = false;
};

} // namespace GUI
} // namespace kel
