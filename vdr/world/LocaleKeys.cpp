// The six fixed tables from a farm-world code to its localisation key.
#include "world/LocaleKeys.h"

#include <cstddef>

namespace vdr {

namespace {

// Turns the numeric codes of the farm world into localisation keys. Each lookup first checks its
// number against a range and then indexes a constant table, so the position of an entry is what
// ties a code to its key. An unknown entity or achievement gives an empty string, an unknown
// collection or piece gives "error". The tables never change at run time, so the calls need no
// set-up and no order.
const char16_t* const kCreatures[12] = {nullptr,         u"$animal_chicken", u"$animal_cow",  u"$animal_dog",
                                        u"$animal_pig",  u"$animal_bear",    u"$animal_cat",  u"$animal_sheep",
                                        nullptr,         u"$animal_info_mole_easy_head",
                                        u"$animal_info_mole_mid_head", u"$animal_info_mole_hard_head"};

// One key per building type, uids 100 + 5 i to 104 + 5 i.
const char16_t* const kBuildings[17] = {
    u"$build_well",      u"$build_storage",      u"$build_mixer",    u"$build_dryer",        u"$build_bakery",
    u"$build_confectionery", u"$build_butchery", u"$build_separator", u"$build_butterblend", u"$build_spinner",
    u"$build_cheesecatory", u"$build_sausage",   u"$build_painter",  u"$build_weaver",       u"$build_studio",
    u"$build_smoker",    u"$build_grill"};

// Five uids share an entry, as with the buildings: 207 gives (207 - 200) / 5 = 1, the plane.
const char16_t* const kTransports[2] = {u"$trans_car", u"$trans_plane"};

// Uids 301 to 328; 306 has none.
const char16_t* const kItems[28] = {
    u"$item_chicken", u"$item_mixer",   u"$item_cow",    u"$item_separator", u"$item_sheep",  nullptr,
    u"$item_bakery",  u"$item_sugar",   u"$item_pig",    u"$item_butcher",   u"$item_spinner", u"$item_confect",
    u"$item_ferment", u"$item_dryer",   u"$item_butter", u"$item_sausage",   u"$item_smoker", u"$item_coal",
    u"$item_weaver",  u"$item_color",   u"$item_paint",  u"$item_chalk",     u"$item_studio", u"$item_cheese",
    u"$item_grill",   u"$item_",        u"$item_",       u"$item_"};

// The piece lookup divides by the size of pieces, so changing the 5 also means changing its
// arithmetic and its upper bound of 85.
struct Collection {
    const char16_t* name;
    const char16_t* description;
    const char16_t* pieces[5];
};

// The position fixes two numberings at once: entry i is collection i + 1 and owns pieces 5i + 1 to
// 5i + 5, so an entry inserted in the middle shifts both for all that follow. Piece keys can't be
// built from the collection's name: those of the pest collection start with
// "$collection_control_".
const Collection kCollections[17] = {
    {u"$collection_resource", u"$natural_collection_about",
     {u"$collection_resources_coal", u"$collection_resources_peat", u"$collection_resources_sand",
      u"$collection_resources_silver", u"$collection_resources_stone"}},
    {u"$collection_supermarket", u"$supermarket_collection_about",
     {u"$collection_supermarket_cheese", u"$collection_supermarket_cola", u"$collection_supermarket_hotdog",
      u"$collection_supermarket_noodles", u"$collection_supermarket_pork"}},
    {u"$collection_delivery", u"$delivery_collection_about",
     {u"$collection_delivery_dogtag", u"$collection_delivery_parachute", u"$collection_delivery_ticket",
      u"$collection_delivery_radiophone", u"$collection_delivery_tire"}},
    {u"$collection_trade", u"$trade_collection_about",
     {u"$collection_trade_flyer", u"$collection_trade_banknotes", u"$collection_trade_creditcard",
      u"$collection_trade_documents", u"$collection_trade_vault"}},
    {u"$collection_studio", u"$studio_collection_about",
     {u"$collection_studio_pillow", u"$collection_studio_rug", u"$collection_studio_hat",
      u"$collection_studio_threads", u"$collection_studio_tie"}},
    {u"$collection_pest", u"$pest_collection_about",
     {u"$collection_control_respirator", u"$collection_control_spray", u"$collection_control_net",
      u"$collection_control_mousetrap", u"$collection_control_cage"}},
    {u"$collection_driver", u"$driver_collection_about",
     {u"$collection_driver_wheel", u"$collection_driver_rudder", u"$collection_driver_keys",
      u"$collection_driver_crossing", u"$collection_driver_baton"}},
    {u"$collection_cook", u"$cook_collection_about",
     {u"$collection_cook_pot", u"$collection_cook_book", u"$collection_cook_hat", u"$collection_cook_knife",
      u"$collection_cook_mug"}},
    {u"$collection_maintenance", u"$maintenance_collection_about",
     {u"$collection_maintenance_axe", u"$collection_maintenance_saw", u"$collection_maintenance_shovel",
      u"$collection_maintenance_nail", u"$collection_maintenance_paint"}},
    {u"$collection_housekeeper", u"$housekeeper_collection_about",
     {u"$collection_housekeeper_duster", u"$collection_housekeeper_apron", u"$collection_housekeeper_hoover",
      u"$collection_housekeeper_gloves", u"$collection_houskeeper_cleaner"}},
    {u"$collection_ideal", u"$ideal_farm_collection_about",
     {u"$collection_farm_certificate", u"$collection_farm_medal", u"$collection_farm_statue",
      u"$collection_farm_photo", u"$collection_farm_cover"}},
    {u"$collection_autumn", u"$autumn_collection_about",
     {u"$collection_autumn_book", u"$collection_autumn_leaf", u"$collection_autumn_mushroom",
      u"$collection_autumn_umbrella", u"$collection_autumn_basket"}},
    {u"$collection_winter", u"$winter_collection_about",
     {u"$collection_winter_cone", u"$collection_winter_santahat", u"$collection_winter_tree",
      u"$collection_winter_snowflake", u"$collection_winter_mitten"}},
    {u"$collection_spring", u"$spring_collection_about",
     {u"$collection_spring_snowdrop", u"$collection_spring_boots", u"$collection_spring_bunny",
      u"$collection_spring_egg", u"$collection_sprint_maypole"}},
    {u"$collection_summer", u"$summer_collection_about",
     {u"$collection_summer_stuff", u"$collection_summer_icecream", u"$collection_summer_camomille",
      u"$collection_summer_butterfly", u"$collection_summer_sunglasses"}},
    {u"$collection_space", u"$space_collection_about",
     {u"$collection_space_satelite", u"$collection_space_headgear", u"$collection_space_tube",
      u"$collection_space_photo", u"$collection_space_moonstone"}},
    {u"$collection_fisher", u"$fisher_collection_about",
     {u"$collection_fisher_rod", u"$collection_fisher_cork", u"$collection_fisher_raincoat",
      u"$collection_fisher_fish", u"$collection_fisher_bait"}},
};

// The index is the achievement's number. The list isn't strictly alphabetical ($ach_catmaniac
// stands before $ach_baby_boom), so sorting it would change which number gets which key.
const char16_t* const kAchievements[34] = {
    u"$ach_airborne",         u"$ach_allin",            u"$ach_banker",           u"$ach_catcher_in_the_sand",
    u"$ach_catmaniac",        u"$ach_baby_boom",        u"$ach_entreprneur",      u"$ach_farming_vacation",
    u"$ach_fast_and_full",    u"$ach_fields_of_gold",   u"$ach_golden_child",     u"$ach_golden_pot",
    u"$ach_hard_choices",     u"$ach_hectically_busy",  u"$ach_here_we_go_again", u"$ach_hitech",
    u"$ach_humans_best_friends", u"$ach_industrious",   u"$ach_iron_curtain",     u"$ach_just_for_a_minute",
    u"$ach_light_finish",     u"$ach_livestock_life",   u"$ach_master_collector", u"$ach_master_farmer",
    u"$ach_no_gas_wasted",    u"$ach_noahs_ark",        u"$ach_overproduction",   u"$ach_serious_business",
    u"$ach_sold_out",         u"$ach_stop_hammertime",  u"$ach_super_shooter",    u"$ach_unstoppable_progress",
    u"$ach_well_well_used",   u"$ach_zoos_best_friend"};

// N is deduced from the array, so the bound follows the table when entries are added. The 64-bit
// index lets a caller subtract 1 from any int32_t without overflow.
template <typename T, size_t N>
bool Inside(const T (&)[N], int64_t i)
{
    return i >= 0 && static_cast<size_t>(i) < N;
}

// Building a std::u16string from a null pointer is undefined, so the tables with gaps go through
// here and a gap comes out as an empty string.
std::u16string Key(const char16_t* key) { return key ? std::u16string(key) : std::u16string(); }

} // namespace

std::u16string getEntityNameKey(int32_t uid)
{
    // Uids 0 and 8 lie inside the table but have a null entry, which Key turns into an empty
    // string.
    if (Inside(kCreatures, uid))
        return Key(kCreatures[uid]);
    // 185 is 100 + 17 * 5, the first uid past the last building. Uid 137 gives 37 / 5 = 7, the
    // separator. No entry is null, so Key isn't needed.
    if (uid >= 100 && uid < 185)
        return kBuildings[(uid - 100) / 5];
    if (uid >= 200 && uid < 210)
        return kTransports[(uid - 200) / 5];
    // Uid 307 gives index 6, the bakery item, while 306 meets the null entry and yields an empty
    // string.
    if (uid >= 301 && uid <= 328)
        return Key(kItems[uid - 301]);
    if (uid == 400)
        return u"$item_money";
    if (uid == 401 || uid == 402)
        return u"$item_food";
    return std::u16string();
}

std::u16string getCollectionNameKey(int32_t id)
{
    // Ids start at 1 and the table at 0. Widening before the subtraction keeps the lowest int32_t
    // from overflowing; id 0 becomes -1 and gives "error".
    return Inside(kCollections, int64_t(id) - 1) ? kCollections[id - 1].name : u"error";
}

std::u16string getCollectionDescrKey(int32_t id)
{
    return Inside(kCollections, int64_t(id) - 1) ? kCollections[id - 1].description : u"error";
}

std::u16string getCollectionItemNameKey(int32_t id)
{
    // This must come before the arithmetic: id 0 would otherwise give -1 / 5 = 0 and -1 % 5 = -1,
    // an index in front of the pieces.
    if (id < 1 || id > 85)
        return u"error";
    // Id 38 gives 37 / 5 = 7 and 37 % 5 = 2, the cook collection's third piece,
    // $collection_cook_hat.
    return kCollections[(id - 1) / 5].pieces[(id - 1) % 5];
}

std::u16string getAchievementNameKey(int32_t index)
{
    return Inside(kAchievements, index) ? kAchievements[index] : std::u16string();
}

std::u16string getAchievementDescrKey(int32_t index)
{
    // Index 0 gives "$ach_airborne_descr". The conversion to std::u16string is needed because +
    // can't join two pointers; an index outside the table gets no suffix.
    return Inside(kAchievements, index) ? std::u16string(kAchievements[index]) + u"_descr" : std::u16string();
}

} // namespace vdr
