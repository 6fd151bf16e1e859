// The level scene's least form: listener life, the report slots' trigger events, the level script and the game classes.
#include "LogCapture.h"
#include "play/GameClasses.h"
#include "play/SceneGamePlay.h"
#include "profile/Achieve.h"
#include "profile/ProfileManager.h"
#include "script/LuaClass.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using vdr::ProfileManager;
using vdr::SceneGamePlay;
using vdr::TriggerRecord;

// Turns each fired event into one string, "name data1 data2", so a single vector comparison checks
// the order, the number and the values of the events. It does not arm a trigger again, so a
// trigger added once shows up at most once in seen.
struct Recorder : vdr::ITriggerHandler {
    std::vector<std::string> seen;
    void onTrigger(TriggerRecord& record) override
    {
        seen.push_back(record.name + " " + std::to_string(record.data1.getInt()) + " " +
                       std::to_string(record.data2.getInt()));
    }
};

class SceneGamePlayTest : public ::testing::Test {
protected:
    // Built from an empty Lua value list, so each test has an economy of its own. As a fixture
    // member it outlives the scenes made in the test bodies, which matters because a scene's
    // destructor still writes to profile.listener.
    ProfileManager profile{ScriptBridge::LuaValueList()};
};

TEST_F(SceneGamePlayTest, ListensFromConstructionToDestruction)
{
    {
        SceneGamePlay scene(profile);
        EXPECT_EQ(profile.listener, &scene);
        EXPECT_NE(scene.getAchieve(), nullptr);
        // A tutorial counts as running until the level's load decides.
        EXPECT_FALSE(scene.isFreePlay());
        // With the flag down the scene counts as free play at once; no step or load is needed in
        // between.
        scene.tutorialActive = false;
        EXPECT_TRUE(scene.isFreePlay());
        EXPECT_EQ(scene.creatureCounter, 0);
    }
    // The scene's destructor must clear the pointer it registered, or the profile would go on
    // reporting to a dead object.
    EXPECT_EQ(profile.listener, nullptr);
    // Built from a Lua value list instead of a profile, the scene registers with nobody, and
    // without a profile it refuses to run a level script.
    SceneGamePlay bare{ScriptBridge::LuaValueList()};
    EXPECT_EQ(profile.listener, nullptr);
    EXPECT_FALSE(bare.runLevelScript("x = 1"));
}

TEST_F(SceneGamePlayTest, ReportsFireTheirEvents)
{
    SceneGamePlay scene(profile);
    Recorder recorder;
    // One row per trigger to add: value is the id or the threshold, depending on the type, and
    // stored is the second number that types of group A compare with.
    struct Arm {
        const char* name;
        uint32_t type;
        uint32_t op;
        int32_t value;
        int32_t stored;
    };
    // Group A: id matched, value compared with stored; B and C: id compared with value.
    const Arm arms[] = {
        {"stock", 1, vdr::TRIGGER_OP_GREATER_EQUAL, 301, 2},  {"bonus", 3, vdr::TRIGGER_OP_EQUAL, 1, 0},
        {"returned", 8, vdr::TRIGGER_OP_ALWAYS, 6, 0},        {"truck", 8, vdr::TRIGGER_OP_ALWAYS, 8, 0},
        {"plane", 8, vdr::TRIGGER_OP_ALWAYS, 9, 0},           {"order", 9, vdr::TRIGGER_OP_EQUAL, 303, 4},
        {"money", 12, vdr::TRIGGER_OP_GREATER_EQUAL, 50, 0},  {"finished", 16, vdr::TRIGGER_OP_EQUAL, 0, 0},
    };
    // Every trigger is armed before the first report, so a report that fired a wrong event would
    // show up as an extra entry. The three rows of type 8 differ in their id alone: operator
    // ALWAYS skips the comparison of numbers but not the match of the id.
    for (const Arm& a : arms) {
        scene.add(a.name, a.type, a.op, a.value, kel::Variable(a.stored));
        scene.setHandler(a.name, &recorder);
    }
    profile.setStorageLevel(1);
    profile.setItemCount(301, 2);      // stock 301 2
    EXPECT_TRUE(profile.addMoney(60, 6, 0)); // bonus, then money
    // Money falls from 60 to 50, which still meets the threshold of 50. The expected list has a
    // single money entry, so a trigger that has fired is spent.
    profile.addMoney(-10, 0, 1);       // not a bonus; money 50 already fired
    scene.onOrderChanged(2, 303, 4);
    scene.onTransportDelivered(1);
    scene.onTransportDelivered(2);
    scene.onTransportReturning(1);
    scene.onLevelFinished(12);
    // Each entry follows from one report: setting item 301 to 2 gives data1 = 2 and passes 2 >= 2,
    // and the order report for uid 303 with count 4 passes 4 == 4. Delivery by kind 1 maps to id
    // 8, delivery by kind 2 to id 9, and returning to id 6.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"stock 2 0", "bonus 60 1", "money 60 0", "order 4 0",
                                                        "truck 0 0", "plane 0 0", "returned 0 0",
                                                        "finished 0 0"}));
    // The 12 given to onLevelFinished is kept here, while the event itself carries 0.
    EXPECT_EQ(scene.awardedPieces, (std::vector<uint32_t>{12}));
    EXPECT_EQ(scene.truckTripState, 2);

    // Without a HUD the reports are still kept in order.
    scene.sendTransport(1);
    scene.onEntityUnlocked(5);
    scene.onAchievementUnlocked(33);
    // Sending the truck again puts its trip state back from 2, returning, to 0.
    EXPECT_EQ(scene.truckTripState, 0);
    EXPECT_EQ(scene.unlockedEntities, (std::vector<uint32_t>{5}));
    EXPECT_EQ(scene.achievementsShown, (std::vector<uint32_t>{33}));
}

