// The Direct3D 9 renderer: device life cycle, frame, render states, matrices, 2D modes, drawing and benchmarks.
#include "graphics/win32/directx9/DirectX9SceneManager.h"

#include "graphics/GeometryQueue.h"
#include "graphics/win32/directx9/DirectXGeometry.h"
#include "graphics/win32/directx9/ShaderDirectX.h"

#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "core/Log.h"
#include "core/Profiler.h"
#include "graphics/Camera.h"
#include "graphics/MPEmitter.h"
#include "graphics/MPManager.h"
#include "graphics/Texture.h"
#include "graphics/win32/directx9/D3DXVertexBatch.h"
#include "graphics/win32/directx9/D3DXVertexFormat.h"
#include "graphics/win32/directx9/MPDeviceWrap.h"
#include "d3d9/dxerr.h"
#include "particles/kit.h"
#include "resource/ContentManager.h"
#include "resource/ImageData.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/ResourceData.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "win32/windows_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace kel {

namespace {

// Drives a Direct3D 9 device from creation to release and puts frames, render states, matrices and
// immediate drawing through it. createDirect3D must come before onApplicationInit, which makes the
// device and the surfaces for reading pixels back. drawFrame then opens a scene, fires the frame
// event, flushes the queued geometry and presents; a device found lost there is waited for and
// reset. Render states are kept in a stored table beside the device's own, and the world matrix
// lives on a stack whose top is copied to the device. releaseDevice ends the cycle.
constexpr DWORD kRecoveryWaitMs = 500;
constexpr WORD kIconResource = 1002;
// The benchmarks divide their totals by a literal 5.0f, so this count and those divisions must
// change together.
constexpr int kBenchmarkPasses = 5;
// Must stay a whole multiple of kRamPieceBytes, since the RAM test walks the block in full pieces:
// 4194304 / 65536 = 64 of them.
constexpr size_t kRamBlockBytes = 4194304;
const char* const kBenchmarkModel = "store/models/chicken.mob";
// The RAM test fills and copies its blocks in pieces of this size, so that its time limit is looked at often.
constexpr size_t kRamPieceBytes = 65536;

// A pass stopped by its time limit after `done` of its `total` steps counts as the whole pass at that pace,
// in whole milliseconds as a measured pass is.
float WholePassMs(float elapsed, int64_t done, int64_t total)
{
    // A pass that reached its end keeps its measured time, and the test for zero also guards the
    // division below. Otherwise 50 ms for 10 of 40 steps counts as 50 * 40 / 10 = 200 ms.
    if (done <= 0 || done >= total)
        return elapsed;
    return std::round(elapsed * static_cast<float>(total) / static_cast<float>(done));
}
const char* const kBenchmarkAnimation = "store/models/animation/chicken_walk.mobsa";

// Direct3D 9 takes float render states as the raw bits in a DWORD, so 1.0f has to arrive as
// 0x3f800000 and not as the integer 1. The copy through memcpy avoids type punning through a
// pointer.
DWORD floatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// π/180 as a float, the factor every degree value goes through.
constexpr float kDegreesToRadians = static_cast<float>(3.14159265358979323846 / 180.0);
// The vertex structs below must list their fields in the order Direct3D fixes for these flags:
// position, then normal, then texture coordinates.
constexpr DWORD kTexturedFormat = D3DFVF_XYZ | D3DFVF_TEX1;
// TEXCOORDSIZE3(0) makes the first coordinate set three floats wide instead of the default two,
// which is what BoxVertex's u, v, w need.
constexpr DWORD kBoxFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

struct TexturedVertex {
    float x, y, z, u, v;
};
struct BoxVertex {
    float x, y, z, nx, ny, nz, u, v, w;
};
// The struct sizes double as the stride of each draw: 5 floats make 20 bytes and 9 make 36.
// Padding or an extra field would shift every vertex after the first.
static_assert(sizeof(TexturedVertex) == 20 && sizeof(BoxVertex) == 36, "vertex layouts are packed floats");

// Matrix4f and D3DMATRIX are both 16 row-major floats.
D3DMATRIX ToD3D(const Matrix4f& m)
{
    D3DMATRIX d;
    std::memcpy(&d, m.m, sizeof d);
    return d;
}

// The device takes a pointer to its own matrix type, so the conversion needs a local copy that
// lives through the call.
void SetTransform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE type, const Matrix4f& m)
{
    const D3DMATRIX d = ToD3D(m);
    device->SetTransform(type, &d);
}

void MultiplyTransform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE type, const Matrix4f& m)
{
    const D3DMATRIX d = ToD3D(m);
    device->MultiplyTransform(type, &d);
}

// One shared static matrix, so that its address can be handed straight to SetTransform.
const D3DMATRIX& identityMatrix()
{
    static const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    return identity;
}

} // namespace

DirectX9SceneManager::DirectX9SceneManager(DeviceManager* deviceManager) : Renderer(deviceManager, RENDERER_DIRECTX9)
{
    // Zeroed here because resetDevice reads the back buffer size from this member, and
    // onApplicationInit is what fills it.
    std::memset(&presentParameters_, 0, sizeof presentParameters_);
    // Materials load their shader programs through the renderer that owns them.
    ShaderDirectX::installFactory(
        [](void* self) { return static_cast<ShaderDirectX*>(static_cast<DirectX9SceneManager*>(self)->createShaderProgram()); },
        this);
}

// Releases no Direct3D object itself; that work belongs to releaseDevice, which has to run while
// the device is still wanted for the clean-up.
DirectX9SceneManager::~DirectX9SceneManager() = default;

// The player's wish decides only on a device without hardware rasterization; with it, four samples
// are wanted either way. The result is a wish that onApplicationInit still checks against the
// surface formats.
D3DMULTISAMPLE_TYPE DirectX9SceneManager::multiSampleTypeFor(const D3DCAPS9& caps, bool playerAsked)
{
    const bool hardware = (caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
    return hardware || playerAsked ? D3DMULTISAMPLE_4_SAMPLES : D3DMULTISAMPLE_NONE;
}

D3DMULTISAMPLE_TYPE DirectX9SceneManager::multiSampleTypeWanted(const D3DCAPS9& caps)
{
    return multiSampleTypeFor(caps, deviceManager_->multiSampling);
}

void DirectX9SceneManager::notAvailable(const char* operation)
{
    Log::instance().error("DirectX9SceneManager::%s() is not available in this build\n", operation);
}

// ---- Life cycle ----

bool DirectX9SceneManager::createDirect3D()
{
    // Reset first, because buffer pools and usages are chosen by this flag for as long as the
    // device lives.
    extended_ = false;
    bool extendedFirst = false;
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    // GetVersionExA fails unless the structure's size is filled in before the call.
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 4) {
        Log::instance().warning("Major version OS:%i - %s", static_cast<int>(version.dwMajorVersion),
                                version.szCSDVersion);
        // The extended interface exists from major version 6 on; version 5 goes straight to the
        // plain creator.
        extendedFirst = version.dwMajorVersion >= 6;
    } else {
        Log::instance().warning("GetVersionEx - FAILED");
    }

    // Our layer links the creators directly, so there is no library to load by name.
    if (extendedFirst) {
        Log::instance().warning("Init %s...", "Direct3DCreate9Ex");
        IDirect3D9Ex* object = nullptr;
        if (Direct3DCreate9Ex(D3D_SDK_VERSION, &object) == S_OK && object) {
            // Both pointers name one object holding one reference. releaseDevice therefore
            // releases through direct3D_ and merely clears direct3DEx_.
            direct3DEx_ = object;
            direct3D_ = object;
            extended_ = true;
        }
    }
    // Also reached when the extended creator failed, so a system of version 6 or later can still
    // end up with the plain interface and extended_ false.
    if (!direct3D_) {
        Log::instance().warning("Init %s...", "Direct3DCreate9");
        direct3D_ = Direct3DCreate9(D3D_SDK_VERSION);
    }
    return direct3D_ != nullptr;
}

