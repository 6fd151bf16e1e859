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

// Gives null both when the device has no sound manager and when it has one that is not
// initialized, so callers need a single test before using it.
kel::SoundManager* ReadySoundManager()
{
    kel::SoundManager* sound = kel::DeviceManager::instance().soundManager;
    return sound && sound->IsInitialized() ? sound : nullptr;
}

constexpr uint32_t kFirstCollection = 1, kLastCollection = 17;

// The statuses in which a tutorial level's step function takes the frame.
bool IsTutorialStepStatus(GameStatus status)
{
    // Statuses outside this list, such as PAUSE, TO_OPEN or the results screen, go straight to
    // updateGame in process(), so the opening, the pause and the confirmations work in a tutorial
    // level as in any other.
    switch (status) {
    case GAME_STATUS_PLAY:
    case GAME_STATUS_TUTORIAL_DIALOG:
    case GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ:
    case GAME_STATUS_SHOP_STORAGE:
    case GAME_STATUS_SHOP_SELL:
    case GAME_STATUS_SHOP_BUY:
    case GAME_STATUS_SHOP_SELL_CLOSE:
    case GAME_STATUS_SHOP_BUY_CLOSE:
        return true;
    default:
        return false;
    }
}

void ApplyNormalCursor(HCURSOR cursor)
{
    // A scene without its cursors loaded (a headless one) leaves the pointer as it is.
    if (cursor)
        kel::DeviceManager::instance().applyCursor(cursor);
}

} // namespace

// Runs one frame. The status is read once at the top, so a change made by a tutorial step or by
// updateGame does not switch the branch taken in this frame.
void SceneGamePlay::process()
{
    const GameStatus status = getStatus();
    // levelIndex counts from zero, so index 0 runs tutorial1 and index 3 runs tutorial4. Any
    // further index that IsTutorialLevel accepts ends in tutorial7, so a new tutorial level needs
    // its own branch before that last else.
    if (tutorialActive && IsTutorialLevel(static_cast<int32_t>(levelIndex))) {
        // The tutorial's step function ends with updateGame itself.
        if (!IsTutorialStepStatus(status))
            updateGame();
        else if (levelIndex == 0)
            tutorial1();
        else if (levelIndex == 1)
            tutorial2();
        else if (levelIndex == 2)
            tutorial3();
        else if (levelIndex == 3)
            tutorial4();
        else
            tutorial7();
    } else {
        if (status == GAME_STATUS_PLAY || status == GAME_STATUS_TUTORIAL_DIALOG)
            showNextDescription();
        updateGame();
    }
    // Runs after both branches, so the circle keeps moving while the game is paused or a dialog is
    // open.
    stepFocusCircle();
}

