// The screen manager's back channels for the start-menu screens: options, help screens and the main-menu bundle.
#pragma once

#include "play/SceneMessage.h"

#include <cstdint>

namespace kel {
namespace GUI {
class Control;
}
}

namespace vdr {

// Given to the start-menu options window.
class IOptionsController {
public:
    virtual ~IOptionsController() = default;
    virtual void OnOptionsCancel() = 0;
    virtual void OnOptionsAccept() = 0;
    // A control directly inside the window "options"; null when there is none.
    virtual kel::GUI::Control* GetOptionsControl(const char* name) = 0;
};

// The three parts the start menus, the world map and the level scene reach the screen manager through.
class IMainMenu : public ISceneMessage, public IScreenManager, public IOptionsController {};

class IHelpAchieveController {
public:
    virtual ~IHelpAchieveController() = default;
    virtual void OnHelpAchieveClosed() = 0;
};

class IHelpAnimalsController {
public:
    virtual ~IHelpAnimalsController() = default;
    virtual void OnHelpAnimalsClosed() = 0;
};

} // namespace vdr
