// The hub locations' tables: givers by id and progress at every threshold's edge, poses, music, and the avatar's variants.
#include "story/HubLocations.h"
#include "story/PlayerAvatar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "slot:model" for every placement, in placing order; "avatar" / "adult" for the player.
std::string Cast(int32_t id, uint32_t L)
{
    // Flattens the placement list into one string, so a table row checks slots, people, their
    // order and their number in a single comparison. For id 6 at L 20 it gives "0:npc_trader
    // 1:avatar".
    std::string out;
    for (const vdr::ActorPlacement& p : vdr::HubActorPlacements(id, L)) {
        // The space goes before every entry but the first, so an empty list stays "" and matches
        // the rows that expect nobody.
        if (!out.empty())
            out += ' ';
        out += std::to_string(p.slot) + ":";
        // A placement without an npc is the player, and forceAdult then tells the adult from the
        // ordinary avatar.
        if (!p.npc)
            out += p.forceAdult ? "adult" : "avatar";
        else
            out += p.npc->prefix;
        // Compared by address because the digging trader's prefix is npc_trader too, so the name
        // alone would not show which table entry was placed.
        if (p.npc == &vdr::kNpcDiggingTrader)
            out += "(dig)";
        if (!p.withPath)
            out += "(no path)";
    }
    return out;
}

