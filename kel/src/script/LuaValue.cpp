// LuaValue, LuaCode and LuaBlock: deep copies, typed access and the ordering that sorts table keys.
#include "script/LuaValue.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace ScriptBridge {

namespace {

// Rank of each type by its name, so that ordering by type name is a comparison of integers:
// boolean < function < nil < number < string < table < userdata.
int TypeRank(int32_t type)
{
    switch (type) {
    case LUA_TBOOLEAN: return 1;
    case LUA_TFUNCTION: return 2;
    case LUA_TNIL: return 3;
    case LUA_TNUMBER: return 4;
    case LUA_TSTRING: return 5;
    case LUA_TTABLE: return 6;
    case LUA_TUSERDATA: return 7;
    default: return 0; // the empty name sorts first
    }
}

// Byte-wise order of two blocks: size first, then contents.
bool BytesLess(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
}

} // namespace

// ---- LuaCode ----

LuaCode::LuaCode(lua_CFunction function) : kind_(KIND_C_FUNCTION), data_(sizeof(function))
{
    std::memcpy(data_.data(), &function, sizeof(function));
}

LuaCode::LuaCode(int32_t kind, const void* bytes, size_t size) : kind_(kind)
{
    append(bytes, size);
}

void LuaCode::append(const void* bytes, size_t size)
{
    if (size == 0)
        return;
    const unsigned char* begin = static_cast<const unsigned char*>(bytes);
    data_.insert(data_.end(), begin, begin + size);
}

lua_CFunction LuaCode::cFunction() const
{
    lua_CFunction function = nullptr;
    if (kind_ == KIND_C_FUNCTION && data_.size() == sizeof(function))
        std::memcpy(&function, data_.data(), sizeof(function));
    return function;
}

bool LuaCode::operator==(const LuaCode& other) const
{
    return kind_ == other.kind_ && data_ == other.data_;
}

bool LuaCode::operator<(const LuaCode& other) const
{
    if (kind_ != other.kind_)
        return kind_ < other.kind_;
    return BytesLess(data_, other.data_);
}

// ---- LuaBlock ----

LuaBlock::LuaBlock(const void* bytes, size_t size) : data_(size)
{
    if (size)
        std::memcpy(data_.data(), bytes, size);
}

LuaBlock LuaBlock::makeReference(const void* object, const std::string& className)
{
    LuaBlock block(&object, sizeof(object));
    block.className_ = className;
    block.isReference_ = true;
    return block;
}

void* LuaBlock::objectAddress() const
{
    void* address = nullptr;
    if (data_.size() >= sizeof(address))
        std::memcpy(&address, data_.data(), sizeof(address));
    return address;
}

bool LuaBlock::operator<(const LuaBlock& other) const
{
    return BytesLess(data_, other.data_);
}

// ---- LuaValue ----

LuaValue::LuaValue(const char* text) : type_(LUA_TSTRING), string_(text ? text : "") {}

LuaValue::LuaValue(const LuaValueMap& table) : type_(LUA_TTABLE)
{
    payload_.table = new LuaValueMap(table);
}

LuaValue::LuaValue(LuaValueMap&& table) : type_(LUA_TTABLE)
{
    payload_.table = new LuaValueMap(std::move(table));
}

LuaValue::LuaValue(lua_CFunction function) : type_(LUA_TFUNCTION)
{
    payload_.code = new LuaCode(function);
}

LuaValue::LuaValue(const LuaCode& code) : type_(LUA_TFUNCTION)
{
    payload_.code = new LuaCode(code);
}

LuaValue::LuaValue(const LuaBlock& block) : type_(LUA_TUSERDATA)
{
    payload_.block = new LuaBlock(block);
}

LuaValue::LuaValue(const LuaValueList& list)
{
    if (!list.empty())
        *this = list.front();
}

void LuaValue::copyCompound(const LuaValue& other)
{
    // Until the copy exists this value holds no payload of its own, so a throw leaves it nil.
    int32_t type = type_;
    type_ = LUA_TNIL;
    switch (type) {
    case LUA_TTABLE: payload_.table = new LuaValueMap(*other.payload_.table); break;
    case LUA_TFUNCTION: payload_.code = new LuaCode(*other.payload_.code); break;
    case LUA_TUSERDATA: payload_.block = new LuaBlock(*other.payload_.block); break;
    default: break;
    }
    type_ = type;
}

void LuaValue::releaseCompound() noexcept
{
    switch (type_) {
    case LUA_TTABLE: delete payload_.table; break;
    case LUA_TFUNCTION: delete payload_.code; break;
    case LUA_TUSERDATA: delete payload_.block; break;
    default: break;
    }
}

LuaValue& LuaValue::operator=(const LuaValue& other)
{
    if (this != &other) {
        LuaValue copy(other);
        swap(copy);
    }
    return *this;
}

LuaValue& LuaValue::operator=(LuaValue&& other) noexcept
{
    if (this != &other) {
        LuaValue taken(std::move(other));
        swap(taken);
    }
    return *this;
}

