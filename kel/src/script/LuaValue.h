// Self-contained copies of Lua values (nil, boolean, number, string, table, function, userdata).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "script/LuaError.h"

namespace ScriptBridge {

class LuaValue;
class LuaValueList;

// A table's payload, sorted by the LuaValue ordering.
typedef std::map<LuaValue, LuaValue> LuaValueMap;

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
// The bytes of a block: up to kInline of them (an object record, a reference, a small copy) in place, more on the
// heap.
class LuaBlockBytes {
public:
    static constexpr size_t kInline = 64;

    LuaBlockBytes() noexcept = default;
    // size bytes, zero-filled.
    explicit LuaBlockBytes(size_t size);
    LuaBlockBytes(const LuaBlockBytes& other) : LuaBlockBytes(other.size_) { copyFrom(other); }
    LuaBlockBytes& operator=(const LuaBlockBytes& other);
    ~LuaBlockBytes() { release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    unsigned char* data() { return heap_ ? heap_ : inline_; }
    const unsigned char* data() const { return heap_ ? heap_ : inline_; }
    bool operator==(const LuaBlockBytes& other) const;

private:
    void copyFrom(const LuaBlockBytes& other);
    void release();

    unsigned char inline_[kInline] = {};
    unsigned char* heap_ = nullptr;
    size_t size_ = 0;
};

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

    // The blocks values hold come from a per-thread pool: a script's calls pass objects back and forth on
    // every frame, and each argument or result holding one is a block made and freed.
    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

private:
    LuaBlockBytes data_;
    std::string className_;
    bool isReference_ = false;
};

// One Lua value, deep-copied and independent of any interpreter state. Nil, booleans and numbers
// live in the value itself, a string in a std::string kept in place of them (short strings
// therefore without a heap block); tables, functions and userdata are owned heap objects.
class LuaValue {
public:
    LuaValue() noexcept {}
    LuaValue(bool value) noexcept : type_(LUA_TBOOLEAN) { scalar_.boolean = value; }
    LuaValue(float value) noexcept : type_(LUA_TNUMBER) { scalar_.number = static_cast<double>(value); }
    LuaValue(double value) noexcept : type_(LUA_TNUMBER) { scalar_.number = value; }
    LuaValue(int16_t value) noexcept : type_(LUA_TNUMBER) { scalar_.number = static_cast<double>(value); }
    LuaValue(uint16_t value) noexcept : type_(LUA_TNUMBER) { scalar_.number = static_cast<double>(value); }
    LuaValue(int32_t value) noexcept : type_(LUA_TNUMBER) { scalar_.number = static_cast<double>(value); }
    LuaValue(uint32_t value) noexcept : type_(LUA_TNUMBER) { scalar_.number = static_cast<double>(value); }
    LuaValue(long value) noexcept : type_(LUA_TNUMBER) { scalar_.number = static_cast<double>(value); }
    LuaValue(unsigned long value) noexcept : type_(LUA_TNUMBER) { scalar_.number = static_cast<double>(value); }
    LuaValue(long long value) noexcept : type_(LUA_TNUMBER) { scalar_.number = static_cast<double>(value); }
    LuaValue(unsigned long long value) noexcept : type_(LUA_TNUMBER) { scalar_.number = static_cast<double>(value); }
    LuaValue(const char* text)
    {
        new (&string_) std::string(text ? text : "");
        type_ = LUA_TSTRING;
    }
    LuaValue(const std::string& bytes) { new (&string_) std::string(bytes); type_ = LUA_TSTRING; }
    LuaValue(std::string&& bytes) noexcept { new (&string_) std::string(std::move(bytes)); type_ = LUA_TSTRING; }
    LuaValue(const LuaValueMap& table);
    LuaValue(LuaValueMap&& table);
    LuaValue(lua_CFunction function);
    LuaValue(const LuaCode& code);
    LuaValue(const LuaBlock& block);
    // The first element, nil for an empty list: the first result of a call taken directly. The
    // second form moves it out of a list that is going away.
    LuaValue(const LuaValueList& list);
    LuaValue(LuaValueList&& list) noexcept;
    // Other pointers would silently become booleans.
    LuaValue(const void*) = delete;

