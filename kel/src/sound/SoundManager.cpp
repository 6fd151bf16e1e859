// Base behaviour of the sound system: no sounds unless an implementation makes them.
#include "sound/SoundManager.h"

namespace kel {

SoundManager::~SoundManager() = default;

Sound* SoundManager::CreateSound2D(ResourceData*) { return nullptr; }

Sound* SoundManager::CreateSound3D(ResourceData*) { return nullptr; }

bool SoundManager::removeSound(Sound*) { return false; }

} // namespace kel
