// Level scripts: every record's generated script runs its onInit in LuaJIT against the method checker, and the
// set-up it records can win its goals; the checker itself refuses what the game refuses; the generator refuses bad rows.
#include "world/ProductionTable.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string GameStore() { return Env("VDR_GAME_DIR") + "/store/"; }
std::string CheckerPath() { return Env("VDR_SOURCE_DIR") + "/tests/tools/levels/level_checker.lua"; }

struct LevelEntry {
    uint32_t index;
    std::string script, scene;
};

// The levels in file order. A file that does not load gives an empty list, which the count in
// EveryRecordRunsItsOnInitThroughTheCheckedMethods catches. A missing attribute becomes an empty
// string and the entry stays, so later levels keep their index.
std::vector<LevelEntry> ReadLevels()
{
    std::vector<LevelEntry> levels;
    TiXmlDocument document;
    if (!document.LoadFile((GameStore() + "levels.xml").c_str()))
        return levels;
    for (auto* node = document.FirstChildElement("level"); node; node = node->NextSiblingElement("level")) {
        const char* script = node->Attribute("script");
        const char* scene = node->Attribute("scene");
        levels.push_back({static_cast<uint32_t>(levels.size()), script ? script : "", scene ? scene : ""});
    }
    return levels;
}

// uid names the type at its first level and level counts from 1, so the uid of an upgraded form is
// uid + level - 1: type 101 at level 2 is 102 in the price list.
struct Building {
    int uid, level, place;
};

// What a level script set up, read back from the checker's `record`.
struct LevelSetup {
    std::vector<Building> buildings;
    std::vector<int> creatures, items, unlocks;
    // after is the number of buildings already placed when the stock was set, so the first after
    // entries of buildings are the ones it could rely on.
    struct Stock { int uid, count, after; };
    std::vector<Stock> stock;
    std::vector<std::pair<int, int>> goals;
    struct Drop { int time, kind, count; };
    std::vector<Drop> drops;
    std::map<std::string, double> events, calls;
    // gold and silver are in milliseconds, while the plan below counts in seconds. truck and plane
    // are levels from 1, with 0 for none.
    double money = 0, truck = 0, plane = 0, gold = 0, silver = 0, bearChance = 0, moleChance = 0;
    double moleBeginner = 0, moleMature = 0, moleVeteran = 0;
};

