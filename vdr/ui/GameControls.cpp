// Registration of the game's control classes.
#include "ui/GameControls.h"

#include "gui/ControlFactory.h"
#include "ui/Combometer.h"
#include "ui/GoalsPanel.h"
#include "ui/Popup.h"

namespace vdr {

// Ties three layout names to the Create functions of their classes, so that the control factory
// can build these controls by name.
void RegisterGameControls()
{
    kel::GUI::ControlFactory& factory = kel::GUI::ControlFactory::instance();
    factory.registerControl("VDRPopup", &Popup::Create);
    factory.registerControl("VDRGoals", &GoalsPanel::Create);
    factory.registerControl("VDRCombometer", &Combometer::Create);
}

} // namespace vdr
