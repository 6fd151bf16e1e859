// The Lua layer's two hot crossings, each beside the same call made with the bare Lua C API.
#include "script/ScriptBridge.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace ScriptBridge;

// Times calls from C++ into a Lua function and calls from a Lua loop into a C++ method, through
// ScriptBridge and by hand on the Lua stack. Each benchmark makes its own LuaState and runs the
// same script text as its counterpart; the bare versions work on the lua_State that handle()
// returns. Both method benchmarks end in RunMethodLoop, which needs the globals run and counter to
// be set first.
const char kAdd3[] = "function add3(a, b, c) return a + b * c end";
const char kRun[] = "function run(o, n) local s = 0 for i = 1, n do s = s + o:add(i) end return s end";
constexpr int kCallsPerRun = 1000;

// C++ into Lua: three arguments, one result.
void BM_CallLuaFunction_ScriptBridge(benchmark::State& state)
{
    LuaState lua(true);
    lua.runText(kAdd3);
    double x = 0;
    for (auto _ : state) {
        LuaValueList results = lua["add3"](x, 2.0, 3.0);
        // The result feeds the next call, and halving keeps it bounded: x goes 3, 4.5, 5.25 and on
        // towards 6.
        x = LuaValue(results).getNumber() * 0.5;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CallLuaFunction_ScriptBridge);

// The same call with its arguments made into a list first, as callers that hold one do.
void BM_CallLuaFunction_ScriptBridgeList(benchmark::State& state)
{
    LuaState lua(true);
    lua.runText(kAdd3);
    double x = 0;
    for (auto _ : state) {
        // The list is built inside the loop, so its cost is part of the measured time.
        LuaValueList results = lua["add3"](LuaValueList{LuaValue(x), LuaValue(2.0), LuaValue(3.0)});
        x = LuaValue(results).getNumber() * 0.5;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CallLuaFunction_ScriptBridgeList);

void BM_CallLuaFunction_BareApi(benchmark::State& state)
{
    LuaState lua(true);
    lua.runText(kAdd3);
    lua_State* L = lua.handle();
    double x = 0;
    for (auto _ : state) {
        lua_getglobal(L, "add3");
        lua_pushnumber(L, x);
        lua_pushnumber(L, 2.0);
        lua_pushnumber(L, 3.0);
        // The call takes the function and its three arguments off the stack and leaves one value,
        // either the result or an error message.
        if (lua_pcall(L, 3, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        x = lua_tonumber(L, -1) * 0.5;
        // Without this pop the stack would grow by one value per iteration.
        lua_pop(L, 1);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CallLuaFunction_BareApi);

// Lua into C++: o:add(i) on an exported object, timed per call.
class BenchCounter {
public:
    explicit BenchCounter(const LuaValueList&) {}
    static const char* luaClassName() { return "BenchCounter"; }

    LuaValueList add(const LuaValueList& arguments)
    {
        // Argument 0 is the i of o:add(i); the object itself is not in the list, whereas BareAdd
        // finds it at stack index 1.
        total_ += arguments.at(0).getNumber();
        return LuaValueList{LuaValue(total_)};
    }

private:
    double total_ = 0;
};

// Initialised at program start, so the method is added before a benchmark registers the class.
const LuaMethodToken kAdd = LuaClass<BenchCounter>::addMethod<&BenchCounter::add>("add");

void RunMethodLoop(benchmark::State& state, lua_State* L)
{
    for (auto _ : state) {
        lua_getglobal(L, "run");
        lua_getglobal(L, "counter");
        lua_pushinteger(L, kCallsPerRun);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    // Each iteration is one entry into Lua with 1,000 method calls inside, so the item rate counts
    // method calls and the cost of entering is spread over them.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCallsPerRun);
}

void BM_ExportedMethod_ScriptBridge(benchmark::State& state)
{
    LuaState lua(true);
    // Must come before the script below, which looks up BenchCounter.
    LuaClass<BenchCounter>::registerLuaClass(lua["BenchCounter"]);
    lua.runText(kRun);
    lua.runText("counter = BenchCounter.new()");
    RunMethodLoop(state, lua.handle());
}
BENCHMARK(BM_ExportedMethod_ScriptBridge);

struct BareCounter {
    double total;
};

int BareAdd(lua_State* L)
{
    // Raises a Lua error unless the value has the BareCounter metatable, so the cast sees only
    // that type. The lua_pcall in RunMethodLoop catches the error.
    BareCounter* counter = static_cast<BareCounter*>(luaL_checkudata(L, 1, "BareCounter"));
    counter->total += luaL_checknumber(L, 2);
    lua_pushnumber(L, counter->total);
    return 1;
}

void BM_ExportedMethod_BareApi(benchmark::State& state)
{
    LuaState lua(true);
    lua_State* L = lua.handle();
    lua.runText(kRun);
    // Lua owns this memory and does not initialise it, hence the assignment to total. The global
    // set below keeps it from being collected.
    BareCounter* counter = static_cast<BareCounter*>(lua_newuserdata(L, sizeof(BareCounter)));
    counter->total = 0;
    luaL_newmetatable(L, "BareCounter");
    lua_newtable(L);
    lua_pushcfunction(L, BareAdd);
    lua_setfield(L, -2, "add");
    // The stack holds userdata, metatable, method table; this moves the method table into the
    // metatable. The next two calls pop the metatable and then the userdata, leaving the stack as
    // it was.
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "counter");
    RunMethodLoop(state, L);
}
BENCHMARK(BM_ExportedMethod_BareApi);

} // namespace
