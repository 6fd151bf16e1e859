// What the loopback device hears from WAV effects and streamed Ogg music, through the manager's passes.
#include "LogCapture.h"
#include "SoundPlayback.h"

#include "sound/al/EmptySound.h"
#include "sound/al/OggSound.h"
#include "sound/al/WavSound.h"

using namespace sound_test;
using kel::OggSound;
using kel::Sound;
using kel::WavSound;

namespace {

const std::string kMusic = "store/music/music_home.ogg";

} // namespace

TEST_F(SoundPlayback, WavEffectIsHeardWholeAtItsVolume)
{
    const std::vector<int16_t> tone = Tone(0.2, 441.0, 0.5);
    Sound* sound = Create("blip.wav", WavBytes(tone, kRate, 1), kel::RESOURCE_WAV);
    WavSound* wav = dynamic_cast<WavSound*>(sound);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->GetDuration(), 200);

    wav->Play();
    std::vector<float> full = Run(kRate / 2);
    const Match loud = MatchStream(full, 0, MonoReference(tone));
    EXPECT_LT(loud.worst, 1e-4);
    EXPECT_GT(loud.gain[0][0], 0.5);
    EXPECT_NEAR(loud.gain[0][0], loud.gain[1][0], 1e-6);
    EXPECT_EQ(AudibleSpan(Channel(full, 0), 1e-3f), tone.size() - 1);

    // Effects volume 0.8 and the sound's own 0.5: the source's gain and what is heard both scale by 0.4.
    manager->SetSoundVolume(0.8f);
    wav->SetVolume(0.5f);
    manager->UpdateSounds();
    EXPECT_FLOAT_EQ(Gain(wav->source()), 0.4f);
    wav->Play();
    std::vector<float> quiet = Run(kRate / 2);
    const Match scaled = MatchStream(quiet, 0, MonoReference(tone));
    EXPECT_LT(scaled.worst, 1e-4);
    EXPECT_NEAR(scaled.gain[0][0] / loud.gain[0][0], 0.4, 1e-4);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundPlayback, OggStreamIsDeliveredWholeAndInOrderAndReplaysFromTheStart)
{
    const Decoded reference = DecodeOgg(StorePath(kMusic));
    ASSERT_GT(reference.frames(), 3u * OggSound::kChunkSize / 4) << "needs more than two chunks";
    OggSound* ogg = dynamic_cast<OggSound*>(CreateFromFile(StorePath(kMusic)));
    ASSERT_NE(ogg, nullptr);
    ASSERT_TRUE(ogg->opened());
    manager->SetMusicVolume(1.0f);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first play" : "played again after its end");
        ogg->Play();
        std::vector<float> heard = Run(reference.frames() + kRate / 2);
        EXPECT_FALSE(ogg->IsPlaying());
        const Match match = MatchStream(heard, 0, reference);
        EXPECT_LT(match.worst, 1e-4) << "mix " << match.gain[0][0] << " " << match.gain[0][1];
        // Nothing after the end: played once, not restarted.
        EXPECT_LT(Rms(Channel(heard, 0), reference.frames(), heard.size() / 2), 1e-6);
        EXPECT_LT(Rms(Channel(heard, 1), reference.frames(), heard.size() / 2), 1e-6);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
}

