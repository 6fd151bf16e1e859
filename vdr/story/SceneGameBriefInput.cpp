// The story hub's input: what lies under the pointer, the givers' level choice, the player farm's places and help notes.
#include "story/SceneGameBrief.h"

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "profile/ProfileManager.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/HubLocations.h"
#include "ui/AchievementsMenu.h"
#include "ui/HelpAchieve.h"

#include <vector>

namespace vdr {

namespace {

constexpr float kActorPickRadius = 120.0f;
constexpr float kPlacePickRadius = 200.0f;
constexpr int32_t kFirstPlacePickId = 10;

struct FarmHelpNote {
    const char* trigger;
    uint32_t eventType;
    int32_t helpId;
    const char16_t* textKey;
    uint32_t profileIndex;
};

// In arming order; the first waits for 2000 ms of game clock, the others for a place's click (event 10).
const FarmHelpNote kFarmHelpNotes[6] = {
    {"help_notification_farm_main", 0, 2000, u"$description_21", 35},
    {"help_notification_farm_achievements", 10, 1, u"$description_22", 36},
    {"help_notification_farm_animals", 10, 3, u"$description_25", 39},
    {"help_notification_farm_collections", 10, 2, u"$description_28", 38},
    {"help_notification_farm_customization", 10, 4, u"$description_23", 37},
    {"help_notification_farm_shop", 10, 5, u"$description_24", 40},
};

kel::Matrix4f Identity()
{
    kel::Matrix4f m;
    kel::MatrixIdentity4x4(m);
    return m;
}

void SetHighlight(kel::MOModel* model, float value)
{
    kel::WrappedMesh* mesh = model ? model->GetWrappedMeshAt(0) : nullptr;
    if (mesh && mesh->material)
        mesh->material->setHighlight(value);
}

} // namespace

void SceneGameBrief::pickObject()
{
    if (isCutscene() || sceneId == BRIEF_CREDITS || !hub)
        return;
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return;
    const kel::Matrix4f identity = Identity();
    renderer->pushMatrix();
    renderer->setMatrix(kel::MATRIX_WORLD, &identity);
    const kel::Vector3f nearScreen{static_cast<float>(cursorX), static_cast<float>(cursorY), 0.0f};
    const kel::Vector3f farScreen{static_cast<float>(cursorX), static_cast<float>(cursorY), 1.0f};
    kel::Vector3f origin{0.0f, 0.0f, 0.0f}, far{0.0f, 0.0f, 0.0f};
    renderer->unproject(&nearScreen, &origin);
    renderer->unproject(&farScreen, &far);
    // The list order is the priority: a lower slot beats a later, nearer sphere, and every actor beats a place.
    std::vector<PickSphere> spheres;
    for (uint32_t slot = 0; slot < 9; ++slot) {
        const kel::MOModel* actor = hub->actors[slot];
        if (actor)
            spheres.push_back(
                {kActorPickRadius, actor->transform.m[12], actor->transform.m[13], actor->transform.m[14], slot + 1});
    }
    if (sceneId == BRIEF_PLAYER_FARM_HUB) {
        for (uint32_t i = 0; i < 5; ++i) {
            if (!hub->farmPlaceTags[i])
                continue;
            const kel::Matrix4f m = hub->farmPlaceTags[i]->GetMatrix();
            spheres.push_back({kPlacePickRadius, m.m[12], m.m[13], m.m[14], kFirstPlacePickId + i});
        }
    }
    const kel::Vector3f direction =
        kel::Vector3Normalize(kel::Vector3f{far.x - origin.x, far.y - origin.y, far.z - origin.z});
    renderer->setMatrix(kel::MATRIX_WORLD, &identity);
    renderer->popMatrix();
    hoveredPickId = 0;
    for (const PickSphere& sphere : spheres) {
        if (intersectRaySphere(sphere, origin, direction) > 0.0f) {
            hoveredPickId = static_cast<int32_t>(sphere.pickId);
            return;
        }
    }
}

void SceneGameBrief::highlightHoveredNpc()
{
    if (!hub)
        return;
    for (int32_t slot = 0; slot < 9; ++slot)
        if (hub->actors[slot])
            SetHighlight(hub->actors[slot], slot == hoveredPickId - 1 ? 1.5f : 0.0f);
}

void SceneGameBrief::onTrigger(TriggerRecord& trigger)
{
    for (const FarmHelpNote& note : kFarmHelpNotes) {
        if (trigger.name != note.trigger)
            continue;
        OpenFarmHelpText(note.textKey);
        ProfileManager& profile = ProfileManager::instance();
        if (note.profileIndex < sizeof profile.hintShown)
            profile.hintShown[note.profileIndex] = 1;
        if (note.eventType == 0)
            farmHelpPending = false;
        return;
    }
}

} // namespace vdr
