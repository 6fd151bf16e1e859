// Direct3D 9 textures: image files with the quality divisor, mip chains and halve-and-retry, raw pixels,
// DXT volume and cube maps from DDS, render targets in the video-memory registry, binding with sampler states.
#include "graphics/win32/directx9/DirectX9Texture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "core/Log.h"
#include "d3d9/dxerr.h"
#include "graphics/Renderer.h"
#include "resource/ImageLoaders.h"
#include "resource/ResourceData.h"


namespace kel {

namespace {

// Loads or creates one Direct3D 9 texture per object and puts it on a sampler stage. The device is
// reached through the DeviceManager's current renderer, and the extended device gets dynamic
// default-pool resources where the plain one gets managed ones. Image files are decoded, shrunk by
// point sampling and written level by level; volume and cube loaders share ReadDdsVolume() and
// copy its compressed levels unchanged. The type field, set by the load or generate call, decides
// which of the three resource pointers getHandle() and bind() use. Render targets are also entered
// in VideoMemory, and releaseVideoMemory() and restoreVideoMemory() drop and recreate them.
Renderer* CurrentRenderer() { return DeviceManager::instance().renderer; }

// Gives null both when there is no renderer and when the renderer has no device, so callers need a
// single test before they make a Direct3D call.
IDirect3DDevice9* CurrentDevice()
{
    Renderer* renderer = CurrentRenderer();
    return renderer ? renderer->getDevice() : nullptr;
}

// Picks the pool for the loaders below. D3DPOOL_MANAGED is not available on an extended device, so
// these textures go to D3DPOOL_DEFAULT there, and a default-pool texture can be locked for filling
// only if it is created with D3DUSAGE_DYNAMIC.
bool Extended()
{
    Renderer* renderer = CurrentRenderer();
    return renderer && renderer->isD3D9Ex();
}

// The decoder is chosen by the resource's type field, not by looking at the bytes. A non-null
// result means only that a decoder object was made: the caller still has to check its width,
// height and pixels before using them.
std::unique_ptr<ImageData> DecodeImage(ResourceData& resource)
{
    if (!resource.IsOpen()) {
        Log::instance().error("Can't open image file '%s'\n", resource.GetName());
        return nullptr;
    }
    switch (resource.type) {
    case RESOURCE_PNG:
        return std::make_unique<PNGImage>(&resource);
    case RESOURCE_JPG:
        return std::make_unique<JPGImage>(&resource);
    case RESOURCE_TGA:
        return std::make_unique<TGAImage>(&resource);
    case RESOURCE_DDS:
        return std::make_unique<DDSImage>(&resource);
    default:
        Log::instance().error("Unknown image format of file '%s'\n", resource.GetName());
        return nullptr;
    }
}

// Assembles the value byte by byte, so p needs no alignment; bytes 00 02 00 00 give 512.
uint32_t ReadLE32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

} // namespace

// These formats store 4x4 pixel blocks, so each side is rounded up to whole blocks and even a 1x1
// level costs one block. A 10x6 DXT1 level is 3 * 2 blocks of 8 bytes, 48 in all; the same level
// in DXT5 takes 96. Sides of 0 count as 1.
uint64_t DxtLevelSize(D3DFORMAT format, uint32_t w, uint32_t h, uint32_t d)
{
    const uint64_t block = format == D3DFMT_DXT1 ? 8 : 16;
    return ((uint64_t{std::max(w, 1u)} + 3) / 4) * ((uint64_t{std::max(h, 1u)} + 3) / 4) * std::max(d, 1u) * block;
}

// Works in three stages: validate the header, add up what the levels need and have that total
// checked, then read. out is reset first and its levels are assigned only at the very end, so
// after a failure the header fields may be filled but levels is empty.
bool ReadDdsVolume(ResourceData& resource, DdsVolumeData& out)
{
    out = DdsVolumeData();
    uint8_t header[128];
    if (!resource.ReadBytes(header, sizeof header) || std::memcmp(header, "DDS ", 4) != 0)
        return false;
    // The offsets count from the start of the file, with the 4-byte "DDS " mark included, and the
    // level data follows directly after these 128 bytes.
    out.height = ReadLE32(header + 12);
    out.width = ReadLE32(header + 16);
    const uint32_t depth = ReadLE32(header + 24);
    // A file without a mip chain may store 0 here; it still has its one full-size level.
    out.mipCount = std::max(ReadLE32(header + 28), 1u);
    const uint32_t fourCC = ReadLE32(header + 84);
    out.cube = (ReadLE32(header + 112) & 0x200) != 0;
    out.depth = out.cube ? 0 : std::max(depth, 1u);
    // The D3DFMT_DXT constants are themselves little-endian four-character codes, which is why the
    // header value can be compared with them and cast directly.
    if (fourCC == D3DFMT_DXT1 || fourCC == D3DFMT_DXT3 || fourCC == D3DFMT_DXT5)
        out.format = static_cast<D3DFORMAT>(fourCC);
    else
        return false;
    // A chain longer than the halvings down to 1x1x1 describes no real texture.
    uint32_t largest = std::max({out.width, out.height, out.depth});
    // Counts the full-size level plus one for each halving of the largest side: 256x64x1 allows 9
    // levels, 256 down to 1. This also bounds the loops and the vector below, which are sized by
    // mipCount.
    uint32_t possible = 1;
    while (largest > 1) {
        largest >>= 1;
        ++possible;
    }
    if (out.width == 0 || out.height == 0 || out.mipCount > possible)
        return false;

    const int faces = out.cube ? 6 : 1;
    // The total is needed before anything is allocated, so that an oversized header is refused by
    // the limit check and not by a failing resize.
    uint64_t total = 0;
    {
        uint32_t w = out.width, h = out.height, d = std::max(out.depth, 1u);
        for (uint32_t level = 0; level < out.mipCount; ++level) {
            total += DxtLevelSize(out.format, w, h, d) * faces;
            w = std::max(w >> 1, 1u);
            h = std::max(h >> 1, 1u);
            d = std::max(d >> 1, 1u);
        }
    }
    if (!ImageFitsLimits("DirectX9Texture::ReadDdsVolume()", resource.GetName(), out.width, out.height,
                         out.cube ? 0 : out.depth, total))
        return false;
    std::vector<std::vector<uint8_t>> perFace(static_cast<size_t>(faces) * out.mipCount);
    // The file stores one face with its entire mip chain, then the next face, so the face loop has
    // to be the outer one. A volume passes through once as a single face.
    for (int face = 0; face < faces; ++face) {
        uint32_t w = out.width, h = out.height, d = std::max(out.depth, 1u);
        for (uint32_t level = 0; level < out.mipCount; ++level) {
            const uint64_t size = DxtLevelSize(out.format, w, h, d);
            // Compared before the resize, so a truncated file is rejected without first allocating
            // a level it can't fill.
            const uint64_t left = static_cast<uint64_t>(resource.GetSize()) - static_cast<uint64_t>(resource.Tell());
            if (size > left)
                return false;
            // Reorders from face-first in the file to level-first in memory: level 2 of face 3
            // lands in entry 2 * 6 + 3 = 15. For a volume, with one face, the entry is simply the
            // level.
            std::vector<uint8_t>& bytes = perFace[static_cast<size_t>(level) * faces + face];
            bytes.resize(size);
            if (!resource.ReadBytes(bytes.data(), static_cast<int>(size)))
                return false;
            w = std::max(w >> 1, 1u);
            h = std::max(h >> 1, 1u);
            d = std::max(d >> 1, 1u);
        }
    }
    out.levels = std::move(perFace);
    return true;
}

int DirectX9Texture::QualityDivisor(int setting)
{
    if (setting < 1)
        return 1;
    return std::min(setting, kMaxQualityDivisor);
}

DirectX9Texture::DirectX9Texture()
{
    filter = TEXTURE_FILTER_LINEAR;
    mipmaps = true;
    mipLevels = 0;
}

// Takes a reference to an IUnknown pointer, which a member of a derived interface type can't bind
// to. Callers therefore pass a local copy, and only that copy is nulled here: each caller must
// clear its own member afterwards. A count above zero after Release() means someone else still
// holds the object, and this is logged.
void DirectX9Texture::releaseObject(IUnknown*& object)
{
    if (!object)
        return;
    if (object->Release() > 0)
        Log::instance().error("DirectX9Texture %s ref > 0\n", getName() ? getName() : "");
    object = nullptr;
}

DirectX9Texture::~DirectX9Texture()
{
    IUnknown* cube = cubeTexture_;
    releaseObject(cube);
    IUnknown* volume = volumeTexture_;
    releaseObject(volume);
    IUnknown* plain = texture_;
    releaseObject(plain);
    cubeTexture_ = nullptr;
    volumeTexture_ = nullptr;
    texture_ = nullptr;
    // The registry keeps raw pointers to textures, so an entry left behind would dangle once this
    // object is gone.
    VideoMemory::remove(this);
}

// The output is nulled before the device is even looked up, so a failed attempt leaves the
// caller's pointer null. Passing texture_ directly overwrites it without a Release(), so
// GenTexture() and the raw-pixel loader release the old texture first.
HRESULT DirectX9Texture::createTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DTexture9** out)
{
    *out = nullptr;
    IDirect3DDevice9* device = CurrentDevice();
    if (!device)
        return D3DERR_INVALIDCALL;
    return device->CreateTexture(w, h, levels, usage, format, pool, out, nullptr);
}

