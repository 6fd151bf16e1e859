// The game classes in real LuaJIT states: class tables, ownership of objects, the wrappers' errors and the sandbox.
#include "play/GameClasses.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "script/LuaClass.h"
#include "script/LuaError.h"
#include "script/LuaState.h"
#include "world/Building.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ScriptBridge::LuaState;
using ScriptBridge::LuaValueList;
using vdr::ProfileManager;
using vdr::SceneGamePlay;

// Gives one text for each value: a string yields its own text, anything else its type name. A
// returned `true` thus appears as "boolean", which lets one expected vector cover mixed results,
// but a test that cares about the value itself has to read it separately.
std::vector<std::string> Strings(const LuaValueList& values)
{
    std::vector<std::string> out;
    for (const auto& v : values)
        out.push_back(v.type() == LUA_TSTRING ? v.getString() : v.typeName());
    return out;
}

// The error text a chunk raises, "" when it runs.
std::string ErrorOf(LuaState& lua, const std::string& chunk)
{
    try {
        // Only a LuaError becomes text here. An exception of another type leaves the helper and
        // fails the test, so an error that skips the Lua error path is not mistaken for an
        // expected message.
        lua.runText(chunk);
    } catch (const ScriptBridge::LuaError& error) {
        return error.what();
    }
    return "";
}

// The sorted keys of a table, as a chunk returns them.
const char kKeys[] = R"(
    function keys(t)
        local out = {}
        for k in pairs(t) do out[#out + 1] = k end
        table.sort(out)
        return table.concat(out, " ")
    end
)";

// Counts the destruction notices of the object it is attached to. A count of 2 would reveal a
// double destruction, which a plain flag could not show.
struct Destroyed : vdr::IEntityRelatedObjects {
    int count = 0;
    void onEntityDestroyed() override { ++count; }
};

// Gives each test a fresh profile, scene and Lua state, with the game classes exported and the Lua
// helper keys() defined. The class tables are reached as "_Scene" and "_Player", the live objects
// as "Scene" and "Profile".
class GameClassesTest : public ::testing::Test {
protected:
    // The body runs after all three members are built, so the addresses passed on in export_
    // belong to finished objects.
    GameClassesTest() { export_(lua); }
    void export_(LuaState& state)
    {
        // Any state given here shares the fixture's scene and profile. A test that opens a second
        // state therefore sees the same live objects through separate Lua tables.
        vdr::exportGameClasses(state, &scene, &profile);
        state.runText(kKeys);
    }

    // Declaration order matters: the scene takes the profile by reference, and the Lua state holds
    // handles to both. Members are destroyed in reverse, so the state closes and runs its
    // collectors while the scene and the profile still exist.
    ProfileManager profile{LuaValueList()};
    SceneGamePlay scene{profile};
    LuaState lua{true};
};

TEST_F(GameClassesTest, ClassTablesNamesAndIndex)
{
    // The first five names are read from class tables, the last two through the live objects,
    // which must answer with the same class names.
    EXPECT_EQ(Strings(lua.runText("return _Scene.classname, _Player.classname, Creature.classname, Building.classname, "
                                  "Transport.classname, Scene.classname, Profile.classname")),
              (std::vector<std::string>{"SceneGamePlay", "ProfileManager", "Creature", "Building", "Transport",
                                        "SceneGamePlay", "ProfileManager"}));
    // "__index" holds a copy of everything but itself; classes without methods still have new and delete.
    EXPECT_EQ(Strings(lua.runText("return keys(Building), keys(Transport.__index), keys(_Player.__index)")),
              (std::vector<std::string>{
                  "__gc __index classname delete new", "__gc classname delete new",
                  "__gc addGoal classname delete new setItemCount setMoneyCount setTransportLevel unlockEntity"}));
    // keys() sorts before joining, so the comparison does not depend on the order in which pairs()
    // walks the table. A newly exported method has to be added here at its alphabetical place.
    EXPECT_EQ(lua.runText("return keys(_Scene.__index)")[0].getString(),
              "__gc addBuilding addCreature addDropTrigger addItem addTransport classname delete deleteGlobalEvent "
              "getBuilding getCreature getGlobalEvent getPlayer getRandomPoint getTransport isCollectionEffectActive "
              "new sendGlobalEvent setBearChance setGoldTime setMoleChance setMoleCountBeginner setMoleCountMature "
              "setMoleCountVeteran setSilverTime");
}

