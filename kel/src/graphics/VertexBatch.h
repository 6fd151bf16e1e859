// A growable array of textured vertices that game code fills in place and draws as a triangle list.
#pragma once

#include <cstdint>

namespace kel {

class VertexBatch {
public:
    static constexpr int32_t kFloatsPerVertex = 5; // x, y, z, u, v
    static constexpr int32_t kStride = 20;
    static constexpr int32_t kInitialCapacity = 128;

    VertexBatch();
    virtual ~VertexBatch();
    // Draws count ÷ 3 triangles and empties the batch.
    virtual void flush() = 0;

    // Public on purpose: callers write after the vertices in use and advance count; a caller that grows
    // the block with realloc raises capacity.
    float* vertices;
    int32_t count;
    int32_t capacity;

private:
    VertexBatch(const VertexBatch&) = delete;
    VertexBatch& operator=(const VertexBatch&) = delete;
};

} // namespace kel
