// Conversions between LuaValues and the interpreter stack, interpreter return codes, states and slots.
#include "script/LuaState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "script/LuaClass.h"

namespace ScriptBridge {

namespace {

const char kNoInformation[] = "Sorry, there is no additional information about this error.";

int AbsoluteIndex(lua_State* state, int index)
{
    // Pseudo-indices (globals, registry, upvalues) are not stack positions.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        return lua_gettop(state) + index + 1;
    return index;
}

void EnsureStack(lua_State* state, int slots, const char* function)
{
    if (!lua_checkstack(state, slots))
        throw LuaError(std::string("Lua stack overflow in call to '") + function + "()'.");
}

// Puts the stack back to the height it had when an operation started, also when it raises.
class StackGuard {
public:
    explicit StackGuard(lua_State* state) : state_(state), top_(lua_gettop(state)) {}
    StackGuard(lua_State* state, int top) : state_(state), top_(top) {}
    ~StackGuard()
    {
        if (armed_)
            lua_settop(state_, top_);
    }
    void release() { armed_ = false; }
    int top() const { return top_; }

private:
    lua_State* state_;
    int top_;
    bool armed_ = true;
};

// A StackGuard that is never released, for the hot paths: nothing to test on the way out.
using Impl::StackRestorer;

// ---- ToLuaValue ----

int AppendDumpedCode(lua_State*, const void* piece, size_t size, void* data)
{
    // Called from the interpreter's C frames: nothing may be thrown through them.
    try {
        static_cast<LuaCode*>(data)->append(piece, size);
        return 0;
    } catch (...) {
        return 1;
    }
}

LuaValue StringAt(lua_State* state, int index)
{
    size_t length = 0;
    const char* bytes = lua_tolstring(state, index, &length);
    return LuaValue(std::string(bytes, length));
}

class Converter {
public:
    explicit Converter(lua_State* state) : state_(state) {}

    LuaValue convert(int index)
    {
        index = AbsoluteIndex(state_, index);
        int type = lua_type(state_, index);
        switch (type) {
        case LUA_TNIL: return LuaValue();
        case LUA_TBOOLEAN: return LuaValue(lua_toboolean(state_, index) != 0);
        case LUA_TNUMBER: return LuaValue(static_cast<double>(lua_tonumber(state_, index)));
        case LUA_TSTRING: return StringAt(state_, index);
        case LUA_TTABLE: return convertTable(index);
        case LUA_TFUNCTION: return convertFunction(index);
        case LUA_TUSERDATA:
            return LuaValue(LuaBlock(lua_touserdata(state_, index), lua_objlen(state_, index)));
        default:
            throw LuaTypeError("Unsupported type found in call to 'ToLuaValue()': " + std::to_string(type) +
                               " (typename: '" + lua_typename(state_, type) + "')");
        }
    }

private:
    LuaValue convertTable(int index)
    {
        const void* identity = lua_topointer(state_, index);
        if (std::find(open_.begin(), open_.end(), identity) != open_.end())
            throw LuaTypeError("A table that contains itself found in call to 'ToLuaValue()'.");
        EnsureStack(state_, 3, "ToLuaValue");
        open_.push_back(identity);
        LuaValueMap map;
        lua_pushnil(state_);
        while (lua_next(state_, index)) {
            LuaValue key = convert(-2);
            map[std::move(key)] = convert(-1);
            lua_pop(state_, 1);
        }
        open_.pop_back();
        return LuaValue(std::move(map));
    }

    LuaValue convertFunction(int index)
    {
        if (lua_iscfunction(state_, index)) {
            // Built-in functions have no address to hand out, and a C closure called without
            // its upvalues reads nothing where it expects its data: neither can be copied.
            lua_CFunction function = lua_tocfunction(state_, index);
            if (!function)
                throw LuaTypeError("Unsupported function found in call to 'ToLuaValue()': a built-in function "
                                   "cannot be copied.");
            EnsureStack(state_, 1, "ToLuaValue");
            if (lua_getupvalue(state_, index, 1)) {
                lua_pop(state_, 1);
                throw LuaTypeError("Unsupported function found in call to 'ToLuaValue()': a C function with "
                                   "upvalues cannot be copied.");
            }
            return LuaValue(function);
        }
        EnsureStack(state_, 1, "ToLuaValue");
        LuaCode code;
        lua_pushvalue(state_, index);
        int failed = lua_dump(state_, AppendDumpedCode, &code);
        lua_pop(state_, 1);
        if (failed)
            throw LuaTypeError("Unsupported function found in call to 'ToLuaValue()': the function cannot be dumped.");
        return LuaValue(code);
    }

