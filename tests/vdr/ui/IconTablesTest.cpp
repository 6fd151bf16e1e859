// Icon names by entity type code, every one of them present in the store, and the upgrade value of a building code.
#include "ui/IconTables.h"
#include "world/ProductionTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks the lookups that turn number codes into texture names, textures, atlas cells and upgrade
// values. Sample codes are compared with exact results, while codes in a gap or past an end must
// give an empty name, null or false. Other tests sweep whole code ranges and open a .png for the
// names they get. The names are relative to the game directory and have no extension, so these
// tests take the directory from VDR_GAME_DIR and add ".png" themselves.
TEST(IconTablesTest, EntityCodesNameTheirIcons)
{
    const std::string icons = "store/textures/ui/icons/";
    // Several codes may share a picture: 100 and 101 both give well_1, 200 and 201 both car_1, 301
    // and 306 both item_chicken.
    const struct {
        uint32_t uid;
        std::string name;
    } cases[] = {
        {1, icons + "creatures/chicken"},       {11, icons + "creatures/mole_helmet"},
        {100, icons + "buildings/well_1"},      {101, icons + "buildings/well_1"},
        {184, icons + "buildings/grill_4"},     {117, icons + "buildings/dryer_2"},
        {200, icons + "transport/car_1"},       {201, icons + "transport/car_1"},
        {209, icons + "transport/plane_4"},     {301, icons + "drop/item_chicken"},
        {306, icons + "drop/item_chicken"},     {325, icons + "drop/item_grill"},
        {400, icons + "drop/item_money"},       {501, "store/textures/ui/hint/npc_grandpa"},
        {509, "store/textures/ui/hint/npc_alien"}, {516, icons + "helper"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vdr::EntityIconName(c.uid), c.name) << c.uid;
    // Mostly the neighbours of valid codes: 185 follows 184, 210 follows 209, 517 follows 516.
    // Code 8 is a gap inside the creatures, and 510 has no icon here although NpcPortraitCell has
    // a cell for it.
    for (uint32_t uid : {0u, 8u, 12u, 99u, 185u, 199u, 210u, 300u, 326u, 399u, 401u, 510u, 515u, 517u})
        EXPECT_EQ(vdr::EntityIconName(uid), "") << uid;
}

TEST(IconTablesTest, EveryNamedIconIsInTheStore)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    // The assert ends the test before a null pointer could reach the std::string constructor.
    ASSERT_NE(game, nullptr);
    int named = 0;
    // The range runs a little past 516, the highest code given a name in the test above.
    for (uint32_t uid = 0; uid <= 520; ++uid) {
        std::string name = vdr::EntityIconName(uid);
        if (name.empty())
            continue;
        ++named;
        EXPECT_TRUE(std::ifstream(std::string(game) + "/" + name + ".png").good()) << uid << " " << name;
    }
    // The exact count keeps the sweep from passing on a lookup that answers mostly empty names.
    // Adding or removing an icon code between 0 and 520 means changing this number.
    EXPECT_EQ(named, 141);
}

TEST(IconTablesTest, AchievementsNameTheirIconsAndTheGreyedOnes)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(vdr::AchievementIconName(2), "store/textures/ui/icons/achievements/banker");
    EXPECT_EQ(vdr::AchievementIconName(2, true), "store/textures/ui/icons/achievements/banker_disabled");
    EXPECT_EQ(vdr::AchievementIconName(33), "store/textures/ui/icons/achievements/zoos_best_friend");
    EXPECT_EQ(vdr::AchievementIconName(34), "");
    // Empty names are not skipped here: one would give the path "/.png" and fail, so index 0 needs
    // its picture as much as 33 does.
    for (uint32_t index = 0; index <= 33; ++index) {
        for (bool disabled : {false, true})
            EXPECT_TRUE(std::ifstream(std::string(game) + "/" + vdr::AchievementIconName(index, disabled) + ".png").good())
                << index;
    }
}

