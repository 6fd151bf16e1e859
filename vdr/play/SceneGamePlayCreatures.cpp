// The level scene's creatures: adding and placing them, the field queries they ask, pickups and their frame pass.
#include "play/SceneGamePlay.h"

#include "core/Math.h"
#include "profile/ProfileManager.h"
#include "resource/MOModel.h"
#include "world/Building.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <algorithm>

namespace vdr {

namespace {

// The nearest of the candidates strictly below 1000 units; the first of equally near ones wins.
template <class List, class Accept>
auto Nearest(const List& list, const kel::Vector3f& point, Accept accept) -> decltype(list.front().get())
{
    // Stays null when no accepted entry is closer than 1000, so callers must expect null even from
    // a list that is not empty.
    decltype(list.front().get()) best = nullptr;
    float bestDistance = 1000.0f;
    for (const auto& entry : list) {
        if (!accept(*entry))
            continue;
        const float d = kel::Vector3Distance(point, entry->getPosition());
        if (d < bestDistance) {
            bestDistance = d;
            best = entry.get();
        }
    }
    return best;
}

} // namespace

// The pointers are borrowed from the scene's unique_ptrs and hold only while those creatures stay
// in it; out is emptied first.
void SceneGamePlay::getCreatures(std::vector<Creature*>& out) const
{
    out.clear();
    out.reserve(creatures.size());
    for (const std::unique_ptr<Creature>& c : creatures)
        out.push_back(c.get());
}

// Takes ownership of the creature. It is initialised, placed and registered before it joins the
// list.
void SceneGamePlay::addCreature(Creature* creature)
{
    if (!creature)
        return;
    creature->init(this);
    std::vector<Creature*> list;
    // Collected before the newcomer is added, so the collision test cannot meet the creature
    // itself.
    getCreatures(list);
    const float radius = creature->model ? creature->model->GetWidth() : 0.0f;
    // After 13 blocked attempts the creature stays at the last point tried, without the fall or
    // its appearance animation.
    for (int attempt = 0; attempt < 13; ++attempt) {
        const kel::Vector3f p = getRandomFieldPoint();
        creature->setPosition(p.x, p.y, p.z);
        if (!creature->findCollision(list, p.x, p.y, p.z, radius, nullptr)) {
            // A free point becomes the landing place: the creature starts 768 units above it and
            // falls.
            creature->setPosition(p.x, p.y, p.z + 768.0f);
            creature->action = kActionFalling;
            creature->playAnimation("appearance");
            break;
        }
    }
    // A bear gets a pick id of its own and is counted on the field; other kinds enter the
    // profile's stock under their kind number.
    if (creature->kind == kCreatureBear) {
        creature->setPickId(true, nextPickId);
        nextPickId += 1;
        ++bearsOnField;
    } else if (profile) {
        profile->addItem(static_cast<uint32_t>(creature->kind));
    }
    creatures.emplace_back(creature);
    const uint32_t kind = static_cast<uint32_t>(creature->kind);
    fire(1, creature->kind, kel::Variable(static_cast<int32_t>(profile ? profile->getStock(kind) : 0)));
}

// Event 19 is sent only when there is no grass at all. Held tufts are skipped, so null can also
// come back without the event.
Item* SceneGamePlay::findFood(const kel::Vector3f& point)
{
    if (grassCount == 0) {
        fire(19, 0, kel::Variable(0));
        return nullptr;
    }
    return Nearest(items, point, [](const Item& item) {
        return item.itemId == static_cast<uint32_t>(kItemGrass) && !item.held;
    });
}

Item* SceneGamePlay::findItem(const kel::Vector3f& point) const
{
    return Nearest(items, point, [](const Item& item) { return item.itemId != static_cast<uint32_t>(kItemGrass); });
}

Creature* SceneGamePlay::findCreature(const kel::Vector3f& point, int32_t kind) const
{
    return Nearest(creatures, point, [kind](const Creature& c) { return c.kind == kind; });
}

void SceneGamePlay::drawCreatures()
{
    sweepCreatures();
    updateCreatures(1);
}

// Compares addresses and never reads through the pointer, so a dangling one may be passed. Moles
// and targets are not searched and give false.
bool SceneGamePlay::isLiveEntity(const Entity* entity) const
{
    if (!entity)
        return false;
    const auto holds = [entity](const auto& list) {
        return std::any_of(list.begin(), list.end(), [entity](const auto& e) { return e.get() == entity; });
    };
    return holds(creatures) || holds(items) || holds(buildings);
}

} // namespace vdr
