// The check box: a box part always drawn and a mark part drawn over it while checked.
#pragma once

#include "gui/ControlParts.h"

namespace kel {
namespace GUI {

class CheckBox : public SkinnedControl, public ParentControl {
public:
    CheckBox(const char* name, ParentControl* parent);
    ~CheckBox() override;

    void Draw() override;
    void OnMouseUp(int32_t button, int32_t px, int32_t py) override;
    void LoadProperty(const char*, const char*) override {}
    void SetSkin(SkinContainer* skins, const char* skinName) override;
    // Without an element of its own the control keeps its visibility through state changes (the
    // skinned rule would hide it at the first hover or press).
    void SetState(int32_t value) override { Control::SetState(value); }

    // The parts' reference: percent placement in the parent, the box's own rectangle otherwise.
    void GetRect(Rect& out) override { GetAbsoluteRect(out); }
    const Matrix4f* GetWorldMatrix() override { return Control::GetWorldMatrix(); }
    const Matrix4f* GetViewMatrix() override { return Control::GetViewMatrix(); }
    const Matrix4f* GetProjectionMatrix() override { return Control::GetProjectionMatrix(); }

    bool checked = false;
    ControlPart body;
    ControlPart mark;
};

} // namespace GUI
} // namespace kel
