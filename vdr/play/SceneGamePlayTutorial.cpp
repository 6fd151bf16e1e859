// The level's tutorial commands: dialog texts, arrows by target code, pests and targets on command, presses on the player's behalf.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "gui/Container.h"
#include "gui/Image.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "resource/MOModel.h"
#include "resource/MOObject.h"
#include "ui/GameMenu.h"
#include "ui/Hint.h"
#include "ui/ShopUI.h"
#include "world/Building.h"
#include "world/Item.h"
#include "world/Mole.h"
#include "world/Shooting.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace vdr {

namespace {

// Both size helpers return at least 1, because addHudArrow divides pixel positions by them; a
// device that reports 0 must not cause a division by zero.
float ScreenWidth()
{
    const uint32_t w = kel::DeviceManager::instance().width;
    return static_cast<float>(w ? w : 1);
}

float ScreenHeight()
{
    const uint32_t h = kel::DeviceManager::instance().height;
    return static_cast<float>(h ? h : 1);
}

// The container "hud" of the window "gameplay" or "shop_window" of the window "shop".
kel::GUI::Container* ArrowContainer(GameMenu* menu, bool shop)
{
    // Null means there is nowhere to put an arrow, and both addHudArrow and addArrow then give up
    // quietly. The check on menus() guards the shop path, but it applies to the hud path as well.
    if (!menu || !menu->menus())
        return nullptr;
    if (!shop)
        return menu->hud();
    kel::GUI::Window* window = menu->menus()->getWindow("shop");
    kel::GUI::Control* control = window ? FindControl(window, "shop_window") : nullptr;
    return control ? control->GetContainer() : nullptr;
}

// Starts a landing from start to point. The target still stands at start when this returns; only
// the landing fields are filled in, for the movement to use later.
void Place(Shooting& target, const kel::Vector3f& start, const kel::Vector3f& point)
{
    target.landingStart = start;
    target.landingPoint = point;
    target.landingRotation = {0.0f, 0.0f, -0.9f, 0.0f};
    target.landing = true;
    // Elements 12 to 14 of the matrix are its translation. Moving the model at once keeps it from
    // being drawn at its old place before the landing first updates it; a target without a model
    // keeps only the landing fields.
    if (target.model) {
        target.model->transform.m[12] = start.x;
        target.model->transform.m[13] = start.y;
        target.model->transform.m[14] = start.z;
    }
}

} // namespace

// With a menu, the menu shows the text and this method leaves the status alone. Without one, no
// text can appear, so the status is set directly: withNext picks the dialog status, otherwise the
// NOFREEZ one.
void SceneGamePlay::showTutorialText(const char16_t* key, bool withNext)
{
    if (gameMenu)
        gameMenu->ShowTutorialText(key, withNext);
    else
        setStatus(withNext ? GAME_STATUS_TUTORIAL_DIALOG : GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ);
}

void SceneGamePlay::showTutorialDialog(bool open)
{
    if (gameMenu)
        gameMenu->ShowTutorialDialog(open);
}

// Mind how the names pair up: the press on "next" is read from TakeTutorialClosed, while
// takeTutorialClosed below reads TakeSkipped. Without a menu both answer false, so a caller
// waiting on either goes on waiting.
bool SceneGamePlay::takeNextPressed() { return gameMenu && gameMenu->TakeTutorialClosed(); }

bool SceneGamePlay::takeTutorialClosed() { return gameMenu && gameMenu->TakeSkipped(); }

void SceneGamePlay::hideTutorialCloseButton(bool hide)
{
    if (gameMenu)
        gameMenu->HideCloseButton(hide);
}

void SceneGamePlay::removeArrow(const std::string& name)
{
    if (gameMenu)
        gameMenu->RemoveNotification(name);
}

bool SceneGamePlay::hasArrow(const std::string& name) { return gameMenu && gameMenu->HasNotification(name); }

// The focus circle is state of the scene and not of the menu, so it is hidden even when there is
// no menu whose notifications could be cleared.
void SceneGamePlay::clearHints()
{
    hideFocusCircle();
    if (gameMenu)
        gameMenu->ClearNotifications();
}

