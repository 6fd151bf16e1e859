// WavSound: a whole WAV file in one OpenAL buffer, played as a sound effect with an optional fade-out.
#pragma once

#include <atomic>

#include "sound/al/SourceSound.h"

namespace kel {

class ResourceData;

class WavSound : public SourceSound {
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

    // The fade-out keeps full gain for this share (percent) of the sound, then falls linearly to
    // silence at its end.
    static constexpr float kFadeStartPercent = 35.0f;
    static constexpr float kFadeEndPercent = 100.0f;

    float fadeFactor() const { return fadeFactor_.load(); }
    uint32_t buffer() const { return buffer_; }

private:

    int32_t frequency_ = 0;
    std::atomic<bool> looping_{false};
    uint32_t buffer_ = 0;
};

} // namespace kel
