// The level's hover feedback: what the pointer rests on glows, the transports light up, and the HUD's hint tells what it is.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "ui/GameMenu.h"
#include "ui/Hint.h"
#include "world/Building.h"
#include "world/Item.h"

namespace vdr {

namespace {

constexpr int32_t kTruckPickId = 1, kPlanePickId = 2;

void Highlight(kel::MOModel* model, bool lit)
{
    kel::WrappedMesh* mesh = model ? model->GetWrappedMeshAt(0) : nullptr;
    if (mesh && mesh->material)
        mesh->material->setHighlight(lit ? 1.5f : 0.0f);
}

// The action a building's glow and click ask for, by its code (uid + level - 1).
int32_t BuildingAction(int32_t code)
{
    if (code == 111 || code == 112)
        return LOCK_MIXER;
    if (code == 101)
        return LOCK_WELL;
    if (code == 106)
        return LOCK_STORAGE;
    return LOCK_PRODUCTION;
}

} // namespace

bool SceneGamePlay::fillHoverHint(Hint& hint)
{
    const int32_t id = hoveredPickId;
    if (id == kTruckPickId || id == kPlanePickId) {
        const bool truck = id == kTruckPickId;
        if (!(truck ? truckModel : planeModel) || isLockedAction(truck ? LOCK_TRUCK : LOCK_PLANE))
            return false;
        hint.SetType(4);
        hint.SetText(truck ? u"$trans_car" : u"$trans_plane");
        hint.SetText2(truck ? u"$car_hint" : u"$plane_hint");
        return true;
    }
    for (const std::unique_ptr<Item>& item : items) {
        if (static_cast<int32_t>(item->getPickId()) != id)
            continue;
        const char16_t *caption = nullptr, *text = nullptr;
        switch (item->itemId) {
        case 326:
            caption = u"$brown_egg_hint_caption", text = u"$brown_egg_hint";
            break;
        case 327:
            caption = u"$sweter_hint_caption", text = u"$sweter_hint";
            break;
        case 328:
            caption = u"$nut_paste_hint_caption", text = u"$nut_paste_hint";
            break;
        default:
            return false;
        }
        hint.SetType(4);
        hint.SetText(caption);
        hint.SetText2(text);
        return true;
    }
    for (const std::unique_ptr<Building>& building : buildings) {
        if (static_cast<int32_t>(building->getPickId()) != id)
            continue;
        if (building->isEmptyPlot())
            return false;
        const int32_t code = building->buildingCode();
        const std::u16string name = building->getDisplayName();
        const std::u16string label = kel::wstrprintf(u"%s %d", name.c_str(), static_cast<int>(building->level));
        if (building->uid == 106) {
            if (isLockedAction(LOCK_STORAGE))
                return false;
            hint.SetType(2);
            return true;
        }
        if (building->uid == 101) {
            if (isLockedAction(LOCK_WELL))
                return false;
            if (building->level == 4) {
                hint.SetType(6);
                hint.SetText2(u"$well_4_description");
            } else {
                hint.SetType(5);
            }
            hint.SetTextLiteral(label.c_str());
            hint.SetIcon1(static_cast<uint32_t>(code));
            return true;
        }
        hint.SetType(0);
        hint.SetIcon1(static_cast<uint32_t>(building->input1));
        hint.SetIcon2(static_cast<uint32_t>(building->input2));
        hint.SetIcon3(static_cast<uint32_t>(building->output));
        hint.SetTextLiteral(label.c_str());
        hint.SetTimeText1(building->productionTime);
        return true;
    }
    return false;
}

void SceneGamePlay::placeHoverHint(Hint& hint)
{
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float w = device.width > 0 ? static_cast<float>(device.width) : 1.0f;
    const float h = device.height > 0 ? static_cast<float>(device.height) : 1.0f;
    float x = static_cast<float>(gameCursorX + 30) / w;
    float y = static_cast<float>(gameCursorY + 30) / h;
    kel::Rect r;
    hint.GetAbsoluteRect(r);
    const float width = (r.right - r.left) / w, height = (r.bottom - r.top) / h;
    // Near the right or bottom edge the hint opens to the other side of the cursor.
    if (x + width > 1.0f)
        x -= width;
    if (y + height > 1.0f)
        y -= height;
    hint.set_positioning(kel::GUI::POSITION_PERCENTS);
    hint.set_x(x);
    hint.set_y(y);
    hint.Show(true);
}

void SceneGamePlay::updateHover()
{
    if (!isGameInputStatus() || tutorialActive)
        return;

    if (truckModel && truckTag) {
        const bool hovered = hoveredPickId == kTruckPickId;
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
    if (hoveredPickId > 0 && hoveredPickId < 10000 && gameMenu->pointerHint && fillHoverHint(*gameMenu->pointerHint))
        placeHoverHint(*gameMenu->pointerHint);
}

} // namespace vdr
