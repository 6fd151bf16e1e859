// Values crossing a real LuaJIT state, interpreter return codes, runText, and slot reads, writes and calls.
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>

namespace {

using namespace ScriptBridge;

// Every test starts with a new state and an empty stack, which is why many checks below compare
// the height with plain 0.
class LuaStateTest : public ::testing::Test {
protected:
    lua_State* L() const { return lua.handle(); }

    // Runs a chunk that returns one value and converts it.
    LuaValue eval(const std::string& expression) { return LuaValue(lua.runText("return " + expression)); }

    LuaState lua{true};
};

// A C function without upvalues is fully described by its address, so it can be copied between
// states.
int AddOne(lua_State* state)
{
    lua_pushnumber(state, lua_tonumber(state, 1) + 1);
    return 1;
}

TEST_F(LuaStateTest, EveryKindRoundTripsThroughTheStack)
{
    // The comparison is written in Lua so that it does not lean on the conversion being tested.
    // The second loop is needed because the first visits only the keys of a: {} against {1} would
    // pass without it.
    lua.runText("function deepEqual(a, b)\n"
                "  if type(a) ~= type(b) then return false end\n"
                "  if type(a) ~= 'table' then return a == b end\n"
                "  for k, v in pairs(a) do if not deepEqual(v, b[k]) then return false end end\n"
                "  for k in pairs(b) do if a[k] == nil then return false end end\n"
                "  return true\n"
                "end");
    // Picked for edges: the largest unsigned 32-bit number, a string with a zero byte inside, the
    // empty string and table, and keys that are numbers with a fraction or booleans.
    const char* expressions[] = {
        "nil", "true", "false", "1.5", "-0.25", "4294967295", "'a\\0b'", "''", "{}",
        "{10, 20, x = 'a'}", "{a = {b = {c = {1, 2, {true}}}}, [2.5] = false, [true] = 'yes'}",
    };
    for (const char* expression : expressions) {
        lua.runText(std::string("original = ") + expression);
        // Taken before the read and the write, so one check covers both leaving the stack as they
        // found it.
        int height = lua_gettop(L());
        LuaValue value = lua["original"].value();
        lua["copy"] = value;
        EXPECT_EQ(lua_gettop(L()), height);
        EXPECT_TRUE(LuaValue(lua.runText("return deepEqual(original, copy)")).getBoolean()) << expression;
        // Compares on the C++ side as well: what went in must come out equal after a second
        // reading.
        EXPECT_EQ(lua["copy"].value(), value) << expression;
    }
}

TEST_F(LuaStateTest, TableBecomesAMapOfItsEntries)
{
    // Starts from a known height so that the check for exactly one element below is meaningful.
    lua_settop(L(), 0);
    lua.runText("t = {10, 20, x = 'a'}");
    lua_getglobal(L(), "t");
    LuaValue value = ToLuaValue(L(), -1);
    // ToLuaValue() reads the table in place; popping it remains the caller's task.
    EXPECT_EQ(lua_gettop(L()), 1);
    const LuaValueMap& map = value.getTable();
    // List items and named fields end in one map: keys 1, 2 and "x" make three entries.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(value[LuaValue(1)].getNumber(), 10.0);
    EXPECT_EQ(value[LuaValue(2)].getNumber(), 20.0);
    EXPECT_EQ(value[LuaValue("x")].getString(), "a");
    // Strings compare by content, however the value was built.
    EXPECT_EQ(LuaValue(std::string(1, 'a')), value[LuaValue("x")]);
}

TEST_F(LuaStateTest, KeysLuaCannotHoldAreLeftOutOnPush)
{
    LuaValueMap map;
    // Lua raises an error for a nil or NaN key, but the C++ map can hold both, so the push has to
    // skip them.
    map[LuaValue()] = LuaValue(1);
    map[LuaValue(std::nan(""))] = LuaValue(2);
    map[LuaValue("kept")] = LuaValue(3);
    // Storing nil in a table is the same as having no entry. Of the four entries only "kept"
    // arrives, hence the count of 1.
    map[LuaValue("nilValue")] = LuaValue();
    lua["t"] = LuaValue(map);
    EXPECT_EQ(LuaValue(lua.runText("local n = 0 for _ in pairs(t) do n = n + 1 end return n")).getNumber(), 1.0);
    EXPECT_EQ(eval("t.kept").getNumber(), 3.0);
}

TEST_F(LuaStateTest, FunctionsCrossWithoutTheirUpvalues)
{
    // The outer function is called at once and returns the inner one, which has k = 5 as an
    // upvalue and answers two values.
    LuaValue function = eval("(function() local k = 5 return function(a) return a * 2, k end end)()");
    ASSERT_EQ(function.getFunction().kind(), LuaCode::KIND_LUA_FUNCTION);
    // A value belongs to no state: the copy runs in another one, the same code with k unset.
    LuaState other(true);
    // The second state shares nothing with the first, so the function can work here only if the
    // value carries its code.
    other["f"] = function;
    LuaValueList results = other["f"](LuaValueList{LuaValue(21)});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].getNumber(), 42.0);
    // 5 in the original; the upvalue's content did not travel with the code.
    EXPECT_TRUE(results[1].isNil());
    // The same value can be pushed again and again.
    other["g"] = function;
    EXPECT_EQ(LuaValue(other["g"](LuaValueList{LuaValue(1)})).getNumber(), 2.0);

    lua_pushcfunction(L(), AddOne);
    LuaValue cFunction = ToLuaValue(L(), -1);
    lua_pop(L(), 1);
    // The address itself comes back, not a wrapper around it.
    EXPECT_EQ(cFunction.getFunction().cFunction(), &AddOne);
    other["inc"] = cFunction;
    EXPECT_EQ(LuaValue(other["inc"](LuaValueList{LuaValue(1)})).getNumber(), 2.0);
}

