// The truck and the plane of a level: load lists, trips on the game clock, payment and delivery.
#include "profile/ProfileManager.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "resource/ContentManager.h"
#include "sound/Sound.h"

#include <algorithm>

namespace vdr {

namespace {

// These five tables are indexed by transport level minus 1, so the getters below check for levels
// 1 to 4 before reading them. A further level needs an entry in each table and a wider check in
// each getter.
const uint32_t kSlotsByLevel[] = {2, 3, 5, 7};
const uint32_t kTruckCapacity[] = {40, 100, 240, 500};
const uint32_t kPlaneCapacity[] = {30, 60, 120, 250};
const uint32_t kTruckTrip[] = {25000, 20000, 20000, 17000};
const uint32_t kPlaneTrip[] = {20000, 17000, 14000, 12000};

uint32_t GameTime() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time; }

} // namespace

// Guards the per-type arrays: the methods that change a load or a trip log a bad type here, while
// the const getters return 0 or false without logging.
bool ProfileManager::checkType(const char* where, uint32_t type)
{
    if (type < kTransportTypes)
        return true;
    kel::Log::instance().error("ProfileManager::%s() Unknown transport type %u\n", where, type);
    return false;
}

void ProfileManager::playSound(const char* name)
{
    if (kel::Sound* sound = kel::ContentManager::instance().LoadSound(name))
        sound->Play();
}

bool ProfileManager::isTransportReady(uint32_t type) const
{
    // A tripStart of 0 means the transport is at home, so ready means owned (level above 0) and
    // not travelling.
    return type < kTransportTypes && transportLevel[type] > 0 && tripStart[type] == 0;
}

// The pointer leads into the type's vector, so it holds only until a line is added to or erased
// from that list.
TransportOrder* ProfileManager::findOrder(uint32_t type, uint32_t uid)
{
    if (!checkType("findOrder", type))
        return nullptr;
    for (TransportOrder& order : orders[type]) {
        if (order.uid == uid)
            return &order;
    }
    return nullptr;
}

uint32_t ProfileManager::getOrderItemCount(uint32_t type, uint32_t uid) const
{
    if (type >= kTransportTypes)
        return 0;
    uint32_t count = 0;
    for (const TransportOrder& order : orders[type]) {
        if (order.uid == uid)
            count += order.count;
    }
    return count;
}

uint32_t ProfileManager::getOrderCount(uint32_t type) const
{
    if (type >= kTransportTypes)
        return 0;
    uint32_t load = 0;
    for (const TransportOrder& order : orders[type])
        load += order.load;
    return load;
}

// With a capacity of 0 (type 0, or level 0) even an empty list counts as full, since 0 >= 0.
bool ProfileManager::isOrderFull(uint32_t type) const { return getOrderCount(type) >= getTransportCapacity(type); }

float ProfileManager::getOrderFill(uint32_t type) const
{
    uint32_t capacity = getTransportCapacity(type);
    return capacity ? static_cast<float>(getOrderCount(type)) / static_cast<float>(capacity) : 0.0f;
}

// Uses the same price for both directions: the plane pays this sum at departure, and the truck
// earns the same per-item price on arrival. Uids above kPricedUids add 0.
uint32_t ProfileManager::getOrderPrice(uint32_t type) const
{
    if (type >= kTransportTypes)
        return 0;
    uint32_t price = 0;
    for (const TransportOrder& order : orders[type])
        price += static_cast<uint32_t>(getPrice(order.uid)) * order.count;
    return price;
}

void ProfileManager::addOrderItem(uint32_t type, uint32_t uid)
{
    if (!checkType("addOrderItem", type) || !checkUid("addOrderItem", uid))
        return;
    // The truck can only load what is in stock; the plane buys its goods, so stock does not limit
    // it.
    if (type == kTruck && getOrderItemCount(type, uid) >= stock[uid])
        return;
    // Summed in 64 bits so that a large unit size cannot wrap past the check. At truck level 1
    // (capacity 40) with a unit size of 6, six items load 36 and the seventh is refused, as 42 >
    // 40.
    if (static_cast<uint64_t>(unitSize[uid]) + getOrderCount(type) > getTransportCapacity(type))
        return;
    TransportOrder* line = findOrder(type, uid);
    if (!line) {
        // Only a new uid needs a slot; more of a listed one joins its line. The capacity test has
        // already passed here, so no line with count 0 is left behind.
        if (orders[type].size() >= getTransportSlots(type))
            return;
        orders[type].push_back(TransportOrder{uid, 0, 0});
        line = &orders[type].back();
    }
    line->load += unitSize[uid];
    line->count += 1;
    if (listener)
        listener->onOrderChanged(type, uid, static_cast<int32_t>(line->count));
}

void ProfileManager::removeOrderItem(uint32_t type, uint32_t uid)
{
    TransportOrder* line = findOrder(type, uid);
    if (!line)
        return;
    // Clamped so that the load cannot wrap below 0 if the unit size is larger than what the line
    // holds.
    line->load -= std::min(line->load, getUnitSize(uid));
    line->count -= 1;
    uint32_t count = line->count;
    if (listener)
        listener->onOrderChanged(type, uid, static_cast<int32_t>(count));
    if (count == 0) {
        std::vector<TransportOrder>& list = orders[type];
        list.erase(list.begin() + (line - list.data()));
    }
}

bool ProfileManager::removeOrderAt(uint32_t type, uint32_t position)
{
    if (!checkType("removeOrderAt", type) || position >= orders[type].size())
        return false;
    orders[type].erase(orders[type].begin() + position);
    return true;
}

