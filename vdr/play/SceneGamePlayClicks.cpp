// The level scene's input: pointer and keys after the HUD, the click dispatch, product collection, pickups and grass.
#include "play/SceneGamePlay.h"

#include "core/Timer.h"
#include "core/Utils.h"
#include "profile/ProfileManager.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "ui/GameMenu.h"
#include "world/Building.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/Mole.h"
#include "world/ProductionTable.h"

namespace vdr {

namespace {

constexpr uint16_t kKeyEscape = 0x1B;
constexpr uint16_t kKeyF1 = 0x70;
// Pick ids compared with hoveredPickId: the walkers take 1000 and 1001, so subtracting
// kWalkerPickId gives the index into npcPause and npcClickEffect.
constexpr int32_t kTruckPickId = 1, kPlanePickId = 2, kWalkerPickId = 1000;
// These are compared with Building::uid, which is not the building code: the well's uid 101 stays
// the test whichever of the codes 101 to 104 it reports.
constexpr int32_t kUidWellBase = 101, kUidStorageBase = 106;
constexpr float kGrassRadius = 80.0f;

// Narrower than isGameInputStatus(): field clicks and drag collection need one of these two
// statuses, while the pointer position and the walkers follow the wider test.
bool IsPlayStatus(GameStatus status)
{
    return status == GAME_STATUS_PLAY || status == GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ;
}

// V of events 17 and 20: the well's codes 101-104 have their own, any other building its level.
int32_t ProductionValue(int32_t code)
{
    // Code 112 gives 112 % 5 = 2 through the default branch, and a multiple of 5 such as 110 gives
    // 0.
    switch (code) {
    case 101: return 5;
    case 102: return 7;
    case 103: return 10;
    case 104: return 1;
    default: return code % 5;
    }
}

} // namespace

// The HUD is asked first. Whatever it leaves updates the cursor, and the game cursor too when the
// status takes game input; a move in play then tries to collect under the held pointer.
void SceneGamePlay::onPointerMove(int32_t x, int32_t y)
{
    if (gameMenu && gameMenu->onPointerMove(x, y)) {
        // Picking looks through (-1, -1) while the HUD holds the pointer.
        cursorX = cursorY = -1;
        gameCursorX = gameCursorY = -1;
        return;
    }
    holdTime = 0.0f;
    cursorX = x;
    cursorY = y;
    if (!isGameInputStatus())
        return;
    gameCursorX = x;
    gameCursorY = y;
    // hoveredPickId is not refreshed here, so the drag works with the id already stored. Without a
    // held button collectHovered returns at once, and plain hovering collects nothing.
    if (IsPlayStatus(getStatus()))
        collectHovered(true);
}

void SceneGamePlay::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    holdTime = 0.0f;
    if (gameMenu && gameMenu->onPointerDown(x, y, button))
        return;
    // Each new hold clears dragCollected, so the next release can tell a plain click on the ground
    // from the end of a collecting drag.
    if (isGameInputStatus() && button == 1) {
        pointerHeld = true;
        dragCollected = false;
    }
}

// Handles a release in a fixed order: base class, HUD, walkers, then the field. Actions happen
// here and not on the press, except for items swept up by a drag.
void SceneGamePlay::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    // Cleared before any early return, so a release taken by the HUD or refused by the status
    // cannot leave the drag running.
    pointerHeld = false;
    const GameStatus status = getStatus();
    // The tutorial dialog passes the release to the base class too, though IsPlayStatus rejects
    // that status for the field further down.
    if (IsPlayStatus(status) || status == GAME_STATUS_TUTORIAL_DIALOG)
        SceneGame::onPointerUp(x, y, button);
    if (gameMenu) {
        gameMenu->OnPointerHintClick();
        if (gameMenu->onPointerUp(x, y, button))
            return;
    }
    if (!isGameInputStatus())
        return;

    // Walkers answer in every game input status, hence the place before the play test. Id 1001
    // gives walker 1, and a click effect still playing is not restarted.
    if (button == 1 && (hoveredPickId == kWalkerPickId || hoveredPickId == kWalkerPickId + 1)) {
        const int32_t walker = hoveredPickId - kWalkerPickId;
        sounds["click"]->Play();
        npcPause[walker] = 2.0f;
        if (kel::MOModel* effect = npcClickEffect[walker]; effect && !effect->playing)
            effect->PlayAnimation("process");
    }
    // The status is read again instead of using the copy above, because the handlers called since
    // then may have changed it.
    if (!IsPlayStatus(getStatus()) || button != 1) {
        pointerHeld = false;
        return;
    }
    // Ids 1 to 9999 go to the object dispatch. Only -1 can plant grass, and 0 does nothing.
    if (hoveredPickId > 0 && hoveredPickId < 10000)
        clickPicked();
    else if (hoveredPickId == -1 && isActionAllowed(LOCK_PLANT_GRASS) && !dragCollected) {
        // The field's edges count as inside, and a release that ends a collecting drag plants
        // nothing.
        const kel::Rect field = getFieldRect();
        const kel::Vector3f& p = cursorGroundPoint;
        if (p.x >= field.left && p.x <= field.right && p.y >= field.top && p.y <= field.bottom)
            plantGrass(p);
    }
    pointerHeld = false;
}

