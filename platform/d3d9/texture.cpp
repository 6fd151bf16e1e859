// 2D textures and what all texture kinds share: level surfaces, OpenGL storage and automatic mipmaps.
#include "d3d9/texture.h"
#include "d3d9/device.h"
#include "d3d9/surface.h"

#include <algorithm>
#include <mutex>

namespace d3d9 {

// Implements textures as a set of level surfaces sharing one OpenGL texture, which is created at
// first use. Create picks the level count and adds a surface for each visible level; locks go
// straight to those surfaces. A changed level reports back through levelChanged, which only sets
// flags. glTexture then does the work in order: make the storage, upload waiting levels, rebuild
// automatic mipmaps, and return the name to draw with.
UINT FullMipChain(UINT largest)
{
    UINT levels = 1;
    // Halving rounds down: 100 goes 50, 25, 12, 6, 3, 1, which makes 7 levels. An extent of 0 or 1
    // gives 1.
    for (UINT size = largest; size > 1; size /= 2)
        ++levels;
    return levels;
}

template <class Interface, const GUID& kIid>
TextureResource<Interface, kIid>::TextureResource(Device* device, D3DRESOURCETYPE type, const FormatInfo& format,
                                                  D3DPOOL pool)
    : Resource<Interface>(device, type, pool, false), format_(&format)
{
}

template <class Interface, const GUID& kIid>
TextureResource<Interface, kIid>::~TextureResource()
{
    // Runs after ~SurfaceTexture has deleted the levels, which never delete this name themselves.
    if (texture_)
        this->device()->deleteTextureLater(texture_);
}

template <class Interface, const GUID& kIid>
HRESULT TextureResource<Interface, kIid>::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 || riid == kIid) {
        this->AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

template <class Interface, const GUID& kIid>
DWORD TextureResource<Interface, kIid>::SetLOD(DWORD LODNew)
{
    std::lock_guard<DeviceMutex> guard(this->device()->mutex());
    // Outside the managed pool the call changes nothing and reports 0.
    if (this->pool() != D3DPOOL_MANAGED)
        return 0;
    const DWORD old = lod_;
    // Clamped to the last visible level: with 9 levels, a request for 20 stores 8.
    lod_ = std::min<DWORD>(LODNew, this->GetLevelCount() - 1);
    return old;
}

template <class Interface, const GUID& kIid>
DWORD TextureResource<Interface, kIid>::GetLOD()
{
    std::lock_guard<DeviceMutex> guard(this->device()->mutex());
    return this->pool() == D3DPOOL_MANAGED ? lod_ : 0;
}

template <class Interface, const GUID& kIid>
bool TextureResource<Interface, kIid>::storageDue() const
{
    // Turns false once the texture exists, so ensureStorage creates it only once.
    return !texture_ && this->pool() != D3DPOOL_SYSTEMMEM && this->pool() != D3DPOOL_SCRATCH;
}

// The template bodies are visible only in this source file, so each interface used elsewhere must
// be instantiated here.
template class TextureResource<IDirect3DTexture9, IID_IDirect3DTexture9>;
template class TextureResource<IDirect3DCubeTexture9, IID_IDirect3DCubeTexture9>;
template class TextureResource<IDirect3DVolumeTexture9, IID_IDirect3DVolumeTexture9>;

template <class Interface, const GUID& kIid>
SurfaceTexture<Interface, kIid>::SurfaceTexture(Device* device, D3DRESOURCETYPE type, DWORD usage,
                                                const FormatInfo& format, D3DPOOL pool)
    : TextureResource<Interface, kIid>(device, type, format, pool), usage_(usage)
{
}

template <class Interface, const GUID& kIid>
SurfaceTexture<Interface, kIid>::~SurfaceTexture()
{
    // The texture owns its levels outright. Their own reference calls forward to the texture, so
    // they have to be deleted directly.
    for (Surface* surface : surfaces_)
        delete surface;
}

// For a chain of 9, asking for 0 gives 9 levels and asking for 4 gives 4. With automatic mipmaps
// the caller sees 1 while OpenGL gets all 9.
template <class Interface, const GUID& kIid>
UINT SurfaceTexture<Interface, kIid>::chooseLevels(UINT chain, UINT levels)
{
    const bool autoGen = (usage_ & D3DUSAGE_AUTOGENMIPMAP) != 0;
    UINT visible = levels == 0 ? chain : std::min(levels, chain);
    if (autoGen)
        visible = 1;
    glLevels_ = autoGen ? chain : visible;
    return visible;
}

template <class Interface, const GUID& kIid>
void SurfaceTexture<Interface, kIid>::addSurface(UINT level, UINT layer, UINT width, UINT height, bool lockable)
{
    const D3DPOOL pool = this->pool();
    // Lockable levels outside the memory-only pools keep their CPU copy after an upload, so later
    // locks need no read back. Memory-only levels never upload, so the setting has no use there.
    const bool keep = lockable && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH;
    const D3DSURFACE_DESC desc = {this->format_->format, D3DRTYPE_SURFACE, usage_, pool, D3DMULTISAMPLE_NONE, 0,
                                  width, height};
    // Must not be called from a constructor, because the Surface constructor calls the texture's
    // virtual glTarget().
    surfaces_.push_back(new Surface(this, level, layer, desc, *this->format_, lockable, keep));
    // The surface is already in the list when this throws, so the texture's destructor frees it.
    // Memory-only levels get their copy now, zeroed.
    if ((pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) && !surfaces_.back()->allocateCpu())
        throw std::bad_alloc();
}

template <class Interface, const GUID& kIid>
HRESULT SurfaceTexture<Interface, kIid>::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType)
{
    if (FilterType != D3DTEXF_POINT && FilterType != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(this->device()->mutex());
    autoGenFilter_ = FilterType;
    // Mipmaps are marked for rebuilding but not built here, so no OpenGL call is needed on the
    // calling thread.
    if (usage_ & D3DUSAGE_AUTOGENMIPMAP)
        mipmapsDue_ = true;
    return D3D_OK;
}

template <class Interface, const GUID& kIid>
D3DTEXTUREFILTERTYPE SurfaceTexture<Interface, kIid>::GetAutoGenFilterType()
{
    return autoGenFilter_;
}

template <class Interface, const GUID& kIid>
void SurfaceTexture<Interface, kIid>::GenerateMipSubLevels()
{
    std::lock_guard<DeviceMutex> guard(this->device()->mutex());
    if (usage_ & D3DUSAGE_AUTOGENMIPMAP)
        mipmapsDue_ = true;
}

// Any level can leave pixels waiting for upload, but only level 0 is the source of automatic
// mipmaps, so only it makes them due.
template <class Interface, const GUID& kIid>
void SurfaceTexture<Interface, kIid>::levelChanged(UINT level)
{
    levelsPending_ = true;
    if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP))
        mipmapsDue_ = true;
}

