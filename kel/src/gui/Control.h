// The base of every GUI control, the skinned control, and the interfaces a control asks and reports to.
#pragma once

#include "core/Math.h"
#include "gui/Skin.h"

#include <cstdint>

namespace kel {

// Keeps a control's geometry, input flags, hooks and skin pointers in public fields, which the
// render widget and the caption code read directly on each draw. Questions go up to the
// ParentControl, while input goes out to a ControlListener or to plain function hooks.
// SkinnedControl adds the skin element and the state record that drawing depends on: while
// stateRecord is null, the nine-slice widget queues nothing and captions are skipped. What x, y,
// width and height mean depends on the positioning mode, so a change of mode has to go together
// with new geometry.
class Sound;

namespace GUI {

class Container;
class Control;

// The part of a device key event after its action.
struct KeyData {
    uint16_t virtualKey = 0;
    uint32_t modifiers = 0;
    uint16_t character = 0;
};

// The first ten codes form two parallel runs: a disabled control's code is the enabled one plus 5,
// so press 2 becomes 7 and move 5 becomes 10. Click 1 pairs with release 6.
enum ControlEventCode : int32_t {
    EVENT_CLICK = 1,
    EVENT_PRESS = 2,
    EVENT_ENTER = 3,
    EVENT_LEAVE = 4,
    EVENT_MOVE = 5,
    EVENT_DISABLED_RELEASE = 6,
    EVENT_DISABLED_PRESS = 7,
    EVENT_DISABLED_ENTER = 8,
    EVENT_DISABLED_LEAVE = 9,
    EVENT_DISABLED_MOVE = 10,
    EVENT_KEY_DOWN = 11,
    EVENT_KEY_UP = 12,
    EVENT_VALUE_CHANGED = 13,
};

// What a container tells the screen's handler about a named control.
struct ControlEvent {
    int32_t code = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t extra = 0;
    KeyData key; // codes 11 and 12
};

// Chooses how the widget turns x, y, width and height into a rectangle. Percents are fractions of
// the control's absolute reference rectangle: x 0.25 in one 800 wide lies 200 from its left edge.
// Both absolute modes use the numbers as they are, but POSITION_ABSOLUTE_OWN makes glyphs and
// captions a billboard around (x, y, z). Projected centres width and height on the screen point of
// (x, y, z). The value 3 is not used.
enum PositioningMode : int32_t {
    POSITION_PERCENTS = 0,
    POSITION_ABSOLUTE = 1,
    POSITION_ABSOLUTE_OWN = 2,
    POSITION_PROJECTED = 4,
};

enum ControlEffect : int32_t {
    EFFECT_NONE = 0,
    EFFECT_FADE_IN = 1,
    EFFECT_FADE_OUT = 2,
    EFFECT_BLINK = 3,
    EFFECT_PULSE = 4,
};

// What a control asks its parent: the reference rectangle, inherited matrices and 3D placement.
class ParentControl {
public:
    virtual void GetRect(Rect& out) = 0;
    virtual int32_t GetPositioning() { return POSITION_ABSOLUTE; }
    virtual void GetBasis(float out[9]);
    virtual void GetOrigin(float out[3]);
    virtual bool IsContainer() { return false; }
    virtual const Matrix4f* GetWorldMatrix() = 0;
    virtual const Matrix4f* GetViewMatrix() = 0;
    virtual const Matrix4f* GetProjectionMatrix() = 0;
    virtual void NotifyEvent(Control* control, ControlEvent event);
    virtual ~ParentControl() = default;
};

// How a single control reports its own input to the class that owns it.
class ControlListener {
public:
    // The callbacks have empty bodies, so an owner overrides just the ones it needs.
    virtual ~ControlListener() = default;
    virtual void OnRelease() {}
    virtual void OnKeyDown(KeyData key) {}
    virtual void OnKeyUp(KeyData key) {}
    virtual void OnFocus() {}
    virtual void OnLostFocus() {}
    virtual void OnPress(int32_t x, int32_t y) {}
    virtual void OnClick(int32_t x, int32_t y) {}
    virtual void OnMove(int32_t x, int32_t y) {}
    virtual void OnDisabledPress() {}
};

class Control {
public:
    typedef void (*PointerHook)(int32_t button, int32_t x, int32_t y);
    typedef void (*LeaveHook)(int32_t button);

