// Construction of the combo meter control; its drawing and behaviour come with the game's interface.
#include "ui/Combometer.h"

namespace vdr {

Combometer::Combometer(const char* name, kel::GUI::ParentControl* parent) : kel::GUI::ProgressBar(name, parent) {}

kel::GUI::Control* Combometer::Create(const char* name, kel::GUI::ParentControl* parent) { return new Combometer(name, parent); }

} // namespace vdr