// Goes from decoding to choosing a size, creating the texture with fallbacks, and filling each
// level from the full-size image. The final width and height are those of the created texture and
// can be smaller than the file's.
bool DirectX9Texture::LoadTexture2D(ResourceData& resource)
{
    if (!resource.IsOpen())
        return false;
    const std::string name = resource.GetName();
    // A plain substring test on the resource name: a match anywhere in it keeps the image at full
    // size whatever the quality setting.
    const bool neverReduced = name.find("npcs") != std::string::npos || name.find("items_storage") != std::string::npos;
    const size_t dot = name.rfind('.');
    setName((dot == std::string::npos ? name : name.substr(0, dot)).c_str());
    type = TEXTURE_2D;

    std::unique_ptr<ImageData> image = DecodeImage(resource);
    if (!image || image->width <= 0 || image->height <= 0 || !image->pixels)
        return false;
    const uint32_t imageWidth = static_cast<uint32_t>(image->width);
    const uint32_t imageHeight = static_cast<uint32_t>(image->height);
    uint32_t w = imageWidth, h = imageHeight;
    // Both sides must exceed 128 before the divisor applies. With a divisor of 4, 1024x512 becomes
    // 256x128, while 1024x128 stays as it is.
    if (mipmaps && w > 128 && h > 128) {
        const uint32_t divisor =
            neverReduced ? 1u : static_cast<uint32_t>(QualityDivisor(FeatureConfig::instance().getTextureQuality()));
        w /= divisor;
        h /= divisor;
    }
    // Targa's B, G, R(, A) records are taken too, so that every image file the readers decode can be drawn.
    const bool bgr = image->format == IMAGE_FORMAT_BGR || image->format == IMAGE_FORMAT_BGRA;
    if (image->format != IMAGE_FORMAT_RGB && image->format != IMAGE_FORMAT_RGBA && !bgr) {
        Log::instance().warning("DirectX9Texture::LoadTexture2D() Image format '%d' not supported\n", image->format);
        return false;
    }
    // Counts the levels below the full-size one, halving until either side is 32 or less. 256x256
    // goes to 128, 64 and 32, so levels is 3 and four levels are created. An odd width gets no
    // chain here.
    int levels = 0;
    if (mipmaps && w % 2 == 0) {
        uint32_t mw = w, mh = h;
        while (mw > 32 && mh > 32) {
            mw >>= 1;
            mh >>= 1;
            ++levels;
        }
    }
    mipLevels = levels;

    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    const bool extended = Extended();
    if (extended) {
        usage = D3DUSAGE_DYNAMIC;
        pool = D3DPOOL_DEFAULT;
    }
    for (;;) {
        HRESULT hr = D3DERR_INVALIDCALL;
        if (!extended) {
            hr = createTexture(w, h, static_cast<UINT>(levels + 1), usage, D3DFMT_A8R8G8B8, pool, &texture_);
            if (SUCCEEDED(hr))
                break;
        }
        // Second choice, and the first on the extended device: Direct3D generates the smaller
        // levels itself. levels drops to 0 so that the fill loop below writes only the top level.
        // Both values persist into later rounds of the loop.
        usage |= D3DUSAGE_AUTOGENMIPMAP;
        levels = 0;
        hr = createTexture(w, h, 0, usage, D3DFMT_A8R8G8B8, pool, &texture_);
        if (SUCCEEDED(hr))
            break;
        // Halving stops at a quarter of the image, and before a side would become empty.
        if (imageWidth / w > 2 || w < 2 || h < 2) {
            Log::instance().error("%s - %s", DXGetErrorString(hr), DXGetErrorDescription(hr));
            Log::instance().error("_width:%i   _height:%i   mipmapLevel:%i  originalWidth:%i originalHeight:%i name:%s",
                                  static_cast<int>(w), static_cast<int>(h), 0, image->width, image->height,
                                  name.c_str());
            return false;
        }
        // A 1024-wide image starting at full size is tried at 1024, 512 and 256; at 256 the ratio
        // is 4 and the loop gives up. If the quality divisor has already made it 256, there is no
        // smaller retry.
        w /= 2;
        h /= 2;
        Log::instance().error("Reloaded %s - %s", DXGetErrorString(hr), DXGetErrorDescription(hr));
        Log::instance().error(
            "Reloaded _width:%i   _height:%i   mipmapLevel:%i  originalWidth:%i originalHeight:%i name:%s",
            static_cast<int>(w), static_cast<int>(h), 0, image->width, image->height, name.c_str());
    }
    width = w;
    height = h;

    const unsigned channels = image->format == IMAGE_FORMAT_RGBA || image->format == IMAGE_FORMAT_BGRA ? 4 : 3;
    // Green is the middle byte in both channel orders, so swapping the red and blue offsets is
    // enough to serve RGB and BGR sources with one loop.
    const int red = bgr ? 2 : 0, blue = bgr ? 0 : 2;
    for (int k = 0; k <= levels; ++k) {
        D3DLOCKED_RECT locked;
        if (FAILED(texture_->LockRect(static_cast<UINT>(k), &locked, nullptr, 0))) {
            Log::instance().error("DirectX9Texture::LoadTexture2D() LockRect failed for '%s'", name.c_str());
            return false;
        }
        const uint32_t lw = std::max(w >> k, 1u), lh = std::max(h >> k, 1u);
        // Every level samples the original image with a whole-number step; nothing is averaged.
        // For a 1024-wide image created at 512, level 1 is 256 wide and takes every 4th pixel.
        const uint32_t sx = std::max(imageWidth / lw, 1u), sy = std::max(imageHeight / lh, 1u);
        // Taking the smaller of both counts keeps the reads inside the image and the writes inside
        // the locked level when the sizes don't divide evenly.
        const uint32_t rows = std::min(imageHeight / sy, lh), columns = std::min(imageWidth / sx, lw);
        for (uint32_t r = 0; r < rows; ++r) {
            // Rows are addressed through Pitch because the driver may pad them beyond width * 4
            // bytes.
            auto* destination = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                            static_cast<size_t>(r) * locked.Pitch);
            const uint8_t* source = image->pixels + static_cast<size_t>(r) * sy * imageWidth * channels;
            for (uint32_t c = 0; c < columns; ++c) {
                const uint8_t* p = source + static_cast<size_t>(c) * sx * channels;
                const uint32_t alpha = channels == 4 ? p[3] : 0xFFu;
                destination[c] = alpha << 24 | uint32_t{p[red]} << 16 | uint32_t{p[1]} << 8 | p[blue];
            }
        }
        texture_->UnlockRect(static_cast<UINT>(k));
    }
    return true;
}

