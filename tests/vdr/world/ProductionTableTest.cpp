// The production table: times in use, limits, the well's charges and cost, collection bonuses, the tutorial mixer, keys.
#include "world/LocaleKeys.h"
#include "world/ProductionTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vdr;

TEST(ProductionTable, TimesInUseByTypeAndLevel)
{
    struct Case {
        const char* stem;
        // Indexed by level - 1, in milliseconds.
        uint32_t times[4];
    };
    const Case cases[] = {
        {"mixer", {13333, 10000, 10000, 6666}},     {"dryer", {13333, 12000, 10666, 9333}},
        {"bakery", {13333, 12000, 10666, 10000}},   {"confect", {14666, 13333, 12000, 10666}},
        {"butcher", {18666, 16000, 14666, 13333}},  {"cheese", {18666, 16000, 14666, 13333}},
        {"sausage", {18666, 16000, 14666, 13333}},  {"separator", {16666, 14666, 14666, 13333}},
        {"butter", {17333, 15333, 14000, 13333}},   {"spinner", {20000, 17333, 14666, 13333}},
        {"weaver", {20000, 17333, 14666, 13333}},   {"paint", {20000, 18666, 17333, 16000}},
        {"studio", {20000, 18666, 17333, 16000}},   {"smoke", {18666, 17333, 16000, 14666}},
        {"grill", {18666, 17333, 16000, 14666}},    {"storage", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ProductionRow* row = nullptr;
        // Rows are looked up by stem, so the cases need not follow the order of the table.
        for (int i = 0; i < kProductionRowCount; ++i)
            if (std::string(productionRow(i).stem) == c.stem)
                row = &productionRow(i);
        ASSERT_NE(row, nullptr) << c.stem;
        for (int level = 1; level <= 4; ++level) {
            // Fresh for each level: the flags are filled by the call, so a bonus noted for one
            // level must not be carried into the next.
            ActiveCollections none;
            TimeBonusFlags flags;
            const ProductionSettings s = productionSettings(*row, level);
            // base + 1 is the uid of the built house. The 777 is a previous time that must not
            // come through: even the storage, whose time is 0, has to replace it.
            EXPECT_EQ(setupProductionTime(777, row->base + 1, s, none, flags), c.times[level - 1])
                << c.stem << " level " << level;
            EXPECT_FALSE(flags.any());
        }
    }
    // The pump sets no time of its own: the previous one is divided again.
    const ProductionRow& well = *findProductionRow(101);
    for (int level = 1; level <= 3; ++level) {
        ActiveCollections none;
        TimeBonusFlags flags;
        EXPECT_EQ(setupProductionTime(0, 101, productionSettings(well, level), none, flags),
                  (std::vector<uint32_t>{3333, 2666, 2000})[level - 1]);
    }
    EXPECT_FALSE(productionSettings(well, 4).timeSet);
}

TEST(ProductionTable, RowsByUidAndFileNames)
{
    for (int i = 0; i < kProductionRowCount; ++i) {
        // Rows are five uids apart. Row 0 owns 100 to 104: 100 is the empty plot and 101 the built
        // house, both of which find the row, while 102 to 104 find none. The last of the five,
        // 104, still serves as the key for the name.
        const int32_t base = 100 + 5 * i;
        EXPECT_EQ(findProductionRow(base), &productionRow(i));
        EXPECT_EQ(findProductionRow(base + 1), &productionRow(i));
        for (int k = 2; k <= 4; ++k)
            EXPECT_EQ(findProductionRow(base + k), nullptr) << base + k;
        // The name keys of the locale tables and of the production rows agree.
        EXPECT_EQ(getEntityNameKey(base + 4), std::u16string(productionRow(i).nameKey));
    }
    EXPECT_EQ(findProductionRow(99), nullptr);
    // The first uid past the table: 17 rows from 100 in steps of five end at 184.
    EXPECT_EQ(findProductionRow(185), nullptr);

    const ProductionRow& mixer = *findProductionRow(111);
    EXPECT_EQ(buildingModelName(mixer, 2), "store/models/mixer_2.mob");
    EXPECT_EQ(buildingAnimationName(mixer, 2), "store/models/animation/mixer_2.mobva");
    EXPECT_EQ(buildingTextureNames(mixer, 3),
              (std::vector<std::string>{"store/texture/mixer_3_diffuse", "store/texture/mixer_3_specular"}));
    // For cheese and sausage the last texture is the plain name with the level, where the mixer's
    // list ends in a specular map.
    EXPECT_EQ(buildingTextureNames(*findProductionRow(151), 1).back(), "store/texture/cheese_1");
    EXPECT_EQ(buildingTextureNames(*findProductionRow(156), 4).back(), "store/texture/sausage_4");
}

TEST(ProductionTable, LimitsAreTheLevelForEachInputAndTheOutput)
{
    // Filled with 9 so that an entry the function leaves alone shows up: every uid that is not an
    // input or the output has to be written to 0.
    std::vector<int32_t> in(kItemUidCount, 9), out(kItemUidCount, 9);
    fillProductionLimits(productionSettings(*findProductionRow(126), 3), in.data(), out.data());
    for (int u = 0; u < kItemUidCount; ++u) {
        EXPECT_EQ(in[u], (u == 307 || u == 308) ? 3 : 0) << u;
        EXPECT_EQ(out[u], u == 312 ? 3 : 0) << u;
    }
    // Outside 1..4 nothing is set.
    fillProductionLimits(productionSettings(*findProductionRow(126), 5), in.data(), out.data());
    // The arrays still hold the 3s from level 3, so this also shows that a level out of range
    // clears old limits instead of leaving them.
    for (int u = 0; u < kItemUidCount; ++u)
        EXPECT_EQ(in[u] + out[u], 0);
}

TEST(ProductionTable, WellChargesCostAndSounds)
{
    struct Case {
        int level;
        int32_t charges, cost;
        const char* sound;
        float volume;
    };
    // Level 4 breaks the pattern: a single charge that costs nothing, with the sound file of level
    // 3.
    const Case cases[] = {{1, 5, 15, "store/sounds/sfx_well_1", 0.7f},
                          {2, 7, 15, "store/sounds/sfx_well_2", 0.7f},
                          {3, 10, 15, "store/sounds/sfx_well_3", -1.0f},
                          {4, 1, 0, "store/sounds/sfx_well_3", -1.0f}};
    std::vector<int32_t> in(kItemUidCount), out(kItemUidCount);
    for (const Case& c : cases) {
        const ProductionSettings s = productionSettings(*findProductionRow(101), c.level);
        EXPECT_TRUE(s.setsWater);
        EXPECT_EQ(s.waterCharges, c.charges);
        EXPECT_EQ(s.cost, c.cost);
        EXPECT_STREQ(s.sound, c.sound);
        EXPECT_FLOAT_EQ(s.volume, c.volume);
        fillProductionLimits(s, in.data(), out.data());
        // The charges also appear as the output limit of kItemGrass, so water takes the place that
        // a product has in other rows.
        EXPECT_EQ(out[kItemGrass], c.charges);
        EXPECT_EQ(in[301] + out[302], 0);
    }
    // The empty well plot fills the water all the same.
    const ProductionSettings plot = productionSettings(*findProductionRow(100), 1);
    // Uid 100 finds the same row as 101, so the plot gets the five charges of level 1.
    EXPECT_TRUE(plot.setsWater);
    EXPECT_EQ(plot.waterCharges, 5);
    // Other rows cost nothing; the storage shrinks at level 3 only.
    EXPECT_EQ(productionSettings(*findProductionRow(111), 1).cost, 0);
    EXPECT_EQ(productionSettings(*findProductionRow(106), 1).sound, nullptr);
    EXPECT_FLOAT_EQ(productionSettings(*findProductionRow(106), 3).modelScale, 0.85f);
    EXPECT_FLOAT_EQ(productionSettings(*findProductionRow(106), 4).modelScale, 1.0f);
    EXPECT_FLOAT_EQ(productionSettings(*findProductionRow(111), 1).volume, 0.4f);
    EXPECT_LT(productionSettings(*findProductionRow(116), 1).volume, 0.0f);
}

TEST(ProductionTable, CollectionBonusesAndTheTutorialMixer)
{
    const ProductionSettings mixer1 = productionSettings(*findProductionRow(111), 1);
    ActiveCollections cook;
    cook.cook = true;
    TimeBonusFlags flags;
    // 30% of 13333 is 3999.9; with the fraction dropped, 13333 - 3999 leaves 9334. Rounding to the
    // nearest would give 9333.
    EXPECT_EQ(setupProductionTime(0, 111, mixer1, cook, flags), 9334u);
    EXPECT_TRUE(flags.cook);
    EXPECT_FALSE(flags.studio || flags.maintenance);

    ActiveCollections cookAndMaintenance = cook;
    cookAndMaintenance.maintenance = true;
    TimeBonusFlags both;
    // Together the two bonuses take off 5999, which is 45% of 13333 (5999.85) without its
    // fraction.
    EXPECT_EQ(setupProductionTime(0, 111, mixer1, cookAndMaintenance, both), 7334u);
    EXPECT_TRUE(both.cook && both.maintenance);

    // An empty plot gets no cook bonus; studio applies to its four built types only.
    TimeBonusFlags plotFlags;
    // The settings are those of the built mixer and only the uid differs, so it is the uid that
    // decides about the bonus.
    EXPECT_EQ(setupProductionTime(0, 110, mixer1, cook, plotFlags), 13333u);
    ActiveCollections studio;
    studio.studio = true;
    TimeBonusFlags studioFlags;
    EXPECT_EQ(setupProductionTime(0, 171, productionSettings(*findProductionRow(171), 1), studio, studioFlags),
              20000u - 6000u);
    EXPECT_TRUE(studioFlags.studio);
    TimeBonusFlags noStudio;
    EXPECT_EQ(setupProductionTime(0, 111, mixer1, studio, noStudio), 13333u);

    // The tutorial forces 4000 whatever the bonuses; a constructor-built mixer has its flags cleared, so its
    // first update restores the plain time.
    EXPECT_EQ(tutorialMixerTime(111, 1, 7334, true, both, false), 4000u);
    // The flags still record both bonuses, so outside the tutorial the shortened time is kept as
    // it is.
    EXPECT_EQ(tutorialMixerTime(111, 1, 7334, false, both, false), 7334u);
    const TimeBonusFlags cleared;
    // With the flags cleared, the 9334 passed in is dropped for the plain time of level 1.
    EXPECT_EQ(tutorialMixerTime(111, 1, 9334, false, cleared, false), 13333u);
    // Only the last argument differs from the call above, and the plain time is halved: 13333 / 2
    // without its fraction is 6666.
    EXPECT_EQ(tutorialMixerTime(111, 1, 9334, false, cleared, true), 6666u);
    // Another level or another building passes its time through unchanged, even while the tutorial
    // runs.
    EXPECT_EQ(tutorialMixerTime(111, 2, 9334, true, cleared, false), 9334u);
    EXPECT_EQ(tutorialMixerTime(116, 1, 9334, true, cleared, false), 9334u);
}

TEST(ProductionTable, MaintenanceWellDeliversAllWaterAtOnce)
{
    ActiveCollections maintenance;
    maintenance.maintenance = true;
    TimeBonusFlags flags;
    const ProductionSettings well3 = productionSettings(*findProductionRow(101), 3);
    const uint32_t time = setupProductionTime(0, 101, well3, maintenance, flags);
    EXPECT_EQ(time, 0u);
    // With a time of 0 and no time elapsed, the refill must count as finished and give all ten
    // charges; a plain division by the time would have no answer here.
    EXPECT_EQ(wellWaterDelivered(well3.waterCharges, 0, time), 10);
    // A level-1 refill: one unit about every 667 ms over 3333 ms.
    EXPECT_EQ(wellWaterDelivered(5, 0, 3333), 0);
    // The delivered amount is charges * elapsed / time, rounded down: 5 * 666 = 3330 is still
    // short of 3333 and gives 0, while 5 * 667 = 3335 gives 1.
    EXPECT_EQ(wellWaterDelivered(5, 666, 3333), 0);
    EXPECT_EQ(wellWaterDelivered(5, 667, 3333), 1);
    EXPECT_EQ(wellWaterDelivered(5, 3332, 3333), 4);
    EXPECT_EQ(wellWaterDelivered(5, 3333, 3333), 5);
    // Long after the end the amount stays at the number of charges, where the bare quotient would
    // be 150.
    EXPECT_EQ(wellWaterDelivered(5, 100000, 3333), 5);
}

TEST(ProductionTable, BoxModels)
{
    // A uid without a box model gives an empty name. 306 is such a gap inside the range, and 326
    // lies just past 325, which still has one.
    EXPECT_EQ(productBoxModelName(306), "");
    EXPECT_EQ(productBoxModelName(301), "store/models/item_chicken.mob");
    EXPECT_EQ(productBoxModelName(325), "store/models/item_grill.mob");
    EXPECT_EQ(productBoxModelName(326), "");
    // Every input of every row has a box model to fly from the storage.
    for (int i = 0; i < kProductionRowCount; ++i)
        for (int32_t u : {productionRow(i).input1, productionRow(i).input2}) {
            // An input of 0 means that the row does not use that slot.
            if (u) {
                EXPECT_NE(productBoxModelName(u), "") << u;
            }
        }
}

} // namespace
