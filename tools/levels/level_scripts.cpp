// level_scripts: writes store/scripts/levels/<script>.lua for every row of the level table (levels.txt).
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One level's set-up as written in its row; numbers keep the row's spelling so the script says exactly that.
struct Row {
    // Position in the table, kept for the messages built by Fail.
    int line = 0;
    std::string script;
    std::vector<std::vector<std::string>> buildings, stock, goals, drops, events;
    std::vector<std::string> creatures, items, unlocks;
    // Values for keys the row leaves out. They stay text because Script pastes them into the Lua
    // code unchanged.
    std::string money = "0", truck = "0", plane = "0", bear = "0", mole = "0";
    // gold and silver have no default, so a row without them fails in Check, while a missing moles
    // key passes as three zeros.
    std::vector<std::string> gold, silver, moles{"0", "0", "0"};
};

struct Failure {
    std::string text;
};

// Throws rather than returns, so a fault found at any depth of parsing ends in main's single
// handler.
[[noreturn]] void Fail(const Row& row, const std::string& text)
{
    throw Failure{"line " + std::to_string(row.line) + " (" + row.script + "): " + text};
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // getline drops an empty last field, so it is added back: "a:" gives two parts. Without this a
    // trailing separator would go unnoticed. Empty text gives no parts at all.
    if (!text.empty() && text.back() == separator)
        parts.push_back("");
    return parts;
}

double Number(const Row& row, const std::string& text, double low, double high, bool integer)
{
    char* end = nullptr;
    // strtod reports overflow only by setting errno and does not clear it, so an older error would
    // otherwise be taken for this one.
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // The end pointer must reach the terminator, which rejects "12x". Empty text also ends there
    // and needs its own test, and isfinite turns away "nan" and "inf".
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value))
        Fail(row, "'" + text + "' is not a number");
    if (integer && value != std::floor(value))
        Fail(row, "'" + text + "' is not a whole number");
    if (value < low || value > high) {
        std::ostringstream s;
        s << "'" << text << "' is outside " << low << ".." << high;
        Fail(row, s.str());
    }
    return value;
}

// "a:b:c,d:e:f" into tuples of exactly `width` fields.
std::vector<std::vector<std::string>> Tuples(const Row& row, const std::string& text, size_t width)
{
    std::vector<std::vector<std::string>> tuples;
    for (const std::string& entry : Split(text, ',')) {
        std::vector<std::string> fields = Split(entry, ':');
        // An empty entry, as in "1:2,,3:4", splits into no fields and fails here. Check can
        // therefore index every tuple up to its width without testing.
        if (fields.size() != width)
            Fail(row, "'" + entry + "' needs " + std::to_string(width) + " fields");
        tuples.push_back(fields);
    }
    return tuples;
}

bool IsItemWithModel(double uid) { return (uid >= 301 && uid <= 328 && uid != 306) || uid == 401; }

// These names end up in a file path, a Lua comment or a quoted Lua string, so slashes, quotes and
// spaces must stay out.
bool IsScriptName(const std::string& name)
{
    if (name.empty())
        return false;
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold for bytes above 127.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return false;
    return true;
}

