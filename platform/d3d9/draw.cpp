// The device's drawing side: textures, buffers and layouts, their bindings, state application and draws.
#include "d3d9/device.h"
#include "d3d9/limits.h"
#include "d3d9/stats.h"
#include "d3d9/volume.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <typeinfo>

namespace d3d9 {
namespace {

// Used for the depth test and for both stencil faces. The default takes D3DCMP_ALWAYS together
// with values outside the enumeration, so an unknown function lets fragments through instead of
// hiding them.
GLenum CompareFunc(DWORD func)
{
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The two "both" factors have no case here because BlendFactors resolves them from the source
// state first. The constant-colour factors depend on glBlendColor, which ApplyRenderStates sets
// from D3DRS_BLENDFACTOR in the same pass. Unknown values act as one.
GLenum BlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    case D3DBLEND_SRCCOLOR2: return GL_SRC1_COLOR;
    case D3DBLEND_INVSRCCOLOR2: return GL_ONE_MINUS_SRC1_COLOR;
    default: return GL_ONE;
    }
}

// The two "both" factors set the destination factor from the source one.
void BlendFactors(DWORD src, DWORD dst, GLenum& glSrc, GLenum& glDst)
{
    // The destination state is ignored in the first two branches: with D3DBLEND_BOTHSRCALPHA as
    // source and D3DBLEND_ZERO as destination, the result is still source alpha and one minus
    // source alpha.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        glSrc = GL_SRC_ALPHA;
        glDst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        glSrc = GL_ONE_MINUS_SRC_ALPHA;
        glDst = GL_SRC_ALPHA;
    } else {
        glSrc = BlendFactor(src);
        glDst = BlendFactor(dst);
    }
}

