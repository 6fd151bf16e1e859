// ProgressBar: its three parts, the fill resized by orientation and the geometry passed to the parts.
#include "gui/ProgressBar.h"

#include "gui/DirectXWidget.h"

namespace kel {
namespace GUI {

// Builds a bar from three parts parented to it and drawn as body, fill, then upper body, so later
// parts cover earlier ones. Position and size setters store the bar's own values and reset the
// parts to offset 0 and size 1, since the parts are measured as fractions of the bar. Progress
// then resizes the fill alone, so it has to be set after the bar's size and orientation.
ProgressBar::ProgressBar(const char* name, ParentControl* parent)
    : SkinnedControl(CONTROL_PROGRESSBAR, name, parent, false)
{
    body.Create(CONTROL_PROGRESSBAR, this);
    scale.Create(CONTROL_PROGRESSBAR, this);
    upBody.Create(CONTROL_PROGRESSBAR, this);
    if (scale.widget)
        scale.widget->fillMode = Widget::FILL_GAUGE;
}

ProgressBar::~ProgressBar()
{
    body.Destroy();
    scale.Destroy();
    upBody.Destroy();
}

void ProgressBar::Draw()
{
    if (!visible)
        return;
    body.Draw();
    scale.Draw();
    upBody.Draw();
}

void ProgressBar::Show()
{
    SetVisible(true);
    // The parts copy the bar's resulting visible value, not a constant, so they cannot differ from
    // it.
    forParts([&](SkinnedControl& c) { c.SetVisible(visible); });
}

void ProgressBar::Hide()
{
    SetVisible(false);
    forParts([&](SkinnedControl& c) { c.SetVisible(visible); });
}

void ProgressBar::set_width(float value)
{
    width = value;
    forParts([](SkinnedControl& c) { c.set_width(1.0f); });
    scale.control->set_maxWidth(1.0f);
}

void ProgressBar::set_height(float value)
{
    height = value;
    forParts([](SkinnedControl& c) { c.set_height(1.0f); });
    scale.control->set_maxHeight(1.0f);
}

void ProgressBar::set_positioning(int32_t mode)
{
    positioning = mode;
    // Other modes change the bar alone, and the parts keep the mode they had.
    if (mode == POSITION_ABSOLUTE_OWN)
        forParts([](SkinnedControl& c) { c.set_positioning(POSITION_ABSOLUTE_OWN); });
}

void ProgressBar::SetViewMatrix(const Matrix4f& matrix)
{
    Control::SetViewMatrix(matrix);
    forParts([&](SkinnedControl& c) { c.SetViewMatrix(matrix); });
}

void ProgressBar::set_orientation(int32_t value)
{
    orientation = value;
    forParts([&](SkinnedControl& c) { c.set_orientation(value); });
}

void ProgressBar::set_x(float value)
{
    x = value;
    forParts([](SkinnedControl& c) { c.set_x(0.0f); });
}

void ProgressBar::set_y(float value)
{
    y = value;
    forParts([](SkinnedControl& c) { c.set_y(0.0f); });
}

void ProgressBar::set_opacity(float value)
{
    Control::set_opacity(value);
    forParts([&](SkinnedControl& c) { c.set_opacity(opacity); });
}

void ProgressBar::SetProgress(float fraction)
{
    const float f = fraction > 1.0f ? 1.0f : fraction;
    // The cast truncates: 0.555 is stored as 55, while the fill still uses the exact fraction.
    percent = static_cast<uint8_t>(f * 100.0f);
    resizeFill(f, false);
}

void ProgressBar::SetPercent(uint8_t value)
{
    const uint8_t p = value > 100 ? 100 : value;
    percent = p;
    resizeFill(static_cast<float>(p) / 100.0f, true);
}

void ProgressBar::resizeFill(float f, bool fromPercent)
{
    SkinnedControl& fill = *scale.control;
    if (orientation == 0) {
        fill.set_width(f);
        // With a fraction of 0.25 the fill is 0.25 wide and, in this mode, starts at 0.75, so it
        // is held to the right edge.
        if (positioning == POSITION_ABSOLUTE_OWN)
            fill.set_x(1.0f - f);
    } else if (orientation == 1) {
        // A vertical fill grows upwards: 0.25 puts its top at 0.75 with a height of 0.25.
        fill.set_y(1.0f - f);
        float h = f;
        // Reached through SetPercent only. With f 0.5 and a uv value of 0.1 the height becomes
        // 0.4, while y stays at 0.5.
        if (fromPercent && body.control->stateRecord)
            h = f - body.control->stateRecord->uv[0][0];
        fill.set_height(h);
    }
}

void ProgressBar::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = FindControlSkin(skins, CONTROL_PROGRESSBAR, skinName, "ProgressBar");
    if (!skin)
        return;
    body.Skin(skin->FindElement("progressbar-body"));
    upBody.Skin(skin->FindElement("progressbar-up-body"));
    scale.Skin(skin->FindElement("progressbar-scale"));
}

void ProgressBar::GetOrigin(float out[3])
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

} // namespace GUI
} // namespace kel
