// Textures: 2D formats and mip levels, cube and volume textures, float render targets, locks, levels and references.
#include "DrawFixture.h"

#include <mojoshader/mojoshader.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace {

// The field order must match the FVF: four position floats, then three texture coordinates.
// sizeof, 28 bytes, is passed as the vertex stride.
struct VolumeVertex { // D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)
    float x, y, z, rhw;
    float u, v, w;
};
// TEXCOORDSIZE3(0) widens set 0 to three floats. An FVF texture set has two by default, and w,
// which picks the slice, would be lost.
constexpr DWORD kVolumeFvf = D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

// Six floats, 24 bytes, in FVF order. The position is not pre-transformed: it goes through the
// matrices or a vertex shader. The texture coordinates serve as a cube direction or as a volume
// position.
struct DirectionVertex { // D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)
    float x, y, z;
    float u, v, w;
};
constexpr DWORD kDirectionFvf = D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha: 0xFFFF0000 becomes 0xF800
// and white becomes 0xFFFF. Channels of 00 or FF lose nothing.
uint16_t To565(D3DCOLOR c)
{
    return static_cast<uint16_t>(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
}

// A DXT colour block: rows of texels take index 0, 2, 3, 1 from top to bottom, so c0 fades towards c1.
void ColorBlock(BYTE* out, D3DCOLOR c0, D3DCOLOR c1)
{
    // The order of the two endpoints matters in DXT1: a larger first value selects four opaque
    // colours, otherwise there are three and a transparent one. Any colour passed with black as c1
    // gives the four-colour kind unless it rounds to 0 itself.
    const uint16_t a = To565(c0), b = To565(c1);
    std::memcpy(out, &a, 2);
    std::memcpy(out + 2, &b, 2);
    // Each byte is one row of four 2-bit indices: 0xAA is 10 four times, index 2, and 0x55 is
    // index 1. Index 2 is two thirds c0 and index 3 one third, so red over black runs FF, AA, 55,
    // 00.
    const BYTE rows[4] = {0x00, 0xAA, 0xFF, 0x55};
    std::memcpy(out + 4, rows, 4);
}

// Does not grow the vector: the caller must have sized it to at least at + size bytes.
void Put(std::vector<BYTE>& bytes, size_t at, const BYTE* data, size_t size)
{
    std::memcpy(bytes.data() + at, data, size);
}

// An 8x8 image of 2x2 blocks (red, green / blue, white), each fading to black downwards, in the given format;
// DXT3 and DXT5 fade alpha from the left column to the right, DXT1's last block uses its transparent texels.
std::vector<BYTE> FormatImage(D3DFORMAT format)
{
    const D3DCOLOR colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
        std::vector<BYTE> bytes(8 * 8 * 4);
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x) {
                // Picks the colour by 4x4 block: x = 5, y = 2 gives 0 * 2 + 1, green. Uncompressed
                // images have no gradient; only the last row of a block is black.
                D3DCOLOR c = colors[(y / 4) * 2 + x / 4];
                c = (y % 4 == 3) ? 0xFF000000 : c;
                // The test draws with alpha blending, so a zero byte wrongly read as alpha would
                // make the X8R8G8B8 image vanish. In A8R8G8B8 the last column of each block gets
                // alpha 0x40, about a quarter.
                if (format == D3DFMT_X8R8G8B8)
                    c &= 0x00FFFFFF; // the unused byte must not become alpha
                else if (x % 4 == 3)
                    c = (c & 0x00FFFFFF) | 0x40000000;
                std::memcpy(&bytes[(y * 8 + x) * 4], &c, 4);
            }
        return bytes;
    }
    // A 4x4 block takes 8 bytes in DXT1 and 16 in DXT3 and DXT5, so the whole image is 32 or 64
    // bytes.
    const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    std::vector<BYTE> bytes(4 * blockBytes);
    for (size_t b = 0; b < 4; ++b) {
        BYTE block[16] = {};
        // The 16-byte formats keep alpha in the first 8 bytes and an ordinary colour block in the
        // last 8.
        BYTE* color = format == D3DFMT_DXT1 ? block : block + 8;
        ColorBlock(color, colors[b], 0xFF000000);
        if (format == D3DFMT_DXT1 && b == 3) {
            // c0 <= c1: three colours, index 3 transparent (the third row).
            const uint16_t black = 0, white = 0xFFFF;
            // Replaces the endpoints only; the row indices written by ColorBlock stay. From the
            // top the block now reads black, the midpoint of black and white, transparent, white.
            std::memcpy(color, &black, 2);
            std::memcpy(color + 2, &white, 2);
        } else if (format == D3DFMT_DXT3) {
            for (int row = 0; row < 4; ++row) { // nibbles F, A, 5, 0 across each row
                // DXT3 stores 4 bits of alpha per texel, low nibble first: 0xAF is F then A, and
                // 0x05 is 5 then 0.
                block[row * 2] = 0xAF;
                block[row * 2 + 1] = 0x05;
            }
        } else if (format == D3DFMT_DXT5) {
            // A first alpha greater than the second selects the mode with six values in between.
            // Index 2 is then 6/7 of 255, about 219, and index 4 is 4/7 of it, about 146.
            block[0] = 255;
            block[1] = 0;
            // Columns take indices 0, 2, 4, 1 (alpha 255, 219, 146, 0): 3 bits each, 12 bits a row.
            const uint64_t row = 0u | 2u << 3 | 4u << 6 | 1u << 9;
            // Four rows of 12 bits fill 48 bits. The last row is shifted by 36, which is why both
            // values are 64 bits wide.
            uint64_t bits = 0;
            for (int r = 0; r < 4; ++r)
                bits |= row << (12 * r);
            // Writes the 48 bits lowest byte first behind the two endpoint alphas. One row is
            // 0x310, so the bytes run 10 03 31 10 03 31.
            for (int i = 0; i < 6; ++i)
                block[2 + i] = static_cast<BYTE>(bits >> (8 * i));
        }
        // Blocks follow each other left to right, then down, with no padding; the tests rely on
        // this when they copy the image by rows of blocks.
        Put(bytes, b * blockBytes, block, blockBytes);
    }
    return bytes;
}

