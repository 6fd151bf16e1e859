// Cutscene 3: the trader walks in at the grand farm.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene3() {}

void SceneGameBrief::cutscene3()
{
    playDialogueOnly();
}

} // namespace vdr
