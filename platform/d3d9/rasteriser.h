// How the layer tells a rasteriser that runs on the processor from one on a graphics card.
#pragma once

#include "d3d9/d3d9.h"

#include <string>

namespace d3d9 {

// The adapter identifiers Direct3D gives its software rasteriser (the basic render driver).
constexpr DWORD kSoftwareVendorId = 0x1414;
constexpr DWORD kSoftwareDeviceId = 0x008C;

// Whether an OpenGL renderer string names a rasteriser that runs on the processor (Mesa's llvmpipe, softpipe
// or swrast).
bool IsSoftwareRenderer(const std::string& renderer);

} // namespace d3d9
