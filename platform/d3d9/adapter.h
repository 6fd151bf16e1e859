// The layer's one adapter (what the OpenGL driver supports, probed once) and the Direct3D object.
#pragma once

#include "d3d9/d3d9.h"
#include "d3d9/format.h"
#include "d3d9/rasteriser.h"

#include <atomic>
#include <string>
#include <vector>

namespace d3d9 {

struct AdapterInfo {
    std::string renderer;
    std::string vendor;
    std::string version;
    int glMajor = 0;
    int glMinor = 0;
    int maxTextureSize = 0;
    int max3DTextureSize = 0;
    int maxCubeMapSize = 0;
    int maxRenderbufferSize = 0;
    int maxAnisotropy = 1;
    int maxDrawBuffers = 1;
    float maxPointSize = 1.0f;
    uint64_t textureMemory = 0;
    // The renderer rasterises on the processor (Mesa's llvmpipe, softpipe or swrast).
    bool software = false;
    // Largest sample count of each renderable GL storage format.
    std::vector<std::pair<GLenum, int>> maxSamples;
};

// The probed adapter, or null when SDL cannot give an OpenGL 4.5 context. SDL video must be initialised.
const AdapterInfo* Adapter();

// Sets the context attributes every context of the layer is made with (2.1 asked: compatibility 4.5).
void SetContextAttributes();

// Translates a multisample type and quality into an OpenGL sample count (0 for none) for a format;
// D3DERR_NOTAVAILABLE when the format cannot be multisampled that way, D3DERR_INVALIDCALL for a bad quality.
HRESULT SampleCount(const AdapterInfo& adapter, const FormatInfo& format, D3DMULTISAMPLE_TYPE type, DWORD quality,
                    int* samples);

void FillCaps(const AdapterInfo& adapter, D3DCAPS9* caps);

// The largest width and height of a surface with OpenGL storage.
int MaxSurfaceSize(const AdapterInfo& adapter);

class Direct3D final : public IDirect3D9 {
public:
    explicit Direct3D(const AdapterInfo& adapter);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    UINT GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) override;
    HRESULT EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) override;
    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                            BOOL bWindowed) override;
    HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                              D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed,
                                       D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                   D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
    HRESULT CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                        D3DFORMAT TargetFormat) override;
    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;

    const AdapterInfo& adapter() const { return adapter_; }
    // The current display mode of the adapter's screen.
    D3DDISPLAYMODE CurrentMode() const;

private:
    ~Direct3D();
    // D3D_OK for adapter 0 with the hardware device type; the error Direct3D gives otherwise.
    HRESULT CheckAdapter(UINT adapter, D3DDEVTYPE type) const;
    std::vector<D3DDISPLAYMODE> Modes(D3DFORMAT format) const;

    std::atomic<ULONG> refs_{1};
    const AdapterInfo& adapter_;
};

} // namespace d3d9
