// The level scene's Lua class "SceneGamePlay": the 21 methods a level script calls on "Scene".
#include "play/SceneGamePlay.h"

#include "core/Log.h"
#include "profile/ProfileManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "script/LuaClass.h"
#include "script/LuaError.h"
#include "script/Script.h"
#include "world/Building.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace vdr {

namespace {

using ScriptBridge::LuaClass;
using ScriptBridge::LuaError;
using ScriptBridge::LuaMethodToken;
using ScriptBridge::LuaValue;
using ScriptBridge::LuaValueList;
using ScriptBridge::TypeMismatchError;

// Connects the level scene to Lua: each handler checks and converts its arguments, then reads or
// changes the scene or its profile. Most handlers take a list of Lua values and return a list of
// results, and they report bad input by throwing. The method table is filled when kMethods is
// initialised, and registerLuaClass then sets the liveness check and registers the class. That
// check looks up a static set of scene addresses, which LiveMark objects fill and empty, so a
// script's reference can be tested without touching the scene.
std::set<const void*>& LiveScenes()
{
    static std::set<const void*> scenes;
    return scenes;
}

// Only compares the address and never follows it, so it may be asked about a scene that has
// already been freed.
bool IsLiveScene(const void* scene) { return LiveScenes().count(scene) != 0; }

// For handlers with a fixed number of arguments; one too many is refused just like one too few. It
// must run before the arguments are indexed.
void RequireCount(const LuaValueList& arguments, size_t count, const char* text)
{
    if (arguments.size() != count)
        throw LuaError(text);
}

// Refuses only an empty list, so further arguments are let through.
void RequireSome(const LuaValueList& arguments, const char* text)
{
    if (arguments.empty())
        throw LuaError(text);
}

// The value's own type must be number: a numeric string such as "5" is refused, not converted.
double Number(const LuaValue& value)
{
    if (value.type() != LUA_TNUMBER)
        throw TypeMismatchError("number", value.typeName());
    return value.getNumber();
}

// Truncated toward zero; outside the 32-bit range (and NaN) it is INT32_MIN, which every range refuses.
int32_t Integer(const LuaValue& value)
{
    // Called only for its type check; the returned value is dropped.
    Number(value);
    return value.getInteger();
}

// The value must really be a string, so a number is not turned into a name.
const std::string& Name(const LuaValue& value)
{
    if (value.type() != LUA_TSTRING)
        throw TypeMismatchError("string", value.typeName());
    return value.getString();
}

// Script input that would name nothing of the game's tables is refused before anything changes.
int32_t InRange(const char* method, const char* what, int32_t value, int32_t low, int32_t high)
{
    // Both ends belong to the range. Kind 8 against 1..7 throws a text ending in "creature kind 8
    // is outside 1..7."
    if (value < low || value > high)
        throw LuaError(std::string(method) + "() " + what + " " + std::to_string(value) + " is outside " +
                       std::to_string(low) + ".." + std::to_string(high) + ".");
    return value;
}

// A count as its unsigned field keeps it: truncated toward zero, and one beyond the field's range held at the
// largest count it can hold. A negative count (kept unsigned it would be some four billion) is refused.
uint32_t Count(const char* method, const LuaValue& value)
{
    // Truncating comes before the sign test, so 2.9 counts as 2, and -0.5 becomes zero and passes,
    // while -1 is refused.
    const double count = std::trunc(Number(value));
    // NaN has to be caught by itself, since it compares false with everything and would slip past
    // both tests below.
    if (std::isnan(count))
        throw LuaError(std::string(method) + "() The count is not a number.");
    if (count < 0.0)
        throw LuaError(std::string(method) + "() Negative count.");
    // The limit is applied before the cast because converting a double beyond the 32-bit range is
    // undefined; infinity ends up at UINT32_MAX too.
    return count >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(count);
}

// The drop step brings a trigger's creatures in one frame, each set up and placed against all the others: a
// count far beyond any level's would stall the game for minutes, so it is lowered to this with a warning.
constexpr uint32_t kMaxDropCount = 1000;

LuaValueList None() { return LuaValueList(); }

// Unlike the other handlers, this one works on the Lua state directly: it pushes a vector object
// and returns 1, the number of results on the stack.
int luaGetRandomPoint(SceneGamePlay& scene, lua_State* state)
{
    const kel::Vector3f p = scene.getRandomFieldPoint();
    kel::ScriptVector3f point{LuaValueList()};
    point.x = p.x;
    point.y = p.y;
    // The script gets a point on the ground plane, whatever height the field point has.
    point.z = 0.0f;
    ScriptBridge::pushLuaClassObject(state, &point, sizeof(point), kel::ScriptVector3f::luaClassName(), false);
    return 1;
}

// Stands behind five method names: getPlayer, getCreature, getBuilding, getTransport and
// addTransport. It accepts any arguments and returns nothing, so a script that reads a result gets
// nil.
LuaValueList luaIgnoring(SceneGamePlay&, const LuaValueList&) { return None(); }

LuaValueList luaAddCreature(SceneGamePlay& scene, const LuaValueList& arguments)
{
    const char* m = "SceneFarm::luaAddCreature";
    RequireCount(arguments, 1, "SceneFarm::luaAddCreature() Exactly one parameter was expected.");
    int32_t kind = InRange(m, "creature kind", Integer(arguments[0]), 1, 7);
    // Created only after the kind has passed its check, then handed over to the scene.
    scene.addCreature(new Creature(kind));
    return None();
}

// The result points either to a literal or into the caller's buffer, so the buffer must live as
// long as the name is used. Place 3 gives "tag_buildings_3".
const char* PlaceTag(int32_t place, char (&buffer)[32])
{
    if (place == 10)
        return "tag_storage";
    if (place == 11)
        return "tag_well";
    std::snprintf(buffer, sizeof(buffer), "tag_buildings_%d", place);
    return buffer;
}

// The first building given for a place goes into the scene; later ones for the same place are only
// entered in the profile. All three arguments are converted and checked before anything is
// created.
LuaValueList luaAddBuilding(SceneGamePlay& scene, const LuaValueList& arguments)
{
    const char* m = "SceneFarm::luaAddBuilding";
    RequireCount(arguments, 3, "SceneFarm::luaAddBuilding() Three parameteres was expected.\n");
    int32_t uid = Integer(arguments[0]);
    int32_t level = Integer(arguments[1]);
    int32_t place = Integer(arguments[2]);
    InRange(m, "type uid", uid, 100, 184);
    InRange(m, "level", level, 1, 4);
    InRange(m, "place", place, 1, 11);

    // Held by a unique_ptr, so the building is freed if something below throws or if it is not
    // handed to the scene.
    std::unique_ptr<Building> building(new Building(uid, level, place));
    // Puts the model at the place's tag. Without a location model, or without the tag, the
    // building is still added and keeps its own transform.
    if (scene.sceneModel) {
        char buffer[32];
        const char* tagName = PlaceTag(place, buffer);
        kel::MOTag* tag = scene.sceneModel->GetTag(tagName);
        if (!tag)
            kel::Log::instance().warning("SceneFarm::luaAddBuilding() The location has no tag %s\n", tagName);
        else if (building->model)
            building->model->transform = tag->GetMatrix();
    }

    ProfileManager* profile = scene.getProfile();
    // Must be read before registerBuilding below, which lengthens the place's record. Without a
    // profile the building stands in any case.
    const bool standing = !profile || profile->slotOfferCount[place] == 0;
    // release() empties `building`, so this plain pointer is kept for the registration that
    // follows.
    Building* placed = building.get();
    if (standing)
        scene.addBuilding(building.release());
    if (profile) {
        // Only the building with uid 101 is registered with charges, taken from its output limit
        // for grass; the others get 0.
        const uint32_t charges =
            placed->uid == 101 ? static_cast<uint32_t>(placed->outputLimit[kItemGrass]) : 0u;
        profile->registerBuilding({static_cast<uint32_t>(placed->uid), placed->level, charges},
                                  static_cast<uint8_t>(place));
    }
    // A later building of a place only lengthens the place's record: `building` still owns it here.
    return None();
}

LuaValueList luaAddItem(SceneGamePlay& scene, const LuaValueList& arguments)
{
    const char* m = "SceneFarm::luaAddItem";
    RequireCount(arguments, 1, "SceneFarm::luaAddItem() One parameteres was expected.\n");
    int32_t uid = Integer(arguments[0]);
    // The sign is tested first, because the cast would turn -1 into 4294967295.
    if (uid < 0 || !Item::hasModel(static_cast<uint32_t>(uid)))
        throw LuaError(std::string(m) + "() Item " + std::to_string(uid) + " has no item model.");
    Item* item = new Item(static_cast<uint32_t>(uid));
    scene.addItem(item);
    // The position is written after addItem, so it replaces any that the item had by then.
    // Elements 12 to 14 of the transform hold the translation.
    const kel::Vector3f p = scene.getRandomFieldPoint();
    if (item->model) {
        item->model->transform.m[12] = p.x;
        item->model->transform.m[13] = p.y;
        item->model->transform.m[14] = p.z;
    }
    return None();
}

// Bad input throws before the trigger is stored; only an excessive count is corrected instead of
// refused.
LuaValueList luaAddDropTrigger(SceneGamePlay& scene, const LuaValueList& arguments)
{
    const char* m = "SceneFarm::luaAddDropTrigger";
    RequireCount(arguments, 3, "SceneFarm::luaAddDropTrigger() Three parameteres was expected.\n");
    int32_t time = Integer(arguments[0]);
    int32_t kind = Integer(arguments[1]);
    uint32_t count = Count(m, arguments[2]);
    if (time < 0)
        throw LuaError(std::string(m) + "() Negative drop time.");
    InRange(m, "creature kind", kind, 1, 7);
    // A count of 5000 is lowered to 1000 and the trigger is still added. The time and kind were
    // checked before this, so a refused call logs no such warning.
    if (count > kMaxDropCount) {
        kel::Log::instance().warning("%s() A drop of %u creatures is lowered to %u.\n", m, count, kMaxDropCount);
        count = kMaxDropCount;
    }
    scene.addDropTrigger(static_cast<uint32_t>(time), static_cast<uint32_t>(kind), count);
    return None();
}

LuaValueList luaSendGlobalEvent(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireSome(arguments, "SceneFarm::luaSendGlobalEvent() One parameteres was expected.\n");
    // Pairs stored before a wrong one stay; a name with no value after it is ignored.
    for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        const std::string& name = Name(arguments[i]);
        // An existing event of that name is overwritten. The number is narrowed to a float, so 0.1
        // comes back to the script slightly changed.
        scene.globalEvents[name] = static_cast<float>(Number(arguments[i + 1]));
    }
    return None();
}

