// Notification records: their timing, the arrows' bobbing placement and the lists a screen keeps.
#include "ui/UINotifications.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "ui/Hint.h"
#include "resource/MOModel.h"
#include "world/Building.h"
#include "world/Entity.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vdr {

// Keeps on-screen arrows, hint plates and rising messages as timed records in two lists:
// notifications, updated side by side, and hintQueue, where just the head is active. The Add
// methods create a record, put its controls into a window's container and hand back a pointer that
// the list still owns. UpdateAll then drives each record's Update, which expires it or moves its
// controls by its kind. Remove takes the controls out and sets a flag; the lists erase flagged
// records afterwards, so a kept pointer is good just until then. A queued hint may steer one
// record of notifications, found by name.
const char* const kNotifyArrowTexture = "store/textures/ui/hints/arrow_red";

namespace {

constexpr float kPi = 3.14159265358979f;

// The interface clock, the base for start and duration; a duration of 3000 is three seconds of it.
uint32_t Now() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].time; }

// A frame counts for at most 9 ms of animation: a delta of 16 gives 0.009, not 0.016. A stall
// therefore can't make an arrow jump, but slides and bobbing run slower than the clock that ends a
// record.
float FrameSeconds()
{
    float dt = kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].delta / 1000.0f;
    return std::min(std::max(dt, 0.0f), 0.009f);
}

// Takes a control out of the container that holds it; the container deletes it when it goes.
void Discard(kel::GUI::Container* container, kel::GUI::Control* control)
{
    if (container && control)
        container->RemoveChild(control);
}

// The first match in list order wins, so a second record of the same name stays out of reach until
// the first is erased. The list keeps ownership of the result.
NotifyControl* FindIn(const UINotifications::List& list, const std::string& name)
{
    for (const auto& record : list) {
        if (record->name == name)
            return record.get();
    }
    return nullptr;
}

} // namespace

// A queued hint starts in state 3, which parks it above the edge before it slides in; the other
// kinds don't use the state to move.
NotifyControl::NotifyControl(int32_t kindValue, const std::string& nameValue)
    : state(kindValue == NOTIFY_QUEUED_HINT ? 3 : 0), name(nameValue), kind(kindValue), start(Now())
{
}

// The container must still exist here unless Remove has already run, because Remove calls into it.
NotifyControl::~NotifyControl()
{
    if (!removed) {
        // Deleted without removal (a cleared list): its controls still leave the container, its links stay.
        owner = nullptr;
        Remove();
    }
}

// Safe to repeat: the flag makes a second call return at once. The record itself stays in its
// list, so this can be called during an update without upsetting the loop over that list.
void NotifyControl::Remove()
{
    if (removed)
        return;
    // The container deletes both controls as they leave, so arrow and attached must not be used
    // once removed is set.
    Discard(container, arrow);
    Discard(container, attached);
    SetEntity(nullptr);
    // The linked record is just flagged here; the next UpdateAll erases it from notifications.
    if (kind == NOTIFY_QUEUED_HINT && owner) {
        if (NotifyControl* linked = owner->FindNotification(linkedName))
            linked->Remove();
    }
    removed = true;
}

// Detaches from the old entity before attaching to the new one, so the record is attached to one
// entity at most. Null just detaches.
void NotifyControl::SetEntity(Entity* value)
{
    if (entity)
        entity->detach(this);
    entity = value;
    if (entity)
        entity->attach(this);
}

// Switching on also restarts the display time, so time spent inactive doesn't count against the
// duration. The controls are left alone after removal, since the container has deleted them.
void NotifyControl::SetActive(bool on)
{
    active = on;
    if (on)
        start = Now();
    if (removed)
        return;
    if (attached)
        attached->SetVisible(on);
    if (arrow)
        arrow->SetVisible(on);
}

// Gives the record another three seconds from now. A hint already sliding out turns round and
// comes back in.
void NotifyControl::FadeOut()
{
    removed = false;
    if (state == 1 || state == 2) {
        // Mirroring the phase keeps the plate where it is: at 0.3 on the way out it stands at
        // -0.3h, and state 4 at 0.7 gives -0.3h as well.
        phase = 1.0f - phase;
        state = 4;
    }
    start = Now();
    duration = 3000;
}