void ProfileManager::addOrderMax(uint32_t type, uint32_t uid)
{
    if (!checkType("addOrderMax", type) || !checkUid("addOrderMax", uid))
        return;
    // The plane has no stock to bound the loop below, so 100 items is its ceiling; type 0 gets 0
    // and loads nothing.
    uint32_t available = type == kTruck ? stock[uid] : type == kPlane ? 100 : 0;
    if (type == kTruck && available == 0)
        return;
    std::vector<TransportOrder>& list = orders[type];
    // The old line goes first, so its units and slot are free again and the refill counts from
    // zero.
    list.erase(std::remove_if(list.begin(), list.end(), [uid](const TransportOrder& o) { return o.uid == uid; }),
               list.end());
    for (uint32_t loaded = 0; loaded < available; ++loaded) {
        uint32_t before = getOrderItemCount(type, uid);
        addOrderItem(type, uid);
        // addOrderItem reports no result, so an unchanged count is the sign that it refused. With
        // 10 of 40 units taken by other goods and a unit size of 4, seven items fit (38) and the
        // eighth, at 42, ends the loop.
        if (getOrderItemCount(type, uid) == before)
            break;
    }
}

void ProfileManager::sendTransport(uint32_t type)
{
    if (!checkType("sendTransport", type))
        return;
    std::vector<TransportOrder>& list = orders[type];
    if (type == kTruck) {
        uint64_t units = 0;
        for (const TransportOrder& order : list) {
            units += order.count;
            // Storable goods leave the stock and free their storage at departure, not on arrival.
            // Uid 5 is storable too, so it is handled here and not as an entity, although it lies
            // within 1 to 99.
            if (isStorable(order.uid)) {
                changeStorageUsed(-static_cast<int64_t>(unitSize[order.uid]) * order.count);
                // The stock may have shrunk since the line was filled: it never wraps below 0.
                stock[order.uid] -= std::min(stock[order.uid], order.count);
            } else if (order.uid >= 1 && order.uid <= 99 && listener) {
                for (uint32_t i = 0; i < order.count; ++i)
                    listener->removeEntity(order.uid);
            }
        }
        // An empty truck does not leave; units counts items of every kind, including those that
        // neither branch above handles.
        if (units == 0)
            return;
    } else if (type == kPlane) {
        uint32_t price = getOrderPrice(type);
        // The plane is paid for before it leaves. If addMoney refuses, no trip starts and the load
        // list stays as it was.
        if (!addMoney(-static_cast<int32_t>(price), 4, 0))
            return;
        playSound("store/sounds/sfx_buy");
    }
    // 0 means "no trip": a trip begun at game time 0 starts at 1 ms.
    tripStart[type] = std::max<uint32_t>(GameTime(), 1);
    tripCount[type] += 1;
    if (listener)
        listener->sendTransport(type);
}

float ProfileManager::updateTransport(uint32_t type)
{
    if (!checkType("updateTransport", type) || transportLevel[type] == 0 || tripStart[type] == 0)
        return 1.0f;
    float tripTime = getTripTime(type);
    // The share of the trip done: 10000 ms into a level 1 truck trip of 25000 gives 0.4. A trip
    // time of 0 counts as arrived at once.
    float progress = tripTime > 0.0f ? static_cast<float>(GameTime() - tripStart[type]) / tripTime : 1.0f;
    if (progress < 1.0f)
        return progress;
    // Cleared before the listener is called, so the transport already counts as home during the
    // callbacks and the delivery runs once per trip. The load list is still filled when
    // onTransportDelivered runs.
    tripStart[type] = 0;
    if (listener)
        listener->onTransportDelivered(type);
    std::vector<TransportOrder>& list = orders[type];
    if (type == kTruck) {
        // The truck is paid on arrival, at the prices of that moment; the list kept during the
        // trip is the record of what was sold.
        for (const TransportOrder& order : list)
            addMoney(getPrice(order.uid) * static_cast<int32_t>(order.count), 5, 0);
        playSound("store/sounds/sfx_cash");
        list.clear();
    } else if (type == kPlane && listener) {
        // A copy: the scene may change the lists while it places what came.
        std::vector<TransportOrder> delivered;
        delivered.swap(list);
        for (const TransportOrder& order : delivered) {
            for (uint32_t i = 0; i < order.count; ++i)
                listener->spawnEntity(order.uid);
        }
    }
    // Runs after the money or goods have arrived, so that the goals are checked against the new
    // state.
    updateGoals();
    if (listener)
        listener->onTransportReturning(type);
    return progress;
}

float ProfileManager::getTripTime(uint32_t type) const
{
    if (type != kTruck && type != kPlane)
        return 0.0f;
    uint32_t level = transportLevel[type];
    if (level < 1 || level > 4)
        return 0.0f;
    float time = static_cast<float>(type == kTruck ? kTruckTrip[level - 1] : kPlaneTrip[level - 1]);
    // The two reductions add up for the truck: at level 4 with both collections active, 17000 -
    // 2000 - 4000 leaves 11000 ms. The shortest plane trip is 12000 - 2000 = 10000 ms, so the
    // result stays above 0 with these tables.
    if (isCollectionActive(3))
        time -= 2000.0f;
    if (type == kTruck && isCollectionActive(7))
        time -= 4000.0f;
    return time;
}

uint32_t ProfileManager::getTransportSlots(uint32_t type) const
{
    uint32_t level = type < kTransportTypes ? transportLevel[type] : 0;
    return level >= 1 && level <= 4 ? kSlotsByLevel[level - 1] : 0;
}

uint32_t ProfileManager::getTransportCapacity(uint32_t type) const
{
    if (type != kTruck && type != kPlane)
        return 0;
    uint32_t level = transportLevel[type];
    if (level < 1 || level > 4)
        return 0;
    return type == kTruck ? kTruckCapacity[level - 1] : kPlaneCapacity[level - 1];
}

} // namespace vdr