// Turns shader assembly into the token stream that the device's Create calls take. Source that
// does not assemble records a test failure with the first error message and gives an empty vector.
std::vector<DWORD> Assemble(const char* source)
{
    const MOJOSHADER_parseData* parsed = MOJOSHADER_assemble("test", source, static_cast<unsigned>(std::strlen(source)),
                                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr);
    std::vector<DWORD> code;
    EXPECT_EQ(parsed->error_count, 0) << (parsed->error_count ? parsed->errors[0].error : "");
    if (parsed->error_count == 0)
        code.assign(reinterpret_cast<const DWORD*>(parsed->output),
                    reinterpret_cast<const DWORD*>(parsed->output) + parsed->output_len / 4);
    // The output belongs to the parse data, so the tokens are copied out before this frees it;
    // output_len is in bytes, hence the division by 4 above.
    MOJOSHADER_freeParseData(parsed);
    return code;
}

class D3D9Texture : public D3D9Draw {
protected:
    // Stage 0 passes its first argument through for colour and alpha, so what reaches the blender
    // is the texture and not the vertex colour. It takes the base type, so 2D, cube and volume
    // textures all work.
    void UseTexture(IDirect3DBaseTexture9* texture)
    {
        // In a helper a failed ASSERT returns from the helper only; the calling test runs on,
        // already marked as failed.
        ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    }

    // Pixels [x0, x1) x [y0, y1) sampling a volume texture at depth w.
    void VolumeQuad(float x0, float y0, float x1, float y1, float w)
    {
        // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lays the
        // quad's edges on pixel edges. Without it, samples would fall on texel edges: with 4
        // texels over 16 pixels, pixel 4 would hit u = 0.25 exactly.
        const VolumeVertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, 0, 0, w},
                                      {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, 1, 0, w},
                                      {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, 0, 1, w},
                                      {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, 1, 1, w}};
        ASSERT_EQ(device_->SetFVF(kVolumeFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(VolumeVertex)), D3D_OK);
    }

    // Uses EXPECT where other helpers use ASSERT, because ASSERT cannot return from a function
    // that has a value to give. Callers check the pointer themselves and own the one reference.
    IDirect3DVertexShader9* Vertex(const char* source)
    {
        const std::vector<DWORD> code = Assemble(source);
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(device_->CreateVertexShader(code.data(), &shader), D3D_OK);
        return shader;
    }
    IDirect3DPixelShader9* PixelShader(const char* source)
    {
        const std::vector<DWORD> code = Assemble(source);
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(device_->CreatePixelShader(code.data(), &shader), D3D_OK);
        return shader;
    }
};

// Indexed by D3DCUBEMAP_FACES: +X, -X, +Y, -Y, +Z, -Z. Opposite faces have complementary colours,
// and channels of 00 or FF pass through 5:6:5 without loss.
const D3DCOLOR kFaceColors[6] = {0xFFFF0000, 0xFF00FFFF, 0xFF00FF00, 0xFFFF00FF, 0xFF0000FF, 0xFFFFFF00};

// Fills every face of an 8x8 DXT1 cube map: the face's colour with a white top-left block.
void FillCube(IDirect3DCubeTexture9* cube)
{
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        const auto type = static_cast<D3DCUBEMAP_FACES>(face);
        ASSERT_EQ(cube->LockRect(type, 0, &locked, nullptr, 0), D3D_OK);
        for (int b = 0; b < 4; ++b) {
            // Left at zero, the second endpoint and all the indices make each texel take the first
            // endpoint.
            BYTE block[8] = {};
            // Only block 0 is white. This one marked corner would show a face that was stored
            // mirrored or rotated.
            const uint16_t c = To565(b == 0 ? 0xFFFFFFFF : kFaceColors[face]);
            std::memcpy(block, &c, 2); // c1 = 0 < c0: four colours, all texels index 0
            // An 8x8 face is 2x2 blocks. For a compressed format Pitch is the distance between
            // rows of blocks, so block 3 lies at Pitch + 8.
            std::memcpy(static_cast<BYTE*>(locked.pBits) + (b / 2) * locked.Pitch + (b % 2) * 8, block, 8);
        }
        ASSERT_EQ(cube->UnlockRect(type, 0), D3D_OK);
    }
}

