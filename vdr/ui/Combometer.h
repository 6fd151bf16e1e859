// The game's combo meter control ("VDRCombometer" in layouts): the HUD's combo meter.
#pragma once

#include "gui/ProgressBar.h"

namespace vdr {

class Combometer : public kel::GUI::ProgressBar {
public:
    Combometer(const char* name, kel::GUI::ParentControl* parent);

    // The creator registered under "VDRCombometer".
    static kel::GUI::Control* Create(const char* name, kel::GUI::ParentControl* parent);
};

} // namespace vdr