// Returns two results, a found flag and the value, so a script can tell a stored 0 from a missing
// event. The lookup uses find, which adds no entry for an unknown name.
LuaValueList luaGetGloabEvent(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireSome(arguments, "SceneFarm::luaGetGloabEvent() One parameteres was expected.\n");
    auto found = scene.globalEvents.find(Name(arguments[0]));
    if (found == scene.globalEvents.end())
        return LuaValueList{LuaValue(false), LuaValue(0.0)};
    return LuaValueList{LuaValue(true), LuaValue(static_cast<double>(found->second))};
}

// Deleting a name that was never stored does nothing.
LuaValueList luaDeleteGloabEvent(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireSome(arguments, "SceneFarm::luaDeleteGloabEvent() One parameteres was expected.\n");
    scene.globalEvents.erase(Name(arguments[0]));
    return None();
}

// (minutes x 60 + seconds) x 1000, in 64 bits and kept as the field's 32 bits.
uint32_t MedalTime(const LuaValueList& arguments)
{
    // The 64-bit variables keep the products from overflowing. 3 minutes and 30 seconds make 210
    // seconds, stored as 210000.
    int64_t minutes = Integer(arguments[0]);
    int64_t seconds = Integer(arguments[1]);
    return static_cast<uint32_t>((minutes * 60 + seconds) * 1000);
}