TEST_F(LuaStateTest, ValuesThatCannotCrossRaiseLuaTypeError)
{
    struct Case {
        const char* setup;
        const char* text;
    };
    // Each row names a global "v" that cannot be copied. The second and last rows bury the problem
    // in nested tables, so the error has to travel out through several levels of conversion.
    const Case cases[] = {
        {"v = coroutine.create(function() end)", "Unsupported type found in call to 'ToLuaValue()': 8 (typename: 'thread')"},
        {"v = {1, {coroutine.create(print)}}", "Unsupported type found in call to 'ToLuaValue()': 8 (typename: 'thread')"},
        // Built-in functions have no address and a C closure's upvalues cannot be carried: pushed
        // back, either would crash when called.
        {"v = math.floor", "Unsupported function found in call to 'ToLuaValue()': a built-in function cannot be copied."},
        {"v = string.gmatch('a', 'a')",
         "Unsupported function found in call to 'ToLuaValue()': a C function with upvalues cannot be copied."},
        {"v = {} v.self = v", "A table that contains itself found in call to 'ToLuaValue()'."},
        {"v = {a = {b = {}}} v.a.b.up = v", "A table that contains itself found in call to 'ToLuaValue()'."},
    };
    for (const Case& c : cases) {
        lua.runText(c.setup);
        int height = lua_gettop(L());
        try {
            // The result is dropped; only the exception matters.
            lua["v"].value();
            ADD_FAILURE() << c.setup;
        } catch (const LuaTypeError& error) {
            EXPECT_STREQ(error.what(), c.text) << c.setup;
        }
        // Converting a table keeps keys and subtables on the stack while it works, and an
        // exception from any depth must still leave none of them behind.
        EXPECT_EQ(lua_gettop(L()), height) << c.setup;
    }
    // Cannot be made from a script, so it is pushed directly. It shares its type name with full
    // userdata, which do convert; only the code 2 tells them apart.
    lua_pushlightuserdata(L(), this);
    try {
        ToLuaValue(L(), -1);
        ADD_FAILURE();
    } catch (const LuaTypeError& error) {
        EXPECT_STREQ(error.what(), "Unsupported type found in call to 'ToLuaValue()': 2 (typename: 'userdata')");
    }
    lua_pop(L(), 1);
}

