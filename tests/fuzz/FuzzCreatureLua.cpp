// libFuzzer target: bytes become calls on the Lua surface of "Creature", "Profile" and "Scene" (method, receiver,
// count, argument types and values) in the AI script state of real creatures on a level's field, with frames between.
#include "FuzzSupport.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "script/LuaClass.h"
#include "script/LuaState.h"
#include "script/LuaValue.h"
#include "script/Script.h"
#include "win32/files.h"
#include "win32/timing.h"
#include "world/Building.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char* const kCreatureMethods[] = {
    "getPosition", "getType", "rand", "getSpeed", "setSpeed", "sendEvent", "getEvent", "availableEvent",
    "clearAllEvent", "setAction", "getAction", "getLastAction", "handleBonus", "pickupItem", "findItem", "findFood",
    "ateFood", "getFoodPosition", "goTo", "goToCreature", "findCreature", "isPlayAnimation", "playAnim",
    "loadModel", "loadAnimation", "loadSound3D", "playSound3D", "setItemType", "setCollisionFilter",
    "addParticlesEmitter", "particlesPlayAll", "particlesPlay", "checkPach", "randomViewPoint", "getMapPoint",
    "fearGetPoint", "setSleep", "heartCommand", "findBonuseCreature", "getCollide"};
const char* const kProfileMethods[] = {"setMoneyCount", "setItemCount", "addGoal", "setTransportLevel", "unlockEntity"};
const char* const kSceneMethods[] = {
    "getRandomPoint", "getPlayer", "getCreature", "getBuilding", "getTransport", "addCreature", "addTransport",
    "addBuilding", "addItem", "addDropTrigger", "sendGlobalEvent", "getGlobalEvent", "deleteGlobalEvent",
    "setGoldTime", "setSilverTime", "setBearChance", "setMoleChance", "setMoleCountVeteran", "setMoleCountMature",
    "setMoleCountBeginner", "isCollectionEffectActive"};
const size_t kCreatureCount = sizeof(kCreatureMethods) / sizeof(kCreatureMethods[0]);
const size_t kProfileCount = sizeof(kProfileMethods) / sizeof(kProfileMethods[0]);
const size_t kSceneCount = sizeof(kSceneMethods) / sizeof(kSceneMethods[0]);

// Numbers at the edges of what the members truncate, scale and range-check.
const double kNumbers[] = {0, 1, -1, 2, 3, 4, 5, 7, 8, 2.9, -1.5, 0.5, 1e9, -1e9, 2147483648.0, -2147483649.0, 1e300,
                           -1e300, 301, 305, 309, 517, 518, 10, 11, 12, 100, 101, 106, 110, 184, 185, 60000, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -0.0,
                           1e-300};
const char* const kStrings[] = {"", "walk", "eat", "idle", "sleep", "process", "s1", "s2", "fx", "tag_foot_l",
                                "magic_light", "store/models/cow.mob", "store/models/chicken.mob",
                                "store/models/none.mob", "store/models/animation/cow_walk.mobsa",
                                "store/models/animation/chicken_walk.mobsa", "store/sounds/sfx_cow_1.wav",
                                "click", "bearInBox", "BONUS_CERBER", "BONUS_DOLLI", "\xff\xfe"};

