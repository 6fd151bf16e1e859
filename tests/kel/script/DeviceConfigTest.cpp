// DeviceConfig in a Lua state: its class table, its five queries that answer nothing, and bad receivers.
#include "script/DeviceConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ScriptBridge;

// Each name is used in two ways below: as a key looked up in the class table and as text spliced
// into a Lua chunk.
const char* const kQueries[] = {"getScreenSize", "getDeviceType", "getTextureProperty", "getVideoMemoryProperty",
                                "getSampleGraphicProperty"};

class DeviceConfigTest : public ::testing::Test {
protected:
    void SetUp() override { kel::DeviceConfig::registerLuaClass(lua["DeviceConfig"]); }

    LuaState lua{true};
};

TEST_F(DeviceConfigTest, ClassTableHasTheFiveQueries)
{
    LuaValue table = lua["DeviceConfig"].value();
    EXPECT_EQ(table[LuaValue("classname")].getString(), "DeviceConfig");
    // An exact count, so a method added to the class fails here until the list above is extended.
    EXPECT_EQ(table.getTable().size(), 5u + 5u); // classname, new, delete, __gc, __index
    for (const char* query : kQueries)
        EXPECT_EQ(table[LuaValue("__index")][LuaValue(query)].type(), LUA_TFUNCTION) << query;
}

TEST_F(DeviceConfigTest, EveryQueryAnswersNoValues)
{
    // "config" is a global, so the object outlives this chunk and serves every call in the loop.
    lua.runText("config = DeviceConfig.new(1, 'ignored')");
    for (const char* query : kQueries) {
        std::string call = std::string("config:") + query;
        EXPECT_TRUE(lua.runText("return " + call + "()").empty()) << query;
        // The inner parentheses cut a Lua call to exactly one value, so a query that returns
        // nothing reads as nil.
        EXPECT_TRUE(LuaValue(lua.runText("return (" + call + "(1, 2, 3))")).isNil()) << query;
    }
    // The collection after delete() runs over an object already destroyed, which must be harmless.
    lua.runText("config:delete() config = nil collectgarbage()");
}

TEST_F(DeviceConfigTest, ANumberReceiverRaisesTheTypeMismatch)
{
    for (const char* query : kQueries) {
        try {
            // Dot syntax passes 5 as the receiver itself.
            lua.runText(std::string("DeviceConfig.") + query + "(5)");
            ADD_FAILURE() << query;
        } catch (const LuaRunTimeError& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("[string \"line\"]:1: bad argument #1 to '") + query + "' (userdata expected, got number)");
        }
    }
    // The userdata outlives delete(), so this call reaches the method and must raise there.
    EXPECT_THROW(lua.runText("local c = DeviceConfig.new() c:delete() c:getScreenSize()"), LuaRunTimeError);
}

TEST(DeviceConfigPlain, EngineInstanceNeedsNoLua)
{
    kel::DeviceConfig config;
    EXPECT_TRUE(config.getScreenSize(LuaValueList()).empty());
}

} // namespace
