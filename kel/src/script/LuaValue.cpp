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
    // The ranks follow the alphabetical order of the names typeName gives, so a new type needs a
    // place in both. In a table with mixed keys, a boolean key sorts before a number key and a
    // number key before a string key.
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
    // Comparing sizes first keeps memcmp inside both blocks. Two bytes FF FF therefore sort before
    // three bytes 00 00 00.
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

// Successive calls add their chunks in order, which lets a dumped function arrive in pieces. A
// null pointer is fine with size 0, but the bytes must not lie in this object's own data, since
// the insertion may move it.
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
    // The size check keeps the copy from reading past a short block, and the kind check keeps
    // dumped bytes from being taken for an address.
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
    // C functions (kind 0) sort before Lua functions (kind 1). Within a kind the stored bytes
    // decide, so the order of C functions depends on their addresses and can differ between runs.
    if (kind_ != other.kind_)
        return kind_ < other.kind_;
    return BytesLess(data_, other.data_);
}

// ---- LuaBlock ----

LuaBlockBytes::LuaBlockBytes(size_t size) : size_(size)
{
    // 64 bytes still fit in place, while 65 go to the heap. The trailing parentheses zero the heap
    // bytes, as the member initializer does for the inline ones.
    if (size > kInline)
        heap_ = new unsigned char[size]();
}

LuaBlockBytes& LuaBlockBytes::operator=(const LuaBlockBytes& other)
{
    if (this != &other) {
        // The copy is complete before this object changes, so a failed allocation leaves it as it
        // was. The swap hands the old heap block to the copy, whose destructor frees it.
        LuaBlockBytes copy(other);
        std::swap(inline_, copy.inline_);
        std::swap(heap_, copy.heap_);
        std::swap(size_, copy.size_);
    }
    return *this;
}

void LuaBlockBytes::copyFrom(const LuaBlockBytes& other)
{
    // The delegating copy constructor has already given this object the other's size, so the
    // destination has room.
    if (size_)
        std::memcpy(data(), other.data(), size_);
}

void LuaBlockBytes::release()
{
    delete[] heap_;
    heap_ = nullptr;
    size_ = 0;
}

bool LuaBlockBytes::operator==(const LuaBlockBytes& other) const
{
    return size_ == other.size_ && (size_ == 0 || std::memcmp(data(), other.data(), size_) == 0);
}

namespace {

// Freed blocks kept for the next ones made on the same thread, up to a bound.
struct BlockPool {
    static constexpr size_t kKept = 256;
    static constexpr size_t kFirst = 128;
    void* kept[kKept];
    size_t count = 0;
    bool open = true; // a block freed after the thread's pool went (a static value's) is freed at once
    // The pool starts with enough blocks for a level's animals and their scripts' objects, so that the first time
    // play holds a few more at once than before (a creature found, a point made) it takes them from the pool
    // rather than allocating mid-level.
    BlockPool()
    {
        // These are raw allocations with no LuaBlock constructed in them. They are made when a
        // thread first touches its pool.
        while (count < kFirst)
            kept[count++] = ::operator new(sizeof(LuaBlock));
    }
    ~BlockPool()
    {
        open = false;
        // The kept blocks hold no live objects, so the memory is given back without running a
        // destructor.
        while (count)
            ::operator delete(kept[--count]);
    }
};
// One pool per thread needs no lock. A block freed on another thread than the one that made it
// simply joins the freeing thread's pool.
thread_local BlockPool tBlockPool;

} // namespace

void* LuaBlock::operator new(size_t size)
{
    BlockPool& pool = tBlockPool;
    // The pooled blocks are exactly this large, so a request of another size goes to the global
    // allocator. The block freed last is handed out first.
    if (size == sizeof(LuaBlock) && pool.open && pool.count)
        return pool.kept[--pool.count];
    return ::operator new(size);
}

void LuaBlock::operator delete(void* memory) noexcept
{
    // A null kept in the pool would later be returned by operator new as if it were memory.
    if (!memory)
        return;
    BlockPool& pool = tBlockPool;
    if (pool.open && pool.count < BlockPool::kKept) {
        pool.kept[pool.count++] = memory;
        return;
    }
    ::operator delete(memory);
}

LuaBlock::LuaBlock(const void* bytes, size_t size) : data_(size)
{
    if (size)
        std::memcpy(data_.data(), bytes, size);
}

LuaBlock LuaBlock::makeReference(const void* object, const std::string& className)
{
    // The address of the parameter is passed, so the block stores the pointer itself and not the
    // bytes of the object it points to.
    LuaBlock block(&object, sizeof(object));
    block.className_ = className;
    block.isReference_ = true;
    return block;
}

void* LuaBlock::objectAddress() const
{
    void* address = nullptr;
    // Copying the bytes out avoids reading a pointer through a byte array that need not be aligned
    // for one. The reference flag is not consulted.
    if (data_.size() >= sizeof(address))
        std::memcpy(&address, data_.data(), sizeof(address));
    return address;
}