// Builds a texture from tightly packed rows: pixels must hold w * h * 4, 3 or 1 bytes, depending
// on the format. The format is checked before the old texture is released, so an unsupported one
// leaves the old texture in place.
bool DirectX9Texture::LoadTexture2D(uint32_t w, uint32_t h, int32_t format, const uint8_t* pixels)
{
    width = w;
    height = h;
    type = TEXTURE_2D;
    if (format != IMAGE_FORMAT_RGBA && format != IMAGE_FORMAT_RGB && format != IMAGE_FORMAT_ALPHA) {
        Log::instance().warning("DirectX9Texture::LoadTexture2D() Image format '%d' not supported\n", format);
        return false;
    }
    DWORD usage = D3DUSAGE_AUTOGENMIPMAP;
    D3DPOOL pool = D3DPOOL_MANAGED;
    if (Extended()) {
        usage |= D3DUSAGE_DYNAMIC;
        pool = D3DPOOL_DEFAULT;
    }
    IUnknown* old = texture_;
    releaseObject(old);
    texture_ = nullptr;
    // With D3DUSAGE_AUTOGENMIPMAP a level count of 0 gives a generated chain of which only level 0
    // can be locked, so that level is all the code below fills.
    if (w == 0 || h == 0 || !pixels || FAILED(createTexture(w, h, 0, usage, D3DFMT_A8R8G8B8, pool, &texture_))) {
        Log::instance().error("DirectX9Texture::LoadTexture2D() Create texture failed\n");
        return false;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(texture_->LockRect(0, &locked, nullptr, 0)))
        return false;
    const uint8_t* p = pixels;
    for (uint32_t r = 0; r < h; ++r) {
        auto* destination =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(r) * locked.Pitch);
        for (uint32_t c = 0; c < w; ++c) {
            if (format == IMAGE_FORMAT_RGB) {
                destination[c] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
                p += 3;
            } else if (format == IMAGE_FORMAT_RGBA) {
                destination[c] = uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
                p += 4;
            } else {
                // An alpha-only source becomes white with that alpha, so the value 0x80 is stored
                // as 0x80FFFFFF.
                destination[c] = uint32_t{p[0]} << 24 | 0x00FFFFFFu;
                p += 1;
            }
        }
    }
    texture_->UnlockRect(0);
    // Called after the unlock, once level 0 holds its final pixels, because the smaller levels are
    // derived from it.
    texture_->GenerateMipSubLevels();
    return true;
}

