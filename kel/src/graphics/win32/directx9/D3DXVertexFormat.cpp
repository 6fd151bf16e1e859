// Vertex declarations from element codes, and drawing vertex batches from memory.
#include "graphics/win32/directx9/D3DXVertexBatch.h"
#include "graphics/win32/directx9/D3DXVertexFormat.h"

namespace kel {

namespace {

// Builds Direct3D 9 vertex declarations from lists of element codes, and draws vertex batches
// straight from memory. build sends the collected codes through declarationFor, which packs one
// record after another and reports the vertex size, then has the device create the declaration
// that bind later sets; until build has succeeded, bind does nothing. The batch half is separate:
// flush draws what has gathered and empties the batch. Both classes store the device pointer
// without taking a reference, so the device must outlive their use of it.
D3DVERTEXELEMENT9 Element(uint32_t offset, D3DDECLTYPE type, D3DDECLUSAGE usage, uint32_t usageIndex)
{
    D3DVERTEXELEMENT9 element;
    element.Stream = 0;
    element.Offset = static_cast<WORD>(offset);
    element.Type = static_cast<BYTE>(type);
    element.Method = D3DDECLMETHOD_DEFAULT;
    element.Usage = static_cast<BYTE>(usage);
    element.UsageIndex = static_cast<BYTE>(usageIndex);
    return element;
}

} // namespace

D3DXVertexFormat::D3DXVertexFormat(IDirect3DDevice9* device) : device_(device) {}

D3DXVertexFormat::~D3DXVertexFormat()
{
    if (declaration_)
        declaration_->Release();
}

// Offsets are the running sum of the element sizes, so the order of the codes is the order in
// memory. Codes 0, 2, 7 give offsets 0, 12 and 16 and a vertex size of 24.
std::vector<D3DVERTEXELEMENT9> D3DXVertexFormat::declarationFor(const std::vector<int32_t>& codes,
                                                                uint32_t* vertexSize)
{
    std::vector<D3DVERTEXELEMENT9> records;
    records.reserve(codes.size() + 1);
    uint32_t offset = 0;
    uint32_t blendWeights = 0;
    uint32_t texCoords = 0;
    for (int32_t code : codes) {
        D3DDECLTYPE type;
        D3DDECLUSAGE usage;
        uint32_t index = 0;
        uint32_t bytes;
        if (code == VE_POSITION || code == VE_NORMAL || code == VE_TANGENT || code == VE_BINORMAL) {
            type = D3DDECLTYPE_FLOAT3;
            usage = code == VE_POSITION  ? D3DDECLUSAGE_POSITION
                    : code == VE_NORMAL  ? D3DDECLUSAGE_NORMAL
                    : code == VE_TANGENT ? D3DDECLUSAGE_TANGENT
                                         : D3DDECLUSAGE_BINORMAL;
            bytes = 12;
        } else if (code == VE_COLOR) {
            type = D3DDECLTYPE_D3DCOLOR;
            usage = D3DDECLUSAGE_COLOR;
            bytes = 4;
        } else if (code == VE_BLEND_WEIGHT) {
            type = D3DDECLTYPE_FLOAT4;
            usage = D3DDECLUSAGE_BLENDWEIGHT;
            index = blendWeights++;
            bytes = 16;
        } else if (code == VE_BLEND_INDICES) {
            type = D3DDECLTYPE_D3DCOLOR;
            usage = D3DDECLUSAGE_BLENDINDICES;
            bytes = 4;
        } else if (code >= VE_TEXCOORD2_FIRST && code <= VE_TEXCOORD4_LAST) {
            const bool two = code < VE_TEXCOORD4_FIRST;
            type = two ? D3DDECLTYPE_FLOAT2 : D3DDECLTYPE_FLOAT4;
            usage = D3DDECLUSAGE_TEXCOORD;
            // The index counts texture coordinates in list order, across both widths; the code's
            // own number picks just the width. Codes 7 and 15 become TEXCOORD0 and TEXCOORD1.
            index = texCoords++;
            bytes = two ? 8 : 16;
        } else {
            continue;
        }
        records.push_back(Element(offset, type, usage, index));
        offset += bytes;
    }
    // Direct3D finds the end of the array by this record; it adds nothing to the vertex size.
    records.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    if (vertexSize)
        *vertexSize = offset;
    return records;
}

void D3DXVertexFormat::build()
{
    // A second build replaces the first declaration instead of leaking it.
    if (declaration_) {
        declaration_->Release();
        declaration_ = nullptr;
    }
    const std::vector<D3DVERTEXELEMENT9> records = declarationFor(elements_, &vertexSize_);
    if (device_)
        device_->CreateVertexDeclaration(records.data(), &declaration_);
}

void D3DXVertexFormat::bind()
{
    if (device_ && declaration_)
        device_->SetVertexDeclaration(declaration_);
}

D3DXVertexBatch::D3DXVertexBatch(IDirect3DDevice9* device) : device_(device) {}

D3DXVertexBatch::~D3DXVertexBatch() = default;

void D3DXVertexBatch::flush()
{
    // Whole triangles are drawn: a count of 8 gives 8 / 3 = 2, and the last two vertices are
    // dropped.
    if (device_ && vertices && count >= 3) {
        device_->SetFVF(kFormat);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(count / 3), vertices, kStride);
    }
    // The batch empties even when nothing could be drawn, so vertices do not pile up without a
    // device.
    count = 0;
}

} // namespace kel
