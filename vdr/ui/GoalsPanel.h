// The game's goals panel control ("VDRGoals" in layouts): the goal slots of the level HUD.
#pragma once

#include "gui/Panel.h"

namespace vdr {

class GoalsPanel : public kel::GUI::Panel {
public:
    GoalsPanel(const char* name, kel::GUI::ParentControl* parent);

    // The creator registered under "VDRGoals".
    static kel::GUI::Control* Create(const char* name, kel::GUI::ParentControl* parent);
};

} // namespace vdr
