// The level economy of the profile manager: money, stock, storage, goals, prices and the per-frame step.
#include "profile/ProfileManager.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "resource/ContentManager.h"
#include "script/Script.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vdr {

namespace {

// Keeps the counters of a level: stock and production per uid, storage use, goals, prices and the
// money and water figures shown to the player. initEconomy must run first, as it fills the unit
// sizes and clears the listener before resetLevelState empties the rest; loadPrices fills the
// price table on its own. Adding items is refused when they do not fit the free storage, and an
// accepted change also updates the goals, the used storage and the listener. The update method is
// meant to be called again and again: it drives transport, timed income and the gradual movement
// of the displayed figures.
struct UnitSizeEntry {
    uint32_t uid;
    uint32_t size;
};

// A uid that is not listed here has unit size 0, because initEconomy zeroes all sizes before
// copying this table.
const UnitSizeEntry kUnitSizes[] = {
    {1, 4},   {2, 20},  {3, 8},   {4, 10},  {5, 10},  {6, 4},   {7, 10},  {301, 1}, {302, 2}, {303, 4},
    {304, 4}, {305, 2}, {306, 0}, {307, 2}, {308, 5}, {309, 3}, {310, 3}, {311, 1}, {312, 3}, {313, 2},
    {314, 2}, {315, 2}, {316, 4}, {317, 3}, {318, 5}, {319, 3}, {320, 3}, {321, 3}, {322, 1}, {323, 4},
    {324, 3}, {325, 3},
};

// Indexed by storage level minus one, so level 1 gives 100 units and level 4 gives 1000.
const uint32_t kStorageCapacities[] = {100, 250, 600, 1000};

} // namespace

// Guards the arrays that are indexed by uid; the caller passes its own method name so that the log
// shows where a bad uid came from.
bool ProfileManager::checkUid(const char* where, uint32_t uid)
{
    if (uid < kUids)
        return true;
    kel::Log::instance().error("ProfileManager::%s() Unknown uid %u\n", where, uid);
    return false;
}

void ProfileManager::initEconomy()
{
    std::fill(std::begin(unitSize), std::end(unitSize), 0u);
    for (const UnitSizeEntry& entry : kUnitSizes)
        unitSize[entry.uid] = entry.size;
    storageBonus = 0;
    listener = nullptr;
    // The level reset leaves type 0 alone: it starts empty once.
    transportLevel[0] = 0;
    tripStart[0] = 0;
    tripCount[0] = 0;
    orders[0].clear();
    resetLevelState();
}

bool ProfileManager::loadPrices(const std::string& scriptName)
{
    kel::Log& log = kel::Log::instance();
    // Zeroing first means that an early return or a skipped entry leaves a price of 0, not one
    // from an earlier load.
    std::fill(std::begin(prices), std::end(prices), 0);
    std::unique_ptr<kel::Script> script(kel::ContentManager::instance().LoadScript(scriptName));
    if (!script) {
        log.error("ProfileManager::loadPrices() '%s' not found: every price is 0\n", scriptName.c_str());
        return false;
    }
    if (!script->executed)
        script->Execute();

    // A broken entry costs its own price only: the rest of the table is still read.
    ScriptBridge::LuaValue table;
    try {
        table = (*script)["prices"].value();
    } catch (const ScriptBridge::LuaError& error) {
        log.error("ProfileManager::loadPrices() '%s': %s\n", scriptName.c_str(), error.what());
    }
    if (table.type() != LUA_TTABLE) {
        log.error("ProfileManager::loadPrices() '%s' has no table 'prices' (%s found): every price is 0\n",
                  scriptName.c_str(), table.typeName().c_str());
        return false;
    }
    const ScriptBridge::LuaValueMap& entries = table.getTable();
    bool complete = true;
    // Counting starts at 1, so prices[0] stays 0. A missing or non-numeric entry makes the method
    // return false, yet the prices that could be read remain in use.
    for (uint32_t uid = 1; uid <= kPricedUids; ++uid) {
        auto it = entries.find(ScriptBridge::LuaValue(uid));
        if (it == entries.end() || it->second.type() != LUA_TNUMBER) {
            log.error("ProfileManager::loadPrices() Price of uid %u is %s, not a number: it is 0\n", uid,
                      it == entries.end() ? "missing" : it->second.typeName().c_str());
            complete = false;
            continue;
        }
        prices[uid] = it->second.getInteger();
    }
    log.info("ProfileManager::loadPrices() Prices read from '%s'%s\n", scriptName.c_str(),
             complete ? "" : " with errors");
    return complete;
}

