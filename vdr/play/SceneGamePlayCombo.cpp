// The level scene's combometer: points of quick actions, its payouts at the thresholds, the drain and the three bonus items.
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Variable.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "sound/Sound.h"
#include "world/Building.h"
#include "world/Creature.h"

#include <algorithm>
#include <cmath>

namespace vdr {

namespace {

constexpr uint32_t kBonusBrownEgg = 326;
constexpr uint32_t kBonusSweater = 327;
constexpr uint32_t kBonusNutPaste = 328;

// The threshold rules in order: a rule holds while the marker is below `marker` and the value has
// reached `value`; it pays `money` and moves the marker there. The fifth pays at 100 and starts over.
struct ComboRule {
    float marker;
    float value;
    int32_t money;
};
constexpr ComboRule kRules[5] = {{20, 20, 20}, {50, 40, 50}, {100, 60, 100}, {300, 80, 300}, {0, 100, 500}};
constexpr int kLastRule = 4;

float GameClockMs() { return static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time); }

bool RuleHolds(const SceneGamePlay& scene, int rule)
{
    if (rule == kLastRule)
        return scene.comboValue >= kRules[rule].value;
    return scene.comboMarker < kRules[rule].marker && scene.comboValue >= kRules[rule].value;
}

// Pays the rule. A payout the profile refuses is lost, but the marker moves all the same, so the
// threshold does not pay again in this climb.
void PayRule(SceneGamePlay& scene, int rule)
{
    if (ProfileManager* profile = scene.getProfile())
        profile->addMoney(kRules[rule].money, 6, 0);
    if (scene.sounds.has("sfx_combometer_up")) {
        kel::Sound* sound = scene.sounds["sfx_combometer_up"];
        if (sound && !sound->IsPlaying())
            sound->Play();
    }
    if (rule == kLastRule) {
        scene.comboMarker = scene.comboValue = scene.comboPeak = 0.0f;
    } else {
        scene.comboMarker = kRules[rule].marker;
    }
}

} // namespace

bool SceneGamePlay::addCombo(float points)
{
    // Every action's points as asked, before the rules below.
    comboPoints += points;
    // The first two levels (and a scene without a profile) have no meter.
    if (levelIndex <= 1 || !profile)
        return false;
    comboLastDrain = GameClockMs();
    points *= profile->comboFactor;
    comboValue += profile->isCollectionActive(15) ? points * 2.0f : points;
    if (comboLimit != 0 && comboValue > static_cast<float>(comboLimit))
        comboValue = static_cast<float>(comboLimit);
    comboPeak = comboValue;
    fire(3, 0, kel::Variable(comboValue));
    // One payout per call: a jump over two thresholds pays the second at the next action.
    for (int rule = 0; rule <= kLastRule; ++rule) {
        if (!RuleHolds(*this, rule))
            continue;
        PayRule(*this, rule);
        comboPaid = true;
        return rule != kLastRule;
    }
    return false;
}

void SceneGamePlay::applyBonus(uint32_t uid)
{
    // Device time, not the game clock: the bonuses run on through slow frames at most 0.05 s a step.
    const float d = std::min(std::max(kel::DeviceManager::instance().getFrameTime(), 0.0f), 0.05f);
    switch (uid) {
    case kBonusBrownEgg:
        bonusDropPending = true;
        break;
    case kBonusSweater:
        bonusAutoFill = true;
        comboFrozen = true;
        comboPaid = false;
        break;
    case kBonusNutPaste:
        doubleSpeedTime = 30.0f;
        break;
    default:
        break;
    }

    if (comboPaid)
        bonusAutoFill = comboPaid = comboFrozen = false;

    // The sweater fills three points a second, without factor, limit or event; every rule may pay here.
    if (bonusAutoFill) {
        comboValue += 3.0f * d;
        for (int rule = 0; rule <= kLastRule; ++rule) {
            if (!RuleHolds(*this, rule))
                continue;
            PayRule(*this, rule);
            bonusAutoFill = comboPaid = comboFrozen = false;
        }
    }

    // The nut paste: buildings at double speed (one bought meanwhile joins at the next step); the
    // step after the time has run out returns them to normal speed.
    if (doubleSpeedTime > 0.0f) {
        doubleSpeedTime -= d;
        for (const std::unique_ptr<Building>& building : buildings)
            setBuildingDoubleSpeed(*building, true);
    } else {
        doubleSpeedTime = 0.0f;
        for (const std::unique_ptr<Building>& building : buildings)
            setBuildingDoubleSpeed(*building, false);
    }

    // The brown egg: every chicken, cow, pig and sheep drops (asleep: drops and sleeps on).
    if (bonusDropPending) {
        bonusDropPending = false;
        for (const std::unique_ptr<Creature>& c : creatures) {
            if (c->kind != kCreatureChicken && c->kind != kCreatureCow && c->kind != kCreaturePig &&
                c->kind != kCreatureSheep)
                continue;
            c->playAnimation("drop");
            c->action = c->asleep ? kActionDropSleep : kActionDropWalk;
        }
    }
}

void SceneGamePlay::drainCombo()
{
    if (comboValue <= 0.0f)
        return;
    if (!comboFrozen) {
        // Kept in floating point: a tiny peak gives an interval beyond any integer, a peak of 0 or
        // less the interval 0.
        const double interval = comboPeak > 0.0f ? std::trunc(25000.0 / static_cast<double>(comboPeak)) : 0.0;
        const float now = GameClockMs();
        if (static_cast<double>(now - comboLastDrain) >= interval) {
            comboValue -= 1.0f;
            comboLastDrain = now;
        }
    }
    if (comboValue <= 0.0f) {
        comboPeak = 0.0f;
        comboMarker = 0.0f;
    }
}

} // namespace vdr
