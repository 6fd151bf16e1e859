// Vertex declarations: checking elements, FVF codes as declarations, and OpenGL attribute formats.
#include "d3d9/declaration.h"
#include "d3d9/device.h"

#include <algorithm>
#include <mutex>

namespace d3d9 {
namespace {

// Turns Direct3D 9 vertex layouts into OpenGL attribute formats. ElementsFromFvf expands an FVF
// code into an element list, and Create checks such a list up to its end marker before the
// constructor condenses it into the VertexInputs flags. The vertex array is made on the first call
// of vertexArray, with LocationOf choosing the attribute slot and TypeOf the format, and is reused
// until the destructor queues it for deletion. A type that TypeOf refuses makes Create fail and
// adds nothing to a stride.
struct TypeInfo {
    GLint size; // GL_BGRA for D3DCOLOR, which reaches programs as (r, g, b, a) from bytes B, G, R, A
    GLenum type;
    GLboolean normalized;
    UINT bytes;
};

bool TypeOf(BYTE declType, TypeInfo& out)
{
    switch (declType) {
    case D3DDECLTYPE_FLOAT1: out = {1, GL_FLOAT, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_FLOAT2: out = {2, GL_FLOAT, GL_FALSE, 8}; return true;
    case D3DDECLTYPE_FLOAT3: out = {3, GL_FLOAT, GL_FALSE, 12}; return true;
    case D3DDECLTYPE_FLOAT4: out = {4, GL_FLOAT, GL_FALSE, 16}; return true;
    case D3DDECLTYPE_D3DCOLOR: out = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4}; return true;
    case D3DDECLTYPE_UBYTE4: out = {4, GL_UNSIGNED_BYTE, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_SHORT2: out = {2, GL_SHORT, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_SHORT4: out = {4, GL_SHORT, GL_FALSE, 8}; return true;
    case D3DDECLTYPE_UBYTE4N: out = {4, GL_UNSIGNED_BYTE, GL_TRUE, 4}; return true;
    case D3DDECLTYPE_SHORT2N: out = {2, GL_SHORT, GL_TRUE, 4}; return true;
    case D3DDECLTYPE_SHORT4N: out = {4, GL_SHORT, GL_TRUE, 8}; return true;
    case D3DDECLTYPE_USHORT2N: out = {2, GL_UNSIGNED_SHORT, GL_TRUE, 4}; return true;
    case D3DDECLTYPE_USHORT4N: out = {4, GL_UNSIGNED_SHORT, GL_TRUE, 8}; return true;
    // OpenGL reads packed 10-bit types only as four components; the fourth is the two top bits.
    case D3DDECLTYPE_UDEC3: out = {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_DEC3N: out = {4, GL_INT_2_10_10_10_REV, GL_TRUE, 4}; return true;
    case D3DDECLTYPE_FLOAT16_2: out = {2, GL_HALF_FLOAT, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_FLOAT16_4: out = {4, GL_HALF_FLOAT, GL_FALSE, 8}; return true;
    default: return false;
    }
}

// Counts the components a layout supplies, which is not always what OpenGL fetches: the packed
// 10-bit types give 3 here but size 4 in TypeOf. The default of 4 also answers for types TypeOf
// refuses, so check the type there first.
BYTE Components(BYTE declType)
{
    switch (declType) {
    case D3DDECLTYPE_FLOAT1: return 1;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_FLOAT16_2: return 2;
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: return 3;
    default: return 4;
    }
}

D3DVERTEXELEMENT9 Element(WORD offset, D3DDECLTYPE type, D3DDECLUSAGE usage, BYTE index)
{
    return {0, offset, static_cast<BYTE>(type), D3DDECLMETHOD_DEFAULT, static_cast<BYTE>(usage), index};
}

} // namespace

// POSITION and POSITIONT share one slot. Usages without a slot, such as PSIZE, and indices past
// the last one give -1, and vertexArray then leaves the element out. Texture coordinate set 7
// gives 6 + 7 = 13, the last slot before the tangent.
int LocationOf(BYTE usage, BYTE usageIndex)
{
    switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT: return usageIndex == 0 ? kAttribPosition : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? kAttribBlendWeight : -1;
    case D3DDECLUSAGE_BLENDINDICES: return usageIndex == 0 ? kAttribBlendIndices : -1;
    case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? kAttribNormal : -1;
    case D3DDECLUSAGE_COLOR: return usageIndex < 2 ? kAttribColor0 + usageIndex : -1;
    case D3DDECLUSAGE_TEXCOORD: return usageIndex < kMaxTexCoords ? kAttribTexCoord0 + usageIndex : -1;
    case D3DDECLUSAGE_TANGENT: return usageIndex == 0 ? kAttribTangent : -1;
    case D3DDECLUSAGE_BINORMAL: return usageIndex == 0 ? kAttribBinormal : -1;
    default: return -1;
    }
}

// The offset grows as each part is appended, so the order of the blocks below is the memory order
// of an FVF vertex. Position, normal and one two-float coordinate set land at 0, 12 and 24 and end
// at 32. After a false return the list may be partly filled and has no end marker.
bool ElementsFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& elements)
{
    elements.clear();
    WORD offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position) {
    case 0: break;
    case D3DFVF_XYZ:
        elements.push_back(Element(offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0));
        offset += 12;
        break;
    case D3DFVF_XYZRHW:
        elements.push_back(Element(offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0));
        offset += 16;
        break;
    case D3DFVF_XYZW:
        elements.push_back(Element(offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0));
        offset += 16;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        elements.push_back(Element(offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0));
        offset += 12;
        int betas = static_cast<int>((position - D3DFVF_XYZ) / 2);
        const bool lastIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        const int weights = lastIndices ? betas - 1 : betas;
        if (weights > 4)
            return false;
        if (weights > 0) {
            elements.push_back(Element(offset, static_cast<D3DDECLTYPE>(D3DDECLTYPE_FLOAT1 + weights - 1),
                                       D3DDECLUSAGE_BLENDWEIGHT, 0));
            offset += static_cast<WORD>(4 * weights);
        }
        // With either LASTBETA flag, the last beta holds four packed indices instead of a float,
        // so it becomes an element of its own with a four-byte type.
        if (lastIndices) {
            elements.push_back(Element(offset,
                                       (fvf & D3DFVF_LASTBETA_D3DCOLOR) ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4,
                                       D3DDECLUSAGE_BLENDINDICES, 0));
            offset += 4;
        }
        break;
    }
    default: return false;
    }
    if (fvf & D3DFVF_NORMAL) {
        elements.push_back(Element(offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0));
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        elements.push_back(Element(offset, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0));
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        elements.push_back(Element(offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0));
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        elements.push_back(Element(offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1));
        offset += 4;
    }
    const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold values up to 15, but there are only kMaxTexCoords attribute slots
    // for coordinate sets.
    if (texCount > kMaxTexCoords)
        return false;
    for (DWORD i = 0; i < texCount; ++i) {
        static const D3DDECLTYPE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                              D3DDECLTYPE_FLOAT1};
        // Each set has a two-bit size code from bit 16 up, so set 1 uses bits 18 and 19. Code 0
        // means two floats and 3 means one, hence the table's order. The sizes are all floats,
        // which is why four bytes per component is right for the offset below.
        const D3DDECLTYPE type = kTypes[(fvf >> (i * 2 + 16)) & 3];
        elements.push_back(Element(offset, type, D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i)));
        offset += static_cast<WORD>(4 * Components(static_cast<BYTE>(type)));
    }
    elements.push_back(D3DDECL_END());
    return true;
}

