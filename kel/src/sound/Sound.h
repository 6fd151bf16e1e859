// Sound: the interface of one playable audio item on one source, cached by the content manager.
#pragma once

#include <atomic>
#include <cstdint>

#include "resource/Content.h"

namespace kel {

class SoundManager;

enum SoundCategory { SOUND_CATEGORY_EFFECTS = 1, SOUND_CATEGORY_MUSIC = 2 };

class Sound : public IContent {
public:
    Sound() = default;
    ~Sound() override = default;

    // Called by the sound thread on every pass, under the manager's lock.
    virtual void Update() {}
    virtual void Play() = 0;
    virtual void PlayLooped() = 0;
    virtual int32_t GetDuration() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void PlayFadeOut() = 0;
    virtual void Stop() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual void SetReserved(float value) = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetVelocity(float x, float y, float z) = 0;
    virtual float GetVolume() { return 0.0f; }
    virtual float GetReserved() { return 0.0f; }
    virtual void GetPosition(float& x, float& y, float& z)
    {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
    }
    virtual void GetVelocity(float& x, float& y, float& z)
    {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
    }
    virtual bool IsPlaying() { return false; }

    int32_t category() const { return category_; }
    // Category volume times focus; written by the sound thread, read by the main thread's SetVolume.
    void setCategoryGain(float gain) { categoryGain_.store(gain, std::memory_order_relaxed); }
    float categoryGain() const { return categoryGain_.load(std::memory_order_relaxed); }
    void setPositional(bool on) { positional_ = on; }
    bool positional() const { return positional_; }
    SoundManager* manager() const { return manager_; }

protected:
    // The fade state is touched by the sound thread (Update) and the main thread (Play).
    std::atomic<bool> fading_{false};
    std::atomic<float> fadeFactor_{1.0f};
    SoundManager* manager_ = nullptr;
    int32_t category_ = 0;
    std::atomic<float> categoryGain_{1.0f};
    float position_[3] = {0.0f, 0.0f, 0.0f};
    float velocity_[3] = {0.0f, 0.0f, 0.0f};
    std::atomic<float> volume_{1.0f};
    float reserved_ = 0.0f;
    bool positional_ = false;
    int32_t format_ = 0;
    uint32_t source_ = 0;
};

} // namespace kel
