// The table of supported pixel formats and their OpenGL equivalents; decoding of DXT blocks.
#include "d3d9/format.h"

#include <cstring>

namespace d3d9 {
namespace {

// Holds a constant table that ties each supported Direct3D format to its sizes, permitted uses and
// OpenGL enums, and hands out pointers into it, so callers never own or free a FormatInfo.
// RowPitch and RowCount turn an entry and an image size into a memory layout. DecodeBlocks walks
// compressed blocks by that same layout, expands each block's colours through ColorBlock, reads
// the alpha itself and writes plain 32-bit texels. Nothing is kept between calls.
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
    // The DXT formats are four-character codes, far too sparse to index an array with, so the
    // table is scanned.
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
    // A partly filled block still takes its full size: a DXT1 image 5 texels wide has (5 + 3) / 4
    // = 2 blocks, 16 bytes. Blocks of 8 or 16 bytes need no further rounding to reach 4-byte
    // alignment.
    if (info.flags & kFormatCompressed)
        return (static_cast<size_t>(width) + 3) / 4 * info.blockBytes;
    // Three R5G6B5 texels are 6 bytes, and (6 + 3) & ~3 makes the pitch 8.
    return (static_cast<size_t>(width) * info.bytesPerPixel + 3) & ~static_cast<size_t>(3);
}

uint32_t RowCount(const FormatInfo& info, uint32_t height)
{
    // Heights 1 to 4 give one block row, 5 gives two and 0 gives none.
    return (info.flags & kFormatCompressed) ? (height + 3) / 4 : height;
}

namespace {

// Assembled from single bytes, so neither alignment nor the host's byte order matters.
uint16_t Word(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A 5:6:5 colour widened to 8 bits per channel by repeating its top bits; B, G, R order.
void Expand565(uint16_t c, int out[3])
{
    const int r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
    // Copying the top bits into the gap keeps both ends of the range exact: 31 becomes 248 | 7 =
    // 255, and 0 stays 0.
    out[0] = b << 3 | b >> 2;
    out[1] = g << 2 | g >> 4;
    out[2] = r << 3 | r >> 2;
}

// The colour half of a block: four B, G, R, A entries and 2-bit indices; DXT1 alone has the
// three-colour mode with transparent black.
void ColorBlock(const BYTE* block, bool dxt1, BYTE palette[4][4])
{
    // The endpoints fill bytes 0 to 3; the caller reads the indices from bytes 4 to 7.
    const uint16_t c0 = Word(block), c1 = Word(block + 2);
    int a[3], b[3];
    Expand565(c0, a);
    Expand565(c1, b);
    // The mode is encoded in the order of the raw 16-bit endpoints, so compare these and not the
    // widened channels. Equal endpoints select the three-colour mode in DXT1.
    const bool four = !dxt1 || c0 > c1;
    for (int i = 0; i < 3; ++i) {
        palette[0][i] = static_cast<BYTE>(a[i]);
        palette[1][i] = static_cast<BYTE>(b[i]);
        // With endpoint channels 255 and 0, four-colour mode gives 170 and 85, and three-colour
        // mode gives 127 and then 0.
        palette[2][i] = static_cast<BYTE>(four ? (2 * a[i] + b[i]) / 3 : (a[i] + b[i]) / 2);
        palette[3][i] = static_cast<BYTE>(four ? (a[i] + 2 * b[i]) / 3 : 0);
    }
    palette[0][3] = palette[1][3] = palette[2][3] = 0xFF;
    // For the 16-byte formats these alphas are placeholders: DecodeBlocks overwrites them from the
    // alpha half.
    palette[3][3] = four ? 0xFF : 0;
}

} // namespace

void DecodeBlocks(const FormatInfo& info, const BYTE* blocks, uint32_t width, uint32_t height, BYTE* texels)
{
    // DXT1 is the one format in the table with 8-byte blocks.
    const bool dxt1 = info.blockBytes == 8;
    // DXT2 and DXT4 decode like DXT3 and DXT5, so their colours stay premultiplied in the output.
    const bool explicitAlpha = info.format == D3DFMT_DXT2 || info.format == D3DFMT_DXT3;
    const size_t pitch = RowPitch(info, width);
    // Both block loops round up, so a 5 x 5 image visits 2 x 2 blocks.
    for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            const BYTE* block = blocks + by * pitch + static_cast<size_t>(bx) * info.blockBytes;
            // A 16-byte block stores its alpha half first and its colour half second.
            const BYTE* color = dxt1 ? block : block + 8;
            BYTE palette[4][4];
            ColorBlock(color, dxt1, palette);
            uint32_t indices;
            // The block pointer may be unaligned, hence the copy. The shifts below expect texel 0
            // in the lowest two bits, which holds on a little-endian host.
            std::memcpy(&indices, color + 4, 4);
            BYTE alphas[8] = {};
            uint64_t alphaBits = 0;
            if (!dxt1 && !explicitAlpha) {
                const int a0 = block[0], a1 = block[1];
                alphas[0] = static_cast<BYTE>(a0);
                alphas[1] = static_cast<BYTE>(a1);
                // Fills the entries after the two endpoints. With 70 and 0 the first branch gives
                // 60, 50, 40, 30, 20, 10; with 0 and 50 the second gives 10, 20, 30, 40 and leaves
                // the last two entries for fixed values.
                for (int i = 1; i < 7; ++i) {
                    if (a0 > a1)
                        alphas[i + 1] = static_cast<BYTE>(((7 - i) * a0 + i * a1) / 7);
                    else if (i < 5)
                        alphas[i + 1] = static_cast<BYTE>(((5 - i) * a0 + i * a1) / 5);
                }
                if (a0 <= a1)
                    alphas[7] = 0xFF; // alphas[6] stays 0
                // Gathers sixteen 3-bit indices into one 48-bit number, because an index can
                // straddle bytes: texel 5 uses bits 15 to 17.
                for (int i = 0; i < 6; ++i)
                    alphaBits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
            }
            for (uint32_t y = 0; y < 4; ++y) {
                for (uint32_t x = 0; x < 4; ++x) {
                    const uint32_t px = bx * 4 + x, py = by * 4 + y;
                    // Blocks on the right and bottom edges reach past the image. At width 5 the
                    // second block writes only its first column; the others would land in the next
                    // row or beyond the buffer.
                    if (px >= width || py >= height)
                        continue;
                    const int t = static_cast<int>(y * 4 + x);
                    // Output rows are packed at width * 4 bytes, unlike the input, which follows
                    // the block pitch.
                    BYTE* out = texels + (static_cast<size_t>(py) * width + px) * 4;
                    // B, G, R, A byte order is a little-endian A8R8G8B8 texel.
                    std::memcpy(out, palette[(indices >> (2 * t)) & 3], 4);
                    if (explicitAlpha) {
                        // Two texels share a byte, the even one in the low half: texel 5 is the
                        // high half of byte 2. Multiplying by 17 spreads 0 to 15 over 0 to 255, so
                        // 8 becomes 136.
                        const int nibble = (block[t / 2] >> (4 * (t % 2))) & 0xF;
                        out[3] = static_cast<BYTE>(nibble * 17);
                    } else if (!dxt1) {
                        out[3] = alphas[(alphaBits >> (3 * t)) & 7];
                    }
                }
            }
        }
    }
}

} // namespace d3d9
