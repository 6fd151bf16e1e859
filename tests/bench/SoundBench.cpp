// Cost of one sound-thread pass with 64 playing effects and 2 music streams, against its 5 ms period;
// how long main-thread calls into the manager wait while two music streams refill.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/DeviceManager.h"
#include "core/Worker.h"
#include "resource/ResourceData.h"
#include "sound/Sound.h"
#include "sound/al/OggSound.h"
#include "sound/al/OpenALSoundManager.h"

namespace {

// Runs the OpenAL sound manager on loopback devices, which mix audio only when asked, and times
// either a whole UpdateSounds pass or a main-thread call that competes with such passes. Each run
// opens its own device and context and fills a manager with looping tones and two looping music
// streams. In BM_SoundThreadPass the passes and the mixing alternate on one thread; in
// MainThreadWait a second thread does both while the benchmark's thread calls the manager.
// Teardown order matters: that thread is joined first, then the sounds, the manager, the context
// and the device go.
constexpr int kRate = 44100;
// Audio mixed between two passes: the thread's 5 ms period.
constexpr int kFramesPerPass = kRate / 200;

// Without the environment variable, the music is looked for in a folder named game under the
// current one.
std::string MusicPath()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    std::string dir = game ? game : std::filesystem::absolute("game").string();
    return dir + "/store/music/music_home.ogg";
}

// A 0.5 s mono tone as WAV bytes.
std::string ToneWav(double frequency)
{
    const uint32_t frames = kRate / 2;
    std::string out = "RIFF";
    // WAV numbers are little-endian, so the low byte goes first whatever the host's byte order.
    auto le32 = [&out](uint32_t v) { out += std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [&out](uint16_t v) { out += std::string{char(v), char(v >> 8)}; };
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data header make 36. With 22,050 frames of 2 bytes the field holds 44,136.
    le32(36 + frames * 2);
    out += "WAVEfmt ";
    // The format chunk: 16 bytes long, PCM, one channel, the sample rate, bytes per second, 2
    // bytes per frame, 16 bits per sample.
    le32(16), le16(1), le16(1), le32(kRate), le32(kRate * 2), le16(2), le16(16);
    out += "data";
    le32(frames * 2);
    // An amplitude of 8000 stays well inside 16 bits. The cast goes through int16_t first because
    // converting a negative double straight to an unsigned type is undefined.
    for (uint32_t i = 0; i < frames; ++i)
        le16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * frequency * i / kRate))));
    return out;
}

// The caller owns the returned object; both callers hold it in a unique_ptr.
kel::ResourceData* Memory(const std::string& name, const std::string& bytes)
{
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    return new kel::ResourceData(name.c_str(), block, static_cast<int>(bytes.size()), 0);
}

void BM_SoundThreadPass(benchmark::State& state)
{
    // The lookup gives null where the loopback extension is absent. Device and context then stay
    // null too, and the benchmark is skipped.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = open ? open(nullptr) : nullptr;
    // A loopback context needs its channels, sample type and rate stated, since there is no
    // hardware to take them from. The request for 80 mono sources leaves room above the 64
    // effects. A zero ends the list.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kRate, ALC_MONO_SOURCES, 80, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context) {
        state.SkipWithError("no loopback device");
        return;
    }
    kel::DeviceManager& shell = kel::DeviceManager::instance();
    shell.active = true;
    shell.desktopLocked = false;
    shell.fullscreen = false;
    {
        // The passes are run here, one per 5 ms of mixed audio, as the thread would.
        kel::OpenALSoundManager manager(device, context, false);
        std::vector<kel::Sound*> sounds;
        for (int i = 0; i < 64; ++i) {
            std::unique_ptr<kel::ResourceData> wav(Memory("effect.wav", ToneWav(200.0 + 10.0 * i)));
            sounds.push_back(manager.CreateSound2D(wav.get()));
            sounds.back()->PlayLooped();
        }
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<kel::ResourceData> ogg(kel::ResourceData::OpenFile(MusicPath().c_str()));
            sounds.push_back(manager.CreateSound2D(ogg.get()));
            sounds.back()->PlayLooped();
        }
        // Two floats per stereo frame: 44100 / 200 gives 220 frames, so 440 floats.
        std::vector<float> mix(static_cast<size_t>(kFramesPerPass) * 2);
        double passSeconds = 0.0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            manager.UpdateSounds();
            const auto end = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(end - start).count();
            passSeconds += seconds;
            state.SetIterationTime(seconds);
            // Outside the timed span, but needed: only rendering moves playback on, and without it
            // the streams would use up no data between passes.
            render(device, mix.data(), kFramesPerPass);
        }
        // The mean pass time as a fraction of the period: a mean of 50 microseconds gives 0.01.
        state.counters["share_of_5ms"] = passSeconds / (static_cast<double>(state.iterations()) * 0.005);
        for (kel::Sound* sound : sounds)
            manager.removeSound(sound);
    }
    // A context must not be current when it is destroyed, and it must be destroyed before its
    // device is closed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

} // namespace

