// What the device keeps of OpenGL's bindings between draws: sampler objects per stage and vertex arrays shared by layout.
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
        if (texture_)
            EXPECT_EQ(texture_->Release(), 0u);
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

TEST_F(D3D9Draw, DeclarationsOfOneLayoutShareAVertexArrayThatOutlivesAnyOfThem)
{
    struct Vertex {
        float position[4];
        D3DCOLOR color;
    };
    const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    // The same elements with the colour at another offset: a layout of its own.
    const D3DVERTEXELEMENT9 moved[] = {{0, 4, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                       {0, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9 *first = nullptr, *second = nullptr, *other = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(layout, &first), D3D_OK);
    ASSERT_EQ(device_->CreateVertexDeclaration(layout, &second), D3D_OK);
    ASSERT_EQ(device_->CreateVertexDeclaration(moved, &other), D3D_OK);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);

    IDirect3DVertexBuffer9* left = nullptr;
    IDirect3DVertexBuffer9* right = nullptr;
    IDirect3DVertexBuffer9* swapped = nullptr;
    const auto fill = [&](IDirect3DVertexBuffer9*& buffer, const void* bytes, UINT size) {
        ASSERT_EQ(device_->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, bytes, size);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    };
    const auto quad = [](float x0, float x1, float y1, D3DCOLOR color) {
        std::vector<Vertex> v = {{{x0 - 0.5f, -0.5f, 0.5f, 1}, color},
                                 {{x1 - 0.5f, -0.5f, 0.5f, 1}, color},
                                 {{x0 - 0.5f, y1 - 0.5f, 0.5f, 1}, color},
                                 {{x1 - 0.5f, y1 - 0.5f, 0.5f, 1}, color}};
        return v;
    };
    const std::vector<Vertex> a = quad(0, 32, 48, 0xFF102030), b = quad(32, 64, 24, 0xFF405060);
    fill(left, a.data(), static_cast<UINT>(a.size() * sizeof(Vertex)));
    fill(right, b.data(), static_cast<UINT>(b.size() * sizeof(Vertex)));
    struct Moved {
        D3DCOLOR color;
        float position[4];
    };
    const Moved c[4] = {{0xFF708090, {31.5f, 23.5f, 0.5f, 1}},
                        {0xFF708090, {63.5f, 23.5f, 0.5f, 1}},
                        {0xFF708090, {31.5f, 47.5f, 0.5f, 1}},
                        {0xFF708090, {63.5f, 47.5f, 0.5f, 1}}};
    fill(swapped, c, sizeof c);
    ASSERT_FALSE(HasFatalFailure());

    device_->SetVertexDeclaration(first);
    device_->SetStreamSource(0, left, 0, sizeof(Vertex));
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // The other layout in between, then the first declaration gone before the second draws.
    device_->SetVertexDeclaration(other);
    device_->SetStreamSource(0, swapped, 0, sizeof(Moved));
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    device_->SetVertexDeclaration(second);
    EXPECT_EQ(first->Release(), 0u);
    device_->SetStreamSource(0, right, 0, sizeof(Vertex));
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);

    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(Pixel(pixels, 16, 24), 0xFF102030u);
    EXPECT_EQ(Pixel(pixels, 48, 12), 0xFF405060u);
    EXPECT_EQ(Pixel(pixels, 48, 36), 0xFF708090u);

    // A declaration of the layout made after all the others are gone draws with a vertex array of its own.
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetVertexDeclaration(nullptr);
    EXPECT_EQ(second->Release(), 0u);
    IDirect3DVertexDeclaration9* again = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(layout, &again), D3D_OK);
    device_->SetVertexDeclaration(again);
    device_->SetStreamSource(0, left, 0, sizeof(Vertex));
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(ReadBackBuffer(), 16, 24), 0xFF102030u);

    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetVertexDeclaration(nullptr);
    EXPECT_EQ(again->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);
    EXPECT_EQ(left->Release(), 0u);
    EXPECT_EQ(right->Release(), 0u);
    EXPECT_EQ(swapped->Release(), 0u);
}

} // namespace
