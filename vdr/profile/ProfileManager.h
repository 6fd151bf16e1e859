// The game-state singleton: profile list, levels database and the selected profile's progress.
#pragma once

#include "play/GameHandler.h"
#include "profile/LevelsDatabase.h"
#include "profile/MultiProfile.h"
#include "profile/ProfileFile.h"
#include "script/LuaValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ScriptBridge {
class LuaSlot;
}

namespace vdr {

// One level goal: gather `target` of the uid (400: money).
struct Goal {
    bool done;
    uint32_t uid;
    uint32_t target;
    uint32_t current;
};

// One line of a transport's load list; `load` is count times the uid's unit size.
struct TransportOrder {
    uint32_t uid;
    uint32_t count;
    uint32_t load;
};

// What the level economy reads of a building the level script places.
struct PlacedBuilding {
    uint32_t uid;     // the building code as constructed: a base for an empty plot, base + 1 built
    uint32_t level;   // 1..4
    uint32_t charges; // the well's water charges
};

class ProfileManager : public MultiProfile, public LevelsDatabase {
public:
    enum { kCollections = 17, kPieces = 86, kHardwareScoreSize = 28, kReservedSize = 80 };
    enum : uint32_t { kLevelBlockTag = 56 };
    enum { kAvatars = 6 };

    // The game's manager, made over the per-user folder at the first call.
    static ProfileManager& instance();
    // Deletes the game's manager, so that the next instance() reads the per-user folder of then anew, as a new
    // process would: for a harness that starts the game more than once in one process.
    static void releaseInstance();

    // The game uses instance(); tests build managers over a folder and key string of their own.
    explicit ProfileManager(const std::string& userFolder, const std::string& key = ProfileKeyString());
    // A bare manager made by Lua's "new": defaults and an empty level economy, no files touched.
    explicit ProfileManager(const ScriptBridge::LuaValueList& arguments);
    static const char* luaClassName() { return "ProfileManager"; }
    // Stores the Lua class "ProfileManager" with its five methods into the slot.
    static void registerLuaClass(const ScriptBridge::LuaSlot& slot);

    // Selects the entry and loads its file.
    void setCurrent(ProfileEntry* entry) override;
    // Loads the current profile's file again: true when the body was read to its end.
    bool reload();
    // Writes the current profile's file and "lastprofile"; false when none is current or the write failed.
    bool save();

    void setAvatar(uint32_t index);
    // A change of the tutorials-off option also restarts the world map's confirmation count.
    void setTutorialOff(bool off);
    bool isFemaleAvatar() const;
    void getHardwareScores(uint8_t out[kHardwareScoreSize]) const;
    void setHardwareScores(const uint8_t in[kHardwareScoreSize]);
    void setCameraState(const float eye[3], const float target[3], float a, uint32_t b, float c);
    void getCameraState(float eye[3], float target[3], float& a, uint32_t& b, float& c) const;

    void resetProgress();
    bool createProfile(const std::u16string& name);

    bool isCollectionActive(uint32_t id) const;
    bool isCollectionComplete(uint32_t id) const;
    void applyCollections();
    void clearCollection11();
    void setChosenCollection(uint32_t slot, uint32_t id);
    // One more of a piece (1 to 85); a full count (255) stays full. False for a piece out of range.
    bool addCollectionPiece(uint32_t piece);

    // Records the result of the current level: medal 0 none, 1 silver, 2 gold.
    void finishLevel(uint32_t time, uint32_t medal);

    void setCurrentLevel(const std::string& name);
    const char* getCurrentLevelName();
    LevelRecord* getCurrentLevel();

    // Merges "store/levels.xml" into the database.
    bool mergeLevelsFile();

    // ---- level economy ----
    enum : uint32_t { kUids = 518, kPricedUids = 327, kSlots = 11, kSlotOffers = 17, kMoney = 400, kWater = 402 };
    enum : uint32_t { kTransportTypes = 3, kTruck = 1, kPlane = 2 };

    // Runs the prices script (the game's is "store/scripts/prices.lua"); an entry it cannot give
    // is logged and its price is 0. False when any entry was missing.
    bool loadPrices(const std::string& scriptName);

    void resetLevelState();
    // Changes the money by amount (negative to pay) when the listener allows it and the money suffices.
    bool addMoney(int32_t amount, int32_t reason, int32_t uid);
    uint32_t getMoney() const { return stock[kMoney]; }
    uint32_t getStockValue() const;
    void setStorageLevel(uint32_t level);
    void registerBuilding(const PlacedBuilding& building, uint8_t slot);
    bool setItemCount(uint32_t uid, uint32_t count);
    bool addItem(uint32_t uid);
    bool removeItem(uint32_t uid);
    bool addItem402(uint32_t n);
    void addGoal(uint32_t uid, uint32_t target);
    void updateGoals();
    void completeGoals();
    // The per-frame step of a level.
    void update();

