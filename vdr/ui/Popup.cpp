// Construction of the popup control; its drawing and behaviour come with the game's interface.
#include "ui/Popup.h"

namespace vdr {

Popup::Popup(const char* name, kel::GUI::ParentControl* parent) : kel::GUI::Window(name, parent) {}

kel::GUI::Control* Popup::Create(const char* name, kel::GUI::ParentControl* parent) { return new Popup(name, parent); }

} // namespace vdr
