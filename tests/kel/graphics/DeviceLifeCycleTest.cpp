// The Direct3D 9 renderer's life cycle on a real headless device: creation, start-up, frames, reset, loss, benchmarks.
#include "RendererTestSupport.h"

#include "core/Profiler.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "resource/ContentManager.h"
#include "resource/ImageData.h"
#include "resource/MOModel.h"
#include "win32/crt.h"
#include "win32/timing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace renderer_test;
using testing_support::LogCapture;

namespace {

// Counts the frame events and what the renderer showed while one ran.
struct FrameProbe {
    // The state is static because the frame listener is registered as a plain function, which
    // carries no object. A test has to reset the counter and set the renderer before its first
    // frame.
    static int calls;
    static bool sawScene;
    static uint8_t pixel[4];
    static TestRenderer* renderer;
    static void onFrame()
    {
        ++calls;
        // Sampled while the frame is running; after drawFrame returns the scene is closed and this
        // could no longer be seen.
        sawScene = renderer->inScene();
        // Read from within the event, so the pixel shows what the frame had put there before it
        // called its listeners.
        renderer->readBackBufferPixels(5, 5, 1, 1, pixel);
    }
};
int FrameProbe::calls = 0;
bool FrameProbe::sawScene = false;
uint8_t FrameProbe::pixel[4] = {};
TestRenderer* FrameProbe::renderer = nullptr;

// Reads one pixel as red, green, blue and a fourth byte. The buffer starts as 0xEE, so a read that
// fails without writing returns four 0xEE bytes, and tests use that to tell a refusal from a black
// pixel.
std::vector<uint8_t> Pixel(kel::Renderer* renderer, uint32_t x, uint32_t y)
{
    std::vector<uint8_t> out(4, 0xEE);
    renderer->readBackBufferPixels(x, y, 1, 1, out.data());
    return out;
}

} // namespace

TEST_F(RendererFixture, CreatesThePlainDirect3DObjectAfterTryingTheExtendedOne)
{
    LogCapture log;
    makeRenderer();
    ASSERT_TRUE(renderer->createDirect3D());
    EXPECT_FALSE(renderer->isD3D9Ex());
    // Our layer reports Windows 6.2, so the extended creator is tried first and declines.
    EXPECT_TRUE(HasEntry(log, "warning", "Major version OS:6 - "));
    auto entries = log.entries();
    std::vector<std::string> inits;
    // rfind with position 0 can match only at the start, so this picks the messages that begin
    // with "Init ".
    for (const auto& e : entries)
        if (e.message.rfind("Init ", 0) == 0)
            inits.push_back(e.message);
    // Comparing the whole list fixes the order as well as the number of attempts.
    EXPECT_EQ(inits, (std::vector<std::string>{"Init Direct3DCreate9Ex...", "Init Direct3DCreate9..."}));
}