TEST(IconTablesTest, OtherLookupsNameTheirPicturesAndNullOutsideTheirTables)
{
    const std::string icons = "store/textures/ui/icons/";
    EXPECT_EQ(vdr::BigCreatureIconName(1), icons + "creatures_big/chicken");
    EXPECT_EQ(vdr::BigCreatureIconName(11), icons + "creatures_big/mole_helmet");
    EXPECT_EQ(vdr::CollectionSetIconName(1), icons + "collection/set/resources");
    EXPECT_EQ(vdr::CollectionSetIconName(17), icons + "collection/set/fisher");
    EXPECT_EQ(vdr::CollectionItemIconName(1), icons + "collection/resources_coal");
    // A greyed piece keeps its file name and changes its directory, whereas a greyed achievement
    // keeps the directory and gets "_disabled" at the end of its name.
    EXPECT_EQ(vdr::CollectionItemIconName(1, true), icons + "collection_disabled/resources_coal");
    EXPECT_EQ(vdr::CollectionItemIconName(37), icons + "collection/cook_book");
    EXPECT_EQ(vdr::CollectionItemIconName(85, true), icons + "collection_disabled/fisher_bait");
    EXPECT_EQ(vdr::SpeakerPortraitName(1), icons + "cutscene/npc_grandpa");
    EXPECT_EQ(vdr::SpeakerPortraitName(18), icons + "cutscene/npc_female_farmer");
    // 0 and 12 lie outside the creature codes 1 to 11, and 8 is a gap within them.
    for (uint32_t kind : {0u, 8u, 12u})
        EXPECT_EQ(vdr::BigCreatureIconName(kind), "") << kind;
    for (uint32_t set : {0u, 18u})
        EXPECT_EQ(vdr::CollectionSetIconName(set), "") << set;
    for (uint32_t piece : {0u, 86u})
        for (bool disabled : {false, true})
            EXPECT_EQ(vdr::CollectionItemIconName(piece, disabled), "") << piece;
    // Speaker 3 is a gap between the valid ends 1 and 18.
    for (uint32_t speaker : {0u, 3u, 19u})
        EXPECT_EQ(vdr::SpeakerPortraitName(speaker), "") << speaker;
    // Null outside the tables, without asking the content manager.
    EXPECT_EQ(vdr::GetEntityIconTexture(185), nullptr);
    EXPECT_EQ(vdr::GetBigCreatureIconTexture(8), nullptr);
    EXPECT_EQ(vdr::GetCollectionSetIconTexture(18), nullptr);
    EXPECT_EQ(vdr::GetCollectionItemDisabledIconTexture(0), nullptr);
    EXPECT_EQ(vdr::GetSpeakerPortraitTexture(3), nullptr);
    EXPECT_EQ(vdr::GetAchievementDisabledIconTexture(34), nullptr);
}

TEST(IconTablesTest, EveryPictureOfTheOtherLookupsIsInTheStore)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::vector<std::string> names;
    // One range serves all the tables: the collection pieces reach furthest, to 85, and codes
    // beyond a shorter table give empty names, which the check below skips.
    for (uint32_t code = 0; code <= 90; ++code) {
        names.push_back(vdr::BigCreatureIconName(code));
        names.push_back(vdr::CollectionSetIconName(code));
        names.push_back(vdr::CollectionItemIconName(code));
        names.push_back(vdr::CollectionItemIconName(code, true));
        names.push_back(vdr::SpeakerPortraitName(code));
    }
    // These two pictures have no code in the swept lookups, so their names are added by hand.
    names.push_back("store/textures/ui/icons/collection/set/empty");
    names.push_back("store/textures/ui/icons/npcs");
    for (const std::string& name : names)
        if (!name.empty()) {
            EXPECT_TRUE(std::ifstream(std::string(game) + "/" + name + ".png").good()) << name;
        }
}

TEST(IconTablesTest, CharactersPickTheirPortraitAtlasCells)
{
    const struct {
        uint32_t code;
        int32_t column, row;
    } cases[] = {{501, 1, 3}, {502, 1, 3}, {507, 1, 1}, {509, 2, 1}, {510, 4, 3}, {516, 2, 4}};
    for (const auto& c : cases) {
        // Fresh zeros in each pass keep a cell left by the previous code from passing for this
        // one's answer.
        int32_t column = 0, row = 0;
        ASSERT_TRUE(vdr::NpcPortraitCell(c.code, column, row)) << c.code;
        EXPECT_EQ(column, c.column) << c.code;
        EXPECT_EQ(row, c.row) << c.code;
    }
    int32_t column = 0, row = 0;
    // 500 and 517 lie just outside the character codes 501 to 516.
    EXPECT_FALSE(vdr::NpcPortraitCell(500, column, row));
    EXPECT_FALSE(vdr::NpcPortraitCell(517, column, row));
}

TEST(IconTablesTest, WellsShowTheirChargesOtherBuildingsTheirLevel)
{
    // Pairs of building code and expected value. 100 and 101 share an icon, yet give 0 and 5; the
    // charges then rise to 7 and 10. From 104 the value is a level, so 184, whose icon is grill_4,
    // gives 4.
    const int32_t cases[][2] = {{100, 0}, {101, 5}, {102, 7}, {103, 10}, {104, 1}, {105, 0}, {108, 3}, {184, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(vdr::BuildingUpgradeValue(c[0]), c[1]) << c[0];
}

} // namespace
