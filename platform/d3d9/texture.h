// 2D and cube textures (made of level surfaces) and what the device needs of any texture kind.
#pragma once

#include "d3d9/format.h"
#include "d3d9/gl.h"
#include "d3d9/resource.h"

#include <vector>

namespace d3d9 {

class Surface;

// The device's view of a texture of any kind (2D, cube, volume).
class TextureBase {
public:
    virtual ~TextureBase() = default;
    virtual ResourceBase& resource() = 0;
    virtual IDirect3DBaseTexture9* baseInterface() = 0;
    // The sampler dimension fixed-function programs declare: 2 (2D), 3 (volume) or 4 (cube).
    virtual BYTE samplerDims() const = 0;
    virtual GLenum glTarget() const = 0;
    // On the device's thread: the OpenGL texture with every level's pixels in it.
    virtual GLuint glTexture() = 0;
    // For level surfaces, on the device's thread: makes the OpenGL storage (all levels) when it does not exist yet.
    virtual void ensureStorage() = 0;
    // A level changed in OpenGL or memory: automatic mipmaps are due again.
    virtual void levelChanged(UINT level) = 0;
};

// Levels as Direct3D counts them for a largest extent: down to 1.
UINT FullMipChain(UINT largest);

// What every texture kind shares: its COM identity, level of detail and OpenGL texture. Defined in
// texture.cpp for the three interfaces.
template <class Interface, const GUID& kIid>
class TextureResource : public Resource<Interface>, public TextureBase {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    // The level of detail only applies to managed textures, as in Direct3D.
    DWORD SetLOD(DWORD LODNew) override;
    DWORD GetLOD() override;

    ResourceBase& resource() override { return *this; }
    IDirect3DBaseTexture9* baseInterface() override { return this; }

protected:
    TextureResource(Device* device, D3DRESOURCETYPE type, const FormatInfo& format, D3DPOOL pool);
    ~TextureResource() override;
    // Memory-only pools never get OpenGL storage.
    bool storageDue() const;

    const FormatInfo* format_;
    GLuint texture_ = 0;
    DWORD lod_ = 0;
};

// 2D and cube textures: level surfaces in one OpenGL texture, with automatic mipmaps.
template <class Interface, const GUID& kIid>
class SurfaceTexture : public TextureResource<Interface, kIid> {
public:
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override;
    void GenerateMipSubLevels() override;

    GLuint glTexture() override;
    void ensureStorage() override;
    void levelChanged(UINT level) override;

protected:
    SurfaceTexture(Device* device, D3DRESOURCETYPE type, DWORD usage, const FormatInfo& format, D3DPOOL pool);
    ~SurfaceTexture() override;
    // Sets the OpenGL levels for a full chain and the levels asked for (0: all); returns the visible ones.
    UINT chooseLevels(UINT chain, UINT levels);
    // Appends a level surface; throws std::bad_alloc when memory is short.
    void addSurface(UINT level, UINT layer, UINT width, UINT height, bool lockable);

    DWORD usage_;
    std::vector<Surface*> surfaces_;
    UINT glLevels_ = 1; // with automatic mipmaps OpenGL holds the whole chain behind one visible level
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
    bool mipmapsDue_ = false;
    // A level may hold pixels that OpenGL has not had yet (set when a level changes or storage is made); until
    // then a draw need not ask every level.
    bool levelsPending_ = true;
};

// Levels are surfaces owned by the texture; their references and bindings are the texture's. A
// managed or dynamic texture keeps its pixels in memory too, so any thread may lock it at any time.
class Texture final : public SurfaceTexture<IDirect3DTexture9, IID_IDirect3DTexture9> {
public:
    // Levels as Direct3D counts them (0: the whole chain); null when memory is short.
    static Texture* Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format,
                           D3DPOOL pool);

    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;
    HRESULT AddDirtyRect(const RECT* pDirtyRect) override;

    BYTE samplerDims() const override { return 2; }
    GLenum glTarget() const override { return GL_TEXTURE_2D; }

private:
    Texture(Device* device, DWORD usage, const FormatInfo& format, D3DPOOL pool);
};

// Six faces of levels, stored as faces x levels surfaces (face-major); OpenGL holds them as one cube map
// whose faces are the layers of a 3D image, in Direct3D's face order.
class CubeTexture final : public SurfaceTexture<IDirect3DCubeTexture9, IID_IDirect3DCubeTexture9> {
public:
    static CubeTexture* Create(Device* device, UINT edge, UINT levels, DWORD usage, const FormatInfo& format,
                               D3DPOOL pool);

    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                     DWORD Flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect) override;

    BYTE samplerDims() const override { return 4; }
    GLenum glTarget() const override { return GL_TEXTURE_CUBE_MAP; }

private:
    CubeTexture(Device* device, DWORD usage, const FormatInfo& format, D3DPOOL pool);
    // Null for a face or level out of range.
    Surface* Level(D3DCUBEMAP_FACES face, UINT level) const;

    UINT levelCount_ = 0;
};

} // namespace d3d9
