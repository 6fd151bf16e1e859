// Windows pass input to their container with their own button codes and keep their children's bounds.
#include "gui/Window.h"

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "gui/DirectXWidget.h"

#include <cstring>

namespace kel {
namespace GUI {

Window::Window(const char* text, ParentControl* parentValue)
    : SkinnedControl(CONTROL_WINDOW, text, parentValue, false), WindowContainer(parentValue)
{
    visible = false;
    limited = false;
    capturesPointer = false;
}

// The children go while the window is still whole; once the base destructors run, its overrides no
// longer answer.
Window::~Window() { RemoveAllChildren(); }

// The container layout is copied only from another window; any other control gives just its
// control geometry.
void Window::CopyGeometry(const Control& other)
{
    if (const Window* window = dynamic_cast<const Window*>(&other))
        CopyLayout(*window);
    Control::CopyGeometry(other);
}

void Window::Draw()
{
    if (!visible)
        return;
    UpdateBounds();
    UpdateAndDraw();
}

// Hiding first sends the children a pointer position of -1, -1, as OnMouseLeave does, and then
// resets the pointer state. A call that changes nothing returns early, so it leaves a press or
// hover in progress alone.
void Window::SetVisible(bool on)
{
    if (on == visible)
        return;
    if (!on)
        OnPointer(POINTER_MOVE, -1, -1, 0);
    ResetPointerState();
    visible = on;
}

// The children take the window's state whatever they had before: a child disabled on its own is
// enabled again along with the window.
void Window::SetEnabled(bool on)
{
    for (Control* child : children)
        child->SetEnabled(on);
    SkinnedControl::SetEnabled(on);
}

void Window::SetSoundEnabled(bool on)
{
    for (Control* child : children)
        child->SetSoundEnabled(on);
    soundEnabled = on;
}

// The geometry setters refresh the bounds at once, because GetImpactRect answers the stored bounds
// and not the fields.
void Window::set_width(float value)
{
    width = value;
    UpdateBounds();
}

void Window::set_height(float value)
{
    height = value;
    UpdateBounds();
}

void Window::set_x(float value)
{
    x = value;
    UpdateBounds();
}

void Window::set_y(float value)
{
    y = value;
    UpdateBounds();
}

void Window::set_positioning(int32_t mode)
{
    positioning = mode;
    UpdateBounds();
}

void Window::set_opacity(float value)
{
    for (Control* child : children)
        child->set_opacity(value);
    SkinnedControl::set_opacity(value);
}

void Window::GetImpactRect(Rect& out) { out = bounds; }

// The keys reach the children only while the window is shown and focused; the window's own handler
// runs in either case. OnKeyUp follows the same rule.
void Window::OnKeyDown(int32_t ignored, KeyData key)
{
    if (visible && focused)
        OnKey(true, key);
    SkinnedControl::OnKeyDown(ignored, key);
}

void Window::OnKeyUp(int32_t ignored, KeyData key)
{
    if (visible && focused)
        OnKey(false, key);
    SkinnedControl::OnKeyUp(ignored, key);
}

void Window::OnLostFocus(int32_t ignored)
{
    SetFocusedControl(nullptr);
    SkinnedControl::OnLostFocus(ignored);
}

void Window::OnMouseEnter(int32_t button, int32_t px, int32_t py)
{
    if (visible)
        OnPointer(POINTER_MOVE, px, py, 0);
    SkinnedControl::OnMouseEnter(button, px, py);
}

void Window::OnMouseLeave(int32_t button)
{
    if (visible)
        OnPointer(POINTER_MOVE, -1, -1, 0);
    SkinnedControl::OnMouseLeave(button);
}

// The container gets code 1 whichever button was pressed; the real button goes only to the
// window's own handler.
void Window::OnMouseDown(int32_t button, int32_t px, int32_t py)
{
    if (visible)
        OnPointer(POINTER_DOWN, px, py, 1);
    SkinnedControl::OnMouseDown(button, px, py);
}

void Window::OnMouseUp(int32_t button, int32_t px, int32_t py)
{
    if (visible)
        OnPointer(POINTER_UP, px, py, 1);
    SkinnedControl::OnMouseUp(button, px, py);
}

void Window::OnMouseMove(int32_t button, int32_t px, int32_t py)
{
    if (visible)
        OnPointer(POINTER_MOVE, px, py, 0);
    SkinnedControl::OnMouseMove(button, px, py);
}

// A wheel step reaches the children as a pointer release with code 4 for up and 5 for down, so a
// handler of POINTER_UP has to look at the code.
void Window::OnWheelUp(int32_t px, int32_t py)
{
    if (visible)
        OnPointer(POINTER_UP, px, py, 4);
}

void Window::OnWheelDown(int32_t px, int32_t py)
{
    if (visible)
        OnPointer(POINTER_UP, px, py, 5);
}

// Only the exact words "true" and "false" change the flag; other values and other properties are
// ignored.
void Window::LoadProperty(const char* propertyName, const char* value)
{
    if (!propertyName || !value)
        return;
    if (std::strcmp(propertyName, "limited") == 0) {
        if (std::strcmp(value, "true") == 0)
            limited = true;
        else if (std::strcmp(value, "false") == 0)
            limited = false;
    }
}

void Window::SetState(int32_t value)
{
    if (value != state)
        Control::SetState(value);
}

// A window detached with null keeps the bounds it had last.
void Window::SetParent(ParentControl* value)
{
    parent = value;
    if (parent)
        UpdateBounds();
}

// Children are placed against the window itself only when it is limited; otherwise they use the
// owner's rectangle, or the whole screen when there is no owner, such as {0, 0, 1024, 768} on a
// 1024 by 768 device.
void Window::GetReferenceRect(Rect& out)
{
    if (limited) {
        GetAbsoluteRect(out);
        return;
    }
    if (owner) {
        owner->GetRect(out);
        return;
    }
    const DeviceManager& device = DeviceManager::instance();
    out = {0.0f, 0.0f, static_cast<float>(device.width), static_cast<float>(device.height)};
}

void Window::GetBasis(float out[9])
{
    const Matrix4f* view = SkinnedControl::GetViewMatrix();
    if (!view) {
        ParentControl::GetBasis(out);
        return;
    }
    const float* m = view->m;
    const float a[3] = {m[0], m[4], m[8]}, b[3] = {m[1], m[5], m[9]};
    const float c[3] = {m[4] * m[9] - m[8] * m[5], m[8] * m[1] - m[0] * m[9], m[0] * m[5] - m[4] * m[1]};
    const float basis[9] = {a[0], a[1], a[2], b[0], b[1], c[1], c[0], 0.0f, c[2]};
    std::memcpy(out, basis, sizeof basis);
}

void Window::GetOrigin(float out[3])
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Starting from the window's own rectangle each time lets the bounds shrink again after a child
// has moved back inside.
void Window::UpdateBounds()
{
    Rect own;
    GetAbsoluteRect(own);
    bounds = own;
    RecomputeBounds();
}

Widget::Widget(Control* controlValue) : control(controlValue) {}

// A control that is not a skinned one, or is null, fails the cast and is left alone.
Widget::~Widget()
{
    if (SkinnedControl* skinned = dynamic_cast<SkinnedControl*>(control))
        skinned->DeleteIfPart();
}

void Widget::SetElementsSkin(SkinElement* element)
{
    if (SkinnedControl* skinned = dynamic_cast<SkinnedControl*>(control))
        skinned->SetElementsSkin(element);
}

// The widget is newly allocated and belongs to the caller, who must expect null with another
// renderer.
Widget* CreateRenderWidget(Control* control)
{
    if (DeviceManager::instance().rendererType != RENDERER_DIRECTX9)
        return nullptr;
    return new DirectXWidget(control);
}

} // namespace GUI
} // namespace kel
