// LuaValue on its own: the kinds and their accessors, deep copies, table indexing and the key order.
#include "script/LuaValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ScriptBridge::LuaBlock;
using ScriptBridge::LuaCode;
using ScriptBridge::LuaValue;
using ScriptBridge::LuaValueList;
using ScriptBridge::LuaValueMap;
using ScriptBridge::TypeMismatchError;

// Never called here: the tests only need its address, as the native function behind function
// values and LuaCode objects.
int Dummy(lua_State*)
{
    return 0;
}

TEST(LuaValueTest, EachKindHasItsTypeCodeAndName)
{
    // The codes are Lua's own LUA_T constants, so a value's type can be compared directly with
    // what lua_type returns.
    struct Case {
        LuaValue value;
        int type;
        const char* name;
    };
    const Case cases[] = {
        {LuaValue(), 0, "nil"},
        {LuaValue(true), 1, "boolean"},
        {LuaValue(2.5), 3, "number"},
        {LuaValue("x"), 4, "string"},
        {LuaValue(LuaValueMap()), 5, "table"},
        {LuaValue(&Dummy), 6, "function"},
        {LuaValue(LuaBlock(4)), 7, "userdata"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.type(), c.type) << c.name;
        EXPECT_EQ(c.value.typeName(), c.name);
    }
    // Lua has types 2 (light userdata) and 8 (thread), but no kind of value in the table above
    // uses them. Their name is an empty string, not an exception.
    EXPECT_EQ(LuaValue::typeName(2), "");
    EXPECT_EQ(LuaValue::typeName(8), "");
}

TEST(LuaValueTest, NumbersKeepTheirMagnitude)
{
    // A constructor that went through a signed 32-bit integer would turn 4294967295 into -1. A
    // double holds each 32-bit integer exactly, so comparing with == is sound here.
    EXPECT_EQ(LuaValue(uint32_t(4294967295u)).getNumber(), 4294967295.0);
    EXPECT_EQ(LuaValue(int16_t(-32768)).getNumber(), -32768.0);
    EXPECT_EQ(LuaValue(uint16_t(65535)).getNumber(), 65535.0);
    EXPECT_EQ(LuaValue(1.5f).getNumber(), 1.5);
    // long and unsigned long are types of their own in C++, so these two lines also prove that the
    // constructor call is not ambiguous for them.
    EXPECT_EQ(LuaValue(-7L).getNumber(), -7.0);
    EXPECT_EQ(LuaValue(7UL).getNumber(), 7.0);
}

TEST(LuaValueTest, GetIntegerTruncatesTowardZero)
{
    // Rounding down would give -3 for -2.9; dropping the fraction gives -2.
    EXPECT_EQ(LuaValue(2.9).getInteger(), 2);
    EXPECT_EQ(LuaValue(-2.9).getInteger(), -2);
    // These two are the ends of the 32-bit range. INT32_MIN is therefore both a genuine result and
    // the answer for values that do not fit, and a caller cannot tell the two apart from the
    // integer alone.
    EXPECT_EQ(LuaValue(2147483647.0).getInteger(), 2147483647);
    EXPECT_EQ(LuaValue(-2147483648.0).getInteger(), INT32_MIN);
    // Out of range and NaN give what the processor's truncation gives, not undefined behaviour.
    EXPECT_EQ(LuaValue(1e12).getInteger(), INT32_MIN);
    EXPECT_EQ(LuaValue(std::nan("")).getInteger(), INT32_MIN);
}

TEST(LuaValueTest, StringsKeepEmbeddedZeros)
{
    // The explicit length matters: without it std::string would stop at the first zero and hold
    // just "a".
    std::string bytes("a\0b", 3);
    EXPECT_EQ(LuaValue(bytes).getString().size(), 3u);
    // A plain character pointer carries no length, so the text ends at the first zero and one
    // character is left.
    EXPECT_EQ(LuaValue("a\0b").getString(), "a");
}

TEST(LuaValueTest, TypedAccessToAnotherTypeRaisesTypeMismatch)
{
    // Written as try and catch because the message and both type names are examined. FAIL() covers
    // the case where nothing is thrown.
    try {
        LuaValue("text").getNumber();
        FAIL();
    } catch (const TypeMismatchError& error) {
        EXPECT_STREQ(error.what(), "Type mismatch: 'number' was expected but 'string' was found.");
        EXPECT_EQ(error.expected(), "number");
        EXPECT_EQ(error.found(), "string");
    }
    LuaValue number(1.0);
    EXPECT_THROW(LuaValue().getNumber(), TypeMismatchError);
    EXPECT_THROW(number.getString(), TypeMismatchError);
    EXPECT_THROW(number.getBoolean(), TypeMismatchError);
    EXPECT_THROW(number.getTable(), TypeMismatchError);
    EXPECT_THROW(number.getFunction(), TypeMismatchError);
    EXPECT_THROW(number.getUserData(), TypeMismatchError);
    // Indexing a value that is not a table raises as well; the writable form does not turn the
    // number into a table first.
    EXPECT_THROW(number[LuaValue(1)], TypeMismatchError);
}

