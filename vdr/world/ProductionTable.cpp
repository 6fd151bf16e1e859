// The production table and the product catalogue, compiled in: nothing of it is read from data files.
#include "world/ProductionTable.h"

#include "profile/ProfileManager.h"

#include <cstdio>

namespace vdr {

namespace {

// Holds the building rows and product keys as constant tables and works out a building's settings
// from them. A uid is turned into a row, productionSettings reads the row at a level, and
// fillProductionLimits spreads the result over the callers' per-item arrays. Times take a second
// path: setupProductionTime divides the stored value by 1.5 and then hands it to
// applyCollectionEffects for the bonuses. The code keeps no state of its own; the bonus flags live
// with the caller and are passed in by reference.
const char* const kModelError = "Building::Building() Can not loading model.\n";

// Rows must stay in base order, five uids apart from 100 to 180, because findProductionRow
// computes the index instead of searching. The item columns link the buildings: the mixer puts out
// 302, which the dryer takes in to make 314 for the bakery.
const ProductionRow kRows[kProductionRowCount] = {
    {100, "well", u"$build_well", 0, 0, 0, {5000, 4000, 3000, 0}, {true, true, true, false}, nullptr, -1.0f,
     kModelError},
    {105, "storage", u"$build_storage", 0, 0, 0, {0, 0, 0, 0}, {true, true, true, true}, nullptr, -1.0f,
     "Building() Can not loading model for storage.\n"},
    {110, "mixer", u"$build_mixer", 301, 0, 302, {20000, 15000, 15000, 10000}, {true, true, true, true},
     "store/sounds/sfx_mix", 0.4f, "Building Can not loading model for mixer.\n"},
    {115, "dryer", u"$build_dryer", 302, 0, 314, {20000, 18000, 16000, 14000}, {true, true, true, true},
     "store/sounds/sfx_dryer.wav", -1.0f, kModelError},
    {120, "bakery", u"$build_bakery", 314, 0, 307, {20000, 18000, 16000, 15000}, {true, true, true, true},
     "store/sounds/sfx_bakery", 0.4f, "Building() Can not loading model for bakery.\n"},
    {125, "confect", u"$build_confectionery", 307, 308, 312, {22000, 20000, 18000, 16000}, {true, true, true, true},
     "store/sounds/sfx_confectionary.wav", -1.0f, kModelError},
    {130, "butcher", u"$build_butchery", 309, 0, 310, {28000, 24000, 22000, 20000}, {true, true, true, true},
     "store/sounds/sfx_butcher.wav", -1.0f, kModelError},
    {135, "separator", u"$build_separator", 303, 0, 304, {25000, 22000, 22000, 20000}, {true, true, true, true},
     "store/sounds/sfx_separator", 0.85f, "Building() Can not loading model for separator.\n"},
    {140, "butter", u"$build_butterblend", 304, 0, 315, {26000, 23000, 21000, 20000}, {true, true, true, true},
     "store/sounds/sfx_butter.wav", -1.0f, kModelError},
    {145, "spinner", u"$build_spinner", 305, 0, 311, {30000, 26000, 22000, 20000}, {true, true, true, true},
     "store/sounds/sfx_spin", 0.8f, "Building() Can not loading model for spinner.\n"},
    {150, "cheese", u"$build_cheesecatory", 315, 313, 324, {28000, 24000, 22000, 20000}, {true, true, true, true},
     "store/sounds/sfx_cheese.wav", 0.67f, kModelError},
    {155, "sausage", u"$build_sausage", 310, 0, 316, {28000, 24000, 22000, 20000}, {true, true, true, true},
     "store/sounds/sfx_sausage.wav", -1.0f, kModelError},
    {160, "paint", u"$build_painter", 319, 320, 321, {30000, 28000, 26000, 24000}, {true, true, true, true},
     "store/sounds/sfx_dye.wav", -1.0f, kModelError},
    {165, "weaver", u"$build_weaver", 311, 0, 319, {30000, 26000, 22000, 20000}, {true, true, true, true},
     "store/sounds/sfx_weaver.wav", -1.0f, kModelError},
    {170, "studio", u"$build_studio", 321, 322, 323, {30000, 28000, 26000, 24000}, {true, true, true, true},
     "store/sounds/sfx_parlour.wav", -1.0f, kModelError},
    {175, "smoke", u"$build_smoker", 316, 0, 317, {28000, 26000, 24000, 22000}, {true, true, true, true},
     "store/sounds/sfx_smoke.wav", -1.0f, kModelError},
    {180, "grill", u"$build_grill", 317, 318, 325, {28000, 26000, 24000, 22000}, {true, true, true, true},
     "store/sounds/sfx_grill.wav", -1.0f, kModelError},
};

// Name keys of 301..325 (306 has none).
const char16_t* const kProductKeys[25] = {
    u"$item_chicken", u"$item_mixer",   u"$item_cow",     u"$item_separator", u"$item_sheep",
    nullptr,          u"$item_bakery",  u"$item_sugar",   u"$item_pig",       u"$item_butcher",
    u"$item_spinner", u"$item_confect", u"$item_ferment", u"$item_dryer",     u"$item_butter",
    u"$item_sausage", u"$item_smoker",  u"$item_coal",    u"$item_weaver",    u"$item_color",
    u"$item_paint",   u"$item_chalk",   u"$item_studio",  u"$item_cheese",    u"$item_grill",
};

// The single-precision 0.3 widened, as the bonus has always been computed.
const double kBonusFactor = static_cast<double>(0.3f);

// The format must take the stem first and the level second. A name of 160 characters or more would
// be cut off at 159.
std::string StemName(const char* format, const char* stem, int level)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, stem, level);
    return buffer;
}

