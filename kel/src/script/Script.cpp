// Script content item, the engine's Lua globals, the store/script module searcher and Vector3f.
#include "script/Script.h"

#include "core/Log.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"
#include "win32/format.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <luajit.h>

namespace kel {

using ScriptBridge::LuaError;
using ScriptBridge::LuaValue;
using ScriptBridge::LuaValueList;
using ScriptBridge::TypeMismatchError;

namespace {

// printf texts are limited to this many characters; longer ones are cut.
constexpr size_t kPrintfLimit = 1023;
const char kCantLoad[] = "Can't load required script";

// Returns the single string argument of a log global, or throws with the global's own name in the
// message. Numbers are not converted: LOGWARN(5) is an error, and so is LOGWARN("a", "b").
std::string CheckedLogText(const LuaValueList& arguments, const char* function)
{
    if (arguments.size() != 1 || arguments[0].type() != LUA_TSTRING)
        throw LuaError(std::string(function) + ": Bad parameters! Only string can be passed. Example: " + function +
                       "(\"Hello Orvent!\")");
    return arguments[0].getString();
}

LuaValueList LuaLogInfo(const LuaValueList& arguments)
{
    CheckedLogText(arguments, "LOGINFO");
    return LuaValueList();
}

LuaValueList LuaLogWarn(const LuaValueList& arguments)
{
    // The script's text goes in as an argument of "%s", never as the format, so a percent sign in
    // it is printed as it stands.
    Log::instance().warning("%s", CheckedLogText(arguments, "LOGWARN").c_str());
    return LuaValueList();
}

LuaValueList LuaLogError(const LuaValueList& arguments)
{
    Log::instance().error("%s", CheckedLogText(arguments, "LOGERROR").c_str());
    return LuaValueList();
}

// The first argument is the format and the rest are its values. The values are collected first, so
// for printf(1, {}) the error is about the table, not about the format. The finished text goes to
// stdout with a newline and to the log as a warning.
LuaValueList LuaPrintf(const LuaValueList& arguments)
{
    if (arguments.empty())
        throw LuaError("LOGERROR: Bad parameters printf_lua(a, b, ...)");
    std::vector<std::string> texts;
    // At most size - 1 strings are added, so the vector never reallocates and each string stays at
    // the address it had when its FormatArg was built.
    texts.reserve(arguments.size());
    std::vector<crt::FormatArg> values;
    values.reserve(arguments.size());
    for (size_t i = 1; i < arguments.size(); ++i) {
        const LuaValue& argument = arguments[i];
        if (argument.type() == LUA_TSTRING) {
            texts.push_back(argument.getString());
            values.emplace_back(texts.back());
        } else if (argument.type() == LUA_TNUMBER) {
            // Numbers are handed to the formatter as integers. Anything that is neither string nor
            // number, nil and booleans included, ends the call below.
            values.emplace_back(argument.getInteger());
        } else {
            throw TypeMismatchError("number", argument.typeName());
        }
    }
    if (arguments[0].type() != LUA_TSTRING)
        throw TypeMismatchError("string", arguments[0].typeName());
    // Our formatter checks each conversion against its argument and never reads past the list.
    std::string format = arguments[0].getString();
    std::string text;
    crt::FormatNarrow(format.c_str(), values.data(), values.size(), text, kPrintfLimit);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    Log::instance().warning("%s", text.c_str());
    return LuaValueList();
}

// Returns one string per key, in the order of the keys, so getLocaleString("a", "b") gives two
// results. One key that is not a string fails the whole call.
LuaValueList LuaGetLocaleString(const LuaValueList& arguments)
{
    if (arguments.empty())
        throw LuaError("LOGERROR: Bad parameters getLocaleString(a, b, ...)");
    LuaValueList results;
    for (const LuaValue& key : arguments) {
        if (key.type() != LUA_TSTRING)
            throw TypeMismatchError("string", key.typeName());
        results.emplace_back(LocaleManager::instance().GetString(key.getString()));
    }
    return results;
}

// Compiles a content item as a chunk named after the file it came from: pushes the function, or the
// message when it does not compile, or the "can't load" text when it cannot be opened.
void PushCompiledResource(lua_State* state, const std::string& path)
{
    // The stream is deleted on every return path. That is early enough, since the chunk has been
    // compiled by then and no longer needs the text.
    std::unique_ptr<ResourceData> stream(ContentManager::instance().FindResource(path));
    const char* text = stream->IsOpen() ? stream->data() : nullptr;
    if (!text) {
        lua_pushstring(state, kCantLoad);
        return;
    }
    // Lua takes a chunk name starting with "@" as a file name and shows it that way in error
    // messages and tracebacks.
    const std::string chunkName = std::string("@") + stream->GetName();
    // luaL_loadbuffer leaves one value, the function or an error. An error value that is not a
    // string is swapped for the fixed text, so callers find exactly one new value, a function or a
    // string.
    if (luaL_loadbuffer(state, text, static_cast<size_t>(stream->GetSize()), chunkName.c_str()) != 0 &&
        !lua_isstring(state, -1)) {
        lua_pop(state, 1);
        lua_pushstring(state, kCantLoad);
    }
}

// Gives the script the compiled chunk without running it, or a message string if loading failed;
// only a bad argument raises an error. The name is used with its extension: "ui/menu.lua" becomes
// "store/scripts/ui/menu.lua", a different folder from the one require searches.
int LuaKelRequire(lua_State* state)
{
    int count = lua_gettop(state);
    return ScriptBridge::CallGuarded(state, [state, count]() -> int {
        if (count != 1)
            throw LuaError("kelReqire: Exactly one parameter was expected.");
        // Tested by type because lua_tostring would also accept a number and turn it into a
        // string.
        if (lua_type(state, 1) != LUA_TSTRING)
            throw TypeMismatchError("string", lua_typename(state, lua_type(state, 1)));
        std::string name(lua_tostring(state, 1));
        if (!IsSafeScriptName(name))
            throw LuaError("kelReqire: The name '" + name + "' leaves the scripts folder.");
        // PushCompiledResource pushes without checking for room, so the slots are reserved here.
        if (!lua_checkstack(state, 2))
            throw LuaError("kelReqire: Lua stack overflow.");
        PushCompiledResource(state, "store/scripts/" + name);
        return 1;
    });
}

// The module searcher: require("x") finds store/script/x.lua through the content cache.
int ScriptSearcher(lua_State* state)
{
    return ScriptBridge::CallGuarded(state, [state]() -> int {
        const char* name = lua_tostring(state, 1);
        if (!name || !IsSafeScriptName(name)) {
            // A searcher that returns a string tells require to go on; the string becomes part of
            // the final "module not found" message. A compile error pushed below is reported the
            // same way.
            lua_pushstring(state, kCantLoad);
            return 1;
        }
        if (!lua_checkstack(state, 2))
            throw LuaError("Lua stack overflow in the script searcher.");
        // Dots are not turned into slashes: require("ui.menu") looks for store/script/ui.menu.lua
        // and require("ui/menu") for store/script/ui/menu.lua.
        PushCompiledResource(state, strprintf("store/script/%s.lua", name));
        return 1;
    });
}

// Ties each member function to the name a script calls it by; a new method for scripts needs its
// own entry here.
ScriptBridge::LuaMethodToken kVectorMethods[] = {
    ScriptBridge::LuaClass<ScriptVector3f>::addMethod<&ScriptVector3f::luaGetX>("getX"),
    ScriptBridge::LuaClass<ScriptVector3f>::addMethod<&ScriptVector3f::luaGetY>("getY"),
    ScriptBridge::LuaClass<ScriptVector3f>::addMethod<&ScriptVector3f::luaGetZ>("getZ"),
    ScriptBridge::LuaClass<ScriptVector3f>::addMethod<&ScriptVector3f::luaSetX>("setX"),
    ScriptBridge::LuaClass<ScriptVector3f>::addMethod<&ScriptVector3f::luaSetY>("setY"),
    ScriptBridge::LuaClass<ScriptVector3f>::addMethod<&ScriptVector3f::luaSetZ>("setZ"),
    ScriptBridge::LuaClass<ScriptVector3f>::addMethod<&ScriptVector3f::luaDistance>("distance"),
};

// Shared by the three setters; message is used for a wrong argument count only. It throws before
// the setter assigns, so a failed call leaves the old component. The Lua number is narrowed to
// float, so getX() after setX(0.1) gives only the nearest float.
float CheckedComponent(const LuaValueList& arguments, const char* message)
{
    if (arguments.size() != 1)
        throw LuaError(message);
    if (arguments[0].type() != LUA_TNUMBER)
        throw TypeMismatchError("number", arguments[0].typeName());
    return static_cast<float>(arguments[0].getNumber());
}

} // namespace

// ".." is refused anywhere, not just as a path step, so "a..b" fails while "ui/menu" passes. The
// empty test comes first because name[0] is read next.
bool IsSafeScriptName(const std::string& name)
{
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// The arguments are ignored: Vector3f(1, 2, 3) also starts at 0, 0, 0, and the setters give it its
// values.
ScriptVector3f::ScriptVector3f(const LuaValueList&) {}

LuaValueList ScriptVector3f::luaGetX(const LuaValueList&) { return LuaValueList{LuaValue(x)}; }
LuaValueList ScriptVector3f::luaGetY(const LuaValueList&) { return LuaValueList{LuaValue(y)}; }
LuaValueList ScriptVector3f::luaGetZ(const LuaValueList&) { return LuaValueList{LuaValue(z)}; }

LuaValueList ScriptVector3f::luaSetX(const LuaValueList& arguments)
{
    x = CheckedComponent(arguments, "Vector3::luaSetX() Exactly one parameter was expected.");
    return LuaValueList();
}

LuaValueList ScriptVector3f::luaSetY(const LuaValueList& arguments)
{
    y = CheckedComponent(arguments, "Vector3::luaSetY() Exactly one parameter was expected.");
    return LuaValueList();
}

LuaValueList ScriptVector3f::luaSetZ(const LuaValueList& arguments)
{
    z = CheckedComponent(arguments, "Vector3f::luaSetZ() Exactly one parameter was expected.");
    return LuaValueList();
}

// Measures between its two arguments; the object it is called on plays no part. For (0, 0, 0) and
// (3, 4, 0) the squared sum is 9 + 16 = 25 and the result 5.
LuaValueList ScriptVector3f::luaDistance(const LuaValueList& arguments)
{
    if (arguments.size() != 2)
        throw LuaError("Vector3f::luaDistance() Exactly two parameters were expected.");
    for (const LuaValue& argument : arguments)
        if (argument.type() != LUA_TUSERDATA)
            throw TypeMismatchError("userdata", argument.typeName());
    const ScriptVector3f* a = ScriptBridge::LuaClass<ScriptVector3f>::objectOf(arguments[0]);
    const ScriptVector3f* b = ScriptBridge::LuaClass<ScriptVector3f>::objectOf(arguments[1]);
    double dx = static_cast<double>(a->x) - b->x, dy = static_cast<double>(a->y) - b->y,
           dz = static_cast<double>(a->z) - b->z;
    // Differences and squares are computed in double, then the sum is rounded to float before the
    // root is taken.
    float squared = static_cast<float>(dx * dx + dy * dy + dz * dz);
    return LuaValueList{LuaValue(static_cast<float>(std::sqrt(static_cast<double>(squared))))};
}

// Must run after luaL_openlibs, which would otherwise put the standard print back over the
// engine's one.
void registerEngineGlobals(lua_State* state)
{
    (void)kVectorMethods;
    ScriptBridge::LuaState globals(state, false);
    globals["LOGINFO"] = LuaValue(&ScriptBridge::LuaFunction<&LuaLogInfo>);
    globals["LOGWARN"] = LuaValue(&ScriptBridge::LuaFunction<&LuaLogWarn>);
    globals["LOGERROR"] = LuaValue(&ScriptBridge::LuaFunction<&LuaLogError>);
    // Registered directly, as it works on the Lua stack itself; the functions that take a
    // LuaValueList go through the LuaFunction adapter.
    globals["kelReqire"] = LuaValue(&LuaKelRequire);
    globals["printf"] = LuaValue(&ScriptBridge::LuaFunction<&LuaPrintf>);
    // print is the same function as printf, so its first argument must be a format string:
    // print(5) is an error.
    globals["print"] = LuaValue(&ScriptBridge::LuaFunction<&LuaPrintf>);
    globals["getLocaleString"] = LuaValue(&ScriptBridge::LuaFunction<&LuaGetLocaleString>);
    ScriptBridge::LuaClass<ScriptVector3f>::registerLuaClass(globals["Vector3f"]);
}

// Needs the package library to be open already; without it the function returns quietly and adds
// nothing. The Lua stack is left as it was found on both paths.
void installScriptSearcher(lua_State* state)
{
    lua_getglobal(state, "package");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushstring(state, "");
    lua_setfield(state, -2, "path");
    lua_pushstring(state, "");
    lua_setfield(state, -2, "cpath");
    lua_getfield(state, -1, "loaders");
    if (lua_istable(state, -1)) {
        // Appends after the last loader: with four present, the new one becomes number five.
        // Earlier ones, such as package.preload, therefore still win.
        int count = static_cast<int>(lua_objlen(state, -1));
        lua_pushcfunction(state, &ScriptSearcher);
        lua_rawseti(state, -2, count + 1);
    }
    // Removes the loaders value, table or not, and the package table.
    lua_pop(state, 2);
}

// The libraries are opened first, because the searcher needs package and the constructor replaces
// print. A null resource gives a script with no name and an empty text.
Script* Script::CreateFromResource(ResourceData* resource)
{
    lua_State* state = luaL_newstate();
    if (!state) {
        Log::instance().error("Script::CreateFromResource() Can't create a Lua state\n");
        return nullptr;
    }
    luaL_openlibs(state);
    luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    installScriptSearcher(state);
    Script* script = new Script(resource ? resource->GetName() : nullptr, state);
    const char* text = resource && resource->IsOpen() ? resource->data() : nullptr;
    // setText copies up to the first zero byte, so the script does not need the resource
    // afterwards.
    script->setText(text ? text : "");
    return script;
}

// With a null name scriptName_ stays empty, scriptName() returns null and Execute names the chunk
// "line".
Script::Script(const char* name, lua_State* state) : ScriptBridge::LuaState(state, false)
{
    if (name)
        scriptName_ = name;
    executed = false;
    registerEngineGlobals(state);
}

// The state is closed here and nowhere else, so nothing may use the raw lua_State or values in it
// after the script is deleted.
Script::~Script() { lua_close(handle()); }

// Replaces the text without running it or clearing executed. If the copy throws, the error is
// logged and the old text stays.
void Script::setText(const char* text)
{
    try {
        text_ = text ? text : "";
    } catch (const std::exception& e) {
        Log::instance().error("Script::Execute() Script throw exception: %s", e.what());
    }
}

// Does not look at executed, so each call runs the current text again. The flag is set only after
// runText returns; a throw skips that line and goes to the log.
void Script::Execute()
{
    try {
        runText(text_, scriptName_.empty() ? std::string("line") : "@" + scriptName_);
        executed = true;
    } catch (const std::exception& e) {
        Log::instance().error("Script::Execute() Script throw exception: %s", e.what());
    }
}

} // namespace kel