void SceneGamePlay::hideFocusCircle()
{
    // State 0 must stay 0, or hiding a circle that is not there would start its closing phase. In
    // other states the circle is not dropped at once: it moves to state 6 with a duration of 1000.
    if (focusState == 0)
        return;
    focusDuration = 1000;
    focusState = 6;
}

// Builds one notification by hand from up to two optional controls: a negative rotation leaves out
// the arrow picture and a null text leaves out the hint. The record is added in either case, so
// hasArrow can find it by name. Names are not checked for duplicates here; addArrow does that for
// the name it is given.
void SceneGamePlay::addHudArrow(const std::string& name, const char16_t* text, kel::GUI::Container* container, float x,
                                float y, int32_t rotation, int32_t motion)
{
    if (!gameMenu || !container)
        return;
    auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_AT_SCREEN_POINT, name);
    record->container = container;
    if (rotation >= 0) {
        auto* arrow = new kel::GUI::Image("", container);
        arrow->SetImage(kNotifyArrowTexture);
        arrow->SetRotation(rotation);
        arrow->set_positioning(kel::GUI::POSITION_ABSOLUTE);
        arrow->set_width(64);
        arrow->set_height(64);
        arrow->set_x(x);
        arrow->set_y(y);
        arrow->set_focusable(false);
        arrow->SetVisible(true);
        container->AddChild(arrow);
        record->arrow = arrow;
    }
    // The anchor keeps the same pixel position as the arrow picture, and is filled in even when
    // there is no picture.
    record->anchor[0] = x;
    record->anchor[1] = y;
    record->anchor[2] = 0.0f;
    record->side = motion;
    // Each record made here starts with this hint size; a caller that wants another has to change
    // the record afterwards, as the shop texts in addArrow do.
    record->hintWidth = 330;
    record->hintHeight = 150;
    record->duration = 0;
    if (text) {
        auto* hint = new Hint(container);
        hint->SetType(11);
        hint->SetText(text);
        hint->set_positioning(kel::GUI::POSITION_PERCENTS);
        // The hint is placed in fractions of the screen, unlike the arrow, which uses pixels. With
        // x = 200 and y = 300 on a 1000 by 600 screen, the hint goes to (200 + 100) / 1000 = 0.3
        // and 300 / 600 - 0.08 = 0.42.
        hint->set_x((x + 100.0f) / ScreenWidth());
        hint->set_y(y / ScreenHeight() - 0.08f);
        hint->set_focusable(false);
        container->AddChild(hint);
        record->attached = hint;
    }
    // Taken out before the move: after std::move the record pointer is null, and reading
    // record->arrow below would crash.
    kel::GUI::Control* arrow = record->arrow;
    gameMenu->notifications.push_back(std::move(record));
    // The hint was added to the container after the arrow, so the arrow has to be raised again to
    // stay on top where they overlap.
    if (arrow)
        container->BringToFront(arrow);
}

