// Helpers of the sound tests: OpenAL Soft's loopback device rendered on demand, WAV bytes, Ogg decoding.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "resource/ResourceData.h"

namespace sound_test {

constexpr int kRate = 44100;

inline std::string GameDir()
{
    if (const char* dir = std::getenv("VDR_GAME_DIR"))
        return dir;
    return std::filesystem::absolute("../game").lexically_normal().string();
}

inline std::string StorePath(const std::string& name) { return GameDir() + "/" + name; }

// A loopback device with a current context: stereo float output at 44.1 kHz, mixed only when asked.
class Loopback {
public:
    Loopback()
    {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !render_)
            return;
        device = open(nullptr);
        if (!device)
            return;
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, kRate, 0};
        context = alcCreateContext(device, attributes);
    }
    ~Loopback()
    {
        alcMakeContextCurrent(nullptr);
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
    }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    bool ready() const { return context != nullptr; }

    // Interleaved left/right samples of the next frames.
    std::vector<float> render(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        render_(device, out.data(), frames);
        return out;
    }

    // Mixes what ms more of the clock hold, so sounds play in step with a manual clock, not in real time.
    void advance(uint32_t ms)
    {
        clockMs_ += ms;
        const uint64_t due = clockMs_ * kRate / 1000;
        if (due > mixed_) {
            // Mixed into a buffer kept between calls: a level's frames are counted for their allocations.
            const size_t frames = static_cast<size_t>(due - mixed_);
            if (mix_.size() < frames * 2)
                mix_.resize(frames * 2);
            render_(device, mix_.data(), static_cast<ALCsizei>(frames));
        }
        mixed_ = due;
    }

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

private:
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    uint64_t clockMs_ = 0, mixed_ = 0;
    std::vector<float> mix_;
};

// A 16-bit PCM WAV file of the given samples (interleaved when stereo).
inline std::string WavBytes(const std::vector<int16_t>& samples, int rate, int channels)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF" + le32(36 + dataSize) + "WAVE" + "fmt " + le32(16) + le16(1) +
                      le16(static_cast<uint16_t>(channels)) + le32(static_cast<uint32_t>(rate)) +
                      le32(static_cast<uint32_t>(rate * channels * 2)) + le16(static_cast<uint16_t>(channels * 2)) +
                      le16(16) + "data" + le32(dataSize);
    out.append(reinterpret_cast<const char*>(samples.data()), dataSize);
    return out;
}

// A mono tone of the given length, amplitude in [0, 1].
inline std::vector<int16_t> Tone(double seconds, double frequency, double amplitude)
{
    std::vector<int16_t> out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / kRate)));
    return out;
}

// A memory stream over a copy of the bytes, as the content manager hands them out.
inline kel::ResourceData* MemoryResource(const std::string& name, const std::string& bytes, int type)
{
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    return new kel::ResourceData(name.c_str(), block, static_cast<int>(bytes.size()), type);
}

inline std::string ReadBytes(const std::string& path)
{
    std::string out;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            out.append(buffer, n);
        std::fclose(file);
    }
    return out;
}

// The whole decoded PCM of an Ogg file, as normalised floats per channel (interleaved).
struct Decoded {
    int channels = 0;
    std::vector<float> samples;
    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

inline Decoded DecodeOgg(const std::string& path)
{
    Decoded out;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return out;
    out.channels = ov_info(&file, -1)->channels;
    char buffer[4096];
    int section = 0;
    long got;
    while ((got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        const int16_t* words = reinterpret_cast<const int16_t*>(buffer);
        for (long i = 0; i < got / 2; ++i)
            out.samples.push_back(words[i] / 32768.0f);
    }
    ov_clear(&file);
    return out;
}

// One output channel of interleaved stereo.
inline std::vector<float> Channel(const std::vector<float>& stereo, int channel)
{
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = stereo[2 * i + static_cast<size_t>(channel)];
    return out;
}

inline double Rms(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min(to, samples.size());
    if (to <= from)
        return 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

inline double Peak(const std::vector<float>& samples)
{
    double peak = 0.0;
    for (float s : samples)
        peak = std::max(peak, double(std::fabs(s)));
    return peak;
}

// Frames from the first to the last one louder than the threshold (0 when all are quieter).
inline size_t AudibleSpan(const std::vector<float>& mono, float threshold, size_t* first = nullptr)
{
    size_t begin = mono.size(), end = 0;
    for (size_t i = 0; i < mono.size(); ++i)
        if (std::fabs(mono[i]) > threshold) {
            begin = std::min(begin, i);
            end = i + 1;
        }
    if (first)
        *first = begin;
    return end > begin ? end - begin : 0;
}

} // namespace sound_test

namespace sound_test {

// How closely heard stereo output, from frame `offset` on, follows a reference stream scaled by one
// fixed mix (each output channel a least-squares blend of the reference channels): the largest
// difference over the reference's length, and the mix found.
struct Match {
    double worst = 1e9;
    double gain[2][2] = {{0, 0}, {0, 0}};
};

inline Match MatchStream(const std::vector<float>& heard, size_t offset, const Decoded& reference, size_t frames = 0)
{
    Match match;
    const size_t count = frames ? std::min(frames, reference.frames()) : reference.frames();
    if ((offset + count) * 2 > heard.size() || reference.channels < 1 || reference.channels > 2)
        return match;
    const int n = reference.channels;
    match.worst = 0.0;
    for (int out = 0; out < 2; ++out) {
        double aa = 0, ab = 0, bb = 0, oa = 0, ob = 0;
        for (size_t i = 0; i < count; ++i) {
            const double a = reference.samples[i * n];
            const double b = n == 2 ? reference.samples[i * n + 1] : 0.0;
            const double o = heard[(offset + i) * 2 + out];
            aa += a * a, ab += a * b, bb += b * b, oa += o * a, ob += o * b;
        }
        double ga, gb = 0.0;
        if (n == 2) {
            const double det = aa * bb - ab * ab;
            ga = det != 0 ? (oa * bb - ob * ab) / det : 0;
            gb = det != 0 ? (ob * aa - oa * ab) / det : 0;
        } else {
            ga = aa != 0 ? oa / aa : 0;
        }
        match.gain[out][0] = ga;
        match.gain[out][1] = gb;
        for (size_t i = 0; i < count; ++i) {
            const double a = reference.samples[i * n];
            const double b = n == 2 ? reference.samples[i * n + 1] : 0.0;
            match.worst = std::max(match.worst, std::fabs(heard[(offset + i) * 2 + out] - (ga * a + gb * b)));
        }
    }
    return match;
}

// A mono tone as a decoded reference, for matching WAV effects.
inline Decoded MonoReference(const std::vector<int16_t>& samples)
{
    Decoded out;
    out.channels = 1;
    for (int16_t s : samples)
        out.samples.push_back(s / 32768.0f);
    return out;
}

} // namespace sound_test