TEST(LuaValueTest, IndexingInsertsOnlyThroughTheWritableForm)
{
    // With parentheses in place of the braces this line would declare a function.
    LuaValue table{LuaValueMap()};
    // The const reference selects the read-only operator, which answers nil for a missing key and
    // leaves the table as it was.
    const LuaValue& readOnly = table;
    EXPECT_TRUE(readOnly[LuaValue("missing")].isNil());
    EXPECT_TRUE(table.getTable().empty());
    table[LuaValue("x")] = LuaValue(3);
    // Merely reading "y" through the writable form stores a nil under it, so the table then counts
    // two entries, "x" and "y". Look keys up through a const reference where the size or the
    // iteration matters.
    EXPECT_TRUE(table[LuaValue("y")].isNil());
    EXPECT_EQ(table.getTable().size(), 2u);
    EXPECT_EQ(readOnly[LuaValue("x")].getNumber(), 3.0);
}

TEST(LuaValueTest, CopiesAreDeepAndSelfAssignmentKeepsTheValue)
{
    LuaValueMap inner;
    inner[LuaValue(1)] = LuaValue("one");
    LuaValue original{LuaValueMap()};
    original[LuaValue("inner")] = LuaValue(inner);
    original[LuaValue("block")] = LuaValue(LuaBlock("abcd", 4));

    // The copy is changed at both places where storage could be shared, the nested table and the
    // userdata bytes. The original must still show "one" and 'a'.
    LuaValue copy(original);
    copy[LuaValue("inner")][LuaValue(1)] = LuaValue("changed");
    copy[LuaValue("block")].getUserData().data()[0] = 'z';
    EXPECT_EQ(original[LuaValue("inner")][LuaValue(1)].getString(), "one");
    EXPECT_EQ(original[LuaValue("block")].getUserData().data()[0], 'a');

    LuaValue& alias = original;
    // An assignment that released the target before copying the source would lose the nested table
    // here, since both are the same object.
    original = alias;
    EXPECT_EQ(original[LuaValue("inner")][LuaValue(1)].getString(), "one");
}

TEST(LuaValueTest, FromAListTakesTheFirstElement)
{
    // An empty list becomes nil, so a call without results can still be taken as a value.
    EXPECT_TRUE(LuaValue(LuaValueList()).isNil());
    LuaValueList results;
    results.push_back(LuaValue(4));
    results.push_back(LuaValue("second"));
    EXPECT_EQ(LuaValue(results).getNumber(), 4.0);
}

TEST(LuaValueTest, ListsKeepTheirValuesInPlaceAndOnTheHeap)
{
    // Strings longer than std::string keeps in place, so that a lost or doubled copy shows.
    auto text = [](int i) { return std::string(20, static_cast<char>('a' + i)); };
    // The counts cover an empty list, a short one, one filled exactly to the inline capacity and a
    // longer one. At the inline capacity the extra push_back below is the one that no longer fits
    // in place.
    for (size_t count : {size_t(0), size_t(3), LuaValueList::kInlineCapacity, size_t(9)}) {
        LuaValueList list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(LuaValue(text(static_cast<int>(i))));
        // The argument refers to the list's own storage, so growing must not destroy that element
        // before it has been copied. With three texts the list ends up with four elements, the
        // last equal to the first.
        if (count)
            list.push_back(list[0]); // an element of the list itself, also when the list must grow
        LuaValueList copy(list);
        LuaValueList moved(std::move(copy));
        EXPECT_TRUE(copy.empty()) << count;
        // Starts with one element, so the assignment has to replace old content and not just fill
        // an empty list.
        LuaValueList assigned{LuaValue(1)};
        assigned = moved;
        // Moving a list onto itself must keep its elements; the size and text checks below would
        // notice a loss.
        assigned = std::move(assigned);
        ASSERT_EQ(assigned.size(), count ? count + 1 : 0) << count;
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(assigned[i].getString(), text(static_cast<int>(i))) << count;
        if (count) {
            EXPECT_EQ(assigned.back().getString(), text(0)) << count;
        }
        EXPECT_EQ(assigned, list);
    }

    // The insert gives 1, "in", 2, 3, 4; the erase from index 3 onward leaves 1, "in", 2. Index 3
    // is then one past the last element and at() throws.
    LuaValueList list{LuaValue(1), LuaValue(2), LuaValue(3), LuaValue(4)};
    list.insert(list.begin() + 1, LuaValue("in"));
    list.erase(list.begin() + 3, list.end());
    EXPECT_EQ(list, (LuaValueList{LuaValue(1), LuaValue("in"), LuaValue(2)}));
    EXPECT_THROW(list.at(3), std::out_of_range);
    EXPECT_EQ(LuaValue(LuaValueList{LuaValue("first"), LuaValue(2)}).getString(), "first");
}

