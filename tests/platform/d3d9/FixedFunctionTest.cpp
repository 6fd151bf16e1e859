// Fixed-function drawing: lighting sources, shading, texture stages, alpha test, fog, blending, depth, culling.
#include "DrawFixture.h"

namespace {

D3DCOLORVALUE Value(float r, float g, float b, float a) { return {r, g, b, a}; }

TEST_F(D3D9Draw, LightingWithoutLightsAddsEmissiveToAmbientFromTheChosenSources)
{
    struct Case {
        BOOL lighting;
        bool vertexColor;
        DWORD emissiveSource, ambientSource;
        D3DCOLOR globalAmbient;
        D3DCOLOR expected;
    };
    // Material: emissive (0.2, 0, 0), ambient (0, 0, 0.5); vertex colour 0xFF20A040.
    const Case cases[] = {
        {FALSE, true, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 0xFF000000, 0xFF20A040}, // unlit: the vertex colour
        {FALSE, false, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 0xFF000000, 0xFFFFFFFF}, // unlit, no colour: white
        {TRUE, true, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 0xFF000000, 0xFF330000},  // black ambient: emissive only
        {TRUE, true, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 0xFF8C8C8C, 0xFF330046},  // + 0.5 x 0x8C blue
        {TRUE, true, D3DMCS_COLOR1, D3DMCS_MATERIAL, 0xFF8C8C8C, 0xFF20A086},    // emissive from the vertex
        {TRUE, true, D3DMCS_MATERIAL, D3DMCS_COLOR1, 0xFF8C8C8C, 0xFF455823},    // ambient from the vertex
        {TRUE, false, D3DMCS_COLOR1, D3DMCS_COLOR1, 0xFF8C8C8C, 0xFF330046},     // no vertex colour: material
        {TRUE, true, D3DMCS_COLOR1, D3DMCS_COLOR1, 0xFFFFFFFF, 0xFF40FF80},      // the sum saturates
    };
    D3DMATERIAL9 material{};
    material.Emissive = Value(0.2f, 0.0f, 0.0f, 1.0f);
    material.Ambient = Value(0.0f, 0.0f, 0.5f, 1.0f);
    material.Diffuse = Value(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(device_->SetMaterial(&material), D3D_OK);
    const int count = static_cast<int>(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < count; ++i) {
        const Case& c = cases[i];
        device_->SetRenderState(D3DRS_LIGHTING, c.lighting);
        device_->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, c.emissiveSource);
        device_->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambientSource);
        device_->SetRenderState(D3DRS_AMBIENT, c.globalAmbient);
        const float x0 = -1.0f + 2.0f * i / count, x1 = -1.0f + 2.0f * (i + 1) / count;
        if (c.vertexColor) {
            ClipQuad(x0, -1.0f, x1, 1.0f, 0.5f, 0xFF20A040);
        } else {
            const PlainVertex quad[4] = {{x0, 1, 0.5f}, {x1, 1, 0.5f}, {x0, -1, 0.5f}, {x1, -1, 0.5f}};
            ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ), D3D_OK);
            ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(PlainVertex)), D3D_OK);
        }
    }
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(Near(Pixel(pixels, kWidth * (2 * i + 1) / (2 * count), kHeight / 2), cases[i].expected))
            << "case " << i << ": 0x" << std::hex << Pixel(pixels, kWidth * (2 * i + 1) / (2 * count), kHeight / 2);
    ExpectReference("lighting");
}

TEST_F(D3D9Draw, FlatShadingTakesTheFirstVertexColour)
{
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const auto triangle = [&](float x0, float x1) {
        const ColorVertex tri[3] = {
            {x0, -0.9f, 0.5f, 0xFFFF0000}, {(x0 + x1) / 2, 0.9f, 0.5f, 0xFF00FF00}, {x1, -0.9f, 0.5f, 0xFF0000FF}};
        ASSERT_EQ(device_->SetFVF(kColorFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)), D3D_OK);
    };
    device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    triangle(-1.0f, 0.0f);
    device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    triangle(0.0f, 1.0f);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(Pixel(pixels, 16, 30), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 12, 40), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 20, 40), 0xFFFF0000u);
    EXPECT_NE(Pixel(pixels, 48, 30), Pixel(pixels, 44, 40));
    ExpectReference("shading");
}

