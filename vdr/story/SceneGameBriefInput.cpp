// The story hub's input: what lies under the pointer, the givers' level choice, the player farm's places and help notes.
#include "story/SceneGameBrief.h"

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "profile/ProfileManager.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/HubLocations.h"
#include "ui/AchievementsMenu.h"
#include "ui/BriefMenu.h"
#include "ui/HelpAchieve.h"

#include <vector>

namespace vdr {

namespace {

// Turns pointer events into hover, menu pages, level offers and help notes. Moves store the
// cursor, pickObject casts a ray through it and leaves the result in hoveredPickId, and the
// highlight and release code act on that id rather than on their own coordinates. Id 0 means
// nothing, 1 to 9 are actor slots plus one, and 10 to 14 are farm places. The open screen gets
// each pointer event first outside the credits, and a pending farm note or an open confirmation
// blocks the scene behind it. Place clicks fire event 10, which the triggers armed by armFarmHelp
// answer through onTrigger.
constexpr float kActorPickRadius = 120.0f;
constexpr float kPlacePickRadius = 200.0f;
// Must stay above 9, since the nine actor slots take the ids 1 to 9.
constexpr int32_t kFirstPlacePickId = 10;

struct FarmHelpNote {
    const char* trigger;
    uint32_t eventType;
    // For the clock note this is the time to wait, in milliseconds; for the others it must equal
    // the helpId of a row in kFarmPlaces, or the click will not match the note.
    int32_t helpId;
    const char16_t* textKey;
    // Index into the profile's hintShown, which keeps a note from being armed again.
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

// Touches the first mesh only. A null model or a mesh without a material is skipped, so callers
// need no check of their own.
void SetHighlight(kel::MOModel* model, float value)
{
    kel::WrappedMesh* mesh = model ? model->GetWrappedMeshAt(0) : nullptr;
    if (mesh && mesh->material)
        mesh->material->setHighlight(value);
}

// One clickable place. A row's index is its pick id minus 10, so the rows must keep the order in
// which loadLocation fills hub->farmPlaceTags.
struct FarmPlaceRow {
    const char* mesh;
    uint32_t placeCode;
    void (AchievementsMenu::*open)(bool);
    int32_t helpId;
};

// By pick id 10 to 14.
const FarmPlaceRow kFarmPlaces[5] = {
    {"qs_player_farm_gallery", FARM_PLACE_GALLERY, &AchievementsMenu::ShowHelpAchieve, 1},
    {"qs_player_farm_shop", FARM_PLACE_SHOP, &AchievementsMenu::ShowExchange, 5},
    {"qs_player_farm_pf_house", FARM_PLACE_HOUSE, &AchievementsMenu::ShowCustomization, 4},
    {"qs_player_farm_gate", FARM_PLACE_YARD, &AchievementsMenu::ShowHelpAnimals, 3},
    {"qs_player_farm_barn", FARM_PLACE_BARN, &AchievementsMenu::ShowCollections, 2},
};

// Guards the index into kFarmPlaces: 10 to 14 pass and give rows 0 to 4. The 5 here must follow
// the table's size.
bool IsPlacePick(int32_t pickId)
{
    return pickId >= kFirstPlacePickId && pickId < kFirstPlacePickId + 5;
}

void Append(std::vector<LevelRecord*>& list, const std::vector<LevelRecord*>& more)
{
    list.insert(list.end(), more.begin(), more.end());
}

} // namespace

void SceneGameBrief::pickObject()
{
    // These early returns leave hoveredPickId at its last value; it is cleared only once a ray has
    // been built.
    if (isCutscene() || sceneId == BRIEF_CREDITS || !hub)
        return;
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return;
    // With an identity world matrix, unproject gives points in world space, the same space as the
    // sphere centres below.
    const kel::Matrix4f identity = Identity();
    renderer->pushMatrix();
    renderer->setMatrix(kel::MATRIX_WORLD, &identity);
    // The same pixel at depth 0 and depth 1 gives two points on the line of sight, and the ray
    // runs from the first to the second.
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
    // In other scenes the place ids are not offered, so a hover there yields 0 to 9.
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
    // Cleared before the tests, so a ray that hits nothing leaves 0.
    hoveredPickId = 0;
    for (const PickSphere& sphere : spheres) {
        // The first hit ends the search. With the actor of slot 2 and place 11 both on the ray,
        // the result is 3.
        if (intersectRaySphere(sphere, origin, direction) > 0.0f) {
            hoveredPickId = static_cast<int32_t>(sphere.pickId);
            return;
        }
    }
}

// Rewrites the highlight of every filled slot, so the previously lit actor goes dark without being
// remembered. Id 0 gives slot -1 and a place id gives 9 or more, and neither lights an actor.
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
        // Lifts the block that armFarmHelp put on the pointer while the clock note was waiting.
        if (note.eventType == 0)
            farmHelpPending = false;
        return;
    }
}

