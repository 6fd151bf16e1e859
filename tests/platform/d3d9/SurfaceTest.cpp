// Surfaces: render targets, StretchRect and the multisample resolve, locks, surfaces made on another thread.
#include "D3D9Fixture.h"

#include <thread>

namespace {

// Colours are 0xAARRGGBB and opaque, because the checks below compare whole 32-bit pixels with the
// alpha byte included.
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;

// Builds a three-colour source by clearing sub-rectangles, then copies it once at half size and
// once unscaled, checking pixels on both sides of the colour edges.
TEST_F(D3D9Test, RenderTargetTakesTheViewportAndStretchRectScalesIt)
{
    MakeDevice();
    IDirect3DSurface9* source = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(32, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &source, nullptr),
              D3D_OK);
    // A viewport unlike the target's full area, so that the values read back after SetRenderTarget
    // can only come from the 32x16 size of the new target and not from what was set here.
    D3DVIEWPORT9 vp = {1, 2, 3, 4, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, source), D3D_OK);
    ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Y, 0u);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 16u);
    RECT scissor;
    ASSERT_EQ(device_->GetScissorRect(&scissor), D3D_OK);
    EXPECT_EQ(scissor.right, 32);
    EXPECT_EQ(scissor.bottom, 16);

    // Left half red, right half green, top row of the right half black.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    // D3DRECT holds two corners, the second exclusive: this is columns 16 to 31, not an offset
    // followed by a width.
    const D3DRECT right = {16, 0, 32, 16};
    ASSERT_EQ(device_->Clear(1, &right, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
    // Two source rows shrink to one destination row, so black must fill row 0 of the copy's right
    // half and leave row 1 green.
    const D3DRECT corner = {16, 0, 32, 2};
    ASSERT_EQ(device_->Clear(1, &corner, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);

    // Halve it into the back buffer's top-left corner, which keeps its orientation.
    IDirect3DSurface9* back = BackBuffer();
    // Clear works on the bound target, so the back buffer has to be bound first. Its blue fill
    // shows later whether the copy stayed inside dest.
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    const RECT dest = {0, 0, 16, 8};
    // 32x16 goes to 16x8, a factor of 2 on both axes. Point filtering takes one texel per pixel
    // and keeps the colours exact, where linear filtering could mix neighbours.
    ASSERT_EQ(device_->StretchRect(source, nullptr, back, &dest, D3DTEXF_POINT), D3D_OK);
    std::vector<uint32_t> pixels = ReadPixels(back);
    EXPECT_EQ(At(pixels, kWidth, 0, 0), kRed);
    EXPECT_EQ(At(pixels, kWidth, 7, 7), kRed);
    // Pixel (8, 0) stands for source columns 16 to 17 and rows 0 to 1, the black strip; pixel (8,
    // 1) stands for rows 2 to 3, which are green.
    EXPECT_EQ(At(pixels, kWidth, 8, 0), kBlack);
    EXPECT_EQ(At(pixels, kWidth, 8, 1), kGreen);
    EXPECT_EQ(At(pixels, kWidth, 15, 7), kGreen);
    // Column 16 and row 8 are the first ones past dest, so both must still be blue.
    EXPECT_EQ(At(pixels, kWidth, 16, 0), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, kWidth, 0, 8), 0xFF0000FFu);

    // An unscaled copy of a sub-rectangle.
    IDirect3DSurface9* small = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &small, nullptr),
              D3D_OK);
    // Straddles the colour edge at column 16: source column 15 lands in column 1 and column 16 in
    // column 2. The part is 4x4 like the target, so nothing is scaled.
    const RECT part = {14, 0, 18, 4};
    ASSERT_EQ(device_->StretchRect(source, &part, small, nullptr, D3DTEXF_NONE), D3D_OK);
    pixels = ReadPixels(small);
    EXPECT_EQ(At(pixels, 4, 1, 3), kRed);
    EXPECT_EQ(At(pixels, 4, 2, 1), kBlack);
    EXPECT_EQ(At(pixels, 4, 2, 2), kGreen);

    small->Release();
    back->Release();
    source->Release();
}