TEST_F(D3D9Draw, TextureStageZeroCombinesItsArguments)
{
    // 2 x 2 texels: the quads sample them with point filtering.
    IDirect3DTexture9* texture = MakeTexture(2, 2, {0xFF8040C0, 0xFF204080, 0x80C0C0C0, 0xFF000000});
    ASSERT_NE(texture, nullptr);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF102030);
    struct Case {
        DWORD colorOp, arg1, arg2;
        bool bound;
        D3DCOLOR expected; // at the top-left texel
    };
    const Case cases[] = {
        {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, true, 0xFF806040},   // the diffuse colour
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, true, 0xFF8040C0}, // the texel
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xFF401830},   // texel x diffuse
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR, true, 0xFF9060F0},        // texel + factor
        {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, true, 0xFF102030}, // the factor
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, false, 0xFF806040},  // no texture: current passes
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT, true, 0xFF806040}, // current at stage 0 is diffuse
        {D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, true, 0xFF404810},
    };
    const int count = static_cast<int>(sizeof cases / sizeof cases[0]);
    const float width = static_cast<float>(kWidth) / count;
    for (int i = 0; i < count; ++i) {
        device_->SetTexture(0, cases[i].bound ? texture : nullptr);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, cases[i].colorOp);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, cases[i].arg1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, cases[i].arg2);
        ScreenQuad(width * i, 0, width * (i + 1), kHeight, 0xFF806040, 0.5f);
    }
    device_->SetTexture(0, nullptr);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int i = 0; i < count; ++i) {
        const uint32_t got = Pixel(pixels, static_cast<UINT>(width * i + 1), 2);
        EXPECT_TRUE(Near(got, cases[i].expected)) << "case " << i << ": 0x" << std::hex << got;
    }
    ExpectReference("texture_stage");
    EXPECT_EQ(texture->Release(), 0u);
}

// An operation that reads the texture of a stage without one hands on the current colour and alpha
// instead, at every stage, as Windows drivers draw it.
TEST_F(D3D9Draw, AStageWithoutATextureHandsOnTheCurrentColourAndAlpha)
{
    IDirect3DTexture9* green = MakeTexture(1, 1, {0xFF00FF00});
    ASSERT_NE(green, nullptr);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0x40404040);
    // Top row, blended over blue by source alpha: the alpha that arrives shows in the colour.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Stage 0's defaults: MODULATE(TEXTURE, CURRENT) and SELECTARG1(TEXTURE).
    ScreenQuad(0, 0, 16, 16, 0x80FF0000);
    // The colour operation alone reads the missing texture; the alpha one does not.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    ScreenQuad(16, 0, 32, 16, 0x80FF0000);
    // Stage 1 without a texture hands on stage 0's green at the diffuse alpha.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetTexture(0, green);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ScreenQuad(32, 0, 48, 16, 0x80FFFFFF);
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

    // Bottom row: the default stage's alpha is the diffuse 0x80, tested against a reference of 0x80.
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    for (DWORD func = D3DCMP_LESS; func < D3DCMP_ALWAYS; ++func) {
        device_->SetRenderState(D3DRS_ALPHAFUNC, func);
        ScreenQuad((func - 1) * 8.0f, 32, func * 8.0f, 48, 0x80FFFFFF);
    }

    const std::vector<uint32_t> pixels = ReadBackBuffer();
    const struct {
        UINT x, y;
        D3DCOLOR expected;
    } cases[] = {
        {8, 8, 0xFF80007F},  // half red over blue
        {24, 8, 0xFF4000BF}, // the diffuse red (not the factor added) at the factor's alpha, over blue
        {40, 8, 0xFF00807F}, // half green over blue
        {12, 40, 0xFF0000FF}, {20, 40, 0xFFFFFFFF}, {28, 40, 0xFFFFFFFF}, // LESS, EQUAL, LESSEQUAL
        {36, 40, 0xFF0000FF}, {44, 40, 0xFF0000FF}, {52, 40, 0xFFFFFFFF}, // GREATER, NOTEQUAL, GREATEREQUAL
    };
    for (const auto& c : cases) {
        const uint32_t got = Pixel(pixels, c.x, c.y);
        EXPECT_TRUE(Near(got, c.expected, 2)) << "at " << c.x << ", " << c.y << ": 0x" << std::hex << got;
    }
    EXPECT_EQ(green->Release(), 0u);
}

