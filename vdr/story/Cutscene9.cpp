// Cutscene 9: the confectioner's grief in the village.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene9() {}

void SceneGameBrief::cutscene9()
{
    playDialogueOnly();
}

} // namespace vdr