GLenum BlendOp(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The names cross over between the two interfaces: Direct3D's INCR wraps while OpenGL's GL_INCR
// saturates. At a stencil value of 255, D3DSTENCILOP_INCR must give 0 (GL_INCR_WRAP) and
// D3DSTENCILOP_INCRSAT must stay at 255 (GL_INCR). Mapping them by name would swap the two.
GLenum StencilOp(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// The default takes D3DTADDRESS_WRAP and unknown values. D3DTADDRESS_MIRRORONCE mirrors once
// around zero and then clamps to the edge, which is why it doesn't share the endless
// GL_MIRRORED_REPEAT.
GLenum AddressMode(DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Turns a primitive count into the number of vertices to draw, or of indices for an indexed draw.
// Zero primitives of a strip or fan still give 2 vertices, so callers test the primitive count,
// not this result, to find an empty draw. On failure vertices is left unwritten.
bool PrimitiveMode(D3DPRIMITIVETYPE type, UINT count, GLenum& mode, GLsizei& vertices)
{
    // The sums are done in 64 bits: 0x80000000 lines times 2 would wrap to 0 in 32 bits and slip
    // through the range check below.
    const uint64_t n = count;
    uint64_t v = 0;
    switch (type) {
    case D3DPT_POINTLIST: mode = GL_POINTS; v = n; break;
    case D3DPT_LINELIST: mode = GL_LINES; v = n * 2; break;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; v = n + 1; break;
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; v = n * 3; break;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; v = n + 2; break;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; v = n + 2; break;
    default: return false;
    }
    // GLsizei is a signed 32-bit type. The longest triangle list accepted is 715,827,882
    // triangles, which is 2,147,483,646 vertices.
    if (v > 0x7FFFFFFF)
        return false;
    vertices = static_cast<GLsizei>(v);
    return true;
}

// D3DCOLOR packs alpha, red, green and blue from the top byte down, while OpenGL wants red first.
// 0x80FF4000 becomes about (1.0, 0.251, 0.0, 0.502).
void ColorValue(D3DCOLOR color, float out[4])
{
    out[0] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(color & 0xFF) / 255.0f;
    out[3] = static_cast<float>(color >> 24) / 255.0f;
}

void Store(const D3DCOLORVALUE& c, float out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Direct3D passes float-valued states as the bits of the float inside a DWORD, so 0x3F800000 means
// 1.0 and a numeric cast would be wrong. memcpy reads the bits without breaking the aliasing
// rules.
float BitsFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Under Direct3D's row-vector convention the product applies a first and then b, so the order of
// the arguments matters.
void MultiplyRows(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
{
    // The result is built in a temporary, so out may be the same matrix as a or b.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    out = r;
}

// Replaces the object in a device slot and moves the slot's binding along with it. Setting the
// object that is already there, or null over null, changes no count.
template <class T>
void Bind(T*& slot, T* object)
{
    if (slot == object)
        return;
    // The new binding is taken before the old one is dropped, and the slot already names the new
    // object when unbind runs. Whatever unbind sets off therefore finds no pointer to the outgoing
    // object in the device.
    if (object)
        object->bind();
    T* old = slot;
    slot = object;
    if (old)
        old->unbind();
}

// The device's object behind an application's interface, or null for one of another kind. Our classes are
// final, so the exact type tells it: a cross-cast costs more than the rest of a binding call.
template <class T, class Interface>
T* OwnObject(Interface* object, T* bound)
{
    // The exact-type test below would reject an object of a derived class, so this keeps anyone
    // from dropping final from a class without noticing that the test depends on it.
    static_assert(std::is_final_v<T>, "only a final class is known by its exact type");
    // Setting what is already bound is settled by comparing pointers, before any type information
    // is read. The bound object passed the test when it was first set.
    if (bound && object == static_cast<Interface*>(bound))
        return bound;
    // The object must not be null: typeid on a dereferenced null pointer throws std::bad_typeid.
    // Callers handle null as an unbind before they get here.
    return typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}

// Under the device's lock: binds an application's shader, which must be this device's (null unbinds).
template <class T, class Interface>
HRESULT SetShader(const Device* device, T*& slot, Interface* object)
{
    // No dirty flag is needed for a shader change. PrepareDraw looks at vertexShader_ on every
    // draw, and ApplyShaderProgram finds its program from the current shaders' ids each time.
    T* shader = nullptr;
    if (object) {
        shader = OwnObject(object, slot);
        // A refused shader leaves the slot as it was, so the previous shader stays in use.
        if (!shader || shader->device() != device)
            return D3DERR_INVALIDCALL;
    }
    Bind(slot, shader);
    return D3D_OK;
}

// Hands out the bound shader with a reference, as in Direct3D.
template <class T, class Interface>
HRESULT GetShader(DeviceMutex& mutex, T* const& slot, Interface** out)
{
    // The slot comes in by reference so that it is read after the lock is taken. Passed by value,
    // it would be read by the caller outside the lock and could name a shader that another thread
    // is replacing.
    if (!out)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex);
    *out = slot;
    // The reference belongs to the caller, who must release it. With no shader bound the answer is
    // null and still D3D_OK.
    if (slot)
        slot->AddRef();
    return D3D_OK;
}

// The usage bits that 2D and cube textures accept. TextureFormat refuses a request with any bit
// outside the set it is given, so allowing a new usage starts here.
constexpr DWORD kTextureUsage = D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP |
                                D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING;

// A texture's format when it can make one with this usage (within known) in this pool; else null.
const FormatInfo* TextureFormat(D3DFORMAT format, DWORD usage, D3DPOOL pool, DWORD known)
{
    const FormatInfo* info = FindFormat(format);
    if (!info || !(info->flags & kFormatTexture))
        return nullptr;
    if (usage & ~known)
        return nullptr;
    // A render target must live in the default pool and have a format that can be rendered to;
    // being usable as a texture is not enough.
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !(info->flags & kFormatRenderTarget)))
        return nullptr;
    // Direct3D doesn't allow dynamic textures in the managed pool.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return nullptr;
    return info;
}

} // namespace

// ---- Resources ----------------------------------------------------------------------------------

namespace {
// Atomic because CreateTexture reads it before it takes the device lock, and the setter below
// takes no lock at all.
std::atomic<bool> renderTargetsRefused{false};
}

void SetRenderTargetTexturesRefused(bool refused) { renderTargetsRefused = refused; }
bool RenderTargetTexturesRefused() { return renderTargetsRefused; }

// The arguments are checked before the lock is taken, since the checks read no changing device
// state. Once ppTexture is known to be valid it is set to null, so each later failure leaves the
// caller with a null pointer and not an old one.
HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle)
{
    if (!ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    // Shared handles are not supported, so passing one fails. The pools are numbered from
    // D3DPOOL_DEFAULT at 0 to D3DPOOL_SCRATCH at 3, and the comparison refuses anything above.
    if (pSharedHandle || Width == 0 || Height == 0 || Pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    const FormatInfo* info = TextureFormat(Format, Usage, Pool, kTextureUsage);
    if (!info)
        return D3DERR_INVALIDCALL;
    // Comes after the format check, so a request that is wrong in itself still gets
    // D3DERR_INVALIDCALL and a valid one is told that video memory has run out.
    if ((Usage & D3DUSAGE_RENDERTARGET) && renderTargetsRefused)
        return D3DERR_OUTOFVIDEOMEMORY;
    // Too large is refused, so callers can halve and try again.
    const UINT maxSize = static_cast<UINT>(adapter().maxTextureSize);
    if (Width > maxSize || Height > maxSize)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    Texture* texture = Texture::Create(this, Width, Height, Levels, Usage, *info, Pool);
    if (!texture)
        return E_OUTOFMEMORY;
    *ppTexture = texture;
    return D3D_OK;
}

// Follows the same order of checks as CreateTexture. One edge length serves for width and height.
HRESULT Device::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle)
{
    if (!ppCubeTexture)
        return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    if (pSharedHandle || EdgeLength == 0 || Pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    const FormatInfo* info = TextureFormat(Format, Usage, Pool, kTextureUsage);
    if (!info)
        return D3DERR_INVALIDCALL;
    // Cube maps have a size limit of their own in OpenGL, separate from the one for 2D textures.
    if (EdgeLength > static_cast<UINT>(adapter().maxCubeMapSize))
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    CubeTexture* texture = CubeTexture::Create(this, EdgeLength, Levels, Usage, *info, Pool);
    if (!texture)
        return E_OUTOFMEMORY;
    *ppCubeTexture = texture;
    return D3D_OK;
}

// Volume textures are never render targets and have no automatic mipmaps, as in Direct3D.
HRESULT Device::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                    D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle)
{
    if (!ppVolumeTexture)
        return D3DERR_INVALIDCALL;
    *ppVolumeTexture = nullptr;
    if (pSharedHandle || Width == 0 || Height == 0 || Depth == 0 || Pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    // The narrower set of usages does the refusing: a render-target or automatic-mipmap bit lies
    // outside it, so TextureFormat returns null.
    const FormatInfo* info =
        TextureFormat(Format, Usage, Pool, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING);
    if (!info)
        return D3DERR_INVALIDCALL;
    const UINT maxSize = static_cast<UINT>(adapter().max3DTextureSize);
    // OpenGL has one limit for all three dimensions of a 3D texture, so the depth is held to it
    // just like the width and height.
    if (Width > maxSize || Height > maxSize || Depth > maxSize)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    VolumeTexture* texture = VolumeTexture::Create(this, Width, Height, Depth, Levels, Usage, *info, Pool);
    if (!texture)
        return E_OUTOFMEMORY;
    *ppVolumeTexture = texture;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle)
{
    if (!ppVertexBuffer)
        return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    // Buffers stop at D3DPOOL_SYSTEMMEM: unlike textures, they can't be made in the scratch pool.
    if (pSharedHandle || Length == 0 || Pool > D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    // A buffer with an FVF must hold at least one vertex, as in Direct3D.
    if (FVF != 0) {
        // A stride of 0 means the code describes no usable vertex. With a stride of 16 bytes, a
        // Length of 12 is refused and 16 is accepted.
        const UINT stride = FvfStride(FVF);
        if (stride == 0 || Length < stride)
            return D3DERR_INVALIDCALL;
    }
    std::lock_guard<DeviceMutex> guard(mutex_);
    const D3DVERTEXBUFFER_DESC desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage, Pool, Length, FVF};
    VertexBuffer* buffer = new VertexBuffer(this, desc);
    // The new object starts with the one reference that is meant for the caller. If its storage
    // can't be allocated, releasing that reference is what disposes of the object.
    if (!buffer->store().allocate(Length, Usage)) {
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    *ppVertexBuffer = buffer;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle)
{
    if (!ppIndexBuffer)
        return D3DERR_INVALIDCALL;
    *ppIndexBuffer = nullptr;
    // Accepting just these two formats lets the draw calls treat an index size other than 4 bytes
    // as 16-bit.
    if (pSharedHandle || Length == 0 || Pool > D3DPOOL_SYSTEMMEM ||
        (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    const D3DINDEXBUFFER_DESC desc = {Format, D3DRTYPE_INDEXBUFFER, Usage, Pool, Length};
    IndexBuffer* buffer = new IndexBuffer(this, desc);
    if (!buffer->store().allocate(Length, Usage)) {
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    *ppIndexBuffer = buffer;
    return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl)
{
    if (!ppDecl)
        return D3DERR_INVALIDCALL;
    *ppDecl = nullptr;
    std::lock_guard<DeviceMutex> guard(mutex_);
    // The 0 says that no FVF code stands behind this declaration. The last argument sets it apart
    // from the device-owned declarations, for which FvfDeclaration passes true.
    VertexDeclaration* declaration = VertexDeclaration::Create(this, pVertexElements, 0, false);
    if (!declaration)
        return D3DERR_INVALIDCALL;
    *ppDecl = declaration;
    return D3D_OK;
}

// ---- Bindings -----------------------------------------------------------------------------------

namespace {

// Only this layer implements the texture interfaces, so the resource type names the class; a cast across the
// two bases by type information costs about a thousand instructions, and textures change on nearly every draw.
TextureBase* AsTextureBase(IDirect3DBaseTexture9* texture)
{
    // Each case casts down to the concrete class through its own interface, then converts up to
    // TextureBase on return. The compiler adjusts the pointer at both steps, so a direct
    // reinterpretation of the address would not do. The texture must not be null.
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE:
        return static_cast<Texture*>(static_cast<IDirect3DTexture9*>(texture));
    case D3DRTYPE_CUBETEXTURE:
        return static_cast<CubeTexture*>(static_cast<IDirect3DCubeTexture9*>(texture));
    case D3DRTYPE_VOLUMETEXTURE:
        return static_cast<VolumeTexture*>(static_cast<IDirect3DVolumeTexture9*>(texture));
    default:
        return nullptr;
    }
}

} // namespace

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    // SamplerSlot turns Direct3D's sampler numbers into an index into the device's arrays, with a
    // negative result for a number that names no sampler.
    const int slot = SamplerSlot(Stage);
    if (slot < 0)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    // The bound texture holds a reference, so the same pointer is the same, already checked, texture.
    if (pTexture && pTexture == textureInterfaces_[slot])
        return D3D_OK;
    TextureBase* texture = nullptr;
    if (pTexture) {
        texture = AsTextureBase(pTexture);
        // Objects of another device are refused before anything changes, so the previous texture
        // stays bound.
        if (!texture || texture->resource().device() != this)
            return D3DERR_INVALIDCALL;
    }
    TextureBase*& current = textures_[slot];
    // Null skips the pointer test above, so clearing an already empty slot ends here.
    if (current == texture)
        return D3D_OK;
    // The same order as in Bind: take the new binding, update the slot, then drop the old one.
    // Bind itself doesn't fit because the binding is counted on the texture's resource, not on the
    // TextureBase.
    if (texture)
        texture->resource().bind();
    TextureBase* old = current;
    current = texture;
    textureInterfaces_[slot] = pTexture;
    // The fixed-function key depends on the kinds of texture in these stages alone. Higher slots
    // need no flag because ApplyTextures compares the texture names on each draw.
    if (static_cast<DWORD>(slot) < kFixedStages)
        dirty_ |= kDirtyProgram;
    if (old)
        old->resource().unbind();
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    const int slot = SamplerSlot(Stage);
    if (slot < 0 || !ppTexture)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *ppTexture = nullptr;
    // The class pointer is turned back into the interface the application knows, and the caller
    // receives a reference to release. An empty slot gives null with D3D_OK.
    if (TextureBase* texture = textures_[slot]) {
        *ppTexture = texture->baseInterface();
        (*ppTexture)->AddRef();
    }
    return D3D_OK;
}

// Makes one declaration for each FVF code, on first use, and keeps it in fvfDeclarations_. The map
// owns it; binding it in SetFVF adds a binding on top, so replacing the bound declaration doesn't
// lose the cached one.
VertexDeclaration* Device::FvfDeclaration(DWORD fvf)
{
    auto found = fvfDeclarations_.find(fvf);
    if (found != fvfDeclarations_.end())
        return found->second;
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!ElementsFromFvf(fvf, elements))
        return nullptr;
    VertexDeclaration* declaration = VertexDeclaration::Create(this, elements.data(), fvf, true);
    // Failures are not stored, so a bad code is worked out again each time it is set.
    if (declaration)
        fvfDeclarations_[fvf] = declaration;
    return declaration;
}

HRESULT Device::SetFVF(DWORD FVF)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    // Comparing fvf_ alone is not enough: it is 0 both when nothing is set and after
    // SetVertexDeclaration. The bound declaration must also carry the code for the call to be a
    // repeat.
    if (FVF == fvf_ && declaration_ && declaration_->fvf() == FVF)
        return D3D_OK;
    VertexDeclaration* declaration = nullptr;
    if (FVF != 0) {
        // Resolved before any member changes, so a code that can't be turned into a layout leaves
        // the previous layout and FVF in force.
        declaration = FvfDeclaration(FVF);
        if (!declaration)
            return D3DERR_INVALIDCALL;
    }
    fvf_ = FVF;
    Bind(declaration_, declaration);
    // The layout decides both which inputs the fixed-function program is built for and which
    // streams a draw reads, so both are marked.
    dirty_ |= kDirtyProgram | kDirtyStreams;
    return D3D_OK;
}

// As in Direct3D, a declaration set directly leaves no FVF code, so GetFVF answers 0.
HRESULT Device::GetFVF(DWORD* pFVF)
{
    if (!pFVF)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *pFVF = fvf_;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    VertexDeclaration* declaration = nullptr;
    if (pDecl) {
        declaration = OwnObject(pDecl, declaration_);
        if (!declaration || declaration->device() != this)
            return D3DERR_INVALIDCALL;
    }
    // Clearing the code also makes a later SetFVF with the earlier code bind its declaration again
    // instead of being taken for a repeat.
    fvf_ = 0;
    Bind(declaration_, declaration);
    dirty_ |= kDirtyProgram | kDirtyStreams;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl)
{
    if (!ppDecl)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *ppDecl = declaration_;
    if (declaration_)
        declaration_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                UINT Stride)
{
    if (StreamNumber >= kMaxStreams)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    StreamBinding& stream = streams_[StreamNumber];
    VertexBuffer* buffer = nullptr;
    if (pStreamData) {
        buffer = OwnObject(pStreamData, stream.buffer);
        if (!buffer || buffer->device() != this)
            return D3DERR_INVALIDCALL;
    }
    Bind(stream.buffer, buffer);
    // Unsetting a stream drops the offset and stride that were passed, so GetStreamSource reports
    // 0 for both along with the null buffer.
    stream.offset = buffer ? OffsetInBytes : 0;
    stream.stride = buffer ? Stride : 0;
    dirty_ |= kDirtyStreams;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                UINT* pStride)
{
    if (StreamNumber >= kMaxStreams || !ppStreamData || !pOffsetInBytes || !pStride)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    const StreamBinding& stream = streams_[StreamNumber];
    *ppStreamData = stream.buffer;
    if (stream.buffer)
        stream.buffer->AddRef();
    *pOffsetInBytes = stream.offset;
    *pStride = stream.stride;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    IndexBuffer* buffer = nullptr;
    if (pIndexData) {
        buffer = OwnObject(pIndexData, indices_);
        if (!buffer || buffer->device() != this)
            return D3DERR_INVALIDCALL;
    }
    Bind(indices_, buffer);
    dirty_ |= kDirtyStreams;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** ppIndexData)
{
    if (!ppIndexData)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *ppIndexData = indices_;
    if (indices_)
        indices_->AddRef();
    return D3D_OK;
}

// Drops the bindings that the drawing side holds on resources and returns the shader constants to
// zero. The cached FVF declarations stay in their map; one that was bound loses just its binding.
void Device::UnbindDrawing()
{
    // These pointers hold no reference of their own. If one stayed after its texture was unbound,
    // a later SetTexture with the same address would be taken for a repeat and would report
    // success with nothing bound.
    for (IDirect3DBaseTexture9*& bound : textureInterfaces_)
        bound = nullptr;
    // Each slot is emptied before its texture is unbound, so the device no longer names a texture
    // that may be on its way out.
    for (TextureBase*& texture : textures_) {
        TextureBase* old = texture;
        texture = nullptr;
        if (old)
            old->resource().unbind();
    }
    for (StreamBinding& stream : streams_) {
        Bind(stream.buffer, static_cast<VertexBuffer*>(nullptr));
        stream.offset = stream.stride = 0;
    }
    Bind(indices_, static_cast<IndexBuffer*>(nullptr));
    Bind(declaration_, static_cast<VertexDeclaration*>(nullptr));
    fvf_ = 0;
    Bind(vertexShader_, static_cast<VertexShader*>(nullptr));
    Bind(pixelShader_, static_cast<PixelShader*>(nullptr));
    std::memset(vsFloat_, 0, sizeof vsFloat_);
    std::memset(vsInt_, 0, sizeof vsInt_);
    std::memset(vsBool_, 0, sizeof vsBool_);
    std::memset(psFloat_, 0, sizeof psFloat_);
    std::memset(psInt_, 0, sizeof psInt_);
    std::memset(psBool_, 0, sizeof psBool_);
    // The registers were cleared behind SetRegisters' back. Without a new version, programs that
    // had already uploaded would go on drawing with the old constants.
    ++vsConstantsVersion_;
    ++psConstantsVersion_;
}

// ---- Applying state -----------------------------------------------------------------------------

void Device::ApplyRenderStates()
{
    const DWORD* rs = state_.renderStates;
    // Without a depth surface the depth test, stencil test and slope bias are all turned off,
    // whatever the states say. This is why PrepareDraw calls this method again when the
    // framebuffer changes.
    const bool depth = depthStencil_ != nullptr;
    if (depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);

    // A depth surface whose format has no stencil bits also counts as having no stencil.
    const bool stencil = depth && (depthStencil_->format().flags & kFormatStencil) && rs[D3DRS_STENCILENABLE];
    if (stencil) {
        glEnable(GL_STENCIL_TEST);
        // The reference value and both masks are cut to the 8 bits of the stencil buffer.
        const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
        const GLuint mask = rs[D3DRS_STENCILMASK] & 0xFF;
        // Direct3D's clockwise faces are OpenGL's front faces (see the culling below).
        glStencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, mask);
        glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                            StencilOp(rs[D3DRS_STENCILPASS]));
        // With two-sided mode off, the back faces get the same function and operations as the
        // front. OpenGL keeps the two faces apart, so they must be written even then, or the
        // settings of an earlier two-sided draw would remain. Reference and mask are shared by
        // both faces.
        const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
        glStencilFuncSeparate(GL_BACK, CompareFunc(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
                              mask);
        glStencilOpSeparate(GL_BACK, StencilOp(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                            StencilOp(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                            StencilOp(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);

    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum src, dst, srcAlpha, dstAlpha;
        BlendFactors(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], src, dst);
        // The alpha channel follows the colour operation, and below also the colour factors,
        // unless separate alpha blending is on.
        GLenum op = BlendOp(rs[D3DRS_BLENDOP]), opAlpha = op;
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            BlendFactors(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], srcAlpha, dstAlpha);
            opAlpha = BlendOp(rs[D3DRS_BLENDOPALPHA]);
        } else {
            srcAlpha = src;
            dstAlpha = dst;
        }
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
        glBlendEquationSeparate(op, opAlpha);
        float factor[4];
        ColorValue(rs[D3DRS_BLENDFACTOR], factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);

    // With the upper-left clip origin OpenGL sees Direct3D's screen winding mirrored: a triangle
    // clockwise on screen (y down) is counter-clockwise to OpenGL, which is told that CW is front.
    const DWORD cull = rs[D3DRS_CULLMODE];
    // Direct3D names the winding to discard: D3DCULL_CW throws away the triangles that are
    // clockwise on screen, which are the front faces here. D3DCULL_NONE and unknown values discard
    // nothing.
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    // The fixed-function programs declare their colours flat themselves; a translated shader's colours
    // are the built-in colour varyings, which the context's shade model flattens.
    glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    const DWORD fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);

    // The constant bias is in window-depth units, which OpenGL's offset units are not (their size is
    // the driver's: Mesa's move twice the step of the buffer), so the programs add it to the fragment's
    // depth themselves. The slope-scaled bias is OpenGL's factor exactly.
    const float slope = BitsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    // Three switches are set because OpenGL chooses one by the polygon mode above, so the bias
    // also holds for wireframe and point fill. A negative zero compares equal to 0 and leaves the
    // offset off.
    if (depth && slope != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        glPolygonOffset(slope, 0.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }

    if (rs[D3DRS_SCISSORTESTENABLE]) {
        // OpenGL takes a corner and a size, not two corners: left 10 and right 50 give a width of
        // 40. A reversed rectangle is clamped to size 0, which draws nothing, because a negative
        // size would be an OpenGL error that leaves the old rectangle in place.
        const RECT& r = state_.scissorRect;
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    if (rs[D3DRS_MULTISAMPLEANTIALIAS])
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
}

void Device::ApplyViewport()
{
    const D3DVIEWPORT9& vp = state_.viewport;
    // Rows run top to bottom in memory, so Direct3D's top-left rectangle needs no flip.
    glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glDepthRangef(vp.MinZ, vp.MaxZ);
}

// Recomputes the whole uniform array from the device state, then compares it with its former
// contents to decide whether the version numbers move. Nothing is sent here: each program
// remembers the versions it last received, and PrepareDraw or UploadShaderConstants uploads when
// they differ.
void Device::UpdateUniforms()
{
    float previous[kUniformCount][4];
    // This copy must be taken before the first write below, or the comparison at the end would
    // find no change.
    std::memcpy(previous, uniforms_, sizeof previous);
    const DWORD* rs = state_.renderStates;
    D3DMATRIX worldView, all;
    // World, then view, then projection, in the row-vector order of MultiplyRows. The product of
    // the first two is kept because it is a uniform in its own right.
    MultiplyRows(state_.transforms[TransformSlot(D3DTS_WORLD)], state_.transforms[TransformSlot(D3DTS_VIEW)],
                 worldView);
    MultiplyRows(worldView, state_.transforms[TransformSlot(D3DTS_PROJECTION)], all);
    // The rows go in as the columns of a GLSL matrix, so matrix * column vector is Direct3D's row vector * matrix.
    std::memcpy(uniforms_[kUniformWorldViewProjection], all.m, sizeof all.m);
    std::memcpy(uniforms_[kUniformWorldView], worldView.m, sizeof worldView.m);
    Store(state_.material.Diffuse, uniforms_[kUniformMaterialDiffuse]);
    Store(state_.material.Ambient, uniforms_[kUniformMaterialAmbient]);
    Store(state_.material.Emissive, uniforms_[kUniformMaterialEmissive]);
    Store(state_.material.Specular, uniforms_[kUniformMaterialSpecular]);
    ColorValue(rs[D3DRS_AMBIENT], uniforms_[kUniformAmbient]);
    ColorValue(rs[D3DRS_TEXTUREFACTOR], uniforms_[kUniformTextureFactor]);
    ColorValue(rs[D3DRS_FOGCOLOR], uniforms_[kUniformFogColor]);
    const float start = BitsFloat(rs[D3DRS_FOGSTART]), end = BitsFloat(rs[D3DRS_FOGEND]);
    float* fog = uniforms_[kUniformFogAlpha];
    fog[0] = end;
    // The reciprocal of the fog range saves a division later: start 10 and end 110 give 0.01.
    // Equal start and end would divide by zero, so the scale becomes 0.
    fog[1] = end != start ? 1.0f / (end - start) : 0.0f;
    fog[2] = BitsFloat(rs[D3DRS_FOGDENSITY]);
    fog[3] = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
    const D3DVIEWPORT9& vp = state_.viewport;
    // A viewport of zero width or height counts as one pixel, since both values are divisors
    // below.
    const float width = static_cast<float>(std::max<DWORD>(1, vp.Width));
    const float height = static_cast<float>(std::max<DWORD>(1, vp.Height));
    // Half a pixel right and down moves Direct3D's integer pixel centres onto OpenGL's; 1/128 pixel less
    // settles an edge through a centre by Direct3D's top-left rule instead of OpenGL's.
    constexpr float kShift = 2.0f * 0.4921875f;
    float* pixel = uniforms_[kUniformPixel];
    // Clip space is 2 units wide, so one pixel is 2 / width. At width 640 the shift is 0.984375 /
    // 640, about 0.00154.
    pixel[0] = kShift / width;
    // Negative because y points up in clip space, while the shift is down the screen.
    pixel[1] = -kShift / height;
    pixel[2] = static_cast<float>(vp.X);
    pixel[3] = static_cast<float>(vp.Y);
    float* size = uniforms_[kUniformViewport];
    // The factor from pixels to clip units: a width of 800 gives 0.0025.
    size[0] = 2.0f / width;
    size[1] = 2.0f / height;
    size[2] = size[3] = 0.0f;
    for (DWORD s = 0; s < kFixedStages; ++s)
        ColorValue(state_.stageStates[s][D3DTSS_CONSTANT], uniforms_[kUniformStageConstant + s]);
    uniforms_[kUniformDepthBias][0] = BitsFloat(rs[D3DRS_DEPTHBIAS]);
    // A state change that leaves every value as it was (a depth test between two passes) uploads nothing.
    if (std::memcmp(previous, uniforms_, sizeof previous) != 0)
        ++uniformVersion_;
    // The slots from kUniformFragmentFirst on have a version of their own. When an object's matrix
    // alone changes, uniformVersion_ moves but this one doesn't, and the values of the fragment
    // stage are not sent again.
    if (std::memcmp(previous[kUniformFragmentFirst], uniforms_[kUniformFragmentFirst],
                    sizeof(float) * 4 * (kUniformCount - kUniformFragmentFirst)) != 0)
        ++fragmentUniformVersion_;
}

// Chooses and binds the fixed-function program for the current state. It reads declaration_
// without a test: the draw methods have already refused a draw without one, through BoundSource or
// directly.
bool Device::ApplyProgram()
{
    BYTE dims[kFixedStages] = {};
    for (DWORD s = 0; s < kFixedStages; ++s)
        dims[s] = textures_[s] ? textures_[s]->samplerDims() : 0;
    // Looks for a program when a state in the key may have changed, when there is none (at the
    // start, or after a shader draw cleared program_), or when the kinds of bound texture differ
    // from those it was chosen for.
    if ((dirty_ & kDirtyProgram) || !program_ || std::memcmp(dims, programTextureDims_, sizeof dims) != 0) {
        FixedFunctionKey key;
        BuildFixedFunctionKey(state_, declaration_->inputs(), dims, key);
        program_ = fixedPrograms_.find(key);
        std::memcpy(programTextureDims_, dims, sizeof dims);
        // Cleared here and not at the end of PrepareDraw, because a draw with a vertex shader
        // doesn't come this way and must leave the mark for the next fixed-function draw.
        dirty_ &= ~kDirtyProgram;
    }
    // A program that failed to build is kept with the name 0, so further draws with the same state
    // are skipped without another lookup.
    if (!program_->program)
        return false;
    if (boundProgram_ != program_->program) {
        glUseProgram(program_->program);
        boundProgram_ = program_->program;
    }
    return true;
}

// Sampler objects are shared: stages with the same ten states get the same object from samplers_.
// They must therefore not be changed after creation; a new combination gets a new object.
GLuint Device::SamplerFor(DWORD stage)
{
    const DWORD* ss = state_.samplerStates[stage];
    // The numbered accesses below depend on this order: 0 to 2 addressing, 3 border, 4 to 6
    // filters, 7 bias, 8 level, 9 anisotropy.
    const std::array<DWORD, 10> key = {ss[D3DSAMP_ADDRESSU],     ss[D3DSAMP_ADDRESSV],     ss[D3DSAMP_ADDRESSW],
                                       ss[D3DSAMP_BORDERCOLOR],  ss[D3DSAMP_MAGFILTER],    ss[D3DSAMP_MINFILTER],
                                       ss[D3DSAMP_MIPFILTER],    ss[D3DSAMP_MIPMAPLODBIAS], ss[D3DSAMP_MAXMIPLEVEL],
                                       ss[D3DSAMP_MAXANISOTROPY]};
    auto found = samplers_.find(key);
    if (found != samplers_.end())
        return found->second;
    GLuint sampler = 0;
    glCreateSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(key[0])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(key[1])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(key[2])));
    float border[4];
    ColorValue(key[3], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    const bool anisotropic = key[4] == D3DTEXF_ANISOTROPIC || key[5] == D3DTEXF_ANISOTROPIC;
    const bool magLinear = key[4] == D3DTEXF_LINEAR || key[4] == D3DTEXF_ANISOTROPIC;
    const bool minLinear = key[5] == D3DTEXF_LINEAR || key[5] == D3DTEXF_ANISOTROPIC;
    // Direct3D sets the filter within a level and the filter between levels separately; OpenGL
    // joins them in one value. Linear minification with a point mip filter gives
    // GL_LINEAR_MIPMAP_NEAREST. With D3DTEXF_NONE as the mip filter the plain value stays and no
    // smaller level is sampled.
    GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (key[6] == D3DTEXF_POINT)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (key[6] == D3DTEXF_LINEAR || key[6] == D3DTEXF_ANISOTROPIC)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, BitsFloat(key[7]));
    // The largest mip level Direct3D may use is OpenGL's smallest level of detail.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(key[8]));
    // OpenGL rejects values below 1, so a setting of 0 is raised to 1. A request for 16 on an
    // adapter that allows 8 becomes 8. Without an anisotropic filter the state is ignored.
    const float maxAnisotropy = anisotropic ? static_cast<float>(std::clamp<DWORD>(key[9], 1, adapter().maxAnisotropy)) : 1.0f;
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, maxAnisotropy);
    samplers_[key] = sampler;
    return sampler;
}