// Works in a fixed order: capabilities, present parameters, multisampling, adapter, device,
// window, read-back surfaces, default states. A false return can leave the device and the first
// surface in place, to be given back through releaseDevice.
bool DirectX9SceneManager::onApplicationInit()
{
    Log& log = Log::instance();
    FeatureConfig::instance().load();

    if (!direct3D_) {
        log.error("DeviceManager::InitDirectX()::DirectX device creation failed. Error (%s): %s\n",
                  DXGetErrorStringA(D3DERR_NOTAVAILABLE), DXGetErrorDescriptionA(D3DERR_NOTAVAILABLE));
        return false;
    }

    D3DCAPS9 caps;
    // Zeroed so that a failed capability query reads as nothing supported rather than as stack
    // contents.
    std::memset(&caps, 0, sizeof caps);
    direct3D_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    // The flag is decided further down (after the device exists), so this line shows its earlier value.
    log.warning("DeviceManager::onApplicationInit() Shader support: %d\n", shaderSupport_ ? 1 : 0);
    // Shader versions hold the major number in the second byte and the minor in the lowest:
    // 0xFFFF0300 prints as 3.0.
    log.warning("PixelShaderVersion = %i.%i", static_cast<int>((caps.PixelShaderVersion >> 8) & 0xFF),
                static_cast<int>(caps.PixelShaderVersion & 0xFF));
    log.warning("VertexShaderVersion = %i.%i", static_cast<int>((caps.VertexShaderVersion >> 8) & 0xFF),
                static_cast<int>(caps.VertexShaderVersion & 0xFF));
    log.warning("MaxTextureWidth = %i", static_cast<int>(caps.MaxTextureWidth));
    // Images are refused before decoding when the device could not hold them as textures.
    ImageLimits limits = GetImageLimits();
    // The smaller side bounds both directions, as one limit serves width and height: 8192 by 4096
    // gives 4096. When either value is zero the limit already in force stays.
    if (caps.MaxTextureWidth && caps.MaxTextureHeight)
        limits.maxSide = std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
    if (caps.MaxVolumeExtent)
        limits.maxVolumeSide = caps.MaxVolumeExtent;
    SetImageLimits(limits);
    if (!(caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS) || !(caps.RasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS))
        log.warning("DirectX9SceneManager::onApplicationInit() DEPTHBIAS and SLOPESCALEDEPTHBIAS not supported by "
                    "device\n");

    D3DPRESENT_PARAMETERS& pp = presentParameters_;
    std::memset(&pp, 0, sizeof pp);
    pp.BackBufferWidth = deviceManager_->width;
    pp.BackBufferHeight = deviceManager_->height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // The device draws into the device manager's window, and the same window is passed as focus
    // window when the device is created.
    pp.hDeviceWindow = deviceManager_->window;
    pp.Windowed = deviceManager_->fullscreen ? FALSE : TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24X8;
    // Discarding lets the driver drop depth contents after each present, so a frame must clear
    // depth before it relies on it; beginScene does.
    pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    // Zero is the one rate Direct3D accepts for a windowed device, and in fullscreen it means the
    // display's default.
    pp.FullScreen_RefreshRateInHz = 0;
    // One frame a refresh: a frame drawn faster than the display shows it is work no one sees.
    pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;

    log.warning("Processors = %d\n", static_cast<int>(std::thread::hardware_concurrency()));
    const D3DMULTISAMPLE_TYPE chosen = multiSampleTypeWanted(caps);
    multiSampleType_ = chosen;
    multiSampleQuality_ = 0;
    // The back buffer and the automatic depth buffer share one sample type, so both formats must
    // support it; one refusal turns multisampling off for both. Each call overwrites the level
    // count, and the depth format's count is the one that remains.
    if (FAILED(direct3D_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, pp.BackBufferFormat, pp.Windowed, chosen,
                                                     &multiSampleQuality_)) ||
        FAILED(direct3D_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24X8, pp.Windowed, chosen,
                                                     &multiSampleQuality_))) {
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        pp.MultiSampleQuality = 0;
    } else {
        pp.MultiSampleType = chosen;
        // Direct3D reports how many quality levels exist, while the parameter is an index from
        // zero: 3 levels make 2 the highest valid value.
        pp.MultiSampleQuality = multiSampleQuality_ > 0 ? multiSampleQuality_ - 1 : 0;
    }

    // Adapter 0 with hardware rendering is the default. The loop replaces both at the first
    // adapter whose description carries the searched word, as such an adapter has to be opened
    // with the reference device type.
    UINT adapter = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DADAPTER_IDENTIFIER9 identifier;
    const UINT adapterCount = direct3D_->GetAdapterCount();
    for (UINT i = 0; i < adapterCount; ++i) {
        std::memset(&identifier, 0, sizeof identifier);
        if (direct3D_->GetAdapterIdentifier(i, 0, &identifier) != D3D_OK)
            continue;
        // strstr needs a terminator, so the last byte is forced to zero before the search.
        identifier.Description[sizeof identifier.Description - 1] = '\0';
        if (std::strstr(identifier.Description, "PerfHUD")) {
            adapter = i;
            deviceType = D3DDEVTYPE_REF;
            break;
        }
    }
    std::memset(&identifier, 0, sizeof identifier);
    direct3D_->GetAdapterIdentifier(adapter, 0, &identifier);
    identifier.Description[sizeof identifier.Description - 1] = '\0';
    log.warning("Adapter = %s\n", identifier.Description);
    adapterDescription_ = identifier.Description;

    // Without FPU_PRESERVE, Direct3D 9 switches the calling thread's x87 unit to single precision,
    // which would spoil double arithmetic elsewhere in the program.
    DWORD flags = D3DCREATE_FPU_PRESERVE;
    if (caps.VertexShaderVersion == D3DVS_VERSION(0, 0) && caps.PixelShaderVersion == D3DPS_VERSION(0, 0))
        flags |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    else
        flags |= D3DCREATE_HARDWARE_VERTEXPROCESSING;
    log.warning("DeviceManager::InitDirectX() selectedAdapter:%i  processing:%i \n", static_cast<int>(adapter),
                static_cast<int>(flags));
    log.warning("DeviceManager::InitDirectX() d3dpp.BackBufferCount:%i\n", static_cast<int>(pp.BackBufferCount));
    log.warning("DeviceManager::InitDirectX() d3dpp.BackBufferFormat:%i\n", static_cast<int>(pp.BackBufferFormat));
    log.warning("DeviceManager::InitDirectX() d3dpp.BackBufferWidth:%i\n", static_cast<int>(pp.BackBufferWidth));
    log.warning("DeviceManager::InitDirectX() d3dpp.BackBufferHeight:%i\n", static_cast<int>(pp.BackBufferHeight));
    log.warning("DeviceManager::InitDirectX() d3dpp.MultiSampleType:%i\n", static_cast<int>(pp.MultiSampleType));
    log.warning("DeviceManager::InitDirectX() d3dpp.MultiSampleQuality:%i\n",
                static_cast<int>(pp.MultiSampleQuality));
    log.warning("DeviceManager::InitDirectX() d3dpp.Windowed:%s\n", pp.Windowed ? "true" : "false");

    // At most two rounds: the first with the flags chosen above, and, when those asked for
    // hardware vertex processing, a second with software processing. Each round tries the extended
    // creator first and the plain one after it.
    for (;;) {
        const DWORD behaviour = flags | D3DCREATE_MULTITHREADED;
        HRESULT result = D3DERR_NOTAVAILABLE;
        if (direct3DEx_) {
            IDirect3DDevice9Ex* created = nullptr;
            result = direct3DEx_->CreateDeviceEx(adapter, deviceType, deviceManager_->window, behaviour, &pp, nullptr,
                                                 &created);
            if (created) {
                // As with the Direct3D object, both pointers share one reference, so the device is
                // released once, through device_.
                deviceEx_ = created;
                device_ = created;
            }
        }
        if (!device_)
            result = direct3D_->CreateDevice(adapter, deviceType, deviceManager_->window, behaviour, &pp, &device_);
        if (device_ && !FAILED(result))
            break;
        // A pointer returned together with a failure code is given back before the next round,
        // which tests device_ to see whether creation is still needed.
        if (device_) {
            device_->Release();
            device_ = nullptr;
            deviceEx_ = nullptr;
        }
        if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) {
            flags = D3DCREATE_FPU_PRESERVE | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
            continue;
        }
        log.error("DeviceManager::InitDirectX()::DirectX device creation failed. Error (%s): %s\n",
                  DXGetErrorStringA(result), DXGetErrorDescriptionA(result));
        return false;
    }

    // Both shader kinds must reach version 2.0, and even then the feature configuration can switch
    // shaders off.
    shaderSupport_ = caps.VertexShaderVersion >= D3DVS_VERSION(2, 0) && caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
    if (shaderSupport_)
        shaderSupport_ = FeatureConfig::instance().isFeatureEnabled("SHADER");

    placeWindow(deviceManager_->window, static_cast<int>(pp.BackBufferWidth), static_cast<int>(pp.BackBufferHeight));

    IDirect3DSurface9* backBuffer = nullptr;
    D3DSURFACE_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    // The surfaces below are sized from the real back buffer, not from the request.
    // GetRenderTarget adds a reference, so the surface is released once its description is copied.
    if (device_->GetRenderTarget(0, &backBuffer) == D3D_OK && backBuffer) {
        backBuffer->GetDesc(&desc);
        backBuffer->Release();
    }
    // A multisampled back buffer cannot be copied to system memory directly; readBackBufferPixels
    // first resolves it into this single-sampled target of the same size and format.
    if (device_->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                    &resolvedTarget_, nullptr) != D3D_OK) {
        resolvedTarget_ = nullptr;
        log.error("DirectX9SceneManager::onApplicationInit() Create resolved RenderTarget failed\n");
        return false;
    }
    // GetRenderTargetData writes to a system memory surface and demands the source's size and
    // format, hence the same description.
    if (device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                             &readBackSurface_, nullptr) != D3D_OK) {
        readBackSurface_ = nullptr;
        log.error("DirectX9SceneManager::onApplicationInit() CreateOffscreenPlainSurface failed\n");
        return false;
    }

    applyDefaultRenderStates();
    particlesEnabled_ = true;
    setClearColor(0xff000000);
    // Shown once before the first frame. The result is not looked at here; loss of the device is
    // handled in drawFrame.
    present();
    return true;
}

