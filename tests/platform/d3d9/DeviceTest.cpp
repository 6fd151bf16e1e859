// The device's life cycle: creation, default state, scenes, clears, presentation, reset and reference counts.
#include "D3D9Fixture.h"

// Needed ahead of the includes so that glBindFramebuffer, with which the presentation tests read
// the window, has a prototype.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kBlue = 0xFF0000FF;

// Follows a device from creation through the surfaces it makes by itself to the scene rules, with
// the flags and formats of the fixture's parameters.
TEST_F(D3D9Test, CreatesTheDeviceTheEngineAsksFor)
{
    D3DPRESENT_PARAMETERS pp = EngineParameters();
    pp.BackBufferCount = 0; // Direct3D completes this to 1 and writes it back
    // The parameters are passed by value, so the completed count is not visible in this test,
    // which only needs the creation to succeed.
    MakeDevice(pp);

    IDirect3DSurface9* back = BackBuffer();
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(desc.Width, kWidth);
    EXPECT_EQ(desc.Height, kHeight);
    back->Release();

    // EnableAutoDepthStencil in the parameters makes the device create and bind this surface, so
    // it is there without any call that sets it.
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(depth->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_D24X8);
    EXPECT_EQ(desc.Usage, D3DUSAGE_DEPTHSTENCIL);
    depth->Release();

    D3DDEVICE_CREATION_PARAMETERS creation;
    ASSERT_EQ(device_->GetCreationParameters(&creation), D3D_OK);
    // The flags must come back exactly as given, with none added or dropped.
    EXPECT_EQ(creation.BehaviorFlags, kEngineFlags);
    EXPECT_EQ(creation.hFocusWindow, Window());

    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device_->EvictManagedResources(), D3D_OK);
    EXPECT_GT(device_->GetAvailableTextureMem(), 0u);

    // A scene does not nest; the engine ignores the refusal of a second BeginScene.
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(D3D9Test, WindowedZeroSizeAndUnknownFormatComeFromTheWindow)
{
    D3DPRESENT_PARAMETERS pp = EngineParameters(0, 0);
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferCount = 0;
    // Called directly rather than through MakeDevice, whose by-value parameter would hide the
    // completed fields checked below.
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, Window(), kEngineFlags, &pp, &device_), D3D_OK);
    // The zero size becomes the window's 64 x 48, and the caller's structure carries it back.
    EXPECT_EQ(pp.BackBufferWidth, kWidth);
    EXPECT_EQ(pp.BackBufferHeight, kHeight);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pp.BackBufferCount, 1u);
}

// A render state with two values: the one expected after creation and after Reset, and one that is
// set in between. The two must differ in each row, or the reset check would prove nothing for that
// state.
struct StateDefault {
    D3DRENDERSTATETYPE state;
    DWORD value; // Direct3D 9's default
    DWORD changed;
};

// The defaults the engine relies on without setting them.
const StateDefault kRenderStateDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE, D3DZB_FALSE},
    {D3DRS_ZWRITEENABLE, TRUE, FALSE},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL, D3DCMP_LESS},
    {D3DRS_SRCBLEND, D3DBLEND_ONE, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD, D3DBLENDOP_MAX},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS, D3DCMP_GREATER},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD, D3DSHADE_FLAT},
    {D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_CW},
    {D3DRS_LIGHTING, TRUE, FALSE},
    {D3DRS_AMBIENT, 0, 0xFF8C8C8C},
    {D3DRS_COLORVERTEX, TRUE, FALSE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, D3DMCS_MATERIAL},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, D3DMCS_COLOR1},
    {D3DRS_SPECULARENABLE, FALSE, TRUE},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE, D3DFOG_LINEAR},
    {D3DRS_FOGEND, 0x3F800000, 0x44A28000}, // 1.0f, 1300.0f
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF, 0x22222222},
    {D3DRS_COLORWRITEENABLE, 0xF, 0x7},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE, FALSE},
    {D3DRS_SCISSORTESTENABLE, FALSE, TRUE},
    {D3DRS_POINTSIZE_MAX, 0x42800000, 0x3F800000}, // 64.0f
};

