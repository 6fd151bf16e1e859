// DirectX9Texture: 2D, volume, cube and render-target textures over Direct3D 9.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d9/d3d9.h"
#include "graphics/Texture.h"

struct IDirect3DCubeTexture9;
struct IDirect3DVolumeTexture9;

namespace kel {

// A DDS file as the volume and cube loaders read it: header fields and the block-compressed levels.
struct DdsVolumeData {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0; // 0 for a cube map
    uint32_t mipCount = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    bool cube = false;
    // Volume: one entry per level. Cube: level by level, the six faces of a level together.
    std::vector<std::vector<uint8_t>> levels;
};

// Reads the header and the data; false (with nothing usable) for a file that is not "DDS ", is not
// DXT1/3/5, or is shorter than its levels need.
bool ReadDdsVolume(ResourceData& resource, DdsVolumeData& out);
// Bytes of one w x h x d level of a block-compressed format.
uint64_t DxtLevelSize(D3DFORMAT format, uint32_t w, uint32_t h, uint32_t d);

class DirectX9Texture : public Texture {
public:
    DirectX9Texture();
    ~DirectX9Texture() override;

    bool GenTexture(uint32_t width, uint32_t height, int32_t kind) override;
    bool LoadTexture2D(ResourceData& resource) override;
    bool LoadTexture3D(ResourceData& resource) override;
    bool LoadCubeMap(ResourceData& resource) override;
    bool LoadTexture2D(uint32_t width, uint32_t height, int32_t format, const uint8_t* pixels) override;
    using Texture::bind;
    void bind(uint32_t stage) override;
    void unbind() override;
    void releaseVideoMemory() override;
    void restoreVideoMemory() override;
    IDirect3DBaseTexture9* getHandle() override;
    void reserved(uint32_t) override;

    // The TEXTURE_QUALITY value as the divisor of large textures: absent, 0 or negative give 1, and
    // values above kMaxQualityDivisor are held there, so a bad setting never empties a texture.
    static constexpr int kMaxQualityDivisor = 8;
    static int QualityDivisor(int setting);

    int32_t mipLevels = 0;

protected:
    // The device call, a seam so that tests can refuse sizes.
    virtual HRESULT createTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** out);

    IDirect3DCubeTexture9* cubeTexture_ = nullptr;
    IDirect3DVolumeTexture9* volumeTexture_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;

private:
    void releaseObject(IUnknown*& object);
};

} // namespace kel