// The same limits the level scene and the profile enforce, so a bad row stops the build instead of the level.
void Check(const Row& row)
{
    if (!IsScriptName(row.script))
        Fail(row, "the script name may hold only letters, digits, '_' and '-'");
    for (const auto& b : row.buildings) {
        double uid = Number(row, b[0], 100, 184, true);
        // Identifiers come in blocks of five, of which the first two are accepted: 105 and 106
        // pass, 107 leaves remainder 2 and fails.
        if (static_cast<int>(uid) % 5 > 1)
            Fail(row, "building " + b[0] + " is neither a type's empty plot nor its building");
        Number(row, b[1], 1, 4, true);
        Number(row, b[2], 1, 11, true);
    }
    for (const std::string& kind : row.creatures)
        Number(row, kind, 1, 7, true);
    for (const std::string& item : row.items)
        if (!IsItemWithModel(Number(row, item, 0, 517, true)))
            Fail(row, "item " + item + " has no item model");
    Number(row, row.money, 0, 2147483647, true);
    for (const auto& s : row.stock) {
        Number(row, s[0], 0, 517, true);
        Number(row, s[1], 0, 100000, true);
    }
    for (const auto& g : row.goals) {
        Number(row, g[0], 0, 517, true);
        Number(row, g[1], 1, 1000000, true);
    }
    if (row.goals.empty())
        Fail(row, "a level needs at least one goal");
    for (const std::string& uid : row.unlocks)
        Number(row, uid, 0, 517, true);
    Number(row, row.truck, 0, 4, true);
    Number(row, row.plane, 0, 4, true);
    // Must precede the indexing below, and Script relies on it too.
    if (row.gold.size() != 2 || row.silver.size() != 2)
        Fail(row, "gold=M:S and silver=M:S are required");
    // Both times are compared in seconds: 1:30 becomes 90. The seconds part is held to 59, so 0:90
    // is refused.
    double gold = Number(row, row.gold[0], 0, 600, true) * 60 + Number(row, row.gold[1], 0, 59, true);
    double silver = Number(row, row.silver[0], 0, 600, true) * 60 + Number(row, row.silver[1], 0, 59, true);
    if (gold <= 0 || silver <= gold)
        Fail(row, "the silver time must be longer than a gold time above 0");
    // The chances are the values here, besides the event numbers, that may be fractions.
    Number(row, row.bear, 0, 1, false);
    Number(row, row.mole, 0, 1, false);
    // Script reads all three counts by index, so a shorter or longer list is stopped here.
    if (row.moles.size() != 3)
        Fail(row, "moles=beginner:mature:veteran");
    for (const std::string& count : row.moles)
        Number(row, count, 0, 4294967295.0, true);
    // Past a thousand the scene lowers a drop's count: a row asking for more would not get it.
    for (const auto& d : row.drops) {
        Number(row, d[0], 0, 3600000, true);
        Number(row, d[1], 1, 7, true);
        Number(row, d[2], 0, 1000, true);
    }
    for (const auto& e : row.events) {
        if (!IsScriptName(e[0]))
            Fail(row, "event name '" + e[0] + "' may hold only letters, digits, '_' and '-'");
        Number(row, e[1], -1e6, 1e6, false);
    }
}

// The first word is the script name and the rest are key=value words in any order. Words end at
// white space, so a value cannot contain a space.
Row Parse(const std::string& text, int line)
{
    Row row;
    row.line = line;
    std::istringstream in(text);
    in >> row.script;
    std::string token;
    std::set<std::string> seen;
    while (in >> token) {
        size_t equals = token.find('=');
        if (equals == std::string::npos)
            Fail(row, "'" + token + "' is not key=value");
        std::string key = token.substr(0, equals), value = token.substr(equals + 1);
        // insert reports false for a key already seen; otherwise the later value would silently
        // replace the earlier one.
        if (!seen.insert(key).second)
            Fail(row, "'" + key + "' given twice");
        if (key == "b")
            row.buildings = Tuples(row, value, 3);
        else if (key == "a")
            row.creatures = Split(value, ',');
        else if (key == "i")
            row.items = Split(value, ',');
        else if (key == "m")
            row.money = value;
        else if (key == "s")
            row.stock = Tuples(row, value, 2);
        else if (key == "g")
            row.goals = Tuples(row, value, 2);
        else if (key == "u")
            row.unlocks = Split(value, ',');
        else if (key == "truck")
            row.truck = value;
        else if (key == "plane")
            row.plane = value;
        else if (key == "gold")
            row.gold = Split(value, ':');
        else if (key == "silver")
            row.silver = Split(value, ':');
        else if (key == "bear")
            row.bear = value;
        else if (key == "mole")
            row.mole = value;
        else if (key == "moles")
            row.moles = Split(value, ':');
        else if (key == "drop")
            row.drops = Tuples(row, value, 3);
        else if (key == "ev")
            row.events = Tuples(row, value, 2);
        else
            Fail(row, "unknown key '" + key + "'");
    }
    // Runs once all keys are read, since it compares fields with each other and also covers the
    // defaults. A Row that leaves Parse is therefore fit for Script.
    Check(row);
    return row;
}