// Unit sizes, prices, the storage bonus and the listener survive this reset. Capacity stays 0
// until setStorageLevel gets a level from 1 to 4, so before that only the bonus gives room.
void ProfileManager::resetLevelState()
{
    stock[kMoney] = 0;
    displayedMoney = 0;
    std::fill(std::begin(stock), std::end(stock), 0u);
    std::fill(std::begin(produced), std::end(produced), 0u);
    std::fill(std::begin(unlocked), std::end(unlocked), static_cast<uint8_t>(0));
    // Uid 5 is not in this list and starts locked, like the remaining uids.
    for (uint32_t uid : {1u, 2u, 3u, 4u, 6u, 7u})
        unlocked[uid] = 1;
    goals.clear();
    allGoalsDone = false;
    for (uint32_t type = kTruck; type <= kPlane; ++type) {
        transportLevel[type] = 0;
        tripStart[type] = 0;
        tripCount[type] = 0;
        orders[type].clear();
    }
    storageCapacity = 0;
    storageUsed = 0;
    std::memset(slotOffers, 0, sizeof(slotOffers));
    std::memset(slotOfferCount, 0, sizeof(slotOfferCount));
    std::memset(slotBuilding, 0, sizeof(slotBuilding));
    std::memset(slotInitialBuilding, 0, sizeof(slotInitialBuilding));
    storageLevel = 0;
    wellLevel = 0;
    moneyStepTime = 0;
    incomeTime = 0;
    std::memset(activeCollections, 0, sizeof(activeCollections));
    displayedWater = 0.0f;
}

// The listener can veto the change before anything is touched. A negative amount spends money, and
// the call fails without effect when the balance does not cover it.
bool ProfileManager::addMoney(int32_t amount, int32_t reason, int32_t uid)
{
    if (listener && !listener->canChangeMoney(amount, static_cast<uint32_t>(reason), static_cast<uint32_t>(uid)))
        return false;
    // Signed 64-bit arithmetic lets a shortfall show as a negative number: 20 minus 50 gives -30
    // and is refused, where unsigned arithmetic would wrap to a huge balance.
    int64_t money = stock[kMoney];
    int64_t after = money + amount;
    if (after < 0)
        return false;
    produced[kMoney] = static_cast<uint32_t>(std::max(money, after));
    stock[kMoney] = static_cast<uint32_t>(after);
    updateGoals();
    if (listener)
        listener->onMoneyChanged(static_cast<int32_t>(stock[kMoney]));
    return true;
}

// Adds count times price for uids 301 to 326 except 306, and for uid 5. With 3 of uid 301 at price
// 10 and 2 of uid 5 at price 7 the result is 44.
uint32_t ProfileManager::getStockValue() const
{
    uint32_t value = 0;
    for (uint32_t uid = 301; uid <= 326; ++uid) {
        if (uid != 306)
            value += stock[uid] * static_cast<uint32_t>(prices[uid]);
    }
    return value + stock[5] * static_cast<uint32_t>(prices[5]);
}

// A level outside 1 to 4 is stored, but the capacity keeps its previous value.
void ProfileManager::setStorageLevel(uint32_t level)
{
    storageLevel = level;
    if (level >= 1 && level <= 4)
        storageCapacity = kStorageCapacities[level - 1];
}

// Storage can be fuller than its capacity, for instance 120 used of 100 without a bonus; the
// signed difference is then -20 and the method reports 0.
uint32_t ProfileManager::getFreeStorage() const
{
    int64_t free = static_cast<int64_t>(storageCapacity) + storageBonus - storageUsed;
    return free > 0 ? static_cast<uint32_t>(free) : 0;
}

