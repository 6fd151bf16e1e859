// Windows: skinned controls that hold a container of children, and the render-side widget a control draws through.
#pragma once

#include "gui/Container.h"
#include "gui/Control.h"

#include <cstdint>

namespace kel {

class DirectXGeometryChunk;

namespace GUI {

// The container part of a window answers the reference rectangle under another name, since the control
// part's GetRect (its raw geometry) has the same signature.
class WindowContainer : public Container {
public:
    using Container::Container;
    void GetRect(Rect& out) final { GetReferenceRect(out); }

protected:
    virtual void GetReferenceRect(Rect& out) = 0;
};

class Window : public SkinnedControl, public WindowContainer {
public:
    Window(const char* name, ParentControl* parent);
    ~Window() override;

    void CopyGeometry(const Control& other) override;
    void Draw() override;
    void SetVisible(bool on) override;
    void SetEnabled(bool on) override;
    void SetSoundEnabled(bool on) override;
    void set_width(float value) override;
    void set_height(float value) override;
    void set_x(float value) override;
    void set_y(float value) override;
    bool IsContainer() override { return true; }
    Container* GetContainer() override { return this; }
    int32_t get_positioning() override { return positioning; }
    void set_positioning(int32_t mode) override;
    void set_opacity(float value) override;
    void GetImpactRect(Rect& out) override;
    void OnKeyDown(int32_t, KeyData key) override;
    void OnKeyUp(int32_t, KeyData key) override;
    void OnLostFocus(int32_t) override;
    void OnMouseEnter(int32_t button, int32_t px, int32_t py) override;
    void OnMouseLeave(int32_t button) override;
    void OnMouseDown(int32_t button, int32_t px, int32_t py) override;
    void OnMouseUp(int32_t button, int32_t px, int32_t py) override;
    void OnMouseMove(int32_t button, int32_t px, int32_t py) override;
    void OnWheelUp(int32_t px, int32_t py) override;
    void OnWheelDown(int32_t px, int32_t py) override;
    void LoadProperty(const char* propertyName, const char* value) override;
    void SetState(int32_t value) override;
    void SetParent(ParentControl* value) override;

    int32_t GetPositioning() override { return positioning; }
    void GetBasis(float out[9]) override;
    void GetOrigin(float out[3]) override;

    // The container's bounds: the window's own rectangle widened by its focusable, unattached children.
    void UpdateBounds();

    bool limited = false;

protected:
    void GetReferenceRect(Rect& out) override;
};

class Widget {
public:
    explicit Widget(Control* control);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual void set_x(float value) { control->set_x(value); }
    virtual void set_y(float value) { control->set_y(value); }
    virtual void set_z(float value) { control->set_z(value); }
    virtual void set_width(float value) { control->set_width(value); }
    virtual void set_height(float value) { control->set_height(value); }
    virtual void set_maxWidth(float value) { control->set_maxWidth(value); }
    virtual void set_maxHeight(float value) { control->set_maxHeight(value); }
    virtual void SetVisible(int32_t value) { control->SetVisible(value == 1); }
    virtual void set_opacity(float value) { control->set_opacity(value); }
    virtual void Draw() = 0;
    virtual void BuildGeometry(DirectXGeometryChunk* chunk) = 0;
    virtual void DrawQueued(uint32_t colour) = 0;

    void SetElementsSkin(SkinElement* element);

    enum FillMode : uint32_t { FILL_STORED = 0, FILL_GAUGE = 1, FILL_TILED = 2 };

    uint32_t fillMode = FILL_STORED;
    Control* control;
    int32_t insets[4] = {0, 0, 0, 0}; // left, top, right, bottom
};

// A Direct3D widget for the control when the renderer is the Direct3D 9 one; none for any other.
Widget* CreateRenderWidget(Control* control);

} // namespace GUI
} // namespace kel