// Class name and reference flag are left out, as in operator==, so two blocks with the same bytes
// are one key in a table even when their class names differ.
bool LuaBlock::operator<(const LuaBlock& other) const
{
    if (data_.size() != other.data_.size())
        return data_.size() < other.data_.size();
    return !data_.empty() && std::memcmp(data_.data(), other.data_.data(), data_.size()) < 0;
}

// ---- LuaValue ----

LuaValue::LuaValue(const LuaValueMap& table)
{
    scalar_.table = new LuaValueMap(table);
    type_ = LUA_TTABLE;
}

LuaValue::LuaValue(LuaValueMap&& table)
{
    scalar_.table = new LuaValueMap(std::move(table));
    type_ = LUA_TTABLE;
}

LuaValue::LuaValue(lua_CFunction function)
{
    scalar_.code = new LuaCode(function);
    type_ = LUA_TFUNCTION;
}

LuaValue::LuaValue(const LuaCode& code)
{
    scalar_.code = new LuaCode(code);
    type_ = LUA_TFUNCTION;
}

LuaValue::LuaValue(const LuaBlock& block)
{
    scalar_.block = new LuaBlock(block);
    type_ = LUA_TUSERDATA;
}

void LuaValue::copyHeld(const LuaValue& other)
{
    switch (other.type_) {
    // The union holds no live string at this point, so one has to be constructed in place rather
    // than assigned.
    case LUA_TSTRING: new (&string_) std::string(other.string_); break;
    // Copying the map copies each key and value through this same path, which makes nested tables
    // deep copies too.
    case LUA_TTABLE: scalar_.table = new LuaValueMap(*other.scalar_.table); break;
    case LUA_TFUNCTION: scalar_.code = new LuaCode(*other.scalar_.code); break;
    case LUA_TUSERDATA: scalar_.block = new LuaBlock(*other.scalar_.block); break;
    default: scalar_ = other.scalar_; break;
    }
    // Set last, so that an allocation that throws above leaves the type nil and no payload to
    // free.
    type_ = other.type_;
}

void LuaValue::assignHeld(const LuaValue& other)
{
    if (type_ == LUA_TSTRING && other.type_ == LUA_TSTRING) {
        string_ = other.string_; // reuses this value's buffer
        return;
    }
    // The copy is made before anything is dropped: the other value may live inside this one.
    LuaValue copy(other);
    // The other value may be destroyed here, as in v = v["a"], where it sits in the table being
    // dropped. Nothing after this line reads it, and take cannot throw.
    release();
    take(copy);
}

void LuaValue::releaseCompound() noexcept
{
    // The pointer is left dangling, so a caller that keeps the value alive must clear it, as
    // release does.
    switch (type_) {
    case LUA_TTABLE: delete scalar_.table; break;
    case LUA_TFUNCTION: delete scalar_.code; break;
    case LUA_TUSERDATA: delete scalar_.block; break;
    default: break;
    }
}

void LuaValue::swap(LuaValue& other) noexcept
{
    // take needs a target that holds nothing, and moving out first leaves this value nil. The
    // order also makes swapping a value with itself harmless.
    LuaValue mine(std::move(*this));
    take(other);
    other.take(mine);
}

void LuaValue::throwMismatch(int32_t expected, int32_t found)
{
    throw TypeMismatchError(typeName(expected), typeName(found));
}

const LuaValue& LuaValue::nilValue()
{
    static const LuaValue nil;
    return nil;
}

