// IDirect3DVolumeTexture9 and its level volumes: memory copies uploaded to an OpenGL 3D texture.
#pragma once

#include "d3d9/texture.h"

#include <vector>

namespace d3d9 {

class VolumeTexture;

// A level of a volume texture. Its pixels always stay in memory, so any thread may lock it; the texture
// uploads changed levels when the device's thread next draws with it. Its references are its texture's.
class Volume final : public IDirect3DVolume9, public ResourceBase {
public:
    Volume(VolumeTexture* owner, UINT level, const D3DVOLUME_DESC& desc, const FormatInfo& format, bool lockable);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return getDevice(ppDevice); }
    HRESULT SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override
    {
        return setPrivateData(refguid, pData, SizeOfData, Flags);
    }
    HRESULT GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override
    {
        return getPrivateData(refguid, pData, pSizeOfData);
    }
    HRESULT FreePrivateData(REFGUID refguid) override { return freePrivateData(refguid); }
    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DVOLUME_DESC* pDesc) override;
    HRESULT LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    HRESULT UnlockBox() override;

    const D3DVOLUME_DESC& desc() const { return desc_; }
    size_t rowPitch() const { return RowPitch(*format_, desc_.Width); }
    size_t slicePitch() const { return rowPitch() * RowCount(*format_, desc_.Height); }
    // Allocates the zeroed memory copy; false when memory is short.
    bool allocate();
    // On the device's thread, with the texture's storage made: sends the pixels when they changed.
    void upload(GLuint texture);

private:
    VolumeTexture* const owner_;
    const GLint level_;
    D3DVOLUME_DESC desc_;
    const FormatInfo* format_;
    const bool lockable_;
    std::vector<BYTE> cpu_;
    bool dirty_ = true; // levels never locked upload their zeros, so every run's pixels are the same
    bool locked_ = false;
    DWORD lockFlags_ = 0;
};

class VolumeTexture final : public TextureResource<IDirect3DVolumeTexture9, IID_IDirect3DVolumeTexture9> {
public:
    static VolumeTexture* Create(Device* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                 const FormatInfo& format, D3DPOOL pool);
    ~VolumeTexture() override;

    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override;
    void GenerateMipSubLevels() override;
    HRESULT GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) override;
    HRESULT GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) override;
    HRESULT LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    HRESULT UnlockBox(UINT Level) override;
    HRESULT AddDirtyBox(const D3DBOX* pDirtyBox) override;

    BYTE samplerDims() const override { return 3; }
    GLenum glTarget() const override { return GL_TEXTURE_3D; }
    GLuint glTexture() override;
    void ensureStorage() override;
    void levelChanged(UINT level) override { (void)level; }

private:
    VolumeTexture(Device* device, const FormatInfo& format, D3DPOOL pool);

    std::vector<Volume*> levels_;
};

} // namespace d3d9