// Draws one 16x16 quad per format at twice its size, so texel = (pixel - quad origin) / 2. The
// compressed formats are drawn again from a one-slice volume, and the two results are compared
// pixel by pixel.
TEST_F(D3D9Texture, EachFormatIsDrawnPointSampled)
{
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
    // Grey lies under everything, so with the blending set below a transparent texel shows up as
    // grey in the colour channels.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), D3D_OK);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, formats[i], D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        const std::vector<BYTE> image = FormatImage(formats[i]);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Counts rows as the lock sees them: 8 rows of texels, or 2 rows of blocks. The row length
        // follows: 256 / 8 = 32 bytes, 32 / 2 = 16 for DXT1, 64 / 2 = 32 for DXT3 and DXT5.
        const size_t rows = formats[i] == D3DFMT_A8R8G8B8 || formats[i] == D3DFMT_X8R8G8B8 ? 8 : 2;
        const size_t rowBytes = image.size() / rows;
        EXPECT_EQ(static_cast<size_t>(locked.Pitch), rowBytes);
        for (size_t r = 0; r < rows; ++r)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + r * locked.Pitch, &image[r * rowBytes], rowBytes);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        UseTexture(texture);
        // Four quads to a row: format 4, DXT5, wraps to (0, 16).
        const float x = static_cast<float>(i % 4) * 16, y = static_cast<float>(i / 4) * 16;
        ScreenQuad(x, y, x + 16, y + 16, 0xFFFFFFFF);
        // Unbound before the release, since a texture that is still bound outlives a count of 0.
        device_->SetTexture(0, nullptr);
        EXPECT_EQ(texture->Release(), 0u);
        // Two rows mean a block format; the uncompressed ones are done at this point.
        if (rows != 2)
            continue;
        // OpenGL takes no DXT volumes, so the layer decodes their blocks; they must look as OpenGL's 2D ones.
        IDirect3DVolumeTexture9* volume = nullptr;
        ASSERT_EQ(device_->CreateVolumeTexture(8, 8, 1, 1, 0, formats[i], D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
        D3DLOCKED_BOX box;
        ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
        // One slice takes exactly the bytes of the 2D image, which is what allows the single copy
        // below.
        ASSERT_EQ(static_cast<size_t>(box.SlicePitch), image.size());
        std::memcpy(box.pBits, image.data(), image.size());
        ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
        UseTexture(volume);
        // Formats 2 to 4 land side by side from y = 32, and w = 0.5 is the middle of the only
        // slice.
        VolumeQuad(static_cast<float>(i - 2) * 16, 32, static_cast<float>(i - 2) * 16 + 16, 48, 0.5f);
        device_->SetTexture(0, nullptr);
        EXPECT_EQ(volume->Release(), 0u);
    }
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    for (UINT i = 2; i < 5; ++i)
        for (UINT y = 0; y < 16; ++y)
            for (UINT x = 0; x < 16; ++x) {
                // The same texel drawn both ways: flat from the 2D texture, deep from the volume.
                // A tolerance is used because two decoders may round the in-between colours
                // differently.
                const uint32_t flat = Pixel(pixels, (i % 4) * 16 + x, (i / 4) * 16 + y);
                const uint32_t deep = Pixel(pixels, (i - 2) * 16 + x, 32 + y);
                EXPECT_TRUE(Near(flat, deep)) << i << " " << x << "," << y << std::hex << " " << flat << " " << deep;
            }
    EXPECT_EQ(Pixel(pixels, 1, 1), 0xFFFF0000u);     // A8R8G8B8 red
    // Column 7 is texel 3 with alpha 0x40: red is 255 * 0.25 + 128 * 0.75, about 0xA0, and the
    // other channels are 128 * 0.75, about 0x60.
    EXPECT_TRUE(Near(Pixel(pixels, 7, 1), 0xFFA06060)) << std::hex << Pixel(pixels, 7, 1); // quarter-opaque over grey
    // Also texel 3 of its block, the column that is translucent in the A8R8G8B8 quad.
    EXPECT_EQ(Pixel(pixels, 23, 1), 0xFFFF0000u);    // X8R8G8B8 draws opaque whatever its unused byte
    EXPECT_EQ(Pixel(pixels, 33, 1), 0xFFFF0000u);    // DXT1 colour 0
    EXPECT_EQ(Pixel(pixels, 33, 7), 0xFF000000u);    // DXT1 colour 1
    // Pixel (41, 13) is texel (4, 6): the third row of the last block, whose endpoints were
    // swapped in FormatImage.
    EXPECT_EQ(Pixel(pixels, 41, 13), 0xFF808080u);   // DXT1 transparent texel
    EXPECT_EQ(Pixel(pixels, 55, 1), 0xFF808080u);    // DXT3 alpha 0
    EXPECT_EQ(Pixel(pixels, 49, 1), 0xFFFF0000u);    // DXT3 alpha F
    EXPECT_EQ(Pixel(pixels, 7, 17), 0xFF808080u);    // DXT5 alpha 0
    EXPECT_EQ(Pixel(pixels, 1, 17), 0xFFFF0000u);    // DXT5 alpha 255
    EXPECT_TRUE(Near(Pixel(pixels, 33, 3), 0xFFAA0000, 2)) << std::hex << Pixel(pixels, 33, 3); // 2/3 of red
    ExpectReference("texture_formats");
}

// Gives each level its own flat colour, so the colour of a quad tells which level was sampled.
TEST_F(D3D9Texture, MinifiedQuadsSampleTheMatchingMipLevel)
{
    const D3DCOLOR levelColors[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF};
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1 texels wide.
    ASSERT_EQ(device_->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u);
    for (UINT level = 0; level < 5; ++level) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 16u >> level);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &levelColors[level], 4);
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    UseTexture(texture);
    // Point mip filtering picks one level instead of blending two, so the colours can be compared
    // exactly.
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // 16, 8, 4 and 2 pixels wide: levels 0 to 3.
    ScreenQuad(0, 0, 16, 16, 0xFFFFFFFF);
    // 16 texels over 8 pixels is 2 texels per pixel, and log2(2) selects level 1. The next two
    // quads have 4 and 8 texels per pixel, for levels 2 and 3.
    ScreenQuad(20, 0, 28, 8, 0xFFFFFFFF);
    ScreenQuad(32, 0, 36, 4, 0xFFFFFFFF);
    ScreenQuad(40, 0, 42, 2, 0xFFFFFFFF);
    // The largest level allowed is 3, however large the quad.
    device_->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 3);
    // At this size the quad would take level 0, as the first one did; the limit moves it to level
    // 3.
    ScreenQuad(0, 24, 16, 40, 0xFFFFFFFF);
    // Put back to 0, or the next quad would still be held at level 3 and prove nothing about the
    // missing mip filter.
    device_->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    // Without a mip filter only level 0 is sampled.
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // The same 2-pixel size took level 3 while the mip filter was on.
    ScreenQuad(40, 24, 42, 26, 0xFFFFFFFF);
    device_->SetTexture(0, nullptr);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(Pixel(pixels, 8, 8), levelColors[0]);
    EXPECT_EQ(Pixel(pixels, 24, 4), levelColors[1]);
    EXPECT_EQ(Pixel(pixels, 34, 2), levelColors[2]);
    EXPECT_EQ(Pixel(pixels, 41, 1), levelColors[3]);
    EXPECT_EQ(Pixel(pixels, 8, 32), levelColors[3]);
    EXPECT_EQ(Pixel(pixels, 41, 25), levelColors[0]);
    ExpectReference("mip_levels");
    EXPECT_EQ(texture->Release(), 0u);
}

