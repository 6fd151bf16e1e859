// Textures on the real layer: image files drawn against reference images, the quality divisor and mip chain,
// halve-and-retry, raw pixels, render targets across a reset, binding states and Release counts.
#include "../../platform/d3d9/ReferenceImage.h"
#include "RendererTestSupport.h"
#include "core/FeatureConfig.h"
#include "graphics/win32/directx9/DirectX9Texture.h"
#include "resource/ResourceData.h"

#include <cstdlib>
#include <memory>

using kel::DirectX9Texture;
using renderer_test::HasEntry;

namespace {

// Without the environment variable the path is relative to the working directory, so the tests
// then depend on where they are started.
std::string GameFile(const std::string& name)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return std::string(game ? game : "../game") + "/" + name;
}

std::unique_ptr<kel::ResourceData> Open(const std::string& name)
{
    return std::unique_ptr<kel::ResourceData>(kel::ResourceData::OpenFile(name.c_str()));
}

// A PNG of w x h in memory, RGB or RGBA, with the pixel value (x + y * w) spread over the channels.
std::unique_ptr<kel::ResourceData> MakePng(const char* name, unsigned w, unsigned h, bool alpha = false)
{
    // The name is only passed on to the resource and does not affect the encoding, so a test can
    // give PNG bytes any extension.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const unsigned channels = alpha ? 4 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * channels);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * channels];
            // Each channel follows its own rule, so swapped channels or axes show up: pixel (3, 5)
            // is 3, 5, 6 and, with alpha, 8. The values wrap at 256, so in a 512 wide image column
            // 510 has red 254.
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            if (alpha)
                p[3] = static_cast<uint8_t>(x + y);
        }
    // The first call has no buffer and only reports the encoded size; the second writes into a
    // block of at least that size. The block comes from malloc and is not freed here once the
    // resource has it.
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    char* block = static_cast<char*>(std::malloc(size + 1));
    png_image_write_to_memory(&image, block, &size, 0, pixels.data(), 0, nullptr);
    return std::make_unique<kel::ResourceData>(name, block, static_cast<int>(size), 0);
}

// Refuses every creation wider than the limit, recording each request.
class RefusingTexture : public DirectX9Texture {
public:
    // The largest width that is let through. The default 0 refuses every texture; the height is
    // recorded but never limited.
    UINT limit = 0;
    struct Request {
        UINT width, height, levels;
        DWORD usage;
    };
    std::vector<Request> requests;

protected:
    // The request is recorded before the limit is applied, so refused attempts are listed too, in
    // order. A refusal looks like a device out of video memory, with a null texture, and the
    // loader under test must react to that; an accepted request goes to the real implementation.
    HRESULT createTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out) override
    {
        requests.push_back({w, h, levels, usage});
        if (w > limit) {
            *out = nullptr;
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        return DirectX9Texture::createTexture(w, h, levels, usage, format, pool, out);
    }
};

// The order and size of the fields must match the vertex format set in draw(): a transformed
// position of four floats, then one pair of texture coordinates, 24 bytes in all.
struct ScreenVertex {
    float x, y, z, rhw, u, v;
};

