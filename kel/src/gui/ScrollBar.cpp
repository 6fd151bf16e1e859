// ScrollBar: slider placement, scrolling steps, dragging and drawing.
#include "gui/ScrollBar.h"

#include "core/DeviceManager.h"
#include "core/Log.h"

namespace kel {
namespace GUI {

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

ScrollBar::ScrollBar(ParentControl* parent) : SkinnedControl(CONTROL_SCROLLBAR, "", parent, false)
{
    slider.Create(CONTROL_TRACKBAR, this);
    body.Create(CONTROL_TRACKBAR, this);
}

ScrollBar::~ScrollBar()
{
    slider.Destroy();
    body.Destroy();
}

// A bar with no content gives no ratio rather than a division by zero.
float ScrollBar::ratio() const { return contentSize > 0.0f ? Clamp01(viewSize / contentSize) : 1.0f; }

// The slider's top moves between 0 and 1 - ratio, so that its bottom edge stays inside the bar.
// With viewSize 200, contentSize 800 and position 0.5 the ratio is 0.25 and the top is 0.375.
void ScrollBar::placeSlider()
{
    const float r = ratio();
    float top;
    if (position >= 1.0f)
        top = 1.0f - r;
    else if (position <= 0.0f)
        top = 0.0f;
    else
        top = (1.0f - r) * position;
    slider.control->set_y(top);
}

void ScrollBar::ScrollUp()
{
    position = Clamp01(position - kWheelStep);
    placeSlider();
}

void ScrollBar::ScrollDown()
{
    position = Clamp01(position + kWheelStep);
    placeSlider();
}

void ScrollBar::Reset()
{
    slider.control->set_y(0.0f);
    slider.control->set_height(1.0f);
    position = viewSize = contentSize = 0.0f;
}

float ScrollBar::GetScrollOffset() const
{
    return position == 0.0f ? 0.0f : (contentSize - viewSize) * position;
}

void ScrollBar::Draw()
{
    // Both sizes are zero after Reset, and then neither dragging nor drawing is done.
    if (contentSize == 0.0f && viewSize == 0.0f)
        return;
    const float r = ratio();
    // The mouse move handler is empty, so a drag started by OnMouseDown is followed here, once per
    // draw.
    if (dragging) {
        DeviceManager& device = DeviceManager::instance();
        // A release seen here ends the drag without OnMouseUp; the position still follows the
        // pointer for this last draw.
        if (device.leftButtonReleased)
            dragging = false;
        const float py = static_cast<float>(device.pointerY);
        Rect bar;
        GetAbsoluteRect(bar);
        // Beyond 50 units above or below the bar the position holds still, but the drag goes on
        // and resumes when the pointer returns. A bar from 100 to 300 with the pointer at 150
        // gives position 0.25.
        if (r < 1.0f && bar.top - 50.0f < py && py < bar.bottom + 50.0f) {
            const float h = bar.bottom - bar.top;
            position = h > 0.0f ? Clamp01((py - bar.top) / h) : 0.0f;
            placeSlider();
        }
    }
    slider.control->set_height(r);
    if (r < 1.0f)
        slider.Draw();
}

void ScrollBar::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = skins && skinName ? skins->FindSkin(CONTROL_SCROLLBAR, skinName) : nullptr;
    // A missing skin leaves both parts with the elements they already had.
    if (!skin) {
        Log::instance().error("GUI::ScrollBar::SetSkin() Skin '%s' not found in container\n", skinName ? skinName : "");
        return;
    }
    body.Skin(skin->FindElement("scroll-body"));
    slider.Skin(skin->FindElement("scroll-slider"));
}

} // namespace GUI
} // namespace kel
