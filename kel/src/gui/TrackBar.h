// The track bar: a horizontal slider whose point follows the pointer while dragged and reports each move.
#pragma once

#include "gui/ControlParts.h"

namespace kel {
namespace GUI {

class TrackBar : public SkinnedControl, public ParentControl {
public:
    TrackBar(const char* name, ParentControl* parent);
    ~TrackBar() override;

    void Draw() override;
    void OnMouseDown(int32_t, int32_t, int32_t) override { dragging = true; }
    void OnMouseUp(int32_t, int32_t, int32_t) override { dragging = false; }
    void OnMouseMove(int32_t, int32_t, int32_t) override { moved = true; }
    void SetSkin(SkinContainer* skins, const char* skinName) override;
    // Without an element of its own the control keeps its visibility through state changes (the
    // skinned rule would hide it at the first hover or press).
    void SetState(int32_t value) override { Control::SetState(value); }

    // Above 1 - pointSize stores 1 - pointSize; below one pixel of the track stores one pixel.
    void SetValue(float v);

    void GetRect(Rect& out) override { GetAbsoluteRect(out); }
    const Matrix4f* GetWorldMatrix() override { return Control::GetWorldMatrix(); }
    const Matrix4f* GetViewMatrix() override { return Control::GetViewMatrix(); }
    const Matrix4f* GetProjectionMatrix() override { return Control::GetProjectionMatrix(); }

    float value = 0.0f;
    float pointSize = 0.14f;
    bool moved = false;
    bool dragging = false;
    ControlPart body;
    ControlPart scale;
    ControlPart point;
};

} // namespace GUI
} // namespace kel
