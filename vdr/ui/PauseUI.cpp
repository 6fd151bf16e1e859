// The pause menu: its buttons to statuses and the lid-2 rule for the encyclopedia and achievements buttons.
#include "ui/PauseUI.h"

#include "gui/Container.h"
#include "gui/Control.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/GameController.h"
#include "profile/ProfileManager.h"
#include "ui/GameMenu.h"

#include <cstring>

namespace vdr {

namespace {

// The names must match the controls of the pause popup exactly, as onControlEvent finds the status
// by comparing them. A new button needs a row here and the array size raised.
const struct {
    const char* name;
    GameStatus status;
} kButtons[7] = {
    {"button-menu-continue", GAME_STATUS_UNPAUSE},      {"button-menu-options", GAME_STATUS_OPTIONS},
    {"button-menu-restart", GAME_STATUS_CONFIRM_RESTART}, {"button-menu-help", GAME_STATUS_HELP},
    {"button-menu-animals", GAME_STATUS_TO_HELP_ANIMALS}, {"button-menu-achieve", GAME_STATUS_TO_HELP_ACHIEVE},
    {"button-menu-exit", GAME_STATUS_CONFIRM_EXIT},
};

} // namespace

PauseUI::PauseUI(GameMenu* ownerValue) : owner(ownerValue) { deleteWithWindow = true; }

void PauseUI::onActivate()
{
    // Each step of the lookup may fail, and then the buttons stay as they were.
    kel::GUI::Window* window = owner && owner->menus() ? owner->menus()->getWindow("pause") : nullptr;
    kel::GUI::Control* popup = window ? window->getControl("popup-pause") : nullptr;
    kel::GUI::Container* buttons = popup ? popup->GetContainer() : nullptr;
    if (!buttons)
        return;
    // Without a level of lid 2 both stay disabled.
    const LevelRecord* level = ProfileManager::instance().findLevelByLid(2);
    // A missing level and a closed one both give false. The result is set either way, so each
    // activation also disables buttons that an earlier one had enabled.
    const bool open = level && (level->flags & LevelRecord::FLAG_OPEN) != 0;
    for (const char* name : {"button-menu-animals", "button-menu-achieve"}) {
        if (kel::GUI::Control* button = buttons->getControl(name))
            button->SetEnabled(open);
    }
}

void PauseUI::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    // The scene is checked along with the control because it receives the status.
    if (event.code != kel::GUI::EVENT_CLICK || !control || !control->name || !owner || !owner->scene)
        return;
    // The first matching row ends the search, so one click sets at most one status. A name outside
    // the table does nothing.
    for (const auto& button : kButtons) {
        if (std::strcmp(control->name, button.name) == 0) {
            owner->scene->setStatus(button.status);
            return;
        }
    }
}

} // namespace vdr