// Clamps to the range of the unsigned counter, so removing more units than are counted ends at 0
// and does not wrap.
void ProfileManager::changeStorageUsed(int64_t delta)
{
    int64_t used = static_cast<int64_t>(storageUsed) + delta;
    storageUsed = static_cast<uint32_t>(std::max<int64_t>(0, std::min<int64_t>(used, UINT32_MAX)));
}

void ProfileManager::registerBuilding(const PlacedBuilding& building, uint8_t slot)
{
    kel::Log& log = kel::Log::instance();
    if (slot < 1 || slot > kSlots) {
        log.error("ProfileManager::registerBuilding() Slot %u is not a building slot\n", slot);
        return;
    }
    if (building.uid < 100 || building.uid > 199 || building.level < 1 || building.level > 4) {
        log.error("ProfileManager::registerBuilding() Uid %u level %u is not a building\n", building.uid,
                  building.level);
        return;
    }
    // Each level of a building has its own code: uid 106 at level 3 is counted as 108.
    uint32_t code = building.uid + building.level - 1;
    stock[code] += 1;
    if (building.uid == 101) {
        setItemCount(kWater, building.charges);
        wellLevel = building.level;
    } else if (building.uid == 106) {
        setStorageLevel(building.level);
    }
    slotInitialBuilding[slot] = code;
    slotBuilding[slot] = code;
    // When the offer list of the slot is full, the building is still registered and only the offer
    // is dropped. A uid divisible by 5 offers the next uid, so 105 offers 106, while 106 offers
    // itself.
    if (slotOfferCount[slot] < kSlotOffers) {
        bool isBase = building.uid % 5 == 0;
        slotOffers[slot][slotOfferCount[slot]++] = isBase ? building.uid + 1 : building.uid;
    }
}

// Slot 0 and slots out of range give 0, the same answer as an empty slot.
uint32_t ProfileManager::getSlotBuilding(uint32_t slot) const { return slot <= kSlots ? slotBuilding[slot] : 0; }

// Changes the present building only; slotInitialBuilding keeps what registerBuilding recorded.
void ProfileManager::setSlotBuilding(uint32_t slot, uint32_t code)
{
    if (slot >= 1 && slot <= kSlots)
        slotBuilding[slot] = code;
    else
        kel::Log::instance().error("ProfileManager::setSlotBuilding() Slot %u is not a building slot\n", slot);
}

uint32_t ProfileManager::getSlotInitialBuilding(uint32_t slot) const
{
    return slot <= kSlots ? slotInitialBuilding[slot] : 0;
}

// Sets an absolute count and leaves the produced counter alone, so only money goals can react to
// it. Setting the count that is already held returns false, just like a failure.
bool ProfileManager::setItemCount(uint32_t uid, uint32_t count)
{
    if (uid == 401)
        uid = kWater;
    if (!checkUid("setItemCount", uid))
        return false;
    int64_t delta = static_cast<int64_t>(count) - stock[uid];
    if (delta == 0)
        return false;
    // Only the difference needs room: going from 2 to 5 items of size 4 needs 12 free units. A
    // lower count gives a negative number and passes even when storage is full.
    int64_t units = static_cast<int64_t>(unitSize[uid]) * delta;
    if (units > static_cast<int64_t>(getFreeStorage()))
        return false;
    stock[uid] = count;
    updateGoals();
    changeStorageUsed(units);
    if (listener)
        listener->onStockChanged(uid, static_cast<int32_t>(count));
    return true;
}

bool ProfileManager::addItem(uint32_t uid)
{
    if (!checkUid("addItem", uid))
        return false;
    bool storable = isStorable(uid);
    if (storable && unitSize[uid] > getFreeStorage())
        return false;
    stock[uid] += 1;
    produced[uid] += 1;
    // The listener is called before goals and used storage change, so a callback that reads them
    // sees the values from before this item.
    if (listener)
        listener->onStockChanged(uid, static_cast<int32_t>(stock[uid]));
    updateGoals();
    if (storable)
        changeStorageUsed(unitSize[uid]);
    return true;
}