// Creates an empty texture and fills nothing. A plain one is a managed ARGB texture with a full
// chain; a render target has one level of four 32-bit floats and must live in the default pool.
bool DirectX9Texture::GenTexture(uint32_t w, uint32_t h, int32_t kind)
{
    if (kind == TEXTURE_KIND_PLAIN) {
        type = TEXTURE_2D;
        IUnknown* old = texture_;
        releaseObject(old);
        texture_ = nullptr;
        return SUCCEEDED(createTexture(w, h, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_));
    }
    if (kind == TEXTURE_KIND_RENDER_TARGET) {
        renderTarget = true;
        type = TEXTURE_RENDER_TARGET;
        width = w;
        height = h;
        IUnknown* old = texture_;
        releaseObject(old);
        texture_ = nullptr;
        const HRESULT hr =
            createTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, &texture_);
        // Registered even if the creation failed, so a later restore can try again with the stored
        // size. The search prevents a second entry, since restoreVideoMemory() comes back through
        // this path for a texture already listed.
        const std::vector<Texture*>& listed = VideoMemory::textures();
        if (std::find(listed.begin(), listed.end(), this) == listed.end())
            VideoMemory::add(this);
        return SUCCEEDED(hr);
    }
    if (kind != 1)
        Log::instance().error("DirectX9Texture::GenTexture() Unknown texture format\n");
    return false;
}