template <class Interface, const GUID& kIid>
void SurfaceTexture<Interface, kIid>::ensureStorage()
{
    if (!this->storageDue())
        return;
    // A reference to the member, so the name is stored as soon as it is created and storageDue()
    // is false from then on.
    GLuint& texture = this->texture_;
    const FormatInfo& format = *this->format_;
    const GLenum target = this->glTarget();
    // Needs at least one surface; chooseLevels returns at least 1 for any chain from FullMipChain.
    const D3DSURFACE_DESC& top = surfaces_[0]->desc();
    glCreateTextures(target, 1, &texture);
    glTextureStorage2D(texture, static_cast<GLsizei>(glLevels_), format.internalFormat,
                       static_cast<GLsizei>(top.Width), static_cast<GLsizei>(top.Height));
    // Filtering crosses cube face edges, as Direct3D 9 hardware does.
    if (target == GL_TEXTURE_CUBE_MAP)
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Direct3D leaves new textures undefined; zeros keep every run's pixels the same.
    if (!(format.flags & kFormatCompressed))
        for (UINT i = 0; i < glLevels_; ++i)
            glClearTexImage(texture, static_cast<GLint>(i), format.transferFormat, format.transferType, nullptr);
    // Every level must have the name before any is asked to upload. A level without it would call
    // back here, return at once because the texture exists, and skip its upload.
    for (Surface* surface : surfaces_)
        surface->adoptStorage(texture);
    levelsPending_ = true;
    for (Surface* surface : surfaces_)
        surface->ensureStorage();
}

