// The panel: a skinned rectangle drawn through its render widget.
#pragma once

#include "gui/Control.h"
#include "gui/Window.h"

#include <memory>

namespace kel {
namespace GUI {

class Panel : public SkinnedControl {
public:
    Panel(const char* name, ParentControl* parent);
    ~Panel() override;

    void Draw() override;
    void LoadProperty(const char*, const char*) override {}
    void SetSkin(SkinContainer* skins, const char* skinName) override;

    std::unique_ptr<Widget> widget;
};

} // namespace GUI
} // namespace kel