// Accepts DDS resources that are not cube maps. The previous volume is released whether or not the
// new file could be read, so a failed load leaves the object without a volume.
bool DirectX9Texture::LoadTexture3D(ResourceData& resource)
{
    type = TEXTURE_VOLUME;
    if (resource.type != RESOURCE_DDS)
        return false;
    DdsVolumeData dds;
    const bool read = ReadDdsVolume(resource, dds) && !dds.cube;
    // Loading again replaces the volume instead of leaking it.
    IUnknown* previous = volumeTexture_;
    releaseObject(previous);
    volumeTexture_ = nullptr;
    IDirect3DDevice9* device = CurrentDevice();
    DWORD usage = Extended() ? D3DUSAGE_DYNAMIC : 0;
    D3DPOOL pool = Extended() ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    if (!read || !device ||
        FAILED(device->CreateVolumeTexture(dds.width, dds.height, dds.depth, dds.mipCount, usage, dds.format, pool,
                                           &volumeTexture_, nullptr))) {
        Log::instance().warning("DirectX9Texture::LoadCubeMap() Failed to load texture from memory in '%s'\n",
                                resource.GetName());
        return false;
    }
    width = dds.width;
    height = dds.height;
    for (uint32_t level = 0; level < dds.mipCount; ++level) {
        D3DLOCKED_BOX box;
        if (FAILED(volumeTexture_->LockBox(level, &box, nullptr, 0)))
            continue;
        // The levels stay compressed all the way: the bytes from the file are copied as they are.
        std::memcpy(box.pBits, dds.levels[level].data(), dds.levels[level].size());
        volumeTexture_->UnlockBox(level);
    }
    return true;
}

