// Exporting engine and game classes to Lua: class tables, object records, ownership, method wrappers.
#pragma once

#include <climits>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>

#include <lua.hpp>

#include "script/LuaState.h"
#include "script/LuaValue.h"

namespace ScriptBridge {

// The global table, in each interpreter state, from class name to class table; the class table
// is the metatable of every object of the class.
extern const char kClassMetatables[]; // "__ScriptBridge__Class_Metatables"

// The memory block of every userdata that stands for an object.
struct LuaObjectRecord {
    void* object;               // cleared once "delete" has released the object
    unsigned char createdByNew; // Lua made the object with "new" and destroys it
    unsigned char isCopy;       // the object is a copy pushed by value, kept in the userdata
    // The class the object was made or pushed as (see Impl::ClassTag); null for none. Methods
    // compare it before touching the object, so an object of one class never reaches another's.
    const std::string* classTag;
};

// Leaves a new object userdata on the stack. With isReference the first pointer-sized bytes of
// `bytes` are the object's address and the engine keeps the object; otherwise Lua gets its own
// copy of the bytes, freed with the userdata. A class name with an entry in kClassMetatables
// selects the metatable.
void pushLuaClassObject(lua_State* state, const void* bytes, size_t size, const std::string& className,
                        bool isReference);

// Stores a method under its name in a class's method table (replacing an earlier one); the token
// lets a static initialiser make the call.
typedef bool LuaMethodToken;
LuaMethodToken AddLuaMethod(LuaValueMap& methods, const std::string& name, lua_CFunction function);

namespace Impl {

// The one tag of each class name, for the whole process; null for the empty name.
const std::string* ClassTag(const std::string& className);

// Pushes "Error found when calling '<function>': <text>" in place of whatever is on the stack.
void PushErrorReport(lua_State* state, const char* text);

// Runs the body; on an exception pushes the report and answers false. Every C++ object the body
// made is gone when this returns.
template <class Body>
bool RunGuarded(lua_State* state, Body& body, int& results)
{
    try {
        results = body();
        return true;
    } catch (const std::exception& error) {
        PushErrorReport(state, error.what());
    } catch (...) {
        PushErrorReport(state, "Unknown exception caught by wrapper.");
    }
    return false;
}

// The record of an object of the class at the stack index, or null when the value is something
// else (another class, a foreign userdata, a copy of a record).
LuaObjectRecord* RecordOfClass(lua_State* state, int index, const std::string* classTag);

typedef bool (*ReferenceCheck)(const void* object);

// The live object at the stack index: raises TypeMismatchError for a value that is not an object
// of the class, LuaError for a deleted object or for a reference the check calls dead.
void* CheckedObject(lua_State* state, int index, const std::string* classTag, ReferenceCheck check);
// The full check behind CheckedUserdata: the reference check, and the report for anything but a
// live object of the class.
void* CheckedRecord(const LuaObjectRecord* record, bool sized, const std::string* classTag, ReferenceCheck check);

// The same for a stack index already known to hold a full userdata.
inline void* CheckedUserdata(lua_State* state, int index, const std::string* classTag, ReferenceCheck check)
{
    bool sized = lua_objlen(state, index) >= sizeof(LuaObjectRecord);
    const LuaObjectRecord* record = static_cast<const LuaObjectRecord*>(lua_touserdata(state, index));
    // The usual case first: a live object of the class, owned by Lua or with nothing to ask.
    if (sized && classTag && record->classTag == classTag && record->object &&
        (!check || record->createdByNew || record->isCopy))
        return record->object;
    return CheckedRecord(record, sized, classTag, check);
}
// The same for a userdata argument already converted to a value (its bytes are the record).
void* CheckedObject(const LuaValue& value, const std::string* classTag, ReferenceCheck check);

// Pushes the class's metatable and answers true; pushes nothing and answers false when the state
// has none.
bool PushClassMetatable(lua_State* state, const char* className);

inline LuaValueList ArgumentsFrom(lua_State* state, int first, int last)
{
    LuaValueList arguments;
    AppendValues(state, first, last, arguments);
    return arguments;
}

// Pushes the results of a C function called from Lua whose body left the stack as it found it.
inline int PushResults(lua_State* state, const LuaValueList& results)
{
    // Lua gives every C function LUA_MINSTACK free slots above its arguments, so a few results need no
    // check; more are checked at once. Compound ones check again for their contents.
    if (__builtin_expect(results.size() > LUA_MINSTACK, 0) &&
        (results.size() > static_cast<size_t>(INT_MAX) || !lua_checkstack(state, static_cast<int>(results.size()))))
        throw LuaError("Lua stack overflow in call to 'PushLuaValue()'.");
    for (const LuaValue& result : results) {
        switch (result.type()) {
        case LUA_TNIL: lua_pushnil(state); break;
        case LUA_TBOOLEAN: lua_pushboolean(state, result.getBoolean()); break;
        case LUA_TNUMBER: lua_pushnumber(state, result.getNumber()); break;
        case LUA_TSTRING: lua_pushlstring(state, result.getString().data(), result.getString().size()); break;
        default: PushLuaValue(state, result); break;
        }
    }
    return static_cast<int>(results.size());
}

} // namespace Impl

// Runs body (returning the count of results it pushed) so that no C++ exception crosses the Lua
// frame: an exception becomes the Lua error report, raised once the C++ objects are destroyed.
template <class Body>
int CallGuarded(lua_State* state, Body body)
{
    int results = 0;
    if (Impl::RunGuarded(state, body, results))
        return results;
    return lua_error(state);
}

// The wrapper of a plain global function LuaValueList f(const LuaValueList&).
template <LuaValueList (*Function)(const LuaValueList&)>
int LuaFunction(lua_State* state)
{
    int count = lua_gettop(state);
    return CallGuarded(state, [state, count]() -> int {
        LuaValueList arguments = Impl::ArgumentsFrom(state, 1, count);
        return Impl::PushResults(state, Function(arguments));
    });
}

// The export of class T. T provides `static const char* luaClassName()`, a constructor from the
// LuaValueList given to "new", and method bodies in one of two forms, as members or as free
// functions taking T& first:
//   list form:  LuaValueList body(const LuaValueList& arguments)
//   stack form: int body(lua_State* state)  -- pushes its results and answers their count
// Each method is entered by a static initialiser:
//   static const LuaMethodToken token = LuaClass<T>::addMethod<&T::body>("name");
template <class T>
class LuaClass {
public:
    static const char* className() { return T::luaClassName(); }

