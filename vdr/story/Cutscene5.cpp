// Cutscenes 5 and 6: the mayor and the chef in the town.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene5() {}

void SceneGameBrief::cutscene5()
{
    playDialogueOnly();
}

void SceneGameBrief::loadCutscene6() {}

void SceneGameBrief::cutscene6()
{
    playDialogueOnly();
}

} // namespace vdr
