// The game's Lua classes and the objects "Scene" and "Profile", installed into a script's state before it runs.
#pragma once

#include <lua.hpp>

namespace ScriptBridge {
class LuaState;
}

namespace vdr {

class ProfileManager;
class SceneGamePlay;

// Takes what a game script must not reach out of the state: of the base library dofile, loadfile
// and precompiled chunks (load and loadstring read text only); io, os, debug, ffi, jit, bit and
// package.loadlib. require stays with the engine's searcher of "store/script" alone.
void sandboxGameState(lua_State* state);

// Sandboxes the state, then sets "_Scene", "_Player", "Creature", "Building" and "Transport" to
// class tables and "Scene" and "Profile" to the two objects, which stay the engine's (a null one
// leaves its global unset). Called once per game script state, before its chunk runs.
void exportGameClasses(ScriptBridge::LuaState& state, SceneGamePlay* scene, ProfileManager* profile);

} // namespace vdr
