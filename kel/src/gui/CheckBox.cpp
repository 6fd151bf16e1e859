// CheckBox: its two parts, toggling on release and its skin elements.
#include "gui/CheckBox.h"

namespace kel {
namespace GUI {

CheckBox::CheckBox(const char* name, ParentControl* parent) : SkinnedControl(CONTROL_CHECKBOX, name, parent, false)
{
    body.Create(CONTROL_CHECKBOX, this);
    mark.Create(CONTROL_CHECKBOX, this);
    SetClickSound("store/sounds/sfx_menu_click");
    SetDisabledSound("store/sounds/sfx_nothing");
}

CheckBox::~CheckBox()
{
    body.Destroy();
    mark.Destroy();
}

void CheckBox::Draw()
{
    body.Draw();
    if (checked)
        mark.Draw();
}

// Every release toggles, enabled or not; nothing else changes.
void CheckBox::OnMouseUp(int32_t, int32_t, int32_t) { checked = !checked; }

void CheckBox::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = FindControlSkin(skins, CONTROL_CHECKBOX, skinName, "CheckBox");
    if (!skin)
        return;
    body.Skin(skin->FindElement("checkbox-body"));
    mark.Skin(skin->FindElement("checkbox-select"));
}

} // namespace GUI
} // namespace kel