// Sets the window's style for its mode, then sizes it so that its client area, not its outer
// frame, is width by height. Used after device creation and again in resetDevice before the reset.
void DirectX9SceneManager::placeWindow(HWND window, int width, int height)
{
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, width, height, SWP_SHOWWINDOW);
    const bool fullscreen = deviceManager_->fullscreen;
    if (fullscreen) {
        SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(WS_EX_APPWINDOW));
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    } else {
        SetWindowLongA(window, GWL_EXSTYLE, 0);
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
        HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kIconResource));
        SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }

    RECT rect = {0, 0, 0, 0};
    if (!fullscreen) {
        RECT desktop = {0, 0, 0, 0};
        GetWindowRect(GetDesktopWindow(), &desktop);
        // Centres on the desktop: 800 by 600 on 1920 by 1080 starts at 960 - 400 = 560 and 540 -
        // 300 = 240.
        rect.left = desktop.right / 2 - width / 2;
        rect.top = desktop.bottom / 2 - height / 2;
        // A client area taller than the desktop would start above it. Height 1200 on 1080 gives
        // 540 - 600 = -60, which becomes 32 and leaves room for the caption that is added above.
        if (rect.top < 0)
            rect.top = 32;
    }
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    // Grows the client rectangle by the borders of the styles set above, so it has to read them
    // after they have changed.
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    // This second call also makes Windows apply the new styles' frame at the final size.
    SetWindowPos(window, HWND_NOTOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_SHOWWINDOW);
    RECT client;
    // With the whole client area marked as drawn, UpdateWindow finds nothing to repaint and sends
    // no paint message; the renderer fills the window itself.
    if (GetClientRect(window, &client))
        ValidateRect(window, &client);
    UpdateWindow(window);
}

// Fills the stored table and then brings the device in line with it. The table is set even without
// a device, so getRenderState has defaults to report. resetDevice calls this again because a reset
// puts the device's states back to Direct3D's own defaults.
void DirectX9SceneManager::applyDefaultRenderStates()
{
    renderStates_[RS_ALPHA_BLEND] = 0;
    renderStates_[RS_DEPTH_TEST] = 1;
    renderStates_[RS_DEPTH_WRITE] = 1;
    renderStates_[RS_LIGHTING] = 1;
    renderStates_[RS_TEXTURING] = 1;
    renderStates_[RS_FOG] = 0;
    // Stored as Direct3D's own value, 1 being D3DBLENDOP_ADD, because setRenderState hands this
    // code's value through unchanged.
    renderStates_[RS_BLEND_OP] = 1;
    renderStates_[RS_DEPTH_BIAS] = 0;
    renderStates_[RS_SLOPE_SCALE_DEPTH_BIAS] = 0;
    renderStates_[RS_TEXTURE_STAGE0] = 0;
    renderStates_[RS_LIT_MATERIAL_COLOURS] = 0;
    if (!device_)
        return;
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_ZENABLE, renderStates_[RS_DEPTH_TEST]);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, renderStates_[RS_DEPTH_WRITE]);
    // Culling is clockwise although the stored value of the clockwise code stays as it was.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device_->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    device_->SetRenderState(D3DRS_FOGENABLE, renderStates_[RS_FOG]);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, renderStates_[RS_ALPHA_BLEND]);
    device_->SetRenderState(D3DRS_BLENDOP, renderStates_[RS_BLEND_OP]);
    // These arguments are what the stage operations combine; RS_TEXTURE_STAGE0 switches just the
    // operations and relies on the arguments set here.
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

// Overwrites resolvedTarget_, so the old surface must have been released before the call. On
// failure the member is null, which makes a later read of a multisampled back buffer stop with a
// warning.
bool DirectX9SceneManager::createResolvedTarget()
{
    IDirect3DSurface9* backBuffer = nullptr;
    if (device_->GetRenderTarget(0, &backBuffer) != D3D_OK || !backBuffer)
        return false;
    D3DSURFACE_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    backBuffer->GetDesc(&desc);
    backBuffer->Release();
    if (device_->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                    &resolvedTarget_, nullptr) != D3D_OK) {
        resolvedTarget_ = nullptr;
        return false;
    }
    return true;
}

// One frame from BeginScene to Present. It may be entered again from its own frame event:
// frameDepth_ tells the nested call that inScene_ belongs to a frame in progress, not to a scene
// left open by recovery.
void DirectX9SceneManager::drawFrame()
{
    if (!device_)
        return;
    // Called from inside a frame (a load reporting progress): the open scene is closed, the nested frame is
    // rendered and presented whole, and a scene is open again for the caller's remaining drawing.
    const bool nested = frameDepth_ > 0 && inScene_;
    // The guard lowers the depth again on every way out of the function, an exception from a frame
    // handler included.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(frameDepth_);
    if (nested) {
        device_->EndScene();
        inScene_ = false;
    }
    // recoverLostDevice leaves a scene open for the next frame; opening a second one on top would
    // be refused by Direct3D.
    if (!inScene_) {
        device_->BeginScene();
        inScene_ = true;
    }
    if (deviceManager_->resumed) {
        // The first frame after a resume only presents.
        deviceManager_->resumed = false;
    } else {
        clearGeometryQueueFlushing();
        beginScene();
        if (inScene_)
            deviceManager_->fireFrameEvent();
        // Comes after the frame event, so that geometry queued by its handlers is drawn within
        // this scene and before the present.
        flushGeometryQueue();
    }
    if (inScene_) {
        device_->EndScene();
        inScene_ = false;
    }
    // Present is where Direct3D reports a lost device, after the scene has been closed, so
    // recovery starts outside any scene.
    if (presentDevice() == D3DERR_DEVICELOST)
        recoverLostDevice();
    if (nested && device_) {
        device_->BeginScene();
        inScene_ = true;
    }
}

HRESULT DirectX9SceneManager::presentDevice() { return device_->Present(nullptr, nullptr, nullptr, nullptr); }

HRESULT DirectX9SceneManager::testCooperativeLevel() { return device_->TestCooperativeLevel(); }

// Empties the message queue without blocking. The recovery loop holds up the normal message loop,
// so it calls this to keep the window answering while it waits.
void DirectX9SceneManager::drainMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Blocks until the device works again or a quit is asked for. On recovery a scene is open and
// inScene_ is true, which drawFrame counts on; after a quit no scene is opened.
void DirectX9SceneManager::recoverLostDevice()
{
    drainMessages();
    for (;;) {
        // A quit asked for while waiting ends the wait; otherwise the program could never close.
        if (deviceManager_->quit)
            return;
        // The wait comes before each test, so the loop polls twice a second instead of spinning.
        Sleep(kRecoveryWaitMs);
        HRESULT level = testCooperativeLevel();
        if (level == D3D_OK)
            break;
        // The three codes mean different things: a driver error is logged and tested again, a lost
        // device cannot be reset yet and is waited for, and DEVICENOTRESET is the state in which
        // Reset may be tried.
        if (level == D3DERR_DRIVERINTERNALERROR) {
            Log::instance().error("Driver error while device reset\n");
        } else if (level == D3DERR_DEVICELOST) {
            drainMessages();
        } else if (level == D3DERR_DEVICENOTRESET) {
            resetDevice();
            // resetDevice reports no result, so the level is tested again to see whether the reset
            // took. If not, the loop goes on.
            if (testCooperativeLevel() == D3D_OK)
                break;
        }
    }
    if (!inScene_) {
        device_->BeginScene();
        inScene_ = true;
    }
}

