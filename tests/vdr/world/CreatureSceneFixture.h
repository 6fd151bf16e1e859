// Test support: a level scene on the manual clock with the loopback sound device, for creatures driven by Lua.
#pragma once

#include "../../kel/sound/SoundTestSupport.h"
#include "CreatureSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "sound/al/OpenALSoundManager.h"
#include "win32/timing.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace creature_test {

using vdr::Creature;

constexpr unsigned kFrameMs = 33;

class CreatureScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        previous = kel::GetCurrentFolder();
        kel::ChangeFolder(game);
        if (loop.ready()) {
            sound = std::make_unique<kel::OpenALSoundManager>(loop.device, loop.context, false);
            kel::DeviceManager::instance().soundManager = sound.get();
        }
        cm.PushResourceGroup("creature_scene_test");
        platform::UseManualClock(50000);
        kel::Timer& timer = kel::Timer::instance();
        for (int clock : {kel::Timer::CLOCK_GAME, kel::Timer::CLOCK_INTERFACE}) {
            timer.clocks[clock].time = 1000;
            timer.clocks[clock].speed = 1.0f;
            timer.start(clock);
        }
        timer.update();
        kel::DeviceManager::instance().fps = 30.0f;
        profile.resetLevelState();
        profile.setStorageLevel(4);
        profile.tutorialRunning = 0;
        scene.reset(new vdr::SceneGamePlay(profile));
        scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
        scene->tutorialActive = false;
    }
    void TearDown() override
    {
        scene.reset();
        cm.PopResourceGroup();
        kel::DeviceManager::instance().soundManager = nullptr;
        if (sound) {
            for (kel::Sound* s : sound->listedSounds())
                sound->removeSound(s);
            sound.reset();
        }
        platform::UseSystemClock();
        kel::ChangeFolder(previous.c_str());
    }

    // A creature in the scene with the methods fixture, standing idle on the ground at (x, y).
    Creature* place(int32_t kind, float x, float y, const std::string& fixture = "methods")
    {
        Creature* c = MakeCreature(kind, fixture);
        scene->addCreature(c);
        c->setPosition(x, y, 0);
        c->action = vdr::kActionIdle;
        if (c->model)
            c->model->playing = false;
        return c;
    }
    vdr::Item* grass(float x, float y)
    {
        auto* item = new vdr::Item(vdr::kItemGrass);
        item->placeAt(x, y, 0);
        scene->addItem(item);
        return item;
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            platform::AdvanceManualClock(kFrameMs);
            kel::Timer::instance().update();
            scene->drawCreatures();
        }
    }

    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    kel::ContentManager& cm = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::unique_ptr<vdr::SceneGamePlay> scene;
    std::string previous;
};

} // namespace creature_test
