// The 34 achievements: per-level triggers for the unearned ones and the decision each time one fires.
#pragma once

#include "profile/GameTriggers.h"

#include <cstdint>

namespace vdr {

class ProfileManager;

class Achieve : public ITriggerHandler {
public:
    enum { kAchievements = 34, kBuildingTypes = 85, kTargets = 13, kAnimalKinds = 6 };
    enum : uint32_t { kFirstTarget = 13, kFirstBuilding = 100 };

    // Keeps the registry (the level scene's) and the profile; owns neither.
    Achieve(GameTriggers& triggers, ProfileManager& profile);
    // Over the game's profile.
    explicit Achieve(GameTriggers& triggers);

    // Per-level set-up, after the level script ran: clears the level's progress and registers the
    // triggers of every achievement not yet earned (some only on level numbers 81 or 90).
    void init(uint32_t levelIndex);
    void onTrigger(TriggerRecord& record) override;
    // Earns achievement n (0..33): the profile's listener hears of it first; an earned one stays as it is.
    void unlock(uint32_t index);
    // The locale key of achievement n's title ("$ach_..."; its description adds "_descr"); null past 33.
    static const char* textKey(uint32_t index);

    // Per-level progress, set by init.
    uint32_t buildProgress[kBuildingTypes];
    uint32_t industriousRun[kBuildingTypes];
    int32_t industriousType;
    uint32_t overproductionCount;
    bool targetsShot[kTargets];
    uint32_t bonusSum;
    // Chicken, cow, dog, pig, sheep, cat.
    uint32_t animalsBought[kAnimalKinds];
    bool storageHadRoom;

private:
    Achieve(const Achieve&) = delete;
    Achieve& operator=(const Achieve&) = delete;

    void reset();
    void registerTrigger(const char* name, uint32_t type, uint32_t op, int32_t value, int32_t stored);
    void rearm(TriggerRecord& record);
    void onTimer(TriggerRecord& record);
    void onFastAndFull(TriggerRecord& record);
    void onIndustrious(TriggerRecord& record);
    void onUnstoppable(TriggerRecord& record, bool build);

    GameTriggers& triggers;
    ProfileManager& profile;
};

} // namespace vdr
