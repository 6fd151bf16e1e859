// libFuzzer target: the texture readers on a file of arbitrary bytes: PNG and JPEG images, DDS volumes and cube maps.
#include "FuzzSupport.h"
#include "graphics/win32/directx9/DirectX9Texture.h"
#include "resource/ImageLoaders.h"

#include <algorithm>

namespace {

// Every byte of a decoded image is read, so a buffer shorter than the record claims is caught.
void RequireImage(const kel::ImageData& image, int channels, bool fixedChannels)
{
    if (!image.loaded) {
        fuzz::Require(!image.pixels && image.width == 0 && image.height == 0 && image.dataSize == 0);
        return;
    }
    fuzz::Require(image.pixels && image.width > 0 && image.height > 0);
    fuzz::Require(image.bytesPerPixel >= 1 && image.bytesPerPixel <= 4);
    if (fixedChannels)
        fuzz::Require(image.bytesPerPixel == channels);
    fuzz::Require(image.format == image.bytesPerPixel); // grey 1, grey and alpha 2, RGB 3, RGBA 4
    const kel::ImageLimits limits = kel::GetImageLimits();
    fuzz::Require(uint32_t(image.width) <= limits.maxSide && uint32_t(image.height) <= limits.maxSide);
    fuzz::Require(int64_t(image.dataSize) == int64_t(image.width) * image.height * image.bytesPerPixel);
    unsigned sum = 0;
    for (int i = 0; i < image.dataSize; ++i)
        sum += image.pixels[i];
    fuzz::Require(sum != ~0u || image.dataSize > 0);
}

void RequireVolume(kel::ResourceData& stream, bool cube)
{
    kel::DdsVolumeData dds;
    if (!kel::ReadDdsVolume(stream, dds)) {
        fuzz::Require(dds.levels.empty());
        return;
    }
    fuzz::Require(dds.width > 0 && dds.height > 0 && dds.mipCount >= 1);
    fuzz::Require(dds.format == D3DFMT_DXT1 || dds.format == D3DFMT_DXT3 || dds.format == D3DFMT_DXT5);
    fuzz::Require(dds.cube ? dds.depth == 0 : dds.depth >= 1);
    const kel::ImageLimits limits = kel::GetImageLimits();
    const uint32_t side = dds.cube ? limits.maxSide : limits.maxVolumeSide;
    fuzz::Require(dds.width <= side && dds.height <= side && dds.depth <= limits.maxVolumeSide);
    const size_t faces = dds.cube ? 6 : 1;
    fuzz::Require(dds.levels.size() == faces * dds.mipCount);
    uint64_t total = 0;
    uint32_t w = dds.width, h = dds.height, d = std::max(dds.depth, 1u);
    for (uint32_t level = 0; level < dds.mipCount; ++level) {
        for (size_t face = 0; face < faces; ++face) {
            const std::vector<uint8_t>& bytes = dds.levels[level * faces + face];
            fuzz::Require(bytes.size() == kel::DxtLevelSize(dds.format, w, h, d));
            total += bytes.size();
        }
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
        d = std::max(d >> 1, 1u);
    }
    fuzz::Require(total + 128 <= uint64_t(stream.GetSize()) && total <= limits.maxBytes);
    // The loader of the kind reads the file again; without a device it refuses after reading.
    stream.Seek(0, 0);
    kel::DirectX9Texture texture;
    fuzz::Require(!(cube ? texture.LoadCubeMap(stream) : texture.LoadTexture3D(stream)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

// The first byte chooses the reader: 0 PNG, 1 JPEG, 2 a DDS volume, 3 a DDS cube map; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned choice = data[0] % 4;
    static const char* const kNames[] = {"fuzz.png", "fuzz.jpg", "volume.dds", "cube.dds"};
    auto stream = fuzz::FileStream(kNames[choice], data + 1, size - 1);
    switch (choice) {
    case 0: {
        kel::PNGImage image(stream.get());
        RequireImage(image, 0, false);
        break;
    }
    case 1: {
        kel::JPGImage image(stream.get());
        RequireImage(image, 3, true);
        break;
    }
    default: {
        RequireVolume(*stream, choice == 3);
        break;
    }
    }
    return 0;
}
