// Class export in real LuaJIT states: class tables, ownership and collection, objects by reference
// and by value, method wrappers and their error reports, and objects of the wrong class.
#include "script/LuaClass.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

using namespace ScriptBridge;

// An engine class with a constructor and destructor that count, and one method of each kind.
class Probe {
public:
    // The engine's way to make a Probe; it counts like the Lua constructor, so objects made in C++
    // show up in the totals too.
    explicit Probe(double value = 0) : value(value) { ++constructed; }
    // The constructor behind "new". It takes the last argument because Probe:new(5) passes the
    // class table first: the arguments are then {table, 5}, and back() is 5 just as in
    // Probe.new(5). With no argument the value is 0.
    explicit Probe(const LuaValueList& arguments) : value(arguments.empty() ? 0 : arguments.back().getNumber())
    {
        // Reached only if getNumber() did not throw. Probe.new('text') therefore counts neither a
        // construction nor, since no object came to be, a destruction.
        ++constructed;
    }
    virtual ~Probe() { ++destroyed; }

    static const char* luaClassName() { return "Probe"; }

    LuaValueList getValue(const LuaValueList&) { return LuaValueList{LuaValue(value)}; }

    LuaValueList setValue(const LuaValueList& arguments)
    {
        // The receiver is not part of the list, so p:setValue(4) arrives with size 1.
        if (arguments.size() != 1)
            throw LuaError("Probe::setValue() Exactly one parameter was expected.");
        // A wrong type throws before the assignment, so the old value stays.
        value = arguments[0].getNumber();
        return LuaValueList();
    }

    LuaValueList addOther(const LuaValueList& arguments)
    {
        // objectOf() unwraps the argument and throws for another class, a deleted object or a
        // value that is no userdata; the wrapper then reports it under "addOther".
        return LuaValueList{LuaValue(value + LuaClass<Probe>::objectOf(arguments.at(0))->value)};
    }

    // Derives from std::exception but not from LuaError, to show that the wrapper passes on the
    // text of either.
    LuaValueList fail(const LuaValueList&) { throw std::runtime_error("Probe::fail() not a LuaError"); }
    // An int has no what(), so this reaches the wrapper's last resort, the "Unknown exception"
    // report.
    LuaValueList failOddly(const LuaValueList&) { throw 42; }

    // Stack form: collects garbage while running, then answers two values.
    int collectAndPair(lua_State* state)
    {
        // A full collection in the middle of the method. If nothing kept the receiver reachable,
        // its destructor would run here and the next two lines would read a dead object.
        lua_gc(state, LUA_GCCOLLECT, 0);
        lua_pushnumber(state, value);
        lua_pushnumber(state, value * 2);
        // The number of pushed results, as Lua expects from a C function: a value of 7 answers 7
        // and 14.
        return 2;
    }

    double value;
    // Shared by all tests of the program, so the fixture sets both counters back to zero before
    // each one.
    static int constructed;
    static int destroyed;
};

int Probe::constructed = 0;
int Probe::destroyed = 0;

// A plain value class that the engine hands to Lua by value.
struct TestVec {
    // Makes the class constructible from a script; the arguments are ignored and the members keep
    // their zero defaults.
    explicit TestVec(const LuaValueList&) {}
    TestVec(float x, float y, float z) : x(x), y(y), z(z) {}
    static const char* luaClassName() { return "TestVec"; }

    float x = 0, y = 0, z = 0;
};

// A method need not be a member: a free function that takes the receiver by reference as its first
// parameter is exported the same way.
LuaValueList GetX(TestVec& vec, const LuaValueList&)
{
    return LuaValueList{LuaValue(vec.x)};
}

LuaValueList SetX(TestVec& vec, const LuaValueList& arguments)
{
    // Lua numbers are doubles, so the value is narrowed to the float member. Writing through the
    // reference changes the object held by Lua, not a temporary.
    vec.x = static_cast<float>(arguments.at(0).getNumber());
    return LuaValueList();
}

