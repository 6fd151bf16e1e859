// Achievements in a real level scene over a real profile manager: each of the 34 earned, the break rules,
// level-only and per-level rules, counters that add up over levels and survive a save.
#include "ProfileTestSupport.h"
#include "LogCapture.h"

#include "core/DeviceManager.h"
#include "profile/Achieve.h"
#include "play/SceneGamePlay.h"
#include "profile/GameTriggers.h"
#include "profile/ProfileManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace profile_test;
using vdr::Achieve;
using vdr::GameTriggers;
using vdr::LevelRecord;
using vdr::ProfileManager;
using vdr::SceneGamePlay;

// Plays real levels with no renderer or sound: a fixture builds a level scene over a profile
// manager, fires numbered events at the scene's trigger registry or changes the manager's money,
// stock and transports, then checks what was earned. start() makes a new scene, with new triggers
// and a new list of reported achievements, while earned flags and counters live in the manager and
// pass from scene to scene. Triggers are registered from those flags when the scene is built, so a
// test that wants a clean slate calls fresh() before start().
class AchieveTest : public ProfileFolder {
public: // the table's steps reach the level through these
    // Supplies the level list from the source tree. VDR_SOURCE_DIR has to be set, because a
    // std::string can't be built from the null that getenv returns for an unset variable. The
    // tests depend on the list's size: index 89 has to be its last level.
    std::string levelsXml() const override
    {
        return Read(std::string(std::getenv("VDR_SOURCE_DIR")) + "/store/levels.xml");
    }
    void SetUp() override
    {
        ProfileFolder::SetUp();
        kel::DeviceManager& device = kel::DeviceManager::instance();
        // The device manager is shared by the whole process, so the renderer and sound manager are
        // set to null here rather than left as another test had them.
        device.fullscreen = false;
        device.soundManager = nullptr;
        device.renderer = nullptr;
        pm = std::make_unique<ProfileManager>(user, kKey);
        ASSERT_TRUE(pm->createProfile(u"Achiever"));
    }
    void TearDown() override
    {
        // end() comes first: the scene was built on *pm, and end() also checks the manager's
        // listener once the scene is gone, which needs a live manager.
        end();
        pm.reset();
        ProfileFolder::TearDown();
    }

    // A level as the scene loads it: the economy reset, the level script, the achievements of the level.
    void start(uint32_t index)
    {
        // Assigning straight to scene would build the new one before the old one is destroyed, and
        // for a moment two scenes would share the manager. Ending the old one first avoids that.
        end();
        // The scene gets no level argument, so currentLevel has to be set before it is built. It
        // is a zero-based index, while complete() sends the level number: index 80 goes out as 81.
        pm->currentLevel = static_cast<int32_t>(index);
        scene = std::make_unique<SceneGamePlay>(*pm);
        ASSERT_TRUE(scene->runLevelScript("Profile:setMoneyCount(0)"));
        // Gives the tests room to stock things. Tests about a full storage go back to level 1,
        // where 100 units fill it.
        pm->setStorageLevel(4);
        triggers = scene.get();
        achieve = scene->getAchieve();
        ASSERT_NE(achieve, nullptr);
    }
    void end()
    {
        scene.reset();
        triggers = nullptr;
        achieve = nullptr;
        // pm is null here if SetUp stopped before creating it. A destroyed scene must leave no
        // listener behind, or the manager would report to a dead object.
        if (pm) {
            EXPECT_EQ(pm->listener, nullptr);
        }
    }
    // The achievements the scene was told of, in order.
    const std::vector<uint32_t>& told() const { return scene->achievementsShown; }
    // Goes straight to the registry and bypasses the manager, so stock, orders or buildings that a
    // rule looks at have to be set on the manager before the event is fired.
    void fire(uint32_t type, int32_t id, int32_t value = 0) { triggers->fire(type, id, kel::Variable(value)); }
    // The level completed (its result first, as the scene records it), then left after ms of play.
    void complete() { fire(11, 2, pm->currentLevel + 1); }
    void leave(int32_t ms) { fire(11, 3, ms); }
    bool has(uint32_t flag) const { return pm->achievementFlags[flag] != 0; }
    // Takes a copy of the 34 flags made earlier. The result is in ascending order, so it can be
    // compared directly with a sorted list.
    std::vector<uint32_t> newlyEarned(const std::vector<uint8_t>& before) const
    {
        std::vector<uint32_t> got;
        for (uint32_t i = 0; i < 34; ++i) {
            if (pm->achievementFlags[i] && !before[i])
                got.push_back(i);
        }
        return got;
    }
    // A profile that has earned nothing and has no medals or pieces.
    void fresh()
    {
        std::fill(std::begin(pm->achievementFlags), std::end(pm->achievementFlags), 0);
        std::fill(std::begin(pm->achievementCounters), std::end(pm->achievementCounters), 0u);
        std::fill(std::begin(pm->collectionPieces), std::end(pm->collectionPieces), 0);
        for (LevelRecord* r : pm->getAllLevels()) {
            // Clears the gold bit alone; the record's other flags stay as they were.
            r->flags &= ~uint32_t(LevelRecord::FLAG_GOLD);
            r->completions = 0;
        }
    }
    // Keeps a completion from earning the end-of-level rules that need nothing done: money,
    // a product clicked, a dog and a product in storage.
    void quiet()
    {
        // The money keeps achievement 1 from being earned, event 18 keeps out 4, the held item 3
        // keeps out 20 and the stocked 301 keeps out 28. The rows for 4, 20 and 28 in the first
        // table leave out or undo one of these steps to earn just that one.
        pm->addMoney(5, 5, 0);
        fire(18, 0);
        pm->addItem(3);
        stock(301, 1);
    }

