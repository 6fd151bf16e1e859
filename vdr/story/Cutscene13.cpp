// Cutscene 13: the alien and the helper.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene13() {}

void SceneGameBrief::cutscene13()
{
    playDialogueOnly();
}

} // namespace vdr
