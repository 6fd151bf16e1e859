// Panel: drawing and its skin element.
#include "gui/Panel.h"

#include "core/Log.h"

namespace kel {
namespace GUI {

// Draws one render widget and takes its look from the "panel-body" element of a skin found by
// control kind and name.
Panel::Panel(const char* name, ParentControl* parent)
    : SkinnedControl(CONTROL_PANEL, name, parent, false), widget(CreateRenderWidget(this))
{
}

Panel::~Panel() = default;

void Panel::Draw()
{
    if (visible && widget)
        widget->Draw();
}

void Panel::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = skins && skinName ? skins->FindSkin(kind, skinName) : nullptr;
    // A failed lookup, including a null container or name, leaves the element set earlier in
    // place.
    if (!skin) {
        Log::instance().error("GUI::Panel::SetSkin() Skin '%s' not found in container\n", skinName ? skinName : "");
        return;
    }
    SetElementsSkin(skin->FindElement("panel-body"));
}

} // namespace GUI
} // namespace kel
