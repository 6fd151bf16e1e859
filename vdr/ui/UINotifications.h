// On-screen notifications of a screen: arrows at world points, entities and controls, hint plates and fly messages.
#pragma once

#include "world/Entity.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace kel {
namespace GUI {
class Container;
class Control;
class Image;
class MenuManager;
}
}

namespace vdr {

class Entity;
class Hint;
class UINotifications;


enum NotifyKind : int32_t {
    NOTIFY_ARROW_AT_POINT = 1,
    NOTIFY_QUEUED_HINT = 2,
    NOTIFY_ARROW_HINT_AT_POINT = 3,
    NOTIFY_ARROW_AT_ENTITY = 4,
    NOTIFY_ARROW_AT_SCREEN_POINT = 5,
    NOTIFY_ARROW_AT_CONTROL = 6,
    NOTIFY_HINT_RIGHT_OF_POINT = 7,
    NOTIFY_FLY_MESSAGE = 8,
};

// One notification: it places, animates and times controls that live in a container of the screen.
class NotifyControl : public IEntityRelatedObjects {
public:
    NotifyControl(int32_t kind, const std::string& name);
    // Leaves its entity; its controls are taken out of their container unless removal did that already.
    ~NotifyControl() override;

    // One frame; animate false freezes the arrows and hides their hints (kind 5 shows its hint only then).
    void Update(bool animate);
    // Takes the arrow and the attached control out of the container, leaves the entity and removes a queued
    // hint's linked record; the owner deletes the record after its update.
    void Remove();
    void SetActive(bool on);
    // Keeps the record on screen for another 3000 ms (a leaving queued hint slides back in).
    void FadeOut();
    // The entity tells this as it goes; the record then expires.
    void onEntityDestroyed() override { entity = nullptr; }
    // Anchors the record to the entity (which then knows it) or, with null, leaves it.
    void SetEntity(Entity* value);

    int32_t state;
    std::string name;
    int32_t kind;
    int32_t direction = 0;
    bool removed = false;
    bool active = true;
    float anchor[3] = {0, 0, 0};
    kel::GUI::Image* arrow = nullptr;
    kel::GUI::Control* attached = nullptr;
    Entity* entity = nullptr;
    kel::GUI::Control* target = nullptr;
    std::string linkedName;
    UINotifications* owner = nullptr;
    uint32_t start;
    // 0: never expires.
    uint32_t duration = 2000;
    float phase = 0.0f;
    kel::GUI::Container* container = nullptr;
    int32_t side = 0;
    int32_t dropFlag = 0;
    int32_t hintWidth = 0;
    int32_t hintHeight = 0;

private:
    NotifyControl(const NotifyControl&) = delete;
    NotifyControl& operator=(const NotifyControl&) = delete;
    void updateWorldArrow(bool animate, float bob);
    void updateScreenPointArrow(bool animate, float bob);
    void updateControlArrow(bool animate, float bob);
    void updateRightOfPoint(bool animate, float bob);
    void updateFlyMessage(uint32_t now);
};

class UINotifications {
public:
    using List = std::list<std::unique_ptr<NotifyControl>>;

    UINotifications() = default;
    virtual ~UINotifications();

    // Per frame: every record, the removed ones deleted; when a queued hint goes the next one becomes active.
    void UpdateAll(bool animate);

    // Menu code: 0 "gameplay" ("hud"), 1 "shop", 2 "planet_menu", 3 "cutscene", 4 "collections-exchange".
    // Side 1 above, 2 right of, 3 left of the target; 0 no arrow. The text makes a hint for menu code 2 only.
    NotifyControl* AddArrowAtControl(int32_t menu, const std::string& name, const char16_t* text,
                                     kel::GUI::Control* control, int32_t side);
    // Beside a world point; null (nothing added) when both codes are 0.
    NotifyControl* AddArrowAtPoint(const float point[3], uint32_t firstUid, uint32_t secondUid, const std::string& name);
    NotifyControl* AddArrowWithHintAtEntity(const std::string& name, const char16_t* text, Entity* entity,
                                            int32_t direction, int32_t hintWidth, int32_t hintHeight, int32_t dropFlag);
    NotifyControl* AddArrowWithHintAtPoint(const std::string& name, const char16_t* text, const float point[3],
                                           int32_t direction);
    // An arrow at a screen point (menu codes 0, 1, 2, 4); kind 7 with the hint to its right for menu code 2.
    NotifyControl* AddHintAtScreenPoint(int32_t menu, const std::string& name, const char16_t* text, int32_t side,
                                        int32_t hintWidth, int32_t hintHeight, float x, float y);
    // Queued slide-in hints: an achievement's, an entity icon's (bound to an arrow), the missing inputs of a
    // building (nothing, null, when both codes are 0).
    NotifyControl* AddAchievementQueueHint(const std::string& name, const char16_t* text, uint32_t achievement);
    NotifyControl* AddIconQueueHint(const std::string& name, const char16_t* text, uint32_t iconUid,
                                    NotifyControl* linked);
    NotifyControl* AddNoIngredientsHint(const std::string& name, uint32_t firstUid, uint32_t secondUid,
                                        NotifyControl* linked);
    NotifyControl* AddFlyMessage(const float point[3], const char16_t* text);

    bool HasNotification(const std::string& name) const { return FindNotification(name) != nullptr; }
    NotifyControl* FindNotification(const std::string& name) const;
    bool RemoveNotification(const std::string& name);
    void ClearNotifications() { clear(notifications); }
    bool HasQueuedHint(const std::string& name) const { return FindQueuedHint(name) != nullptr; }
    NotifyControl* FindQueuedHint(const std::string& name) const;
    void ClearQueuedHints() { clear(hintQueue); }

    kel::GUI::MenuManager* notifyMenus = nullptr;
    List notifications;
    List hintQueue;

protected:
    // The container of a menu code, or null when the screen has no such window.
    kel::GUI::Container* menuContainer(int32_t menu) const;
    kel::GUI::Container* hudContainer() const { return menuContainer(0); }

private:
    static void clear(List& list);
    kel::GUI::Image* newArrow(kel::GUI::Container* into, int32_t rotation);
    Hint* newHint(kel::GUI::Container* into, int32_t layoutType, const char16_t* text);
    NotifyControl* queueHint(const std::string& name, int32_t layoutType, const char16_t* text, uint32_t duration,
                             NotifyControl* linked);
};

// The arrow picture every notification uses.
extern const char* const kNotifyArrowTexture;

} // namespace vdr