// Runs once per UpdateAll: passes the active flag to a linked record, checks for expiry, advances
// the phase, then places the controls. With animate false the bob is 0 and the per-kind code
// decides whether the hint shows.
void NotifyControl::Update(bool animate)
{
    // Comes before the active test so that a hint still waiting in the queue keeps its linked
    // arrow hidden too.
    if (kind == NOTIFY_QUEUED_HINT && owner) {
        if (NotifyControl* linked = owner->FindNotification(linkedName))
            linked->SetActive(active);
    }
    if (!active || removed)
        return;
    const uint32_t now = Now();
    // A duration of 0 means no time limit. The unsigned difference stays right when the clock
    // wraps round. An arrow made for an entity also ends once it has no entity.
    if ((duration != 0 && now - start > duration) || (kind == NOTIFY_ARROW_AT_ENTITY && !entity)) {
        // A queued hint isn't removed on expiry but sent into its slide out; clearing the duration
        // keeps this branch from firing again and resetting the state on each following update.
        if (kind == NOTIFY_QUEUED_HINT) {
            state = 1;
            duration = 0;
        } else {
            Remove();
        }
        return;
    }
    // One full phase takes about 0.67 seconds for a queued hint and 2 seconds for the rest, longer
    // when frames exceed the 9 ms cap.
    phase += FrameSeconds() * (kind == NOTIFY_QUEUED_HINT ? 1.5f : 0.5f);
    // FadeOut can leave a negative phase, because a resting hint's phase keeps growing past 1.
    if (phase < 0)
        phase = 0;
    // The other kinds loop; a queued hint must be seen to reach 1, as that ends its slide.
    if (phase > 1 && kind != NOTIFY_QUEUED_HINT)
        phase = 0;
    // Swings smoothly between 0 and 50: phase 0 gives 0, phase 0.5 gives 50 and phase 1 gives 0
    // again, so the wrap to 0 causes no jump.
    const float bob = animate ? 25.0f * (1.0f + std::cos(kPi * (2.0f * phase - 1.0f))) : 0.0f;

    switch (kind) {
    case NOTIFY_ARROW_AT_POINT:
        // The product equals half the sine of the double angle, so the arrow sways 25 units to
        // either side of its anchor: +25 at phase 0.25, -25 at 0.75. It ignores animate.
        if (arrow)
            arrow->set_x(anchor[0] + 50.0f * std::sin(kPi * phase) * std::cos(kPi * phase));
        break;
    case NOTIFY_QUEUED_HINT: {
        const float h = attached ? attached->get_height() : 0.0f;
        // Clamping t makes the last step land exactly on the end position even when the phase
        // overshoots 1.
        auto lerp = [](float a, float b, float t) { return a + (b - a) * std::min(std::max(t, 0.0f), 1.0f); };
        // The states run 3, 4, 0 on the way in and 1, 2, removed on the way out. States 3 and 1
        // last one update and set the starting position; 4 and 2 do the sliding; 0 rests at the
        // top edge until the duration ends.
        if (state == 1) {
            phase = 0;
            if (attached)
                attached->set_y(0);
            state = 2;
        } else if (state == 2) {
            if (attached)
                attached->set_y(lerp(0, -h, phase));
            if (phase >= 1)
                Remove();
        } else if (state == 3) {
            phase = 0;
            if (attached)
                attached->set_y(-h);
            state = 4;
        } else if (state == 4) {
            if (attached)
                attached->set_y(lerp(-h, 0, phase));
            if (phase >= 1)
                state = 0;
        }
        break;
    }
    case NOTIFY_ARROW_HINT_AT_POINT:
    case NOTIFY_ARROW_AT_ENTITY:
        updateWorldArrow(animate, bob);
        break;
    case NOTIFY_ARROW_AT_SCREEN_POINT:
        updateScreenPointArrow(animate, bob);
        break;
    case NOTIFY_ARROW_AT_CONTROL:
        updateControlArrow(animate, bob);
        break;
    case NOTIFY_HINT_RIGHT_OF_POINT:
        updateRightOfPoint(animate, bob);
        break;
    case NOTIFY_FLY_MESSAGE:
        updateFlyMessage(now);
        break;
    default:
        break;
    }
}

