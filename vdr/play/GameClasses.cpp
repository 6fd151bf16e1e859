// Installs the game's Lua classes and the two game objects into a script's state.
#include "play/GameClasses.h"

#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "script/LuaClass.h"
#include "script/LuaState.h"

namespace vdr {

namespace {

using ScriptBridge::LuaValue;

// The class table of a class whose objects and methods come with its own code: its name only,
// so that a value pushed with the name finds its metatable.
void RegisterNamedClass(ScriptBridge::LuaState& state, const char* global, const char* className)
{
    ScriptBridge::LuaSlot metatables = state[ScriptBridge::kClassMetatables];
    if (metatables.value().isNil())
        metatables = LuaValue::emptyTable();
    ScriptBridge::LuaValueMap table;
    table[LuaValue("classname")] = LuaValue(className);
    LuaValue index(table);
    table[LuaValue("__index")] = index;
    LuaValue classTable(table);
    state[global] = classTable;
    metatables[LuaValue(className)] = classTable;
}

void InstallObject(ScriptBridge::LuaState& state, const char* global, void* object, const char* className)
{
    if (!object)
        return;
    lua_State* L = state.handle();
    ScriptBridge::pushLuaClassObject(L, &object, sizeof(object), className, true);
    lua_setglobal(L, global);
}

} // namespace

void exportGameClasses(ScriptBridge::LuaState& state, SceneGamePlay* scene, ProfileManager* profile)
{
    SceneGamePlay::registerLuaClass(state["_Scene"]);
    ProfileManager::registerLuaClass(state["_Player"]);
    Creature::registerLuaClass(state["Creature"]);
    RegisterNamedClass(state, "Building", "Building");
    RegisterNamedClass(state, "Transport", "Transport");
    InstallObject(state, "Scene", scene, SceneGamePlay::luaClassName());
    InstallObject(state, "Profile", profile, ProfileManager::luaClassName());
}

} // namespace vdr
