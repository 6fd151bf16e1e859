// Fixed tables from entity type codes to icon files under "store/textures/ui/icons/".
#include "ui/IconTables.h"

#include "resource/ContentManager.h"

namespace vdr {

namespace {

const char* const kCreatures[12] = {nullptr, "chicken", "cow", "dog", "pig", "bear", "cat", "sheep",
                                    nullptr, "mole", "mole_bucket", "mole_helmet"};
const char* const kBuildings[17] = {"well", "storage", "mixer", "dryer", "bakery", "confect", "butcher", "separator",
                                    "butter", "spinner", "cheese", "sausage", "paint", "weaver", "studio", "smoke",
                                    "grill"};
const char* const kItems[25] = {"chicken", "mixer", "cow", "separator", "sheep", "chicken", "bakery",
                                "sugar", "pig", "butcher", "spinner", "confect", "ferment", "dryer",
                                "butter", "sausage", "smoker", "coal", "weaver", "color", "paint",
                                "chalk", "studio", "cheese", "grill"};
const char* const kCharacters[9] = {"npc_grandpa", "npc_helper_2", "npc_helper_1", "npc_elder", "npc_confect",
                                    "npc_mayor", "npc_cook", "npc_trader", "npc_alien"};

const char* const kAchievements[34] = {
    "airborne",
    "all_in",
    "banker",
    "catcher_in_the_sand",
    "catmaniac",
    "baby_boom",
    "entreprneur",
    "farming_vacation",
    "fast_and_full",
    "fields_of_gold",
    "golden_child",
    "golden_pot",
    "hard_choises",
    "hectically_busy",
    "here_we_go_again",
    "hitech",
    "humans_best_friends",
    "industrious",
    "iron_curtain",
    "just_for_a_minute",
    "light_finish",
    "livestock_life",
    "master_collector",
    "master_farmer",
    "no_gas_wasted",
    "noahs_ark",
    "overproduction",
    "serious_business",
    "sold_out",
    "stop_hammertime",
    "super_shooter",
    "unstopable_progress",
    "well_well_used",
    "zoos_best_friend"};

kel::Texture* LoadIcon(const std::string& name)
{
    return name.empty() ? nullptr : kel::ContentManager::instance().LoadTexture2D(name, false);
}

// An empty plot shows the first level's picture.
std::string LevelSuffix(uint32_t level) { return std::to_string(level == 0 ? 1 : level); }

} // namespace

std::string EntityIconName(uint32_t uid)
{
    const std::string icons = "store/textures/ui/icons/";
    if (uid >= 1 && uid <= 11)
        return kCreatures[uid] ? icons + "creatures/" + kCreatures[uid] : std::string();
    if (uid >= 100 && uid <= 184)
        return icons + "buildings/" + kBuildings[(uid - 100) / 5] + "_" + LevelSuffix((uid - 100) % 5);
    if (uid >= 200 && uid <= 209)
        return icons + "transport/" + (uid < 205 ? "car_" : "plane_") + LevelSuffix((uid - 200) % 5);
    if (uid >= 301 && uid <= 325)
        return icons + "drop/item_" + kItems[uid - 301];
    if (uid == 400)
        return icons + "drop/item_money";
    if (uid >= 501 && uid <= 509)
        return std::string("store/textures/ui/hint/") + kCharacters[uid - 501];
    if (uid == 516)
        return icons + "helper";
    return std::string();
}

kel::Texture* GetEntityIconTexture(uint32_t uid) { return LoadIcon(EntityIconName(uid)); }

std::string AchievementIconName(uint32_t index, bool disabled)
{
    if (index > 33)
        return std::string();
    return std::string("store/textures/ui/icons/achievements/") + kAchievements[index] + (disabled ? "_disabled" : "");
}

kel::Texture* GetAchievementIconTexture(uint32_t index) { return LoadIcon(AchievementIconName(index)); }

kel::Texture* GetAchievementDisabledIconTexture(uint32_t index) { return LoadIcon(AchievementIconName(index, true)); }

int32_t BuildingUpgradeValue(int32_t code)
{
    static const int32_t kWellCharges[5] = {0, 5, 7, 10, 1};
    if (code >= 100 && code <= 104)
        return kWellCharges[code - 100];
    return code % 5;
}

} // namespace vdr
