// CheckBox: its two parts, toggling on release and its skin elements.
#include "gui/CheckBox.h"

#include "core/Log.h"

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
    Skin* skin = skins && skinName ? skins->FindSkin(CONTROL_CHECKBOX, skinName) : nullptr;
    if (!skin) {
        Log::instance().error("GUI::CheckBox::SetSkin() Skin '%s' not found in container\n", skinName ? skinName : "");
        return;
    }
    body.Skin(skin->FindElement("checkbox-body"));
    mark.Skin(skin->FindElement("checkbox-select"));
}

void CheckBox::GetRect(Rect& out)
{
    if (positioning != POSITION_PERCENTS) {
        GetAbsoluteRect(out);
        return;
    }
    Rect p;
    GetControlAbsoluteRect(p);
    out.left = p.left + x * (p.right - p.left);
    out.top = p.top + y * (p.bottom - p.top);
    out.right = out.left + width * (p.right - p.left);
    out.bottom = out.top + height * (p.bottom - p.top);
}

} // namespace GUI
} // namespace kel