    LuaValue(const LuaValue& other)
    {
        if (other.type_ < LUA_TSTRING) {
            scalar_ = other.scalar_;
            type_ = other.type_;
        } else {
            copyHeld(other);
        }
    }
    // The moved-from value is left nil.
    LuaValue(LuaValue&& other) noexcept { take(other); }
    LuaValue& operator=(const LuaValue& other)
    {
        if (other.type_ < LUA_TSTRING) {
            // Read first: the other value may live inside a table this one owns.
            Scalar scalar = other.scalar_;
            int32_t type = other.type_;
            release();
            scalar_ = scalar;
            type_ = type;
        } else if (this != &other) {
            assignHeld(other);
        }
        return *this;
    }
    LuaValue& operator=(LuaValue&& other) noexcept
    {
        if (this != &other) {
            LuaValue taken(std::move(other));
            release();
            take(taken);
        }
        return *this;
    }
    ~LuaValue()
    {
        if (type_ >= LUA_TSTRING) {
            if (type_ == LUA_TSTRING)
                string_.~basic_string();
            else
                releaseCompound();
        }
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
    double getNumber() const
    {
        requireType(LUA_TNUMBER);
        return scalar_.number;
    }
    // Truncated toward zero; NaN and numbers outside the 32-bit range give INT32_MIN.
    int32_t getInteger() const;
    const std::string& getString() const
    {
        requireType(LUA_TSTRING);
        return string_;
    }
    bool getBoolean() const
    {
        requireType(LUA_TBOOLEAN);
        return scalar_.boolean;
    }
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
    // The payload of every type but string; nil keeps it zeroed.
    union Scalar {
        double number;
        bool boolean;
        LuaValueMap* table;
        LuaCode* code;
        LuaBlock* block;
    };

    void requireType(int32_t type) const
    {
        if (type_ != type)
            throwMismatch(type, type_);
    }
    // Static, so that a check does not make a temporary value live in memory.
    [[noreturn]] static void throwMismatch(int32_t expected, int32_t found);
    // Copies a string or compound payload into this value, which holds none yet; a throw leaves
    // it nil.
    void copyHeld(const LuaValue& other);
    void assignHeld(const LuaValue& other);
    void releaseCompound() noexcept;
    // Takes other's payload into this value, which holds none yet; other is left nil.
    void take(LuaValue& other) noexcept
    {
        type_ = other.type_;
        if (type_ == LUA_TSTRING) {
            new (&string_) std::string(std::move(other.string_));
            other.string_.~basic_string();
            other.scalar_ = Scalar{};
        } else {
            scalar_ = other.scalar_;
        }
        other.type_ = LUA_TNIL;
    }
    // Drops the payload; the value is nil afterwards.
    void release() noexcept
    {
        if (type_ == LUA_TSTRING) {
            string_.~basic_string();
            scalar_ = Scalar{};
        } else if (type_ > LUA_TSTRING) {
            releaseCompound();
            scalar_ = Scalar{};
        }
        type_ = LUA_TNIL;
    }

    int32_t type_ = LUA_TNIL;
    union {
        Scalar scalar_ = {};
        std::string string_;
    };
};

// The argument and result list of every call between the engine and Lua: a growable array like
// std::vector that keeps up to kInlineCapacity values in place, so that a call with a few
// arguments or results needs no heap block for its lists.
class LuaValueList {
public:
    typedef LuaValue value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef LuaValue& reference;
    typedef const LuaValue& const_reference;
    typedef LuaValue* pointer;
    typedef const LuaValue* const_pointer;
    typedef LuaValue* iterator;
    typedef const LuaValue* const_iterator;

    static constexpr size_t kInlineCapacity = 4;