// Releases video memory, takes over the window's present size and mode, resets the device and
// rebuilds. A failed try leaves the resources released, and the next round of recovery comes
// through here again, so the releasing steps must bear repetition.
void DirectX9SceneManager::resetDevice()
{
    if (!device_)
        return;
    // Direct3D refuses a reset while anything in the default pool is still held, and render
    // targets live there.
    if (resolvedTarget_) {
        resolvedTarget_->Release();
        resolvedTarget_ = nullptr;
    }
    VideoMemory::releaseAll();

    D3DPRESENT_PARAMETERS& pp = presentParameters_;
    int width = static_cast<int>(pp.BackBufferWidth);
    int height = static_cast<int>(pp.BackBufferHeight);
    // A refused size falls back to fullscreen; the parameters below are therefore read from the
    // device manager after this call and not from the two locals.
    if (!deviceManager_->updateWindowSize(width, height))
        deviceManager_->setFullscreen(true);
    pp.Windowed = deviceManager_->fullscreen ? FALSE : TRUE;
    pp.BackBufferWidth = deviceManager_->width;
    pp.BackBufferHeight = deviceManager_->height;
    placeWindow(deviceManager_->window, static_cast<int>(pp.BackBufferWidth), static_cast<int>(pp.BackBufferHeight));

    // A failed reset is left to the next cooperative-level test of the frame's recovery.
    if (device_->Reset(&pp) != D3D_OK)
        return;
    // The order matters: surfaces and resources can be made only after a successful reset, and the
    // states are set last on the fresh device.
    createResolvedTarget();
    VideoMemory::restoreAll();
    applyDefaultRenderStates();
}

void DirectX9SceneManager::releaseDevice()
{
    // The renderer's own surfaces and buffers go first: they would outlive the device otherwise. So do the
    // cached skins, which keep their atlases and glyphs for the program's life.
    ContentManager::instance().releaseSkins();
    // Needs the live device to put the saved target back, so it has to run before device_ is
    // released.
    resetRenderTarget();
    geometryQueue().releaseBuffers();
    DirectXSphere::releaseShared();
    DirectXCylinder::releaseShared();
    // The particle device's buffers are this device's; the next device's start makes its own.
    if (auto* particles = dynamic_cast<MP_Device_WRAP*>(MP_Device::current()))
        particles->releaseDevice();
    // Looping over the addresses of the members lets the loop null the members themselves, so a
    // second call finds nothing left to release.
    for (IDirect3DSurface9** surface : {&resolvedTarget_, &readBackSurface_}) {
        if (*surface) {
            (*surface)->Release();
            *surface = nullptr;
        }
    }
    if (device_) {
        device_->Release();
        device_ = nullptr;
    }
    // An alias of the device just released, so it is cleared without a release of its own.
    deviceEx_ = nullptr;
    if (direct3D_) {
        direct3D_->Release();
        direct3D_ = nullptr;
    }
    direct3DEx_ = nullptr;
    inScene_ = false;
}

// ---- Queries ----

IDirect3DDevice9* DirectX9SceneManager::getDevice() { return device_; }
// True when the object came from the extended creator; the buffer functions use the same flag to
// avoid the managed pool.
bool DirectX9SceneManager::isD3D9Ex() { return extended_; }
bool DirectX9SceneManager::shadersEnabled() { return shaderSupport_; }
// The pointer refers to the member string's own storage, so it holds until the description is
// assigned again or the renderer is destroyed.
const char* DirectX9SceneManager::getAdapterDescription() { return adapterDescription_.c_str(); }
uint32_t DirectX9SceneManager::getMultiSampleType() { return multiSampleType_; }
uint32_t DirectX9SceneManager::getMultiSampleQuality() { return multiSampleQuality_; }
Texture* DirectX9SceneManager::getOffscreenTarget() { return nullptr; }

// ---- Frame ----

void DirectX9SceneManager::beginFrame(int) { beginScene(); }

void DirectX9SceneManager::endOffscreenPass() { flushGeometryQueue(); }

void DirectX9SceneManager::clearGeometryQueueFlushing() { geometryQueue().clearFlushing(); }

void DirectX9SceneManager::flushGeometryQueue() { geometryQueue().flush(); }

// Opens no device scene, despite its name: it applies the camera, resets the world matrix when
// there is one, and clears. BeginScene is called by drawFrame and gpuTest around it.
void DirectX9SceneManager::beginScene()
{
    applyCamera(camera_);
    applyLights(lights_);
    clear();
}

void DirectX9SceneManager::clear()
{
    clearTarget();
    clearDepth();
}

void DirectX9SceneManager::clearTarget()
{
    if (device_)
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, clearColor_, 1.0f, 0);
}

void DirectX9SceneManager::clearDepth()
{
    // 1.0 is the far end of the depth range, so the first thing drawn at a pixel passes the depth
    // test. The colour argument has no effect without the target flag.
    if (device_)
        device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
}

// Drops Present's result, unlike presentDevice, whose result drawFrame checks for a lost device.
void DirectX9SceneManager::present()
{
    if (device_)
        device_->Present(nullptr, nullptr, nullptr, nullptr);
}

// Sets view and projection from the camera and restarts the world matrix. Without a camera the
// first two become identity and the world stack is left alone.
void DirectX9SceneManager::applyCamera(Camera* camera)
{
    if (!camera) {
        if (device_) {
            device_->SetTransform(D3DTS_VIEW, &identityMatrix());
            device_->SetTransform(D3DTS_PROJECTION, &identityMatrix());
        }
        return;
    }
    const Vector3f eye = camera->getPosition();
    const Vector3f at = camera->getTarget();
    // The look-at target is rebuilt from the unit direction, and the renderer's up vector is used.
    const Vector3f forward = Vector3Normalize(Vector3Subtract(at, eye));
    Matrix4f view;
    MatrixLookAtRH(view, eye, Vector3Add(eye, forward), up_);
    Matrix4f projection;
    // The camera keeps its field of view in degrees and the matrix wants radians: 45 degrees
    // become about 0.785.
    MatrixPerspectiveFov(projection, camera->getFov() * kDegreesToRadians, camera->getAspect(), camera->getNear(),
                         camera->getFar());
    if (device_)
        SetTransform(device_, D3DTS_VIEW, view);
    // Every camera application starts the world over.
    loadIdentity();
    if (device_)
        SetTransform(device_, D3DTS_PROJECTION, projection);
}

// Lights reach the shaders through the materials.
void DirectX9SceneManager::applyLights(Lights*) {}

// ---- Render states ----

void DirectX9SceneManager::setRenderState(int code, uint32_t value)
{
    if (code < RS_ALPHA_BLEND || code > RS_ADD_TEXTURE_FACTOR)
        return;
    // Addressing belongs to a sampler stage, which this signature cannot name; setSamplerAddress
    // takes these codes.
    if (code == RS_ADDRESS_U || code == RS_ADDRESS_V || code == RS_ADDRESS_W)
        return;
    // This one code has no entry written in the table, so its value cannot be read back there.
    if (code != RS_ADD_TEXTURE_FACTOR)
        renderStates_[code] = value;
    const bool on = value == 1;

    if (code == RS_LIT_MATERIAL_COLOURS) {
        // Goes through the lighting code, so its stored value follows.
        setRenderState(RS_LIGHTING, on ? 1 : 0);
        if (!device_)
            return;
        // Chooses where lighting takes its colours from: the material set by setMaterialColor, or
        // the colour held in each vertex.
        const DWORD source = on ? D3DMCS_MATERIAL : D3DMCS_COLOR1;
        device_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, source);
        device_->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, source);
        device_->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, source);
        return;
    }
    if (!device_)
        return;
    IDirect3DDevice9* d = device_;
    switch (code) {
    case RS_ALPHA_BLEND:
        if (on) {
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            // The operation is set again from the table, so enabling blending makes the stored
            // choice effective along with the usual source-alpha factors.
            d->SetRenderState(D3DRS_BLENDOP, renderStates_[RS_BLEND_OP]);
        } else {
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        }
        break;
    case RS_DEPTH_TEST:
        d->SetRenderState(D3DRS_ZENABLE, on ? 1 : 0);
        break;
    case RS_DEPTH_WRITE:
        d->SetRenderState(D3DRS_ZWRITEENABLE, on ? 1 : 0);
        break;
    case RS_TEXTURING:
        // Textures look at the stored value when they bind.
        break;
    case RS_LIGHTING:
        d->SetRenderState(D3DRS_LIGHTING, on ? TRUE : FALSE);
        // Ambient goes to black and shading to flat whichever way the switch goes; code that wants
        // another ambient level must set it after this, as the 2D modes do.
        d->SetRenderState(D3DRS_AMBIENT, 0xff000000);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        break;
    case RS_FOG:
        d->SetRenderState(D3DRS_FOGENABLE, on ? TRUE : FALSE);
        break;
    case RS_BLEND_OP:
        d->SetRenderState(D3DRS_BLENDOP, value);
        break;
    case RS_DEPTH_BIAS:
        // Both bias states are floats to Direct3D, so callers must pass the bits of the float: a
        // bias of 1.0f is 0x3f800000.
        d->SetRenderState(D3DRS_DEPTHBIAS, value);
        break;
    case RS_SLOPE_SCALE_DEPTH_BIAS:
        d->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, value);
        break;
    case RS_TEXTURE_STAGE0:
        d->SetTextureStageState(0, D3DTSS_COLOROP, on ? D3DTOP_MODULATE : D3DTOP_DISABLE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, on ? D3DTOP_MODULATE : D3DTOP_DISABLE);
        break;
    case RS_ALPHA_TEST:
        if (on) {
            // The reference may have been stored while the test was off, so it is sent again here.
            // With GREATER, a reference of 127 keeps alpha 128 and rejects 127.
            d->SetRenderState(D3DRS_ALPHAREF, renderStates_[RS_ALPHA_REF]);
            d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        } else {
            d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        }
        break;
    case RS_ALPHA_REF:
        d->SetRenderState(D3DRS_ALPHAREF, value);
        break;
    case RS_SCISSOR_TEST:
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, on ? TRUE : FALSE);
        break;
    case RS_CULL_CW:
        // The three culling codes drive one device state and the last call wins. Turning either
        // direction off disables culling altogether; it does not return to the other direction.
        d->SetRenderState(D3DRS_CULLMODE, on ? D3DCULL_CW : D3DCULL_NONE);
        break;
    case RS_CULL_CCW:
        d->SetRenderState(D3DRS_CULLMODE, on ? D3DCULL_CCW : D3DCULL_NONE);
        break;
    case RS_CULL_NONE:
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        break;
    case RS_ADD_TEXTURE_FACTOR:
        // The added colour works through the fixed-function texture stage, so it applies only
        // without shader support: the output is texture plus factor. Zero, or shaders being on,
        // puts back the product of texture and current colour.
        if (value != 0 && !shaderSupport_) {
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            d->SetRenderState(D3DRS_TEXTUREFACTOR, value);
        } else {
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        }
        break;
    default:
        break;
    }
}