TEST_F(D3D9Draw, AlphaTestComparesThe8BitAlphaWithTheReference)
{
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    const BYTE alphas[3] = {0x7F, 0x80, 0x81};
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
        device_->SetRenderState(D3DRS_ALPHAFUNC, func);
        for (int a = 0; a < 3; ++a) {
            const float x = (func - 1) * 8.0f, y = a * 16.0f;
            ScreenQuad(x, y, x + 8, y + 16, D3DCOLOR_ARGB(alphas[a], 0xFF, 0xFF, 0xFF));
        }
    }
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
        for (int a = 0; a < 3; ++a) {
            const int v = alphas[a], ref = 0x80;
            const bool pass[] = {false, v < ref, v == ref, v <= ref, v > ref, v != ref, v >= ref, true};
            EXPECT_EQ(Pixel(pixels, (func - 1) * 8 + 4, a * 16 + 8), pass[func - 1] ? 0xFFFFFFFFu : 0xFF000000u)
                << "function " << func << ", alpha " << v;
        }
    }
    ExpectReference("alpha_test");
}

TEST_F(D3D9Draw, LinearFogUsesTheEyeDistanceInTableAndVertexModes)
{
    const D3DMATRIX projection = Perspective(1.0f, 100.0f);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    const float start = 10.0f, end = 30.0f;
    device_->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
    device_->SetRenderState(D3DRS_FOGEND, FloatBits(end));
    // Top half table fog, bottom half vertex fog; columns at eye distances 10, 20 and 30.
    const float distances[3] = {10.0f, 20.0f, 30.0f};
    for (int mode = 0; mode < 2; ++mode) {
        device_->SetRenderState(D3DRS_FOGTABLEMODE, mode == 0 ? D3DFOG_LINEAR : D3DFOG_NONE);
        device_->SetRenderState(D3DRS_FOGVERTEXMODE, mode == 0 ? D3DFOG_NONE : D3DFOG_LINEAR);
        for (int i = 0; i < 3; ++i) {
            const float z = distances[i];
            const float x0 = (-1.0f + 2.0f * i / 3) * z, x1 = (-1.0f + 2.0f * (i + 1) / 3) * z;
            const float y0 = mode == 0 ? 0.0f : -z, y1 = mode == 0 ? z : 0.0f;
            ClipQuad(x0, y0, x1, y1, z, 0xFFFF0000);
        }
    }
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    const D3DCOLOR expected[3] = {0xFFFF0000, 0xFF800080, 0xFF0000FF};
    for (int mode = 0; mode < 2; ++mode)
        for (int i = 0; i < 3; ++i) {
            const uint32_t got = Pixel(pixels, kWidth * (2 * i + 1) / 6, mode == 0 ? 12 : 36);
            EXPECT_TRUE(Near(got, expected[i])) << "mode " << mode << " column " << i << ": 0x" << std::hex << got;
        }
    ExpectReference("fog");
}

struct SpecularVertex {
    float x, y, z;
    D3DCOLOR diffuse, specular;
};

