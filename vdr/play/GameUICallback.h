// What the in-level HUD reports to the level scene and asks it before letting the player act.
#pragma once

#include <cstdint>

namespace kel {
namespace GUI {
class Control;
}
}

namespace vdr {

// The level scene implements it and hands it to its HUD.
class IGameUICallback {
public:
    virtual ~IGameUICallback() = default;
    // Event kind 1 (click) and 3 (pointer enters) reach the level's triggers; other kinds do nothing.
    virtual void onControlEvent(kel::GUI::Control* control, int32_t kind) = 0;
    virtual bool isTutorialActive() = 0;
    // Action: a lockable player action 0-29.
    virtual bool isLocked(int32_t action) = 0;
    virtual bool isActionAllowed(int32_t action) = 0;
    // Reports the level time to the triggers and leaves the level (status EXIT written into the top).
    virtual void exitLevel() = 0;
};

} // namespace vdr