// Resolves the pick id in order: vehicles, buildings, creatures, moles, other targets, items. A
// vehicle or building ends the click even when its action is refused; a mole or target hit only
// leaves its loop and still reaches the item search.
void SceneGamePlay::clickPicked()
{
    const uint32_t pickId = static_cast<uint32_t>(hoveredPickId);
    if (hoveredPickId == kTruckPickId || hoveredPickId == kPlanePickId) {
        const bool truck = hoveredPickId == kTruckPickId;
        const uint32_t type = truck ? ProfileManager::kTruck : ProfileManager::kPlane;
        if (profile && isActionAllowed(truck ? LOCK_TRUCK : LOCK_PLANE) && profile->isTransportReady(type)) {
            sounds["menu_click"]->Play();
            // The old order is emptied before the status opens the shop, so that the shop starts
            // from an empty list.
            profile->orders[type].clear();
            setStatus(truck ? GAME_STATUS_SHOP_SELL : GAME_STATUS_SHOP_BUY);
            fire(8, truck ? 0 : 1, kel::Variable(0));
        }
        return;
    }

    Building* building = nullptr;
    for (const std::unique_ptr<Building>& b : buildings)
        if (b->pickId == pickId) {
            building = b.get();
            break;
        }
    if (building) {
        clickBuilding(*building);
        return;
    }

    // With the bear action allowed, any creature with this id ends the click, though only a bear
    // reacts. With it locked the search is skipped and the click goes on.
    if (isActionAllowed(LOCK_BEAR))
        for (const std::unique_ptr<Creature>& creature : creatures)
            if (creature->pickId == pickId) {
                if (creature->kind == kCreatureBear)
                    creature->onClick();
                return;
            }

    // A mole needs more than the matching id: hoverMole must be set and cursor mode 2 must be off.
    if (isActionAllowed(LOCK_HIT_MOLE) && hoverMole && cursorMode != 2)
        for (const std::unique_ptr<Entity>& entry : molesAndTargets)
            if (entry->pickId == pickId && entry->type == kEntityMole) {
                hitMole(static_cast<Mole*>(entry.get()));
                break;
            }

    if (isActionAllowed(LOCK_AMBIENT_TARGET))
        for (const std::unique_ptr<Entity>& entry : molesAndTargets)
            if (entry->type != kEntityMole && entry->pickId == pickId) {
                entry->onClick();
                addCombo(1.0f);
                break;
            }

    // onPointerUp has already cleared the flag, and collectHovered refuses to work without it. It
    // is raised for this call, and onPointerUp lowers it again afterwards.
    pointerHeld = true;
    collectHovered(false);
}

