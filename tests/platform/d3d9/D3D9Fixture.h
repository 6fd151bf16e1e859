// Shared set-up of the Direct3D layer's tests: window handle, Direct3D object, engine-style device, read-back.
#pragma once

#include "d3d9/d3d9.h"
#include "win32/native_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// SetUp stops at the Direct3D object so that tests can question it before a device exists; a test
// that needs a device calls MakeDevice. A derived fixture that overrides SetUp or TearDown has to
// call these as well.
class D3D9Test : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 64;
    static constexpr UINT kHeight = 48;

    void SetUp() override
    {
        // A failed ASSERT ends SetUp early, yet GoogleTest still runs TearDown. That is why
        // TearDown checks the pointers before using them.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("d3d9", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        // Device creation gets only the HWND, so the handle must be tied to the SDL window before
        // any test creates a device.
        platform::RegisterNativeWindow(Window(), window_);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }

    void TearDown() override
    {
        // The device goes first because it holds a reference on the Direct3D object, whose count
        // could not reach 0 before. A surface that a test forgot to release shows up here as a
        // count above 0.
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u) << "something still holds a reference on the device";
        }
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        // The handle is withdrawn while the window still exists, so it never leads to a destroyed
        // one.
        platform::UnregisterNativeWindow(Window());
        if (window_)
            SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The address of a member serves as the handle: it is not null and stays the same for the
    // whole test.
    HWND Window() { return reinterpret_cast<HWND>(&windowToken_); }

    // The presentation parameters the engine's renderer asks for.
    D3DPRESENT_PARAMETERS EngineParameters(UINT width = kWidth, UINT height = kHeight)
    {
        D3DPRESENT_PARAMETERS pp;
        // Fields not set below must be zero: that means no multisampling, and a refresh rate of 0,
        // the only one accepted in a window.
        std::memset(&pp, 0, sizeof pp);
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = Window();
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24X8;
        pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return pp;
    }

    static constexpr DWORD kEngineFlags =
        D3DCREATE_FPU_PRESERVE | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;

    // Takes a copy, so values that CreateDevice completes do not reach the caller. A test that
    // wants to see them calls CreateDevice itself.
    void MakeDevice(D3DPRESENT_PARAMETERS pp)
    {
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, Window(), kEngineFlags, &pp, &device_), D3D_OK);
        ASSERT_NE(device_, nullptr);
    }
    void MakeDevice() { MakeDevice(EngineParameters()); }

    // The caller owns the returned reference and must release it, or TearDown reports the device
    // as still held.
    IDirect3DSurface9* BackBuffer()
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
        return surface;
    }

    // The pixels of a render target, read the engine's way (GetRenderTargetData into a
    // system-memory surface, then LockRect), as 0xAARRGGBB built from Direct3D's B, G, R, A bytes.
    std::vector<uint32_t> ReadPixels(IDirect3DSurface9* target)
    {
        D3DSURFACE_DESC desc;
        EXPECT_EQ(target->GetDesc(&desc), D3D_OK);
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTargetData needs a destination of the same size and format, so both come from
        // the target's description.
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                       nullptr),
                  D3D_OK);
        std::vector<uint32_t> pixels;
        if (!copy)
            return pixels;
        EXPECT_EQ(device_->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
            // Rows are Pitch bytes apart, which may be more than four times the width.
            const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            for (UINT x = 0; x < desc.Width; ++x) {
                // Four bytes per pixel are assumed, so only 32-bit formats can be read with this
                // helper.
                const BYTE* p = row + x * 4;
                // Bytes 10 20 40 FF in memory become 0xFF402010, which compares directly with a
                // D3DCOLOR.
                pixels.push_back(uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
            }
        }
        EXPECT_EQ(copy->UnlockRect(), D3D_OK);
        EXPECT_EQ(copy->Release(), 0u);
        return pixels;
    }

    std::vector<uint32_t> ReadBackBuffer()
    {
        IDirect3DSurface9* back = BackBuffer();
        std::vector<uint32_t> pixels = ReadPixels(back);
        back->Release();
        return pixels;
    }

    SDL_Window* window_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;

private:
    int windowToken_ = 0;
};

// Helpers for reading pixel arrays: pixel (x, y) of a width-wide image.
inline uint32_t At(const std::vector<uint32_t>& pixels, UINT width, UINT x, UINT y) { return pixels.at(y * width + x); }
