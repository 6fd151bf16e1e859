// Installs the game's Lua classes and the two game objects into a script's state, and its sandbox.
#include "play/GameClasses.h"

#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "script/LuaClass.h"
#include "script/LuaState.h"
#include "script/Script.h"
#include "world/Building.h"
#include "world/Transport.h"

#include <cstring>

namespace vdr {

namespace {

void InstallObject(ScriptBridge::LuaState& state, const char* global, void* object, const char* className)
{
    if (!object)
        return;
    lua_State* L = state.handle();
    ScriptBridge::pushLuaClassObject(L, &object, sizeof(object), className, true);
    lua_setglobal(L, global);
}

// load and loadstring with the mode forced to text: (chunk, name, mode, env) to the original.
int TextOnlyLoad(lua_State* state)
{
    lua_settop(state, 4);
    lua_pushliteral(state, "t");
    lua_replace(state, 3);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 4, LUA_MULTRET);
    return lua_gettop(state);
}

void WrapLoader(lua_State* state, const char* name)
{
    lua_getglobal(state, name);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushcclosure(state, &TextOnlyLoad, 1);
    lua_setglobal(state, name);
}

bool KeptModule(const char* name)
{
    static const char* const kept[] = {"_G", "package", "table", "string", "math", "coroutine"};
    for (const char* k : kept)
        if (std::strcmp(name, k) == 0)
            return true;
    return false;
}

// package.loaded keeps the standard modules it may hand out; preload (which offers ffi) is
// emptied, and the loaders are the preload one and the engine's searcher.
void SandboxPackage(lua_State* state)
{
    lua_getglobal(state, "package");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushnil(state);
    lua_setfield(state, -2, "loadlib");
    lua_newtable(state);
    lua_setfield(state, -2, "preload");

    lua_getfield(state, -1, "loaded");
    if (lua_istable(state, -1)) {
        lua_pushnil(state);
        while (lua_next(state, -2)) {
            lua_pop(state, 1);
            if (lua_type(state, -1) == LUA_TSTRING && KeptModule(lua_tostring(state, -1)))
                continue;
            // Clearing the current key keeps the traversal valid.
            lua_pushvalue(state, -1);
            lua_pushnil(state);
            lua_rawset(state, -4);
        }
    }
    lua_pop(state, 1);

    lua_getfield(state, -1, "loaders");
    lua_newtable(state);
    if (lua_istable(state, -2)) {
        lua_rawgeti(state, -2, 1); // the preload loader
        lua_rawseti(state, -2, 1);
    }
    lua_setfield(state, -3, "loaders");
    lua_pop(state, 2);
    kel::installScriptSearcher(state);
}

} // namespace

void sandboxGameState(lua_State* state)
{
    static const char* const removed[] = {"dofile", "loadfile", "io", "os", "debug", "ffi", "jit", "bit"};
    for (const char* name : removed) {
        lua_pushnil(state);
        lua_setglobal(state, name);
    }
    WrapLoader(state, "load");
    WrapLoader(state, "loadstring");
    SandboxPackage(state);
}

void exportGameClasses(ScriptBridge::LuaState& state, SceneGamePlay* scene, ProfileManager* profile)
{
    sandboxGameState(state.handle());
    SceneGamePlay::registerLuaClass(state["_Scene"]);
    ProfileManager::registerLuaClass(state["_Player"]);
    Creature::registerLuaClass(state["Creature"]);
    ScriptBridge::LuaClass<Building>::registerLuaClass(state["Building"]);
    ScriptBridge::LuaClass<Transport>::registerLuaClass(state["Transport"]);
    InstallObject(state, "Scene", scene, SceneGamePlay::luaClassName());
    InstallObject(state, "Profile", profile, ProfileManager::luaClassName());
}

} // namespace vdr
