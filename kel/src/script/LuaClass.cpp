// The non-template half of the class export: object records, metatables and the error report.
#include "script/LuaClass.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

namespace ScriptBridge {

const char kClassMetatables[] = "__ScriptBridge__Class_Metatables";

namespace {

// Copies kept inside the userdata are aligned as operator new would align them.
constexpr size_t kCopyAlignment = alignof(std::max_align_t);

std::string FoundName(const LuaObjectRecord* record)
{
    return record && record->classTag ? *record->classTag : std::string("userdata");
}

void* CheckedRecordObject(const LuaObjectRecord* record, bool sized, const std::string* classTag,
                          Impl::ReferenceCheck check)
{
    if (!sized || !classTag || record->classTag != classTag)
        throw TypeMismatchError(classTag ? *classTag : std::string(), FoundName(sized ? record : nullptr));
    if (!record->object)
        throw LuaError("The '" + *classTag + "' object was deleted.");
    if (check && !record->createdByNew && !record->isCopy && !check(record->object))
        throw LuaError("The '" + *classTag + "' object no longer exists.");
    return record->object;
}

} // namespace

void pushLuaClassObject(lua_State* state, const void* bytes, size_t size, const std::string& className,
                        bool isReference)
{
    if (!lua_checkstack(state, 3))
        throw LuaError("Lua stack overflow in call to 'pushLuaClassObject()'.");
    if (size && !bytes)
        throw LuaError("'pushLuaClassObject()' got a NULL pointer.");
    LuaObjectRecord* record = nullptr;
    if (isReference) {
        if (size < sizeof(void*))
            throw LuaTypeError("A reference pushed to Lua needs " + std::to_string(sizeof(void*)) +
                               " bytes but has " + std::to_string(size) + ".");
        record = static_cast<LuaObjectRecord*>(lua_newuserdata(state, sizeof(LuaObjectRecord)));
        *record = LuaObjectRecord{nullptr, 0, 0, nullptr};
        std::memcpy(&record->object, bytes, sizeof(void*));
    } else {
        // The copy lives in the userdata itself, so the collector frees it with the userdata,
        // also for an object that has no metatable and therefore no "__gc".
        if (size > std::numeric_limits<size_t>::max() - sizeof(LuaObjectRecord) - kCopyAlignment)
            throw LuaMemoryError("An object pushed to Lua is too large.");
        void* block = lua_newuserdata(state, sizeof(LuaObjectRecord) + kCopyAlignment + size);
        record = static_cast<LuaObjectRecord*>(block);
        uintptr_t payload = reinterpret_cast<uintptr_t>(record + 1);
        payload = (payload + kCopyAlignment - 1) & ~static_cast<uintptr_t>(kCopyAlignment - 1);
        *record = LuaObjectRecord{reinterpret_cast<void*>(payload), 0, 1, nullptr};
        if (size)
            std::memcpy(record->object, bytes, size);
    }
    if (className.empty())
        return;
    record->classTag = Impl::ClassTag(className);
    if (Impl::PushClassMetatable(state, className.c_str()))
        lua_setmetatable(state, -2);
}

LuaMethodToken AddLuaMethod(LuaValueMap& methods, const std::string& name, lua_CFunction function)
{
    methods[LuaValue(name)] = LuaValue(function);
    return true;
}

namespace Impl {

const std::string* ClassTag(const std::string& className)
{
    if (className.empty())
        return nullptr;
    // Set elements never move, so the address of each name stays the tag of that name.
    static std::set<std::string> names;
    return &*names.insert(className).first;
}

void PushErrorReport(lua_State* state, const char* text)
{
    lua_Debug record;
    const char* name = nullptr;
    if (lua_getstack(state, 0, &record) && lua_getinfo(state, "n", &record))
        name = record.name;
    std::string report = std::string("Error found when calling '") + (name ? name : "?") + "': " + text;
    // Nothing of the failed call is needed any more, which also leaves room for the report.
    lua_settop(state, 0);
    lua_pushlstring(state, report.data(), report.size());
}

LuaObjectRecord* RecordOfClass(lua_State* state, int index, const std::string* classTag)
{
    if (!classTag || lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) < sizeof(LuaObjectRecord))
        return nullptr;
    LuaObjectRecord* record = static_cast<LuaObjectRecord*>(lua_touserdata(state, index));
    return record->classTag == classTag ? record : nullptr;
}

void* CheckedObject(lua_State* state, int index, const std::string* classTag, ReferenceCheck check)
{
    int type = lua_type(state, index);
    if (type != LUA_TUSERDATA)
        throw TypeMismatchError("userdata", lua_typename(state, type));
    return CheckedUserdata(state, index, classTag, check);
}

void* CheckedRecord(const LuaObjectRecord* record, bool sized, const std::string* classTag, ReferenceCheck check)
{
    return CheckedRecordObject(record, sized, classTag, check);
}

void* CheckedObject(const LuaValue& value, const std::string* classTag, ReferenceCheck check)
{
    const LuaBlock& block = value.getUserData();
    bool sized = block.size() >= sizeof(LuaObjectRecord);
    // The block's bytes need not be aligned for the record: read a copy.
    LuaObjectRecord record = {nullptr, 0, 0, nullptr};
    if (sized)
        std::memcpy(&record, block.data(), sizeof(record));
    return CheckedRecordObject(&record, sized, classTag, check);
}

bool PushClassMetatable(lua_State* state, const char* className)
{
    // Raw reads: a metamethod could raise, and objects are pushed outside protected calls.
    lua_pushstring(state, kClassMetatables);
    lua_rawget(state, LUA_GLOBALSINDEX);
    if (lua_type(state, -1) == LUA_TTABLE) {
        lua_pushstring(state, className);
        lua_rawget(state, -2);
        lua_remove(state, -2);
        if (lua_type(state, -1) == LUA_TTABLE)
            return true;
    }
    lua_pop(state, 1);
    return false;
}

} // namespace Impl

} // namespace ScriptBridge
