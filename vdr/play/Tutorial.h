// The commands through which the tutorial runner drives the level; the level's trigger registry is its base.
#pragma once

#include "profile/GameTriggers.h"

namespace vdr {

class ITutorial : public GameTriggers {
public:
    ~ITutorial() override = default;

    virtual void updateGame() {}
    // Opens or closes the tutorial dialog.
    virtual void showTutorialDialog(bool) {}
    // Removes every tutorial arrow and hint.
    virtual void clearHints() {}
};

} // namespace vdr