TEST_F(GameClassesTest, EachStateHasItsOwnTablesFromOneCompletion)
{
    LuaState second(true);
    export_(second);
    // A second completion would have copied "__index" into "__index".
    const char* chunk = "return keys(_Scene.__index) == keys(__ScriptBridge__Class_Metatables.SceneGamePlay.__index), "
                        "_Scene.__index.__index == nil, rawequal(_Scene, __ScriptBridge__Class_Metatables.SceneGamePlay)";
    // The same chunk runs in the older and the newer state, because a second export could damage
    // either one. rawequal compares table identity without consulting any "__eq" metamethod.
    for (LuaState* state : {&lua, &second}) {
        LuaValueList r = state->runText(chunk);
        EXPECT_TRUE(r[0].getBoolean());
        EXPECT_TRUE(r[1].getBoolean());
        EXPECT_FALSE(r[2].getBoolean()) << "the global and the metatable are distinct tables";
    }
    // Removes a method from the first state's metatable only. The call in the second state must
    // still find it, which proves that the two states share no table.
    lua.runText("__ScriptBridge__Class_Metatables.SceneGamePlay.__index.getGlobalEvent = nil");
    EXPECT_EQ(ErrorOf(second, "Scene:getGlobalEvent('x')"), "");
    EXPECT_EQ(Strings(lua.runText("return keys(Building)")), Strings(second.runText("return keys(Building)")));
}

TEST_F(GameClassesTest, ReplacingAGlobalMethodChangesNoObject)
{
    LuaValueList r = lua.runText(R"(
        _Scene.getGlobalEvent = function() return "replaced" end
        _Player.setMoneyCount = nil
        Profile:setMoneyCount(41)
        return Scene:getGlobalEvent("none")
    )");
    // The global tables were edited, but the objects look their methods up in the metatable's own
    // "__index". The original getGlobalEvent therefore answers with its two values, the first
    // false for an unknown event; the replacement would have given the single string "replaced".
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].getBoolean());
    // The profile still received 41, although `_Player.setMoneyCount` had been set to nil before
    // the call.
    EXPECT_EQ(profile.getMoney(), 41u);
}

TEST_F(GameClassesTest, NewAndDeleteDestroyOnceAndHandlesNever)
{
    // The colon form also passes the class table and two further arguments. Both forms must
    // construct the same kind of object.
    for (const char* form : {"Building.new()", "Building:new(1, 'x')"}) {
        SCOPED_TRACE(form);
        // Stored in a global so that the object stays reachable between separate runText calls. A
        // local would end with its chunk and could be collected before the test looks at it.
        lua.runText(std::string("made = ") + form);
        // A plain pointer into an object that Lua owns. It is valid until the delete call below,
        // so the fields are checked before that.
        vdr::Building* building = ScriptBridge::LuaClass<vdr::Building>::objectOf(lua["made"].value());
        EXPECT_EQ(building->type, vdr::kEntityBuilding);
        EXPECT_EQ(building->model, nullptr);
        // Lives until the end of the loop body, past both the deletes and the collection, so that
        // a late second notice would still reach a live counter.
        Destroyed destroyed;
        building->attach(&destroyed);
        lua.runText("made:delete() made:delete()");
        EXPECT_EQ(destroyed.count, 1);
        lua.runText("made = nil collectgarbage('collect')");
        // Dropping the last reference and collecting runs the finalizer on an object that was
        // already deleted. The count staying at 1 shows that it destroys nothing again.
        EXPECT_EQ(destroyed.count, 1);
    }
    // Deleted, an object refuses its methods.
    EXPECT_NE(ErrorOf(lua, "local s = _Scene.new() s:delete() s:getPlayer()").find("object was deleted"),
              std::string::npos);
    // The other way out: no explicit delete, so the collection alone has to dispose of the object.
    // The assert runs inside Lua and would surface as an uncaught LuaError.
    lua.runText("local t = Transport.new() assert(t.classname == 'Transport') t = nil collectgarbage('collect')");

    // "Scene" and "Profile" are the engine's: deleting and collecting them frees nothing.
    lua.runText("Scene:delete() Profile:delete() Scene:sendGlobalEvent('kept', 2) Scene = nil Profile = nil "
                "collectgarbage('collect')");
    // The event was sent after Scene:delete(), so the stored 2 shows that the handle stayed usable
    // and the scene was not destroyed.
    EXPECT_FLOAT_EQ(scene.globalEvents.at("kept"), 2.0f);
    EXPECT_EQ(profile.listener, &scene);
}