// Has no changed value of its own: the reset test writes value + 1. A row added here therefore
// needs a default whose successor is also accepted for that state.
struct StageDefault {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

// Stage 0 modulates and later stages are disabled. The coordinate index defaults to the number of
// its stage, which is why stage 3 is expected to hold 3.
const StageDefault kStageDefaults[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},      {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},      {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},       {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {3, D3DTSS_TEXCOORDINDEX, 3},
};

// The reset test writes value + 1 here too, which for instance turns the wrap mode 1 into 2,
// mirror.
struct SamplerDefault {
    DWORD sampler;
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};

// The rows reach both ends of the pixel samplers, 0 and 15, and a vertex texture sampler, whose
// number lies far outside that range and must be accepted as well.
const SamplerDefault kSamplerDefaults[] = {
    {0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},     {1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
    {0, D3DSAMP_MAGFILTER, D3DTEXF_POINT},       {0, D3DSAMP_MINFILTER, D3DTEXF_POINT},
    {0, D3DSAMP_MIPFILTER, D3DTEXF_NONE},        {15, D3DSAMP_MAXANISOTROPY, 1},
    {D3DVERTEXTEXTURESAMPLER0, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
};

// Shared by the checks after creation and after Reset, with the size as a parameter because the
// viewport follows the back buffer. A failed ASSERT leaves only this function, and the calling
// test goes on.
void ExpectDefaults(IDirect3DDevice9* device, UINT width, UINT height)
{
    for (const StateDefault& d : kRenderStateDefaults) {
        DWORD value = 0;
        ASSERT_EQ(device->GetRenderState(d.state, &value), D3D_OK);
        EXPECT_EQ(value, d.value) << "render state " << d.state;
    }
    for (const StageDefault& d : kStageDefaults) {
        DWORD value = 0;
        ASSERT_EQ(device->GetTextureStageState(d.stage, d.type, &value), D3D_OK);
        EXPECT_EQ(value, d.value) << "stage " << d.stage << " state " << d.type;
    }
    for (const SamplerDefault& d : kSamplerDefaults) {
        DWORD value = 0;
        ASSERT_EQ(device->GetSamplerState(d.sampler, d.type, &value), D3D_OK);
        EXPECT_EQ(value, d.value) << "sampler " << d.sampler << " state " << d.type;
    }
    // The default viewport covers the whole target with the full depth range.
    D3DVIEWPORT9 vp;
    ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Y, 0u);
    EXPECT_EQ(vp.Width, width);
    EXPECT_EQ(vp.Height, height);
    EXPECT_EQ(vp.MinZ, 0.0f);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    D3DMATRIX world;
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &world), D3D_OK);
    // The world matrix must be the identity, with 1 where row and column are equal and 0
    // elsewhere.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(world.m[i][j], i == j ? 1.0f : 0.0f);
}

// Changes every listed state, the world matrix and the viewport and leaves a scene open, so that
// Reset has something to undo in each area.
TEST_F(D3D9Test, StartsAtDirect3DsDefaultsAndResetReturnsToThem)
{
    MakeDevice();
    ExpectDefaults(device_, kWidth, kHeight);

    for (const StateDefault& d : kRenderStateDefaults)
        ASSERT_EQ(device_->SetRenderState(d.state, d.changed), D3D_OK);
    for (const StageDefault& d : kStageDefaults)
        ASSERT_EQ(device_->SetTextureStageState(d.stage, d.type, d.value + 1), D3D_OK);
    for (const SamplerDefault& d : kSamplerDefaults)
        ASSERT_EQ(device_->SetSamplerState(d.sampler, d.type, d.value + 1), D3D_OK);
    D3DMATRIX scale = {};
    // Differs from the identity in three diagonal elements, so a matrix that survived the reset
    // would be noticed.
    scale._11 = scale._22 = scale._33 = 2.0f;
    scale._44 = 1.0f;
    ASSERT_EQ(device_->SetTransform(D3DTS_WORLD, &scale), D3D_OK);
    // Smaller than either back buffer size and away from the corner, so no field except the depth
    // range agrees with the default by chance.
    D3DVIEWPORT9 vp = {4, 4, 8, 8, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);

    // A size other than the first, 32 x 24 after 64 x 48, shows that the viewport is taken from
    // the new back buffer and not from the old default.
    D3DPRESENT_PARAMETERS pp = EngineParameters(32, 24);
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    ExpectDefaults(device_, 32, 24);
    // Reset also closed the scene.
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    // This pair works only because the scene opened before the reset is gone; a BeginScene inside
    // an open scene would be refused.
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

// Holds the back buffer across the reset, as a program that keeps the pointer would, and compares
// it with what the device hands out afterwards.
TEST_F(D3D9Test, ResetResizesTheBackBufferTheApplicationHolds)
{
    MakeDevice();
    IDirect3DSurface9* held = BackBuffer();
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    // With another target bound, Reset has to put the back buffer back itself. Without this line
    // the later check would pass even if it did nothing.
    ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);

    D3DPRESENT_PARAMETERS pp = EngineParameters(40, 30);
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);

    // The back buffer is the same object, now of the new size, and is the render target again.
    IDirect3DSurface9* back = BackBuffer();
    // Both pointers own a reference to the one object, so both are released at the end.
    EXPECT_EQ(back, held);
    IDirect3DSurface9* current = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &current), D3D_OK);
    EXPECT_EQ(current, held);
    current->Release();
    D3DSURFACE_DESC desc;
    ASSERT_EQ(held->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 30u);
    // The automatic depth surface has to follow the new size too, or it would no longer fit the
    // back buffer.
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(depth->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 40u);
    depth->Release();

    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 1.0f, 0), D3D_OK);
    std::vector<uint32_t> pixels = ReadPixels(back);
    ASSERT_EQ(pixels.size(), 40u * 30u);
    // Pixel (39, 29) is the last of the 1200, at index 29 * 40 + 39 = 1199, so the clear must have
    // reached the far corner of the new size.
    EXPECT_EQ(At(pixels, 40, 39, 29), kRed);
    back->Release();
    held->Release();
    EXPECT_EQ(target->Release(), 0u);
}

