// The game's popup control ("VDRPopup" in layouts): the framed dialog window.
#pragma once

#include "gui/Window.h"

namespace vdr {

class Popup : public kel::GUI::Window {
public:
    Popup(const char* name, kel::GUI::ParentControl* parent);

    // The creator registered under "VDRPopup".
    static kel::GUI::Control* Create(const char* name, kel::GUI::ParentControl* parent);
};

} // namespace vdr