bool DirectX9Texture::LoadCubeMap(ResourceData& resource)
{
    type = TEXTURE_CUBE;
    if (resource.type != RESOURCE_DDS)
        return false;
    DdsVolumeData dds;
    // Only files marked as cube maps, with square faces, are taken.
    const bool read = ReadDdsVolume(resource, dds) && dds.cube && dds.width == dds.height;
    // Loading again replaces the cube instead of leaking it.
    IUnknown* previous = cubeTexture_;
    releaseObject(previous);
    cubeTexture_ = nullptr;
    IDirect3DDevice9* device = CurrentDevice();
    DWORD usage = Extended() ? D3DUSAGE_DYNAMIC : 0;
    D3DPOOL pool = Extended() ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    if (!read || !device ||
        FAILED(device->CreateCubeTexture(dds.width, dds.mipCount, usage, dds.format, pool, &cubeTexture_, nullptr))) {
        Log::instance().warning("DirectX9Texture::LoadCubeMap() Failed to load texture from memory in '%s'\n",
                                resource.GetName());
        return false;
    }
    width = dds.width;
    height = dds.height;
    for (uint32_t level = 0; level < dds.mipCount; ++level) {
        for (int face = 0; face < 6; ++face) {
            D3DLOCKED_RECT locked;
            const auto faceType = static_cast<D3DCUBEMAP_FACES>(face);
            if (FAILED(cubeTexture_->LockRect(faceType, level, &locked, nullptr, 0)))
                continue;
            // Uses the level-first layout made by ReadDdsVolume(); the face number serves both as
            // the offset within the level and as the D3DCUBEMAP_FACES value.
            const std::vector<uint8_t>& bytes = dds.levels[static_cast<size_t>(level) * 6 + face];
            std::memcpy(locked.pBits, bytes.data(), bytes.size());
            cubeTexture_->UnlockRect(faceType, level);
        }
    }
    return true;
}

