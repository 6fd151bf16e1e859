// The game's own control classes, registered with the control factory under their layout names.
#pragma once

namespace vdr {

// "VDRPopup", "VDRGoals" and "VDRCombometer"; registering again changes nothing.
void RegisterGameControls();

} // namespace vdr