// Answers from the stored table, not from the device. The two can differ, as drawFullscreenQuad
// changes device states alone. A code outside the table gives 0.
uint32_t DirectX9SceneManager::getRenderState(int code)
{
    if (code < 0 || code >= RS_COUNT)
        return 0;
    return renderStates_[code];
}

// Sends the address mode to one sampler stage without recording it. The mode must already be
// Direct3D's own value, since it is passed on unchanged; other codes are ignored.
void DirectX9SceneManager::setSamplerAddress(int code, uint32_t addressMode, uint32_t stage)
{
    D3DSAMPLERSTATETYPE type;
    if (code == RS_ADDRESS_U)
        type = D3DSAMP_ADDRESSU;
    else if (code == RS_ADDRESS_V)
        type = D3DSAMP_ADDRESSV;
    else if (code == RS_ADDRESS_W)
        type = D3DSAMP_ADDRESSW;
    else
        return;
    if (device_)
        device_->SetSamplerState(stage, type, addressMode);
}

void DirectX9SceneManager::setMaterialColor(uint32_t colour)
{
    uint8_t bytes[4];
    // Reads the colour in memory order, so on little-endian Windows red is the lowest byte:
    // 0xff0000ff becomes red 1, green 0, blue 0, alpha 1. This differs from the ARGB order that
    // setFog takes.
    std::memcpy(bytes, &colour, sizeof bytes);
    const D3DCOLORVALUE value = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
    D3DMATERIAL9 material;
    std::memset(&material, 0, sizeof material);
    material.Diffuse = value;
    material.Ambient = value;
    material.Emissive = value;
    if (device_)
        device_->SetMaterial(&material);
}

// Sets how fog looks but does not switch it on; RS_FOG does that. Linear table fog grows from none
// at start to full at end.
void DirectX9SceneManager::setFog(float start, float end, uint32_t argb)
{
    if (!device_)
        return;
    device_->SetRenderState(D3DRS_FOGCOLOR, argb);
    device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device_->SetRenderState(D3DRS_FOGSTART, floatBits(start));
    device_->SetRenderState(D3DRS_FOGEND, floatBits(end));
}

// Writes x, y, width and height in that order, or four zeros when there is no device.
void DirectX9SceneManager::getViewport(uint32_t out[4])
{
    D3DVIEWPORT9 viewport;
    std::memset(&viewport, 0, sizeof viewport);
    if (device_)
        device_->GetViewport(&viewport);
    out[0] = viewport.X;
    out[1] = viewport.Y;
    out[2] = viewport.Width;
    out[3] = viewport.Height;
}

// Takes y before x, the reverse of what getViewport writes, so its output cannot be passed on in
// sequence. The depth range is set to the full 0 to 1.
void DirectX9SceneManager::setViewport(uint32_t y, uint32_t x, uint32_t width, uint32_t height)
{
    D3DVIEWPORT9 viewport = {x, y, width, height, 0.0f, 1.0f};
    if (device_)
        device_->SetViewport(&viewport);
}

// Reads the device's matrix and not the stack's. For an unknown kind or a failed read the caller's
// matrix keeps what it held, whereas deviceMatrix falls back to identity.
void DirectX9SceneManager::getMatrix(int kind, Matrix4f* out)
{
    D3DTRANSFORMSTATETYPE type;
    if (kind == MATRIX_PROJECTION)
        type = D3DTS_PROJECTION;
    else if (kind == MATRIX_VIEW)
        type = D3DTS_VIEW;
    else if (kind == MATRIX_WORLD)
        type = D3DTS_WORLD;
    else
        return;
    D3DMATRIX matrix;
    if (device_ && device_->GetTransform(type, &matrix) == D3D_OK)
        std::memcpy(out->m, &matrix, sizeof out->m);
}

void DirectX9SceneManager::setScissor(float left, float top, float right, float bottom)
{
    // Fractions are cut off towards zero, so 10.7 becomes 10. The rectangle takes effect only
    // while RS_SCISSOR_TEST is on.
    const RECT rect = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                       static_cast<LONG>(bottom)};
    if (device_)
        device_->SetScissorRect(&rect);
}

// Nothing reads the rectangle back; the Direct3D 9 renderer reports zeros.
void DirectX9SceneManager::getScissor(float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 0.0f;
}

// Copies the whole render target to system memory and takes the pixel at x, y, the top left of the
// rectangle. It writes four bytes to out, or leaves out untouched on failure. The copy makes the
// processor wait for the graphics card, which gpuTest makes use of.
void DirectX9SceneManager::readBackBufferPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out)
{
    Log& log = Log::instance();
    // The pixel must lie on the screen.
    if (!device_ || !readBackSurface_ || width == 0 || height == 0 || x >= deviceManager_->width ||
        y >= deviceManager_->height) {
        log.warning("DirectX9SceneManager::readBackBufferPixels() Out of screen range\n");
        return;
    }
    IDirect3DSurface9* backBuffer = nullptr;
    if (device_->GetRenderTarget(0, &backBuffer) != D3D_OK || !backBuffer) {
        log.warning("DirectX9SceneManager::readBackBufferPixels() GetRenderTarget failed\n");
        return;
    }
    D3DSURFACE_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    backBuffer->GetDesc(&desc);
    IDirect3DSurface9* source = backBuffer;
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
        if (!resolvedTarget_ ||
            device_->StretchRect(backBuffer, nullptr, resolvedTarget_, nullptr, D3DTEXF_NONE) != D3D_OK) {
            backBuffer->Release();
            log.warning("DirectX9SceneManager::readBackBufferPixels() StretchRect failed\n");
            return;
        }
        // The back buffer is done with once it is resolved. Nulling the pointer tells the release
        // at the end that this reference is already gone.
        backBuffer->Release();
        backBuffer = nullptr;
        source = resolvedTarget_;
    }
    if (device_->GetRenderTargetData(source, readBackSurface_) != D3D_OK) {
        log.warning("DirectX9SceneManager::readBackBufferPixels() GetRenderTargetData failed\n");
    } else {
        const RECT rect = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
                           static_cast<LONG>(y + height)};
        D3DLOCKED_RECT locked;
        if (readBackSurface_->LockRect(&locked, &rect, D3DLOCK_READONLY) != D3D_OK) {
            log.error("DirectX9SceneManager::readBackBufferPixels() Lock backbuffer surface failed\n");
        } else {
            uint8_t pixel[4];
            std::memcpy(pixel, locked.pBits, sizeof pixel);
            readBackSurface_->UnlockRect();
            // The surface keeps its pixels as blue, green, red, unused in memory; out gets red,
            // green, blue and a zero.
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
            out[3] = 0;
        }
    }
    if (backBuffer)
        backBuffer->Release();
}

