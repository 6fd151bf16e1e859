// The Direct3D object: creators, caps, adapter identifier, modes, format checks, creation refusals, error texts.
#include "D3D9Fixture.h"

#include "d3d9/rasteriser.h"
#include "d3d9/dxerr.h"

// The GL headers test this macro while they are being read, so it has to be defined before the
// include; set later, it would declare nothing.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A plain TEST without the fixture: the creators are called with no window registered and no video
// subsystem started by the test.
TEST(D3D9CreateTest, OnlyThePlainInterfaceOfTheRightVersionIsMade)
{
    // The pointer starts at a non-null dummy, so finding null afterwards proves that the refusing
    // call wrote to it.
    IDirect3D9Ex* ex = reinterpret_cast<IDirect3D9Ex*>(1);
    EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &ex), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(ex, nullptr);
    // One above the header's constant plays a program built against another SDK. This creator
    // returns the object itself and has no HRESULT to give, so null is its only way to refuse.
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION + 1), nullptr);
}

// The caps are read first from the Direct3D object alone and later compared with what OpenGL and
// the device say, so all three sources have to agree.
TEST_F(D3D9Test, CapsReportShaderModel2AndTheDriversLimits)
{
    D3DCAPS9 caps;
    // Asked before MakeDevice: a program reads the caps to decide how to create its device, so the
    // driver's limits must already be in them.
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // Read the way the engine reads them: major in bits 8-15, minor in bits 0-7.
    EXPECT_EQ((caps.VertexShaderVersion >> 8) & 0xFF, 2u);
    EXPECT_EQ(caps.VertexShaderVersion & 0xFF, 0u);
    EXPECT_EQ((caps.PixelShaderVersion >> 8) & 0xFF, 2u);
    EXPECT_EQ(caps.PixelShaderVersion & 0xFF, 0u);
    // The version macros carry a tag in the upper 16 bits. A bare 0x0200 would pass the two byte
    // checks above but fail here, because it is smaller than 0xFFFE0200.
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
    EXPECT_GE(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    // The whole word: 0xFFFE marks a vertex shader version and 0xFFFF a pixel shader version, and
    // the low half 0x0200 is 2.0. Shifting 0xFFFE0200 right by 8 and masking with 0xFF gives the 2
    // that is checked above.
    EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0200u);
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0200u);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS);
    EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE);

    // glGetIntegerv needs a current OpenGL context, and creating the device is what provides one
    // here. Moving the query above this call would leave maxTexture at 0.
    MakeDevice();
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    EXPECT_EQ(caps.MaxTextureWidth, static_cast<DWORD>(maxTexture));
    EXPECT_EQ(caps.MaxTextureHeight, static_cast<DWORD>(maxTexture));
    D3DCAPS9 deviceCaps;
    ASSERT_EQ(device_->GetDeviceCaps(&deviceCaps), D3D_OK);
    // Comparing bytes covers the fields that no line here names. Neither structure is cleared
    // beforehand, so both calls have to fill all of it for the comparison to hold.
    EXPECT_EQ(std::memcmp(&caps, &deviceCaps, sizeof caps), 0);

    // There is no reference rasteriser, and only one adapter.
    EXPECT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    // An adapter index out of range is a wrong argument and gives INVALIDCALL, whereas a known
    // device type that cannot be had gives NOTAVAILABLE.
    EXPECT_EQ(d3d_->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
}

// The identifier is fetched before a device exists and compared with the renderer string once a
// context is there, so the early answer must already name the real renderer.
TEST_F(D3D9Test, AdapterIdentifierDescribesTheOpenGLRenderer)
{
    EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // The second query differs only in its flag, which must not change the GUID: programs compare
    // it to notice that the adapter or its driver has changed.
    D3DADAPTER_IDENTIFIER9 again;
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, D3DENUM_WHQL_LEVEL, &again), D3D_OK);
    EXPECT_EQ(id.DeviceIdentifier, again.DeviceIdentifier);
    // The refused call gets the structure that the first query filled. Its Description is read
    // again below, so a refusal has to leave that text alone.
    EXPECT_EQ(d3d_->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);

    // glGetString also needs the context that comes with the device.
    MakeDevice();
    EXPECT_STREQ(id.Description, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(std::string(id.Description).find("PerfHUD"), std::string::npos);
}

