// The vertical scroll bar of a list: position 0..1, wheel steps, dragging by the pointer's height.
#pragma once

#include "gui/ControlParts.h"

namespace kel {
namespace GUI {

class ScrollBar : public SkinnedControl, public ControlListener, public ParentControl {
public:
    static constexpr float kWheelStep = 0.05f;

    explicit ScrollBar(ParentControl* parent);
    ~ScrollBar() override;

    void Draw() override;
    void OnMouseLeave(int32_t) override {}
    void OnMouseMove(int32_t, int32_t, int32_t) override {}
    void OnMouseDown(int32_t, int32_t, int32_t) override { dragging = true; }
    void OnMouseUp(int32_t, int32_t, int32_t) override { dragging = false; }
    void SetSkin(SkinContainer* skins, const char* skinName) override;
    // Without an element of its own the bar keeps its visibility through state changes.
    void SetState(int32_t value) override { Control::SetState(value); }

    void ScrollUp();
    void ScrollDown();
    void Reset();
    // Pixels the content is moved up by.
    float GetScrollOffset() const;

    void GetRect(Rect& out) override { GetAbsoluteRect(out); }
    const Matrix4f* GetWorldMatrix() override { return nullptr; }
    const Matrix4f* GetViewMatrix() override { return nullptr; }
    const Matrix4f* GetProjectionMatrix() override { return nullptr; }

    ControlPart slider;
    ControlPart body;
    bool dragging = false;
    float contentSize = 0.0f;
    float viewSize = 0.0f;
    float position = 0.0f;

private:
    float ratio() const;
    void placeSlider();
};

} // namespace GUI
} // namespace kel