// Draws with clears alone: all samples of a pixel then hold one colour, so resolving them must
// give that colour exactly instead of an average.
TEST_F(D3D9Test, MultisampledBackBufferResolvesIntoATargetTheEngineReadsBack)
{
    DWORD levels = 0;
    ASSERT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES,
                                               &levels),
              D3D_OK);
    D3DPRESENT_PARAMETERS pp = EngineParameters();
    pp.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    // Quality is a zero-based index below the level count just queried, so levels - 1 is the
    // highest valid one; a count of 1 gives quality 0.
    pp.MultiSampleQuality = levels - 1;
    MakeDevice(pp);

    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    // The corner is 2x2 so that it becomes exactly one pixel, (0, 0), in the half-size copy
    // further down.
    const D3DRECT corner = {0, 0, 2, 2};
    ASSERT_EQ(device_->Clear(1, &corner, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);

    IDirect3DSurface9* back = BackBuffer();
    D3DSURFACE_DESC desc;
    // The resolve target and the read-back surface take their size and format from this
    // description, so multisampling is the one thing that sets the back buffer apart from them.
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    IDirect3DSurface9* resolved = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                          &resolved, nullptr),
              D3D_OK);
    IDirect3DSurface9* readBack = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &readBack,
                                                   nullptr),
              D3D_OK);
    // Multisampled surfaces cannot be read directly.
    EXPECT_EQ(device_->GetRenderTargetData(back, readBack), D3DERR_INVALIDCALL);
    // Same size and format on both sides, from four samples to one: this copy is the resolve, and
    // its result can be read back.
    ASSERT_EQ(device_->StretchRect(back, nullptr, resolved, nullptr, D3DTEXF_NONE), D3D_OK);
    std::vector<uint32_t> pixels = ReadPixels(resolved);
    EXPECT_EQ(At(pixels, kWidth, 1, 1), kRed);
    EXPECT_EQ(At(pixels, kWidth, 2, 2), 0xFF102030u);
    EXPECT_EQ(At(pixels, kWidth, kWidth - 1, kHeight - 1), 0xFF102030u);
    // Scaling a multisampled source goes through a resolved copy.
    IDirect3DSurface9* half = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(kWidth / 2, kHeight / 2, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE, &half,
                                          nullptr),
              D3D_OK);
    ASSERT_EQ(device_->StretchRect(back, nullptr, half, nullptr, D3DTEXF_POINT), D3D_OK);
    pixels = ReadPixels(half);
    // Pixel (0, 0) stands for source pixels 0 to 1 on both axes, all red; pixel (1, 1) stands for
    // 2 to 3, just past the corner.
    EXPECT_EQ(At(pixels, kWidth / 2, 0, 0), kRed);
    EXPECT_EQ(At(pixels, kWidth / 2, 1, 1), 0xFF102030u);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    half->Release();
    readBack->Release();
    resolved->Release();
    back->Release();
}

// Gathers the results of many invalid calls in a table and checks them in one loop, so one wrong
// result does not hide the others and each is reported by its label.
TEST_F(D3D9Test, SurfaceCallsRefuseWhatDirect3DRefuses)
{
    MakeDevice();
    IDirect3DSurface9* back = BackBuffer();
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* system = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr),
              D3D_OK);
    IDirect3DSurface9* wrongSize = nullptr;
    // Same format and pool as system, so the size alone can make the read-back from the 16x16
    // target fail.
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &wrongSize, nullptr),
              D3D_OK);
    IDirect3DSurface9* out = nullptr;
    // The handle's value stays null; it is passing its address, where the other calls pass
    // nullptr, that asks for sharing.
    HANDLE shared = nullptr;
    // Reaches one pixel too far: right is 17 on a surface 16 wide.
    const RECT outside = {8, 8, 17, 12};

    struct Case {
        const char* what;
        HRESULT result;
    };
    // The calls run here, in order, while the array is initialised. The loop below only compares
    // the results already stored.
    const Case cases[] = {
        {"zero-sized render target",
         device_->CreateRenderTarget(0, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &out, nullptr)},
        {"depth format as render target",
         device_->CreateRenderTarget(16, 16, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, FALSE, &out, nullptr)},
        {"shared handle", device_->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &out,
                                                      &shared)},
        {"lockable and multisampled",
         device_->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, TRUE, &out, nullptr)},
        {"colour format as depth",
         device_->CreateDepthStencilSurface(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &out, nullptr)},
        {"managed off-screen surface",
         device_->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &out, nullptr)},
        {"read-back of another size", device_->GetRenderTargetData(target, wrongSize)},
        {"read-back into video memory", device_->GetRenderTargetData(back, target)},
        {"stretch from system memory", device_->StretchRect(system, nullptr, target, nullptr, D3DTEXF_NONE)},
        {"stretch outside the source", device_->StretchRect(target, &outside, back, nullptr, D3DTEXF_NONE)},
        {"stretch onto itself", device_->StretchRect(target, nullptr, target, nullptr, D3DTEXF_NONE)},
        {"render target 0 unset", device_->SetRenderTarget(0, nullptr)},
        {"system memory as render target", device_->SetRenderTarget(0, system)},
        {"colour surface as depth", device_->SetDepthStencilSurface(target)},
        {"back buffer 1 of 1", device_->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &out)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
    // The creation cases and GetBackBuffer share this pointer, so it is still null only if none of
    // the refused calls handed out an object.
    EXPECT_EQ(out, nullptr);
    // Asking for a slot with nothing bound has its own result code, unlike the invalid calls
    // above.
    EXPECT_EQ(device_->GetRenderTarget(1, &out), D3DERR_NOTFOUND);

    wrongSize->Release();
    system->Release();
    target->Release();
    back->Release();
}

