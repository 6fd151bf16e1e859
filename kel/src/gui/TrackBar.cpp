// TrackBar: dragging by the device pointer, the value-changed event and the three parts' layout.
#include "gui/TrackBar.h"

#include "core/DeviceManager.h"

#include <cstring>

namespace kel {
namespace GUI {

TrackBar::TrackBar(const char* name, ParentControl* parent) : SkinnedControl(CONTROL_TRACKBAR, name, parent, false)
{
    body.Create(CONTROL_TRACKBAR, this);
    scale.Create(CONTROL_TRACKBAR, this);
    point.Create(CONTROL_TRACKBAR, this);
}

TrackBar::~TrackBar()
{
    body.Destroy();
    scale.Destroy();
    point.Destroy();
}

// With a track 200 pixels wide and pointSize 0.14 the value ends up between 0.005 and 0.86; a
// track of no width has 0 as its lower bound.
void TrackBar::SetValue(float v)
{
    Rect r;
    GetAbsoluteRect(r);
    const float w = r.right - r.left;
    const float pixel = w > 0.0f ? 1.0f / w : 0.0f;
    if (v > 1.0f - pointSize)
        value = 1.0f - pointSize;
    else if (v < pixel)
        value = pixel;
    else
        value = v;
}

// The mouse handlers only set flags; the drag is worked out here, so a new value appears with the
// next draw.
void TrackBar::Draw()
{
    SkinnedControl& p = *point.control;
    Rect r;
    GetAbsoluteRect(r);
    const float w = r.right - r.left, h = r.bottom - r.top;
    if (dragging) {
        p.SetState(STATE_PRESSED);
        DeviceManager& device = DeviceManager::instance();
        // A release seen by the device ends the drag even if OnMouseUp did not reach this control;
        // the value still follows the pointer in this draw.
        if (device.leftButtonReleased)
            dragging = false;
        const float px = static_cast<float>(device.pointerX);
        Rect pr;
        p.GetAbsoluteRect(pr);
        const float pw = pr.right - pr.left;
        // The value is the point's left edge as a share of the track. With left 100, w 200, pw 28
        // and p.width 0.14, a pointer at 200 gives 0.36 + 0.07 = 0.43, which centres the point on
        // the pointer.
        float v = w != 0.0f ? ((px - r.left) - pw) / w + p.width * 0.5f : 0.0f;
        const float top = 1.0f - pointSize * 0.95f;
        value = v < 0.0f ? 0.0f : (v > top ? top : v);
        if (parent && parent->IsContainer() && moved) {
            ControlEvent event;
            event.code = EVENT_VALUE_CHANGED;
            // The event's x and y carry the raw bits of two floats, so a receiver must copy the
            // bits back, not convert the numbers.
            float words[2] = {value, px};
            std::memcpy(&event.x, &words[0], sizeof(float));
            std::memcpy(&event.y, &words[1], sizeof(float));
            parent->NotifyEvent(this, event);
            moved = false;
        }
    } else {
        p.SetState(hover ? STATE_HOVER : STATE_NORMAL);
    }
    body.Draw();
    scale.control->set_width(value + pointSize * 0.5f);
    scale.Draw();
    // A track of no height gives a point of no height rather than an infinite one.
    const float ph = h != 0.0f ? (w / h) * pointSize : 0.0f;
    // Width and height are shares of different sides, so w / h makes the point square: on a 200 by
    // 20 track ph is 1.4, 28 pixels each way, and y = -0.2 centres it.
    p.set_width(pointSize);
    p.set_height(ph);
    p.set_x(value);
    p.set_y((1.0f - ph) * 0.5f);
    point.Draw();
}

void TrackBar::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = FindControlSkin(skins, CONTROL_TRACKBAR, skinName, "TrackBar");
    if (!skin)
        return;
    body.Skin(skin->FindElement("trackbar-body"));
    scale.Skin(skin->FindElement("trackbar-scale"));
    point.Skin(skin->FindElement("trackbar-point"));
}

} // namespace GUI
} // namespace kel
