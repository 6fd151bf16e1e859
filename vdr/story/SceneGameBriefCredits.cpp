// The credits: the town under a flying camera, four walking figures and the rolling text over a dark overlay.
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::loadCredits() {}

void SceneGameBrief::updateCreditsCamera() {}

void SceneGameBrief::drawCreditsText() {}

} // namespace vdr