// With fog on and neither a table nor a vertex mode, the factor is the vertex's specular alpha.
TEST_F(D3D9Draw, FogWithoutAModeTakesTheSpecularAlpha)
{
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR), D3D_OK);
    // A factor of one quarter at every corner: red fogged three quarters to blue.
    const SpecularVertex quad[4] = {{-1, 1, 0.5f, 0xFFFF0000, 0x40000000}, {1, 1, 0.5f, 0xFFFF0000, 0x40000000},
                                    {-1, -1, 0.5f, 0xFFFF0000, 0x40000000}, {1, -1, 0.5f, 0xFFFF0000, 0x40000000}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpecularVertex)), D3D_OK);
    const uint32_t got = Pixel(ReadBackBuffer(), 16, 24);
    EXPECT_TRUE(Near(got, 0xFF4000BF, 2)) << "0x" << std::hex << got;
}

// The factor varies across a triangle as the specular alpha does, under flat shading too: flat
// shading applies to the colours, not to the fog factor. A quad whose specular alpha runs from one
// on the left to zero on the right, drawn in the texture factor's blue and fogged to green, reads
// 0x00007f80 in its middle on Windows drivers under either shade mode.
TEST_F(D3D9Draw, FogFromTheSpecularAlphaInterpolatesUnderEitherShadeMode)
{
    const SpecularVertex quad[4] = {{-1, -1, 0, 0xFFFF0000, 0xFF000000}, {-1, 1, 0, 0xFFFF0000, 0xFF000000},
                                    {1, -1, 1, 0xFFFF0000, 0x00000000}, {1, 1, 1, 0xFFFF0000, 0x00000000}};
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0x0000FF00);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0x000000FF);
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR), D3D_OK);
    for (const DWORD shade : {D3DSHADE_FLAT, D3DSHADE_GOURAUD}) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00808080, 1.0f, 0), D3D_OK);
        device_->SetRenderState(D3DRS_SHADEMODE, shade);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpecularVertex)), D3D_OK);
        const std::vector<uint32_t> pixels = ReadBackBuffer();
        // Pixel centres lie on whole coordinates, so column kWidth / 2 is the quad's middle.
        const uint32_t left = Pixel(pixels, 0, kHeight / 2), middle = Pixel(pixels, kWidth / 2, kHeight / 2);
        EXPECT_TRUE(Near(left & 0xFFFFFF, 0x000000FF, 2)) << "shade mode " << shade << ": 0x" << std::hex << left;
        EXPECT_TRUE(Near(middle & 0xFFFFFF, 0x00007F80, 2)) << "shade mode " << shade << ": 0x" << std::hex << middle;
    }
}

TEST_F(D3D9Draw, BlendingAppliesEachOperationToItsFactors)
{
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF604020, 1.0f, 0), D3D_OK);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    struct Case {
        DWORD op, src, dest;
        D3DCOLOR expected;
    };
    // Source 0x80C08010 (alpha one half) over destination 0x604020.
    const Case cases[] = {
        {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, 0xFFFFC030},
        {D3DBLENDOP_SUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, 0xFF604000},
        {D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, 0xFF000010},
        {D3DBLENDOP_MIN, D3DBLEND_ONE, D3DBLEND_ONE, 0xFF604010},
        {D3DBLENDOP_MAX, D3DBLEND_ONE, D3DBLEND_ONE, 0xFFC08020},
        {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF906018},
        {D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF482002},
        {D3DBLENDOP_ADD, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0xFF906018},
    };
    const int count = static_cast<int>(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < count; ++i) {
        device_->SetRenderState(D3DRS_BLENDOP, cases[i].op);
        device_->SetRenderState(D3DRS_SRCBLEND, cases[i].src);
        device_->SetRenderState(D3DRS_DESTBLEND, cases[i].dest);
        ScreenQuad(8.0f * i, 0, 8.0f * (i + 1), kHeight, 0x80C08010);
    }
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int i = 0; i < count; ++i) {
        const uint32_t got = Pixel(pixels, 8 * i + 4, 24);
        EXPECT_TRUE(Near(got, cases[i].expected)) << "case " << i << ": 0x" << std::hex << got;
    }
    ExpectReference("blending");
}