// These constants exist for their initializers, which add each method to its class during static
// initialization. That has to happen before SetUp() calls registerLuaClass(), because the class
// tables checked below are expected to hold them.
const LuaMethodToken kGetValue = LuaClass<Probe>::addMethod<&Probe::getValue>("getValue");
const LuaMethodToken kSetValue = LuaClass<Probe>::addMethod<&Probe::setValue>("setValue");
const LuaMethodToken kAddOther = LuaClass<Probe>::addMethod<&Probe::addOther>("addOther");
const LuaMethodToken kFail = LuaClass<Probe>::addMethod<&Probe::fail>("fail");
const LuaMethodToken kFailOddly = LuaClass<Probe>::addMethod<&Probe::failOddly>("failOddly");
const LuaMethodToken kCollect = LuaClass<Probe>::addMethod<&Probe::collectAndPair>("collectAndPair");
const LuaMethodToken kGetX = LuaClass<TestVec>::addMethod<&GetX>("getX");
const LuaMethodToken kSetX = LuaClass<TestVec>::addMethod<&SetX>("setX");

// Takes no receiver, only the arguments; an empty list gives 0. The first argument that is no
// number throws out of the loop.
LuaValueList Sum(const LuaValueList& arguments)
{
    double total = 0;
    for (const LuaValue& argument : arguments)
        total += argument.getNumber();
    return LuaValueList{LuaValue(total)};
}

// Global because the check is installed as a bare function pointer, which can carry no state of
// its own.
std::set<const void*> gAlive;

// Compares addresses only and never reads through the pointer, so it may be asked about an object
// that is already gone.
bool IsAlive(const void* object)
{
    return gAlive.count(object) != 0;
}

// Each test gets a fresh state with both classes registered. The counters and the reference check
// live outside the state, so they are reset by hand.
class LuaClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before the test body, since objects of an earlier test were destroyed when its
        // state closed and have been counted.
        Probe::constructed = 0;
        Probe::destroyed = 0;
        LuaClass<Probe>::registerLuaClass(lua["Probe"]);
        LuaClass<TestVec>::registerLuaClass(lua["TestVec"]);
    }
    // The check is set on the class, not on a state, so left in place it would also judge
    // references in later tests.
    void TearDown() override { LuaClass<Probe>::setReferenceCheck(nullptr); }

    // Turning a result list into one LuaValue keeps the first result.
    LuaValue eval(const std::string& chunk) { return LuaValue(lua.runText(chunk)); }

    // The error text a chunk raises.
    std::string errorOf(const std::string& chunk)
    {
        try {
            lua.runText(chunk);
        } catch (const LuaRunTimeError& error) {
            return error.what();
        }
        // Returned when nothing was raised, so the comparison in the test fails with a readable
        // text.
        return "(no error)";
    }

    LuaState lua{true};
};

TEST_F(LuaClassTest, ClassTableHoldsMethodsAndAnIndexCopy)
{
    // value() copies the table out of the state, so what follows examines a snapshot.
    LuaValue table = lua["Probe"].value();
    EXPECT_EQ(table[LuaValue("classname")].getString(), "Probe");
    for (const char* key : {"new", "delete", "__gc", "getValue", "setValue", "addOther", "fail", "failOddly",
                            "collectAndPair"})
        EXPECT_EQ(table[LuaValue(key)].type(), LUA_TFUNCTION) << key;
    const LuaValue& index = table[LuaValue("__index")];
    // The "__index" table holds everything the class table does except itself. A table that
    // contained itself could not be read out as a LuaValue at all, so value() above would have
    // thrown.
    LuaValueMap withoutIndex = table.getTable();
    withoutIndex.erase(LuaValue("__index"));
    EXPECT_EQ(index, LuaValue(withoutIndex));
    EXPECT_TRUE(index[LuaValue("__index")].isNil());

    // An object has no fields of its own; the name is found through the "__index" of its
    // metatable.
    EXPECT_EQ(eval("return Probe.new(1).classname").getString(), "Probe");
    // Equal in content but, as the next check shows, not the same table: the script's global and
    // the metatable used for objects are separate copies.
    EXPECT_EQ(lua[kClassMetatables][LuaValue("Probe")].value(), table);
    EXPECT_FALSE(eval("return rawequal(Probe, __ScriptBridge__Class_Metatables.Probe)").getBoolean());
}

// Registers the same class in a second state under another global name. The slot decides only the
// name of the global; the entry among the metatables is still keyed by the class's own name,
// "Probe".
TEST_F(LuaClassTest, EachStateGetsItsOwnEqualTablesUnderAnyName)
{
    LuaState other(true);
    LuaClass<Probe>::registerLuaClass(other["_Probe"]);
    EXPECT_EQ(other["_Probe"].value(), lua["Probe"].value());
    EXPECT_EQ(other[kClassMetatables][LuaValue("Probe")].value(), lua["Probe"].value());
    EXPECT_TRUE(other["Probe"].value().isNil());
    // Objects are made through whatever global holds the class table, and their methods still
    // resolve.
    EXPECT_EQ(LuaValue(other.runText("return _Probe.new(4):getValue()")).getNumber(), 4.0);
}

