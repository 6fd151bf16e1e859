// The game's Lua classes and the objects "Scene" and "Profile", installed into a script's state before it runs.
#pragma once

namespace ScriptBridge {
class LuaState;
}

namespace vdr {

class ProfileManager;
class SceneGamePlay;

// Sets "_Scene", "_Player", "Creature", "Building" and "Transport" to class tables and "Scene" and
// "Profile" to the two objects, which stay the engine's (a null one leaves its global unset).
void exportGameClasses(ScriptBridge::LuaState& state, SceneGamePlay* scene, ProfileManager* profile);

} // namespace vdr
