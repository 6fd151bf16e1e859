// Moving LuaValues on and off the interpreter stack, and named access to an interpreter's globals.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include <lua.hpp>

#include "script/LuaValue.h"

namespace ScriptBridge {

// Pushes one value; raises LuaError when the stack cannot grow and LuaTypeError for an unknown
// type code; on a raise the stack is left as it was.
void PushLuaValue(lua_State* state, const LuaValue& value);

// Copies the value at a stack index (negative indices count from the top); the stack is unchanged.
// Raises LuaTypeError for types that cannot cross (light userdata, threads, no value, built-in
// functions and C closures whose upvalues cannot be carried, tables that contain themselves).
LuaValue ToLuaValue(lua_State* state, int index);

namespace Impl {

// Turns an interpreter return code into an exception, popping the error value; 0 does nothing.
void ThrowOnLuaError(lua_State* state, int code);

// Appends copies of the values at the absolute stack positions first to last to the list.
void AppendValues(lua_State* state, int first, int last, LuaValueList& values);

// Calls the function on top of the stack with the arguments and returns every result; the
// function is consumed whether or not the call succeeds.
LuaValueList CallTopOfStack(const LuaValueList& arguments, lua_State* state);

// Calls the function at position height + 1 with the count arguments above it and returns every
// result; the caller puts the stack back.
LuaValueList CallPushedArguments(lua_State* state, int height, int count);

// Puts the stack back to the height it had when an operation started, on every path.
class StackRestorer {
public:
    explicit StackRestorer(lua_State* state) : state_(state), top_(lua_gettop(state)) {}
    StackRestorer(lua_State* state, int top) : state_(state), top_(top) {}
    ~StackRestorer() { lua_settop(state_, top_); }
    StackRestorer(const StackRestorer&) = delete;
    StackRestorer& operator=(const StackRestorer&) = delete;
    int top() const { return top_; }

private:
    lua_State* state_;
    int top_;
};

// Pushes one argument of a direct call, room made for it: a LuaValue as its type asks (compound
// ones check the stack for their contents).
void PushArgument(lua_State* state, const LuaValue& value);

// Plain C++ values go straight onto the stack, as the LuaValue they would make would push.
template <class T>
inline void PushArgument(lua_State* state, const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        lua_pushboolean(state, value);
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        lua_pushnil(state);
    } else if constexpr (std::is_arithmetic_v<T>) {
        lua_pushnumber(state, static_cast<lua_Number>(static_cast<double>(value)));
    } else if constexpr (std::is_same_v<T, std::string>) {
        lua_pushlstring(state, value.data(), value.size());
    } else if constexpr (std::is_convertible_v<const T&, const char*>) {
        const char* text = value;
        lua_pushstring(state, text ? text : "");
    } else {
        PushArgument(state, LuaValue(value));
    }
}

} // namespace Impl

class LuaSlot;

// An interpreter state, either wrapped (never closed here) or created and owned.
class LuaState {
public:
    // Wraps an existing state; raises LuaError for a null handle.
    LuaState(lua_State* state, bool openLibraries);
    // Creates a state of its own and closes it on destruction.
    explicit LuaState(bool openLibraries);
    virtual ~LuaState();

    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* handle() const { return state_; }
    bool ownsState() const { return ownsState_; }

    // Compiles the text as a chunk of that name, runs it and returns all its results. Text read from a
    // file is named "@" and the file's name, so Lua's messages say which file and line failed.
    LuaValueList runText(const std::string& text, const std::string& chunkName = "line");

    // The global variable of that name.
    LuaSlot operator[](const std::string& name) const;
    LuaSlot operator[](const char* name) const;

private:
    lua_State* state_ = nullptr;
    bool ownsState_ = false;
};

// A named place in an interpreter state: a path of keys from the globals table. It holds no
// reference to Lua data; each access walks the path again.
class LuaSlot {
public:
    // Raises LuaError for an empty path.
    LuaSlot(lua_State* state, LuaValueList path);
    LuaSlot(const LuaSlot&) = default;
    // Assigning a slot would copy its path, not its value: write slot = other.value() instead.
    LuaSlot& operator=(const LuaSlot&) = delete;

