// The level's moles and ambient targets: their per-frame walk with payouts, escapes and events, the strike and the hammer cursor.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "profile/ProfileManager.h"
#include "ui/GameMenu.h"
#include "world/Item.h"
#include "world/Mole.h"
#include "world/Shooting.h"

namespace vdr {

namespace {

// Sweeps one list that holds moles and ambient targets together: living entries think, dead ones
// are settled and erased in the same pass, so a payout or escape happens once per entity. A strike
// through hitMole only clicks the mole, changes the cursor and feeds the combo; the money follows
// in the sweep, once the mole reports itself dead. The hammer shown by setCursorMode depends on
// the mode and on whether the mole action is allowed.
constexpr int32_t kMoleAction = 11;

// The number event 5 carries for a target's kind; -1 for none.
int32_t TargetEventId(int32_t kind)
{
    if (kind == kShootOwl)
        return 13;
    if (kind >= kShootBird && kind <= kShootFrog)
        return 14 + kind;
    if (kind >= kShootMaple && kind <= kShootWeb)
        return 13 + kind;
    return -1;
}

} // namespace

void SceneGamePlay::updateMolesAndTargets()
{
    const bool frozen = isFrozenStatus();
    for (auto it = molesAndTargets.begin(); it != molesAndTargets.end();) {
        Entity* entity = it->get();
        if (!entity->isDead()) {
            // A freeze stops only the thinking; entities already dead are still paid out and
            // removed.
            if (!frozen)
                entity->think();
            ++it;
            continue;
        }
        if (entity->type == kEntityMole) {
            auto* mole = static_cast<Mole*>(entity);
            if (mole->state == Mole::kBeaten) {
                if (mole->targetItem)
                    mole->setTargetItem(nullptr);
                static const int32_t kPay[3] = {20, 35, 50};
                static const char16_t* const kTexts[3] = {u"+20", u"+35", u"+50"};
                // Armour indexes both tables, so amounts and texts must change together: armour 1
                // pays 35 and floats "+35". From 3 upwards there is no payout, yet the event below
                // still fires.
                if (mole->armour < 3) {
                    if (profile)
                        profile->addMoney(kPay[mole->armour], 6, 0);
                    if (gameMenu) {
                        const kel::Vector3f at = mole->getPosition();
                        const float point[3] = {at.x, at.y, at.z};
                        gameMenu->AddFlyMessage(point, kTexts[mole->armour]);
                    }
                }
                fire(4, 2, kel::Variable(0));
            } else {
                // Got away: the product goes where it lies.
                if (Item* item = mole->targetItem) {
                    item->place(Item::kCarriedOff, false);
                    item->vanishInPlace = true;
                    item->target = item->getPosition();
                }
                fire(4, 3, kel::Variable(0));
            }
        } else if (entity->type == kEntityShooting) {
            const int32_t id = TargetEventId(static_cast<Shooting*>(entity)->kind);
            if (id >= 0)
                fire(5, id, kel::Variable(0));
        }
        // The erase destroys the entity and yields the next iterator, so nothing may use the
        // entity after it and this path has no increment.
        it = molesAndTargets.erase(it);
        fire(4, 0, kel::Variable(molesSpawned));
    }
}

void SceneGamePlay::hitMole(Mole* mole)
{
    if (!mole)
        return;
    mole->onClick();
    if (mole->hits() > 0) {
        setCursorMode(2);
        addCombo(1.0f);
        fire(4, 1, kel::Variable(0));
    }
}

void SceneGamePlay::setCursorMode(int32_t mode)
{
    // Asking for the current mode again returns early, so cursorModeTime keeps the moment the mode
    // was entered.
    if (mode == cursorMode)
        return;
    cursorMode = mode;
    cursorModeTime = kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time;
    HCURSOR cursor = nullptr;
    if (mode == 0)
        cursor = normalCursor;
    else if ((mode == 1 || mode == 3) && isActionAllowed(kMoleAction))
        cursor = hammerRaisedCursor;
    else if (mode == 2 && isActionAllowed(kMoleAction))
        cursor = hammerStrikeCursor;
    // A scene without its cursors loaded (a headless one) leaves the pointer as it is.
    if (cursor)
        kel::DeviceManager::instance().applyCursor(cursor);
}

} // namespace vdr
