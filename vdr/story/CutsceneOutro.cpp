// The outro: the characters dance in the town while the credits roll.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutsceneOutro() {}

void SceneGameBrief::cutsceneOutro()
{
    playDialogueOnly();
}

} // namespace vdr
