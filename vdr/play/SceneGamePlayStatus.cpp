// The level status step's own operations: the win and its medal, the stuck player's rescue, the hammer cursor and the focus circle.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "profile/ProfileManager.h"
#include "ui/IconTables.h"
#include "world/Mole.h"
#include "world/ProductionTable.h"

#include <algorithm>
#include <cmath>

namespace vdr {

namespace {

// Looks after the end of a level, the help for a stuck player, the hammer cursor and the focus
// circle. The update methods are meant to be polled: each compares a stored start time with a
// clock and moves its state on when enough time has passed. The win and the rescue use the level
// clock, the cursor the game clock and the circle the interface clock, so a start time must be
// compared with its own clock.
uint32_t ClockNow(int clock) { return kel::Timer::instance().clocks[clock].time; }

// The medal margin: a level won within a second of a medal time still earns it.
constexpr uint32_t kMedalMarginMs = 1000;
constexpr uint32_t kRescueDelayMs = 7000;
constexpr uint32_t kRescueBelow = 15;
constexpr uint32_t kHammerRecoverMs = 100;
constexpr int32_t kWellCode = 100;
constexpr uint32_t kWaterItem = 401; // the profile stores it as its water, item 402
constexpr float kPi = 3.14159265358979f;
constexpr float kFocusDone = 0.99999988f;

} // namespace

void SceneGamePlay::finishLevel()
{
    // The status leaves PLAY just below, so a second call ends here and the win is recorded once.
    if (getStatus() != GAME_STATUS_PLAY)
        return;
    setStatus(GAME_STATUS_TO_FINISH);
    finaleFade = 0.0f;
    const uint32_t time = ClockNow(kel::Timer::CLOCK_LEVEL) - levelStartTime;
    // With a gold time of 60000, a level time of 61000 still gives medal 2, while 61001 falls
    // through to the silver test. Missing both leaves 0.
    uint32_t medal = 0;
    // Widened so that a medal time near the top of the range cannot wrap below the level time.
    if (uint64_t(time) <= uint64_t(goldTime) + kMedalMarginMs)
        medal = 2;
    else if (uint64_t(time) <= uint64_t(silverTime) + kMedalMarginMs)
        medal = 1;
    if (profile)
        profile->finishLevel(time, medal);
    finished = true;
    if (normalCursor)
        kel::DeviceManager::instance().applyCursor(normalCursor);
    fire(11, 2, kel::Variable(static_cast<int32_t>(levelIndex + 1)));
    fire(16, 0, kel::Variable(0));
}

// Works in two stages: the first call that finds the player stuck notes the time, and a call at
// least 7000 ms later makes the gift. After that the test starts afresh.
void SceneGamePlay::updateRescue()
{
    if (!profile)
        return;
    const uint32_t now = ClockNow(kel::Timer::CLOCK_LEVEL);
    if (rescuePending) {
        if (now - rescueTime < kRescueDelayMs)
            return;
        // The gift is made whether or not the player is still stuck.
        if (profile->wellLevel == 4) {
            // At well level 4 the gift is money, topped up to 2: a player with 1 gets 1, and one
            // with 2 or more gets nothing.
            const uint32_t money = profile->getMoney();
            if (money < 2)
                profile->addMoney(static_cast<int32_t>(2 - money), 6, 0);
        } else {
            const int32_t charges = BuildingUpgradeValue(kWellCode + static_cast<int32_t>(profile->wellLevel));
            // A quarter of the well's value, cut to a whole number: 20 gives 5. A value of 3 would
            // give 0, so the minimum of 1 applies.
            const uint32_t water = std::max<uint32_t>(1, static_cast<uint32_t>(std::trunc(0.25f * charges)));
            profile->setItemCount(kWaterItem, water);
        }
        rescuePending = false;
        return;
    }
    const bool noTransport = profile->transportLevel[ProfileManager::kTruck] == 0;
    // Stuck means little money, no grass and no water. Stock worth 15 or more counts as a way out
    // only with a truck: at stock value 20 the rescue is armed at truck level 0 but not at level
    // 1.
    if (profile->getMoney() < kRescueBelow && grassCount == 0 && profile->getStock(ProfileManager::kWater) == 0 &&
        (noTransport || profile->getStockValue() < kRescueBelow)) {
        rescuePending = true;
        rescueTime = now;
    }
}

bool SceneGamePlay::isHoveringMole() const
{
    for (const std::unique_ptr<Entity>& entity : molesAndTargets) {
        if (entity->type != kEntityMole || static_cast<int32_t>(entity->getPickId()) != hoveredPickId ||
            entity->isDead())
            continue;
        // The cast relies on the type test above, as the list also holds targets.
        const auto* mole = static_cast<const Mole*>(entity.get());
        if (mole->state != Mole::kEscaped && mole->hits() > 0)
            return true;
    }
    return false;
}

// Mode 0 is off a mole and 1 is over one; 2 and 3 are timed steps of 100 ms each that lead back to
// 1. Losing the mole returns to 0 from any of them. No case here enters mode 2.
void SceneGamePlay::updateHammerCursor()
{
    const uint32_t elapsed = ClockNow(kel::Timer::CLOCK_GAME) - cursorModeTime;
    switch (cursorMode) {
    case 0:
        if (hoverMole)
            setCursorMode(1);
        break;
    case 1:
        if (!hoverMole)
            setCursorMode(0);
        break;
    case 2:
        if (!hoverMole)
            setCursorMode(0);
        else if (elapsed >= kHammerRecoverMs)
            setCursorMode(3);
        break;
    case 3:
        if (!hoverMole)
            setCursorMode(0);
        else if (elapsed >= kHammerRecoverMs)
            setCursorMode(1);
        break;
    default:
        break;
    }
}

// Records the goal and arms state 1. The first step then replaces the current centre and size with
// the opening ones, and the target fields keep the goal.
void SceneGamePlay::startFocusCircle(float x, float y, float size, uint32_t durationMs)
{
    focusCentre[0] = focusTargetCentre[0] = x;
    focusCentre[1] = focusTargetCentre[1] = y;
    focusSize = focusTargetSize = size;
    focusDuration = durationMs;
    focusState = 1;
}

// States 1 and 2 shrink the circle, 3 and 4 move it to its target, and 5 pulses there until
// focusState is changed from outside. 6 and 7 fade it out, and 8 returns to idle.
void SceneGamePlay::stepFocusCircle()
{
    if (focusState == 0)
        return;
    const kel::Timer& timer = kel::Timer::instance();
    const uint32_t now = timer.clocks[kel::Timer::CLOCK_INTERFACE].time;
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float width = static_cast<float>(device.width), height = static_cast<float>(device.height);
    const float centre[2] = {width * 0.5f, height * 0.5f};
    // A zero duration counts as done at once rather than dividing by zero.
    const float span = static_cast<float>(now - focusStartTime);
    const float t = focusDuration ? std::min(std::max(span / static_cast<float>(focusDuration), 0.0f), 1.0f) : 1.0f;

    switch (focusState) {
    case 1:
        focusAlpha = 0.5f;
        focusStartTime = now;
        // Starts five screen widths wide. At width 1000 with a target of 200, halfway through
        // gives 5000 - 4800 * 0.5 = 2600.
        focusStartSize = focusSize = width * 5.0f;
        focusCentre[0] = centre[0];
        focusCentre[1] = centre[1];
        focusState = 2;
        break;
    case 2:
        focusSize = focusStartSize + (focusTargetSize - focusStartSize) * t;
        if (t >= kFocusDone) {
            focusState = 3;
            // The next state measures its own span, so the start time is taken anew.
            focusStartTime = now;
        }
        break;
    case 3: {
        const float u = span / 1000.0f;
        for (int i = 0; i < 2; ++i)
            focusCentre[i] = centre[i] + (focusTargetCentre[i] - centre[i]) * u;
        if (t >= kFocusDone) {
            focusState = 4;
            focusCentre[0] = focusTargetCentre[0];
            focusCentre[1] = focusTargetCentre[1];
        }
        break;
    }
    case 4:
        focusCentre[0] = focusTargetCentre[0];
        focusCentre[1] = focusTargetCentre[1];
        focusAlpha = 0.5f;
        focusPhase = 0.0f;
        focusState = 5;
        break;
    case 5: {
        // The cap of 0.03 s keeps a long frame from making the pulse jump.
        const float d = std::min(std::max(timer.clocks[kel::Timer::CLOCK_INTERFACE].delta / 1000.0f, 0.0f), 0.03f);
        focusPhase += 0.5f * d;
        // The product of sine and cosine peaks at 0.5, so the size swings 25 either side of the
        // target. The phase grows by 0.5 a second, which makes one swing last 2 seconds.
        focusSize = focusTargetSize + std::sin(focusPhase * kPi) * std::cos(focusPhase * kPi) * 50.0f;
        break;
    }
    case 6:
        focusAlpha = 0.5f;
        focusStartTime = now;
        focusState = 7;
        break;
    case 7: {
        const float s = focusDuration ? span / static_cast<float>(focusDuration) : 1.0f;
        // Falls from 0.5 to 0 over the duration, so half the time leaves 0.25. A zero duration
        // ends the fade at once.
        const float alpha = s >= 1.0f ? 0.0f : (s <= 0.0f ? 0.5f : 0.5f - 0.5f * s);
        if (alpha <= 0.0f)
            focusState = 8;
        focusAlpha = std::min(std::max(alpha, 0.0f), 0.5f);
        break;
    }
    case 8:
        focusAlpha = 0.0f;
        focusState = 0;
        break;
    default:
        break;
    }
}

} // namespace vdr
