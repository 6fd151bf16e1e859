// A list of child controls drawn in z order, with pointer and key routing and events for the screen's handler.
#pragma once

#include "gui/Control.h"

#include <vector>

namespace kel {
namespace GUI {

class MenuHandler;

enum PointerEventType : int32_t {
    POINTER_DOWN = 0,
    POINTER_UP = 1,
    POINTER_MOVE = 2,
};

class Container : public ParentControl {
public:
    explicit Container(ParentControl* owner);
    ~Container() override;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    void GetRect(Rect& out) override;
    const Matrix4f* GetWorldMatrix() override { return &worldMatrix; }
    const Matrix4f* GetViewMatrix() override { return &viewMatrix; }
    const Matrix4f* GetProjectionMatrix() override { return &projectionMatrix; }
    void NotifyEvent(Control* control, ControlEvent event) override;

    virtual void AddChild(Control* child);
    virtual void RemoveAllChildren();
    virtual void UpdateAndDraw();
    virtual void OnResize(int32_t width, int32_t height);
    virtual void CopyLayout(const Container& other);
    virtual void OnPointer(int32_t type, int32_t x, int32_t y, int32_t button);
    virtual void OnKey(bool down, KeyData key);
    virtual void SetWorldMatrix(const Matrix4f& matrix) { worldMatrix = matrix; }
    virtual void SetViewMatrix(const Matrix4f& matrix) { viewMatrix = matrix; }
    virtual void SetProjectionMatrix(const Matrix4f& matrix) { projectionMatrix = matrix; }

    // The first named child whose name hash matches; only hashes are compared.
    Control* getControl(const char* name) const;
    bool RemoveChild(Control* child);
    bool RemoveChildByName(const char* name);
    // Takes the child out without keeping it: the caller owns it again.
    bool DetachChild(Control* child);
    // Deletes the removed children and forgets every pointer to a child.
    void PurgeDeleted();

    void SetFocusedControl(Control* control);
    void SetHoveredControl(Control* control, int32_t x, int32_t y);
    void ResetPointerState();
    void Activate();
    void Deactivate();
    void BringToFront(Control* control);
    void SendToBack(Control* control);
    void ExtendBounds(Rect r);
    void RecomputeBounds();
    void DispatchEvent(ControlEvent event);
    bool IsPointerTaken() const;

    void SetHandler(MenuHandler* value) { handler = value; }
    MenuHandler* GetHandler() const { return handler; }
    void SetOwnsHandler() { ownsHandler = true; }
    void SetBounds(Rect value) { bounds = value; }
    void GetBounds(Rect& out) const { out = bounds; }
    void ClearPressedControl() { pressedControl = nullptr; }

    void SetMode(int32_t value);
    void SetIntParam(const char* key, int32_t value);
    void SetFloatParam(const char* key, float value);
    int32_t GetIntParam(const char* key) const;
    float GetFloatParam(const char* key) const;

    const std::vector<Control*>& GetChildren() const { return children; }

    Rect bounds = {0, 0, 0, 0};
    ParentControl* owner;
    std::vector<Control*> children;
    std::vector<Control*> pendingDelete;
    // The buffer of UpdateAndDraw's snapshot of the children, kept between frames.
    std::vector<Control*> passBuffer;
    MenuHandler* handler = nullptr;
    Control* focusedControl = nullptr;
    Control* hoveredControl = nullptr;
    Control* pressedControl = nullptr;
    Control* currentControl = nullptr;
    bool focusLocked = false;
    int32_t zCounter = 0;
    Matrix4f worldMatrix;
    Matrix4f viewMatrix;
    Matrix4f projectionMatrix;
    bool drawHandler = false;
    bool ownsHandler = false;
    bool pointerTaken = false;

private:
    void sortChildren();
    void routeHit(Control* c, int32_t type, int32_t x, int32_t y, int32_t button);
};

} // namespace GUI
} // namespace kel