TEST_F(D3D9Draw, DepthTestWriteFunctionAndBias)
{
    // A green quad at depth 0.5, then red quads at the same depth under each function.
    ScreenQuad(0, 0, kWidth, kHeight, 0xFF008000, 0.5f);
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
        device_->SetRenderState(D3DRS_ZFUNC, func);
        ScreenQuad((func - 1) * 8.0f, 0, func * 8.0f, 16, 0xFFFF0000, 0.5f);
    }
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // Without depth writes a nearer quad leaves the depth, so a quad between it and the old one still shows.
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ScreenQuad(0, 16, 32, 32, 0xFF0000FF, 0.3f);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ScreenQuad(16, 16, 32, 32, 0xFFFFFF00, 0.4f);
    // A coplanar quad fails LESS; with a negative bias it passes.
    ScreenQuad(32, 16, 48, 32, 0xFFFF00FF, 0.5f);
    const float bias = -0.001f;
    device_->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(bias));
    ScreenQuad(48, 16, 64, 32, 0xFF00FFFF, 0.5f);
    device_->SetRenderState(D3DRS_DEPTHBIAS, 0);
    // On a sloped surface the slope-scaled bias alone lets a coplanar copy through.
    const auto slope = [&](D3DCOLOR color) {
        const ScreenVertex quad[4] = {{-0.5f, 31.5f, 0.2f, 1, color, 0, 0},
                                      {63.5f, 31.5f, 0.8f, 1, color, 0, 0},
                                      {-0.5f, 47.5f, 0.2f, 1, color, 0, 0},
                                      {63.5f, 47.5f, 0.8f, 1, color, 0, 0}};
        ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    };
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    slope(0xFF808080);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    const float slopeBias = -1.0f;
    device_->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(slopeBias));
    slope(0xFFFFFFFF);
    device_->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, 0);

    const std::vector<uint32_t> pixels = ReadBackBuffer();
    const bool pass[] = {false, false, true, true, false, false, true, true};
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func)
        EXPECT_EQ(Pixel(pixels, (func - 1) * 8 + 4, 8), pass[func - 1] ? 0xFFFF0000u : 0xFF008000u) << func;
    EXPECT_EQ(Pixel(pixels, 8, 24), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, 24, 24), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(pixels, 40, 24), 0xFF008000u);
    EXPECT_EQ(Pixel(pixels, 56, 24), 0xFF00FFFFu);
    EXPECT_EQ(Pixel(pixels, 32, 40), 0xFFFFFFFFu);
    ExpectReference("depth");
}

