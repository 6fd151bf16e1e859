// The flat footprint quads that walking creatures and the story hub's walkers leave on the ground.
#pragma once

#include "core/Math.h"

#include <cstdint>

namespace kel {
class VertexBatch;
}

namespace vdr {

// Appends the square of half side s about c, spanned by the axes a and b, as two textured triangles
// (x, y, z, u, v); the batch grows by 134 vertices when fewer than 7 are free. False when it cannot grow.
bool addFootprintQuad(kel::VertexBatch& batch, const kel::Vector3f& c, const kel::Vector3f& a, const kel::Vector3f& b,
                      float s);

// The alpha of a print of that age in seconds: 200 for two seconds, then down to 0 at three.
uint32_t FootprintAlpha(float age);

} // namespace vdr