void Device::ApplyTextures()
{
    // A pixel shader may sample all sixteen samplers; fixed function uses the first eight stages.
    const DWORD count = shaderProgram_ ? kPixelSamplerCount : kFixedStages;
    if (dirty_ & kDirtySamplers) // all state set anew (a reset)
        staleSamplers_ = ~0u;
    for (DWORD s = 0; s < count; ++s) {
        TextureBase* texture = textures_[s];
        // An empty slot leaves the OpenGL unit as it is, with whatever was bound there before, and
        // boundTextures_ goes on describing it correctly.
        if (!texture)
            continue;
        // Every draw asks, so pixels unlocked on another thread reach OpenGL before they are sampled.
        const GLuint name = texture->glTexture();
        if (boundTextures_[s] != name) {
            glBindTextureUnit(s, name);
            boundTextures_[s] = name;
        }
        // A stage out of use keeps its mark, so it is chosen again when a texture comes.
        if (staleSamplers_ & (1u << s)) {
            // The mark says that the states changed, not that the result did: the states may lead
            // back to the sampler that is already bound, so the names are compared before binding.
            staleSamplers_ &= ~(1u << s);
            const GLuint sampler = SamplerFor(s);
            if (boundSamplers_[s] != sampler) {
                glBindSampler(s, sampler);
                boundSamplers_[s] = sampler;
            }
        }
    }
}