// Lists built uids (base + 1), so the empty plots 145, 160, 165 and 170 get no bonus. No uid is
// both here and in IsCookBonused, so one building gets at most one of the two percentage cuts.
bool IsStudioBonused(int32_t uid) { return uid == 146 || uid == 161 || uid == 166 || uid == 171; }

bool IsCookBonused(int32_t uid)
{
    switch (uid) {
    case 111: case 116: case 121: case 126: case 131: case 136: case 141: case 151: case 156: case 176: case 181:
        return true;
    default:
        return false;
    }
}

// The fraction of the cut is dropped before subtracting, so the result leans upwards: 13333 gives
// a cut of 3999 and leaves 9334.
uint32_t LessBonus(uint32_t time) { return time - static_cast<uint32_t>(time * kBonusFactor); }

} // namespace

// Accepts base and built uids: 110 and 111 both give index 2, the mixer, while 112 gives null. The
// range test comes first, so the index stays within the 17 rows.
const ProductionRow* findProductionRow(int32_t uid)
{
    if (uid < kUidFirstBuilding || uid > kUidLastBuilding || uid % 5 > 1)
        return nullptr;
    return &kRows[(uid - kUidFirstBuilding) / 5];
}

// The index is not checked, so the caller must keep it within the table.
const ProductionRow& productionRow(int index) { return kRows[index]; }

namespace {

// Rounds the uid down to its base first, so level uids that findProductionRow rejects still find
// their type: 113 becomes 110 and gives the mixer's row.
const ProductionRow* typeRow(int32_t uid) { return uid >= 0 ? findProductionRow(uid - uid % 5) : nullptr; }

} // namespace

int32_t BuildingFirstInput(int32_t uid)
{
    const ProductionRow* row = typeRow(uid);
    return row ? row->input1 : 0;
}

int32_t BuildingSecondInput(int32_t uid)
{
    const ProductionRow* row = typeRow(uid);
    return row ? row->input2 : 0;
}

int32_t BuildingOutputProduct(int32_t uid)
{
    const ProductionRow* row = typeRow(uid);
    if (!row)
        return 0;
    // The well's row stores 0 as its output, so its water has to be supplied here. The other types
    // answer straight from the row.
    return row->base == kUidWell ? kItemGrass : row->output;
}

