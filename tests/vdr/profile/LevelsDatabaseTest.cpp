// Levels database: merging the root-less levels file, times, codes, availability, sorted lists, cached look-ups.
#include "ProfileTestSupport.h"

#include "profile/LevelsDatabase.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace {

using namespace profile_test;
using vdr::LevelRecord;
using vdr::LevelsDatabase;

class LevelsDatabaseTest : public ProfileFolder {
protected:
    bool merge(const std::string& file = "store/levels.xml")
    {
        std::unique_ptr<kel::ResourceData> resource(kel::ResourceData::OpenFile(file.c_str()));
        return db.updateData(resource.get());
    }
    std::vector<std::string> names(const std::vector<LevelRecord*>& list)
    {
        std::vector<std::string> out;
        for (LevelRecord* r : list)
            out.push_back(r->name);
        return out;
    }
    LevelsDatabase db;
};

TEST_F(LevelsDatabaseTest, MergeReadsEveryTopLevelLevel)
{
    testing_support::LogCapture log;
    ASSERT_TRUE(merge());
    EXPECT_EQ(log.count("A level without name is skipped"), 1);
    EXPECT_EQ(db.count, 4u); // the second "alpha" is ignored
    ASSERT_EQ(db.levels.size(), 4u);
    struct Expected {
        const char* name;
        uint32_t index, lid;
        int32_t giver;
        uint32_t time, flags;
        std::vector<uint32_t> requires;
    } expected[] = {
        {"alpha", 0, 1, vdr::GIVER_GRANDDAD, 90000, 1, {}},
        {"bravo", 1, 2, vdr::GIVER_ALIEN, 45000, 0, {1}},
        {"charlie", 2, 3, vdr::GIVER_NONE, 120000, 0, {2}},
        {"delta", 3, 4, vdr::GIVER_PET, 0, 0, {1, 3}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const LevelRecord& r = *db.levels.at(e.name);
        EXPECT_EQ(r.index, e.index);
        EXPECT_EQ(r.lid, e.lid);
        EXPECT_EQ(r.giver, e.giver);
        EXPECT_EQ(r.time, e.time);
        EXPECT_EQ(r.flags, e.flags);
        EXPECT_EQ(r.script, e.name);
        ASSERT_EQ(r.requires.size(), e.requires.size());
        for (size_t i = 0; i < e.requires.size(); ++i) {
            EXPECT_EQ(r.requires[i].kind, 1u);
            EXPECT_EQ(r.requires[i].lid, e.requires[i]);
        }
    }
    EXPECT_EQ(db.levels.at("alpha")->localizedName, "$title_alpha");
    EXPECT_EQ(db.levels.at("bravo")->localizedName, "");

    // A second merge adds nothing; a level the file gains gets the next index.
    Write(root + "/store/levels.xml", std::string(kLevelsXml) + "<level lid=\"7\" name=\"echo\"/>\n");
    ASSERT_TRUE(merge());
    EXPECT_EQ(db.count, 5u);
    EXPECT_EQ(db.levels.at("echo")->index, 4u);
    EXPECT_EQ(db.levels.at("echo")->flags, 0u);
}

TEST_F(LevelsDatabaseTest, FilesThatCannotBeMerged)
{
    testing_support::LogCapture log;
    EXPECT_FALSE(merge("store/missing.xml"));
    EXPECT_EQ(log.count("LevelsDatabase::updateData() Level Database not opened"), 1);

    Write(root + "/store/nolevels.xml", "<other/><more/>");
    testing_support::LogCapture quiet;
    EXPECT_FALSE(merge("store/nolevels.xml"));
    EXPECT_EQ(quiet.count("LevelsDatabase"), 0);
    EXPECT_EQ(db.count, 0u);
}

TEST(LevelTimeTest, MinutesAndSeconds)
{
    struct Case {
        const char* text;
        uint32_t ms;
    } cases[] = {{"1.30", 90000}, {"0.45", 45000}, {"2", 120000}, {"0.05", 5000}, {"10.59", 659000},
                 {"abc", 0},      {"-1", 0},        {"", 0},       {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelsDatabase::parseTime(c.text), c.ms) << (c.text ? c.text : "(none)");
}

TEST(LevelCodesTest, GiversAndScenes)
{
    const char* givers[] = {"granddad", "grandma", "pet", "head", "confect", "mayor", "chef", "trader", "alien"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(LevelsDatabase::giverCode(givers[i]), i);
    EXPECT_EQ(LevelsDatabase::giverCode("Granddad"), -1);
    EXPECT_EQ(LevelsDatabase::giverCode(nullptr), -1);
    EXPECT_EQ(LevelsDatabase::sceneCode("scene_town"), 0);
    EXPECT_EQ(LevelsDatabase::sceneCode("scene_player_farm"), 1);
    EXPECT_EQ(LevelsDatabase::sceneCode("scene_village"), 2);
    EXPECT_EQ(LevelsDatabase::sceneCode("scene_grand_farm"), 3);
    EXPECT_EQ(LevelsDatabase::sceneCode("scene_moon"), -1);
}

TEST_F(LevelsDatabaseTest, AvailabilityAndLists)
{
    ASSERT_TRUE(merge());
    EXPECT_EQ(names(db.getOpenLevels()), std::vector<std::string>({"alpha"}));
    db.levels.at("alpha")->flags |= LevelRecord::FLAG_COMPLETED;
    // Only open level completed: it is still the last open one; the open list is empty.
    EXPECT_EQ(db.getLastOpenLevel()->name, "alpha");
    EXPECT_TRUE(db.getOpenLevels().empty());

    // One pass: bravo and delta (either of lids 1 and 3) open; charlie needs bravo completed.
    EXPECT_TRUE(db.updateAvailability());
    EXPECT_EQ(names(db.getOpenLevels()), std::vector<std::string>({"bravo", "delta"}));
    EXPECT_EQ(db.levels.at("charlie")->flags, 0u);
    EXPECT_EQ(db.getLastOpenLevel()->name, "delta");
    EXPECT_EQ(names(db.getAllLevels()), std::vector<std::string>({"alpha", "bravo", "charlie", "delta"}));
    EXPECT_EQ(names(db.getLevelsByGiver(vdr::GIVER_PET)), std::vector<std::string>({"delta"}));
    EXPECT_EQ(names(db.getReachedLevelsByGiver(vdr::GIVER_NONE)), std::vector<std::string>());
    EXPECT_EQ(names(db.getReachedLevelsByGiver(vdr::GIVER_GRANDDAD)), std::vector<std::string>({"alpha"}));

    db.levels.at("bravo")->flags |= LevelRecord::FLAG_COMPLETED;
    db.updateAvailability();
    EXPECT_EQ(db.levels.at("charlie")->flags, 1u);

    db.levels.at("alpha")->bestTime = 5;
    db.levels.at("alpha")->completions = 2;
    db.resetProgress();
    for (auto& item : db.levels) {
        EXPECT_EQ(item.second->flags, item.second->lid == 1 ? 1u : 0u);
        EXPECT_EQ(item.second->bestTime, 0u);
        EXPECT_EQ(item.second->time, 0u);
        EXPECT_EQ(item.second->completions, 0u);
    }
}

TEST_F(LevelsDatabaseTest, CachedLookups)
{
    ASSERT_TRUE(merge());
    EXPECT_EQ(db.getIndexByName("charlie"), 2);
    EXPECT_EQ(db.cached->name, "charlie");
    EXPECT_EQ(db.getIndexByName("nothing"), -1);
    EXPECT_EQ(db.cached->name, "charlie");
    EXPECT_STREQ(db.getLevelName(1), "bravo");
    EXPECT_EQ(db.cached->name, "bravo");
    // Lid 2 is the cached record's; lid 4 is found by walking, and the cache stays.
    EXPECT_EQ(db.findLevelByLid(2), db.cached);
    EXPECT_EQ(db.findLevelByLid(4)->name, "delta");
    EXPECT_EQ(db.cached->name, "bravo");
    EXPECT_EQ(db.findLevelByLid(42), nullptr);
    EXPECT_EQ(db.getLevelName(9), nullptr);
    EXPECT_EQ(db.cached->name, "delta"); // the last record walked
    EXPECT_EQ(db.getLevelByIndex(9), nullptr);
    EXPECT_EQ(db.getLevelByIndex(3)->name, "delta");
    EXPECT_EQ(db.getSceneType(0), 1);
    EXPECT_EQ(db.getSceneType(1), 3);
    EXPECT_EQ(db.getSceneType(2), 0);
    EXPECT_EQ(db.getSceneType(3), 2);
    EXPECT_EQ(db.getSceneType(9), -1);
}

TEST(LevelsFileTest, TheGamesNinetyLevels)
{
    std::string path = std::string(std::getenv("VDR_SOURCE_DIR")) + "/store/levels.xml";
    std::unique_ptr<kel::ResourceData> resource(kel::ResourceData::OpenFile(path.c_str()));
    LevelsDatabase db;
    ASSERT_TRUE(db.updateData(resource.get()));
    ASSERT_EQ(db.count, 90u);
    std::set<int32_t> givers;
    std::set<int32_t> scenes;
    for (uint32_t index = 0; index < 90; ++index) {
        LevelRecord* r = db.getLevelByIndex(index);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->lid, index + 1); // lids 1 to 90 in file order
        EXPECT_NE(r->time, 0u);
        EXPECT_FALSE(r->script.empty());
        EXPECT_EQ(r->localizedName, "$title_" + r->script);
        EXPECT_EQ(r->requires.empty(), index == 0);
        givers.insert(r->giver);
        scenes.insert(LevelsDatabase::sceneCode(r->scene));
    }
    // The grandma and the helper offer no levels of their own: the grandparents offer the granddad's.
    EXPECT_EQ(givers, std::set<int32_t>({vdr::GIVER_GRANDDAD, vdr::GIVER_HEAD, vdr::GIVER_CONFECT, vdr::GIVER_MAYOR,
                                         vdr::GIVER_CHEF, vdr::GIVER_TRADER, vdr::GIVER_ALIEN}));
    EXPECT_EQ(scenes, std::set<int32_t>({0, 1, 2, 3}));
    EXPECT_EQ(db.getIndexByName("1_warm_welcome"), 0) << "the name a new game asks for";

    // Finishing every level in order opens the next one each time.
    for (uint32_t index = 0; index < 90; ++index) {
        LevelRecord* r = db.getLevelByIndex(index);
        ASSERT_TRUE(r->flags & LevelRecord::FLAG_OPEN) << r->name;
        r->flags |= LevelRecord::FLAG_COMPLETED;
        db.updateAvailability();
    }
}

// The story's parts: each level's giver is one whose hub offers it while it is the next level (the grandparents
// offer the granddad's and the trader's, the trader his own), and it plays at that hub's location, which has opened
// by then; the first twelve are the granddad's on the player's farm, where the story starts.
TEST(LevelsFileTest, EachLevelBelongsToItsPartOfTheStoryAndItsGiversLocation)
{
    std::string path = std::string(std::getenv("VDR_SOURCE_DIR")) + "/store/levels.xml";
    std::unique_ptr<kel::ResourceData> resource(kel::ResourceData::OpenFile(path.c_str()));
    LevelsDatabase db;
    ASSERT_TRUE(db.updateData(resource.get()));
    enum { TOWN = 0, PLAYER_FARM = 1, VILLAGE = 2, GRAND_FARM = 3 };
    const struct Part {
        uint32_t first, last;
        std::set<int32_t> givers;
        int32_t scene;
    } parts[] = {
        {1, 12, {vdr::GIVER_GRANDDAD}, PLAYER_FARM},
        {13, 19, {vdr::GIVER_GRANDDAD, vdr::GIVER_TRADER}, GRAND_FARM},
        {20, 20, {vdr::GIVER_TRADER}, PLAYER_FARM},
        {21, 35, {vdr::GIVER_CHEF}, TOWN},
        {36, 50, {vdr::GIVER_MAYOR}, TOWN},
        {51, 65, {vdr::GIVER_CONFECT}, VILLAGE},
        {66, 80, {vdr::GIVER_HEAD}, VILLAGE},
        {81, 90, {vdr::GIVER_ALIEN}, GRAND_FARM},
    };
    for (const Part& part : parts) {
        for (uint32_t lid = part.first; lid <= part.last; ++lid) {
            LevelRecord* r = db.findLevelByLid(lid);
            ASSERT_NE(r, nullptr) << lid;
            EXPECT_EQ(part.givers.count(r->giver), 1u) << "lid " << lid << " giver " << r->giver;
            EXPECT_EQ(LevelsDatabase::sceneCode(r->scene), part.scene) << "lid " << lid;
        }
    }
    // A location's icon opens when a level of lid 7 (player farm), 12 (grand farm), 20 (town) or 50 (village) or
    // more is finished; only the first levels play before theirs.
    const uint32_t opens[4] = {20, 7, 50, 12};
    for (uint32_t index = 0; index < db.count; ++index) {
        LevelRecord* r = db.getLevelByIndex(index);
        ASSERT_NE(r, nullptr);
        const int32_t scene = LevelsDatabase::sceneCode(r->scene);
        ASSERT_GE(scene, 0) << r->name;
        if (scene != PLAYER_FARM) {
            EXPECT_GT(r->lid, opens[scene]) << r->name;
        }
    }
}

} // namespace