std::string g_root;
// Left to the end of the run: freed at exit it would outlive the engine's singletons.
vdr::SceneGamePlay* g_scene = nullptr;
std::vector<vdr::Creature*> g_creatures; // as added; pointers stay after the scene deletes one, never followed

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    double raw()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | next();
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    std::string text()
    {
        const size_t length = next() % 12;
        std::string out;
        for (size_t i = 0; i < length && !empty(); ++i)
            out.push_back(static_cast<char>(next()));
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void PushReference(lua_State* state, const void* object, const char* className)
{
    ScriptBridge::PushLuaValue(state, ScriptBridge::LuaValue(ScriptBridge::LuaBlock::makeReference(object, className)));
}

void PushPoint(lua_State* state, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    ScriptBridge::pushLuaClassObject(state, v, sizeof(v), "Vector3f", false);
}

vdr::Creature* CreatureAt(uint8_t which) { return g_creatures[which % g_creatures.size()]; }

// One value of a type the byte chooses: the members see every Lua type and every kind of object.
void PushValue(lua_State* state, Bytes& in)
{
    switch (in.next() % 16) {
    case 0: lua_pushnil(state); break;
    case 1: lua_pushboolean(state, in.next() & 1); break;
    case 2:
    case 3: lua_pushnumber(state, kNumbers[in.next() % (sizeof(kNumbers) / sizeof(kNumbers[0]))]); break;
    case 4: lua_pushnumber(state, in.raw()); break;
    case 5:
    case 6: {
        const char* s = kStrings[in.next() % (sizeof(kStrings) / sizeof(kStrings[0]))];
        lua_pushstring(state, s);
        break;
    }
    case 7: {
        const std::string s = in.text();
        lua_pushlstring(state, s.data(), s.size());
        break;
    }
    case 8: lua_newtable(state); break;
    case 9: PushPoint(state, static_cast<float>(in.raw()), static_cast<int8_t>(in.next()) * 10.0f, 0.0f); break;
    case 10:
    case 11: PushReference(state, CreatureAt(in.next()), "Creature"); break;
    case 12: PushReference(state, nullptr, (in.next() & 1) ? "Creature" : "Entity"); break;
    case 13: {
        const vdr::Item* item = g_scene->items.empty() ? nullptr : g_scene->items[in.next() % g_scene->items.size()].get();
        PushReference(state, item, "Entity");
        break;
    }
    case 14: lua_getglobal(state, (in.next() & 1) ? "Profile" : "Scene"); break;
    default: lua_getglobal(state, "print"); break;
    }
}

// A method from a class table of the state, its receiver and arguments, called as a script would.
void Call(lua_State* state, Bytes& in)
{
    const uint8_t op = in.next();
    const bool profile = op % 8 == 7;
    const bool constructor = op % 8 == 6;
    const bool scene = op % 8 == 5;
    const char* table = profile ? "_Player" : scene ? "_Scene" : "Creature";
    const char* name = profile       ? kProfileMethods[in.next() % kProfileCount]
                       : scene       ? kSceneMethods[in.next() % kSceneCount]
                       : constructor ? "new"
                                     : kCreatureMethods[in.next() % kCreatureCount];
    const int top = lua_gettop(state);
    lua_getglobal(state, table);
    if (!lua_istable(state, -1)) {
        lua_settop(state, top);
        return;
    }
    lua_getfield(state, -1, name);
    lua_remove(state, -2);
    // The receiver: mostly the method's own kind of object, sometimes anything; "new" takes none.
    const uint8_t receiver = constructor ? 0 : in.next();
    if (!constructor && receiver < 192) {
        if (profile || scene)
            lua_getglobal(state, profile ? "Profile" : "Scene");
        else
            PushReference(state, CreatureAt(receiver), "Creature");
    } else if (!constructor) {
        PushValue(state, in);
    }
    const int count = in.next() % 5;
    for (int i = 0; i < count; ++i)
        PushValue(state, in);
    lua_pcall(state, count + (constructor ? 0 : 1), LUA_MULTRET, 0); // a refused call is the usual outcome
    lua_settop(state, top);
}

void Frame()
{
    platform::AdvanceManualClock(33);
    kel::Timer::instance().update();
    g_scene->drawCreatures();
}

const float kStart[3][2] = {{0, 0}, {300, 0}, {-150, 100}};

void PlaceItems()
{
    auto* grass = new vdr::Item(vdr::kItemGrass);
    grass->placeAt(120, 40, 0);
    g_scene->addItem(grass);
    auto* product = new vdr::Item(305);
    product->placeAt(-200, 0, 0);
    g_scene->addItem(product);
}

// A new level with its three creatures and two items; made again only when a creature has gone, since
// adding creatures runs the AI script's chunk and loads their models.
void BuildLevel()
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.resetLevelState();
    profile.setStorageLevel(4);
    profile.tutorialRunning = 0;
    // The old level goes first: a level takes the profile's listener and gives it up when it goes.
    delete g_scene;
    g_scene = new vdr::SceneGamePlay(profile);
    g_scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
    g_scene->tutorialActive = false;
    g_creatures.clear();
    for (int32_t kind : {vdr::kCreatureCow, vdr::kCreatureBear, vdr::kCreatureChicken}) {
        auto* creature = new vdr::Creature(kind);
        g_scene->addCreature(creature);
        g_creatures.push_back(creature);
    }
    PlaceItems();
}

