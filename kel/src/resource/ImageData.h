// The decoded image record that the image readers fill for the texture loader.
#pragma once

#include <cstdint>
#include <string>

namespace kel {

enum ImageFormat {
    IMAGE_FORMAT_NONE = 0,
    IMAGE_FORMAT_GREY = 1,
    IMAGE_FORMAT_GREY_ALPHA = 2,
    IMAGE_FORMAT_RGB = 3,
    IMAGE_FORMAT_RGBA = 4,
    IMAGE_FORMAT_BGR = 5,
    IMAGE_FORMAT_BGRA = 6,
    IMAGE_FORMAT_DXT1 = 7,
    IMAGE_FORMAT_DXT3 = 8,
    IMAGE_FORMAT_DXT5 = 9,
    IMAGE_FORMAT_ALPHA = 10,
};

// The largest image a texture can be made of: the device's largest texture side (and volume side), and
// a limit on the decoded bytes. Every reader checks a header's claim against it before decoding, so a
// small file cannot ask for gigabytes. The renderer sets the sides from the device once it exists; the
// defaults hold without one.
struct ImageLimits {
    uint32_t maxSide = 8192;
    uint32_t maxVolumeSide = 2048;
    uint64_t maxBytes = uint64_t(256) << 20;
};

ImageLimits GetImageLimits();
void SetImageLimits(const ImageLimits& limits);

// True when an image of that size fits the limits; otherwise logs, for the reader and the file, the
// size refused and the limits, and answers false. depth 0 is a flat image.
bool ImageFitsLimits(const char* reader, const char* file, uint64_t width, uint64_t height, uint64_t depth,
                     uint64_t bytes);

class ImageData {
public:
    ImageData() = default;
    // Virtual so that a reader deleted through the record frees correctly.
    virtual ~ImageData();

    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    std::string name; // set by the PNG reader only
    int width = 0;
    int height = 0;
    int depth = 0; // slices; DDS only
    uint16_t bytesPerPixel = 0;
    int dataSize = 0;
    int format = IMAGE_FORMAT_NONE;
    int mipCount = 0;
    bool loaded = false;
    unsigned char* pixels = nullptr; // rows not padded

protected:
    // A buffer of that many bytes (malloc); false, with nothing held, when the record's signed
    // 32-bit byte count cannot describe it or memory runs out.
    bool AllocatePixels(uint64_t bytes);
    // Back to the failed state: no buffer, sizes 0, not loaded (the name stays).
    void Clear();
};

} // namespace kel
