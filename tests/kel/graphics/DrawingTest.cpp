// Scenes drawn through the renderer and read back: 2D modes, culling, material colour, blending, fog,
// the box, the billboard, the full-screen quad and vertex batches.
#include "DrawingSupport.h"

#include "core/DeviceManager.h"
#include "graphics/Camera.h"
#include "graphics/Texture.h"
#include "graphics/VertexBatch.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace renderer_test;

namespace {

constexpr DWORD kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kBlack = 0xff000000;

// The bounding box of the pixels that differ from the background; empty (right < left) when none do.
struct Bounds {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Bounds Covered(const Image& image, uint32_t background, unsigned x0 = 0, unsigned x1 = ~0u)
{
    Bounds b;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = x0; x < std::min(x1, image.width); ++x)
            if (image.at(x, y) != background) {
                b.left = std::min(b.left, int(x));
                b.top = std::min(b.top, int(y));
                b.right = std::max(b.right, int(x));
                b.bottom = std::max(b.bottom, int(y));
            }
    return b;
}

} // namespace

TEST_F(DrawingFixture, Begin2DCoversTheScreenPixelExactlyWithYDown)
{
    start(800, 600);
    flat2D(kBlack);
    rectangle(0, 0, 800, 600, kRed);
    rectangle(10, 20, 20, 30, kGreen);
    const Image image = readBack();
    size_t wrong = 0;
    for (unsigned y = 0; y < 600; ++y)
        for (unsigned x = 0; x < 800; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 20 && y < 30;
            wrong += image.at(x, y) != (inside ? kGreen : kRed);
        }
    EXPECT_EQ(wrong, 0u);
    ExpectMatchesReference("begin2d_full_screen", image);
}

TEST_F(DrawingFixture, Begin2DYUpPutsTheOriginAtTheBottomLeft)
{
    start(64, 48);
    flat2D(kBlack);
    renderer->begin2DYUp(64, 48, -1.0f, 1.0f);
    EXPECT_EQ(deviceState(D3DRS_AMBIENT), 0xff8c8c8cu);
    rectangle(0, 0, 8, 4, kGreen);
    const Bounds b = Covered(readBack(), kBlack);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 7);
    EXPECT_EQ(b.bottom, 47);
    EXPECT_EQ(b.top, 44);
}

// Left half: culling clockwise; right half: counter-clockwise. Each half holds a triangle of each winding.
TEST_F(DrawingFixture, CullingCodesDropTheirWinding)
{
    start(64, 32);
    flat2D(kBlack);
    const auto triangles = [this](float x) {
        // Clockwise on screen (y down) in red, counter-clockwise in green.
        const ColourVertex clockwise[3] = {{x + 2, 4, 0, kRed}, {x + 14, 4, 0, kRed}, {x + 2, 28, 0, kRed}};
        const ColourVertex counter[3] = {{x + 18, 4, 0, kGreen}, {x + 18, 28, 0, kGreen}, {x + 30, 28, 0, kGreen}};
        renderer->drawUserTriangleList(kColourFormat, clockwise, 1, sizeof(ColourVertex));
        renderer->drawUserTriangleList(kColourFormat, counter, 1, sizeof(ColourVertex));
    };
    renderer->setRenderState(kel::RS_CULL_CW, 1);
    triangles(0);
    renderer->setRenderState(kel::RS_CULL_CCW, 1);
    triangles(32);
    const Image image = readBack();
    EXPECT_EQ(image.at(5, 8), kBlack) << "clockwise culled";
    EXPECT_EQ(image.at(20, 24), kGreen);
    EXPECT_EQ(image.at(37, 8), kRed);
    EXPECT_EQ(image.at(52, 24), kBlack) << "counter-clockwise culled";
    ExpectMatchesReference("culling_cw_ccw", image);
}

// Top: lit with the material's colour (emissive plus the 2D ambient); bottom: unlit vertex colour.
TEST_F(DrawingFixture, MaterialColourLitAndUnlit)
{
    start(32, 32);
    flat2D(kBlack);
    renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 1);
    renderer->begin2D(32, 32, -1.0f, 1.0f); // after the lighting code, which sets a black ambient
    renderer->setMaterialColor(0xff204080); // red 0x80, green 0x40, blue 0x20 in memory order
    rectangle(0, 0, 32, 16, 0xffffffff);
    renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 0);
    renderer->setRenderState(kel::RS_LIGHTING, 0);
    rectangle(0, 16, 32, 32, 0xff204080);
    const Image image = readBack();
    // 0x80 + 0x80 × 0x8c / 255 and so on; the layer may round either way.
    const uint32_t lit = image.at(16, 8);
    EXPECT_NEAR(int(lit >> 16 & 0xff), 198, 1);
    EXPECT_NEAR(int(lit >> 8 & 0xff), 99, 1);
    EXPECT_NEAR(int(lit & 0xff), 50, 1);
    EXPECT_EQ(image.at(16, 24), 0xff204080u);
    ExpectMatchesReference("material_colour", image);
}

