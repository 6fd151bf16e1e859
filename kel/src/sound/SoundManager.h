// SoundManager: the abstract sound system the engine reaches through the DeviceManager.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace kel {

class ResourceData;
class Sound;

class SoundManager {
public:
    SoundManager() = default;
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    virtual bool IsInitialized() { return initialised_.load(); }
    // Once per rendered frame, while the manager exists and is initialised.
    virtual void Update() = 0;
    virtual void Shutdown() = 0;
    virtual Sound* CreateSound2D(ResourceData* resource);
    virtual Sound* CreateSound3D(ResourceData* resource);
    virtual void ClearSounds() {}
    // One pass of the sound thread.
    virtual void UpdateSounds() = 0;
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
    virtual void SetSoundVolume(float volume) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual float GetSoundVolume() = 0;
    virtual float GetMusicVolume() = 0;
    // Stop on every listed sound; base: nothing.
    virtual void stopAllSounds() {}
    // Stops and deletes a listed sound and forgets it; false (nothing done) for a sound not listed,
    // which then still belongs to its holder.
    virtual bool removeSound(Sound* sound);

    uint32_t type() const { return type_; }
    // The listed sounds, in creation order; a copy, since the sound thread walks the list.
    virtual std::vector<Sound*> listedSounds() { return sounds_; }

protected:
    uint32_t type_ = 0;
    // Read by callers on any thread while the constructor or Shutdown may change it.
    std::atomic<bool> initialised_{false};
    // Registers sounds for the sound thread; it does not own them.
    std::vector<Sound*> sounds_;
};

} // namespace kel
