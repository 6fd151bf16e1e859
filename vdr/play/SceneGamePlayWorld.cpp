// The level's world frame: the location, its decorations and entities updated and drawn in a fixed order.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "resource/MOModel.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <algorithm>

namespace vdr {

void SceneGamePlay::update(int32_t pass, bool decals)
{
    // The stopwatch runs on the game clock, so a frozen status stands the world still.
    const float dt = std::min(std::max(frameStopwatch.delta(), 0.0f), 0.05f);
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;

    if (pass != 0 && sceneModel && showSceneModel) {
        if (renderer)
            renderer->setRenderState(kel::RS_CULL_NONE, 1);
        sceneModel->Draw();
        if (renderer)
            renderer->setRenderState(kel::RS_CULL_CW, 1);
        emitters.update();
    }

    if (decals && showItems) {
        for (auto it = items.begin(); it != items.end();) {
            Item& item = **it;
            if (!item.isDead()) {
                item.drawGroundDecals();
                ++it;
                continue;
            }
            if (item.itemId == static_cast<uint32_t>(kItemGrass) && grassCount > 0)
                --grassCount;
            if (item.endReason == Item::kCarriedOff)
                fire(14, 1, kel::Variable(0));
            else if (item.endReason == Item::kExpired)
                fire(14, 0, kel::Variable(0));
            it = items.erase(it);
        }
    }

    if (showCreatures)
        drawCreatures();
    if (showItems) {
        const bool frozen = isFrozen();
        // Index loop: an item's update may drop further items.
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->update(static_cast<uint32_t>(pass));
            if (!frozen)
                items[i]->updateLifetime();
        }
    }
    if (showBuildings)
        drawBuildings();
    for (const std::unique_ptr<Entity>& entity : molesAndTargets)
        entity->update(1);

    drawTransports(dt);
}

} // namespace vdr