class TextureTest : public renderer_test::RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A fatal assertion in the base only leaves the base's function, so it has to be checked
        // here before the renderer is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(initialise(1));
        installRenderer();
        renderer->setRenderState(kel::RS_TEXTURING, 1);
        // The configuration is one shared instance, so it is emptied both before and after each
        // test; otherwise a quality set by one test would shrink the textures of the next.
        kel::FeatureConfig::instance().parse("");
    }
    void TearDown() override
    {
        kel::FeatureConfig::instance().parse("");
        RendererFixture::TearDown();
    }

    // Passes a small table of a header line and one row. It must be called before the texture is
    // loaded, because the divisor acts on the size at which the texture is created.
    void setQuality(const char* value)
    {
        kel::FeatureConfig::instance().parse(std::string("feature type,metha\nTEXTURE_QUALITY,") + value + "\n");
    }

    // The texture drawn on a 64 x 64 quad over a grey background with alpha blending, then read back.
    std::vector<uint32_t> draw(kel::Texture& texture)
    {
        IDirect3DDevice9* device = renderer->getDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0);
        device->BeginScene();
        // The filter has to be chosen before bind(), which turns it into sampler states. Point
        // sampling makes each pixel exactly one texel, so references can be compared without
        // tolerance.
        texture.filter = kel::TEXTURE_FILTER_POINT;
        texture.bind(0);
        // With this blend a texel of alpha 0 leaves the grey 0x404040 and one of alpha 255
        // replaces it, so errors in the alpha channel become visible as colour even though the
        // read-back ignores alpha.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Both stage operations take the texture alone, so the vertices need no colour and none
        // can tint the result.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        // Direct3D 9 has pixel centres at whole coordinates, so the quad is shifted by half a
        // pixel. Pixel 0 then samples u = 0.5 / 64, the middle of texel 0, instead of the edge
        // between two texels.
        const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                                      {63.5f, -0.5f, 0, 1, 1, 0},
                                      {-0.5f, 63.5f, 0, 1, 0, 1},
                                      {63.5f, 63.5f, 0, 1, 1, 1}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
        device->EndScene();
        return readBack(64, 64);
    }

    // Returns the top left w x h pixels of the current render target, row by row from the top. The
    // area must lie within the target, and it must be called after EndScene().
    std::vector<uint32_t> readBack(unsigned w, unsigned h)
    {
        IDirect3DDevice9* device = renderer->getDevice();
        IDirect3DSurface9* target = nullptr;
        device->GetRenderTarget(0, &target);
        D3DSURFACE_DESC desc;
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // Render target data can only be copied to a system memory surface of the same size and
        // format, so the copy takes both from the target even when a smaller area is wanted.
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        device->GetRenderTargetData(target, copy);
        D3DLOCKED_RECT locked;
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::vector<uint32_t> pixels;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                // Rows are Pitch bytes apart, which can be more than width x 4. The bytes are
                // blue, green, red and one that is ignored: alpha is set to 0xFF so that it cannot
                // make two images differ.
                const BYTE* p = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch + x * 4;
                pixels.push_back(0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
            }
        copy->UnlockRect();
        copy->Release();
        // GetRenderTarget() added a reference, and one left behind would stop a later device
        // reset.
        target->Release();
        return pixels;
    }

    void expectReference(const std::string& name, const std::vector<uint32_t>& pixels, unsigned w, unsigned h)
    {
        const char* source = std::getenv("VDR_SOURCE_DIR");
        const std::string folder = std::string(source ? source : ".") + "/tests/kel/graphics/reference/textures";
        const std::string path = folder + "/" + name + ".png";
        const char* update = std::getenv("VDR_UPDATE_REFERENCES");
        std::vector<uint32_t> expected;
        unsigned ew = 0, eh = 0;
        // A reference that cannot be read is treated like a requested update: the current pixels
        // are written as the new reference and nothing is compared. A first run therefore passes
        // and its image has to be looked at by hand.
        if ((update && std::string(update) == "1") || !reference::ReadPng(path, expected, ew, eh)) {
            ASSERT_TRUE(reference::WritePng(path, pixels, w, h)) << path;
            return;
        }
        ASSERT_EQ(ew, w);
        ASSERT_EQ(eh, h);
        size_t differ = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            differ += pixels[i] != expected[i];
        if (differ) {
            // The drawn image goes to the working directory, not beside the reference, for
            // comparison by eye.
            reference::WritePng(name + ".actual.png", pixels, w, h);
            ADD_FAILURE() << name << ": " << differ << " pixels differ";
        }
    }

};