// Turns a target code into something to point at: first the ranges for creatures, moles, targets
// and buildings, then the single codes of the switch, then the table of controls. Where several
// objects fit, the first in the list is taken. If nothing fits, no notification is made, so the
// same name can be tried again later.
void SceneGamePlay::addArrow(const std::string& name, const char16_t* text, int32_t target, int32_t hintWidth,
                             int32_t hintHeight, bool placement)
{
    // A second call with a name that is still shown changes nothing, not even the text; the old
    // arrow has to be removed first.
    if (!gameMenu || gameMenu->HasNotification(name))
        return;
    // Only the buildings on plots pass this flag on; for the other targets placement has no
    // effect.
    const int32_t flag = placement ? 1 : 0;

    // Creatures by kind.
    if (target >= 1 && target <= 7) {
        for (const auto& creature : creatures) {
            if (creature->kind == target) {
                gameMenu->AddArrowWithHintAtEntity(name, text, creature.get(), 3, hintWidth, hintHeight, 0);
                return;
            }
        }
        return;
    }
    // Moles by armour.
    if (target >= 10 && target <= 12) {
        // Maps codes 10, 11 and 12 to armour 1, 2 and 0: code 12 gives index 2, and so armour 0.
        static const uint32_t kArmour[3] = {1, 2, 0};
        const uint32_t armour = kArmour[target - 10];
        for (const auto& entity : molesAndTargets) {
            // The type must be tested before the cast below, since the list mixes moles with
            // shooting targets. Dead entities can still be in the list, and an arrow should not
            // point at them.
            if (entity->type != kEntityMole || entity->isDead())
                continue;
            auto* mole = static_cast<Mole*>(entity.get());
            if (mole->armour != armour)
                continue;
            const kel::Vector3f p = mole->getPosition();
            const float point[3] = {p.x, p.y, p.z};
            // The side depends on which half of the field the mole is in: x = -50 gives 3, while x
            // = 0 or more gives 2.
            gameMenu->AddArrowWithHintAtPoint(name, text, point, p.x < 0.0f ? 3 : 2);
            return;
        }
        return;
    }
    // The owl and the ashberry.
    if (target == 13 || target == 17) {
        const int32_t kind = target == 13 ? kShootOwl : kShootAshberry;
        for (const auto& entity : molesAndTargets) {
            if (entity->type != kEntityShooting || entity->isDead())
                continue;
            auto* shooting = static_cast<Shooting*>(entity.get());
            if (shooting->kind != kind)
                continue;
            // The size is fixed here, so the caller's hintWidth and hintHeight are not used for
            // these two targets.
            gameMenu->AddArrowWithHintAtEntity(name, text, shooting, 2, 330, 150, 0);
            if (target == 17) {
                kel::Vector3f screen{0.0f, 0.0f, 0.0f};
                if (kel::Renderer* renderer = kel::DeviceManager::instance().renderer) {
                    // The focus circle is placed in screen coordinates, so the world position is
                    // projected with the matrices the renderer holds at this moment. The circle is
                    // given that one point and no link to the target.
                    const kel::Vector3f p = shooting->getPosition();
                    kel::Matrix4f world, view, projection;
                    renderer->getMatrix(kel::MATRIX_WORLD, &world);
                    renderer->getMatrix(kel::MATRIX_VIEW, &view);
                    renderer->getMatrix(kel::MATRIX_PROJECTION, &projection);
                    renderer->project(&p, &screen, &world, &view, &projection);
                }
                startFocusCircle(screen.x, screen.y, 400.0f, 1000);
            }
            return;
        }
        return;
    }
    // The well and the buildings by type base.
    if (target == 100 || (target >= 105 && target <= 180 && target % 5 == 0)) {
        for (const auto& building : buildings) {
            const int32_t code = building->buildingCode();
            // Codes come in blocks of five, and the remainder is dropped before comparing: 107 - 2
            // = 105, so target 105 matches a building with any code from 105 to 109. In the same
            // way 100 to 104 all match the well.
            if (code - code % 5 != target)
                continue;
            if (target == 100) {
                gameMenu->AddArrowWithHintAtEntity(name, text, building.get(), 2, hintWidth, hintHeight, 0);
                return;
            }
            const int32_t place = building->plotSlot;
            // Plots 1 to 3 and 10 get direction 3, and plots 4 to 6 get 2. On any other plot, such
            // as 7, the value stays -1 and no arrow is added; the search still ends with this
            // building.
            int32_t direction = -1;
            if ((place >= 1 && place <= 3) || place == 10)
                direction = 3;
            else if (place >= 4 && place <= 6)
                direction = 2;
            if (direction >= 0)
                gameMenu->AddArrowWithHintAtEntity(name, text, building.get(), direction, hintWidth, hintHeight, flag);
            return;
        }
        return;
    }
    switch (target) {
    case 200:
        if (truckTag) {
            // The point is raised above the tag by the model's length plus 10: at z = 0 with a
            // length of 50 it lies at 60. Without a model only the 10 remains.
            const float point[3] = {truckTagPosition.x, truckTagPosition.y,
                                    truckTagPosition.z + (truckModel ? truckModel->GetLength() : 0.0f) + 10.0f};
            gameMenu->AddArrowWithHintAtPoint(name, text, point, 0);
        }
        return;
    case 205:
        if (planeTag) {
            // Shifts the point by a fifth of the model's width towards smaller x: x = 300 and a
            // width of 100 give 280.
            const float point[3] = {planeTagPosition.x - 0.2f * (planeModel ? planeModel->GetWidth() : 0.0f),
                                    planeTagPosition.y, planeTagPosition.z};
            gameMenu->AddArrowWithHintAtPoint(name, text, point, 2);
        }
        return;
    case 301:
    case 302:
    case 326:
        for (const auto& item : items) {
            // The target code is itself the item id here, so an arrow appears only if such an item
            // is on the level at the moment of the call.
            if (item->itemId == static_cast<uint32_t>(target)) {
                gameMenu->AddArrowWithHintAtEntity(name, text, item.get(), 0, 330, 150, 0);
                return;
            }
        }
        return;
    case 1000: {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        gameMenu->AddArrowWithHintAtPoint(name, text, origin, 0);
        return;
    }
    case 1001:
        // Rotation -1 means text without an arrow picture. With x = 0 the hint starts 100 pixels
        // from the left edge, by the offset in addHudArrow.
        addHudArrow(name, text, ArrowContainer(gameMenu, false), 0.0f, 0.0f, -1, 0);
        return;
    default:
        break;
    }

    // HUD and shop controls.
    struct ControlRow {
        int32_t code;
        // Chooses the container to search: true for the shop window, false for the hud.
        bool shop;
        const char* control;
        const char* list; // the list the entry is in, or null
    };
    // Each code may appear once only: the loop below does not stop at a match, so a repeated code
    // would silently take its last row. Codes 1040 and 1041 share one control on purpose of lookup
    // only, and both stay valid targets.
    static const ControlRow kControls[] = {
        {1010, false, "buy-chicken", nullptr},     {1011, false, "buy-pig", nullptr},
        {1020, false, "combometer", nullptr},      {1021, false, "timer", nullptr},
        {1030, true, "shop_window-close", nullptr}, {1031, true, "button_shop_buy", nullptr},
        {1032, false, "transport-path", nullptr},  {1040, true, "item_302", "shop_list_sell"},
        {1041, true, "item_302", "shop_list_sell"}, {1042, true, "item_308", "shop_list_buy"},
        {1300, false, "board_update_4_112", nullptr}, {1301, false, "board_replace_4_110", nullptr},
        {1302, false, "board_replace_4_131", nullptr},
    };
    const ControlRow* row = nullptr;
    for (const ControlRow& r : kControls)
        if (r.code == target)
            row = &r;
    if (!row)
        return;
    kel::GUI::Container* container = ArrowContainer(gameMenu, row->shop);
    if (!container)
        return;
    // Only the search is narrowed to the list. The arrow is still added to the outer container, so
    // it is not a child of the list whose entry it points at.
    kel::GUI::Container* searchIn = container;
    if (row->list) {
        kel::GUI::Control* list = FindControl(container, row->list);
        searchIn = list ? list->GetContainer() : nullptr;
        if (!searchIn)
            return;
    }
    kel::GUI::Control* control = FindControl(searchIn, row->control);
    // A control that is not there now, such as an entry the list does not hold, gives no arrow and
    // no record.
    if (!control)
        return;
    kel::Rect r;
    control->GetAbsoluteRect(r);
    const float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
    switch (target) {
    case 1010:
    case 1011:
        startFocusCircle(cx, cy, 5.0f * (r.right - r.left), 1000);
        // The arrow is 64 pixels high, so subtracting 32 centres it on the control: cy = 200 puts
        // it between 168 and 232.
        addHudArrow(name, text, container, r.right, cy - 32.0f, 2, 2);
        break;
    case 1020:
        // Leaves a gap as wide as the arrow itself: with the control's left edge at 300, the arrow
        // covers 172 to 236 and 64 pixels stay free.
        addHudArrow(name, text, container, r.left - 128.0f, cy - 32.0f, 0, 3);
        break;
    case 1021:
        addHudArrow(name, text, container, r.left + 64.0f, r.top + 68.0f, 3, 1);
        break;
    case 1030:
    case 1031: {
        // The shop buttons get two records: the arrow under the given name, without text, and the
        // text under a fixed name of its own. Each is looked up and removed by its own name.
        addHudArrow(name, nullptr, container, r.left - 64.0f, cy - 32.0f, 0, 3);
        if (text) {
            const bool close = target == 1030;
            const std::string textName = close ? "tut2_arrow17_text" : "tut2_arrow46_text";
            // With the button's left edge at 800, x is 286 and the hint itself starts at pixel
            // 386, since addHudArrow adds 100.
            addHudArrow(textName, text, container, r.left - 514.0f, close ? r.top : r.top - 30.0f, -1, 0);
            // Has to follow addHudArrow, which has just written its default hint size into this
            // record.
            if (NotifyControl* second = gameMenu->FindNotification(textName)) {
                second->hintWidth = 400;
                second->hintHeight = close ? 120 : 100;
            }
        }
        break;
    }
    case 1032:
        gameMenu->AddHintAtScreenPoint(0, name, text, 3, 330, 150, r.right, cy);
        break;
    case 1040:
    case 1041:
    case 1042:
        addHudArrow(name, text, container, r.right, cy - 32.0f, 2, 2);
        break;
    default: // the boards
        // The boards get an arrow only: null is passed instead of the caller's text.
        gameMenu->AddArrowAtControl(0, name, nullptr, control, 3);
        break;
    }
}

