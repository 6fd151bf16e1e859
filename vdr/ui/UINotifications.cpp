// Notification records: their timing, the arrows' bobbing placement and the lists a screen keeps.
#include "ui/UINotifications.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "gui/Image.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "ui/Hint.h"
#include "world/Entity.h"

#include <algorithm>
#include <cmath>

namespace vdr {

const char* const kNotifyArrowTexture = "store/textures/ui/hints/arrow_red";

namespace {

constexpr float kPi = 3.14159265358979f;

uint32_t Now() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].time; }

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

NotifyControl* FindIn(const UINotifications::List& list, const std::string& name)
{
    for (const auto& record : list) {
        if (record->name == name)
            return record.get();
    }
    return nullptr;
}

} // namespace

NotifyControl::NotifyControl(int32_t kindValue, const std::string& nameValue)
    : state(kindValue == NOTIFY_QUEUED_HINT ? 3 : 0), name(nameValue), kind(kindValue), start(Now())
{
}

NotifyControl::~NotifyControl()
{
    SetEntity(nullptr);
    Discard(container, arrow);
    Discard(container, attached);
}

void NotifyControl::SetEntity(Entity* value)
{
    if (entity)
        entity->detach(this);
    entity = value;
    if (entity)
        entity->attach(this);
}

void NotifyControl::SetActive(bool on)
{
    active = on;
    if (on)
        start = Now();
    if (attached)
        attached->SetVisible(on);
    if (arrow)
        arrow->SetVisible(on);
}

void NotifyControl::FadeOut()
{
    removed = false;
    if (state == 1 || state == 2) {
        phase = 1.0f - phase;
        state = 4;
    }
    start = Now();
    duration = 3000;
}

void NotifyControl::placeBeside(float cx, float cy, float left, float top, float right, float bottom, float bob)
{
    if (!arrow)
        return;
    // The arrow (64 x 64) stands on the chosen side and bobs towards its target.
    switch (side) {
    case 0: arrow->set_x(cx - 32); arrow->set_y(top - 64 - bob); break;
    case 1: arrow->set_x(cx - 32); arrow->set_y(bottom + bob); break;
    case 2: arrow->set_x(left - 64 - bob); arrow->set_y(cy - 32); break;
    default: arrow->set_x(right + bob); arrow->set_y(cy - 32); break;
    }
}