void SceneGamePlay::startLevelAmbience()
{
    // Only once: a level that comes back to its opening keeps the ambience already playing.
    if (kel::SoundManager* sound = ReadySoundManager()) {
        // The trees loop stands for the whole ambience: while it plays, none of the four loops is
        // started again.
        kel::Sound* trees = sounds.has("trees") ? sounds["trees"] : nullptr;
        if (!trees || !trees->IsPlaying()) {
            // Must come before the loops start, or it would silence them too.
            sound->stopAllSounds();
            const auto loop = [this](const char* name, float volume) {
                kel::Sound* s = sounds.has(name) ? sounds[name] : nullptr;
                if (!s)
                    return;
                // A negative volume means that the sound keeps the one it has: trees and water
                // pass -1, while vane is set to 0.1 and theme1 to 0.6.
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
    // Outside the sound check, so a machine without working sound still reaches the goals screen.
    setStatus(GAME_STATUS_GOALS_SCREEN);
    openTime = LevelClockNow();
}

// Performs the action of the current status, called by updateGame once per frame. It acts on the
// status read at entry, so a status set by a case has its own case run on the next call: TO_BEGIN
// sets TO_PLAY, and the following frame turns that into PLAY. Cases that do not move on repeat
// their calls on every frame. False is returned for a restart and tells updateGame to stop there.
bool SceneGamePlay::runStatusAction()
{
    const GameStatus status = getStatus();
    kel::SoundManager* sound = ReadySoundManager();
    // Entering the results saves once; any other status arms the next entry.
    if (status != GAME_STATUS_RESULTS_SCREEN)
        resultsSaved = false;
    switch (status) {
    case GAME_STATUS_TO_OPEN:
        startLevelAmbience();
        break;
    case GAME_STATUS_TO_BEGIN:
        setStatus(GAME_STATUS_TO_PLAY);
        break;
    case GAME_STATUS_TO_PLAY:
        setStatus(GAME_STATUS_PLAY);
        // The shop, the goals and the results can all lead to this step, so it closes every one of
        // them without asking which was open, and the pause window too.
        if (gameMenu) {
            gameMenu->UpdateBuyButtons();
            gameMenu->ShowHud(true);
            gameMenu->ShowResultsPopup(false);
            gameMenu->ShowGoalsPopup(0);
            gameMenu->ShowShop(0);
            gameMenu->ShowPause(false);
        }
        if (sound)
            sound->ResumeAll();
        // Undoes the lock set by the pause, options and help cases; without it the camera would
        // stay locked in play.
        setStatusCameraLock(false);
        break;
    case GAME_STATUS_TO_FINISH:
        setStatus(GAME_STATUS_RESULTS_SCREEN);
        break;
    case GAME_STATUS_TO_EXIT:
        exitLevel();
        ApplyNormalCursor(normalCursor);
        sounds.stopAll();
        break;
    case GAME_STATUS_TO_RESTART:
    case GAME_STATUS_RESTART:
        if (gameMenu)
            gameMenu->ShowResultsPopup(false);
        restart();
        // The level is rebuilt in place: nothing of this step may run on.
        return false;
    case GAME_STATUS_TO_PAUSE:
        // Clearing the count lets the sale tutorial preselect its item again after the pause.
        shopHookCount = 0;
        setStatus(GAME_STATUS_PAUSE);
        break;
    case GAME_STATUS_PAUSE:
        shopHookCount = 0;
        // This case runs on every paused frame. The flag lets the circle's state and duration be
        // set on the first of them, and tells UNPAUSE that there is a circle to bring back.
        if (focusState != 0 && !focusHiddenByPause) {
            focusHiddenByPause = true;
            focusDuration = 1000;
            focusState = 6;
        }
        if (gameMenu)
            gameMenu->ShowPause(true);
        ApplyNormalCursor(normalCursor);
        if (sound)
            sound->PauseMusic();
        setStatusCameraLock(true);
        break;
    case GAME_STATUS_UNPAUSE:
        shopHookCount = 0;
        // A circle that was not showing when the pause began is not started here.
        if (focusHiddenByPause) {
            startFocusCircle(focusTargetCentre[0], focusTargetCentre[1], focusSize, focusDuration);
            focusHiddenByPause = false;
        }
        // No fixed status is named, because the pause is not tied to one status; popStatus decides
        // where the game goes on.
        popStatus();
        if (gameMenu)
            gameMenu->ShowPause(false);
        if (sound)
            sound->ResumeMusic();
        setStatusCameraLock(false);
        break;
    case GAME_STATUS_OPTIONS:
        if (gameMenu)
            gameMenu->ShowOptions(true);
        ApplyNormalCursor(normalCursor);
        setStatusCameraLock(true);
        break;
    case GAME_STATUS_TO_HELP_ANIMALS:
        if (gameMenu)
            gameMenu->ShowHelpAnimals(true);
        ApplyNormalCursor(normalCursor);
        setStatusCameraLock(true);
        // Moving on at once means the window is opened on a single frame, since HELP_ANIMALS has
        // no action of its own. OPTIONS and HELP stay in their status and repeat the call instead.
        setStatus(GAME_STATUS_HELP_ANIMALS);
        break;
    case GAME_STATUS_TO_HELP_ACHIEVE:
        if (gameMenu)
            gameMenu->ShowHelpAchieve(true);
        ApplyNormalCursor(normalCursor);
        setStatusCameraLock(true);
        setStatus(GAME_STATUS_HELP_ACHIEVE);
        break;
    case GAME_STATUS_HELP:
        if (gameMenu)
            gameMenu->ShowHelp(true);
        ApplyNormalCursor(normalCursor);
        setStatusCameraLock(true);
        break;
    case GAME_STATUS_RESULTS_SCREEN:
        if (gameMenu) {
            gameMenu->ShowHud(false);
            gameMenu->ShowResultsPopup(true);
        }
        // Once on entering: saving on every frame of the screen would rewrite the file each frame.
        if (!resultsSaved && profile) {
            // Set without looking at the outcome of the save, so a save that did not work is not
            // tried again while the screen stays open.
            resultsSaved = true;
            profile->save();
        }
        break;
    case GAME_STATUS_ACHIEVES_SCREEN:
        // With nothing earned there is no screen to show, and the level is left directly.
        if (achievementsEarned != 0) {
            if (gameMenu)
                gameMenu->ShowAchievementsResult(true);
        } else {
            exitLevel();
        }
        break;
    case GAME_STATUS_COLLECTIONS_SCREEN_OPEN: {
        bool anyComplete = false;
        // Stops at the first complete collection. Without a profile the loop does not run, and the
        // level begins as if none were complete.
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
        // The effects are in place before TO_BEGIN, so play starts with the added creatures and
        // the shortened production already there.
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
    case GAME_STATUS_SHOP_STORAGE:
        if (gameMenu) {
            gameMenu->ShowHud(false);
            // ShowShop takes 3 for the storage, 1 for selling and 2 for buying; TO_PLAY passes 0
            // when the shop closes.
            gameMenu->ShowShop(3);
        }
        break;
    case GAME_STATUS_SHOP_SELL:
        // The second tutorial preselects item 302 while its sale steps run.
        if (tutorialActive && shopHookCount < 5 && levelIndex == 1 && step >= 20 && step <= 25) {
            selectShopItem(302);
            ++shopHookCount;
        }
        if (gameMenu) {
            gameMenu->ShowHud(false);
            gameMenu->ShowShop(1);
        }
        break;
    case GAME_STATUS_SHOP_BUY:
        if (gameMenu) {
            gameMenu->ShowHud(false);
            gameMenu->ShowShop(2);
        }
        break;
    case GAME_STATUS_SHOP_SELL_CLOSE:
    case GAME_STATUS_SHOP_BUY_CLOSE: {
        // The close event goes out first and the transport event second: a sale with a transport
        // sent fires 2 and then 4, a purchase fires 3 and then 5. With no transport sent only the
        // first goes out.
        const bool sell = status == GAME_STATUS_SHOP_SELL_CLOSE;
        fire(8, sell ? 2 : 3, kel::Variable(0));
        setStatus(GAME_STATUS_TO_PLAY);
        if (transportSent) {
            fire(8, sell ? 4 : 5, kel::Variable(0));
            // Cleared here so that the next closing of the shop does not report the same trip
            // again.
            transportSent = false;
        }
        break;
    }
    case GAME_STATUS_CONFIRM_GOALS_EXIT:
        if (gameMenu)
            gameMenu->ShowGoalsExitConfirmation(true);
        break;
    case GAME_STATUS_CONFIRM_EXIT:
        if (gameMenu)
            gameMenu->ShowExitConfirmation(true);
        break;
    case GAME_STATUS_CONFIRM_RESTART:
        if (gameMenu)
            gameMenu->ShowRestartConfirmation(true);
        break;
    case GAME_STATUS_CONFIRM_TUTORIAL_RESTART:
        if (gameMenu)
            gameMenu->ShowTutorialRestartConfirmation(true);
        break;
    case GAME_STATUS_TUTORIAL_DIALOG:
    case GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ:
        ApplyNormalCursor(normalCursor);
        break;
    default:
        // PLAY, HELP_ANIMALS, HELP_ACHIEVE, GOALS_PAUSE, EXIT, IN_RESTART, START_GAME_AFTER_CUT_SCENE: nothing.
        break;
    }
    return true;
}

// The status action comes first, because it may rebuild the level, and the rest of the step would
// then work on a world that has just been replaced.
void SceneGamePlay::updateGame()
{
    applyBonus(0);
    // The storage bonus follows its global event on every frame and vanishes with it.
    if (profile) {
        const auto bonus = globalEvents.find("BONUS_CERBER");
        profile->setStorageBonus(bonus == globalEvents.end()
                                     ? 0u
                                     : static_cast<uint32_t>(std::trunc(float(profile->storageCapacity) * bonus->second)));
    }
    if (!runStatusAction())
        return;
    fire(0, 0, kel::Variable(0));
    trySpawnBear();
    // Refreshed in every status that gets this far, while the hammer cursor follows in PLAY alone,
    // so menus keep the normal pointer.
    hoverMole = isHoveringMole();
    if (getStatus() == GAME_STATUS_PLAY)
        updateHammerCursor();
    updateMolesAndTargets();
    spawnAmbientTarget();
    // Read before profile->update(), so a change which that call makes to the goals takes effect
    // here on the next frame.
    if (profile && profile->allGoalsDone)
        finishLevel();
    if (profile)
        profile->update();
    stepDropTriggers(); // does nothing while the no-pests collection is active
    drainCombo();
    updateRescue();
    // Clamped before the cast, because converting a float outside the range of uint8_t is
    // undefined. A combo of 57.9 shows as 57 and one of 130 as 100.
    if (gameMenu)
        gameMenu->SetCombometerValue(static_cast<uint8_t>(std::min(std::max(std::trunc(comboValue), 0.0f), 100.0f)));
}

} // namespace vdr
