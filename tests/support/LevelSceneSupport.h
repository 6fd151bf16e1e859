// Test support for the world and level tests: the game folder, the manual clock, the loopback sound and a level scene in play.
#pragma once

#include "../kel/sound/SoundTestSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneGamePlay.h"
#include "play/SceneMessage.h"
#include "profile/GameTriggers.h"
#include "profile/ProfileManager.h"
#include "sound/Sound.h"
#include "sound/al/OpenALSoundManager.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace level_test {

// Changes to the game folder VDR_GAME_DIR names, keeping the current one in previous; a fatal failure when unset.
inline void EnterGameFolder(std::string& previous)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    ASSERT_NE(game, nullptr);
    previous = kel::GetCurrentFolder();
    kel::ChangeFolder(game);
}

// As above, but the build's game folder when VDR_GAME_DIR is unset.
inline void EnterGameFolderOrDefault(std::string& previous)
{
    previous = kel::GetCurrentFolder();
    const char* game = std::getenv("VDR_GAME_DIR");
    kel::ChangeFolder(game ? game : "../game");
}

// Both clocks running at full speed from startMs on the manual clock, and the engine at 30 frames a second.
inline void StartManualClocks(uint32_t startMs = 1000)
{
    platform::UseManualClock(50000);
    kel::Timer& timer = kel::Timer::instance();
    for (int clock : {kel::Timer::CLOCK_GAME, kel::Timer::CLOCK_INTERFACE}) {
        timer.clocks[clock].time = startMs;
        timer.clocks[clock].speed = 1.0f;
        timer.start(clock);
    }
    timer.update();
    kel::DeviceManager::instance().fps = 30.0f;
}

// Every clock at zero and running at full speed on the manual clock from manualMs, as the HUD and presenter
// pictures are drawn.
inline void StartEveryClockAtZero(uint32_t manualMs)
{
    platform::UseManualClock(manualMs);
    kel::Timer& timer = kel::Timer::instance();
    for (auto& clock : timer.clocks) {
        clock.time = 0;
        clock.delta = 0;
        clock.speed = 1.0f;
        clock.running = true;
        clock.lastTick = timer.now();
    }
}

// The loopback device as the engine's sound manager, when it opened.
inline void AttachLoopback(sound_test::Loopback& loop, std::unique_ptr<kel::OpenALSoundManager>& sound)
{
    if (loop.ready()) {
        sound = std::make_unique<kel::OpenALSoundManager>(loop.device, loop.context, false);
        kel::DeviceManager::instance().soundManager = sound.get();
    }
}

// Takes the sound manager out of the engine, its sounds removed before it goes.
inline void DetachLoopback(std::unique_ptr<kel::OpenALSoundManager>& sound)
{
    kel::DeviceManager::instance().soundManager = nullptr;
    if (sound) {
        for (kel::Sound* s : sound->listedSounds())
            sound->removeSound(s);
        sound.reset();
    }
}

// No collection active.
inline void ClearCollections(vdr::ProfileManager& profile)
{
    for (uint32_t& c : profile.activeCollections)
        c = 0;
}

// A level scene over the profile, in play.
inline std::unique_ptr<vdr::SceneGamePlay> PlayingScene(vdr::ProfileManager& profile)
{
    std::unique_ptr<vdr::SceneGamePlay> scene(new vdr::SceneGamePlay(profile));
    scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
    return scene;
}

// The player's farm as a level scene in play, its tutorial off.
inline std::unique_ptr<vdr::SceneGamePlay> PlayingFarm(vdr::ISceneMessage& owner, vdr::ProfileManager& profile)
{
    auto scene = std::make_unique<vdr::SceneGamePlay>(&owner, vdr::kLocationPlayerFarm, profile);
    scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
    scene->tutorialActive = false;
    return scene;
}

// A scene owner that ignores every message and reports the level state.
struct QuietOwner : vdr::ISceneMessage {
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 13; }
};

// Records each event as "name value" (the name is "type/id") and arms its trigger again.
struct RearmingEvents : vdr::ITriggerHandler {
    void onTrigger(vdr::TriggerRecord& record) override
    {
        seen.push_back(record.name + " " + std::to_string(record.data1.getInt()));
        record.fired = false;
    }
    // The events seen since the last take.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    std::vector<std::string> seen;
};

} // namespace level_test