template <class Interface, const GUID& kIid>
GLuint SurfaceTexture<Interface, kIid>::glTexture()
{
    // Memory-only textures get no storage, so this method returns 0 for them.
    ensureStorage();
    // Levels unlocked on another thread hold pixels not yet in OpenGL; a level still locked keeps them for later.
    if (levelsPending_) {
        bool pending = false;
        for (Surface* surface : surfaces_) {
            // Uploads the level if it has waiting pixels and is not locked. If a locked level
            // still has some, pending stays true and the next call asks every level again.
            surface->ensureStorage();
            pending = pending || surface->holdsPixels();
        }
        levelsPending_ = pending;
    }
    GLuint texture = this->texture_;
    // Comes after the uploads so the chain is built from the newest level 0. A texture with a
    // single OpenGL level has nothing to generate.
    if (mipmapsDue_ && texture && glLevels_ > 1) {
        glGenerateTextureMipmap(texture);
        mipmapsDue_ = false;
    }
    return texture;
}

// Volume textures are absent here because this template is built on level surfaces.
template class SurfaceTexture<IDirect3DTexture9, IID_IDirect3DTexture9>;
template class SurfaceTexture<IDirect3DCubeTexture9, IID_IDirect3DCubeTexture9>;

Texture* Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format,
                         D3DPOOL pool)
{
    Texture* texture = new Texture(device, usage, format, pool);
    // Must come before the loop: it sets glLevels_, which ensureStorage later uses to size the
    // OpenGL texture.
    const UINT visible = texture->chooseLevels(FullMipChain(std::max(width, height)), levels);
    // Render targets live in OpenGL only; managed, dynamic and system-memory textures can be locked.
    const bool lockable = !(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) &&
                          (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC));
    try {
        // Each side stops at 1 on its own: 16x4 gives 16x4, 8x2, 4x1, 2x1 and 1x1.
        for (UINT i = 0; i < visible; ++i)
            texture->addSurface(i, 0, std::max(1u, width >> i), std::max(1u, height >> i), lockable);
    } catch (const std::bad_alloc&) {
        // The half-built texture is given up through Release, and its destructor deletes the
        // levels added so far.
        texture->Release();
        return nullptr;
    }
    return texture;
}

Texture::Texture(Device* device, DWORD usage, const FormatInfo& format, D3DPOOL pool)
    : SurfaceTexture(device, D3DRTYPE_TEXTURE, usage, format, pool)
{
}

// Counts visible levels only, so a texture with automatic mipmaps reports 1 however many OpenGL
// holds.
DWORD Texture::GetLevelCount() { return static_cast<DWORD>(surfaces_.size()); }

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (Level >= surfaces_.size() || !pDesc)
        return D3DERR_INVALIDCALL;
    return surfaces_[Level]->GetDesc(pDesc);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel)
{
    if (!ppSurfaceLevel)
        return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = nullptr;
    if (Level >= surfaces_.size())
        return D3DERR_INVALIDCALL;
    // This counts a reference on the texture, and the caller must release it through the surface
    // or the texture.
    surfaces_[Level]->AddRef();
    *ppSurfaceLevel = surfaces_[Level];
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    if (Level >= surfaces_.size())
        return D3DERR_INVALIDCALL;
    // The level keeps its own lock state, so different levels can be locked at the same time.
    return surfaces_[Level]->LockRect(pLockedRect, pRect, Flags);
}

HRESULT Texture::UnlockRect(UINT Level)
{
    if (Level >= surfaces_.size())
        return D3DERR_INVALIDCALL;
    // Fails if this level is not locked; otherwise the level uploads its pixels or leaves them for
    // glTexture.
    return surfaces_[Level]->UnlockRect();
}

// Every unlock uploads what changed, so there is never a dirty region to add.
HRESULT Texture::AddDirtyRect(const RECT* pDirtyRect)
{
    (void)pDirtyRect;
    return D3D_OK;
}

} // namespace d3d9