// Finds the world point to show, projects it to the screen, sets the arrow beside it and then the
// hint beyond the arrow. Direction 0 puts them above the point, 1 below, 2 to its left and the
// rest to its right.
void NotifyControl::updateWorldArrow(bool animate, float bob)
{
    kel::Vector3f p{anchor[0], anchor[1], anchor[2]};
    // With an entity the point is recomputed at each update, so the arrow follows it; the anchor
    // serves the fixed-point kind.
    if (kind == NOTIFY_ARROW_AT_ENTITY && entity) {
        const kel::Vector3f e = entity->getPosition();
        float size = entity->model ? entity->model->GetSize() : 0.0f;
        float halfWidth = entity->model ? entity->model->GetWidth() / 2.0f : 0.0f;
        float length = entity->model ? entity->model->GetLength() : 0.0f;
        if (entity->type == kEntityBuilding) {
            // An empty plot takes a fixed half width of 100 and no height or length instead of its
            // model's measures.
            if (entity->isEmptyPlot()) {
                size = 0.0f;
                halfWidth = 100.0f;
                length = 0.0f;
            } else if (const auto* building = dynamic_cast<const Building*>(entity)) {
                // The farm's plots differ in how wide their buildings stand.
                static const float kSlotWidth[11] = {1.0f, 1.1f, 1.2f, 1.3f, 0.75f, 1.2f, 1.1f, 1.0f, 1.0f, 1.0f, 1.5f};
                // Scales the model's half width by the plot: in slot 4 a half width of 80 becomes
                // 60. Slots above 10 keep the model's own.
                halfWidth *= building->plotSlot <= 10 ? kSlotWidth[building->plotSlot] : 1.0f;
            }
        }
        switch (direction) {
        case 0: p = {e.x, e.y, e.z + size}; break;
        case 1: p = {e.x, e.y, e.z - size}; break;
        case 2: p = {e.x - halfWidth, e.y, e.z + length / 2.0f}; break;
        default: p = {e.x + halfWidth, e.y, e.z + length / 2.0f}; break;
        }
    }
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!arrow || !renderer)
        return;
    kel::Vector3f screen{};
    renderer->project(&p, &screen, arrow->GetWorldMatrix(), arrow->GetViewMatrix(), arrow->GetProjectionMatrix());
    const float sx = screen.x, sy = screen.y;
    // The arrow was created with projected positioning; from here on x and y are screen
    // coordinates, so the mode has to change before they are set.
    arrow->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    arrow->BringToFront();
    // The arrow is 64 wide and high, so 32 centres it on the point. In direction 0 its lower edge
    // touches the point when the bob is 0 and rises up to 50 above it.
    switch (direction) {
    case 0: arrow->SetRotation(1); arrow->set_x(sx - 32); arrow->set_y(sy - 64 - bob); break;
    case 1: arrow->SetRotation(3); arrow->set_x(sx - 32); arrow->set_y(sy + 64 + bob); break;
    case 2: arrow->SetRotation(0); arrow->set_x(sx - 64 - bob); arrow->set_y(sy - 32); break;
    default: arrow->SetRotation(2); arrow->set_x(sx + bob); arrow->set_y(sy - 32); break;
    }
    arrow->set_z(0);
    arrow->set_width(64);
    arrow->set_height(64);

    Hint* hint = dynamic_cast<Hint*>(attached);
    if (!hint)
        return;
    kel::Rect a;
    arrow->GetAbsoluteRect(a);
    // While the arrows are held still the hint is hidden; the arrow has been placed already and
    // stays.
    if (!animate) {
        hint->Hide();
        return;
    }
    hint->Show(true);
    kel::Rect plate;
    hint->GetFrameRect(plate);
    const float fw = plate.right - plate.left, fh = plate.bottom - plate.top;
    const float hw = hint->get_width(), hh = hint->get_height();
    // The visible plate is smaller than the hint control; half the difference on each axis lets
    // the code line up the plate, not the control's outer edge.
    const float padX = (hw - fw) / 2.0f, padY = (hh - fh) / 2.0f;
    // Puts the arrow's top 16 below the projected point, without bobbing. Rectangle a was read
    // earlier, so the hint doesn't follow this shift.
    if (dropFlag == 1)
        arrow->set_y(sy - 32 + 48);
    switch (direction) {
    // Leaves room for the arrow's 64 and its 50 of travel. With sy 400, a plate 100 high and
    // padding 10, the hint goes to y 176 and the plate spans 186 to 286, which is 114 above the
    // point.
    case 0: hint->set_x((a.left + a.right) / 2 - fw / 2); hint->set_y(sy - 64 - 50 - fh - padY); break;
    case 1: hint->set_x((a.left + a.right) / 2 - fw / 2); hint->set_y(sy); break;
    case 2: hint->set_x(sx - 64 - 50 - fw - padX); hint->set_y((a.top + a.bottom) / 2 - hh / 2); break;
    default: hint->set_x(sx + 64 + 50); hint->set_y((a.top + a.bottom) / 2 - hh / 2); break;
    }
}