// The function decides from the text alone, so this test needs neither a window nor a driver and
// covers renderers that the test machine does not have.
TEST(D3D9SoftwareRendererTest, MesasProcessorRasterisersAreNamedSoftware)
{
    // The hardware rows share words with the software ones on purpose. "LLVM 15.0.6" stands in
    // both the llvmpipe and the radeonsi string, and "Mesa" in both the swrast and an Intel one,
    // so neither word may decide the answer.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& [renderer, software] : cases)
        EXPECT_EQ(d3d9::IsSoftwareRenderer(renderer), software) << renderer;
}

// The test machine's Mesa is whatever rasteriser it has; caps and identifier tell the same verdict.
TEST_F(D3D9Test, ASoftwareRasteriserIsReportedWithoutHardwareRasterisation)
{
    D3DCAPS9 caps;
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // The verdict is drawn from the reported description itself, so the test holds on a machine
    // with either kind of renderer.
    const bool software = d3d9::IsSoftwareRenderer(id.Description);
    // A missing capability bit has to coincide with a software verdict in both directions:
    // hardware without the bit fails just as software with it does.
    EXPECT_EQ((caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION) == 0, software) << id.Description;
    // Both ids have to match for software. For hardware it is enough that one of them differs from
    // the software pair.
    EXPECT_EQ(id.VendorId == d3d9::kSoftwareVendorId && id.DeviceId == d3d9::kSoftwareDeviceId, software);
}

TEST_F(D3D9Test, DisplayModesComeFromTheScreen)
{
    // SDL's answer for display 0 is the reference for adapter 0. The query works because the
    // fixture's SetUp has started the video subsystem.
    SDL_DisplayMode current;
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &current), 0);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, static_cast<UINT>(current.w));
    EXPECT_EQ(mode.Height, static_cast<UINT>(current.h));
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);

    // The count bounds the loop and also supplies the first invalid index for the check after it.
    const UINT count = d3d_->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    ASSERT_GE(count, 1u);
    bool found = false;
    // Valid indices run from 0 to count - 1 and each of them must be answered. The screen's
    // current size has to turn up at least once, at whatever position.
    for (UINT i = 0; i < count; ++i) {
        ASSERT_EQ(d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        found = found || (mode.Width == static_cast<UINT>(current.w) && mode.Height == static_cast<UINT>(current.h));
    }
    EXPECT_TRUE(found);
    // With 5 modes the last valid index is 4, so index 5 is the nearest one that must be refused.
    EXPECT_EQ(d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &mode), D3DERR_INVALIDCALL);
    // Only display formats have modes.
    EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
}

