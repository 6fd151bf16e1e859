// Cutscene 15: the town gathers as the UFO drops the travellers.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene15() {}

void SceneGameBrief::cutscene15()
{
    playDialogueOnly();
}

} // namespace vdr
