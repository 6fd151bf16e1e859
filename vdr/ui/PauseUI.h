// The in-level pause menu's handler: each of its seven buttons sets one game status on the level.
#pragma once

#include "gui/MenuHandler.h"

namespace vdr {

class GameMenu;

class PauseUI : public kel::GUI::MenuHandler {
public:
    explicit PauseUI(GameMenu* owner);

    // The encyclopedia and the achievements list are offered once the level with lid 2 is open.
    void onActivate() override;
    void onUpdate(kel::GUI::Container*) override {}
    // A click on one of the seven buttons sets its status; nothing else reacts.
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;

    GameMenu* owner;
};

} // namespace vdr
