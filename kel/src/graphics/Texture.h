// Texture: the engine's abstract texture, cached by the content manager and bound by materials and the GUI.
#pragma once

#include <cstdint>

#include "resource/Content.h"

struct IDirect3DBaseTexture9;

namespace kel {

class ResourceData;

enum TextureType : uint32_t {
    TEXTURE_NONE = 0,
    TEXTURE_2D = 1,
    TEXTURE_VOLUME = 2,
    TEXTURE_CUBE = 3,
    TEXTURE_RENDER_TARGET = 4,
};

enum TextureFilter : uint32_t {
    TEXTURE_FILTER_NONE = 0,
    TEXTURE_FILTER_POINT = 1,
    TEXTURE_FILTER_LINEAR = 2,
    TEXTURE_FILTER_ANISOTROPIC = 3,
};

enum TextureAddress : uint32_t {
    TEXTURE_ADDRESS_WRAP = 0,
    TEXTURE_ADDRESS_CLAMP = 1,
};

// Kinds of GenTexture.
enum TextureKind : int32_t {
    TEXTURE_KIND_PLAIN = 3,
    TEXTURE_KIND_RENDER_TARGET = 4,
};

class Texture : public IContent {
public:
    Texture();
    ~Texture() override;

    virtual bool GenTexture(uint32_t width, uint32_t height, int32_t kind) = 0;
    virtual bool LoadTexture2D(ResourceData& resource) = 0;
    virtual bool LoadTexture3D(ResourceData& resource) = 0;
    virtual bool LoadCubeMap(ResourceData& resource) = 0;
    // Raw pixels in texel memory order: 3 B,G,R; 4 B,G,R,A; 10 one alpha byte (white colour).
    virtual bool LoadTexture2D(uint32_t width, uint32_t height, int32_t format, const uint8_t* pixels) = 0;
    virtual void bind();
    virtual void unbind();
    virtual void releaseVideoMemory();
    virtual void restoreVideoMemory();
    virtual void bind(uint32_t stage) = 0;
    virtual IDirect3DBaseTexture9* getHandle() = 0;
    virtual void reserved(uint32_t);

    uint32_t type = TEXTURE_NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t filter = TEXTURE_FILTER_NONE;
    bool mipmaps = true;
    bool renderTarget = false;
    uint32_t addressMode = TEXTURE_ADDRESS_CLAMP;

    // Installs the texture operations of the video-memory registry (done by every constructor).
    static void registerVideoMemoryOperations();
};

} // namespace kel
