// Calls across the Lua bridge with a few plain values take no heap block, counted by a replaced operator new.
#include "script/ScriptBridge.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

namespace {

// Counting is on only inside a measured window, and only on the thread that opened it.
thread_local bool tCounting = false;
thread_local size_t tAllocations = 0;

// Counts the request before trying it. Size 0 becomes 1 because malloc(0) may return null, which
// would be mistaken for running out of memory.
void* Allocate(size_t size)
{
    if (tCounting)
        ++tAllocations;
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* AllocateAligned(size_t size, std::align_val_t alignment)
{
    if (tCounting)
        ++tAllocations;
    size_t align = static_cast<size_t>(alignment);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at
    // alignment 16 become (20 + 15) / 16 * 16 = 32. Size 0 stays 0, so the next line asks for one
    // full alignment unit.
    size_t rounded = (size + align - 1) / align * align;
    void* block = std::aligned_alloc(align, rounded ? rounded : align);
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

// Every form is replaced, so that each block is freed by the allocator that made it.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
// The nothrow forms share the counting path and turn its exception into null. An exception leaving
// a noexcept function would end the program.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return AllocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return AllocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
// free() takes blocks from both malloc and aligned_alloc, so each delete form can do the same
// whatever size or alignment it is given.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

using namespace ScriptBridge;

// The blocks operator new handed out on this thread while work ran.
size_t AllocationsDuring(const std::function<void()>& work)
{
    // The constructor resets the count and the destructor stops counting, even when the work
    // throws. The count is left in place for the return value.
    struct Window {
        Window()
        {
            tAllocations = 0;
            tCounting = true;
        }
        ~Window() { tCounting = false; }
    };
    Window window;
    work();
    return tAllocations;
}

// The longest string std::string keeps in place.
const char kShortString[] = "fifteen bytes!!";

class Meter {
public:
    explicit Meter(const LuaValueList&) {}
    static const char* luaClassName() { return "Meter"; }

    // List form: takes its arguments and gives its results as value lists. The total keeps growing
    // over all calls on the same object.
    LuaValueList add(const LuaValueList& arguments)
    {
        total += arguments.at(0).getNumber();
        return LuaValueList{LuaValue(total)};
    }
    LuaValueList echo(const LuaValueList& arguments) { return arguments; }
    // Stack form: pushes its results itself and returns how many there are, here the total and
    // true.
    int pair(lua_State* state)
    {
        lua_pushnumber(state, total);
        lua_pushboolean(state, 1);
        return 2;
    }

    double total = 0;
};

// These tokens are set up during static initialisation, so the methods are known before SetUp
// registers the class.
const LuaMethodToken kAdd = LuaClass<Meter>::addMethod<&Meter::add>("add");
const LuaMethodToken kEcho = LuaClass<Meter>::addMethod<&Meter::echo>("echo");
const LuaMethodToken kPair = LuaClass<Meter>::addMethod<&Meter::pair>("pair");

LuaValueList Echo(const LuaValueList& arguments)
{
    return arguments;
}

class BridgeAllocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration has to come before the script below, which creates a Meter and calls
        // echoFunction by name. Each loop function makes 100 calls across the bridge per run.
        LuaClass<Meter>::registerLuaClass(lua["Meter"]);
        lua["echoFunction"] = LuaValue(&LuaFunction<&Echo>);
        lua.runText(std::string("meter = Meter.new() text = '") + kShortString + "'\n" +
                    "function add3(a, b, c) return a + b * c end\n"
                    "function echo(...) return ... end\n"
                    "function addLoop() for i = 1, 100 do meter:add(i) end end\n"
                    "function echoLoop() for i = 1, 100 do meter:echo(nil, true, i, text) end end\n"
                    "function pairLoop() for i = 1, 100 do meter:pair() end end\n"
                    "function functionLoop() for i = 1, 100 do echoFunction(nil, false, i, text) end end\n");
    }

    // Runs a global Lua function through the bare interpreter interface, which takes no C++ block.
    std::function<void()> bareCall(const char* name)
    {
        lua_State* L = lua.handle();
        // The returned function keeps the fixture and the name as pointers, so both have to
        // outlive it. The names passed here are string literals.
        return [this, L, name] {
            lua_getglobal(L, name);
            // After an error lua_pcall leaves one message on the stack. Popping it keeps the
            // height check meaningful, and the failure is counted for a check outside the window.
            if (lua_pcall(L, 0, 0, 0) != 0) {
                lua_pop(L, 1);
                ++failures;
            }
        };
    }

    LuaState lua{true};
    int failures = 0;
};

TEST_F(BridgeAllocationTest, CallsWithFewPlainValuesTakeNoHeapBlock)
{
    // The counter is live: a block taken in the window is seen, and a long string takes one.
    ASSERT_EQ(AllocationsDuring([] {
        // Compilers may remove a new and delete pair whose result is not needed. The volatile
        // pointer keeps it, so exactly one block is seen.
        int* volatile block = new int(1);
        delete block;
    }), 1u);
    ASSERT_GE(AllocationsDuring([] { LuaValue text(std::string(40, 'x')); }), 1u);

    // Each pass computes (x + 2 * 3) * 0.5, so x goes 1, 3.5, 4.75 and on towards 6 and stays
    // small however many calls are made.
    double x = 1;
    LuaValueList echoed;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"C++ to Lua, three numbers",
         [&] { x = LuaValue(lua["add3"](LuaValueList{LuaValue(x), LuaValue(2.0), LuaValue(3.0)})).getNumber() * 0.5; }},
        {"C++ to Lua, four plain values each way",
         [&] { echoed = lua["echo"](LuaValueList{LuaValue(), LuaValue(true), LuaValue(x), LuaValue(kShortString)}); }},
        {"C++ to Lua, three numbers one by one", [&] { x = LuaValue(lua["add3"](x, 2, 3.0f)).getNumber() * 0.5; }},
        {"C++ to Lua, four plain values one by one each way",
         [&] { echoed = lua["echo"](LuaValue(), true, x, kShortString); }},
        {"Lua to a list-form method", bareCall("addLoop")},
        {"Lua to a list-form method, four plain values each way", bareCall("echoLoop")},
        {"Lua to a stack-form method", bareCall("pairLoop")},
        {"Lua to a plain function, four plain values", bareCall("functionLoop")},
    };
    for (const Case& c : cases) {
        // Taken before the calls, so a value left behind by even one of them shows up as a changed
        // height.
        int height = lua_gettop(lua.handle());
        for (int i = 0; i < 10; ++i) // first calls may warm caches up
            c.call();
        // A thousand calls in one window also reveal a block that is taken only now and then, such
        // as by a growing buffer.
        size_t allocations = AllocationsDuring([&] {
            for (int i = 0; i < 1000; ++i)
                c.call();
        });
        EXPECT_EQ(allocations, 0u) << c.name;
        EXPECT_EQ(lua_gettop(lua.handle()), height) << c.name;
        EXPECT_EQ(failures, 0) << c.name;
    }
    // The last case to write echoed runs after the last one to change x, so the two still agree
    // here.
    EXPECT_EQ(echoed, (LuaValueList{LuaValue(), LuaValue(true), LuaValue(x), LuaValue(kShortString)}));
    // Only addLoop changes the total. It adds 1 to 100, which is 5050, in each of its 10 + 1000
    // runs. The script returns two values, and the number read is the first.
    EXPECT_EQ(LuaValue(lua.runText("return meter:pair()")).getNumber(), 1010 * 5050.0);
}

} // namespace
