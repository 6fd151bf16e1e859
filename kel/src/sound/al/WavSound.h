// WavSound: a whole WAV file in one OpenAL buffer, played as a sound effect with an optional fade-out.
#pragma once

#include <atomic>

#include "sound/Sound.h"

namespace kel {

class ResourceData;

class WavSound : public Sound {
public:
    WavSound(SoundManager* manager, ResourceData* resource);
    ~WavSound() override;

    void Update() override;
    void Play() override;
    void PlayLooped() override;
    // Length of the whole sound in milliseconds.
    int32_t GetDuration() override;
    void Pause() override;
    void Resume() override;
    void PlayFadeOut() override;
    void Stop() override;
    void SetVolume(float volume) override;
    void SetReserved(float) override {}
    void SetPosition(float x, float y, float z) override;
    void SetVelocity(float x, float y, float z) override;
    float GetVolume() override { return volume_.load(); }
    float GetReserved() override { return reserved_; }
    void GetPosition(float& x, float& y, float& z) override;
    void GetVelocity(float& x, float& y, float& z) override;
    bool IsPlaying() override;

    // The fade-out keeps full gain for this share (percent) of the sound, then falls linearly to
    // silence at its end.
    static constexpr float kFadeStartPercent = 35.0f;
    static constexpr float kFadeEndPercent = 100.0f;

    float fadeFactor() const { return fadeFactor_.load(); }
    uint32_t source() const { return source_; }
    uint32_t buffer() const { return buffer_; }

private:
    int32_t state();

    int32_t frequency_ = 0;
    std::atomic<bool> looping_{false};
    uint32_t buffer_ = 0;
};

} // namespace kel