// Only the first creature of the kind drops its product, even when several are on the level. Kinds
// outside 1 to 99 are ignored.
void SceneGamePlay::dropProductOf(int32_t kind)
{
    if (kind < 1 || kind > 99)
        return;
    for (const auto& creature : creatures) {
        if (creature->kind == kind) {
            creature->dropProduct();
            return;
        }
    }
}

void SceneGamePlay::dropProductWithMole(int32_t kind, int32_t armour)
{
    static_cast<ITutorial*>(this)->dropProductOf(kind);
    // The size is compared as well as the result, so that back() is known to be an entity added by
    // this spawn before it is cast to a mole and changed.
    const size_t before = molesAndTargets.size();
    // The spawn sends the mole off as soon as it is up, but the tutorial's next steps wait for the player to strike
    // it (and their next control strikes whatever mole is there): it stays until struck, or the tutorial stalls.
    if (spawnMoleAtFirstItem(armour) && molesAndTargets.size() > before)
        static_cast<Mole*>(molesAndTargets.back().get())->escapeTime = UINT32_MAX;
}

void SceneGamePlay::setupTutorialOwl(Shooting& target)
{
    Place(target, {1400.0f, 489.0f, 230.0f}, {836.0f, -71.5f, 117.5f});
}

void SceneGamePlay::setupTutorialAshberry(Shooting& target)
{
    // The position is set first because Place takes it as the start of the landing; the owl gets
    // its start directly and its position is not touched. Both come down at the same point.
    target.position = {843.0f, 230.0f, 160.0f};
    Place(target, target.position, {836.0f, -71.5f, 117.5f});
}

