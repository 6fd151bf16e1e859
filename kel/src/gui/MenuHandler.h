// The interface between the GUI toolkit and one game screen: activation, per-frame calls and control events.
#pragma once

#include "gui/Control.h"

#include <cstdint>

namespace kel {
namespace GUI {

class Container;

class MenuHandler {
public:
    virtual ~MenuHandler() = default;
    virtual void setIntParam(const char* key, int32_t value) {}
    virtual void setFloatParam(const char* key, float value) {}
    virtual int32_t getIntParam(const char* key) { return 0; }
    virtual float getFloatParam(const char* key) { return 0.0f; }
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    virtual void onDraw() {}
    virtual void load() {}
    virtual void onUpdate(Container* window) = 0;
    // control is null for keys that no control has the focus for.
    virtual void onControlEvent(Control* control, ControlEvent event) = 0;
    virtual bool onPointerMove(int32_t x, int32_t y) { return false; }
    virtual bool onPointerUp(int32_t x, int32_t y, int32_t button) { return false; }
    virtual bool onPointerDown(int32_t x, int32_t y, int32_t button) { return false; }
    virtual void onResize(int32_t width, int32_t height);

    // Where a screen resize is forwarded; may be none.
    Container* container = nullptr;
    // A window container that owns its handler deletes it only when this is set too.
    bool deleteWithWindow = false;
};

} // namespace GUI
} // namespace kel