// The preload thread's way: the cube map is made and filled on another thread, then drawn here.
TEST_F(D3D9Texture, DxtCubeMapFilledOnAnotherThreadIsDrawnOnABox)
{
    IDirect3DCubeTexture9* cube = nullptr;
    std::thread loader([&] {
        // ASSERT inside the lambda ends only the lambda, so the pointer is checked again after
        // join.
        ASSERT_EQ(device_->CreateCubeTexture(8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
        FillCube(cube);
    });
    loader.join();
    ASSERT_NE(cube, nullptr);

    // A unit box, its texture coordinates its corners' directions, turned 30 degrees about y and 20 about x.
    const float p[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    // Corner numbers are bits: 1 for +x, 2 for +y, 4 for +z. Faces follow the cube map's order, so
    // the first, with corners 1, 3, 5 and 7, is +X.
    const int faces[6][4] = {{1, 3, 5, 7}, {4, 6, 0, 2}, {2, 6, 3, 7}, {4, 0, 5, 1}, {5, 7, 4, 6}, {0, 2, 1, 3}};
    std::vector<DirectionVertex> vertices;
    for (const auto& f : faces) {
        // Splits corners a, b, c, d into triangles a b c and c b d. Six faces of two triangles
        // give the 12 primitives drawn below.
        const int order[6] = {f[0], f[1], f[2], f[2], f[1], f[3]};
        for (int i : order)
            vertices.push_back({p[i][0], p[i][1], p[i][2], p[i][0], p[i][1], p[i][2]});
    }
    const float ay = 30.0f * 3.14159265f / 180.0f, ax = 20.0f * 3.14159265f / 180.0f;
    // With row vectors this is the turn about x followed by the turn about y, multiplied out. The
    // elements not written here keep their identity values.
    D3DMATRIX world = Identity();
    world._11 = std::cos(ay);
    world._13 = -std::sin(ay);
    world._21 = std::sin(ax) * std::sin(ay);
    world._22 = std::cos(ax);
    world._23 = std::sin(ax) * std::cos(ay);
    world._31 = std::cos(ax) * std::sin(ay);
    world._32 = -std::sin(ax);
    world._33 = std::cos(ax) * std::cos(ay);
    // Moves the box forward along z. Its corners lie at most 1.73 from its centre whatever the
    // turn, so z stays between about 2.3 and 5.7.
    world._43 = 4.0f;
    const D3DMATRIX projection = Perspective(1.0f, 10.0f);
    device_->SetTransform(D3DTS_WORLD, &world);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    // The vertices carry no normals, so lighting has nothing to work with.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Without culling, the winding of the corner table above does not matter.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    UseTexture(cube);
    ASSERT_EQ(device_->SetFVF(kDirectionFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, vertices.data(), sizeof(DirectionVertex)), D3D_OK);
    device_->SetTexture(0, nullptr);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    // The -Z face is the one turned towards the viewer: its normal ends up with a world z of -cos
    // 20 * cos 30, about -0.81.
    EXPECT_EQ(Pixel(pixels, kWidth / 2, kHeight / 2 + 4), kFaceColors[D3DCUBEMAP_FACE_NEGATIVE_Z]);
    EXPECT_EQ(Pixel(pixels, 1, 1), 0xFF000000u);
    ExpectReference("cube_map_box");
    EXPECT_EQ(cube->Release(), 0u);
}

// Slices of an A8R8G8B8 and a DXT5 volume, filled on another thread (one texel by a sub-box lock).
TEST_F(D3D9Texture, VolumeSlicesAreSampledByDepth)
{
    const D3DCOLOR sliceColors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    IDirect3DVolumeTexture9* plain = nullptr;
    IDirect3DVolumeTexture9* dxt = nullptr;
    std::thread loader([&] {
        ASSERT_EQ(device_->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain, nullptr),
                  D3D_OK);
        D3DLOCKED_BOX box;
        ASSERT_EQ(plain->LockBox(0, &box, nullptr, 0), D3D_OK);
        // 4 texels of 4 bytes make a row and 4 rows a slice. The fill below steps through 16
        // texels in one run, which needs rows without padding.
        EXPECT_EQ(box.RowPitch, 16);
        EXPECT_EQ(box.SlicePitch, 64);
        for (int z = 0; z < 4; ++z)
            for (int i = 0; i < 16; ++i)
                std::memcpy(static_cast<BYTE*>(box.pBits) + z * box.SlicePitch + i * 4, &sliceColors[z], 4);
        ASSERT_EQ(plain->UnlockBox(0), D3D_OK);
        // D3DBOX lists left, top, right, bottom, front, back, so this is the one texel x = 1, y =
        // 2, z = 2, and pBits points at it.
        const D3DBOX texel = {1, 2, 2, 3, 2, 3};
        ASSERT_EQ(plain->LockBox(0, &box, &texel, 0), D3D_OK);
        const D3DCOLOR white = 0xFFFFFFFF;
        std::memcpy(box.pBits, &white, 4);
        ASSERT_EQ(plain->UnlockBox(0), D3D_OK);

        // A 4x4 DXT5 slice is one 16-byte block, so the row and slice pitch are equal.
        ASSERT_EQ(device_->CreateVolumeTexture(4, 4, 2, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &dxt, nullptr), D3D_OK);
        ASSERT_EQ(dxt->LockBox(0, &box, nullptr, 0), D3D_OK);
        EXPECT_EQ(box.RowPitch, 16);
        EXPECT_EQ(box.SlicePitch, 16);
        for (int z = 0; z < 2; ++z) {
            BYTE block[16] = {};
            // Sets the first alpha endpoint only. All alpha indices are 0 and so refer to it,
            // giving the whole block a single alpha.
            block[0] = static_cast<BYTE>(z == 0 ? 255 : 0); // slice 0 opaque, slice 1 alpha 0
            ColorBlock(block + 8, sliceColors[z + 2], 0xFF000000);
            std::memcpy(static_cast<BYTE*>(box.pBits) + z * box.SlicePitch, block, 16);
        }
        ASSERT_EQ(dxt->UnlockBox(0), D3D_OK);
    });
    loader.join();
    ASSERT_TRUE(plain && dxt);

    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), D3D_OK);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    UseTexture(plain);
    // Samples the middle of each slice: (z + 0.5) / 4 gives 0.125, 0.375, 0.625 and 0.875, away
    // from the borders between slices.
    for (int z = 0; z < 4; ++z)
        VolumeQuad(z * 16.0f, 0, z * 16.0f + 16, 16, (z + 0.5f) / 4);
    UseTexture(dxt);
    // Two slices have their middles at 0.25 and 0.75.
    VolumeQuad(0, 24, 16, 40, 0.25f);
    VolumeQuad(16, 24, 32, 40, 0.75f);
    device_->SetTexture(0, nullptr);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int z = 0; z < 4; ++z)
        EXPECT_EQ(Pixel(pixels, z * 16 + 2, 2), sliceColors[z]) << z;
    // Each texel covers 4 pixels, so (6, 10) within the quad is texel (1, 2), the one written by
    // the sub-box lock.
    EXPECT_EQ(Pixel(pixels, 32 + 6, 10), 0xFFFFFFFFu); // texel (1, 2) of slice 2
    EXPECT_EQ(Pixel(pixels, 2, 25), sliceColors[2]);   // DXT colour 0 of slice 0
    // Row 37 is 13 pixels into the quad, so texel row 3, where ColorBlock uses index 1.
    EXPECT_EQ(Pixel(pixels, 2, 37), 0xFF000000u);      // its colour 1
    EXPECT_EQ(Pixel(pixels, 18, 25), 0xFF808080u);     // slice 1 is transparent
    ExpectReference("volume_slices");
    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(dxt->Release(), 0u);
}