void SceneGamePlay::addOwl()
{
    const char* path = nullptr;
    if (sceneKind == kLocationGrandFarm)
        path = "game_grand_farm_owl_path";
    else if (sceneKind == kLocationPlayerFarm)
        path = "game_player_farm_owl_path";
    else if (sceneKind == kLocationVillage)
        path = "game_village_owl_path";
    // A location without a path in the list above gets no owl, and no pick id is used up.
    if (!path)
        return;
    Shooting* owl = Shooting::create(kShootOwl, path);
    if (!owl)
        return;
    // The counter moves on after each use, so the next entity that takes an id from it gets a
    // different one.
    owl->setPickId(true, nextPickId);
    nextPickId += 1;
    setupTutorialOwl(*owl);
    // The list takes ownership of the raw pointer here; until this line nothing else holds it.
    molesAndTargets.emplace_back(owl);
}

void SceneGamePlay::addShooting()
{
    Shooting* ashberry = Shooting::create(kShootAshberry);
    if (!ashberry)
        return;
    ashberry->setPickId(true, nextPickId);
    nextPickId += 1;
    setupTutorialAshberry(*ashberry);
    molesAndTargets.emplace_back(ashberry);
}

// Kind 5 is also the kind boxBears looks for, so the two numbers must change together.
void SceneGamePlay::addBear() { addCreature(new Creature(5)); }

// A negative limit becomes 0; cast directly, -1 would turn into 4294967295.
void SceneGamePlay::setComboLimit(int32_t limit) { comboLimit = limit < 0 ? 0u : static_cast<uint32_t>(limit); }

void SceneGamePlay::setComboValue(int32_t value)
{
    comboValue = static_cast<float>(value);
    // The peak follows the value, so that a peak from earlier play does not outlast the value the
    // tutorial sets.
    comboPeak = comboValue;
}