// Checks the lock that belongs to the building, lets handleClick() do the work, and turns its
// result into events or a notice. The storage never reaches handleClick(): it only opens a shop
// screen.
void SceneGamePlay::clickBuilding(Building& building)
{
    if (!profile)
        return;
    const int32_t code = building.buildingCode();
    bool pump = false;
    if (building.uid == kUidStorageBase) {
        if (!isActionAllowed(LOCK_STORAGE))
            return;
        sounds["menu_click"]->Play();
        // A ready truck leads to the selling screen; otherwise the click shows the storage alone.
        setStatus(profile->isTransportReady(ProfileManager::kTruck) ? GAME_STATUS_SHOP_SELL : GAME_STATUS_SHOP_STORAGE);
        fire(8, 0, kel::Variable(0));
        return;
    }
    if (building.uid == kUidWellBase) {
        if (!isActionAllowed(LOCK_WELL))
            return;
        // Below level 4 the well only answers once the water has run out; at 4 a click switches its pump.
        pump = profile->wellLevel >= 4;
        if (!pump && profile->getStock(ProfileManager::kWater) != 0)
            return;
    } else if (!isActionAllowed(code - code % 5 == 110 ? LOCK_MIXER : LOCK_PRODUCTION)) {
        // Codes 110 to 114 ask for the mixer lock, since for example 112 - 112 % 5 = 110; other
        // codes ask for the production lock.
        return;
    }

    // Result 0 is success, 1 is lack of money, and 2, 3 and 4 mean that the first, the second or
    // both ingredients are missing.
    switch (building.handleClick()) {
    case 0:
        // Switching the pump earns no combo points, so toggling it cannot drive the meter.
        if (!pump)
            addCombo(1.0f);
        fire(17, code, kel::Variable(ProductionValue(code)));
        if (building.uid != kUidWellBase)
            fire(20, code, kel::Variable(ProductionValue(code)));
        return;
    case 1:
        // The no-money notice plays "sfx_nothing" itself.
        notify(0);
        return;
    case 2:
        sounds["sfx_nothing"]->Play();
        notifyNoIngredient(&building, static_cast<uint32_t>(building.input1), 0);
        return;
    case 3:
        sounds["sfx_nothing"]->Play();
        notifyNoIngredient(&building, static_cast<uint32_t>(building.input2), 0);
        return;
    case 4:
        sounds["sfx_nothing"]->Play();
        notifyNoIngredient(&building, static_cast<uint32_t>(building.input1), static_cast<uint32_t>(building.input2));
        return;
    default:
        return;
    }
}

// Takes at most one item per call, the pickable one under the pointer. fromDrag separates a sweep
// with the button held from a click.
void SceneGamePlay::collectHovered(bool fromDrag)
{
    if (!pointerHeld || hoveredPickId == 0)
        return;
    for (const std::unique_ptr<Item>& item : items) {
        // The item's id is cast to signed because hoveredPickId can be -1; the comparison then
        // stays between signed values.
        if (!item->pickable || static_cast<int32_t>(item->pickId) != hoveredPickId)
            continue;
        // Bonus products are taken by a click only.
        if (fromDrag && Item::isBonus(item->itemId))
            continue;
        // Set before the item is taken, so even a drag onto an item the full storage refuses will
        // not plant grass on release.
        if (fromDrag)
            dragCollected = true;
        collectItem(item.get());
        return;
    }
}

// Three outcomes: a bonus is always taken, an ordinary item is refused when the storage has no
// room, and otherwise it heads for the storage. Only the last one earns combo points and sends
// event 18.
void SceneGamePlay::collectItem(Item* item)
{
    if (!item || !profile)
        return;
    const uint32_t uid = item->itemId;
    if (Item::isBonus(uid)) {
        // The bonus is given even when the storage has no room for the box itself.
        item->place(Item::kCollected, true);
        // A bonus targets its own position, so it does not head for the storage as ordinary
        // products do.
        item->target = item->getPosition();
        applyBonus(uid);
        profile->addItem(uid);
        sounds["click"]->Play();
    } else if (!profile->addItem(uid)) {
        ++storageFullNotices;
        notify(2);
    } else {
        item->place(Item::kCollected, true);
        if (Building* storage = getStorage()) {
            item->target = storage->getPosition();
            if (storage->model)
                storage->model->PlayAnimation("process");
            sounds["click"]->Play();
        }
        addCombo(1.0f);
        fire(18, 0, kel::Variable(0));
    }
    // Sent after a refusal as well; the value is the stock as it stands after the attempt.
    fire(1, static_cast<int32_t>(uid), kel::Variable(static_cast<int32_t>(profile->getStock(uid))));
}