// The answers are gathered in a table first and compared afterwards. A wrong one is reported under
// its own text and does not hide the others.
TEST_F(D3D9Test, FormatChecksAnswerForWhatTheLayerCanDo)
{
    struct Case {
        const char* what;
        HRESULT result;
        HRESULT expected;
    };
    // The adapter format of every row except the 16-bit display one, so those rows differ only in
    // the thing they ask about.
    const D3DFORMAT display = D3DFMT_X8R8G8B8;
    // The calls run while the array is being initialised, so the loop below only compares stored
    // results. The fixture's Direct3D object is enough for them, and no device is made.
    const Case cases[] = {
        {"windowed X8R8G8B8", d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, display, D3DFMT_X8R8G8B8, TRUE), D3D_OK},
        {"A8R8G8B8 back buffer", d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, display, D3DFMT_A8R8G8B8, FALSE), D3D_OK},
        {"16-bit display", d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE),
         D3DERR_NOTAVAILABLE},
        {"reference device", d3d_->CheckDeviceType(0, D3DDEVTYPE_REF, display, display, TRUE), D3DERR_NOTAVAILABLE},
        {"float render-target texture",
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                 D3DFMT_A32B32G32R32F),
         D3D_OK},
        {"DXT5 texture", d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5), D3D_OK},
        {"DXT1 volume", d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_DXT1),
         D3D_OK},
        {"D24X8 depth surface",
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8),
         D3D_OK},
        {"DXT1 render target",
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
         D3DERR_NOTAVAILABLE},
        {"depth as texture",
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24X8),
         D3DERR_NOTAVAILABLE},
        {"vertex texture fetch",
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE,
                                 D3DFMT_A8R8G8B8),
         D3DERR_NOTAVAILABLE},
        {"palette format", d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_TEXTURE, D3DFMT_P8),
         D3DERR_NOTAVAILABLE},
        {"16-bit index buffer",
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_INDEXBUFFER, D3DFMT_INDEX16), D3D_OK},
        {"depth matches target",
         d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, display, D3DFMT_X8R8G8B8, D3DFMT_D24X8), D3D_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST_F(D3D9Test, MultisampleChecksFollowTheDriver)
{
    // GL_MAX_SAMPLES can be read only with a current context, hence a device before the first
    // query.
    MakeDevice();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // With fewer than 2 samples the loop below would see nothing but refusals and the accepting
    // branch would go untested.
    ASSERT_GE(maxSamples, 2) << "the tests expect a driver with multisampling";

    // 99 is a marker that no expected answer uses, so reading 1 afterwards shows that the call
    // wrote the value.
    DWORD levels = 99;
    ASSERT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &levels),
              D3D_OK);
    EXPECT_EQ(levels, 1u);
    // The engine asks for 2 or 4 samples for both the back buffer and the depth format.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_D24X8}) {
        // The enum's values from 2 to 16 equal their sample counts, so the number can be cast and
        // also compared with the driver's limit. With a limit of 8, types 2 to 8 must be accepted,
        // odd ones included, and 9 to 16 refused.
        for (int type = 2; type <= 16; ++type) {
            // Set again in each round; otherwise the 1 left by the round before would satisfy the
            // check even if nothing was written.
            levels = 99;
            HRESULT hr = d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, TRUE,
                                                          static_cast<D3DMULTISAMPLE_TYPE>(type), &levels);
            if (type <= maxSamples) {
                EXPECT_EQ(hr, D3D_OK) << type << " samples of format " << format;
                EXPECT_EQ(levels, 1u);
            } else {
                EXPECT_EQ(hr, D3DERR_NOTAVAILABLE) << type << " samples of format " << format;
            }
        }
    }
    // The same 2 samples were accepted for the colour and depth formats above, so it is the
    // luminance format that gets refused here.
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_L8, TRUE, D3DMULTISAMPLE_2_SAMPLES, &levels),
              D3DERR_NOTAVAILABLE);
    // NONMASKABLE has the value 1, which the loop above skips. Its level count depends on the
    // driver, so only a lower bound is checked.
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                               &levels),
              D3D_OK);
    EXPECT_GE(levels, 1u);
}

// Each case starts from parameters that create a device successfully and spoils one thing, so the
// refusal can be put down to that thing.
TEST_F(D3D9Test, CreateDeviceRefusesWhatDirect3DRefuses)
{
    struct Case {
        const char* what;
        D3DDEVTYPE type;
        DWORD flags;
        // A plain function pointer, which a lambda converts to only if it captures nothing.
        // Whatever a case needs has to come from its argument or from constants.
        void (*change)(D3DPRESENT_PARAMETERS&);
        HRESULT expected;
    };
    const DWORD hardware = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    const Case cases[] = {
        {"no vertex processing", D3DDEVTYPE_HAL, D3DCREATE_FPU_PRESERVE, [](D3DPRESENT_PARAMETERS&) {},
         D3DERR_INVALIDCALL},
        {"two kinds of vertex processing", D3DDEVTYPE_HAL, hardware | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS&) {}, D3DERR_INVALIDCALL},
        {"reference device", D3DDEVTYPE_REF, hardware, [](D3DPRESENT_PARAMETERS&) {}, D3DERR_NOTAVAILABLE},
        {"unknown window", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& pp) { pp.hDeviceWindow = reinterpret_cast<HWND>(&pp); }, D3DERR_INVALIDCALL},
        {"four back buffers", D3DDEVTYPE_HAL, hardware, [](D3DPRESENT_PARAMETERS& pp) { pp.BackBufferCount = 4; },
         D3DERR_INVALIDCALL},
        {"multisampling without discard", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& pp) {
             // Two samples are a valid request by themselves. It is the copy swap effect that
             // rules them out, since multisampling requires DISCARD.
             pp.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
             pp.SwapEffect = D3DSWAPEFFECT_COPY;
         },
         D3DERR_INVALIDCALL},
        {"no such multisample type", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& pp) { pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(17); },
         D3DERR_INVALIDCALL},
        {"fullscreen without a size", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& pp) {
             // A zero width is legal in a window, where the size is taken from the window.
             // Fullscreen has no such source, so the same zero is an error.
             pp.Windowed = FALSE;
             pp.BackBufferWidth = 0;
         },
         D3DERR_INVALIDCALL},
        {"colour format for depth", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& pp) { pp.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; }, D3DERR_INVALIDCALL},
        {"refresh rate when windowed", D3DDEVTYPE_HAL, hardware,
         [](D3DPRESENT_PARAMETERS& pp) { pp.FullScreen_RefreshRateInHz = 60; }, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that neither an earlier change nor a value written back by
        // an earlier call carries over.
        D3DPRESENT_PARAMETERS pp = EngineParameters();
        c.change(pp);
        // A non-null dummy again: a refused creation must set the pointer to null. A local
        // variable is used so that the dummy can never reach TearDown through device_.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
        EXPECT_EQ(d3d_->CreateDevice(0, c.type, Window(), c.flags, &pp, &device), c.expected) << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
    }
    // The engine's fallback after a failure: software vertex processing, which works as well.
    D3DPRESENT_PARAMETERS pp = EngineParameters();
    // Runs on the same Direct3D object after all the refusals, so those must not have spoiled it.
    // The device goes into device_ and TearDown releases it.
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, Window(),
                                 D3DCREATE_FPU_PRESERVE | D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                 &pp, &device_),
              D3D_OK);
}

