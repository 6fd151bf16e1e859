// The profile manager's five methods for level scripts, on the Lua object "Profile".
#include "profile/ProfileManager.h"

#include "script/LuaClass.h"
#include "script/LuaError.h"

namespace vdr {

using ScriptBridge::LuaClass;
using ScriptBridge::LuaError;
using ScriptBridge::LuaMethodToken;
using ScriptBridge::LuaValueList;

namespace {

// The method table's order is the order of these initialisers.
const LuaMethodToken kSetMoneyCount = LuaClass<ProfileManager>::addMethod<&ProfileManager::luaSetMoneyCount>("setMoneyCount");
const LuaMethodToken kSetItemCount = LuaClass<ProfileManager>::addMethod<&ProfileManager::luaSetItemCount>("setItemCount");
const LuaMethodToken kAddGoal = LuaClass<ProfileManager>::addMethod<&ProfileManager::luaAddGoal>("addGoal");
const LuaMethodToken kSetTransportLevel =
    LuaClass<ProfileManager>::addMethod<&ProfileManager::luaSetTransportLevel>("setTransportLevel");
// Scripts call this one unlockEntity, while the method and its error texts use the name
// luaUnlockBuy.
const LuaMethodToken kUnlockEntity = LuaClass<ProfileManager>::addMethod<&ProfileManager::luaUnlockBuy>("unlockEntity");

// Has to run before an argument is indexed, since the list may be shorter than the method needs.
// The text knows two cases, matching the counts of 1 and 2 passed below.
void RequireCount(const LuaValueList& arguments, size_t count, const char* method)
{
    if (arguments.size() != count)
        throw LuaError(std::string("ProfileManager::") + method + "() " +
                       (count == 1 ? "One" : "Two") + " parameteres was expected.");
}

// A uid argument of the tables 0..517; anything else raises, before any effect.
uint32_t RequireUid(const ScriptBridge::LuaValue& argument, const char* method)
{
    int32_t uid = argument.getInteger();
    // The test is made on the signed value, before the cast: -1 would otherwise become 4294967295
    // as an index. The uids index tables such as unlocked, so the bound must match their size.
    if (uid < 0 || uid >= static_cast<int32_t>(ProfileManager::kUids))
        throw LuaError(std::string("ProfileManager::") + method + "() Unknown uid.");
    return static_cast<uint32_t>(uid);
}

} // namespace

void ProfileManager::registerLuaClass(const ScriptBridge::LuaSlot& slot)
{
    LuaClass<ProfileManager>::registerLuaClass(slot);
}

LuaValueList ProfileManager::luaSetMoneyCount(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaSetMoneyCount");
    int32_t money = arguments[0].getInteger();
    // A negative sum would be stored as a wrapped, huge money.
    if (money < 0)
        throw LuaError("ProfileManager::luaSetMoneyCount() Negative money.");
    // The sum replaces the money held; it is not added to it. It is written straight to the stock
    // table rather than through setItemCount.
    stock[kMoney] = static_cast<uint32_t>(money);
    return LuaValueList();
}

LuaValueList ProfileManager::luaSetItemCount(const LuaValueList& arguments)
{
    RequireCount(arguments, 2, "luaSetItemCount");
    uint32_t uid = RequireUid(arguments[0], "luaSetItemCount");
    uint32_t count = static_cast<uint32_t>(arguments[1].getInteger());
    setItemCount(uid, count);
    return LuaValueList();
}

LuaValueList ProfileManager::luaAddGoal(const LuaValueList& arguments)
{
    RequireCount(arguments, 2, "luaAddGoal");
    uint32_t uid = RequireUid(arguments[0], "luaAddGoal");
    uint32_t target = static_cast<uint32_t>(arguments[1].getInteger());
    addGoal(uid, target);
    return LuaValueList();
}

LuaValueList ProfileManager::luaSetTransportLevel(const LuaValueList& arguments)
{
    RequireCount(arguments, 2, "luaSetTransportLevel");
    int32_t type = arguments[0].getInteger();
    // The type is used directly as an index into transportLevel, so both bounds are tested before
    // the level is even read.
    if (type < 0 || type >= static_cast<int32_t>(kTransportTypes))
        throw LuaError("ProfileManager::luaSetTransportLevel() Unknown transport type.");
    int32_t level = arguments[1].getInteger();
    transportLevel[type] = static_cast<uint8_t>(level);
    return LuaValueList();
}

LuaValueList ProfileManager::luaUnlockBuy(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaUnlockBuy");
    uint32_t uid = RequireUid(arguments[0], "luaUnlockBuy");
    // This covers every valid uid, including 0, those from 300 up and a base itself, which the
    // loop below does not reach.
    unlocked[uid] = 1;
    // These uids form groups of five, with the base at the multiple of 5. For uid 213 the base is
    // 210, and the loop sets 213, 212 and 211.
    if (uid >= 100 && uid <= 299) {
        // Every lower level of the type down to base + 1; the base (the empty plot) keeps its value.
        uint32_t base = uid - uid % 5;
        for (uint32_t lower = uid; lower > base; --lower)
            unlocked[lower] = 1;
    } else if (uid >= 1 && uid <= 99 && listener) {
        // The listener hears of uids 1 to 99 only, and on each call, even when the entity was
        // unlocked before.
        listener->onEntityUnlocked(uid);
    }
    return LuaValueList();
}

} // namespace vdr
