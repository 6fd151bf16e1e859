// Exact comparison of read-back pixels with committed PNG reference images; a missing one is written.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace reference {

// Where the committed images live: beside this header in the source tree.
inline std::string Folder()
{
    const char* source = std::getenv("VDR_SOURCE_DIR");
    if (source && *source)
        return std::string(source) + "/tests/platform/d3d9/reference";
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/reference";
}

// Pixels are 0xAARRGGBB; the PNG holds them as RGBA.
inline bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, unsigned width, unsigned height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgba[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        rgba[i * 4 + 3] = static_cast<uint8_t>(pixels[i] >> 24);
    }
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

inline bool ReadPng(const std::string& path, std::vector<uint32_t>& pixels, unsigned& width, unsigned& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return false;
    width = image.width;
    height = image.height;
    pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t{rgba[i * 4 + 3]} << 24 | uint32_t{rgba[i * 4]} << 16 | uint32_t{rgba[i * 4 + 1]} << 8 |
                    rgba[i * 4 + 2];
    return true;
}

// Compares with reference/<name>.png pixel for pixel. With VDR_UPDATE_REFERENCES=1, or when the image
// does not exist yet, the pixels become the reference (check it by eye before committing it).
inline void ExpectMatches(const std::string& name, const std::vector<uint32_t>& pixels, unsigned width,
                          unsigned height)
{
    const std::string path = Folder() + "/" + name + ".png";
    const char* update = std::getenv("VDR_UPDATE_REFERENCES");
    std::vector<uint32_t> expected;
    unsigned w = 0, h = 0;
    if ((update && std::string(update) == "1") || !ReadPng(path, expected, w, h)) {
        std::error_code ec;
        std::filesystem::create_directories(Folder(), ec);
        ASSERT_TRUE(WritePng(path, pixels, width, height)) << "cannot write " << path;
        std::printf("wrote reference image %s\n", path.c_str());
        return;
    }
    ASSERT_EQ(w, width) << name;
    ASSERT_EQ(h, height) << name;
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != expected[i] && differ++ == 0)
            first = i;
    if (differ) {
        WritePng(name + ".actual.png", pixels, width, height);
        ADD_FAILURE() << name << ": " << differ << " pixels differ; first at (" << first % width << ", "
                      << first / width << "): got 0x" << std::hex << pixels[first] << ", expected 0x"
                      << expected[first] << " (the pixels are in " << name << ".actual.png)";
    }
}

} // namespace reference