    Control(int32_t kind, const char* name, ParentControl* parent);
    virtual ~Control();
    // Copying is ruled out because a member-wise copy would share the raw name, matrix, user data
    // and sound pointers between two controls. CopyGeometry is the separate call for taking over
    // another control's geometry.
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual void CopyGeometry(const Control& other);
    virtual void Draw() {}
    virtual void Update();
    virtual void DrawFlat(uint32_t colour) {}
    virtual int32_t get_id() { return id; }
    virtual bool set_id(int32_t value);
    virtual void set_name(const char* text);
    virtual const char* get_name() { return name; }
    virtual uint32_t get_nameHash() { return nameHash; }
    virtual void Show() { SetVisible(true); }
    virtual void Hide() { SetVisible(false); }
    virtual void SetVisible(bool on) { visible = on; }
    virtual void SetEnabled(bool on);
    virtual void SetSoundEnabled(bool on) { soundEnabled = on; }
    virtual float get_width() { return width; }
    virtual void set_width(float value) { width = value; }
    virtual float get_height() { return height; }
    virtual void set_height(float value) { height = value; }
    virtual int32_t get_maxWidth() { return maxWidth; }
    virtual void set_maxWidth(float value);
    virtual int32_t get_maxHeight() { return maxHeight; }
    virtual void set_maxHeight(float value);
    virtual int32_t get_minWidth() { return minWidth; }
    virtual void set_minWidth(float value);
    virtual int32_t get_minHeight() { return minHeight; }
    virtual bool IsContainer() { return false; }
    virtual Container* GetContainer() { return nullptr; }
    virtual void set_minHeight(float value);
    // An attached control reports absolute positioning whatever its stored mode is, so the widget
    // takes x and y as they are. The stored mode stays untouched and applies again after
    // SetAttached(false).
    virtual int32_t get_positioning() { return attached ? POSITION_ABSOLUTE : positioning; }
    virtual void set_positioning(int32_t mode) { positioning = mode; }
    virtual void SetViewMatrix(const Matrix4f& matrix);
    virtual const Matrix4f* GetViewMatrix();
    virtual void SetWorldMatrix(const Matrix4f& matrix);
    virtual const Matrix4f* GetWorldMatrix();
    virtual void SetProjectionMatrix(const Matrix4f& matrix);
    virtual const Matrix4f* GetProjectionMatrix();
    virtual void set_orientation(int32_t value) { orientation = value; }
    virtual float get_x() { return x; }
    virtual void set_x(float value) { x = value; }
    virtual float get_y() { return y; }
    virtual void set_y(float value) { y = value; }
    virtual float get_z() { return z; }
    virtual void set_z(float value) { z = value; }
    virtual float get_opacity() { return opacity; }
    virtual void set_opacity(float value);
    virtual void GetRect(Rect& out);
    virtual void GetAbsoluteRect(Rect& out);
    virtual void GetImpactRect(Rect& out);
    virtual void SetImpactRect(float a, float b, float c, float d);
    virtual void GetControlAbsoluteRect(Rect& out);
    virtual void SetRect(float left, float top, float right, float bottom);
    virtual void OnKeyDown(int32_t, KeyData key);
    virtual void OnKeyUp(int32_t, KeyData key);
    virtual void set_focusable(bool on) { focusable = on; }
    virtual bool get_focusable() { return focusable; }
    virtual void OnFocus(int32_t);
    virtual void OnLostFocus(int32_t);
    virtual void OnMouseEnter(int32_t button, int32_t px, int32_t py);
    virtual void OnMouseLeave(int32_t button);
    virtual void OnMouseDown(int32_t button, int32_t px, int32_t py);
    virtual void OnMouseUp(int32_t button, int32_t px, int32_t py);
    virtual void OnMouseMove(int32_t button, int32_t px, int32_t py);
    virtual void OnResize(int32_t newWidth, int32_t newHeight);
    virtual void OnWheelUp(int32_t px, int32_t py) {}
    virtual void OnWheelDown(int32_t px, int32_t py) {}
    virtual void LoadProperty(const char* propertyName, const char* value) {}
    virtual void Reserved(int32_t, int32_t) {}
    virtual void SetSkin(SkinContainer* skins, const char* skinName) {}
    virtual void SetState(int32_t value);
    virtual void SetParent(ParentControl* value) { parent = value; }

