// SourceSound: what every sound playing through one OpenAL source shares (position, velocity, state).
#pragma once

#include "sound/Sound.h"

namespace kel {

class SourceSound : public Sound {
public:
    void SetReserved(float) override {}
    void SetPosition(float x, float y, float z) override;
    void SetVelocity(float x, float y, float z) override;
    float GetVolume() override { return volume_.load(); }
    float GetReserved() override { return reserved_; }
    void GetPosition(float& x, float& y, float& z) override;
    void GetVelocity(float& x, float& y, float& z) override;
    bool IsPlaying() override;

    uint32_t source() const { return source_; }

protected:
    // The source's AL_SOURCE_STATE.
    int32_t state();
};

} // namespace kel
