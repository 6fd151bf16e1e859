// The level's hover feedback: what the pointer rests on glows, the transports light up, and the HUD's hint tells what it is.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "ui/GameMenu.h"
#include "ui/Hint.h"
#include "ui/HintContents.h"
#include "world/Building.h"
#include "world/Item.h"

namespace vdr {

namespace {

// Fixed pick ids of the two transports. SubjectAt tests them before it searches the items and
// buildings, so neither of those may use 1 or 2.
constexpr int32_t kTruckPickId = 1, kPlanePickId = 2;

void Highlight(kel::MOModel* model, bool lit)
{
    // Works on the first mesh alone. A model that is null, has no such mesh or has no material is
    // left as it is, so callers need no checks.
    kel::WrappedMesh* mesh = model ? model->GetWrappedMeshAt(0) : nullptr;
    if (mesh && mesh->material)
        mesh->material->setHighlight(lit ? 1.5f : 0.0f);
}

// The action a building's glow and click ask for, by its code (uid + level - 1).
int32_t BuildingAction(int32_t code)
{
    // Codes are matched exactly, and any code not named here asks for LOCK_PRODUCTION. A new kind
    // of building with a lock of its own needs a line here.
    if (code == 111 || code == 112)
        return LOCK_MIXER;
    if (code == 101)
        return LOCK_WELL;
    if (code == 106)
        return LOCK_STORAGE;
    return LOCK_PRODUCTION;
}

// What rests under the pointer, as the pointer hint reads it.
PointerHintSubject SubjectAt(const SceneGamePlay& scene, int32_t id)
{
    // The first match wins, in the order transports, items, buildings. An id that belongs to none
    // of them returns the subject as constructed, and the hint has to cope with that.
    PointerHintSubject s;
    if (id == kTruckPickId || id == kPlanePickId) {
        const bool truck = id == kTruckPickId;
        s.kind = truck ? PointerHintSubject::TRUCK : PointerHintSubject::PLANE;
        // Tells the hint whether there is a model behind the id, since the kind is set from the id
        // alone.
        s.present = (truck ? scene.truckModel : scene.planeModel) != nullptr;
        return s;
    }
    for (const std::unique_ptr<Item>& item : scene.items) {
        if (static_cast<int32_t>(item->getPickId()) == id) {
            s.kind = PointerHintSubject::ITEM;
            s.uid = static_cast<uint32_t>(item->itemId);
            return s;
        }
    }
    for (const std::unique_ptr<Building>& building : scene.buildings) {
        // With an own id of 40, 40 is the building itself and 41 and 42 are its signs. All three
        // carry the same building data and differ in kind.
        const int32_t own = static_cast<int32_t>(building->getPickId());
        // The building's two board signs take the pick ids right above its own.
        if (id < own || id > own + 2)
            continue;
        s.kind = id == own ? PointerHintSubject::BUILDING : PointerHintSubject::BOARD_SIGN;
        s.uid = static_cast<uint32_t>(building->uid);
        s.nameKey = building->nameKey;
        s.level = static_cast<int32_t>(building->level);
        s.emptyPlot = building->isEmptyPlot();
        s.input1 = static_cast<uint32_t>(building->input1);
        s.input2 = static_cast<uint32_t>(building->input2);
        s.output = static_cast<uint32_t>(building->output);
        s.productionTime = building->productionTime;
        return s;
    }
    return s;
}

} // namespace

// Looks the subject up anew from hoveredPickId, as placeHoverHint does, so both must be called
// while that id is unchanged.
bool SceneGamePlay::fillHoverHint(Hint& hint) { return FillPointerHint(hint, SubjectAt(*this, hoveredPickId), *this); }

void SceneGamePlay::placeHoverHint(Hint& hint)
{
    PlaceBesidePointer(hint, gameCursorX, gameCursorY, PointerHintOffset(SubjectAt(*this, hoveredPickId).kind));
}

// Turns hoveredPickId into glow flags, transport highlights and the pointer hint. While it returns
// early, in a tutorial or outside the input statuses, the flags keep their last values.
void SceneGamePlay::updateHover()
{
    if (!isGameInputStatus() || tutorialActive)
        return;

    if (truckModel && truckTag) {
        const bool hovered = hoveredPickId == kTruckPickId;
        // The time restarts when the pointer enters the transport, not on each frame it stays
        // there, so that it can grow during one visit.
        if (hovered && !truckHovered)
            truckHoverTime = 0.0f;
        truckHovered = hovered;
    }
    if (planeModel && planeTag) {
        const bool hovered = hoveredPickId == kPlanePickId;
        if (hovered && !planeHovered)
            planeHoverTime = 0.0f;
        planeHovered = hovered;
    }
    // A locked transport is skipped altogether: its highlight is neither raised nor lowered here.
    if (planeModel && !isLockedAction(LOCK_PLANE))
        Highlight(planeModel, planeHovered);
    if (truckModel && !isLockedAction(LOCK_TRUCK))
        Highlight(truckModel, truckHovered);

    for (const std::unique_ptr<Item>& item : items)
        item->glow = static_cast<int32_t>(item->getPickId()) == hoveredPickId;
    for (const std::unique_ptr<Entity>& entity : molesAndTargets) {
        if (static_cast<int32_t>(entity->getPickId()) != hoveredPickId) {
            entity->glow = false;
            continue;
        }
        // A lock prevents the glow from being raised; clearing it above needs no lock test, so it
        // goes out whenever the pointer leaves.
        const bool locked = (entity->type == kEntityMole && isLockedAction(LOCK_HIT_MOLE)) ||
                            (entity->type == kEntityShooting && isLockedAction(LOCK_AMBIENT_TARGET));
        if (!locked)
            entity->glow = true;
    }
    for (const std::unique_ptr<Building>& building : buildings) {
        if (static_cast<int32_t>(building->getPickId()) != hoveredPickId) {
            building->glow = false;
            continue;
        }
        if (!isLockedAction(BuildingAction(building->buildingCode())))
            building->glow = true;
    }

    if (!gameMenu)
        return;
    // A new id hides the old hint and does nothing more. Arming starts on the next frame with the
    // same id, so sweeping over several objects keeps the hint away; -1, nothing under the
    // pointer, does not arm it.
    if (hoveredPickId != lastHoveredPickId) {
        lastHoveredPickId = hoveredPickId;
        gameMenu->HidePointerHint();
    } else if (hoveredPickId != -1) {
        gameMenu->ArmPointerHint();
    }
    gameMenu->SetPointerPosition(static_cast<float>(gameCursorX), static_cast<float>(gameCursorY));

    if (hoveredPickId < 0 || !gameMenu->IsPointerHintDue())
        return;
    gameMenu->ShowPointerHint(static_cast<float>(gameCursorX), static_cast<float>(gameCursorY));
    // Ids from 1 to 9999 are filled here, and the hint is placed after a successful fill.
    if (hoveredPickId > 0 && hoveredPickId < 10000 && gameMenu->pointerHint && fillHoverHint(*gameMenu->pointerHint))
        placeHoverHint(*gameMenu->pointerHint);
}

} // namespace vdr
