// The real sound thread beside the main thread, the game's default-device start and the no-device path.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "SoundTestSupport.h"
#include "core/DeviceManager.h"
#include "core/Worker.h"
#include "resource/ContentManager.h"
#include "sound/al/EmptySound.h"
#include "sound/al/OggSound.h"
#include "sound/al/OpenALSoundManager.h"
#include "win32/timing.h"

using namespace sound_test;
using kel::OpenALSoundManager;
using kel::Sound;

namespace {

// Exercises the sound manager where two threads touch it: its sound thread refills Ogg streams
// while the test, as the main thread, creates, stops and removes sounds. Three tests hand the
// manager a Loopback declared before it, so device and context outlive it, and mixing happens when
// the test asks, which lets heard samples be compared with the decoded file. The last two let the
// manager open the default device itself, once on OpenAL Soft's null driver and once on a driver
// that does not exist.
const std::string kMusic = "store/music/music_home.ogg";

// DeviceManager is one instance shared by the whole process, and a pass fades every gain while the
// window counts as background. Call this before the manager is built, or a state left by an
// earlier test could mute or ramp the stream.
void Foreground()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    device.active = true;
    device.desktopLocked = false;
    device.fullscreen = false;
}

} // namespace

TEST(SoundThread, RefillsAStreamWhileTheMainThreadCreatesAndRemovesSounds)
{
    Foreground();
    Loopback loop;
    ASSERT_TRUE(loop.ready());
    OpenALSoundManager manager(loop.device, loop.context, true);
    ASSERT_TRUE(manager.threadStarted());
    // Set before Play: MatchStream fits one fixed gain over the whole stream, so a volume change
    // midway would count as a difference.
    manager.SetMusicVolume(1.0f);

    const Decoded reference = DecodeOgg(StorePath(kMusic));
    const std::string wav = WavBytes(Tone(0.05, 882.0, 0.5), kRate, 1);
    const std::string ogg = ReadBytes(StorePath(kMusic));
    std::unique_ptr<kel::ResourceData> file(kel::ResourceData::OpenFile(StorePath(kMusic).c_str()));
    Sound* music = manager.CreateSound2D(file.get());
    ASSERT_NE(music, nullptr);
    // Nothing has been rendered yet, so frame 0 of what is heard lines up with frame 0 of the
    // reference.
    music->Play();

    // No passes from here: only the sound thread keeps the stream's buffers full. The churn is silent,
    // so what is heard is the stream alone.
    std::vector<float> heard;
    int churn = 0;
    // The extra quarter second keeps the heard stream longer than the reference; a shorter one
    // makes MatchStream return its 1e9 failure value.
    while (heard.size() / 2 < reference.frames() + kRate / 4) {
        for (int i = 0; i < 3; ++i, ++churn) {
            std::unique_ptr<kel::ResourceData> a(MemoryResource("churn.wav", wav, kel::RESOURCE_WAV));
            std::unique_ptr<kel::ResourceData> b(MemoryResource("churn.ogg", ogg, kel::RESOURCE_OGG));
            Sound* effect = manager.CreateSound2D(a.get());
            Sound* stream = manager.CreateSound2D(b.get());
            // Silenced before they play, since one audible frame of either would spoil the match.
            effect->SetVolume(0.0f);
            stream->SetVolume(0.0f);
            effect->PlayLooped();
            stream->PlayLooped();
            // This reaches the measured stream too, but leaves no gap: frames are mixed on this
            // same thread, and none are rendered between pause and resume.
            manager.PauseMusic();
            manager.ResumeMusic();
            music->Resume();
            EXPECT_TRUE(manager.removeSound(effect));
            EXPECT_TRUE(manager.removeSound(stream));
        }
        std::vector<float> part = loop.render(2048);
        heard.insert(heard.end(), part.begin(), part.end());
        // 2048 frames are about 46 ms of music, so the stream is drained nearly four times faster
        // than real time while the sound thread still gets time to refill it.
        Sleep(12);
    }
    // At three pairs a round this takes 34 rounds, about 1.6 seconds of music; a shorter file
    // would test too little overlap.
    EXPECT_GT(churn, 100);
    const Match match = MatchStream(heard, 0, reference);
    EXPECT_LT(match.worst, 1e-4);
    EXPECT_EQ(manager.listedSounds().size(), 1u);
    EXPECT_TRUE(manager.removeSound(music));
}

// Streams stopped, restarted, paused and removed at any moment of the thread's passes, while
// mixing keeps them refilling: the calls may land while a stream decodes outside the lock.
TEST(SoundThread, StreamsStoppedAndRemovedWhileTheyRefill)
{
    Foreground();
    Loopback loop;
    ASSERT_TRUE(loop.ready());
    OpenALSoundManager manager(loop.device, loop.context, true);
    ASSERT_TRUE(manager.threadStarted());
    const std::string ogg = ReadBytes(StorePath(kMusic));
    // The resource wrapper is freed on return, so the stream has to go on looping without it.
    auto start = [&] {
        std::unique_ptr<kel::ResourceData> bytes(MemoryResource("stream.ogg", ogg, kel::RESOURCE_OGG));
        Sound* stream = manager.CreateSound2D(bytes.get());
        stream->SetVolume(0.0f);
        stream->PlayLooped();
        return stream;
    };
    std::vector<Sound*> streams = {start(), start(), start()};
    for (int round = 0; round < 240; ++round) {
        loop.render(8192); // half a chunk: every stream refills every other round
        // Sleeps of 0 to 6 ms shift the calls against the thread's passes. As 7 and 4 share no
        // factor, each of the four round kinds meets each delay once in 28 rounds.
        Sleep(static_cast<DWORD>(round % 7));
        // Four rounds in a row work on one stream: 0-3 on the first, 4-7 on the second, 8-11 on
        // the third, 12-15 on the first again. It is a reference, so the replacement made in case
        // 0 lands in the vector.
        Sound*& stream = streams[static_cast<size_t>(round / 4) % streams.size()];
        switch (round % 4) {
        case 0:
            ASSERT_TRUE(manager.removeSound(stream));
            stream = start();
            break;
        case 1:
            stream->Stop();
            stream->PlayLooped();
            break;
        default:
            manager.PauseMusic();
            manager.ResumeMusic();
        }
    }
    // A stream mixed dry before a pass came is restarted by the next pass.
    auto allPlaying = [&] {
        return std::all_of(streams.begin(), streams.end(), [](Sound* stream) { return stream->IsPlaying(); });
    };
    // Waits at most about 2 seconds. Nothing is rendered meanwhile, so a restarted stream cannot
    // run dry again.
    for (int wait = 0; wait < 400 && !allPlaying(); ++wait)
        Sleep(5);
    EXPECT_TRUE(allPlaying());
    for (Sound* stream : streams)
        EXPECT_TRUE(manager.removeSound(stream));
    EXPECT_TRUE(manager.listedSounds().empty());
}

