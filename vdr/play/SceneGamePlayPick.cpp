// The level scene's picking: which bear, pest, product, building, walker or vehicle lies under the pointer.
#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "play/SceneGamePlay.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "world/Building.h"
#include "world/Item.h"

#include <vector>

namespace vdr {

namespace {

// Turns the pointer position into a world ray and tests it against spheres gathered afresh on each
// call from the level's objects. The result is left in hoveredPickId, with -1 when no sphere is
// hit. Without a renderer the call ends early and the former value stays.
constexpr int32_t kNothingHovered = -1;
constexpr uint32_t kTruckPickId = 1, kPlanePickId = 2, kWalkerPickId = 1000;
constexpr float kTransportRadius = 120.0f;
constexpr int32_t kBearKind = 5;
constexpr uint32_t kGrassItem = 401;

kel::Matrix4f Identity()
{
    kel::Matrix4f m;
    kel::MatrixIdentity4x4(m);
    return m;
}

void AddTagSphere(kel::MOTag* tag, uint32_t pickId, std::vector<PickSphere>& spheres)
{
    if (!tag)
        return;
    // Elements 12 to 14 of the matrix are its translation, so the sphere is centred on the tag
    // itself.
    const kel::Matrix4f m = tag->GetMatrix();
    spheres.push_back({kTransportRadius, m.m[12], m.m[13], m.m[14], pickId});
}

} // namespace

void SceneGamePlay::pickObject()
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return;
    const kel::Matrix4f identity = Identity();
    renderer->pushMatrix();
    renderer->setMatrix(kel::MATRIX_WORLD, &identity);

    // The same pixel is unprojected at depth 0 and at depth 1; the line from the first point to
    // the second is the picking ray.
    const kel::Vector3f nearScreen{static_cast<float>(cursorX), static_cast<float>(cursorY), 0.0f};
    const kel::Vector3f farScreen{static_cast<float>(cursorX), static_cast<float>(cursorY), 1.0f};
    kel::Vector3f origin{0.0f, 0.0f, 0.0f}, far{0.0f, 0.0f, 0.0f};
    renderer->unproject(&nearScreen, &origin);
    renderer->unproject(&farScreen, &far);
    const kel::Vector3f direction =
        kel::Vector3Normalize(kel::Vector3f{far.x - origin.x, far.y - origin.y, far.z - origin.z});

    // The order is the priority: the first sphere hit wins, whatever lies nearer behind it.
    std::vector<PickSphere>& spheres = pickSpheres;
    // Clearing the member vector keeps its capacity, which spares an allocation on later calls.
    spheres.clear();
    for (const std::unique_ptr<Creature>& creature : creatures)
        if (creature->kind == kBearKind)
            creature->addPickSpheres(spheres);
    for (const std::unique_ptr<Entity>& pest : molesAndTargets)
        pest->addPickSpheres(spheres);
    for (const std::unique_ptr<Item>& item : items)
        if (item->itemId != kGrassItem)
            item->addPickSpheres(spheres);
    for (const std::unique_ptr<Building>& building : buildings)
        building->addPickSpheres(spheres);
    // Walkers can't be picked on levels 7 to 11, both ends included; on 6 and 12 they can.
    if (levelIndex < 7 || levelIndex > 11) {
        for (uint32_t i = 0; i < 2; ++i) {
            const kel::MOModel* walker = npcModel[i];
            if (!walker)
                continue;
            // The full width serves as radius and the centre is raised by as much, so the sphere
            // rests on the model's origin: a width of 50 at height 0 covers heights 0 to 100.
            const float w = walker->GetWidth();
            const float* t = &walker->transform.m[12];
            spheres.push_back({w, t[0], t[1], t[2] + w, kWalkerPickId + i});
        }
    }
    AddTagSphere(truckTag, kTruckPickId, spheres);
    AddTagSphere(planeTag, kPlanePickId, spheres);

    renderer->setMatrix(kel::MATRIX_WORLD, &identity);
    renderer->popMatrix();

    hoveredPickId = kNothingHovered;
    for (const PickSphere& sphere : spheres) {
        // Only a result above zero counts as a hit.
        if (intersectRaySphere(sphere, origin, direction) > 0.0f) {
            hoveredPickId = static_cast<int32_t>(sphere.pickId);
            return;
        }
    }
}

} // namespace vdr