// Fills the source for a draw from the set buffers. Both kinds of failure, no layout and a missing
// buffer that the draw needs, reach the application as D3DERR_INVALIDCALL.
bool Device::BoundSource(DrawSource& source, bool indexed, int64_t firstVertex, int64_t vertexCount)
{
    if (!declaration_)
        return false;
    // Bit i stands for stream i. Streams that are set but not read by the layout are left out, so
    // a leftover buffer costs nothing.
    const uint32_t streams = declaration_->inputs().streams;
    for (DWORD i = 0; i < kMaxStreams; ++i) {
        if (!(streams & (1u << i)))
            continue;
        const StreamBinding& stream = streams_[i];
        if (!stream.buffer)
            return false;
        size_t readBegin = 0, readEnd = 0; // an empty range: the whole buffer
        // A negative first vertex, which a negative BaseVertexIndex can give, has no valid byte
        // range, so the whole buffer is asked for instead.
        if (vertexCount > 0 && firstVertex >= 0) {
            // For offset 64, stride 32, first vertex 10 and 3 vertices, the range is bytes 384 to
            // 480. The 64-bit factors keep large vertex numbers from wrapping.
            readBegin = static_cast<size_t>(int64_t{stream.offset} + firstVertex * int64_t{stream.stride});
            readEnd = static_cast<size_t>(int64_t{stream.offset} + (firstVertex + vertexCount) * int64_t{stream.stride});
        }
        const BufferStore::Source from = stream.buffer->store().drawSource(ring_, readBegin, readEnd);
        source.buffers[i] = from.buffer;
        // The store says where the buffer's first byte lies, which can be inside the ring. The
        // stream's own offset comes on top of that.
        source.offsets[i] = from.offset + static_cast<GLintptr>(stream.offset);
        source.strides[i] = static_cast<GLsizei>(stream.stride);
        source.ringQuarters |= from.ringQuarters;
    }
    if (indexed) {
        if (!indices_)
            return false;
        // No range is given for the indices, so the whole buffer is provided and startIndex is
        // added later by the draw call.
        const BufferStore::Source from = indices_->store().drawSource(ring_);
        source.indexBuffer = from.buffer;
        source.indexOffset = from.offset;
        source.ringQuarters |= from.ringQuarters;
    }
    return true;
}

