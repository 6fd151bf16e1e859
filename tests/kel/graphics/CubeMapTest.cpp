// DXT cube maps and volume textures from DDS: the game's sky cube through the content manager, drawn on a
// box against a reference image, malformed files refused, and a volume texture loaded level by level.
#include "DrawingSupport.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/win32/directx9/DirectX9Texture.h"
#include "resource/ContentManager.h"
#include "resource/ImageData.h"
#include "resource/ResourceData.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

using kel::DirectX9Texture;
using renderer_test::HasEntry;
using renderer_test::Image;

namespace {

// Both loaders are expected to log this same text, though it names LoadCubeMap. It also holds the
// resource name, so the malformed files below must be loaded as 'store/t/bad.dds'.
const char kFailed[] = "DirectX9Texture::LoadCubeMap() Failed to load texture from memory in 'store/t/bad.dds'\n";

// The fallback is relative to the current folder, and the fixture's SetUp changes that folder to
// the game's own. Inside a test the function therefore gives a usable path only if VDR_GAME_DIR is
// absolute or the relative path still resolves from there.
std::string GameDir()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game ? game : "../game";
}

// Writes the value low byte first, as DDS headers store their numbers. The caller must leave four
// bytes at the offset, since nothing is checked here.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A DDS header as the loaders read it (the fields at the offsets they take) and `data` bytes counting up.
std::vector<uint8_t> Dds(uint32_t w, uint32_t h, uint32_t d, uint32_t mips, bool cube, size_t data,
                         const char* fourCC = "DXT1")
{
    // The vector starts zeroed, so header fields that are not set below read as 0. Pixel data
    // begins at byte 128, after the 4-byte magic and the 124-byte header.
    std::vector<uint8_t> bytes(128 + data);
    std::memcpy(bytes.data(), "DDS ", 4);
    Put32(bytes, 4, 124);
    Put32(bytes, 12, h);
    Put32(bytes, 16, w);
    Put32(bytes, 24, d);
    Put32(bytes, 28, mips);
    Put32(bytes, 76, 32);
    Put32(bytes, 80, 4); // four-CC pixel format
    std::memcpy(bytes.data() + 84, fourCC, 4);
    // A cube map needs its own flag (0x200) and the bits of its six faces (0xFC00). Without them
    // the file counts as a plain or volume texture, which the refusal tests rely on.
    Put32(bytes, 112, cube ? 0x200 | 0xFC00 : 0);
    // The step of 7 shares no factor with 256, so the pattern repeats only after 256 bytes. Blocks
    // within one such stretch all differ, and a misplaced row or slice shows up in a comparison.
    for (size_t i = 0; i < data; ++i)
        bytes[128 + i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

std::unique_ptr<kel::ResourceData> Resource(const char* name, const std::vector<uint8_t>& bytes)
{
    // One byte more than the data is allocated, but the size passed on is the exact one, so a file
    // that is one byte short is seen as short.
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    return std::make_unique<kel::ResourceData>(name, block, static_cast<int>(bytes.size()), 0);
}

// Position and a direction as a three-component texture coordinate.
struct DirectionVertex {
    float x, y, z, u, v, w;
};
// D3DFVF_TEXCOORDSIZE3(0) makes coordinate set 0 three floats wide instead of the usual two. The
// format must match DirectionVertex field by field: three floats of position, then three of
// direction.
constexpr DWORD kDirectionFormat = D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

// The face a pixel's hue names (+X red, -X cyan, +Y green, -Y magenta, +Z blue, -Z yellow), or -1 for a grey.
int FaceOfHue(uint32_t pixel)
{
    const int c[3] = {int(pixel >> 16 & 0xff), int(pixel >> 8 & 0xff), int(pixel & 0xff)};
    const int high = std::max({c[0], c[1], c[2]}), low = std::min({c[0], c[1], c[2]});
    // A small spread between the strongest and weakest channel is a grey, such as the black
    // background, and names no face.
    if (high - low < 40)
        return -1;
    const int middle = (high + low) / 2;
    // Each channel above the midpoint sets one bit: red 1, green 2, blue 4. For the pixel 0x20C0C0
    // the midpoint is (192 + 32) / 2 = 112, green and blue pass it, and 2 + 4 = 6 is cyan, face 1.
    // Past the grey test the strongest channel always passes and the weakest never does, so 0 and
    // 7 cannot occur.
    const int set = (c[0] > middle ? 1 : 0) | (c[1] > middle ? 2 : 0) | (c[2] > middle ? 4 : 0);
    switch (set) {
    case 1: return 0;
    case 6: return 1;
    case 2: return 2;
    case 5: return 3;
    case 4: return 4;
    case 3: return 5;
    default: return -1;
    }
}

class CubeMapTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // A failed ASSERT leaves only the function it stands in, so SetUp has to look for the
        // failure itself before it goes on.
        if (HasFatalFailure())
            return;
        start(96, 96);
        if (HasFatalFailure())
            return;
        // Textures find their device through the device manager.
        installRenderer();
        renderer->setRenderState(kel::RS_TEXTURING, 1);
        // Also tells TearDown how far SetUp got: it stays empty when SetUp returned early, and
        // then there is no group to pop and no folder to restore.
        previousFolder = kel::GetCurrentFolder();
        kel::ChangeFolder(GameDir().c_str());
        content.PushResourceGroup("CubeMapTest");
    }
    void TearDown() override
    {
        if (!previousFolder.empty()) {
            // Undoes SetUp in reverse order, and before the base class takes its part down.
            content.PopResourceGroup();
            kel::ChangeFolder(previousFolder.c_str());
        }
        DrawingFixture::TearDown();
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    std::string previousFolder;
};

TEST_F(CubeMapTest, SkyCubeLoadsThroughTheContentManagerFaceByFace)
{
    // The path is relative and resolves because SetUp made the game's folder the current one.
    kel::Texture* texture = content.LoadTextureCubemap("store/textures/sky_cube.dds");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(content.LoadTextureCubemap("store/textures/sky_cube.dds"), texture) << "cached by name";
    EXPECT_EQ(texture->type, static_cast<uint32_t>(kel::TEXTURE_CUBE));
    EXPECT_EQ(texture->width, 32u);
    EXPECT_EQ(texture->height, 32u);
    // The flag stays false even though the cube has six levels, so it does not tell whether a cube
    // map has smaller levels.
    EXPECT_FALSE(texture->mipmaps);
    ASSERT_NE(texture->getHandle(), nullptr);
    ASSERT_EQ(texture->getHandle()->GetType(), D3DRTYPE_CUBETEXTURE);
    auto* cube = static_cast<IDirect3DCubeTexture9*>(texture->getHandle());
    ASSERT_EQ(cube->GetLevelCount(), 6u);

    // The file holds each face with all its levels; every face and level must carry its own bytes.
    std::ifstream file(GameDir() + "/store/textures/sky_cube.dds", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Runs through the file in step with the loops, face first and then level. One face takes 512
    // + 128 + 32 + 8 + 8 + 8 = 696 bytes, so the whole file is 128 + 6 * 696 = 4304 bytes.
    size_t offset = 128;
    for (int face = 0; face < 6; ++face)
        for (UINT level = 0; level < 6; ++level) {
            SCOPED_TRACE("face " + std::to_string(face) + " level " + std::to_string(level));
            const auto faceType = static_cast<D3DCUBEMAP_FACES>(face);
            const UINT edge = 32u >> level;
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(cube->GetLevelDesc(level, &desc), D3D_OK);
            EXPECT_EQ(desc.Format, D3DFMT_DXT1);
            EXPECT_EQ(desc.Width, edge);
            EXPECT_EQ(desc.Height, edge);
            // DXT1 stores blocks of 4 x 4 pixels in 8 bytes, and a level smaller than a block
            // still takes a whole one. An edge of 16 gives 4 blocks a row and 128 bytes; an edge
            // of 2 gives one block.
            const size_t blocksPerRow = std::max(edge / 4, 1u), size = blocksPerRow * blocksPerRow * 8;
            ASSERT_LE(offset + size, bytes.size());
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(cube->LockRect(faceType, level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            // Compared row by row because the driver may pad a row: Pitch is the distance between
            // block rows in the locked memory, while the file packs them tightly.
            for (size_t row = 0; row < blocksPerRow; ++row)
                EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(locked.pBits) + row * locked.Pitch,
                                      bytes.data() + offset + row * blocksPerRow * 8, blocksPerRow * 8),
                          0)
                    << "block row " << row;
            cube->UnlockRect(faceType, level);
            offset += size;
        }
    // Nothing may be left over, so the file holds no levels or faces beyond those compared.
    EXPECT_EQ(offset, bytes.size());
}

// The sky cube on a box seen from the (+X, +Y, +Z) corner: its texture coordinates are the corners'
// directions, so each visible side shows the cube face it points to.
TEST_F(CubeMapTest, SkyCubeOnABoxShowsTheFacesItPointsTo)
{
    kel::Texture* texture = content.LoadTextureCubemap("store/textures/sky_cube.dds");
    ASSERT_NE(texture->getHandle(), nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    kel::Camera camera(96, 96);
    // Every coordinate is greater than 1, so the camera is outside the box past its +X, +Y and +Z
    // sides and can see just those three.
    camera.setPosition({2.6f, 2.0f, 3.4f});
    renderer->setCamera(&camera);
    renderer->applyCamera(&camera);
    renderer->setRenderState(kel::RS_LIGHTING, 0);
    // With culling off the winding of the triangles does not matter, and the depth test alone has
    // to hide the far sides.
    renderer->setRenderState(kel::RS_CULL_NONE, 1);
    // Point sampling keeps the DXT texels as they are, so no two faces mix at an edge.
    texture->filter = kel::TEXTURE_FILTER_POINT;
    texture->bind(0);
    // Stage 0 passes the texel through without mixing in a vertex colour, so a pixel's hue comes
    // from the cube map alone.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);

    // The index of a corner spells its signs: bit 0 is x, bit 1 is y and bit 2 is z. Corner 5 is 4
    // + 1, so it lies at +X, -Y, +Z.
    const float p[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    // The sides follow the order of the Direct3D cube faces. The first holds the odd corners,
    // which are those at +X, and the second the even ones at -X. Each becomes two triangles that
    // share the edge from its second to its third corner.
    const int sides[6][4] = {{1, 3, 5, 7}, {4, 6, 0, 2}, {2, 6, 3, 7}, {4, 0, 5, 1}, {5, 7, 4, 6}, {0, 2, 1, 3}};
    std::vector<DirectionVertex> vertices;
    for (const auto& s : sides)
        for (int i : {s[0], s[1], s[2], s[2], s[1], s[3]})
            vertices.push_back({p[i][0], p[i][1], p[i][2], p[i][0], p[i][1], p[i][2]});
    // The count is in triangles, not vertices: 6 sides of 2 triangles make 12, drawn from 36
    // vertices.
    renderer->drawUserTriangleList(kDirectionFormat, vertices.data(), 12, sizeof(DirectionVertex));
    device->SetTexture(0, nullptr);
    const Image image = readBack();

    int seen[6] = {};
    for (uint32_t pixel : image.pixels) {
        const int face = FaceOfHue(pixel);
        if (face >= 0)
            ++seen[face];
    }
    // The top is seen at a shallow angle, so it covers fewer pixels than the two sides.
    EXPECT_GT(seen[D3DCUBEMAP_FACE_POSITIVE_X], 300);
    EXPECT_GT(seen[D3DCUBEMAP_FACE_POSITIVE_Y], 100);
    EXPECT_GT(seen[D3DCUBEMAP_FACE_POSITIVE_Z], 300);
    // A hidden face that shows any pixels at all means that a side was given the wrong cube face
    // or was drawn over a nearer one.
    EXPECT_EQ(seen[D3DCUBEMAP_FACE_NEGATIVE_X], 0);
    EXPECT_EQ(seen[D3DCUBEMAP_FACE_NEGATIVE_Y], 0);
    EXPECT_EQ(seen[D3DCUBEMAP_FACE_NEGATIVE_Z], 0);
    EXPECT_EQ(image.at(0, 0), 0xff000000u);
    renderer_test::ExpectMatchesReference("textures/cube_map_box", image);
}

TEST_F(CubeMapTest, MalformedFilesAreRefused)
{
    // One DXT1 level of w x h is ((w + 3) / 4) * ((h + 3) / 4) blocks of 8 bytes.
    struct Case {
        const char* what;
        bool cube; // loader: LoadCubeMap or LoadTexture3D
        // Each row breaks one rule and leaves the rest intact. An 8 x 8 face with two levels takes
        // 32 + 8 bytes, so six faces need 240 and the first row has 239. An edge of 8 halves to 4,
        // 2 and 1, which is four levels, so asking for five is refused although the data is long
        // enough for them.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cube one byte short", true, Dds(8, 8, 0, 2, true, 6 * (32 + 8) - 1)},
        {"cube faces not square", true, Dds(16, 8, 0, 1, true, 6 * 64)},
        {"cube without the cube flag", true, Dds(8, 8, 1, 1, false, 6 * 32)},
        {"cube more levels than halvings", true, Dds(8, 8, 0, 5, true, 6 * (32 + 8 + 8 + 8 + 8))},
        {"cube not DXT", true, Dds(8, 8, 0, 1, true, 6 * 32, "DXT2")},
        {"cube wrong magic", true, [] { auto b = Dds(8, 8, 0, 1, true, 6 * 32); b[3] = 'X'; return b; }()},
        {"cube no edge", true, Dds(0, 0, 0, 1, true, 0)},
        {"volume one byte short", false, Dds(8, 8, 2, 1, false, 64 - 1)},
        {"volume with the cube flag", false, Dds(8, 8, 0, 1, true, 6 * 32)},
        {"volume more levels than halvings", false, Dds(4, 4, 8, 5, false, 64 + 32 + 16 + 8 + 8)},
        {"volume header cut short", false, [] { auto b = Dds(8, 8, 2, 1, false, 0); b.resize(100); return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::LogCapture log;
        DirectX9Texture texture;
        auto resource = Resource("store/t/bad.dds", c.bytes);
        EXPECT_FALSE(c.cube ? texture.LoadCubeMap(*resource) : texture.LoadTexture3D(*resource));
        // The type is set even when loading fails, so a caller must go by the return value or the
        // handle and not by the type.
        EXPECT_EQ(texture.type, static_cast<uint32_t>(c.cube ? kel::TEXTURE_CUBE : kel::TEXTURE_VOLUME));
        EXPECT_EQ(texture.getHandle(), nullptr);
        EXPECT_TRUE(HasEntry(log, "warning", kFailed)) << log.text();
    }
    // A resource that is not of the DDS type is refused without a message.
    testing_support::LogCapture log;
    for (bool cube : {true, false}) {
        DirectX9Texture texture;
        // The header and data suit each loader this time, and the name ending in .png is what
        // makes the resource unfit.
        auto resource = Resource("store/t/good.png", Dds(8, 8, cube ? 0 : 1, 1, cube, 6 * 32));
        EXPECT_FALSE(cube ? texture.LoadCubeMap(*resource) : texture.LoadTexture3D(*resource));
        EXPECT_EQ(texture.getHandle(), nullptr);
    }
    EXPECT_EQ(log.count("Failed to load texture"), 0);
}

TEST_F(CubeMapTest, CubesAndVolumesBeyondTheLargestTextureAreRefused)
{
    const struct {
        const char* what;
        bool cube;
        std::vector<uint8_t> bytes;
        // Set so that each row trips one limit only. The cube's 192 bytes stay under 256 while its
        // side of 8 exceeds 4. The last volume fits by its sides, but two slices of one 16-byte
        // DXT5 block make 32 bytes, one more than the 31 allowed.
        uint64_t maxBytes; // with at most 4 a side and 2 a volume side
        const char* size; // as the refusal states it
    } cases[] = {
        {"cube wider than a texture", true, Dds(8, 8, 0, 1, true, 6 * 32), 256, "8 x 8 (192 bytes)"},
        {"volume deeper than a volume", false, Dds(2, 2, 4, 1, false, 4 * 8), 256, "2 x 2 x 4 (32 bytes)"},
        {"volume beyond the byte limit", false, Dds(2, 2, 2, 1, false, 2 * 16, "DXT5"), 31, "2 x 2 x 2 (32 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kel::ImageLimits limits;
        limits.maxSide = 4;
        limits.maxVolumeSide = 2;
        limits.maxBytes = c.maxBytes;
        kel::SetImageLimits(limits);
        testing_support::LogCapture log;
        DirectX9Texture texture;
        auto resource = Resource("store/t/big.dds", c.bytes);
        const bool loaded = c.cube ? texture.LoadCubeMap(*resource) : texture.LoadTexture3D(*resource);
        // The limits are global, so the defaults are put back straight after the load, before
        // anything else can run into the small ones.
        kel::SetImageLimits(kel::ImageLimits());
        EXPECT_FALSE(loaded);
        EXPECT_EQ(texture.getHandle(), nullptr);
        EXPECT_EQ(log.count(std::string("DirectX9Texture::ReadDdsVolume() Image 'store/t/big.dds' of ") + c.size +
                            " is larger than a texture can be"),
                  1)
            << log.text();
    }
}

TEST_F(CubeMapTest, VolumeTextureTakesEveryLevel)
{
    // 8 x 8 x 4 DXT5 down to 1 x 1 x 1: 2 x 2 x 4, 1 x 1 x 2, 1 x 1 x 1 and 1 x 1 x 1 blocks of 16 bytes.
    const size_t sizes[4] = {256, 32, 16, 16};
    const auto bytes = Dds(8, 8, 4, 4, false, 256 + 32 + 16 + 16, "DXT5");
    DirectX9Texture texture;
    auto resource = Resource("store/t/fog.dds", bytes);
    ASSERT_TRUE(texture.LoadTexture3D(*resource));
    EXPECT_EQ(texture.type, static_cast<uint32_t>(kel::TEXTURE_VOLUME));
    EXPECT_EQ(texture.width, 8u);
    EXPECT_EQ(texture.height, 8u);
    ASSERT_NE(texture.getHandle(), nullptr);
    ASSERT_EQ(texture.getHandle()->GetType(), D3DRTYPE_VOLUMETEXTURE);
    auto* volume = static_cast<IDirect3DVolumeTexture9*>(texture.getHandle());
    ASSERT_EQ(volume->GetLevelCount(), 4u);
    size_t offset = 128;
    for (UINT level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        D3DVOLUME_DESC desc{};
        ASSERT_EQ(volume->GetLevelDesc(level, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, D3DFMT_DXT5);
        EXPECT_EQ(desc.Width, std::max(8u >> level, 1u));
        EXPECT_EQ(desc.Height, std::max(8u >> level, 1u));
        EXPECT_EQ(desc.Depth, std::max(4u >> level, 1u));
        // The volume is as high as it is wide, so blocksPerRow also serves as the number of block
        // rows in a slice. It is 2 for a width of 8 and 1 for the smaller levels.
        const size_t blocksPerRow = std::max(desc.Width / 4, 1u), rowBytes = blocksPerRow * 16;
        D3DLOCKED_BOX locked{};
        ASSERT_EQ(volume->LockBox(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // DXT compresses only across width and height, so each slice of depth has its own blocks.
        // Both pitches come from the lock, since the driver may pad rows as well as slices.
        for (size_t slice = 0; slice < desc.Depth; ++slice)
            for (size_t row = 0; row < blocksPerRow; ++row)
                EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(locked.pBits) + slice * locked.SlicePitch +
                                          row * locked.RowPitch,
                                      bytes.data() + offset + (slice * blocksPerRow + row) * rowBytes, rowBytes),
                          0)
                    << "slice " << slice << " row " << row;
        volume->UnlockBox(level);
        offset += sizes[level];
    }
    EXPECT_EQ(offset, bytes.size());

    // Loading again replaces the volume: the texture lets go of the first one.
    IUnknown* first = texture.getHandle();
    // The extra reference keeps the first volume alive through the second load. Without it the
    // pointer could dangle, or a new volume could get the same address and spoil the comparison
    // below.
    first->AddRef();
    auto again = Resource("store/t/fog.dds", bytes);
    ASSERT_TRUE(texture.LoadTexture3D(*again));
    EXPECT_NE(texture.getHandle(), first);
    // Release returns the references that remain; 0 means that the test held the last one.
    EXPECT_EQ(first->Release(), 0u) << "the first volume is still held";
}

TEST_F(CubeMapTest, LoadingACubeAgainLetsGoOfTheFirst)
{
    // Builds the resource from the file's bytes and loads it directly, because the content manager
    // would answer a second request for the same name with its cached texture.
    std::ifstream file(GameDir() + "/store/textures/sky_cube.dds", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    DirectX9Texture texture;
    auto resource = Resource("store/t/sky.dds", bytes);
    ASSERT_TRUE(texture.LoadCubeMap(*resource));
    IUnknown* first = texture.getHandle();
    // Keeps the first cube alive until the last check, where a count of 0 shows that the texture
    // had already dropped its own reference.
    first->AddRef();
    auto again = Resource("store/t/sky.dds", bytes);
    ASSERT_TRUE(texture.LoadCubeMap(*again));
    EXPECT_NE(texture.getHandle(), first);
    EXPECT_EQ(first->Release(), 0u) << "the first cube is still held";
}

} // namespace
