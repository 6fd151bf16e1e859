// Test support for moles and ambient targets: a sound that counts its plays, and the clocks of a frame.
#pragma once

#include "core/Timer.h"
#include "sound/Sound.h"
#include "sound/SoundBank.h"
#include "win32/timing.h"

#include <string>

namespace pest_test {

// Stands in the entity's bank under a name: only how often it is started matters.
class CountingSound : public kel::Sound {
public:
    void Play() override { ++plays; }
    void PlayLooped() override { ++plays; }
    int32_t GetDuration() override { return 0; }
    void Pause() override {}
    void Resume() override {}
    void PlayFadeOut() override { ++plays; }
    void Stop() override {}
    void SetVolume(float v) override { volume = v; }
    void SetReserved(float) override {}
    void SetPosition(float, float, float) override {}
    void SetVelocity(float, float, float) override {}
    int plays = 0;
    float volume = 1.0f;
};

// Puts the counter in place of the bank's sound of that name (the bank does not own its sounds).
inline void Count(kel::SoundBank& bank, const std::string& name, CountingSound& counter) { bank.sounds[name] = &counter; }

// Every clock advances by ms.
inline void Tick(unsigned ms)
{
    platform::AdvanceManualClock(ms);
    kel::Timer::instance().update();
}

} // namespace pest_test