// The anchor already holds the arrow's corner, shifted when the record was added, so this just
// adds the bob along one axis. With side 0 there is no arrow, and the hint takes the size asked
// for while animated.
void NotifyControl::updateScreenPointArrow(bool animate, float bob)
{
    const float ax = anchor[0], ay = anchor[1];
    Hint* hint = dynamic_cast<Hint*>(attached);
    if (side == 0) {
        if (hint && animate) {
            hint->set_width(static_cast<float>(hintWidth));
            hint->set_height(static_cast<float>(hintHeight));
        }
        return;
    }
    if (arrow) {
        if (side == 1)
            arrow->set_y(ay - bob);
        else if (side == 2)
            arrow->set_x(ax + bob);
        else
            arrow->set_x(ax - bob);
    }
    if (!hint)
        return;
    // The hint shows only while a tutorial dialog holds the arrows still.
    if (animate) {
        hint->Show(false);
        return;
    }
    hint->Show(true);
    hint->set_x(ax + (side == 3 ? 382.0f : 82.0f));
    hint->set_y(ay);
    hint->set_width(side == 2 ? 200.0f : 300.0f);
    hint->set_height(100.0f);
}

// Reads the target's rectangle at each update, so the arrow follows a control that moves or is
// laid out again. Without a target or a side nothing is placed.
void NotifyControl::updateControlArrow(bool animate, float bob)
{
    if (!target || side == 0)
        return;
    kel::Rect t;
    target->GetAbsoluteRect(t);
    float ax, ay;
    // For a target spanning 200 to 300 across and 100 to 140 down, side 1 gives the corner (218,
    // 36), side 2 gives (300, 88) and the left side gives (136, 88).
    switch (side) {
    case 1: ax = (t.left + t.right) / 2 - 32; ay = t.top - 64; break;
    case 2: ax = t.right; ay = (t.top + t.bottom) / 2 - 32; break;
    default: ax = t.left - 64; ay = (t.top + t.bottom) / 2 - 32; break;
    }
    if (arrow) {
        // Above the target the arrow stands still at its base point.
        arrow->set_x(side == 1 ? ax : side == 2 ? ax + bob : ax - bob);
        arrow->set_y(ay);
    }
    Hint* hint = dynamic_cast<Hint*>(attached);
    if (!hint)
        return;
    if (!animate) {
        hint->Hide();
        return;
    }
    hint->Show(true);
    // A hint above its target, or one without an arrow, is shown but keeps the position it has.
    if (side == 1 || !arrow)
        return;
    kel::Rect plate, a;
    hint->GetFrameRect(plate);
    arrow->GetAbsoluteRect(a);
    const float fw = plate.right - plate.left, hw = hint->get_width(), hh = hint->get_height();
    // The plate starts 50 beyond the arrow's resting place, which is the furthest the bob carries
    // it, so the two don't overlap. Half the control's surplus width is taken off because the
    // plate sits inside it.
    hint->set_x(side == 2 ? ax + 50 + 64 - (hw - fw) / 2 : ax - 50 - fw - (hw - fw) / 2);
    hint->set_y((a.top + a.bottom) / 2 - hh / 2);
}

// The fixed-point counterpart of the control arrow for side 2; with other sides the controls stay
// where they were put when added.
void NotifyControl::updateRightOfPoint(bool animate, float bob)
{
    if (side != 2)
        return;
    if (arrow)
        arrow->set_x(anchor[0] + bob);
    Hint* hint = dynamic_cast<Hint*>(attached);
    if (!hint)
        return;
    if (!animate) {
        hint->Hide();
        return;
    }
    hint->Show(true);
    // The anchor's 64 by 64 square stands in for the arrow's rectangle, so the hint can be centred
    // vertically even when no arrow exists.
    kel::Rect plate, a{anchor[0], anchor[1], anchor[0] + 64, anchor[1] + 64};
    hint->GetFrameRect(plate);
    if (arrow)
        arrow->GetAbsoluteRect(a);
    const float fw = plate.right - plate.left, hw = hint->get_width(), hh = hint->get_height();
    hint->set_x(anchor[0] + 50 + 64 - (hw - fw) / 2);
    hint->set_y((a.top + a.bottom) / 2 - hh / 2);
}

