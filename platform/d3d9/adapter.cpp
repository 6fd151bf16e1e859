// The adapter probe, its capabilities, and the Direct3D object with its creators.
#include "d3d9/adapter.h"
#include "d3d9/device.h"
#include "win32/native_window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>

#include <unistd.h>

namespace d3d9 {
namespace {

// These names come from extensions, not core OpenGL of every version. Query() asks for each one
// only after HasExtension() has found an extension that defines it; otherwise the query would
// raise GL_INVALID_ENUM and leave its output as it was.
constexpr GLenum kMaxAnisotropyQuery = 0x84FF;   // GL_MAX_TEXTURE_MAX_ANISOTROPY
constexpr GLenum kNvxTotalMemoryKb = 0x9048;     // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
constexpr GLenum kAtiTextureFreeMemory = 0x87FC; // GL_TEXTURE_FREE_MEMORY_ATI

// Walks the indexed extension list and compares whole names, so an extension whose name merely
// begins with the wanted one does not match. Needs a current context.
bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext && std::strcmp(ext, name) == 0)
            return true;
    }
    return false;
}

// glGetString returns null on an error, and building a std::string from null is undefined, so null
// becomes empty text.
std::string GLText(GLenum name)
{
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// sysconf returns -1 on failure, so both values are tested before they lose their sign. The
// product is taken in 64 bits: 4194304 pages of 4096 bytes give 16 GiB, which a 32-bit long could
// not hold.
uint64_t SystemMemory()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

} // namespace

bool IsSoftwareRenderer(const std::string& renderer)
{
    std::string lower = renderer;
    // The names below are lower case, so the copy is lowered first. The cast to unsigned char is
    // needed because tolower is undefined for negative values, which a plain char can have.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

namespace {

// Reads everything the layer reports from the current context.
std::unique_ptr<AdapterInfo> Query()
{
    auto info = std::make_unique<AdapterInfo>();
    info->renderer = GLText(GL_RENDERER);
    info->vendor = GLText(GL_VENDOR);
    info->version = GLText(GL_VERSION);
    info->software = IsSoftwareRenderer(info->renderer);
    glGetIntegerv(GL_MAJOR_VERSION, &info->glMajor);
    glGetIntegerv(GL_MINOR_VERSION, &info->glMinor);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info->maxTextureSize);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &info->max3DTextureSize);
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &info->maxCubeMapSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &info->maxRenderbufferSize);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &info->maxDrawBuffers);
    // Both extensions use the same query value, so either one will do. Without them maxAnisotropy
    // keeps its default of 1, which makes FillCaps leave out the anisotropic filter.
    if (HasExtension("GL_EXT_texture_filter_anisotropic") || HasExtension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat aniso = 1.0f;
        glGetFloatv(kMaxAnisotropyQuery, &aniso);
        info->maxAnisotropy = std::max(1, static_cast<int>(aniso));
    }
    // The range comes back as smallest, then largest. The initial values remain if the query
    // fails, so the reported maximum is then 1.
    GLfloat points[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, points);
    info->maxPointSize = points[1];

    size_t count = 0;
    const FormatInfo* formats = AllFormats(&count);
    for (size_t i = 0; i < count; ++i) {
        const FormatInfo& f = formats[i];
        if (!(f.flags & (kFormatRenderTarget | kFormatDepth)))
            continue;
        // Several Direct3D formats can share one OpenGL storage format. Each storage format is
        // queried and recorded once, which keeps the table short for the linear search in
        // MaxSamplesFor().
        bool known = false;
        for (const auto& entry : info->maxSamples)
            known = known || entry.first == f.internalFormat;
        if (known)
            continue;
        // A format with no sample counts is still recorded, with 0. The buffer length of 1 makes
        // the driver write just the first count, and OpenGL lists them in descending order.
        GLint n = 0, largest = 0;
        glGetInternalformativ(GL_RENDERBUFFER, f.internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &n);
        if (n > 0)
            glGetInternalformativ(GL_RENDERBUFFER, f.internalFormat, GL_SAMPLES, 1, &largest); // largest first
        info->maxSamples.emplace_back(f.internalFormat, largest);
    }

    // Both extensions report kibibytes, hence the factor of 1024. The first gives the total
    // memory, the second the free memory, whose first element is the total free in the pool.
    uint64_t memory = 0;
    if (HasExtension("GL_NVX_gpu_memory_info")) {
        GLint kb = 0;
        glGetIntegerv(kNvxTotalMemoryKb, &kb);
        memory = static_cast<uint64_t>(kb) * 1024;
    } else if (HasExtension("GL_ATI_meminfo")) {
        GLint kb[4] = {0, 0, 0, 0};
        glGetIntegerv(kAtiTextureFreeMemory, kb);
        memory = static_cast<uint64_t>(kb[0]) * 1024;
    } else {
        // A software rasteriser textures from system memory: offer half of it.
        memory = SystemMemory() / 2;
    }
    // The figure is capped at 4095 MiB and rounded down to a whole MiB. A card with 8 GiB reports
    // 0xFFF00000, while 2000500 KiB (about 1953.6 MiB) becomes 1953 MiB.
    const uint64_t cap = 0xFFF00000u; // the count is a 32-bit UINT
    memory = std::min(memory, cap) & ~static_cast<uint64_t>(0xFFFFF);
    info->textureMemory = memory;
    // OpenGL holds an error flag until it is read, and one call returns one flag, so the loop
    // drains whatever the queries raised.
    while (glGetError() != GL_NO_ERROR) {
    }
    return info;
}