// Every input starts from the same places: the creatures back at their spots with nothing pending, the
// items as laid out.
void ResetLevel()
{
    bool intact = g_scene && g_scene->creatures.size() == g_creatures.size();
    for (vdr::Creature* c : g_creatures)
        intact = intact && vdr::Creature::isLive(c) && c->script;
    if (!intact)
        BuildLevel();
    if (g_scene->items.size() != 2 || !g_scene->buildings.empty()) {
        for (vdr::Creature* c : g_creatures)
            c->targetEntity = nullptr;
        g_scene->items.clear();
        // The Scene methods' buildings go too, so that inputs do not pile them up.
        g_scene->buildings.clear();
        PlaceItems();
    }
    g_scene->dropTriggers.clear();
    g_scene->globalEvents.clear();
    for (size_t i = 0; i < g_creatures.size(); ++i) {
        vdr::Creature* c = g_creatures[i];
        c->setPosition(kStart[i][0], kStart[i][1], 0);
        c->action = vdr::kActionIdle;
        c->eventMap.clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    const char* game = fuzz::GameDir();
    // The profile manager's user folder: a fresh one of our own.
    char shared[] = "/dev/shm/fuzz_creature_XXXXXX";
    char temporary[] = "/tmp/fuzz_creature_XXXXXX";
    const char* folder = ::mkdtemp(shared);
    if (!folder)
        folder = ::mkdtemp(temporary);
    if (!folder)
        std::abort();
    g_root = folder;
    std::atexit(RemoveFolder);
    ::setenv("APPDATA", folder, 1);
    kel::ChangeFolder(game);
    platform::UseManualClock(50000);
    kel::Timer& timer = kel::Timer::instance();
    for (int clock : {kel::Timer::CLOCK_GAME, kel::Timer::CLOCK_INTERFACE}) {
        timer.clocks[clock].time = 1000;
        timer.clocks[clock].speed = 1.0f;
        timer.start(clock);
    }
    timer.update();
    kel::DeviceManager::instance().fps = 30.0f;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetLevel();
    Bytes in(data, size);
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const uint8_t what = in.next();
        if (what < 8) {
            Frame();
        } else if (what < 10) {
            // The scene deletes the creature on its next frame; handles to it remain in the states.
            vdr::Creature* victim = CreatureAt(in.next());
            if (vdr::Creature::isLive(victim))
                victim->dead = true;
            Frame();
        } else {
            vdr::Creature* caller = CreatureAt(in.next());
            if (!vdr::Creature::isLive(caller) || !caller->script)
                continue;
            Call(caller->script->handle(), in);
            if (what == 255)
                lua_gc(caller->script->handle(), LUA_GCCOLLECT, 0);
        }
    }
    // What the input made through "new" is collected before the next one. LuaJIT keeps its objects in memory of
    // its own, which the leak checker does not search, so an object still uncollected at exit reads as a leak.
    for (vdr::Creature* c : g_creatures)
        if (vdr::Creature::isLive(c) && c->script)
            lua_gc(c->script->handle(), LUA_GCCOLLECT, 0);
    return 0;
}
