// Test set-up of the renderer: a real window and device, with a spy over the Direct3D object.
#pragma once

#include "FreshState.h"
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "resource/ContentManager.h"
#include "win32/display.h"
#include "win32/windows_ui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace renderer_test {

struct CreateCall {
    UINT adapter;
    D3DDEVTYPE type;
    DWORD flags;
};

// Forwards to the layer's Direct3D object, with scripted adapters, shader versions, refused
// multisampling and failing device creations.
class Direct3DSpy final : public IDirect3D9 {
public:
    explicit Direct3DSpy(IDirect3D9* real) : real_(real) {}

    std::vector<std::string> adapterDescriptions; // empty: the layer's adapters
    bool overrideShaderVersions = false;
    DWORD vertexShaderVersion = 0;
    DWORD pixelShaderVersion = 0;
    std::vector<D3DFORMAT> refusedMultiSampleFormats;
    // -1: the layer's rasteriser; 0: a software one; 1: a hardware one.
    int hardwareRasterisation = -1;
    int failingCreations = 0;
    std::vector<CreateCall> creations;

    HRESULT QueryInterface(REFIID riid, void** object) override { return real_->QueryInterface(riid, object); }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG left = --refs_;
        if (left == 0) {
            real_->Release();
            delete this;
        }
        return left;
    }
    UINT GetAdapterCount() override
    {
        return adapterDescriptions.empty() ? real_->GetAdapterCount() : static_cast<UINT>(adapterDescriptions.size());
    }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) override
    {
        if (adapterDescriptions.empty())
            return real_->GetAdapterIdentifier(adapter, flags, id);
        if (adapter >= adapterDescriptions.size())
            return D3DERR_INVALIDCALL;
        std::memset(id, 0, sizeof *id);
        std::strncpy(id->Description, adapterDescriptions[adapter].c_str(), sizeof id->Description - 1);
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override { return real_->GetAdapterModeCount(a, f); }
    HRESULT EnumAdapterModes(UINT a, D3DFORMAT f, UINT m, D3DDISPLAYMODE* p) override
    {
        return real_->EnumAdapterModes(a, f, m, p);
    }
    HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* m) override { return real_->GetAdapterDisplayMode(a, m); }
    HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT bf, BOOL w) override
    {
        return real_->CheckDeviceType(a, t, af, bf, w);
    }
    HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, DWORD u, D3DRESOURCETYPE r, D3DFORMAT f) override
    {
        return real_->CheckDeviceFormat(a, t, af, u, r, f);
    }
    HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w, D3DMULTISAMPLE_TYPE m,
                                       DWORD* q) override
    {
        for (D3DFORMAT refused : refusedMultiSampleFormats)
            if (refused == f && m != D3DMULTISAMPLE_NONE)
                return D3DERR_NOTAVAILABLE;
        return real_->CheckDeviceMultiSampleType(a, t, f, w, m, q);
    }
    HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf, D3DFORMAT df) override
    {
        return real_->CheckDepthStencilMatch(a, t, af, rf, df);
    }
    HRESULT CheckDeviceFormatConversion(UINT a, D3DDEVTYPE t, D3DFORMAT s, D3DFORMAT d) override
    {
        return real_->CheckDeviceFormatConversion(a, t, s, d);
    }
    HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* caps) override
    {
        HRESULT hr = real_->GetDeviceCaps(a, t, caps);
        if (overrideShaderVersions) {
            caps->VertexShaderVersion = vertexShaderVersion;
            caps->PixelShaderVersion = pixelShaderVersion;
        }
        if (hardwareRasterisation == 0)
            caps->DevCaps &= ~D3DDEVCAPS_HWRASTERIZATION;
        else if (hardwareRasterisation == 1)
            caps->DevCaps |= D3DDEVCAPS_HWRASTERIZATION;
        return hr;
    }
    // The layer has one hardware adapter; a scripted adapter or the reference type are recorded and made on it.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                         IDirect3DDevice9** out) override
    {
        creations.push_back(CreateCall{adapter, type, flags});
        if (failingCreations > 0) {
            --failingCreations;
            *out = nullptr;
            return D3DERR_NOTAVAILABLE;
        }
        return real_->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, pp, out);
    }

private:
    ~Direct3DSpy() = default;
    IDirect3D9* real_;
    ULONG refs_ = 1;
};

// The renderer with its protected parts reachable: the multisampling asked for, the Direct3D object, and
// scripted results of Present and TestCooperativeLevel.
class TestRenderer : public kel::DirectX9SceneManager {
public:
    explicit TestRenderer(kel::DeviceManager* manager) : DirectX9SceneManager(manager) {}

    // Samples asked for at creation (1: none); 0 leaves the choice to the renderer's own rule.
    unsigned samples = 4;
    D3DMULTISAMPLE_TYPE multiSampleTypeWanted(const D3DCAPS9& caps) override
    {
        if (samples == 0)
            return DirectX9SceneManager::multiSampleTypeWanted(caps);
        return samples == 1 ? D3DMULTISAMPLE_NONE : static_cast<D3DMULTISAMPLE_TYPE>(samples);
    }

