// The level scene's purchases (animals, buildings) and the HUD boards over the plots through which they are made.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "gui/Image.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "ui/GameMenu.h"
#include "ui/IconTables.h"
#include "world/Building.h"
#include "world/Creature.h"

#include <algorithm>

namespace vdr {

namespace {

// Charges for animals and buildings, applies the purchase and rebuilds the boards that offer the
// next ones. Both purchases check the lock and the arguments before taking money, and take the
// money before the level changes, so a refused payment leaves creatures and plots as they were.
// buyBuilding writes the new uid to the profile, sets up the building on the plot and ends with
// refreshBoards, which derives its boards from that state.
constexpr int32_t kReasonAnimal = 0;
constexpr int32_t kReasonBuilding = 1;
constexpr int32_t kLockBuilding = 17;
constexpr int32_t kLockBuildingSpecial = 18; // uids 111 and 112
constexpr int32_t kFirstBuildingUid = 100, kLastBuildingUid = 184;
constexpr int32_t kBaseWell = 100, kBaseStorage = 105;

// The lock of an animal kind's purchase, -1 for the kinds without one.
int32_t AnimalLock(int32_t kind)
{
    // The locks don't follow the order of the kinds: kind 4 has lock 6, while kind 2 has lock 7.
    switch (kind) {
    case 1: return 5;
    case 4: return 6;
    case 2: return 7;
    case 3: return 8;
    case 6: return 9;
    case 7: return 10;
    default: return -1;
    }
}

// Building uids come in groups of five, the remainder being the level: 113 gives base 110 and
// level 3.
int32_t TypeBase(int32_t uid) { return uid - uid % 5; }

Building* BuildingOnPlot(const std::vector<std::unique_ptr<Building>>& buildings, int32_t plot)
{
    for (const std::unique_ptr<Building>& building : buildings)
        if (building->plotSlot == plot)
            return building.get();
    return nullptr;
}

bool IsSmallScreen()
{
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    // An exact match: any other resolution, even a smaller one, gets the normal layout.
    return device.width == 1024 && device.height == 768;
}

// The board's "icon" image shows the item the building uid stands for; nothing for none.
void SetBoardIcon(kel::GUI::Window* board, uint32_t buildingUid)
{
    if (!board)
        return;
    const uint32_t item = SceneGamePlay::BoardIconItem(buildingUid);
    // The cast gives null when the control is missing or isn't an image, and the board then keeps
    // the icon it has.
    auto* icon = dynamic_cast<kel::GUI::Image*>(board->getControl("icon"));
    if (item == 0 || !icon)
        return;
    icon->texture = GetEntityIconTexture(item);
    icon->useSubRect = false;
}

} // namespace

void SceneGamePlay::buyAnimal(int32_t kind)
{
    if (!profile)
        return;
    const int32_t lock = AnimalLock(kind);
    if (lock >= 0 && isLockedAction(lock))
        return;
    if (kind < kCreatureChicken || kind > kCreatureSheep) {
        kel::Log::instance().error("SceneGamePlay::buyAnimal() No animal of kind %d\n", kind);
        return;
    }
    int32_t price = profile->getPrice(static_cast<uint32_t>(kind));
    // The bonus halves the price of chickens and pigs only, and the cast drops the fraction: 75
    // becomes 37.
    if (globalEvents.count("BONUS_DOLLI") != 0 && (kind == kCreatureChicken || kind == kCreaturePig))
        price = static_cast<int32_t>(static_cast<float>(price) * 0.5f);
    if (!profile->addMoney(-price, kReasonAnimal, kind)) {
        if (!profile->tutorialRunning)
            notify(0);
        return;
    }
    addCreature(new Creature(kind));
    fire(21, kind, kel::Variable(1));
}

void SceneGamePlay::buyBuilding(int32_t plot, int32_t uid, bool free)
{
    if (!profile)
        return;
    const int32_t base = TypeBase(uid);
    // A bare type uid stands for its first level: 110 becomes 111. This comes before the lock
    // test, so 110 falls under the special lock as well.
    if (uid == base)
        ++uid;
    if (isLockedAction(uid == 111 || uid == 112 ? kLockBuildingSpecial : kLockBuilding))
        return;
    // Refused before anything is charged: a uid that names no building, or a plot with nothing on it to become it.
    if (uid < kFirstBuildingUid || uid > kLastBuildingUid || plot < 1 ||
        plot > static_cast<int32_t>(ProfileManager::kSlots)) {
        kel::Log::instance().error("SceneGamePlay::buyBuilding() No building %d for plot %d\n", uid, plot);
        return;
    }
    Building* building = BuildingOnPlot(buildings, plot);
    if (!building) {
        kel::Log::instance().error("SceneGamePlay::buyBuilding() Plot %d holds no building\n", plot);
        return;
    }
    int32_t price = free ? 0 : profile->getPrice(static_cast<uint32_t>(uid));
    // With collection 11 active, replacing a building by one of another type costs nothing and
    // uses the collection up. An upgrade within the type or a purchase on an empty plot keeps it
    // and pays the usual price. The test needs the old uid, so it must stay ahead of setup.
    if (profile->isCollectionActive(11) && !building->isEmptyPlot() && TypeBase(building->uid) != base) {
        price = 0;
        profile->clearCollection11();
    }
    // A price of zero skips the charge altogether, so free purchases can't be refused for lack of
    // money.
    if (price != 0 && !profile->addMoney(-price, kReasonBuilding, uid)) {
        if (!profile->tutorialRunning)
            notify(0);
        return;
    }
    // Storage and well levels are also kept apart in the profile, as the distance from the base:
    // 107 sets storage level 2.
    if (base == kBaseStorage)
        profile->setStorageLevel(static_cast<uint32_t>(uid - kBaseStorage));
    else if (base == kBaseWell)
        profile->wellLevel = static_cast<uint32_t>(uid - kBaseWell);
    profile->slotBuilding[plot] = static_cast<uint32_t>(uid);

    const int level = uid % 5;
    sounds[level == 1 ? "sfx_building" : "sfx_building_ok"]->Play();
    fire(1, base + level, kel::Variable(1));
    // Event 13 tells the kind of change: 2 for building on an empty plot, 1 for replacing another
    // type, 0 for an upgrade. It must be worked out before setup overwrites the old state.
    const int32_t change = building->isEmptyPlot() ? 2 : TypeBase(building->uid) == base ? 0 : 1;
    fire(13, change, kel::Variable(uid));
    // Type and level are passed separately: uid 113 becomes setup(111, 3).
    building->setup(base + 1, level);
    refreshBoards();
}

// Discards the boards and lays them out anew from the buildings and the profile, so it has to run
// after either changes. Without a profile, prices and offer counts are zero and the upgrade,
// replacement and vehicle boards are left out.
void SceneGamePlay::refreshBoards()
{
    if (!gameMenu)
        return;
    gameMenu->ClearBoards();
    const bool smallScreen = IsSmallScreen();
    const auto price = [this](int32_t uid) {
        return profile ? static_cast<uint32_t>(profile->getPrice(static_cast<uint32_t>(uid))) : 0u;
    };
    for (const std::unique_ptr<Building>& entry : buildings) {
        Building& building = *entry;
        const kel::Vector3f pos = building.getPosition();
        const int32_t plot = building.plotSlot;
        // Mirrors the offsets about x = 0, where zero itself counts as left. At x = -200 and size
        // 100 a default upgrade board lands at -270, away from the middle, and the progress bar at
        // -155, towards it.
        const float side = pos.x > 0.0f ? 1.0f : -1.0f;
        const float size = building.model ? building.model->GetSize() : 0.0f;
        const float width = building.model ? building.model->GetWidth() : 0.0f;
        const int32_t fullUid = building.buildingCode();
        // The plot is checked before it indexes the profile, and the count is capped so that the
        // loops below stay within the plot's offers.
        const uint32_t offers =
            profile && plot <= static_cast<int32_t>(ProfileManager::kSlots)
                ? std::min<uint32_t>(profile->slotOfferCount[plot], ProfileManager::kSlotOffers)
                : 0u;

        if (!building.isEmptyPlot()) {
            if (building.uid == 101)
                building.progressBar =
                    gameMenu->AddProgressBar("well", pos.x + 0.8f * size, pos.y + 0.6f * size, pos.z, 6);
            else if (building.uid == 106)
                building.progressBar = gameMenu->AddProgressBar("storage", pos.x - 25.0f, pos.y - 0.5f * size, pos.z, 4);
            else
                building.progressBar =
                    gameMenu->AddProgressBar("progress", pos.x - 0.45f * size * side, pos.y + 0.5f * size, pos.z, 5);

            const int32_t next = fullUid + 1;
            // The level test keeps the next uid inside the type: from 114 it would be 115, the
            // base of another group.
            if (building.level < 4 && profile && profile->isUnlocked(static_cast<uint32_t>(next))) {
                const float s = fullUid == 111 ? size * 0.75f : size;
                float dx = 0.7f * s * side, dy = 0.0f;
                if (plot == 11)
                    dx = -side * s;
                else if (plot == 10)
                    dx = 0.7f * s, dy = 0.4f * s;
                else if (plot == 6)
                    dx = 0.5f * width, dy = -0.5f * width;
                // Comes after the other offsets so that it overrides them, and uses the full size,
                // not the reduced one of uid 111.
                if (smallScreen && plot == 1)
                    dx = 0.3f * size * side;
                // The argument after the position is the board's type: 0 for an empty plot, 1 for
                // an upgrade, 2 for a replacement, 3 for a vehicle.
                gameMenu->BuildBoard(plot, static_cast<uint32_t>(next), pos.x + dx, pos.y + dy, pos.z + 75.0f, 1,
                                     price(next), plot == 11);
            }

            if (offers > 1) {
                // Zero means nothing found yet; the loop stops at the first offer of a type other
                // than the standing one.
                int32_t offered = 0;
                for (uint32_t i = 0; i < offers && offered == 0; ++i) {
                    const int32_t uid = static_cast<int32_t>(profile->slotOffers[plot][i]);
                    if (TypeBase(uid) != TypeBase(building.uid))
                        offered = uid;
                }
                // Only the building's own type offered: no other type to replace it by.
                if (offered != 0) {
                    const float f = smallScreen && plot == 1 ? 0.3f : 0.65f;
                    SetBoardIcon(gameMenu->BuildBoard(plot, static_cast<uint32_t>(offered), pos.x + f * size * side,
                                                      pos.y, pos.z + 150.0f, 2, price(offered), plot == 11),
                                 static_cast<uint32_t>(offered));
                }
            }
            continue;
        }

        // With no real choice the plot gets a single board for its own code. The price is looked
        // up one uid higher because buyBuilding turns a bare type uid into its first level.
        if (offers < 2) {
            SetBoardIcon(gameMenu->BuildBoard(plot, static_cast<uint32_t>(fullUid), pos.x, pos.y, pos.z, 0,
                                              price(fullUid + 1), false),
                         static_cast<uint32_t>(fullUid));
            continue;
        }
        float step = 0.0f;
        if (plot == 1 || plot == 6)
            step = 10.0f;
        else if (plot == 2 || plot == 5)
            step = 20.0f;
        else if (plot == 3 || plot == 4)
            step = 40.0f;
        // Boards are spaced 130 apart in y, starting 65 below the plot, so two offers sit evenly
        // around it at -65 and +65. Later ones are also shifted in z by the plot's step: on plot 3
        // the second lies 40 higher.
        for (uint32_t i = 0; i < offers; ++i) {
            const int32_t uid = static_cast<int32_t>(profile->slotOffers[plot][i]);
            SetBoardIcon(gameMenu->BuildBoard(plot, static_cast<uint32_t>(uid), pos.x,
                                              pos.y - 65.0f + 130.0f * static_cast<float>(i),
                                              pos.z + step * static_cast<float>(i), 0, price(uid), false),
                         static_cast<uint32_t>(uid));
        }
    }

    if (!profile)
        return;
    // Level 4 is the top: one more would name the other vehicle's uids.
    const uint32_t truckLevel = profile->transportLevel[ProfileManager::kTruck];
    const uint32_t planeLevel = profile->transportLevel[ProfileManager::kPlane];
    // Adding the current level to 201 names the next truck: level 2 offers 203. Planes do the same
    // from 206. The leading 1 and 2 tell the vehicles apart here and are not plots.
    if (truckLevel < 4 && profile->isUnlocked(201 + truckLevel))
        gameMenu->BuildBoard(1, 201 + truckLevel, truckTagPosition.x + 150.0f, truckTagPosition.y, truckTagPosition.z,
                             3, price(static_cast<int32_t>(201 + truckLevel)), false);
    if (planeLevel < 4 && profile->isUnlocked(206 + planeLevel))
        gameMenu->BuildBoard(2, 206 + planeLevel, planeTagPosition.x - 150.0f, planeTagPosition.y, planeTagPosition.z,
                             3, price(static_cast<int32_t>(206 + planeLevel)), false);
}

} // namespace vdr