TEST_F(LuaClassTest, ObjectsMadeByNewAreOwnedByLua)
{
    // 3 is read, raised by 1 and written back, so the last read gives 4.
    EXPECT_EQ(eval("local p = Probe.new(3) p:setValue(p:getValue() + 1) return p:getValue()").getNumber(), 4.0);
    EXPECT_EQ(eval("return Probe:new(5):getValue()").getNumber(), 5.0); // the class table comes first
    // Both objects were reachable only from their finished chunks, so a full collection destroys
    // them: two made, two destroyed.
    lua.runText("collectgarbage()");
    EXPECT_EQ(Probe::constructed, 2);
    EXPECT_EQ(Probe::destroyed, 2);

    // Deleted at once, then the collection does nothing.
    lua.runText("kept = Probe.new(1) kept:delete()");
    // The destructor ran inside delete(), without waiting for a collection.
    EXPECT_EQ(Probe::destroyed, 3);
    // A second delete() and then the collector both meet an object already destroyed, and the
    // count must stay at 3.
    lua.runText("kept:delete() kept = nil collectgarbage()");
    EXPECT_EQ(Probe::destroyed, 3);
    EXPECT_EQ(Probe::constructed, 3);
}

TEST_F(LuaClassTest, ReferencesStayWithTheEngine)
{
    // Lives on the C++ stack: if Lua ever destroyed it, its destructor would run twice.
    Probe engineOwned(8);
    // Only the address crosses; the class name given here is what lets the script call Probe's
    // methods on it.
    lua["ref"] = LuaValue(LuaBlock::makeReference(&engineOwned, "Probe"));
    // Copying the variable copies no object, and the write goes straight through to the C++ one,
    // as the next line shows.
    lua.runText("other = ref ref:setValue(9)");
    EXPECT_EQ(engineOwned.value, 9.0);
    // Neither an explicit delete() nor collecting the userdata may run the destructor of an object
    // held by reference.
    lua.runText("ref:delete() ref = nil other = nil collectgarbage()");
    EXPECT_EQ(Probe::destroyed, 0);

    // Read back, a userdata is its record with the object's address first.
    lua["ref"] = LuaValue(LuaBlock::makeReference(&engineOwned, "Probe"));
    LuaValue back = lua["ref"].value();
    EXPECT_EQ(back.getUserData().size(), sizeof(LuaObjectRecord));
    EXPECT_EQ(back.getUserData().objectAddress(), &engineOwned);
    // The name is not recovered on reading, so a userdata that is read and pushed again loses its
    // class.
    EXPECT_TRUE(back.getUserData().className().empty());

    // A reference check, where the engine offers one, stops calls on objects it has destroyed.
    LuaClass<Probe>::setReferenceCheck(&IsAlive);
    gAlive = {&engineOwned};
    EXPECT_EQ(eval("return ref:getValue()").getNumber(), 9.0);
    // The object itself still exists; only the set changed. The refusal thus comes from the check
    // alone, before the method touches the object.
    gAlive.clear();
    EXPECT_EQ(errorOf("ref:getValue()"), "Error found when calling 'getValue': The 'Probe' object no longer exists.");
    // The set is empty at this point, so being asked about this object would have made the call
    // fail.
    EXPECT_EQ(eval("return Probe.new(2):getValue()").getNumber(), 2.0) << "objects owned by Lua are not asked about";
}

TEST_F(LuaClassTest, ValuesPushedByValueAreIndependentCopies)
{
    TestVec position(1, 2, 3);
    // The block is given the object's bytes and size, in contrast to makeReference(), which is
    // given an address to share.
    LuaBlock block(&position, sizeof(position));
    block.setClassName("TestVec");
    lua["pos"] = LuaValue(block);
    EXPECT_EQ(eval("pos:setX(9) return pos:getX()").getNumber(), 9.0);
    // The script wrote 9 into its own copy; the C++ original still holds 1.
    EXPECT_EQ(position.x, 1.0f);
    lua.runText("pos:delete()");
    EXPECT_EQ(errorOf("pos:getX()"), "Error found when calling 'getX': The 'TestVec' object was deleted.");
    // Dropped copies go with their userdata, metatable or not (LeakSanitizer watches this).
    lua.runText("pos = nil collectgarbage()");
}

