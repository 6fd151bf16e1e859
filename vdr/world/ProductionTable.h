// The built-in catalogue of building types and products: file names, inputs, output, times, limits, sounds and time bonuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vdr {

class ProfileManager;

enum : int32_t {
    // The buildings' limit arrays are indexed by item uid 0..517.
    kItemUidCount = 518,
    kItemFirstProduct = 301,
    kItemLastBoxedProduct = 325,
    kItemMoney = 400,
    kItemGrass = 401,
    kItemWater = 402,

    // Base uids (the empty plot); base + 1 is the built building.
    kUidWell = 100,
    kUidStorage = 105,
    kUidMixer = 110,
    kUidFirstBuilding = 100,
    kUidLastBuilding = 184,

    kProductionRowCount = 17,
    kWellRefillCost = 15,
};

// Collection ids that shorten production times.
enum : uint32_t { kCollectionStudio = 5, kCollectionCook = 8, kCollectionMaintenance = 9 };

struct ProductionRow {
    int32_t base;
    const char* stem;
    const char16_t* nameKey;
    int32_t input1, input2, output; // item uids, 0 = none
    uint32_t storedTime[4];         // by level, before the divisor
    bool timed[4];                  // the level sets a time (the level-4 well does not)
    const char* sound;              // production sound, null for none; the well's is chosen by level
    float volume;                   // below 0: the sound keeps its own volume
    const char* modelError;         // logged when the row's model cannot be loaded
};

// The row of a base or built uid (base + 1); null for every other uid.
const ProductionRow* findProductionRow(int32_t uid);
const ProductionRow& productionRow(int index); // 0..16, in base order

// The production chain of a building uid's type (uid - uid mod 5), read from its row: item uids, 0 none.
// The well's output is its water (401); a uid of no row gives 0.
int32_t BuildingFirstInput(int32_t uid);
int32_t BuildingSecondInput(int32_t uid);
int32_t BuildingOutputProduct(int32_t uid);
// The amount per production step at the uid's level (uid mod 5): the well's charges 0, 5, 7, 10 and 1,
// for every other type the level itself.
int32_t BuildingUpgradeValue(int32_t uid);

// File names of a type at a level.
std::string buildingModelName(const ProductionRow& row, int level);     // "store/models/<stem>_<L>.mob"
std::string buildingAnimationName(const ProductionRow& row, int level); // "store/models/animation/<stem>_<L>.mobva"
// The textures preloaded with the model: diffuse, specular, and cheese's and sausage's own.
std::vector<std::string> buildingTextureNames(const ProductionRow& row, int level);

// What applying a row at a level gives a building. Levels outside 1..4 set neither time nor limits.
struct ProductionSettings {
    const char16_t* nameKey = u"unknown";
    int32_t input1 = 0, input2 = 0, output = 0;
    bool timeSet = false;
    uint32_t storedTime = 0;
    int32_t limit = 0;          // each input's and the output's batch limit (the level)
    int32_t waterCharges = 0;   // the well's output limit of item 401
    bool setsWater = false;     // every application of the well's row fills the water to the charges
    int32_t cost = 0;           // paid when a cycle starts
    const char* sound = nullptr;
    float volume = -1.0f;       // below 0: keep the sound's own volume
    float modelScale = 1.0f;    // on all three axes
};

ProductionSettings productionSettings(const ProductionRow& row, int level);
// Clears both arrays (kItemUidCount entries each) and writes the settings' limits into them.
void fillProductionLimits(const ProductionSettings& settings, int32_t* inputLimit, int32_t* outputLimit);

// The time a building uses: trunc(stored / 1.5) on the unsigned value.
uint32_t productionTimeInUse(uint32_t stored);

// Which time-shortening collections the player has active.
struct ActiveCollections {
    bool studio = false, cook = false, maintenance = false;
    static ActiveCollections of(const ProfileManager& profile);
};

// The bonus flags a building keeps; a set flag stays set through later setups.
struct TimeBonusFlags {
    bool studio = false, cook = false, maintenance = false;
    bool any() const { return studio || cook || maintenance; }
};

// Studio, cook and maintenance effects, in that order, on a time already divided.
uint32_t applyCollectionEffects(uint32_t time, int32_t uid, const ActiveCollections& active, TimeBonusFlags& flags);

// The production time a setup leaves: the row's stored time (or the previous time when the level sets
// none), divided, then shortened by the collections.
uint32_t setupProductionTime(uint32_t previous, int32_t uid, const ProductionSettings& settings,
                             const ActiveCollections& active, TimeBonusFlags& flags);

// The tutorial's first mixer (uid 111, level 1), applied every frame: 4000 while a tutorial runs; otherwise
// 13333 (6666 at double speed) unless a bonus flag is set, when the current time stays.
uint32_t tutorialMixerTime(int32_t uid, int level, uint32_t current, bool tutorialRunning, const TimeBonusFlags& flags,
                           bool doubleSpeed);

// Water units a refill has delivered after `elapsed` ms: all of them when the time is 0.
int32_t wellWaterDelivered(int32_t charges, uint32_t elapsed, uint32_t productionTime);

// Box model of a product, "store/models/item_<x>.mob"; empty for a uid without one.
std::string productBoxModelName(int32_t uid);

} // namespace vdr
