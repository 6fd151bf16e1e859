// The level script's "Scene" methods in a real LuaJIT state: what each one stores, its count texts and its refusals.
#include "../../kel/graphics/DrawingSupport.h"
#include "LogCapture.h"
#include "core/Utils.h"
#include "play/GameClasses.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "script/LuaError.h"
#include "script/LuaState.h"
#include "script/Script.h"
#include "world/Building.h"
#include "world/Item.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using ScriptBridge::LuaState;
using ScriptBridge::LuaValueList;
using vdr::ProfileManager;
using vdr::SceneGamePlay;

// A level script's state over a scene of the town, with the engine's globals as a level's load gives them.
struct ScriptedScene {
    // The members are all built by the time the body runs, so begin() can hand the addresses of
    // scene and profile to the Lua state.
    ScriptedScene() { begin(); }
    void begin()
    {
        // The engine's globals go in before the game's classes, the same order in which a level's
        // load gives them.
        kel::registerEngineGlobals(lua.handle());
        vdr::exportGameClasses(lua, &scene, &profile);
    }
    // The error text a chunk raises, "" when it runs.
    std::string errorOf(const std::string& chunk)
    {
        try {
            lua.runText(chunk);
        } catch (const ScriptBridge::LuaError& error) {
            return error.what();
        }
        return "";
    }

    // The order of these three matters. The scene is built from the profile, and the Lua state is
    // given pointers to both. Members are destroyed in reverse, so the state goes first, while the
    // objects its scripts reach are still alive.
    ProfileManager profile{LuaValueList()};
    SceneGamePlay scene{profile};
    LuaState lua{true};
};

// Inheriting from both lets the tests use scene, lua and errorOf() as their own. There is no
// renderer here, so these tests keep to calls that store values or are refused, and none of them
// gets as far as creating a model.
class SceneScriptTest : public ::testing::Test, public ScriptedScene {};

// The same over the real renderer offscreen in the game folder, so that buildings and items get their models.
class SceneScriptModelTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(160, 120);
        // A failure inside start() has to be looked for here. After an early return folder is
        // still empty and level is null, and TearDown allows for both.
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        // Read before the change of folder below, so that TearDown can go back to it.
        folder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        kel::ChangeFolder(game ? game : "../game");
        // Created last, once the renderer and the game folder are there for the models that the
        // scripts will ask for.
        level.reset(new ScriptedScene);
    }
    void TearDown() override
    {
        // The scene and its models go first, while the renderer that holds their resources still
        // exists. The base class takes that down at the end.
        level.reset();
        if (!folder.empty())
            kel::ChangeFolder(folder.c_str());
        DrawingFixture::TearDown();
    }

    std::string folder;
    // A pointer and not a plain member, because the scene must not exist before SetUp has a
    // renderer, nor after TearDown has taken it away.
    std::unique_ptr<ScriptedScene> level;
};

TEST_F(SceneScriptTest, MedalTimesChancesAndMoleCounts)
{
    // Minutes and seconds are each cut to whole numbers before they are joined, and the counts are
    // cut in the same way.
    ASSERT_EQ(errorOf(R"(
        Scene:setGoldTime(2, 30)
        Scene:setSilverTime(1.9, 59.9)
        Scene:setBearChance(0.1)
        Scene:setMoleChance(0.3333)
        Scene:setMoleCountBeginner(2.9)
        Scene:setMoleCountMature(0)
        Scene:setMoleCountVeteran(100)
    )"),
              "");
    // (2 x 60 + 30) seconds x 1000 = 150000.
    EXPECT_EQ(scene.goldTime, 150000u);
    EXPECT_EQ(scene.silverTime, 119000u); // 1 x 60 + 59
    // An exact comparison works: the script's double is narrowed to float, which gives the same
    // value as the literal 0.1f.
    EXPECT_EQ(scene.bearChance, 0.1f);
    EXPECT_EQ(scene.moleChance, 0.3333f);
    EXPECT_EQ(scene.moleCountBeginner, 2u);
    EXPECT_EQ(scene.moleCountMature, 0u);
    EXPECT_EQ(scene.moleCountVeteran, 100u);
    EXPECT_EQ(errorOf("Scene:setGoldTime(-2.9, 0)"), "");
    // -2.9 becomes -2, so the time is -120000, which the unsigned field holds as 4294847296. Medal
    // times accept a negative value, while the mole counts refuse one.
    EXPECT_EQ(scene.goldTime, static_cast<uint32_t>(-120000)); // truncated toward zero
}

