// Cutscene 2_5: the UFO arrives at the grand farm and the bear runs.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene2_5() {}

void SceneGameBrief::cutscene2_5()
{
    playDialogueOnly();
}

} // namespace vdr