// Checks the numbers as well as the texts, because a program may log or compare the raw value of a
// code.
TEST(D3D9ErrorTextTest, NamesAndDescribesEachCodeWithItsPublishedValue)
{
    struct Case {
        HRESULT code;
        uint32_t value;
        const char* name;
    };
    const Case cases[] = {
        {D3D_OK, 0x00000000, "S_OK"},
        {D3DOK_NOAUTOGEN, 0x0876086F, "D3DOK_NOAUTOGEN"},
        {D3DERR_INVALIDCALL, 0x8876086C, "D3DERR_INVALIDCALL"},
        {D3DERR_NOTAVAILABLE, 0x8876086A, "D3DERR_NOTAVAILABLE"},
        {D3DERR_OUTOFVIDEOMEMORY, 0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_DEVICELOST, 0x88760868, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICENOTRESET, 0x88760869, "D3DERR_DEVICENOTRESET"},
        {D3DERR_DRIVERINTERNALERROR, 0x88760827, "D3DERR_DRIVERINTERNALERROR"},
        {D3DERR_NOTFOUND, 0x88760866, "D3DERR_NOTFOUND"},
        {D3DERR_MOREDATA, 0x88760867, "D3DERR_MOREDATA"},
        {D3DERR_WRONGTEXTUREFORMAT, 0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
        {E_OUTOFMEMORY, 0x8007000E, "E_OUTOFMEMORY"},
        {E_FAIL, 0x80004005, "E_FAIL"},
        {E_NOINTERFACE, 0x80004002, "E_NOINTERFACE"},
        {E_INVALIDARG, 0x80070057, "E_INVALIDARG"},
    };
    // The description given to a code without a name. Every listed code must get a different one,
    // which shows that it did not fall through to the general answer.
    const std::string unknownDescription = DXGetErrorDescriptionA(static_cast<HRESULT>(0x88760001u));
    for (const Case& c : cases) {
        // HRESULT is signed and failure codes have the top bit set, so the cast lets them be
        // compared with the unsigned hexadecimal constant.
        EXPECT_EQ(static_cast<uint32_t>(c.code), c.value) << c.name;
        EXPECT_STREQ(DXGetErrorStringA(c.code), c.name);
        EXPECT_STREQ(DXGetErrorString(c.code), c.name);
        // Copied into a string at once, so the checks do not depend on how long the returned text
        // stays valid.
        const std::string description = DXGetErrorDescriptionA(c.code);
        EXPECT_FALSE(description.empty()) << c.name;
        EXPECT_NE(description, unknownDescription) << c.name;
    }
    // The macros look at the sign only: 0x8876086C has the top bit set and is a failure, while
    // 0x0876086F lacks it and counts as success although it is not zero.
    EXPECT_TRUE(FAILED(D3DERR_INVALIDCALL));
    EXPECT_TRUE(SUCCEEDED(D3DOK_NOAUTOGEN));
    // A code without a name still gives a usable text, its value in eight hexadecimal digits,
    // rather than null or an empty string.
    EXPECT_STREQ(DXGetErrorStringA(static_cast<HRESULT>(0x88760001u)), "HRESULT 0x88760001");
}

} // namespace
