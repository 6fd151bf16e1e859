// 2D textures: level surfaces, locking through them, OpenGL storage and automatic mipmaps.
#include "d3d9/texture.h"
#include "d3d9/device.h"
#include "d3d9/surface.h"

#include <algorithm>
#include <mutex>

namespace d3d9 {

UINT FullMipChain(UINT largest)
{
    UINT levels = 1;
    for (UINT size = largest; size > 1; size /= 2)
        ++levels;
    return levels;
}

Texture* Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format,
                         D3DPOOL pool)
{
    const UINT chain = FullMipChain(std::max(width, height));
    const bool autoGen = (usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    UINT visible = levels == 0 ? chain : std::min(levels, chain);
    if (autoGen)
        visible = 1;
    Texture* texture = new Texture(device, usage, format, pool);
    texture->glLevels_ = autoGen ? chain : visible;
    // Render targets live in OpenGL only; managed, dynamic and system-memory textures can be locked.
    const bool lockable = !(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) &&
                          (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC));
    const bool keep = lockable && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH;
    try {
        for (UINT i = 0; i < visible; ++i) {
            const D3DSURFACE_DESC desc = {format.format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                                          std::max(1u, width >> i), std::max(1u, height >> i)};
            texture->levels_.push_back(new Surface(texture, i, 0, desc, format, lockable, keep));
            if ((pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) && !texture->levels_.back()->allocateCpu())
                throw std::bad_alloc();
        }
    } catch (const std::bad_alloc&) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

Texture::Texture(Device* device, DWORD usage, const FormatInfo& format, D3DPOOL pool)
    : Resource(device, D3DRTYPE_TEXTURE, pool, false), usage_(usage), format_(&format)
{
}

Texture::~Texture()
{
    for (Surface* level : levels_)
        delete level;
    if (texture_)
        device()->deleteTextureLater(texture_);
}

HRESULT Texture::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
        riid == IID_IDirect3DTexture9) {
        AddRef();
        *object = static_cast<IDirect3DTexture9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The level of detail only applies to managed textures, as in Direct3D.
DWORD Texture::SetLOD(DWORD LODNew)
{
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    if (pool() != D3DPOOL_MANAGED)
        return 0;
    const DWORD old = lod_;
    lod_ = std::min<DWORD>(LODNew, static_cast<DWORD>(levels_.size()) - 1);
    return old;
}

DWORD Texture::GetLOD()
{
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    return pool() == D3DPOOL_MANAGED ? lod_ : 0;
}

DWORD Texture::GetLevelCount() { return static_cast<DWORD>(levels_.size()); }

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType)
{
    if (FilterType != D3DTEXF_POINT && FilterType != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    autoGenFilter_ = FilterType;
    if (usage_ & D3DUSAGE_AUTOGENMIPMAP)
        mipmapsDue_ = true;
    return D3D_OK;
}

D3DTEXTUREFILTERTYPE Texture::GetAutoGenFilterType() { return autoGenFilter_; }

void Texture::GenerateMipSubLevels()
{
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    if (usage_ & D3DUSAGE_AUTOGENMIPMAP)
        mipmapsDue_ = true;
}

void Texture::levelChanged(UINT level)
{
    if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP))
        mipmapsDue_ = true;
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (Level >= levels_.size() || !pDesc)
        return D3DERR_INVALIDCALL;
    return levels_[Level]->GetDesc(pDesc);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel)
{
    if (!ppSurfaceLevel)
        return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = nullptr;
    if (Level >= levels_.size())
        return D3DERR_INVALIDCALL;
    levels_[Level]->AddRef();
    *ppSurfaceLevel = levels_[Level];
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    if (Level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[Level]->LockRect(pLockedRect, pRect, Flags);
}

HRESULT Texture::UnlockRect(UINT Level)
{
    if (Level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[Level]->UnlockRect();
}

// Every unlock uploads what changed, so there is never a dirty region to add.
HRESULT Texture::AddDirtyRect(const RECT* pDirtyRect)
{
    (void)pDirtyRect;
    return D3D_OK;
}

void Texture::ensureStorage()
{
    if (texture_ || pool() == D3DPOOL_SYSTEMMEM || pool() == D3DPOOL_SCRATCH)
        return;
    const D3DSURFACE_DESC& top = levels_[0]->desc();
    glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
    glTextureStorage2D(texture_, static_cast<GLsizei>(glLevels_), format_->internalFormat,
                       static_cast<GLsizei>(top.Width), static_cast<GLsizei>(top.Height));
    // Direct3D leaves new textures undefined; zeros keep every run's pixels the same.
    if (!(format_->flags & kFormatCompressed))
        for (UINT i = 0; i < glLevels_; ++i)
            glClearTexImage(texture_, static_cast<GLint>(i), format_->transferFormat, format_->transferType, nullptr);
    for (Surface* level : levels_)
        level->adoptStorage(texture_);
    for (Surface* level : levels_)
        level->ensureStorage();
}

GLuint Texture::glTexture()
{
    ensureStorage();
    for (Surface* level : levels_)
        level->ensureStorage(); // levels unlocked on another thread hold pixels not yet in OpenGL
    if (mipmapsDue_ && texture_ && glLevels_ > 1) {
        glGenerateTextureMipmap(texture_);
        mipmapsDue_ = false;
    }
    return texture_;
}

} // namespace d3d9
