// SoundBank: loading by path through the content cache, refusing duplicate names and failed loads.
#include "sound/SoundBank.h"

#include "core/Log.h"
#include "resource/ContentManager.h"
#include "sound/Sound.h"
#include "sound/al/EmptySound.h"

namespace kel {

// Maps names to sounds that the content cache owns, so emptying the map deletes none of them. Both
// loaders go through load, which adds a name once and stores only sounds that loaded; lookups of
// other names get the shared silent sound.
SoundBank::~SoundBank() { sounds.clear(); }

bool SoundBank::load(const char* path, const char* name, bool bankTable)
{
    if (!path)
        return false;
    if (!name)
        name = path;
    // Tested before loading, so a duplicate name keeps its first sound and never reaches the
    // content cache.
    if (sounds.count(name)) {
        Log::instance().warning("SoundBank::LoadSound() Sound with name '%s' already exist.\n", name);
        return false;
    }
    ContentManager& content = ContentManager::instance();
    Sound* sound = bankTable ? content.LoadBankSound(path) : content.LoadSound(path);
    if (!sound) {
        Log::instance().warning("SoundBank::LoadSound() Loading sound from '%s' failed\n", path);
        return false;
    }
    sounds[name] = sound;
    return true;
}

bool SoundBank::LoadSound(const char* path, const char* name) { return load(path, name, false); }

bool SoundBank::LoadBankSound(const char* path, const char* name) { return load(path, name, true); }

// A sound shared through the cache falls silent for its other holders too.
void SoundBank::stopAll()
{
    for (auto& entry : sounds)
        entry.second->Stop();
}

Sound* SoundBank::operator[](const std::string& name) const
{
    auto it = sounds.find(name);
    return it == sounds.end() || !it->second ? EmptySound::shared() : it->second;
}

} // namespace kel