// The order matters: the framebuffer first, then fixed state, then the program, which decides how
// many textures are applied, then the uniforms before their upload, and last the vertex array. A
// false return leaves the dirty flags that are cleared at the end, so the next draw tries again.
bool Device::PrepareDraw(const DrawSource& source)
{
    // Copied before UpdateFramebuffer runs, so the tests below see kDirtyFramebuffer as it was on
    // entry even if that call clears it in dirty_.
    const uint32_t dirty = dirty_;
    if (!UpdateFramebuffer())
        return false;
    if (dirty & (kDirtyRenderState | kDirtyClearState | kDirtyFramebuffer))
        ApplyRenderStates();
    if (dirty & (kDirtyViewport | kDirtyFramebuffer))
        ApplyViewport();
    // The vertex shader alone decides the path. A pixel shader set without one is not used.
    if (vertexShader_) {
        if (!ApplyShaderProgram())
            return false;
    } else {
        // ApplyTextures and the upload below tell the two paths apart by this pointer, so one left
        // over from an earlier shader draw must go.
        shaderProgram_ = nullptr;
        if (!ApplyProgram())
            return false;
    }
    ApplyTextures();
    // The viewport counts here because its size and origin are among the uniforms. This must come
    // before the uploads, which compare the versions it moves.
    if (dirty & (kDirtyTransforms | kDirtyUniforms | kDirtyViewport))
        UpdateUniforms();
    if (shaderProgram_) {
        UploadShaderConstants();
    } else {
        // Uniform values belong to the program object in OpenGL. A program that comes back into
        // use after others is behind if the values moved in the meantime, and its stored version
        // shows it.
        if (program_->uploadedVersion != uniformVersion_) {
            glProgramUniform4fv(program_->program, program_->uniforms, kUniformCount, &uniforms_[0][0]);
            program_->uploadedVersion = uniformVersion_;
        }
        // A negative location means that the linked program has no such array.
        if (program_->fragmentUniforms >= 0 && program_->fragmentUploadedVersion != fragmentUniformVersion_) {
            glProgramUniform4fv(program_->program, program_->fragmentUniforms, kUniformCount - kUniformFragmentFirst,
                                &uniforms_[kUniformFragmentFirst][0]);
            program_->fragmentUploadedVersion = fragmentUniformVersion_;
        }
    }
    // Vertex buffer bindings are part of the vertex array object, so boundSource_ describes just
    // the array that is bound now and is reset when another takes its place.
    const GLuint vertexArray = declaration_->vertexArray();
    if (vertexArray != boundVertexArray_) {
        glBindVertexArray(vertexArray);
        boundVertexArray_ = vertexArray;
        boundSource_ = DrawSource{};
        // Every binding point of a fresh array must be set again.
        for (GLsizei& stride : boundSource_.strides)
            stride = -1;
    }
    const uint32_t streams = declaration_->inputs().streams;
    for (DWORD i = 0; i < kMaxStreams; ++i) {
        if (!(streams & (1u << i)))
            continue;
        if (boundSource_.buffers[i] != source.buffers[i] || boundSource_.offsets[i] != source.offsets[i] ||
            boundSource_.strides[i] != source.strides[i]) {
            glVertexArrayVertexBuffer(vertexArray, i, source.buffers[i], source.offsets[i], source.strides[i]);
            boundSource_.buffers[i] = source.buffers[i];
            boundSource_.offsets[i] = source.offsets[i];
            boundSource_.strides[i] = source.strides[i];
        }
    }
    // The index buffer is also part of the vertex array. A draw without indices has the name 0
    // here and leaves the binding alone for the next indexed draw.
    if (source.indexBuffer && boundSource_.indexBuffer != source.indexBuffer) {
        glVertexArrayElementBuffer(vertexArray, source.indexBuffer);
        boundSource_.indexBuffer = source.indexBuffer;
    }
    // kDirtyFramebuffer and kDirtyProgram are left out on purpose: the program flag is cleared by
    // ApplyProgram, and a shader draw must not lose it.
    dirty_ &= ~(kDirtyRenderState | kDirtyClearState | kDirtyViewport | kDirtyTransforms | kDirtyUniforms |
                kDirtySamplers | kDirtyStreams);
    return true;
}

