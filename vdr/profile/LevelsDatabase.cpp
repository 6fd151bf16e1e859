// Levels database: the root-less levels file, availability, sorted lists and cached look-ups.
#include "profile/LevelsDatabase.h"

#include "core/Log.h"
#include "resource/ResourceData.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vdr {

namespace {

// Holds the level records in a map keyed by name, fills it from the levels file and answers
// look-ups by name, index, lid and giver. The map owns the records, and the lists and pointers
// handed out refer to them directly. updateData adds records, updateAvailability opens levels
// whose requirements are met, and the list getters filter through SortedRecords, which orders by
// lid and keeps name order for equal lids. Look-ups by name and index share the cached pointer to
// the record last visited, so methods that are not const may move it.
template <typename Keep>
std::vector<LevelRecord*> SortedRecords(const std::map<std::string, std::unique_ptr<LevelRecord>>& levels, Keep keep)
{
    std::vector<LevelRecord*> list;
    for (const auto& item : levels) {
        if (keep(*item.second))
            list.push_back(item.second.get());
    }
    std::stable_sort(list.begin(), list.end(), [](const LevelRecord* a, const LevelRecord* b) { return a->lid < b->lid; });
    return list;
}

// A missing attribute and text that does not start with a number both give lid 0.
uint32_t ParseLid(const char* text)
{
    return text ? static_cast<uint32_t>(std::atoi(text)) : 0;
}

} // namespace

LevelsDatabase::LevelsDatabase() : cached(nullptr), count(0) {}

int32_t LevelsDatabase::giverCode(const char* text)
{
    // The position in this table is the code, so the order must match the Giver enum: "mayor" is
    // at position 5, which is GIVER_MAYOR. The comparison is case-sensitive.
    static const char* const kNames[] = {"granddad", "grandma", "pet",   "head", "confect",
                                         "mayor",    "chef",    "trader", "alien"};
    if (!text)
        return GIVER_NONE;
    for (int32_t i = 0; i < 9; ++i) {
        if (std::strcmp(text, kNames[i]) == 0)
            return i;
    }
    return GIVER_NONE;
}

int32_t LevelsDatabase::sceneCode(const std::string& scene)
{
    static const char* const kScenes[] = {"scene_town", "scene_player_farm", "scene_village", "scene_grand_farm"};
    for (int32_t i = 0; i < 4; ++i) {
        if (scene == kScenes[i])
            return i;
    }
    return -1;
}

// The digits after the point are seconds in hundredths, not a fraction of a minute: "1.30" gives
// 30 + 60 = 90 seconds, or 90000, and "1.5" counts as 1.50, or 110000.
uint32_t LevelsDatabase::parseTime(const char* text)
{
    if (!text)
        return 0;
    // The C locale's decimal point, as the levels file is written.
    double t = std::strtod(text, nullptr);
    // Written as a negated test so that NaN is rejected together with zero and negative values.
    if (!(t > 0.0) || t > 1.0e6)
        return 0;
    double whole = std::floor(t);
    // Rounding is needed because a fraction such as 0.30 has no exact binary form, and plain
    // truncation could lose a millisecond.
    return static_cast<uint32_t>(std::llround(((t - whole) * 100.0 + whole * 60.0) * 1000.0));
}

// Returns false when the file is not open or has no level element, and true otherwise, even if
// nothing new was added.
bool LevelsDatabase::updateData(kel::ResourceData* resource)
{
    if (!resource || !resource->IsOpen()) {
        kel::Log::instance().warning("LevelsDatabase::updateData() Level Database not opened\n");
        return false;
    }
    TiXmlElement* first = resource->GetXML();
    TiXmlElement* node = first;
    // The file has no root element, so the levels are siblings of the first node and other
    // elements may stand between them.
    while (node && node->ValueStr() != "level")
        node = node->NextSiblingElement();
    if (!node)
        return false;
    for (; node; node = node->NextSiblingElement()) {
        if (node->ValueStr() != "level")
            continue;
        const char* name = node->Attribute("name");
        if (!name) {
            kel::Log::instance().warning("LevelsDatabase::updateData() A level without name is skipped\n");
            continue;
        }
        // A known level keeps its record and progress. This also makes the first of two equal
        // names in the file win.
        if (levels.count(name))
            continue;
        auto record = std::make_unique<LevelRecord>();
        // Taken only after the skips above, so indices follow the order of addition without gaps.
        record->index = count++;
        record->lid = ParseLid(node->Attribute("lid"));
        record->time = parseTime(node->Attribute("time"));
        record->name = name;
        if (const char* text = node->Attribute("localizedName"))
            record->localizedName = text;
        if (const char* text = node->Attribute("script"))
            record->script = text;
        if (const char* text = node->Attribute("scene"))
            record->scene = text;
        // Level 1 starts open, as updateAvailability opens a level only through another one that
        // is completed.
        record->flags = record->lid == 1 ? static_cast<uint32_t>(LevelRecord::FLAG_OPEN) : 0u;
        record->giver = giverCode(node->Attribute("giver"));
        if (TiXmlElement* require = node->FirstChildElement("require")) {
            for (TiXmlElement* level = require->FirstChildElement("level"); level;
                 level = level->NextSiblingElement("level")) {
                RequireEntry entry;
                entry.kind = 1;
                entry.lid = ParseLid(level->Attribute("lid"));
                record->requires.push_back(entry);
            }
        }
        // std::move is only a cast here, so the name can still be read as the key; ownership
        // passes in the assignment itself.
        levels[record->name] = std::move(record);
    }
    return true;
}

