// Drawing test set-up: a device without multisampling, whole-frame read-back and exact reference images.
#pragma once

#include "RendererTestSupport.h"
#include "graphics/GeometryQueue.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace renderer_test {

// Position and a D3DCOLOR: D3DFVF_XYZ | D3DFVF_DIFFUSE.
struct ColourVertex {
    float x, y, z;
    DWORD colour;
};
constexpr DWORD kColourFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct Image {
    unsigned width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, top row first
    uint32_t at(unsigned x, unsigned y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline std::string ReferenceFolder()
{
    const char* source = std::getenv("VDR_SOURCE_DIR");
    if (source && *source)
        return std::string(source) + "/tests/kel/graphics/reference";
    const std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/reference";
}

inline bool WritePng(const std::string& path, const Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        rgba[i * 4] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    return png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

inline bool ReadPng(const std::string& path, Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr))
        return false;
    image.width = png.width;
    image.height = png.height;
    image.pixels.resize(static_cast<size_t>(png.width) * png.height);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint32_t{rgba[i * 4 + 3]} << 24 | uint32_t{rgba[i * 4]} << 16 |
                          uint32_t{rgba[i * 4 + 1]} << 8 | rgba[i * 4 + 2];
    return true;
}

// Compares with reference/<name>.png pixel for pixel. A missing image, or VDR_UPDATE_REFERENCES=1,
// makes the pixels the reference; look at it before keeping it.
inline void ExpectMatchesReference(const std::string& name, const Image& image)
{
    const std::string path = ReferenceFolder() + "/" + name + ".png";
    const char* update = std::getenv("VDR_UPDATE_REFERENCES");
    Image expected;
    if ((update && std::string(update) == "1") || !ReadPng(path, expected)) {
        std::error_code ec;
        std::filesystem::create_directories(ReferenceFolder(), ec);
        ASSERT_TRUE(WritePng(path, image)) << "cannot write " << path;
        std::printf("wrote reference image %s\n", path.c_str());
        return;
    }
    ASSERT_EQ(expected.width, image.width) << name;
    ASSERT_EQ(expected.height, image.height) << name;
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        if (image.pixels[i] != expected.pixels[i] && differ++ == 0)
            first = i;
    if (differ) {
        // Beside the test's working folder: the name may climb into folders that exist only in the source tree.
        const std::string actual = std::filesystem::path(name).filename().string() + ".actual.png";
        WritePng(actual, image);
        ADD_FAILURE() << name << ": " << differ << " pixels differ; first at (" << first % image.width << ", "
                      << first / image.width << "): got 0x" << std::hex << image.pixels[first] << ", expected 0x"
                      << expected.pixels[first] << " (see " << actual << " in the test folder)";
    }
}

// The device's current render target as an X8R8G8B8 picture (empty when it has none).
inline Image ReadRenderTarget(IDirect3DDevice9* device)
{
    Image image;
    IDirect3DSurface9* target = nullptr;
    EXPECT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    if (!target)
        return image;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr),
              D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    image.width = desc.Width;
    image.height = desc.Height;
    image.pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
    for (unsigned y = 0; y < desc.Height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (unsigned x = 0; x < desc.Width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + x * 4, 4);
            image.pixels[static_cast<size_t>(y) * desc.Width + x] = pixel | 0xff000000u; // X8R8G8B8
        }
    }
    copy->UnlockRect();
    copy->Release();
    target->Release();
    return image;
}

// A renderer on a back buffer of the given size, without multisampling so that pixels are exact.
class DrawingFixture : public RendererFixture {
protected:
    void start(unsigned width, unsigned height)
    {
        manager.width = width;
        manager.height = height;
        ASSERT_TRUE(initialise(1));
        device = renderer->getDevice();
        ASSERT_NE(device, nullptr);
        device->BeginScene();
    }

    // Unlit, no depth test, no culling, and begin2D over the whole back buffer.
    void flat2D(uint32_t clearColour = 0xff000000)
    {
        renderer->setRenderState(kel::RS_LIGHTING, 0);
        renderer->setRenderState(kel::RS_DEPTH_TEST, 0);
        renderer->setRenderState(kel::RS_CULL_NONE, 1);
        renderer->begin2D(static_cast<int>(manager.width), static_cast<int>(manager.height), -1.0f, 1.0f);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColour, 1.0f, 0);
    }

    // An axis-aligned rectangle in the current transforms, as a two-triangle strip.
    void rectangle(float left, float top, float right, float bottom, DWORD colour, float z = 0.0f)
    {
        const ColourVertex strip[4] = {
            {left, top, z, colour}, {right, top, z, colour}, {left, bottom, z, colour}, {right, bottom, z, colour}};
        renderer->drawUserTriangleStrip(kColourFormat, strip, 2, sizeof(ColourVertex));
    }

    Image readBack()
    {
        // The device's frame ends with the geometry flush; texts still queued belong in this picture.
        // A flushed queue is empty, so a fixture that flushed already draws nothing twice.
        if (renderer && renderer->geometryQueue().queued() > 0)
            renderer->geometryQueue().flush();
        device->EndScene();
        Image image = ReadRenderTarget(device);
        device->BeginScene();
        return image;
    }

    IDirect3DDevice9* device = nullptr;
};

} // namespace renderer_test
