// Cube textures: six faces of level surfaces, locking through them, one OpenGL cube map.
#include "d3d9/device.h"
#include "d3d9/surface.h"
#include "d3d9/texture.h"

#include <algorithm>
#include <mutex>

namespace d3d9 {
namespace {

constexpr UINT kFaces = 6;

} // namespace

CubeTexture* CubeTexture::Create(Device* device, UINT edge, UINT levels, DWORD usage, const FormatInfo& format,
                                 D3DPOOL pool)
{
    const UINT chain = FullMipChain(edge);
    const bool autoGen = (usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    UINT visible = levels == 0 ? chain : std::min(levels, chain);
    if (autoGen)
        visible = 1;
    CubeTexture* texture = new CubeTexture(device, usage, format, pool);
    texture->glLevels_ = autoGen ? chain : visible;
    texture->levelCount_ = visible;
    // The same rules as 2D textures: render targets live in OpenGL only.
    const bool lockable = !(usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC));
    const bool keep = lockable && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH;
    try {
        for (UINT face = 0; face < kFaces; ++face) {
            for (UINT i = 0; i < visible; ++i) {
                const UINT size = std::max(1u, edge >> i);
                const D3DSURFACE_DESC desc = {format.format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                                              size, size};
                texture->surfaces_.push_back(new Surface(texture, i, face, desc, format, lockable, keep));
                if ((pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) &&
                    !texture->surfaces_.back()->allocateCpu())
                    throw std::bad_alloc();
            }
        }
    } catch (const std::bad_alloc&) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

CubeTexture::CubeTexture(Device* device, DWORD usage, const FormatInfo& format, D3DPOOL pool)
    : Resource(device, D3DRTYPE_CUBETEXTURE, pool, false), usage_(usage), format_(&format)
{
}

CubeTexture::~CubeTexture()
{
    for (Surface* surface : surfaces_)
        delete surface;
    if (texture_)
        device()->deleteTextureLater(texture_);
}

HRESULT CubeTexture::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
        riid == IID_IDirect3DCubeTexture9) {
        AddRef();
        *object = static_cast<IDirect3DCubeTexture9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

DWORD CubeTexture::SetLOD(DWORD LODNew)
{
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    if (pool() != D3DPOOL_MANAGED)
        return 0;
    const DWORD old = lod_;
    lod_ = std::min<DWORD>(LODNew, levelCount_ - 1);
    return old;
}

DWORD CubeTexture::GetLOD()
{
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    return pool() == D3DPOOL_MANAGED ? lod_ : 0;
}

DWORD CubeTexture::GetLevelCount() { return levelCount_; }

HRESULT CubeTexture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType)
{
    if (FilterType != D3DTEXF_POINT && FilterType != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    autoGenFilter_ = FilterType;
    if (usage_ & D3DUSAGE_AUTOGENMIPMAP)
        mipmapsDue_ = true;
    return D3D_OK;
}

D3DTEXTUREFILTERTYPE CubeTexture::GetAutoGenFilterType() { return autoGenFilter_; }

void CubeTexture::GenerateMipSubLevels()
{
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    if (usage_ & D3DUSAGE_AUTOGENMIPMAP)
        mipmapsDue_ = true;
}

void CubeTexture::levelChanged(UINT level)
{
    if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP))
        mipmapsDue_ = true;
}

Surface* CubeTexture::Level(D3DCUBEMAP_FACES face, UINT level) const
{
    if (static_cast<UINT>(face) >= kFaces || level >= levelCount_)
        return nullptr;
    return surfaces_[static_cast<size_t>(face) * levelCount_ + level];
}

HRESULT CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    Surface* surface = this->Level(D3DCUBEMAP_FACE_POSITIVE_X, Level);
    if (!surface || !pDesc)
        return D3DERR_INVALIDCALL;
    return surface->GetDesc(pDesc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface)
{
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

void CubeTexture::ensureStorage()
{
    if (texture_ || pool() == D3DPOOL_SYSTEMMEM || pool() == D3DPOOL_SCRATCH)
        return;
    const D3DSURFACE_DESC& top = surfaces_[0]->desc();
    glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &texture_);
    glTextureStorage2D(texture_, static_cast<GLsizei>(glLevels_), format_->internalFormat,
                       static_cast<GLsizei>(top.Width), static_cast<GLsizei>(top.Height));
    // Filtering crosses face edges, as Direct3D 9 hardware does.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Direct3D leaves new textures undefined; zeros keep every run's pixels the same.
    if (!(format_->flags & kFormatCompressed))
        for (UINT i = 0; i < glLevels_; ++i)
            glClearTexImage(texture_, static_cast<GLint>(i), format_->transferFormat, format_->transferType, nullptr);
    for (Surface* surface : surfaces_)
        surface->adoptStorage(texture_);
    for (Surface* surface : surfaces_)
        surface->ensureStorage();
}

GLuint CubeTexture::glTexture()
{
    ensureStorage();
    for (Surface* surface : surfaces_)
        surface->ensureStorage(); // faces unlocked on another thread hold pixels not yet in OpenGL
    if (mipmapsDue_ && texture_ && glLevels_ > 1) {
        glGenerateTextureMipmap(texture_);
        mipmapsDue_ = false;
    }
    return texture_;
}

} // namespace d3d9