TEST_F(LuaStateTest, SharedSubtablesAreNotSelfReferences)
{
    // The table s is met three times but never inside itself. A check that remembered every table
    // seen would reject it; only the tables currently being converted may count.
    lua.runText("local s = {1} v = {s, s, {s}}");
    LuaValue value = lua["v"].value();
    EXPECT_EQ(value[LuaValue(1)], value[LuaValue(2)]);
    // Copies are equal by content, wherever in the tree they were reached.
    EXPECT_EQ(value[LuaValue(3)][LuaValue(1)], value[LuaValue(1)]);
}

TEST_F(LuaStateTest, DeepTablesAndLongListsCheckTheStack)
{
    // A C function is guaranteed only 20 free stack slots, so a walk 200 levels deep has to ask
    // for more on the way, both when reading and when pushing.
    lua.runText("deep = {} local t = deep for i = 1, 200 do t.next = {} t = t.next end t.last = true");
    LuaValue deep = lua["deep"].value();
    lua["copy"] = deep;
    EXPECT_TRUE(eval("(function() local t = copy for i = 1, 200 do t = t.next end return t.last end)()").getBoolean());

    // Deeper than the interpreter lets a C function grow its stack: an error, not a corruption.
    lua.runText("abyss = {} for i = 1, 100000 do abyss = {abyss} end");
    int height = lua_gettop(L());
    EXPECT_THROW(lua["abyss"].value(), LuaError);
    EXPECT_EQ(lua_gettop(L()), height);

    // The same depth problem in the other direction, built in C++ and then pushed.
    LuaValue nested{LuaValueMap()};
    for (int i = 0; i < 5000; ++i) {
        LuaValueMap outer;
        // Moved rather than copied, since copying the whole nest in each of the 5000 rounds would
        // cost time that grows with the square of the depth.
        outer[LuaValue(1)] = std::move(nested);
        nested = LuaValue(std::move(outer));
    }
    EXPECT_THROW(PushLuaValue(L(), nested), LuaError);
    EXPECT_EQ(lua_gettop(L()), height);

    lua.runText("function count(...) return select('#', ...) end");
    // LuaJIT lets a C function use 8000 stack slots at most, so 7000 arguments fit and the 9000
    // below do not.
    EXPECT_EQ(LuaValue(lua["count"](LuaValueList(7000, LuaValue(1)))).getNumber(), 7000.0);
    EXPECT_THROW(lua["count"](LuaValueList(9000, LuaValue(1))), LuaError);
    EXPECT_EQ(lua_gettop(L()), height);
    // Arguments given one by one are counted against the room left too.
    ASSERT_TRUE(lua_checkstack(L(), 7990));
    for (int i = 0; i < 7990; ++i)
        lua_pushinteger(L(), i);
    EXPECT_THROW(lua["count"](1, 2, 3, 4, 5, 6, 7, 8, 9, 10), LuaError);
    // The filler must still be there in full: a refused call may remove only what it pushed
    // itself.
    EXPECT_EQ(lua_gettop(L()), height + 7990);
    lua_settop(L(), height);
    // With the filler gone the same kind of call works, so the refusal left no damage.
    EXPECT_EQ(LuaValue(lua["count"](1, 2, 3)).getNumber(), 3.0);
    // Results need room as well as arguments; all 7000 arrive.
    EXPECT_EQ(lua.runText("local t = {} for i = 1, 7000 do t[i] = i end return unpack(t)").size(), 7000u);
}

