// What the profile reports to the level being played, and the level's veto on money changes.
#pragma once

#include <cstdint>

namespace vdr {

// The level scene implements it and installs itself as the profile's listener while it lives.
class IGameHandler {
public:
    virtual ~IGameHandler() = default;

    // A line of a transport's load list changed.
    virtual void onOrderChanged(uint32_t category, uint32_t uid, int32_t count) = 0;
    // Transport kind 1 truck, 2 plane.
    virtual void sendTransport(uint32_t kind) = 0;
    virtual void onTransportReturning(uint32_t kind) = 0;
    virtual void onTransportDelivered(uint32_t kind) = 0;
    virtual void onEntityUnlocked(uint32_t uid) = 0;
    // A creature (1-99) or an item (300-517) of the uid enters the field.
    virtual void spawnEntity(uint32_t uid) = 0;
    // One creature or item of the uid leaves the field; nothing when there is none.
    virtual void removeEntity(uint32_t uid) = 0;
    virtual void onStockChanged(uint32_t uid, int32_t count) = 0;
    // Once per collection piece awarded at the end of the level.
    virtual void onLevelFinished(uint32_t collectionPiece) = 0;
    // Achievement index 0-33, the first time it is earned.
    virtual void onAchievementUnlocked(uint32_t index) = 0;
    virtual void onMoneyChanged(int32_t money) = 0;
    // Asked before every money change (amount negative to pay); false refuses it.
    virtual bool canChangeMoney(int32_t amount, uint32_t reason, uint32_t uid) = 0;
};

} // namespace vdr
