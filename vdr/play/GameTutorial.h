// The level's tutorial runner: the player-action locks and whether a tutorial runs in this attempt.
#pragma once

#include "profile/GameTriggers.h"

#include <cstdint>
#include <deque>

namespace vdr {

class ITutorial;
class ProfileManager;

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

class GameTutorial : public ITriggerHandler, public GameLock {
public:
    // Unlocks every action; a tutorial counts as active until initHelpNotifications decides.
    explicit GameTutorial(ITutorial* tutorial);
    ~GameTutorial() override = default;

    void onTrigger(TriggerRecord& record) override;
    virtual void setLock(int32_t action, bool locked) { setLockFlag(action, locked); }

    // Resets the runner for a new attempt and decides whether the level's tutorial runs: levels
    // 0, 1, 2, 3 and 6 unless the profile switched tutorials off; the profile's tutorialRunning follows.
    void initHelpNotifications(ProfileManager& profile);

    bool tutorialActive = true;
    int32_t step = 0;
    ITutorial* tutorial;
    bool descriptionShowing = false;
    int32_t currentDescription = 0;
    std::deque<int32_t> descriptionQueue;
};

} // namespace vdr
