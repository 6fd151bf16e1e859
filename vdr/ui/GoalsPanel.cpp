// Construction of the goals panel control; its drawing and behaviour come with the game's interface.
#include "ui/GoalsPanel.h"

namespace vdr {

GoalsPanel::GoalsPanel(const char* name, kel::GUI::ParentControl* parent) : kel::GUI::Panel(name, parent) {}

kel::GUI::Control* GoalsPanel::Create(const char* name, kel::GUI::ParentControl* parent) { return new GoalsPanel(name, parent); }

} // namespace vdr
