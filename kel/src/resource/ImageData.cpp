// The image record's buffer handling shared by the readers.
#include "resource/ImageData.h"

#include "core/Log.h"

#include <atomic>
#include <climits>
#include <cstdlib>

namespace kel {

namespace {

// Set at the device's start, read by the preload thread's readers.
std::atomic<uint32_t> MaxSide{ImageLimits().maxSide};
std::atomic<uint32_t> MaxVolumeSide{ImageLimits().maxVolumeSide};
std::atomic<uint64_t> MaxBytes{ImageLimits().maxBytes};

} // namespace

ImageLimits GetImageLimits()
{
    ImageLimits limits;
    limits.maxSide = MaxSide.load();
    limits.maxVolumeSide = MaxVolumeSide.load();
    limits.maxBytes = MaxBytes.load();
    return limits;
}

void SetImageLimits(const ImageLimits& limits)
{
    MaxSide = limits.maxSide;
    MaxVolumeSide = limits.maxVolumeSide;
    MaxBytes = limits.maxBytes;
}

bool ImageFitsLimits(const char* reader, const char* file, uint64_t width, uint64_t height, uint64_t depth,
                     uint64_t bytes)
{
    const ImageLimits limits = GetImageLimits();
    // A depth of 0 selects the flat limit, any other value the volume limit for all three sides.
    // With the defaults a flat 4096 x 4096 image passes, since 4096 is below 8192, but the same
    // size with depth 4 is refused, since 4096 exceeds 2048.
    const uint64_t side = depth ? limits.maxVolumeSide : limits.maxSide;
    // The limits are inclusive: 8192 x 8192 at 4 bytes a pixel is 268435456 bytes, exactly the
    // default of 256 << 20, and passes.
    if (width <= side && height <= side && depth <= side && bytes <= limits.maxBytes)
        return true;
    // The copies have the type that %llu expects, whatever type uint64_t is on the platform.
    const unsigned long long w = width, h = height, d = depth, b = bytes;
    const unsigned long long s = side, m = limits.maxBytes;
    if (depth)
        Log::instance().error("%s Image '%s' of %llu x %llu x %llu (%llu bytes) is larger than a texture can be "
                              "(%llu a side, %llu bytes): refused\n",
                              reader, file ? file : "", w, h, d, b, s, m);
    else
        Log::instance().error("%s Image '%s' of %llu x %llu (%llu bytes) is larger than a texture can be "
                              "(%llu a side, %llu bytes): refused\n",
                              reader, file ? file : "", w, h, b, s, m);
    return false;
}

ImageData::~ImageData() { std::free(pixels); }

// The old buffer goes first, so after a failure the record holds no pixels and dataSize 0; the
// other fields keep their values.
bool ImageData::AllocatePixels(uint64_t bytes)
{
    std::free(pixels);
    pixels = nullptr;
    dataSize = 0;
    if (bytes > static_cast<uint64_t>(INT_MAX))
        return false;
    // malloc(0) may return null, which would look like running out of memory, so an empty request
    // takes one byte while dataSize stays 0.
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