TEST_F(D3D9Test, ResetToFullscreenAndBackChangesTheWindow)
{
    MakeDevice();
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    // The desktop's own size is certain to be a mode that the screen can show, whatever machine
    // the test runs on.
    D3DPRESENT_PARAMETERS pp = EngineParameters(desktop.Width, desktop.Height);
    pp.Windowed = FALSE;
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    // SDL's borderless desktop mode contains this bit as well, so the check accepts either kind of
    // fullscreen.
    EXPECT_TRUE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(device_->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, desktop.Width);
    EXPECT_EQ(mode.Height, desktop.Height);
    // Shows that drawing and presenting go on working after the change of window mode.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // The structure is filled anew because fullscreen parameters with only the size changed would
    // still ask for fullscreen.
    pp = EngineParameters();
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    EXPECT_FALSE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
}

// Uses colours whose four bytes differ, so that swapped channels or a changed alpha show up in the
// value read back.
TEST_F(D3D9Test, ClearWritesExactBgraBytes)
{
    MakeDevice();
    struct Case {
        D3DFORMAT format;
        D3DCOLOR clear;
        uint32_t expected; // X8 formats read back their unused byte as 0xFF
    };
    // 0x80402010 has alpha 80, red 40, green 20 and blue 10. Only the format with alpha keeps the
    // 80.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, 0x80402010, 0xFF402010},
        {D3DFMT_A8R8G8B8, 0x80402010, 0x80402010},
        {D3DFMT_A8R8G8B8, 0x00FF7F01, 0x00FF7F01},
    };
    for (const Case& c : cases) {
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(device_->CreateRenderTarget(8, 4, c.format, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
        // Binding a target sets the viewport to its whole size, so the clear below covers all 32
        // pixels without a SetViewport.
        ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, c.clear, 1.0f, 0), D3D_OK);
        for (uint32_t pixel : ReadPixels(target))
            ASSERT_EQ(pixel, c.expected) << "format " << c.format;
        // The target is still bound here. This drops the application's reference, and the binding
        // keeps the surface until another one replaces it.
        target->Release();
    }
}

// Probes pixels on both sides of the edges, because a limit that is off by one would still colour
// the middle correctly.
TEST_F(D3D9Test, ClearStaysInsideTheViewportRectanglesAndScissor)
{
    MakeDevice();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);

    // Covers x from 8 to 23 and y from 4 to 11: start plus size, 24 and 12, is the first column
    // and row outside.
    D3DVIEWPORT9 vp = {8, 4, 16, 8, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    // A rectangle reaching out of the viewport is cut to it.
    const D3DRECT rect = {20, 10, 40, 40};
    // The rectangle spans x 20 to 39 and y 10 to 39. Cut to the viewport, it leaves x 20 to 23 and
    // y 10 to 11 blue.
    ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);

    std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, kWidth, 8, 4), kRed);     // viewport's top-left pixel
    EXPECT_EQ(At(pixels, kWidth, 19, 11), kRed);   // inside the viewport, left of the rectangle
    EXPECT_EQ(At(pixels, kWidth, 20, 10), kBlue);  // rectangle's top-left pixel
    EXPECT_EQ(At(pixels, kWidth, 23, 11), kBlue);  // viewport's bottom-right pixel
    EXPECT_EQ(At(pixels, kWidth, 24, 11), kBlack); // just right of the viewport
    EXPECT_EQ(At(pixels, kWidth, 20, 12), kBlack); // just below the viewport
    EXPECT_EQ(At(pixels, kWidth, 7, 4), kBlack);
    EXPECT_EQ(At(pixels, kWidth, 8, 3), kBlack);

    // With the scissor test on, the clear is cut to the scissor rectangle as well.
    vp = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
    // The viewport is widened first, since the black clear that follows would otherwise reach only
    // the old 16 x 8 area.
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    // Right and bottom are exclusive, so the red area is x 2 to 5 and y 30 to 39.
    const RECT scissor = {2, 30, 6, 40};
    ASSERT_EQ(device_->SetScissorRect(&scissor), D3D_OK);
    // The rectangle alone has no effect. It limits clears only from here on, which is why the
    // black clear stands above.
    ASSERT_EQ(device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, kWidth, 2, 30), kRed);
    EXPECT_EQ(At(pixels, kWidth, 5, 39), kRed);
    EXPECT_EQ(At(pixels, kWidth, 6, 39), kBlack);
    EXPECT_EQ(At(pixels, kWidth, 5, 40), kBlack);
    EXPECT_EQ(At(pixels, kWidth, 0, 0), kBlack);
}

