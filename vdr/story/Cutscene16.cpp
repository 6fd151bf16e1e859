// Cutscene 16 and the intro.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCutscene16() {}

void SceneGameBrief::cutscene16()
{
    playDialogueOnly();
}

void SceneGameBrief::loadCutsceneIntro() {}

void SceneGameBrief::cutsceneIntro()
{
    playDialogueOnly();
}

} // namespace vdr