// Each update projects the world point afresh, so the message keeps to its place in the scene
// while it rises and fades.
void NotifyControl::updateFlyMessage(uint32_t now)
{
    const uint32_t elapsed = now - start;
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (attached && renderer) {
        const kel::Vector3f point{anchor[0], anchor[1], anchor[2]};
        kel::Vector3f screen{};
        // The anchor is already in world coordinates, so an identity matrix takes the place of an
        // object's own.
        kel::Matrix4f world;
        kel::MatrixIdentity4x4(world);
        renderer->project(&point, &screen, &world, attached->GetViewMatrix(), attached->GetProjectionMatrix());
        // Raising the screen size to at least 1 avoids a division by zero.
        const float w = static_cast<float>(std::max<uint32_t>(1, kel::DeviceManager::instance().width));
        const float h = static_cast<float>(std::max<uint32_t>(1, kel::DeviceManager::instance().height));
        attached->set_x(screen.x / w);
        // Rises one pixel per 10 ms. On a screen 720 high, a point at y 360 after 500 ms gives
        // (360 - 50) / 720, about 0.43.
        attached->set_y((screen.y - elapsed / 10.0f) / h);
        // Opacity falls from 1 to about 0.67 by the time the message is removed at one second; it
        // doesn't fade out entirely.
        attached->set_opacity((3000.0f - elapsed) / 3000.0f);
    }
    // Stands outside the drawing branch so that a record without a window or renderer ends as
    // well. The record's duration is 0, so this is what ends it.
    if (elapsed >= 1000)
        Remove();
}

// The queue goes first, while the records its hints link to can still be found in notifications.
UINotifications::~UINotifications()
{
    clear(hintQueue);
    clear(notifications);
}

// Flags every record before the list frees them, so their destructors find the work done.
void UINotifications::clear(List& list)
{
    for (auto& record : list)
        record->Remove();
    list.clear();
}

// Notifications come before the queue, so an arrow linked to a hint reacts to that hint's change
// on the next call. Erasing happens here, after Update has returned, never from within a record.
void UINotifications::UpdateAll(bool animate)
{
    for (auto it = notifications.begin(); it != notifications.end();) {
        (*it)->Update(animate);
        it = (*it)->removed ? notifications.erase(it) : std::next(it);
    }
    for (auto it = hintQueue.begin(); it != hintQueue.end();) {
        (*it)->Update(animate);
        if (!(*it)->removed) {
            ++it;
            continue;
        }
        // Erasing yields the following record, which is often the new head; it is activated below
        // and then gets its first update in this same pass.
        it = hintQueue.erase(it);
        // The next hint's display time starts; its hint and arrow show.
        if (!hintQueue.empty())
            hintQueue.front()->SetActive(true);
    }
}

// Menu 0 leads to the HUD inside the gameplay window, 1 to 4 to the windows themselves. An unknown
// number or absent window gives null; the Add methods then still make a record, just without
// controls.
kel::GUI::Container* UINotifications::menuContainer(int32_t menu) const
{
    static const char* const kWindows[5] = {"gameplay", "shop", "planet_menu", "cutscene", "collections-exchange"};
    if (!notifyMenus || menu < 0 || menu > 4)
        return nullptr;
    kel::GUI::Window* window = notifyMenus->getWindow(kWindows[menu]);
    if (!window)
        return nullptr;
    if (menu != 0)
        return window;
    kel::GUI::Control* hud = window->getControl("hud");
    return hud ? hud->GetContainer() : nullptr;
}

// The container owns the arrow; the record merely points at it. A null container gives no arrow,
// so callers test the result.
kel::GUI::Image* UINotifications::newArrow(kel::GUI::Container* into, int32_t rotation)
{
    if (!into)
        return nullptr;
    auto* arrow = new kel::GUI::Image("", into);
    arrow->SetImage(kNotifyArrowTexture);
    arrow->SetRotation(rotation);
    arrow->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    arrow->set_z(0);
    arrow->set_width(64);
    arrow->set_height(64);
    arrow->set_focusable(false);
    arrow->SetVisible(true);
    into->AddChild(arrow);
    return arrow;
}