// samplerCUBE and sampler3D in a pixel shader read what SetTexture put on their units.
TEST_F(D3D9Texture, PixelShadersSampleCubeAndVolumeTextures)
{
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    FillCube(cube);
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device_->CreateVolumeTexture(1, 1, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    D3DLOCKED_BOX box;
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
    // Two different slices of one texel each: reading the wrong depth would give 0x102030 instead
    // of 0x405060.
    const D3DCOLOR slices[2] = {0x00102030, 0x00405060};
    std::memcpy(box.pBits, &slices[0], 4);
    std::memcpy(static_cast<BYTE*>(box.pBits) + box.SlicePitch, &slices[1], 4);
    ASSERT_EQ(volume->UnlockBox(0), D3D_OK);

    // Passes position and texture coordinates through unchanged, so the vertices below are already
    // in clip space, from -1 to 1.
    IDirect3DVertexShader9* vs = Vertex("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov oT0, v1\n");
    // Looks up both textures with the same coordinates and weights them by a constant: c0.x for
    // the volume, c0.y for the cube. Sampler 3 rather than 1 shows that the sampler number follows
    // the SetTexture stage, not the order of declaration.
    IDirect3DPixelShader9* ps = PixelShader("ps_2_0\n"
                                      "dcl t0.xyz\n"
                                      "dcl_cube s0\n"
                                      "dcl_volume s3\n"
                                      "texld r0, t0, s0\n"
                                      "texld r1, t0, s3\n"
                                      "mul r1, r1, c0.x\n"
                                      "mad r0, r0, c0.y, r1\n"
                                      "mov oC0, r0\n");
    ASSERT_TRUE(vs && ps);
    ASSERT_EQ(device_->SetTexture(0, cube), D3D_OK);
    ASSERT_EQ(device_->SetTexture(3, volume), D3D_OK);
    ASSERT_EQ(device_->SetVertexShader(vs), D3D_OK);
    ASSERT_EQ(device_->SetPixelShader(ps), D3D_OK);
    ASSERT_EQ(device_->SetFVF(kDirectionFvf), D3D_OK);
    // Left half: the cube's -Y face, no volume. Right half: the volume's second slice, no cube.
    const float mix[2][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}};
    // All corners of a half share one coordinate, so each half has a single colour. Direction
    // (0.1, -1, 0.1) has y as its major axis, for face -Y, and its x maps to (0.1 + 1) / 2 = 0.55,
    // past the white top-left block. A depth of 0.75 is the middle of slice 1 of 2.
    const DirectionVertex halves[2][4] = {
        {{-1, 1, 0.5f, 0.1f, -1, 0.1f}, {0, 1, 0.5f, 0.1f, -1, 0.1f}, {-1, -1, 0.5f, 0.1f, -1, 0.1f},
         {0, -1, 0.5f, 0.1f, -1, 0.1f}},
        {{0, 1, 0.5f, 0.5f, 0.5f, 0.75f}, {1, 1, 0.5f, 0.5f, 0.5f, 0.75f}, {0, -1, 0.5f, 0.5f, 0.5f, 0.75f},
         {1, -1, 0.5f, 0.5f, 0.5f, 0.75f}}};
    for (int h = 0; h < 2; ++h) {
        ASSERT_EQ(device_->SetPixelShaderConstantF(0, mix[h], 1), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, halves[h], sizeof(DirectionVertex)), D3D_OK);
    }
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(Pixel(pixels, 16, 24), kFaceColors[D3DCUBEMAP_FACE_NEGATIVE_Y]);
    EXPECT_EQ(Pixel(pixels, 48, 24), 0xFF405060u);
    // Everything is unbound before the releases, so that objects whose count reaches 0 are not
    // kept alive by the device.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetTexture(0, nullptr);
    device_->SetTexture(3, nullptr);
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(ps->Release(), 0u);
    EXPECT_EQ(cube->Release(), 0u);
    EXPECT_EQ(volume->Release(), 0u);
}

