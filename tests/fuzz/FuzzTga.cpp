// libFuzzer target: the TGA reader on arbitrary bytes.
#include "FuzzSupport.h"
#include "resource/ImageLoaders.h"

// Decodes each input as a TGA image from memory, requiring a refused one to be empty and an
// accepted one's sizes to agree.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = fuzz::MemoryStream("fuzz.tga", data, size);
    kel::TGAImage image(stream.get());
    if (!image.loaded) {
        fuzz::Require(!image.pixels && image.width == 0 && image.height == 0 && image.dataSize == 0);
        return 0;
    }
    fuzz::Require(image.pixels && image.width > 0 && image.height > 0);
    fuzz::Require(image.dataSize == image.width * image.height * image.bytesPerPixel);
    // Pixels plus the 18-byte TGA header must fit the input: 2x2 at 3 bytes per pixel needs 30
    // bytes.
    fuzz::Require(static_cast<size_t>(image.dataSize) + 18 <= size);
    unsigned sum = 0;
    for (int i = 0; i < image.dataSize; ++i)
        sum += image.pixels[i];
    return static_cast<int>(sum & 0);
}
