// Test support: a level scene on the manual clock with the loopback sound device, for creatures driven by Lua.
#pragma once

#include "../../kel/sound/SoundTestSupport.h"
#include "CreatureSupport.h"
#include "LevelSceneSupport.h"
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

// Runs a playing level in fixed 33 ms steps so that creature scripts can be tested without real
// time passing. Setup enters the game folder, attaches sound, opens a resource group and starts
// the manual clocks before the scene is built; teardown releases them around the scene in the
// opposite sense. Tests put creatures and grass into that scene, then advance it frame by frame,
// and the profile singleton is reset first because it outlives a single test.
constexpr unsigned kFrameMs = 33;

class CreatureScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(level_test::EnterGameFolder(previous));
        level_test::AttachLoopback(loop, sound);
        cm.PushResourceGroup("creature_scene_test");
        level_test::StartManualClocks();
        profile.resetLevelState();
        profile.setStorageLevel(4);
        profile.tutorialRunning = 0;
        scene = level_test::PlayingScene(profile);
        scene->tutorialActive = false;
    }
    void TearDown() override
    {
        // The scene goes first, while its resource group and sound manager still exist.
        scene.reset();
        cm.PopResourceGroup();
        level_test::DetachLoopback(sound);
        platform::UseSystemClock();
        kel::ChangeFolder(previous.c_str());
    }

    // A creature in the scene with the methods fixture, standing idle on the ground at (x, y).
    Creature* place(int32_t kind, float x, float y, const std::string& fixture = "methods")
    {
        Creature* c = MakeCreature(kind, fixture);
        // Adding comes before positioning: it starts the creature, and the position and idle code
        // set afterwards replace what that start left.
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
            // The clock moves before the timer reads it, so the creature pass sees a 33 ms delta.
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