void SceneGamePlay::addTime(int32_t ms)
{
    // Both limits move by the same amount, which keeps the distance between gold and silver.
    goldTime += static_cast<uint32_t>(ms);
    silverTime += static_cast<uint32_t>(ms);
}

void SceneGamePlay::tutorialPlantGrass(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        float x = 0.0f, y = 0.0f;
        // A new point is drawn for each tuft, so they spread over the field rectangle; a count of
        // 0 or less plants nothing.
        RandomPointInRect(getFieldRect(), x, y);
        plantGrass(kel::Vector3f{x, y, 0.0f});
    }
}

void SceneGamePlay::collectItems(int32_t uid)
{
    // Collecting may change the list: gather first, then collect those still on the level.
    std::vector<Item*> matching;
    for (const auto& item : items)
        if (item->itemId == static_cast<uint32_t>(uid))
            matching.push_back(item.get());
    // Collecting one item may remove others, so a stored pointer may no longer be valid.
    // isLiveEntity has to be asked before the item is used.
    for (Item* item : matching)
        if (isLiveEntity(item))
            collectItem(item);
}

void SceneGamePlay::tutorialBuyBuilding(int32_t uid)
{
    if (!profile)
        return;
    // Places 1 to 10; the well's place 11 is never searched.
    for (uint32_t place = 1; place <= 10; ++place) {
        // Bounded both by the count in the profile and by the size of the offer array, so a count
        // that is too large cannot lead past the array's end. The first place that offers uid is
        // used, and the search ends there.
        for (uint32_t i = 0; i < profile->slotOfferCount[place] && i < ProfileManager::kSlotOffers; ++i) {
            if (profile->slotOffers[place][i] == static_cast<uint32_t>(uid)) {
                buyBuilding(static_cast<int32_t>(place), uid, false);
                return;
            }
        }
    }
}

// Here uid is the building to upgrade from, not the result: the place is found by its offer of
// uid, and uid + 1 is bought there. For 105 the search looks for 105 and buys 106.
void SceneGamePlay::upgradeBuilding(int32_t uid)
{
    if (!profile)
        return;
    for (uint32_t place = 1; place <= 10; ++place) {
        for (uint32_t i = 0; i < profile->slotOfferCount[place] && i < ProfileManager::kSlotOffers; ++i) {
            if (profile->slotOffers[place][i] == static_cast<uint32_t>(uid)) {
                buyBuilding(static_cast<int32_t>(place), uid + 1, false);
                return;
            }
        }
    }
}

void SceneGamePlay::openShop(int32_t mode)
{
    switch (mode) {
    case 0:
        setStatus(GAME_STATUS_SHOP_STORAGE);
        break;
    case 1:
    case 2:
        // Mode 1 is the truck with the selling shop, mode 2 the plane with the buying shop. The
        // old order is cleared before the status changes, so the shop opens on an empty one.
        if (profile)
            profile->orders[mode == 1 ? ProfileManager::kTruck : ProfileManager::kPlane].clear();
        setStatus(mode == 1 ? GAME_STATUS_SHOP_SELL : GAME_STATUS_SHOP_BUY);
        fire(8, mode == 1 ? 0 : 1, kel::Variable(0));
        break;
    default:
        break;
    }
}

void SceneGamePlay::closeShop() { setStatus(GAME_STATUS_SHOP_SELL_CLOSE); }

void SceneGamePlay::startProduction(int32_t uid)
{
    for (const auto& building : buildings) {
        if (building->uid == uid) {
            // A start is reported as a click reports it, so that a tutorial waiting for it goes on.
            const int32_t code = building->buildingCode();
            // Zero from handleClick is the sign of a start; any other result fires no event, and a
            // tutorial waiting for event 17 keeps waiting.
            if (building->handleClick() == 0) {
                // The well's codes have fixed values, for example 103 gives 10. Other codes give
                // their place in the block of five: 107 % 5 = 2.
                const int32_t value = code == 101 ? 5 : code == 102 ? 7 : code == 103 ? 10 : code == 104 ? 1 : code % 5;
                fire(17, code, kel::Variable(value));
            }
            return;
        }
    }
}

void SceneGamePlay::completeProduction(int32_t uid)
{
    for (const auto& building : buildings) {
        if (building->uid == uid) {
            building->completeProduction();
            return;
        }
    }
}

