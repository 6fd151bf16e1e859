// Cube textures: six faces of level surfaces, locking through them, one OpenGL cube map.
#include "d3d9/device.h"
#include "d3d9/surface.h"
#include "d3d9/texture.h"

#include <algorithm>
#include <mutex>

namespace d3d9 {
namespace {

// Builds a cube texture as one flat list of level surfaces, face after face, and answers the
// interface's calls by finding the surface for a face and level and passing the call on to it.
// Create fills the list and sets levelCount_, which Level then uses as the stride into it, so the
// two must agree. Level gives null for a face or level out of range, which its callers turn into
// D3DERR_INVALIDCALL.
constexpr UINT kFaces = 6;

} // namespace

CubeTexture* CubeTexture::Create(Device* device, UINT edge, UINT levels, DWORD usage, const FormatInfo& format,
                                 D3DPOOL pool)
{
    CubeTexture* texture = new CubeTexture(device, usage, format, pool);
    const UINT visible = texture->chooseLevels(FullMipChain(edge), levels);
    texture->levelCount_ = visible;
    // The same rules as 2D textures: render targets live in OpenGL only.
    const bool lockable = !(usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC));
    try {
        // The face loop must stay outside, as Level looks up face * levelCount_ + level: with 4
        // levels, face 2 level 1 is entry 9. Edges halve down to 1, so edge 8 gives 8, 4, 2, 1.
        for (UINT face = 0; face < kFaces; ++face)
            for (UINT i = 0; i < visible; ++i)
                texture->addSurface(i, face, std::max(1u, edge >> i), std::max(1u, edge >> i), lockable);
    } catch (const std::bad_alloc&) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

CubeTexture::CubeTexture(Device* device, DWORD usage, const FormatInfo& format, D3DPOOL pool)
    : SurfaceTexture(device, D3DRTYPE_CUBETEXTURE, usage, format, pool)
{
}

DWORD CubeTexture::GetLevelCount() { return levelCount_; }

Surface* CubeTexture::Level(D3DCUBEMAP_FACES face, UINT level) const
{
    // As an unsigned value a negative face becomes huge, so one comparison rejects both ends.
    if (static_cast<UINT>(face) >= kFaces || level >= levelCount_)
        return nullptr;
    return surfaces_[static_cast<size_t>(face) * levelCount_ + level];
}

HRESULT CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    // Faces share their level sizes, so the first one answers for all six.
    Surface* surface = this->Level(D3DCUBEMAP_FACE_POSITIVE_X, Level);
    if (!surface || !pDesc)
        return D3DERR_INVALIDCALL;
    return surface->GetDesc(pDesc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface)
{
    // Past this check the out pointer is cleared first, so a failed lookup leaves the caller null.
    if (!ppCubeMapSurface)
        return D3DERR_INVALIDCALL;
    *ppCubeMapSurface = nullptr;
    Surface* surface = this->Level(FaceType, Level);
    if (!surface)
        return D3DERR_INVALIDCALL;
    surface->AddRef(); // the texture's reference, as in Direct3D
    *ppCubeMapSurface = surface;
    return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                              DWORD Flags)
{
    Surface* surface = this->Level(FaceType, Level);
    if (!surface)
        return D3DERR_INVALIDCALL;
    return surface->LockRect(pLockedRect, pRect, Flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level)
{
    Surface* surface = this->Level(FaceType, Level);
    if (!surface)
        return D3DERR_INVALIDCALL;
    return surface->UnlockRect();
}

// Every unlock uploads what changed, so there is never a dirty region to add.
HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect)
{
    (void)pDirtyRect;
    return static_cast<UINT>(FaceType) < kFaces ? D3D_OK : D3DERR_INVALIDCALL;
}

} // namespace d3d9
