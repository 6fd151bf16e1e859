// The level's tutorial runner: the player-action locks, the step machinery, the money veto and the help descriptions.
#pragma once

#include "profile/GameTriggers.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace vdr {

class ITutorial;
class ProfileManager;

// The lockable player actions; a set lock refuses the action.
enum GameLockAction : int32_t {
    LOCK_GOALS_PANEL = 0,       // the HUD goals panel
    LOCK_PLANT_GRASS = 1,       // planting grass by clicking the ground
    LOCK_STORAGE = 2,           // clicking the storage (uid 106)
    LOCK_TRUCK = 3,             // clicking the truck; its HUD board
    LOCK_PLANE = 4,             // clicking the plane; its HUD board
    LOCK_BUY_CHICKEN = 5,
    LOCK_BUY_PIG = 6,
    LOCK_BUY_COW = 7,
    LOCK_BUY_DOG = 8,
    LOCK_BUY_CAT = 9,
    LOCK_BUY_SHEEP = 10,
    LOCK_HIT_MOLE = 11,
    LOCK_AMBIENT_TARGET = 12,   // clicking an ambient target
    LOCK_BEAR = 13,             // clicking the bear
    LOCK_PRODUCTION = 14,       // a production building whose type base is not 110
    LOCK_MIXER = 15,            // the mixer (type base 110)
    LOCK_WELL = 16,             // clicking the well (uid 101)
    LOCK_BUILD = 17,            // buying or upgrading a building other than 111 and 112; their boards
    LOCK_BUILD_MIXER = 18,      // buying or upgrading the mixer (111, 112); its board
    LOCK_SHOP_CLOSE = 19,       // "shop_window-close"
    LOCK_SHOP_TABS = 20,        // "button_products", "button_animals"
    LOCK_SHOP_SEND = 21,        // "button_shop_buy"
    LOCK_SHOP_SELECT = 22,      // selecting a shop entry of any uid but 302 and 308
    LOCK_SHOP_SELECT_302 = 23,
    LOCK_SHOP_SELECT_308 = 24,
    LOCK_UNUSED = 25,           // asked by nobody
    LOCK_SHOP_QUANTITY = 26,    // "button_inc", "button_dec", taking an item out of a transport cell
    LOCK_SHOP_LOAD = 27,        // "item", "button_all": into the transport
    LOCK_SHOP_TRANSPORT_ITEM = 28, // selecting "transport_item"
    LOCK_SPAWN_TARGETS = 29,    // spawning ambient targets
};

// One flag per lockable player action; true means the action is refused.
class GameLock {
public:
    enum { kActions = 30 };

    GameLock() { unlockAll(); }

    void lockAll() { setAll(true); }
    void unlockAll() { setAll(false); }
    // Out-of-range actions are ignored.
    void setLockFlag(int32_t action, bool locked)
    {
        if (action >= 0 && action < kActions)
            locks[action] = locked;
    }
    // Out-of-range actions are never locked.
    bool isLockedAction(int32_t action) const { return action >= 0 && action < kActions && locks[action]; }

    bool locks[kActions];

private:
    void setAll(bool locked)
    {
        for (bool& lock : locks)
            lock = locked;
    }
};

class GameTutorial;

// One tutorial's script: its set-up and wait steps and the arrows that belong to each step.
class TutorialScript {
public:
    virtual ~TutorialScript() = default;
    // Runs step `step`; a step past the script's end runs nothing.
    virtual void runStep(GameTutorial& runner, int32_t step) = 0;
    // Adds and removes the arrows of step n; called every frame, so it must be idempotent.
    virtual void hints(GameTutorial& runner, int32_t n) = 0;
    // The tutorial was ended before its last step (closed by the player): undo what outlives the runner.
    virtual void onEnd(GameTutorial&) {}
};

class GameTutorial : public ITriggerHandler, public GameLock {
public:
    enum { kTutorialNumbers = 8 };

    // Unlocks every action; a tutorial counts as active until initHelpNotifications decides.
    explicit GameTutorial(ITutorial* tutorial);
    ~GameTutorial() override;

    // The tutorial's own triggers and the help notifications with their delayed triggers.
    void onTrigger(TriggerRecord& record) override;
    // An action outside 0-29 is logged and ignored.
    virtual void setLock(int32_t action, bool locked);

    // Resets the runner for a new attempt: the "tut" and "help" triggers go, the help notifications not
    // yet seen are registered (none with hints off) and the tutorial of levels 0, 1, 2, 3 and 6 runs
    // unless the profile switched tutorials off; the profile's tutorialRunning follows.
    void initHelpNotifications(ProfileManager& profile);

    // The per-frame step functions of the five tutorials; each ends with the game-status step.
    void tutorial1() { runTutorial(1); }
    void tutorial2() { runTutorial(2); }
    void tutorial3() { runTutorial(3); }
    void tutorial4() { runTutorial(4); }
    void tutorial7() { runTutorial(7); }
    // The arrows of step n of a tutorial; with no tutorial running they only clear the hints.
    void tutorial1Hints(int32_t n) { tutorialHints(1, n); }
    void tutorial2Hints(int32_t n) { tutorialHints(2, n); }
    void tutorial3Hints(int32_t n) { tutorialHints(3, n); }
    void tutorial4Hints(int32_t n) { tutorialHints(4, n); }
    void tutorial7Hints(int32_t n) { tutorialHints(7, n); }
    // The step function of tutorial 1, 2, 3, 4 or 7: the close check, the current step unless the
    // check ended the tutorial, the step's arrows, then updateGame.
    void runTutorial(int32_t number);
    void tutorialHints(int32_t number, int32_t n);
    // The script a tutorial number runs (none: its step function only checks, clears and updates).
    void setScript(int32_t number, std::unique_ptr<TutorialScript> script);

    // The two waits of a step: true (and the next step) once the dialog's next control was pressed /
    // once the named trigger has fired.
    bool nextOnDialogClick();
    bool nextOnTrigger(const std::string& name);
    // Ends the tutorial for good when the player closed it, or when tutorials are off at a tutorial level.
    void finish();
    // The money veto of the running tutorial's step.
    bool isMoneyChangeAllowed(int32_t reason, int32_t uid) const;
    // One help description at a time: closes the shown one on its next control, else shows the next queued.
    void showNextDescription();
    // Rebuilds the arrows of the steps taken so far (after a resize).
    void reapplySteps(int32_t tutorialNumber);

    static bool IsTutorialLevel(int32_t levelIndex);
    // A script's last step: every action unlocked, the tutorial over and its saved status cleared.
    void endScript();
    ProfileManager* tutorialProfile() const { return runnerProfile; }

    bool tutorialActive = true;
    int32_t step = 0;
    ITutorial* tutorial;
    bool descriptionShowing = false;
    int32_t currentDescription = 0;
    std::deque<int32_t> descriptionQueue;

private:
    GameTutorial(const GameTutorial&) = delete;
    GameTutorial& operator=(const GameTutorial&) = delete;

    int32_t currentLevelIndex() const;
    void endTutorial();
    void queueDescription(int32_t number, int32_t flag);

    ProfileManager* runnerProfile = nullptr;
    std::unique_ptr<TutorialScript> scripts[kTutorialNumbers];
};

} // namespace vdr