LuaValueList luaSetGoldTime(SceneGamePlay& scene, const LuaValueList& arguments)
{
    // MedalTime indexes both arguments without a test of its own, so the count has to be checked
    // first; the same goes for the silver time.
    RequireCount(arguments, 2, "SceneFarm::luaSetGoldTime() Two parameteres was expected.\n");
    scene.goldTime = MedalTime(arguments);
    return None();
}

LuaValueList luaSetSilverTime(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireCount(arguments, 2, "SceneFarm::luaSetSilverTime() Two parameteres was expected.\n");
    scene.silverTime = MedalTime(arguments);
    return None();
}

// Any number is accepted and kept as a float.
LuaValueList luaSetBearChance(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "SceneFarm::luaSetBearChance() One parameteres was expected.\n");
    scene.bearChance = static_cast<float>(Number(arguments[0]));
    return None();
}

LuaValueList luaSetMoleChance(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "SceneFarm::luaSetMoleChance() One parameteres was expected.\n");
    scene.moleChance = static_cast<float>(Number(arguments[0]));
    return None();
}

// Reads the first argument unchecked, so callers verify the count beforehand. The method name is
// passed along so that an error names the function the script called.
uint32_t MoleCount(const char* method, const LuaValueList& arguments) { return Count(method, arguments[0]); }

