// Every level of the game with the player's progress on it, merged from the profile and "store/levels.xml".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kel {
class ResourceData;
}

namespace vdr {

enum Giver : int32_t {
    GIVER_NONE = -1,
    GIVER_GRANDDAD = 0,
    GIVER_GRANDMA = 1,
    GIVER_PET = 2,
    GIVER_HEAD = 3,
    GIVER_CONFECT = 4,
    GIVER_MAYOR = 5,
    GIVER_CHEF = 6,
    GIVER_TRADER = 7,
    GIVER_ALIEN = 8,
};

struct RequireEntry {
    // 1: the level with this lid is completed.
    uint32_t kind = 1;
    uint32_t lid = 0;
};

struct LevelRecord {
    enum : uint32_t { FLAG_OPEN = 1, FLAG_COMPLETED = 2, FLAG_SILVER = 4, FLAG_GOLD = 8 };

    uint32_t index = 0;
    uint32_t lid = 0;
    std::string name;
    std::string script;
    int32_t giver = GIVER_NONE;
    std::string scene;
    std::string localizedName;
    uint32_t flags = 0;
    uint32_t bestTime = 0;
    uint32_t time = 0;
    uint32_t completions = 0;
    std::vector<RequireEntry> requires;
};

class LevelsDatabase {
public:
    LevelsDatabase();

    // Adds the levels of the file that the database does not hold yet.
    bool updateData(kel::ResourceData* resource);
    void resetProgress();
    // One pass: opens each closed level one of whose required lids is completed.
    bool updateAvailability();

    std::vector<LevelRecord*> getOpenLevels() const;
    LevelRecord* getLastOpenLevel() const;
    std::vector<LevelRecord*> getAllLevels() const;
    std::vector<LevelRecord*> getLevelsByGiver(int32_t giver) const;
    std::vector<LevelRecord*> getReachedLevelsByGiver(int32_t giver) const;
    int32_t getSceneType(uint32_t index);
    int32_t getIndexByName(const std::string& name);
    // Null when no record has the index.
    const char* getLevelName(uint32_t index);
    LevelRecord* getLevelByIndex(uint32_t index);
    LevelRecord* findLevelByLid(uint32_t lid) const;

    // Text to code: the nine giver names, the four scene names; -1 for any other text.
    static int32_t giverCode(const char* text);
    static int32_t sceneCode(const std::string& scene);
    // "M.SS" to milliseconds: 1.30 is 90000.
    static uint32_t parseTime(const char* text);

    LevelRecord* cached;
    std::map<std::string, std::unique_ptr<LevelRecord>> levels;
    uint32_t count;
};

} // namespace vdr
