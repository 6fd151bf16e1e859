// libFuzzer target: a .psb or .vsb file loaded onto a real device, so that its byte code is translated to GLSL.
#include "FuzzSupport.h"

#include "d3d9/d3d9.h"
#include "graphics/win32/directx9/ShaderDirectX.h"
#include "win32/native_window.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Left to the end of the run: the device outlives every input.
IDirect3DDevice9* g_device = nullptr;
int g_windowToken = 0;

HWND Window() { return reinterpret_cast<HWND>(&g_windowToken); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        std::abort();
    }
    SDL_Window* window = SDL_CreateWindow("fuzz", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        std::abort();
    platform::RegisterNativeWindow(Window(), window);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp;
    std::memset(&pp, 0, sizeof pp);
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 48;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = Window();
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24X8;
    const DWORD flags = D3DCREATE_FPU_PRESERVE | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, Window(), flags, &pp, &g_device) != D3D_OK || !g_device) {
        std::fprintf(stderr, "no Direct3D device\n");
        std::abort();
    }
    return 0;
}

// The first byte chooses the half: even a pixel shader (.psb), odd a vertex shader (.vsb); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool pixel = !(data[0] & 1);
    const std::string base = fuzz::ScratchFolder() + "/fuzz";
    fuzz::WriteFile(base + (pixel ? ".psb" : ".vsb"), data + 1, size - 1);
    const std::string name = base + ".hlsl";
    kel::ShaderDirectX program(g_device);
    if (pixel)
        program.loadPixelShader(name.c_str(), 0, "main_ps");
    else
        program.loadVertexShader(name.c_str(), 0, "main_vs");
    IUnknown* made = pixel ? static_cast<IUnknown*>(program.pixelShader()) : program.vertexShader();
    if (!made)
        return 0;
    // The device hands back exactly the code it translated.
    UINT bytes = 0;
    HRESULT hr = pixel ? program.pixelShader()->GetFunction(nullptr, &bytes)
                       : program.vertexShader()->GetFunction(nullptr, &bytes);
    fuzz::Require(hr == D3D_OK && bytes % 4 == 0 && bytes > 0 && bytes + 8 <= size);
    float values[1024] = {};
    for (const auto& entry : program.constants()) {
        program.setFloat4Array(entry.second.name.c_str(), values, 256);
        program.setMatrix4(entry.second.name.c_str(), values);
    }
    program.bind();
    program.unbind();
    return 0;
}