// Registers a trigger for each note the profile has not seen. An unseen clock note also sets
// farmHelpPending, so hover and clicks in the scene wait until onTrigger has shown it.
void SceneGameBrief::armFarmHelp()
{
    ProfileManager& profile = ProfileManager::instance();
    for (const FarmHelpNote& note : kFarmHelpNotes) {
        if (IsHelpNotificationSeen(profile, note.profileIndex))
            continue;
        // A timer stores the game-clock time it was armed at.
        triggers.add(note.trigger, note.eventType, note.eventType == 0 ? TRIGGER_OP_GREATER_EQUAL : TRIGGER_OP_EQUAL,
                     note.helpId, kel::Variable(0));
        triggers.setHandler(note.trigger, this);
        if (note.eventType == 0)
            farmHelpPending = true;
    }
}

// Maps the scene and the picked giver to that giver's levels. An empty list means there is nothing
// to offer, which is also the answer for place ids, id 0 and scenes that are not hubs.
std::vector<LevelRecord*> SceneGameBrief::offeredLevels(int32_t pickId) const
{
    const ProfileManager& levels = ProfileManager::instance();
    std::vector<LevelRecord*> list;
    switch (sceneId) {
    case BRIEF_TOWN_HUB:
        if (pickId == 1)
            list = levels.getReachedLevelsByGiver(GIVER_CHEF);
        else if (pickId == 2)
            list = levels.getReachedLevelsByGiver(GIVER_MAYOR);
        break;
    case BRIEF_GRAND_FARM_HUB:
        if (pickId == 1 || pickId == 2) {
            // The order matters because the release takes the last entry. With three levels from
            // the first giver and two from the second, the second giver's last one is offered; the
            // first giver's last comes up only when the second has none.
            list = levels.getReachedLevelsByGiver(GIVER_GRANDDAD);
            Append(list, levels.getReachedLevelsByGiver(GIVER_TRADER));
        } else if (pickId == 3) {
            list = levels.getReachedLevelsByGiver(GIVER_ALIEN);
        }
        break;
    case BRIEF_PLAYER_FARM_HUB:
        if (pickId == 1)
            list = levels.getReachedLevelsByGiver(GIVER_TRADER);
        else if (pickId == 2)
            list = levels.getOpenLevels();
        break;
    case BRIEF_VILLAGE_HUB:
        if (pickId == 1)
            list = levels.getReachedLevelsByGiver(GIVER_CONFECT);
        else if (pickId == 2)
            list = levels.getReachedLevelsByGiver(GIVER_HEAD);
        break;
    default:
        break;
    }
    return list;
}

