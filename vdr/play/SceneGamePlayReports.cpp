// The level scene as the profile's listener: economic reports become trigger events, field entities and HUD updates.
#include "play/SceneGamePlay.h"

#include "ui/GameMenu.h"
#include "world/Creature.h"
#include "world/Item.h"

namespace vdr {

namespace {

// Turns reports about orders, stock, money, unlocks and level results into numbered trigger events
// raised through fire, and into changes on the field and in the HUD. spawnEntity and removeEntity
// choose their work by EntityTypeOfUid and do nothing for buildings, transports or unknown uids.
// gameMenu may be null and is tested before use, while the lists and events are handled without
// it.
enum : uint32_t { kUidBuilding = 1, kUidTransport = 2, kUidCreature = 3, kUidItem = 4 };

} // namespace

// The transport slots (sendTransport, onTransportReturning, onTransportDelivered) live with the trips.

void SceneGamePlay::onOrderChanged(uint32_t, uint32_t uid, int32_t count)
{
    fire(9, static_cast<int32_t>(uid), kel::Variable(count));
}

void SceneGamePlay::onEntityUnlocked(uint32_t uid)
{
    unlockedEntities.push_back(uid);
    if (EntityTypeOfUid(uid) == kUidCreature && gameMenu)
        gameMenu->UpdateBuyButtons();
}

void SceneGamePlay::spawnEntity(uint32_t uid)
{
    switch (EntityTypeOfUid(uid)) {
    case kUidCreature:
        addCreature(new Creature(static_cast<int32_t>(uid)));
        break;
    case kUidItem: {
        Item* item = new Item(uid);
        const kel::Vector3f p = getRandomFieldPoint();
        item->placeAt(p.x, p.y, p.z);
        addItem(item);
        break;
    }
    default:
        break;
    }
}

void SceneGamePlay::removeEntity(uint32_t uid)
{
    switch (EntityTypeOfUid(uid)) {
    case kUidItem:
        // One call takes out at most one item, the first in list order with this uid.
        for (const std::unique_ptr<Item>& item : items) {
            if (item->itemId == uid) {
                item->place(0, false);
                return;
            }
        }
        break;
    case kUidCreature:
        // The last one added goes first.
        for (auto it = creatures.rbegin(); it != creatures.rend(); ++it) {
            Creature& creature = **it;
            // A dead creature can still be in the list; without this test a repeated call could be
            // spent on it instead of reaching an older living one.
            if (creature.kind == static_cast<int32_t>(uid) && !creature.isDead()) {
                creature.die();
                return;
            }
        }
        break;
    default:
        break;
    }
}

void SceneGamePlay::onStockChanged(uint32_t uid, int32_t count)
{
    fire(1, static_cast<int32_t>(uid), kel::Variable(count));
}

void SceneGamePlay::onLevelFinished(uint32_t collectionPiece)
{
    awardedPieces.push_back(collectionPiece);
    if (gameMenu)
        gameMenu->AddResultCollectionItem(collectionPiece);
    fire(16, 0, kel::Variable(0));
}

void SceneGamePlay::onAchievementUnlocked(uint32_t index)
{
    achievementsShown.push_back(index);
    if (gameMenu)
        gameMenu->AddAchievementResult(index);
    ++achievementsEarned;
    notifyAchievement(index);
}

// The sum travels in the integer argument here, whereas the order and stock events put the uid
// there and the number in the Variable.
void SceneGamePlay::onMoneyChanged(int32_t money) { fire(12, money, kel::Variable(0)); }

bool SceneGamePlay::canChangeMoney(int32_t amount, uint32_t reason, uint32_t uid)
{
    // Raised before the tutorial check, so the event goes out even when the change is then
    // refused.
    if (reason == 6)
        fire(3, 1, kel::Variable(amount));
    if (!tutorialActive)
        return true;
    return isMoneyChangeAllowed(static_cast<int32_t>(reason), static_cast<int32_t>(uid));
}

} // namespace vdr