    // The level economy, through its own operations.
    void stock(uint32_t uid, uint32_t count) { EXPECT_TRUE(pm->setItemCount(uid, count)) << uid << " " << count; }

    std::unique_ptr<ProfileManager> pm;
    std::unique_ptr<SceneGamePlay> scene;
    GameTriggers* triggers = nullptr;
    Achieve* achieve = nullptr;
};

// Every achievement, earned by a sequence of the level's events: the last step earns it, and only the
// achievements the row names are earned, once each, reported to the level first.
TEST_F(AchieveTest, EachAchievementIsEarnedByItsEvents)
{
    using T = AchieveTest;
    // before runs after the scene is built and must not earn flag; last must. The achievements in
    // also may come from either step, as the check compares the state after both.
    struct Case {
        uint32_t flag;
        uint32_t level; // index; 80 is level number 81, 89 the last
        std::function<void(T&)> before; // leaves the achievement one step short
        std::function<void(T&)> last;
        std::vector<uint32_t> also; // earned along the way
    };
    // Many rows include near misses. In row 0 the 99 calls switch 322 and 308 between 1 and 0, so
    // each one is a real change and the stock of 313 is the hundredth. In row 2 the money gained
    // passes 10000 early, but the balance stands at 9999 until the last step. In row 16 items 3
    // and 6 each reach 3, but not at the same time until the end.
    const Case cases[] = {
        {0, 0, [](T& t) { for (int i = 0; i < 99; ++i) t.stock(i % 2 ? 308 : 322, i % 4 < 2 ? 1 : 0); },
         [](T& t) { t.stock(313, 1); }, {}},
        {1, 0, [](T&) {}, [](T& t) { t.complete(); }, {4, 20, 28}},
        {2, 0, [](T& t) { t.pm->addMoney(9999, 1, 0); t.pm->addMoney(-9999, 1, 0); t.pm->addMoney(9999, 1, 0); },
         [](T& t) { t.pm->addMoney(1, 5, 0); }, {}},
        {3, 89, [](T& t) { t.quiet(); t.fire(19, 0); }, [](T& t) { t.complete(); }, {23}},
        {4, 0, [](T& t) { t.pm->addMoney(5, 5, 0); t.pm->addItem(3); t.stock(301, 1); },
         [](T& t) { t.complete(); }, {}},
        {5, 0, [](T& t) { for (int i = 0; i < 9; ++i) t.fire(21, 2, 1); t.fire(21, 3, 1); t.fire(21, 5, 1); },
         [](T& t) { t.fire(21, 2, 1); }, {}},
        {6, 80, [](T& t) { t.quiet(); }, [](T& t) { t.complete(); }, {}},
        {7, 0, [](T& t) { t.pm->achievementCounters[2] = 43199999; }, [](T& t) { t.leave(1); }, {19}},
        {8, 0, [](T& t) {
             t.pm->setStorageLevel(1);
             // The first fill takes the counter from 28 to 29, the repeated event leaves it there,
             // and the second fill makes 30, which earns the achievement.
             t.pm->achievementCounters[22] = 28;
             t.stock(301, 100);     // full after room: counted
             t.fire(1, 305, 0);     // still full: not counted again
             t.stock(301, 99);      // room again
         }, [](T& t) { t.stock(301, 100); }, {}},
        {9, 0, [](T& t) {
             t.quiet();
             // The medals are given after the scene is built, so the rule has to read them at
             // completion, not at registration. With every level gold the first seven are too,
             // which is why 10 is also earned.
             for (LevelRecord* r : t.pm->getAllLevels())
                 r->flags |= LevelRecord::FLAG_GOLD;
         }, [](T& t) { t.complete(); }, {10}},
        {10, 6, [](T& t) {
             t.quiet();
             // Seven gold levels satisfy 10 but not 9, which needs the rest of the list as well.
             for (uint32_t lid = 1; lid <= 7; ++lid)
                 t.pm->findLevelByLid(lid)->flags |= LevelRecord::FLAG_GOLD;
         }, [](T& t) { t.complete(); }, {}},
        {11, 0, [](T& t) { t.pm->addMoney(250, 6, 0); t.pm->addMoney(249, 6, 0); t.fire(3, 0, 1000); },
         [](T& t) { t.pm->addMoney(1, 6, 0); }, {}},
        {12, 0, [](T& t) { t.fire(13, 0, 111); t.fire(13, 2, 110); }, [](T& t) { t.fire(13, 1, 121); }, {}},
        {13, 0, [](T& t) {
             t.pm->setStorageLevel(1);
             t.fire(14, 0);         // no cat
             t.stock(6, 1);
             // Item 6 takes 4 units, so 96 of 301 fill the 100 exactly and 95 leave one free. The
             // achievement needs item 6 and free room together.
             t.stock(301, 96);
             t.fire(14, 1);         // full storage
             t.stock(301, 95);
         }, [](T& t) { t.fire(14, 0); }, {}},
        {14, 3, [](T& t) { t.quiet(); t.pm->getLevelByIndex(3)->completions = 4; },
         [](T& t) { t.pm->finishLevel(1000, 0); t.complete(); }, {}},
        {15, 0, [](T& t) {
             // 104 + 5 * slot is the code a finished plot must hold: 109 for plot 1, 134 for plot
             // 6, 159 for plot 11.
             for (uint32_t slot : {1, 2, 3, 4, 5, 6, 10, 11})
                 t.pm->slotBuilding[slot] = 104 + 5 * slot;
             t.pm->slotBuilding[7] = 150; // plots 7 to 9 do not count
             t.pm->transportLevel[1] = 3;
             t.fire(13, 0, 104);
             // An event follows each incomplete state: first the plots are done but the transport
             // is at level 3, then the transport is at 4 but plot 11 is one code short at 158.
             t.pm->transportLevel[1] = 4;
             t.pm->slotBuilding[11] = 158;
             t.fire(15, 0);
             t.pm->slotBuilding[11] = 159;
         }, [](T& t) { t.fire(15, 0); }, {}},
        {16, 0, [](T& t) { t.stock(3, 3); t.stock(6, 2); t.stock(3, 2); t.stock(6, 3); },
         [](T& t) { t.stock(3, 3); }, {}},
        {17, 0, [](T& t) { for (int i = 0; i < 4; ++i) t.fire(20, 134, 4); },
         [](T& t) { t.fire(20, 134, 4); }, {}},
        {18, 0, [](T& t) { for (int i = 0; i < 4; ++i) t.pm->addItem(3);
             // Additions are what count. Taking the four away doesn't lower the tally and setting
             // the count to 2 doesn't raise it, so the fifth addItem earns the achievement
             // although just three are then held.
             for (int i = 0; i < 4; ++i) t.pm->removeItem(3);
             t.stock(3, 2); },
         [](T& t) { t.pm->addItem(3); }, {}},
        {19, 0, [](T& t) { t.pm->achievementCounters[2] = 3000000; }, [](T& t) { t.leave(600000); }, {}},
        {20, 0, [](T& t) {
             t.pm->addMoney(5, 5, 0); t.fire(18, 0); t.stock(301, 1); t.stock(5, 1);
             // Item 3 was held for a while but is gone at completion, so the rule depends on what
             // is held at the end.
             t.pm->addItem(3); t.pm->removeItem(3);
         }, [](T& t) { t.complete(); }, {}},
        {21, 0, [](T& t) { for (uint32_t uid : {1, 2, 3, 4, 6, 7}) t.stock(uid, uid == 3 ? 4 : 5); },
         [](T& t) { t.stock(3, 5); }, {16, 25}},
        {22, 0, [](T& t) {
             // Pieces are numbered from 1, and entry 0 stays empty. With 84 of them event 16 earns
             // nothing; piece 85 completes the set.
             for (int piece = 1; piece <= 84; ++piece)
                 t.pm->collectionPieces[piece] = 1;
             t.fire(16, 0);
             t.pm->collectionPieces[85] = 1;
         }, [](T& t) { t.fire(16, 0); }, {}},
        {23, 89, [](T& t) { t.quiet(); t.fire(19, 0); t.fire(14, 1); }, [](T& t) { t.complete(); }, {}},
        {24, 0, [](T& t) {
             t.quiet();
             t.pm->transportLevel[1] = 1;
             // One 302 takes 2 units, so 20 of them fill the 40 units of a level 1 truck. One
             // fewer would break the achievement, as the break test shows.
             t.stock(302, 20);
             t.pm->addOrderMax(1, 302);
             t.pm->sendTransport(1);
             t.fire(8, 8); // the truck's trip ended with a full load
         }, [](T& t) { t.complete(); }, {}},
        {25, 0, [](T& t) { for (uint32_t uid : {1, 2, 3, 4, 7}) t.stock(uid, 1); t.stock(5, 1); },
         [](T& t) { t.stock(6, 1); }, {}},
        {26, 0, [](T& t) {
             t.pm->setStorageLevel(1);
             for (int i = 0; i < 10; ++i)
                 t.fire(14, i % 2); // room: not counted
             t.stock(301, 100);
             // Ids 0 and 1 alternate because both count while storage is full. These 29 and the
             // last step make 30; had the ten events fired with room counted, the goal would have
             // been passed already.
             for (int i = 0; i < 29; ++i)
                 t.fire(14, i % 2);
         }, [](T& t) { t.fire(14, 1); }, {}},
        {27, 0, [](T& t) {
             t.pm->transportLevel[1] = 1;
             t.stock(301, 40);
             // Each 301 takes one unit, so 39 leave the 40-unit truck one short and the first
             // event 8 with id 4 earns nothing. The same event after the fortieth does.
             for (int i = 0; i < 39; ++i)
                 t.pm->addOrderItem(1, 301);
             t.fire(8, 4);
             t.fire(8, 2);
             t.pm->addOrderItem(1, 301);
         }, [](T& t) { t.fire(8, 4); }, {}},
        {28, 0, [](T& t) { t.pm->addMoney(5, 5, 0); t.fire(18, 0); t.pm->addItem(3); t.stock(301, 3); t.stock(301, 0); },
         [](T& t) { t.complete(); }, {}},
        {29, 0, [](T& t) { t.pm->achievementCounters[1] = 40; for (int i = 0; i < 9; ++i) t.fire(4, 2); t.fire(4, 1); t.fire(4, 3); },
         [](T& t) { t.fire(4, 2); }, {}},
        {30, 0, [](T& t) {
             // These are twelve of the thirteen ids from 13 to 25, out of order, with 24 missing.
             // The ids 12, 26, -1 and 1000 lie outside and must not stand in for it.
             for (int id : {13, 14, 15, 16, 17, 18, 22, 23, 19, 20, 21, 25, 12, 26, -1, 1000})
                 t.fire(5, id);
         }, [](T& t) { t.fire(5, 24); }, {}},
        {31, 0, [](T& t) {
             t.fire(13, 2, 120);
             t.fire(13, 0, 122);
             t.fire(13, 0, 123);
             t.fire(13, 0, 99); // outside the building codes: ignored
             t.fire(13, 0, 185);
             t.fire(13, 2, -4000);
         }, [](T& t) { t.fire(13, 0, 124); }, {}},
        {32, 89, [](T& t) { t.quiet(); t.fire(14, 1); }, [](T& t) { t.complete(); }, {23}},
        {33, 0, [](T& t) {
             // The counter starts at 5, the nine loaded items make it 14, and the one left for the
             // second trip makes 15, which earns the achievement.
             t.pm->achievementCounters[0] = 5;
             t.pm->transportLevel[1] = 4;
             t.stock(5, 9);
             for (int i = 0; i < 9; ++i)
                 t.pm->addOrderItem(1, 5);
             t.fire(8, 8);
             EXPECT_EQ(t.pm->achievementCounters[0], 14u);
             // Firing event 8 doesn't unload the truck, so without these removals the second event
             // would count nine items again instead of one.
             for (int i = 0; i < 8; ++i)
                 t.pm->removeOrderItem(1, 5);
         }, [](T& t) { t.fire(8, 8); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("achievement " + std::to_string(c.flag));
        // This has to come before start(): an achievement whose flag is still set registers no
        // triggers, and its row could not earn it again.
        fresh();
        start(c.level);
        std::vector<uint8_t> preset(pm->achievementFlags, pm->achievementFlags + 34);
        c.before(*this);
        EXPECT_FALSE(has(c.flag));
        c.last(*this);
        EXPECT_TRUE(has(c.flag));
        std::vector<uint32_t> want = c.also;
        want.push_back(c.flag);
        // Both lists are sorted because achievements can be reported in another order than the row
        // names them. Comparing whole lists also catches an extra achievement, and one reported
        // twice.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(newlyEarned(preset), want);
        std::vector<uint32_t> shown = told();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, want);
    }
}

// A break event ends the achievement's chance for the level: its completion trigger is gone.
TEST_F(AchieveTest, BreakEventsRemoveTheCompletion)
{
    using T = AchieveTest;
    struct Case {
        uint32_t flag;
        uint32_t level;
        const char* removed;
        std::function<void(T&)> brk;
    };
    const Case cases[] = {
        {4, 0, "achieve_catmaniac_complete", [](T& t) { t.fire(18, 0); }},
        {3, 89, "achieve_catcherinthesand1", [](T& t) { t.fire(14, 1); }},
        {3, 89, "achieve_catcherinthesand1", [](T& t) { t.fire(14, 0); }},
        {32, 89, "achieve_wellwellused_complete", [](T& t) { t.fire(19, 0); }},
        {24, 0, "achieve_nogaswasted_complete", [](T& t) {
             // 19 of 302 take 38 units, so this trip ends two units short of full and breaks the
             // achievement.
             t.pm->transportLevel[1] = 1;
             t.stock(302, 19);
             t.pm->addOrderMax(1, 302); // 38 of 40 units
             t.pm->sendTransport(1);
             t.fire(8, 8);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        fresh();
        start(c.level);
        // Without this check a misspelled or unregistered name would also be missing after the
        // break, and the test would prove nothing.
        ASSERT_NE(triggers->find(c.removed), nullptr);
        c.brk(*this);
        EXPECT_EQ(triggers->find(c.removed), nullptr);
        complete();
        EXPECT_FALSE(has(c.flag));
    }

    // A full truck at the end of a trip keeps no gas wasted open for the next trip.
    fresh();
    start(0);
    pm->transportLevel[1] = 1;
    // 40 of 302 would take 80 units, twice the truck's load, so addOrderMax is limited by the
    // truck and not by the stock.
    stock(302, 40);
    pm->addOrderMax(1, 302);
    pm->sendTransport(1);
    fire(8, 8);
    ASSERT_NE(triggers->find("achieve_nogaswasted_break"), nullptr);
    // A trigger that has fired stays quiet until it is armed again, so the break trigger must
    // stand unfired to catch a later trip that isn't full.
    EXPECT_FALSE(triggers->find("achieve_nogaswasted_break")->fired);
    EXPECT_NE(triggers->find("achieve_nogaswasted_complete"), nullptr);
}

TEST_F(AchieveTest, LevelOnlyAchievementsRegisterOnTheirLevels)
{
    const char* const lastOnly[] = {"achieve_masterfarmer", "achieve_catcherinthesand1", "achieve_catcherinthesand2",
                                    "achieve_catcherinthesand3", "achieve_wellwellused_break",
                                    "achieve_wellwellused_complete"};
    // Indexes 79 and 88 sit just before the two special levels, so a rule that is off by one shows
    // up.
    struct Case {
        uint32_t index;
        bool last, entrepreneur;
    } cases[] = {{0, false, false}, {79, false, false}, {80, false, true}, {88, false, false}, {89, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        start(c.index);
        for (const char* name : lastOnly)
            EXPECT_EQ(triggers->find(name) != nullptr, c.last) << name;
        EXPECT_EQ(triggers->find("achieve_entrepneur") != nullptr, c.entrepreneur);
    }
    // Every trigger of a level with nothing earned: 84 on an ordinary level, 6 more on the last.
    start(0);
    EXPECT_EQ(triggers->size(), 84u);
    start(89);
    EXPECT_EQ(triggers->size(), 90u);
    // Index 80 adds achieve_entrepneur alone: 84 + 1.
    start(80);
    EXPECT_EQ(triggers->size(), 85u);
}

TEST_F(AchieveTest, EarnedAchievementsRegisterNothing)
{
    std::fill(std::begin(pm->achievementFlags), std::end(pm->achievementFlags), 1);
    pm->achievementFlags[19] = 0;
    start(89);
    ASSERT_EQ(triggers->size(), 1u); // the shared timer waits for both of its achievements
    EXPECT_NE(triggers->find("achieve_timer"), nullptr);
    // Flags are read when a level starts, so each change here needs another start() before the
    // registry shows it.
    pm->achievementFlags[19] = 1;
    pm->achievementFlags[7] = 0;
    start(89);
    EXPECT_NE(triggers->find("achieve_timer"), nullptr);
    pm->achievementFlags[7] = 1;
    start(89);
    EXPECT_EQ(triggers->size(), 0u);

    // Earned in one level, gone from the next.
    fresh();
    start(0);
    for (int i = 0; i < 10; ++i)
        fire(21, 7, 1);
    ASSERT_TRUE(has(5));
    start(1);
    // One achievement can own several triggers. Ten events for animal 7 earned it, and the
    // triggers for the other animals must be gone as well.
    EXPECT_EQ(triggers->find("achieve_babyboom_cow"), nullptr);
    EXPECT_EQ(triggers->find("achieve_babyboom_sheep"), nullptr);
    EXPECT_NE(triggers->find("achieve_banker"), nullptr);
    for (int i = 0; i < 10; ++i)
        fire(21, 7, 1);
    EXPECT_TRUE(told().empty());
}

// Progress that adds up over levels, and progress that starts over with each one.
TEST_F(AchieveTest, CountersAcrossLevels)
{
    // One hour earns just for a minute; farming vacation waits for twelve.
    start(0);
    // One millisecond short of an hour: 3599999. The single millisecond of the next level makes
    // 3600000.
    leave(3599999);
    EXPECT_FALSE(has(19));
    start(1);
    leave(1);
    EXPECT_TRUE(has(19));
    EXPECT_FALSE(has(7));
    start(2);
    EXPECT_NE(triggers->find("achieve_timer"), nullptr);
    // 3600000 + 39599999 = 43199999, again one short of the twelve hours, 43200000.
    leave(39599999);
    EXPECT_FALSE(has(7));
    start(3);
    leave(1);
    EXPECT_TRUE(has(7));
    EXPECT_EQ(pm->achievementCounters[2], 43200000u);
    // The list belongs to the current scene, so 19, reported two levels earlier, isn't in it.
    EXPECT_EQ(told(), std::vector<uint32_t>{7});
    start(4);
    EXPECT_EQ(triggers->find("achieve_timer"), nullptr);

    // Baby boom counts per level: five cows in each of two levels earn nothing, ten in one do.
    start(5);
    for (int i = 0; i < 5; ++i)
        fire(21, 2, 1);
    start(6);
    for (int i = 0; i < 5; ++i)
        fire(21, 2, 1);
    EXPECT_FALSE(has(5));
    for (int i = 0; i < 5; ++i)
        fire(21, 2, 1);
    EXPECT_TRUE(has(5));

    // Moles beaten add up over levels.
    start(7);
    for (int i = 0; i < 30; ++i)
        fire(4, 2);
    start(8);
    // 30 + 19 = 49, and the next one is the fiftieth.
    for (int i = 0; i < 19; ++i)
        fire(4, 2);
    EXPECT_FALSE(has(29));
    fire(4, 2);
    EXPECT_TRUE(has(29));
}

TEST_F(AchieveTest, FastAndFullNeedsRoomBetweenFills)
{
    start(0);
    pm->setStorageLevel(1);
    stock(301, 100);
    EXPECT_EQ(pm->achievementCounters[22], 1u);
    fire(1, 310, 0); // still full
    EXPECT_EQ(pm->achievementCounters[22], 1u);
    stock(301, 98);
    EXPECT_EQ(pm->achievementCounters[22], 1u);
    // 98 units and one 302 of 2 units make 100, so a fill is counted whichever product completes
    // it.
    stock(302, 1);
    EXPECT_EQ(pm->achievementCounters[22], 2u);
}

TEST_F(AchieveTest, GoldenChildLooksAtTheFirstSevenLids)
{
    for (LevelRecord* r : pm->getAllLevels())
        r->flags |= LevelRecord::FLAG_GOLD;
    // Completing level number 8 registers nothing for it.
    start(7);
    complete();
    EXPECT_FALSE(has(10));
    // Without a lid-7 level the first seven can't all be gold.
    pm->levels.erase(pm->findLevelByLid(7)->name);
    // Drops the manager's cached pointer too, so that no later lookup uses something kept from
    // before the erase.
    pm->cached = nullptr;
    start(0);
    complete();
    EXPECT_FALSE(has(10));
    EXPECT_TRUE(has(9)); // every level left is gold
}

TEST_F(AchieveTest, HereWeGoAgainOnTheFifthCompletionOnly)
{
    for (uint32_t finished = 1; finished <= 7; ++finished) {
        SCOPED_TRACE(finished);
        fresh();
        // finishLevel counts this completion before complete() fires the event, so the rule sees
        // finished: with 4 set here it sees 5 and earns.
        pm->getLevelByIndex(2)->completions = finished - 1;
        start(2);
        pm->finishLevel(1000, 0);
        complete();
        EXPECT_EQ(has(14), finished == 5);
    }
}

TEST_F(AchieveTest, IndustriousRuns)
{
    // The cases trace the length of a run. Two starts, a break and four more give a longest run of
    // four, which isn't enough; two starts, three ignored codes and three more still make five.
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> starts; // building code, level
        bool earned;
    } cases[] = {
        {"five in a row", {{134, 4}, {134, 4}, {134, 4}, {134, 4}, {134, 4}}, true},
        {"four", {{134, 4}, {134, 4}, {134, 4}, {134, 4}}, false},
        {"a lower building breaks the run", {{134, 4}, {134, 4}, {121, 1}, {134, 4}, {134, 4}, {134, 4}, {134, 4}}, false},
        {"a lower level on a top code breaks it", {{134, 4}, {134, 4}, {134, 3}, {134, 4}, {134, 4}, {134, 4}, {134, 4}}, false},
        {"after a break, five again", {{134, 4}, {121, 1}, {134, 4}, {134, 4}, {134, 4}, {134, 4}, {134, 4}}, true},
        {"another top type clears the first type's run", {{134, 4}, {134, 4}, {134, 4}, {134, 4}, {149, 4}, {134, 4}}, false},
        {"another top type runs on its own", {{134, 4}, {149, 4}, {149, 4}, {149, 4}, {149, 4}, {149, 4}}, true},
        {"codes outside the buildings are ignored", {{134, 4}, {134, 4}, {189, 4}, {94, 4}, {-6, 4}, {134, 4}, {134, 4}, {134, 4}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        start(0);
        for (const auto& s : c.starts) {
            // Both events are sent for one start, and it must count once: the case with four
            // starts sends eight events and earns nothing.
            fire(17, s.first, s.second);
            fire(20, s.first, s.second);
        }
        EXPECT_EQ(has(17), c.earned);
    }
}

TEST_F(AchieveTest, UnlockReportsOnceAndIgnoresOtherIndexes)
{
    start(0);
    achieve->unlock(12);
    achieve->unlock(12);
    EXPECT_EQ(told(), std::vector<uint32_t>{12});
    testing_support::LogCapture log;
    // 34 is the first index past the end, and 0xFFFFFFFF is what -1 becomes as uint32_t. Both must
    // be logged and change nothing.
    achieve->unlock(34);
    achieve->unlock(0xFFFFFFFFu);
    EXPECT_EQ(log.count("Achieve::unlock() Unknown achievement"), 2);
    EXPECT_EQ(told(), std::vector<uint32_t>{12});
    // With nobody listening, unlock still has to set the flag.
    pm->listener = nullptr;
    achieve->unlock(13);
    EXPECT_TRUE(has(13));
}

TEST_F(AchieveTest, FlagsAndCountersSurviveASave)
{
    start(0);
    for (int i = 0; i < 7; ++i)
        fire(4, 2);
    leave(123456);
    achieve->unlock(22);
    // Index 22 is the last of the 23 counters, so a save that stops one short would lose this
    // value.
    pm->achievementCounters[22] = 17;
    // The scene has to go before its manager is replaced below.
    end();
    ASSERT_TRUE(pm->save());
    std::vector<uint32_t> counters(pm->achievementCounters, pm->achievementCounters + 23);
    pm = std::make_unique<ProfileManager>(user, kKey);
    EXPECT_EQ(std::vector<uint32_t>(pm->achievementCounters, pm->achievementCounters + 23), counters);
    EXPECT_EQ(pm->achievementCounters[1], 7u);
    EXPECT_EQ(pm->achievementCounters[2], 123456u);
    EXPECT_TRUE(has(22));
    // Triggers are registered from the flags, so the missing trigger shows that a new level uses
    // the restored flag.
    start(0);
    EXPECT_EQ(triggers->find("achieve_masscollector"), nullptr);
}

TEST_F(AchieveTest, EveryTitleAndDescriptionIsInTheLocaleTable)
{
    kel::LocaleManager locale;
    std::unique_ptr<kel::ResourceData> table(
        kel::ResourceData::OpenFile((std::string(std::getenv("VDR_GAME_DIR")) + "/store/MTF_1.0").c_str()));
    ASSERT_TRUE(locale.Load(table.get()));
    for (const std::string& language : locale.GetLanguages()) {
        ASSERT_TRUE(locale.SetLanguage(language));
        for (uint32_t n = 0; n < Achieve::kAchievements; ++n) {
            // textKey starts with "$", which the locale table's own keys don't have. A missing
            // text comes back as a string with "Not_Found:" in it, not as an error.
            std::string key = std::string(Achieve::textKey(n)).substr(1);
            EXPECT_EQ(locale.GetString(key).find("Not_Found:"), std::string::npos) << language << " " << key;
            EXPECT_EQ(locale.GetString(key + "_descr").find("Not_Found:"), std::string::npos) << language << " " << key;
        }
    }
    EXPECT_EQ(std::string(Achieve::textKey(3)), "$ach_catcher_in_the_sand");
    EXPECT_EQ(Achieve::textKey(34), nullptr);
}

} // namespace