TEST_F(LuaStateTest, ThrowOnLuaErrorMapsEveryCode)
{
    struct Case {
        int code;
        // A reference, since type_info objects cannot be copied; they last until the program ends.
        const std::type_info& type;
    };
    const Case cases[] = {
        {LUA_ERRRUN, typeid(LuaRunTimeError)}, {LUA_ERRSYNTAX, typeid(LuaSyntaxError)},
        {LUA_ERRMEM, typeid(LuaMemoryError)},  {LUA_ERRERR, typeid(LuaErrorError)},
        {LUA_ERRFILE, typeid(LuaFileError)},
    };
    lua_settop(L(), 0);
    for (const Case& c : cases) {
        // Stands in for the message the interpreter leaves on top of the stack when a call fails.
        lua_pushstring(L(), "message");
        try {
            Impl::ThrowOnLuaError(L(), c.code);
            ADD_FAILURE() << c.code;
        } catch (const LuaError& error) {
            // typeid on a reference to a polymorphic object gives its real type, so an exception
            // of some other class derived from LuaError would fail here.
            EXPECT_EQ(typeid(error), c.type) << c.code;
            EXPECT_STREQ(error.what(), "message");
        }
        // The message moves into the exception and is popped.
        EXPECT_EQ(lua_gettop(L()), 0);
    }

    lua_pushstring(L(), "kept");
    // 0 means success: nothing is thrown and the top value, which is then no message, stays.
    Impl::ThrowOnLuaError(L(), 0);
    EXPECT_EQ(lua_gettop(L()), 1);
    // 1 is LUA_YIELD and 7 lies past the mapped codes. Both give the plain base class and a fixed
    // text. The first round removes "kept", so the second already runs on an empty stack.
    for (int code : {1, 7}) {
        try {
            Impl::ThrowOnLuaError(L(), code);
            ADD_FAILURE();
        } catch (const LuaError& error) {
            EXPECT_EQ(typeid(error), typeid(LuaError));
            EXPECT_STREQ(error.what(), "Unknown Lua return code passed to 'ScriptBridge::Impl::ThrowOnLuaError()'.");
        }
    }
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_THROW(Impl::ThrowOnLuaError(L(), LUA_ERRRUN), LuaRunTimeError) << "an empty stack is not popped";
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStateTest, ErrorValuesBecomeTexts)
{
    struct Case {
        const char* chunk;
        const char* text;
    };
    const Case cases[] = {
        {"error('boom')", "[string \"line\"]:1: boom"},
        {"error('plain', 0)", "plain"},
        {"error(5, 0)", "5"},
        {"error(0.1, 0)", "0.10000000000000001"},
        {"error({})", "Sorry, there is no additional information about this error."},
        {"error()", "Sorry, there is no additional information about this error."},
    };
    for (const Case& c : cases) {
        int height = lua_gettop(L());
        try {
            lua.runText(c.chunk);
            ADD_FAILURE() << c.chunk;
        } catch (const LuaRunTimeError& error) {
            EXPECT_STREQ(error.what(), c.text) << c.chunk;
        }
        EXPECT_EQ(lua_gettop(L()), height);
    }
    lua.runText("function fail(a, b) error(a .. b, 0) end");
    int height = lua_gettop(L());
    try {
        // The same mapping applies to a call through a slot: Lua joins "one " and the number 2,
        // and level 0 keeps the position out.
        lua["fail"]("one ", 2);
        ADD_FAILURE();
    } catch (const LuaRunTimeError& error) {
        EXPECT_STREQ(error.what(), "one 2");
    }
    EXPECT_EQ(lua_gettop(L()), height);
}

TEST_F(LuaStateTest, RunTextReturnsEveryResultAndReportsSyntaxErrors)
{
    int height = lua_gettop(L());
    LuaValueList results = lua.runText("return 1, 'a'");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].getNumber(), 1.0);
    EXPECT_EQ(results[1].getString(), "a");
    // A chunk without a return statement gives an empty list, not a list holding nil.
    EXPECT_TRUE(lua.runText("x = 1").empty());
    EXPECT_EQ(lua_gettop(L()), height);

    try {
        lua.runText("x =");
        FAIL();
    } catch (const LuaSyntaxError& error) {
        // rfind with start 0 can match only at the beginning, so this tests for a prefix and
        // leaves the interpreter's own wording open.
        EXPECT_EQ(std::string(error.what()).rfind("[string \"line\"]:1:", 0), 0u) << error.what();
    }
    // A precompiled chunk is not text: it would load unchecked.
    lua.runText("dumped = string.dump(function() return 1 end)");
    // The dump is an ordinary Lua string, so it can be read out like any other text; runText()
    // must refuse it as source.
    EXPECT_THROW(lua.runText(lua["dumped"].value().getString()), LuaSyntaxError);
    EXPECT_EQ(lua_gettop(L()), height);
}

