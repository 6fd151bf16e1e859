// Icon names by entity type code, every one of them present in the store, and the upgrade value of a building code.
#include "ui/IconTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(IconTablesTest, EntityCodesNameTheirIcons)
{
    const std::string icons = "store/textures/ui/icons/";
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
    for (uint32_t uid : {0u, 8u, 12u, 99u, 185u, 199u, 210u, 300u, 326u, 399u, 401u, 510u, 515u, 517u})
        EXPECT_EQ(vdr::EntityIconName(uid), "") << uid;
}

TEST(IconTablesTest, EveryNamedIconIsInTheStore)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    ASSERT_NE(game, nullptr);
    int named = 0;
    for (uint32_t uid = 0; uid <= 520; ++uid) {
        std::string name = vdr::EntityIconName(uid);
        if (name.empty())
            continue;
        ++named;
        EXPECT_TRUE(std::ifstream(std::string(game) + "/" + name + ".png").good()) << uid << " " << name;
    }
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
    for (uint32_t index = 0; index <= 33; ++index) {
        for (bool disabled : {false, true})
            EXPECT_TRUE(std::ifstream(std::string(game) + "/" + vdr::AchievementIconName(index, disabled) + ".png").good())
                << index;
    }
}

TEST(IconTablesTest, WellsShowTheirChargesOtherBuildingsTheirLevel)
{
    const int32_t cases[][2] = {{100, 0}, {101, 5}, {102, 7}, {103, 10}, {104, 1}, {105, 0}, {108, 3}, {184, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(vdr::BuildingUpgradeValue(c[0]), c[1]) << c[0];
}

} // namespace
