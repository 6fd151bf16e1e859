// Benchmark helper: a renderer over a real, headless window, without multisampling.
#pragma once

#include "core/DeviceManager.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "win32/display.h"
#include "win32/windows_ui.h"

#include <cstdlib>
#include <memory>

namespace bench {

// No multisampling, so a frame costs what its draws cost.
class BenchRenderer : public kel::DirectX9SceneManager {
public:
    using DirectX9SceneManager::DirectX9SceneManager;
    D3DMULTISAMPLE_TYPE multiSampleTypeWanted(const D3DCAPS9&) override { return D3DMULTISAMPLE_NONE; }
    // As a start with the SHADER feature off would leave it (start-up reads the settings from disk).
    void setShaderSupport(bool on) { shaderSupport_ = on; }
};

inline LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Makes the window and the Direct3D 9 renderer of a size x size back buffer; false when either fails.
inline bool OpenBenchRenderer(kel::DeviceManager& manager, std::unique_ptr<BenchRenderer>& renderer,
                              const char* className, int size)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::SetFakeDisplayModes({{1920, 1080}}, 1920, 1080);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &BenchWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    manager.width = size;
    manager.height = size;
    manager.window = CreateWindowExA(0, className, "bench", WS_CAPTION, 0, 0, size, size, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
    if (!manager.window)
        return false;
    renderer = std::make_unique<BenchRenderer>(&manager);
    manager.renderer = renderer.get();
    manager.rendererType = kel::RENDERER_DIRECTX9;
    return renderer->createDirect3D() && renderer->onApplicationInit();
}

// Undoes OpenBenchRenderer: the device, the renderer, the window and the fake display modes.
inline void CloseBenchRenderer(kel::DeviceManager& manager, std::unique_ptr<BenchRenderer>& renderer)
{
    if (renderer)
        renderer->releaseDevice();
    if (manager.renderer == renderer.get())
        manager.renderer = nullptr;
    renderer.reset();
    if (manager.window)
        DestroyWindow(manager.window);
    platform::SetFakeDisplayModes({}, 0, 0);
}

} // namespace bench
