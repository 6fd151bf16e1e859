// The game's combo meter control ("VDRCombometer" in layouts): the HUD's combo meter.
#pragma once

#include "gui/ProgressBar.h"

#include <cstdint>

namespace kel {
namespace GUI {
class Image;
}
} // namespace kel

namespace vdr {

class Combometer : public kel::GUI::ProgressBar {
public:
    Combometer(const char* name, kel::GUI::ParentControl* parent);
    ~Combometer() override;

    // The creator registered under "VDRCombometer".
    static kel::GUI::Control* Create(const char* name, kel::GUI::ParentControl* parent);

    // The bar, then five graduation marks from the top with their bonus labels, lit up to the peak.
    void Draw() override;

    kel::GUI::Image* graduation = nullptr;
    int32_t labels[5] = {20, 50, 100, 300, 500};
    // The highest fill since the meter was last empty or full: reached marks stay lit while it drains.
    float peak = 0.0f;
};

} // namespace vdr