    LuaValueList() noexcept {}
    // The constructors that fill a list delegate, so that a throw midway destroys what was made.
    LuaValueList(std::initializer_list<LuaValue> values) : LuaValueList()
    {
        reserve(values.size());
        for (const LuaValue& value : values)
            new (data_ + size_++) LuaValue(value);
    }
    explicit LuaValueList(size_t count, const LuaValue& value = LuaValue()) : LuaValueList()
    {
        reserve(count);
        while (size_ < count)
            new (data_ + size_++) LuaValue(value);
    }
    LuaValueList(const LuaValueList& other) : LuaValueList()
    {
        reserve(other.size_);
        for (const LuaValue& value : other)
            new (data_ + size_++) LuaValue(value);
    }
    LuaValueList(LuaValueList&& other) noexcept { take(other); }
    LuaValueList& operator=(const LuaValueList& other)
    {
        if (this != &other) {
            LuaValueList copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    LuaValueList& operator=(LuaValueList&& other) noexcept
    {
        if (this != &other) {
            LuaValueList taken(std::move(other));
            releaseAll();
            take(taken);
        }
        return *this;
    }
    LuaValueList& operator=(std::initializer_list<LuaValue> values) { return *this = LuaValueList(values); }
    ~LuaValueList() { releaseAll(); }

    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const_iterator cbegin() const noexcept { return data_; }
    const_iterator cend() const noexcept { return data_ + size_; }

    size_t size() const noexcept { return size_; }
    size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    static constexpr size_t max_size() noexcept { return PTRDIFF_MAX / sizeof(LuaValue); }

    LuaValue* data() noexcept { return data_; }
    const LuaValue* data() const noexcept { return data_; }
    LuaValue& operator[](size_t index) { return data_[index]; }
    const LuaValue& operator[](size_t index) const { return data_[index]; }
    LuaValue& at(size_t index)
    {
        checkIndex(index);
        return data_[index];
    }
    const LuaValue& at(size_t index) const
    {
        checkIndex(index);
        return data_[index];
    }
    LuaValue& front() { return data_[0]; }
    const LuaValue& front() const { return data_[0]; }
    LuaValue& back() { return data_[size_ - 1]; }
    const LuaValue& back() const { return data_[size_ - 1]; }

    void reserve(size_t count)
    {
        if (count > capacity_)
            grow(count);
    }
    void push_back(const LuaValue& value) { emplace_back(value); }
    void push_back(LuaValue&& value) { emplace_back(std::move(value)); }
    template <class... Arguments>
    LuaValue& emplace_back(Arguments&&... arguments)
    {
        if (size_ == capacity_) {
            // The new value is made first: an argument may be an element about to move.
            LuaValue value(std::forward<Arguments>(arguments)...);
            grow(size_ + 1);
            return *new (data_ + size_++) LuaValue(std::move(value));
        }
        LuaValue* slot = new (data_ + size_) LuaValue(std::forward<Arguments>(arguments)...);
        ++size_;
        return *slot;
    }
    void pop_back() noexcept { data_[--size_].~LuaValue(); }
    void clear() noexcept
    {
        LuaValue* value = data_;
        LuaValue* end = data_ + size_;
        size_ = 0;
        for (; value != end; ++value)
            value->~LuaValue();
    }
    void resize(size_t count, const LuaValue& value = LuaValue())
    {
        while (size_ > count)
            pop_back();
        reserve(count);
        while (size_ < count)
            new (data_ + size_++) LuaValue(value);
    }
    iterator insert(const_iterator position, LuaValue value);
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last);

    bool operator==(const LuaValueList& other) const;
    bool operator!=(const LuaValueList& other) const { return !(*this == other); }

private:
    LuaValue* inlineData() noexcept { return reinterpret_cast<LuaValue*>(inline_); }
    bool onHeap() const noexcept { return data_ != reinterpret_cast<const LuaValue*>(inline_); }
    void checkIndex(size_t index) const
    {
        if (index >= size_)
            throw std::out_of_range("LuaValueList::at");
    }
    void grow(size_t minimum);
    // Takes other's elements into this list, which is empty and in place; other is left so too.
    void take(LuaValueList& other) noexcept
    {
        if (other.onHeap()) {
            data_ = other.data_;
            capacity_ = other.capacity_;
            other.data_ = other.inlineData();
            other.capacity_ = kInlineCapacity;
        } else {
            for (size_t i = 0; i < other.size_; ++i) {
                new (data_ + i) LuaValue(std::move(other.data_[i]));
                other.data_[i].~LuaValue();
            }
        }
        size_ = other.size_;
        other.size_ = 0;
    }
    // Destroys every element and gives back a heap block: the list is empty and in place.
    void releaseAll() noexcept
    {
        clear();
        if (onHeap()) {
            ::operator delete(data_);
            data_ = inlineData();
            capacity_ = kInlineCapacity;
        }
    }

    LuaValue* data_ = reinterpret_cast<LuaValue*>(inline_);
    size_t size_ = 0;
    size_t capacity_ = kInlineCapacity;
    alignas(LuaValue) unsigned char inline_[kInlineCapacity * sizeof(LuaValue)];
};

inline LuaValue::LuaValue(const LuaValueList& list)
{
    if (list.empty())
        return;
    const LuaValue& first = list.front();
    if (first.type_ < LUA_TSTRING) {
        scalar_ = first.scalar_;
        type_ = first.type_;
    } else {
        copyHeld(first);
    }
}

inline LuaValue::LuaValue(LuaValueList&& list) noexcept
{
    if (!list.empty())
        take(list.front());
}

} // namespace ScriptBridge
