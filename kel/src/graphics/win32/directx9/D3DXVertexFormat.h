// The Direct3D 9 form of a vertex format: a vertex declaration in stream 0.
#pragma once

#include "d3d9/d3d9.h"
#include "graphics/VertexFormat.h"

#include <vector>

namespace kel {

class D3DXVertexFormat : public VertexFormat {
public:
    explicit D3DXVertexFormat(IDirect3DDevice9* device);
    ~D3DXVertexFormat() override;

    // Sets no declaration when building failed.
    void bind() override;
    void build() override;

    // The declaration's records for a list of codes, D3DDECL_END last; unknown codes are skipped. The
    // colour element advances the offset by its own 4 bytes.
    static std::vector<D3DVERTEXELEMENT9> declarationFor(const std::vector<int32_t>& codes, uint32_t* vertexSize);

    uint32_t vertexSize() const { return vertexSize_; }
    IDirect3DVertexDeclaration9* declaration() const { return declaration_; }

private:
    uint32_t vertexSize_ = 0;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    IDirect3DDevice9* device_;
};

} // namespace kel