TEST_F(TextureTest, ImageFilesDrawAsTheirReferences)
{
    const char* files[] = {"checker.png", "checker_alpha.png", "planks.tga", "planks_alpha.tga"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        DirectX9Texture texture;
        auto stream = Open(GameFile(std::string("store/textures/") + file));
        ASSERT_TRUE(texture.LoadTexture2D(*stream));
        EXPECT_EQ(texture.width, 64u);
        EXPECT_EQ(texture.height, 64u);
        // mipLevels counts the levels below the full image, so 1 means 64 and 32.
        EXPECT_EQ(texture.mipLevels, 1);
        std::string name = file;
        // The extension becomes part of the reference name, so planks.tga is compared with
        // planks_tga.png, and a PNG and a TGA of one base name would not share a reference.
        name = name.substr(0, name.find('.')) + (name.find(".tga") != std::string::npos ? "_tga" : "_png");
        expectReference(name, draw(texture), 64, 64);
    }
}

TEST_F(TextureTest, QualityDivisorAndMipChain)
{
    // The chain ends where the shorter side is 32: 256 gives 3 levels below the first (128, 64,
    // 32), and 128 x 512 gives 2. The divisor leaves the npcs and items_storage folders, the 128 x
    // 512 image and the image without mipmaps at full size. Qualities 0 and -5 divide by nothing,
    // and 100 acts as 8, so 1024 becomes 128. A side of 65 gets no chain.
    struct Case {
        const char* quality; // null: no setting
        const char* name;
        unsigned imageW, imageH;
        bool mipmaps;
        unsigned width, height;
        int levels;
    } cases[] = {
        {"2", "store/t/big.png", 512, 512, true, 256, 256, 3},
        {"2", "store/npcs/big.png", 512, 512, true, 512, 512, 4},
        {"2", "store/items_storage/big.png", 512, 512, true, 512, 512, 4},
        {"2", "store/t/tall.png", 128, 512, true, 128, 512, 2},
        {"2", "store/t/flat.png", 512, 512, false, 512, 512, 0},
        {nullptr, "store/t/big.png", 512, 512, true, 512, 512, 4},
        {"0", "store/t/big.png", 512, 512, true, 512, 512, 4},
        {"-5", "store/t/big.png", 256, 256, true, 256, 256, 3},
        {"100", "store/t/big.png", 1024, 1024, true, 128, 128, 2}, // held at 8
        {"1", "store/t/odd.png", 65, 64, true, 65, 64, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " quality " + (c.quality ? c.quality : "absent"));
        // The absent case must empty the configuration itself, since the row before it left a
        // quality of 2.
        if (c.quality)
            setQuality(c.quality);
        else
            kel::FeatureConfig::instance().parse("");
        DirectX9Texture texture;
        texture.mipmaps = c.mipmaps;
        auto png = MakePng(c.name, c.imageW, c.imageH);
        ASSERT_TRUE(texture.LoadTexture2D(*png));
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.height);
        EXPECT_EQ(texture.mipLevels, c.levels);
        // The device counts the full image as a level, hence one more than mipLevels.
        EXPECT_EQ(texture.getHandle()->GetLevelCount(), static_cast<DWORD>(c.levels + 1));
        EXPECT_STREQ(texture.getName(), std::string(c.name).substr(0, std::string(c.name).rfind('.')).c_str());
    }
}

TEST_F(TextureTest, LevelsArePointSampled)
{
    // Quality 2 halves the 512 image to 256, so even level 0 skips every other pixel. An averaging
    // filter would give values that differ from the ones computed below.
    setQuality("2");
    DirectX9Texture texture;
    auto png = MakePng("store/t/a.png", 512, 512, true);
    ASSERT_TRUE(texture.LoadTexture2D(*png));
    auto* handle = static_cast<IDirect3DTexture9*>(texture.getHandle());
    // Level k of the 256 texture takes every (2 << k)-th image pixel.
    for (UINT level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        const unsigned step = 2u << level;
        D3DLOCKED_RECT locked;
        ASSERT_EQ(handle->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // The first row, an early one and the last are checked at the last column, so a wrong row
        // pitch or a level that is filled short would show.
        for (unsigned r : {0u, 3u, (256u >> level) - 1}) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + r * locked.Pitch);
            const unsigned c = (256u >> level) - 1;
            const unsigned x = c * step, y = r * step;
            // On level 3 the step is 16, so row 3, column 31 takes image pixel (496, 48): alpha
            // 544 wraps to 0x20, red is 0xF0, green 0x30 and blue 0xC0, giving 0x20F030C0.
            const uint32_t expected = uint32_t{static_cast<uint8_t>(x + y)} << 24 | uint32_t{static_cast<uint8_t>(x)} << 16 |
                                      uint32_t{static_cast<uint8_t>(y)} << 8 | static_cast<uint8_t>(x ^ y);
            EXPECT_EQ(row[c], expected) << "row " << r;
        }
        handle->UnlockRect(level);
    }
}