// Puts back the surfaces saved by setRenderTarget and drops all four references. The device holds
// its own references to what is set on it, so releasing here is right. With nothing saved it
// changes nothing, which lets releaseDevice call it freely.
void DirectX9SceneManager::resetRenderTarget()
{
    if (device_ && savedDepthSurface_)
        device_->SetDepthStencilSurface(savedDepthSurface_);
    if (device_ && savedColourSurface_ && device_->SetRenderTarget(0, savedColourSurface_) != D3D_OK)
        Log::instance().warning("DirectX9SceneManager::resetRenderTarget() Could not set render target.\n");
    for (IDirect3DSurface9** surface :
         {&savedColourSurface_, &savedDepthSurface_, &targetColourSurface_, &targetDepthSurface_}) {
        if (*surface) {
            (*surface)->Release();
            *surface = nullptr;
        }
    }
}

void DirectX9SceneManager::saveScreenshot(const char*) {}

void DirectX9SceneManager::reserved2(uint32_t, uint32_t) {}

// ---- Benchmarks ----

float DirectX9SceneManager::gpuTest(void (*progress)())
{
    Log& log = Log::instance();
    ContentManager& content = ContentManager::instance();
    // The content manager caches a model that failed to load, so the file is looked for first.
    ResourceData* stream = content.FindResource(kBenchmarkModel);
    const bool found = stream->IsOpen();
    delete stream;
    MOModel* model = found ? content.LoadModel(kBenchmarkModel) : nullptr;
    if (!model || model->meshes.empty()) {
        log.error("DirectX9SceneManager::gpuTest() Can't load model '%s'\n", kBenchmarkModel);
        return kBenchmarkFailed;
    }
    // An instance keeps the walk, its clock and its pose off the cached chicken that the game draws too.
    std::unique_ptr<MOModel> chicken(model->CreateInstance());
    MOAnimation* walk = content.LoadAnimation(kBenchmarkAnimation);
    if (!walk || !chicken->AddAnimation(walk)) {
        log.error("DirectX9SceneManager::gpuTest() Can't load animation '%s'\n", kBenchmarkAnimation);
        return kBenchmarkFailed;
    }
    chicken->PlayAnimation("walk");
    chicken->looping = 1;
    MatrixIdentity4x4(chicken->transform);

    Camera camera(deviceManager_->width, deviceManager_->height);
    camera.setPosition({0.0f, 100.0f, 300.0f});
    camera.setTarget({0.0f, 0.0f, 0.0f});
    camera.setNear(1.0f);
    camera.setFar(7071.0f);
    // The test camera lives on this stack frame, so the former one must be set again before
    // returning or camera_ would point at a dead object.
    Camera* remembered = camera_;
    setCamera(&camera);
    setClearColor(0xff000000);
    clear();
    up_ = {0.0f, 1.0f, 0.0f};
    beginScene();
    pushMatrix();

    static const float kGrid[6] = {-144.0f, -96.0f, -48.0f, 0.0f, 48.0f, 96.0f};
    ProfileRecord* record = Profiler::instance().getRecord("kel::DirectX9SceneManager::gpuTest", __LINE__);
    float total = 0.0f;
    for (int pass = 0; pass < kBenchmarkPasses; ++pass) {
        record->begin();
        int frames = 0;
        while (frames < gpuTestFrames) {
            if (device_)
                device_->BeginScene();
            clear();
            // A fixed step instead of real time, so each machine animates through the same poses
            // frame by frame.
            chicken->Update(0.001);
            for (float y : kGrid)
                for (float x : kGrid) {
                    // Elements 12 and 13 are the translation in x and y of a row-major matrix, so
                    // the same instance is moved and drawn 36 times a frame.
                    chicken->transform.m[12] = x;
                    chicken->transform.m[13] = y;
                    chicken->Draw();
                }
            // Each frame is a whole scene, so the next frame's BeginScene is not refused.
            if (device_)
                device_->EndScene();
            if (progress)
                progress();
            ++frames;
            // Looked at after a whole frame, so at least one frame is drawn before a time limit
            // can end the pass.
            if (record->sinceBegin() >= static_cast<int64_t>(gpuTestPassMs))
                break;
        }
        // Reading a pixel back waits for the pass's drawing, so the time holds the card's work too.
        if (device_) {
            uint8_t pixel[4];
            readBackBufferPixels(0, 0, 1, 1, pixel);
        }
        total += WholePassMs(record->end(), frames, gpuTestFrames);
    }
    popMatrix();
    setCamera(remembered);
    return total / 5.0f;
}

// Times a plain processor load: 65536 rounds of 48 random numbers make 3145728 calls in a full
// pass. Passes cut short are scaled up by WholePassMs before the average.
float DirectX9SceneManager::cpuTest()
{
    ProfileRecord* record = Profiler::instance().getRecord("kel::DirectX9SceneManager::cpuTest", __LINE__);
    float total = 0.0f;
    for (int pass = 0; pass < kBenchmarkPasses; ++pass) {
        record->begin();
        constexpr int kRounds = 65536;
        int done = 0;
        while (done < kRounds) {
            for (int j = 0; j < 48; ++j)
                crt::rand();
            // The clock is read once in 256 rounds, so that reading it costs next to nothing.
            if ((++done & 255) == 0 && record->sinceBegin() >= static_cast<int64_t>(cpuTestPassMs))
                break;
        }
        total += WholePassMs(record->end(), done, kRounds);
    }
    return total / 5.0f;
}

float DirectX9SceneManager::ramTest()
{
    ProfileRecord* record = Profiler::instance().getRecord("kel::DirectX9SceneManager::ramTest", __LINE__);
    float total = 0.0f;
    // Volatile, so that the compiler has to carry out the reads of the copied block.
    volatile uint8_t sink = 0;
    // Two rounds of 64 pieces make 128 steps for a full pass, the total that a pass cut short is
    // scaled to.
    constexpr int64_t kPieces = 2 * static_cast<int64_t>(kRamBlockBytes / kRamPieceBytes);
    for (int pass = 0; pass < kBenchmarkPasses; ++pass) {
        record->begin();
        int64_t done = 0;
        for (int round = 0; round < 2 && done < kPieces; ++round) {
            uint8_t* first = static_cast<uint8_t*>(std::malloc(kRamBlockBytes));
            uint8_t* second = static_cast<uint8_t*>(std::malloc(kRamBlockBytes));
            bool stop = false;
            for (size_t at = 0; at < kRamBlockBytes && !stop; at += kRamPieceBytes) {
                if (first && second) {
                    for (size_t i = at; i < at + kRamPieceBytes; ++i)
                        first[i] = static_cast<uint8_t>(crt::rand());
                    std::memcpy(second + at, first + at, kRamPieceBytes);
                    // Read the copy so that it cannot be left out.
                    sink = sink + second[at + kRamPieceBytes - 1];
                }
                ++done;
                stop = record->sinceBegin() >= static_cast<int64_t>(ramTestPassMs);
            }
            // Both blocks are freed before the stop is acted on; free accepts null, so a failed
            // allocation needs no case of its own.
            std::free(first);
            std::free(second);
            if (stop)
                break;
        }
        total += WholePassMs(record->end(), done, kPieces);
    }
    return total / 5.0f;
}

// ---- Particles: the particle manager updates and draws them through its device ----

void DirectX9SceneManager::renderParticles()
{
    if (!particlesEnabled_)
        return;
    Matrix4f view;
    getMatrix(MATRIX_VIEW, &view);
    pkit::SetViewMatrix(view.m);
    MP_Manager& particles = MP_Manager::instance();
    particles.UpdateByTimer();
    particles.RenderAll();
}

uint32_t DirectX9SceneManager::getEmitterCount()
{
    return static_cast<uint32_t>(MP_Manager::instance().GetEmitterCount());
}

uint32_t DirectX9SceneManager::getActiveEmitterCount()
{
    MP_Manager& particles = MP_Manager::instance();
    uint32_t active = 0;
    // Handles are walked until 0, which marks the end of the list; a handle with no emitter behind
    // it is passed over.
    for (int32_t handle = particles.GetFirstEmitter(); handle != 0; handle = particles.GetNextEmitter(handle))
        if (MP_Emitter* emitter = particles.GetEmitter(handle)) {
            const int32_t state = emitter->GetState();
            if (state == MP_Emitter::STATE_PLAYING || state == MP_Emitter::STATE_INTERRUPTED)
                ++active;
        }
    return active;
}

