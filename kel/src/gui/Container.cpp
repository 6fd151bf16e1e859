// Children in stable z order, the pointer walk from the topmost child, focus and hover, and handler events.
#include "gui/Container.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/MurmurHash3.h"
#include "gui/MenuHandler.h"

#include <algorithm>
#include <cstring>

namespace kel {
namespace GUI {

namespace {

// Keeps a list of child controls, draws it from back to front and routes pointer and key input to
// it. OnPointer walks from the topmost child, routeHit turns a hit into calls on the control, and
// DispatchEvent reports it to the handler. DispatchEvent finds the control through the hovered,
// pressed, focused or current pointer, so these must be set before an event goes out. Removed
// children wait in pendingDelete until PurgeDeleted frees them.
Matrix4f Identity()
{
    Matrix4f m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

// All four edges count as inside, so two controls that share an edge both contain a point on it,
// and the topmost one gets it.
bool Inside(const Rect& r, int32_t x, int32_t y)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return r.left <= fx && fx <= r.right && r.top <= fy && fy <= r.bottom;
}

// A control that holds a container is left out here: whether the pointer is taken there is asked
// of the inner container, in routeHit.
bool Captures(Control* c) { return !c->IsContainer() && c->capturesPointer; }

} // namespace

void MenuHandler::onResize(int32_t width, int32_t height)
{
    if (container)
        container->OnResize(width, height);
}

Container::Container(ParentControl* ownerValue)
    : owner(ownerValue), worldMatrix(Identity()), viewMatrix(Identity()), projectionMatrix(Identity())
{
}

Container::~Container()
{
    // The children go while the handler still exists. The handler itself is deleted only if this
    // container owns it and the handler agrees through deleteWithWindow.
    RemoveAllChildren();
    PurgeDeleted();
    if (ownsHandler && handler && handler->deleteWithWindow)
        delete handler;
}

void Container::GetRect(Rect& out)
{
    if (owner) {
        owner->GetRect(out);
        return;
    }
    const DeviceManager& device = DeviceManager::instance();
    out = {0.0f, 0.0f, static_cast<float>(device.width), static_cast<float>(device.height)};
}

void Container::NotifyEvent(Control* control, ControlEvent event)
{
    if (handler)
        handler->onControlEvent(control, event);
}

void Container::AddChild(Control* child)
{
    if (!child)
        return;
    // UpdateAndDraw sets the indexes of drawn children to 0, so a later child with a counter value
    // above 0 sorts behind them in the list and is drawn on top.
    child->zIndex = zCounter++;
    Rect r;
    child->GetAbsoluteRect(r);
    ExtendBounds(r);
    children.push_back(child);
}

void Container::RemoveAllChildren()
{
    if (children.empty())
        return;
    // The children are only queued here. Focus, hover and press pointers may still point at them,
    // which holds until PurgeDeleted clears those pointers and frees the controls.
    pendingDelete.insert(pendingDelete.end(), children.begin(), children.end());
    children.clear();
    zCounter = 0;
}

void Container::sortChildren()
{
    // A stable insertion sort in place: the list is short and nearly always in order already, and it runs every
    // frame, where stable_sort would take a buffer each time.
    for (size_t i = 1; i < children.size(); ++i) {
        Control* moving = children[i];
        size_t j = i;
        for (; j > 0 && moving->zIndex < children[j - 1]->zIndex; --j)
            children[j] = children[j - 1];
        children[j] = moving;
    }
}

void Container::UpdateAndDraw()
{
    // The handler runs before the sort, so a z order it changes or a child it adds shows in this
    // same frame.
    if (drawHandler && handler)
        handler->onDraw();
    sortChildren();
    // Once sorted, the list order carries the z order and the stable sort keeps equal indexes in
    // place. With three children at 0, BringToFront on the first gives it 1; the next sort moves
    // it last, and it returns to 0.
    for (Control* child : children)
        child->zIndex = 0;
    // A child removed during the pass stays alive in pendingDelete, so a snapshot can be walked safely. The
    // snapshot's buffer is kept between frames; a pass nested in this one (which none makes) would take its own.
    std::vector<Control*> pass;
    pass.swap(passBuffer);
    pass.assign(children.begin(), children.end());
    for (Control* child : pass) {
        if (!child->visible)
            continue;
        child->Update();
        child->Draw();
    }
    pass.clear();
    passBuffer.swap(pass);
}

void Container::OnResize(int32_t width, int32_t height)
{
    for (Control* child : children)
        child->OnResize(width, height);
}

// Copies position and size between controls of the same name; unnamed controls and names without a
// partner here are passed over.
void Container::CopyLayout(const Container& other)
{
    for (Control* source : other.children) {
        if (!source->name)
            continue;
        Control* own = getControl(source->name);
        if (!own)
            continue;
        own->CopyGeometry(*source);
        Log::instance().warning("Update control: %s\n", source->name);
    }
}

Control* Container::getControl(const char* name) const
{
    if (!name)
        return nullptr;
    uint32_t hash = 0;
    MurmurHash3_x86_32(name, static_cast<int>(std::strlen(name)), 0, &hash);
    for (Control* child : children)
        if (child->name && child->nameHash == hash)
            return child;
    return nullptr;
}

bool Container::RemoveChild(Control* child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return false;
    children.erase(it);
    pendingDelete.push_back(child);
    return true;
}

bool Container::RemoveChildByName(const char* name)
{
    if (!name)
        return false;
    // The text itself is compared, unlike in getControl, so two names with the same hash are not
    // confused.
    for (Control* child : children)
        if (child->name && std::strcmp(child->name, name) == 0)
            return RemoveChild(child);
    return false;
}

bool Container::DetachChild(Control* child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return false;
    children.erase(it);
    // The caller may delete it: the container must not keep pointing at it.
    if (focusedControl == child)
        focusedControl = nullptr;
    if (hoveredControl == child)
        hoveredControl = nullptr;
    if (pressedControl == child)
        pressedControl = nullptr;
    if (currentControl == child)
        currentControl = nullptr;
    return true;
}

void Container::PurgeDeleted()
{
    std::vector<Control*> doomed;
    // The queue is emptied before the first delete, so a destructor that queues another control
    // here does not disturb the loop; that control waits for the next call.
    doomed.swap(pendingDelete);
    focusedControl = hoveredControl = pressedControl = currentControl = nullptr;
    for (Control* child : doomed)
        delete child;
}

void Container::SetFocusedControl(Control* control)
{
    if (focusLocked || control == focusedControl)
        return;
    if (focusedControl)
        focusedControl->OnLostFocus(0);
    // The old control has heard of its loss by now, and the new pointer is stored before OnFocus,
    // so code called from there already sees the new focus.
    focusedControl = control;
    if (control)
        control->OnFocus(0);
}

void Container::SetHoveredControl(Control* control, int32_t x, int32_t y)
{
    if (control == hoveredControl)
        return;
    ControlEvent event;
    event.x = x;
    event.y = y;
    if (hoveredControl) {
        if (hoveredControl->enabled) {
            hoveredControl->OnMouseLeave(0);
            event.code = EVENT_LEAVE;
        } else {
            event.code = EVENT_DISABLED_LEAVE;
        }
        // The leave event must go out while hoveredControl still holds the old control, because
        // DispatchEvent takes its subject from there. The enter event below needs the new one for
        // the same reason.
        DispatchEvent(event);
    }
    hoveredControl = control;
    if (control) {
        if (control->enabled) {
            control->OnMouseEnter(0, x, y);
            event.code = EVENT_ENTER;
        } else {
            event.code = EVENT_DISABLED_ENTER;
        }
        DispatchEvent(event);
    }
}

void Container::OnPointer(int32_t type, int32_t x, int32_t y, int32_t button)
{
    // Leaving is checked before the walk, since the pointer may now be over no control at all, and
    // then nothing below would end the hover.
    if (hoveredControl) {
        Rect r;
        hoveredControl->GetImpactRect(r);
        if (!Inside(r, x, y))
            SetHoveredControl(nullptr, 0, 0);
    }
    // A pressed control keeps getting moves when the pointer is outside its rectangle, which lets
    // a drag go on beyond its edges.
    if (type == POINTER_MOVE && pressedControl)
        pressedControl->OnMouseMove(0, x, y);
    currentControl = nullptr;
    pointerTaken = false;

    // Controls removed by a handler during the walk stay alive in pendingDelete.
    const std::vector<Control*> walk = children;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
        Control* c = *it;
        currentControl = c;
        // Hidden and unfocusable children let the pointer through to those below them.
        if (c->visible && c->focusable) {
            Rect r;
            c->GetImpactRect(r);
            if (Inside(r, x, y)) {
                routeHit(c, type, x, y, button);
                break;
            }
        }
        // The release fell outside the pressed control. Its hover flag is normally cleared by
        // then, so Control::OnMouseUp ends the press without a click.
        if (type == POINTER_UP && c == pressedControl) {
            c->OnMouseUp(0, x, y);
            pressedControl = nullptr;
            SetFocusedControl(nullptr);
        }
    }