int32_t BuildingUpgradeValue(int32_t uid)
{
    // Indexed by uid - 100, so uid 103 gives 10 and 104 gives 1. Entry 0 belongs to the empty
    // plot.
    static const int32_t kWellCharges[5] = {0, 5, 7, 10, 1};
    if (uid >= kUidWell && uid < kUidWell + 5)
        return kWellCharges[uid - kUidWell];
    return uid % 5;
}

std::string buildingModelName(const ProductionRow& row, int level)
{
    return StemName("store/models/%s_%d.mob", row.stem, level);
}

std::string buildingAnimationName(const ProductionRow& row, int level)
{
    return StemName("store/models/animation/%s_%d.mobva", row.stem, level);
}

std::vector<std::string> buildingTextureNames(const ProductionRow& row, int level)
{
    std::vector<std::string> names{StemName("store/texture/%s_%d_diffuse", row.stem, level),
                                   StemName("store/texture/%s_%d_specular", row.stem, level)};
    // Bases 150 and 155 need a third texture without a suffix; at level 1 the first adds
    // "store/texture/cheese_1".
    if (row.base == 150 || row.base == 155)
        names.push_back(StemName("store/texture/%s_%d", row.stem, level));
    return names;
}

// Copies what does not depend on the level, then what does, and lastly applies the well and
// storage exceptions over the row's values. A level outside 1 to 4 keeps limit 0, which
// fillProductionLimits takes as no limits.
ProductionSettings productionSettings(const ProductionRow& row, int level)
{
    ProductionSettings s;
    s.nameKey = row.nameKey;
    s.input1 = row.input1;
    s.input2 = row.input2;
    s.output = row.output;
    if (level >= 1 && level <= 4) {
        // The row's arrays count from 0 and levels from 1. A level without a time reports 0 with
        // timeSet false, which tells setupProductionTime to go on from the previous time.
        s.timeSet = row.timed[level - 1];
        s.storedTime = s.timeSet ? row.storedTime[level - 1] : 0;
        s.limit = level;
    }
    s.sound = row.sound;
    s.volume = row.volume;
    // The well overrides the row after the general copy, since its sound, volume and cost depend
    // on the level. At level 3 it gets 10 charges, a cost of 15, sfx_well_3 and the sound's own
    // volume.
    if (row.base == kUidWell) {
        s.setsWater = true;
        if (level >= 1 && level <= 4)
            s.waterCharges = BuildingUpgradeValue(kUidWell + level);
        // The level-4 well is a pump: it pays by the second, not by the click.
        s.cost = (level >= 1 && level <= 3) ? kWellRefillCost : 0;
        s.sound = level == 1 ? "store/sounds/sfx_well_1" : level == 2 ? "store/sounds/sfx_well_2"
                                                                     : "store/sounds/sfx_well_3";
        s.volume = level <= 2 ? 0.7f : -1.0f;
    } else if (row.base == kUidStorage && level == 3) {
        s.modelScale = 0.85f;
    }
    return s;
}

void fillProductionLimits(const ProductionSettings& s, int32_t* inputLimit, int32_t* outputLimit)
{
    // Both arrays are cleared first, so limits from an earlier level or type cannot linger. They
    // must hold 518 entries each.
    for (int i = 0; i < kItemUidCount; ++i)
        inputLimit[i] = outputLimit[i] = 0;
    if (s.limit == 0)
        return;
    // Uid 0 means no item, and the upper bound keeps the write inside the array. The two checks
    // below guard the second input and the output in the same way.
    if (s.input1 > 0 && s.input1 < kItemUidCount)
        inputLimit[s.input1] = s.limit;
    if (s.input2 > 0 && s.input2 < kItemUidCount)
        inputLimit[s.input2] = s.limit;
    if (s.output > 0 && s.output < kItemUidCount)
        outputLimit[s.output] = s.limit;
    // The well has no item in its row, so this is its one entry: at level 2 outputLimit[401]
    // becomes 7, the charges, not the level.
    if (s.setsWater)
        outputLimit[kItemGrass] = s.waterCharges;
}