// Takes an item without the pointer and returns whether it was taken. A bonus needs storage room
// here, unlike in collectItem, and no click sound or storage animation is played.
bool SceneGamePlay::pickupItem(Item* item)
{
    // Only an item still on the field; the pick id finds the one to take.
    if (!isLiveEntity(item) || !profile)
        return false;
    Item* found = nullptr;
    for (const std::unique_ptr<Item>& entry : items)
        if (entry->pickable && entry->pickId == item->pickId) {
            found = entry.get();
            break;
        }
    if (!found)
        return false;
    const uint32_t uid = found->itemId;
    if (!profile->addItem(uid)) {
        ++storageFullNotices;
        notify(2);
        return false;
    }
    found->place(Item::kCollected, false);
    if (Building* storage = getStorage())
        found->target = storage->getPosition();
    addCombo(1.0f);
    applyBonus(uid);
    fire(1, static_cast<int32_t>(uid), kel::Variable(static_cast<int32_t>(profile->getStock(uid))));
    return true;
}

// Pays first and plants afterwards, so a refusal leaves the field unchanged. The price is one
// water, or 2 money at well level 4.
void SceneGamePlay::plantGrass(const kel::Vector3f& point)
{
    if (!profile)
        return;
    // This test comes before the choice of price, so an empty well blocks planting at level 4 too.
    if (profile->getStock(ProfileManager::kWater) == 0) {
        notify(1);
        return;
    }
    float combo = 1.0f;
    if (profile->wellLevel == 4) {
        if (!profile->addMoney(-2, 3, 0)) {
            notify(0);
            return;
        }
        // A paid planting counts a tenth of the points of one that uses water.
        combo = 0.1f;
    } else {
        profile->removeItem(ProfileManager::kWater);
    }
    // Four tufts per click, each at its own random point within kGrassRadius of the clicked one. A
    // tuft without a model is still added, but gets no position here.
    for (int i = 0; i < 4; ++i) {
        const kel::Vector2f at = randomPointInCircle(point.x, point.y, kGrassRadius);
        Item* grass = new Item(static_cast<uint32_t>(kItemGrass));
        if (grass->model) {
            grass->model->transform.m[12] = at.x;
            grass->model->transform.m[13] = at.y;
            grass->model->transform.m[14] = 0.0f;
        }
        addItem(grass);
    }
    addCombo(combo);
    fire(1, static_cast<int32_t>(ProfileManager::kWater),
         kel::Variable(static_cast<int32_t>(profile->getStock(ProfileManager::kWater))));
}

// Escape moves the status according to the current one; the base class receives every key
// afterwards, including those handled here.
void SceneGamePlay::onKeyDown(kel::GUI::KeyData key)
{
    if (key.virtualKey == kKeyEscape) {
        switch (getStatus()) {
        case GAME_STATUS_PAUSE:
            setStatus(GAME_STATUS_UNPAUSE);
            break;
        case GAME_STATUS_SHOP_SELL:
        case GAME_STATUS_SHOP_BUY:
            // Leaving a shop during the tutorial goes to the pause, otherwise back to play.
            setStatus(tutorialActive ? GAME_STATUS_TO_PAUSE : GAME_STATUS_TO_PLAY);
            break;
        // In these statuses Escape changes nothing, so a change already under way or a closing
        // screen is not interrupted.
        case GAME_STATUS_TO_OPEN:
        case GAME_STATUS_TO_BEGIN:
        case GAME_STATUS_TO_PLAY:
        case GAME_STATUS_TO_FINISH:
        case GAME_STATUS_TO_EXIT:
        case GAME_STATUS_RESULTS_SCREEN:
        case GAME_STATUS_GOALS_SCREEN:
        case GAME_STATUS_EXIT:
        case GAME_STATUS_RESTART:
            break;
        default:
            setStatus(GAME_STATUS_TO_PAUSE);
            break;
        }
        // Runs straight after the switch, so a new status is processed within this key press.
        process();
    } else if (key.virtualKey == kKeyF1 && gameMenu && kel::FileExists("pumpkinrodeo.kiwi")) {
        // The developer's switch: the cheats panel only where the marker file lies.
        gameMenu->ToggleCheatsPanel();
    }
    SceneGame::onKeyDown(key);
}

void SceneGamePlay::onResize(int32_t width, int32_t height)
{
    if (gameMenu)
        gameMenu->onResize(width, height);
    refreshBoards();
    // Steps are numbered from one more than the level index: index 0 asks for 1. They are
    // reapplied last, after the menu and boards have been refreshed.
    if (tutorialActive)
        reapplySteps(levelIndex + 1);
}

} // namespace vdr