// Takes the furthest end of any element as the stride. An invalid code gives 0, and so does a code
// without any vertex data.
UINT FvfStride(DWORD fvf)
{
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!ElementsFromFvf(fvf, elements))
        return 0;
    UINT stride = 0;
    for (const D3DVERTEXELEMENT9& e : elements) {
        TypeInfo info;
        // The end marker carries stream 0xFF and describes no data, so it must not count.
        if (e.Stream != 0xFF && TypeOf(e.Type, info))
            stride = std::max<UINT>(stride, e.Offset + info.bytes);
    }
    return stride;
}

// Returns null without allocating anything when an element fails a check. The input needs an end
// marker, which is not copied into the stored list.
VertexDeclaration* VertexDeclaration::Create(Device* device, const D3DVERTEXELEMENT9* elements, DWORD fvf,
                                             bool implicit)
{
    if (!elements)
        return nullptr;
    std::vector<D3DVERTEXELEMENT9> list;
    for (UINT i = 0;; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        if (e.Stream == 0xFF)
            break;
        // Tested after the end marker, so a full list of MAXD3DDECLLENGTH elements followed by its
        // marker still passes, and reading stops one entry past the limit when no marker comes.
        if (i >= MAXD3DDECLLENGTH)
            return nullptr;
        TypeInfo info;
        if (e.Stream >= kMaxStreams || !TypeOf(e.Type, info) || e.Method != D3DDECLMETHOD_DEFAULT ||
            e.Usage > D3DDECLUSAGE_SAMPLE || (e.Offset & 3) != 0)
            return nullptr;
        // An element per usage and index, as Direct3D requires.
        for (const D3DVERTEXELEMENT9& other : list)
            if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex)
                return nullptr;
        list.push_back(e);
    }
    return new VertexDeclaration(device, std::move(list), fvf, implicit);
}

VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf,
                                     bool implicit)
    : ResourceBase(device, D3DRTYPE_FORCE_DWORD, D3DPOOL_DEFAULT, implicit), elements_(std::move(elements)), fvf_(fvf)
{
    // Create has kept each stream below kMaxStreams, so the shift stays within the 32-bit mask.
    // Elements with other usages or indices still set their stream's bit, because their data
    // belongs to the layout even though no flag describes them.
    for (const D3DVERTEXELEMENT9& e : elements_) {
        inputs_.streams |= 1u << e.Stream;
        if (e.Usage == D3DDECLUSAGE_POSITIONT && e.UsageIndex == 0)
            inputs_.positionT = true;
        else if (e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0)
            inputs_.positionW = Components(e.Type) == 4;
        else if (e.Usage == D3DDECLUSAGE_NORMAL && e.UsageIndex == 0)
            inputs_.normal = true;
        else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0)
            inputs_.diffuse = true;
        else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 1)
            inputs_.specular = true;
        else if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex < kMaxTexCoords)
            inputs_.texCoordSize[e.UsageIndex] = Components(e.Type);
    }
}

// The last reference may go on a thread that cannot use the context, so the name is handed to the
// device instead of being deleted here. A layout that never needed a vertex array has nothing to
// hand over.
VertexDeclaration::~VertexDeclaration()
{
    if (vertexArray_)
        device()->deleteVertexArrayLater(vertexArray_);
}

HRESULT VertexDeclaration::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DVertexDeclaration9) {
        AddRef();
        *object = static_cast<IDirect3DVertexDeclaration9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count includes the end marker. An application can pass a null array to learn it and then
// call again; the incoming value of pNumElements is not read, so the array must have room for the
// whole list.
HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements)
{
    if (!pNumElements)
        return D3DERR_INVALIDCALL;
    const UINT count = static_cast<UINT>(elements_.size()) + 1;
    if (pElement) {
        for (size_t i = 0; i < elements_.size(); ++i)
            pElement[i] = elements_[i];
        pElement[elements_.size()] = D3DDECL_END();
    }
    *pNumElements = count;
    return D3D_OK;
}

// Needs the device's context to be current. Building once is enough because the elements do not
// change after construction.
GLuint VertexDeclaration::vertexArray()
{
    if (vertexArray_)
        return vertexArray_;
    glCreateVertexArrays(1, &vertexArray_);
    for (const D3DVERTEXELEMENT9& e : elements_) {
        const int location = LocationOf(e.Usage, e.UsageIndex);
        TypeInfo info;
        if (location < 0 || !TypeOf(e.Type, info))
            continue;
        const GLuint loc = static_cast<GLuint>(location);
        glEnableVertexArrayAttrib(vertexArray_, loc);
        // This is the converting form of the call, so integer types such as UBYTE4 blend indices
        // reach the program as floats: byte 3 arrives as 3.0, or as 3/255 when normalized.
        glVertexArrayAttribFormat(vertexArray_, loc, info.size, info.type, info.normalized, e.Offset);
        // The binding index is the stream number, so a draw can attach a stream's buffer without
        // knowing which attributes read it.
        glVertexArrayAttribBinding(vertexArray_, loc, e.Stream);
    }
    return vertexArray_;
}

} // namespace d3d9
