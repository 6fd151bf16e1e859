// libFuzzer target: the DDS reader on arbitrary bytes.
#include "FuzzSupport.h"
#include "resource/ImageLoaders.h"

// Reads each input as a DDS image and checks the result against the input's size: a failed load
// must leave no pixels and zero sizes, a successful one a pixel count that fits its format.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = fuzz::MemoryStream("fuzz.dds", data, size);
    kel::DDSImage image(stream.get());
    if (!image.loaded) {
        fuzz::Require(!image.pixels && image.width == 0 && image.height == 0 && image.dataSize == 0);
        return 0;
    }
    fuzz::Require(image.pixels && image.width > 0 && image.height > 0 && image.mipCount >= 0);
    // 128 is the DDS magic plus header, so the pixel data cannot exceed what followed them.
    fuzz::Require(static_cast<size_t>(image.dataSize) + 128 <= size);
    if (image.format == kel::IMAGE_FORMAT_NONE) {
        // Uncompressed rows: whole slices of unpadded pixels.
        long long slice = 1LL * image.width * image.height * image.bytesPerPixel;
        fuzz::Require(slice > 0 && image.dataSize % slice == 0);
    } else {
        fuzz::Require(image.format >= kel::IMAGE_FORMAT_DXT1 && image.format <= kel::IMAGE_FORMAT_DXT5);
        fuzz::Require(static_cast<size_t>(image.dataSize) + 128 == size);
        // Partial 4x4 blocks round up: 5 x 3 gives 2 * 1 blocks, at least 16 bytes in DXT1.
        long long blocks = ((image.width + 3LL) / 4) * ((image.height + 3LL) / 4);
        fuzz::Require(image.dataSize >= blocks * (image.format == kel::IMAGE_FORMAT_DXT1 ? 8 : 16));
    }
    // Touching every byte lets a sanitizer catch a dataSize larger than the buffer; the masked sum
    // still returns 0.
    unsigned sum = 0;
    for (int i = 0; i < image.dataSize; ++i)
        sum += image.pixels[i];
    return static_cast<int>(sum & 0);
}