// Buildings first: the storage's capacity must exist before stock is set, and the well brings its water.
std::string Script(const Row& row)
{
    std::ostringstream s;
    s << "-- Level script " << row.script << ": made by level_scripts from its row of tools/levels/levels.txt.\n"
      << "function onInit()\n";
    for (const auto& b : row.buildings)
        s << "    Scene:addBuilding(" << b[0] << ", " << b[1] << ", " << b[2] << ")\n";
    for (const std::string& kind : row.creatures)
        s << "    Scene:addCreature(" << kind << ")\n";
    for (const std::string& item : row.items)
        s << "    Scene:addItem(" << item << ")\n";
    s << "    Profile:setMoneyCount(" << row.money << ")\n";
    for (const auto& st : row.stock)
        s << "    Profile:setItemCount(" << st[0] << ", " << st[1] << ")\n";
    s << "    Profile:setTransportLevel(1, " << row.truck << ")\n"
      << "    Profile:setTransportLevel(2, " << row.plane << ")\n";
    for (const std::string& uid : row.unlocks)
        s << "    Profile:unlockEntity(" << uid << ")\n";
    for (const auto& g : row.goals)
        s << "    Profile:addGoal(" << g[0] << ", " << g[1] << ")\n";
    s << "    Scene:setGoldTime(" << row.gold[0] << ", " << row.gold[1] << ")\n"
      << "    Scene:setSilverTime(" << row.silver[0] << ", " << row.silver[1] << ")\n"
      << "    Scene:setBearChance(" << row.bear << ")\n"
      << "    Scene:setMoleChance(" << row.mole << ")\n"
      << "    Scene:setMoleCountBeginner(" << row.moles[0] << ")\n"
      << "    Scene:setMoleCountMature(" << row.moles[1] << ")\n"
      << "    Scene:setMoleCountVeteran(" << row.moles[2] << ")\n";
    for (const auto& d : row.drops)
        s << "    Scene:addDropTrigger(" << d[0] << ", " << d[1] << ", " << d[2] << ")\n";
    // All events share one call: ev=a:1,b:2 becomes sendGlobalEvent("a", 1, "b", 2). Without
    // events the call is left out.
    if (!row.events.empty()) {
        s << "    Scene:sendGlobalEvent(";
        for (size_t i = 0; i < row.events.size(); ++i)
            s << (i ? ", " : "") << "\"" << row.events[i][0] << "\", " << row.events[i][1];
        s << ")\n";
    }
    s << "end\n";
    return s.str();
}

// Leaves an identical file untouched so its modification time stays the same and nothing depending
// on it looks out of date. Returns true in that case as well as after a successful write.
bool WriteIfChanged(const std::string& path, const std::string& text)
{
    // Binary mode on both sides makes the comparison and the output byte for byte, without newline
    // translation.
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::ostringstream current;
        current << old.rdbuf();
        if (current.str() == text)
            return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first brings out errors that buffered output would otherwise hide until the stream
    // is destroyed.
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: level_scripts <levels.txt> <output folder> <stamp file>\n";
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::cerr << "level_scripts: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<Row> rows;
    try {
        std::string text;
        std::set<std::string> scripts;
        // Skipped lines are counted too, so the number in a message matches the line in the table.
        for (int line = 1; std::getline(table, text); ++line) {
            // Counting '\r' as blank lets empty lines of a table with Windows line ends be
            // skipped.
            size_t first = text.find_first_not_of(" \t\r");
            if (first == std::string::npos || text[first] == '#')
                continue;
            Row row = Parse(text, line);
            // Two rows with one name would write the same file, the second replacing the first.
            if (!scripts.insert(row.script).second)
                Fail(row, "the script name is used twice");
            rows.push_back(row);
        }
    } catch (const Failure& failure) {
        std::cerr << "level_scripts: " << argv[1] << " " << failure.text << "\n";
        return 1;
    }
    // Writing starts only after the whole table has been parsed and checked, so a bad row leaves
    // the existing scripts as they were.
    for (const Row& row : rows) {
        std::string path = std::string(argv[2]) + "/" + row.script + ".lua";
        if (!WriteIfChanged(path, Script(row))) {
            std::cerr << "level_scripts: cannot write " << path << "\n";
            return 1;
        }
    }
    // The stamp comes last, so a run that fails on a row or a script returns without renewing it.
    std::ofstream stamp(argv[3], std::ios::trunc);
    stamp << rows.size() << " level scripts\n";
    return stamp ? 0 : 1;
}
