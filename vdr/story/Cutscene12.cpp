// Cutscene 12: the sorrowing helper beside the landed UFO.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene12() {}

void SceneGameBrief::cutscene12()
{
    playDialogueOnly();
}

} // namespace vdr