    std::deque<HRESULT> presentResults;
    std::deque<HRESULT> cooperativeResults;
    int resets = 0;
    HRESULT presentDevice() override
    {
        HRESULT hr = DirectX9SceneManager::presentDevice();
        if (!presentResults.empty()) {
            hr = presentResults.front();
            presentResults.pop_front();
        }
        return hr;
    }
    HRESULT testCooperativeLevel() override
    {
        if (cooperativeResults.empty())
            return DirectX9SceneManager::testCooperativeLevel();
        HRESULT hr = cooperativeResults.front();
        cooperativeResults.pop_front();
        return hr;
    }
    void resetDevice() override
    {
        ++resets;
        DirectX9SceneManager::resetDevice();
    }

    // Puts a spy between the renderer and the Direct3D object made by createDirect3D.
    Direct3DSpy* spyOnDirect3D()
    {
        Direct3DSpy* spy = new Direct3DSpy(direct3D_);
        direct3D_ = spy;
        return spy;
    }
    void setShaderSupport(bool on) { shaderSupport_ = on; }
    // Only the buffer creation looks at the flag, so a plain device can stand in for an extended one.
    void forceExtended(bool on) { extended_ = on; }
    void restoreDefaults() { applyDefaultRenderStates(); }
    IDirect3DSurface9* readBackSurface() const { return readBackSurface_; }
    IDirect3DSurface9* resolvedTarget() const { return resolvedTarget_; }
};

inline LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A device manager and a real window over a fake 1920x1080 desktop; the renderer is made per test.
class RendererFixture : public ::testing::Test {
protected:
    static constexpr int kDesktopWidth = 1920;
    static constexpr int kDesktopHeight = 1080;
    static constexpr const char* kContentGroup = "RendererFixture";

    void SetUp() override
    {
        platform::SetFakeDisplayModes({{1920, 1080}, {1280, 720}, {1024, 768}}, kDesktopWidth, kDesktopHeight);
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &TestWindowProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "RendererTest";
            registered = RegisterClassA(&wc) != 0;
        }
        ASSERT_TRUE(registered);
        manager.width = 320;
        manager.height = 240;
        manager.window = CreateWindowExA(0, "RendererTest", "renderer", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0,
                                         0, 320, 240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(manager.window, nullptr);
        testing_support::FreshFrameRate();
        // What a test caches goes with its device: a later test's renderer must not find textures, buffers or
        // models made on this one.
        kel::ContentManager::instance().PushResourceGroup(kContentGroup);
        pushedGroup_ = true;
    }

    void TearDown() override
    {
        testing_support::WaitForPreloads();
        if (pushedGroup_) {
            kel::ContentManager& content = kel::ContentManager::instance();
            std::string top = content.topResourceGroup();
            for (; top != kContentGroup && top != "main"; top = content.topResourceGroup())
                content.PopResourceGroup();
            if (top == kContentGroup)
                content.PopResourceGroup();
            pushedGroup_ = false;
        }
        restoreRenderer();
        if (renderer) {
            renderer->releaseDevice();
            delete renderer;
        }
        if (manager.window)
            DestroyWindow(manager.window);
        platform::SetFakeDisplayModes({}, 0, 0);
    }

    bool pushedGroup_ = false;

    TestRenderer* makeRenderer(unsigned samples = 4)
    {
        renderer = new TestRenderer(&manager);
        renderer->samples = samples;
        manager.renderer = renderer;
        return renderer;
    }

    // This renderer as the engine's, which textures, materials and models find through the device manager.
    // TearDown puts back what was there.
    void installRenderer()
    {
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        if (!installed_) {
            previousRenderer_ = engine.renderer;
            previousType_ = engine.rendererType;
            installed_ = true;
        }
        engine.renderer = renderer;
        engine.rendererType = kel::RENDERER_DIRECTX9;
    }
    void restoreRenderer()
    {
        if (!installed_)
            return;
        kel::DeviceManager::instance().renderer = previousRenderer_;
        kel::DeviceManager::instance().rendererType = previousType_;
        installed_ = false;
    }

    // The renderer created and initialised on the real layer; false when initialisation failed.
    bool initialise(unsigned samples = 4)
    {
        makeRenderer(samples);
        return renderer->createDirect3D() && renderer->onApplicationInit();
    }

    DWORD deviceState(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(renderer->getDevice()->GetRenderState(state, &value), D3D_OK);
        return value;
    }
    DWORD stageState(D3DTEXTURESTAGESTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(renderer->getDevice()->GetTextureStageState(0, state, &value), D3D_OK);
        return value;
    }

    kel::DeviceManager manager;
    TestRenderer* renderer = nullptr;

private:
    bool installed_ = false;
    kel::Renderer* previousRenderer_ = nullptr;
    uint32_t previousType_ = 0;
};

// True when the capture holds an entry of that level with exactly that message.
inline bool HasEntry(const testing_support::LogCapture& log, const std::string& level, const std::string& message)
{
    for (const auto& entry : log.entries())
        if (entry.level == level && entry.message == message)
            return true;
    return false;
}

} // namespace renderer_test
