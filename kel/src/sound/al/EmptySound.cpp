// The shared silent sound.
#include "sound/al/EmptySound.h"

namespace kel {

EmptySound* EmptySound::shared()
{
    static EmptySound* sound = new EmptySound;
    return sound;
}

} // namespace kel