void SceneGamePlay::addOrderItems(int32_t kind, int32_t uid, int32_t count)
{
    // One order entry is added for each unit, so a count of 3 makes three calls. The shop is
    // refreshed afterwards to show the new order.
    if (count == 0)
        return;
    if (profile)
        for (int32_t i = 0; i < count; ++i)
            profile->addOrderItem(static_cast<uint32_t>(kind), static_cast<uint32_t>(uid));
    if (gameMenu && gameMenu->shopHandler)
        gameMenu->shopHandler->Refresh();
}

void SceneGamePlay::tutorialSendTransport(int32_t kind)
{
    // As the shop's send button does: the open shop of that transport closes first, so that its close reports the
    // trip (event 8, id 4 or 5) that the waits of tutorials 2 and 7 take; their locks keep the player from closing it.
    const int32_t status = getStatus();
    // Only the shop that belongs to this transport is closed. Sending the truck while the buying
    // shop is open, or with no shop open, leaves the status alone and goes straight to the
    // sending.
    if (kind == static_cast<int32_t>(ProfileManager::kTruck) && status == GAME_STATUS_SHOP_SELL)
        setStatus(GAME_STATUS_SHOP_SELL_CLOSE);
    else if (kind == static_cast<int32_t>(ProfileManager::kPlane) && status == GAME_STATUS_SHOP_BUY)
        setStatus(GAME_STATUS_SHOP_BUY_CLOSE);
    if (profile)
        profile->sendTransport(static_cast<uint32_t>(kind));
}

std::vector<Mole*> SceneGamePlay::molesToStrike() const
{
    // A mole that died this frame waits in the list for the sweep; a hit would turn its beaten state into an escape.
    // One with no hits left is already beaten and going down: a strike would only restart its going-down, so a
    // player pressing "do it for me" while it goes down would hold it up (and the tutorial's wait) for ever.
    std::vector<Mole*> moles;
    // Striking may change molesAndTargets, so callers loop over this copy instead. The pointers do
    // not own the moles and are meant for use at once, not for keeping.
    for (const auto& entity : molesAndTargets)
        if (entity->type == kEntityMole && !entity->isDead() && static_cast<Mole*>(entity.get())->hits() > 0)
            moles.push_back(static_cast<Mole*>(entity.get()));
    return moles;
}

void SceneGamePlay::hitMolesOnce()
{
    for (Mole* mole : molesToStrike())
        hitMole(mole);
}

void SceneGamePlay::hitMolesFiveTimes()
{
    for (Mole* mole : molesToStrike())
        for (int i = 0; i < 5; ++i)
            hitMole(mole);
}

void SceneGamePlay::clickTargets()
{
    std::vector<Entity*> targets;
    // Everything that is not a mole counts as a target. The pointers are gathered first because a
    // click may change the list, which would break a loop running over it.
    for (const auto& entity : molesAndTargets)
        if (entity->type != kEntityMole)
            targets.push_back(entity.get());
    for (Entity* target : targets)
        target->onClick();
}

void SceneGamePlay::boxBears()
{
    std::vector<Creature*> bears;
    for (const auto& creature : creatures)
        if (creature->kind == 5)
            bears.push_back(creature.get());
    // Each bear gets its nine clicks in a row before the next bear's turn. As above, the bears are
    // gathered first in case a click changes the creature list.
    for (Creature* bear : bears)
        for (int i = 0; i < 9; ++i)
            bear->onClick();
}

void SceneGamePlay::selectShopItem(int32_t uid)
{
    if (gameMenu)
        gameMenu->ShopRefresh(static_cast<uint32_t>(uid));
}

void SceneGamePlay::addNamedHint(const std::string& name, const char16_t* text, uint32_t iconUid)
{
    // No anchor arrow: the plate keeps its own name and stays at its place in the hint queue.
    if (gameMenu)
        gameMenu->AddIconQueueHint(name, text, iconUid, nullptr);
}

void SceneGamePlay::lockCamera(bool lock)
{
    cameraLocked = lock;
    // Written on unlocking too, so this value alone does not show that the camera is locked;
    // cameraLocked does.
    cameraLockOwner = 2;
}

} // namespace vdr
