// Self-contained copies of Lua values (nil, boolean, number, string, table, function, userdata).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include <lua.hpp>

#include "script/LuaError.h"

namespace ScriptBridge {

class LuaValue;

// A table's payload, sorted by the LuaValue ordering.
typedef std::map<LuaValue, LuaValue> LuaValueMap;
// The argument and result list of every call between the engine and Lua.
typedef std::vector<LuaValue> LuaValueList;

// A function's payload: a C function's address (kind 0) or a Lua function in dumped form (kind 1).
class LuaCode {
public:
    enum Kind { KIND_C_FUNCTION = 0, KIND_LUA_FUNCTION = 1 };

    // An empty Lua function, to be filled by append.
    LuaCode() = default;
    explicit LuaCode(lua_CFunction function);
    LuaCode(int32_t kind, const void* bytes, size_t size);

    int32_t kind() const { return kind_; }
    uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
    const unsigned char* data() const { return data_.data(); }
    void append(const void* bytes, size_t size);

    // The address held by a kind-0 value; null for kind 1 or a malformed block.
    lua_CFunction cFunction() const;

    bool operator==(const LuaCode& other) const;
    bool operator<(const LuaCode& other) const;

private:
    int32_t kind_ = KIND_LUA_FUNCTION;
    std::vector<unsigned char> data_;
};

// A userdata's payload. With isReference the first pointer-sized bytes hold the address of an
// engine object that Lua refers to; without it the bytes are the object and Lua gets a copy.
class LuaBlock {
public:
    LuaBlock() = default;
    // size bytes, zero-filled, for the owner to fill.
    explicit LuaBlock(size_t size) : data_(size) {}
    LuaBlock(const void* bytes, size_t size);

    // A block by which Lua refers to an engine object of an exported class; the engine keeps it.
    static LuaBlock makeReference(const void* object, const std::string& className);

    uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
    unsigned char* data() { return data_.data(); }
    const unsigned char* data() const { return data_.data(); }

    // The first pointer-sized field: the object's address for a reference or for a record read
    // back from Lua; null when the block is too small to hold one.
    void* objectAddress() const;

    const std::string& className() const { return className_; }
    void setClassName(const std::string& name) { className_ = name; }
    bool isReference() const { return isReference_; }
    void setReference(bool reference) { isReference_ = reference; }

    // Only the size and the bytes take part.
    bool operator==(const LuaBlock& other) const { return data_ == other.data_; }
    bool operator<(const LuaBlock& other) const;

private:
    std::vector<unsigned char> data_;
    std::string className_;
    bool isReference_ = false;
};

// One Lua value, deep-copied and independent of any interpreter state.
class LuaValue {
public:
    LuaValue() = default;
    LuaValue(bool value) : type_(LUA_TBOOLEAN) { payload_.boolean = value; }
    LuaValue(float value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(double value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(int16_t value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(uint16_t value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(int32_t value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(uint32_t value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(long value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(unsigned long value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(long long value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(unsigned long long value) : type_(LUA_TNUMBER) { payload_.number = static_cast<double>(value); }
    LuaValue(const char* text);
    LuaValue(const std::string& bytes) : type_(LUA_TSTRING), string_(bytes) {}
    LuaValue(std::string&& bytes) : type_(LUA_TSTRING), string_(std::move(bytes)) {}
    LuaValue(const LuaValueMap& table);
    LuaValue(LuaValueMap&& table);
    LuaValue(lua_CFunction function);
    LuaValue(const LuaCode& code);
    LuaValue(const LuaBlock& block);
    // The first element, nil for an empty list: the first result of a call taken directly.
    LuaValue(const LuaValueList& list);
    // Other pointers would silently become booleans.
    LuaValue(const void*) = delete;

    // Scalars and strings are copied here; the compound payloads out of line.
    LuaValue(const LuaValue& other) : type_(other.type_), payload_(other.payload_), string_(other.string_)
    {
        if (type_ >= LUA_TTABLE)
            copyCompound(other);
    }
    LuaValue(LuaValue&& other) noexcept : type_(other.type_), payload_(other.payload_), string_(std::move(other.string_))
    {
        other.type_ = LUA_TNIL;
    }
    LuaValue& operator=(const LuaValue& other);
    LuaValue& operator=(LuaValue&& other) noexcept;
    ~LuaValue()
    {
        if (type_ >= LUA_TTABLE)
            releaseCompound();
    }

    // The shared nil value (missing table entries) and empty table value.
    static const LuaValue& nilValue();
    static const LuaValue& emptyTable();

    // Lua 5.1 type numbers: 0 nil, 1 boolean, 3 number, 4 string, 5 table, 6 function, 7 userdata.
    int32_t type() const { return type_; }
    std::string typeName() const;
    static std::string typeName(int32_t type);
    bool isNil() const { return type_ == LUA_TNIL; }

    // Typed accessors; each raises TypeMismatchError when the value is of another type.
    double getNumber() const;
    // Truncated toward zero; NaN and numbers outside the 32-bit range give INT32_MIN.
    int32_t getInteger() const;
    const std::string& getString() const;
    bool getBoolean() const;
    const LuaValueMap& getTable() const;
    LuaValueMap& getTable();
    const LuaCode& getFunction() const;
    const LuaBlock& getUserData() const;
    LuaBlock& getUserData();

    // Table entries; the writable form inserts nil under a missing key, the read-only form
    // answers the nil value.
    LuaValue& operator[](const LuaValue& key);
    const LuaValue& operator[](const LuaValue& key) const;

    bool operator<(const LuaValue& other) const;
    bool operator>(const LuaValue& other) const { return other < *this; }
    bool operator==(const LuaValue& other) const;
    bool operator!=(const LuaValue& other) const { return !(*this == other); }

    void swap(LuaValue& other) noexcept;

private:
    void requireType(int32_t type) const;
    void copyCompound(const LuaValue& other);
    void releaseCompound() noexcept;

    int32_t type_ = LUA_TNIL;
    // The payload by type: table, function and userdata are owned heap objects.
    union Payload {
        bool boolean;
        double number;
        LuaValueMap* table;
        LuaCode* code;
        LuaBlock* block;
    };
    Payload payload_ = {};
    std::string string_;
};

} // namespace ScriptBridge