void SceneGameBrief::onPointerMove(int32_t x, int32_t y)
{
    if ((briefMenu && briefMenu->onPointerMove(x, y)) || (farmMenu && farmMenu->onPointerMove(x, y))) {
        // The pointer is on a screen, so the hover is dropped and the cursor parked at 0, 0.
        // Otherwise pickObject would go on picking whatever lies behind the screen.
        hoveredPickId = 0;
        cursorX = cursorY = 0;
        return;
    }
    if (farmHelpPending || (isHub() && confirmationOpen()))
        return;
    holdTime = 0.0f;
    cursorX = x;
    cursorY = y;
    // Only a move along both axes updates the farm's hover.
    if (sceneId != BRIEF_PLAYER_FARM_HUB || x == lastHoverX || y == lastHoverY)
        return;
    // Updated only when both axes differ. From 100, 50 a move to 104, 50 stops above; a following
    // 104, 53 is still compared with 100, 50 and passes.
    lastHoverX = x;
    lastHoverY = y;
    const auto highlight = [&](const char* meshName, float value) {
        kel::WrappedMesh* mesh = sceneModel ? sceneModel->GetWrappedMesh(meshName) : nullptr;
        if (mesh && mesh->material)
            mesh->material->setHighlight(value);
    };
    // All five are cleared first, since the place lit before is not remembered.
    for (const FarmPlaceRow& place : kFarmPlaces)
        highlight(place.mesh, 0.0f);
    // The id comes from the last pickObject run, not from the position just stored.
    if (IsPlacePick(hoveredPickId)) {
        const FarmPlaceRow& place = kFarmPlaces[hoveredPickId - kFirstPlacePickId];
        highlight(place.mesh, 1.5f);
        if (farmMenu)
            farmMenu->ShowPlaceHint(place.placeCode, x, y);
    } else if (farmMenu) {
        farmMenu->ShowPlaceHint(FARM_PLACE_NONE, x, y);
    }
}

// A press chooses nothing, it only restarts holdTime; choices are made on release.
void SceneGameBrief::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    const bool taken =
        (briefMenu && briefMenu->onPointerDown(x, y, button)) || (farmMenu && farmMenu->onPointerDown(x, y, button));
    if (!taken && !farmHelpPending && !(isHub() && confirmationOpen()))
        holdTime = 0.0f;
}

void SceneGameBrief::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    if (sceneId == BRIEF_CREDITS) {
        // Replacing the top status needs a stack that is not empty.
        if (button == 1 || button == 3)
            statusStack.back() = GAME_STATUS_EXIT;
        return;
    }
    if ((briefMenu && briefMenu->onPointerUp(x, y, button)) || (farmMenu && farmMenu->onPointerUp(x, y, button))) {
        // A taken release may have accepted a new costume.
        if (sceneId == BRIEF_PLAYER_FARM_HUB)
            reloadAvatar();
        // Asked after the screen has handled the release, because that same release may have
        // confirmed the level.
        IBriefScene* screen = briefScreen();
        if (isHub() && screen && screen->isLevelConfirmed()) {
            if (owner)
                owner->OnSceneMessage(3, 0);
            statusStack.back() = GAME_STATUS_EXIT;
        }
        return;
    }
    if (farmHelpPending || (isHub() && confirmationOpen()) || button == 3)
        return;
    if (button == 1) {
        const std::vector<LevelRecord*> list = offeredLevels(hoveredPickId);
        if (sceneId == BRIEF_PLAYER_FARM_HUB && IsPlacePick(hoveredPickId)) {
            // Pick id 11 gives row 1, the shop: its page opens, and event 10 goes out with 5, the
            // helpId of the shop's note.
            const FarmPlaceRow& place = kFarmPlaces[hoveredPickId - kFirstPlacePickId];
            if (sounds.has("menu_click"))
                sounds["menu_click"]->Play();
            if (farmMenu)
                (farmMenu.get()->*place.open)(true);
            // Fired even when its note was seen: then nothing is armed to answer.
            triggers.fire(10, place.helpId, kel::Variable(0));
        }
        IBriefScene* screen = briefScreen();
        if (!list.empty() && screen) {
            // The last entry of the list is the one offered. It becomes the current level before
            // the question is shown, so a confirmation needs no further lookup.
            LevelRecord* chosen = list.back();
            ProfileManager::instance().setCurrentLevel(chosen->name);
            screen->showLevelConfirmation(chosen->localizedName.c_str());
        }
    }
    SceneGame::onPointerUp(x, y, button);
}

// The brief menu wins when both exist. The result is borrowed and may be null.
IBriefScene* SceneGameBrief::briefScreen() const
{
    if (briefMenu)
        return briefMenu.get();
    return farmMenu.get();
}

bool SceneGameBrief::confirmationOpen() const
{
    IBriefScene* screen = briefScreen();
    return screen && screen->isConfirmationOpen();
}

} // namespace vdr