TEST_F(LuaStateTest, DamagedFunctionDataRaisesSyntaxError)
{
    // The length is passed separately because function data may contain zero bytes. Building the
    // value checks nothing; the data is rejected only when it is pushed and loaded.
    LuaValue damaged{LuaCode(LuaCode::KIND_LUA_FUNCTION, "\x1bLJ\x7f garbage", 12)};
    EXPECT_THROW(PushLuaValue(L(), damaged), LuaSyntaxError);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStateTest, SlotsReadWriteAndCallByPath)
{
    lua.runText("prices = {} function pair(a, b) return b, a end function none() end");
    // Each index lengthens the path, and the assignment at the end walks it. The tables on the way
    // must exist already, which is why "prices" and "nested" are created first.
    lua["prices"][LuaValue(5)] = LuaValue(12.9);
    lua["prices"][LuaValue("nested")] = LuaValue(LuaValueMap());
    lua["prices"][LuaValue("nested")][LuaValue("deep")] = LuaValue("x");
    // getInteger() drops the fraction of 12.9.
    EXPECT_EQ(lua["prices"][LuaValue(5)].value().getInteger(), 12);
    EXPECT_EQ(eval("prices.nested.deep").getString(), "x");
    // A missing key in an existing table reads as nil; only a holder that is no table is an error.
    EXPECT_TRUE(lua["prices"][LuaValue(6)].value().isNil());

    LuaValueList results = lua["pair"](LuaValueList{LuaValue(1), LuaValue("b")});
    ASSERT_EQ(results.size(), 2u);
    // pair() swaps its arguments, so both their order and the order of the results are checked.
    EXPECT_EQ(results[0].getString(), "b");
    EXPECT_EQ(results[1].getNumber(), 1.0);
    EXPECT_TRUE(lua["none"]().empty());

    // Arguments given one by one arrive as the LuaValues they would make.
    lua.runText("function kinds(...) local t = {} for i = 1, select('#', ...) do\n"
                "  local v = select(i, ...) t[i] = type(v) .. ':' .. tostring(type(v) == 'table' and v.k or v) end\n"
                "  return unpack(t) end");
    // A null pointer typed as text becomes the empty string, whereas the bare nullptr at the end
    // of the call below becomes nil.
    const char* noText = nullptr;
    LuaValueMap table;
    table[LuaValue("k")] = LuaValue(9);
    LuaValueList kinds = lua["kinds"](LuaValue(), false, 7, 2.5f, 'A', std::string("a\0b", 3), "lit", noText,
                                       LuaValue(table), LuaValue("v"), nullptr);
    // Each entry reads "type:value". The character 'A' arrives as its code 65, the table shows its
    // field k, and the string with the zero byte needs the explicit length 10: seven bytes of
    // "string:" plus three.
    EXPECT_EQ(kinds, (LuaValueList{LuaValue("nil:nil"), LuaValue("boolean:false"), LuaValue("number:7"),
                                   LuaValue("number:2.5"), LuaValue("number:65"), LuaValue(std::string("string:a\0b", 10)),
                                   LuaValue("string:lit"), LuaValue("string:"), LuaValue("table:9"),
                                   LuaValue("string:v"), LuaValue("nil:nil")}));
    results = lua["pair"](1, "b");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].getString(), "b");
    EXPECT_EQ(results[1].getNumber(), 1.0);

    // A marker below the pushed values: the final height check works only if each push adds
    // exactly one element above it.
    lua_pushinteger(L(), 7);
    lua["prices"].pushTableChain();
    EXPECT_EQ(lua_type(L(), -1), LUA_TTABLE); // the globals table, holder of "prices"
    lua_pop(L(), 1);
    lua["prices"][LuaValue(5)].pushValue();
    EXPECT_EQ(lua_tonumber(L(), -1), 12.9);
    // Removes the value just read and the marker.
    lua_pop(L(), 2);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStateTest, GlobalNamesOfEveryLengthNameTheirVariable)
{
    // Short names are held in the slot itself and longer ones in its path: both must name the
    // same variable for every access, and the path must read back the whole name.
    const std::string names[] = {
        std::string(),
        "a",
        std::string(23, 'k'),
        std::string(24, 'l'),
        std::string(80, 'm'),
        std::string("zero\0inside", 11),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        lua[name] = LuaValue(LuaValueMap());
        lua[name][LuaValue("n")] = LuaValue(4);
        // Looks the variable up with the raw interface and the full length, so an error in how
        // slots handle names cannot hide itself.
        lua_pushlstring(L(), name.data(), name.size());
        lua_rawget(L(), LUA_GLOBALSINDEX);
        lua_getfield(L(), -1, "n");
        EXPECT_EQ(lua_tonumber(L(), -1), 4.0);
        // Takes off the number and the table that held it.
        lua_pop(L(), 2);

        const LuaSlot slot = lua[name];
        // Copied before anything is asked of the original, so the copy must carry the name by
        // itself.
        const LuaSlot copy(slot);
        EXPECT_EQ(copy[LuaValue("n")].value().getNumber(), 4.0);
        EXPECT_EQ(slot.path(), LuaValueList{LuaValue(name)});
        // Indexing makes a longer path and leaves the slot it started from unchanged.
        EXPECT_EQ(slot[LuaValue("n")].path(), (LuaValueList{LuaValue(name), LuaValue("n")}));
        EXPECT_EQ(slot.path(), LuaValueList{LuaValue(name)}); // asking again adds nothing

        // The slots made above refer to the variable, not to the table it held then. After this
        // assignment the same copy can be called as a function.
        lua[name] = LuaValue(&AddOne);
        EXPECT_EQ(LuaValue(lua[name](LuaValueList{LuaValue(1)})).getNumber(), 2.0);
        EXPECT_EQ(LuaValue(copy(LuaValueList{LuaValue(2)})).getNumber(), 3.0);
        // Calls with a list and with separate arguments go through the same name: 4 + 1 = 5.
        EXPECT_EQ(LuaValue(copy(4)).getNumber(), 5.0);
        EXPECT_EQ(lua_gettop(L()), 0);
    }
    const char* none = nullptr;
    // A null name counts as the empty name.
    EXPECT_EQ(lua[none].path(), LuaValueList{LuaValue("")});
    EXPECT_EQ(LuaValue(lua[none](LuaValueList{LuaValue(5)})).getNumber(), 6.0); // the empty name's function

    // A global only the globals' __index knows is found for a call, as for a read.
    lua.runText("setmetatable(_G, {__index = function(t, k) if k == 'lent' then return math.max end end})");
    // math.max is a built-in, and value() refuses built-ins such as math.floor. The call succeeds
    // because the function is used within the state and never copied out.
    EXPECT_EQ(LuaValue(lua["lent"](LuaValueList{LuaValue(3), LuaValue(8)})).getNumber(), 8.0);
    EXPECT_EQ(LuaValue(lua["lent"](3, 9)).getNumber(), 9.0);
    // The handler answers nothing for other names, so they stay nil instead of raising.
    EXPECT_EQ(lua[std::string(30, 'u')].value().type(), LUA_TNIL);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStateTest, SlotFailuresNameTheTypesAndKeepTheStack)
{
    lua.runText("five = 5");
    struct Case {
        // Wraps lambdas, each of which has a type of its own, so that they fit into one array.
        std::function<void()> access;
        const char* text;
    };
    // The message names what stood in the way. For five.x the holder is a number where a table was
    // needed, so 'table' is expected even when the slot was about to be called.
    const Case cases[] = {
        {[&] { lua["undefined"](); }, "Type mismatch: 'function' was expected but 'nil' was found."},
        {[&] { lua["five"](); }, "Type mismatch: 'function' was expected but 'number' was found."},
        {[&] { lua["undefined"](1, "two"); }, "Type mismatch: 'function' was expected but 'nil' was found."},
        {[&] { lua["five"][LuaValue("x")](3.0); }, "Type mismatch: 'table' was expected but 'number' was found."},
        {[&] { lua["five"][LuaValue("x")].value(); }, "Type mismatch: 'table' was expected but 'number' was found."},
        {[&] { lua["five"][LuaValue("x")] = LuaValue(1); }, "Type mismatch: 'table' was expected but 'number' was found."},
    };
    for (const Case& c : cases) {
        try {
            c.access();
            ADD_FAILURE() << c.text;
        } catch (const TypeMismatchError& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
        // Checked after each failure, so the row that leaves something behind is named.
        EXPECT_EQ(lua_gettop(L()), 0) << c.text;
    }
    lua["t"] = LuaValue(LuaValueMap());
    // The path is fine here, but Lua itself refuses a nil key; the error arrives as an exception
    // because the write runs protected.
    EXPECT_THROW(lua["t"][LuaValue()] = LuaValue(1), LuaRunTimeError); // "table index is nil"
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStateTest, RaisingMetamethodsAndAReplacedGlobalTableDoNotPanic)
{
    // Both handlers run only for names the globals table lacks. "known" is set first so that it
    // can be read and written without them.
    lua.runText("known = 1 setmetatable(_G, {\n"
                "  __index = function(t, k) error('undefined ' .. k, 0) end,\n"
                "  __newindex = function(t, k, v) error('assigning ' .. k, 0) end})");
    EXPECT_EQ(lua["known"].value().getNumber(), 1.0);
    lua["known"] = LuaValue(2);
    EXPECT_EQ(lua["known"].value().getNumber(), 2.0);
    try {
        // A Lua error raised outside a protected call makes the interpreter panic and end the
        // process. Reading a global can run script code, so it needs that protection.
        lua["missing"].value();
        ADD_FAILURE();
    } catch (const LuaRunTimeError& error) {
        EXPECT_STREQ(error.what(), "undefined missing");
    }
    try {
        // The same for writing: a new name goes through __newindex, which refuses it.
        lua["fresh"] = LuaValue(1);
        ADD_FAILURE();
    } catch (const LuaRunTimeError& error) {
        EXPECT_STREQ(error.what(), "assigning fresh");
    }
    EXPECT_EQ(lua_gettop(L()), 0);

    // The order matters: the metatable is removed while _G still names the globals table, and then
    // the name is given a number.
    lua.runText("setmetatable(_G, nil) _G = 5");
    // Reading a global does not depend on the variable _G, while writing looks the table up under
    // that name and finds the number 5.
    EXPECT_EQ(lua["known"].value().getNumber(), 2.0);
    EXPECT_THROW(lua["known"] = LuaValue(3), TypeMismatchError);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStateTest, StatesOpenLibrariesAndWrapWithoutOwning)
{
    // "ffi" is not a global in LuaJIT and has to be loaded with require, so this also shows that
    // the package library is open.
    LuaValueList types = lua.runText("return type(string), type(jit), type(bit), type(require('ffi'))");
    ASSERT_EQ(types.size(), 4u);
    for (const LuaValue& type : types)
        EXPECT_EQ(type.getString(), "table");
    // Without libraries even the global "string" is missing, and reading it gives nil.
    EXPECT_TRUE(LuaState(false).runText("return string")[0].isNil());

    try {
        // Refused in the constructor, so no object exists that could later work on a null state.
        LuaState wrapped(nullptr, false);
        FAIL();
    } catch (const LuaError& error) {
        EXPECT_STREQ(error.what(), "Constructor of 'LuaState' got a NULL pointer.");
    }

    // Made and closed by the test itself; the wrapper in the block below only borrows it.
    lua_State* raw = luaL_newstate();
    {
        LuaState wrapped(raw, true);
        EXPECT_FALSE(wrapped.ownsState());
        wrapped["kept"] = LuaValue("still here");
    }
    // The wrapper is gone by now, yet the state can still be used and keeps what was written
    // through it.
    lua_getglobal(raw, "kept");
    EXPECT_STREQ(lua_tostring(raw, -1), "still here");
    // The borrowed state was not closed by the wrapper, so the test has to do it.
    lua_close(raw);
}

} // namespace