    static const std::string* classTag()
    {
        static const std::string* tag = Impl::ClassTag(className());
        return tag;
    }

    // The object behind a userdata argument of a method body; raises TypeMismatchError when it is
    // not an object of this class, LuaError when it was deleted.
    static T* objectOf(const LuaValue& argument)
    {
        return static_cast<T*>(Impl::CheckedObject(argument, classTag(), referenceCheck()));
    }

    // Filled by the static initialisers, completed by the first registration.
    static LuaValueMap& methods()
    {
        static LuaValueMap table;
        return table;
    }

    template <auto Body>
    static LuaMethodToken addMethod(const std::string& name)
    {
        return AddLuaMethod(methods(), name, &method<Body>);
    }

    // Stores the class table into the slot and into kClassMetatables of the slot's state.
    static void registerLuaClass(const LuaSlot& slot)
    {
        LuaState state(slot.state(), false);
        LuaSlot metatables = state[kClassMetatables];
        metatables.pushValue();
        bool missing = lua_isnil(slot.state(), -1);
        lua_pop(slot.state(), 1);
        if (missing)
            metatables = LuaValue::emptyTable();
        LuaValueMap& table = methods();
        // The class's tag is made with its registration rather than with the first object pushed in play.
        (void)classTag();
        if (!registered()) {
            table[LuaValue("classname")] = LuaValue(className());
            table[LuaValue("new")] = LuaValue(&constructor);
            table[LuaValue("delete")] = LuaValue(&destructor);
            table[LuaValue("__gc")] = LuaValue(&destructor);
            LuaValue index(table);
            table[LuaValue("__index")] = index;
            registered() = true;
        }
        LuaValue classTable(table);
        LuaSlot target(slot);
        target = classTable;
        metatables[LuaValue(className())] = classTable;
    }

    // Objects the engine hands to Lua by reference are asked about before each call, so that one
    // the engine has destroyed raises an error instead of being used. Null checks nothing.
    static void setReferenceCheck(Impl::ReferenceCheck check) { referenceCheck() = check; }

