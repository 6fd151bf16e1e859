// Resource limits a test can impose on the layer: a device then refuses what a weaker card would.
#pragma once

namespace d3d9 {

// While set, every texture asked for with render-target usage is refused with D3DERR_OUTOFVIDEOMEMORY.
void SetRenderTargetTexturesRefused(bool refused);
bool RenderTargetTexturesRefused();

} // namespace d3d9