    lua_State* state_;
    // Tables being converted on the current path, to refuse one that contains itself.
    std::vector<const void*> open_;
};

// ---- PushLuaValue ----

struct CodeReader {
    const LuaCode* code;
    bool readDone;
};

const char* ReadCode(lua_State*, void* data, size_t* size)
{
    CodeReader* reader = static_cast<CodeReader*>(data);
    if (reader->readDone || reader->code->size() == 0) {
        *size = 0;
        return nullptr;
    }
    reader->readDone = true;
    *size = reader->code->size();
    return reinterpret_cast<const char*>(reader->code->data());
}

// Nil, booleans, numbers and strings: pushed straight, with nothing that can fail but the stack.
bool IsPlain(int32_t type)
{
    return type == LUA_TNIL || type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
}

// Pushes a plain value; the caller has made room for it.
void PushPlain(lua_State* state, const LuaValue& value)
{
    switch (value.type()) {
    case LUA_TBOOLEAN: lua_pushboolean(state, value.getBoolean()); break;
    case LUA_TNUMBER: lua_pushnumber(state, value.getNumber()); break;
    case LUA_TSTRING: {
        const std::string& bytes = value.getString();
        lua_pushlstring(state, bytes.data(), bytes.size());
        break;
    }
    default: lua_pushnil(state); break;
    }
}

bool UsableKey(const LuaValue& key)
{
    // Lua cannot hold these as keys; storing one would raise outside any protected call.
    return !key.isNil() && !(key.type() == LUA_TNUMBER && std::isnan(key.getNumber()));
}

void PushUnguarded(lua_State* state, const LuaValue& value)
{
    EnsureStack(state, 3, "PushLuaValue");
    switch (value.type()) {
    case LUA_TNIL: lua_pushnil(state); return;
    case LUA_TBOOLEAN: lua_pushboolean(state, value.getBoolean()); return;
    case LUA_TNUMBER: lua_pushnumber(state, value.getNumber()); return;
    case LUA_TSTRING: {
        const std::string& bytes = value.getString();
        lua_pushlstring(state, bytes.data(), bytes.size());
        return;
    }
    case LUA_TTABLE: {
        lua_newtable(state);
        for (const LuaValueMap::value_type& entry : value.getTable()) {
            if (!UsableKey(entry.first) || entry.second.isNil())
                continue;
            PushUnguarded(state, entry.first);
            PushUnguarded(state, entry.second);
            lua_rawset(state, -3);
        }
        return;
    }
    case LUA_TFUNCTION: {
        const LuaCode& code = value.getFunction();
        if (code.kind() == LuaCode::KIND_C_FUNCTION && code.cFunction()) {
            lua_pushcfunction(state, code.cFunction());
            return;
        }
        if (code.kind() == LuaCode::KIND_LUA_FUNCTION) {
            CodeReader reader = {&code, false};
            Impl::ThrowOnLuaError(state, lua_load(state, ReadCode, &reader, "ScriptBridge Lua chunk"));
            return;
        }
        break;
    }
    case LUA_TUSERDATA: {
        const LuaBlock& block = value.getUserData();
        pushLuaClassObject(state, block.data(), block.size(), block.className(), block.isReference());
        return;
    }
    default: break;
    }
    throw LuaTypeError("Unsupported type found in call to 'PushLuaValue()': " + std::to_string(value.type()) +
                       " (typename: '" + value.typeName() + "')");
}

// ---- Slot walks ----
// A lookup in a table without metatable cannot run Lua code, so it is done raw; otherwise the
// metamethods run inside a protected call, so one that raises gives an exception, not a panic.

int ProtectedGet(lua_State* state)
{
    lua_gettable(state, 1);
    return 1;
}

int ProtectedSet(lua_State* state)
{
    lua_settable(state, 1);
    return 0;
}

// Pushes a value with room made for it: plain ones straight, the rest through the full
// conversion, which checks the stack again for their contents.
inline void PushWithRoom(lua_State* state, const LuaValue& value)
{
    switch (value.type()) {
    case LUA_TNUMBER: lua_pushnumber(state, value.getNumber()); break;
    case LUA_TSTRING: lua_pushlstring(state, value.getString().data(), value.getString().size()); break;
    case LUA_TBOOLEAN: lua_pushboolean(state, value.getBoolean()); break;
    case LUA_TNIL: lua_pushnil(state); break;
    default: PushLuaValue(state, value); break;
    }
}

// The rest of GetEntry for a missing entry of a table with a metatable: the nil entry and the
// metatable are on top.
int GetEntryThroughMetatable(lua_State* state, int tableIndex, const LuaValue& key)
{
    lua_pop(state, 2);
    EnsureStack(state, 3, "LuaSlot");
    lua_pushcfunction(state, ProtectedGet);
    lua_pushvalue(state, tableIndex);
    PushWithRoom(state, key);
    Impl::ThrowOnLuaError(state, lua_pcall(state, 2, 1, 0));
    return lua_type(state, -1);
}

// Pushes table[key] for the table at tableIndex, with room made for two values; answers the
// entry's type.
inline int GetEntry(lua_State* state, int tableIndex, const LuaValue& key)
{
    tableIndex = AbsoluteIndex(state, tableIndex);
    // Metamethods are asked only about a missing entry, so a present one is read raw.
    PushWithRoom(state, key);
    lua_rawget(state, tableIndex);
    int type = lua_type(state, -1);
    if (type != LUA_TNIL || !lua_getmetatable(state, tableIndex))
        return type;
    return GetEntryThroughMetatable(state, tableIndex, key);
}

__attribute__((noinline, cold)) int GetGlobalThroughMetatable(lua_State* state, const char* name, size_t length)
{
    return GetEntryThroughMetatable(state, LUA_GLOBALSINDEX, LuaValue(std::string(name, length)));
}

// GetEntry in the globals table for a key given as bytes.
inline int GetGlobal(lua_State* state, const char* name, size_t length)
{
    lua_pushlstring(state, name, length);
    lua_rawget(state, LUA_GLOBALSINDEX);
    int type = lua_type(state, -1);
    if (type != LUA_TNIL || !lua_getmetatable(state, LUA_GLOBALSINDEX))
        return type;
    return GetGlobalThroughMetatable(state, name, length);
}

// Stores the value on top under the key below it into the table at tableIndex; pops both.
void SetEntry(lua_State* state, int tableIndex)
{
    tableIndex = AbsoluteIndex(state, tableIndex);
    int keyType = lua_type(state, -2);
    bool rawKey = keyType != LUA_TNIL && !(keyType == LUA_TNUMBER && std::isnan(lua_tonumber(state, -2)));
    if (rawKey && !lua_getmetatable(state, tableIndex)) {
        lua_rawset(state, tableIndex);
        return;
    }
    if (rawKey)
        lua_pop(state, 1);
    EnsureStack(state, 4, "LuaSlot");
    lua_pushcfunction(state, ProtectedSet);
    lua_pushvalue(state, tableIndex);
    lua_pushvalue(state, -4);
    lua_pushvalue(state, -4);
    Impl::ThrowOnLuaError(state, lua_pcall(state, 3, 0, 0));
    lua_pop(state, 2);
}

void RequireTable(lua_State* state, int index)
{
    int type = lua_type(state, index);
    if (type != LUA_TTABLE)
        throw TypeMismatchError("table", lua_typename(state, type));
}

// Appends a copy of the value of that type at an absolute stack position; plain values are made
// in place.
void AppendValue(lua_State* state, int index, int type, LuaValueList& values)
{
    switch (type) {
    case LUA_TNIL: values.emplace_back(); break;
    case LUA_TBOOLEAN: values.emplace_back(lua_toboolean(state, index) != 0); break;
    case LUA_TNUMBER: values.emplace_back(static_cast<double>(lua_tonumber(state, index))); break;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* bytes = lua_tolstring(state, index, &length);
        values.emplace_back(std::string(bytes, length));
        break;
    }
    default: values.emplace_back(ToLuaValue(state, index)); break;
    }
}

// Room for count values and extra more.
bool MakeRoom(lua_State* state, size_t count, int extra)
{
    return count <= static_cast<size_t>(INT_MAX - extra) && lua_checkstack(state, static_cast<int>(count) + extra);
}

[[noreturn]] __attribute__((noinline, cold)) void ThrowNotFunction(lua_State* state, int type)
{
    throw TypeMismatchError("function", lua_typename(state, type));
}

[[noreturn]] __attribute__((noinline, cold)) void ThrowNoRoom()
{
    throw LuaError("Lua stack overflow in call to 'PushLuaValue()'.");
}

// Calls the function at position height with the count arguments above it and returns every
// result, made in place in the returned list; the caller's guard pops them.
__attribute__((always_inline)) inline LuaValueList CallWithArguments(lua_State* state, int height, int count)
{
    int code = lua_pcall(state, count, LUA_MULTRET, 0);
    if (code != 0)
        Impl::ThrowOnLuaError(state, code);
    int top = lua_gettop(state);
    LuaValueList results;
    results.reserve(static_cast<size_t>(top - height + 1));
    for (int index = height; index <= top; ++index) {
        int resultType = lua_type(state, index);
        if (resultType == LUA_TNUMBER)
            results.emplace_back(static_cast<double>(lua_tonumber(state, index)));
        else
            AppendValue(state, index, resultType, results);
    }
    return results;
}

// Calls the function of that type at the top position, height, with the arguments and returns
// every result. The caller has made room for the arguments (roomMade) or not, and its guard puts
// the stack back to height - 1 on every path, so the function is always consumed.
__attribute__((always_inline)) inline LuaValueList CallPushed(lua_State* state, int height, int type, bool roomMade,
                                                              const LuaValueList& arguments)
{
    if (type != LUA_TFUNCTION)
        ThrowNotFunction(state, type);
    // One check makes room for every argument.
    if (!roomMade && !MakeRoom(state, arguments.size(), 0))
        ThrowNoRoom();
    for (const LuaValue& argument : arguments)
        PushWithRoom(state, argument);
    return CallWithArguments(state, height, static_cast<int>(arguments.size()));
}

} // namespace