TEST_F(SceneGamePlayTest, GameStepTicksUnlessFrozenAndRunsTheProfile)
{
    SceneGamePlay scene(profile);
    Recorder recorder;
    // The threshold of 0 with "greater or equal" lets the very first tick fire, so an empty
    // recorder can only mean that no tick was reported.
    scene.add("tick", 0, vdr::TRIGGER_OP_GREATER_EQUAL, 0, kel::Variable(0u));
    scene.setHandler("tick", &recorder);
    scene.statusStack.push_back(vdr::GAME_STATUS_PAUSE);
    scene.gameStep();
    EXPECT_TRUE(recorder.seen.empty());
    // The top of the stack decides: with PLAY above it, the PAUSE entry that is still below no
    // longer freezes the step.
    scene.statusStack.push_back(vdr::GAME_STATUS_PLAY);
    scene.gameStep();
    EXPECT_EQ(recorder.seen.size(), 1u);
    // A goal of zero units is met from the start, so the next step is enough for the profile to
    // find the level won and tell the scene.
    profile.addGoal(400, 0);
    scene.gameStep();
    EXPECT_TRUE(scene.levelWon);
}

TEST_F(SceneGamePlayTest, TransportShopAndLevels)
{
    SceneGamePlay scene(profile);
    // Uid 202 is truck level 2 and stock slot 400 is the money. The purchase takes 300 from 500
    // and leaves 200, and it sets the level straight from 0 to 2.
    profile.prices[202] = 300;
    profile.stock[400] = 500;
    EXPECT_FALSE(scene.openTransportShop(1)); // no truck yet
    scene.upgradeTransport(1, 202);
    EXPECT_EQ(profile.transportLevel[1], 2u);
    EXPECT_EQ(profile.getMoney(), 200u);
    scene.upgradeTransport(1, 202); // 300 due, 200 held
    EXPECT_EQ(profile.getMoney(), 200u);
    scene.upgradeTransport(2, 202); // not a plane level
    EXPECT_EQ(profile.transportLevel[2], 0u);

    profile.setStorageLevel(1);
    profile.setItemCount(301, 3);
    profile.addOrderItem(1, 301);
    EXPECT_TRUE(scene.openTransportShop(1));
    // Opening the shop for a vehicle that is at home empties its order.
    EXPECT_TRUE(profile.orders[1].empty());
    profile.addOrderItem(1, 301);
    profile.sendTransport(1);
    EXPECT_FALSE(scene.openTransportShop(1)); // on its trip
    // A refused opening must leave the order alone, since the vehicle is carrying it.
    EXPECT_EQ(profile.orders[1].size(), 1u);
}

// ---- the level script and the game classes ----

class LevelScriptTest : public SceneGamePlayTest {
protected:
    void SetUp() override { profile.prices[1] = 100; }
    // Runs a level script; the text of the error it raised, or "" when it ran.
    std::string run(SceneGamePlay& scene, const std::string& text)
    {
        // The capture has to exist before the script runs: runLevelScript catches the error itself
        // and returns just a bool, so the log is the one place to read the error text.
        testing_support::LogCapture log;
        bool ran = scene.runLevelScript(text);
        for (const auto& entry : log.entries()) {
            // A script that succeeds yet logs an error, and one that fails without logging, each
            // get a text of their own, so neither can pass for a clean run, which gives "".
            if (entry.message.find("Level script throw exception") != std::string::npos)
                return ran ? "ran but logged" : entry.message;
        }
        return ran ? "" : "failed without a log line";
    }
};