TEST_F(SceneScriptTest, CountsAreKeptAsTheirUnsignedFieldsHoldThem)
{
    struct Case {
        const char* count;
        uint32_t stored;
    };
    // The fraction is dropped first, so -0.5 is 0 and not a negative count. Anything above the
    // field's range, infinity from 1/0 included, stops at the largest value and does not wrap
    // round.
    const Case cases[] = {
        {"101", 101u}, {"5000.7", 5000u}, {"-0.5", 0u}, {"4294967295", UINT32_MAX}, {"1e300", UINT32_MAX},
        {"1/0", UINT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A large count does not end the script: what follows it still runs.
        scene.goldTime = 0;
        // The number is pasted into the chunk as text, so Lua itself evaluates forms such as 1/0.
        const std::string n = c.count;
        ASSERT_EQ(errorOf("Scene:setMoleCountBeginner(" + n + ") Scene:setMoleCountMature(" + n +
                          ") Scene:setMoleCountVeteran(" + n + ") Scene:setGoldTime(1, 0)"),
                  "");
        EXPECT_EQ(scene.moleCountBeginner, c.stored);
        EXPECT_EQ(scene.moleCountMature, c.stored);
        EXPECT_EQ(scene.moleCountVeteran, c.stored);
        // The gold time was put to 0 before the chunk, and its setter is the last call in it, so
        // 60000 shows that the script ran to its end.
        EXPECT_EQ(scene.goldTime, 60000u);
    }

    // A drop trigger's creatures all come in one frame: past a thousand the count is lowered, with a warning.
    testing_support::LogCapture log;
    // The first drop is below the limit and keeps its 250. The second is cut twice: 1e12 stops at
    // 4294967295, the number the warning names, and that is then lowered to 1000.
    ASSERT_EQ(errorOf("Scene:addDropTrigger(0, 1, 250) Scene:addDropTrigger(0, 2, 1e12) Scene:setGoldTime(2, 0)"), "");
    ASSERT_EQ(scene.dropTriggers.size(), 2u);
    EXPECT_EQ(scene.dropTriggers.front().count, 250u);
    EXPECT_EQ(scene.dropTriggers.back().count, 1000u);
    // Exactly one warning: the drop of 250 must not cause one.
    EXPECT_EQ(log.count("SceneFarm::luaAddDropTrigger() A drop of 4294967295 creatures is lowered to 1000."), 1)
        << log.text();
    EXPECT_EQ(scene.goldTime, 120000u);
}

TEST_F(SceneScriptTest, GlobalEventsAreStoredInPairs)
{
    // The steps run one after another on the same scene, so each map is the sum of all the steps
    // up to then and not the effect of one chunk.
    struct Step {
        const char* chunk;
        const char* error; // a part of the text; "" when it runs
        std::map<std::string, float> after;
    };
    // Arguments are taken two at a time, and each pair is stored before the next is read. A name
    // left over at the end is passed by, as 'B' and 'C' are. In the third step D is already stored
    // when 3 turns up where a name is due, so the error does not undo it.
    const Step steps[] = {
        {"Scene:sendGlobalEvent('A', 1, 'B')", "", {{"A", 1.0f}}},
        {"Scene:sendGlobalEvent('C')", "", {{"A", 1.0f}}},
        {"Scene:sendGlobalEvent('D', 2, 3, 4)", "Type mismatch: 'string' was expected but 'number' was found.",
         {{"A", 1.0f}, {"D", 2.0f}}},
        {"Scene:sendGlobalEvent('E', 'x')", "Type mismatch: 'number' was expected but 'string' was found.",
         {{"A", 1.0f}, {"D", 2.0f}}},
        {"Scene:sendGlobalEvent('A', 0.1)", "", {{"A", 0.1f}, {"D", 2.0f}}},
        {"Scene:deleteGlobalEvent('none')", "", {{"A", 0.1f}, {"D", 2.0f}}},
        {"Scene:deleteGlobalEvent('D', 'ignored', 3)", "", {{"A", 0.1f}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.chunk);
        std::string error = errorOf(s.chunk);
        if (*s.error)
            EXPECT_NE(error.find(s.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
        // The whole map is compared, so an event stored by mistake shows up as well as one that
        // was lost.
        EXPECT_EQ(scene.globalEvents, s.after);
    }
    // Two values come back, whether the event exists and its number. D was deleted in the last
    // step and so stands for an unknown name: false and 0.
    LuaValueList r = lua.runText("local a, b = Scene:getGlobalEvent('A', 'ignored') local c, d = Scene:getGlobalEvent('D') "
                                 "return select('#', Scene:getGlobalEvent('A')), a, b, c, d");
    EXPECT_EQ(r[0].getNumber(), 2.0);
    EXPECT_TRUE(r[1].getBoolean());
    // The map holds floats, so the script gets 0.1f widened to double, about 0.1000000015, and not
    // the 0.1 it once sent.
    EXPECT_EQ(r[2].getNumber(), static_cast<double>(0.1f));
    EXPECT_FALSE(r[3].getBoolean());
    EXPECT_EQ(r[4].getNumber(), 0.0);
}

TEST_F(SceneScriptTest, MethodsThatIgnoreTheirArguments)
{
    for (const char* method : {"getPlayer", "getCreature", "getBuilding", "getTransport", "addTransport"}) {
        SCOPED_TRACE(method);
        // select('#') counts what a call returns, so 0 means no value at all. Returning nil would
        // count as 1.
        LuaValueList r = lua.runText(std::string("return select('#', Scene:") + method + "(1, 'x', {}, nil))");
        EXPECT_EQ(r[0].getNumber(), 0.0);
    }
    LuaValueList p = lua.runText("local p = Scene:getRandomPoint('any', 2) return p:getX(), p:getY(), p:getZ()");
    // In this rectangle top is the smaller y and bottom the larger, which is why the checks below
    // run from top to bottom.
    const kel::Rect field = scene.getFieldRect();
    EXPECT_GE(p[0].getNumber(), field.left);
    EXPECT_LE(p[0].getNumber(), field.right);
    EXPECT_GE(p[1].getNumber(), field.top);
    EXPECT_LE(p[1].getNumber(), field.bottom);
    EXPECT_EQ(p[2].getNumber(), 0.0);
    // Despite its arguments, no call in the loop may have left a building behind.
    EXPECT_TRUE(scene.buildings.empty());
}

TEST_F(SceneScriptTest, EveryCountText)
{
    // A chunk, the method name that the bridge puts in front of the message, and the message
    // itself.
    struct Case {
        const char* chunk;
        const char* name;
        const char* text;
    };
    // The texts are compared whole, with their exact spelling and, where there is one, the newline
    // at the end. Each setter with a fixed count is called with too few or too many arguments,
    // since both must give the same message.
    const Case cases[] = {
        {"Scene:addCreature()", "addCreature", "SceneFarm::luaAddCreature() Exactly one parameter was expected."},
        {"Scene:addCreature(1, 2)", "addCreature", "SceneFarm::luaAddCreature() Exactly one parameter was expected."},
        {"Scene:addItem()", "addItem", "SceneFarm::luaAddItem() One parameteres was expected.\n"},
        {"Scene:addBuilding(101, 1)", "addBuilding", "SceneFarm::luaAddBuilding() Three parameteres was expected.\n"},
        {"Scene:addBuilding(101, 1, 11, 0)", "addBuilding",
         "SceneFarm::luaAddBuilding() Three parameteres was expected.\n"},
        {"Scene:setGoldTime(2)", "setGoldTime", "SceneFarm::luaSetGoldTime() Two parameteres was expected.\n"},
        {"Scene:setSilverTime(1, 2, 3)", "setSilverTime", "SceneFarm::luaSetSilverTime() Two parameteres was expected.\n"},
        {"Scene:setBearChance()", "setBearChance", "SceneFarm::luaSetBearChance() One parameteres was expected.\n"},
        {"Scene:setMoleChance(1, 2)", "setMoleChance", "SceneFarm::luaSetMoleChance() One parameteres was expected.\n"},
        {"Scene:setMoleCountVeteran()", "setMoleCountVeteran",
         "SceneFarm::luaSetMoleCountVeteran() One parameteres was expected.\n"},
        {"Scene:setMoleCountMature()", "setMoleCountMature",
         "SceneFarm::luaSetMoleCountMature() One parameteres was expected.\n"},
        {"Scene:setMoleCountBeginner()", "setMoleCountBeginner",
         "SceneFarm::luaSetMoleCountBeginner() One parameteres was expected.\n"},
        {"Scene:sendGlobalEvent()", "sendGlobalEvent", "SceneFarm::luaSendGlobalEvent() One parameteres was expected.\n"},
        {"Scene:deleteGlobalEvent()", "deleteGlobalEvent",
         "SceneFarm::luaDeleteGloabEvent() One parameteres was expected.\n"},
        {"Scene:getGlobalEvent()", "getGlobalEvent", "SceneFarm::luaGetGloabEvent() One parameteres was expected.\n"},
        {"Scene:addDropTrigger(1, 1)", "addDropTrigger",
         "SceneFarm::luaAddDropTrigger() Three parameteres was expected.\n"},
        {"Scene:isCollectionEffectActive()", "isCollectionEffectActive",
         "SceneFarm::luaIsCollectionEffectActive() One parameteres was expected.\n"},
        // The count before any type.
        {"Scene:setGoldTime('a', 'b', 'c')", "setGoldTime", "SceneFarm::luaSetGoldTime() Two parameteres was expected.\n"},
        {"Scene:setGoldTime('a', 1)", "setGoldTime", "Type mismatch: 'number' was expected but 'string' was found."},
        {"Scene:addBuilding(101, true, 11)", "addBuilding", "Type mismatch: 'number' was expected but 'boolean' was found."},
        {"Scene:getGlobalEvent(1)", "getGlobalEvent", "Type mismatch: 'string' was expected but 'number' was found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        // The error is the bridge's prefix with the method's script name, followed by the method's
        // own text. That text carries the C++ name, which can be spelled differently.
        EXPECT_EQ(errorOf(c.chunk), std::string("Error found when calling '") + c.name + "': " + c.text);
    }
}

TEST_F(SceneScriptTest, UncheckedInputIsRefusedChangingNothing)
{
    struct Case {
        const char* chunk;
        const char* error;
    };
    // Most cases sit one step outside a range: 99 and 185 around 100..184, 0 and 5 around 1..4, 0
    // and 12 around 1..11. Item 306 is refused for having no item model, not for a range. A uid of
    // 1e300 doesn't fit an int and is reported as -2147483648, and 0/0 is Lua's way to write a
    // NaN.
    const Case cases[] = {
        {"Scene:addItem(306)", "SceneFarm::luaAddItem() Item 306 has no item model."},
        {"Scene:addItem(999)", "SceneFarm::luaAddItem() Item 999 has no item model."},
        {"Scene:addItem(-301)", "SceneFarm::luaAddItem() Item -301 has no item model."},
        {"Scene:addBuilding(99, 1, 1)", "SceneFarm::luaAddBuilding() type uid 99 is outside 100..184."},
        {"Scene:addBuilding(185, 1, 1)", "SceneFarm::luaAddBuilding() type uid 185 is outside 100..184."},
        {"Scene:addBuilding(110, 0, 1)", "SceneFarm::luaAddBuilding() level 0 is outside 1..4."},
        {"Scene:addBuilding(110, 5, 1)", "SceneFarm::luaAddBuilding() level 5 is outside 1..4."},
        {"Scene:addBuilding(110, 1, 0)", "SceneFarm::luaAddBuilding() place 0 is outside 1..11."},
        {"Scene:addBuilding(110, 1, 12)", "SceneFarm::luaAddBuilding() place 12 is outside 1..11."},
        {"Scene:addBuilding(1e300, 1, 1)", "SceneFarm::luaAddBuilding() type uid -2147483648 is outside 100..184."},
        {"Scene:addCreature(0)", "SceneFarm::luaAddCreature() creature kind 0 is outside 1..7."},
        {"Scene:addCreature(8)", "SceneFarm::luaAddCreature() creature kind 8 is outside 1..7."},
        {"Scene:addDropTrigger(-1, 1, 1)", "SceneFarm::luaAddDropTrigger() Negative drop time."},
        {"Scene:addDropTrigger(0, 0, 1)", "SceneFarm::luaAddDropTrigger() creature kind 0 is outside 1..7."},
        {"Scene:addDropTrigger(0, 8, 1)", "SceneFarm::luaAddDropTrigger() creature kind 8 is outside 1..7."},
        {"Scene:addDropTrigger(0, 1, -1)", "SceneFarm::luaAddDropTrigger() Negative count."},
        {"Scene:addDropTrigger(0, 1, 0/0)", "SceneFarm::luaAddDropTrigger() The count is not a number."},
        {"Scene:setMoleCountBeginner(-1)", "SceneFarm::luaSetMoleCountBeginner() Negative count."},
        {"Scene:setMoleCountMature(-1e300)", "SceneFarm::luaSetMoleCountMature() Negative count."},
        {"Scene:setMoleCountVeteran(0/0)", "SceneFarm::luaSetMoleCountVeteran() The count is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        std::string error = errorOf(c.chunk);
        // Only a part is looked for, because the bridge puts its own words in front of the
        // message.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Checked once after all the cases: if any refused call had added something before it failed,
    // it would still be here.
    EXPECT_TRUE(scene.buildings.empty());
    EXPECT_TRUE(scene.items.empty());
    EXPECT_TRUE(scene.creatures.empty());
    EXPECT_TRUE(scene.dropTriggers.empty());
    EXPECT_EQ(scene.moleCountBeginner + scene.moleCountMature + scene.moleCountVeteran, 0u);
    // addBuilding also registers offers in the profile, so a refused building must leave no trace
    // there either. The loop includes kSlots itself because places are counted from 1.
    for (uint32_t place = 0; place <= ProfileManager::kSlots; ++place)
        EXPECT_EQ(profile.slotOfferCount[place], 0u) << place;
}

TEST_F(SceneScriptModelTest, DropTriggersItemsAndCollections)
{
    // Each fraction is cut off: 60000.9 gives 60000, 301.5 gives 301 and 2.9 gives 2. The second
    // trigger takes the largest kind, 7, with a count of 0, which is accepted and kept.
    ASSERT_EQ(level->errorOf("Scene:addDropTrigger(60000.9, 1, 2) Scene:addDropTrigger(0, 7, 0) Scene:addItem(301.5) "
                             "Scene:addCreature(2.9)"),
              "");
    ASSERT_EQ(level->scene.creatures.size(), 1u);
    EXPECT_EQ(level->scene.creatures.front()->kind, 2);
    ASSERT_EQ(level->scene.dropTriggers.size(), 2u);
    const vdr::DropTrigger& first = level->scene.dropTriggers.front();
    EXPECT_EQ(first.time, 60000u);
    EXPECT_EQ(first.kind, 1);
    EXPECT_EQ(first.count, 2u);
    EXPECT_FALSE(first.done);
    EXPECT_EQ(level->scene.dropTriggers.back().kind, 7);
    ASSERT_EQ(level->scene.items.size(), 1u);
    const vdr::Item& item = *level->scene.items.front();
    EXPECT_EQ(item.itemId, 301u);
    // 3 is the first pick id of a scene. The item gets it because the script adds it before the
    // creature, and drop triggers take none.
    EXPECT_EQ(item.pickId, 3u);
    ASSERT_NE(item.model, nullptr);
    const kel::Rect field = level->scene.getFieldRect();
    // Elements 12 and 13 of the transform are the x and y of the position. The spot is random, so
    // only the limits of the field can be checked.
    EXPECT_GE(item.model->transform.m[12], field.left);
    EXPECT_LE(item.model->transform.m[12], field.right);
    EXPECT_GE(item.model->transform.m[13], field.top);
    EXPECT_LE(item.model->transform.m[13], field.bottom);

    // The answer is the profile's own, turned into a boolean. An extra argument is ignored, and a
    // negative number gives false, not an error.
    LuaValueList r = level->lua.runText("return Scene:isCollectionEffectActive(1, 'ignored'), Scene:isCollectionEffectActive(-1)");
    EXPECT_EQ(r[0].type(), LUA_TBOOLEAN);
    EXPECT_EQ(r[0].getBoolean(), level->profile.isCollectionActive(1));
    EXPECT_FALSE(r[1].getBoolean());
}

TEST_F(SceneScriptModelTest, OnlyTheFirstBuildingOfAPlaceStandsAndEachIsRegistered)
{
    // 4.7 is cut to 4, a place that 110 already holds. The script gets no error for it: the second
    // building is not put up, but its offer is still registered.
    ASSERT_EQ(level->errorOf("Scene:addBuilding(110, 1, 4) Scene:addBuilding(131, 2, 4.7) Scene:addBuilding(101, 1, 11)"), "");
    ASSERT_EQ(level->scene.buildings.size(), 2u);
    EXPECT_EQ(level->scene.buildings[0]->uid, 110);
    EXPECT_EQ(level->scene.buildings[0]->pickId, 3u);
    EXPECT_EQ(level->scene.buildings[0]->scene, &level->scene);
    EXPECT_EQ(level->scene.buildings[1]->uid, 101);
    // A building takes four pick ids, so the next one starts at 3 + 4 = 7. The building turned
    // away at place 4 used none, or this would be 11.
    EXPECT_EQ(level->scene.buildings[1]->pickId, 7u);
    // Two offers from two calls for one place, although only one building stands there.
    ASSERT_EQ(level->profile.slotOfferCount[4], 2u);
    EXPECT_EQ(level->profile.slotOffers[4][0], 111u); // the empty plot offers what is built on it
    EXPECT_EQ(level->profile.slotOffers[4][1], 131u);
    EXPECT_EQ(level->profile.slotOfferCount[11], 1u);
    EXPECT_EQ(level->profile.wellLevel, 1u);
}

TEST_F(SceneScriptModelTest, PlacesTenAndElevenUseTheStorageAndWellTags)
{
    // A bare model that takes the place of the level's own and carries nothing but the tags added
    // below. It is handed to the scene and not deleted here.
    level->scene.sceneModel = new kel::MOModel();
    struct TagAt {
        const char* name;
        kel::Vector3f at;
    };
    // tag_buildings_10 is a decoy: its 9, 9, 9 would turn up in the result if place 10 were looked
    // up by its number and not by the storage's tag.
    for (const TagAt& t : {TagAt{"tag_storage", {100.0f, 200.0f, 0.0f}}, TagAt{"tag_well", {-50.0f, 30.0f, 0.0f}},
                           TagAt{"tag_buildings_10", {9.0f, 9.0f, 9.0f}}, TagAt{"tag_buildings_2", {1.0f, 2.0f, 3.0f}}}) {
        kel::MOTag* tag = level->scene.sceneModel->AddTag(t.name);
        tag->position = t.at;
        tag->scale = {1.0f, 1.0f, 1.0f};
        // The tag keeps a matrix computed from its position and scale. Marking it dirty has it
        // computed again, so the values written just above take effect.
        tag->matrixDirty = true;
    }
    testing_support::LogCapture log;
    // Whatever the types, places 10 and 11 take the storage's and the well's tags; place 3 has none.
    ASSERT_EQ(level->errorOf("Scene:addBuilding(121, 1, 10) Scene:addBuilding(131, 1, 11) Scene:addBuilding(141, 1, 2) "
                      "Scene:addBuilding(111, 1, 3)"),
              "");
    // The building at place 3 is created too: having no tag costs it its position and brings a
    // warning, but it is not refused.
    ASSERT_EQ(level->scene.buildings.size(), 4u);
    const float expected[][3] = {{100.0f, 200.0f, 0.0f}, {-50.0f, 30.0f, 0.0f}, {1.0f, 2.0f, 3.0f}};
    // Only the first three are compared, as the fourth has no tag to take a position from.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(level->scene.buildings[i]->model, nullptr);
        // Elements 12, 13 and 14 hold the position, which must equal the tag's exactly.
        const float* m = level->scene.buildings[i]->model->transform.m;
        EXPECT_EQ((std::vector<float>{m[12], m[13], m[14]}),
                  (std::vector<float>{expected[i][0], expected[i][1], expected[i][2]}));
    }
    // All entries are searched, since other warnings may be logged around the one that names the
    // tag of place 3.
    bool warned = false;
    for (const auto& entry : log.entries())
        warned = warned || (entry.level == "warning" && entry.message.find("tag_buildings_3") != std::string::npos);
    EXPECT_TRUE(warned);
}

} // namespace
