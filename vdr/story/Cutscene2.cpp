// Cutscene 2: the grand farm's stages, the light cycle and the shrinking cow.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene2() {}

void SceneGameBrief::cutscene2()
{
    playDialogueOnly();
}

} // namespace vdr
