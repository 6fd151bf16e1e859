// CheckButton: the checked state, key toggling, drawing and its .ui properties.
#include "gui/CheckButton.h"

#include "gui/ControlParts.h"

#include <cstring>

namespace kel {
namespace GUI {

// Draws a button that can stay checked, keeping the state last asked for apart from the one shown.
// While checked is set, STATE_CHECKED is passed to the skinned base in place of the requested
// state. Draw settles this again on every call, then paints the widget, glyph and caption in that
// order.
CheckButton::CheckButton(const char* name, ParentControl* parent)
    : SkinnedControl(CONTROL_CHECKBUTTON, name, parent, false), widget(CreateRenderWidget(this))
{
    listener = this;
    SetClickSound("store/sounds/sfx_menu_click");
    SetDisabledSound("store/sounds/sfx_nothing");
}

CheckButton::~CheckButton() = default;

void CheckButton::SetState(int32_t value)
{
    // Stored even while checked: a SetState(v) then shows STATE_CHECKED but keeps v, and if
    // checked is cleared directly, the next Draw passes v to the base.
    requestedState = value;
    SkinnedControl::SetState(checked ? STATE_CHECKED : value);
}

void CheckButton::OnKeyDown(KeyData)
{
    checked = !checked;
    if (checked)
        SetState(STATE_CHECKED);
}

void CheckButton::Draw()
{
    // The game writes checked directly: it shows from the next frame.
    SkinnedControl::SetState(checked ? STATE_CHECKED : requestedState);
    // Tested after the state is applied, because that call can alter what these two fields hold.
    if (!visible || !stateRecord)
        return;
    if (widget)
        widget->Draw();
    Texture* picture = !enabled && disabledGlyph ? disabledGlyph : glyph;
    DrawGlyphAndCaption(*this, picture, nullptr, glyphScale, caption);
}

void CheckButton::DrawFlat(uint32_t colour)
{
    if (widget)
        widget->DrawQueued(colour);
}

bool CheckButton::SetGlyph(const char* glyphName)
{
    glyph = LoadPicture(glyphName, false);
    return glyph != nullptr;
}

bool CheckButton::SetDisabledGlyph(const char* glyphName)
{
    disabledGlyph = LoadPicture(glyphName, false);
    return disabledGlyph != nullptr;
}

void CheckButton::LoadProperty(const char* propertyName, const char* value)
{
    // Caption properties get the first try; the glyph names are compared only when that call
    // answers false.
    if (!propertyName || !value || LoadCaptionProperty(propertyName, value, "glyphscale", caption, glyphScale))
        return;
    if (std::strcmp(propertyName, "glyph") == 0) {
        SetGlyph(value);
    } else if (std::strcmp(propertyName, "glyph-disabled") == 0) {
        SetDisabledGlyph(value);
    }
}

void CheckButton::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = FindControlSkin(skins, kind, skinName, "CheckButton");
    if (!skin)
        return;
    // The element name is the one Button uses, but it is looked up in the skin found for this
    // control's own kind.
    SetElementsSkin(skin->FindElement("button-body"));
}

} // namespace GUI
} // namespace kel
