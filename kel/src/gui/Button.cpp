// Button: drawing, glyph setters, .ui properties and its skin element.
#include "gui/Button.h"

#include "gui/ControlParts.h"

#include <cstring>

namespace kel {
namespace GUI {

// Draws a push button in layers, the body widget first and then a glyph with the caption, and
// fills those from .ui properties and a skin. The setters only store pictures and a rectangle;
// Draw reads them afresh on each call, so a change shows at the next draw. Nothing is drawn until
// a state record exists.
Button::Button(const char* name, ParentControl* parent)
    : SkinnedControl(CONTROL_BUTTON, name, parent, false), widget(CreateRenderWidget(this))
{
    listener = this;
    SetClickSound("store/sounds/sfx_menu_click");
    SetDisabledSound("store/sounds/sfx_nothing");
}

Button::~Button() = default;

void Button::Draw()
{
    if (!visible || !stateRecord)
        return;
    if (widget)
        widget->Draw();
    // Disabled without a picture of its own, the button keeps showing its glyph.
    Texture* picture = !enabled && disabledGlyph ? disabledGlyph : glyph;
    // The rectangle goes with whichever picture was chosen, so a disabled glyph is drawn with the
    // one given for the normal glyph.
    DrawGlyphAndCaption(*this, picture, useGlyphRect ? glyphRect : nullptr, glyphScale, caption);
}

void Button::DrawFlat(uint32_t colour)
{
    if (widget)
        widget->DrawQueued(colour);
}

bool Button::SetGlyph(const char* glyphName)
{
    // Cleared before the null test, so a rectangle left by SetGlyphRect never carries over to a
    // picture set by name.
    useGlyphRect = false;
    if (!glyphName) {
        glyph = nullptr;
        return true;
    }
    glyph = LoadPicture(glyphName, false);
    return glyph != nullptr;
}

bool Button::SetDisabledGlyph(const char* glyphName)
{
    // A failed load replaces the earlier picture with null, and Draw then falls back to the normal
    // glyph.
    disabledGlyph = LoadPicture(glyphName, false);
    return disabledGlyph != nullptr;
}

bool Button::SetGlyphRect(Texture* texture, float left, float top, float right, float bottom)
{
    glyph = texture;
    glyphRect[0] = left;
    glyphRect[1] = top;
    glyphRect[2] = right;
    glyphRect[3] = bottom;
    useGlyphRect = true;
    return texture != nullptr;
}

void Button::LoadProperty(const char* propertyName, const char* value)
{
    if (!propertyName || !value || LoadCaptionProperty(propertyName, value, "glyphScale", caption, glyphScale))
        return;
    if (std::strcmp(propertyName, "glyph") == 0) {
        SetGlyph(value);
    } else if (std::strcmp(propertyName, "glyph-disabled") == 0) {
        SetDisabledGlyph(value);
    }
}

void Button::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = FindControlSkin(skins, kind, skinName, "Button");
    // Without a matching skin the elements set earlier stay in place.
    if (!skin)
        return;
    SetElementsSkin(skin->FindElement("button-body"));
}

} // namespace GUI
} // namespace kel