TEST_F(LevelScriptTest, ExportsTheClassesAndObjects)
{
    SceneGamePlay scene(profile);
    ScriptBridge::LuaState lua(true);
    // Publishes the classes and, as Scene and Profile, the two objects passed in. The script reads
    // both kinds through the same classname field.
    vdr::exportGameClasses(lua, &scene, &profile);
    ScriptBridge::LuaValueList names = lua.runText(
        "return _Scene.classname, _Player.classname, Creature.classname, Building.classname, Transport.classname, "
        "Scene.classname, Profile.classname, type(Profile.setMoneyCount), type(_Player.unlockEntity)");
    std::vector<std::string> got;
    for (const auto& v : names)
        got.push_back(v.getString());
    // The Lua global and the class name differ: _Player reports "ProfileManager" and _Scene
    // reports "SceneGamePlay", the same as the objects made from them.
    EXPECT_EQ(got, (std::vector<std::string>{"SceneGamePlay", "ProfileManager", "Creature", "Building", "Transport",
                                             "SceneGamePlay", "ProfileManager", "function", "function"}));
    // Methods on the object reach this manager.
    lua.runText("Profile:setMoneyCount(77)");
    EXPECT_EQ(profile.getMoney(), 77u);
    // A method of one class refuses an object of another.
    EXPECT_THROW(lua.runText("Profile.setMoneyCount(Scene, 1)"), ScriptBridge::LuaError);
    // The object's class is checked before the native method runs, so the refused call leaves the
    // money at 77.
    EXPECT_EQ(profile.getMoney(), 77u);
    // A bare manager made by Lua has its own economy.
    lua.runText("local p = _Player.new() p:setMoneyCount(5) p:delete()");
    EXPECT_EQ(profile.getMoney(), 77u);
}

TEST_F(LevelScriptTest, MethodsAndTheirErrors)
{
    SceneGamePlay scene(profile);
    struct Case {
        const char* script;
        const char* error; // empty: runs
    };
    // The messages are matched letter for letter, spelling included. Uid 517 is the last one
    // accepted and 518 the first refused. The row with kind 3 and 'x' expects the unknown kind and
    // not a type mismatch, so the kind must be checked before the second argument is converted.
    const Case cases[] = {
        {"Profile:setMoneyCount(12.9)", ""},
        {"Profile:setMoneyCount(1, 2)", "ProfileManager::luaSetMoneyCount() One parameteres was expected."},
        {"Profile:setMoneyCount()", "ProfileManager::luaSetMoneyCount() One parameteres was expected."},
        {"Profile:setMoneyCount(-1)", "ProfileManager::luaSetMoneyCount() Negative money."},
        {"Profile:setItemCount(301)", "ProfileManager::luaSetItemCount() Two parameteres was expected."},
        {"Profile:setItemCount('301', 2)", "Type mismatch: 'number' was expected but 'string' was found."},
        {"Profile:setItemCount(301, true)", "Type mismatch: 'number' was expected but 'boolean' was found."},
        {"Profile:setItemCount(518, 2)", "ProfileManager::luaSetItemCount() Unknown uid."},
        {"Profile:setItemCount(-1, 2)", "ProfileManager::luaSetItemCount() Unknown uid."},
        {"Profile:addGoal(400)", "ProfileManager::luaAddGoal() Two parameteres was expected."},
        {"Profile:addGoal(600, 1)", "ProfileManager::luaAddGoal() Unknown uid."},
        {"Profile:setTransportLevel(1)", "ProfileManager::luaSetTransportLevel() Two parameteres was expected."},
        {"Profile:setTransportLevel(3, 'x')", "ProfileManager::luaSetTransportLevel() Unknown transport type."},
        {"Profile:setTransportLevel(-1, 1)", "ProfileManager::luaSetTransportLevel() Unknown transport type."},
        {"Profile:unlockEntity()", "ProfileManager::luaUnlockBuy() One parameteres was expected."},
        {"Profile:unlockEntity(518)", "ProfileManager::luaUnlockBuy() Unknown uid."},
        {"Profile:unlockEntity(517)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error = run(scene, c.script);
        // An empty expected text means the script must run without an error. Otherwise the text is
        // searched for inside the log line, which has more words around it.
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
    }
}

TEST_F(LevelScriptTest, ALevelScriptSetsUpTheEconomy)
{
    SceneGamePlay scene(profile);
    profile.stock[303] = 9; // the level reset clears what the last level left
    profile.storageBonus = 0;
    profile.setStorageLevel(1); // as the storage building will
    std::string error = run(scene, R"(
        Profile:setMoneyCount(12.9)
        Profile:setItemCount(401, 5)
        Profile:addGoal(400, 20)
        Profile:addGoal(301, 3)
        Profile:setTransportLevel(2, 259)
        Profile:unlockEntity(204)
        Profile:unlockEntity(5)
        Profile:unlockEntity(103)
    )");
    EXPECT_EQ(error, "");
    // The fraction is cut off, not rounded: 12.9 becomes 12.
    EXPECT_EQ(profile.getMoney(), 12u);
    // Money granted by the script does not count as produced, although a goal is set on the same
    // uid.
    EXPECT_EQ(profile.produced[400], 0u);
    EXPECT_EQ(profile.stock[303], 0u);
    EXPECT_EQ(profile.stock[402], 5u);
    EXPECT_EQ(profile.goals.size(), 2u);
    // 259 is 256 + 3, so 3 remains.
    EXPECT_EQ(profile.transportLevel[2], 3u); // low 8 bits
    // Unlocking a vehicle level unlocks the lower levels of its series too: 204 brings 201 to 203,
    // and 103 brings 101 and 102. The uids just outside, 200, 100 and 104, stay locked.
    for (uint32_t uid : {201u, 202u, 203u, 204u, 101u, 102u, 103u, 5u})
        EXPECT_TRUE(profile.isUnlocked(uid)) << uid;
    EXPECT_FALSE(profile.isUnlocked(200));
    EXPECT_FALSE(profile.isUnlocked(100));
    EXPECT_FALSE(profile.isUnlocked(104));
    // Of the three unlock calls, the one for uid 5 is reported to the scene; the two for vehicle
    // levels are not.
    EXPECT_EQ(scene.unlockedEntities, (std::vector<uint32_t>{5}));

    // An error leaves no partial effect of the failing call; the calls before it stand.
    error = run(scene, "Profile:setMoneyCount(3) Profile:setTransportLevel(5, 1)");
    EXPECT_NE(error, "");
    EXPECT_EQ(profile.getMoney(), 3u);
    EXPECT_EQ(profile.transportLevel[0], 0u);
    EXPECT_EQ(profile.transportLevel[2], 0u); // reset by the level
    error = run(scene, "Profile:unlockEntity('x')");
    // A string that is no number must raise an error and not be read as uid 0.
    EXPECT_FALSE(profile.isUnlocked(0));
}

TEST_F(LevelScriptTest, LoadingReportsTheLevelStarted)
{
    SceneGamePlay scene(profile);
    Recorder recorder;
    profile.currentLevel = 4;
    // The event carries currentLevel + 1, so level index 4 is matched by a stored 5.
    scene.add("started", 11, vdr::TRIGGER_OP_EQUAL, 0, kel::Variable(5));
    scene.setHandler("started", &recorder);
    // The script fails on purpose: the start of the level is reported even then.
    EXPECT_NE(run(scene, "error('broken level')"), "");
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"started 5 0"}));
}

