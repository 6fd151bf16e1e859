// The level scene's warnings on the HUD: missing ingredients, money, an empty well, a full storage and earned achievements.
#include "core/Timer.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "sound/Sound.h"
#include "ui/GameMenu.h"
#include "ui/UINotifications.h"
#include "world/Building.h"
#include "world/LocaleKeys.h"

#include <cstdio>
#include <string>

namespace vdr {

namespace {

constexpr uint32_t kUidMoney = 400;
constexpr int32_t kTypeWell = 100;
constexpr int32_t kTypeStorage = 105;

uint32_t LevelClockMs() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time; }

void PlayNothing(SceneGamePlay& scene)
{
    if (!scene.sounds.has("sfx_nothing"))
        return;
    if (kel::Sound* sound = scene.sounds["sfx_nothing"])
        sound->Play();
}

// A warning's hint takes its arrow's name, so the hint queue holds it under "<name>_arrow"; the warning
// shows while its hint or its arrow is on the HUD. Fades whatever of it is there; false when nothing is.
bool FadeShownWarning(GameMenu& menu, const std::string& name)
{
    const std::string arrowName = name + "_arrow";
    NotifyControl* hint = menu.FindQueuedHint(name);
    if (!hint)
        hint = menu.FindQueuedHint(arrowName);
    NotifyControl* arrow = menu.FindNotification(arrowName);
    if (!hint && !arrow)
        return false;
    if (hint)
        hint->FadeOut();
    if (arrow)
        arrow->FadeOut();
    return true;
}

Building* FirstOfType(const std::vector<std::unique_ptr<Building>>& buildings, int32_t typeBase)
{
    for (const std::unique_ptr<Building>& building : buildings) {
        if (building->uid - building->uid % 5 == typeBase)
            return building.get();
    }
    return nullptr;
}

// The arrow over the building with the hint and the level's icon anchored to it.
void WarnAtBuilding(GameMenu& menu, Building& building, const std::string& name, const char16_t* text, uint32_t icon)
{
    NotifyControl* arrow = menu.AddArrowWithHintAtEntity(name + "_arrow", nullptr, &building, 0, 330, 150, 0);
    menu.AddIconQueueHint(name, text, icon, arrow);
}

} // namespace

void SceneGamePlay::notifyNoIngredient(Building* building, uint32_t missing, uint32_t secondMissing)
{
    if (!gameMenu || !building)
        return;
    char name[48];
    std::snprintf(name, sizeof name, "notify_no_ingradient_%d", building->buildingCode());
    if (NotifyControl* shown = gameMenu->FindQueuedHint(name)) {
        shown->duration = 3000;
        return;
    }
    const kel::Vector3f at = building->getPosition();
    const float point[3] = {at.x, at.y, at.z};
    NotifyControl* arrow = gameMenu->AddArrowAtPoint(point, missing, secondMissing, std::string(name) + "_arrow");
    gameMenu->AddNoIngredientsHint(name, missing, secondMissing, arrow);
}

void SceneGamePlay::notifyNoMoney()
{
    ++noMoneyNotices;
    if (!gameMenu || FadeShownWarning(*gameMenu, "notify_no_money"))
        return;
    NotifyControl* arrow =
        gameMenu->AddArrowAtControl(0, "notify_no_money_arrow", nullptr, gameMenu->hudControl("coin"), 3);
    gameMenu->AddIconQueueHint("notify_no_money", u"$money_low_popup", kUidMoney, arrow);
}

void SceneGamePlay::notify(int32_t kind)
{
    switch (kind) {
    case 0:
        PlayNothing(*this);
        notifyNoMoney();
        return;
    case 1: {
        PlayNothing(*this);
        if (!profile)
            return;
        // The well's bar is still moving towards the stock: the player sees it refill.
        const float lag = profile->displayedWater - static_cast<float>(profile->getStock(ProfileManager::kWater));
        if (lag > 0.05f || lag < -0.05f)
            return;
        const uint32_t now = LevelClockMs();
        if (wellNoticeTime != 0 && now - wellNoticeTime <= 10000)
            return;
        wellNoticeTime = now;
        if (!gameMenu || FadeShownWarning(*gameMenu, "notify_well_empty"))
            return;
        if (Building* well = FirstOfType(buildings, kTypeWell))
            WarnAtBuilding(*gameMenu, *well, "notify_well_empty", u"$empty_well_popup",
                           static_cast<uint32_t>(kTypeWell) + profile->wellLevel);
        return;
    }
    case 2:
        if (!gameMenu || !profile || FadeShownWarning(*gameMenu, "notify_storage_full"))
            return;
        if (Building* storage = FirstOfType(buildings, kTypeStorage))
            WarnAtBuilding(*gameMenu, *storage, "notify_storage_full", u"$warehouse_full",
                           static_cast<uint32_t>(kTypeStorage) + profile->storageLevel);
        return;
    default:
        return;
    }
}

void SceneGamePlay::notifyAchievement(uint32_t index)
{
    if (!gameMenu)
        return;
    const std::u16string key = getAchievementNameKey(static_cast<int32_t>(index));
    char name[32];
    std::snprintf(name, sizeof name, "notify_achieve_%u", index);
    gameMenu->AddAchievementQueueHint(name, key.c_str(), index);
}

} // namespace vdr
