// OpenALSoundManager: the sound system over OpenAL and freealut, with its background sound thread.
#pragma once

#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "sound/SoundManager.h"
#include "win32/sync.h"

namespace kel {

class OggSound;

class OpenALSoundManager : public SoundManager {
public:
    // The game's way in: freealut opens the default device and makes a context current.
    OpenALSoundManager();
    // For tests: a device and context made by the caller (the loopback device), made current here and
    // left to the caller afterwards. Without the thread the caller runs the passes itself.
    OpenALSoundManager(ALCdevice* device, ALCcontext* context, bool runThread);
    ~OpenALSoundManager() override;

    void Update() override {}
    void Shutdown() override;
    Sound* CreateSound2D(ResourceData* resource) override;
    Sound* CreateSound3D(ResourceData* resource) override;
    void ClearSounds() override;
    void UpdateSounds() override;
    void PauseAll() override;
    void ResumeAll() override;
    void PauseMusic() override;
    void ResumeMusic() override;
    void SetSoundVolume(float volume) override { soundVolume_.store(volume); }
    void SetMusicVolume(float volume) override { musicVolume_.store(volume); }
    float GetSoundVolume() override { return soundVolume_.load(); }
    float GetMusicVolume() override { return musicVolume_.load(); }
    void stopAllSounds() override;
    bool removeSound(Sound* sound) override;
    std::vector<Sound*> listedSounds() override;

    void Initialization();

    float focus() const { return focus_.load(); }
    CRITICAL_SECTION* lock() { return &lock_; }
    bool threadStarted() const { return threadStarted_; }

    // The focus moves by this much per listed sound per pass: a full fade takes 540 sound-visits.
    static constexpr float kFocusStep = 1.0f / 540.0f;

private:
    static void SoundThread(void* self);
    Sound* createSound(ResourceData* resource, bool positional);
    // The per-sound steps of a pass under lock_; streams needing a decode join refills_.
    void updateListed();

    CRITICAL_SECTION lock_;
    // Streams whose buffer a pass took for decoding outside lock_; guarded by lock_. removeSound and
    // ClearSounds blank their entries, so a pass never touches a stream its holder may delete. A
    // stream's own refill state keeps every refill decoded and queued once, whichever pass does it.
    std::vector<OggSound*> refills_;
    // Read by the sound thread while the main thread sets them.
    std::atomic<float> soundVolume_{1.0f};
    std::atomic<float> musicVolume_{0.7f};
    std::atomic<float> focus_{1.0f};
    uintptr_t thread_ = 0;
    bool threadStarted_ = false;
    bool runThread_ = true;
    // Set to 1 by the destructor, acknowledged back to 0 by the sound thread as it ends.
    std::atomic<uint8_t> stop_{0};
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
};

} // namespace kel
