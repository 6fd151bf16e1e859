// Script: a Lua state that is also a content item, with the engine's Lua globals and Vector3f class.
#pragma once

#include <string>

#include "resource/Content.h"
#include "script/LuaClass.h"
#include "script/LuaState.h"

namespace kel {

class ResourceData;

class Script : public ScriptBridge::LuaState, public IContent {
public:
    // A new state with the standard libraries, the JIT on, the module searcher and the engine
    // globals, holding the resource's text; not run yet. The caller owns it.
    static Script* CreateFromResource(ResourceData* resource);

    // Wraps the state, which the script closes when it is deleted.
    Script(const char* name, lua_State* state);
    ~Script() override;

    void setText(const char* text);
    // Runs the text once; a failure is logged and leaves executed clear.
    void Execute();

    bool executed = false;
    const std::string& text() const { return text_; }
    const char* scriptName() const { return scriptName_.empty() ? nullptr : scriptName_.c_str(); }

private:
    std::string scriptName_;
    std::string text_;
};

// Installs LOGINFO, LOGWARN, LOGERROR, kelReqire, printf/print, getLocaleString and Vector3f.
void registerEngineGlobals(lua_State* state);

// Adds the searcher of "store/script/%s.lua" after the interpreter's own ones and empties the
// interpreter's file search paths, so neither LUA_PATH/LUA_CPATH nor the working folder decide
// what a require runs.
void installScriptSearcher(lua_State* state);

// A module or script name that stays inside its folder: not empty, not absolute, no "..", no backslash.
bool IsSafeScriptName(const std::string& name);

// The Lua-visible engine vector.
class ScriptVector3f {
public:
    explicit ScriptVector3f(const ScriptBridge::LuaValueList& arguments);
    static const char* luaClassName() { return "Vector3f"; }

    ScriptBridge::LuaValueList luaGetX(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaGetY(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaGetZ(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaSetX(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaSetY(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaSetZ(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaDistance(const ScriptBridge::LuaValueList& arguments);

    float x = 0.0f, y = 0.0f, z = 0.0f;
};

} // namespace kel
