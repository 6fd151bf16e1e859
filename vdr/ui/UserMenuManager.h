// The game's top-level screen manager: receives every device event and runs each frame's game logic.
#pragma once

#include "core/DeviceManager.h"
#include "core/Listener.h"

#include <cstdint>

namespace vdr {

// Constructing it adds it to the device manager's device-message listeners. The screens, menus and
// HUD it drives come later; for now every operation leaves the frame as the renderer cleared it.
class UserMenuManager : public kel::IListener, public kel::DeviceMessageListener {
public:
    // Reloads the selected profile now that the sound manager exists, so its volumes apply.
    UserMenuManager();

    void UpdateLoadingWindow();
    void OnFrame();
    void OnResize(int32_t width, int32_t height);
    void OnKey(kel::KeyEvent event);

    void onPointerMove(int32_t x, int32_t y) override;
    void onPointerUp(int32_t x, int32_t y, int32_t button) override;
    void onPointerDown(int32_t x, int32_t y, int32_t button) override;
    void onDeviceMessage(uint32_t code) override;
};

} // namespace vdr
