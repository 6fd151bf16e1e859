// WavSound: decoded once by freealut from the resource's bytes (with their length) into one buffer.
#include "sound/al/WavSound.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "resource/ResourceData.h"

namespace kel {

namespace {

uint32_t Le32(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint32_t Be32(const unsigned char* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// freealut trusts a file's lengths: it allocates what they claim before it reads, and reads its next field
// without looking whether the file still holds one. What it follows must therefore lie inside the file: the
// type's magic, the RIFF header and its chunks up to the samples, an AU file's header. Empty when they do, else
// why not. Samples claimed beyond the end are cut to what the file holds, in the image handed over (its length
// field rewritten), so a cut file still plays what it has.
std::string CheckLengths(std::string& image)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(image.data());
    const size_t size = image.size();
    char why[96] = "";
    auto rewrite = [&](size_t at, uint32_t value, bool bigEndian) {
        for (int i = 0; i < 4; ++i)
            image[at + static_cast<size_t>(i)] = static_cast<char>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
    };
    if (size < 4) {
        std::snprintf(why, sizeof why, "it holds %zu bytes, too few for a sound", size);
    } else if (std::memcmp(p, "RIFF", 4) == 0) {
        if (size < 12) {
            std::snprintf(why, sizeof why, "its RIFF header is cut short at %zu bytes", size);
        } else if (std::memcmp(p + 8, "WAVE", 4) == 0) {
            size_t at = 12;
            for (; at + 8 <= size; at += 8 + Le32(p + at + 4)) {
                const uint32_t length = Le32(p + at + 4);
                const size_t left = size - at - 8;
                if (std::memcmp(p + at, "data", 4) == 0) {
                    if (length > left)
                        rewrite(at + 4, static_cast<uint32_t>(left), false);
                    break;
                }
                if (length > left) {
                    std::snprintf(why, sizeof why, "its chunk '%.4s' claims %u bytes, %zu are left",
                                  reinterpret_cast<const char*>(p + at), length, left);
                    break;
                }
            }
            if (!why[0] && at + 8 > size)
                std::snprintf(why, sizeof why, "it has no sample chunk");
        }
    } else if (std::memcmp(p, ".snd", 4) == 0) {
        if (size < 24) {
            std::snprintf(why, sizeof why, "its AU header is cut short at %zu bytes", size);
        } else {
            const uint32_t offset = Be32(p + 4), length = Be32(p + 8);
            if (offset < 24 || offset > size)
                std::snprintf(why, sizeof why, "its header puts the samples at %u, the file has %zu bytes", offset,
                              size);
            else if (length != 0xFFFFFFFFu && length > size - offset)
                rewrite(8, static_cast<uint32_t>(size - offset), true);
        }
    }
    return why;
}

} // namespace

WavSound::WavSound(SoundManager* manager, ResourceData* resource)
{
    manager_ = manager;
    category_ = SOUND_CATEGORY_EFFECTS;
    fadeFactor_.store(1.0f);
    volume_.store(1.0f);

    alGenBuffers(1, &buffer_);
    const char* bytes = resource ? resource->data() : nullptr;
    bool decoded = false;
    std::string image = bytes ? std::string(bytes, static_cast<size_t>(resource->GetSize())) : std::string();
    const std::string fault = bytes ? CheckLengths(image) : std::string();
    bool logged = !fault.empty();
    if (logged)
        Log::instance().warning("WavSound::WavSound() Can't decode '%s': %s\n", resource->GetName(), fault.c_str());
    if (bytes && fault.empty()) {
        ALenum format = 0;
        ALsizei size = 0;
        ALfloat frequency = 0.0f;
        // With the length, so a truncated file cannot make the decoder read past the block.
        void* pcm = alutLoadMemoryFromFileImage(image.data(), static_cast<ALsizei>(image.size()), &format, &size,
                                                &frequency);
        // The header's rate is any 32-bit number; OpenAL takes a positive int.
        const bool rated = frequency >= 1.0f && frequency < 2147483648.0f;
        if (pcm && rated) {
            format_ = format;
            frequency_ = static_cast<int32_t>(frequency);
            alBufferData(buffer_, format, pcm, size, frequency_);
            decoded = true;
        } else if (pcm) {
            logged = true;
            Log::instance().warning("WavSound::WavSound() Can't decode '%s': its sample rate %.0f is not one a sound "
                                    "can have\n",
                                    resource->GetName(), static_cast<double>(frequency));
        }
        std::free(pcm);
    }
    if (!decoded && !logged)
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
