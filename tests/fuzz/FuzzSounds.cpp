// libFuzzer target: WAV and Ogg files made into sounds by the OpenAL manager and played on a loopback device.
#include "FuzzSupport.h"

#include "sound/Sound.h"
#include "sound/al/OpenALSoundManager.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <vector>

namespace {

constexpr int kRate = 44100;

ALCdevice* g_device = nullptr;
LPALCRENDERSAMPLESSOFT g_render = nullptr;
// Left to the end of the run, as the game's manager is.
kel::OpenALSoundManager* g_manager = nullptr;

void Mix(int frames)
{
    static std::vector<float> out;
    out.resize(static_cast<size_t>(frames) * 2);
    g_render(g_device, out.data(), frames);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    g_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    g_device = open && g_render ? open(nullptr) : nullptr;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kRate, 0};
    ALCcontext* context = g_device ? alcCreateContext(g_device, attributes) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no OpenAL loopback device\n");
        std::abort();
    }
    // No sound thread: the target runs the manager's pass itself, between mixes.
    g_manager = new kel::OpenALSoundManager(g_device, context, false);
    return 0;
}

// The first byte chooses the file's name: even a .wav, odd an .ogg (the manager also looks at the first bytes).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool ogg = data[0] & 1;
    kel::Sound* sound = nullptr;
    {
        auto stream = fuzz::FileStream(ogg ? "fuzz.ogg" : "fuzz.wav", data + 1, size - 1);
        sound = g_manager->CreateSound2D(stream.get());
    }
    if (!sound)
        return 0;
    sound->SetVolume(0.5f);
    sound->Play();
    for (int round = 0; round < 8; ++round) {
        if (round == 4) {
            sound->Stop();
            sound->PlayLooped();
        }
        Mix(kRate / 3);
        g_manager->UpdateSounds();
        sound->GetDuration();
    }
    sound->Pause();
    sound->Resume();
    // The manager unlists and deletes it, as when the content manager lets it go.
    fuzz::Require(g_manager->removeSound(sound));
    return 0;
}
