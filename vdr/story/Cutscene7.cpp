// Cutscenes 7 and 8: the chef and the mayor together, then the elder in the village.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene7() {}

void SceneGameBrief::cutscene7()
{
    playDialogueOnly();
}

void SceneGameBrief::loadCutscene8() {}

void SceneGameBrief::cutscene8()
{
    playDialogueOnly();
}

} // namespace vdr