    uint32_t getStock(uint32_t uid) const { return uid < kUids ? stock[uid] : 0; }
    uint32_t getProduced(uint32_t uid) const { return uid < kUids ? produced[uid] : 0; }
    int32_t getPrice(uint32_t uid) const { return uid >= 1 && uid <= kPricedUids ? prices[uid] : 0; }
    uint32_t getUnitSize(uint32_t uid) const { return uid >= 1 && uid < kUids ? unitSize[uid] : 0; }
    bool isUnlocked(uint32_t uid) const { return uid < kUids && unlocked[uid] != 0; }
    // Capacity + bonus - used, never below 0 (the storage is over-full when a bonus ends).
    uint32_t getFreeStorage() const;
    uint32_t getSlotBuilding(uint32_t slot) const;
    void setSlotBuilding(uint32_t slot, uint32_t code);
    uint32_t getSlotInitialBuilding(uint32_t slot) const;
    void setStorageBonus(uint32_t bonus) { storageBonus = bonus; }
    void clearStorageBonus() { storageBonus = 0; }

    // ---- transports (type 1 truck, 2 plane; 0 exists but never travels) ----
    bool isTransportReady(uint32_t type) const;
    TransportOrder* findOrder(uint32_t type, uint32_t uid);
    uint32_t getOrderItemCount(uint32_t type, uint32_t uid) const;
    uint32_t getOrderCount(uint32_t type) const;
    bool isOrderFull(uint32_t type) const;
    float getOrderFill(uint32_t type) const;
    uint32_t getOrderPrice(uint32_t type) const;
    void addOrderItem(uint32_t type, uint32_t uid);
    void removeOrderItem(uint32_t type, uint32_t uid);
    bool removeOrderAt(uint32_t type, uint32_t position);
    void addOrderMax(uint32_t type, uint32_t uid);
    void sendTransport(uint32_t type);
    // Advances the trip; its progress, 1.0 when there is none.
    float updateTransport(uint32_t type);
    float getTripTime(uint32_t type) const;
    uint32_t getTransportSlots(uint32_t type) const;
    uint32_t getTransportCapacity(uint32_t type) const;

    // ---- the level script's methods on "Profile" ----
    ScriptBridge::LuaValueList luaSetMoneyCount(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaSetItemCount(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaAddGoal(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaSetTransportLevel(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList luaUnlockBuy(const ScriptBridge::LuaValueList& arguments);

    // Saved in every profile file.
    uint8_t fullscreen;
    uint32_t launchCount;
    uint8_t hardwareScores[kHardwareScoreSize];
    uint8_t reservedBlock[kReservedSize];
    float cameraEye[3];
    float cameraTarget[3];
    float cameraStateA;
    uint32_t cameraStateB;
    float cameraStateC;
    uint8_t cameraSaved;
    uint32_t avatar;
    uint8_t achievementFlags[34];
    uint8_t collectionPieces[kPieces];
    uint32_t chosenCollections[3];
    uint8_t hintShown[42];
    uint8_t mapConfirmMarks[5];
    uint32_t mapConfirmCount;
    uint8_t tutorialOff;
    uint8_t hintsOff;
    uint8_t planetIcons[4];
    uint32_t achievementCounters[23];
    // The graphics quality + 1 for which the low-device notice was last shown (0: none), so that the notice
    // comes once per result of the hardware check and not at every start; saved as the reserved block's first
    // byte, which nothing else reads.
    uint8_t lowDeviceShown = 0;

    // Not saved.
    uint32_t activeCollections[3];
    uint8_t lowDevice;
    uint32_t lastMedal;
    uint8_t tutorialRunning;
    float comboFactor;

    // The volumes and cursor choice of the last profile read: written by a save that finds no
    // sound manager (a machine without audio still saves what the player chose).
    float musicVolume;
    float soundVolume;

    // The level being played, as a record index; -1 for none.
    int32_t currentLevel;
    IGameHandler* listener;

    // Level economy, not saved; entry 400 of stock is the money.
    uint32_t stock[kUids];
    uint32_t produced[kUids];
    uint32_t displayedMoney;
    float displayedWater;
    int32_t prices[kPricedUids + 1];
    uint32_t unitSize[kUids];
    uint8_t unlocked[kUids];
    std::vector<Goal> goals;
    bool allGoalsDone;
    uint32_t storageLevel;
    uint32_t storageCapacity;
    uint32_t storageBonus;
    uint32_t storageUsed;
    uint32_t wellLevel;
    uint32_t slotBuilding[kSlots + 1];
    uint32_t slotInitialBuilding[kSlots + 1];
    uint32_t slotOffers[kSlots + 1][kSlotOffers];
    uint32_t slotOfferCount[kSlots + 1];
    uint32_t moneyStepTime;
    uint32_t incomeTime;

    // Transports, by type.
    uint8_t transportLevel[kTransportTypes];
    uint32_t tripStart[kTransportTypes];
    uint8_t tripCount[kTransportTypes];
    std::vector<TransportOrder> orders[kTransportTypes];

private:
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    void writeBody(ProfileFile& file);
    // Steps of setCurrent and reload after the entry is chosen; true when the body was read to its end.
    bool load();
    bool readBody(ProfileBuffer& body);
    // What createProfile clears; a listed profile without a file starts from it too.
    void clearForNewProfile();
    void checkLoadedValues();
    // Construction steps shared by both constructors.
    void initDefaults();
    void initEconomy();
    // Logs and answers false for a uid outside the tables.
    static bool checkUid(const char* where, uint32_t uid);
    static bool checkType(const char* where, uint32_t type);
    bool isStorable(uint32_t uid) const { return (uid >= 300 && uid < kUids) || uid == 5; }
    // storageUsed changed by delta units, never below 0.
    void changeStorageUsed(int64_t delta);
    void playSound(const char* name);
};

} // namespace vdr
