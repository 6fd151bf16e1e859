// Achievements: which triggers each unearned one registers per level, and what each firing decides.
#include "profile/Achieve.h"

#include "core/Log.h"
#include "profile/ProfileManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

namespace vdr {

namespace {

// Turns trigger firings into earned achievements. At level start init clears the per-level
// progress and registers named triggers for the achievements still unearned, with this object as
// their handler. When an event meets a trigger, the registry calls onTrigger, which maps the
// record's name to a rule and then unlocks, re-arms the record for another try, or removes a
// sibling trigger. Progress within one level lives in the members that reset clears; counts that
// span levels live in the profile's achievementCounters.
enum : uint32_t {
    EV_COUNT = 1, EV_COMBO_BONUS = 3, EV_MOLES = 4, EV_TARGET = 5, EV_TRANSPORT = 8, EV_LEVEL = 11,
    EV_MONEY = 12, EV_BUILDING_BOUGHT = 13, EV_ITEM_VANISHED = 14, EV_TRANSPORT_LEVEL = 15, EV_RESULT = 16,
    EV_PRODUCT_CLICKED = 18, EV_NO_GRASS = 19, EV_PRODUCTION = 20, EV_ANIMAL_BOUGHT = 21,
};

// Ops handed to the registry. For event types that match on an id, the op orders the event's value
// against the stored one; for the others it orders the event's id against the trigger's value.
enum : uint32_t { OP_EQ = 0, OP_GT = 3, OP_GE = 5, OP_ALWAYS = 6 };

// Animal ids go to the profile's stock and production queries; TRUCK and PLANE index its
// transportLevel and are passed to its order queries.
enum : uint32_t {
    UID_CHICKEN = 1, UID_COW = 2, UID_DOG = 3, UID_PIG = 4, UID_BEAR = 5, UID_CAT = 6, UID_SHEEP = 7,
    UID_MONEY = 400, TRUCK = 1, PLANE = 2,
};

// Counters of the profile's achievementCounters.
enum { COUNTER_BEARS_SOLD = 0, COUNTER_MOLES = 1, COUNTER_PLAY_TIME = 2, COUNTER_AIRBORNE = 3, COUNTER_FULL = 22 };

// Milliseconds: 60 * 60 * 1000 is 3600000, and twelve times that is 43200000.
const uint32_t kOneHour = 3600000;
const uint32_t kTwelveHours = 43200000;

// Chicken, cow, dog, pig, sheep, cat: the order of animalsBought.
const uint32_t kBoughtKinds[Achieve::kAnimalKinds] = {UID_CHICKEN, UID_COW, UID_DOG, UID_PIG, UID_SHEEP, UID_CAT};
// The six farm animals in the order of their numbered triggers.
const uint32_t kFarmAnimals[6] = {UID_CHICKEN, UID_PIG, UID_COW, UID_SHEEP, UID_CAT, UID_DOG};

// The decisions, one per trigger or trigger family.
enum Rule {
    R_NONE, R_AIRBORNE, R_ALLIN, R_BANKER, R_CATCHER_EARN, R_CATCHER_BREAK, R_CATMANIAC_BREAK,
    R_CATMANIAC_EARN, R_BABYBOOM, R_ENTREPRENEUR, R_TIMER, R_FASTANDFULL, R_FIELDSOFGOLD, R_GOLDENCHILD,
    R_GOLDENPOT, R_HARDCHOICES, R_HECTIC, R_HEREWEGOAGAIN, R_HITECH, R_BESTFRIENDS, R_INDUSTRIOUS,
    R_IRONCURTAIN, R_LIGHTFINISH, R_LIVESTOCK, R_MASTERCOLLECTOR, R_MASTERFARMER, R_NOGAS_BREAK,
    R_NOGAS_EARN, R_NOAHSARK, R_OVERPRODUCTION, R_SERIOUS, R_SOLDOUT, R_HAMMERTIME, R_SUPERSHOOTER,
    R_UNSTOPPABLE_BUILD, R_UNSTOPPABLE_UPDATE, R_WELL_BREAK, R_WELL_EARN, R_ZOO,
};

// Whole-name lookup, built on the first call and shared afterwards. The keys must match the names
// init registers letter for letter, odd spellings included; a name found neither here nor among
// the families gets R_NONE, and its firing does nothing.
const std::unordered_map<std::string, Rule>& ExactRules()
{
    static const std::unordered_map<std::string, Rule> rules = {
        {"achieve_allin", R_ALLIN},
        {"achieve_banker", R_BANKER},
        {"achieve_catcherinthesand1", R_CATCHER_EARN},
        {"achieve_catcherinthesand2", R_CATCHER_BREAK},
        {"achieve_catcherinthesand3", R_CATCHER_BREAK},
        {"achieve_catmaniac_break", R_CATMANIAC_BREAK},
        {"achieve_catmaniac_complete", R_CATMANIAC_EARN},
        {"achieve_babyboom_chicken", R_BABYBOOM},
        {"achieve_babyboom_cow", R_BABYBOOM},
        {"achieve_babyboom_dog", R_BABYBOOM},
        {"achieve_babyboom_pig", R_BABYBOOM},
        {"achieve_babyboom_sheep", R_BABYBOOM},
        {"achieve_babyboom_cat", R_BABYBOOM},
        {"achieve_entrepneur", R_ENTREPRENEUR},
        {"achieve_timer", R_TIMER},
        {"achieve_fieldsofgold", R_FIELDSOFGOLD},
        {"achieve_goldenpot", R_GOLDENPOT},
        {"achieve_hardchoices", R_HARDCHOICES},
        {"achieve_hecticalbusy1", R_HECTIC},
        {"achieve_hecticalbusy2", R_HECTIC},
        {"achieve_herewegoagain", R_HEREWEGOAGAIN},
        {"achieve_hitech1", R_HITECH},
        {"achieve_hitech2", R_HITECH},
        {"achieve_industrious", R_INDUSTRIOUS},
        {"achieve_ironcurtain", R_IRONCURTAIN},
        {"achieve_lightfinish", R_LIGHTFINISH},
        {"achieve_masscollector", R_MASTERCOLLECTOR},
        {"achieve_masterfarmer", R_MASTERFARMER},
        {"achieve_nogaswasted_break", R_NOGAS_BREAK},
        {"achieve_nogaswasted_complete", R_NOGAS_EARN},
        {"achieve_overproduction1", R_OVERPRODUCTION},
        {"achieve_overproduction2", R_OVERPRODUCTION},
        {"achieve_seriousbuisness", R_SERIOUS},
        {"achieve_soldout", R_SOLDOUT},
        {"achieve_stophammertime", R_HAMMERTIME},
        {"achieve_supershooter", R_SUPERSHOOTER},
        {"achieve_unstoppableprogress_build", R_UNSTOPPABLE_BUILD},
        {"achieve_unstoppableprogress_update", R_UNSTOPPABLE_UPDATE},
        {"achieve_wellwellused_break", R_WELL_BREAK},
        {"achieve_wellwellused_complete", R_WELL_EARN},
        {"achieve_zoobestfriend", R_ZOO},
    };
    return rules;
}

// The numbered families match by their common start.
const struct {
    const char* prefix;
    Rule rule;
} kFamilies[] = {
    {"achieve_goldenchild", R_GOLDENCHILD},   {"achieve_humansbestfriens", R_BESTFRIENDS},
    {"achieve_livestocklife", R_LIVESTOCK},   {"achieve_noahsark", R_NOAHSARK},
    {"achieve_fastandfull", R_FASTANDFULL},   {"achieve_airborne_", R_AIRBORNE},
};

// Tries the whole name first and the families second, so "achieve_goldenchild4" misses the table
// and is then caught by its prefix.
Rule RuleOf(const std::string& name)
{
    const auto& rules = ExactRules();
    auto it = rules.find(name);
    if (it != rules.end())
        return it->second;
    for (const auto& family : kFamilies) {
        // A name shorter than the prefix compares unequal, so it falls through to the next family.
        if (name.compare(0, std::strlen(family.prefix), family.prefix) == 0)
            return family.rule;
    }
    return R_NONE;
}

// An event's number as the scene passes it (int, or unsigned for some values); negatives count as 0.
uint32_t Amount(const kel::Variable& value)
{
    switch (value.type()) {
    case kel::Variable::TYPE_INT:
        return value.getInt() > 0 ? static_cast<uint32_t>(value.getInt()) : 0;
    case kel::Variable::TYPE_UINT:
        return value.getUInt();
    case kel::Variable::TYPE_FLOAT:
        return value.getFloat() > 0.0f ? value.getUInt() : 0;
    default:
        return 0;
    }
}

// Reads a number with its sign kept; other kinds give -1, which callers reject as outside the
// building and target ranges.
int32_t Number(const kel::Variable& value)
{
    switch (value.type()) {
    case kel::Variable::TYPE_INT:
    case kel::Variable::TYPE_UINT:
    case kel::Variable::TYPE_FLOAT:
        return value.getInt();
    default:
        return -1;
    }
}

// The type index (base - 100) of a building code of the catalogue (100..184), else -1.
int32_t BuildingType(int32_t code)
{
    if (code < 100 || code > 184)
        return -1;
    // Codes come in runs of five, one per building level, and the remainder is the level. Code 137
    // gives 137 - 2 - 100 = 35, the same as 135 to 139, so results are multiples of 5 from 0 to
    // 80.
    return code - code % 5 - 100;
}

} // namespace

// The reset gives the progress members defined values before the first init.
Achieve::Achieve(GameTriggers& registry, ProfileManager& manager) : triggers(registry), profile(manager)
{
    reset();
}

Achieve::Achieve(GameTriggers& registry) : Achieve(registry, ProfileManager::instance()) {}

// Clears what counts within one level only; the profile's counters are left alone so they keep
// adding up across levels. storageHadRoom starts true so that a first sight of full storage counts
// as a fresh fill.
void Achieve::reset()
{
    std::fill(std::begin(buildProgress), std::end(buildProgress), 0u);
    std::fill(std::begin(industriousRun), std::end(industriousRun), 0u);
    industriousType = -1;
    overproductionCount = 0;
    std::fill(std::begin(targetsShot), std::end(targetsShot), false);
    bonusSum = 0;
    std::fill(std::begin(animalsBought), std::end(animalsBought), 0u);
    storageHadRoom = true;
}

// The handler is set after add because it is looked up by name. If the name is already registered,
// add only re-arms that record and keeps its old settings, so changed arguments have no effect
// until the record is removed.
void Achieve::registerTrigger(const char* name, uint32_t type, uint32_t op, int32_t value, int32_t stored)
{
    triggers.add(name, type, op, value, kel::Variable(stored));
    triggers.setHandler(name, this);
}

void Achieve::init(uint32_t levelIndex)
{
    // Rules speak of level numbers counted from 1, so the checks for 90 mean index 89.
    const uint32_t level = levelIndex + 1;
    reset();
    const uint8_t* earned = profile.achievementFlags;
    // One buffer serves all the numbered names, since the registry keeps its own copy of each.
    char name[64];

    if (!earned[0]) {
        static const char* const kAirborne[] = {"sugar", "ferment", "coal", "paint", "chalk"};
        static const int32_t kAirborneUids[] = {308, 313, 318, 320, 322};
        // One trigger per product, because a count event matches a single id. The five share one
        // counter in onTrigger.
        for (size_t i = 0; i < std::size(kAirborne); ++i) {
            std::snprintf(name, sizeof(name), "achieve_airborne_%s", kAirborne[i]);
            registerTrigger(name, EV_COUNT, OP_GE, kAirborneUids[i], 0);
        }
    }
    // For EV_LEVEL the 2 is the event id to match and the last argument is compared with the
    // event's value. OP_GE with 0 therefore accepts any level from 0 up, while OP_EQ with 90
    // accepts that level alone.
    if (!earned[1])
        registerTrigger("achieve_allin", EV_LEVEL, OP_GE, 2, 0);
    // Money events are ordered by id, so the 10000 threshold is enforced by the trigger and the
    // handler unlocks without a test of its own.
    if (!earned[2])
        registerTrigger("achieve_banker", EV_MONEY, OP_GE, 10000, 0);
    // The first trigger earns at the end; the other two exist to remove it when an item vanishes
    // during the level.
    if (!earned[3] && level == 90) {
        registerTrigger("achieve_catcherinthesand1", EV_LEVEL, OP_EQ, 2, 90);
        registerTrigger("achieve_catcherinthesand2", EV_ITEM_VANISHED, OP_GE, 1, 0);
        registerTrigger("achieve_catcherinthesand3", EV_ITEM_VANISHED, OP_GE, 0, 0);
    }
    // A break and complete pair: any product click removes the completing trigger, so only a level
    // without such a click still has it at the end.
    if (!earned[4]) {
        registerTrigger("achieve_catmaniac_break", EV_PRODUCT_CLICKED, OP_ALWAYS, 0, 0);
        registerTrigger("achieve_catmaniac_complete", EV_LEVEL, OP_GE, 2, 0);
    }
    if (!earned[5]) {
        static const char* const kNames[kAnimalKinds] = {"chicken", "cow", "dog", "pig", "sheep", "cat"};
        for (int i = 0; i < kAnimalKinds; ++i) {
            std::snprintf(name, sizeof(name), "achieve_babyboom_%s", kNames[i]);
            registerTrigger(name, EV_ANIMAL_BOUGHT, OP_GE, static_cast<int32_t>(kBoughtKinds[i]), 0);
        }
    }
    if (!earned[6] && level == 81)
        registerTrigger("achieve_entrepneur", EV_LEVEL, OP_EQ, 2, 81);
    // One trigger feeds two achievements, so it is dropped only once both flags are set; with 19
    // earned and 7 not, play time must go on adding up.
    if (!(earned[7] && earned[19]))
        registerTrigger("achieve_timer", EV_LEVEL, OP_GE, 3, 0);
    if (!earned[8]) {
        int n = 0;
        // Ids 301 to 325 without 306 give 24 triggers. The number rises only for ids used, so
        // names stay consecutive: 305 is fastandfull5 and 307 is fastandfull6.
        for (int32_t uid = 301; uid <= 325; ++uid) {
            if (uid == 306)
                continue;
            std::snprintf(name, sizeof(name), "achieve_fastandfull%d", ++n);
            registerTrigger(name, EV_COUNT, OP_GE, uid, 0);
        }
    }
    if (!earned[9])
        registerTrigger("achieve_fieldsofgold", EV_LEVEL, OP_GE, 2, 0);
    if (!earned[10]) {
        // One trigger for each of levels 1 to 7, so finishing whichever of them comes last sets
        // off the check.
        for (int32_t n = 1; n <= 7; ++n) {
            std::snprintf(name, sizeof(name), "achieve_goldenchild%d", n);
            registerTrigger(name, EV_LEVEL, OP_EQ, 2, n);
        }
    }
    // Id 1 selects the event; its value arrives in data1 and is the amount added up in onTrigger.
    if (!earned[11])
        registerTrigger("achieve_goldenpot", EV_COMBO_BONUS, OP_EQ, 1, 0);
    if (!earned[12])
        registerTrigger("achieve_hardchoices", EV_BUILDING_BOUGHT, OP_EQ, 1, 0);
    if (!earned[13]) {
        registerTrigger("achieve_hecticalbusy1", EV_ITEM_VANISHED, OP_EQ, 0, 0);
        registerTrigger("achieve_hecticalbusy2", EV_ITEM_VANISHED, OP_EQ, 1, 0);
    }
    if (!earned[14])
        registerTrigger("achieve_herewegoagain", EV_LEVEL, OP_GE, 2, 0);
    // Both a building purchase and a transport purchase can be the last step to the top, so each
    // has its own trigger for the same rule.
    if (!earned[15]) {
        registerTrigger("achieve_hitech1", EV_BUILDING_BOUGHT, OP_EQ, 0, 0);
        registerTrigger("achieve_hitech2", EV_TRANSPORT_LEVEL, OP_EQ, 0, 0);
    }
    // Greater than 0 skips count events that report none left. Both animals need a trigger, since
    // either count may be the last to reach three.
    if (!earned[16]) {
        registerTrigger("achieve_humansbestfriens1", EV_COUNT, OP_GT, UID_DOG, 0);
        registerTrigger("achieve_humansbestfriens2", EV_COUNT, OP_GT, UID_CAT, 0);
    }
    if (!earned[17])
        registerTrigger("achieve_industrious", EV_PRODUCTION, OP_ALWAYS, 0, 0);
    if (!earned[18])
        registerTrigger("achieve_ironcurtain", EV_COUNT, OP_GT, UID_DOG, 0);
    if (!earned[20])
        registerTrigger("achieve_lightfinish", EV_LEVEL, OP_GE, 2, 0);
    if (!earned[21]) {
        // The order of kFarmAnimals fixes which animal each number stands for: livestocklife2
        // watches pigs, id 4.
        for (int i = 0; i < 6; ++i) {
            std::snprintf(name, sizeof(name), "achieve_livestocklife%d", i + 1);
            registerTrigger(name, EV_COUNT, OP_GT, static_cast<int32_t>(kFarmAnimals[i]), 0);
        }
    }
    if (!earned[22])
        registerTrigger("achieve_masscollector", EV_RESULT, OP_EQ, 0, 0);
    if (!earned[23] && level == 90)
        registerTrigger("achieve_masterfarmer", EV_LEVEL, OP_EQ, 2, 90);
    // The first trigger checks departures, the second earns at the end of the level; the first
    // removes the second when an order was not full.
    if (!earned[24]) {
        registerTrigger("achieve_nogaswasted_break", EV_TRANSPORT, OP_GE, 8, 0);
        registerTrigger("achieve_nogaswasted_complete", EV_LEVEL, OP_GE, 2, 0);
    }
    if (!earned[25]) {
        for (int i = 0; i < 6; ++i) {
            std::snprintf(name, sizeof(name), "achieve_noahsark%d", i + 1);
            registerTrigger(name, EV_COUNT, OP_GE, static_cast<int32_t>(kFarmAnimals[i]), 0);
        }
    }
    if (!earned[26]) {
        registerTrigger("achieve_overproduction1", EV_ITEM_VANISHED, OP_EQ, 0, 0);
        registerTrigger("achieve_overproduction2", EV_ITEM_VANISHED, OP_EQ, 1, 0);
    }
    if (!earned[27])
        registerTrigger("achieve_seriousbuisness", EV_TRANSPORT, OP_GE, 4, 0);
    if (!earned[28])
        registerTrigger("achieve_soldout", EV_LEVEL, OP_GE, 2, 0);
    if (!earned[29])
        registerTrigger("achieve_stophammertime", EV_MOLES, OP_GE, 2, 0);
    // From 0 up lets the different target ids through; the handler sorts out which ones matter.
    if (!earned[30])
        registerTrigger("achieve_supershooter", EV_TARGET, OP_GE, 0, 0);
    // Id 2 reports a new building and id 0 an upgrade. They need separate names because onTrigger
    // treats them differently.
    if (!earned[31]) {
        registerTrigger("achieve_unstoppableprogress_build", EV_BUILDING_BOUGHT, OP_EQ, 2, 0);
        registerTrigger("achieve_unstoppableprogress_update", EV_BUILDING_BOUGHT, OP_EQ, 0, 0);
    }
    if (!earned[32] && level == 90) {
        registerTrigger("achieve_wellwellused_break", EV_NO_GRASS, OP_EQ, 0, 0);
        registerTrigger("achieve_wellwellused_complete", EV_LEVEL, OP_GE, 2, 90);
    }
    if (!earned[33])
        registerTrigger("achieve_zoobestfriend", EV_TRANSPORT, OP_EQ, 8, 0);
}

// The position in this table is the achievement's index in achievementFlags and in unlock, so
// entries must not be reordered. Entry 19, for example, is the title of what onTimer earns after
// one hour.
const char* Achieve::textKey(uint32_t index)
{
    static const char* const kKeys[kAchievements] = {
        "$ach_airborne", "$ach_allin", "$ach_banker", "$ach_catcher_in_the_sand", "$ach_catmaniac",
        "$ach_baby_boom", "$ach_entreprneur", "$ach_farming_vacation", "$ach_fast_and_full",
        "$ach_fields_of_gold", "$ach_golden_child", "$ach_golden_pot", "$ach_hard_choices",
        "$ach_hectically_busy", "$ach_here_we_go_again", "$ach_hitech", "$ach_humans_best_friends",
        "$ach_industrious", "$ach_iron_curtain", "$ach_just_for_a_minute", "$ach_light_finish",
        "$ach_livestock_life", "$ach_master_collector", "$ach_master_farmer", "$ach_no_gas_wasted",
        "$ach_noahs_ark", "$ach_overproduction", "$ach_serious_business", "$ach_sold_out",
        "$ach_stop_hammertime", "$ach_super_shooter", "$ach_unstoppable_progress", "$ach_well_well_used",
        "$ach_zoos_best_friend",
    };
    return index < kAchievements ? kKeys[index] : nullptr;
}

// The registry skips records marked as fired, so clearing the mark lets the next matching event
// through. The current event does not hit the record again, because the walk in fire has already
// moved past its key.
void Achieve::rearm(TriggerRecord& record)
{
    record.fired = false;
    record.data1.clear();
}

void Achieve::unlock(uint32_t index)
{
    // Keeps a wrong index from reaching past the flags array; it is logged and nothing changes.
    if (index >= kAchievements) {
        kel::Log::instance().warning("Achieve::unlock() Unknown achievement %u\n", static_cast<unsigned>(index));
        return;
    }
    // Makes repeated calls harmless, which onTimer relies on when it unlocks 19 again on later
    // levels while 7 is still open.
    if (profile.achievementFlags[index])
        return;
    if (profile.listener)
        profile.listener->onAchievementUnlocked(index);
    profile.achievementFlags[index] = 1;
}

// The registry marks the record as fired before calling, so a rule that returns without re-arming
// is done for this level. Rules judged once at the end of a level use that; rules that watch
// progress go through earnOrRearm.
void Achieve::onTrigger(TriggerRecord& record)
{
    ProfileManager& p = profile;
    uint32_t* counters = p.achievementCounters;
    // Earns when the test holds; else the trigger may fire again this level.
    auto earnOrRearm = [&](bool holds, uint32_t index) {
        if (holds)
            unlock(index);
        else
            rearm(record);
    };

    switch (RuleOf(record.name)) {
    case R_NONE:
        return;
    case R_AIRBORNE:
        // The counter belongs to the profile and spans levels and all five products. It rises
        // before the test, so the hundredth firing earns.
        earnOrRearm(++counters[COUNTER_AIRBORNE] >= 100, 0);
        return;
    case R_ALLIN:
        if (p.getMoney() == 0)
            unlock(1);
        return;
    case R_BANKER:
        unlock(2);
        return;
    case R_CATCHER_EARN:
        unlock(3);
        return;
    case R_CATCHER_BREAK:
        // With the earning trigger gone, reaching the end of the level no longer unlocks anything.
        // The registry allows removal from inside a handler.
        triggers.remove("achieve_catcherinthesand1");
        return;
    case R_CATMANIAC_BREAK:
        triggers.remove("achieve_catmaniac_complete");
        return;
    case R_CATMANIAC_EARN:
        unlock(4);
        return;
    case R_BABYBOOM: {
        // The rest of the name picks the counter: "achieve_babyboom_cow" leaves "cow", slot 1.
        const std::string kind = record.name.substr(std::strlen("achieve_babyboom_"));
        static const char* const kNames[kAnimalKinds] = {"chicken", "cow", "dog", "pig", "sheep", "cat"};
        for (int i = 0; i < kAnimalKinds; ++i) {
            if (kind == kNames[i]) {
                // Counted per kind within one level, so five chickens and five cows do not add up
                // to ten.
                earnOrRearm(++animalsBought[i] >= 10, 5);
                return;
            }
        }
        return;
    }
    case R_ENTREPRENEUR:
        unlock(6);
        return;
    case R_TIMER:
        onTimer(record);
        return;
    case R_FASTANDFULL:
        onFastAndFull(record);
        return;
    case R_FIELDSOFGOLD: {
        std::vector<LevelRecord*> all = p.getAllLevels();
        bool gold = std::all_of(all.begin(), all.end(),
                                [](const LevelRecord* r) { return (r->flags & LevelRecord::FLAG_GOLD) != 0; });
        if (gold)
            unlock(9);
        return;
    }
    case R_GOLDENCHILD: {
        bool gold = true;
        // Whichever level set this off, all seven are checked. The loop stops at the first one
        // without gold, and a level with no record counts as not gold.
        for (uint32_t lid = 1; lid <= 7 && gold; ++lid) {
            const LevelRecord* r = p.findLevelByLid(lid);
            gold = r && (r->flags & LevelRecord::FLAG_GOLD);
        }
        if (gold)
            unlock(10);
        return;
    }
    case R_GOLDENPOT:
        // Bonuses add up over the level: 300 and then 250 make 550, which passes 500. Anything
        // that is not a positive number adds 0.
        bonusSum += Amount(record.data1);
        earnOrRearm(bonusSum >= 500, 11);
        return;
    case R_HARDCHOICES:
        unlock(12);
        return;
    case R_HECTIC:
        earnOrRearm(p.getStock(UID_CAT) >= 1 && p.getFreeStorage() != 0, 13);
        return;
    case R_HEREWEGOAGAIN: {
        // A negative currentLevel means no level is selected and must not be cast to an unsigned
        // index.
        const LevelRecord* r = p.currentLevel >= 0 ? p.getLevelByIndex(static_cast<uint32_t>(p.currentLevel)) : nullptr;
        // Exactly five: with 4 completions the trigger just stays spent for this level.
        if (r && r->completions == 5)
            unlock(14);
        return;
    }
    case R_HITECH: {
        static const uint32_t kSlots[] = {1, 2, 3, 4, 5, 6, 10, 11};
        // A remainder of 4 marks the highest of a building's five levels, as in code 104. One
        // listed slot below that fails the test.
        bool top = std::all_of(std::begin(kSlots), std::end(kSlots),
                               [&](uint32_t slot) { return p.getSlotBuilding(slot) % 5 == 4; });
        for (uint32_t type : {uint32_t(TRUCK), uint32_t(PLANE)}) {
            uint32_t level = p.transportLevel[type];
            // Level 0 passes as well as level 4, so a transport still at 0 does not hold the
            // achievement back; levels 1 to 3 do.
            top = top && (level == 0 || level == 4);
        }
        earnOrRearm(top, 15);
        return;
    }
    case R_BESTFRIENDS:
        earnOrRearm(p.getStock(UID_DOG) >= 3 && p.getStock(UID_CAT) >= 3, 16);
        return;
    case R_INDUSTRIOUS:
        onIndustrious(record);
        return;
    case R_IRONCURTAIN:
        earnOrRearm(p.getProduced(UID_DOG) >= 5, 18);
        return;
    case R_LIGHTFINISH: {
        // The farm animals without the bear, id 5, so bears in stock do not prevent this.
        static const uint32_t kKinds[] = {1, 2, 3, 4, 6, 7};
        if (std::none_of(std::begin(kKinds), std::end(kKinds), [&](uint32_t uid) { return p.getStock(uid) != 0; }))
            unlock(20);
        return;
    }
    case R_LIVESTOCK:
        earnOrRearm(std::all_of(std::begin(kFarmAnimals), std::end(kFarmAnimals),
                                [&](uint32_t uid) { return p.getStock(uid) >= 5; }),
                    21);
        return;
    case R_MASTERCOLLECTOR: {
        bool all = true;
        // Collection ids start at 1, and the search ends at the first incomplete one.
        for (uint32_t id = 1; id <= ProfileManager::kCollections && all; ++id)
            all = p.isCollectionComplete(id);
        earnOrRearm(all, 22);
        return;
    }
    case R_MASTERFARMER:
        unlock(23);
        return;
    case R_NOGAS_BREAK:
        // One departure that is not full ends the chance for this level, and this trigger stays
        // spent. A full one re-arms it so the next departure is checked too.
        if (!p.isOrderFull(TRUCK))
            triggers.remove("achieve_nogaswasted_complete");
        else
            rearm(record);
        return;
    case R_NOGAS_EARN:
        // Requires a truck and at least one trip; otherwise a level in which nothing was ever sent
        // would earn it, as no departure could break it.
        if (p.transportLevel[TRUCK] > 0 && p.tripCount[TRUCK] >= 1)
            unlock(24);
        return;
    case R_NOAHSARK:
        earnOrRearm(std::all_of(std::begin(kFarmAnimals), std::end(kFarmAnimals),
                                [&](uint32_t uid) { return p.getStock(uid) >= 1; }),
                    25);
        return;
    case R_OVERPRODUCTION:
        // The count rises only when storage is full, because the free-space test comes first; an
        // item vanishing while there is room re-arms without counting. Thirty are needed within
        // one level.
        if (p.getFreeStorage() == 0 && ++overproductionCount >= 30)
            unlock(26);
        else
            rearm(record);
        return;
    case R_SERIOUS:
        earnOrRearm(p.isOrderFull(TRUCK), 27);
        return;
    case R_SOLDOUT:
        if (p.storageUsed == 0)
            unlock(28);
        return;
    case R_HAMMERTIME:
        earnOrRearm(++counters[COUNTER_MOLES] >= 50, 29);
        return;
    case R_SUPERSHOOTER: {
        // A target group's data1 is the event id: 13 + the target's code.
        int32_t id = Number(record.data1);
        // Ids 13 to 25 become slots 0 to 12; the range test keeps other ids, and the -1 of a
        // non-number, out of the array.
        if (id >= static_cast<int32_t>(kFirstTarget) && id < static_cast<int32_t>(kFirstTarget + kTargets))
            targetsShot[id - kFirstTarget] = true;
        // Slots that must be hit, which are event ids 13 to 18 and 22 to 24. Slots 6, 7, 8 and 12
        // are recorded but not required.
        static const int kNeeded[] = {0, 1, 2, 3, 4, 5, 9, 10, 11};
        earnOrRearm(std::all_of(std::begin(kNeeded), std::end(kNeeded), [&](int i) { return targetsShot[i]; }), 30);
        return;
    }
    case R_UNSTOPPABLE_BUILD:
        onUnstoppable(record, true);
        return;
    case R_UNSTOPPABLE_UPDATE:
        onUnstoppable(record, false);
        return;
    case R_WELL_BREAK:
        triggers.remove("achieve_wellwellused_complete");
        return;
    case R_WELL_EARN:
        unlock(32);
        return;
    case R_ZOO:
        // Adds the bears in the truck's order to a total that spans levels: 14 from before and 2
        // now make 16, which passes 15.
        counters[COUNTER_BEARS_SOLD] += p.getOrderItemCount(TRUCK, UID_BEAR);
        earnOrRearm(counters[COUNTER_BEARS_SOLD] >= 15, 33);
        return;
    }
}

// Adds the reported time to a total that spans levels. The record is not re-armed, so one
// registration adds time once: 3500000 stored plus 200000 now gives 3700000 and unlocks 19.
void Achieve::onTimer(TriggerRecord& record)
{
    uint32_t& played = profile.achievementCounters[COUNTER_PLAY_TIME];
    played += Amount(record.data1);
    if (played >= kOneHour) {
        unlock(19);
        // Nested because twelve hours include the first one.
        if (played >= kTwelveHours)
            unlock(7);
    }
}

// Counts the moments storage becomes full, not the events seen while it is full. Full, full, room,
// full counts 2, since storageHadRoom must turn true again in between. The count spans levels; the
// flag does not.
void Achieve::onFastAndFull(TriggerRecord& record)
{
    const bool full = profile.getFreeStorage() == 0;
    if (full && storageHadRoom) {
        storageHadRoom = false;
        if (++profile.achievementCounters[COUNTER_FULL] >= 30) {
            unlock(8);
            return;
        }
    } else if (!full) {
        storageHadRoom = true;
    }
    rearm(record);
}

// Looks for five productions in a row, at the top level, in buildings of one type. Code 124 is
// type 20 with remainder 4, so five such reports with level 4 take industriousRun[20] from 1 to 5
// and unlock.
void Achieve::onIndustrious(TriggerRecord& record)
{
    // data2 is the building code, data1 the building's level.
    const int32_t code = Number(record.data2);
    const int32_t type = BuildingType(code);
    if (type < 0) {
        rearm(record);
        return;
    }
    if (code % 5 == 4) {
        // Must come before the next test, which uses industriousType as an index; -1 would lie
        // outside the array.
        if (industriousType == -1)
            industriousType = type;
        if (industriousType != type)
            industriousRun[industriousType] = 0;
        if (Number(record.data1) == 4)
            ++industriousRun[type];
        else
            industriousRun[type] = 0;
        if (industriousRun[type] >= 5) {
            unlock(17);
            return;
        }
    } else if (industriousType != -1) {
        // Production in a building below the top level breaks the remembered type's run.
        industriousRun[industriousType] = 0;
    }
    rearm(record);
}

// Follows one building type through a level: building sets its progress to 1 and three upgrades
// bring it to 4. With codes 120, 121, 122 and 123, all type 20, the third upgrade unlocks.
// Building the type again sets it back to 1.
void Achieve::onUnstoppable(TriggerRecord& record, bool build)
{
    // Building events carry the code bought as their value (data2).
    const int32_t type = BuildingType(Number(record.data2));
    // An unknown code changes no progress and only re-arms the trigger.
    if (type >= 0) {
        if (build) {
            buildProgress[type] = 1;
        } else if (++buildProgress[type] >= 4) {
            unlock(31);
            return;
        }
    }
    rearm(record);
}

} // namespace vdr