// The rectangles count only with an array: a count of 0 with one clears nothing, a count without one
// clears everything, as on Windows.
TEST_F(D3D9Test, ClearTakesItsRectanglesOnlyFromAnArray)
{
    MakeDevice();
    const D3DRECT rect = {0, 0, 4, 4};
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    // The call succeeds although it draws nothing, and the black from the clear before must
    // survive inside the rectangle as well as outside it.
    EXPECT_EQ(device_->Clear(0, &rect, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, kWidth, 1, 1), kBlack);
    EXPECT_EQ(At(pixels, kWidth, 40, 40), kBlack);
    // With no array the count of 1 is ignored, and the far corner turns blue along with the near
    // one.
    EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, kWidth, 1, 1), kBlue);
    EXPECT_EQ(At(pixels, kWidth, kWidth - 1, kHeight - 1), kBlue);
}

TEST_F(D3D9Test, ClearWritesDepthAndRefusesWhatTheTargetsLack)
{
    MakeDevice();
    const D3DRECT rect = {0, 0, 4, 4};
    // D24X8 has no stencil.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);

    IDirect3DSurface9* depth = nullptr;
    // A lockable depth format lets the test read the stored depths directly with LockRect.
    ASSERT_EQ(device_->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D32F_LOCKABLE, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                 &depth, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
    // 0.25 and 0.75 are exact in binary floating point, so the values read back can be compared
    // for equality.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
    ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_ZBUFFER, 0, 0.75f, 0), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    float value = 0.0f;
    // Both reads lie in the first row, so the pitch plays no part. Column 3 is the last inside the
    // rectangle and column 4 the first outside.
    std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + 3 * sizeof(float), sizeof value);
    EXPECT_EQ(value, 0.75f);
    std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + 4 * sizeof(float), sizeof value);
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(depth->UnlockRect(), D3D_OK);

    ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // Starts at a valid pointer so that the null expected after the failure can only have been
    // written by the call.
    IDirect3DSurface9* none = depth;
    EXPECT_EQ(device_->GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(depth->Release(), 0u);
}