// ---- Draws --------------------------------------------------------------------------------------

namespace {

// Counted under the device lock but read by DrawCalls without it, hence atomic. Relaxed order is
// enough because no other data depends on the count.
std::atomic<uint64_t> drawCalls{0};

} // namespace

uint64_t DrawCalls() { return drawCalls.load(std::memory_order_relaxed); }

void Device::Drawn(const DrawSource& source)
{
    ring_.read(source.ringQuarters);
    drawCalls.fetch_add(1, std::memory_order_relaxed);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    GLenum mode;
    GLsizei count;
    // enterGL comes last in the condition, so a call with bad arguments fails without touching the
    // context.
    if (!PrimitiveMode(PrimitiveType, PrimitiveCount, mode, count) || !enterGL())
        return D3DERR_INVALIDCALL;
    DrawSource source;
    if (!BoundSource(source, false, StartVertex, count))
        return D3DERR_INVALIDCALL;
    // An empty draw is checked like any other and then does nothing. A draw that can't be prepared
    // also reports D3D_OK: the application sees a missing picture, not an error.
    if (PrimitiveCount == 0 || !PrepareDraw(source))
        return D3D_OK;
    glDrawArrays(mode, static_cast<GLint>(StartVertex), count);
    Drawn(source);
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                     UINT NumVertices, UINT startIndex, UINT primCount)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    GLenum mode;
    GLsizei count;
    if (!PrimitiveMode(PrimitiveType, primCount, mode, count) || !enterGL())
        return D3DERR_INVALIDCALL;
    DrawSource source;
    // The indices reach only the vertices of the range the caller names, as Direct3D requires.
    if (!BoundSource(source, true, int64_t{BaseVertexIndex} + MinVertexIndex, NumVertices))
        return D3DERR_INVALIDCALL;
    const UINT indexSize = indices_->indexSize();
    // Checked in 64 bits against the size in bytes. With 16-bit indices a buffer of 300 bytes
    // holds 150: 10 triangles from index 120 just fit, and from index 121 they are refused.
    if ((uint64_t{startIndex} + static_cast<uint64_t>(count)) * indexSize > indices_->store().size())
        return D3DERR_INVALIDCALL;
    if (primCount == 0 || !PrepareDraw(source))
        return D3D_OK;
    // OpenGL takes this byte position within the bound index buffer in the form of a pointer. With
    // the indices at 4096, startIndex 6 and 2-byte indices it is 4108.
    const uintptr_t first = static_cast<uintptr_t>(source.indexOffset) + static_cast<uintptr_t>(startIndex) * indexSize;
    glDrawElementsBaseVertex(mode, count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(first), BaseVertexIndex);
    Drawn(source);
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    GLenum mode;
    GLsizei count;
    // The declaration is tested here because this path fills its source by hand and doesn't go
    // through BoundSource.
    if (!pVertexStreamZeroData || VertexStreamZeroStride == 0 || !declaration_ ||
        !PrimitiveMode(PrimitiveType, PrimitiveCount, mode, count) || !enterGL())
        return D3DERR_INVALIDCALL;
    // As in Direct3D, the user-memory draw leaves stream 0 unset.
    Bind(streams_[0].buffer, static_cast<VertexBuffer*>(nullptr));
    streams_[0].offset = streams_[0].stride = 0;
    // Tested after stream 0 has been unset, so an empty draw has the same effect on the bindings
    // as a full one.
    if (PrimitiveCount == 0)
        return D3D_OK;
    // The caller's memory can supply stream 0 and no other, so a layout that reads a further
    // stream can't be drawn.
    if (declaration_->inputs().streams & ~1u)
        return D3DERR_INVALIDCALL;
    DrawSource source;
    const GLintptr offset = Stream(pVertexStreamZeroData, static_cast<size_t>(count) * VertexStreamZeroStride, source);
    if (offset < 0)
        return D3DERR_INVALIDCALL;
    source.buffers[0] = ring_.buffer();
    source.offsets[0] = offset;
    source.strides[0] = static_cast<GLsizei>(VertexStreamZeroStride);
    if (!PrepareDraw(source))
        return D3D_OK;
    // Starts at vertex 0 because the position in the ring is already in the binding's offset.
    glDrawArrays(mode, 0, count);
    Drawn(source);
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                       UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                       const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    GLenum mode;
    GLsizei count;
    if (!pVertexStreamZeroData || !pIndexData || VertexStreamZeroStride == 0 || !declaration_ ||
        (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32) ||
        !PrimitiveMode(PrimitiveType, PrimitiveCount, mode, count) || !enterGL())
        return D3DERR_INVALIDCALL;
    Bind(streams_[0].buffer, static_cast<VertexBuffer*>(nullptr));
    streams_[0].offset = streams_[0].stride = 0;
    // The indices come from user memory too, so this form of the draw also leaves the index buffer
    // unset.
    Bind(indices_, static_cast<IndexBuffer*>(nullptr));
    if (PrimitiveCount == 0)
        return D3D_OK;
    if (declaration_->inputs().streams & ~1u)
        return D3DERR_INVALIDCALL;
    // Indices count from the start of the given vertices; the range up to the last one is copied.
    const size_t indexSize = IndexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
    // With MinVertexIndex 100, NumVertices 50 and a stride of 24, 3600 bytes are copied. The first
    // 2400 hold vertices that no index should reach, but leaving them out would mean shifting the
    // indices.
    const size_t vertexBytes = (size_t{MinVertexIndex} + NumVertices) * VertexStreamZeroStride;
    DrawSource source;
    const GLintptr vertexOffset = Stream(pVertexStreamZeroData, vertexBytes, source);
    const GLintptr indexOffset = Stream(pIndexData, static_cast<size_t>(count) * indexSize, source);
    if (vertexOffset < 0 || indexOffset < 0)
        return D3DERR_INVALIDCALL;
    source.buffers[0] = ring_.buffer();
    source.offsets[0] = vertexOffset;
    source.strides[0] = static_cast<GLsizei>(VertexStreamZeroStride);
    // The vertices and indices lie in the same ring buffer at different offsets.
    // source.indexOffset stays 0, since the indices' position is passed straight to
    // glDrawElements.
    source.indexBuffer = ring_.buffer();
    if (!PrepareDraw(source))
        return D3D_OK;
    glDrawElements(mode, count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(indexOffset));
    Drawn(source);
    return D3D_OK;
}