    bool IsDrawable() const { return visible || width > 0 || height > 0 || x > 0 || y > 0; }
    void SetEffect(int32_t value);
    void SetUserData(const void* data, uint32_t size);
    void ClearUserData();
    void SetClickSound(const char* path);
    void SetDisabledSound(const char* path);
    void SetAttached(bool on) { attached = on; }
    void SetAnchor(Control* value) { anchor = value; }
    void SetMargins(float left, float top, float right, float bottom);
    void SetPadding(float left, float top, float right, float bottom);
    void GetPadding(float out[4]) const;
    void BringToFront();
    void SendToBack();
    void SetFocus();

    // These two, parent, kind and the two maximum sizes have no initialiser here, so they are
    // indeterminate until a constructor sets them.
    int32_t screenWidth;
    int32_t screenHeight;
    ParentControl* parent;
    int32_t id = 0;
    char* name = nullptr;
    uint32_t nameHash = 0;
    int32_t kind;
    int32_t state = STATE_NORMAL;
    bool focused = false;
    bool hover = false;
    bool pressed = false;
    bool visible = true;
    bool enabled = true;
    bool soundEnabled = true;
    // With this default and the default size of 1.0 by 1.0, a new control covers its whole
    // reference rectangle.
    int32_t positioning = POSITION_PERCENTS;
    // The screen point for projected positioning. The widget rewrites it on each build while
    // renderMode is 0 and a renderer exists; otherwise the last stored point is used, so other
    // code can supply it.
    float projectedPoint[2] = {0.0f, 0.0f};
    // Added to the finished vertices in projected mode only, in the same units as projectedPoint.
    float offset[2] = {0.0f, 0.0f};
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float height = 1.0f, width = 1.0f;
    // A gauge's full size: the filled share is width / maxWidth, or height / maxHeight when
    // vertical, so width 50 with maxWidth 200 shows a quarter. A maximum below 1 counts as an
    // empty gauge.
    int32_t maxHeight, maxWidth;
    int32_t minHeight = 0, minWidth = 0;
    bool focusable = true;
    int32_t zIndex = 0;
    int32_t renderMode = 0;
    // Must stay within 0 to 1. Drawing multiplies it by 255, drops the fraction and shifts it into
    // the top byte of the colour, so 0.5 gives alpha 127, while a value above 1 would lose its
    // high bits in the shift.
    float opacity = 1.0f;
    // The value 1 means vertical: the widget then turns the borders and stored texture coordinates
    // by a quarter turn. Other values are drawn as horizontal.
    int32_t orientation = 0;
    Matrix4f* viewMatrix = nullptr;
    Matrix4f* worldMatrix = nullptr;
    Matrix4f* projectionMatrix = nullptr;
    // Fractions of the control's size, not pixels, in the order left, top, right, bottom.
    float padding[4] = {0, 0, 0, 0};
    float impact[4] = {0, 0, 0, 0};
    ControlListener* listener = nullptr;
    PointerHook onEnter = nullptr;
    LeaveHook onLeave = nullptr;
    PointerHook onPress = nullptr;
    bool capturesPointer = false;
    int32_t effect = EFFECT_NONE;
    float effectTime = 0.0f;
    bool attached = false;
    Control* anchor = nullptr;
    float margins[4] = {0, 0, 0, 0};
    uint8_t* userData = nullptr;
    uint32_t userDataSize = 0;
    Sound* clickSound = nullptr;
    Sound* disabledSound = nullptr;

private:
    void advanceEffect(uint32_t delta);
    Container* parentContainer() const;
};

class SkinnedControl : public Control {
public:
    // ControlPart passes true for isPart when it builds the inner controls of a compound one.
    SkinnedControl(int32_t kind, const char* name, ParentControl* parent, bool isPart);
    ~SkinnedControl() override;

    void Show() override;
    void SetState(int32_t value) override;
    // When a render widget exists, ControlPart hands the element to the widget instead of calling
    // this.
    virtual void SetElementsSkin(SkinElement* value);

    // Inner parts of compound controls are deleted by their render widget.
    void DeleteIfPart();

    bool isPart;
    bool ownsElement = false;
    SkinElement* element = nullptr;
    // The skin record that drawing reads: borders, texture coordinates, atlas and font. Null is a
    // valid value and drawing code has to test for it.
    SkinState* stateRecord = nullptr;
};

} // namespace GUI
} // namespace kel
