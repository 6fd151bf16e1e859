// Cutscene 14: the trader taken in the UFO's light.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene14() {}

void SceneGameBrief::cutscene14()
{
    playDialogueOnly();
}

} // namespace vdr