TEST_F(SoundPlayback, LoopingOggWrapsWithoutAPauseStopsRewoundAndReplaysFromTheStart)
{
    const Decoded reference = DecodeOgg(StorePath(kMusic));
    const size_t frames = reference.frames();
    ASSERT_NE(frames * 2 * 2 % OggSound::kChunkSize, 0u) << "the last chunk should be short";
    OggSound* ogg = dynamic_cast<OggSound*>(CreateFromFile(StorePath(kMusic)));
    ASSERT_NE(ogg, nullptr);
    manager->SetMusicVolume(1.0f);

    ogg->PlayLooped();
    std::vector<float> heard = Run(frames + frames / 2);
    EXPECT_TRUE(ogg->IsPlaying());
    const Match first = MatchStream(heard, 0, reference);
    EXPECT_LT(first.worst, 1e-4);
    // The start follows the end at once.
    const Match wrapped = MatchStream(heard, frames, reference, frames / 2 - 512);
    EXPECT_LT(wrapped.worst, 1e-4);

    // Play on a looping stream keeps it looping; Stop on it paused leaves it stopped, rewound, empty.
    ogg->Play();
    ogg->Pause();
    Run(1024);
    ogg->Stop();
    ALint state = 0, queued = -1;
    alGetSourcei(ogg->source(), AL_SOURCE_STATE, &state);
    alGetSourcei(ogg->source(), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_EQ(queued, 0);
    EXPECT_LT(Peak(Run(2048)), 1e-6);

    ogg->Play();
    std::vector<float> again = Run(2 * kRate);
    EXPECT_LT(MatchStream(again, 0, reference, 2 * kRate - 512).worst, 1e-4);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// A pass refills in three steps and main-thread calls may come between them: Play, Pause and Resume
// on the playing stream let the refill finish seamlessly; Stop cancels it, and Play starts over.
TEST_F(SoundPlayback, CallsBetweenTheStepsOfARefillLoseNothing)
{
    const Decoded reference = DecodeOgg(StorePath(kMusic));
    const size_t chunkFrames = OggSound::kChunkSize / 4; // 16-bit stereo
    ASSERT_EQ(reference.channels, 2);
    ASSERT_GT(reference.frames(), 3 * chunkFrames);
    OggSound* ogg = dynamic_cast<OggSound*>(CreateFromFile(StorePath(kMusic)));
    ASSERT_NE(ogg, nullptr);
    manager->SetMusicVolume(1.0f);
    auto refillAround = [&](const std::function<void()>& between) {
        ASSERT_TRUE(ogg->beginRefill());
        between();
        ogg->enterDecoder();
        ogg->decodeRefill();
        ogg->finishRefill();
    };

    ogg->Play();
    std::vector<float> heard = loop.render(static_cast<int>(chunkFrames + 512)); // the first buffer played out
    refillAround([&] {
        ogg->Play();
        ogg->Pause();
        ogg->Resume();
    });
    std::vector<float> rest = Run(reference.frames() - chunkFrames);
    heard.insert(heard.end(), rest.begin(), rest.end());
    EXPECT_LT(MatchStream(heard, 0, reference).worst, 1e-4);

    ogg->Stop();
    ogg->Play();
    loop.render(static_cast<int>(chunkFrames + 512));
    refillAround([&] { ogg->Stop(); });
    ALint state = 0, queued = -1;
    alGetSourcei(ogg->source(), AL_SOURCE_STATE, &state);
    alGetSourcei(ogg->source(), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_EQ(queued, 0);
    EXPECT_LT(Peak(Run(2048)), 1e-6);
    ogg->Play();
    std::vector<float> again = Run(2 * chunkFrames + kRate / 2);
    EXPECT_LT(MatchStream(again, 0, reference, 2 * chunkFrames + kRate / 2 - 512).worst, 1e-4);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundPlayback, WavLoopsAfterPlayLoopedAndAPausedOneStaysPausedOnStop)
{
    const std::vector<int16_t> tone = Tone(0.05, 882.0, 0.5);
    WavSound* wav = dynamic_cast<WavSound*>(Create("loop.wav", WavBytes(tone, kRate, 1), kel::RESOURCE_WAV));
    ASSERT_NE(wav, nullptr);
    wav->PlayLooped();
    wav->Play();
    std::vector<float> heard = Run(kRate / 5);
    EXPECT_TRUE(wav->IsPlaying());
    EXPECT_GT(Rms(Channel(heard, 0), heard.size() / 2 - 1024, heard.size() / 2), 0.1);

    wav->Pause();
    wav->Stop();
    ALint state = 0;
    alGetSourcei(wav->source(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    manager->ResumeAll();
    EXPECT_TRUE(wav->IsPlaying());
}

TEST_F(SoundPlayback, PauseAndResumeReachEverySoundAndMusicCallsOnlyOgg)
{
    const std::vector<int16_t> tone = Tone(0.05, 882.0, 0.5);
    Sound* effect = Create("effect.wav", WavBytes(tone, kRate, 1), kel::RESOURCE_WAV);
    Sound* pausedEffect = Create("paused.wav", WavBytes(tone, kRate, 1), kel::RESOURCE_WAV);
    Sound* music = CreateFromFile(StorePath(kMusic));
    ASSERT_NE(music, nullptr);
    effect->PlayLooped();
    pausedEffect->PlayLooped();
    music->PlayLooped();
    EXPECT_GT(Peak(Run(2048)), 0.1);

    manager->PauseAll();
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_LT(Peak(Run(4096)), 1e-6);
    manager->ResumeAll();
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_GT(Peak(Run(2048)), 0.1);

    pausedEffect->Pause();
    manager->PauseMusic();
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_FALSE(music->IsPlaying());
    manager->ResumeMusic();
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(pausedEffect->IsPlaying());

    // The music volume reaches every Ogg sound on the next pass, with no call on the sounds.
    manager->SetMusicVolume(0.5f);
    EXPECT_NE(Gain(static_cast<OggSound*>(music)->source()), 0.5f);
    manager->UpdateSounds();
    EXPECT_FLOAT_EQ(Gain(static_cast<OggSound*>(music)->source()), 0.5f);
    EXPECT_FLOAT_EQ(Gain(static_cast<WavSound*>(effect)->source()), 1.0f);
}

TEST_F(SoundPlayback, FocusFadesLinearlyInAWindowAndAtOnceInFullscreen)
{
    const std::vector<int16_t> tone = Tone(0.05, 882.0, 0.5);
    WavSound* wav = dynamic_cast<WavSound*>(Create("hum.wav", WavBytes(tone, kRate, 1), kel::RESOURCE_WAV));
    ASSERT_NE(wav, nullptr);
    wav->PlayLooped();
    Run(4096);
    // Over one whole period of the loop, so the measure does not depend on where it starts.
    const size_t period = tone.size();
    const double full = Rms(Channel(loop.render(static_cast<int>(period)), 0), 0, period);
    ASSERT_GT(full, 0.1);

    struct Step {
        bool active, locked, fullscreen;
        int passes;
        float focus;
    };
    const Step steps[] = {
        {false, false, false, 270, 0.5f}, // in the background: down by 1/540 a pass
        {false, false, false, 270, 0.0f},
        {false, false, false, 10, 0.0f}, // and no further
        {true, false, false, 135, 0.25f}, // back in front: up the same way
        {true, true, false, 135, 0.0f}, // a locked desktop counts as background
        {true, false, true, 1, 1.0f}, // fullscreen: at once
        {false, false, true, 1, 0.0f},
        {true, false, true, 1, 1.0f},
    };
    for (const Step& step : steps) {
        device.active = step.active;
        device.desktopLocked = step.locked;
        device.fullscreen = step.fullscreen;
        for (int i = 0; i < step.passes; ++i)
            manager->UpdateSounds();
        EXPECT_NEAR(manager->focus(), step.focus, 1e-4);
        EXPECT_NEAR(Gain(wav->source()), step.focus, 1e-4);
        // The mixer glides to a new gain within one block; what follows is at the gain.
        loop.render(1024);
        if (step.focus == 0.0f) {
            EXPECT_LT(Peak(loop.render(2048)), 1e-6);
        }
    }
    const double back = Rms(Channel(loop.render(static_cast<int>(period)), 0), 0, period);
    EXPECT_NEAR(back / full, 1.0, 1e-4);

    // With two listed sounds each pass takes two steps.
    Create("second.wav", WavBytes(tone, kRate, 1), kel::RESOURCE_WAV);
    device.fullscreen = false;
    device.active = false;
    for (int i = 0; i < 135; ++i)
        manager->UpdateSounds();
    EXPECT_NEAR(manager->focus(), 0.5f, 1e-4);
}

TEST_F(SoundPlayback, FormatComesFromTypeCodeOrFirstBytes)
{
    const std::string wav = WavBytes(Tone(0.01, 441.0, 0.5), kRate, 1);
    const std::string ogg = ReadBytes(StorePath(kMusic));
    struct Case {
        const char* name;
        std::string bytes;
        int type;
        const char* made; // "wav", "ogg" or nullptr
    };
    const Case cases[] = {
        {"a.wav", wav, kel::RESOURCE_WAV, "wav"},
        {"a.dat", wav, kel::RESOURCE_UNKNOWN, "wav"},
        {"a.ogg", ogg, kel::RESOURCE_OGG, "ogg"},
        {"a.bin", ogg, kel::RESOURCE_UNKNOWN, "ogg"},
        {"a.flac", "fLaC\0\0\0\"", kel::RESOURCE_FLAC, nullptr},
        {"a.txt", "hello", kel::RESOURCE_UNKNOWN, nullptr},
        {"a", "R", kel::RESOURCE_UNKNOWN, nullptr},
        // Its header promises more samples than the block holds: decoded within the block's length.
        {"cut.wav", wav.substr(0, 100), kel::RESOURCE_WAV, "wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = manager->listedSounds().size();
        Sound* sound = Create(c.name, c.bytes, c.type);
        const std::string made = !sound ? "" : dynamic_cast<WavSound*>(sound) ? "wav"
                                             : dynamic_cast<OggSound*>(sound) ? "ogg" : "other";
        EXPECT_EQ(made, c.made ? c.made : "");
        EXPECT_EQ(manager->listedSounds().size(), before + (c.made ? 1 : 0));
        if (sound) {
            EXPECT_FALSE(sound->positional());
        }
        if (sound && c.bytes.size() == 100) {
            EXPECT_LE(sound->GetDuration(), 1);
        }
    }
    // An Ogg stream kept in memory plays, with its channels and rate read from the stream.
    OggSound* memory = dynamic_cast<OggSound*>(Create("m.bin", ogg, kel::RESOURCE_UNKNOWN));
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(memory->opened());
    EXPECT_EQ(memory->channels(), 2);
    EXPECT_EQ(memory->rate(), kRate);
}

// freealut allocates what a file's lengths claim and reads its next field past the end of a short file: lengths
// it would follow beyond the file are refused before it sees them (the first case from the sound fuzzer, whose
// file claimed 4 GB for a chunk). A sample chunk claiming too much is cut to what the file holds and plays. A
// rate OpenAL cannot take is refused after decoding.
TEST_F(SoundPlayback, WavLengthsBeyondTheFileAreRefusedBeforeDecoding)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string wav = WavBytes(Tone(0.01, 441.0, 0.5), kRate, 1); // 441 samples
    const std::string head = wav.substr(0, 36);                          // RIFF, WAVE and the format chunk
    const std::string au = std::string(".snd") + std::string{0, 0, 1, 0} + std::string(16, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* why; // nullptr: decoded
    };
    const Case cases[] = {
        {"huge.wav", head + "junk" + le32(0xFFFFFFFFu) + wav.substr(36), "its chunk 'junk' claims 4294967295 bytes"},
        {"nodata.wav", head, "it has no sample chunk"},
        {"header.wav", wav.substr(0, 8), "its RIFF header is cut short at 8 bytes"},
        {"two.wav", "RI", "it holds 2 bytes, too few for a sound"},
        {"offset.wav", au, "its header puts the samples at 256, the file has 24 bytes"},
        {"long.wav", head + "data" + le32(0x7FFFFFFFu) + wav.substr(44), nullptr},
        // A rate no int holds (the sound fuzzer's next file): its conversion for OpenAL was undefined.
        {"rate.wav", WavBytes(Tone(0.01, 441.0, 0.5), -1, 1), "its sample rate 4294967296 is not one a sound can have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        WavSound* sound = dynamic_cast<WavSound*>(Create(c.name, c.bytes, kel::RESOURCE_WAV));
        ASSERT_NE(sound, nullptr);
        if (c.why) {
            EXPECT_EQ(log.count(std::string("WavSound::WavSound() Can't decode '") + c.name + "': " + c.why), 1)
                << log.text();
            EXPECT_EQ(sound->GetDuration(), 0);
        } else {
            EXPECT_EQ(log.count("Can't decode"), 0) << log.text();
            EXPECT_NEAR(sound->GetDuration(), 10, 1); // the 441 samples the file holds
        }
        EXPECT_TRUE(manager->removeSound(sound));
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundPlayback, AnOggThatCannotBeOpenedIsListedAndPlaysNothing)
{
    testing_support::LogCapture log;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"store/music/missing.ogg", ""}, // a file that is not there
        {"broken.ogg", "OggS and then nothing a decoder could use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<kel::ResourceData> resource(c.bytes.empty() ? new kel::ResourceData(c.name)
                                                                    : MemoryResource(c.name, c.bytes, 0));
        OggSound* ogg = dynamic_cast<OggSound*>(manager->CreateSound2D(resource.get()));
        ASSERT_NE(ogg, nullptr);
        EXPECT_FALSE(ogg->opened());
        EXPECT_EQ(log.count(std::string("OggSound::loadOgg() Loading file '") + c.name + "' failed\n"), 1);
        ogg->PlayLooped();
        EXPECT_LT(Peak(Run(4096)), 1e-6);
        EXPECT_FALSE(ogg->IsPlaying());
        ogg->Pause();
        ogg->Resume();
        ogg->Stop();
        EXPECT_EQ(ogg->GetDuration(), 0);
        EXPECT_TRUE(manager->removeSound(ogg));
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundPlayback, RemoveStopsAndDeletesOnlyListedSounds)
{
    const std::vector<int16_t> tone = Tone(0.05, 882.0, 0.5);
    WavSound* wav = dynamic_cast<WavSound*>(Create("gone.wav", WavBytes(tone, kRate, 1), kel::RESOURCE_WAV));
    ASSERT_NE(wav, nullptr);
    kel::EmptySound foreign;
    EXPECT_FALSE(manager->removeSound(nullptr));
    EXPECT_FALSE(manager->removeSound(&foreign));
    EXPECT_EQ(manager->listedSounds().size(), 1u);

    wav->PlayLooped();
    Run(1024);
    const ALuint source = wav->source();
    EXPECT_TRUE(manager->removeSound(wav));
    EXPECT_TRUE(manager->listedSounds().empty());
    EXPECT_FALSE(alIsSource(source));
    EXPECT_LT(Peak(Run(2048)), 1e-6);
}

TEST_F(SoundPlayback, FadeOutFallsToSilenceByTheEndAndPlayEndsIt)
{
    const std::vector<int16_t> tone = Tone(0.5, 441.0, 0.5);
    WavSound* wav = dynamic_cast<WavSound*>(Create("fade.wav", WavBytes(tone, kRate, 1), kel::RESOURCE_WAV));
    ASSERT_NE(wav, nullptr);
    wav->PlayFadeOut();
    std::vector<float> left = Channel(Run(kRate / 2), 0);
    const size_t n = tone.size();
    const double early = Rms(left, n / 20, n / 4);
    EXPECT_GT(early, 0.1);
    EXPECT_NEAR(Rms(left, n / 2 - 1000, n / 2 + 1000) / early, (100.0 - 50.0) / 65.0, 0.05);
    // The factor follows the offset once a pass, so the last thousandth of a second is near silence.
    EXPECT_LT(Rms(left, n - 1000, n), early * 0.1);

    wav->Play();
    Run(512);
    EXPECT_FLOAT_EQ(wav->fadeFactor(), 1.0f);
}