void LuaValue::swap(LuaValue& other) noexcept
{
    std::swap(type_, other.type_);
    std::swap(payload_, other.payload_);
    string_.swap(other.string_);
}

const LuaValue& LuaValue::nilValue()
{
    static const LuaValue nil;
    return nil;
}

const LuaValue& LuaValue::emptyTable()
{
    static const LuaValue table{LuaValueMap()};
    return table;
}

std::string LuaValue::typeName() const
{
    return typeName(type_);
}

std::string LuaValue::typeName(int32_t type)
{
    switch (type) {
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return "boolean";
    case LUA_TNUMBER: return "number";
    case LUA_TSTRING: return "string";
    case LUA_TTABLE: return "table";
    case LUA_TFUNCTION: return "function";
    case LUA_TUSERDATA: return "userdata";
    default: return std::string();
    }
}

void LuaValue::requireType(int32_t type) const
{
    if (type_ != type)
        throw TypeMismatchError(typeName(type), typeName());
}

double LuaValue::getNumber() const
{
    requireType(LUA_TNUMBER);
    return payload_.number;
}

int32_t LuaValue::getInteger() const
{
    requireType(LUA_TNUMBER);
    // A cast of NaN or of a number outside the range is undefined; answer what x86's truncating
    // conversion answers for them.
    double number = payload_.number;
    if (!(number > static_cast<double>(INT32_MIN) - 1.0 && number < static_cast<double>(INT32_MAX) + 1.0))
        return INT32_MIN;
    return static_cast<int32_t>(number);
}

const std::string& LuaValue::getString() const
{
    requireType(LUA_TSTRING);
    return string_;
}

bool LuaValue::getBoolean() const
{
    requireType(LUA_TBOOLEAN);
    return payload_.boolean;
}

const LuaValueMap& LuaValue::getTable() const
{
    requireType(LUA_TTABLE);
    return *payload_.table;
}

LuaValueMap& LuaValue::getTable()
{
    requireType(LUA_TTABLE);
    return *payload_.table;
}

const LuaCode& LuaValue::getFunction() const
{
    requireType(LUA_TFUNCTION);
    return *payload_.code;
}

const LuaBlock& LuaValue::getUserData() const
{
    requireType(LUA_TUSERDATA);
    return *payload_.block;
}

LuaBlock& LuaValue::getUserData()
{
    requireType(LUA_TUSERDATA);
    return *payload_.block;
}

LuaValue& LuaValue::operator[](const LuaValue& key)
{
    return getTable()[key];
}

const LuaValue& LuaValue::operator[](const LuaValue& key) const
{
    const LuaValueMap& table = getTable();
    LuaValueMap::const_iterator found = table.find(key);
    return found == table.end() ? nilValue() : found->second;
}

bool LuaValue::operator<(const LuaValue& other) const
{
    if (type_ != other.type_)
        return TypeRank(type_) < TypeRank(other.type_);
    switch (type_) {
    case LUA_TBOOLEAN: return !payload_.boolean && other.payload_.boolean;
    case LUA_TNUMBER: return payload_.number < other.payload_.number;
    case LUA_TSTRING: return string_ < other.string_;
    case LUA_TFUNCTION: return *payload_.code < *other.payload_.code;
    case LUA_TUSERDATA: return *payload_.block < *other.payload_.block;
    case LUA_TTABLE: {
        if (payload_.table->size() != other.payload_.table->size())
            return payload_.table->size() < other.payload_.table->size();
        LuaValueMap::const_iterator mine = payload_.table->begin();
        LuaValueMap::const_iterator theirs = other.payload_.table->begin();
        for (; mine != payload_.table->end(); ++mine, ++theirs) {
            if (mine->first < theirs->first)
                return true;
            if (theirs->first < mine->first)
                return false;
            if (mine->second < theirs->second)
                return true;
            if (theirs->second < mine->second)
                return false;
        }
        return false;
    }
    default: return false;
    }
}

bool LuaValue::operator==(const LuaValue& other) const
{
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case LUA_TNIL: return true;
    case LUA_TBOOLEAN: return payload_.boolean == other.payload_.boolean;
    case LUA_TNUMBER: return payload_.number == other.payload_.number;
    case LUA_TSTRING: return string_ == other.string_;
    case LUA_TFUNCTION: return *payload_.code == *other.payload_.code;
    case LUA_TUSERDATA: return *payload_.block == *other.payload_.block;
    case LUA_TTABLE: {
        if (payload_.table->size() != other.payload_.table->size())
            return false;
        LuaValueMap::const_iterator mine = payload_.table->begin();
        LuaValueMap::const_iterator theirs = other.payload_.table->begin();
        for (; mine != payload_.table->end(); ++mine, ++theirs) {
            if (!(mine->first == theirs->first) || !(mine->second == theirs->second))
                return false;
        }
        return true;
    }
    default: return false;
    }
}

} // namespace ScriptBridge
