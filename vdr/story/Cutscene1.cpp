// Cutscene 1: the car arrives at the grand farm with the child, the grandparents meet it, the robot joins.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene1() {}

void SceneGameBrief::cutscene1()
{
    playDialogueOnly();
}

} // namespace vdr
