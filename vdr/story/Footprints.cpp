// The prints walking figures leave on the ground: made as a foot lifts, faded and dropped as they age.
#include "story/CutsceneActors.h"
#include "story/SceneGameBrief.h"

namespace vdr {

void SceneGameBrief::placeFootprint(kel::MOModel*, const char*, int32_t, kel::Texture*, int32_t*) {}

void SceneGameBrief::drawFootprints() {}

} // namespace vdr