// Dot syntax lets a script hand any value to any method, so the receiver's class has to be checked
// on each call. Arguments unwrapped with objectOf() get the same check.
TEST_F(LuaClassTest, MethodsRefuseObjectsOfAnotherClass)
{
    TestVec position(1, 2, 3);
    LuaBlock block(&position, sizeof(position));
    block.setClassName("TestVec");
    lua["vec"] = LuaValue(block);
    lua.runText("p = Probe.new(1)");
    // A record read back and pushed again is a plain copy without class.
    lua["copy"] = lua["p"].value();
    // A light userdata has an address but no block: it is no object of any class.
    lua_pushlightuserdata(lua.handle(), &position);
    // Pops the light userdata, which leaves the stack as it was.
    lua_setglobal(lua.handle(), "light");

    struct Case {
        const char* chunk;
        const char* text;
    };
    // Two kinds of report appear. A full userdata of the wrong class gives a type mismatch worded
    // by the wrapper, while a receiver that is no full userdata gives the interpreter's "bad
    // argument" text with its chunk position. The number passed to addOther() is an argument, not
    // a receiver, so it takes the first form.
    const Case cases[] = {
        {"Probe.getValue(vec)", "Error found when calling 'getValue': Type mismatch: 'Probe' was expected but 'TestVec' was found."},
        {"vec.getX(p)", "Error found when calling 'getX': Type mismatch: 'TestVec' was expected but 'Probe' was found."},
        {"p:addOther(vec)", "Error found when calling 'addOther': Type mismatch: 'Probe' was expected but 'TestVec' was found."},
        {"p:addOther(5)", "Error found when calling 'addOther': Type mismatch: 'userdata' was expected but 'number' was found."},
        {"Probe.getValue(io.stdout)", "Error found when calling 'getValue': Type mismatch: 'Probe' was expected but 'userdata' was found."},
        {"Probe.getValue(copy)", "Error found when calling 'getValue': Type mismatch: 'Probe' was expected but 'userdata' was found."},
        {"Probe.getValue(light)", "[string \"line\"]:1: bad argument #1 to 'getValue' (userdata expected, got userdata)"},
        {"Probe.getValue(5)", "[string \"line\"]:1: bad argument #1 to 'getValue' (userdata expected, got number)"},
        {"Probe.getValue()", "[string \"line\"]:1: bad argument #1 to 'getValue' (userdata expected, got no value)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.chunk), c.text) << c.chunk;
    // 1 from p plus 2 from the argument, proving that the right class is still accepted after all
    // the refusals.
    EXPECT_EQ(eval("return p:addOther(Probe.new(2))").getNumber(), 3.0);

    // A foreign userdata is not freed or destroyed by another class's destructor.
    lua.runText("Probe.delete(vec) Probe.delete(io.stdout) Probe.delete(5) Probe.delete()");
    // The vector still reads 1, so Probe.delete(vec) neither freed it nor marked it as deleted.
    EXPECT_EQ(eval("return vec:getX()").getNumber(), 1.0);
    EXPECT_EQ(Probe::destroyed, 0);
}

TEST_F(LuaClassTest, DeletedObjectsRaiseInsteadOfBeingUsed)
{
    // delete() ends the object but not its userdata, which the local still names; the method must
    // notice that instead of reading freed data.
    EXPECT_EQ(errorOf("local p = Probe.new(1) p:delete() p:getValue()"),
              "Error found when calling 'getValue': The 'Probe' object was deleted.");
    // Here the receiver is alive and the argument is the deleted one, so the refusal comes from
    // objectOf() within the body.
    EXPECT_EQ(errorOf("local p, q = Probe.new(1), Probe.new(2) q:delete() p:addOther(q)"),
              "Error found when calling 'addOther': The 'Probe' object was deleted.");
    // Three objects were made and two deleted; the receiver of the second chunk was never deleted
    // and no collection was requested.
    EXPECT_EQ(Probe::destroyed, 2);
}

TEST_F(LuaClassTest, BodyFailuresBecomeLuaErrorReports)
{
    struct Case {
        const char* chunk;
        const char* text;
    };
    // The quoted name is the one the calling code used, not the registered one: calling failOddly
    // through a local named f is reported as 'f'. A thread argument fails while the arguments are
    // being converted, before setValue() runs.
    const Case cases[] = {
        {"Probe.new(1):setValue('x')", "Error found when calling 'setValue': Type mismatch: 'number' was expected but 'string' was found."},
        {"Probe.new(1):setValue()", "Error found when calling 'setValue': Probe::setValue() Exactly one parameter was expected."},
        // Every standard exception passes its text; anything else is unknown.
        {"Probe.new(1):fail()", "Error found when calling 'fail': Probe::fail() not a LuaError"},
        {"Probe.new(1):failOddly()", "Error found when calling 'failOddly': Unknown exception caught by wrapper."},
        {"Probe.new('text')", "Error found when calling 'new': Type mismatch: 'number' was expected but 'string' was found."},
        {"Probe.new(1):setValue(coroutine.create(print))",
         "Error found when calling 'setValue': Unsupported type found in call to 'ToLuaValue()': 8 (typename: 'thread')"},
        {"local f = Probe.new(1).failOddly f(Probe.new(1))", "Error found when calling 'f': Unknown exception caught by wrapper."},
    };
    int height = lua_gettop(lua.handle());
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.chunk), c.text) << c.chunk;
        // A failure must unwind everything it pushed; leftovers would pile up over repeated
        // errors.
        EXPECT_EQ(lua_gettop(lua.handle()), height);
    }
    // The script can catch the report like any other error, and the state goes on working.
    EXPECT_EQ(eval("local ok, e = pcall(Probe.fail, Probe.new(1)) return e").getString(),
              "Error found when calling '?': Probe::fail() not a LuaError");
    // Needed before the comparison, because the receivers in the table above are temporaries that
    // wait for a collection.
    lua.runText("collectgarbage()");
    EXPECT_EQ(Probe::constructed, Probe::destroyed) << "nothing leaks when a constructor or a body fails";
    // Without its metatable an object could never be collected: "new" refuses to make one.
    EXPECT_EQ(errorOf("__ScriptBridge__Class_Metatables = nil Probe.new(1)"),
              "Error found when calling 'new': The class 'Probe' is not registered in this Lua state.");
    EXPECT_EQ(Probe::constructed, Probe::destroyed);
}