// The produced counter is not lowered, so using up an item does not undo progress on its goal.
bool ProfileManager::removeItem(uint32_t uid)
{
    if (!checkUid("removeItem", uid) || stock[uid] == 0)
        return false;
    stock[uid] -= 1;
    if (listener)
        listener->onStockChanged(uid, static_cast<int32_t>(stock[uid]));
    updateGoals();
    if (isStorable(uid))
        changeStorageUsed(-static_cast<int64_t>(unitSize[uid]));
    return true;
}

// Takes all n or none, and counts them as produced as well as in stock.
bool ProfileManager::addItem402(uint32_t n)
{
    // The 64-bit product cannot overflow for a large n, so the comparison with the free storage
    // stays correct.
    uint64_t units = static_cast<uint64_t>(unitSize[kWater]) * n;
    if (units > getFreeStorage())
        return false;
    stock[kWater] += n;
    produced[kWater] += n;
    if (listener)
        listener->onStockChanged(kWater, static_cast<int32_t>(stock[kWater]));
    updateGoals();
    changeStorageUsed(static_cast<int64_t>(units));
    return true;
}

// The new goal is evaluated at once, so one that earlier production already covers is done
// immediately.
void ProfileManager::addGoal(uint32_t uid, uint32_t target)
{
    if (!checkUid("addGoal", uid))
        return;
    goals.push_back(Goal{false, uid, target, 0});
    updateGoals();
}

void ProfileManager::updateGoals()
{
    size_t met = 0;
    for (Goal& goal : goals) {
        // A money goal is latched once reached, because money is measured by the current balance
        // and later spending would otherwise undo it. Other goals are measured by the produced
        // counter.
        if (goal.uid == kMoney && goal.done) {
            ++met;
            continue;
        }
        goal.current = goal.uid == kMoney ? stock[kMoney] : produced[goal.uid];
        if (static_cast<int32_t>(goal.current) >= static_cast<int32_t>(goal.target)) {
            goal.done = true;
            ++met;
        }
    }
    // An empty goal list does not count as completed.
    allGoalsDone = !goals.empty() && met == goals.size();
}

// Sets both counters to the target so that the recount in updateGoals agrees with the done flags.
// Used storage is not changed and the listener is not called.
void ProfileManager::completeGoals()
{
    for (Goal& goal : goals) {
        goal.done = true;
        stock[goal.uid] = goal.target;
        produced[goal.uid] = goal.target;
    }
    updateGoals();
}

void ProfileManager::update()
{
    updateTransport(kPlane);
    updateTransport(kTruck);

    float water = static_cast<float>(stock[kWater]);
    float d = water - displayedWater;
    // The dead band is half of the 0.1 step, which keeps the figure from swinging around its
    // target once it has arrived.
    if (d > 0.05f || d < -0.05f)
        displayedWater += d > 0.0f ? 0.1f : -0.1f;

    kel::Timer& timer = kel::Timer::instance();
    if (isCollectionActive(4)) {
        incomeTime += timer.clocks[kel::Timer::CLOCK_GAME].delta;
        if (incomeTime >= 1000) {
            // Pays 5 per 1000 of game time, with the fraction cut off: 1500 gives 7. The whole
            // accumulated time is then dropped, so no remainder carries over.
            addMoney(static_cast<int32_t>(incomeTime / 1000.0 * 5.0), 6, 0);
            incomeTime = 0;
        }
    }

    uint32_t now = timer.clocks[kel::Timer::CLOCK_INTERFACE].time;
    // The unsigned difference stays right when the interface clock wraps around.
    if (now - moneyStepTime >= 50) {
        moneyStepTime = now;
        uint32_t money = stock[kMoney];
        if (displayedMoney != money) {
            uint32_t distance = money > displayedMoney ? money - displayedMoney : displayedMoney - money;
            // The step shrinks with the distance and never exceeds it, so the figure cannot
            // overshoot. A gap of 1250 closes with one step of 1000, two of 100, four of 10 and
            // ten of 1.
            uint32_t step = distance >= 10000 ? 10000 : distance >= 1000 ? 1000 : distance > 100 ? 100 : distance > 10 ? 10 : 1;
            displayedMoney = money > displayedMoney ? displayedMoney + step : displayedMoney - step;
        }
    }
}

} // namespace vdr