TEST_F(DrawingFixture, AlphaBlendMixesWithTheTarget)
{
    start(32, 32);
    flat2D(kBlue);
    // Stage 0 modulates: an absent texture reads as opaque white, so the alpha is the vertex's.
    renderer->setRenderState(kel::RS_TEXTURE_STAGE0, 1);
    renderer->setRenderState(kel::RS_ALPHA_BLEND, 1);
    rectangle(0, 0, 16, 32, 0x80ff0000);
    renderer->setRenderState(kel::RS_ALPHA_BLEND, 0);
    rectangle(16, 0, 32, 32, 0x80ff0000);
    const Image image = readBack();
    const uint32_t mixed = image.at(8, 16);
    EXPECT_NEAR(int(mixed >> 16 & 0xff), 128, 1);
    EXPECT_EQ(mixed >> 8 & 0xff, 0u);
    EXPECT_NEAR(int(mixed & 0xff), 127, 1);
    EXPECT_EQ(image.at(24, 16), kRed);
    ExpectMatchesReference("alpha_blend", image);
}

// Three equal squares at eye distances 2, 5 and 8 under linear fog from 1 to 9, through a camera.
TEST_F(DrawingFixture, FogGrowsWithEyeDistance)
{
    start(96, 32);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    kel::Camera camera(96, 32);
    camera.setTarget({0, 0, -1});
    renderer->setCamera(&camera);
    renderer->applyCamera(&camera);
    renderer->setRenderState(kel::RS_LIGHTING, 0);
    renderer->setRenderState(kel::RS_CULL_NONE, 1);
    renderer->setFog(1.0f, 9.0f, 0xff808080);
    renderer->setRenderState(kel::RS_FOG, 1);
    const float distances[3] = {2, 5, 8};
    for (int i = 0; i < 3; ++i) {
        const float d = distances[i];
        // Each square spans a third of the width and half the height at its distance.
        const float halfHeight = d * 0.5773503f * 0.5f;
        const float x = (float(i) - 1.0f) * d * 0.5773503f * 3.0f * 2.0f / 3.0f;
        renderer->pushMatrix();
        renderer->translate(x, 0.0f, -d);
        renderer->scale(halfHeight, halfHeight, 1.0f);
        const ColourVertex strip[4] = {
            {-1, -1, 0, kRed}, {-1, 1, 0, kRed}, {1, -1, 0, kRed}, {1, 1, 0, kRed}};
        renderer->drawUserTriangleStrip(kColourFormat, strip, 2, sizeof(ColourVertex));
        renderer->popMatrix();
    }
    const Image image = readBack();
    const int near = int(image.at(16, 16) >> 16 & 0xff), middle = int(image.at(48, 16) >> 16 & 0xff),
              far = int(image.at(80, 16) >> 16 & 0xff);
    EXPECT_GT(near, middle);
    EXPECT_GT(middle, far);
    EXPECT_NEAR(far, 144, 2); // 7/8 fog: 0.125 × 255 + 0.875 × 128
    EXPECT_GT(image.at(80, 16) & 0xff, 0u) << "the fog colour comes in";
    ExpectMatchesReference("fog", image);
}

// A box seen from a corner, lit with its material colour, and a billboard beside it.
TEST_F(DrawingFixture, BoxAndBillboardThroughACamera)
{
    start(96, 64);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    kel::Camera camera(96, 64);
    camera.setPosition({3, 3, 5});
    renderer->setCamera(&camera);
    renderer->applyCamera(&camera);
    renderer->setRenderState(kel::RS_CULL_NONE, 1);
    renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 1);
    renderer->setMaterialColor(0xff00c0ff); // orange
    renderer->drawBox(1.0f, 1.0f, 1.0f, 0);
    renderer->setMaterialColor(0xffffc000); // azure
    kel::Matrix4f view;
    renderer->getMatrix(kel::MATRIX_VIEW, &view);
    const kel::Vector3f centre = {-3.5f, 0.5f, 1.5f};
    renderer->drawBillboard(&centre, &view, 1.0f);
    const Image image = readBack();
    // The billboard faces the camera: its pixels fill an axis-aligned rectangle on screen.
    const Bounds board = Covered(image, kBlack, 0, 26);
    ASSERT_GE(board.right, board.left);
    for (int y = board.top; y <= board.bottom; ++y)
        for (int x = board.left; x <= board.right; ++x)
            ASSERT_EQ(image.at(x, y), 0xff00c0ffu) << x << ", " << y;
    EXPECT_EQ(image.at(48, 32), 0xffffc000u) << "the box is at the target, in the middle";
    ExpectMatchesReference("box_and_billboard", image);
}

