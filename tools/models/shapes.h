// Procedural shapes (box, sphere, cylinder or cone) with their skin weights, appended to a mesh.
#pragma once

#include "description.h"

namespace mdl {

size_t ShapeVertexCount(const ShapeSpec& shape);
// Faces wind counter-clockwise seen from outside (right-hand rule gives the outward normal).
void AppendShape(const ShapeSpec& shape, const std::vector<Vec3>& jointPivots, Geometry& out);

} // namespace mdl