// The fraction is dropped: the level-1 mixer's 20000 becomes 13333, the same figure
// tutorialMixerTime returns at normal speed.
uint32_t productionTimeInUse(uint32_t stored) { return static_cast<uint32_t>(stored / 1.5); }

ActiveCollections ActiveCollections::of(const ProfileManager& profile)
{
    ActiveCollections a;
    a.studio = profile.isCollectionActive(kCollectionStudio);
    a.cook = profile.isCollectionActive(kCollectionCook);
    a.maintenance = profile.isCollectionActive(kCollectionMaintenance);
    return a;
}

// The order changes the result, as the percentage cut comes before the flat 2000. With cook and
// maintenance active, the mixer's 13333 goes to 9334 and then 7334; the other way round it would
// end at 7934. Flags are set here but not cleared.
uint32_t applyCollectionEffects(uint32_t time, int32_t uid, const ActiveCollections& active, TimeBonusFlags& flags)
{
    if (active.studio && IsStudioBonused(uid)) {
        time = LessBonus(time);
        flags.studio = true;
    }
    if (active.cook && IsCookBonused(uid)) {
        time = LessBonus(time);
        flags.cook = true;
    }
    if (active.maintenance && findProductionRow(uid)) {
        time -= 2000u; // wraps for the untimed storage and pump: nothing reads their time
        flags.maintenance = true;
    }
    return time;
}

uint32_t setupProductionTime(uint32_t previous, int32_t uid, const ProductionSettings& settings,
                             const ActiveCollections& active, TimeBonusFlags& flags)
{
    // When the level sets no time, the previous one takes its place and goes through the same
    // division and bonuses as a stored time.
    const uint32_t stored = settings.timeSet ? settings.storedTime : previous;
    return applyCollectionEffects(productionTimeInUse(stored), uid, active, flags);
}

uint32_t tutorialMixerTime(int32_t uid, int level, uint32_t current, bool tutorialRunning, const TimeBonusFlags& flags,
                           bool doubleSpeed)
{
    if (uid != kUidMixer + 1 || level != 1)
        return current;
    if (tutorialRunning)
        return 4000;
    // With a bonus flag set, the current time has already been shortened by the collections, and a
    // fixed value would undo that. A running tutorial is tested earlier and so overrides the
    // bonuses.
    if (flags.any())
        return current;
    return doubleSpeed ? 6666 : 13333;
}

// The share of the time elapsed is applied to the charges and truncated, so a unit counts once it
// is complete: 5 charges after 1000 of 3333 ms give 1, and after 2000 ms 3. Time beyond the end is
// held at the full amount.
int32_t wellWaterDelivered(int32_t charges, uint32_t elapsed, uint32_t productionTime)
{
    float r = 1.0f;
    if (productionTime != 0) {
        r = static_cast<float>(elapsed) / static_cast<float>(productionTime);
        if (r < 0.0f)
            r = 0.0f;
        if (r > 1.0f)
            r = 1.0f;
    }
    return static_cast<int32_t>(static_cast<float>(charges) * r);
}

std::string productBoxModelName(int32_t uid)
{
    // The range test must come before the table lookup. Uid 306 is in range but has no key, so it
    // also gives an empty name.
    if (uid < kItemFirstProduct || uid > kItemLastBoxedProduct || !kProductKeys[uid - kItemFirstProduct])
        return std::string();
    std::string name = "store/models/";
    // Starts past the key's leading dollar sign and narrows each character, which works because
    // the keys are plain ASCII: 302 gives "store/models/item_mixer.mob".
    for (const char16_t* c = kProductKeys[uid - kItemFirstProduct] + 1; *c; ++c)
        name += static_cast<char>(*c);
    return name + ".mob";
}

} // namespace vdr