// ---- Streaming ring ----------------------------------------------------------------------------

GLintptr Device::Stream(const void* data, size_t bytes, DrawSource& source)
{
    // The source given here must be the one later passed to Drawn. It gathers the quarters of each
    // copy, and a quarter missing from it would not be fenced and could be overwritten while the
    // draw still reads it.
    const uint64_t position = ring_.write(data, bytes);
    if (position == StreamRing::kNone)
        return -1;
    source.ringQuarters |= StreamRing::quarters(position, bytes);
    return StreamRing::offset(position);
}

// ---- Shaders ------------------------------------------------------------------------------------

namespace {

template <class ShaderType, class Interface>
HRESULT CreateShader(Device* device, bool pixel, const DWORD* function, Interface** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    ShaderType* shader = new ShaderType(device, pixel);
    // A shader that can't be translated is refused at creation, and releasing its one reference
    // disposes of it.
    if (!shader->translate(function)) {
        shader->Release();
        return D3DERR_INVALIDCALL;
    }
    *out = shader;
    return D3D_OK;
}

// Registers of width values each, total of them; start and count as the application passes them.
template <class T>
HRESULT SetRegisters(T* registers, size_t total, size_t width, UINT start, const T* data, UINT count,
                     uint64_t& version)
{
    // Written as a subtraction because start + count could wrap. With 256 registers and start 250,
    // a count of 6 is accepted and 7 is refused; start 256 passes with a count of 0.
    if (!data || start > total || count > total - start)
        return D3DERR_INVALIDCALL;
    // Unchanged registers keep the version, so a repeated draw uploads nothing again.
    const size_t bytes = sizeof(T) * width * count;
    // Compares bits, not numbers: 0.0 and -0.0 count as different, which costs at most one extra
    // upload.
    if (bytes == 0 || std::memcmp(&registers[start * width], data, bytes) == 0)
        return D3D_OK;
    std::memcpy(&registers[start * width], data, bytes);
    ++version;
    return D3D_OK;
}

template <class T>
HRESULT GetRegisters(const T* registers, size_t total, size_t width, UINT start, T* data, UINT count)
{
    if (!data || start > total || count > total - start)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, &registers[start * width], sizeof(T) * width * count);
    return D3D_OK;
}

// Packs the registers a translated shader reads in the order of its uniform array.
template <class T>
void Pack(const std::vector<RegisterRange>& ranges, const T* registers, size_t width, size_t total, std::vector<T>& out)
{
    size_t size = 0;
    // The ranges are counted first so that the vector gets its full size once and the pointer into
    // it stays valid during the copying.
    for (const RegisterRange& range : ranges)
        size += static_cast<size_t>(range.count) * width;
    out.resize(size);
    T* at = out.data();
    for (const RegisterRange& range : ranges) {
        // Registers past the stage's count read as zero.
        const size_t first = range.first;
        // With 256 registers, a range of 4 starting at 254 has 2 inside: two registers are copied
        // and two are filled with zeros. The output still advances by the full 4, so later ranges
        // keep their place in the uniform array.
        const size_t inside = first >= total ? 0 : std::min<size_t>(range.count, total - first);
        std::copy(registers + first * width, registers + (first + inside) * width, at);
        std::fill(at + inside * width, at + static_cast<size_t>(range.count) * width, T{});
        at += static_cast<size_t>(range.count) * width;
    }
}

} // namespace

HRESULT Device::CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader)
{
    return CreateShader<VertexShader>(this, false, pFunction, ppShader);
}

HRESULT Device::CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader)
{
    return CreateShader<PixelShader>(this, true, pFunction, ppShader);
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* pShader)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    return SetShader(this, vertexShader_, pShader);
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** ppShader)
{
    // GetShader takes the lock itself, so there is no guard here, while SetShader expects its
    // caller to hold it.
    return GetShader(mutex_, vertexShader_, ppShader);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* pShader)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    return SetShader(this, pixelShader_, pShader);
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** ppShader)
{
    return GetShader(mutex_, pixelShader_, ppShader);
}

// One register file of one stage: its Set and Get pair.
#define D3D9_REGISTERS(Stage, Kind, Type, registers, registerCount, width, version)                            \
    HRESULT Device::Set##Stage##ShaderConstant##Kind(UINT start, const Type* data, UINT count)                 \
    {                                                                                                          \
        std::lock_guard<DeviceMutex> guard(mutex_);                                                   \
        return SetRegisters(registers, registerCount, width, start, data, count, version);                     \
    }                                                                                                          \
    HRESULT Device::Get##Stage##ShaderConstant##Kind(UINT start, Type* data, UINT count)                       \
    {                                                                                                          \
        std::lock_guard<DeviceMutex> guard(mutex_);                                                   \
        return GetRegisters(registers, registerCount, width, start, data, count);                              \
    }