void NotifyControl::Update(bool animate)
{
    if (kind == NOTIFY_QUEUED_HINT && owner) {
        if (NotifyControl* linked = owner->FindNotification(linkedName))
            linked->SetActive(active);
    }
    if (!active)
        return;
    uint32_t now = Now();
    if ((duration != 0 && now - start > duration) || (kind == NOTIFY_ARROW_AT_ENTITY && !entity)) {
        if (kind == NOTIFY_QUEUED_HINT) {
            state = 1;
            duration = 0;
        } else {
            Remove();
        }
        return;
    }
    float dt = FrameSeconds();
    phase += dt * (kind == NOTIFY_QUEUED_HINT ? 1.5f : 0.5f);
    if (phase < 0)
        phase = 0;
    if (phase > 1 && kind != NOTIFY_QUEUED_HINT)
        phase = 0;
    float bob = animate ? 25.0f * (1.0f + std::cos(kPi * (2.0f * phase - 1.0f))) : 0.0f;

    switch (kind) {
    case NOTIFY_ARROW_AT_POINT:
        if (arrow)
            arrow->set_x(anchor[0] + 50.0f * std::sin(kPi * phase) * std::cos(kPi * phase));
        break;
    case NOTIFY_QUEUED_HINT: {
        float h = attached ? attached->get_height() : 0.0f;
        auto lerp = [](float a, float b, float t) { return a + (b - a) * std::min(std::max(t, 0.0f), 1.0f); };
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
    case NOTIFY_ARROW_AT_CONTROL:
        if (target) {
            kel::Rect r;
            target->GetAbsoluteRect(r);
            placeBeside((r.left + r.right) / 2, (r.top + r.bottom) / 2, r.left, r.top, r.right, r.bottom, bob);
        }
        if (attached)
            attached->SetVisible(animate);
        break;
    case NOTIFY_ARROW_HINT_AT_POINT:
    case NOTIFY_ARROW_AT_ENTITY:
    case NOTIFY_ARROW_AT_SCREEN_POINT:
    case NOTIFY_HINT_RIGHT_OF_POINT: {
        float px = anchor[0], py = anchor[1];
        if (kind == NOTIFY_ARROW_AT_ENTITY && entity) {
            kel::Vector3f p = entity->getPosition();
            px = p.x;
            py = p.y;
        }
        placeBeside(px, py, px, py, px, py, bob);
        if (attached)
            attached->SetVisible(kind == NOTIFY_ARROW_AT_SCREEN_POINT ? !animate : animate);
        break;
    }
    case NOTIFY_FLY_MESSAGE: {
        uint32_t elapsed = now - start;
        if (attached) {
            float w = static_cast<float>(std::max<uint32_t>(1, kel::DeviceManager::instance().width));
            float hh = static_cast<float>(std::max<uint32_t>(1, kel::DeviceManager::instance().height));
            attached->set_x(anchor[0] / w);
            attached->set_y((anchor[1] - elapsed / 10.0f) / hh);
            attached->set_opacity((3000.0f - elapsed) / 3000.0f);
        }
        if (elapsed >= 1000)
            Remove();
        break;
    }
    default:
        break;
    }
}

void UINotifications::UpdateAll(bool animate)
{
    for (auto& record : notifications)
        record->Update(animate);
    notifications.remove_if([](const std::unique_ptr<NotifyControl>& r) { return r->removed; });
    // Only the head of the queue shows; the next one becomes active when it has left.
    bool head = true;
    for (auto& record : hintQueue) {
        if (head && !record->active)
            record->SetActive(true);
        else if (!head && record->active)
            record->SetActive(false);
        record->Update(animate);
        head = false;
    }
    hintQueue.remove_if([](const std::unique_ptr<NotifyControl>& r) { return r->removed; });
}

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

kel::GUI::Image* UINotifications::newArrow(kel::GUI::Container* into, int32_t rotation)
{
    if (!into)
        return nullptr;
    auto* arrow = new kel::GUI::Image("", into);
    arrow->SetImage(kNotifyArrowTexture);
    arrow->SetRotation(rotation);
    arrow->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    arrow->set_width(64);
    arrow->set_height(64);
    arrow->set_focusable(false);
    into->AddChild(arrow);
    return arrow;
}

Hint* UINotifications::newHint(kel::GUI::Container* into, const char16_t* text, int32_t width, int32_t height)
{
    if (!into || !text)
        return nullptr;
    auto* hint = new Hint(into);
    hint->SetType(12);
    hint->SetText(text);
    hint->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    if (width > 0)
        hint->set_width(static_cast<float>(width));
    if (height > 0)
        hint->set_height(static_cast<float>(height));
    hint->set_focusable(false);
    into->AddChild(hint);
    return hint;
}

NotifyControl* UINotifications::AddArrowAtControl(int32_t menu, const std::string& name, const char16_t* text,
                                                  kel::GUI::Control* control, int32_t side)
{
    kel::GUI::Container* into = menuContainer(menu);
    auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_AT_CONTROL, name);
    static const int32_t kRotation[4] = {3, 1, 0, 2};
    record->container = into;
    record->arrow = newArrow(into, kRotation[side & 3]);
    if (record->arrow)
        record->arrow->SetVisible(true);
    record->attached = newHint(into, text, 0, 0);
    record->target = control;
    record->side = side;
    record->duration = 0;
    record->Update(false);
    notifications.push_back(std::move(record));
    return notifications.back().get();
}

NotifyControl* UINotifications::AddArrowAtPoint(const float point[3], uint32_t firstUid, uint32_t secondUid,
                                                const std::string& name)
{
    if (firstUid == 0 && secondUid == 0)
        return nullptr;
    kel::GUI::Container* into = hudContainer();
    auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_AT_POINT, name);
    record->container = into;
    record->arrow = newArrow(into, 2);
    // 100 units beside the point, on the side towards the field's middle.
    record->anchor[0] = point[0] > 0 ? point[0] - 100.0f : point[0] + 100.0f;
    record->anchor[1] = point[1];
    record->anchor[2] = point[2];
    if (record->arrow) {
        record->arrow->set_positioning(kel::GUI::POSITION_PROJECTED);
        record->arrow->set_x(record->anchor[0]);
        record->arrow->set_y(record->anchor[1]);
        record->arrow->set_z(record->anchor[2]);
        record->arrow->SetVisible(true);
    }
    record->Update(false);
    notifications.push_back(std::move(record));
    return notifications.back().get();
}

NotifyControl* UINotifications::AddArrowWithHintAtEntity(const std::string& name, const char16_t* text, Entity* entity,
                                                         int32_t direction, int32_t hintWidth, int32_t hintHeight,
                                                         int32_t dropFlag)
{
    kel::GUI::Container* into = hudContainer();
    auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_AT_ENTITY, name);
    record->container = into;
    record->arrow = newArrow(into, 1);
    record->attached = newHint(into, text, hintWidth, hintHeight);
    record->direction = direction;
    record->side = direction;
    record->hintWidth = hintWidth;
    record->hintHeight = hintHeight;
    record->dropFlag = dropFlag;
    record->duration = 0;
    record->SetEntity(entity);
    record->Update(false);
    notifications.push_back(std::move(record));
    return notifications.back().get();
}