void PushLuaValue(lua_State* state, const LuaValue& value)
{
    if (IsPlain(value.type())) {
        EnsureStack(state, 1, "PushLuaValue");
        PushPlain(state, value);
        return;
    }
    StackGuard guard(state);
    PushUnguarded(state, value);
    guard.release();
}

LuaValue ToLuaValue(lua_State* state, int index)
{
    // Plain values need neither the stack nor the converter's bookkeeping.
    switch (lua_type(state, index)) {
    case LUA_TNIL: return LuaValue();
    case LUA_TBOOLEAN: return LuaValue(lua_toboolean(state, index) != 0);
    case LUA_TNUMBER: return LuaValue(static_cast<double>(lua_tonumber(state, index)));
    case LUA_TSTRING: return StringAt(state, index);
    default: break;
    }
    StackGuard guard(state);
    LuaValue value = Converter(state).convert(index);
    guard.release();
    return value;
}

namespace Impl {

void ThrowOnLuaError(lua_State* state, int code)
{
    if (code == 0)
        return;
    std::string message = kNoInformation;
    if (lua_gettop(state) > 0) {
        int type = lua_type(state, -1);
        if (type == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(state, -1, &length);
            message.assign(text, length);
        } else if (type == LUA_TNUMBER) {
            message = boost::lexical_cast<std::string>(static_cast<double>(lua_tonumber(state, -1)));
        }
        lua_pop(state, 1);
    }
    switch (code) {
    case LUA_ERRRUN: throw LuaRunTimeError(message);
    case LUA_ERRSYNTAX: throw LuaSyntaxError(message);
    case LUA_ERRMEM: throw LuaMemoryError(message);
    case LUA_ERRERR: throw LuaErrorError(message);
    case LUA_ERRFILE: throw LuaFileError(message);
    default: throw LuaError("Unknown Lua return code passed to 'ScriptBridge::Impl::ThrowOnLuaError()'.");
    }
}

void AppendValues(lua_State* state, int first, int last, LuaValueList& values)
{
    if (last >= first)
        values.reserve(values.size() + static_cast<size_t>(last - first + 1));
    for (int index = first; index <= last; ++index) {
        int type = lua_type(state, index);
        if (type == LUA_TNUMBER)
            values.emplace_back(static_cast<double>(lua_tonumber(state, index)));
        else
            AppendValue(state, index, type, values);
    }
}

LuaValueList CallTopOfStack(const LuaValueList& arguments, lua_State* state)
{
    int height = lua_gettop(state);
    int type = height > 0 ? lua_type(state, height) : LUA_TNONE;
    StackGuard guard(state, height > 0 ? height - 1 : 0);
    return CallPushed(state, height, type, false, arguments);
}

LuaValueList CallPushedArguments(lua_State* state, int height, int count)
{
    return CallWithArguments(state, height, count);
}

void PushArgument(lua_State* state, const LuaValue& value)
{
    PushWithRoom(state, value);
}

} // namespace Impl