TEST_F(TextureTest, HalveAndRetryThenFail)
{
    testing_support::LogCapture log;
    // Refused at full size, taken at half size: the chain request and the automatic one fail first.
    {
        RefusingTexture texture;
        texture.limit = 128;
        auto png = MakePng("store/t/a.png", 256, 256);
        ASSERT_TRUE(texture.LoadTexture2D(*png));
        ASSERT_EQ(texture.requests.size(), 3u);
        // 256 x 256 has three levels below the first, so the first request asks for 4 explicit
        // levels. The second keeps the size but asks for 0 levels, with the device generating
        // them.
        EXPECT_EQ(texture.requests[0].levels, 4u);
        EXPECT_EQ(texture.requests[0].usage, 0u);
        EXPECT_EQ(texture.requests[1].levels, 0u);
        EXPECT_EQ(texture.requests[1].usage, D3DUSAGE_AUTOGENMIPMAP);
        // The automatic-mipmap usage stays for later attempts.
        EXPECT_EQ(texture.requests[2].width, 128u);
        EXPECT_EQ(texture.requests[2].usage, D3DUSAGE_AUTOGENMIPMAP);
        EXPECT_EQ(texture.width, 128u);
        EXPECT_TRUE(HasEntry(log, "error",
                             "Reloaded _width:128   _height:128   mipmapLevel:0  originalWidth:256 originalHeight:256 "
                             "name:store/t/a.png"));
    }
    // Refused everywhere: full, half and quarter size, then the failure entries.
    {
        RefusingTexture texture;
        texture.limit = 0;
        auto png = MakePng("store/t/b.png", 256, 256);
        EXPECT_FALSE(texture.LoadTexture2D(*png));
        std::vector<UINT> widths;
        for (const auto& r : texture.requests)
            widths.push_back(r.width);
        // Each of the three sizes is tried twice before loading gives up; the log entry then names
        // the last size tried, 64, beside the original 256.
        EXPECT_EQ(widths, (std::vector<UINT>{256, 256, 128, 128, 64, 64}));
        EXPECT_TRUE(HasEntry(
            log, "error", "_width:64   _height:64   mipmapLevel:0  originalWidth:256 originalHeight:256 name:store/t/b.png"));
        EXPECT_EQ(texture.getHandle(), nullptr);
    }
    // A one-texel-wide image stops before a side would become empty.
    {
        RefusingTexture texture;
        texture.limit = 0;
        auto png = MakePng("store/t/c.png", 1, 8);
        EXPECT_FALSE(texture.LoadTexture2D(*png));
        // Half of width 1 is 0, so only the two attempts at full size are made.
        EXPECT_EQ(texture.requests.size(), 2u);
    }
}

