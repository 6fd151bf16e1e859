// IDirect3DVertexDeclaration9 and flexible vertex formats: vertex layouts and their OpenGL vertex arrays.
#pragma once

#include "d3d9/gl.h"
#include "d3d9/resource.h"

#include <vector>

namespace d3d9 {

constexpr DWORD kMaxStreams = 16;
constexpr DWORD kMaxTexCoords = 8;

// Fixed attribute locations by usage, shared by the fixed-function programs and (later) translated
// shaders, so one vertex array serves both: -1 for an element no program reads.
enum AttributeLocation : int {
    kAttribPosition = 0,
    kAttribBlendWeight = 1,
    kAttribBlendIndices = 2,
    kAttribNormal = 3,
    kAttribColor0 = 4,
    kAttribColor1 = 5,
    kAttribTexCoord0 = 6, // to 13
    kAttribTangent = 14,
    kAttribBinormal = 15,
};
int LocationOf(BYTE usage, BYTE usageIndex);

// What the fixed-function pipeline needs to know about a layout.
struct VertexInputs {
    bool positionT = false; // pre-transformed screen positions (XYZRHW / POSITIONT)
    bool positionW = false; // four-component object positions
    bool normal = false;
    bool diffuse = false;
    bool specular = false;
    BYTE texCoordSize[kMaxTexCoords] = {}; // components of each coordinate set, 0 when absent
    uint32_t streams = 0;                  // bit per stream the layout reads
};

// A declaration is not a resource in Direct3D, but shares the resources' counting: public references
// plus device bindings. Declarations the device makes for FVF codes are implicit and device-owned.
class VertexDeclaration final : public IDirect3DVertexDeclaration9, public ResourceBase {
public:
    // Checks the elements as Direct3D does; null when they are invalid.
    static VertexDeclaration* Create(Device* device, const D3DVERTEXELEMENT9* elements, DWORD fvf, bool implicit);
    ~VertexDeclaration() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return getDevice(ppDevice); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;

    const VertexInputs& inputs() const { return inputs_; }
    DWORD fvf() const { return fvf_; }
    // On the device's thread: the vertex array with this layout's attribute formats; streams are bound per draw.
    GLuint vertexArray();

private:
    VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf, bool implicit);

    std::vector<D3DVERTEXELEMENT9> elements_; // without the end marker
    DWORD fvf_;
    VertexInputs inputs_;
    GLuint vertexArray_ = 0;
};

// The elements of an FVF code (end marker included); false when the code is invalid.
bool ElementsFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& elements);
// Bytes per vertex of an FVF code.
UINT FvfStride(DWORD fvf);

} // namespace d3d9