// ---- LuaState ----

LuaState::LuaState(lua_State* state, bool openLibraries) : state_(state)
{
    if (!state_)
        throw LuaError("Constructor of 'LuaState' got a NULL pointer.");
    if (openLibraries)
        luaL_openlibs(state_);
}

LuaState::LuaState(bool openLibraries) : state_(luaL_newstate()), ownsState_(true)
{
    if (!state_)
        throw LuaError("Error opening Lua state.");
    if (openLibraries)
        luaL_openlibs(state_);
}

LuaState::~LuaState()
{
    if (ownsState_)
        lua_close(state_);
}

LuaValueList LuaState::runText(const std::string& text, const std::string& chunkName)
{
    StackGuard guard(state_);
    EnsureStack(state_, 1, "LuaState::runText");
    // Text only: precompiled chunks are not checked by the loader and could corrupt memory.
    Impl::ThrowOnLuaError(state_, luaL_loadbufferx(state_, text.data(), text.size(), chunkName.c_str(), "t"));
    Impl::ThrowOnLuaError(state_, lua_pcall(state_, 0, LUA_MULTRET, 0));
    LuaValueList results;
    Impl::AppendValues(state_, guard.top() + 1, lua_gettop(state_), results);
    return results; // the guard pops the results
}

// ---- LuaSlot ----