TEST_F(TextureTest, RefusedInputsFail)
{
    testing_support::LogCapture log;
    DirectX9Texture notOpen;
    kel::ResourceData missing("store/t/missing.png");
    EXPECT_FALSE(notOpen.LoadTexture2D(missing));

    DirectX9Texture unknown;
    // The content is a valid PNG, so the refusal comes from the extension alone.
    auto bytes = MakePng("store/t/a.bmp", 4, 4);
    EXPECT_FALSE(unknown.LoadTexture2D(*bytes));
    EXPECT_TRUE(HasEntry(log, "error", "Unknown image format of file 'store/t/a.bmp'\n"));

    // A DXT image is no 2D image texture: the warning names the image format.
    DirectX9Texture dxt;
    auto dds = Open(GameFile("store/textures/stone_dxt1.dds"));
    EXPECT_FALSE(dxt.LoadTexture2D(*dds));
    EXPECT_TRUE(HasEntry(log, "warning", "DirectX9Texture::LoadTexture2D() Image format '7' not supported\n"));
    // Binding the failed texture sets no texture.
    renderer->getDevice()->SetTexture(0, nullptr);
    dxt.bind(0);
    // Starts as a value that is not null, so a null afterwards proves that the device wrote it.
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    renderer->getDevice()->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);

    EXPECT_FALSE(dxt.LoadTexture2D(4, 4, 5, nullptr));
    EXPECT_TRUE(HasEntry(log, "warning", "DirectX9Texture::LoadTexture2D() Image format '5' not supported\n"));
    EXPECT_FALSE(dxt.GenTexture(4, 4, 1));
    EXPECT_FALSE(dxt.GenTexture(4, 4, 7));
    EXPECT_TRUE(HasEntry(log, "error", "DirectX9Texture::GenTexture() Unknown texture format\n"));
}

TEST_F(TextureTest, RawPixelsInTexelOrder)
{
    const uint8_t bgr[] = {1, 2, 3, 4, 5, 6};
    const uint8_t bgra[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t alpha[] = {9, 200};
    struct Case {
        int format;
        const uint8_t* pixels;
        uint32_t first, second;
    } cases[] = {{3, bgr, 0xFF030201, 0xFF060504}, {4, bgra, 0x04030201, 0x08070605}, {10, alpha, 0x09FFFFFF, 0xC8FFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        DirectX9Texture texture;
        ASSERT_TRUE(texture.LoadTexture2D(2, 1, c.format, c.pixels));
        auto* handle = static_cast<IDirect3DTexture9*>(texture.getHandle());
        D3DLOCKED_RECT locked;
        ASSERT_EQ(handle->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[0], c.first);
        EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[1], c.second);
        handle->UnlockRect(0);
        EXPECT_EQ(handle->GetLevelCount(), 1u); // an automatic chain counts as one level, as in Direct3D
    }
}

TEST_F(TextureTest, BindSetsFilterAndAddressStates)
{
    IDirect3DDevice9* device = renderer->getDevice();
    auto sampler = [&](D3DSAMPLERSTATETYPE state) {
        // A value no sampler state here uses, so a failed query cannot pass for a match.
        DWORD value = 0xDEAD;
        device->GetSamplerState(1, state, &value);
        return value;
    };
    DirectX9Texture texture;
    auto png = MakePng("store/t/a.png", 64, 64);
    ASSERT_TRUE(texture.LoadTexture2D(*png));
    struct Case {
        uint32_t filter;
        bool mipmaps;
        uint32_t address;
        DWORD mag, min, mip, anisotropy, addressState;
    } cases[] = {
        {3, true, 0, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 16, D3DTADDRESS_WRAP},
        {1, true, 1, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT, 16, D3DTADDRESS_CLAMP},
        {2, false, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE, 16, D3DTADDRESS_CLAMP},
        {9, true, 7, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE, 16, D3DTADDRESS_CLAMP}, // unknown: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        texture.filter = c.filter;
        texture.mipmaps = c.mipmaps;
        texture.addressMode = c.address;
        texture.bind(1);
        EXPECT_EQ(sampler(D3DSAMP_MAGFILTER), c.mag);
        EXPECT_EQ(sampler(D3DSAMP_MINFILTER), c.min);
        EXPECT_EQ(sampler(D3DSAMP_MIPFILTER), c.mip);
        EXPECT_EQ(sampler(D3DSAMP_MAXANISOTROPY), c.anisotropy);
        EXPECT_EQ(sampler(D3DSAMP_ADDRESSU), c.addressState);
        EXPECT_EQ(sampler(D3DSAMP_ADDRESSW), c.addressState);
    }
    // Texturing off: the stage is cleared and no sampler state changes.
    renderer->setRenderState(kel::RS_TEXTURING, 0);
    // Filter 1 would set point sampling, so finding linear below shows that bind() returned
    // without touching the sampler.
    texture.filter = 1;
    texture.bind(1);
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    device->GetTexture(1, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(sampler(D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
}

TEST_F(TextureTest, RenderTargetsSurviveAResetThroughTheRegistry)
{
    {
        DirectX9Texture target;
        ASSERT_TRUE(target.GenTexture(64, 32, kel::TEXTURE_KIND_RENDER_TARGET));
        EXPECT_TRUE(target.renderTarget);
        EXPECT_EQ(target.type, kel::TEXTURE_RENDER_TARGET);
        // Generating again on the same object must replace its texture without listing it a second
        // time; a double entry would be released and restored twice.
        ASSERT_TRUE(target.GenTexture(64, 32, kel::TEXTURE_KIND_RENDER_TARGET));
        const auto& listed = kel::VideoMemory::textures();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), &target), 1);
        D3DSURFACE_DESC desc;
        static_cast<IDirect3DTexture9*>(target.getHandle())->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, D3DFMT_A32B32G32R32F);
        EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);

        IDirect3DBaseTexture9* before = target.getHandle();
        // The device cannot be reset while a render target texture is alive, so the registry has
        // to release it first and create it again afterwards. The sides differ, 64 and 32, so a
        // swap on restoring would show.
        renderer->resetDevice();
        ASSERT_NE(target.getHandle(), nullptr);
        static_cast<IDirect3DTexture9*>(target.getHandle())->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 64u);
        EXPECT_EQ(desc.Height, 32u);
        (void)before;

        // A plain texture is not listed and keeps its object across releaseAll.
        DirectX9Texture plain;
        ASSERT_TRUE(plain.GenTexture(16, 16, kel::TEXTURE_KIND_PLAIN));
        // Does by hand the two halves of a reset, so the state between them can be checked: the
        // target has no object until restoreAll() makes one.
        kel::VideoMemory::releaseAll();
        EXPECT_EQ(target.getHandle(), nullptr);
        EXPECT_NE(plain.getHandle(), nullptr);
        kel::VideoMemory::restoreAll();
        EXPECT_NE(target.getHandle(), nullptr);
    }
    // The block above has ended, so both destructors have run and must have taken their textures
    // off the list.
    for (kel::Texture* t : kel::VideoMemory::textures())
        EXPECT_NE(t->type, static_cast<uint32_t>(kel::TEXTURE_RENDER_TARGET)) << "a destroyed texture stayed listed";
}