TEST_F(LuaClassTest, StackFormBodiesPushTheirOwnResults)
{
    // The receiver is a temporary: it must survive the collection the body runs.
    LuaValueList results = lua.runText("return Probe.new(7):collectAndPair()");
    ASSERT_EQ(results.size(), 2u);
    // The value is still 7 after the collection, so the receiver was not destroyed while its own
    // method ran.
    EXPECT_EQ(results[0].getNumber(), 7.0);
    EXPECT_EQ(results[1].getNumber(), 14.0);
    // The text differs from the "bad argument" report that getValue(5) gives: methods in stack
    // form report a wrong receiver as a type mismatch.
    EXPECT_EQ(errorOf("Probe.collectAndPair(5)"),
              "Error found when calling 'collectAndPair': Type mismatch: 'userdata' was expected but 'number' was found.");
}

TEST_F(LuaClassTest, PlainFunctionsRunBehindTheSameWrapper)
{
    // The function is a template argument, so each one gets a wrapper of its own with a plain C
    // address and needs no upvalue to find its target.
    lua["sum"] = LuaValue(&LuaFunction<&Sum>);
    EXPECT_EQ(eval("return sum(1, 2, 3.5)").getNumber(), 6.5);
    EXPECT_EQ(eval("return sum()").getNumber(), 0.0);
    // The 1 is added before the table stops the loop; the partial total is lost with the
    // exception.
    EXPECT_EQ(errorOf("sum(1, {})"), "Error found when calling 'sum': Type mismatch: 'number' was expected but 'table' was found.");
}

TEST_F(LuaClassTest, ObjectsOfUnregisteredClassesHaveNoMetatable)
{
    // A second state where TestVec is not registered, although the fixture's own state has it.
    LuaState bare(true);
    TestVec position(1, 2, 3);
    LuaBlock block(&position, sizeof(position));
    block.setClassName("TestVec");
    bare["vec"] = LuaValue(block);
    // Pushing an object of an unknown class is no error: the userdata arrives without a metatable,
    // so it has no methods to call with a colon.
    EXPECT_TRUE(LuaValue(bare.runText("return getmetatable(vec)")).isNil());
    // Registered later, the class's functions still accept the object.
    LuaClass<TestVec>::registerLuaClass(bare["TestVec"]);
    // Going through the class table avoids any need for a metatable on the object. The wrapper
    // recognizes the class from what was stored with the object when it was pushed.
    EXPECT_EQ(LuaValue(bare.runText("return TestVec.getX(vec)")).getNumber(), 1.0);
}

} // namespace