TEST(LuaValueTest, KeysSortByTypeNameThenValue)
{
    // The stored numbers are labels for the order of insertion. Walking the map yields 5 and 4
    // (false, true), 6 (function), 3 and 2 (-5, 1e9), 1 and 9 ("10", "a"), 7 (table), 8
    // (userdata).
    LuaValueMap map;
    map[LuaValue("10")] = LuaValue(1);
    map[LuaValue(1e9)] = LuaValue(2);
    map[LuaValue(-5)] = LuaValue(3);
    map[LuaValue(true)] = LuaValue(4);
    map[LuaValue(false)] = LuaValue(5);
    map[LuaValue(&Dummy)] = LuaValue(6);
    map[LuaValue(LuaValueMap())] = LuaValue(7);
    map[LuaValue(LuaBlock(1))] = LuaValue(8);
    map[LuaValue("a")] = LuaValue(9);
    std::vector<double> order;
    for (const auto& entry : map)
        order.push_back(entry.second.getNumber());
    // boolean < function < number < string < table < userdata; the string "10" after every number.
    EXPECT_EQ(order, (std::vector<double>{5, 4, 6, 3, 2, 1, 9, 7, 8}));
    EXPECT_TRUE(LuaValue() < LuaValue(0));
    // A value must not sort before itself, or the map could not recognise equal keys.
    EXPECT_FALSE(LuaValue() < LuaValue());
}

TEST(LuaValueTest, ComparisonsOfCompoundValues)
{
    LuaValueMap small, large;
    small[LuaValue(1)] = LuaValue(1);
    large[LuaValue(1)] = LuaValue(1);
    large[LuaValue(2)] = LuaValue(1);
    EXPECT_TRUE(LuaValue(small) < LuaValue(large)); // fewer entries first
    LuaValueMap other = small;
    other[LuaValue(1)] = LuaValue(2);
    EXPECT_TRUE(LuaValue(small) < LuaValue(other)); // same key, smaller value
    EXPECT_TRUE(LuaValue(other) > LuaValue(small));
    EXPECT_EQ(LuaValue(small), LuaValue(LuaValueMap(small)));
    EXPECT_NE(LuaValue(small), LuaValue(other));

    // Userdata compare by size and bytes only.
    LuaBlock a("ab", 2), b("ab", 2), c("abc", 3);
    b.setClassName("Named");
    b.setReference(true);
    EXPECT_EQ(LuaValue(a), LuaValue(b));
    EXPECT_TRUE(LuaValue(c) > LuaValue(a));

    // Functions: kind first, then size, then bytes.
    LuaCode lua(LuaCode::KIND_LUA_FUNCTION, "z", 1);
    EXPECT_TRUE(LuaValue(&Dummy) < LuaValue(lua));
    EXPECT_EQ(LuaValue(&Dummy), LuaValue(&Dummy));

    // NaN is unequal to itself, yet neither less nor greater than 1. An ordered map would take it
    // for the same key as a number already there, so it is no use as a key.
    LuaValue nan(std::nan(""));
    EXPECT_NE(nan, nan);
    EXPECT_FALSE(nan < LuaValue(1));
    EXPECT_FALSE(nan > LuaValue(1));
}

TEST(LuaValueTest, ReferenceBlocksHoldANativePointer)
{
    int object = 0;
    // The block holds the address, not the object, so its size is that of a pointer and the object
    // must outlive each use of that address.
    LuaBlock block = LuaBlock::makeReference(&object, "Creature");
    EXPECT_EQ(block.size(), sizeof(void*));
    EXPECT_EQ(block.objectAddress(), &object);
    EXPECT_TRUE(block.isReference());
    EXPECT_EQ(block.className(), "Creature");
    // Two bytes cannot hold a pointer, and the answer is null.
    EXPECT_EQ(LuaBlock(2).objectAddress(), nullptr);
    EXPECT_EQ(LuaCode(&Dummy).size(), sizeof(lua_CFunction));
    EXPECT_EQ(LuaCode(&Dummy).cFunction(), &Dummy);
}

} // namespace
