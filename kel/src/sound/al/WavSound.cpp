// WavSound: decoded once by freealut from the resource's bytes (with their length) into one buffer.
#include "sound/al/WavSound.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <algorithm>
#include <cstdlib>

#include "core/Log.h"
#include "resource/ResourceData.h"

namespace kel {

WavSound::WavSound(SoundManager* manager, ResourceData* resource)
{
    manager_ = manager;
    category_ = SOUND_CATEGORY_EFFECTS;
    fadeFactor_.store(1.0f);
    volume_.store(1.0f);

    alGenBuffers(1, &buffer_);
    const char* bytes = resource ? resource->data() : nullptr;
    bool decoded = false;
    if (bytes) {
        ALenum format = 0;
        ALsizei size = 0;
        ALfloat frequency = 0.0f;
        // With the length, so a truncated file cannot make the decoder read past the block.
        void* pcm = alutLoadMemoryFromFileImage(bytes, resource->GetSize(), &format, &size, &frequency);
        if (pcm) {
            format_ = format;
            frequency_ = static_cast<int32_t>(frequency);
            alBufferData(buffer_, format, pcm, size, frequency_);
            std::free(pcm);
            decoded = true;
        }
    }
    if (!decoded)
        Log::instance().warning("WavSound::WavSound() Can't decode '%s': %s\n", resource ? resource->GetName() : "",
                                alutGetErrorString(alutGetError()));

    alGenSources(1, &source_);
    if (decoded)
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
    alSourcef(source_, AL_PITCH, 1.0f);
    alSourcef(source_, AL_GAIN, volume_.load());
    alSourcefv(source_, AL_POSITION, position_);
    alSourcefv(source_, AL_VELOCITY, velocity_);
    alSourcei(source_, AL_LOOPING, AL_FALSE);
}

WavSound::~WavSound()
{
    Stop();
    alDeleteSources(1, &source_);
    alDeleteBuffers(1, &buffer_);
}

void WavSound::Update()
{
    if (!fading_.load() || state() != AL_PLAYING)
        return;
    const int32_t duration = GetDuration();
    if (duration <= 0)
        return;
    ALfloat offset = 0.0f;
    alGetSourcef(source_, AL_SEC_OFFSET, &offset);
    const float percent = offset * 1000.0f * 100.0f / static_cast<float>(duration);
    float factor = (kFadeEndPercent - percent) / (kFadeEndPercent - kFadeStartPercent);
    fadeFactor_.store(std::min(1.0f, std::max(0.0f, factor)));
}

void WavSound::Play()
{
    fadeFactor_.store(1.0f);
    fading_.store(false);
    alSourcePlay(source_);
}

void WavSound::PlayLooped()
{
    looping_.store(true);
    fadeFactor_.store(1.0f);
    fading_.store(false);
    alSourcei(source_, AL_LOOPING, AL_TRUE);
    Play();
}

void WavSound::PlayFadeOut()
{
    Play();
    fadeFactor_.store(1.0f);
    fading_.store(true);
}

int32_t WavSound::GetDuration()
{
    ALint size = 0, bits = 0, channels = 0, frequency = 0;
    alGetBufferi(buffer_, AL_SIZE, &size);
    alGetBufferi(buffer_, AL_BITS, &bits);
    alGetBufferi(buffer_, AL_CHANNELS, &channels);
    alGetBufferi(buffer_, AL_FREQUENCY, &frequency);
    if (bits <= 0 || channels <= 0 || frequency <= 0)
        return 0;
    // In floating point: integer division in this order would drop everything below a second.
    double seconds = static_cast<double>(size) * 8.0 / (static_cast<double>(channels) * bits) / frequency;
    return static_cast<int32_t>(seconds * 1000.0);
}

void WavSound::Pause()
{
    if (state() == AL_PLAYING)
        alSourcePause(source_);
}

void WavSound::Resume()
{
    if (state() == AL_PAUSED)
        Play();
}

void WavSound::Stop()
{
    // A paused source stays paused.
    if (state() == AL_PLAYING)
        alSourceStop(source_);
}

void WavSound::SetVolume(float volume)
{
    volume_.store(volume);
    alSourcef(source_, AL_GAIN, categoryGain() * volume * fadeFactor_.load());
}

} // namespace kel