LuaValueList luaSetMoleCountVeteran(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "SceneFarm::luaSetMoleCountVeteran() One parameteres was expected.\n");
    scene.moleCountVeteran = MoleCount("SceneFarm::luaSetMoleCountVeteran", arguments);
    return None();
}

LuaValueList luaSetMoleCountMature(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "SceneFarm::luaSetMoleCountMature() One parameteres was expected.\n");
    scene.moleCountMature = MoleCount("SceneFarm::luaSetMoleCountMature", arguments);
    return None();
}

LuaValueList luaSetMoleCountBeginner(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "SceneFarm::luaSetMoleCountBeginner() One parameteres was expected.\n");
    scene.moleCountBeginner = MoleCount("SceneFarm::luaSetMoleCountBeginner", arguments);
    return None();
}

LuaValueList luaIsCollectionEffectActive(SceneGamePlay& scene, const LuaValueList& arguments)
{
    RequireSome(arguments, "SceneFarm::luaIsCollectionEffectActive() One parameteres was expected.\n");
    int32_t id = Integer(arguments[0]);
    ProfileManager* profile = scene.getProfile();
    // Without a profile, or with a negative id, the answer is false and not an error. The sign
    // test comes before the cast, which would otherwise make a huge id.
    bool active = profile && id >= 0 && profile->isCollectionActive(static_cast<uint32_t>(id));
    return LuaValueList{LuaValue(active)};
}

// `auto` lets one template take both handler shapes: the list-based ones and luaGetRandomPoint,
// which works on the Lua state.
template <auto Body>
LuaMethodToken Add(const char* name)
{
    return LuaClass<SceneGamePlay>::addMethod<Body>(name);
}

// The method table's order is the order of these initialisers.
const LuaMethodToken kMethods[] = {
    Add<&luaGetRandomPoint>("getRandomPoint"),
    Add<&luaIgnoring>("getPlayer"),
    Add<&luaIgnoring>("getCreature"),
    Add<&luaIgnoring>("getBuilding"),
    Add<&luaIgnoring>("getTransport"),
    Add<&luaAddCreature>("addCreature"),
    Add<&luaIgnoring>("addTransport"),
    Add<&luaAddBuilding>("addBuilding"),
    Add<&luaAddItem>("addItem"),
    Add<&luaAddDropTrigger>("addDropTrigger"),
    Add<&luaSendGlobalEvent>("sendGlobalEvent"),
    Add<&luaGetGloabEvent>("getGlobalEvent"),
    Add<&luaDeleteGloabEvent>("deleteGlobalEvent"),
    Add<&luaSetGoldTime>("setGoldTime"),
    Add<&luaSetSilverTime>("setSilverTime"),
    Add<&luaSetBearChance>("setBearChance"),
    Add<&luaSetMoleChance>("setMoleChance"),
    Add<&luaSetMoleCountVeteran>("setMoleCountVeteran"),
    Add<&luaSetMoleCountMature>("setMoleCountMature"),
    Add<&luaSetMoleCountBeginner>("setMoleCountBeginner"),
    Add<&luaIsCollectionEffectActive>("isCollectionEffectActive"),
};

} // namespace

// Enters the scene's address as live. Only the address is used, so the scene does not have to be
// fully built at this point.
SceneGamePlay::LiveMark::LiveMark(const SceneGamePlay* scene) : scene(scene) { LiveScenes().insert(scene); }

// From here on the liveness check refuses this scene's address.
SceneGamePlay::LiveMark::~LiveMark() { LiveScenes().erase(scene); }

// The liveness check is set before the class is registered, so it is in place by the time a script
// can use the class.
void SceneGamePlay::registerLuaClass(const ScriptBridge::LuaSlot& slot)
{
    (void)kMethods;
    // "Scene" held by a state that outlives its level raises instead of reaching the freed scene.
    LuaClass<SceneGamePlay>::setReferenceCheck(&IsLiveScene);
    LuaClass<SceneGamePlay>::registerLuaClass(slot);
}

} // namespace vdr