// FNV-1a: xor in a byte, then multiply, with the product wrapping modulo 2^32. The seed is a
// parameter so that one text's hash can start the next, which makes the second result depend on
// both texts.
uint32_t Hash(const std::string& text, uint32_t seed)
{
    uint32_t h = seed;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

// Text longer than the field is cut off, and the result is terminated as long as size is not 0.
// The "%s" format keeps percent signs in a driver's name from being read as conversions.
void CopyText(char* out, size_t size, const std::string& text)
{
    std::snprintf(out, size, "%s", text.c_str());
}

// Returns 0 for a format that was not recorded, the same as for one without multisampling. Callers
// can treat both as "no count available".
int MaxSamplesFor(const AdapterInfo& adapter, GLenum internalFormat)
{
    for (const auto& entry : adapter.maxSamples)
        if (entry.first == internalFormat)
            return entry.second;
    return 0;
}

// The sample counts a non-maskable quality level stands for, lowest first.
std::vector<int> NonMaskableLevels(int maxSamples)
{
    // The index in this list is the quality value an application passes, and the length is the
    // number of levels reported to it. A maximum of 8 gives {2, 4, 8}, 6 gives {2, 4}, and 0 or 1
    // gives an empty list.
    std::vector<int> levels;
    for (int n = 2; n <= maxSamples && n <= 16; n *= 2)
        levels.push_back(n);
    return levels;
}

} // namespace

// SDL keeps these attributes as global state and reads them when a window or context is created,
// so this must run before either. Sharing is off, so a new context does not see the objects of the
// one that is current.
void SetContextAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

// The lock lets one thread probe while others wait for its result. Only success is remembered:
// after a failure the next call probes again. The returned object is never freed, so a Direct3D
// object can hold a plain reference to it.
const AdapterInfo* Adapter()
{
    static std::mutex lock;
    static AdapterInfo* probed = nullptr; // kept for the whole process
    std::lock_guard<std::mutex> guard(lock);
    if (probed)
        return probed;

    // A hidden window of our own, because the adapter is queried before any device window is known.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    // Creating the probe context makes it current in place of the caller's, so the caller's window
    // and context are noted first and put back after the probe.
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SetContextAttributes();
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return nullptr;
    std::unique_ptr<AdapterInfo> info;
    // SDL_GL_CreateContext leaves the new context current, which Query() relies on. The context is
    // deleted before its window, and info stays null if no context could be made.
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        info = Query();
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    // Without this the calling thread would be left with no current context, and its later OpenGL
    // calls would have nothing to act on.
    if (previousContext)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    // Major and minor fold into one number: 4.5 gives 45 and passes, 4.4 gives 44 and is refused.
    // The layer calls functions such as glCreateBuffers that became core in 4.5.
    if (!info || info->glMajor * 10 + info->glMinor < 45)
        return nullptr;
    probed = info.release();
    return probed;
}