TEST_F(RendererFixture, StartUpLogsItsLinesAndAppliesTheDefaults)
{
    LogCapture log;
    // Asks for four samples, which the MultiSampleType line below must report. The back buffer
    // keeps the 320 x 240 size of the manager's window.
    ASSERT_TRUE(initialise(4));
    IDirect3DDevice9* device = renderer->getDevice();
    ASSERT_NE(device, nullptr);

    D3DCAPS9 caps;
    // The expected lines and limits are built from the caps of the device in use, so the test does
    // not depend on one device's texture sizes.
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    const std::string description = renderer->getAdapterDescription();
    EXPECT_FALSE(description.empty());
    const std::vector<std::string> expected = {
        "DeviceManager::onApplicationInit() Shader support: 0\n",
        "PixelShaderVersion = 2.0",
        "VertexShaderVersion = 2.0",
        "MaxTextureWidth = " + std::to_string(caps.MaxTextureWidth),
        "Processors = " + std::to_string(std::thread::hardware_concurrency()) + "\n",
        "Adapter = " + description + "\n",
        "DeviceManager::InitDirectX() selectedAdapter:0  processing:66 \n",
        "DeviceManager::InitDirectX() d3dpp.BackBufferCount:1\n",
        "DeviceManager::InitDirectX() d3dpp.BackBufferFormat:22\n",
        "DeviceManager::InitDirectX() d3dpp.BackBufferWidth:320\n",
        "DeviceManager::InitDirectX() d3dpp.BackBufferHeight:240\n",
        "DeviceManager::InitDirectX() d3dpp.MultiSampleType:4\n",
        "DeviceManager::InitDirectX() d3dpp.MultiSampleQuality:" +
            std::to_string(renderer->presentParameters().MultiSampleQuality) + "\n",
        "DeviceManager::InitDirectX() d3dpp.Windowed:true\n",
    };
    std::vector<std::string> warnings;
    for (const auto& e : log.entries())
        if (e.level == "warning")
            warnings.push_back(e.message);
    // Finds the lines in order but lets others stand between them. Each search starts one past the
    // last match: after a hit at index 3 the next begins at 4, so a line that came too early
    // counts as missing.
    size_t at = 0;
    for (const std::string& line : expected) {
        auto found = std::find(warnings.begin() + static_cast<long>(at), warnings.end(), line);
        ASSERT_NE(found, warnings.end()) << "missing or out of order: " << line;
        at = static_cast<size_t>(found - warnings.begin()) + 1;
    }
    EXPECT_EQ(log.count("class=\"error\""), 0);

    // The image readers refuse what this device could not hold as a texture.
    const kel::ImageLimits limits = kel::GetImageLimits();
    // Start-up stored this device's limits in global state. They were copied above and are reset
    // here, so that tests running later in the process start from the defaults.
    kel::SetImageLimits(kel::ImageLimits());
    // One limit covers both directions, so it has to be the smaller of the two.
    EXPECT_EQ(limits.maxSide, std::min(caps.MaxTextureWidth, caps.MaxTextureHeight));
    EXPECT_EQ(limits.maxVolumeSide, caps.MaxVolumeExtent);
    EXPECT_EQ(limits.maxBytes, kel::ImageLimits().maxBytes);

    // Shader model 2.0 and no feature table that turns shaders off.
    EXPECT_TRUE(renderer->shadersEnabled());
    const D3DPRESENT_PARAMETERS& pp = renderer->presentParameters();
    EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24X8);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp.Flags, D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);

    // Stored defaults; 27 stays 0 although the device culls clockwise.
    const std::vector<std::pair<int, uint32_t>> stored = {{10, 0}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 0},
                                                          {16, 1}, {17, 0}, {18, 0}, {19, 0}, {20, 0}, {27, 0}};
    // These are the values the renderer remembers for its own codes. The checks that follow ask
    // the device itself, because the two can differ, as they do for culling.
    for (const auto& [code, value] : stored)
        EXPECT_EQ(renderer->getRenderState(code), value) << "code " << code;
    EXPECT_EQ(deviceState(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(deviceState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(deviceState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(deviceState(D3DRS_MULTISAMPLEANTIALIAS), 1u);
    EXPECT_EQ(deviceState(D3DRS_FOGENABLE), 0u);
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(deviceState(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
    EXPECT_EQ(stageState(D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(stageState(D3DTSS_COLORARG2), D3DTA_CURRENT);
    EXPECT_EQ(stageState(D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
    EXPECT_EQ(stageState(D3DTSS_ALPHAARG2), D3DTA_CURRENT);
    EXPECT_EQ(renderer->clearColor(), 0xff000000u);
    EXPECT_TRUE(renderer->particlesEnabled());

    // Resolved target and read-back surface of the back buffer's size.
    ASSERT_NE(renderer->resolvedTarget(), nullptr);
    ASSERT_NE(renderer->readBackSurface(), nullptr);
    D3DSURFACE_DESC desc;
    renderer->readBackSurface()->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 240u);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    renderer->resolvedTarget()->GetDesc(&desc);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_NONE);

    // Windowed: centred on the desktop.
    RECT placed;
    ASSERT_TRUE(GetWindowRect(manager.window, &placed));
    // Half the window is taken from the middle of the desktop: 320 / 2 = 160 across and 240 / 2 =
    // 120 down.
    EXPECT_EQ(placed.left, kDesktopWidth / 2 - 160);
    EXPECT_EQ(placed.top, kDesktopHeight / 2 - 120);
    EXPECT_EQ(placed.right - placed.left, 320);
    // Masked and compared with the same value, so every one of these style bits must be set while
    // the others may be anything.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(manager.window, GWL_STYLE)) & 0x00CA0000u, 0x00CA0000u);
}

TEST_F(RendererFixture, AWindowTallerThanTheDesktopIsPlacedAtTop32)
{
    // Centring a window of this height would put its top, and the title bar with it, above the
    // desktop. The top is held at 32 instead, while the width of 200 is still centred.
    manager.width = 200;
    manager.height = 1200;
    ASSERT_TRUE(initialise(1));
    RECT placed;
    ASSERT_TRUE(GetWindowRect(manager.window, &placed));
    EXPECT_EQ(placed.top, 32);
    EXPECT_EQ(placed.left, kDesktopWidth / 2 - 100);
}

TEST(MultiSampleChoice, FollowsTheRasteriserAndThePlayer)
{
    using kel::DirectX9SceneManager;
    D3DCAPS9 hardware;
    std::memset(&hardware, 0, sizeof hardware);
    // The two sets of caps differ only in D3DDEVCAPS_HWRASTERIZATION, so any difference in the
    // answers comes from that bit. Of the four combinations, only software without the player's
    // request gives no multisampling.
    hardware.DevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    D3DCAPS9 software = hardware;
    software.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    EXPECT_EQ(DirectX9SceneManager::multiSampleTypeFor(hardware, false), D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(DirectX9SceneManager::multiSampleTypeFor(hardware, true), D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(DirectX9SceneManager::multiSampleTypeFor(software, false), D3DMULTISAMPLE_NONE);
    EXPECT_EQ(DirectX9SceneManager::multiSampleTypeFor(software, true), D3DMULTISAMPLE_4_SAMPLES);
}

// The device's own caps reach the choice: a software rasteriser starts without multisampling unless the player
// asked for it, a hardware one with it.
TEST_F(RendererFixture, TheDeviceStartsWithTheMultisamplingItsRasteriserEarns)
{
    struct Case {
        int hardware;
        bool asked;
        D3DMULTISAMPLE_TYPE used;
    };
    const Case cases[] = {
        {0, false, D3DMULTISAMPLE_NONE},
        {0, true, D3DMULTISAMPLE_4_SAMPLES},
        {1, false, D3DMULTISAMPLE_4_SAMPLES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hardware " << c.hardware << ", asked " << c.asked);
        manager.multiSampling = c.asked;
        // With 0 samples the renderer makes its own choice from the caps and the player's setting;
        // other tests pass 1, 2 or 4 to fix it.
        makeRenderer(0);
        ASSERT_TRUE(renderer->createDirect3D());
        // The spy can be set up only once the Direct3D object exists, and it must be ready before
        // onApplicationInit, which reads the caps and creates the device.
        renderer->spyOnDirect3D()->hardwareRasterisation = c.hardware;
        ASSERT_TRUE(renderer->onApplicationInit());
        EXPECT_EQ(renderer->getMultiSampleType(), static_cast<uint32_t>(c.used));
        EXPECT_EQ(renderer->presentParameters().MultiSampleType, c.used);
        // Each row needs a renderer of its own. The device goes first, then the object, and both
        // pointers to it are cleared so that neither the fixture nor the manager is left with a
        // deleted renderer.
        renderer->releaseDevice();
        delete renderer;
        renderer = nullptr;
        manager.renderer = nullptr;
    }
    // Puts the manager's setting back, since the last row need not have left it off.
    manager.multiSampling = false;
}

TEST_F(RendererFixture, MultisamplingNeedsBothFormatsAccepted)
{
    struct Case {
        unsigned samples;
        std::vector<D3DFORMAT> refused;
        // What the renderer chose and what the device gets are kept apart: when a format is
        // refused, the choice stays at 2 or 4 samples while the present parameters fall back to
        // none. Refusing either the colour or the depth format is enough, since the two surfaces
        // must have the same samples.
        D3DMULTISAMPLE_TYPE chosen;
        D3DMULTISAMPLE_TYPE used;
    };
    const std::vector<Case> cases = {
        {1, {}, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE},
        {2, {}, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_2_SAMPLES},
        {4, {}, D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_4_SAMPLES},
        {4, {D3DFMT_X8R8G8B8}, D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_NONE},
        {2, {D3DFMT_D24X8}, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.refused.size() << " refused");
        makeRenderer(c.samples);
        ASSERT_TRUE(renderer->createDirect3D());
        renderer->spyOnDirect3D()->refusedMultiSampleFormats = c.refused;
        ASSERT_TRUE(renderer->onApplicationInit());
        EXPECT_EQ(renderer->getMultiSampleType(), static_cast<uint32_t>(c.chosen));
        EXPECT_EQ(renderer->presentParameters().MultiSampleType, c.used);
        // Direct3D reports how many quality levels there are, and they are numbered from 0, so the
        // highest usable one is the count less one. Without multisampling the quality has to be 0.
        if (c.used == D3DMULTISAMPLE_NONE)
            EXPECT_EQ(renderer->presentParameters().MultiSampleQuality, 0u);
        else
            EXPECT_EQ(renderer->presentParameters().MultiSampleQuality, renderer->getMultiSampleQuality() - 1);
        // The multisampled back buffer is read back through the resolved target.
        renderer->setClearColor(0xff204060);
        renderer->clear();
        // The clear colour is written as alpha, red, green, blue, while the read-back gives red,
        // green, blue and a fourth byte of 0. So 0xff204060 reads as 20 40 60 00.
        EXPECT_EQ(Pixel(renderer, 10, 10), (std::vector<uint8_t>{0x20, 0x40, 0x60, 0}));
        renderer->releaseDevice();
        delete renderer;
        renderer = nullptr;
    }
}

TEST_F(RendererFixture, DeviceCreationPicksAdapterAndVertexProcessing)
{
    constexpr DWORD kHardware = D3DCREATE_FPU_PRESERVE | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    constexpr DWORD kSoftware = D3DCREATE_FPU_PRESERVE | D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    struct Case {
        const char* name;
        std::vector<std::string> adapters;
        // The two shader versions below take effect only when this is set; in the other rows they
        // are 0 and the device's own versions count.
        bool overrideShaders;
        DWORD vs, ps;
        // How many creation calls the spy refuses. With 1 the hardware attempt fails and the
        // software one succeeds; with 2 both fail and start-up gives up.
        int failures;
        bool succeeds;
        // The flags of each creation attempt, in order. Two entries mean that the renderer fell
        // back from hardware to software vertex processing.
        std::vector<DWORD> flags;
        UINT adapter;
        D3DDEVTYPE type;
        // Separate from the vertex processing: vertex shader 1.1 without pixel shaders still gets
        // hardware processing, yet shaders stay off.
        bool shaders;
    };
    const std::vector<Case> cases = {
        {"PerfHUD on the second adapter", {"Plain adapter", "NVIDIA PerfHUD"}, false, 0, 0, 0, true, {kHardware}, 1,
         D3DDEVTYPE_REF, true},
        {"no shaders at all", {}, true, D3DVS_VERSION(0, 0), D3DPS_VERSION(0, 0), 0, true, {kSoftware}, 0,
         D3DDEVTYPE_HAL, false},
        {"vertex shader 1.1 only", {}, true, D3DVS_VERSION(1, 1), D3DPS_VERSION(0, 0), 0, true, {kHardware}, 0,
         D3DDEVTYPE_HAL, false},
        {"hardware refused once", {}, false, 0, 0, 1, true, {kHardware, kSoftware}, 0, D3DDEVTYPE_HAL, true},
        {"hardware and software refused", {}, false, 0, 0, 2, false, {kHardware, kSoftware}, 0, D3DDEVTYPE_HAL,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        makeRenderer();
        ASSERT_TRUE(renderer->createDirect3D());
        Direct3DSpy* spy = renderer->spyOnDirect3D();
        spy->adapterDescriptions = c.adapters;
        spy->overrideShaderVersions = c.overrideShaders;
        spy->vertexShaderVersion = c.vs;
        spy->pixelShaderVersion = c.ps;
        spy->failingCreations = c.failures;
        EXPECT_EQ(renderer->onApplicationInit(), c.succeeds);
        std::vector<DWORD> flags;
        // A fallback changes only the flags. Every attempt must stay on the same adapter and
        // device type, so both are checked for each call.
        for (const CreateCall& call : spy->creations) {
            flags.push_back(call.flags);
            EXPECT_EQ(call.adapter, c.adapter);
            EXPECT_EQ(call.type, c.type);
        }
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(renderer->shadersEnabled(), c.shaders);
        // Rows without a list of names leave the adapter's own description in place, and there is
        // no fixed text to compare it with.
        if (!c.adapters.empty()) {
            EXPECT_STREQ(renderer->getAdapterDescription(), c.adapters[c.adapter].c_str());
            EXPECT_TRUE(HasEntry(log, "warning", "Adapter = " + c.adapters[c.adapter] + "\n"));
        }
        if (!c.succeeds) {
            EXPECT_EQ(renderer->getDevice(), nullptr);
            EXPECT_EQ(log.count("DeviceManager::InitDirectX()::DirectX device creation failed. Error ("), 1);
        }
        // Also runs for the row whose creation failed, so releaseDevice must cope with having no
        // device.
        renderer->releaseDevice();
        delete renderer;
        renderer = nullptr;
    }
}

TEST_F(RendererFixture, ShaderFeatureSwitchedOffDisablesShaders)
{
    namespace fs = std::filesystem;
    const fs::path folder = testing_support::MakeTempFolder("shader-off");
    fs::create_directories(folder / "store");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before start-up reads it.
    std::ofstream(folder / "store" / "config.csv") << "metha,Feature type\n-,SHADER\n";
    const fs::path previous = fs::current_path();
    // The settings are looked up relative to the current folder. It is changed only around the
    // start and put back before the ASSERT, so a failed start cannot leave later tests in the
    // temporary folder.
    fs::current_path(folder);
    const bool started = initialise();
    fs::current_path(previous);
    ASSERT_TRUE(started);
    EXPECT_FALSE(renderer->shadersEnabled());
}

TEST_F(RendererFixture, FrameRunsTheListenerInsideAClearedScene)
{
    ASSERT_TRUE(initialise());
    FrameProbe::calls = 0;
    FrameProbe::renderer = renderer;
    // The cast names the listener type explicitly. The id must be kept, as it is the only handle
    // for removing the listener at the end.
    const uint32_t id = manager.addListener(static_cast<kel::PlainListener>(&FrameProbe::onFrame), kel::EVENT_FRAME,
                                            false);
    renderer->setClearColor(0xff336699);
    renderer->drawFrame();
    EXPECT_EQ(FrameProbe::calls, 1);
    EXPECT_TRUE(FrameProbe::sawScene);
    // The clear colour is already in the pixel when the listener runs, so the frame clears first
    // and calls its listeners afterwards.
    EXPECT_EQ(std::vector<uint8_t>(FrameProbe::pixel, FrameProbe::pixel + 4), (std::vector<uint8_t>{0x33, 0x66, 0x99, 0}));
    EXPECT_FALSE(renderer->inScene());
    // 319, 239 is the last pixel of a 320 x 240 buffer, so the clear reached the far corner as
    // well.
    EXPECT_EQ(Pixel(renderer, 319, 239), (std::vector<uint8_t>{0x33, 0x66, 0x99, 0}));

    // A resumed frame presents without drawing: no listener, no clear, the flag cleared.
    renderer->setClearColor(0xffff0000);
    // The colour was just changed to red, so a clear in this frame would show. The pixel keeps the
    // old colour, and red appears only in the frame after, because the flag holds for one frame.
    manager.resumed = true;
    renderer->drawFrame();
    EXPECT_EQ(FrameProbe::calls, 1);
    EXPECT_FALSE(manager.resumed);
    EXPECT_EQ(Pixel(renderer, 5, 5), (std::vector<uint8_t>{0x33, 0x66, 0x99, 0}));

    renderer->drawFrame();
    EXPECT_EQ(FrameProbe::calls, 2);
    EXPECT_EQ(Pixel(renderer, 5, 5), (std::vector<uint8_t>{0xff, 0, 0, 0}));
    // The manager would otherwise go on calling a function that uses the probe's static renderer
    // pointer after the renderer is gone.
    manager.removeListener(id);
}

TEST_F(RendererFixture, ReadBackRefusesPixelsOffTheScreen)
{
    ASSERT_TRUE(initialise(1));
    // Valid pixels run from 0 to 319 and from 0 to 239. The first two pairs are one step too far
    // on a single axis each, so both axes must be checked, and the third is off on both.
    for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{320, 0}, {0, 240}, {5000, 5000}}) {
        LogCapture log;
        std::vector<uint8_t> out = Pixel(renderer, x, y);
        // The buffer keeps its 0xEE fill, so a refused read writes nothing.
        EXPECT_EQ(out, std::vector<uint8_t>(4, 0xEE));
        EXPECT_TRUE(HasEntry(log, "warning", "DirectX9SceneManager::readBackBufferPixels() Out of screen range\n"));
    }
    renderer->clear();
    EXPECT_EQ(Pixel(renderer, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(RendererFixture, ResetResizesAndRestoresTheDefaults)
{
    ASSERT_TRUE(initialise(1));
    // Two states are moved away from their defaults first; otherwise the checks after the reset
    // would pass even if it restored nothing.
    renderer->setRenderState(kel::RS_DEPTH_TEST, 0);
    renderer->setRenderState(kel::RS_FOG, 1);
    ASSERT_EQ(deviceState(D3DRS_ZENABLE), 0u);

    // Windowed, 320x240 is no display mode: the device manager picks one that fits inside the desktop.
    renderer->resetDevice();
    EXPECT_EQ(manager.width, 1024u);
    EXPECT_EQ(manager.height, 768u);
    EXPECT_EQ(renderer->presentParameters().BackBufferWidth, 1024u);
    EXPECT_EQ(renderer->presentParameters().BackBufferHeight, 768u);
    IDirect3DSurface9* back = nullptr;
    // GetRenderTarget adds a reference to the surface. It is released as soon as the description
    // is read, since a device cannot be reset while such a surface is still held.
    ASSERT_EQ(renderer->getDevice()->GetRenderTarget(0, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    back->Release();
    EXPECT_EQ(desc.Width, 1024u);
    EXPECT_EQ(desc.Height, 768u);
    ASSERT_NE(renderer->resolvedTarget(), nullptr);
    renderer->resolvedTarget()->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 1024u);

    // The remembered values and the device's own are both checked. A reset clears the device's
    // states, so if only one side were restored the two would disagree.
    EXPECT_EQ(renderer->getRenderState(kel::RS_DEPTH_TEST), 1u);
    EXPECT_EQ(renderer->getRenderState(kel::RS_FOG), 0u);
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(deviceState(D3DRS_FOGENABLE), 0u);
    EXPECT_EQ(deviceState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));

    RECT placed;
    ASSERT_TRUE(GetWindowRect(manager.window, &placed));
    // Centred again for the new size: 1024 / 2 = 512 and 768 / 2 = 384.
    EXPECT_EQ(placed.left, kDesktopWidth / 2 - 512);
    EXPECT_EQ(placed.top, kDesktopHeight / 2 - 384);

    // The read-back surface keeps its first size, so reading the larger back buffer fails with a warning.
    LogCapture log;
    renderer->clear();
    // GetRenderTargetData needs two surfaces of the same size, and here a 320 x 240 one meets a
    // back buffer of 1024 x 768. The pixel itself is in range, so the failure comes from the copy.
    EXPECT_EQ(Pixel(renderer, 10, 10), std::vector<uint8_t>(4, 0xEE));
    EXPECT_TRUE(HasEntry(log, "warning", "DirectX9SceneManager::readBackBufferPixels() GetRenderTargetData failed\n"));
}

TEST_F(RendererFixture, LostDeviceIsRecoveredByAReset)
{
    // The reset test shows that 320 x 240 is replaced by another size. This one is kept, so the
    // read-back surface still fits and the pixel at the end can be read after the recovery.
    manager.width = 800;
    manager.height = 600;
    ASSERT_TRUE(initialise(1));
    renderer->setRenderState(kel::RS_DEPTH_WRITE, 0);

    LogCapture log;
    // Scripted answers that are used up one by one. Present reports the loss; the polling then
    // meets a driver error, which is logged, a device still lost, one ready to be reset, and at
    // last a working one.
    renderer->presentResults = {D3DERR_DEVICELOST};
    renderer->cooperativeResults = {D3DERR_DRIVERINTERNALERROR, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3D_OK};
    renderer->drawFrame();
    // An empty list shows that the renderer polled until the device was well again and did not
    // stop early.
    EXPECT_TRUE(renderer->cooperativeResults.empty());
    EXPECT_EQ(renderer->resets, 1);
    EXPECT_EQ(log.count("Driver error while device reset\n"), 1);
    // Depth writing was switched off before the loss, so a 1 here shows that the recovery restored
    // the defaults as well.
    EXPECT_EQ(renderer->getRenderState(kel::RS_DEPTH_WRITE), 1u);
    // The recovery opens the scene the next frame draws in.
    EXPECT_TRUE(renderer->inScene());
    renderer->setClearColor(0xff00ff00);
    renderer->drawFrame();
    EXPECT_FALSE(renderer->inScene());
    EXPECT_EQ(Pixel(renderer, 5, 5), (std::vector<uint8_t>{0, 0xff, 0, 0}));

    // A quit asked for while the device is lost ends the wait.
    manager.quit = true;
    renderer->presentResults = {D3DERR_DEVICELOST};
    renderer->cooperativeResults = {D3DERR_DEVICELOST};
    // The time is measured because a wait that ignored the quit would keep drawFrame from
    // returning promptly.
    const ULONGLONG start = GetTickCount64();
    renderer->drawFrame();
    EXPECT_LT(GetTickCount64() - start, 400u);
    // The scripted answer is still there, so the quit was noticed before the device was polled
    // even once.
    EXPECT_EQ(renderer->cooperativeResults.size(), 1u);
}

TEST_F(RendererFixture, ResetGivesRenderTargetMemoryBackAndMakesItAgain)
{
    // Static, so that the lambdas below can use it without capturing anything. It outlives the
    // test, which is why it is cleared before use.
    static std::vector<std::string> events;
    events.clear();
    kel::VideoMemory::TextureOperations operations = {
        [](kel::Texture*) { return kel::kTextureTypeRenderTarget; },
        [](kel::Texture*) { events.push_back("release"); },
        [](kel::Texture*) { events.push_back("restore"); },
    };
    // The textures' own operations come back afterwards, however the test ends: they are registered once per
    // process.
    struct Restore {
        // Reads the current operations when the object is made, so it must come before the new
        // ones are set below.
        kel::VideoMemory::TextureOperations previous = kel::VideoMemory::textureOperations();
        ~Restore() { kel::VideoMemory::setTextureOperations(previous); }
    } restore;
    kel::VideoMemory::setTextureOperations(operations);
    int token = 0;
    // The three operations ignore their argument, so an address that is no real texture will do as
    // long as nothing looks inside it.
    kel::Texture* texture = reinterpret_cast<kel::Texture*>(&token);
    kel::VideoMemory::add(texture);
    ASSERT_TRUE(initialise(1));
    renderer->resetDevice();
    // The release must come before the restore: Direct3D refuses to reset a device while memory in
    // its default pool is still in use.
    EXPECT_EQ(events, (std::vector<std::string>{"release", "restore"}));
    // The list would otherwise keep the address of a local variable after the test has ended.
    kel::VideoMemory::remove(texture);
}

TEST_F(RendererFixture, ReleaseDeviceLetsGoOfEverything)
{
    ASSERT_TRUE(initialise(1));
    // The pointers must become null and not just be released, because the last frame below can
    // tell that there is no device only from that.
    renderer->releaseDevice();
    EXPECT_EQ(renderer->getDevice(), nullptr);
    EXPECT_EQ(renderer->readBackSurface(), nullptr);
    EXPECT_EQ(renderer->resolvedTarget(), nullptr);
    // A frame without a device does nothing.
    renderer->drawFrame();
}

TEST_F(RendererFixture, CpuAndRamBenchmarksAverageWholeMilliseconds)
{
    makeRenderer();
    for (const char* name : {"cpuTest", "ramTest"}) {
        SCOPED_TRACE(name);
        // The profiler writes its results to standard output, so the output is captured both to
        // count the passes and to keep it out of the test log.
        testing::internal::CaptureStdout();
        const float average = std::string(name) == "cpuTest" ? renderer->cpuTest() : renderer->ramTest();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string record = std::string("kel::DirectX9SceneManager::") + name;
        EXPECT_GE(average, 0.0f);
        // Five whole-millisecond passes: five times the average is a whole number.
        EXPECT_FLOAT_EQ(average * 5.0f, std::round(average * 5.0f));
        size_t lines = 0;
        // Each pass prints the record's name followed by a colon. The search goes on one character
        // past the last hit and stops when nothing more is found.
        for (size_t at = out.find(record + ":"); at != std::string::npos; at = out.find(record + ":", at + 1))
            ++lines;
        EXPECT_EQ(lines, 5u) << out;
        EXPECT_EQ(kel::Profiler::instance().getRecord(record, 0)->name, record);
    }
}

TEST_F(RendererFixture, GpuBenchmarkWithoutTheModelFailsWithoutDrawing)
{
    ASSERT_TRUE(initialise(1));
    static int progressCalls = 0;
    progressCalls = 0;
    LogCapture log;
    // The callback is passed without captures, which is why its counter is static and set to 0
    // before the call.
    const float result = renderer->gpuTest([] { ++progressCalls; });
    EXPECT_EQ(result, kel::DirectX9SceneManager::kBenchmarkFailed);
    // The model is looked for before the first pass, so a caller that shows progress gets no calls
    // when the benchmark cannot run.
    EXPECT_EQ(progressCalls, 0);
    EXPECT_EQ(log.count("DirectX9SceneManager::gpuTest() Can't load model 'store/models/chicken.mob'\n"), 1);
}

TEST_F(RendererFixture, GpuBenchmarkWalksThirtySixChickensAndAveragesItsPasses)
{
    ASSERT_TRUE(initialise(1));
    installRenderer();
    // The folder, the resource group, the camera and the clock are all changed for this test and
    // put back by it. The checks in between are not fatal, so the restoring lines at the end are
    // reached.
    const std::string folder = kel::GetCurrentFolder();
    const char* game = std::getenv("VDR_GAME_DIR");
    kel::ChangeFolder(game ? game : "../game");
    kel::ContentManager& content = kel::ContentManager::instance();
    content.PushResourceGroup("GpuBenchmark");
    kel::Camera own(320, 240);
    // The benchmark looks through a camera of its own; this one is set so that the test can see
    // whether it comes back.
    renderer->setCamera(&own);

    static int progressCalls = 0;
    progressCalls = 0;
    // Three frames in each of five passes give the 15 progress calls checked below.
    renderer->gpuTestFrames = 3;
    LogCapture log;
    // A pass also ends at its time limit: on the manual clock, 1 ms a frame, only the frame count ends it at any load.
    platform::UseManualClock(1000);
    testing::internal::CaptureStdout();
    const float average = renderer->gpuTest([] {
        ++progressCalls;
        platform::AdvanceManualClock(1);
    });
    const std::string out = testing::internal::GetCapturedStdout();
    // The system clock is put back before the checks, since nothing moves the manual one any more
    // and a timed wait on it would not end.
    platform::UseSystemClock();

    EXPECT_TRUE(std::isfinite(average));
    EXPECT_GE(average, 0.0f);
    EXPECT_FLOAT_EQ(average * 5.0f, std::round(average * 5.0f)) << "five whole-millisecond passes";
    EXPECT_EQ(progressCalls, 15) << "once a frame";
    const std::string record = "kel::DirectX9SceneManager::gpuTest:";
    size_t lines = 0;
    for (size_t at = out.find(record); at != std::string::npos; at = out.find(record, at + 1))
        ++lines;
    EXPECT_EQ(lines, 5u) << out;
    EXPECT_EQ(renderer->camera(), &own) << "the caller's camera is back";
    // Loading the models and walking them must not log an error, even where the benchmark would
    // carry on regardless.
    for (const auto& entry : log.entries())
        EXPECT_NE(entry.level, "error") << entry.message;
    // The grid's middle chicken stands at the origin, which the benchmark camera looks at.
    const std::vector<uint8_t> middle = Pixel(renderer, 160, 120);
    EXPECT_NE(middle, (std::vector<uint8_t>{0, 0, 0, 0})) << "a chicken was drawn";
    // The walk ran on an instance: the cached chicken carries no animation state.
    kel::MOModel* cached = content.LoadModel("store/models/chicken.mob");
    // If the benchmark had animated the cached model itself, the animation would still be attached
    // for the next user of the model.
    EXPECT_FALSE(cached->HasAnimation("walk"));
    EXPECT_EQ(cached->currentAnimation, nullptr);

    content.PopResourceGroup();
    kel::ChangeFolder(folder.c_str());
}

// Each pass stops at its time limit on the performance counter (the manual clock here, moved by the progress
// callback) and counts as its whole count of frames at the pace it had.
TEST_F(RendererFixture, GpuBenchmarkPassesStopAtTheirTimeLimitAndCountAsWholePasses)
{
    ASSERT_TRUE(initialise(1));
    installRenderer();
    const std::string folder = kel::GetCurrentFolder();
    const char* game = std::getenv("VDR_GAME_DIR");
    kel::ChangeFolder(game ? game : "../game");
    kel::ContentManager& content = kel::ContentManager::instance();
    content.PushResourceGroup("GpuBenchmarkByTime");
    kel::Camera own(320, 240);
    renderer->setCamera(&own);
    // Time now moves only through the progress callback, so the frame counts and the average are
    // exact however fast the machine is.
    platform::UseManualClock(1000);

    static int progressCalls = 0;
    progressCalls = 0;
    // The default frame count goes into the expected average below, so it is checked before it is
    // relied on.
    ASSERT_EQ(renderer->gpuTestFrames, 300);
    renderer->gpuTestPassMs = 700;
    testing::internal::CaptureStdout();
    // A frame of 100 ms: seven frames fill a pass's 700 ms, which counts as 300 frames at that pace.
    const float average = renderer->gpuTest([] {
        ++progressCalls;
        platform::AdvanceManualClock(100);
    });
    const std::string out = testing::internal::GetCapturedStdout();
    platform::UseSystemClock();
    // Each pass takes 700 / 100 = 7 frames, and five passes make 35, far from the 5 * 300 that the
    // frame count alone would allow.
    EXPECT_EQ(progressCalls, 35) << "seven frames in each of five passes";
    // Seven frames took 700 ms, so 300 frames at that pace take 700 / 7 * 300 = 30000 ms. Scaling
    // up keeps a pass that was cut short comparable with a complete one.
    EXPECT_FLOAT_EQ(average, 30000.0f) << out;
    // The profiler line shows the time really measured; only the returned average is scaled.
    EXPECT_NE(out.find("kel::DirectX9SceneManager::gpuTest:700"), std::string::npos) << "the measured pass";

    content.PopResourceGroup();
    kel::ChangeFolder(folder.c_str());
}

// The processor and memory tests look at their limit while they work: with no time allowed, each pass stops at its
// first look, which the shared pseudo-random generator shows by how far it moved.
TEST_F(RendererFixture, CpuAndRamBenchmarksStopAtTheirTimeLimit)
{
    makeRenderer();
    renderer->cpuTestPassMs = 0;
    renderer->ramTestPassMs = 0;
    struct Case {
        const char* name;
        // Random numbers drawn before a pass looks at its limit for the first time: 256 * 48 =
        // 12288 for the processor test and 65536 for the memory test.
        int callsPerPass;
    };
    for (const Case& c : {Case{"cpuTest", 256 * 48}, Case{"ramTest", 65536}}) {
        SCOPED_TRACE(c.name);
        // A known seed makes the sequence repeatable, so the number of draws can be found by
        // replaying it.
        crt::srand(7);
        testing::internal::CaptureStdout();
        const float average = std::string(c.name) == "cpuTest" ? renderer->cpuTest() : renderer->ramTest();
        testing::internal::GetCapturedStdout();
        // The next number after the benchmark marks how far the generator has moved.
        const int after = crt::rand();
        crt::srand(7);
        // Replays five passes from the same seed, which is 61440 draws for the processor test. The
        // number that follows matches the one above if the benchmark drew equally many.
        for (int i = 0; i < 5 * c.callsPerPass; ++i)
            crt::rand();
        EXPECT_EQ(after, crt::rand()) << "five passes of one look each";
        EXPECT_GE(average, 0.0f);
    }
}
