// The Lua class "Creature": the forty methods through which the AI script drives its animal, their wrappers and the class table.
#include "world/Creature.h"

#include "core/Log.h"
#include "core/Math.h"
#include "graphics/MOEmitter.h"
#include "play/SceneGamePlay.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "script/LuaClass.h"
#include "script/LuaError.h"
#include "script/Script.h"
#include "sound/Sound.h"
#include "win32/crt.h"
#include "world/Item.h"

#include <cmath>
#include <cstring>
#include <string>

namespace vdr {

namespace {

using ScriptBridge::LuaBlock;
using ScriptBridge::LuaClass;
using ScriptBridge::LuaError;
using ScriptBridge::LuaMethodToken;
using ScriptBridge::LuaObjectRecord;
using ScriptBridge::LuaValue;
using ScriptBridge::LuaValueList;
using ScriptBridge::TypeMismatchError;

// Lets the AI script drive a creature through Lua methods. Static initialisers fill a method
// table, and registerLuaClass hands the class to a Lua state. A call lands in one of two wrappers,
// which turns the first stack value into a creature that still exists and then runs the member.
// List-form members take converted arguments and return a list of results; raw-form members push
// their own. The members mostly check arguments, then read or change the creature's fields or ask
// its scene. Pointers coming from a script are compared with known live objects before they are
// followed.
typedef LuaValueList (Creature::*ListBody)(const LuaValueList&);
typedef int (Creature::*RawBody)(lua_State*);

const std::string* CreatureTag() { return LuaClass<Creature>::classTag(); }

// Items travel to the script as "Entity" references, so this is the tag LiveItem expects. It is
// looked up once and kept.
const std::string* EntityTag()
{
    static const std::string* tag = ScriptBridge::Impl::ClassTag("Entity");
    return tag;
}

// Builds messages of one shape: "luaGoTo" with kNoModel gives "Creature::luaGoTo() Model not
// loaded."
std::string Text(const char* member, const char* what) { return std::string("Creature::") + member + "() " + what; }

// A record's creature while it exists (made by "new" or still owned by its level); null otherwise.
// The pointer is only compared until the creature is known to exist.
Creature* LiveCreature(const LuaObjectRecord& record)
{
    return record.object && Creature::isLive(record.object) ? static_cast<Creature*>(record.object) : nullptr;
}

// The creature a method is called on. Another class's value raises the type mismatch; a value that refers
// to no creature, or to one that is gone, raises "<member>() Creature does not exist." unless it may be none.
Creature* Receiver(lua_State* state, const char* member, bool mayBeNone)
{
    // With Lua's colon call the object itself is the first stack value, so the receiver is at
    // index 1.
    const int type = lua_type(state, 1);
    if (type != LUA_TUSERDATA)
        throw TypeMismatchError("userdata", lua_typename(state, type));
    const LuaObjectRecord* record = ScriptBridge::Impl::RecordOfClass(state, 1, CreatureTag());
    if (!record)
        ScriptBridge::Impl::CheckedUserdata(state, 1, CreatureTag(), nullptr); // raises the type mismatch
    Creature* creature = record ? LiveCreature(*record) : nullptr;
    if (!creature && !mayBeNone)
        throw LuaError(Text(member, "Creature does not exist."));
    return creature;
}

// The record inside a userdata argument; a value that is not a userdata raises the type mismatch.
LuaObjectRecord RecordOf(const LuaValue& argument)
{
    const LuaBlock& block = argument.getUserData();
    LuaObjectRecord record = {nullptr, 0, 0, nullptr};
    // The bytes are copied out rather than viewed in place, so alignment does not matter. A block
    // too short for a record leaves the null one, which the callers refuse.
    if (block.size() >= sizeof(record))
        std::memcpy(&record, block.data(), sizeof(record));
    return record;
}

// A creature argument: a creature value of a creature that exists.
Creature* CreatureArgument(const LuaValue& argument, const char* member)
{
    const LuaObjectRecord record = RecordOf(argument);
    // The tag is compared before the object pointer is taken for a Creature; a record of another
    // class would make that cast meaningless.
    if (record.classTag != CreatureTag())
        ScriptBridge::Impl::CheckedObject(argument, CreatureTag(), nullptr); // raises the type mismatch
    Creature* creature = LiveCreature(record);
    if (!creature)
        throw LuaError(Text(member, "Creature does not exist."));
    return creature;
}

// A point argument: a Vector3f value (anything else raises the type mismatch).
kel::Vector3f PointArgument(const LuaValue& argument)
{
    // Called only for its type check; the returned block is not needed.
    argument.getUserData();
    const kel::ScriptVector3f* v = LuaClass<kel::ScriptVector3f>::objectOf(argument);
    // The floats are copied, so the point no longer depends on the Lua value it came from.
    return {v->x, v->y, v->z};
}

// A point result of a list-form method: a Vector3f copy that Lua frees.
LuaValue PointValue(const kel::Vector3f& p)
{
    const float v[3] = {p.x, p.y, p.z};
    LuaBlock block(v, sizeof(v));
    block.setClassName(kel::ScriptVector3f::luaClassName());
    return LuaValue(block);
}

// The raw-form counterpart of PointValue: it pushes straight onto the stack and returns 1, the
// number of results.
int PushPoint(lua_State* state, const kel::Vector3f& p)
{
    const float v[3] = {p.x, p.y, p.z};
    static_assert(sizeof(kel::ScriptVector3f) == sizeof(v), "a Vector3f value is its three floats");
    ScriptBridge::pushLuaClassObject(state, v, sizeof(v), kel::ScriptVector3f::luaClassName(), false);
    return 1;
}

// The searches also pass null here when they find nothing, so the boolean they return in front is
// what tells a script whether there is a creature.
LuaValue CreatureValue(const Creature* creature) { return LuaValue(LuaBlock::makeReference(creature, "Creature")); }

// The receiver is not in the list, so count is the number of values the script wrote between the
// parentheses.
void RequireCount(const LuaValueList& arguments, size_t count, const char* member, const char* text)
{
    if (arguments.size() != count)
        throw LuaError(Text(member, text));
}

const char kExactlyOne[] = "Exactly one parameter was expected.";
const char kWrongCount[] = "Wrong number of parameters.";
const char kNoModel[] = "Model not loaded.";

// A member that reads the model refuses a creature that has none (one made by "new").
void RequireModel(const kel::MOModel* model, const char* member)
{
    if (!model)
        throw LuaError(Text(member, kNoModel));
}

kel::Vector3f Unit(const kel::Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negation so that a length that is not a number also ends here, not only zero,
    // which would divide by zero. Otherwise (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
    if (!(length > 0.0f))
        return {0, 0, 0};
    return {v.x / length, v.y / length, v.z / length};
}

// The item the value refers to while it lies on the scene's field; only compared, never followed, before.
Item* LiveItem(const SceneGamePlay* scene, const LuaObjectRecord& record)
{
    if (!scene || !record.object || record.classTag != EntityTag())
        return nullptr;
    // A linear walk over the field's items: a script may hold a reference longer than the item
    // exists, and an address not found here is never followed.
    for (const std::unique_ptr<Item>& item : scene->items)
        if (static_cast<const void*>(item.get()) == record.object)
            return item.get();
    return nullptr;
}

// The wrapper of a list-form body: the receiver is checked before the body runs.
template <ListBody Body, const char* Member, bool MayBeNone = false>
int ListMethod(lua_State* state)
{
    const int count = lua_gettop(state);
    // luaL_typerror leaves through Lua's own error mechanism, so it is raised here, before the
    // function has built any C++ object that needs destroying.
    if (lua_type(state, 1) != LUA_TUSERDATA)
        return luaL_typerror(state, 1, "userdata");
    // Receiver and the bodies report errors by throwing, and an exception must not travel through
    // Lua's C frames, so everything that may throw runs inside the guard.
    return ScriptBridge::CallGuarded(state, [state, count]() -> int {
        Creature* creature = Receiver(state, Member, MayBeNone);
        if (!creature)
            return 0; // a method that ignores a value referring to no creature
        // Index 1 is the receiver, so arguments start at 2: creature:goTo(p) yields a list of one.
        LuaValueList arguments = ScriptBridge::Impl::ArgumentsFrom(state, 2, count);
        return ScriptBridge::Impl::PushResults(state, (creature->*Body)(arguments));
    });
}

// The wrapper of a raw-form body, which pushes its own results.
template <RawBody Body, const char* Member>
int RawMethod(lua_State* state)
{
    return ScriptBridge::CallGuarded(state, [state]() -> int {
        // Raw methods never accept a missing creature, so the pointer is not null in the call
        // below.
        Creature* creature = Receiver(state, Member, false);
        return (creature->*Body)(state);
    });
}

// The name becomes an array of its own because a string literal cannot be a template argument; it
// holds the member's name, the one that appears in error messages, and not the Lua name. The
// token's initialiser adds the method to the table before the program's own calls begin. A
// trailing true reaches MayBeNone, as sendEvent uses it.
#define CREATURE_LIST_METHOD(luaName, member, ...)                                                                 \
    constexpr char kName_##member[] = #member;                                                                     \
    const LuaMethodToken kToken_##member = ScriptBridge::AddLuaMethod(                                              \
        LuaClass<Creature>::methods(), luaName, &ListMethod<&Creature::member, kName_##member, ##__VA_ARGS__>);
// The same for members that push their own results; there is no option for a missing creature.
#define CREATURE_RAW_METHOD(luaName, member)                                                                       \
    constexpr char kName_##member[] = #member;                                                                     \
    const LuaMethodToken kToken_##member = ScriptBridge::AddLuaMethod(                                              \
        LuaClass<Creature>::methods(), luaName, &RawMethod<&Creature::member, kName_##member>);

// The method table, in its order.
CREATURE_RAW_METHOD("getPosition", luaGetPosition)
CREATURE_LIST_METHOD("getType", luaGetType)
CREATURE_LIST_METHOD("rand", luaRand)
CREATURE_LIST_METHOD("getSpeed", luaGetSpeed)
CREATURE_LIST_METHOD("setSpeed", luaSetSpeed)
CREATURE_LIST_METHOD("sendEvent", luaSendEvent, true)
CREATURE_LIST_METHOD("getEvent", luaGetEvent)
CREATURE_LIST_METHOD("availableEvent", luaAvailableEvent)
CREATURE_LIST_METHOD("clearAllEvent", luaClearAllEvent)
CREATURE_LIST_METHOD("setAction", luaSetAction)
CREATURE_LIST_METHOD("getAction", luaGetAction)
CREATURE_LIST_METHOD("getLastAction", luaGetLastAction)
CREATURE_LIST_METHOD("handleBonus", luaHandleBonus)
CREATURE_LIST_METHOD("pickupItem", luaPickupItem)
CREATURE_LIST_METHOD("findItem", luaFindItem)
CREATURE_LIST_METHOD("findFood", luaFindFood)
CREATURE_LIST_METHOD("ateFood", luaAteFood)
CREATURE_RAW_METHOD("getFoodPosition", luaGetFoodPosition)
CREATURE_LIST_METHOD("goTo", luaGoTo)
CREATURE_LIST_METHOD("goToCreature", luaGoToCreature)
CREATURE_LIST_METHOD("findCreature", luaFindCreature)
CREATURE_LIST_METHOD("isPlayAnimation", luaIsPlayAnimation)
CREATURE_LIST_METHOD("playAnim", luaPlayAnim)
CREATURE_LIST_METHOD("loadModel", luaLoadModel)
CREATURE_LIST_METHOD("loadAnimation", luaLoadAnimation)
CREATURE_LIST_METHOD("loadSound3D", luaLoadSound3D)
CREATURE_LIST_METHOD("playSound3D", luaPlaySound3D)
CREATURE_LIST_METHOD("setItemType", luaSetItemType)
CREATURE_LIST_METHOD("setCollisionFilter", luaSetCollisionFilter)
CREATURE_LIST_METHOD("addParticlesEmitter", luaAddParticleEmitter)
CREATURE_LIST_METHOD("particlesPlayAll", luaPartclesPlayAll)
CREATURE_LIST_METHOD("particlesPlay", luaParticlesPlay)
CREATURE_LIST_METHOD("checkPach", luaCheckPach)
CREATURE_RAW_METHOD("randomViewPoint", luaRandomViewPoint)
CREATURE_LIST_METHOD("getMapPoint", luaGetMapPoint)
CREATURE_LIST_METHOD("fearGetPoint", luaFearGetPoint)
CREATURE_LIST_METHOD("setSleep", luaSetSleep)
CREATURE_LIST_METHOD("heartCommand", luaHeartCommand)
CREATURE_LIST_METHOD("findBonuseCreature", luaFindBonuseCreature)
CREATURE_LIST_METHOD("getCollide", luaGetCollide)

#undef CREATURE_LIST_METHOD
#undef CREATURE_RAW_METHOD

} // namespace

// The table must be filled by then, which the tokens above do during static initialisation.
void Creature::registerLuaClass(const ScriptBridge::LuaSlot& slot) { LuaClass<Creature>::registerLuaClass(slot); }

// ---- state ----

LuaValueList Creature::luaGetType(const LuaValueList&) { return {LuaValue(kind)}; }

LuaValueList Creature::luaRand(const LuaValueList&) { return {LuaValue(static_cast<int32_t>(crt::rand()))}; }

LuaValueList Creature::luaGetSpeed(const LuaValueList& arguments)
{
    if (arguments.empty())
        throw LuaError(Text("luaGetSpeed", kWrongCount));
    // Scripts see a hundredth of the stored speed: 250 here is 2.5 there.
    return {LuaValue(speed / 100.0f)};
}

LuaValueList Creature::luaSetSpeed(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaSetSpeed", kExactlyOne);
    // The inverse of luaGetSpeed: a script's 1.5 is stored as 150 and read back as 1.5.
    speed = static_cast<float>(arguments[0].getNumber()) * 100.0f;
    return {};
}

LuaValueList Creature::luaGetAction(const LuaValueList& arguments)
{
    if (arguments.size() == 1)
        throw LuaError(Text("luaGetAction", kExactlyOne));
    return {LuaValue(action)};
}

LuaValueList Creature::luaSetAction(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaSetAction", kExactlyOne);
    // Stored as given, without a check against the CreatureAction codes.
    action = arguments[0].getInteger();
    return {};
}

LuaValueList Creature::luaGetLastAction(const LuaValueList& arguments)
{
    if (arguments.size() == 1)
        throw LuaError(Text("luaGetLastAction", kWrongCount));
    return {LuaValue(lastAction)};
}

LuaValueList Creature::luaSetSleep(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaSetSleep", kExactlyOne);
    asleep = arguments[0].getBoolean();
    return {};
}

LuaValueList Creature::luaSetItemType(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaSetItemType", kExactlyOne);
    productKind = arguments[0].getInteger();
    return {};
}

LuaValueList Creature::luaSetCollisionFilter(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaSetCollisionFilter", kExactlyOne);
    collisionFilter = arguments[0].getInteger();
    return {};
}

LuaValueList Creature::luaHandleBonus(const LuaValueList& arguments)
{
    // Getter and setter in one: without an argument it returns the flag, with one it sets the flag
    // and returns nothing. Creatures whose flag is false are passed over by luaFindBonuseCreature.
    if (arguments.empty())
        return {LuaValue(bonusPartner)};
    bonusPartner = arguments[0].getBoolean();
    return {};
}

// ---- movement ----

int Creature::luaGetPosition(lua_State* state)
{
    RequireModel(model, "luaGetPosition");
    return PushPoint(state, getPosition());
}

LuaValueList Creature::luaGoTo(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaGoTo", kExactlyOne);
    // Converted before the model is checked, so a wrong argument is reported first even on a
    // creature without a model.
    const kel::Vector3f point = PointArgument(arguments[0]);
    RequireModel(model, "luaGoTo");
    walkTo(point);
    return {};
}

LuaValueList Creature::luaGoToCreature(const LuaValueList& arguments)
{
    if (arguments.empty())
        throw LuaError(Text("luaGoToCreature", kExactlyOne));
    Creature* other = CreatureArgument(arguments[0], "luaGoToCreature");
    // The second argument is optional and shifts the goal along y, for instance to stand beside
    // the other creature instead of on it.
    const int32_t dy = arguments.size() >= 2 ? arguments[1].getInteger() : 0;
    RequireModel(model, "luaGoToCreature");
    kel::Vector3f goal = other->getPosition();
    // Applied before the bear's case below, so that the 100 is measured from the shifted point.
    goal.y += static_cast<float>(dy);
    if (other->kind == kCreatureBear) {
        // The point 100 short of the bear on the line from this creature.
        const kel::Vector3f p = getPosition();
        const kel::Vector3f toBear{goal.x - p.x, goal.y - p.y, goal.z - p.z};
        const float d = kel::Vector3Distance(p, goal);
        const kel::Vector3f u = Unit(toBear);
        // From (0, 0, 0) to a bear at (300, 400, 0), d is 500 and u is (0.6, 0.8, 0), so the goal
        // is (240, 320, 0). Closer than 100 the factor turns negative and the goal lies on the
        // side away from the bear. At the very same point u is zero and the goal is the creature's
        // own position.
        goal = {p.x + u.x * (d - 100.0f), p.y + u.y * (d - 100.0f), p.z + u.z * (d - 100.0f)};
    }
    walkTo(goal);
    return {};
}

LuaValueList Creature::luaCheckPach(const LuaValueList&)
{
    RequireModel(model, "luaCheckPach");
    return {LuaValue(checkPath())};
}

kel::Vector3f Creature::randomViewPoint()
{
    kel::Vector3f a, b;
    // Only the direction from a to b is used; the distance comes from the model's width instead.
    getLookAheadSegment(a, b);
    const float r = model ? model->GetWidth() / 1.2f : 0.0f;
    // The remainder 0 to 89 less 45 gives -45 to 44 whole degrees, turned into radians by the
    // factor.
    const float angle = static_cast<float>(crt::rand() % 90 - 45) * 0.0174532925f;
    const kel::Vector3f turned = RotateAboutZ({b.x - a.x, b.y - a.y, b.z - a.z}, angle);
    // The turned vector has length 1, so the point lies r * 5 from a: a model 60 wide gives r 50
    // and a point 250 away.
    const kel::Vector3f p{a.x + turned.x * r * 5.0f, a.y + turned.y * r * 5.0f, a.z + turned.z * r * 5.0f};
    if (!scene)
        return p;
    // Only x and y are held against the field, and its edges count as inside.
    const kel::Rect field = scene->getFieldRect();
    if (p.x >= field.left && p.x <= field.right && p.y >= field.top && p.y <= field.bottom)
        return p;
    // As far from the creature, but towards the world's origin.
    const kel::Vector3f u = Unit(p);
    const float d = kel::Vector3Distance(p, a);
    // With a at (400, 0), p at (650, 0) and a field ending at 600, d is 250 and u is (1, 0), so
    // the answer is (150, 0). This point is not tested against the field again.
    return {a.x - u.x * d, a.y - u.y * d, a.z - u.z * d};
}

int Creature::luaRandomViewPoint(lua_State* state)
{
    RequireModel(model, "luaRandomViewPoint");
    return PushPoint(state, randomViewPoint());
}

LuaValueList Creature::luaGetMapPoint(const LuaValueList& arguments)
{
    // Without an argument it answers the corner last asked for by a bear; init sets it to 0, and
    // other kinds leave it unchanged.
    if (arguments.empty())
        return {LuaValue(mapCorner)};
    if (arguments.size() >= 2)
        return {};
    const int32_t corner = arguments[0].getInteger();
    // Without a scene the rectangle is empty, so each corner falls on the origin and only the
    // random shift spreads the points.
    const kel::Rect field = scene ? scene->getFieldRect() : kel::Rect{0, 0, 0, 0};
    const float jx = kel::RandomFloat(150.0f, -150.0f);
    const float jy = kel::RandomFloat(150.0f, -150.0f);
    // Dividing a corner's coordinates pulls it towards the origin. With left at -900 an animal
    // aims at -450 and a bear, dividing by 1.5, at -600, further out.
    float f = 2.0f;
    if (kind == kCreatureBear) {
        f = 1.5f;
        mapCorner = corner;
    }
    kel::Vector3f base{0, 0, 0};
    switch (corner) {
    case 1: base = {field.left / f, field.bottom / f, 10.0f / f}; break;
    case 2: base = {field.right / f, field.bottom / f, 10.0f / f}; break;
    case 3: base = {field.left / f, field.top / f, 10.0f / f}; break;
    case 4: base = {field.right / f, field.top / f, 10.0f / f}; break;
    // Another number leaves the base at the origin, so the script gets a random point around the
    // middle of the world.
    default: break;
    }
    return {PointValue({base.x + jx, base.y + jy, base.z + 10.0f})};
}

LuaValueList Creature::luaFearGetPoint(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaFearGetPoint", kWrongCount);
    return {};
}

LuaValueList Creature::luaGetCollide(const LuaValueList&)
{
    RequireModel(model, "luaGetCollide");
    // Must start at zero, because the circle test adds to it.
    float overlap = 0;
    const kel::Vector3f p = getPosition();
    // The radius is the full width, not half, so animals 40 and 50 wide collide once their
    // positions are less than 90 apart. With a bear involved the circle test allows them somewhat
    // closer.
    Creature* other = findCollision(sceneCreatures(), p.x, p.y, p.z, model ? model->GetWidth() : 0.0f, &overlap);
    return {LuaValue(other != nullptr), CreatureValue(other), LuaValue(overlap)};
}

// ---- queries about the level ----

LuaValueList Creature::luaFindFood(const LuaValueList&)
{
    RequireModel(model, "luaFindFood");
    // The food becomes the target, and a failed search clears the previous one. The pointer is
    // weak, so later readers go through liveTarget.
    targetEntity = scene ? scene->findFood(getPosition()) : nullptr;
    return {LuaValue(targetEntity != nullptr)};
}

LuaValueList Creature::luaAteFood(const LuaValueList& arguments)
{
    RequireCount(arguments, 0, "luaAteFood", kExactlyOne);
    RequireModel(model, "luaAteFood");
    // Searches again instead of using targetEntity, which may be gone by now; the item used is the
    // one findFood gives for the present position.
    if (Item* food = scene ? scene->findFood(getPosition()) : nullptr)
        food->place(0, false);
    return {};
}

int Creature::luaGetFoodPosition(lua_State* state)
{
    RequireModel(model, "luaGetFoodPosition");
    const Item* food = scene ? scene->findFood(getPosition()) : nullptr;
    // There is no point to return without food, so this raises; a script should have had true from
    // findFood first.
    if (!food)
        throw LuaError(Text("luaGetFoodPosition", "No food found."));
    return PushPoint(state, food->getPosition());
}

LuaValueList Creature::luaFindItem(const LuaValueList&)
{
    RequireModel(model, "luaFindItem");
    const Item* item = scene ? scene->findItem(getPosition()) : nullptr;
    // Three results come back either way; without an item they are false, the zero point and a
    // reference to nothing. Unlike luaFindFood, this leaves targetEntity alone.
    return {LuaValue(item != nullptr), PointValue(item ? item->getPosition() : kel::Vector3f{0, 0, 0}),
            LuaValue(LuaBlock::makeReference(item, "Entity"))};
}

LuaValueList Creature::luaPickupItem(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaPickupItem", kExactlyOne);
    Item* item = LiveItem(scene, RecordOf(arguments[0]));
    // LiveItem returns null without a scene, so the test on the left also guards the use of scene
    // on the right.
    return {LuaValue(item != nullptr && scene->pickupItem(item))};
}

LuaValueList Creature::luaFindCreature(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaFindCreature", kExactlyOne);
    const int32_t wanted = arguments[0].getInteger();
    RequireModel(model, "luaFindCreature");
    Creature* found = scene ? scene->findCreature(getPosition(), wanted) : nullptr;
    // Assigned even when nothing was found, so an earlier target does not survive a failed search.
    targetEntity = found;
    // The distance is 0 when there is no creature, so it means something only together with the
    // leading true.
    const float distance = found ? kel::Vector3Distance(getPosition(), found->getPosition()) : 0.0f;
    return {LuaValue(found != nullptr), CreatureValue(found), LuaValue(distance)};
}

LuaValueList Creature::luaFindBonuseCreature(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaFindBonuseCreature", kExactlyOne);
    const int32_t wanted = arguments[0].getInteger();
    RequireModel(model, "luaFindBonuseCreature");
    Creature* best = nullptr;
    // Serves as both the search limit and the answer when nobody is found: a partner must be
    // nearer than 1000.
    float bestDistance = 1000.0f;
    const kel::Vector3f p = getPosition();
    for (const auto& entry : sceneCreatures()) {
        Creature* c = entry.get();
        if (c->kind != wanted)
            continue;
        const float d = kel::Vector3Distance(p, c->getPosition());
        // The comparison is strict, so of two equally distant candidates the earlier in the
        // scene's list stays. With partners at 500 and 300, the second replaces the first and 300
        // is returned.
        if (d < bestDistance && c->bonusPartner) {
            best = c;
            bestDistance = d;
        }
    }
    targetEntity = best;
    return {LuaValue(best != nullptr), CreatureValue(best), LuaValue(bestDistance)};
}

// ---- model and animations ----

LuaValueList Creature::luaLoadModel(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaLoadModel", kExactlyOne);
    const std::string& file = arguments[0].getString();
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* source = content.LoadModel(file);
    // The cache keeps an empty model for a file it could not read.
    if (!source || source->meshes.empty()) {
        // Returns before anything is changed, so a failed load keeps the earlier model, its shadow
        // and its emitters.
        kel::Log::instance().error("Creature::luaLoadModel() Can't load model '%s'\n", file.c_str());
        return {};
    }
    // The emitters sit on the earlier model's tags and go with it.
    emitters.clear();
    delete model;
    // An instance of its own, because playing state and position belong to one animal while the
    // cached source is shared.
    model = source->CreateInstance();
    // The shadow reaches a little past the model: size 80 gives a shadow size of 90.
    shadowSize = model->GetSize() + 10.0f;
    shadowTexture = content.LoadTexture2D("store/textures/shadow.png", true);
    return {};
}

LuaValueList Creature::luaLoadAnimation(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaLoadAnimation", kExactlyOne);
    // Animations are added to the model's instance, so luaLoadModel has to come first. The answer
    // tells whether there was a model, not whether the file was found.
    if (!model)
        return {LuaValue(false)};
    if (kel::MOAnimation* animation = kel::ContentManager::instance().LoadAnimation(arguments[0].getString()))
        model->AddAnimation(animation);
    return {LuaValue(true)};
}

LuaValueList Creature::luaPlayAnim(const LuaValueList& arguments)
{
    RequireCount(arguments, 3, "luaPlayAnim", kExactlyOne);
    // All three values are read before the model is touched, so a wrong type changes nothing.
    const std::string& name = arguments[0].getString();
    const bool play = arguments[1].getBoolean();
    const int32_t mode = arguments[2].getInteger();
    RequireModel(model, "luaPlayAnim");
    // An unknown name answers false and leaves the playing and looping flags as they were.
    if (!model->SetAnimation(name))
        return {LuaValue(false)};
    model->playing = play;
    // Mode 0 repeats the clip; another number plays it once.
    model->looping = mode == 0 ? 1 : 0;
    return {LuaValue(true)};
}

LuaValueList Creature::luaIsPlayAnimation(const LuaValueList&)
{
    RequireModel(model, "luaIsPlayAnimation");
    return {LuaValue(model->playing)};
}

// ---- sounds ----

LuaValueList Creature::luaLoadSound3D(const LuaValueList& arguments)
{
    RequireCount(arguments, 2, "luaLoadSound3D", kExactlyOne);
    const std::string& file = arguments[0].getString();
    const std::string& name = arguments[1].getString();
    // The second argument is the key luaPlaySound3D looks up. playVoice picks between "s1" and
    // "s2", so sounds meant as the animal's voice have to be loaded under those names.
    sounds.LoadSound(file.c_str(), name.c_str());
    return {};
}

LuaValueList Creature::luaPlaySound3D(const LuaValueList& arguments)
{
    if (arguments.empty())
        throw LuaError(Text("luaPlaySound3D", kExactlyOne));
    // Types are read in order before anything plays.
    const std::string& name = arguments[0].getString();
    // The volume is taken only when exactly two arguments are given.
    const bool withVolume = arguments.size() == 2;
    const float volume = withVolume ? static_cast<float>(arguments[1].getNumber()) : 0.0f;
    // An unloaded name is passed over in silence, so scripts need not know which sounds their kind
    // has.
    if (!sounds.has(name))
        return {};
    kel::Sound* sound = sounds[name];
    // A sound still playing is neither restarted nor given the new volume.
    if (sound->IsPlaying())
        return {};
    sound->Play();
    if (withVolume)
        sound->SetVolume(volume);
    return {};
}

// ---- particle effects and hearts ----

LuaValueList Creature::luaAddParticleEmitter(const LuaValueList& arguments)
{
    RequireCount(arguments, 3, "luaAddParticleEmitter", "Exactly two parameter was expected.");
    RequireModel(model, "luaAddParticleEmitter");
    const std::string& key = arguments[0].getString();
    const std::string& tag = arguments[1].getString();
    const std::string& effect = arguments[2].getString();
    // Looked up before an emitter is built, so a script may repeat the call with the same key
    // without stacking effects.
    if (emitters.get(key))
        return {}; // the key's first emitter stays
    auto* emitter = new kel::MOEmitter(model, tag);
    emitter->setParticlesEffectName(effect);
    emitter->SetParticlesMoveMode(1);
    emitter->SetPlaying(true);
    emitters.add(key, emitter);
    return {};
}

LuaValueList Creature::luaParticlesPlay(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaParticlesPlay", kExactlyOne);
    // A key without an emitter is ignored and raises nothing.
    if (kel::MOEmitter* emitter = emitters.getEmitter(arguments[0].getString()))
        emitter->SetPlaying(true);
    return {};
}

LuaValueList Creature::luaPartclesPlayAll(const LuaValueList& arguments)
{
    RequireCount(arguments, 0, "luaPartclesPlayAll", "Exactly two parameter was expected.");
    emitters.playAll();
    return {};
}

LuaValueList Creature::luaHeartCommand(const LuaValueList& arguments)
{
    if (arguments.empty())
        throw LuaError(Text("luaHeartCommand", kExactlyOne));
    const int32_t which = arguments[0].getInteger();
    // The point is optional; without it the heart keeps the place given earlier, or the origin at
    // first.
    if (arguments.size() >= 2)
        heartPoint = PointArgument(arguments[1]);
    // 0 picks the blowing heart and 1 the spinning one; another number picks none. The pointers
    // are also null on a creature that never went through init, and the check below covers both
    // cases.
    kel::MOModel* heart = which == 0 ? heartBlowModel : which == 1 ? heartSpinModel : nullptr;
    if (heart) {
        heart->SetAnimation("process");
        // EffectInstance left looping at 0, so each command plays the heart once.
        heart->playing = true;
    }
    return {};
}

// ---- events ----

LuaValueList Creature::luaSendEvent(const LuaValueList& arguments)
{
    // On a value referring to no creature the wrapper returns before this body, so a script may
    // send to a creature it did not find.
    if (arguments.empty())
        throw LuaError(Text("luaSendEvent", kExactlyOne));
    // One by one: the names before a wrong value stay added.
    for (const LuaValue& argument : arguments) {
        const std::string& name = argument.getString();
        // The name is both key and value, so an event sent twice before it is taken is held once.
        eventMap[name] = name;
    }
    return {};
}

LuaValueList Creature::luaGetEvent(const LuaValueList& arguments)
{
    RequireCount(arguments, 0, "luaGetEvent", kWrongCount);
    // Raising on an empty map means a script should ask availableEvent before it takes one.
    if (eventMap.empty())
        throw LuaError(Text("luaGetEvent", "No event available."));
    // The map is sorted by name, so the first event is the alphabetically lowest, not the oldest:
    // after "walk" and then "bonus" are sent, "bonus" comes out first.
    auto first = eventMap.begin();
    // Made before the erase, which destroys the string it is built from.
    LuaValue name(first->first);
    eventMap.erase(first);
    return {name};
}

LuaValueList Creature::luaAvailableEvent(const LuaValueList& arguments)
{
    RequireCount(arguments, 1, "luaAvailableEvent", kExactlyOne);
    // Only asks about the one name; the event stays until luaGetEvent or luaClearAllEvent removes
    // it.
    return {LuaValue(eventMap.count(arguments[0].getString()) != 0)};
}

LuaValueList Creature::luaClearAllEvent(const LuaValueList&)
{
    eventMap.clear();
    return {};
}

} // namespace vdr
