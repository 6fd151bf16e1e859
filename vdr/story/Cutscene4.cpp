// Cutscenes 4 and 4_5: on the player's farm and back at the grand farm.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene4() {}

void SceneGameBrief::cutscene4()
{
    playDialogueOnly();
}

void SceneGameBrief::loadCutscene4_5() {}

void SceneGameBrief::cutscene4_5()
{
    playDialogueOnly();
}

} // namespace vdr
