// A farm building or empty plot: models by type and level, overlays, storage boxes, decals and its production cycle.
#pragma once

#include "world/Entity.h"
#include "world/ProductionTable.h"

#include <string>
#include <vector>

namespace kel {
namespace GUI {
class ProgressBar;
}
}

namespace ScriptBridge {
class LuaValueList;
}

namespace vdr {

class SceneGamePlay;

// An input box on its way from the storage to the building.
struct FlyingBox {
    float t;                 // below 0 not started yet, 1 arrived
    kel::Vector3f start, end;
    int32_t uid;
    kel::MOModel* model;     // owned, may be null
    ~FlyingBox();
};

class Building : public Entity {
public:
    Building(int32_t uid, int level, int plotSlot);
    // A script's "new": the entity base and empty members only, no uid, level, model or production.
    explicit Building(const ScriptBridge::LuaValueList& arguments);
    static const char* luaClassName() { return "Building"; }
    ~Building() override;

    void setup(int32_t uid, int level);
    static void preloadModels(int32_t uid, int level);
    void update(uint32_t refreshProgress) override;
    void advanceAnimation();
    // The shadow and, while producing, the aura. The shadow is left queued for the caller's flush after a run of
    // buildings (one draw for all), unless the aura must go over it now; true when it was left queued.
    bool drawGroundDecals();

    bool isEmptyPlot() const override { return emptyLot; }
    void setPickId(bool pickable, uint32_t id) override;
    void drawPickVolume() override;
    void addPickSpheres(std::vector<PickSphere>& spheres) override;

    // 0 started (or pump toggled), 1 cost refused, 2/3/4 first/second/both inputs missing, 5 empty or busy.
    int32_t handleClick();
    bool completeProduction();
    void setDoubleSpeed();
    void clearDoubleSpeed();
    void productionStep();
    void refreshProgressBar();
    std::u16string getDisplayName() const;
    // How many of the storage's box places the stock fills: 4 places at level 1, 8 above.
    int storageBoxesShown() const;
    // Whether box place i (1-based) of `places` shows.
    static bool storageBoxShown(int i, int places, uint32_t used, uint32_t capacity);
    // uid + level - 1: what prices, counts and money sources go by.
    int32_t buildingCode() const { return uid + level - 1; }

    std::u16string nameKey;
    bool doubleSpeed = false;
    uint8_t level = 1;
    uint8_t plotSlot = 0;
    int32_t uid = 0;
    bool emptyLot = false;
    bool placed = false;
    bool setUp = false;
    TimeBonusFlags bonus;
    SceneGamePlay* scene = nullptr;
    bool producing = false;
    uint32_t productionTime = 0;
    uint32_t startTime = 0;
    int32_t input1 = 0, input2 = 0, output = 0;
    int32_t outputLimit[kItemUidCount] = {};
    int32_t inputLimit[kItemUidCount] = {};
    int32_t batch = 0;
    int32_t cost = 0;
    kel::Texture* shadowTexture = nullptr;
    kel::Texture* auraTexture = nullptr;
    float auraSize = 0;
    kel::GUI::ProgressBar* progressBar = nullptr;
    uint8_t releaseCount = 0;
    int32_t releaseUid = 0;
    uint32_t lastReleaseTime = 0;
    kel::MOModel* boxModel = nullptr;
    kel::MOModel* storageTagModel = nullptr;
    kel::MOModel* buyModel = nullptr;
    kel::MOModel* upgradeModel = nullptr;
    bool upgradePending = false;
    uint8_t pendingLevel = 0;
    int32_t pendingUid = 0;
    int32_t waterDelivered = 0;
    bool pumpOn = false;
    uint32_t lastPumpTick = 0;
    std::vector<FlyingBox*> flyingBoxes;
    std::string modelName; // the cached model the building's instance came from

private:
    void drawStorageBoxes();
    void startWorking(bool loopSound);
    void stopWorking();
    void pumpSecond();
    // Setup without the upgrade path.
    void applySetup(int32_t uid, int level);
};

} // namespace vdr