// Render-target textures arrive with the texture class.
void DirectX9SceneManager::setRenderTarget(Texture* texture)
{
    if (!texture || !texture->renderTarget || !device_)
        return;
    for (IDirect3DSurface9** surface :
         {&targetColourSurface_, &targetDepthSurface_, &savedColourSurface_, &savedDepthSurface_}) {
        if (*surface) {
            (*surface)->Release();
            *surface = nullptr;
        }
    }
    if (device_->GetRenderTarget(0, &savedColourSurface_) != D3D_OK)
        Log::instance().error("DirectX9SceneManager::setRenderTarget() could not get previous render target.\n");
    device_->GetDepthStencilSurface(&savedDepthSurface_);
    IDirect3DBaseTexture9* handle = texture->getHandle();
    // Only a two-dimensional texture has GetSurfaceLevel in this form, so the type is checked
    // before the cast.
    if (!handle || handle->GetType() != D3DRTYPE_TEXTURE ||
        static_cast<IDirect3DTexture9*>(handle)->GetSurfaceLevel(0, &targetColourSurface_) != D3D_OK) {
        Log::instance().warning("DirectX9SceneManager::setRenderTarget() Could not get get top level surface.\n");
        targetColourSurface_ = nullptr;
    }
    // The texture gets a depth surface of its own, as Direct3D wants one at least as large as the
    // colour target and with the same sample type; the window's may be smaller or multisampled.
    device_->CreateDepthStencilSurface(texture->width, texture->height, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                       &targetDepthSurface_, nullptr);
    if (!targetColourSurface_ || device_->SetRenderTarget(0, targetColourSurface_) != D3D_OK)
        Log::instance().warning("DirectX9SceneManager::setRenderTarget() Could not set render target.\n");
    if (targetDepthSurface_)
        device_->SetDepthStencilSurface(targetDepthSurface_);
}

// ---- 2D modes ----

void DirectX9SceneManager::begin2DYUp(int width, int height, float nearZ, float farZ)
{
    if (!device_)
        return;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    Matrix4f view;
    MatrixIdentity4x4(view);
    view.m[12] = -w * 0.5f;
    view.m[13] = -h * 0.5f;
    Matrix4f projection;
    MatrixOrtho(projection, w, h, nearZ, farZ);
    // The world goes straight to the device: the stack's top comes back with its next operation.
    SetTransform(device_, D3DTS_VIEW, view);
    device_->SetTransform(D3DTS_WORLD, &identityMatrix());
    SetTransform(device_, D3DTS_PROJECTION, projection);
    device_->SetRenderState(D3DRS_AMBIENT, 0xff8c8c8c);
}

// Pixel coordinates with the origin at the upper left and y growing downwards, since bottom is
// passed as the positive half. For 800 by 600, y = 0 goes to -300.5 while the top edge is at -300.
void DirectX9SceneManager::begin2D(int width, int height, float nearZ, float farZ)
{
    if (!device_)
        return;
    Matrix4f view;
    MatrixIdentity4x4(view);
    // The extra half pixel puts texel centres on pixel centres.
    view.m[12] = -static_cast<float>(width) * 0.5f - 0.5f;
    view.m[13] = -static_cast<float>(height) * 0.5f - 0.5f;
    // Halves are taken on integers here but on floats in the view: a width of 801 gives edges at
    // 400 and a shift of 400.5 plus the half pixel.
    const float left = -static_cast<float>(width / 2);
    const float right = static_cast<float>(width / 2);
    const float bottom = static_cast<float>(height / 2);
    const float top = -static_cast<float>(height / 2);
    Matrix4f projection;
    MatrixOrthoOffCenter(projection, left, right, bottom, top, nearZ, farZ);
    SetTransform(device_, D3DTS_VIEW, view);
    device_->SetTransform(D3DTS_WORLD, &identityMatrix());
    SetTransform(device_, D3DTS_PROJECTION, projection);
    device_->SetRenderState(D3DRS_AMBIENT, 0xff8c8c8c);
}

// Goes back to 3D by applying the camera again, which also restarts the world matrix at the top of
// the stack.
void DirectX9SceneManager::end2D() { applyCamera(camera_); }

// ---- Immediate drawing from memory ----

void DirectX9SceneManager::drawUserTriangleList(uint32_t vertexFormat, const void* vertices, uint32_t triangleCount,
                                                uint32_t stride)
{
    if (!device_)
        return;
    device_->SetFVF(vertexFormat);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangleCount, vertices, stride);
}

// As a strip, triangleCount + 2 vertices are read: the quads below pass 4 vertices and a count of
// 2.
void DirectX9SceneManager::drawUserTriangleStrip(uint32_t vertexFormat, const void* vertices, uint32_t triangleCount,
                                                 uint32_t stride)
{
    if (!device_)
        return;
    device_->SetFVF(vertexFormat);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, triangleCount, vertices, stride);
}

// Draws the bound texture over width by height pixels, blended and without depth test or culling.
// The matrices must already map pixels with y upwards, as begin2DYUp sets them, because the
// texture's top row goes to the larger y.
void DirectX9SceneManager::drawFullscreenQuad(float width, float height)
{
    if (!device_)
        return;
    IDirect3DDevice9* d = device_;
    for (DWORD stage = 0; stage < 2; ++stage) {
        d->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        d->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    // Device states only: the stored render-state values stay as they were.
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_BLENDOP, renderStates_[RS_BLEND_OP]);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The corners sit half a pixel low so that texels meet pixel centres under Direct3D 9's rules:
    // 800 wide runs from -0.5 to 799.5.
    const TexturedVertex quad[4] = {{-0.5f, -0.5f, 0.0f, 0.0f, 1.0f},
                                    {-0.5f, height - 0.5f, 0.0f, 0.0f, 0.0f},
                                    {width - 0.5f, -0.5f, 0.0f, 1.0f, 1.0f},
                                    {width - 0.5f, height - 0.5f, 0.0f, 1.0f, 0.0f}};
    drawUserTriangleStrip(kTexturedFormat, quad, 2, sizeof(TexturedVertex));
}

void DirectX9SceneManager::drawBillboard(const Vector3f* centre, const Matrix4f* view, float size)
{
    Vector3f corners[4];
    ComputeBillboardQuad(centre, view, corners, size, size);
    // The computed corners are taken in the order 3, 1, 2, 0 so that each pair of neighbours in
    // the strip shares an edge and the quad does not fold over itself.
    const TexturedVertex strip[4] = {{corners[3].x, corners[3].y, corners[3].z, 0.0f, 1.0f},
                                     {corners[1].x, corners[1].y, corners[1].z, 0.0f, 0.0f},
                                     {corners[2].x, corners[2].y, corners[2].z, 1.0f, 1.0f},
                                     {corners[0].x, corners[0].y, corners[0].z, 1.0f, 0.0f}};
    drawUserTriangleStrip(kTexturedFormat, strip, 2, sizeof(TexturedVertex));
}

// The quad is centred on the origin of the current world matrix, so placing it is the caller's
// business through the matrix stack.
void DirectX9SceneManager::drawQuad(float halfWidth, float halfHeight)
{
    const float a = halfWidth, b = halfHeight;
    const TexturedVertex strip[4] = {
        {-a, -b, 0.0f, 0.0f, 1.0f}, {-a, b, 0.0f, 0.0f, 0.0f}, {a, -b, 0.0f, 1.0f, 1.0f}, {a, b, 0.0f, 1.0f, 0.0f}};
    drawUserTriangleStrip(kTexturedFormat, strip, 2, sizeof(TexturedVertex));
}

void DirectX9SceneManager::drawBox(float halfX, float halfY, float halfZ, uint32_t)
{
    const float a = halfX, b = halfY, c = halfZ;
    struct Face {
        Vector3f normal;
        Vector3f corners[4];
    };
    // Opposite faces list their corners alike, so they wind oppositely seen from outside.
    const Face faces[6] = {
        {{0, 0, 1}, {{-a, -b, c}, {-a, b, c}, {a, -b, c}, {a, b, c}}},
        {{0, 0, -1}, {{-a, -b, -c}, {-a, b, -c}, {a, -b, -c}, {a, b, -c}}},
        {{-1, 0, 0}, {{-a, -b, -c}, {-a, b, -c}, {-a, -b, c}, {-a, b, c}}},
        {{1, 0, 0}, {{a, -b, -c}, {a, b, -c}, {a, -b, c}, {a, b, c}}},
        {{0, -1, 0}, {{-a, -b, -c}, {-a, -b, c}, {a, -b, -c}, {a, -b, c}}},
        {{0, 1, 0}, {{-a, b, -c}, {-a, b, c}, {a, b, -c}, {a, b, c}}},
    };
    for (const Face& face : faces) {
        // Each face is a strip of its own with four fresh vertices: corners cannot be shared
        // between faces because each face has its own normal.
        BoxVertex strip[4];
        for (int i = 0; i < 4; ++i) {
            const Vector3f& p = face.corners[i];
            // The texture coordinate is the position, for sampling a cube texture.
            strip[i] = {p.x, p.y, p.z, face.normal.x, face.normal.y, face.normal.z, p.x, p.y, p.z};
        }
        drawUserTriangleStrip(kBoxFormat, strip, 2, sizeof(BoxVertex));
    }
}