// Needs both a container and a text, otherwise there is no hint. Ownership goes to the container,
// as with the arrow.
Hint* UINotifications::newHint(kel::GUI::Container* into, int32_t layoutType, const char16_t* text)
{
    if (!into || !text)
        return nullptr;
    auto* hint = new Hint(into);
    hint->SetType(layoutType);
    hint->SetText(text);
    hint->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    hint->SetVisible(true);
    into->AddChild(hint);
    return hint;
}

// Lasts until removed by name or through its record. Just menu 2 gets a hint with the arrow.
NotifyControl* UINotifications::AddArrowAtControl(int32_t menu, const std::string& name, const char16_t* text,
                                                  kel::GUI::Control* control, int32_t side)
{
    kel::GUI::Container* into = menuContainer(menu);
    auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_AT_CONTROL, name);
    record->container = into;
    if (side != 0) {
        record->arrow = newArrow(into, side == 1 ? 3 : side == 2 ? 2 : 0);
        if (record->arrow)
            record->arrow->set_name(name.c_str());
    }
    record->duration = 0;
    record->target = control;
    record->side = side;
    if (menu == 2)
        record->attached = newHint(into, 12, text);
    // Places the arrow at its target at once, with no bob, instead of leaving it at the corner
    // until the next UpdateAll.
    record->Update(false);
    notifications.push_back(std::move(record));
    if (notifications.back()->arrow)
        notifications.back()->arrow->BringToFront();
    return notifications.back().get();
}

// With both uids 0 nothing is added and the result is null; beyond that test the uids play no
// part.
NotifyControl* UINotifications::AddArrowAtPoint(const float point[3], uint32_t firstUid, uint32_t secondUid,
                                                const std::string& name)
{
    if (firstUid == 0 && secondUid == 0)
        return nullptr;
    kel::GUI::Container* into = hudContainer();
    auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_AT_POINT, name);
    record->container = into;
    // 100 units beside the point, on the side towards the field's middle, pointing at it.
    const bool right = point[0] > 0;
    // A point at x 300 puts the arrow at 200 with rotation 0; one at -300 puts it at -200 with
    // rotation 2. An x of exactly 0 counts as left.
    record->anchor[0] = right ? point[0] - 100.0f : point[0] + 100.0f;
    record->anchor[1] = point[1];
    record->anchor[2] = point[2];
    record->arrow = newArrow(into, right ? 0 : 2);
    if (record->arrow) {
        record->arrow->set_positioning(kel::GUI::POSITION_PROJECTED);
        record->arrow->set_x(record->anchor[0]);
        record->arrow->set_y(record->anchor[1]);
        record->arrow->set_z(record->anchor[2]);
    }
    notifications.push_back(std::move(record));
    return notifications.back().get();
}

// The positions set here hold until the first update, which follows the entity instead. If entity
// is null, that update removes the record.
NotifyControl* UINotifications::AddArrowWithHintAtEntity(const std::string& name, const char16_t* text, Entity* entity,
                                                         int32_t direction, int32_t hintWidth, int32_t hintHeight,
                                                         int32_t dropFlag)
{
    kel::GUI::Container* into = hudContainer();
    auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_AT_ENTITY, name);
    record->container = into;
    record->arrow = newArrow(into, 1);
    if (record->arrow && entity) {
        const kel::Vector3f at = entity->getPosition();
        record->arrow->set_positioning(kel::GUI::POSITION_PROJECTED);
        record->arrow->set_x(at.x);
        record->arrow->set_y(at.y);
        record->arrow->set_z(at.z + 200.0f);
        record->anchor[0] = at.x;
        record->anchor[1] = at.y;
        record->anchor[2] = at.z + 200.0f;
    }
    record->duration = 0;
    record->SetEntity(entity);
    record->hintWidth = hintWidth;
    record->hintHeight = hintHeight;
    record->direction = direction;
    record->dropFlag = dropFlag;
    if (Hint* hint = newHint(into, 12, text)) {
        if (record->arrow) {
            kel::Rect a;
            record->arrow->GetAbsoluteRect(a);
            hint->set_x(a.left);
            hint->set_y(a.top);
        }
        record->attached = hint;
    }
    notifications.push_back(std::move(record));
    if (notifications.back()->arrow)
        notifications.back()->arrow->BringToFront();
    return notifications.back().get();
}