LuaSlot::LuaSlot(lua_State* state, LuaValueList path) : state_(state), path_(std::move(path))
{
    if (!state_)
        throw LuaError("Constructor of 'LuaSlot' got a NULL pointer.");
    if (path_.empty())
        throw LuaError("A 'LuaSlot' needs at least one key.");
}

void LuaSlot::makePath() const
{
    path_.emplace_back(std::string(name_, nameLength_));
}

inline int LuaSlot::pushPathUnguarded() const
{
    if (path_.empty())
        return GetGlobal(state_, name_, nameLength_);
    int type = GetEntry(state_, LUA_GLOBALSINDEX, path_[0]);
    for (size_t i = 1; i < path_.size(); ++i) {
        RequireTable(state_, -1);
        type = GetEntry(state_, -1, path_[i]);
        lua_remove(state_, -2);
    }
    return type;
}

LuaSlot LuaSlot::operator[](const LuaValue& key) const
{
    LuaSlot deeper(*this);
    if (deeper.path_.empty())
        deeper.makePath();
    deeper.path_.push_back(key);
    return deeper;
}

void LuaSlot::pushValue() const
{
    EnsureStack(state_, 2, "LuaSlot");
    StackGuard guard(state_);
    pushPathUnguarded();
    guard.release();
}

void LuaSlot::pushTableChain() const
{
    static const LuaValue globalsKey("_G");
    StackGuard guard(state_);
    EnsureStack(state_, 2, "LuaSlot");
    GetEntry(state_, LUA_GLOBALSINDEX, globalsKey);
    const LuaValueList& keys = path();
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        RequireTable(state_, -1);
        GetEntry(state_, -1, keys[i]);
        lua_remove(state_, -2);
    }
    RequireTable(state_, -1);
    guard.release();
}

LuaValue LuaSlot::value() const
{
    StackGuard guard(state_);
    pushValue();
    return ToLuaValue(state_, -1);
}

LuaSlot& LuaSlot::operator=(const LuaValue& value)
{
    StackGuard guard(state_);
    pushTableChain();
    PushLuaValue(state_, path().back());
    PushLuaValue(state_, value);
    SetEntry(state_, -3);
    return *this;
}

int LuaSlot::pushFunction(size_t count) const
{
    StackGuard guard(state_);
    const bool room = MakeRoom(state_, count, 2);
    if (__builtin_expect(!room, 0))
        EnsureStack(state_, 2, "LuaSlot");
    int type = pushPathUnguarded();
    if (type != LUA_TFUNCTION)
        ThrowNotFunction(state_, type);
    if (__builtin_expect(!room, 0) && !MakeRoom(state_, count, 0))
        ThrowNoRoom();
    guard.release();
    return guard.top();
}

LuaValueList LuaSlot::operator()() const
{
    return (*this)(LuaValueList());
}

} // namespace ScriptBridge