TEST(HubLocationsTest, GiversStandByIdAndLastOpenLevelAtEachThresholdsEdge)
{
    // Rows come in pairs on both sides of a threshold, which belongs to the new cast: in the town
    // the cook is missing at 20 and stands at 21. The trader of id 6 has an upper bound as well,
    // present from 20 to 89 and gone at 90.
    struct Case {
        int32_t id;
        uint32_t L;
        const char* cast;
    } const cases[] = {
        {4, 20, ""},
        {4, 21, "0:npc_cook"},
        {4, 35, "0:npc_cook"},
        {4, 36, "0:npc_cook 1:npc_mayor"},
        {14, 95, ""}, // town cutscenes and the credits bring no actors
        {30, 95, ""},
        {5, 0, "1:npc_grandma"}, // no open level
        {5, 7, "1:npc_grandma"},
        {5, 8, "0:npc_grandpa 1:npc_grandma"},
        {5, 80, "0:npc_grandpa 1:npc_grandma"},
        {5, 81, "0:npc_grandpa 1:npc_grandma 2:npc_alien"},
        {5, 89, "0:npc_grandpa 1:npc_grandma 2:npc_alien"},
        {5, 90, "0:npc_grandpa 1:npc_grandma 2:npc_alien 3:npc_trader(dig)"},
        {8, 1, "0:npc_grandpa 1:npc_grandma"}, // a cutscene counts whatever L
        {20, 95, "0:npc_grandpa 1:npc_grandma"},
        {6, 19, "1:avatar"},
        {6, 20, "0:npc_trader 1:avatar"},
        {6, 89, "0:npc_trader 1:avatar"},
        {6, 90, "1:avatar"},
        {23, 95, "0:npc_trader 1:avatar"},
        {12, 1, "0:npc_trader 1:avatar"},
        {26, 1, "0:adult(no path)"},
        {7, 50, ""},
        {7, 51, "0:npc_confect"},
        {7, 65, "0:npc_confect"},
        {7, 66, "0:npc_confect 1:npc_elder"},
        {17, 95, ""},
        {19, 95, ""},
        {28, 95, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cast(c.id, c.L), c.cast) << "id " << c.id << " L " << c.L;
}

TEST(HubLocationsTest, FirstClipsAndTagsOfThePlacements)
{
    // L 90 is the lowest level at which id 5 has all four slots filled, so the loop meets every
    // giver of that place.
    for (const vdr::ActorPlacement& p : vdr::HubActorPlacements(5, 90)) {
        SCOPED_TRACE(p.slot);
        // Slot 3 is the digging trader, who starts on a looping "dig". The others start on "idle"
        // without a loop.
        const bool digger = p.slot == 3;
        EXPECT_STREQ(p.firstClip, digger ? "dig" : "idle");
        EXPECT_EQ(p.loop, digger);
        // Tags don't simply follow slots: slots 0, 1 and 2 take tags 1, 2 and 3, while slot 3
        // shares "tag_npc_2" with slot 1.
        EXPECT_STREQ(p.tag, p.slot == 0 ? "tag_npc_1" : p.slot == 2 ? "tag_npc_3" : "tag_npc_2");
    }
    // L 50 lies inside the trader's range, so he fills index 0 and the avatar index 1. The size
    // must hold before farm[1] is read.
    const auto farm = vdr::HubActorPlacements(6, 50);
    ASSERT_EQ(farm.size(), 2u);
    EXPECT_EQ(farm[1].tag, nullptr) << "the avatar walks its path";
    EXPECT_EQ(farm[1].firstClip, nullptr);
    EXPECT_FALSE(farm[1].forceAdult);
    // The std::string makes this compare the text of the last clip and not two pointers.
    EXPECT_EQ(vdr::kNpcFarmTrader.clips.back(), std::string("swoon"));
    EXPECT_EQ(vdr::kNpcDiggingTrader.clips.back(), std::string("dig"));
}

TEST(HubLocationsTest, LocationsGiverKindsAndMusicById)
{
    struct Case {
        int32_t id;
        vdr::HubLocation location;
        // The order counts: each entry is compared with giverKinds at the same index.
        int32_t givers[3];
        // Music goes by id and not by location alone: 27 is the town like 4 and 30, yet has a
        // track of its own.
        const char* music;
    } const cases[] = {
        {4, vdr::HUB_TOWN, {6, 5, 9}, "store/music/music_town"},
        {27, vdr::HUB_TOWN, {6, 5, 9}, "store/sounds/ogg_vdr_irishdance"},
        {30, vdr::HUB_TOWN, {6, 5, 9}, "store/music/music_town"},
        {25, vdr::HUB_GRAND_FARM, {0, 1, 8}, "store/music/music_gramps"},
        {6, vdr::HUB_PLAYER_FARM, {7, 9, 9}, "store/music/music_home"},
        {26, vdr::HUB_PLAYER_FARM, {7, 9, 9}, "store/music/music_home"},
        {18, vdr::HUB_VILLAGE, {4, 3, 9}, "store/music/music_village"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(vdr::HubLocationOf(c.id), c.location);
        const vdr::HubLocationData* data = vdr::HubLocationDataOf(c.id);
        // Stops the test on null, since the loop below reads through the pointer.
        ASSERT_NE(data, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(data->giverKinds[i], c.givers[i]);
        EXPECT_STREQ(vdr::HubMusicOf(c.id), c.music);
    }
    // Ids outside the four locations must give null for both data and music, so callers have to
    // check before use.
    for (int32_t id : {3, 19, 28, 29, 31}) {
        EXPECT_EQ(vdr::HubLocationDataOf(id), nullptr) << id;
        EXPECT_EQ(vdr::HubMusicOf(id), nullptr) << id;
    }
}

TEST(HubLocationsTest, ThePlayersFarmSitsFurtherBackInFourToThreeAndFiveToFourWindows)
{
    // Both poses are output arguments and each successful call overwrites them, so the checks
    // after a call concern that call alone.
    vdr::CameraPose near{}, far{};
    ASSERT_TRUE(vdr::HubCameraPoses(6, 1024, 768, near, far));
    // At 4:3 the far target moves up y by 200, from 380.548 to 580.548, and the near eye moves
    // down y by 200, from -1027.122 to -1227.122. The wide window below shows the unshifted
    // values.
    EXPECT_FLOAT_EQ(far.target.y, 580.548f);
    EXPECT_FLOAT_EQ(near.eye.y, -1227.122f);
    EXPECT_FLOAT_EQ(near.target.y, 295.18f);
    EXPECT_FLOAT_EQ(far.eye.y, -1856.607f);
    // Id 26 shares the player's farm with id 6, and 1280 by 1024 is 5:4, so the same shift
    // applies.
    ASSERT_TRUE(vdr::HubCameraPoses(26, 1280, 1024, near, far));
    EXPECT_FLOAT_EQ(far.target.y, 380.548f + 200.0f);
    ASSERT_TRUE(vdr::HubCameraPoses(6, 1280, 720, near, far));
    EXPECT_FLOAT_EQ(far.target.y, 380.548f);
    EXPECT_FLOAT_EQ(near.eye.y, -1027.122f);
    // Other locations keep their poses whatever the window.
    ASSERT_TRUE(vdr::HubCameraPoses(7, 1024, 768, near, far));
    EXPECT_FLOAT_EQ(near.eye.y, -1797.324f);
    EXPECT_FLOAT_EQ(far.target.z, -209.223f);
    // An id without a location has no poses, which the false result reports.
    EXPECT_FALSE(vdr::HubCameraPoses(19, 1280, 720, near, far));
}

TEST(PlayerAvatarTest, VariantByCodeAdultFlagAndOverrides)
{
    // The rows fix the precedence: force beats ignore, and ignore beats the adult flag. Code 0
    // with adult and ignore set gives the boy, and adding force gives npc_male. Children depend
    // only on the group, with 0 and 2 giving the boy and 3 and 4 the girl.
    struct Case {
        uint32_t code;
        bool adultFlag, ignore, force;
        const char* model; // null: nothing picked
        int32_t clips;
    } const cases[] = {
        {4, false, false, false, "store/models/npc_girl.mob", 12},
        {4, false, false, true, "store/models/npc_female_hawaii.mob", 11},
        {4, true, false, false, "store/models/npc_female_hawaii.mob", 11},
        {0, true, true, false, "store/models/npc_boy.mob", 12},
        {0, true, true, true, "store/models/npc_male.mob", 12},
        {1, true, false, false, "store/models/npc_male_hawaii.mob", 12},
        {2, true, false, false, "store/models/npc_male_cowboy.mob", 12},
        {2, false, false, false, "store/models/npc_boy.mob", 12},
        {3, true, false, false, "store/models/npc_female.mob", 12},
        {5, true, false, false, "store/models/npc_female_cowgirl.mob", 12},
        {5, false, true, true, "store/models/npc_female_cowgirl.mob", 12},
        {3, false, false, false, "store/models/npc_girl.mob", 12},
        {6, true, false, true, nullptr, 0},
        {0xffffffffu, false, false, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.adultFlag << c.ignore << c.force);
        const vdr::AvatarVariant* v = vdr::ChooseAvatarVariant(c.code, c.adultFlag, c.ignore, c.force);
        // Codes 6 and 0xffffffff pick nothing even when an adult is forced. The row ends here
        // because there is no variant to read.
        if (!c.model) {
            EXPECT_EQ(v, nullptr);
            continue;
        }
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v->model, c.model);
        EXPECT_EQ(v->clipCount, c.clips);
    }
    const vdr::AvatarVariant* hawaii = vdr::ChooseAvatarVariant(4, true, false, false);
    // The Hawaiian woman has 11 clips where the other rows have 12, so the search runs to
    // clipCount and must not find "tilt".
    for (int32_t i = 0; i < hawaii->clipCount; ++i)
        EXPECT_STRNE(hawaii->clips[i], "tilt");
    const vdr::AvatarVariant* girl = vdr::ChooseAvatarVariant(3, false, false, false);
    EXPECT_STREQ(girl->clips[girl->clipCount - 1], "hair");
}

} // namespace
