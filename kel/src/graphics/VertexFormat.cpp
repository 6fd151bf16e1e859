// The parts of vertex formats and vertex batches that do not depend on the renderer.
#include "graphics/VertexBatch.h"
#include "graphics/VertexFormat.h"

#include <cstdlib>

namespace kel {

void VertexFormat::addElement(int code) { elements_.push_back(code); }

VertexFormat::~VertexFormat() = default;

// The block comes from the C allocator because callers grow it with realloc.
VertexBatch::VertexBatch()
    : vertices(static_cast<float*>(std::malloc(static_cast<size_t>(kInitialCapacity) * kStride))), count(0),
      capacity(vertices ? kInitialCapacity : 0)
{
}

VertexBatch::~VertexBatch() { std::free(vertices); }

} // namespace kel
