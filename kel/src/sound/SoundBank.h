// SoundBank: named sounds of one owner, loaded through the content cache, which keeps owning them.
#pragma once

#include <map>
#include <string>

namespace kel {

class Sound;

class SoundBank {
public:
    SoundBank() = default;
    // Only empties the map: the sounds are neither stopped nor deleted.
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // A null name means the path is also the name. True when a sound was added.
    bool LoadSound(const char* path, const char* name = nullptr);
    // The same, cached under the resolved file name, so every bank loading one file shares its sound.
    bool LoadBankSound(const char* path, const char* name = nullptr);
    void stopAll();

    // The sound of a name; a shared silent sound when the bank holds none, so callers never crash.
    Sound* operator[](const std::string& name) const;
    bool has(const std::string& name) const { return sounds.count(name) != 0; }
    // Forgets a name; the sound stays the content cache's.
    void remove(const std::string& name) { sounds.erase(name); }

    std::map<std::string, Sound*> sounds;

private:
    bool load(const char* path, const char* name, bool bankTable);
};

} // namespace kel
