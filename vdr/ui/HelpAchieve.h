// The achievements list: 34 icons, coloured when earned, and the selected one's icon, name and description.
#pragma once

#include "gui/MenuHandler.h"
#include "ui/MainMenuInterfaces.h"

#include <cstdint>

namespace kel {
namespace GUI {
class Container;
class MenuManager;
class Window;
}
}

namespace vdr {

class ProfileManager;

// Every container of the tree whose handler is the given one forgets it (a screen leaving a shared window set).
void DetachHandler(kel::GUI::Container* root, kel::GUI::MenuHandler* handler);

// True when hints are off or the help notification of that index was already shown.
bool IsHelpNotificationSeen(const ProfileManager& profile, uint32_t index);

class HelpAchieve : public kel::GUI::MenuHandler {
public:
    static constexpr uint32_t kAchievements = 34;

    // Without a menu manager the list makes its own, screen-sized with the game's skin.
    HelpAchieve(IHelpAchieveController* controller, kel::GUI::MenuManager* menus);
    ~HelpAchieve() override;

    void load() override;
    void onDraw() override;
    void onUpdate(kel::GUI::Container*) override {}
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    bool onPointerMove(int32_t x, int32_t y) override;
    bool onPointerUp(int32_t x, int32_t y, int32_t button) override;
    bool onPointerDown(int32_t x, int32_t y, int32_t button) override;

    // Showing rebuilds the list and selects achievement 0.
    void Show(bool show);
    void BuildList();
    void SelectAchievement(uint32_t index);

    kel::GUI::MenuManager* menus() const { return menus_; }

    IHelpAchieveController* controller;
    bool open = false;
    uint32_t selected = 0;

private:
    kel::GUI::Window* popup() const;
    void close();

    kel::GUI::MenuManager* menus_;
    bool ownsMenus_;
};

} // namespace vdr