// Sets the texture and then its sampler states on the given stage. Sampler states belong to the
// stage and not to the texture, so they are sent again on each bind.
void DirectX9Texture::bind(uint32_t stage)
{
    Renderer* renderer = CurrentRenderer();
    IDirect3DDevice9* device = renderer ? renderer->getDevice() : nullptr;
    if (!device)
        return;
    // With texturing switched off the stage is cleared, so that a texture from an earlier bind
    // isn't drawn.
    if (renderer->getRenderState(RS_TEXTURING) != 1) {
        device->SetTexture(stage, nullptr);
        return;
    }
    switch (type) {
    case TEXTURE_2D:
    case TEXTURE_VOLUME:
    case TEXTURE_CUBE: {
        IDirect3DBaseTexture9* handle = getHandle();
        device->SetTexture(stage, handle);
        if (!handle)
            return;
        break;
    }
    case TEXTURE_RENDER_TARGET:
        device->SetTexture(stage, texture_);
        break;
    default:
        break;
    }
    switch (filter) {
    case TEXTURE_FILTER_NONE:
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_NONE);
        if (mipmaps)
            device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        break;
    case TEXTURE_FILTER_POINT:
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        if (mipmaps)
            device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        break;
    case TEXTURE_FILTER_LINEAR:
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        if (mipmaps)
            device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        break;
    case TEXTURE_FILTER_ANISOTROPIC:
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        // The mip filter has no anisotropic mode, so levels are blended linearly here.
        if (mipmaps)
            device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, 16);
        break;
    default:
        break;
    }
    if (mipmaps)
        device->SetSamplerState(stage, D3DSAMP_MAXMIPLEVEL, 0);
    else
        device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // The D3DTADDRESS values start at 1, which leaves 0 free to mean that no mode was matched; in
    // that case the stage keeps the addressing it had.
    DWORD address = 0;
    if (addressMode == TEXTURE_ADDRESS_WRAP)
        address = D3DTADDRESS_WRAP;
    else if (addressMode == TEXTURE_ADDRESS_CLAMP)
        address = D3DTADDRESS_CLAMP;
    if (address) {
        device->SetSamplerState(stage, D3DSAMP_ADDRESSU, address);
        device->SetSamplerState(stage, D3DSAMP_ADDRESSV, address);
        device->SetSamplerState(stage, D3DSAMP_ADDRESSW, address);
    }
}

// Leaves the stage as it is; a texture stays set until another call replaces it or bind() runs
// with texturing off.
void DirectX9Texture::unbind() {}

void DirectX9Texture::reserved(uint32_t) {}

// Drops only the 2D or render-target texture. Default-pool resources must be released before a
// Direct3D 9 device can be reset; width and height are kept for the restore.
void DirectX9Texture::releaseVideoMemory()
{
    IUnknown* plain = texture_;
    releaseObject(plain);
    texture_ = nullptr;
}

// Recreates the object as an empty render target of the stored size. The former contents are not
// brought back and have to be drawn again.
void DirectX9Texture::restoreVideoMemory()
{
    releaseVideoMemory();
    GenTexture(width, height, TEXTURE_KIND_RENDER_TARGET);
}

IDirect3DBaseTexture9* DirectX9Texture::getHandle()
{
    switch (type) {
    case TEXTURE_2D:
    case TEXTURE_RENDER_TARGET:
        return texture_;
    case TEXTURE_VOLUME:
        return volumeTexture_;
    case TEXTURE_CUBE:
        return cubeTexture_;
    default:
        Log::instance().warning("DirectX9Texture::getHandle() Unknown texture type. Result is NULL\n");
        return nullptr;
    }
}

} // namespace kel