// The engine's render-target texture format keeps values outside 0..1, read back exactly.
TEST_F(D3D9Texture, FloatRenderTargetIsDrawnAndReadBack)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    IDirect3DSurface9* back = BackBuffer();
    ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    IDirect3DVertexShader9* vs = Vertex("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
    IDirect3DPixelShader9* ps = PixelShader("ps_2_0\nmov oC0, c0\n");
    ASSERT_TRUE(vs && ps);
    // Two values lie outside 0..1, and all four are exact in binary floating point, so the
    // read-back can be compared with EXPECT_EQ.
    const float value[4] = {2.5f, -1.0f, 0.25f, 0.5f};
    device_->SetPixelShaderConstantF(0, value, 1);
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    const PlainVertex quad[4] = {{-1, 0, 0.5f}, {0, 0, 0.5f}, {-1, -1, 0.5f}, {0, -1, 0.5f}}; // the bottom-left quarter
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(PlainVertex)), D3D_OK);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);

    IDirect3DSurface9* copy = nullptr;
    // Size and format equal the target's, as GetRenderTargetData requires.
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 16, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->GetRenderTargetData(surface, copy), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // 16 texels of four 32-bit floats, 16 bytes each.
    EXPECT_EQ(locked.Pitch, 16 * 16);
    // Steps rows in bytes and texels in floats. The pointer it gives is good only while copy is
    // locked, so the checks come before UnlockRect.
    auto texel = [&](int x, int y) {
        return reinterpret_cast<const float*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch) + x * 4;
    };
    // The quad covers columns 0 to 7 and rows 8 to 15, so (2, 13) lies inside it and (12, 2) below
    // keeps the clear colour.
    const float* inside = texel(2, 13); // red, green, blue, alpha in memory
    EXPECT_EQ(inside[0], 2.5f);
    EXPECT_EQ(inside[1], -1.0f);
    EXPECT_EQ(inside[2], 0.25f);
    EXPECT_EQ(inside[3], 0.5f);
    const float* outside = texel(12, 2);
    EXPECT_FLOAT_EQ(outside[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(outside[2], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(outside[3], 1.0f);
    copy->UnlockRect();
    EXPECT_EQ(copy->Release(), 0u);

    // Sampled on the back buffer the values are clamped to the colour range.
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    // The target is sampled only after the back buffer has replaced it as render target; a texture
    // must not be read and drawn to at once.
    UseTexture(target);
    ScreenQuad(8, 8, 40, 40, 0xFFFFFFFF);
    device_->SetTexture(0, nullptr);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    // 2.5 clamps to FF, -1 to 00, and 0.25 * 255 rounds to 0x40. At two pixels per texel, (10, 38)
    // is texel (1, 15), inside the drawn quarter.
    EXPECT_EQ(Pixel(pixels, 10, 38), 0xFFFF0040u);
    EXPECT_EQ(Pixel(pixels, 38, 10), 0xFF336699u);
    ExpectReference("float_target");
    back->Release();
    surface->Release();
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(ps->Release(), 0u);
    EXPECT_EQ(target->Release(), 0u);
}

// A render-target cube face is drawn to alone and read back alone.
TEST_F(D3D9Texture, CubeFacesAreRenderTargetsOfTheirOwn)
{
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    // A default-pool render-target texture gives no direct access to its pixels, so the faces are
    // read through ReadPixels.
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    IDirect3DSurface9* back = BackBuffer();
    IDirect3DSurface9* faces[2] = {};
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &faces[0]), D3D_OK);
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &faces[1]), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, faces[0]), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, faces[1]), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80445566, 1.0f, 0), D3D_OK);
    // Covers a quarter of the 8x8 face bound last; the other face must not change.
    ScreenQuad(0, 0, 4, 4, 0xFFFFFFFF);
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    const std::vector<uint32_t> up = ReadPixels(faces[0]);
    const std::vector<uint32_t> front = ReadPixels(faces[1]);
    EXPECT_EQ(At(up, 8, 1, 1), 0xFF112233u);
    EXPECT_EQ(At(front, 8, 1, 1), 0xFFFFFFFFu);
    // Outside the quad the clear colour stays, its alpha of 0x80 included.
    EXPECT_EQ(At(front, 8, 6, 6), 0x80445566u);
    back->Release();
    faces[0]->Release();
    faces[1]->Release();
    // Reaches 0 only because both face surfaces, which count on the cube, were released first.
    EXPECT_EQ(cube->Release(), 0u);
}