    // "new": creates an object from the arguments, owned by Lua.
    static int constructor(lua_State* state)
    {
        int count = lua_gettop(state);
        return CallGuarded(state, [state, count]() -> int {
            LuaValueList arguments = Impl::ArgumentsFrom(state, 1, count);
            if (!lua_checkstack(state, 3))
                throw LuaError("Lua stack overflow in call to 'new'.");
            if (!Impl::PushClassMetatable(state, className()))
                throw LuaError(std::string("The class '") + className() + "' is not registered in this Lua state.");
            // The userdata gets its metatable before the object exists, so neither leaks when
            // the other fails.
            LuaObjectRecord* record = static_cast<LuaObjectRecord*>(lua_newuserdata(state, sizeof(LuaObjectRecord)));
            *record = LuaObjectRecord{nullptr, 0, 0, classTag()};
            lua_pushvalue(state, -2);
            lua_setmetatable(state, -2);
            lua_remove(state, -2);
            record->object = new T(arguments);
            record->createdByNew = 1;
            return 1;
        });
    }

    // "delete" and "__gc": releases what Lua owns, once. Never raises, since "__gc" runs inside
    // whatever allocation started the collection.
    static int destructor(lua_State* state)
    {
        return CallGuarded(state, [state]() -> int {
            int top = lua_gettop(state);
            LuaObjectRecord* record = top > 0 ? Impl::RecordOfClass(state, top, classTag()) : nullptr;
            if (!record)
                return 0;
            if (record->createdByNew) {
                record->createdByNew = 0;
                T* object = static_cast<T*>(record->object);
                record->object = nullptr;
                delete object;
            }
            if (record->isCopy) {
                record->isCopy = 0;
                record->object = nullptr; // the bytes go with the userdata
            }
            return 0;
        });
    }

    // The wrapper of a method body.
    template <auto Body>
    static int method(lua_State* state)
    {
        constexpr bool listForm = std::is_invocable_r_v<LuaValueList, decltype(Body), T&, const LuaValueList&>;
        constexpr bool stackForm = std::is_invocable_r_v<int, decltype(Body), T&, lua_State*>;
        static_assert(listForm != stackForm, "a method body takes (const LuaValueList&) or (lua_State*)");
        int count = lua_gettop(state);
        T* receiver = nullptr;
        if constexpr (listForm) {
            // The usual receiver, a live object of the class, is taken at once: only a full userdata has an
            // address and a length (a light one has no length). Anything else takes the full checks below.
            const auto* record = static_cast<const LuaObjectRecord*>(lua_touserdata(state, 1));
            const Impl::ReferenceCheck check = referenceCheck();
            if (__builtin_expect(record && lua_objlen(state, 1) >= sizeof(LuaObjectRecord) &&
                                     record->classTag == classTag() && record->object &&
                                     (!check || record->createdByNew || record->isCopy),
                                 1))
                receiver = static_cast<T*>(record->object);
            else if (lua_type(state, 1) != LUA_TUSERDATA)
                return luaL_typerror(state, 1, "userdata");
        }
        // The arguments stay on the stack while the body runs, so none of them (the receiver
        // above all) can be collected under it. A stack-form body reads no argument list, so
        // none is made for it.
        return CallGuarded(state, [state, count, receiver]() -> int {
            if constexpr (listForm) {
                T* object = receiver ? receiver
                                     : static_cast<T*>(Impl::CheckedUserdata(state, 1, classTag(), referenceCheck()));
                LuaValueList arguments = Impl::ArgumentsFrom(state, 2, count);
                return Impl::PushResults(state, std::invoke(Body, *object, static_cast<const LuaValueList&>(arguments)));
            } else {
                (void)count;
                (void)receiver;
                T* object = static_cast<T*>(Impl::CheckedObject(state, 1, classTag(), referenceCheck()));
                return std::invoke(Body, *object, state);
            }
        });
    }

private:
    static bool& registered()
    {
        static bool flag = false;
        return flag;
    }

    static Impl::ReferenceCheck& referenceCheck()
    {
        static Impl::ReferenceCheck check = nullptr;
        return check;
    }
};

} // namespace ScriptBridge
