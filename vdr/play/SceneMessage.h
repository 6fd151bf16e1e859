// The screen manager's back channels through which scenes and screens ask for a screen change.
#pragma once

#include <cstdint>

namespace vdr {

// Given to every scene as its owner.
class ISceneMessage {
public:
    virtual ~ISceneMessage() = default;
    // Sets the loading window's progress and renders one nested frame.
    virtual void UpdateLoadingProgress(int32_t percent) = 0;
    virtual void OnSceneMessage(int32_t code, int32_t param) = 0;
    virtual void PlayCutscene(int32_t number) = 0;
    // The screen state.
    virtual int32_t GetState() = 0;
};

// Requests are stored (the later one of a frame wins) and carried out at the start of the next frame.
class IScreenManager {
public:
    virtual ~IScreenManager() = default;
    // 0 the loading window, 20 the loading window waiting for its end.
    virtual void RequestScreen(int32_t code) = 0;
};

} // namespace vdr