// ---- Buffers ----

namespace {

// The pool for the engine's pool code; the extended device has no managed pool.
D3DPOOL PoolFor(uint32_t pool, bool extended)
{
    D3DPOOL result;
    if (pool == 0) {
        result = D3DPOOL_DEFAULT;
    } else if (pool == 1) {
        result = D3DPOOL_MANAGED;
    } else if (pool == 2) {
        result = D3DPOOL_SYSTEMMEM;
    } else {
        // Managed memory survives a device reset, so an unknown code loses nothing.
        Log::instance().error("VIDEO_MEMORY_POOL undefined");
        result = D3DPOOL_MANAGED;
    }
    // This also covers the fallback for an unknown code, so no managed request reaches an extended
    // device, which would refuse it.
    if (extended && result == D3DPOOL_MANAGED)
        result = D3DPOOL_DEFAULT;
    return result;
}

DWORD UsageFor(uint32_t usage, bool extended)
{
    DWORD result = usage | D3DUSAGE_WRITEONLY;
    // Dynamic usage is refused together with the managed pool. PoolFor has moved extended
    // resources out of that pool, so the two functions must be kept in step.
    if (extended)
        result |= D3DUSAGE_DYNAMIC;
    return result;
}

} // namespace

// On success the caller owns the one reference in *buffer. The output is nulled before anything
// can fail, so after a false return without a device it does not hold a stale pointer.
bool DirectX9SceneManager::createVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, uint32_t pool,
                                              void** buffer, uint32_t)
{
    if (!buffer)
        return false;
    *buffer = nullptr;
    const D3DPOOL d3dPool = PoolFor(pool, extended_);
    if (!device_)
        return false;
    IDirect3DVertexBuffer9* created = nullptr;
    const HRESULT hr =
        device_->CreateVertexBuffer(length, UsageFor(usage, extended_), vertexFormat, d3dPool, &created, nullptr);
    *buffer = created;
    return hr == D3D_OK;
}

bool DirectX9SceneManager::createIndexBuffer(uint32_t length, uint32_t usage, uint32_t indexFormat, uint32_t pool,
                                             void** buffer, uint32_t)
{
    if (!buffer)
        return false;
    *buffer = nullptr;
    const D3DPOOL d3dPool = PoolFor(pool, extended_);
    D3DFORMAT format;
    if (indexFormat == 101) {
        format = D3DFMT_INDEX16;
    } else if (indexFormat == 102) {
        format = D3DFMT_INDEX32;
    } else {
        // An unknown code is logged and still passed to the device, whose result then decides what
        // the function returns.
        Log::instance().error("INDEX_FORMAT undefined");
        format = D3DFMT_UNKNOWN;
    }
    if (!device_)
        return false;
    IDirect3DIndexBuffer9* created = nullptr;
    const HRESULT hr = device_->CreateIndexBuffer(length, UsageFor(usage, extended_), format, d3dPool, &created, nullptr);
    *buffer = created;
    return hr == D3D_OK;
}

// The caller owns the new object. It keeps the device pointer of this moment, so it must not be
// built or bound after the device has been released.
VertexFormat* DirectX9SceneManager::newVertexFormat() { return new D3DXVertexFormat(device_); }

VertexBatch* DirectX9SceneManager::newVertexBatch() { return new D3DXVertexBatch(device_); }

// ---- Matrices ----

void DirectX9SceneManager::applyWorld()
{
    // The stack's top is the true world matrix and the device holds a copy, so each operation that
    // changes the top ends here. With an empty stack the device keeps its last matrix.
    if (device_ && !matrixStack_.empty())
        SetTransform(device_, D3DTS_WORLD, matrixStack_.top());
}

// Sends nothing to the device, unlike the operations that change the top.
void DirectX9SceneManager::pushMatrix() { matrixStack_.push(); }

void DirectX9SceneManager::popMatrix()
{
    matrixStack_.pop();
    applyWorld();
}

void DirectX9SceneManager::translate(Vector3f offset) { translate(offset.x, offset.y, offset.z); }

void DirectX9SceneManager::translate(float x, float y, float z)
{
    matrixStack_.translate(x, y, z);
    applyWorld();
}

void DirectX9SceneManager::loadIdentity()
{
    matrixStack_.loadIdentity();
    applyWorld();
}

void DirectX9SceneManager::scale(float x, float y, float z)
{
    matrixStack_.scale(x, y, z);
    applyWorld();
}

void DirectX9SceneManager::rotate(float degrees, float axisX, float axisY, float axisZ)
{
    // The stack takes radians: 90 degrees arrive as about 1.5708.
    matrixStack_.rotate(Vector3f{axisX, axisY, axisZ}, degrees * kDegreesToRadians);
    applyWorld();
}

// The world matrix goes through the stack, because one set on the device alone would be lost at
// the next stack operation. View and projection have no stack and go straight to the device, where
// the next applyCamera replaces them.
void DirectX9SceneManager::setMatrix(int kind, const Matrix4f* matrix)
{
    if (kind == MATRIX_PROJECTION || kind == MATRIX_VIEW) {
        if (device_)
            SetTransform(device_, kind == MATRIX_PROJECTION ? D3DTS_PROJECTION : D3DTS_VIEW, *matrix);
    } else if (kind == MATRIX_WORLD) {
        matrixStack_.loadMatrix(matrix->m);
        applyWorld();
    } else {
        Log::instance().error("DirectX9SceneManager::setMatrix() Unknown matrix type\n");
    }
}

// Keeps the same split as setMatrix. For view and projection the device multiplies its own current
// matrix, so without a device those two kinds do nothing.
void DirectX9SceneManager::multiplyMatrix(int kind, const Matrix4f* matrix)
{
    if (kind == MATRIX_PROJECTION || kind == MATRIX_VIEW) {
        if (device_)
            MultiplyTransform(device_, kind == MATRIX_PROJECTION ? D3DTS_PROJECTION : D3DTS_VIEW, *matrix);
    } else if (kind == MATRIX_WORLD) {
        matrixStack_.multiply(matrix->m);
        applyWorld();
    } else {
        Log::instance().error("DirectX9SceneManager::multiplyMatrix() Unknown matrix type\n");
    }
}

// ---- Points ----

Viewport DirectX9SceneManager::deviceViewport()
{
    D3DVIEWPORT9 v;
    // Without a device the result is all zeros, depth range included.
    std::memset(&v, 0, sizeof v);
    if (device_)
        device_->GetViewport(&v);
    return Viewport{v.X, v.Y, v.Width, v.Height, v.MinZ, v.MaxZ};
}

Matrix4f DirectX9SceneManager::deviceMatrix(D3DTRANSFORMSTATETYPE type)
{
    Matrix4f m;
    // Identity is the answer when the device is absent or refuses the read, so the projection
    // helpers still get a defined matrix.
    MatrixIdentity4x4(m);
    D3DMATRIX d;
    if (device_ && device_->GetTransform(type, &d) == D3D_OK)
        std::memcpy(m.m, &d, sizeof m.m);
    return m;
}

// Uses the matrices set on the device at this moment, so a 2D mode in force changes the result.
void DirectX9SceneManager::unproject(const Vector3f* screenPoint, Vector3f* out)
{
    *out = Vec3Unproject(*screenPoint, deviceViewport(), deviceMatrix(D3DTS_PROJECTION), deviceMatrix(D3DTS_VIEW),
                         deviceMatrix(D3DTS_WORLD));
}

void DirectX9SceneManager::project(const Vector3f* point, Vector3f* out, const Matrix4f* world, const Matrix4f* view,
                                   const Matrix4f* projection)
{
    // Each matrix may be null on its own and is then read from the device; a caller can give just
    // a world matrix and keep the current view and projection.
    const Matrix4f w = world ? *world : deviceMatrix(D3DTS_WORLD);
    const Matrix4f v = view ? *view : deviceMatrix(D3DTS_VIEW);
    const Matrix4f p = projection ? *projection : deviceMatrix(D3DTS_PROJECTION);
    *out = Vec3Project(*point, deviceViewport(), p, v, w);
}

} // namespace kel