// Records are kept and not recreated, so indices, requirements and the cached pointer stay valid.
void LevelsDatabase::resetProgress()
{
    for (auto& item : levels) {
        LevelRecord& record = *item.second;
        record.bestTime = 0;
        record.time = 0;
        record.completions = 0;
        record.flags = record.lid == 1 ? static_cast<uint32_t>(LevelRecord::FLAG_OPEN) : 0u;
    }
}

// One completed requirement is enough, even if the level lists several. A closed level without
// requirements stays closed.
bool LevelsDatabase::updateAvailability()
{
    // Completion is read before the pass: a level opened now does not open others in the same pass.
    for (auto& item : levels) {
        LevelRecord& record = *item.second;
        if (record.flags & LevelRecord::FLAG_OPEN)
            continue;
        for (const RequireEntry& entry : record.requires) {
            if (entry.kind != 1)
                continue;
            // A lid that no record has gives null, and that requirement is passed over.
            LevelRecord* required = findLevelByLid(entry.lid);
            if (required && (required->flags & LevelRecord::FLAG_COMPLETED)) {
                // Opening does not set FLAG_COMPLETED, which is what the test looks for. If level
                // 2 needs 1 and level 3 needs 2, completing 1 opens only level 2.
                record.flags = LevelRecord::FLAG_OPEN;
                break;
            }
        }
    }
    return true;
}

std::vector<LevelRecord*> LevelsDatabase::getOpenLevels() const
{
    return SortedRecords(levels, [](const LevelRecord& r) {
        return (r.flags & LevelRecord::FLAG_OPEN) && !(r.flags & LevelRecord::FLAG_COMPLETED);
    });
}

// Walks the sorted list backwards to the open level with the highest lid, whether completed or
// not; null when none is open.
LevelRecord* LevelsDatabase::getLastOpenLevel() const
{
    std::vector<LevelRecord*> all = getAllLevels();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->flags & LevelRecord::FLAG_OPEN)
            return *it;
    }
    return nullptr;
}

std::vector<LevelRecord*> LevelsDatabase::getAllLevels() const
{
    return SortedRecords(levels, [](const LevelRecord&) { return true; });
}

std::vector<LevelRecord*> LevelsDatabase::getLevelsByGiver(int32_t giver) const
{
    return SortedRecords(levels, [giver](const LevelRecord& r) { return r.giver == giver; });
}

std::vector<LevelRecord*> LevelsDatabase::getReachedLevelsByGiver(int32_t giver) const
{
    return SortedRecords(levels, [giver](const LevelRecord& r) {
        return r.giver == giver && (r.flags & (LevelRecord::FLAG_OPEN | LevelRecord::FLAG_COMPLETED));
    });
}

// Returns -1 for an unknown name and then leaves the cached record as it was.
int32_t LevelsDatabase::getIndexByName(const std::string& name)
{
    if (cached && cached->name == name)
        return static_cast<int32_t>(cached->index);
    auto it = levels.find(name);
    if (it == levels.end())
        return -1;
    cached = it->second.get();
    return static_cast<int32_t>(cached->index);
}

const char* LevelsDatabase::getLevelName(uint32_t index)
{
    if (cached && cached->index == index)
        return cached->name.c_str();
    for (auto& item : levels) {
        // The cache moves along with the scan, so it rests on the match when one is found and on
        // the last record when none is.
        cached = item.second.get();
        if (cached->index == index)
            return cached->name.c_str();
    }
    return nullptr;
}

LevelRecord* LevelsDatabase::getLevelByIndex(uint32_t index)
{
    const char* name = getLevelName(index);
    if (!name)
        return nullptr;
    auto it = levels.find(name);
    return it == levels.end() ? nullptr : it->second.get();
}

// Reads the cache but does not move it. If several records share a lid, the cached one is
// preferred, then the first by name.
LevelRecord* LevelsDatabase::findLevelByLid(uint32_t lid) const
{
    if (cached && cached->lid == lid)
        return cached;
    for (const auto& item : levels) {
        if (item.second->lid == lid)
            return item.second.get();
    }
    return nullptr;
}

int32_t LevelsDatabase::getSceneType(uint32_t index)
{
    const char* name = getLevelName(index);
    if (!name)
        return -1;
    // Relies on getLevelName having left the cache on the record it found. An unknown scene gives
    // -1, just as an unknown index does.
    return sceneCode(cached->scene);
}

} // namespace vdr
