// Sound banks and the content cache's two sound tables, over the built store.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "LogCapture.h"
#include "SoundPlayback.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "sound/SoundBank.h"
#include "sound/al/EmptySound.h"
#include "sound/al/OggSound.h"
#include "sound/al/WavSound.h"

using namespace sound_test;
using kel::ContentManager;
using kel::SoundBank;

namespace {

// The playback fixture with the game's data folder as the working folder and its own resource group.
class SoundBankTest : public SoundPlayback {
protected:
    void SetUp() override
    {
        // The base must run first, because it creates the manager that is handed to the device
        // below.
        SoundPlayback::SetUp();
        previous = kel::GetCurrentFolder();
        kel::ChangeFolder(GameDir().c_str());
        device.soundManager = manager.get();
        // The content manager is one instance for the whole process, so a group of its own keeps
        // this test's sounds from reaching the next.
        content.PushResourceGroup("SoundBankTest");
    }
    void TearDown() override
    {
        // Comes before the manager is detached and destroyed, since freeing the group's sounds
        // goes through that manager.
        content.PopResourceGroup();
        device.soundManager = nullptr;
        kel::ChangeFolder(previous.c_str());
        SoundPlayback::TearDown();
    }

    ContentManager& content = ContentManager::instance();
    std::string previous;
};

} // namespace

TEST_F(SoundBankTest, LoadsByPathWithOrWithoutExtensionAndRefusesDuplicatesAndFailures)
{
    SoundBank bank;
    testing_support::LogCapture log;
    EXPECT_TRUE(bank.LoadSound("store/sounds/sfx_click.wav", "click"));
    kel::Sound* click = bank["click"];
    EXPECT_NE(dynamic_cast<kel::WavSound*>(click), nullptr);
    // Without a name the given path becomes the key, and without an extension the loader finds the
    // Ogg file by itself.
    EXPECT_TRUE(bank.LoadSound("store/music/music_home"));
    EXPECT_NE(dynamic_cast<kel::OggSound*>(bank["store/music/music_home"]), nullptr);

    // A name in use is refused even for a different file, and the first sound stays in place.
    EXPECT_FALSE(bank.LoadSound("store/sounds/sfx_cash.wav", "click"));
    EXPECT_EQ(log.count("SoundBank::LoadSound() Sound with name 'click' already exist.\n"), 1);
    EXPECT_EQ(bank["click"], click);

    EXPECT_FALSE(bank.LoadSound("store/sounds/no_such_sound.wav", "none"));
    EXPECT_EQ(log.count("SoundBank::LoadSound() Loading sound from 'store/sounds/no_such_sound.wav' failed\n"), 1);
    EXPECT_FALSE(bank.has("none"));

    // A name the bank does not hold answers a silent sound, so callers can play it blindly.
    kel::Sound* missing = bank["never_loaded"];
    EXPECT_EQ(missing, kel::EmptySound::shared());
    missing->Play();
    EXPECT_FALSE(missing->IsPlaying());
    // Looking a name up does not add it to the bank.
    EXPECT_FALSE(bank.has("never_loaded"));

    // The same file through the plain table is one cached sound under its key.
    SoundBank other;
    EXPECT_TRUE(other.LoadSound("store/sounds/sfx_click", "c"));
    EXPECT_EQ(other["c"], click);
    // Two files were loaded, so two sounds are listed; the second bank's "c" adds none.
    EXPECT_EQ(manager->listedSounds().size(), 2u);
}

TEST_F(SoundBankTest, BankSoundsAreSharedByFileAndFreedWithTheirGroup)
{
    SoundBank a, b;
    EXPECT_TRUE(a.LoadBankSound("store/sounds/sfx_cash", "cash"));
    EXPECT_TRUE(b.LoadBankSound("store/sounds/sfx_cash.wav", "money"));
    // Sharing goes by file: neither the different names nor the missing extension makes a second
    // sound.
    EXPECT_EQ(a["cash"], b["money"]);

    content.PushResourceGroup("inner");
    EXPECT_TRUE(a.LoadBankSound("store/sounds/sfx_buy.wav", "buy"));
    EXPECT_EQ(manager->listedSounds().size(), 2u);
    a["buy"]->Play();
    content.PopResourceGroup();
    // The group's sound went through the manager: stopped, deleted and no longer listed.
    EXPECT_EQ(manager->listedSounds().size(), 1u);
    // The bank still holds the name of a sound that is already deleted. It has to go before
    // stopAll, which works on the sounds the bank holds.
    a.remove("buy");

    // Looped, so it cannot end by itself. Stopping bank a also silences "money" in b, because both
    // names lead to one sound.
    a["cash"]->PlayLooped();
    a.stopAll();
    EXPECT_FALSE(b["money"]->IsPlaying());
}

TEST_F(SoundBankTest, Mp3AndMissingManagersGiveNoSoundWithoutAMessage)
{
    const std::string folder = testing_support::MakeTempFolder("sound-bank");
    kel::ChangeFolder(folder.c_str());
    std::filesystem::create_directories("store/sounds");
    // Both files get the same WAV bytes. As beep.wav loads in the end, it is the extension and not
    // the content that rules out the mp3.
    std::ofstream("store/sounds/tune.mp3", std::ios::binary) << ReadBytes(StorePath("store/sounds/sfx_click.wav"));
    std::ofstream("store/sounds/beep.wav", std::ios::binary) << ReadBytes(StorePath("store/sounds/sfx_click.wav"));

    testing_support::LogCapture log;
    EXPECT_EQ(content.LoadSound("store/sounds/tune.mp3"), nullptr);
    EXPECT_EQ(log.count("tune"), 0);
    device.soundManager = nullptr;
    EXPECT_EQ(content.LoadSound("store/sounds/beep.wav"), nullptr);
    EXPECT_EQ(content.LoadBankSound("store/sounds/beep.wav"), nullptr);
    device.soundManager = manager.get();
    // The earlier failure was not remembered: the same path loads once a manager is back.
    EXPECT_NE(content.LoadSound("store/sounds/beep.wav"), nullptr);
    EXPECT_TRUE(manager->listedSounds().size() == 1u);
}
