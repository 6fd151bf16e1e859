// One particle-kit emitter with the adapter's play state: update, state changes, drawing, position and direction.
#pragma once

#include "graphics/MPManager.h"

#include <cstdint>

namespace kel {

class MP_Emitter {
public:
    enum { STATE_STOPPED = 0, STATE_PLAYING = 1, STATE_INTERRUPTED = 2 };

    MP_Emitter(int32_t handle, MP_Manager* manager);
    virtual ~MP_Emitter();

    // Becomes a duplicate of the source with a kit emitter of its own; false when the kit cannot duplicate it.
    bool CopyFrom(const MP_Emitter& source);
    void SetState(int32_t state);
    int32_t GetState() const { return state_; }
    void Update(double stepMs);
    int32_t Render();
    // Prepares the first update: the particle copy when the kit uses one, else a restart.
    void Prepare();

    void GetPosition(float position[3]) const;
    void SetPositionPlain(const float position[3]);
    void SetPosition(const float position[3]);
    void Move(const float offset[3]);
    // (x, y, z, w); identity when the kit fails.
    void GetDirection(float quaternion[4]) const;
    void SetDirectionPlain(const float quaternion[4]);
    void SetDirection(const float quaternion[4]);
    // Turns the emitter by a rotation given in its own frame: the new direction is the current one times the
    // rotation (Hamilton product, current direction on the left), set without a jump.
    void RotateRelative(const float quaternion[4]);

    int32_t GetHandle() const { return handle_; }
    MP_Copy* GetCopy() const { return copy_; }
    bool IsFirstUpdatePending() const { return firstUpdatePending_; }
    bool inAtlas = false;
    MP_StringW fileText;

private:
    MP_Emitter(const MP_Emitter&) = delete;
    MP_Emitter& operator=(const MP_Emitter&) = delete;
    void ReleaseCopy();

    int32_t state_ = STATE_PLAYING;
    MP_Manager* manager_;
    int32_t handle_;
    bool firstUpdatePending_ = true;
    MP_Copy* copy_ = nullptr;
};

} // namespace kel
