// The device's state block (render, stage and sampler states, transforms, viewport...) with its defaults.
#pragma once

#include "d3d9/d3d9types.h"

namespace d3d9 {

constexpr DWORD kRenderStateCount = 256;
constexpr DWORD kMaxRenderTargets = 4;
constexpr DWORD kTextureStageCount = 8;
constexpr DWORD kTextureStageStateCount = D3DTSS_CONSTANT + 1;
constexpr DWORD kPixelSamplerCount = 16;
// 16 pixel samplers, the displacement-map sampler and 4 vertex samplers.
constexpr DWORD kSamplerCount = kPixelSamplerCount + 1 + 4;
constexpr DWORD kSamplerStateCount = D3DSAMP_DMAPOFFSET + 1;
constexpr DWORD kWorldMatrixCount = 256;
// View, projection, 8 texture transforms, then the world matrices.
constexpr DWORD kTransformCount = 2 + 8 + kWorldMatrixCount;

// Later stages add lights, clip planes, vertex input and shader constants here; bindings that hold
// references (render targets, textures, buffers, shaders) live in the device, which counts them.
struct DeviceState {
    DWORD renderStates[kRenderStateCount];
    DWORD stageStates[kTextureStageCount][kTextureStageStateCount];
    DWORD samplerStates[kSamplerCount][kSamplerStateCount];
    D3DMATRIX transforms[kTransformCount];
    D3DVIEWPORT9 viewport;
    RECT scissorRect;
    D3DMATERIAL9 material;

    // Direct3D 9's state for a device whose first render target is width x height; the depth test
    // starts on only when the device has an automatic depth-stencil surface.
    void SetDefaults(UINT width, UINT height, bool autoDepthStencil);
};

// Index into DeviceState::samplerStates for a sampler number (0-15, D3DDMAPSAMPLER,
// D3DVERTEXTEXTURESAMPLER0-3), or -1.
int SamplerSlot(DWORD sampler);
// Index into DeviceState::transforms, or -1 for a state that is not a transform.
int TransformSlot(D3DTRANSFORMSTATETYPE state);

DWORD FloatBits(float value);

} // namespace d3d9
