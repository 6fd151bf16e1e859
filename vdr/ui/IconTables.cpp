// Fixed tables from entity type codes to icon files under "store/textures/ui/icons/".
#include "ui/IconTables.h"

#include "graphics/Texture.h"
#include "gui/Button.h"
#include "gui/Image.h"
#include "resource/ContentManager.h"

namespace vdr {

namespace {

// Turns numeric codes for entities, achievements, collection pieces and speakers into texture
// paths, and character codes into cells of one portrait atlas. Each path function checks its range
// before it indexes a table and answers an empty string where there is no picture; the matching
// texture function hands that to LoadIcon, which turns it into null. Atlas portraits go through
// NpcPortraitCell and NpcCellRect to an image or a button instead. The position of an entry in a
// table is its code, so inserting or reordering entries shifts the pictures of the codes after it.
const char* const kCreatures[12] = {nullptr, "chicken", "cow", "dog", "pig", "bear", "cat", "sheep",
                                    nullptr, "mole", "mole_bucket", "mole_helmet"};
// Seventeen names with five codes each cover 100-184, the range tested in EntityIconName. A new
// building needs both the name and a wider range.
const char* const kBuildings[17] = {"well", "storage", "mixer", "dryer", "bakery", "confect", "butcher", "separator",
                                    "butter", "spinner", "cheese", "sausage", "paint", "weaver", "studio", "smoke",
                                    "grill"};
// Indexed by uid - 301. Codes 301 and 306 both hold "chicken" and so share one picture.
const char* const kItems[25] = {"chicken", "mixer", "cow", "separator", "sheep", "chicken", "bakery",
                                "sugar", "pig", "butcher", "spinner", "confect", "ferment", "dryer",
                                "butter", "sausage", "smoker", "coal", "weaver", "color", "paint",
                                "chalk", "studio", "cheese", "grill"};
const char* const kCharacters[9] = {"npc_grandpa", "npc_helper_2", "npc_helper_1", "npc_elder", "npc_confect",
                                    "npc_mayor", "npc_cook", "npc_trader", "npc_alien"};

// The strings are parts of file names, spelling included: a changed letter changes the path that
// is loaded.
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

// Sets count from 1, so entry 0 is a null placeholder that the range checks keep out of reach.
const char* const kSets[18] = {nullptr,       "resources", "supermarket", "delivery", "trade", "studio",
                               "control",     "driver",    "cook",        "maintenance", "housekeeper", "farm",
                               "autumn",      "winter",    "spring",      "summer",   "space", "fisher"};
// Row 0 belongs to set 1, one off from kSets. Piece names such as "hat" and "book" occur in
// several rows; the set name put before them keeps the files apart.
const char* const kPieces[17][5] = {
    {"coal", "peat", "sand", "silver", "stone"},
    {"cheese", "cola", "hotdog", "noodles", "pork"},
    {"dogtag", "parachute", "ticket", "radiophone", "tire"},
    {"flyer", "banknotes", "creditcard", "documents", "vault"},
    {"pillow", "rug", "hat", "threads", "tie"},
    {"respirator", "spray", "net", "mousetrap", "cage"},
    {"wheel", "ruder", "keys", "crossing", "baton"},
    {"pot", "book", "hat", "knife", "mug"},
    {"axe", "saw", "shovel", "nail", "paint"},
    {"duster", "apron", "hoover", "gloves", "cleaner"},
    {"certificate", "medal", "statue", "photo", "cover"},
    {"book", "leaf", "mushroom", "umbrella", "basket"},
    {"cone", "santahat", "tree", "snowflake", "mitten"},
    {"snowdrop", "boots", "bunny", "egg", "maypole"},
    {"stuff", "icecream", "camomille", "butterfly", "sunglasses"},
    {"satelite", "headgear", "tube", "photo", "moonstone"},
    {"rod", "cork", "raincoat", "fish", "bait"}};
// Speakers have a numbering of their own, separate from the entity codes. 0 and 3 have no
// portrait.
const char* const kSpeakers[19] = {nullptr,           "npc_grandpa",       "npc_grandma",      nullptr,
                                   "npc_elder",       "npc_confect",       "npc_major",        "npc_cook",
                                   "npc_trader",      "npc_alien",         "npc_helper_2",     "npc_boy",
                                   "npc_girl",        "npc_male_hawai",    "npc_male_cowboy",  "npc_male_farmer",
                                   "npc_female_hawai", "npc_female_cowboy", "npc_female_farmer"};
// Column and row (1-based) of characters 501-516 in the portrait atlas.
const int32_t kNpcCells[16][2] = {{1, 3}, {1, 3}, {1, 4}, {2, 3}, {3, 2}, {2, 2}, {1, 1}, {1, 2},
                                  {2, 1}, {4, 3}, {4, 4}, {4, 1}, {4, 2}, {3, 4}, {3, 1}, {2, 4}};

const char* const kNpcAtlas = "store/textures/ui/icons/npcs";

// An empty name gives null without asking the content manager.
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
    // Code 8 lies inside the range but has no picture. The null test is needed because appending a
    // null pointer to a string is undefined.
    if (uid >= 1 && uid <= 11)
        return kCreatures[uid] ? icons + "creatures/" + kCreatures[uid] : std::string();
    // Example: 117 gives 17 / 5 = 3, "dryer", and 17 % 5 = 2, so the file is "dryer_2". 115 leaves
    // level 0, which LevelSuffix turns into "dryer_1", the same picture as 116.
    if (uid >= 100 && uid <= 184)
        return icons + "buildings/" + kBuildings[(uid - 100) / 5] + "_" + LevelSuffix((uid - 100) % 5);
    // Codes 200-204 are cars and 205-209 planes, with the level as the remainder: 207 gives
    // "plane_2".
    if (uid >= 200 && uid <= 209)
        return icons + "transport/" + (uid < 205 ? "car_" : "plane_") + LevelSuffix((uid - 200) % 5);
    if (uid >= 301 && uid <= 325)
        return icons + "drop/item_" + kItems[uid - 301];
    if (uid == 400)
        return icons + "drop/item_money";
    // These pictures lie in the hint folder, not under the icons. Codes 510-515 match no branch
    // and end as an empty name, although the portrait atlas has cells for them.
    if (uid >= 501 && uid <= 509)
        return std::string("store/textures/ui/hint/") + kCharacters[uid - 501];
    if (uid == 516)
        return icons + "helper";
    return std::string();
}

kel::Texture* GetEntityIconTexture(uint32_t uid) { return LoadIcon(EntityIconName(uid)); }

std::string AchievementIconName(uint32_t index, bool disabled)
{
    // The index is unsigned, so this one test covers both ends of the table.
    if (index > 33)
        return std::string();
    return std::string("store/textures/ui/icons/achievements/") + kAchievements[index] + (disabled ? "_disabled" : "");
}

kel::Texture* GetAchievementIconTexture(uint32_t index) { return LoadIcon(AchievementIconName(index)); }

kel::Texture* GetAchievementDisabledIconTexture(uint32_t index) { return LoadIcon(AchievementIconName(index, true)); }

// Uses the same creature table as EntityIconName with another folder, so a name changed there must
// exist in both places.
std::string BigCreatureIconName(uint32_t kind)
{
    if (kind < 1 || kind > 11 || !kCreatures[kind])
        return std::string();
    return std::string("store/textures/ui/icons/creatures_big/") + kCreatures[kind];
}

kel::Texture* GetBigCreatureIconTexture(uint32_t kind) { return LoadIcon(BigCreatureIconName(kind)); }

std::string CollectionSetIconName(uint32_t set)
{
    if (set < 1 || set > 17)
        return std::string();
    return std::string("store/textures/ui/icons/collection/set/") + kSets[set];
}

std::string CollectionItemIconName(uint32_t piece, bool disabled)
{
    if (piece < 1 || piece > 85)
        return std::string();
    // Pieces are numbered through all sets, five to a set. Example: piece 38 gives 37 / 5 + 1 =
    // set 8, "cook", and 37 % 5 = 2, "hat", so the file is "cook_hat". The last piece, 85, is the
    // fifth of set 17.
    const uint32_t set = (piece - 1) / 5 + 1;
    return std::string("store/textures/ui/icons/") + (disabled ? "collection_disabled/" : "collection/") + kSets[set] +
           "_" + kPieces[set - 1][(piece - 1) % 5];
}

kel::Texture* GetCollectionSetIconTexture(uint32_t set) { return LoadIcon(CollectionSetIconName(set)); }

kel::Texture* GetCollectionItemIconTexture(uint32_t piece) { return LoadIcon(CollectionItemIconName(piece)); }

kel::Texture* GetCollectionItemDisabledIconTexture(uint32_t piece)
{
    return LoadIcon(CollectionItemIconName(piece, true));
}

std::string SpeakerPortraitName(uint32_t speaker)
{
    // The range test must come first, since the null test already reads the table.
    if (speaker < 1 || speaker > 18 || !kSpeakers[speaker])
        return std::string();
    return std::string("store/textures/ui/icons/cutscene/") + kSpeakers[speaker];
}

kel::Texture* GetSpeakerPortraitTexture(uint32_t speaker) { return LoadIcon(SpeakerPortraitName(speaker)); }

// On false, column and row keep the values the caller gave them. Several codes may share a cell:
// 501 and 502 both give column 1, row 3.
bool NpcPortraitCell(uint32_t code, int32_t& column, int32_t& row)
{
    if (code < 501 || code > 516)
        return false;
    column = kNpcCells[code - 501][0];
    row = kNpcCells[code - 501][1];
    return true;
}

namespace {

// The atlas and the cell's pixel rectangle (left, top, right, bottom); null texture for a code outside the table.
kel::Texture* NpcCellRect(uint32_t code, float rect[4])
{
    int32_t column = 0, row = 0;
    if (!NpcPortraitCell(code, column, row))
        return nullptr;
    kel::Texture* atlas = kel::ContentManager::instance().LoadTexture2D(kNpcAtlas, true);
    // The atlas is four cells wide and the cells are square, so the width alone gives the cell
    // size. With a width of 512 a cell is 128, and code 503 (column 1, row 4) gives 0, 384, 128,
    // 512. If the atlas didn't load, the size is 0 and the null returned tells the caller to
    // ignore the rectangle.
    const float cell = atlas ? atlas->width / 4.0f : 0.0f;
    rect[0] = (column - 1) * cell;
    rect[1] = (row - 1) * cell;
    rect[2] = column * cell;
    rect[3] = row * cell;
    return atlas;
}

} // namespace

// An unknown code, a failed load or a null image changes nothing, so an image that already shows a
// portrait keeps it.
void SetNpcPortraitImage(uint32_t code, kel::GUI::Image* image)
{
    float rect[4] = {0, 0, 0, 0};
    kel::Texture* atlas = NpcCellRect(code, rect);
    if (image && atlas)
        image->SetImageRect(atlas, rect[0], rect[1], rect[2], rect[3]);
}

// Works like SetNpcPortraitImage, but the cell becomes the button's glyph.
void SetNpcPortraitButton(uint32_t code, kel::GUI::Button* button)
{
    float rect[4] = {0, 0, 0, 0};
    kel::Texture* atlas = NpcCellRect(code, rect);
    if (button && atlas)
        button->SetGlyphRect(atlas, rect[0], rect[1], rect[2], rect[3]);
}

} // namespace vdr
