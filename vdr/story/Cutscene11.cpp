// Cutscene 11: the car's arrival and the landing UFO.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene11() {}

void SceneGameBrief::cutscene11()
{
    playDialogueOnly();
}

} // namespace vdr