// A missing field reads as 0, since lua_tonumber gives 0 for nil. The stack is left as it was
// found.
double Field(lua_State* L, int table, const char* name)
{
    lua_getfield(L, table, name);
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// Calls `each` with the index of every element of the array field `name` of the table on top.
void EachOf(lua_State* L, const char* name, const std::function<void(int)>& each)
{
    lua_getfield(L, -1, name);
    // An absolute index, which stays right while elements are pushed above it. The callback must
    // leave the stack as it found it, or the pop after it takes the wrong value.
    int array = lua_gettop(L);
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, array)); ++i) {
        lua_rawgeti(L, array, i);
        each(lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void ReadMap(lua_State* L, const char* name, std::map<std::string, double>& out)
{
    lua_getfield(L, -1, name);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // The key's type is tested first: lua_tostring would turn a number key into a string in
        // place, and lua_next would then lose its position.
        if (lua_type(L, -2) == LUA_TSTRING)
            out[lua_tostring(L, -2)] = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Needs the checker to have run in this state, as it creates the global table read here. That
// table stays on top of the stack through the calls below, because EachOf and ReadMap look for it
// there; r is its fixed index for Field.
LevelSetup ReadRecord(lua_State* L)
{
    LevelSetup s;
    lua_getglobal(L, "record");
    int r = lua_gettop(L);
    EachOf(L, "buildings", [&](int t) {
        s.buildings.push_back({static_cast<int>(Field(L, t, "uid")), static_cast<int>(Field(L, t, "level")),
                               static_cast<int>(Field(L, t, "place"))});
    });
    EachOf(L, "creatures", [&](int t) { s.creatures.push_back(static_cast<int>(lua_tonumber(L, t))); });
    EachOf(L, "items", [&](int t) { s.items.push_back(static_cast<int>(lua_tonumber(L, t))); });
    EachOf(L, "unlocks", [&](int t) { s.unlocks.push_back(static_cast<int>(lua_tonumber(L, t))); });
    EachOf(L, "stock", [&](int t) {
        s.stock.push_back({static_cast<int>(Field(L, t, "uid")), static_cast<int>(Field(L, t, "count")),
                           static_cast<int>(Field(L, t, "after"))});
    });
    EachOf(L, "goals", [&](int t) {
        s.goals.emplace_back(static_cast<int>(Field(L, t, "uid")), static_cast<int>(Field(L, t, "target")));
    });
    EachOf(L, "drops", [&](int t) {
        s.drops.push_back({static_cast<int>(Field(L, t, "time")), static_cast<int>(Field(L, t, "kind")),
                           static_cast<int>(Field(L, t, "count"))});
    });
    ReadMap(L, "events", s.events);
    ReadMap(L, "calls", s.calls);
    s.money = Field(L, r, "money");
    s.truck = Field(L, r, "truck");
    s.plane = Field(L, r, "plane");
    s.gold = Field(L, r, "gold");
    s.silver = Field(L, r, "silver");
    s.bearChance = Field(L, r, "bearChance");
    s.moleChance = Field(L, r, "moleChance");
    s.moleBeginner = Field(L, r, "moleBeginner");
    s.moleMature = Field(L, r, "moleMature");
    s.moleVeteran = Field(L, r, "moleVeteran");
    lua_pop(L, 1);
    return s;
}

// Runs the checker, then `chunk` (a file path, or text when `isText`), then its onInit; an error's text, or "".
std::string RunChunk(const std::string& chunk, bool isText, LevelSetup* setup)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string error;
    int status = luaL_dofile(L, CheckerPath().c_str());
    // From here a step runs only while status is 0, so the first failure stops the chain and its
    // message stays on top of the stack for the block at the end.
    if (status == 0)
        status = isText ? luaL_loadbuffer(L, chunk.data(), chunk.size(), "chunk") : luaL_loadfile(L, chunk.c_str());
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    if (status == 0) {
        lua_getglobal(L, "onInit");
        // A missing onInit is reported without a Lua error: status stays 0 and the text is set
        // here. Otherwise the call takes the function off the stack.
        if (lua_type(L, -1) != LUA_TFUNCTION) {
            lua_pop(L, 1);
            error = "no function onInit";
        } else {
            status = lua_pcall(L, 0, 0, 0);
        }
    }
    if (status != 0) {
        // lua_tostring returns null for an error value that is neither a string nor a number. A
        // fixed word stands in for it, because an empty result would read as success.
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
        lua_pop(L, 1);
    }
    // The record is read after a failed onInit too: RefusesWhatTheGameRefuses looks there for what
    // the failed call left behind.
    if (setup)
        *setup = ReadRecord(L);
    lua_close(L);
    return error;
}

// Prices by uid, from 1 to 327. A uid without a price gets 0, as lua_tonumber reads nil as 0; a
// price list that does not run leaves the map empty.
std::map<int, int> ReadPrices()
{
    std::map<int, int> prices;
    lua_State* L = luaL_newstate();
    if (luaL_dofile(L, (GameStore() + "scripts/prices.lua").c_str()) == 0) {
        lua_getglobal(L, "prices");
        for (int uid = 1; uid <= 327; ++uid) {
            lua_rawgeti(L, -1, uid);
            prices[uid] = static_cast<int>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_close(L);
    return prices;
}

// How a quick player meets a level's goals with what its script set up, and what stands in the way.
// Assumed pace: an animal drops one product about every 20 s once fed, a tuft of grass feeds one product,
// a building makes one output per cycle from one of each input, 20 s to read the goals and 3 s per purchase.
class Plan {
public:
    // Keeps references to the setup and the prices, so both must outlive the plan. Stock and field
    // products are copied, because solving uses them up.
    Plan(const LevelSetup& s, const std::map<int, int>& prices) : s_(s), prices_(prices)
    {
        // The first building named for a place stands there from the start; further ones for the
        // same place are offers to replace it. The list in offers_ includes the first one, so it
        // can be bought back after a replacement.
        for (const Building& b : s.buildings) {
            if (!standing_.count(b.place))
                standing_[b.place] = b;
            offers_[b.place].push_back(b);
        }
        for (int kind : s.creatures)
            ++animals_[kind];
        // The animal kinds that can be bought without an unlock; 5 is left out, as in the tutorial
        // test below.
        unlocked_ = {1, 2, 3, 4, 6, 7};
        unlocked_.insert(s.unlocks.begin(), s.unlocks.end());
        for (const auto& st : s.stock)
            stock_[st.uid] = st.count;
        // Products lying on the field at the start count as made when collected; stock given does not.
        for (int uid : s.items)
            if (uid != 401)
                ++field_[uid];
        dolli_ = s.events.count("BONUS_DOLLI") != 0;
    }

    // Call it once per plan, as the counters add up. The goals come first because sell() starts
    // from what they cost; sell() may ask for more products, so the water, the storage and the
    // busiest place are worked out after it.
    void solve()
    {
        for (const auto& goal : s_.goals)
            if (goal.first != kItemMoney)
                need(goal.first, goal.second, true);
        sell();
        // Added once, at the end: sell() works it out for its own sums without adding it. The call
        // also sets refills_, which wellTime() reads below.
        spent_ += waterCost();
        if (!wellLevel() && raw_ > startWater())
            problems.push_back("animals need grass but there is no well and too little water");
        if (spent_ > s_.money)
            problems.push_back("needs " + std::to_string(spent_) + " money, has " + std::to_string(int(s_.money)));
        storage();
        // Places and animals work side by side, so the one with the most work sets the pace; the
        // well counts as one more.
        double busiest = 0;
        for (const auto& b : busy_)
            busiest = std::max(busiest, b.second);
        busiest = std::max(busiest, wellTime());
        // Three of 301 from one animal already there, with a level 1 well and nothing bought or
        // sold: the animal needs 3 * 20 = 60 s, the well 3 s, so the result is 20 + 60 = 80 s.
        seconds_ = 20 + 3.0 * purchases_ + busiest + chain_ + trips(true, salesLoad_) + trips(false, planeLoad_);
    }

    std::vector<std::string> problems;
    double seconds() const { return seconds_; }
    int spent() const { return spent_; }

private:
    static int rawKind(int uid) { return uid == 301 ? 1 : uid == 303 ? 2 : uid == 309 ? 4 : uid == 305 ? 7 : 0; }
    static bool isSupply(int uid) { return uid == 308 || uid == 313 || uid == 318 || uid == 320 || uid == 322; }

    int price(int uid) const { auto it = prices_.find(uid); return it == prices_.end() ? 0 : it->second; }

    // One purchase costs the player 3 s in solve(). Supplies and animal goals add their cost to
    // spent_ directly and so take no such time.
    void buy(int cost)
    {
        spent_ += cost;
        ++purchases_;
    }

    // Seconds for one production cycle. uid must have a row in the production table, because the
    // result of the lookup is used unchecked; the table's times are in milliseconds.
    double unitTime(int uid, int level) const
    {
        const vdr::ProductionRow* row = vdr::findProductionRow(uid);
        return vdr::productionTimeInUse(vdr::productionSettings(*row, level).storedTime) / 1000.0;
    }

    // The building on some place that makes `uid`, bought when it is an empty plot or a replacement on offer.
    const Building* producer(int uid)
    {
        // A standing building costs nothing, so it is tried first, then the plots, then the
        // replacements. The remainder by 5 tells the forms apart: 0 is the empty plot and 1 the
        // building on it, as with 110 and 111.
        for (const auto& p : standing_)
            if (p.second.uid % 5 == 1 && vdr::findProductionRow(p.second.uid)->output == uid)
                return &p.second;
        for (auto& p : standing_)
            if (p.second.uid % 5 == 0 && vdr::findProductionRow(p.second.uid)->output == uid) {
                buy(price(p.second.uid + 1));
                p.second = {p.second.uid + 1, 1, p.first};
                return &p.second;
            }
        for (const auto& o : offers_)
            for (const Building& b : o.second)
                if (b.uid % 5 == 1 && vdr::findProductionRow(b.uid)->output == uid) {
                    // An offer can come at a higher level, which has its own price: 111 at level 2
                    // costs price(112). It then replaces what stood on the place.
                    buy(price(b.uid + b.level - 1));
                    standing_[o.first] = b;
                    return &standing_[o.first];
                }
        return nullptr;
    }

    // Units of `uid` made for the goals; the result is the time one unit takes through its chain.
    double need(int uid, int n, bool goal = false)
    {
        if (n <= 0)
            return 0;
        // Takes what lies on the field first, then the stock, and makes the rest. Stock does not
        // count for a goal: a goal of 5 with 2 on the field and 3 in stock takes the 2, makes 3
        // and leaves the stock for use as input.
        int fromField = std::min(n, field_[uid]);
        field_[uid] -= fromField;
        n -= fromField;
        int fromStock = goal ? 0 : std::min(n, stock_[uid]);
        stock_[uid] -= fromStock;
        n -= fromStock;
        units_[uid] += n;
        if (n == 0)
            return 0;
        if (int kind = rawKind(uid)) {
            // One animal is bought when there is none of the kind. More of them would be faster,
            // but the plan does not count on that.
            if (!animals_[kind]) {
                if (!unlocked_.count(kind)) {
                    problems.push_back("no animal of kind " + std::to_string(kind) + " for " + std::to_string(uid));
                    return 0;
                }
                // The event makes kinds 1 and 4 half price, rounded down: kind 1 at 100 then costs
                // 50.
                buy(dolli_ && (kind == 1 || kind == 4) ? price(kind) / 2 : price(kind));
                animals_[kind] = 1;
            }
            raw_ += n;
            // Animals of one kind share the work: 6 products from 2 animals take 6 * 20 / 2 = 60
            // s. The chain gets the 20 s of a single product.
            busy_["animal " + std::to_string(kind)] += n * 20.0 / animals_[kind];
            return 20;
        }
        if (isSupply(uid)) {
            if (s_.plane < 1 || !unlocked_.count(uid))
                problems.push_back("supply " + std::to_string(uid) + " needs a plane and its unlock");
            spent_ += n * price(uid);
            planeLoad_ += static_cast<long>(n) * unitSize(uid);
            return 0;
        }
        if (uid >= 1 && uid <= 99) {
            if (!unlocked_.count(uid))
                problems.push_back("animal goal " + std::to_string(uid) + " is not buyable");
            spent_ += n * price(uid);
            return 0;
        }
        const Building* b = producer(uid);
        if (!b) {
            problems.push_back("nothing makes " + std::to_string(uid));
            return 0;
        }
        // The row and the time are read before the recursion below, because an input's producer
        // may be bought onto a place and overwrite the building b points to.
        const vdr::ProductionRow* row = vdr::findProductionRow(b->uid);
        double t = unitTime(b->uid, b->level);
        // Counted by place, so the time adds up when one building works for several goals.
        busy_["place " + std::to_string(b->place)] += n * t;
        // One cycle takes one of each input, so n units ask for n of each. The inputs are made
        // side by side and the slower one counts: 20 s for a raw input and 8 s for the cycle make
        // a chain of 28 s. An input2 of 0 means there is no second input.
        double inputs = std::max(need(row->input1, n), row->input2 ? need(row->input2, n) : 0.0);
        chain_ = std::max(chain_, inputs + t);
        return inputs + t;
    }

    // The well is type 101 on place 11; 0 means there is none.
    int wellLevel() const
    {
        auto well = standing_.find(11);
        return well != standing_.end() && well->second.uid == 101 ? well->second.level : 0;
    }

    // Water in hand at the start: the stock given replaces the well's charges.
    int startWater() const
    {
        const int charges[4] = {5, 7, 10, 1};
        auto given = stock_.find(kItemWater);
        if (given != stock_.end())
            return given->second;
        return wellLevel() ? charges[wellLevel() - 1] : 0;
    }

    // What the refills for the tufts cost.
    int waterCost()
    {
        const int charges[4] = {5, 7, 10, 1};
        int level = wellLevel(), water = startWater();
        if (!level)
            return 0;
        if (level == 4) // the pump takes 2 money a tuft instead of refills
            return 2 * raw_;
        // Rounded up to whole refills: 12 tufts with 5 charges in hand at level 1 give (12 - 5 + 5
        // - 1) / 5 = 2 refills. Kept in refills_ because wellTime() needs the count.
        refills_ = raw_ > water ? (raw_ - water + charges[level - 1] - 1) / charges[level - 1] : 0;
        return refills_ * vdr::kWellRefillCost;
    }

    // One click a tuft, and the refills' production time.
    double wellTime() const
    {
        int level = wellLevel();
        return raw_ * 1.0 + (level >= 1 && level <= 3 ? refills_ * unitTime(101, level) : 0.0);
    }

    // Money goals: what the money left after spending lacks is sold by truck, the goal products first
    // (they count when made, so all of them can go) and then more of the dearest of them.
    void sell()
    {
        for (const auto& goal : s_.goals) {
            if (goal.first != kItemMoney)
                continue;
            int best = 0;
            long sales = 0, load = 0;
            for (const auto& g : s_.goals)
                if (g.first != kItemMoney && g.first > 300 && g.first < 400) {
                    sales += static_cast<long>(g.second) * price(g.first);
                    load += static_cast<long>(g.second) * unitSize(g.first);
                    if (!best || price(g.first) > price(best))
                        best = g.first;
                }
            long have = static_cast<long>(s_.money) - spent_ - waterCost();
            if (have >= goal.second)
                continue;
            if (s_.truck < 1) {
                problems.push_back("a money goal out of reach without a truck");
                continue;
            }
            if (have + sales < goal.second) {
                // The price is the divisor below, so 0 has to be caught here.
                if (!best || price(best) <= 0) {
                    problems.push_back("nothing to sell for the money goal");
                    continue;
                }
                // Each extra unit may cost water as well: add units until the money meets the goal.
                for (int round = 0; round < 10 && have + sales < goal.second; ++round) {
                    // Rounded up: with 150 in hand, 100 from sales, a goal of 400 and a price of
                    // 50, (400 - 150 - 100 + 49) / 50 gives 3 units, which bring the missing 150.
                    // When making them costs money, have drops and another round adds more; the
                    // limit of ten ends a loop in which a unit costs as much as it earns.
                    int extra = static_cast<int>((goal.second - have - sales + price(best) - 1) / price(best));
                    need(best, extra);
                    sales += static_cast<long>(extra) * price(best);
                    load += static_cast<long>(extra) * unitSize(best);
                    have = static_cast<long>(s_.money) - spent_ - waterCost();
                }
                if (have + sales < goal.second)
                    problems.push_back("the money goal is not reached by selling");
            }
            salesLoad_ = std::max(salesLoad_, load);
        }
    }

    void storage()
    {
        auto store = standing_.find(10);
        int capacity = 0;
        if (store != standing_.end() && store->second.uid == 106) {
            const int capacities[4] = {100, 250, 600, 1000};
            capacity = capacities[store->second.level - 1];
        }
        bool products = false;
        for (const auto& u : units_)
            products = products || (u.first >= 301 && u.second > 0);
        if (products && capacity == 0)
            problems.push_back("products but no storage");
        // The profile refuses stock the storage cannot hold, without a word.
        int start = 0;
        // unitSize() gives 0 for uids it does not list, such as water (402), so water takes no
        // room.
        for (const auto& st : s_.stock)
            start += st.count * unitSize(st.uid);
        if (start > capacity)
            problems.push_back("the starting stock overfills the storage");
        // Without a truck nothing can be sold to make room, so the products of the goals have to
        // fit in together.
        if (s_.truck < 1) {
            int units = 0;
            for (const auto& goal : s_.goals)
                if (goal.first >= 301 && goal.first <= 328)
                    units += goal.second * unitSize(goal.first);
            if (units > capacity)
                problems.push_back("the goals' products overfill the storage without a truck");
        }
    }

    static int unitSize(int uid)
    {
        static const std::map<int, int> sizes = {
            {301, 1}, {302, 2}, {303, 4}, {304, 4}, {305, 2}, {307, 2}, {308, 5}, {309, 3}, {310, 3},
            {311, 1}, {312, 3}, {313, 2}, {314, 2}, {315, 2}, {316, 4}, {317, 3}, {318, 5}, {319, 3},
            {320, 3}, {321, 3}, {322, 1}, {323, 4}, {324, 3}, {325, 3}};
        auto it = sizes.find(uid);
        return it == sizes.end() ? 0 : it->second;
    }

    // Trips a load needs, each its full time there and back; 0 for no load.
    double trips(bool truck, long load) const
    {
        const double truckTrip[4] = {25, 20, 20, 17}, planeTrip[4] = {20, 17, 14, 12};
        const long truckCapacity[4] = {40, 100, 240, 500}, planeCapacity[4] = {30, 60, 120, 250};
        int level = static_cast<int>(truck ? s_.truck : s_.plane);
        if (load == 0 || level < 1 || level > 4)
            return 0;
        long capacity = (truck ? truckCapacity : planeCapacity)[level - 1];
        // Whole trips, rounded up: a load of 90 on a level 1 truck gives (90 + 39) / 40 = 3 trips
        // of 25 s, so 75 s.
        return ((load + capacity - 1) / capacity) * (truck ? truckTrip : planeTrip)[level - 1];
    }

    const LevelSetup& s_;
    const std::map<int, int>& prices_;
    std::map<int, Building> standing_;
    std::map<int, std::vector<Building>> offers_;
    // animals_ goes by kind, the other three by uid. need() reduces stock_ and field_ as it uses
    // them up.
    std::map<int, int> animals_, stock_, field_, units_;
    std::set<int> unlocked_;
    std::map<std::string, double> busy_;
    bool dolli_ = false;
    int spent_ = 0, purchases_ = 0, raw_ = 0, refills_ = 0;
    long salesLoad_ = 0, planeLoad_ = 0;
    double chain_ = 0, seconds_ = 0;
    enum { kItemMoney = 400, kItemWater = 402 };
};

class LevelScripts : public ::testing::Test {
protected:
    // Runs once for the suite, so the scripts are not run again for each test; the tests only read
    // the results. A failed script gets its entry in errors_ and setups_ too, so that one index
    // fits both and levels_.
    static void SetUpTestSuite()
    {
        levels_ = ReadLevels();
        prices_ = ReadPrices();
        for (const LevelEntry& level : levels_) {
            LevelSetup setup;
            errors_.push_back(RunChunk(GameStore() + "scripts/levels/" + level.script + ".lua", false, &setup));
            setups_.push_back(setup);
        }
    }

    static std::vector<LevelEntry> levels_;
    static std::map<int, int> prices_;
    static std::vector<std::string> errors_;
    static std::vector<LevelSetup> setups_;
};

std::vector<LevelEntry> LevelScripts::levels_;
std::map<int, int> LevelScripts::prices_;
std::vector<std::string> LevelScripts::errors_;
std::vector<LevelSetup> LevelScripts::setups_;

// uid is the upgraded form: 101 at level 2 answers to 102 and not to 101, so asking for 101 also
// asks for level 1.
bool Has(const std::vector<Building>& buildings, int uid, int place)
{
    return std::any_of(buildings.begin(), buildings.end(),
                       [&](const Building& b) { return b.uid + b.level - 1 == uid && b.place == place; });
}

TEST_F(LevelScripts, EveryRecordRunsItsOnInitThroughTheCheckedMethods)
{
    ASSERT_EQ(levels_.size(), 90u);
    ASSERT_EQ(prices_.at(1), 100) << "prices.lua not read";
    for (size_t i = 0; i < levels_.size(); ++i) {
        SCOPED_TRACE(levels_[i].script);
        EXPECT_EQ(errors_[i], "");
        const LevelSetup& s = setups_[i];
        EXPECT_EQ(s.calls.count("gold") + s.calls.count("silver"), 2u);
        EXPECT_FALSE(s.goals.empty());
        // The bear roll only runs while the bear (uid 5) is unlocked: a chance without it would never bring one.
        if (s.bearChance > 0) {
            EXPECT_NE(std::count(s.unlocks.begin(), s.unlocks.end(), 5), 0);
        }
        // Stock set before the storage stands is refused by the profile: it must come after.
        for (const auto& st : s.stock) {
            if (st.uid != 402) {
                // Searches the first st.after buildings, those placed before this stock call.
                EXPECT_TRUE(std::any_of(s.buildings.begin(), s.buildings.begin() + st.after,
                                        [](const Building& b) { return b.uid == 106 && b.place == 10; }));
            }
        }
    }
}

TEST_F(LevelScripts, EveryLevelIsWinnableWithWhatItSetsUpInsideItsGoldTime)
{
    for (size_t i = 0; i < levels_.size(); ++i) {
        SCOPED_TRACE(levels_[i].script);
        Plan plan(setups_[i], prices_);
        plan.solve();
        for (const std::string& problem : plan.problems)
            ADD_FAILURE() << problem;
        // The plan counts in seconds and the gold time is in milliseconds. A plan of 80 s asks for
        // a gold time from 80000 to (80 * 3 + 60) * 1000 = 300000.
        EXPECT_GE(setups_[i].gold, plan.seconds() * 1000) << "a quick player needs about " << plan.seconds() << " s";
        EXPECT_GT(setups_[i].silver, setups_[i].gold);
        // Gold still asks for some play: no more than three times what the plan needs and a minute.
        EXPECT_LE(setups_[i].gold, (plan.seconds() * 3 + 60) * 1000);
    }
}

TEST_F(LevelScripts, TutorialLevelsCarryWhatTheirTutorialsNeed)
{
    ASSERT_GE(setups_.size(), 8u);
    auto count = [](const std::vector<int>& v, int x) { return std::count(v.begin(), v.end(), x); };
    // Kinds 1 to 7 except 5 need no unlock, the same set a Plan starts with.
    auto unlocked = [](const LevelSetup& s, int uid) {
        return (uid >= 1 && uid <= 7 && uid != 5) || std::count(s.unlocks.begin(), s.unlocks.end(), uid) > 0;
    };
    // No pest of chance or schedule interrupts a tutorial: the tutorials bring their own bear and owl.
    for (size_t i : {0, 1, 2, 3, 6}) {
        SCOPED_TRACE(levels_[i].script);
        const LevelSetup& s = setups_[i];
        EXPECT_EQ(s.bearChance + s.moleChance + s.moleBeginner + s.moleMature + s.moleVeteran, 0);
        EXPECT_TRUE(s.drops.empty());
    }

    const LevelSetup& t1 = setups_[0];
    EXPECT_GE(count(t1.creatures, 1), 1);
    // Tutorial 1 plants five tufts and then waits for the well, which starts only once the water is 0: the
    // level-1 well's five charges, as a well of level 2 or 3 would leave water over and the tutorial stuck.
    EXPECT_TRUE(Has(t1.buildings, 101, 11));
    EXPECT_TRUE(std::none_of(t1.stock.begin(), t1.stock.end(), [](const LevelSetup::Stock& st) { return st.uid == 402; }));
    EXPECT_TRUE(Has(t1.buildings, 106, 10));
    EXPECT_TRUE(unlocked(t1, 1));
    EXPECT_GE(t1.money, prices_.at(1));

    const LevelSetup& t2 = setups_[1];
    EXPECT_GE(count(t2.creatures, 1), 1);
    EXPECT_TRUE(Has(t2.buildings, 110, 4));
    EXPECT_TRUE(Has(t2.buildings, 106, 10));
    EXPECT_GE(t2.truck, 1);
    EXPECT_GE(t2.money, prices_.at(111));
    EXPECT_GT(prices_.at(302), 0);

    const LevelSetup& t3 = setups_[2];
    EXPECT_NE(levels_[2].scene, "scene_town");
    const int charges[4] = {5, 7, 10, 1};
    int water = 0;
    for (const Building& b : t3.buildings)
        if (b.uid == 101 && b.place == 11)
            water = charges[b.level - 1];
    // Given stock comes second so that it overrides the well's charges, as in Plan::startWater().
    for (const auto& st : t3.stock)
        if (st.uid == 402)
            water = st.count;
    EXPECT_GE(water, 5);
    EXPECT_TRUE(Has(t3.buildings, 111, 4));
    EXPECT_TRUE(unlocked(t3, 112));
    // The tutorial tops the money up to 200 before the upgrade; the level's own money must reach the price.
    EXPECT_GE(std::max(t3.money, 200.0), prices_.at(112));

    const LevelSetup& t4 = setups_[3];
    EXPECT_TRUE(unlocked(t4, 4));
    EXPECT_GE(t4.money, prices_.at(4));

    const LevelSetup& t7 = setups_[6];
    EXPECT_GE(t7.plane, 1);
    EXPECT_TRUE(unlocked(t7, 308));
    EXPECT_GE(t7.money, prices_.at(308));

    const LevelSetup& replace = setups_[7];
    int offers = 0;
    bool butchery = false;
    for (const Building& b : replace.buildings)
        if (b.place == 4) {
            ++offers;
            butchery = butchery || b.uid == 131;
        }
    EXPECT_GE(offers, 2);
    EXPECT_TRUE(butchery);
}

// The levels that level play, the money and goods and the pests are shown on.
TEST_F(LevelScripts, PlayMoneyAndPestLevelsExist)
{
    // Positions of the tutorial levels, counted from 0. They are left out for the first two kinds
    // of level but may supply the moles and bears.
    const std::set<size_t> tutorials = {0, 1, 2, 3, 6};
    bool animalsAndGrass = false, mixerAndSale = false, moles = false, bears = false;
    for (size_t i = 0; i < setups_.size(); ++i) {
        const LevelSetup& s = setups_[i];
        bool raw = false, mixer = false, cash = false;
        for (const auto& g : s.goals) {
            raw = raw || g.first == 301 || g.first == 303 || g.first == 305 || g.first == 309;
            mixer = mixer || g.first == 302;
            cash = cash || (g.first == 400 && g.second > s.money);
        }
        bool well = std::any_of(s.buildings.begin(), s.buildings.end(), [](const Building& b) { return b.uid == 101; });
        if (!tutorials.count(i)) {
            animalsAndGrass = animalsAndGrass || (raw && !s.creatures.empty() && well);
            mixerAndSale = mixerAndSale || (mixer && cash && s.truck >= 1);
        }
        moles = moles || (s.moleChance > 0 && s.moleBeginner + s.moleMature + s.moleVeteran > 0);
        bears = bears || s.bearChance > 0;
    }
    EXPECT_TRUE(animalsAndGrass);
    EXPECT_TRUE(mixerAndSale);
    EXPECT_TRUE(moles);
    EXPECT_TRUE(bears);
}

// The checker answers a bad call as the game does: the method's error, and nothing recorded by that call.
TEST(LevelChecker, RefusesWhatTheGameRefuses)
{
    struct Case {
        const char* body;
        const char* error;
    };
    // Each text is searched for anywhere in the message, so an entry may stop short. The spelling,
    // as in "parameteres" and "Gloab", has to match what the checker raises.
    const Case cases[] = {
        {"Scene:addBuilding(101, 1)", "SceneFarm::luaAddBuilding() Three parameteres was expected.\n"},
        {"Scene:addBuilding(99, 1, 1)", "SceneFarm::luaAddBuilding() type uid 99"},
        {"Scene:addBuilding(185, 1, 1)", "SceneFarm::luaAddBuilding() type uid 185"},
        {"Scene:addBuilding(101, 5, 1)", "SceneFarm::luaAddBuilding() level 5"},
        {"Scene:addBuilding(101, 1, 12)", "SceneFarm::luaAddBuilding() place 12"},
        {"Scene:addBuilding(101, '1', 11)", "'number' was expected but 'string'"},
        {"Scene:addCreature(8)", "SceneFarm::luaAddCreature() creature kind 8"},
        {"Scene:addCreature()", "SceneFarm::luaAddCreature() Exactly one parameter was expected."},
        {"Scene:addItem(306)", "SceneFarm::luaAddItem() Item 306 has no item model."},
        {"Scene:addItem(301, 1)", "SceneFarm::luaAddItem() One parameteres was expected.\n"},
        {"Scene:addDropTrigger(-1, 1, 1)", "SceneFarm::luaAddDropTrigger() Negative drop time."},
        {"Scene:addDropTrigger(0, 0, 1)", "SceneFarm::luaAddDropTrigger() creature kind 0"},
        {"Scene:addDropTrigger(0, 1, 101)", "SceneFarm::luaAddDropTrigger() count 101"},
        {"Scene:addDropTrigger(0, 1)", "SceneFarm::luaAddDropTrigger() Three parameteres"},
        {"Scene:setGoldTime(2)", "SceneFarm::luaSetGoldTime() Two parameteres was expected.\n"},
        {"Scene:setMoleCountMature(1, 2)", "SceneFarm::luaSetMoleCountMature() One parameteres was expected.\n"},
        {"Scene:sendGlobalEvent()", "SceneFarm::luaSendGlobalEvent() One parameteres was expected.\n"},
        {"Scene:getGlobalEvent()", "SceneFarm::luaGetGloabEvent() One parameteres was expected.\n"},
        {"Scene:deleteGlobalEvent()", "SceneFarm::luaDeleteGloabEvent() One parameteres was expected.\n"},
        {"Scene:isCollectionEffectActive()", "SceneFarm::luaIsCollectionEffectActive() One parameteres"},
        {"Profile:setMoneyCount(1, 2)", "ProfileManager::luaSetMoneyCount() One parameteres was expected."},
        {"Profile:setMoneyCount(-5)", "ProfileManager::luaSetMoneyCount() Negative money."},
        {"Profile:addGoal(518, 1)", "ProfileManager::luaAddGoal() Unknown uid."},
        {"Profile:unlockEntity(518)", "ProfileManager::luaUnlockBuy() Unknown uid."},
        {"Profile:setTransportLevel(3, 1)", "ProfileManager::luaSetTransportLevel() Unknown transport type."},
        {"Profile:setTransportLevel(1, 5)", "ProfileManager::luaSetTransportLevel() transport level 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LevelSetup s;
        // The call is the whole body of onInit, so the record can hold nothing but its traces.
        std::string error = RunChunk(std::string("function onInit() ") + c.body + " end", true, &s);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(s.buildings.empty() && s.creatures.empty() && s.items.empty() && s.drops.empty() &&
                    s.goals.empty() && s.unlocks.empty() && s.calls.empty());
    }

    // Pairs stored before a bad name stay; a trailing name alone is ignored; truncation toward zero.
    LevelSetup s;
    // 1.9 and 59.9 become 1 minute and 59 seconds, which is 119000 ms. In the first event call B
    // has no value and is dropped without an error; in the second C is stored before 3 turns up
    // where a name belongs, and that raises the error.
    EXPECT_NE(RunChunk("function onInit() Scene:setSilverTime(1.9, 59.9) Scene:sendGlobalEvent('A', 1, 'B') "
                  "Scene:sendGlobalEvent('C', 2, 3, 4) end",
                  true, &s),
              "");
    EXPECT_EQ(s.silver, 119000);
    EXPECT_EQ(s.events, (std::map<std::string, double>{{"A", 1}, {"C", 2}}));
    EXPECT_EQ(RunChunk("function onInit() Scene:getPlayer(1, 'x') Scene:addTransport({}) end", true, nullptr), "");
    EXPECT_EQ(RunChunk("x = 1", true, nullptr), "no function onInit");
}

// The generator stops the build on a row the game would refuse, naming the line.
TEST(LevelScriptsTool, RefusesBadRows)
{
    const std::string dir = Env("VDR_GAME_DIR") + "/../level_scripts_test";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* row;
        const char* error;
    };
    // The rest of a valid row, which the last part of the test proves by itself. Appended to each
    // case, it leaves the case's own field as the one thing to refuse.
    const std::string good = " m=0 g=301:1 gold=1:00 silver=2:00";
    const Case cases[] = {
        {"level_x b=186:1:1", "'186' is outside 100..184"},
        {"level_x b=102:1:1", "neither a type's empty plot"},
        {"level_x a=8", "'8' is outside 1..7"},
        {"level_x i=306", "item 306 has no item model"},
        {"level_x drop=0:1:1001", "'1001' is outside 0..1000"},
        {"level/x a=1", "only letters, digits"},
        {"level_x truck=5", "'5' is outside 0..4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        {
            // The inner block closes the stream, so the table is written out before the tool reads
            // it.
            std::ofstream table(dir + "/levels.txt", std::ios::trunc);
            table << "# comment\n" << c.row << good << "\n";
        }
        int status = std::system(("'" + std::string(VDR_LEVEL_SCRIPTS_TOOL) + "' '" + dir + "/levels.txt' '" + dir +
                                  "' '" + dir + "/stamp' 2>'" + dir + "/err'").c_str());
        EXPECT_NE(status, 0);
        std::ifstream err(dir + "/err");
        std::stringstream text;
        text << err.rdbuf();
        EXPECT_NE(text.str().find("line 2"), std::string::npos) << text.str();
        EXPECT_NE(text.str().find(c.error), std::string::npos) << text.str();
    }
    {
        std::ofstream table(dir + "/levels.txt", std::ios::trunc);
        table << "level_x" << good << "\n";
    }
    EXPECT_EQ(std::system(("'" + std::string(VDR_LEVEL_SCRIPTS_TOOL) + "' '" + dir + "/levels.txt' '" + dir + "' '" +
                           dir + "/stamp'").c_str()),
              0);
    LevelSetup s;
    // Runs the script the tool has just written into dir, named after the row's first field:
    // g=301:1 comes back as the goal pair and gold=1:00 as 60000 ms.
    EXPECT_EQ(RunChunk(dir + "/level_x.lua", false, &s), "");
    EXPECT_EQ(s.goals, (std::vector<std::pair<int, int>>{{301, 1}}));
    EXPECT_EQ(s.gold, 60000);
}

} // namespace
