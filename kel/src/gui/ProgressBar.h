// The progress bar: a body, a gauge fill sized by the value, horizontal or vertical, and a body over it.
#pragma once

#include "gui/ControlParts.h"

namespace kel {
namespace GUI {

class ProgressBar : public SkinnedControl, public ParentControl {
public:
    ProgressBar(const char* name, ParentControl* parent);
    ~ProgressBar() override;

    void Draw() override;
    void Show() override;
    void Hide() override;
    void set_width(float value) override;
    void set_height(float value) override;
    void set_positioning(int32_t mode) override;
    void SetViewMatrix(const Matrix4f& matrix) override;
    void set_orientation(int32_t value) override;
    void set_x(float value) override;
    void set_y(float value) override;
    void set_opacity(float value) override;
    void SetSkin(SkinContainer* skins, const char* skinName) override;
    // Without an element of its own the control keeps its visibility through state changes (the
    // skinned rule would hide it at the first hover or press).
    void SetState(int32_t value) override { Control::SetState(value); }

    // Fractions above 1 count as 1; there is no lower bound.
    void SetProgress(float fraction);
    // Percentages above 100 count as 100.
    void SetPercent(uint8_t value);

    void GetRect(Rect& out) override { GetAbsoluteRect(out); }
    void GetOrigin(float out[3]) override;
    const Matrix4f* GetWorldMatrix() override { return Control::GetWorldMatrix(); }
    const Matrix4f* GetViewMatrix() override { return Control::GetViewMatrix(); }
    const Matrix4f* GetProjectionMatrix() override { return Control::GetProjectionMatrix(); }

    uint8_t percent = 0;
    ControlPart body;
    ControlPart scale;
    ControlPart upBody;

private:
    void resizeFill(float fraction, bool fromPercent);
    template <typename F>
    void forParts(F f)
    {
        f(*body.control);
        f(*scale.control);
        f(*upBody.control);
    }
};

} // namespace GUI
} // namespace kel
