// The level scene: its trigger registry and achievements, and its reports as the profile's listener.
#pragma once

#include "play/GameController.h"
#include "play/GameHandler.h"
#include "profile/GameTriggers.h"
#include "core/Math.h"
#include "script/LuaValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ScriptBridge {
class LuaSlot;
class LuaState;
}

namespace vdr {

class Achieve;
class Building;
class Entity;
class Item;
class ProfileManager;

class SceneGamePlay : public GameController, public GameTriggers, public IGameHandler {
public:
    // Builds the registry and the achievements over it, and listens to the profile until destroyed.
    explicit SceneGamePlay(ProfileManager& profile);
    // A bare scene made by Lua's "new": no profile, no achievements, listens to nobody.
    explicit SceneGamePlay(const ScriptBridge::LuaValueList& arguments);
    ~SceneGamePlay() override;

    static const char* luaClassName() { return "SceneGamePlay"; }
    static void registerLuaClass(const ScriptBridge::LuaSlot& slot);

    // Resets the level economy, runs the level script's text in a state of its own with the game
    // classes, sets up the achievements of the current level and reports the level started.
    // False when the script raised (logged).
    bool loadLevel(const std::string& scriptText);
    // One frame of the game step: the timer tick (unless frozen), the win test, the profile's step.
    void gameStep();

    // Opens a transport's shop (1 sell by truck, 2 buy by plane) only while it is ready, with its list emptied.
    bool openTransportShop(uint32_t type);
    // Buys the transport level `uid` (201-204 truck, 206-209 plane) at its price.
    void upgradeTransport(int32_t kind, int32_t uid) override;

    bool isFreePlay() const { return freePlay && !tutorialActive; }

    // Takes a building over: it gets the scene and the next pick id (pickable); ids step by 4.
    void addBuilding(Building* building);
    // Takes a new item over: grass is not pickable, any other item gets the next pick id.
    void addItem(Item* item);
    // The level's storage building (code 106), or null.
    Building* getStorage() const;
    // The playable rectangle (x0, y0, x1, y1); y0 raised while a tutorial runs.
    kel::Rect getFieldRect() const;
    // A random point of the field rectangle, z 0.
    kel::Vector3f getRandomFieldPoint() const;
    void notifyNoMoney() override;
    // The buildings' part of a frame: every ground decal, then per building its animation
    // (unless frozen) and its update with drawing.
    void drawBuildings();
    Achieve* getAchieve() { return achieve.get(); }

    // IGameHandler
    void onOrderChanged(uint32_t category, uint32_t uid, int32_t count) override;
    void sendTransport(uint32_t kind) override;
    void onTransportReturning(uint32_t kind) override;
    void onTransportDelivered(uint32_t kind) override;
    void onEntityUnlocked(uint32_t uid) override;
    void spawnEntity(uint32_t uid) override;
    void removeEntity(uint32_t uid) override;
    void onStockChanged(uint32_t uid, int32_t count) override;
    void onLevelFinished(uint32_t collectionPiece) override;
    void onAchievementUnlocked(uint32_t index) override;
    void onMoneyChanged(int32_t money) override;
    bool canChangeMoney(int32_t amount, uint32_t reason, uint32_t uid) override;

    // Read and incremented by each creature's set-up.
    int32_t creatureCounter = 0;
    bool freePlay = true;
    bool tutorialActive = false;
    bool levelWon = false;

    // Until the field's entities, the vehicles and the HUD exist, their requests are recorded here in order.
    std::vector<uint32_t> departures;        // sendTransport
    std::vector<uint32_t> returns;           // onTransportReturning
    std::vector<uint32_t> spawnRequests;     // spawnEntity
    std::vector<uint32_t> removeRequests;    // removeEntity
    std::vector<uint32_t> unlockedEntities;  // onEntityUnlocked: buy buttons to refresh
    std::vector<uint32_t> awardedPieces;     // onLevelFinished
    std::vector<uint32_t> achievementsShown; // onAchievementUnlocked: "notify_achieve_%d"
    uint32_t noMoneyNotices = 0;             // notifyNoMoney

    std::vector<std::unique_ptr<Building>> buildings;
    std::vector<std::unique_ptr<Item>> items;
    uint32_t nextPickId = 0;
    int32_t grassCount = 0;

private:
    SceneGamePlay(const SceneGamePlay&) = delete;
    SceneGamePlay& operator=(const SceneGamePlay&) = delete;

    ProfileManager* profile;
    std::unique_ptr<Achieve> achieve;
    std::unique_ptr<ScriptBridge::LuaState> levelScript;
};

} // namespace vdr