// The three register files of a stage share one version, so a change to a single boolean makes the
// next draw upload the floats and integers of that stage as well. Boolean registers hold one value
// each, the others four.
#define D3D9_CONSTANTS(Stage, prefix, floatCount)                                                              \
    D3D9_REGISTERS(Stage, F, float, &prefix##Float_[0][0], floatCount, 4, prefix##ConstantsVersion_)           \
    D3D9_REGISTERS(Stage, I, int, &prefix##Int_[0][0], kIntConstants, 4, prefix##ConstantsVersion_)            \
    D3D9_REGISTERS(Stage, B, BOOL, prefix##Bool_, kBoolConstants, 1, prefix##ConstantsVersion_)

D3D9_CONSTANTS(Vertex, vs, kVertexFloatConstants)
D3D9_CONSTANTS(Pixel, ps, kPixelFloatConstants)
#undef D3D9_CONSTANTS
#undef D3D9_REGISTERS

bool Device::ApplyShaderProgram()
{
    // Fog, alpha test and depth bias are compiled into the shader program, not set as OpenGL
    // state. Each combination in the epilogue is thus a program of its own, and the tests below
    // leave out settings without effect to keep the number down.
    const DWORD* rs = state_.renderStates;
    ShaderEpilogue epilogue;
    if (rs[D3DRS_FOGENABLE]) {
        const DWORD table = rs[D3DRS_FOGTABLEMODE];
        // The table modes run from D3DFOG_EXP at 1 to D3DFOG_LINEAR at 3. D3DFOG_NONE is 0 and
        // falls to vertex fog.
        if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR) {
            epilogue.fogMode = static_cast<BYTE>(table);
            epilogue.tableFog = 1;
        } else {
            // With a vertex shader, vertex fog is the factor the shader writes.
            epilogue.fogMode = D3DFOG_LINEAR;
        }
    }
    // D3DCMP_ALWAYS rejects nothing, so an alpha test with it shares the program without a test.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER && rs[D3DRS_ALPHAFUNC] < D3DCMP_ALWAYS)
        epilogue.alphaFunc = static_cast<BYTE>(rs[D3DRS_ALPHAFUNC]);
    // The state holds the bits of a float, and 0x80000000 is negative zero, which shifts nothing
    // either. The size of the bias goes in as a uniform; here it matters just that there is one.
    epilogue.depthBias = rs[D3DRS_DEPTHBIAS] != 0 && rs[D3DRS_DEPTHBIAS] != 0x80000000u;
    if (pixelShader_) {
        // The key uses the shaders' ids because an address could be given to another shader after
        // the first is gone.
        const auto key = std::make_tuple(vertexShader_->id(), pixelShader_->id(), epilogue);
        auto found = shaderPrograms_.find(key);
        if (found == shaderPrograms_.end())
            found = shaderPrograms_.emplace(key, BuildShaderProgram(*vertexShader_, pixelShader_, {}, epilogue)).first;
        // Elements of a std::map stay where they are when others are inserted, so the pointer
        // remains good while new programs are added.
        shaderProgram_ = &found->second;
    } else {
        BYTE dims[kFixedStages] = {};
        for (DWORD s = 0; s < kFixedStages; ++s)
            dims[s] = textures_[s] ? textures_[s]->samplerDims() : 0;
        FixedFunctionKey stages;
        // Without a pixel shader the fragment side comes from the texture stage states, so they
        // and the kinds of bound texture become part of the key.
        BuildStagesOnlyKey(state_, dims, stages);
        const auto key = std::make_tuple(vertexShader_->id(), epilogue, stages);
        auto found = stageShaderPrograms_.find(key);
        // The source text for the stages is generated inside this branch, so a program that is
        // already known costs a lookup and no string work.
        if (found == stageShaderPrograms_.end())
            found = stageShaderPrograms_
                        .emplace(key, BuildShaderProgram(*vertexShader_, nullptr, FixedStagesSource(stages), epilogue))
                        .first;
        shaderProgram_ = &found->second;
    }
    // A failed build stays in the map with program 0, so its draws are skipped and the build is
    // not repeated on each one.
    if (!shaderProgram_->program)
        return false;
    if (boundProgram_ != shaderProgram_->program) {
        glUseProgram(shaderProgram_->program);
        boundProgram_ = shaderProgram_->program;
    }
    program_ = nullptr; // the fixed-function program must be looked up again after shaders
    return true;
}

// Brings the chosen program up to date by comparing the versions it last received with the
// device's. The values live in the program, so each one keeps its own record, and constants set
// between two draws with the same program are sent once.
void Device::UploadShaderConstants()
{
    ShaderProgram& p = *shaderProgram_;
    const GLuint program = p.program;
    if (p.uniformVersion != uniformVersion_ && p.fixed >= 0) {
        float fixed[kShaderUniformSlots][4];
        std::memcpy(fixed[0], uniforms_[kUniformPixel], sizeof fixed[0]);
        // The third component was copied as the viewport's X and is overwritten here with the
        // depth bias, so four vec4 sources fit into the three slots.
        fixed[0][2] = uniforms_[kUniformDepthBias][0];
        std::memcpy(fixed[1], uniforms_[kUniformFogAlpha], sizeof fixed[1]);
        std::memcpy(fixed[2], uniforms_[kUniformFogColor], sizeof fixed[2]);
        // Both stages read these: sent only when they are new, not with every new matrix.
        if (!p.fixedSent || std::memcmp(fixed, p.fixedValues, sizeof fixed) != 0) {
            glProgramUniform4fv(program, p.fixed, kShaderUniformSlots, &fixed[0][0]);
            std::memcpy(p.fixedValues, fixed, sizeof fixed);
            p.fixedSent = true;
        }
    }
    // Recorded even when nothing was sent, because the values have been found equal or the program
    // doesn't use them. The comparison is then skipped until the version moves again.
    p.uniformVersion = uniformVersion_;
    // The location is negative in a program without the texture stages' uniforms, such as one
    // whose fragment side doesn't read them.
    if (p.stages >= 0 && p.stagesVersion != fragmentUniformVersion_) {
        glProgramUniform4fv(program, p.stages, kUniformCount - kUniformFragmentFirst, &uniforms_[kUniformFragmentFirst][0]);
        p.stagesVersion = fragmentUniformVersion_;
    }
    // Kept between draws so that packing allocates nothing.
    std::vector<float>& floats = packedFloats_;
    std::vector<int>& ints = packedInts_;
    // Sends the registers that one translated shader reads, packed in its own order. A negative
    // location means that the program has no uniform of that kind. The counts passed to OpenGL are
    // in registers, hence the division by 4.
    auto upload = [&](const ShaderCode& shader, GLint floatLocation, GLint intLocation, GLint boolLocation,
                      const float* f, size_t fCount, const int* i, const BOOL* b) {
        if (floatLocation >= 0) {
            Pack(shader.floats(), f, 4, fCount, floats);
            glProgramUniform4fv(program, floatLocation, static_cast<GLsizei>(floats.size() / 4), floats.data());
        }
        if (intLocation >= 0) {
            Pack(shader.ints(), i, 4, kIntConstants, ints);
            glProgramUniform4iv(program, intLocation, static_cast<GLsizei>(ints.size() / 4), ints.data());
        }
        if (boolLocation >= 0) {
            // BOOL is an int, so the booleans can share the integers' vector. It was already sent
            // above, so overwriting it does no harm.
            Pack(shader.bools(), b, 1, kBoolConstants, ints);
            glProgramUniform1iv(program, boolLocation, static_cast<GLsizei>(ints.size()), ints.data());
        }
    };
    if (p.vsConstantsVersion != vsConstantsVersion_) {
        upload(*vertexShader_, p.vsFloat, p.vsInt, p.vsBool, &vsFloat_[0][0], kVertexFloatConstants, &vsInt_[0][0],
               vsBool_);
        p.vsConstantsVersion = vsConstantsVersion_;
    }
    // pixelShader_ is null when the texture stages supply the fragment side, and then there are no
    // pixel constants to send.
    if (pixelShader_ && p.psConstantsVersion != psConstantsVersion_) {
        upload(*pixelShader_, p.psFloat, p.psInt, p.psBool, &psFloat_[0][0], kPixelFloatConstants, &psInt_[0][0],
               psBool_);
        p.psConstantsVersion = psConstantsVersion_;
    }
}

} // namespace d3d9