// Main-thread calls while a second thread mixes the audio and runs the passes, fast enough that the
// two looping streams refill all the time. The timed call, listedSounds, takes the manager's lock and
// does little else, so it measures the wait; PauseMusic with ResumeMusic (pause_*) also waits for
// OpenAL's mixer. The baseline holds the lock around each whole pass, decoding included, as the pass
// did before it decoded outside it.
void MainThreadWait(benchmark::State& state, bool wholePassLocked)
{
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = open ? open(nullptr) : nullptr;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kRate, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context) {
        state.SkipWithError("no loopback device");
        return;
    }
    kel::DeviceManager& shell = kel::DeviceManager::instance();
    shell.active = true;
    shell.desktopLocked = false;
    shell.fullscreen = false;
    // Declared outside the block because the percentiles are worked out after the manager is gone.
    std::vector<double> waits, pauses;
    {
        kel::OpenALSoundManager manager(device, context, false);
        std::vector<kel::Sound*> sounds;
        for (int i = 0; i < 8; ++i) {
            std::unique_ptr<kel::ResourceData> wav(Memory("effect.wav", ToneWav(300.0 + 25.0 * i)));
            sounds.push_back(manager.CreateSound2D(wav.get()));
            sounds.back()->PlayLooped();
        }
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<kel::ResourceData> ogg(kel::ResourceData::OpenFile(MusicPath().c_str()));
            sounds.push_back(manager.CreateSound2D(ogg.get()));
            sounds.back()->PlayLooped();
        }
        std::atomic<bool> stop{false};
        std::thread passes([&] {
            // A quarter of a stereo chunk per pass: each stream refills every fourth pass.
            // Mixed in device-period slices, as a playback device would.
            const int frames = kel::OggSound::kChunkSize / 4 / 4;
            const int slice = 1024;
            std::vector<float> mix(static_cast<size_t>(slice) * 2);
            while (!stop.load()) {
                // Advances in whole slices, so the last one may run past frames by up to 1,023.
                for (int done = 0; done < frames; done += slice)
                    render(device, mix.data(), slice);
                if (wholePassLocked) {
                    // Covers the whole of UpdateSounds, while the mixing above stays outside this
                    // guard in both modes.
                    kel::ScopedLock guard(manager.lock());
                    manager.UpdateSounds();
                } else {
                    manager.UpdateSounds();
                }
            }
        });
        // Reserving for all iterations keeps push_back from reallocating during the loop.
        waits.reserve(static_cast<size_t>(state.max_iterations));
        pauses.reserve(static_cast<size_t>(state.max_iterations));
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(manager.listedSounds());
            const auto listed = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(listed - start).count();
            waits.push_back(seconds);
            state.SetIterationTime(seconds);
            // The sleeps spread the calls over different moments of the other thread's work. They
            // add nothing to the result, since only the time given to SetIterationTime counts.
            std::this_thread::sleep_for(std::chrono::microseconds(25));
            const auto pause = std::chrono::steady_clock::now();
            manager.PauseMusic();
            manager.ResumeMusic();
            pauses.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - pause).count());
            std::this_thread::sleep_for(std::chrono::microseconds(25));
        }
        // The thread uses the manager, the device and this flag by reference, so it has to end
        // before the sounds are removed and the block is left.
        stop.store(true);
        passes.join();
        for (kel::Sound* sound : sounds)
            manager.removeSound(sound);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    // Sorts the times in place and picks one by rank, rounding the index down, in microseconds:
    // with 10,000 times, a share of 0.99 gives index 9,899. The list must not be empty.
    auto at = [](std::vector<double>& times, double share) {
        std::sort(times.begin(), times.end());
        return times[static_cast<size_t>(share * static_cast<double>(times.size() - 1))] * 1e6;
    };
    state.counters["p50_us"] = at(waits, 0.50);
    state.counters["p99_us"] = at(waits, 0.99);
    // The last element is the largest only because the calls to at() above have sorted waits.
    state.counters["max_us"] = waits.back() * 1e6;
    state.counters["pause_p50_us"] = at(pauses, 0.50);
    state.counters["pause_p99_us"] = at(pauses, 0.99);
}

void BM_MainThreadWaitWholePassLocked(benchmark::State& state) { MainThreadWait(state, true); }
void BM_MainThreadWaitDecodeOutsideLock(benchmark::State& state) { MainThreadWait(state, false); }

BENCHMARK(BM_SoundThreadPass)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(4000);
// The iteration count is fixed, so both variants are compared over equally many calls and the
// percentiles rest on equally many samples.
BENCHMARK(BM_MainThreadWaitWholePassLocked)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10000);
BENCHMARK(BM_MainThreadWaitDecodeOutsideLock)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10000);
