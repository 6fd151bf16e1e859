// Pixel formats the layer knows: sizes, what they may be used for, and their OpenGL storage and transfer.
#pragma once

#include "d3d9/d3d9types.h"
#include "d3d9/gl.h"

#include <cstddef>

namespace d3d9 {

enum FormatFlags : uint32_t {
    kFormatColor = 1u << 0,
    kFormatDepth = 1u << 1,
    kFormatStencil = 1u << 2,
    kFormatRenderTarget = 1u << 3, // colour-renderable, may be a render target and a StretchRect end
    kFormatTexture = 1u << 4,      // may be sampled (2D, cube and volume textures)
    kFormatBackBuffer = 1u << 5,   // may be a back-buffer format
    kFormatDisplay = 1u << 6,      // may be a display (adapter) format
    kFormatCompressed = 1u << 7,   // 4x4 blocks of blockBytes bytes
    kFormatLockableDepth = 1u << 8,
    kFormatFloat = 1u << 9,
    kFormatBuffer = 1u << 10, // vertex or index data, no GL image storage
};

struct FormatInfo {
    D3DFORMAT format;
    const char* name;
    uint32_t bytesPerPixel; // 0 for block-compressed formats
    uint32_t blockBytes;    // bytes per 4x4 block for compressed formats
    uint32_t flags;
    GLenum internalFormat;
    GLenum transferFormat; // glTexSubImage / glGetTexImage format and type giving D3D's byte layout
    GLenum transferType;
};

// Null for a format the layer does not support.
const FormatInfo* FindFormat(D3DFORMAT format);
// The whole table, for probing what the driver can do with each format.
const FormatInfo* AllFormats(size_t* count);

// Row pitch of a surface in bytes (rows of blocks for compressed formats), aligned to 4 bytes as
// OpenGL's default pack and unpack alignment computes it.
size_t RowPitch(const FormatInfo& info, uint32_t width);
// Number of rows (block rows for compressed formats) of a surface.
uint32_t RowCount(const FormatInfo& info, uint32_t height);

// Decodes DXT1/2/3/4/5 blocks of a width x height image into A8R8G8B8 texels (width x height x 4 bytes),
// for the OpenGL images that take no compressed data.
void DecodeBlocks(const FormatInfo& info, const BYTE* blocks, uint32_t width, uint32_t height, BYTE* texels);

} // namespace d3d9
