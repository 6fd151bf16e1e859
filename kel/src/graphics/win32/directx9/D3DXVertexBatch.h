// The Direct3D 9 form of a vertex batch: drawn from memory as a triangle list.
#pragma once

#include "d3d9/d3d9.h"
#include "graphics/VertexBatch.h"

namespace kel {

class D3DXVertexBatch : public VertexBatch {
public:
    static constexpr DWORD kFormat = D3DFVF_XYZ | D3DFVF_TEX1;

    explicit D3DXVertexBatch(IDirect3DDevice9* device);
    ~D3DXVertexBatch() override;

    void flush() override;

private:
    IDirect3DDevice9* device_;
};

} // namespace kel