TEST_F(GameClassesTest, BareSceneFreesOnlyWhatItMade)
{
    // Drives a scene created from Lua, with no engine behind it, through several setters before
    // deleting it. Extra constructor arguments are accepted, and a failed Lua assert ends the test
    // through the uncaught LuaError.
    lua.runText(R"(
        local bare = _Scene.new(1, 2)
        bare:sendGlobalEvent("BONUS_DOLLI", 1)
        bare:setGoldTime(1, 0)
        bare:addDropTrigger(10, 1, 1)
        bare:addItem(301)
        assert(not bare:isCollectionEffectActive(1))
        bare:delete()
        collectgarbage("collect")
    )");
    // These checks look at the fixture's scene, not the bare one. A changed listener, a stored
    // event or an added item would mean that the bare scene had written to shared state or
    // detached the live scene when it was deleted.
    EXPECT_EQ(profile.listener, &scene);
    EXPECT_TRUE(scene.globalEvents.empty());
    EXPECT_EQ(scene.goldTime, 0u);
    EXPECT_TRUE(scene.items.empty());
    EXPECT_EQ(ErrorOf(lua, "Scene:sendGlobalEvent('live', 1)"), "");
}

TEST_F(GameClassesTest, HandlesAreCheckedAtEachCall)
{
    // Held by pointer so that the scene can be destroyed while a Lua state still has a handle to
    // it.
    auto gone = std::make_unique<SceneGamePlay>(profile);
    LuaState outliving(true);
    vdr::exportGameClasses(outliving, gone.get(), &profile);
    // The same call succeeds first, so the later failure can come only from the scene's
    // destruction and not from a bad name or argument.
    outliving.runText("Scene:sendGlobalEvent('a', 1)");
    gone.reset();
    EXPECT_EQ(ErrorOf(outliving, "Scene:sendGlobalEvent('a', 1)"),
              "Error found when calling 'sendGlobalEvent': The 'SceneGamePlay' object no longer exists.");

    struct Case {
        const char* chunk;
        const char* error;
    };
    // Dot calls pass the object explicitly, which lets a case supply a wrong one. The number 1
    // gives two different messages: getPlayer reports Lua's own argument error, while
    // getRandomPoint reports the wrapper's type mismatch. newproxy() makes a userdata that belongs
    // to no game class.
    const Case cases[] = {
        // Another class's object, a plain value, a handle of nothing.
        {"Scene.sendGlobalEvent(Profile, 'a', 1)",
         "Error found when calling 'sendGlobalEvent': Type mismatch: 'SceneGamePlay' was expected but "
         "'ProfileManager' was found."},
        {"Profile.unlockEntity(Scene, 1)",
         "Error found when calling 'unlockEntity': Type mismatch: 'ProfileManager' was expected but "
         "'SceneGamePlay' was found."},
        {"Scene.getPlayer(1)", "bad argument #1 to 'getPlayer' (userdata expected, got number)"},
        {"Scene.getRandomPoint(1)",
         "Error found when calling 'getRandomPoint': Type mismatch: 'userdata' was expected but 'number' was found."},
        {"Scene.getPlayer(newproxy())",
         "Error found when calling 'getPlayer': Type mismatch: 'SceneGamePlay' was expected but 'userdata' was found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        std::string error = ErrorOf(lua, c.chunk);
        // Searches for the message instead of comparing the whole text, since Lua can put the
        // chunk position in front of an argument error.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // No rejected call may have reached the scene, so the event 'a' must not be stored.
    EXPECT_TRUE(scene.globalEvents.empty());
}

TEST_F(GameClassesTest, ProfileSurfaceErrorsThroughTheWrapper)
{
    struct Case {
        const char* chunk;
        const char* error;
    };
    // Each case passes a proper profile and fails later, on a value, a count or a type. With ('a',
    // 'b') both the count and the type are wrong, and the count error is the one expected. With
    // (301, {}) the first argument is acceptable, so the second is what gets reported.
    const Case cases[] = {
        {"Profile:unlockEntity(518)", "Error found when calling 'unlockEntity': ProfileManager::luaUnlockBuy() Unknown uid."},
        {"Profile:setTransportLevel(3, 1)",
         "Error found when calling 'setTransportLevel': ProfileManager::luaSetTransportLevel() Unknown transport type."},
        // The count is checked before any type.
        {"Profile:setMoneyCount('a', 'b')",
         "Error found when calling 'setMoneyCount': ProfileManager::luaSetMoneyCount() One parameteres was expected."},
        {"Profile:setMoneyCount('a')",
         "Error found when calling 'setMoneyCount': Type mismatch: 'number' was expected but 'string' was found."},
        {"Profile:addGoal(301, {})",
         "Error found when calling 'addGoal': Type mismatch: 'number' was expected but 'table' was found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(ErrorOf(lua, c.chunk), c.error);
    }
    // A refused call must leave the profile as it was.
    EXPECT_FALSE(profile.isUnlocked(0));
    EXPECT_EQ(profile.transportLevel[0], 0u);
    // A function Lua has no name for still reports the member's text.
    LuaValueList r = lua.runText("local f = Profile.unlockEntity; return pcall(f, Profile, 518)");
    EXPECT_FALSE(r[0].getBoolean());
    const std::string text = r[1].getString();
    // Called through pcall, the function has no call-site name, so the quoted name is left open.
    // The text before it and the text after it are checked separately; rfind from position 0 tests
    // for a prefix.
    EXPECT_EQ(text.rfind("Error found when calling '", 0), 0u) << text;
    EXPECT_NE(text.find("': ProfileManager::luaUnlockBuy() Unknown uid."), std::string::npos) << text;
}

TEST_F(GameClassesTest, GameStatesAreSandboxed)
{
    // Indexing package.loadlib needs the package table itself to exist. If the whole table had
    // been removed, the chunk would raise an error instead of returning "nil".
    LuaValueList gone = lua.runText("return type(io), type(os), type(debug), type(ffi), type(jit), type(bit), "
                                    "type(dofile), type(loadfile), type(package.loadlib)");
    for (const auto& v : gone)
        EXPECT_EQ(v.getString(), "nil");
    LuaValueList kept = lua.runText("return type(table.sort), type(string.format), type(math.floor), type(require), "
                                    "type(pcall), type(coroutine.wrap), require('string') == string");
    EXPECT_EQ(Strings(kept), (std::vector<std::string>{"function", "function", "function", "function", "function",
                                                       "function", "boolean"}));
    // Strings() reduced the last result to "boolean", so its value is checked here:
    // require('string') must still return the very table that the global names.
    EXPECT_TRUE(kept.back().getBoolean());
    // Modules that were opened or preloaded are no longer handed out.
    for (const char* module : {"io", "os", "debug", "ffi", "jit", "bit", "jit.util"}) {
        SCOPED_TRACE(module);
        // pcall turns the refusal into a false first result, so one module's error does not end
        // the loop.
        LuaValueList r = lua.runText(std::string("return pcall(require, '") + module + "')");
        EXPECT_FALSE(r[0].getBoolean());
    }
    // Text chunks load, precompiled ones do not, through either loader and whatever mode is asked for.
    LuaValueList r = lua.runText(R"(
        local bytecode = string.dump(function() return 7 end)
        local a = loadstring(bytecode)
        local b = load(bytecode, "x", "b")
        local parts = { bytecode }
        local c = load(function() return table.remove(parts) end)
        return a == nil and b == nil and c == nil, loadstring("return 5")(), load("return 6", "six", "bt")()
    )");
    // Three routes were tried with the same bytecode: loadstring, load with mode "b", and load
    // with a reader that hands out the piece once and then nil, which ends the input. All three
    // must give nil, while the plain text chunks still return 5 and 6, even with mode "bt".
    EXPECT_TRUE(r[0].getBoolean());
    EXPECT_EQ(r[1].getNumber(), 5.0);
    EXPECT_EQ(r[2].getNumber(), 6.0);
}

} // namespace
