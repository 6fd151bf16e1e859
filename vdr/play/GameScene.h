// Interface of the 3D scenes that are device-event listeners themselves (the planet scene behind the start menus).
#pragma once

#include "core/Listener.h"
#include "gui/Control.h"

#include <cstdint>

namespace vdr {

// The screen manager drives such a scene through these operations; only load and update are
// required, the rest default to nothing (release drops every device-event subscription).
class IGameScene : public kel::IListener {
public:
    ~IGameScene() override = default;

    void onPointerMove(int32_t, int32_t) override {}
    void onPointerUp(int32_t, int32_t, int32_t) override {}
    void onPointerDown(int32_t, int32_t, int32_t) override {}

    virtual void load() = 0;
    // Once per frame: animate and draw.
    virtual void update() = 0;
    virtual void idle() {}
    // Called by the screen manager during its screen transitions.
    virtual void resetView() {}
    virtual void release() { unsubscribeAll(); }
    // Called by the screen manager each time it opens the planet menu.
    virtual void enterPlanetMenu() {}
    // The key record that follows the action in the device's key event.
    virtual void onKeyEvent(kel::GUI::KeyData) {}
    virtual void onCommand(int32_t, int32_t, int32_t) {}
    virtual void onSceneCommand(int32_t, int32_t) {}
    // True while the scene shows a help text of its own: the screen manager then skips drawing its menu.
    virtual bool isShowingHelp() { return false; }
};

} // namespace vdr