// The two APIs count rows from opposite ends, so a presentation that forgot to flip would put the
// red row at the bottom.
TEST_F(D3D9Test, PresentShowsTheFirstRowAtTheTopOfTheWindow)
{
    MakeDevice();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    // Only the first row is red, so even a shift by a single row is noticed.
    const D3DRECT top = {0, 0, static_cast<LONG>(kWidth), 1};
    ASSERT_EQ(device_->Clear(1, &top, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // The offscreen driver's window keeps its pixels after the swap; OpenGL counts rows from the bottom.
    uint32_t rows[2] = {0, 0};
    // Framebuffer 0 is the window itself. Reading from whatever the layer last had bound could
    // return the back buffer and miss a mistake in the presentation.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The top row is 47 in OpenGL's count. This format and type pack a pixel as 0xAARRGGBB, like a
    // D3DCOLOR.
    glReadPixels(0, kHeight - 1, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &rows[0]);
    glReadPixels(0, kHeight - 2, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &rows[1]);
    EXPECT_EQ(rows[0], kRed);
    EXPECT_EQ(rows[1], kBlue);

    // Rectangles need the copy swap effect.
    const RECT half = {0, 0, static_cast<LONG>(kWidth / 2), static_cast<LONG>(kHeight)};
    // The fixture's parameters ask for the discard swap effect, so a source rectangle is refused.
    EXPECT_EQ(device_->Present(&half, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

// A back buffer of another size than the window is shown whole and in its shape, centred between black bars; a
// reset to the window's size fills it again.
TEST_F(D3D9Test, PresentShowsABackBufferOfAnotherSizeWholeInItsShapeAndCentred)
{
    // 16 x 24 in the 64 x 48 window: scaled by 2 to 32 x 48, at x 16.
    D3DPRESENT_PARAMETERS pp = EngineParameters(16, 24);
    MakeDevice(pp);
    // Takes coordinates counted from the top, like Direct3D's, and turns them for OpenGL: y 0
    // reads row 47 and y 47 reads row 0.
    auto windowPixel = [](int x, int y) {
        uint32_t pixel = 0;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(x, static_cast<int>(kHeight) - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &pixel);
        return pixel;
    };
    // Draws the same picture at either back buffer size, a red first row over blue. The width must
    // be that of the current back buffer so that the row is filled completely.
    auto present = [&](LONG width) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
        const D3DRECT top = {0, 0, width, 1};
        ASSERT_EQ(device_->Clear(1, &top, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    };
    present(16);
    // The picture takes columns 16 to 47. The probes at 15 and 48 are the bar pixels nearest to
    // it, and those at 16 and 47 its outermost columns.
    EXPECT_EQ(windowPixel(15, 24), 0xff000000u) << "the left bar";
    EXPECT_EQ(windowPixel(48, 24), 0xff000000u) << "the right bar";
    EXPECT_EQ(windowPixel(16, 24), kBlue);
    EXPECT_EQ(windowPixel(47, 24), kBlue);
    EXPECT_EQ(windowPixel(32, 0), kRed) << "the first row at the window's top";
    EXPECT_EQ(windowPixel(32, 47), kBlue) << "the last row at its bottom";

    pp = EngineParameters();
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    present(static_cast<LONG>(kWidth));
    // Column 0 belonged to the left bar before the reset, so blue there shows that the picture
    // fills the window again.
    EXPECT_EQ(windowPixel(0, 24), kBlue);
    EXPECT_EQ(windowPixel(63, 0), kRed);
}

// AddRef followed by Release serves as a probe: the returned numbers reveal the count, which is
// unchanged afterwards.
TEST_F(D3D9Test, ReferenceCountsAreDirect3Ds)
{
    MakeDevice();
    // The device starts with one reference; every surface the application holds adds one to it.
    EXPECT_EQ(device_->AddRef(), 2u);
    EXPECT_EQ(device_->Release(), 1u);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(back->AddRef(), 2u);
    EXPECT_EQ(back->Release(), 1u);
    // 3 here means that the device stood at 2: its own reference and one for the back buffer being
    // held. The second reference on the surface did not add another.
    EXPECT_EQ(device_->AddRef(), 3u);
    EXPECT_EQ(device_->Release(), 2u);
    IDirect3DSurface9* again = nullptr;
    // The back buffer is also the default render target, so this returns the same object and
    // raises its count, not the device's.
    ASSERT_EQ(device_->GetRenderTarget(0, &again), D3D_OK);
    EXPECT_EQ(again, back);
    EXPECT_EQ(again->Release(), 1u);
    EXPECT_EQ(back->Release(), 0u);
    // With the last reference to the back buffer gone, the one it had added to the device is gone
    // too.
    EXPECT_EQ(device_->AddRef(), 2u);
    EXPECT_EQ(device_->Release(), 1u);

    // A bound render target lives on after its last Release until it is unbound.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    EXPECT_EQ(device_->AddRef(), 3u);
    EXPECT_EQ(device_->Release(), 2u);
    ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
    // The returned count covers only the application's references. The binding keeps the surface
    // alive without appearing in it.
    EXPECT_EQ(target->Release(), 0u);
    // Fetching the bound target gives the application a new reference, so the count goes from 0 to
    // 1 and back to 0 at the Release below.
    ASSERT_EQ(device_->GetRenderTarget(0, &again), D3D_OK);
    EXPECT_EQ(again, target);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(again->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(again->Release(), 0u);
    // Drawing must still work on a target that only the device holds.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    back = BackBuffer();
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK); // the 8x8 target goes now
    back->Release();

    IDirect3D9* d3d = nullptr;
    ASSERT_EQ(device_->GetDirect3D(&d3d), D3D_OK);
    EXPECT_EQ(d3d, d3d_);
    EXPECT_EQ(d3d->Release(), 2u); // the test's reference and the device's

    void* unknown = nullptr;
    ASSERT_EQ(device_->QueryInterface(IID_IUnknown, &unknown), S_OK);
    // QueryInterface added a reference to the device, so giving it back returns to the single one
    // that TearDown releases.
    EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 1u);
    EXPECT_EQ(device_->QueryInterface(IID_IDirect3DDevice9Ex, &unknown), E_NOINTERFACE);
}

} // namespace
