// The level scene's least form: registry, achievements, the level script's start and the profile's reports.
#include "play/SceneGamePlay.h"

#include "core/Log.h"
#include "play/GameClasses.h"
#include "profile/Achieve.h"
#include "profile/ProfileManager.h"
#include "script/LuaClass.h"
#include "script/LuaError.h"
#include "script/LuaState.h"
#include "script/Script.h"
#include "world/Building.h"
#include "world/Item.h"

namespace vdr {

SceneGamePlay::SceneGamePlay(ProfileManager& profile) : profile(&profile)
{
    achieve.reset(new Achieve(*this, profile));
    profile.listener = this;
}

SceneGamePlay::SceneGamePlay(const ScriptBridge::LuaValueList&) : profile(nullptr) {}

SceneGamePlay::~SceneGamePlay()
{
    if (profile && profile->listener == this)
        profile->listener = nullptr;
}

void SceneGamePlay::registerLuaClass(const ScriptBridge::LuaSlot& slot)
{
    ScriptBridge::LuaClass<SceneGamePlay>::registerLuaClass(slot);
}

bool SceneGamePlay::loadLevel(const std::string& scriptText)
{
    if (!profile)
        return false;
    profile->resetLevelState();
    bool ran = true;
    try {
        levelScript.reset(new ScriptBridge::LuaState(true));
        kel::registerEngineGlobals(levelScript->handle());
        exportGameClasses(*levelScript, this, profile);
        levelScript->runText(scriptText);
    } catch (const ScriptBridge::LuaError& error) {
        kel::Log::instance().error("SceneFarm::loadLevel() Level script throw exception: %s\n", error.what());
        ran = false;
    }
    if (achieve)
        achieve->init(static_cast<uint32_t>(profile->currentLevel));
    fire(11, 0, kel::Variable(profile->currentLevel + 1));
    return ran;
}

void SceneGamePlay::gameStep()
{
    if (!isFrozen())
        fire(0, 0, kel::Variable(0));
    if (!profile)
        return;
    levelWon = levelWon || profile->allGoalsDone;
    profile->update();
}

bool SceneGamePlay::openTransportShop(uint32_t type)
{
    if (!profile || (type != ProfileManager::kTruck && type != ProfileManager::kPlane) ||
        !profile->isTransportReady(type))
        return false;
    profile->orders[type].clear();
    fire(8, type == ProfileManager::kTruck ? 0 : 1, kel::Variable(0));
    return true;
}

void SceneGamePlay::upgradeTransport(int32_t kind, int32_t uid)
{
    const int32_t base = kind == static_cast<int32_t>(ProfileManager::kTruck)  ? 200
                         : kind == static_cast<int32_t>(ProfileManager::kPlane) ? 205
                                                                                : -1;
    if (!profile || base < 0 || uid <= base || uid > base + 4) {
        kel::Log::instance().error("SceneGamePlay::upgradeTransport() No level %d of transport %d\n", uid, kind);
        return;
    }
    if (!profile->addMoney(-profile->getPrice(static_cast<uint32_t>(uid)), 2, uid))
        return;
    profile->transportLevel[kind] = static_cast<uint8_t>(uid - base);
    fire(15, 0, kel::Variable(0));
}

void SceneGamePlay::onOrderChanged(uint32_t, uint32_t uid, int32_t count)
{
    fire(9, static_cast<int32_t>(uid), kel::Variable(count));
}

void SceneGamePlay::sendTransport(uint32_t kind) { departures.push_back(kind); }

void SceneGamePlay::onTransportReturning(uint32_t kind)
{
    returns.push_back(kind);
    fire(8, 6, kel::Variable(0));
}

void SceneGamePlay::onTransportDelivered(uint32_t kind) { fire(8, kind == ProfileManager::kTruck ? 8 : 9, kel::Variable(0)); }

void SceneGamePlay::onEntityUnlocked(uint32_t uid) { unlockedEntities.push_back(uid); }

void SceneGamePlay::spawnEntity(uint32_t uid) { spawnRequests.push_back(uid); }

void SceneGamePlay::removeEntity(uint32_t uid) { removeRequests.push_back(uid); }

void SceneGamePlay::onStockChanged(uint32_t uid, int32_t count)
{
    fire(1, static_cast<int32_t>(uid), kel::Variable(count));
}

void SceneGamePlay::onLevelFinished(uint32_t collectionPiece)
{
    awardedPieces.push_back(collectionPiece);
    fire(16, 0, kel::Variable(0));
}

void SceneGamePlay::onAchievementUnlocked(uint32_t index) { achievementsShown.push_back(index); }

void SceneGamePlay::onMoneyChanged(int32_t money) { fire(12, money, kel::Variable(0)); }

void SceneGamePlay::addBuilding(Building* building)
{
    if (!building)
        return;
    building->scene = this;
    building->setPickId(true, nextPickId);
    nextPickId += 4;
    buildings.emplace_back(building);
}

void SceneGamePlay::addItem(Item* item)
{
    if (!item)
        return;
    if (item->itemId == static_cast<uint32_t>(kItemGrass)) {
        item->pickable = false;
        ++grassCount;
    } else {
        item->pickable = true;
        item->setPickId(true, nextPickId);
        nextPickId += 4;
    }
    items.emplace_back(item);
    fire(2, static_cast<int32_t>(item->itemId), kel::Variable(static_cast<int32_t>(items.size())));
}

Building* SceneGamePlay::getStorage() const
{
    for (const std::unique_ptr<Building>& building : buildings)
        if (building->uid == kUidStorage + 1)
            return building.get();
    return nullptr;
}

kel::Rect SceneGamePlay::getFieldRect() const
{
    return {-400.0f, tutorialActive ? -240.0f : -590.0f, 400.0f, 210.0f};
}

kel::Vector3f SceneGamePlay::getRandomFieldPoint() const
{
    const kel::Rect field = getFieldRect();
    return {kel::RandomFloat(field.right, field.left), kel::RandomFloat(field.bottom, field.top), 0.0f};
}

void SceneGamePlay::notifyNoMoney() { ++noMoneyNotices; }

void SceneGamePlay::drawBuildings()
{
    for (const std::unique_ptr<Building>& building : buildings)
        building->drawGroundDecals();
    const bool frozen = isFrozen();
    for (const std::unique_ptr<Building>& building : buildings) {
        if (!frozen)
            building->advanceAnimation();
        building->update(true);
    }
}

bool SceneGamePlay::canChangeMoney(int32_t amount, uint32_t reason, uint32_t)
{
    if (reason == 6)
        fire(3, 1, kel::Variable(amount));
    // The tutorial's current step decides once tutorials exist.
    return true;
}

} // namespace vdr