TEST_F(DrawingFixture, FullScreenQuadSetsDeviceStatesOnly)
{
    start(32, 32);
    renderer->setRenderState(kel::RS_BLEND_OP, D3DBLENDOP_SUBTRACT);
    renderer->begin2DYUp(32, 32, -1.0f, 1.0f);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    renderer->setRenderState(kel::RS_BLEND_OP, D3DBLENDOP_ADD);
    renderer->drawFullscreenQuad(32.0f, 32.0f);
    EXPECT_EQ(deviceState(D3DRS_LIGHTING), DWORD{FALSE});
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), DWORD{TRUE});
    EXPECT_EQ(deviceState(D3DRS_SRCBLEND), DWORD{D3DBLEND_SRCALPHA});
    EXPECT_EQ(deviceState(D3DRS_DESTBLEND), DWORD{D3DBLEND_INVSRCALPHA});
    EXPECT_EQ(deviceState(D3DRS_BLENDOP), DWORD{D3DBLENDOP_ADD});
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(deviceState(D3DRS_CULLMODE), DWORD{D3DCULL_NONE});
    for (DWORD stage = 0; stage < 2; ++stage) {
        DWORD mip = 9, mag = 9, min = 9;
        device->GetSamplerState(stage, D3DSAMP_MIPFILTER, &mip);
        device->GetSamplerState(stage, D3DSAMP_MAGFILTER, &mag);
        device->GetSamplerState(stage, D3DSAMP_MINFILTER, &min);
        EXPECT_EQ(mip, DWORD{D3DTEXF_NONE});
        EXPECT_EQ(mag, DWORD{D3DTEXF_LINEAR});
        EXPECT_EQ(min, DWORD{D3DTEXF_LINEAR});
    }
    EXPECT_EQ(renderer->getRenderState(kel::RS_ALPHA_BLEND), 0u);
    EXPECT_EQ(renderer->getRenderState(kel::RS_LIGHTING), 1u);
    EXPECT_EQ(readBack().at(16, 16), 0xffffffffu) << "untextured white, opaque";
}

// Eight vertices draw two triangles; the two left over are dropped with the count.
TEST_F(DrawingFixture, VertexBatchDrawsWholeTrianglesAndEmpties)
{
    start(48, 16);
    flat2D(kBlack);
    std::unique_ptr<kel::VertexBatch> batch(renderer->newVertexBatch());
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->count, 0);
    EXPECT_EQ(batch->capacity, 128);
    const float cells[3] = {0, 16, 32};
    for (float left : cells) {
        const float triangle[3][5] = {{left + 2, 2, 0, 0, 0}, {left + 14, 2, 0, 0, 0}, {left + 2, 14, 0, 0, 0}};
        for (const auto& vertex : triangle) {
            if (batch->count == 8)
                break;
            std::memcpy(batch->vertices + batch->count * kel::VertexBatch::kFloatsPerVertex, vertex, 20);
            ++batch->count;
        }
    }
    batch->flush();
    EXPECT_EQ(batch->count, 0);
    const Image image = readBack();
    EXPECT_EQ(image.at(5, 5), 0xffffffffu);
    EXPECT_EQ(image.at(21, 5), 0xffffffffu);
    EXPECT_EQ(image.at(37, 5), kBlack);
    batch->count = 2;
    batch->flush();
    EXPECT_EQ(batch->count, 0);
}

namespace renderer_test {

// Drawing into a render-target texture and back to the back buffer; a plain texture is refused.
TEST_F(DrawingFixture, RenderTargetTextureReceivesTheDrawingUntilReset)
{
    start(32, 32);
    flat2D(kBlue);
    // Textures find their device through the device manager.
    installRenderer();
    std::unique_ptr<kel::Texture> target(renderer->createTexture());
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->GenTexture(16, 8, kel::TEXTURE_RENDER_TARGET));
    renderer->setRenderTarget(target.get());
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 1.0f, 0);
    renderer->begin2D(16, 8, -1.0f, 1.0f);
    rectangle(0, 0, 8, 8, 0xff00ff00);
    // The target is a float texture: four floats, red first, per texel.
    device->EndScene();
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &surface), D3D_OK);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Format, D3DFMT_A32B32G32R32F);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 8, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto texel = [&](int x, int y) {
        const float* row = reinterpret_cast<const float*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
        return std::vector<float>(row + 4 * x, row + 4 * x + 4);
    };
    EXPECT_EQ(texel(3, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(texel(12, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    copy->UnlockRect();
    copy->Release();
    surface->Release();
    device->BeginScene();

    renderer->resetRenderTarget();
    const Image back = readBack();
    ASSERT_EQ(back.width, 32u);
    EXPECT_EQ(back.at(20, 20), kBlue);

    const uint8_t pixels[4 * 4] = {};
    std::unique_ptr<kel::Texture> plain(renderer->createTexture());
    ASSERT_TRUE(plain->LoadTexture2D(2, 2, 4, pixels));
    renderer->setRenderTarget(plain.get());
    EXPECT_EQ(readBack().width, 32u);
}

} // namespace renderer_test