// A depth bias b moves window depth by b, and the slope-scaled one by its factor times the depth
// slope, at every depth format: quads near a reference depth of 0.5 land on the side Windows shows.
TEST_F(D3D9Draw, DepthBiasMovesDepthByItsOwnSize)
{
    const auto setFloat = [&](D3DRENDERSTATETYPE state, float value) {
        DWORD bits;
        std::memcpy(&bits, &value, sizeof bits);
        device_->SetRenderState(state, bits);
    };
    struct Case {
        float z, bias;
        bool passes; // LESS against 0.5
    };
    const Case cases[] = {
        {0.40f, 0.08f, true}, {0.40f, 0.12f, false}, {0.60f, -0.08f, false}, {0.60f, -0.12f, true},
        {0.45f, 0.03f, true}, {0.45f, 0.07f, false},
    };
    const D3DFORMAT formats[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D24S8};
    for (D3DFORMAT format : formats) {
        IDirect3DSurface9* depth = nullptr;
        ASSERT_EQ(device_->CreateDepthStencilSurface(kWidth, kHeight, format, D3DMULTISAMPLE_NONE, 0, TRUE, &depth,
                                                     nullptr),
                  D3D_OK);
        ASSERT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f, 0), D3D_OK);
        int column = 0;
        for (const Case& c : cases) {
            setFloat(D3DRS_DEPTHBIAS, c.bias);
            ScreenQuad(column * 8.0f, 0, column * 8.0f + 8, 24, 0xFFFFFFFF, c.z);
            ++column;
        }
        setFloat(D3DRS_DEPTHBIAS, 0.0f);
        // A slope of 0.6 across 64 pixels: a factor of 4 moves it by 0.0375, 8 by 0.075, so a copy
        // 0.05 nearer than the first passes with 4 and fails with 8.
        const auto slope = [&](float shift, D3DCOLOR color, float y0, float y1) {
            const ScreenVertex quad[4] = {{-0.5f, y0 - 0.5f, 0.2f + shift, 1, color, 0, 0},
                                          {63.5f, y0 - 0.5f, 0.8f + shift, 1, color, 0, 0},
                                          {-0.5f, y1 - 0.5f, 0.2f + shift, 1, color, 0, 0},
                                          {63.5f, y1 - 0.5f, 0.8f + shift, 1, color, 0, 0}};
            ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
            ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
        };
        device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        slope(0.0f, 0xFF808080, 24, 48);
        device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        setFloat(D3DRS_SLOPESCALEDEPTHBIAS, 4.0f);
        slope(-0.05f, 0xFFFFFFFF, 24, 36);
        setFloat(D3DRS_SLOPESCALEDEPTHBIAS, 8.0f);
        slope(-0.05f, 0xFFFFFFFF, 36, 48);
        setFloat(D3DRS_SLOPESCALEDEPTHBIAS, 0.0f);

        const std::vector<uint32_t> pixels = ReadBackBuffer();
        column = 0;
        for (const Case& c : cases) {
            EXPECT_EQ(Pixel(pixels, column * 8 + 4, 12), c.passes ? 0xFFFFFFFFu : 0xFF000000u)
                << "format " << format << ": depth " << c.z << " biased by " << c.bias;
            ++column;
        }
        EXPECT_EQ(Pixel(pixels, 32, 30), 0xFFFFFFFFu) << "format " << format << ": slope factor 4";
        EXPECT_EQ(Pixel(pixels, 32, 42), 0xFF808080u) << "format " << format << ": slope factor 8";
        ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
        depth->Release();
    }
}

TEST_F(D3D9Draw, CullingFollowsDirect3DScreenWinding)
{
    // Per row: a triangle clockwise on screen (y down) on the left, a counter-clockwise one on the right.
    const DWORD modes[3] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
    for (int row = 0; row < 3; ++row) {
        device_->SetRenderState(D3DRS_CULLMODE, modes[row]);
        const float top = row * 16.0f, bottom = top + 15.0f;
        const ScreenVertex clockwise[3] = {{2, top, 0.5f, 1, 0xFFFF0000, 0, 0},
                                           {30, bottom, 0.5f, 1, 0xFFFF0000, 0, 0},
                                           {2, bottom, 0.5f, 1, 0xFFFF0000, 0, 0}};
        const ScreenVertex counter[3] = {{34, top, 0.5f, 1, 0xFF00FF00, 0, 0},
                                         {34, bottom, 0.5f, 1, 0xFF00FF00, 0, 0},
                                         {62, bottom, 0.5f, 1, 0xFF00FF00, 0, 0}};
        ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ScreenVertex)), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ScreenVertex)), D3D_OK);
    }
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    const bool clockwiseShown[3] = {true, false, true}, counterShown[3] = {true, true, false};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Pixel(pixels, 6, row * 16 + 12), clockwiseShown[row] ? 0xFFFF0000u : 0xFF000000u) << row;
        EXPECT_EQ(Pixel(pixels, 38, row * 16 + 12), counterShown[row] ? 0xFF00FF00u : 0xFF000000u) << row;
    }
    ExpectReference("culling");
}

} // namespace
