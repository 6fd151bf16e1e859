// The table of supported pixel formats and their OpenGL equivalents.
#include "d3d9/format.h"

namespace d3d9 {
namespace {

constexpr uint32_t kRT = kFormatColor | kFormatRenderTarget | kFormatTexture;
constexpr uint32_t kTex = kFormatColor | kFormatTexture;
constexpr uint32_t kDXT = kFormatColor | kFormatTexture | kFormatCompressed;

// Transfer formats are chosen so that the bytes OpenGL reads and writes are Direct3D's little-endian texels.
const FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 4, 0, kRT | kFormatBackBuffer, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    // RGB storage makes the X channel read back as 0xFF and blend as an opaque destination.
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 4, 0, kRT | kFormatBackBuffer | kFormatDisplay, GL_RGB8, GL_BGRA,
     GL_UNSIGNED_INT_8_8_8_8_REV},
    {D3DFMT_R5G6B5, "R5G6B5", 2, 0, kRT, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 2, 0, kTex, GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 2, 0, kRT, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 2, 0, kRT, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {D3DFMT_A8, "A8", 1, 0, kTex, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {D3DFMT_A2B10G10R10, "A2B10G10R10", 4, 0, kRT, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 4, 0, kRT, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", 4, 0, kRT, GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE},
    {D3DFMT_G16R16, "G16R16", 4, 0, kRT, GL_RG16, GL_RG, GL_UNSIGNED_SHORT},
    {D3DFMT_A2R10G10B10, "A2R10G10B10", 4, 0, kRT, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {D3DFMT_A16B16G16R16, "A16B16G16R16", 8, 0, kRT, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT},
    {D3DFMT_L8, "L8", 1, 0, kTex, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {D3DFMT_A8L8, "A8L8", 2, 0, kTex, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {D3DFMT_L16, "L16", 2, 0, kTex, GL_LUMINANCE16, GL_LUMINANCE, GL_UNSIGNED_SHORT},
    {D3DFMT_DXT1, "DXT1", 0, 8, kDXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0},
    // Premultiplied DXT2 and DXT4 share the blocks of DXT3 and DXT5; only their meaning differs.
    {D3DFMT_DXT2, "DXT2", 0, 16, kDXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {D3DFMT_DXT3, "DXT3", 0, 16, kDXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {D3DFMT_DXT4, "DXT4", 0, 16, kDXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    {D3DFMT_DXT5, "DXT5", 0, 16, kDXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    {D3DFMT_R16F, "R16F", 2, 0, kRT | kFormatFloat, GL_R16F, GL_RED, GL_HALF_FLOAT},
    {D3DFMT_G16R16F, "G16R16F", 4, 0, kRT | kFormatFloat, GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F", 8, 0, kRT | kFormatFloat, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {D3DFMT_R32F, "R32F", 4, 0, kRT | kFormatFloat, GL_R32F, GL_RED, GL_FLOAT},
    {D3DFMT_G32R32F, "G32R32F", 8, 0, kRT | kFormatFloat, GL_RG32F, GL_RG, GL_FLOAT},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 16, 0, kRT | kFormatFloat, GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE", 2, 0, kFormatDepth | kFormatLockableDepth, GL_DEPTH_COMPONENT16,
     GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {D3DFMT_D32, "D32", 4, 0, kFormatDepth, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {D3DFMT_D24S8, "D24S8", 4, 0, kFormatDepth | kFormatStencil, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
     GL_UNSIGNED_INT_24_8},
    {D3DFMT_D24X8, "D24X8", 4, 0, kFormatDepth, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {D3DFMT_D16, "D16", 2, 0, kFormatDepth, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {D3DFMT_D32F_LOCKABLE, "D32F_LOCKABLE", 4, 0, kFormatDepth | kFormatLockableDepth | kFormatFloat,
     GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    {D3DFMT_D32_LOCKABLE, "D32_LOCKABLE", 4, 0, kFormatDepth | kFormatLockableDepth, GL_DEPTH_COMPONENT32,
     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {D3DFMT_VERTEXDATA, "VERTEXDATA", 0, 0, kFormatBuffer, 0, 0, 0},
    {D3DFMT_INDEX16, "INDEX16", 2, 0, kFormatBuffer, 0, 0, 0},
    {D3DFMT_INDEX32, "INDEX32", 4, 0, kFormatBuffer, 0, 0, 0},
};

} // namespace

const FormatInfo* FindFormat(D3DFORMAT format)
{
    for (const FormatInfo& f : kFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

const FormatInfo* AllFormats(size_t* count)
{
    *count = sizeof kFormats / sizeof kFormats[0];
    return kFormats;
}

size_t RowPitch(const FormatInfo& info, uint32_t width)
{
    if (info.flags & kFormatCompressed)
        return (static_cast<size_t>(width) + 3) / 4 * info.blockBytes;
    return (static_cast<size_t>(width) * info.bytesPerPixel + 3) & ~static_cast<size_t>(3);
}

uint32_t RowCount(const FormatInfo& info, uint32_t height)
{
    return (info.flags & kFormatCompressed) ? (height + 3) / 4 : height;
}

} // namespace d3d9