NotifyControl* UINotifications::AddArrowWithHintAtPoint(const std::string& name, const char16_t* text,
                                                        const float point[3], int32_t direction)
{
    kel::GUI::Container* into = hudContainer();
    auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_HINT_AT_POINT, name);
    record->container = into;
    record->arrow = newArrow(into, 1);
    record->attached = newHint(into, text, 0, 0);
    std::copy(point, point + 3, record->anchor);
    record->direction = direction;
    record->side = direction;
    record->duration = 0;
    record->Update(false);
    notifications.push_back(std::move(record));
    return notifications.back().get();
}

NotifyControl* UINotifications::AddHintAtControl(int32_t menu, const std::string& name, const char16_t* text,
                                                 int32_t side, int32_t hintWidth, int32_t hintHeight, float x, float y)
{
    kel::GUI::Container* into = menuContainer(menu);
    auto record = std::make_unique<NotifyControl>(menu == 2 ? NOTIFY_HINT_RIGHT_OF_POINT : NOTIFY_ARROW_AT_SCREEN_POINT,
                                                  name);
    record->container = into;
    record->arrow = newArrow(into, 0);
    record->attached = newHint(into, text, hintWidth, hintHeight);
    record->anchor[0] = x;
    record->anchor[1] = y;
    record->side = side;
    record->hintWidth = hintWidth;
    record->hintHeight = hintHeight;
    record->duration = 0;
    record->Update(false);
    notifications.push_back(std::move(record));
    return notifications.back().get();
}

NotifyControl* UINotifications::queueHint(const std::string& name, const char16_t* text, uint32_t duration)
{
    kel::GUI::Container* into = hudContainer();
    auto record = std::make_unique<NotifyControl>(NOTIFY_QUEUED_HINT, name);
    record->container = into;
    record->attached = newHint(into, text, 0, 0);
    record->duration = duration;
    record->owner = this;
    // Waits for its turn; UpdateAll makes the head active.
    record->active = false;
    if (record->attached)
        record->attached->SetVisible(false);
    hintQueue.push_back(std::move(record));
    return hintQueue.back().get();
}

NotifyControl* UINotifications::AddEntityHint(const std::string& name, const char16_t* text, uint32_t achievement)
{
    NotifyControl* record = queueHint(name, text, 3000);
    if (auto* hint = dynamic_cast<Hint*>(record->attached)) {
        hint->SetType(14);
        hint->SetAchievementIcon(achievement);
    }
    return record;
}

NotifyControl* UINotifications::AddNamedEntityHint(const std::string& name, const char16_t* text, uint32_t iconUid,
                                                   NotifyControl* anchorRecord)
{
    NotifyControl* record = queueHint(anchorRecord ? anchorRecord->name : name, text, 3000);
    if (anchorRecord)
        record->linkedName = anchorRecord->name;
    if (auto* hint = dynamic_cast<Hint*>(record->attached))
        hint->SetIcon1(iconUid);
    return record;
}

NotifyControl* UINotifications::AddNoIngredientsHint(const std::string& name, uint32_t firstUid, uint32_t secondUid,
                                                     NotifyControl* arrowRecord)
{
    NotifyControl* record = queueHint(name, u"$buildings_no_ingradients_popup", 2000);
    if (arrowRecord)
        record->linkedName = arrowRecord->name;
    if (auto* hint = dynamic_cast<Hint*>(record->attached)) {
        hint->SetIcon1(firstUid);
        hint->SetIcon2(secondUid);
    }
    return record;
}

NotifyControl* UINotifications::AddFlyMessage(const float point[3], const char16_t* text)
{
    kel::GUI::Container* into = hudContainer();
    auto record = std::make_unique<NotifyControl>(NOTIFY_FLY_MESSAGE, "");
    record->container = into;
    record->attached = newHint(into, text, 0, 0);
    if (record->attached)
        record->attached->SetVisible(true);
    std::copy(point, point + 3, record->anchor);
    record->duration = 0;
    record->Update(false);
    notifications.push_back(std::move(record));
    return notifications.back().get();
}

NotifyControl* UINotifications::FindNotification(const std::string& name) const { return FindIn(notifications, name); }

NotifyControl* UINotifications::FindEntityNotification(const std::string& name) const { return FindIn(hintQueue, name); }

bool UINotifications::RemoveNotification(const std::string& name)
{
    for (auto it = notifications.begin(); it != notifications.end(); ++it) {
        if ((*it)->name == name) {
            notifications.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace vdr