// Like the entity arrow but tied to a fixed world point, which is copied, so the caller's array
// may go afterwards.
NotifyControl* UINotifications::AddArrowWithHintAtPoint(const std::string& name, const char16_t* text,
                                                        const float point[3], int32_t direction)
{
    kel::GUI::Container* into = hudContainer();
    auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_HINT_AT_POINT, name);
    record->container = into;
    record->arrow = newArrow(into, 0);
    if (record->arrow) {
        record->arrow->set_positioning(kel::GUI::POSITION_PROJECTED);
        record->arrow->set_x(point[0]);
        record->arrow->set_y(point[1]);
        record->arrow->set_z(point[2]);
    }
    std::copy(point, point + 3, record->anchor);
    record->duration = 0;
    record->direction = direction;
    if (Hint* hint = newHint(into, 12, text)) {
        if (record->arrow) {
            kel::Rect a;
            record->arrow->GetAbsoluteRect(a);
            hint->set_x(a.left);
            hint->set_y(a.top);
        }
        record->attached = hint;
    }
    notifications.push_back(std::move(record));
    if (notifications.back()->arrow)
        notifications.back()->arrow->BringToFront();
    return notifications.back().get();
}

// The menu chooses the behaviour: 2 makes the kind that stays right of the point, the rest the
// screen-point kind. Menu 3 gets a record without controls.
NotifyControl* UINotifications::AddHintAtScreenPoint(int32_t menu, const std::string& name, const char16_t* text,
                                                     int32_t side, int32_t hintWidth, int32_t hintHeight, float x,
                                                     float y)
{
    kel::GUI::Container* into = menu == 3 ? nullptr : menuContainer(menu);
    auto record = std::make_unique<NotifyControl>(menu == 2 ? NOTIFY_HINT_RIGHT_OF_POINT : NOTIFY_ARROW_AT_SCREEN_POINT,
                                                  name);
    // Turns the point into the arrow's top-left corner: (500, 300) becomes (436, 268) for side 3
    // and (500, 268) for side 2. The anchor keeps this corner, and updates add the bob to it.
    float ax = x, ay = y;
    if (side == 1 || side == 2)
        ay = y - 32;
    else if (side == 3) {
        ax = x - 64;
        ay = y - 32;
    }
    record->container = into;
    if (side != 0) {
        record->arrow = newArrow(into, side == 1 ? 3 : side == 2 ? 2 : 0);
        if (record->arrow) {
            record->arrow->set_x(ax);
            record->arrow->set_y(ay);
        }
    }
    record->duration = 0;
    record->anchor[0] = ax;
    record->anchor[1] = ay;
    record->side = side;
    record->hintWidth = hintWidth;
    record->hintHeight = hintHeight;
    if (into && text) {
        auto* hint = new Hint(into);
        if (menu == 2) {
            hint->SetType(12);
            hint->SetText(text);
        } else {
            hint->SetType(11);
            hint->SetText(text);
            hint->set_x(ax + 100.0f / std::max<uint32_t>(1, kel::DeviceManager::instance().width));
            hint->set_y(ay - 0.08f);
        }
        hint->SetVisible(true);
        hint->set_positioning(kel::GUI::POSITION_ABSOLUTE);
        into->AddChild(hint);
        record->attached = hint;
    }
    notifications.push_back(std::move(record));
    if (notifications.back()->arrow)
        notifications.back()->arrow->BringToFront();
    return notifications.back().get();
}

// Appends a hint that is shown at once if the queue was empty and otherwise waits. Its display
// time includes the slide in and starts when it becomes the head.
NotifyControl* UINotifications::queueHint(const std::string& name, int32_t layoutType, const char16_t* text,
                                          uint32_t duration, NotifyControl* linked)
{
    kel::GUI::Container* into = hudContainer();
    // Must be read before the record is appended, or no hint would count as first and the queue
    // would never start.
    const bool first = hintQueue.empty();
    auto record = std::make_unique<NotifyControl>(NOTIFY_QUEUED_HINT, name);
    if (into) {
        auto* hint = new Hint(into);
        hint->SetType(layoutType);
        hint->SetText(text);
        // The top-right corner of the HUD, in fractions of it.
        hint->set_positioning(kel::GUI::POSITION_PERCENTS);
        // Type and text are set beforehand because the width depends on them; this puts the hint's
        // right edge on the HUD's.
        hint->set_x(1.0f - hint->get_width());
        hint->set_y(0.0f);
        // It slides in from above the screen's top edge and back out there.
        hint->staysInsideScreen = false;
        hint->SetVisible(first);
        into->AddChild(hint);
        record->attached = hint;
    }
    record->container = into;
    record->duration = duration;
    record->owner = this;
    // It waits, hidden, until it becomes the head of the queue.
    record->active = first;
    if (linked) {
        // The link is kept by name, not by pointer, so a linked record erased meanwhile is simply
        // not found. It has to be in notifications under that name.
        record->linkedName = linked->name;
        // The hint now governs the linked record: with no time limit of its own it stays hidden
        // until the hint's turn and goes when the hint goes.
        linked->duration = 0;
        linked->SetActive(false);
    }
    hintQueue.push_back(std::move(record));
    return hintQueue.back().get();
}

