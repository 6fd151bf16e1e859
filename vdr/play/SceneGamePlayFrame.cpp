// The level's per-frame work: the game-status step with its rules, and the world's update and drawing.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "profile/ProfileManager.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "ui/GameMenu.h"
#include "world/Building.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <algorithm>
#include <cmath>

namespace vdr {

namespace {

uint32_t LevelClockNow() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time; }

kel::SoundManager* ReadySoundManager()
{
    kel::SoundManager* sound = kel::DeviceManager::instance().soundManager;
    return sound && sound->IsInitialized() ? sound : nullptr;
}

constexpr uint32_t kFirstCollection = 1, kLastCollection = 17;

} // namespace

void SceneGamePlay::process() { updateGame(); }

void SceneGamePlay::startLevelAmbience()
{
    // Only once: a level that comes back to its opening keeps the ambience already playing.
    if (kel::SoundManager* sound = ReadySoundManager()) {
        kel::Sound* trees = sounds.has("trees") ? sounds["trees"] : nullptr;
        if (!trees || !trees->IsPlaying()) {
            sound->stopAllSounds();
            const auto loop = [this](const char* name, float volume) {
                kel::Sound* s = sounds.has(name) ? sounds[name] : nullptr;
                if (!s)
                    return;
                if (volume >= 0.0f)
                    s->SetVolume(volume);
                s->PlayLooped();
            };
            loop("trees", -1.0f);
            loop("water", -1.0f);
            loop("vane", 0.1f);
            loop("theme1", 0.6f);
        }
    }
    setStatus(GAME_STATUS_GOALS_SCREEN);
    openTime = LevelClockNow();
}

void SceneGamePlay::runStatusAction()
{
    switch (getStatus()) {
    case GAME_STATUS_TO_OPEN:
        startLevelAmbience();
        break;
    case GAME_STATUS_TO_BEGIN:
        setStatus(GAME_STATUS_TO_PLAY);
        break;
    case GAME_STATUS_TO_PLAY:
        setStatus(GAME_STATUS_PLAY);
        if (gameMenu) {
            gameMenu->UpdateBuyButtons();
            gameMenu->ShowHud(true);
            gameMenu->ShowResultsPopup(false);
            gameMenu->ShowGoalsPopup(0);
            gameMenu->ShowShop(0);
            gameMenu->ShowPause(false);
        }
        setStatusCameraLock(false);
        break;
    case GAME_STATUS_COLLECTIONS_SCREEN_OPEN: {
        bool anyComplete = false;
        for (uint32_t id = kFirstCollection; profile && id <= kLastCollection && !anyComplete; ++id)
            anyComplete = profile->isCollectionComplete(id);
        if (anyComplete) {
            if (gameMenu)
                gameMenu->ShowCollectionsSlots(true);
            setStatus(GAME_STATUS_COLLECTIONS_SCREEN);
        } else {
            setStatus(GAME_STATUS_TO_BEGIN);
        }
        break;
    }
    case GAME_STATUS_COLLECTIONS_SCREEN:
        if (gameMenu)
            gameMenu->CloseCollectionsIfIdle();
        break;
    case GAME_STATUS_COLLECTIONS_SCREEN_APPLY:
        applyCollectionEffects();
        setStatus(GAME_STATUS_TO_BEGIN);
        break;
    case GAME_STATUS_GOALS_SCREEN:
        if (gameMenu) {
            gameMenu->ShowHud(false);
            gameMenu->ShowGoalsPopup(1);
        }
        break;
    case GAME_STATUS_GOALS_SCREEN_CONTINUE:
        if (gameMenu) {
            gameMenu->ShowHud(false);
            gameMenu->ShowGoalsPopup(2);
        }
        break;
    default:
        break;
    }
}

void SceneGamePlay::updateGame()
{
    applyBonus(0);
    runStatusAction();
    fire(0, 0, kel::Variable(0));
    trySpawnBear();
    updateMolesAndTargets();
    spawnAmbientTarget();
    if (profile)
        profile->update();
    stepDropTriggers(); // does nothing while the no-pests collection is active
    drainCombo();
    if (gameMenu)
        gameMenu->SetCombometerValue(static_cast<uint8_t>(std::min(std::max(std::trunc(comboValue), 0.0f), 100.0f)));
}

} // namespace vdr