TEST_F(SceneGamePlayTest, GameInputStatusesCameraLockAndMoleSpawn)
{
    SceneGamePlay scene(profile);
    const std::set<int> noInput = {9, 11, 14, 15, 16, 17, 18, 19, 20, 22, 23, 25, 26, 27, 28, 29, 32, 34, 35, 36, 38};
    for (int status = 0; status <= 41; ++status) {
        // Replaces the top entry instead of pushing, so the stack keeps its size while the status
        // under test is the one that counts.
        scene.statusStack.back() = static_cast<vdr::GameStatus>(status);
        EXPECT_EQ(scene.isGameInputStatus(), noInput.count(status) == 0) << status;
    }

    // The status lock is undone only by its own owner or when nobody holds it.
    scene.setStatusCameraLock(true);
    EXPECT_TRUE(scene.cameraLocked);
    EXPECT_EQ(scene.cameraLockOwner, 1);
    scene.setStatusCameraLock(false);
    EXPECT_FALSE(scene.cameraLocked);
    scene.cameraLocked = true;
    scene.cameraLockOwner = 2;
    scene.setStatusCameraLock(false);
    // Owner 1 is the status lock. Here owner 2 holds the camera, so the release changes neither
    // the flag nor the owner.
    EXPECT_TRUE(scene.cameraLocked) << "the tutorial's lock stays";
    EXPECT_EQ(scene.cameraLockOwner, 2);

    EXPECT_FLOAT_EQ(scene.moleChance, 0.3f);
    // Two conditions have to hold together: the default chance of 0.3 is not enough while no mole
    // is mature, and two mature moles are not enough once the chance is 0.
    EXPECT_FALSE(scene.isMoleSpawnAllowed());
    scene.moleCountMature = 2;
    EXPECT_TRUE(scene.isMoleSpawnAllowed());
    scene.moleChance = 0.0f;
    EXPECT_FALSE(scene.isMoleSpawnAllowed());
}

} // namespace