TEST_F(TextureTest, ReleaseCountsAsDirect3DHasThem)
{
    testing_support::LogCapture log;
    IDirect3DBaseTexture9* kept = nullptr;
    {
        DirectX9Texture texture;
        texture.setName("store/t/kept");
        auto png = MakePng("store/t/kept.png", 8, 8);
        ASSERT_TRUE(texture.LoadTexture2D(*png));
        kept = texture.getHandle();
        // Binding takes a reference the device gives back when the stage changes.
        texture.bind(0);
        renderer->getDevice()->SetTexture(0, nullptr);
        // This extra reference outlives the texture object. Its destructor then finds the count
        // above zero and logs it, which is the one line expected below.
        kept->AddRef();
    }
    // The log keeps messages HTML-escaped.
    EXPECT_EQ(log.count("DirectX9Texture store/t/kept ref"), 1) << log.text();
    // Zero shows that the test held the last reference, so neither the texture object nor the
    // earlier binding left one behind.
    EXPECT_EQ(kept->Release(), 0u);

    // The opposite case: nobody else holds the texture, the destructor's release reaches zero and
    // nothing is logged. A second capture keeps the message above out of the count.
    testing_support::LogCapture quiet;
    {
        DirectX9Texture texture;
        auto png = MakePng("store/t/alone.png", 8, 8);
        ASSERT_TRUE(texture.LoadTexture2D(*png));
    }
    EXPECT_EQ(quiet.count("DirectX9Texture store/t/alone ref"), 0);
}

} // namespace