    // One key deeper.
    LuaSlot operator[](const LuaValue& key) const;

    // The current value at the path.
    LuaValue value() const;
    // Stores a value at the path (through the global "_G", like a script's assignment).
    LuaSlot& operator=(const LuaValue& value);
    // Calls the function at the path and returns every result in order, a caller's list pushed straight from where
    // it is.
    LuaValueList operator()(const LuaValueList& arguments) const
    {
        lua_State* const state = state_;
        const size_t count = arguments.size();
        Impl::StackRestorer restorer(state, pushCallee(count));
        for (const LuaValue& argument : arguments) {
            if (argument.type() == LUA_TNUMBER)
                lua_pushnumber(state, argument.getNumber());
            else
                Impl::PushArgument(state, argument);
        }
        return Impl::CallPushedArguments(state, restorer.top() + 1, static_cast<int>(count));
    }
    LuaValueList operator()() const;
    // The same call with the arguments given one by one: numbers, booleans, strings, nullptr for
    // nil and LuaValues, each pushed straight from where it is, with no list made for them.
    template <class... Arguments>
    LuaValueList operator()(const Arguments&... arguments) const
    {
        constexpr size_t count = sizeof...(Arguments);
        lua_State* const state = state_;
        Impl::StackRestorer restorer(state, pushCallee(count));
        (Impl::PushArgument(state, arguments), ...);
        return Impl::CallPushedArguments(state, restorer.top() + 1, static_cast<int>(count));
    }

    // Leaves the value at the path on the stack.
    void pushValue() const;
    // Leaves the table that holds the path's last key on the stack.
    void pushTableChain() const;

    lua_State* state() const { return state_; }
    const LuaValueList& path() const
    {
        if (path_.empty())
            makePath();
        return path_;
    }

private:
    friend class LuaState;
    static constexpr size_t kShortName = 23;
    // Lists longer than this take the full walk, which also checks the stack for them.
    static constexpr size_t kDirectArguments = 1u << 16;

    // The slot of one global of a LuaState, whose handle is never null. A short name is kept in
    // the slot itself and the path list is made only when asked for, so that naming a global
    // for a call or a read builds no list.
    LuaSlot(lua_State* state, const char* name, size_t length) : state_(state)
    {
        if (length <= kShortName) {
            std::memcpy(name_, name, length);
            nameLength_ = static_cast<unsigned char>(length);
        } else {
            path_.emplace_back(std::string(name, length));
        }
    }
    // The path from the short name; path_ is empty exactly while the slot holds one.
    void makePath() const;
    // Leaves the value at the path on the stack, with room made for two more values; answers
    // its type. The caller puts the stack back when this raises.
    int pushPathUnguarded() const;
    // Leaves the function at the path on the stack with room for count more values and answers the
    // height the stack had before; raises with the stack as it was when the path holds no function
    // or the stack cannot grow.
    __attribute__((noinline, cold)) int pushFunction(size_t count) const;
    // As pushFunction, both call forms' way in: the common case, a global function of a short name with room on
    // the stack, is read raw here; everything else takes the full walk from the stack as it was.
    __attribute__((always_inline)) int pushCallee(size_t count) const
    {
        lua_State* const state = state_;
        const int top = lua_gettop(state);
        if (__builtin_expect(path_.empty() && count <= kDirectArguments &&
                                 lua_checkstack(state, static_cast<int>(count) + 2),
                             1)) {
            lua_pushlstring(state, name_, nameLength_);
            lua_rawget(state, LUA_GLOBALSINDEX);
            if (__builtin_expect(lua_type(state, -1) == LUA_TFUNCTION, 1))
                return top;
            lua_settop(state, top);
        }
        return pushFunction(count);
    }

    lua_State* state_;
    mutable LuaValueList path_;
    unsigned char nameLength_ = 0;
    char name_[kShortName];
};

inline LuaSlot LuaState::operator[](const std::string& name) const
{
    return LuaSlot(state_, name.data(), name.size());
}

inline LuaSlot LuaState::operator[](const char* name) const
{
    return LuaSlot(state_, name ? name : "", name ? std::strlen(name) : 0);
}

} // namespace ScriptBridge