// Without a HUD the record has no control, so the cast gives null and the icon is skipped; the
// record still takes its turn in the queue.
NotifyControl* UINotifications::AddAchievementQueueHint(const std::string& name, const char16_t* text,
                                                        uint32_t achievement)
{
    NotifyControl* record = queueHint(name, 14, text, 3000, nullptr);
    if (auto* hint = dynamic_cast<Hint*>(record->attached))
        hint->SetAchievementIcon(achievement);
    return record;
}

NotifyControl* UINotifications::AddIconQueueHint(const std::string& name, const char16_t* text, uint32_t iconUid,
                                                 NotifyControl* linked)
{
    NotifyControl* record = queueHint(name, 14, text, 3000, linked);
    // The plate keeps the place its layout gave it in the queue's corner.
    if (auto* hint = dynamic_cast<Hint*>(record->attached))
        hint->SetIcon1NoLayout(iconUid);
    return record;
}

// Uids (0, 7) give layout 14 with 7 as the single icon; (5, 7) give layout 15 with 5 and 7. With
// both 0 nothing is queued and the result is null.
NotifyControl* UINotifications::AddNoIngredientsHint(const std::string& name, uint32_t firstUid, uint32_t secondUid,
                                                     NotifyControl* linked)
{
    if (firstUid == 0 && secondUid == 0)
        return nullptr;
    const bool both = firstUid != 0 && secondUid != 0;
    NotifyControl* record = queueHint(name, both ? 15 : 14, u"$buildings_no_ingradients_popup", 2000, linked);
    if (auto* hint = dynamic_cast<Hint*>(record->attached)) {
        // With one ingredient missing, whichever of the two it is takes the single icon.
        hint->SetIcon1(firstUid != 0 ? firstUid : secondUid);
        if (both)
            hint->SetIcon3(secondUid);
    }
    return record;
}

// The record has an empty name and ends by itself after a second. If the template can't be loaded
// it runs its time without showing anything.
NotifyControl* UINotifications::AddFlyMessage(const float point[3], const char16_t* text)
{
    kel::GUI::Container* into = hudContainer();
    auto record = std::make_unique<NotifyControl>(NOTIFY_FLY_MESSAGE, "");
    kel::GUI::Window* message =
        into && notifyMenus ? notifyMenus->loadTemplateWindow("store/gui/fly_message_tmpl.ui", "message", nullptr)
                            : nullptr;
    if (message) {
        message->SetParent(into);
        if (auto* count = dynamic_cast<kel::GUI::Label*>(message->getControl("count")))
            count->SetText(text);
        message->SetVisible(true);
        into->AddChild(message);
        record->attached = message;
    }
    record->container = into;
    std::copy(point, point + 3, record->anchor);
    record->duration = 0;
    notifications.push_back(std::move(record));
    return notifications.back().get();
}

// Searches notifications alone; a queued hint has to be looked up with FindQueuedHint.
NotifyControl* UINotifications::FindNotification(const std::string& name) const { return FindIn(notifications, name); }

NotifyControl* UINotifications::FindQueuedHint(const std::string& name) const { return FindIn(hintQueue, name); }

// Removes the first record of that name and reports whether there was one; queued hints aren't
// searched.
bool UINotifications::RemoveNotification(const std::string& name)
{
    for (auto it = notifications.begin(); it != notifications.end(); ++it) {
        if ((*it)->name == name) {
            (*it)->Remove();
            // Erasing invalidates the iterator and frees the record, so the loop must end here.
            notifications.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace vdr