// Only a render-target texture takes a StretchRect: a plain default-pool texture refuses it from any
// source at any size, as Windows drivers do.
TEST_F(D3D9Test, StretchRectRefusesATextureThatIsNoRenderTarget)
{
    MakeDevice();
    IDirect3DTexture9* plain = nullptr;
    IDirect3DTexture9* renderable = nullptr;
    // The two textures differ in the render-target usage flag alone, so a copy that one refuses
    // and the other takes depends on that flag.
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &renderable,
                                     nullptr),
              D3D_OK);
    // StretchRect works on surfaces, so it is given level 0 of each texture. Each level holds a
    // reference on its texture until released.
    IDirect3DSurface9* plainLevel = nullptr;
    IDirect3DSurface9* renderableLevel = nullptr;
    ASSERT_EQ(plain->GetSurfaceLevel(0, &plainLevel), D3D_OK);
    ASSERT_EQ(renderable->GetSurfaceLevel(0, &renderableLevel), D3D_OK);
    IDirect3DSurface9* offscreen = nullptr;
    IDirect3DSurface9* bigOffscreen = nullptr;
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &offscreen, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(32, 32, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &bigOffscreen, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->ColorFill(target, nullptr, kRed), D3D_OK);

    EXPECT_EQ(device_->StretchRect(offscreen, nullptr, plainLevel, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // The 32x32 source makes this the scaled case; the calls around it cover an equal-sized plain
    // surface and a render target.
    EXPECT_EQ(device_->StretchRect(bigOffscreen, nullptr, plainLevel, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->StretchRect(target, nullptr, plainLevel, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // The same source as in the refused call before it, so the difference lies in the destination.
    EXPECT_EQ(device_->StretchRect(target, nullptr, renderableLevel, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(At(ReadPixels(renderableLevel), 16, 8, 8), kRed);

    target->Release();
    bigOffscreen->Release();
    offscreen->Release();
    renderableLevel->Release();
    plainLevel->Release();
    // The level surfaces had to go first: their references count on the textures, which could not
    // reach 0 otherwise.
    EXPECT_EQ(renderable->Release(), 0u);
    EXPECT_EQ(plain->Release(), 0u);
}

// Locks the whole surface first to learn its base address and pitch, then checks a partial lock
// against them and tries rectangles that must be refused.
TEST_F(D3D9Test, LockRectGivesRowsTopDownAndGuardsItsRectangle)
{
    MakeDevice();
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(10, 6, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr),
              D3D_OK);
    D3DLOCKED_RECT whole, part;
    ASSERT_EQ(surface->LockRect(&whole, nullptr, 0), D3D_OK);
    // 10 pixels of 4 bytes each, with no padding at the end of a row.
    EXPECT_EQ(whole.Pitch, 40);
    EXPECT_EQ(surface->LockRect(&part, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);

    const RECT rect = {3, 2, 5, 6};
    ASSERT_EQ(surface->LockRect(&part, &rect, 0), D3D_OK);
    // The partial lock points at its own top-left pixel: 2 rows of 40 bytes plus 3 pixels of 4 is
    // 92 bytes in. The old pointer is only compared here, not read through.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits), static_cast<BYTE*>(whole.pBits) + 2 * 40 + 3 * 4);
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);

    // In order: one column past the right edge, zero width, a negative left edge, and right and
    // bottom before left and top.
    const RECT bad[] = {{0, 0, 11, 6}, {4, 2, 4, 3}, {-1, 0, 2, 2}, {5, 5, 2, 2}};
    for (const RECT& r : bad)
        EXPECT_EQ(surface->LockRect(&part, &r, 0), D3DERR_INVALIDCALL) << r.left << "," << r.top;
    surface->Release();

    // Render targets lock only when made lockable; the back buffer only with a lockable flag.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    // Even a lock that only reads is refused.
    EXPECT_EQ(target->LockRect(&part, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
    target->Release();
    IDirect3DSurface9* back = BackBuffer();
    EXPECT_EQ(back->LockRect(&part, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
    back->Release();
}

// Follows pixels both ways: a clear must show up in the lock, and bytes written through the lock
// must show up in a later read-back.
TEST_F(D3D9Test, LockableRenderTargetReadsAndWritesThroughItsPixels)
{
    MakeDevice();
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344, 1.0f, 0), D3D_OK);
    D3DLOCKED_RECT locked;
    // Covers the single pixel (1, 2), so pBits points straight at its four bytes.
    const RECT pixel = {1, 2, 2, 3};
    ASSERT_EQ(target->LockRect(&locked, &pixel, 0), D3D_OK);
    BYTE* p = static_cast<BYTE*>(locked.pBits);
    // A little-endian 32-bit 0x11223344 lies in memory as 44 33 22 11.
    EXPECT_EQ(p[0], 0x44); // blue first
    EXPECT_EQ(p[3], 0x11); // alpha last
    p[0] = 0xAA;
    p[1] = 0xBB;
    p[2] = 0xCC;
    p[3] = 0xDD;
    ASSERT_EQ(target->UnlockRect(), D3D_OK);
    std::vector<uint32_t> pixels = ReadPixels(target);
    // The bytes AA BB CC DD read back as 0xDDCCBBAA. The pixel to the right, outside the locked
    // rectangle, must keep the clear colour.
    EXPECT_EQ(At(pixels, 4, 1, 2), 0xDDCCBBAAu);
    EXPECT_EQ(At(pixels, 4, 2, 2), 0x11223344u);
    IDirect3DSurface9* back = BackBuffer();
    // Takes target out of the device before its release, so that it does not stay bound after the
    // test is done with it.
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    target->Release();
}

// The loader thread reports through variables captured by reference, which the test reads only
// after join; no lock is needed for that.
TEST_F(D3D9Test, SurfacesMadeAndFilledOnAnotherThreadReachTheScreen)
{
    MakeDevice();
    IDirect3DSurface9* made = nullptr;
    // Both start as failures, so an early return from the loader leaves a result that the checks
    // after join catch.
    HRESULT created = E_FAIL;
    HRESULT filled = E_FAIL;
    std::thread loader([&] {
        created = device_->CreateOffscreenPlainSurface(2, 2, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &made, nullptr);
        if (FAILED(created))
            return;
        D3DLOCKED_RECT locked;
        filled = made->LockRect(&locked, nullptr, 0);
        if (FAILED(filled))
            return;
        for (int y = 0; y < 2; ++y) {
            // Pitch counts bytes, so the row offset is added before the cast to 32-bit pixels.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            // The left column differs between the rows and from the right column, so a flipped or
            // mirrored copy would be noticed.
            row[0] = y == 0 ? 0xFF010203u : 0xFF040506u;
            row[1] = 0xFF070809u;
        }
        filled = made->UnlockRect();
        // OpenGL belongs to the device's thread: work that needs it is refused here.
        EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    });
    loader.join();
    ASSERT_EQ(created, D3D_OK);
    ASSERT_EQ(filled, D3D_OK);

    IDirect3DSurface9* back = BackBuffer();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    // 2x2 like the source, so the copy is unscaled. Column 12 is the first one outside and must
    // stay black.
    const RECT dest = {10, 20, 12, 22};
    // The first use of the surface on the device's thread: the pixels written by the loader must
    // have reached OpenGL by the time this copy reads them.
    ASSERT_EQ(device_->StretchRect(made, nullptr, back, &dest, D3DTEXF_NONE), D3D_OK);
    std::vector<uint32_t> pixels = ReadPixels(back);
    EXPECT_EQ(At(pixels, kWidth, 10, 20), 0xFF010203u);
    EXPECT_EQ(At(pixels, kWidth, 11, 20), 0xFF070809u);
    EXPECT_EQ(At(pixels, kWidth, 10, 21), 0xFF040506u);
    EXPECT_EQ(At(pixels, kWidth, 12, 20), kBlack);

    // Released on another thread, its OpenGL storage is deleted later on the device's thread.
    std::thread releaser([&] { made->Release(); });
    // Joined before Present, so that the release has surely happened when the device's thread next
    // does work.
    releaser.join();
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    back->Release();
}

} // namespace
