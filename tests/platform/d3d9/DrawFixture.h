// Shared set-up of the drawing tests: vertex records, quads in screen and clip space, matrices, textures.
#pragma once

#include "D3D9Fixture.h"
#include "ReferenceImage.h"

#include <cmath>
#include <cstdlib>

struct ScreenVertex { // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColorVertex { // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR color;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct PlainVertex { // D3DFVF_XYZ
    float x, y, z;
};

inline D3DMATRIX Identity()
{
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

inline D3DMATRIX Translation(float x, float y, float z)
{
    D3DMATRIX m = Identity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// A left-handed perspective with a 90 degree field of view: eye z from zn to zf maps to depth 0..1.
inline D3DMATRIX Perspective(float zn, float zf)
{
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = 1.0f;
    m._22 = 1.0f;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// A float render state's value, bit for bit.
inline DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline bool Near(uint32_t a, uint32_t b, int tolerance = 1)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

class D3D9Draw : public D3D9Test {
protected:
    void SetUp() override
    {
        D3D9Test::SetUp();
        if (HasFatalFailure())
            return;
        MakeDevice();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    }

    // A rectangle in screen pixels, drawn pre-transformed; the half-pixel shift makes it cover the
    // pixels [x0, x1) x [y0, y1) with no edge on a pixel centre.
    void ScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f, float u0 = 0.0f,
                    float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
    {
        const ScreenVertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1.0f, color, u0, v0},
                                      {x1 - 0.5f, y0 - 0.5f, z, 1.0f, color, u1, v0},
                                      {x0 - 0.5f, y1 - 0.5f, z, 1.0f, color, u0, v1},
                                      {x1 - 0.5f, y1 - 0.5f, z, 1.0f, color, u1, v1}};
        ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    }

    // A rectangle in clip space (identity transforms give x, y in -1..1, y up) at depth z.
    void ClipQuad(float x0, float y0, float x1, float y1, float z, D3DCOLOR color)
    {
        const ColorVertex quad[4] = {
            {x0, y1, z, color}, {x1, y1, z, color}, {x0, y0, z, color}, {x1, y0, z, color}};
        ASSERT_EQ(device_->SetFVF(kColorFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex)), D3D_OK);
    }

    // A managed A8R8G8B8 texture filled with the given texels (rows top to bottom).
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& texels)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        if (!texture)
            return nullptr;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        return texture;
    }

    uint32_t Pixel(const std::vector<uint32_t>& pixels, UINT x, UINT y) { return At(pixels, kWidth, x, y); }

    void ExpectReference(const std::string& name)
    {
        reference::ExpectMatches(name, ReadBackBuffer(), kWidth, kHeight);
    }
};
