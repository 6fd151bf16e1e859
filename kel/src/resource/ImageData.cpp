// The image record's buffer handling shared by the readers.
#include "resource/ImageData.h"

#include <climits>
#include <cstdlib>

namespace kel {

ImageData::~ImageData() { std::free(pixels); }

bool ImageData::AllocatePixels(uint64_t bytes)
{
    std::free(pixels);
    pixels = nullptr;
    dataSize = 0;
    if (bytes > static_cast<uint64_t>(INT_MAX))
        return false;
    pixels = static_cast<unsigned char*>(std::malloc(bytes ? static_cast<size_t>(bytes) : 1));
    if (!pixels)
        return false;
    dataSize = static_cast<int>(bytes);
    return true;
}

void ImageData::Clear()
{
    std::free(pixels);
    pixels = nullptr;
    width = height = depth = 0;
    bytesPerPixel = 0;
    dataSize = 0;
    format = IMAGE_FORMAT_NONE;
    mipCount = 0;
    loaded = false;
}

} // namespace kel
