// Position, velocity and state of a sound's OpenAL source.
#include "sound/al/SourceSound.h"

#include <AL/al.h>

namespace kel {

// Keeps position and velocity both in the object and on the OpenAL source: the setters write both,
// the getters answer from the stored copy, and the playing state is asked of the source on each
// call.
void SourceSound::SetPosition(float x, float y, float z)
{
    position_[0] = x;
    position_[1] = y;
    position_[2] = z;
    alSourcefv(source_, AL_POSITION, position_);
}

void SourceSound::SetVelocity(float x, float y, float z)
{
    velocity_[0] = x;
    velocity_[1] = y;
    velocity_[2] = z;
    alSourcefv(source_, AL_VELOCITY, velocity_);
}

void SourceSound::GetPosition(float& x, float& y, float& z)
{
    x = position_[0];
    y = position_[1];
    z = position_[2];
}

void SourceSound::GetVelocity(float& x, float& y, float& z)
{
    x = velocity_[0];
    y = velocity_[1];
    z = velocity_[2];
}

int32_t SourceSound::state()
{
    // Should the query fail, this value stands and the sound counts as not playing.
    ALint value = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &value);
    return value;
}

bool SourceSound::IsPlaying() { return state() == AL_PLAYING; }

} // namespace kel
