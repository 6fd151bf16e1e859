// EmptySound: a silent sound handed out when there is nothing to play, so callers always hold one.
#pragma once

#include "sound/Sound.h"

namespace kel {

class EmptySound : public Sound {
public:
    EmptySound() = default;

    // One process-wide silent sound for lookups that find nothing; never deleted.
    static EmptySound* shared();

    void Play() override {}
    void PlayLooped() override {}
    int32_t GetDuration() override { return 0; }
    void Pause() override {}
    void Resume() override {}
    void PlayFadeOut() override {}
    void Stop() override {}
    void SetVolume(float) override {}
    void SetReserved(float) override {}
    void SetPosition(float, float, float) override {}
    void SetVelocity(float, float, float) override {}
};

} // namespace kel
