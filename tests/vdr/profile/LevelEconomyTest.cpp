// Level economy: money with its veto, stock and storage, goals, buildings, the per-frame step and the prices script.
#include "EconomyTestSupport.h"
#include "LogCapture.h"
#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include "script/LuaState.h"

#include <cstdlib>
#include <functional>

namespace {

using economy_test::EconomyFixture;
using vdr::ProfileManager;

// Drives a ProfileManager through the edge cases of a level's economy and its price script. Most
// money, stock and storage checks sit in a table of named lambdas, which one test runs in turn,
// giving each a fixture of its own so that no state passes between them. The lambdas often write
// stock, capacity or timers directly to set up a state, then call the methods and compare return
// values, fields and the listener's ordered call list. The later tests cover building registration
// with reset, stock value with goal completion, and Lua scripts loaded as prices.
struct EconomyCase {
    const char* name;
    std::function<void(EconomyFixture&)> run;
};

const EconomyCase kCases[] = {
    {"paying exactly all the money, then one more",
     [](EconomyFixture& f) {
         // Money is the stock entry of uid 400. Writing it directly skips the listener's veto and
         // leaves produced alone, so only the addMoney call below can change produced.
         f.pm->stock[400] = 100;
         EXPECT_TRUE(f.pm->addMoney(-100, 0, 1));
         EXPECT_EQ(f.pm->getMoney(), 0u);
         // An accepted payment also records the balance held before it, so the 100 set directly
         // counts as the highest money seen.
         EXPECT_EQ(f.pm->produced[400], 100u);
         f.pm->stock[400] = 100;
         f.pm->produced[400] = 7;
         EXPECT_FALSE(f.pm->addMoney(-101, 0, 1));
         EXPECT_EQ(f.pm->getMoney(), 100u);
         // The refused payment must not touch the record: 7 stays although the balance of 100 is
         // higher.
         EXPECT_EQ(f.pm->produced[400], 7u);
     }},
    {"a veto changes nothing",
     [](EconomyFixture& f) {
         f.handler.allowMoney = false;
         EXPECT_FALSE(f.pm->addMoney(50, 6, 0));
         EXPECT_EQ(f.pm->getMoney(), 0u);
         // The listener is asked before anything changes, and a refusal sends no money report
         // after the question.
         EXPECT_EQ(f.handler.calls, (std::vector<std::string>{"ask 50 6 0"}));
     }},
    {"a gain reports the new money and keeps the highest in produced",
     [](EconomyFixture& f) {
         EXPECT_TRUE(f.pm->addMoney(70, 6, 0));
         EXPECT_TRUE(f.pm->addMoney(-20, 1, 111));
         EXPECT_EQ(f.pm->produced[400], 70u);
         // Each change gives a question and then a report of the resulting balance, not of the
         // amount: 70, then 70 - 20 = 50.
         EXPECT_EQ(f.handler.calls,
                   (std::vector<std::string>{"ask 70 6 0", "money 70", "ask -20 1 111", "money 50"}));
     }},
    {"401 sets 402",
     [](EconomyFixture& f) {
         f.pm->setStorageLevel(1);
         // A count written to 401 lands in 402, and the listener hears of 402 only.
         EXPECT_TRUE(f.pm->setItemCount(401, 6));
         EXPECT_EQ(f.pm->stock[402], 6u);
         EXPECT_EQ(f.pm->stock[401], 0u);
         EXPECT_EQ(f.handler.calls, (std::vector<std::string>{"stock 402 6"}));
         EXPECT_FALSE(f.pm->setItemCount(402, 6)); // no change
     }},
    {"a decrease passes over-full storage and frees its units",
     [](EconomyFixture& f) {
         f.pm->setStorageLevel(1);
         f.pm->setStorageBonus(100);
         // Each 308 takes 5 units, so 38 of them use 190 of the 100 + 100 available.
         EXPECT_TRUE(f.pm->setItemCount(308, 38)); // 190 units of 200
         f.pm->clearStorageBonus();
         // With the bonus gone, 190 units are used of 100. The unsigned result must stop at 0
         // instead of wrapping to a huge number.
         EXPECT_EQ(f.pm->getFreeStorage(), 0u);
         EXPECT_FALSE(f.pm->addItem(301));
         EXPECT_FALSE(f.pm->setItemCount(301, 1));
         // 30 x 5 = 150 is still over the capacity of 100, yet it is accepted because the count
         // goes down. Refusing it would leave an over-full storage with no way to empty in steps.
         EXPECT_TRUE(f.pm->setItemCount(308, 30));
         EXPECT_EQ(f.pm->storageUsed, 150u);
         EXPECT_EQ(f.pm->getFreeStorage(), 0u);
         EXPECT_TRUE(f.pm->setItemCount(308, 0));
         EXPECT_EQ(f.pm->storageUsed, 0u);
         EXPECT_EQ(f.pm->getFreeStorage(), 100u);
     }},
    {"animals never fail, a caged bear needs 10 units",
     [](EconomyFixture& f) {
         // The fixture has set no storage level here, so these 30 additions succeed without any
         // room and use none.
         for (int i = 0; i < 30; ++i)
             EXPECT_TRUE(f.pm->addItem(2));
         EXPECT_EQ(f.pm->storageUsed, 0u);
         EXPECT_FALSE(f.pm->addItem(5));
         // Capacity is set directly to test both sides of the limit: 9 refuses the 10 units,
         // exactly 10 accepts them.
         f.pm->storageCapacity = 9;
         EXPECT_FALSE(f.pm->addItem(5));
         f.pm->storageCapacity = 10;
         EXPECT_TRUE(f.pm->addItem(5));
         EXPECT_EQ(f.pm->storageUsed, 10u);
         EXPECT_TRUE(f.pm->removeItem(5));
         EXPECT_EQ(f.pm->storageUsed, 0u);
         // Removing from a count of zero is refused, which keeps the unsigned count from wrapping.
         EXPECT_FALSE(f.pm->removeItem(5));
     }},
    {"a met money goal stays met",
     [](EconomyFixture& f) {
         f.pm->addGoal(400, 100);
         EXPECT_FALSE(f.pm->allGoalsDone);
         f.pm->addMoney(120, 6, 0);
         EXPECT_TRUE(f.pm->allGoalsDone);
         f.pm->addMoney(-70, 0, 1);
         EXPECT_TRUE(f.pm->allGoalsDone);
         // The goal follows the highest money of 120, not the balance of 120 - 70 = 50, so
         // spending cannot undo it.
         EXPECT_EQ(f.pm->goals[0].current, 120u);
     }},
    {"product goals follow produced, not the stock",
     [](EconomyFixture& f) {
         f.pm->setStorageLevel(1);
         f.pm->addGoal(301, 2);
         f.pm->addItem(301);
         f.pm->removeItem(301);
         // Only addItem counts as production. After one add, one removal and a stock set to 5,
         // produced is still 1 of the 2 needed; the next addItem completes the goal.
         f.pm->setItemCount(301, 5);
         EXPECT_FALSE(f.pm->allGoalsDone);
         f.pm->addItem(301);
         EXPECT_TRUE(f.pm->allGoalsDone);
     }},
    {"no goals: not all done", [](EconomyFixture& f) {
         f.pm->updateGoals();
         EXPECT_FALSE(f.pm->allGoalsDone);
     }},
    {"storage levels",
     [](EconomyFixture& f) {
         // Index 0 is filler so that the level can be used as the index.
         const uint32_t capacities[] = {0, 100, 250, 600, 1000};
         for (uint32_t level = 1; level <= 4; ++level) {
             f.pm->setStorageLevel(level);
             EXPECT_EQ(f.pm->storageCapacity, capacities[level]);
         }
         // A level above 4 is stored as given, while the capacity stays at that of level 4.
         f.pm->setStorageLevel(7);
         EXPECT_EQ(f.pm->storageLevel, 7u);
         EXPECT_EQ(f.pm->storageCapacity, 1000u);
     }},
    {"display steps for 5000 and 55",
     [](EconomyFixture& f) {
         f.frame(50); // the first step time
         f.pm->stock[400] = 5000;
         std::vector<uint32_t> seen;
         for (int i = 0; i < 6; ++i) {
             f.frame(50);
             seen.push_back(f.pm->displayedMoney);
         }
         // The step depends on the remaining gap: 5000 is covered in steps of 1000, and the sixth
         // frame stays on the target.
         EXPECT_EQ(seen, (std::vector<uint32_t>{1000, 2000, 3000, 4000, 5000, 5000}));
         f.frame(20); // under 50 ms: no step
         f.pm->stock[400] = 5055;
         // The two short frames add up to 40 ms, still under the step time, so the new 55 is not
         // shown yet.
         f.frame(20);
         EXPECT_EQ(f.pm->displayedMoney, 5000u);
         seen.clear();
         for (int i = 0; i < 10; ++i) {
             f.frame(50);
             seen.push_back(f.pm->displayedMoney - 5000);
         }
         // A gap of 55 goes down by tens until 5 is left, then by ones, so the display lands
         // exactly on the target without overshooting.
         EXPECT_EQ(seen, (std::vector<uint32_t>{10, 20, 30, 40, 50, 51, 52, 53, 54, 55}));
         f.pm->stock[400] = 0;
         f.frame(50);
         EXPECT_EQ(f.pm->displayedMoney, 4055u); // downwards by the same steps
     }},
    {"2500 ms of income pays 12 while collection 4 is active",
     [](EconomyFixture& f) {
         // Time without the collection is not saved up: the 999 ms that follow its activation
         // still pay nothing.
         f.frame(2500);
         EXPECT_EQ(f.pm->getMoney(), 0u);
         f.pm->activeCollections[1] = 4;
         f.frame(999);
         EXPECT_EQ(f.pm->getMoney(), 0u);
         // 999 + 1501 = 2500 ms is paid as one sum of 12 through addMoney, so the veto is asked
         // once, and the timer returns to 0.
         f.frame(1501);
         EXPECT_EQ(f.pm->getMoney(), 12u);
         EXPECT_EQ(f.pm->incomeTime, 0u);
         EXPECT_EQ(f.handler.countOf("ask 12 6 0"), 1u);
     }},
    {"water display steps 0.1 a frame",
     [](EconomyFixture& f) {
         f.pm->stock[402] = 1;
         for (int i = 0; i < 3; ++i)
             f.frame(16);
         EXPECT_NEAR(f.pm->displayedWater, 0.3f, 1e-5);
         for (int i = 0; i < 20; ++i)
             f.frame(16);
         // The tolerance is about half a step, since adding 0.1 repeatedly in floating point need
         // not hit 1.0 exactly.
         EXPECT_NEAR(f.pm->displayedWater, 1.0f, 0.051f);
     }},
    {"uids outside the tables are refused with a log line",
     [](EconomyFixture& f) {
         testing_support::LogCapture log;
         EXPECT_FALSE(f.pm->setItemCount(518, 1));
         EXPECT_FALSE(f.pm->addItem(600));
         EXPECT_FALSE(f.pm->removeItem(518));
         f.pm->addGoal(1000, 1);
         EXPECT_TRUE(f.pm->goals.empty());
         // One line for each of the four refused calls above. The count is read before the
         // getPrice calls, which answer 0 for a uid outside 1 to 327.
         EXPECT_EQ(log.count("Unknown uid"), 4);
         EXPECT_EQ(f.pm->getPrice(0), 0);
         EXPECT_EQ(f.pm->getPrice(328), 0);
         EXPECT_TRUE(f.handler.calls.empty());
     }},
    {"water by the well needs room",
     [](EconomyFixture& f) {
         f.pm->unitSize[402] = 1; // the well's water takes no room by the table; a size shows the test
         f.pm->setStorageLevel(1);
         // The amount is taken whole or not at all: 101 units do not fit into 100 and nothing is
         // added, while exactly 100 do.
         EXPECT_FALSE(f.pm->addItem402(101));
         EXPECT_TRUE(f.pm->addItem402(100));
         EXPECT_EQ(f.pm->produced[402], 100u);
         EXPECT_EQ(f.handler.calls, (std::vector<std::string>{"stock 402 100"}));
     }},
};

TEST(LevelEconomyTest, EdgeCases)
{
    for (const EconomyCase& c : kCases) {
        // Adds the case name to any failure message, as all cases share this one test.
        SCOPED_TRACE(c.name);
        EconomyFixture fixture;
        c.run(fixture);
    }
}

TEST(LevelEconomyTest, RegisterBuildingAndReset)
{
    EconomyFixture f;
    // The stocked uid is the base uid plus the level minus one: 106 at level 2 becomes 107, 101 at
    // level 3 becomes 103 and 121 at level 2 becomes 122.
    f.pm->registerBuilding({106, 2, 0}, 10);
    f.pm->registerBuilding({101, 3, 12}, 11);
    f.pm->registerBuilding({110, 1, 0}, 1); // empty plot
    // The same slot as the plot: this building replaces it as the slot's building, while the
    // slot's offers collect entries from both registrations.
    f.pm->registerBuilding({121, 2, 0}, 1);
    f.pm->registerBuilding({121, 1, 0}, 12); // no such slot
    EXPECT_EQ(f.pm->storageLevel, 2u);
    EXPECT_EQ(f.pm->storageCapacity, 250u);
    EXPECT_EQ(f.pm->wellLevel, 3u);
    EXPECT_EQ(f.pm->stock[402], 12u);
    EXPECT_EQ(f.pm->stock[107], 1u);
    EXPECT_EQ(f.pm->stock[103], 1u);
    EXPECT_EQ(f.pm->stock[110], 1u);
    EXPECT_EQ(f.pm->stock[122], 1u);
    EXPECT_EQ(f.pm->getSlotInitialBuilding(1), 122u);
    EXPECT_EQ(f.pm->getSlotBuilding(1), 122u);
    EXPECT_EQ(f.pm->slotOfferCount[1], 2u);
    EXPECT_EQ(f.pm->slotOffers[1][0], 111u); // the plot offers its first built level
    EXPECT_EQ(f.pm->slotOffers[1][1], 121u);
    for (int i = 0; i < 20; ++i)
        f.pm->registerBuilding({130, 1, 0}, 2);
    // Offers are capped at 17 a slot. The 20 registrations repeat one uid, so duplicates are not
    // merged and the surplus is dropped.
    EXPECT_EQ(f.pm->slotOfferCount[2], 17u);

    f.pm->addGoal(400, 10);
    f.pm->unlocked[5] = 1;
    f.pm->transportLevel[1] = 2;
    f.pm->activeCollections[0] = 4;
    f.pm->storageBonus = 30;
    f.pm->prices[7] = 99;
    // Clears what belongs to a level. The storage bonus, the prices and the listener outlive it,
    // and uids 1 and 7 come out unlocked without being set here.
    f.pm->resetLevelState();
    EXPECT_EQ(f.pm->stock[402], 0u);
    EXPECT_TRUE(f.pm->goals.empty());
    EXPECT_EQ(f.pm->storageCapacity, 0u);
    EXPECT_EQ(f.pm->slotOfferCount[2], 0u);
    EXPECT_EQ(f.pm->getSlotBuilding(1), 0u);
    EXPECT_EQ(f.pm->transportLevel[1], 0u);
    EXPECT_EQ(f.pm->activeCollections[0], 0u);
    EXPECT_FALSE(f.pm->isUnlocked(5));
    EXPECT_TRUE(f.pm->isUnlocked(1) && f.pm->isUnlocked(7));
    EXPECT_EQ(f.pm->storageBonus, 30u);
    EXPECT_EQ(f.pm->getPrice(7), 99);
    EXPECT_EQ(f.pm->listener, &f.handler);
}

TEST(LevelEconomyTest, StockValueAndCompleteGoals)
{
    EconomyFixture f;
    f.pm->prices[301] = 10;
    f.pm->prices[306] = 1000;
    f.pm->prices[326] = 3;
    f.pm->prices[5] = 300;
    f.pm->prices[2] = 1000;
    f.pm->stock[301] = 4;
    f.pm->stock[306] = 5; // not counted
    f.pm->stock[326] = 2;
    f.pm->stock[5] = 1;
    f.pm->stock[2] = 3; // animals on the field are not counted
    // 4 x 10 for uid 301, 2 x 3 for 326 and 1 x 300 for 5. Counting 306 or 2 would add thousands,
    // so a wrong inclusion shows clearly.
    EXPECT_EQ(f.pm->getStockValue(), 40u + 6u + 300u);

    f.pm->addGoal(301, 9);
    f.pm->addGoal(400, 500);
    f.handler.calls.clear();
    // Raises stock to the goal amounts, 4 to 9 for uid 301 and 0 to 500 for money, without asking
    // for a veto or reporting to the listener.
    f.pm->completeGoals();
    EXPECT_TRUE(f.pm->allGoalsDone);
    EXPECT_EQ(f.pm->stock[301], 9u);
    EXPECT_EQ(f.pm->getMoney(), 500u);
    EXPECT_TRUE(f.handler.calls.empty());
}

// ---- the prices script ----

class PricesTest : public profile_test::ProfileFolder {
protected:
    // Each variant has a name of its own: the content manager keeps a script's text once read.
    std::string script(const std::string& name, const std::string& text)
    {
        // The returned path is relative, while the file itself is written below root.
        std::string path = "store/scripts/" + name + ".lua";
        profile_test::Write(root + "/" + path, text);
        return path;
    }
    // The extra text runs after the loop, so it can override entries. The fraction of 0.75 tells
    // truncation from rounding: entry 1 is 1.75 and must load as 1.
    static std::string fullTable(const std::string& extra)
    {
        return "prices = {} for i = 1, 327 do prices[i] = i + 0.75 end " + extra;
    }
};

TEST_F(PricesTest, EveryEntryTruncated)
{
    ProfileManager pm{ScriptBridge::LuaValueList()};
    // -3.9 must become -3, towards zero; rounding down would give -4.
    EXPECT_TRUE(pm.loadPrices(script("full", fullTable("prices[5] = -3.9"))));
    EXPECT_EQ(pm.getPrice(1), 1);
    EXPECT_EQ(pm.getPrice(5), -3);
    EXPECT_EQ(pm.getPrice(327), 327);
}

TEST_F(PricesTest, BrokenScriptsLeaveZeroAndNameTheUid)
{
    struct Variant {
        const char* name;
        std::string text;
        std::vector<std::string> logged;
        int32_t price17;
    };
    // In the runtime variant the error is raised before the table is built, so two messages are
    // expected: the exception and the absent table.
    const Variant variants[] = {
        {"missing", fullTable("prices[17] = nil"), {"uid 17 is missing"}, 0},
        {"string", fullTable("prices[17] = 'x'"), {"uid 17 is string"}, 0},
        {"syntax", "prices = {", {"no table 'prices'"}, 0},
        {"runtime", "error('stop') " + fullTable(""), {"Script throw exception", "no table 'prices'"}, 0},
        {"nofile", "", {"not found"}, 0},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        std::string path = std::string("store/scripts/") + v.name + ".lua";
        if (std::string(v.name) != "nofile")
            path = script(v.name, v.text);
        testing_support::LogCapture log;
        ProfileManager pm{ScriptBridge::LuaValueList()};
        // An old price is planted so that the expected 0 proves a failed load clears the entry
        // instead of leaving it.
        pm.prices[17] = 5;
        EXPECT_FALSE(pm.loadPrices(path));
        EXPECT_EQ(pm.getPrice(17), v.price17);
        for (const std::string& text : v.logged)
            EXPECT_EQ(log.count(text), 1) << log.text();
        // One bad entry makes the load return false but does not stop it: entry 18 is still read,
        // 18.75 becoming 18.
        if (std::string(v.name) == "missing" || std::string(v.name) == "string") {
            EXPECT_EQ(pm.getPrice(18), 18);
        }
    }
}

TEST_F(PricesTest, StartUpGoesOnWithoutTheFile)
{
    // The capture must exist before the manager, because the constructor itself loads the prices
    // and logs the absent file.
    testing_support::LogCapture log;
    ProfileManager pm(user, profile_test::kKey);
    EXPECT_EQ(log.count("store/scripts/prices.lua' not found"), 1);
    EXPECT_EQ(pm.getPrice(1), 0);
    EXPECT_EQ(pm.count, 4u); // the rest of the construction happened
    EXPECT_FALSE(pm.isUnlocked(5));
    EXPECT_TRUE(pm.isUnlocked(2));
}

TEST(PricesContentTest, TheGameFileDefinesEveryEntry)
{
    // The game's own file, read from the source tree.
    const char* source = std::getenv("VDR_SOURCE_DIR");
    // Stops here when the variable is unset, since building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(source, nullptr);
    std::string text = testing_support::ReadFile(std::string(source) + "/store/scripts/prices.lua");
    ASSERT_FALSE(text.empty());
    ScriptBridge::LuaState lua(true);
    lua.runText(text);
    ScriptBridge::LuaValue table = lua["prices"].value();
    ASSERT_EQ(table.type(), LUA_TTABLE);
    // An absent entry reads as nil and fails the type check. The bounds match the 1 to 327 that
    // loadPrices expects, so a gap in the script is reported with its uid.
    for (uint32_t uid = 1; uid <= 327; ++uid)
        EXPECT_EQ(table[ScriptBridge::LuaValue(uid)].type(), LUA_TNUMBER) << uid;
    EXPECT_GT(table[ScriptBridge::LuaValue(5)].getNumber(), 0.0);
    EXPECT_GT(table[ScriptBridge::LuaValue(201)].getNumber(), 0.0);
    EXPECT_GT(table[ScriptBridge::LuaValue(325)].getNumber(), 0.0);
}

} // namespace