// Creates each kind in its own branch and checks the last level there, then runs the shared checks
// through the base interface.
TEST_F(D3D9Test, LevelCountsAndDescriptionsOfEachKind)
{
    MakeDevice();
    // levels is what the creation call asks for, 0 meaning the full chain; expected is the count
    // the texture must report.
    struct Case {
        D3DRESOURCETYPE type;
        UINT width, height, depth, levels;
        DWORD usage;
        DWORD expected;
    };
    // The largest dimension sets the full chain: 16x8 has 16, 8, 4, 2, 1, and the 4x2x16 volume
    // also has 5 because of its depth. Textures that generate their own mip levels report just 1.
    const Case cases[] = {
        {D3DRTYPE_TEXTURE, 16, 8, 1, 0, 0, 5},       {D3DRTYPE_TEXTURE, 16, 8, 1, 3, 0, 3},
        {D3DRTYPE_TEXTURE, 16, 8, 1, 0, D3DUSAGE_AUTOGENMIPMAP, 1},
        {D3DRTYPE_CUBETEXTURE, 16, 16, 1, 0, 0, 5},  {D3DRTYPE_CUBETEXTURE, 1, 1, 1, 0, 0, 1},
        {D3DRTYPE_CUBETEXTURE, 16, 16, 1, 0, D3DUSAGE_AUTOGENMIPMAP, 1},
        {D3DRTYPE_VOLUMETEXTURE, 4, 2, 16, 0, 0, 5}, {D3DRTYPE_VOLUMETEXTURE, 4, 2, 16, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.width << "x" << c.height << "x" << c.depth << " "
                                        << c.levels);
        IDirect3DBaseTexture9* texture = nullptr;
        UINT lastWidth = 0, lastDepth = 1;
        if (c.type == D3DRTYPE_TEXTURE) {
            IDirect3DTexture9* t = nullptr;
            ASSERT_EQ(device_->CreateTexture(c.width, c.height, c.levels, c.usage, D3DFMT_DXT1, D3DPOOL_MANAGED, &t,
                                             nullptr),
                      D3D_OK);
            D3DSURFACE_DESC desc;
            // Levels count from 0, so the count itself is the first invalid index and count - 1
            // the last valid one.
            EXPECT_EQ(t->GetLevelDesc(c.expected, &desc), D3DERR_INVALIDCALL);
            ASSERT_EQ(t->GetLevelDesc(c.expected - 1, &desc), D3D_OK);
            lastWidth = desc.Width;
            texture = t;
        } else if (c.type == D3DRTYPE_CUBETEXTURE) {
            IDirect3DCubeTexture9* t = nullptr;
            ASSERT_EQ(device_->CreateCubeTexture(c.width, c.levels, c.usage, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t,
                                                 nullptr),
                      D3D_OK);
            D3DSURFACE_DESC desc;
            EXPECT_EQ(t->GetLevelDesc(c.expected, &desc), D3DERR_INVALIDCALL);
            ASSERT_EQ(t->GetLevelDesc(c.expected - 1, &desc), D3D_OK);
            lastWidth = desc.Width;
            texture = t;
        } else {
            IDirect3DVolumeTexture9* t = nullptr;
            ASSERT_EQ(device_->CreateVolumeTexture(c.width, c.height, c.depth, c.levels, c.usage, D3DFMT_X8R8G8B8,
                                                   D3DPOOL_MANAGED, &t, nullptr),
                      D3D_OK);
            D3DVOLUME_DESC desc;
            EXPECT_EQ(t->GetLevelDesc(c.expected, &desc), D3DERR_INVALIDCALL);
            ASSERT_EQ(t->GetLevelDesc(c.expected - 1, &desc), D3D_OK);
            EXPECT_EQ(desc.Type, D3DRTYPE_VOLUME);
            lastWidth = desc.Width;
            lastDepth = desc.Depth;
            texture = t;
        }
        EXPECT_EQ(texture->GetLevelCount(), c.expected);
        EXPECT_EQ(texture->GetType(), c.type);
        // Each level halves a dimension but never goes below 1: the volume's width of 4 shifted by
        // 4 would be 0, while its depth of 16 ends at 1.
        EXPECT_EQ(lastWidth, std::max(1u, c.width >> (c.expected - 1)));
        EXPECT_EQ(lastDepth, c.type == D3DRTYPE_VOLUMETEXTURE ? std::max(1u, c.depth >> (c.expected - 1)) : 1u);
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(D3D9Test, CubeAndVolumeCallsRefuseWhatDirect3DRefuses)
{
    MakeDevice();
    IDirect3DVolumeTexture9* volume = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    EXPECT_EQ(device_->CreateVolumeTexture(4, 4, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVolumeTexture(4, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume,
                                           nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVolumeTexture(4096, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateCubeTexture(0, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &cube, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateCubeTexture(8, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, &cube, nullptr), D3DERR_INVALIDCALL);
    // None of the refused calls above may have stored an object.
    EXPECT_EQ(cube, nullptr);
    EXPECT_EQ(volume, nullptr);

    ASSERT_EQ(device_->CreateCubeTexture(8, 2, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    D3DLOCKED_RECT rect;
    // Faces run from 0 to 5, so 6 is the first invalid one. The next call does the same for
    // levels: this cube has levels 0 and 1.
    EXPECT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(6), 0, &rect, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 2, &rect, nullptr, 0), D3DERR_INVALIDCALL);
    // Block formats lock in whole 4x4 blocks; a left edge of 2 cuts through one, although the size
    // fits.
    const RECT misaligned = {2, 0, 6, 4};
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &rect, &misaligned, 0), D3DERR_INVALIDCALL);
    const RECT block = {4, 4, 8, 8};
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &rect, &block, 0), D3D_OK);
    // The pitch is that of the whole level, 2 blocks of 16 bytes, and not of the single locked
    // block.
    EXPECT_EQ(rect.Pitch, 32);
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &rect, nullptr, 0), D3DERR_INVALIDCALL); // locked already
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_Z, 0, &rect, nullptr, 0), D3D_OK); // another face is free
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_Z, 0), D3D_OK);
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0), D3D_OK);
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0), D3DERR_INVALIDCALL);
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 2, &surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(cube->Release(), 0u);

    ASSERT_EQ(device_->CreateVolumeTexture(8, 8, 2, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    D3DLOCKED_BOX box;
    // The top edge of 2 is not a multiple of 4.
    const D3DBOX misalignedBox = {0, 2, 4, 6, 0, 1};
    EXPECT_EQ(volume->LockBox(0, &box, &misalignedBox, 0), D3DERR_INVALIDCALL);
    // Ends at slice 3 of a volume that has 2.
    const D3DBOX beyond = {0, 0, 4, 4, 1, 3};
    EXPECT_EQ(volume->LockBox(0, &box, &beyond, 0), D3DERR_INVALIDCALL);
    const D3DBOX secondSlice = {4, 4, 8, 8, 1, 2};
    D3DLOCKED_BOX whole;
    // Locked whole just for its base address, which the sub-box pointer is compared with below.
    ASSERT_EQ(volume->LockBox(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
    ASSERT_EQ(volume->LockBox(0, &box, &secondSlice, 0), D3D_OK);
    // A DXT1 slice is 4 blocks of 8 bytes, 32; one row of blocks is 16 and one block 8, so the
    // offset is 56.
    EXPECT_EQ(static_cast<BYTE*>(box.pBits) - static_cast<BYTE*>(whole.pBits), 32 + 16 + 8); // slice, block row, block
    EXPECT_EQ(volume->LockBox(0, &box, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume->UnlockBox(0), D3D_OK);
    // The volume was made with one level, so level 1 does not exist.
    EXPECT_EQ(volume->UnlockBox(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume->Release(), 0u);

    // A default-pool volume that is not dynamic cannot be locked, as in Direct3D.
    ASSERT_EQ(device_->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume, nullptr), D3D_OK);
    EXPECT_EQ(volume->LockBox(0, &box, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume->Release(), 0u);
}

// Levels, faces and volumes count on their texture; device bindings never show in the public count.
TEST_F(D3D9Test, TextureReferenceCountsAreDirect3Ds)
{
    MakeDevice();
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    IDirect3DSurface9* face = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, &face), D3D_OK);
    // The face shares its texture's count: 1 for the cube, 1 for the face, and this makes 3.
    EXPECT_EQ(face->AddRef(), 3u);
    EXPECT_EQ(face->Release(), 2u);
    IDirect3DCubeTexture9* container = nullptr;
    ASSERT_EQ(face->GetContainer(IID_IDirect3DCubeTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, cube);
    // GetContainer added a reference that has to be given back, leaving the cube's and the face's.
    EXPECT_EQ(container->Release(), 2u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(face->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(face->Release(), 1u);

    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device_->CreateVolumeTexture(4, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    IDirect3DVolume9* level = nullptr;
    ASSERT_EQ(volume->GetVolumeLevel(2, &level), D3D_OK);
    D3DVOLUME_DESC volumeDesc;
    ASSERT_EQ(level->GetDesc(&volumeDesc), D3D_OK);
    // Level 2 of a chain 4, 2, 1.
    EXPECT_EQ(volumeDesc.Depth, 1u);
    IDirect3DBaseTexture9* base = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DBaseTexture9, reinterpret_cast<void**>(&base)), D3D_OK);
    EXPECT_EQ(base->Release(), 2u);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(level->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device_);
    // GetDevice adds a reference to the device, which would be left over at the end without this
    // release.
    owner->Release();
    EXPECT_EQ(level->Release(), 1u);

    // Bound, a texture released to zero lives on until it is unbound; GetTexture hands out a reference.
    ASSERT_EQ(device_->SetTexture(0, cube), D3D_OK);
    ASSERT_EQ(device_->SetTexture(1, volume), D3D_OK);
    // 2, not 3: the binding made by SetTexture is not part of the number returned.
    EXPECT_EQ(cube->AddRef(), 2u);
    EXPECT_EQ(cube->Release(), 1u);
    EXPECT_EQ(cube->Release(), 0u);
    EXPECT_EQ(volume->Release(), 0u);
    IDirect3DBaseTexture9* bound = nullptr;
    // Both textures stand at 0 and live through their bindings alone. GetTexture takes the cube
    // back to 1 and QueryInterface to 2, so the two releases below return 1 and then 0.
    ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
    IDirect3DCubeTexture9* asCube = nullptr;
    ASSERT_EQ(bound->QueryInterface(IID_IDirect3DCubeTexture9, reinterpret_cast<void**>(&asCube)), D3D_OK);
    IDirect3DVolumeTexture9* asVolume = nullptr;
    EXPECT_EQ(bound->QueryInterface(IID_IDirect3DVolumeTexture9, reinterpret_cast<void**>(&asVolume)), E_NOINTERFACE);
    EXPECT_EQ(asCube->Release(), 1u);
    EXPECT_EQ(bound->Release(), 0u);
    // Removes the last hold on the cube, and the next line that on the volume; neither may be used
    // after this.
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device_->SetTexture(1, nullptr), D3D_OK);
    // The device's own count is back to the test's one reference, checked by the fixture.
}

} // namespace
