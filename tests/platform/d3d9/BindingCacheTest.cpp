// What bindings keep between draws (samplers per stage, fragment values apart from matrices) and what they take.
#include "DrawFixture.h"

namespace {

// A 2x1 texture stretched over 64 pixels: point filtering gives two flat halves, linear a ramp.
class D3D9BindingCache : public D3D9Draw {
protected:
    IDirect3DTexture9* texture_ = nullptr;

    void SetUp() override
    {
        D3D9Draw::SetUp();
        if (HasFatalFailure())
            return;
        texture_ = MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
        ASSERT_NE(texture_, nullptr);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    }

    void TearDown() override
    {
        if (device_)
            device_->SetTexture(0, nullptr);
        if (texture_) {
            EXPECT_EQ(texture_->Release(), 0u);
        }
        D3D9Draw::TearDown();
    }

    // Red of the pixel a quarter of the way across the stretched texture: 0 with point filtering.
    uint32_t QuarterRed()
    {
        ScreenQuad(0, 0, kWidth, kHeight, 0xFFFFFFFF);
        return (Pixel(ReadBackBuffer(), kWidth / 4 + 4, kHeight / 2) >> 16) & 0xFF;
    }
};

TEST_F(D3D9BindingCache, SamplerStatesReachAStageWhateverItsTextureDidMeanwhile)
{
    // The filter changed while the stage had no texture, then while it kept the same one, then set
    // back: each draw samples with the states of its own moment.
    device_->SetTexture(0, texture_);
    EXPECT_EQ(QuarterRed(), 0u);
    device_->SetTexture(0, nullptr);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    ScreenQuad(0, 0, 8, 8, 0xFFFFFFFF); // a draw without the texture leaves the stage's sampler alone
    device_->SetTexture(0, texture_);
    EXPECT_GT(QuarterRed(), 0u);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    EXPECT_EQ(QuarterRed(), 0u);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT); // the same value again changes nothing
    EXPECT_EQ(QuarterRed(), 0u);
}

TEST_F(D3D9Draw, FragmentValuesAndMatricesReachEachProgramWhicheverChanged)
{
    // Quads in clip space coloured by the texture factor: a matrix alone, the factor alone, both, and a
    // second program (lit by the diffuse colour) in between that must not keep the first one's values.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    struct Step {
        float x;         // the world matrix's shift of the left-half quad
        D3DCOLOR factor; // 0: the second program, coloured by its vertices
        UINT pixelX;
        uint32_t expected;
    };
    const Step steps[] = {{0.0f, 0xFF102030, 16, 0xFF102030},  {1.0f, 0xFF102030, 48, 0xFF102030},
                          {0.0f, 0xFF405060, 16, 0xFF405060},  {1.0f, 0, 48, 0xFF00FF00},
                          {1.0f, 0xFF708090, 48, 0xFF708090},  {0.0f, 0xFFA0B0C0, 16, 0xFFA0B0C0}};
    for (const Step& step : steps) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        const D3DMATRIX world = Translation(step.x, 0.0f, 0.0f);
        device_->SetTransform(D3DTS_WORLD, &world);
        if (step.factor) {
            device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
            device_->SetRenderState(D3DRS_TEXTUREFACTOR, step.factor);
        } else {
            device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        }
        ClipQuad(-1.0f, -1.0f, 0.0f, 1.0f, 0.5f, 0xFF00FF00);
        const std::vector<uint32_t> pixels = ReadBackBuffer();
        EXPECT_EQ(Pixel(pixels, step.pixelX, 24), step.expected) << "shift " << step.x;
        EXPECT_EQ(Pixel(pixels, kWidth - step.pixelX, 24), 0xFF000000u) << "shift " << step.x;
    }
}

// A binding knows the device's objects by their exact kind: one of another kind passed for it is refused and
// leaves the binding alone, and binding the bound buffer again takes its new offset and stride.
TEST_F(D3D9Draw, BindingsTakeOnlyTheirOwnKindOfObject)
{
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(0, vertices, 0, 16), D3D_OK);
    ASSERT_EQ(device_->SetIndices(indices), D3D_OK);
    // As a program written against the C interface could hand them over.
    EXPECT_EQ(device_->SetStreamSource(0, reinterpret_cast<IDirect3DVertexBuffer9*>(indices), 0, 16),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetIndices(reinterpret_cast<IDirect3DIndexBuffer9*>(vertices)), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetVertexDeclaration(reinterpret_cast<IDirect3DVertexDeclaration9*>(vertices)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetVertexShader(reinterpret_cast<IDirect3DVertexShader9*>(indices)), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetPixelShader(reinterpret_cast<IDirect3DPixelShader9*>(vertices)), D3DERR_INVALIDCALL);

    EXPECT_EQ(device_->SetStreamSource(0, vertices, 32, 8), D3D_OK);
    IDirect3DVertexBuffer9* bound = nullptr;
    UINT offset = 0, stride = 0;
    ASSERT_EQ(device_->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, vertices);
    EXPECT_EQ(offset, 32u);
    EXPECT_EQ(stride, 8u);
    if (bound)
        bound->Release();
    IDirect3DIndexBuffer9* boundIndices = nullptr;
    ASSERT_EQ(device_->GetIndices(&boundIndices), D3D_OK);
    EXPECT_EQ(boundIndices, indices);
    if (boundIndices)
        boundIndices->Release();

    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
}

} // namespace
