// The collections screen of a level's end; until its slots are built it closes as soon as it is shown.
#pragma once

#include <cstdint>

namespace vdr {

class GameController;

class Collections {
public:
    explicit Collections(GameController* scene) : scene_(scene) {}

    void load() {}
    // Nothing to choose yet: showing the slots leaves the screen closed (state 0) at once.
    void ShowSlots(bool show)
    {
        shown = show;
        state = 0;
    }
    void onDraw() {}
    bool onPointerMove(int32_t, int32_t) { return false; }
    bool onPointerUp(int32_t, int32_t, int32_t) { return false; }
    bool onPointerDown(int32_t, int32_t, int32_t) { return false; }

    // 0 closed.
    int32_t state = 0;
    bool shown = false;

private:
    GameController* scene_;
};

} // namespace vdr
