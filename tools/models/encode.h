// Encoders for every model, animation and tag format the engine reads (FORMATS.md), byte for byte.
#pragma once

#include "model.h"

#include <string>

namespace mdl {

// Geometry blocks inside per-vertex files: binary in ".mobva", compact half floats in "vobva".
enum class BlockKind { Binary, Compact };

std::string EncodeMob(const Model& model);
std::string EncodeMox(const Model& model);
std::string EncodeMobsa(const SkeletalAnimation& animation);
std::string EncodeMoxsa(const SkeletalAnimation& animation);
// version 0 (no header, no tags), 1 ("KVA" 1, binary tags) or 3 ("KVA" 3, compact tags).
std::string EncodePervertex(const VertexAnimation& animation, int version, BlockKind blocks);
std::string EncodeMoxva(const VertexAnimation& animation);

// Numbers as the XML files hold them: shortest text that reads back to the same float.
std::string FormatFloat(float value);

} // namespace mdl