const LuaValue& LuaValue::emptyTable()
{
    // The braces matter: with parentheses this line would declare a function instead of a value.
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

int32_t LuaValue::getInteger() const
{
    requireType(LUA_TNUMBER);
    // A cast of NaN or of a number outside the range is undefined; answer what x86's truncating
    // conversion answers for them.
    double number = scalar_.number;
    // Both bounds are exclusive and one beyond the range, so 2147483647.5 still truncates to
    // 2147483647 while 2147483648 gives INT32_MIN. The negated test also catches NaN, for which
    // both comparisons are false.
    if (!(number > static_cast<double>(INT32_MIN) - 1.0 && number < static_cast<double>(INT32_MAX) + 1.0))
        return INT32_MIN;
    return static_cast<int32_t>(number);
}

const LuaValueMap& LuaValue::getTable() const
{
    requireType(LUA_TTABLE);
    return *scalar_.table;
}

LuaValueMap& LuaValue::getTable()
{
    requireType(LUA_TTABLE);
    return *scalar_.table;
}

const LuaCode& LuaValue::getFunction() const
{
    requireType(LUA_TFUNCTION);
    return *scalar_.code;
}

const LuaBlock& LuaValue::getUserData() const
{
    requireType(LUA_TUSERDATA);
    return *scalar_.block;
}

LuaBlock& LuaValue::getUserData()
{
    requireType(LUA_TUSERDATA);
    return *scalar_.block;
}

LuaValue& LuaValue::operator[](const LuaValue& key)
{
    // A lookup of a missing key leaves a nil entry behind, which counts in the table's size and so
    // in comparisons. Use the const form to read without that.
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
    case LUA_TBOOLEAN: return !scalar_.boolean && other.scalar_.boolean;
    case LUA_TNUMBER: return scalar_.number < other.scalar_.number;
    case LUA_TSTRING: return string_ < other.string_;
    case LUA_TFUNCTION: return *scalar_.code < *other.scalar_.code;
    case LUA_TUSERDATA: return *scalar_.block < *other.scalar_.block;
    case LUA_TTABLE: {
        // Smaller tables sort first. With equal sizes the loop can advance both iterators and test
        // just one of them for the end.
        if (scalar_.table->size() != other.scalar_.table->size())
            return scalar_.table->size() < other.scalar_.table->size();
        LuaValueMap::const_iterator mine = scalar_.table->begin();
        LuaValueMap::const_iterator theirs = other.scalar_.table->begin();
        for (; mine != scalar_.table->end(); ++mine, ++theirs) {
            // Entries are compared in key order, key before value, and the first difference
            // decides. For {1=5, 2=0} and {1=5, 2=3} the first entries tie, then 0 < 3 makes the
            // left table the lesser.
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
    // Two nils end up here, and neither is less than the other.
    default: return false;
    }
}

bool LuaValue::operator==(const LuaValue& other) const
{
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case LUA_TNIL: return true;
    case LUA_TBOOLEAN: return scalar_.boolean == other.scalar_.boolean;
    case LUA_TNUMBER: return scalar_.number == other.scalar_.number;
    case LUA_TSTRING: return string_ == other.string_;
    case LUA_TFUNCTION: return *scalar_.code == *other.scalar_.code;
    case LUA_TUSERDATA: return *scalar_.block == *other.scalar_.block;
    case LUA_TTABLE: {
        if (scalar_.table->size() != other.scalar_.table->size())
            return false;
        // Both maps are sorted by key, so equal tables match position by position whatever order
        // their entries were inserted in.
        LuaValueMap::const_iterator mine = scalar_.table->begin();
        LuaValueMap::const_iterator theirs = other.scalar_.table->begin();
        for (; mine != scalar_.table->end(); ++mine, ++theirs) {
            if (!(mine->first == theirs->first) || !(mine->second == theirs->second))
                return false;
        }
        return true;
    }
    default: return false;
    }
}

// ---- LuaValueList ----

void LuaValueList::grow(size_t minimum)
{
    if (minimum > max_size())
        throw std::length_error("LuaValueList::reserve");
    // Doubling is capped so that it cannot overflow. A full list of 4 that needs a fifth place
    // gets 8, while reserve(20) on it gets exactly 20.
    size_t capacity = capacity_ > max_size() / 2 ? max_size() : capacity_ * 2;
    if (capacity < minimum)
        capacity = minimum;
    // Allocating before any element is touched means a failure leaves the list unchanged.
    LuaValue* block = static_cast<LuaValue*>(::operator new(capacity * sizeof(LuaValue)));
    for (size_t i = 0; i < size_; ++i) {
        // Elements are moved one by one, not copied as bytes, because a std::string may point into
        // itself. The move is noexcept, so the transfer cannot stop halfway.
        new (block + i) LuaValue(std::move(data_[i]));
        data_[i].~LuaValue();
    }
    // This test compares data_ with the inline storage, so it has to come before data_ is
    // replaced.
    if (onHeap())
        ::operator delete(data_);
    data_ = block;
    capacity_ = capacity;
}

LuaValueList::iterator LuaValueList::insert(const_iterator position, LuaValue value)
{
    // The index is taken first because emplace_back may move the elements and invalidate the
    // position.
    size_t index = static_cast<size_t>(position - data_);
    emplace_back(std::move(value));
    // The new value is swapped down from the end: inserting X at 1 in A B C gives A B C X, then A
    // B X C, then A X B C.
    for (size_t i = size_ - 1; i > index; --i)
        data_[i].swap(data_[i - 1]);
    return data_ + index;
}

LuaValueList::iterator LuaValueList::erase(const_iterator first, const_iterator last)
{
    size_t from = static_cast<size_t>(first - data_);
    size_t count = static_cast<size_t>(last - first);
    // Erasing positions 1 and 2 of A B C D E moves D to 1 and E to 2, then the last two places are
    // popped. An empty range assigns elements to themselves, which the move assignment ignores.
    for (size_t i = from; i + count < size_; ++i)
        data_[i] = std::move(data_[i + count]);
    for (size_t i = 0; i < count; ++i)
        pop_back();
    return data_ + from;
}

bool LuaValueList::operator==(const LuaValueList& other) const
{
    if (size_ != other.size_)
        return false;
    for (size_t i = 0; i < size_; ++i)
        if (data_[i] != other.data_[i])
            return false;
    return true;
}

} // namespace ScriptBridge
