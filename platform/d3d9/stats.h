// Counters of the layer's work that tests and benchmarks read.
#pragma once

#include <cstdint>

namespace d3d9 {

// Bytes of vertex and index buffers copied towards OpenGL (own stores and ring regions) since the start.
uint64_t BufferBytesUploaded();

// Draw calls handed to OpenGL since the start, on every device (a draw that reaches no pixels still counts).
uint64_t DrawCalls();

} // namespace d3d9