    // Handlers called during the walk may have hidden controls, and a hidden one must not keep
    // focus, press or hover.
    if (focusedControl && !focusedControl->visible)
        SetFocusedControl(nullptr);
    if (pressedControl && !pressedControl->visible)
        pressedControl = nullptr;
    if (hoveredControl && !hoveredControl->visible)
        SetHoveredControl(nullptr, x, y);
}

void Container::routeHit(Control* c, int32_t type, int32_t x, int32_t y, int32_t button)
{
    ControlEvent event;
    event.x = x;
    event.y = y;
    auto innerTaken = [this, c]() {
        if (c->IsContainer())
            if (Container* inner = c->GetContainer())
                pointerTaken = inner->IsPointerTaken();
    };
    if (type == POINTER_UP && button == 1) {
        if (c->enabled) {
            if (focusedControl && focusedControl != c)
                SetFocusedControl(nullptr);
            // Focus comes before OnMouseUp, so the hover or normal state set by Control::OnMouseUp
            // replaces the focused state.
            SetFocusedControl(c);
            if (c == pressedControl) {
                c->OnMouseUp(0, x, y);
                event.code = EVENT_CLICK;
                DispatchEvent(event);
                innerTaken();
                // Cleared after the click event, which DispatchEvent reports for pressedControl;
                // cleared earlier, the click would have no subject and be dropped.
                pressedControl = nullptr;
            } else {
                c->OnMouseUp(0, x, y);
            }
        } else {
            c->OnMouseUp(0, x, y);
            event.code = EVENT_DISABLED_RELEASE;
            DispatchEvent(event);
        }
        return;
    }
    if (type == POINTER_DOWN && button == 1) {
        if (c->enabled) {
            // A press that was not released yet is ended first, so at most one control is held as
            // pressed.
            if (pressedControl)
                pressedControl->OnMouseUp(0, x, y);
            pressedControl = c;
            SetFocusedControl(c);
            c->OnMouseDown(0, x, y);
            event.code = EVENT_PRESS;
            DispatchEvent(event);
            innerTaken();
        } else {
            c->OnMouseDown(0, x, y);
            event.code = EVENT_DISABLED_PRESS;
            DispatchEvent(event);
        }
        return;
    }
    // Buttons 5 and 4 are the wheel and are tested before the event type, so a disabled control
    // falls through to the check for a move.
    if (button == 5 && c->enabled) {
        c->OnWheelDown(x, y);
        return;
    }
    if (button == 4 && c->enabled) {
        c->OnWheelUp(x, y);
        return;
    }
    if (type != POINTER_MOVE)
        return;
    if (c == hoveredControl) {
        event.code = c->enabled ? EVENT_MOVE : EVENT_DISABLED_MOVE;
        DispatchEvent(event);
        if (c->enabled) {
            c->OnMouseMove(0, x, y);
            innerTaken();
        }
    } else {
        // The first move onto a control gives an enter event; move events start with the next one,
        // when it is already the hovered control.
        SetHoveredControl(c, x, y);
    }
}

void Container::OnKey(bool down, KeyData key)
{
    if (focusedControl) {
        if (down)
            focusedControl->OnKeyDown(0, key);
        else
            focusedControl->OnKeyUp(0, key);
    }
    // The handler hears of the key after the focused control, and also when nothing has focus.
    ControlEvent event;
    event.code = down ? EVENT_KEY_DOWN : EVENT_KEY_UP;
    event.key = key;
    DispatchEvent(event);
}

void Container::DispatchEvent(ControlEvent event)
{
    if (!handler)
        return;
    Control* subject = nullptr;
    switch (event.code) {
    case EVENT_CLICK:
    case EVENT_PRESS:
        subject = pressedControl;
        break;
    case EVENT_ENTER:
    case EVENT_LEAVE:
    case EVENT_MOVE:
    case EVENT_DISABLED_ENTER:
    case EVENT_DISABLED_LEAVE:
    case EVENT_DISABLED_MOVE:
        subject = hoveredControl;
        break;
    case EVENT_DISABLED_RELEASE:
    case EVENT_DISABLED_PRESS:
        subject = currentControl;
        break;
    case EVENT_KEY_DOWN:
    case EVENT_KEY_UP:
        subject = focusedControl;
        break;
    default:
        return;
    }
    // The comparison relies on the numeric order of the event codes. The flag is set even for an
    // unnamed control, which the handler is not told about.
    if (event.code <= EVENT_DISABLED_MOVE && subject && Captures(subject))
        pointerTaken = true;
    // Without a subject only key events go on, with a null control, so the handler must accept
    // null there.
    if (subject) {
        if (subject->name)
            handler->onControlEvent(subject, event);
    } else if (event.code == EVENT_KEY_DOWN || event.code == EVENT_KEY_UP) {
        handler->onControlEvent(nullptr, event);
    }
}

// A held press on a capturing control keeps the pointer taken even when the latest event hit
// nothing.
bool Container::IsPointerTaken() const { return pointerTaken || (pressedControl && Captures(pressedControl)); }

void Container::ResetPointerState()
{
    // Hover ends first, so the leave event still goes out. Focus stays with its control, although
    // that control's state is reset too.
    SetHoveredControl(nullptr, 0, 0);
    pressedControl = nullptr;
    for (Control* child : children)
        child->SetState(STATE_NORMAL);
}

void Container::Activate()
{
    if (handler)
        handler->onActivate();
    ResetPointerState();
}

void Container::Deactivate()
{
    if (handler)
        handler->onDeactivate();
    ResetPointerState();
}

void Container::BringToFront(Control* control)
{
    // The sort puts the highest index last, so one more than it is on top. The list itself changes
    // at the next sort, and until then OnPointer still walks the old order.
    sortChildren();
    if (!children.empty() && children.back() != control && control)
        control->zIndex = children.back()->zIndex + 1;
}

void Container::SendToBack(Control* control)
{
    sortChildren();
    if (!children.empty() && children.front() != control && control)
        control->zIndex = children.front()->zIndex - 1;
}

void Container::ExtendBounds(Rect r)
{
    // An empty rectangle (a label without text answers one at the origin) covers nothing: it must not stretch
    // the bounds to the screen's corner, where they would take the pointer from the controls beside them.
    if (r.left == r.right && r.top == r.bottom)
        return;
    // Rectangles with swapped edges are put in order first: left 10 and right 4 count as 4 to 10.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
}

void Container::RecomputeBounds()
{
    for (Control* child : children) {
        // Children that take no pointer, or that are attached, add nothing. The union starts from
        // the present bounds, so they can grow here but not shrink.
        if (!child->focusable || child->attached)
            continue;
        Rect r;
        child->GetAbsoluteRect(r);
        ExtendBounds(r);
    }
}

void Container::SetMode(int32_t value) { SetIntParam("mode", value); }

void Container::SetIntParam(const char* key, int32_t value)
{
    if (handler)
        handler->setIntParam(key, value);
}

void Container::SetFloatParam(const char* key, float value)
{
    if (handler)
        handler->setFloatParam(key, value);
}

// Without a handler the answer is 0, which a caller can't tell from a stored 0.
int32_t Container::GetIntParam(const char* key) const { return handler ? handler->getIntParam(key) : 0; }

float Container::GetFloatParam(const char* key) const { return handler ? handler->getFloatParam(key) : 0.0f; }

} // namespace GUI
} // namespace kel
