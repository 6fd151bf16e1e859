// Control geometry, size limits, effects on the interface clock and the pointer, focus and key handlers.
#include "gui/Control.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/MurmurHash3.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "gui/Container.h"
#include "resource/ContentManager.h"
#include "sound/Sound.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kel {
namespace GUI {

// Implements the base behaviour of controls: where they lie, how large they may be, how their
// opacity changes over time and how input alters their state. A container calls the On... methods;
// these set the state through the virtual SetState and then inform the callbacks and the listener.
// Update runs before drawing, follows an anchor if there is one and advances the running effect.
// Matrices and percentage rectangles fall back on the parent. SkinnedControl adds the choice of a
// skin record for the current state and hides a control that has none.
void ParentControl::GetBasis(float out[9])
{
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(out, identity, sizeof identity);
}

void ParentControl::GetOrigin(float out[3]) { out[0] = out[1] = out[2] = 0.0f; }

// Events are dropped by default; Container overrides this to pass them to its handler.
void ParentControl::NotifyEvent(Control*, ControlEvent) {}

namespace {

Matrix4f Identity()
{
    Matrix4f m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

// The matrix is allocated on the first call and reused later. Until then the pointer stays null,
// which tells the getters to ask the parent.
void StoreMatrix(Matrix4f*& own, const Matrix4f& value)
{
    if (!own)
        own = new Matrix4f(Identity());
    *own = value;
}

float Clamp01(float u) { return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u); }

} // namespace

Control::Control(int32_t kindValue, const char* text, ParentControl* parentValue)
    : screenWidth(static_cast<int32_t>(DeviceManager::instance().width)),
      screenHeight(static_cast<int32_t>(DeviceManager::instance().height)), parent(parentValue), kind(kindValue),
      maxHeight(screenWidth), maxWidth(screenWidth)
{
    set_name(text);
}

Control::~Control()
{
    // The name comes from malloc in set_name, so it must go back through free; the matrices come
    // from new. Sounds, listener and anchor are not freed here.
    std::free(name);
    delete viewMatrix;
    delete worldMatrix;
    delete projectionMatrix;
    ClearUserData();
}

void Control::CopyGeometry(const Control& other)
{
    x = other.x;
    y = other.y;
    width = other.width;
    height = other.height;
}

bool Control::set_id(int32_t value)
{
    // An id of 0 means not set, so setting 0 leaves it open, while any other value is final.
    if (id != 0) {
        Log::instance().warning("GUI::Control::set_id() Id already set and cannot be changed\n");
        return false;
    }
    id = value;
    return true;
}

void Control::set_name(const char* text)
{
    // The old name is freed before the copy, so the text passed in must not be the control's own
    // name.
    std::free(name);
    name = nullptr;
    nameHash = 0;
    if (!text)
        return;
    const size_t length = std::strlen(text);
    name = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(name, text, length + 1);
    // Container::getControl hashes with the same seed, 0, and compares only hashes; a different
    // seed here would make controls impossible to find by name.
    MurmurHash3_x86_32(text, static_cast<int>(length), 0, &nameHash);
}

void Control::SetEnabled(bool on)
{
    // Set before SetState, which turns any state into the disabled one while enabled is false.
    enabled = on;
    if (on) {
        SetState(hover ? STATE_HOVER : STATE_NORMAL);
    } else {
        SetState(STATE_DISABLED);
        // Disabled controls ignore enter and leave, so a kept hover flag could be out of date when
        // the control is enabled again.
        hover = false;
    }
}

void Control::set_maxWidth(float value)
{
    // A maximum below the minimum is refused and changes nothing; an equal one is accepted. A
    // width above the new limit is cut down at once.
    if (static_cast<float>(minWidth) > value) {
        Log::instance().warning("GUI::Control::set_maxWidth() Maximal width must be greater than minimal width value\n");
        return;
    }
    if (width > value)
        set_width(value);
    // Limits are whole numbers, so a value of 99.7 is kept as 99.
    maxWidth = static_cast<int32_t>(value);
}

void Control::set_maxHeight(float value)
{
    if (static_cast<float>(minHeight) > value) {
        Log::instance().warning(
            "GUI::Control::set_maxHeight() Maximal height must be greater than minimal height value\n");
        return;
    }
    if (height > value)
        set_height(value);
    maxHeight = static_cast<int32_t>(value);
}

void Control::set_minWidth(float value)
{
    // Zero, negative values and values above the maximum are refused; a minimum equal to the
    // maximum passes. A smaller width is raised to the new limit.
    if (value > static_cast<float>(maxWidth) || value <= 0.0f) {
        Log::instance().warning("GUI::Control::set_minWidth() Minimal width must be greater than null and less than "
                                "maximal width value\n");
        return;
    }
    if (value > width)
        set_width(value);
    minWidth = static_cast<int32_t>(value);
}

void Control::set_minHeight(float value)
{
    if (value > static_cast<float>(maxHeight) || value <= 0.0f) {
        Log::instance().warning("GUI::Control::set_minHeight() Minimal height must be greater than null and less "
                                "than maximal height value\n");
        return;
    }
    if (value > height)
        set_height(value);
    minHeight = static_cast<int32_t>(value);
}

void Control::SetViewMatrix(const Matrix4f& matrix) { StoreMatrix(viewMatrix, matrix); }
void Control::SetWorldMatrix(const Matrix4f& matrix) { StoreMatrix(worldMatrix, matrix); }
void Control::SetProjectionMatrix(const Matrix4f& matrix) { StoreMatrix(projectionMatrix, matrix); }

// The control's own matrix wins, then the parent's; the result is null when there is neither.
const Matrix4f* Control::GetViewMatrix() { return viewMatrix ? viewMatrix : (parent ? parent->GetViewMatrix() : nullptr); }

const Matrix4f* Control::GetWorldMatrix()
{
    return worldMatrix ? worldMatrix : (parent ? parent->GetWorldMatrix() : nullptr);
}

const Matrix4f* Control::GetProjectionMatrix()
{
    return projectionMatrix ? projectionMatrix : (parent ? parent->GetProjectionMatrix() : nullptr);
}

void Control::set_opacity(float value) { opacity = value > 1.0f ? 1.0f : (value < 0.0f ? 0.0f : value); }

void Control::GetRect(Rect& out) { out = {x, y, x + width, y + height}; }

void Control::GetAbsoluteRect(Rect& out)
{
    out = {0, 0, 0, 0};
    switch (positioning) {
    // Position and size are fractions of the parent's rectangle. With a parent from 100 to 500, x
    // 0.25 and width 0.5 give left 200 and right 400.
    case POSITION_PERCENTS: {
        Rect p;
        GetControlAbsoluteRect(p);
        const float w = p.right - p.left, h = p.bottom - p.top;
        out.left = x * w + p.left;
        out.top = y * h + p.top;
        out.right = width * w + out.left;
        out.bottom = height * h + out.top;
        break;
    }
    case POSITION_ABSOLUTE:
    case POSITION_ABSOLUTE_OWN:
        out = {x, y, x + width, y + height};
        break;
    case POSITION_PROJECTED: {
        // With x, y and z all near zero, or without a renderer, nothing is projected and the point
        // already in projectedPoint is used.
        const bool atOrigin = std::fabs(x) <= FLT_EPSILON && std::fabs(y) <= FLT_EPSILON && std::fabs(z) <= FLT_EPSILON;
        Renderer* renderer = DeviceManager::instance().renderer;
        if (!atOrigin && renderer) {
            const Vector3f point = {x, y, z};
            Vector3f screen{};
            renderer->project(&point, &screen, GetWorldMatrix(), GetViewMatrix(), GetProjectionMatrix());
            projectedPoint[0] = screen.x;
            projectedPoint[1] = screen.y;
        }
        const float px = projectedPoint[0], py = projectedPoint[1];
        // The rectangle is centred on the projected point and then shifted: point 300, width 80
        // and offset 10 give 270 to 350.
        out.left = (px - width * 0.5f) + offset[0];
        out.right = (px + width * 0.5f) + offset[0];
        out.top = (py - height * 0.5f) + offset[1];
        out.bottom = (py + height * 0.5f) + offset[1];
        break;
    }
    // Any other positioning leaves the rectangle empty at the origin, and Container::ExtendBounds
    // ignores such a one.
    default:
        break;
    }
}

void Control::GetImpactRect(Rect& out)
{
    GetAbsoluteRect(out);
    // The order matters: the right edge uses the width that remains after the left edge has moved.
    // From 100 to 200 with factors 0.1 and -0.1, left becomes 110, and right becomes 200 - 9 =
    // 191. Negative factors pull the right and bottom edges inwards.
    out.left = (out.right - out.left) * impact[0] + out.left;
    out.top = (out.bottom - out.top) * impact[1] + out.top;
    out.right = (out.right - out.left) * impact[2] + out.right;
    out.bottom = (out.bottom - out.top) * impact[3] + out.bottom;
}

void Control::SetImpactRect(float a, float b, float c, float d)
{
    impact[0] = a;
    impact[1] = b;
    impact[2] = c;
    impact[3] = d;
}

void Control::GetControlAbsoluteRect(Rect& out)
{
    // Without a parent there is nothing to measure against, so the control is hidden and the
    // rectangle is empty.
    if (!parent) {
        Log::instance().error("Control::GetControlAbsoluteRect() Element parent did not exist.\n");
        Hide();
        out = {0, 0, 0, 0};
        return;
    }
    parent->GetRect(out);
}

void Control::SetRect(float left, float top, float right, float bottom)
{
    set_width(right - left);
    set_height(bottom - top);
    set_x(left);
    set_y(top);
}

void Control::OnKeyDown(int32_t, KeyData key)
{
    if (listener)
        listener->OnKeyDown(key);
}

void Control::OnKeyUp(int32_t, KeyData key)
{
    if (listener)
        listener->OnKeyUp(key);
}

void Control::OnFocus(int32_t)
{
    if (!focusable)
        return;
    // Goes through SetState, so a disabled control that gets focus still shows its disabled state.
    SetState(STATE_FOCUSED);
    focused = true;
    if (listener)
        listener->OnFocus();
}

void Control::OnLostFocus(int32_t)
{
    if (!focusable)
        return;
    SetState(STATE_NORMAL);
    focused = false;
    if (listener)
        listener->OnLostFocus();
}

void Control::OnMouseEnter(int32_t button, int32_t px, int32_t py)
{
    if (!enabled)
        return;
    // A control that was pressed, left and entered again with the press still held shows as
    // pressed again, because OnMouseLeave does not clear the pressed flag.
    SetState(pressed ? STATE_PRESSED : STATE_HOVER);
    hover = true;
    if (onEnter)
        onEnter(button, px, py);
}

void Control::OnMouseLeave(int32_t button)
{
    if (!enabled)
        return;
    SetState(STATE_NORMAL);
    hover = false;
    if (onLeave)
        onLeave(button);
}

void Control::OnMouseDown(int32_t button, int32_t px, int32_t py)
{
    if (enabled) {
        SetState(STATE_PRESSED);
        pressed = true;
        if (onPress)
            onPress(button, px, py);
        if (listener)
            listener->OnPress(px, py);
    } else if (listener) {
        listener->OnDisabledPress();
    }
    if (soundEnabled) {
        // A disabled control has its own sound. One that is still playing is not started again, so
        // quick presses don't cut it off.
        Sound* sound = enabled ? clickSound : disabledSound;
        if (sound && !sound->IsPlaying())
            sound->Play();
    }
}

void Control::OnMouseUp(int32_t, int32_t px, int32_t py)
{
    if (enabled) {
        SetState(hover ? STATE_HOVER : STATE_NORMAL);
        pressed = false;
        // A click needs the pointer still over the control; dragging off it and releasing gives
        // OnRelease alone. OnClick comes before OnRelease.
        if (hover && listener)
            listener->OnClick(px, py);
    }
    if (listener) {
        if (enabled)
            listener->OnRelease();
        else
            listener->OnDisabledPress();
    }
}

void Control::OnMouseMove(int32_t, int32_t px, int32_t py)
{
    if (enabled && listener)
        listener->OnMove(px, py);
}

void Control::OnResize(int32_t newWidth, int32_t newHeight)
{
    // A zero-sized old or new screen would make the size infinite or NaN: keep it as it is then.
    if (screenWidth > 0 && newWidth > 0)
        width = width / (static_cast<float>(newWidth) / static_cast<float>(screenWidth));
    if (screenHeight > 0 && newHeight > 0)
        height = height / (static_cast<float>(newHeight) / static_cast<float>(screenHeight));
    screenWidth = newWidth;
    screenHeight = newHeight;
}

void Control::SetState(int32_t value) { state = enabled ? value : STATE_DISABLED; }

void Control::Update()
{
    if (attached && anchor) {
        Rect a;
        anchor->GetAbsoluteRect(a);
        // Margins widen the anchor's rectangle on each side: an anchor from 100 to 300 with left
        // and right margins of 5 gives x 95 and width 210.
        set_x(a.left - margins[0]);
        set_y(a.top - margins[1]);
        set_width((a.right - a.left) + margins[0] + margins[2]);
        set_height((a.bottom - a.top) + margins[1] + margins[3]);
    }
    advanceEffect(Timer::instance().clocks[Timer::CLOCK_INTERFACE].delta);
}

// Moves effectTime on as a fraction of the effect's length and derives the opacity from it. A
// finished effect returns early, since SetEffect has already reset the time and saving t would
// undo that.
void Control::advanceEffect(uint32_t delta)
{
    const float step = static_cast<float>(delta);
    float t = effectTime;
    switch (effect) {
    case EFFECT_FADE_IN:
        // A full fade takes 250 units of the interface clock, so a step of 50 adds 0.2 and five
        // such steps finish it.
        t += step / 250.0f;
        opacity = t >= 1.0f ? 1.0f : (t <= 0.0f ? 0.0f : t);
        if (opacity == 1.0f) {
            SetEffect(EFFECT_NONE);
            return;
        }
        break;
    case EFFECT_FADE_OUT:
        t += step / 250.0f;
        opacity = t >= 1.0f ? 0.0f : (t <= 0.0f ? 1.0f : 1.0f - t);
        if (opacity == 0.0f) {
            // SetEffect puts the opacity back to 1, so the control has to be hidden by its flag,
            // and it is fully opaque when shown again.
            SetEffect(EFFECT_NONE);
            visible = false;
            return;
        }
        break;
    case EFFECT_BLINK:
        t += step / 1000.0f;
        // The time starts over at 0 instead of ending, so blinking runs until another effect is
        // set. The sine is 0 at both ends, so the restart makes no jump.
        if (t < 0.0f || t > 1.0f)
            t = 0.0f;
        opacity = std::sin(3.1415927f * t);
        break;
    case EFFECT_PULSE:
        t += step / 2000.0f;
        if (t > 1.0f) {
            SetEffect(EFFECT_NONE);
            return;
        }
        // Opacity rises to 1 in the first half and then dips twice to 0.875. At t = 0.625 both
        // neighbouring formulas give 0.875, and at 0.75 and 1 the value is back at 1, so the curve
        // has no jumps.
        if (t <= 0.5f)
            opacity = Clamp01(2.0f * t);
        else if (t < 0.625f)
            opacity = 1.0f - 0.25f * Clamp01((t - 0.5f) * 4.0f);
        else if (t <= 0.75f)
            opacity = 0.75f + 0.25f * Clamp01((t - 0.5f) * 4.0f);
        else if (t < 0.875f)
            opacity = 1.0f - 0.25f * Clamp01((t - 0.75f) * 4.0f);
        else
            opacity = 0.75f + 0.25f * Clamp01((t - 0.75f) * 4.0f);
        break;
    default:
        return;
    }
    effectTime = t;
}

void Control::SetEffect(int32_t value)
{
    effect = value;
    effectTime = 0.0f;
    switch (value) {
    case EFFECT_NONE:
        opacity = 1.0f;
        break;
    case EFFECT_FADE_IN:
        // Container::UpdateAndDraw skips invisible children, so a hidden control must be made
        // visible or its fade would not advance.
        visible = true;
        opacity = 0.0f;
        break;
    case EFFECT_FADE_OUT:
        visible = true;
        opacity = 1.0f;
        break;
    case EFFECT_BLINK:
        opacity = 0.5f;
        break;
    case EFFECT_PULSE:
        opacity = 0.0f;
        break;
    default:
        break;
    }
}

void Control::SetUserData(const void* data, uint32_t size)
{
    // The old copy is freed first, so the data must not point into it. Null data or a size of 0
    // just clears.
    ClearUserData();
    if (!data || size == 0)
        return;
    userData = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(userData, data, size);
    userDataSize = size;
}

void Control::ClearUserData()
{
    std::free(userData);
    userData = nullptr;
    userDataSize = 0;
}

void Control::SetClickSound(const char* path)
{
    // A null path keeps the present sound instead of removing it.
    if (path)
        clickSound = ContentManager::instance().LoadSound(path);
}

void Control::SetDisabledSound(const char* path)
{
    if (path)
        disabledSound = ContentManager::instance().LoadSound(path);
}

void Control::SetMargins(float left, float top, float right, float bottom)
{
    margins[0] = left;
    margins[1] = top;
    margins[2] = right;
    margins[3] = bottom;
}

void Control::SetPadding(float left, float top, float right, float bottom)
{
    padding[0] = left;
    padding[1] = top;
    padding[2] = right;
    padding[3] = bottom;
}

void Control::GetPadding(float out[4]) const { std::memcpy(out, padding, sizeof padding); }

Container* Control::parentContainer() const
{
    // Null means the parent is missing or is no container; the z order and focus calls below then
    // do nothing.
    if (!parent || !parent->IsContainer())
        return nullptr;
    return dynamic_cast<Container*>(parent);
}

void Control::BringToFront()
{
    if (Container* container = parentContainer())
        container->BringToFront(this);
}

void Control::SendToBack()
{
    if (Container* container = parentContainer())
        container->SendToBack(this);
}

void Control::SetFocus()
{
    if (Container* container = parentContainer())
        container->SetFocusedControl(this);
}

SkinnedControl::SkinnedControl(int32_t kindValue, const char* text, ParentControl* parentValue, bool part)
    : Control(kindValue, text, parentValue), isPart(part)
{
    // Makes the pointer count as taken in Container::IsPointerTaken while such a control is hit or
    // pressed.
    capturesPointer = true;
}

SkinnedControl::~SkinnedControl()
{
    if (ownsElement)
        delete element;
}

void SkinnedControl::Show()
{
    // Without a skin record there is nothing to draw, so showing is refused and logged.
    if (!stateRecord) {
        visible = false;
        Log::instance().error("SkinnedControl::Show() Skin for control '%s' does not described. Switch to hidden\n",
                              name ? name : "");
        return;
    }
    SetVisible(true);
}

void SkinnedControl::SetState(int32_t value)
{
    Control::SetState(value);
    if (element) {
        // Looks up the stored state, not the argument, since the base call may have changed it to
        // disabled. If the skin lacks a record for it, the last one stays in use.
        SkinState* record = element->GetState(state);
        if (record && record->present)
            stateRecord = record;
    }
    if (!stateRecord)
        visible = false;
}

void SkinnedControl::SetElementsSkin(SkinElement* value)
{
    if (!value) {
        Log::instance().warning("SetElementsSkin state is NULL\n");
        return;
    }
    element = value;
    // Applies the present state again, so that its record is taken from the new element.
    SetState(state);
}

void SkinnedControl::DeleteIfPart()
{
    // Needs a control made with new, and the caller must not use it afterwards if it was a part.
    if (isPart)
        delete this;
}

} // namespace GUI
} // namespace kel
