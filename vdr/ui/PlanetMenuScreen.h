// The planet menu between levels: the quest button of the next level, farm, map, help screens, the tooltip and the
// first-visit tour with its arrows.
#pragma once

#include "gui/MenuHandler.h"
#include "ui/UINotifications.h"

#include <cstdint>
#include <string>

namespace kel {
namespace GUI {
class Control;
class MenuManager;
class Window;
}
}

namespace vdr {

class Hint;
class ISceneMessage;
class IScreenManager;
struct LevelRecord;

enum PlanetTourStep : int32_t {
    TOUR_SHOW_ANIMALS = 0,
    TOUR_WAIT_ANIMALS = 1,
    TOUR_SHOW_ACHIEVE = 2,
    TOUR_WAIT_ACHIEVE = 3,
    TOUR_SHOW_QUEST = 4,
    TOUR_DONE = 5,
};

class PlanetMenuScreen : public kel::GUI::MenuHandler, public UINotifications {
public:
    // The screen manager takes the requests and scene messages; its menu manager holds "planet_menu".
    PlanetMenuScreen(IScreenManager* screens, ISceneMessage* messages, kel::GUI::MenuManager* menus);
    ~PlanetMenuScreen() override;

    void onActivate() override;
    void onDeactivate() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    // Ends a running tour; it starts again at the next activation while its condition holds.
    void CancelTour();

    // The giver skin of the quest button for a level's lid and the player's avatar; null leaves it as it is.
    static const char* QuestSkin(uint32_t lid, uint32_t avatar);
    // The progress text's key for the levels reached and completed.
    static const char16_t* ProgressTextKey();

    IScreenManager* screens;
    ISceneMessage* messages;
    kel::GUI::MenuManager* menus;
    uint32_t questSlots[5] = {0, 0, 0, 0, 0};
    Hint* tooltip = nullptr;
    bool tourActive = false;
    int32_t tourStep = TOUR_SHOW_ANIMALS;
    bool encyclopediaClicked = false;
    bool achievementsClicked = false;

private:
    kel::GUI::Window* window() const;
    kel::GUI::Control* control(const char* name) const;
    void show(const char* name, bool on) const;
    void pulse(const char* name) const;
    void addControlArrow(const char* name, const char* target, const char16_t* text, int32_t side);
    void tourFrame();
    // The quest number of a "quest_N" control (1-4), 0 for another control, -1 for an ignored quest number.
    static int32_t questNumber(const kel::GUI::Control* control);
    static bool isTooltipControl(const kel::GUI::Control* control);
    const char16_t* tooltipText(const kel::GUI::Control* control);

    std::u16string questTitle_;
    bool warnedMissingLevels_ = false;
};

} // namespace vdr