TEST(SoundThread, ClearSoundsWaitsForThePassThatHoldsTheLock)
{
    Foreground();
    Loopback loop;
    ASSERT_TRUE(loop.ready());
    OpenALSoundManager manager(loop.device, loop.context, false);
    const std::string wav = WavBytes(Tone(0.01, 882.0, 0.5), kRate, 1);
    std::unique_ptr<kel::ResourceData> resource(MemoryResource("a.wav", wav, kel::RESOURCE_WAV));
    Sound* sound = manager.CreateSound2D(resource.get());

    std::promise<void> held, release;
    // Stands in for a pass: it takes the manager's lock and keeps it until released. Waiting on
    // held below ensures that ClearSounds starts after the lock is taken.
    std::thread pass([&] {
        kel::ScopedLock guard(manager.lock());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    std::future<void> clearing = std::async(std::launch::async, [&] { manager.ClearSounds(); });
    // Must stay a non-fatal check: returning here would destroy the async future, which waits for
    // ClearSounds, which waits for a lock that nobody would release.
    EXPECT_EQ(clearing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    clearing.wait();
    pass.join();
    EXPECT_TRUE(manager.listedSounds().empty());
    // ClearSounds empties the list without deleting, unlike removeSound, so the sound is freed
    // here.
    delete sound;
}

TEST(SoundThread, TheGameStartsOnTheDefaultDeviceAndStopsItsThread)
{
    // The test environment selects OpenAL Soft's silent driver as the default device.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (!drivers || std::string(drivers) != "null")
        GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
    Foreground();
    // Held by pointer so that it can be destroyed before the music it created.
    auto manager = std::make_unique<OpenALSoundManager>();
    ASSERT_TRUE(manager->IsInitialized());
    EXPECT_TRUE(manager->threadStarted());
    EXPECT_EQ(manager->type(), 2u);
    EXPECT_FLOAT_EQ(manager->GetSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(manager->GetMusicVolume(), 0.699999988f);
    std::unique_ptr<kel::ResourceData> file(kel::ResourceData::OpenFile(StorePath(kMusic).c_str()));
    Sound* music = manager->CreateSound2D(file.get());
    ASSERT_NE(music, nullptr);
    music->PlayLooped();
    Sleep(50);
    EXPECT_TRUE(music->IsPlaying());
    // Destroying the manager stops the thread and every sound; the sound is still its holder's.
    manager.reset();
    delete music;
}

TEST(SoundThread, WithoutADeviceTheGameGoesOnMuted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process reads the driver setting once
    // Checks in the child process would not reach this one, so the results gather in ok and come
    // back as the exit code. _Exit flushes nothing, hence the fflush before it.
    EXPECT_EXIT(
        {
            ::setenv("ALSOFT_DRIVERS", "nonexistent", 1);
            testing_support::LogCapture log;
            OpenALSoundManager manager;
            bool ok = !manager.IsInitialized() && !manager.threadStarted();
            ok = ok && log.count("OpenALSoundManager::Initialization() Initialization failed\n") == 1;
            ok = ok && log.count("OpenALSoundManager::Initialization() Alut error: ") == 1;
            for (int i = 0; i < 3; ++i) {
                std::unique_ptr<kel::ResourceData> file(kel::ResourceData::OpenFile(StorePath(kMusic).c_str()));
                // The manager does not list a silent sound, so the caller has to free it.
                std::unique_ptr<Sound> sound(manager.CreateSound2D(file.get()));
                ok = ok && dynamic_cast<kel::EmptySound*>(sound.get()) != nullptr;
                sound->PlayLooped();
                ok = ok && !sound->IsPlaying() && sound->GetDuration() == 0;
            }
            ok = ok && manager.listedSounds().empty();
            ok = ok && log.count("OpenALSoundManager::CreateSound2D() Can't load sound from '") == 3;
            ok = ok && log.count("OPENAL sound system not initialized.\n") == 3;
            // Through the content cache: a silent sound, freed with its group although the manager never listed it.
            kel::DeviceManager::instance().soundManager = &manager;
            kel::ContentManager& content = kel::ContentManager::instance();
            content.PushResourceGroup("muted");
            Sound* cached = content.LoadSound(StorePath("store/sounds/sfx_click"));
            ok = ok && dynamic_cast<kel::EmptySound*>(cached) != nullptr;
            content.PopResourceGroup();
            kel::DeviceManager::instance().soundManager = nullptr;
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