HRESULT SampleCount(const AdapterInfo& adapter, const FormatInfo& format, D3DMULTISAMPLE_TYPE type, DWORD quality,
                    int* samples)
{
    *samples = 0;
    // No multisampling is valid for every format, so this is decided before the format flags are
    // looked at. The count stays 0, and only quality 0 makes sense with it.
    if (type == D3DMULTISAMPLE_NONE)
        return quality == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    if (!(format.flags & (kFormatRenderTarget | kFormatDepth)))
        return D3DERR_NOTAVAILABLE;
    int largest = MaxSamplesFor(adapter, format.internalFormat);
    // Here the quality selects the sample count. With a largest count of 8, quality 1 gives 4
    // samples and quality 3 is past the end, thus an invalid call. A format with no levels is
    // reported as unavailable whatever the quality.
    if (type == D3DMULTISAMPLE_NONMASKABLE) {
        std::vector<int> levels = NonMaskableLevels(largest);
        if (levels.empty())
            return D3DERR_NOTAVAILABLE;
        if (quality >= levels.size())
            return D3DERR_INVALIDCALL;
        *samples = levels[quality];
        return D3D_OK;
    }
    // The maskable types have enum values equal to their sample counts, so the type can be
    // compared with the largest count and cast to it directly.
    if (type < D3DMULTISAMPLE_2_SAMPLES || type > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    // OpenGL rounds a request up to the next count it has, so every count up to the largest works.
    if (static_cast<int>(type) > largest)
        return D3DERR_NOTAVAILABLE;
    // A maskable type has one quality level, number 0, in agreement with the single level
    // CheckDeviceMultiSampleType() reports. This test follows the count test, so an unsupported
    // count is reported as unavailable even when the quality is bad too.
    if (quality != 0)
        return D3DERR_INVALIDCALL;
    *samples = static_cast<int>(type);
    return D3D_OK;
}

// A surface has to fit both the texture and the renderbuffer limit, so the smaller one counts:
// 16384 and 8192 give 8192.
int MaxSurfaceSize(const AdapterInfo& adapter) { return std::min(adapter.maxTextureSize, adapter.maxRenderbufferSize); }

// Shader model 2.0 with the fixed-function features the later stages emulate.
void FillCaps(const AdapterInfo& adapter, D3DCAPS9* caps)
{
    // Everything starts at zero, so a capability not set below is reported as absent. Adding a
    // feature to the layer therefore means setting its bit here as well, and a bit set here is a
    // promise applications will act on.
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = 0;
    caps->Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP;
    caps->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                    D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                    D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_TEXTURENONLOCALVIDMEM |
                    D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                    D3DDEVCAPS_CANBLTSYSTONONLOCAL | D3DDEVCAPS_PUREDEVICE;
    // A rasteriser on the processor is reported as Direct3D reports one: without hardware rasterisation.
    if (!adapter.software)
        caps->DevCaps |= D3DDEVCAPS_HWRASTERIZATION;
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                              D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                              D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_INDEPENDENTWRITEMASKS |
                              D3DPMISCCAPS_FOGANDSPECULARALPHA | D3DPMISCCAPS_SEPARATEALPHABLEND |
                              D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS | D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    caps->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                       D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE |
                       D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG |
                       D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_SCISSORTEST |
                       D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS |
                       D3DPRASTERCAPS_MULTISAMPLE_TOGGLE;
    // One bit for each of the eight comparison functions, from NEVER to ALWAYS.
    const DWORD allCompares = 0xFF;
    caps->ZCmpCaps = allCompares;
    caps->AlphaCmpCaps = allCompares;
    caps->SrcBlendCaps = 0x3FFF; // ZERO through BLENDFACTOR
    caps->DestBlendCaps = 0x3FFF;
    caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                      D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    // Neither the power-of-two nor the square-only restriction is set, which tells applications
    // that textures may have any width and height up to the maximum.
    caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                        D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP |
                        D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    const DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // Anisotropic minification is offered for plain textures alone, and only if the probe found
    // more than 1. Cube and volume textures get the basic filters.
    caps->TextureFilterCaps = filters | (adapter.maxAnisotropy > 1 ? D3DPTFILTERCAPS_MINFANISOTROPIC : 0);
    caps->CubeTextureFilterCaps = filters;
    caps->VolumeTextureFilterCaps = filters;
    const DWORD address = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                          D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    caps->TextureAddressCaps = address;
    caps->VolumeTextureAddressCaps = address;
    caps->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
    caps->MaxTextureWidth = static_cast<DWORD>(adapter.maxTextureSize);
    caps->MaxTextureHeight = static_cast<DWORD>(adapter.maxTextureSize);
    caps->MaxVolumeExtent = static_cast<DWORD>(adapter.max3DTextureSize);
    caps->MaxTextureRepeat = 8192;
    // As large as the maximum size, so even a texture of full width and height 1 is within the
    // limit.
    caps->MaxTextureAspectRatio = static_cast<DWORD>(adapter.maxTextureSize);
    caps->MaxAnisotropy = static_cast<DWORD>(adapter.maxAnisotropy);
    caps->MaxVertexW = 1e10f;
    caps->GuardBandLeft = -32768.0f;
    caps->GuardBandTop = -32768.0f;
    caps->GuardBandRight = 32768.0f;
    caps->GuardBandBottom = 32768.0f;
    caps->StencilCaps = 0x1FF; // KEEP through TWOSIDED
    // The low bits hold the number of texture coordinate sets a fixed-function vertex may carry,
    // here 8; the flag adds a point size per vertex.
    caps->FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    // The mask covers the 26 texture operations, from DISABLE to LERP. Premodulation and the two
    // environment bump mapping operations are taken out, so 23 remain.
    caps->TextureOpCaps = 0x03FFFFFF & ~(D3DTEXOPCAPS_PREMODULATE | D3DTEXOPCAPS_BUMPENVMAP |
                                         D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    caps->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                 D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps->MaxActiveLights = 8;
    caps->MaxUserClipPlanes = 6;
    // Zero here and in the next field says that fixed-function vertex blending is not offered.
    caps->MaxVertexBlendMatrices = 0;
    caps->MaxVertexBlendMatrixIndex = 0;
    caps->MaxPointSize = adapter.maxPointSize;
    caps->MaxPrimitiveCount = 0x00FFFFFF;
    caps->MaxVertexIndex = 0x00FFFFFF;
    caps->MaxStreams = 16;
    caps->MaxStreamStride = 255;
    caps->VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps->MaxVertexShaderConst = 256;
    caps->PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps->PixelShader1xMaxValue = 8.0f;
    caps->DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES |
                     D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET;
    caps->MasterAdapterOrdinal = 0;
    caps->AdapterOrdinalInGroup = 0;
    caps->NumberOfAdaptersInGroup = 1;
    caps->DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                      D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N |
                      D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    // Limited by both the driver and the layer's own constant: a driver with 8 draw buffers still
    // reports no more than kMaxRenderTargets.
    caps->NumSimultaneousRTs = static_cast<DWORD>(std::min(adapter.maxDrawBuffers, static_cast<int>(kMaxRenderTargets)));
    caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                  D3DPTFILTERCAPS_MAGFLINEAR;
    // Both 2.x structures carry no optional features and the minimum depths and register counts,
    // in keeping with the plain 2.0 shader versions above.
    caps->VS20Caps = {0, D3DVS20_MIN_DYNAMICFLOWCONTROLDEPTH, D3DVS20_MIN_NUMTEMPS, D3DVS20_MIN_STATICFLOWCONTROLDEPTH};
    caps->PS20Caps = {0, D3DPS20_MIN_DYNAMICFLOWCONTROLDEPTH, D3DPS20_MIN_NUMTEMPS, D3DPS20_MIN_STATICFLOWCONTROLDEPTH,
                      D3DPS20_MIN_NUMINSTRUCTIONSLOTS};
    // No vertex texture filtering, which matches CheckDeviceFormat() refusing
    // D3DUSAGE_QUERY_VERTEXTEXTURE.
    caps->VertexTextureFilterCaps = 0;
    caps->MaxVShaderInstructionsExecuted = 65535;
    caps->MaxPShaderInstructionsExecuted = 96;
}

// ---- Direct3D object ----------------------------------------------------------------------------

Direct3D::Direct3D(const AdapterInfo& adapter) : adapter_(adapter) {}

// Gives back the video subsystem reference that Direct3DCreate9() took. SDL counts these, so video
// stays up while another user still holds one. The destructor is private: objects end through
// Release().
Direct3D::~Direct3D() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

// A successful query adds a reference that the caller must release. On an unknown interface the
// output is cleared, so the caller never keeps a stale pointer.
HRESULT Direct3D::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3D9) {
        AddRef();
        *object = static_cast<IDirect3D9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count starts at 1 for the creator, so the first AddRef() returns 2.
ULONG Direct3D::AddRef() { return ++refs_; }

ULONG Direct3D::Release()
{
    // The compare-and-swap loop keeps the count from wrapping below zero: a plain decrement at 0
    // would give a huge unsigned value. When another thread changes the count first, the failed
    // exchange reloads current and the loop tries again.
    ULONG current = refs_.load();
    do {
        if (current == 0)
            return 0;
    } while (!refs_.compare_exchange_weak(current, current - 1));
    // Just one thread can make the step from 1 to 0, so the object is deleted once. The return
    // value comes from the local copy, because members are gone after the delete.
    if (current == 1)
        delete this;
    return current - 1;
}

HRESULT Direct3D::CheckAdapter(UINT adapter, D3DDEVTYPE type) const
{
    // The ordinal is tested before the type, so a wrong adapter is an invalid call even with a
    // type that would be reported as unavailable.
    if (adapter != 0)
        return D3DERR_INVALIDCALL;
    if (type == D3DDEVTYPE_HAL)
        return D3D_OK;
    // There is no reference rasteriser or software device, as on a system without the SDK.
    if (type == D3DDEVTYPE_REF || type == D3DDEVTYPE_SW || type == D3DDEVTYPE_NULLREF)
        return D3DERR_NOTAVAILABLE;
    return D3DERR_INVALIDCALL;
}

UINT Direct3D::GetAdapterCount() { return 1; }

HRESULT Direct3D::GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier)
{
    if (Adapter != 0 || !pIdentifier)
        return D3DERR_INVALIDCALL;
    D3DADAPTER_IDENTIFIER9& id = *pIdentifier;
    // Fields not filled in below stay zero, among them the device id of a hardware renderer and
    // the vendor id when no known name is found.
    std::memset(&id, 0, sizeof id);
    CopyText(id.Driver, sizeof id.Driver, "OpenGL " + adapter_.version);
    CopyText(id.Description, sizeof id.Description, adapter_.renderer);
    CopyText(id.DeviceName, sizeof id.DeviceName, "\\\\.\\DISPLAY1");
    // Major version in the high word, minor in the low one: OpenGL 4.5 gives 0x00040005.
    id.DriverVersion.u.HighPart = (adapter_.glMajor << 16) | adapter_.glMinor;
    id.DriverVersion.u.LowPart = 0;
    // The maker's name may be in either text, so both are searched. The search must stay
    // case-sensitive: "Corporation" contains "ati" in lower case, so ignoring case would take
    // "Intel Corporation" for the second maker.
    std::string who = adapter_.vendor + " " + adapter_.renderer;
    if (who.find("NVIDIA") != std::string::npos)
        id.VendorId = 0x10DE;
    else if (who.find("AMD") != std::string::npos || who.find("ATI") != std::string::npos)
        id.VendorId = 0x1002;
    else if (who.find("Intel") != std::string::npos)
        id.VendorId = 0x8086;
    // A software rasteriser carries the identifiers of Direct3D's own, the basic render driver.
    if (adapter_.software) {
        id.VendorId = kSoftwareVendorId;
        id.DeviceId = kSoftwareDeviceId;
    }
    // OpenGL does not tell the PCI device; a stable identifier is made from the driver's names.
    uint32_t h1 = Hash(who, 2166136261u), h2 = Hash(adapter_.version, h1);
    // The first hash covers vendor and renderer, and the second continues from it over the version
    // text. A new version string thus changes the h2 parts and leaves the h1 parts. An h2 of
    // 0xAABBCCDD is stored as the words 0xCCDD and 0xAABB, and the byte 0xCC.
    id.DeviceIdentifier = {h1, static_cast<WORD>(h2), static_cast<WORD>(h2 >> 16),
                           {static_cast<BYTE>(h1 >> 24), static_cast<BYTE>(h2 >> 8), 0x80, 0, 0, 0, 0, 1}};
    id.WHQLLevel = 0;
    (void)Flags;
    return D3D_OK;
}

std::vector<D3DDISPLAYMODE> Direct3D::Modes(D3DFORMAT format) const
{
    std::vector<D3DDISPLAYMODE> modes;
    // Only this display format is offered. Any other gives an empty list, which the callers turn
    // into a count of 0 or D3DERR_NOTAVAILABLE.
    if (format != D3DFMT_X8R8G8B8)
        return modes;
    // SDL returns a negative count on failure; the loop then does not run and the desktop mode
    // alone can fill the list.
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0)
            continue;
        // Drops modes such as 16-bit RGB565. The limit is 24 and not 32 because SDL counts only
        // the colour bits of an XRGB format. A mode of unknown format is kept.
        if (m.format != SDL_PIXELFORMAT_UNKNOWN && SDL_BITSPERPIXEL(m.format) < 24)
            continue;
        modes.push_back({static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate), format});
    }
    // Some drivers (SDL's offscreen one) list no usable mode; the desktop's mode is always one.
    D3DDISPLAYMODE desktop = CurrentMode();
    // CurrentMode() gives zero sizes when SDL cannot tell the mode, and such an entry must not
    // reach the list.
    if (desktop.Width && desktop.Height)
        modes.push_back(desktop);
    auto key = [](const D3DDISPLAYMODE& m) { return std::make_tuple(m.Width, m.Height, m.RefreshRate); };
    // std::unique removes only neighbouring duplicates, so sorting has to come first. The
    // desktop's mode usually duplicates a listed one: two entries of 1920x1080 at 60 Hz become
    // one. Sorting also gives the mode index a steady meaning, from narrowest to widest.
    std::sort(modes.begin(), modes.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    modes.erase(std::unique(modes.begin(), modes.end(), [&](const auto& a, const auto& b) { return key(a) == key(b); }),
                modes.end());
    return modes;
}

D3DDISPLAYMODE Direct3D::CurrentMode() const
{
    SDL_DisplayMode m;
    // The desktop mode is asked for only when the current one is not to be had. If both fail, the
    // zero sizes tell callers that no mode is known.
    if (SDL_GetCurrentDisplayMode(0, &m) != 0 && SDL_GetDesktopDisplayMode(0, &m) != 0)
        return {0, 0, 0, D3DFMT_X8R8G8B8};
    // The format is reported as X8R8G8B8 whatever SDL says, since it is the one display format the
    // Check methods accept.
    return {static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate), D3DFMT_X8R8G8B8};
}

UINT Direct3D::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format)
{
    return Adapter == 0 ? static_cast<UINT>(Modes(Format).size()) : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode)
{
    if (Adapter != 0 || !pMode)
        return D3DERR_INVALIDCALL;
    // The list is built afresh on each call, so an index is good only while the display's modes
    // stay as they were when GetAdapterModeCount() counted them.
    std::vector<D3DDISPLAYMODE> modes = Modes(Format);
    // Tested before the index, so an unsupported format is told apart from an index past the end.
    if (modes.empty())
        return D3DERR_NOTAVAILABLE;
    if (Mode >= modes.size())
        return D3DERR_INVALIDCALL;
    *pMode = modes[Mode];
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    if (Adapter != 0 || !pMode)
        return D3DERR_INVALIDCALL;
    *pMode = CurrentMode();
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                  D3DFORMAT BackBufferFormat, BOOL bWindowed)
{
    HRESULT hr = CheckAdapter(Adapter, DevType);
    if (FAILED(hr))
        return hr;
    if (AdapterFormat != D3DFMT_X8R8G8B8)
        return D3DERR_NOTAVAILABLE;
    // An unknown back buffer format means "use the display's format", which Direct3D allows only
    // for a windowed device.
    if (BackBufferFormat == D3DFMT_UNKNOWN)
        return bWindowed ? D3D_OK : D3DERR_INVALIDCALL;
    const FormatInfo* f = FindFormat(BackBufferFormat);
    return f && (f->flags & kFormatBackBuffer) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                    D3DRESOURCETYPE RType, D3DFORMAT CheckFormat)
{
    HRESULT hr = CheckAdapter(Adapter, DeviceType);
    if (FAILED(hr))
        return hr;
    if (AdapterFormat != D3DFMT_X8R8G8B8)
        return D3DERR_INVALIDCALL;
    const FormatInfo* f = FindFormat(CheckFormat);
    if (!f)
        return D3DERR_NOTAVAILABLE;
    // These usages are turned down for every format and resource type, before any closer look at
    // the format.
    const DWORD unsupportedQueries = D3DUSAGE_QUERY_LEGACYBUMPMAP | D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE |
                                     D3DUSAGE_QUERY_VERTEXTEXTURE | D3DUSAGE_DMAP | D3DUSAGE_RTPATCHES |
                                     D3DUSAGE_NPATCHES;
    if (Usage & unsupportedQueries)
        return D3DERR_NOTAVAILABLE;
    const bool renderTarget = (Usage & D3DUSAGE_RENDERTARGET) != 0;
    const bool depthStencil = (Usage & D3DUSAGE_DEPTHSTENCIL) != 0;
    if (renderTarget && !(f->flags & kFormatRenderTarget))
        return D3DERR_NOTAVAILABLE;
    // Blending is answered from the render target flag alone: a format that can be rendered to is
    // reported as able to blend.
    if ((Usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !(f->flags & kFormatRenderTarget))
        return D3DERR_NOTAVAILABLE;
    // Usage and format must agree both ways. A depth format asked for without the depth usage
    // fails, and so does a colour format asked for with it.
    if (depthStencil != ((f->flags & kFormatDepth) != 0))
        return D3DERR_NOTAVAILABLE;
    switch (RType) {
    case D3DRTYPE_SURFACE:
        if (f->flags & kFormatBuffer)
            return D3DERR_NOTAVAILABLE;
        break;
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:
    case D3DRTYPE_VOLUMETEXTURE:
        // Depth formats are refused for all three texture types, so a depth buffer can only be a
        // plain surface.
        if (!(f->flags & kFormatTexture) || depthStencil)
            return D3DERR_NOTAVAILABLE;
        if (RType == D3DRTYPE_VOLUMETEXTURE && renderTarget)
            return D3DERR_NOTAVAILABLE;
        // A dynamic render target is a contradiction in the request, not a gap in the format,
        // hence the different error.
        if ((Usage & D3DUSAGE_DYNAMIC) && renderTarget)
            return D3DERR_INVALIDCALL;
        // This is a success code: the texture can be created, but its mipmaps will not be
        // generated. Callers using SUCCEEDED() go on, and only an exact comparison sees the
        // difference.
        if ((Usage & D3DUSAGE_AUTOGENMIPMAP) && (f->flags & kFormatCompressed))
            return D3DOK_NOAUTOGEN;
        break;
    case D3DRTYPE_VERTEXBUFFER:
        return CheckFormat == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
        return CheckFormat == D3DFMT_INDEX16 || CheckFormat == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                             BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                             DWORD* pQualityLevels)
{
    // Errors are carried in hr instead of returned at once, so that the level count is written on
    // every path, with 0 for a failure.
    HRESULT hr = CheckAdapter(Adapter, DeviceType);
    const FormatInfo* f = FindFormat(SurfaceFormat);
    if (SUCCEEDED(hr) && (!f || !(f->flags & (kFormatRenderTarget | kFormatDepth))))
        hr = D3DERR_NOTAVAILABLE;
    DWORD levels = 0;
    if (SUCCEEDED(hr)) {
        if (MultiSampleType == D3DMULTISAMPLE_NONMASKABLE) {
            // A largest count of 8 has the levels 2, 4 and 8, so 3 is reported and qualities 0 to
            // 2 are valid in SampleCount().
            levels = static_cast<DWORD>(NonMaskableLevels(MaxSamplesFor(adapter_, f->internalFormat)).size());
            hr = levels ? D3D_OK : D3DERR_NOTAVAILABLE;
        } else {
            int samples = 0;
            // Asked with quality 0, the one level a maskable type has. No multisampling also
            // succeeds here and reports one level.
            hr = SampleCount(adapter_, *f, MultiSampleType, 0, &samples);
            levels = SUCCEEDED(hr) ? 1 : 0;
        }
    }
    if (pQualityLevels)
        *pQualityLevels = levels;
    (void)Windowed;
    return hr;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                         D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat)
{
    HRESULT hr = CheckAdapter(Adapter, DeviceType);
    if (FAILED(hr))
        return hr;
    const FormatInfo* rt = FindFormat(RenderTargetFormat);
    const FormatInfo* ds = FindFormat(DepthStencilFormat);
    if (AdapterFormat != D3DFMT_X8R8G8B8 || !rt || !ds)
        return D3DERR_NOTAVAILABLE;
    // Any render target format goes with any depth format; there is no rule about matching bit
    // depths.
    return (rt->flags & kFormatRenderTarget) && (ds->flags & kFormatDepth) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                              D3DFORMAT TargetFormat)
{
    HRESULT hr = CheckAdapter(Adapter, DeviceType);
    if (FAILED(hr))
        return hr;
    const FormatInfo* src = FindFormat(SourceFormat);
    const FormatInfo* dst = FindFormat(TargetFormat);
    // Conversion is accepted between any two render target formats, including a format and itself.
    // The null tests come first, so the flags are read only for known formats.
    return src && dst && (src->flags & kFormatRenderTarget) && (dst->flags & kFormatRenderTarget)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps)
{
    if (!pCaps)
        return D3DERR_INVALIDCALL;
    HRESULT hr = CheckAdapter(Adapter, DeviceType);
    if (FAILED(hr))
        return hr;
    FillCaps(adapter_, pCaps);
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS* pPresentationParameters,
                               IDirect3DDevice9** ppReturnedDeviceInterface)
{
    // The output pointer is needed before anything else can be reported. It is cleared ahead of
    // the remaining checks, so a refused adapter or type leaves null behind.
    if (!ppReturnedDeviceInterface)
        return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    HRESULT hr = CheckAdapter(Adapter, DeviceType);
    if (FAILED(hr))
        return hr;
    // Focus window, flags and presentation parameters are passed on unexamined; only adapter and
    // device type are decided here.
    return Device::Create(this, hFocusWindow, BehaviorFlags, pPresentationParameters, ppReturnedDeviceInterface);
}

} // namespace d3d9

IDirect3D9* Direct3DCreate9(UINT SDKVersion)
{
    UINT version = SDKVersion & 0x7FFFFFFFu; // the top bit asks for the debug runtime
    // Besides the current SDK version the one just before it is accepted; any other gives null.
    if (version != D3D_SDK_VERSION && version != D3D_SDK_VERSION - 1)
        return nullptr;
    // The order matters: Adapter() creates a window and needs SDL video running. From here on this
    // call owns one video subsystem reference, returned below if the probe fails and otherwise by
    // the destructor of the new object.
    if (!platform::StartVideo() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    const d3d9::AdapterInfo* adapter = d3d9::Adapter();
    if (!adapter) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The caller receives the object's first reference and ends it with Release(). The adapter
    // data it refers to outlives it.
    return new d3d9::Direct3D(*adapter);
}

HRESULT Direct3DCreate9Ex(UINT SDKVersion, IDirect3D9Ex** ppD3D)
{
    (void)SDKVersion;
    if (ppD3D)
        *ppD3D = nullptr;
    // The extended interface is refused for every version and the output is cleared, so an
    // application can fall back to Direct3DCreate9().
    return D3DERR_NOTAVAILABLE;
}
