// The engine's render-state codes on a real device, the base operations, and the video-memory registry.
#include "RendererTestSupport.h"

#include <cstring>

using namespace renderer_test;

namespace {

// Drives the renderer's numeric state codes through a table and compares two results: the value
// the renderer stores and the states read back from the device. Further tests cover the texture
// factor without shaders, the simple device setters, and a renderer that has no device. The last
// one replaces the video-memory texture operations with fakes and records the order of the visits.
// Tests that read device states must call initialise first, because the fixture's readers go
// through the device. Bits gives a float's raw form, as Direct3D takes float-valued states in a
// DWORD.
DWORD Bits(float value)
{
    DWORD bits;
    // Copies the representation; a cast would convert the value instead and turn 0.25f into 0.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The state is kept as a plain DWORD so that both Direct3D enumerations fit in one list; the flag
// tells the loop which one to cast back to.
struct DeviceValue {
    bool stage; // texture stage 0 state, else a render state
    DWORD state;
    DWORD value;
};

// One row of the table: the states in before are set first, then code is set to value, then both
// lists are compared. An empty device list means that only the stored values are checked.
struct StateCase {
    const char* name;
    std::vector<std::pair<int, uint32_t>> before; // set first
    int code;
    uint32_t value;
    // May name codes other than the one set, since code 20 also changes the stored value of code
    // 14.
    std::vector<std::pair<int, uint32_t>> stored;
    std::vector<DeviceValue> device;
};

// RS and TSS set the flag along with the enumerator's type, so a row cannot look up a state in the
// wrong set.
DeviceValue RS(D3DRENDERSTATETYPE state, DWORD value) { return {false, static_cast<DWORD>(state), value}; }
DeviceValue TSS(D3DTEXTURESTAGESTATETYPE state, DWORD value) { return {true, static_cast<DWORD>(state), value}; }

} // namespace

TEST_F(RendererFixture, RenderStateCodesSetTheirDeviceStates)
{
    // One sample asks for a device without multisampling.
    ASSERT_TRUE(initialise(1));
    // In the first row code 16 stores 3 before code 10 turns blending on, and the device must then
    // show 3 as its blend operation. Blending is on for 1 but off for 2, although 2 is stored.
    // Code 29 turns culling off for 0 and 1 alike. Codes 30, 25 and 9 read back as 0 after being
    // set; for 30 and 25 the value passed was not zero, so it was not kept.
    const std::vector<StateCase> cases = {
        {"blend on", {{16, 3}}, 10, 1, {{10, 1}},
         {RS(D3DRS_ALPHABLENDENABLE, TRUE), RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
          RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), RS(D3DRS_BLENDOP, 3)}},
        {"blend with 2 is off", {{10, 1}}, 10, 2, {{10, 2}}, {RS(D3DRS_ALPHABLENDENABLE, FALSE)}},
        {"depth test off", {}, 11, 0, {{11, 0}}, {RS(D3DRS_ZENABLE, 0)}},
        {"depth write off", {}, 12, 0, {{12, 0}}, {RS(D3DRS_ZWRITEENABLE, 0)}},
        {"texturing is only stored", {}, 13, 0, {{13, 0}}, {}},
        {"lighting off", {}, 14, 0, {{14, 0}},
         {RS(D3DRS_LIGHTING, FALSE), RS(D3DRS_AMBIENT, 0xff000000), RS(D3DRS_SHADEMODE, D3DSHADE_FLAT)}},
        {"fog on", {}, 15, 1, {{15, 1}}, {RS(D3DRS_FOGENABLE, TRUE)}},
        {"blend operation", {}, 16, 4, {{16, 4}}, {RS(D3DRS_BLENDOP, 4)}},
        {"depth bias", {}, 17, Bits(0.25f), {{17, Bits(0.25f)}}, {RS(D3DRS_DEPTHBIAS, Bits(0.25f))}},
        {"slope bias", {}, 18, Bits(-1.5f), {{18, Bits(-1.5f)}}, {RS(D3DRS_SLOPESCALEDEPTHBIAS, Bits(-1.5f))}},
        {"stage 0 on", {}, 19, 1, {{19, 1}}, {TSS(D3DTSS_COLOROP, D3DTOP_MODULATE), TSS(D3DTSS_ALPHAOP, D3DTOP_MODULATE)}},
        {"stage 0 off", {}, 19, 0, {{19, 0}}, {TSS(D3DTSS_COLOROP, D3DTOP_DISABLE), TSS(D3DTSS_ALPHAOP, D3DTOP_DISABLE)}},
        {"lit material colours on", {{14, 0}}, 20, 1, {{20, 1}, {14, 1}},
         {RS(D3DRS_LIGHTING, TRUE), RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL),
          RS(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL), RS(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL)}},
        {"lit material colours off switch lighting off", {}, 20, 0, {{20, 0}, {14, 0}},
         {RS(D3DRS_LIGHTING, FALSE), RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1),
          RS(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1), RS(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1)}},
        {"alpha test on with the stored reference", {{22, 0x40}}, 21, 1, {{21, 1}},
         {RS(D3DRS_ALPHAREF, 0x40), RS(D3DRS_ALPHATESTENABLE, TRUE), RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER)}},
        {"alpha test off", {{21, 1}}, 21, 0, {{21, 0}}, {RS(D3DRS_ALPHATESTENABLE, FALSE)}},
        {"alpha reference", {}, 22, 0x80, {{22, 0x80}}, {RS(D3DRS_ALPHAREF, 0x80)}},
        {"scissor test", {}, 23, 1, {{23, 1}}, {RS(D3DRS_SCISSORTESTENABLE, TRUE)}},
        {"cull clockwise", {}, 27, 1, {{27, 1}}, {RS(D3DRS_CULLMODE, D3DCULL_CW)}},
        {"cull clockwise off", {}, 27, 0, {{27, 0}}, {RS(D3DRS_CULLMODE, D3DCULL_NONE)}},
        {"cull counter-clockwise", {}, 28, 1, {{28, 1}}, {RS(D3DRS_CULLMODE, D3DCULL_CCW)}},
        {"no culling with 1", {{27, 1}}, 29, 1, {{29, 1}}, {RS(D3DRS_CULLMODE, D3DCULL_NONE)}},
        {"no culling with 0", {{27, 1}}, 29, 0, {{29, 0}}, {RS(D3DRS_CULLMODE, D3DCULL_NONE)}},
        {"texture factor with shaders keeps modulate", {}, 30, 0x11223344, {{30, 0}},
         {TSS(D3DTSS_COLOROP, D3DTOP_MODULATE), TSS(D3DTSS_COLORARG1, D3DTA_TEXTURE),
          TSS(D3DTSS_COLORARG2, D3DTA_CURRENT)}},
        {"addressing codes do nothing here", {}, 25, 3, {{25, 0}}, {}},
        {"particles are not a render state", {}, 9, 0, {{9, 0}}, {}},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Going back to the defaults makes a row depend on its own before list and not on what the
        // previous row left behind.
        renderer->restoreDefaults();
        for (const auto& [code, value] : c.before)
            renderer->setRenderState(code, value);
        renderer->setRenderState(c.code, c.value);
        for (const auto& [code, value] : c.stored)
            EXPECT_EQ(renderer->getRenderState(code), value) << "stored code " << code;
        for (const DeviceValue& d : c.device) {
            if (d.stage)
                EXPECT_EQ(stageState(static_cast<D3DTEXTURESTAGESTATETYPE>(d.state)), d.value) << "stage " << d.state;
            else
                EXPECT_EQ(deviceState(static_cast<D3DRENDERSTATETYPE>(d.state)), d.value) << "state " << d.state;
        }
    }
    // The row for code 9 passed 0 to setRenderState, yet the particle flag is still on; setState
    // is the call that changes it.
    EXPECT_TRUE(renderer->particlesEnabled());
    // Codes outside 0 to 30 read as 0; -1 and 31 are the nearest on either side.
    for (int code : {-1, 31, 1000})
        EXPECT_EQ(renderer->getRenderState(code), 0u) << code;
}

TEST_F(RendererFixture, TextureFactorIsAddedOnlyWithoutShaders)
{
    ASSERT_TRUE(initialise(1));
    // Has to come before the state is set: with shader support on, the same code keeps modulate,
    // as the table above checks.
    renderer->setShaderSupport(false);
    renderer->setRenderState(kel::RS_ADD_TEXTURE_FACTOR, 0x22222222);
    EXPECT_EQ(stageState(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));
    EXPECT_EQ(stageState(D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(stageState(D3DTSS_COLORARG2), D3DTA_TFACTOR);
    EXPECT_EQ(deviceState(D3DRS_TEXTUREFACTOR), 0x22222222u);
    // The factor reached the device, but the code itself still reads back as 0.
    EXPECT_EQ(renderer->getRenderState(kel::RS_ADD_TEXTURE_FACTOR), 0u);
    // A factor of zero brings back modulate, with the current colour as the second argument.
    renderer->setRenderState(kel::RS_ADD_TEXTURE_FACTOR, 0);
    EXPECT_EQ(stageState(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(stageState(D3DTSS_COLORARG2), D3DTA_CURRENT);
}

TEST_F(RendererFixture, SimpleDeviceOperations)
{
    ASSERT_TRUE(initialise(1));
    IDirect3DDevice9* device = renderer->getDevice();

    // Only the V direction of sampler 1 is changed; the U direction is read afterwards to show
    // that it still wraps.
    renderer->setSamplerAddress(kel::RS_ADDRESS_V, D3DTADDRESS_CLAMP, 1);
    DWORD value = 0;
    device->GetSamplerState(1, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    device->GetSamplerState(1, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));

    // The first two arguments come back swapped: 55 goes in first and is reported second.
    renderer->setViewport(55, 0, 300, 100);
    uint32_t viewport[4];
    renderer->getViewport(viewport);
    EXPECT_EQ(std::vector<uint32_t>(viewport, viewport + 4), (std::vector<uint32_t>{0, 55, 300, 100}));

    renderer->setFog(1300.0f, 5700.0f, 0xff102030);
    EXPECT_EQ(deviceState(D3DRS_FOGCOLOR), 0xff102030u);
    EXPECT_EQ(deviceState(D3DRS_FOGTABLEMODE), static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(deviceState(D3DRS_FOGSTART), Bits(1300.0f));
    EXPECT_EQ(deviceState(D3DRS_FOGEND), Bits(5700.0f));

    // Bytes in memory order are red, green, blue, alpha.
    const uint8_t bytes[4] = {255, 0, 51, 102};
    uint32_t colour;
    std::memcpy(&colour, bytes, sizeof colour);
    // Each byte is divided by 255, so 255, 51 and 102 become 1.0, 0.2 and 0.4.
    renderer->setMaterialColor(colour);
    D3DMATERIAL9 material;
    device->GetMaterial(&material);
    // The one colour goes to diffuse, ambient and emissive. A different channel is read from each,
    // so mixed-up channels would show.
    EXPECT_FLOAT_EQ(material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(material.Ambient.b, 0.2f);
    EXPECT_FLOAT_EQ(material.Emissive.a, 0.4f);
    // Specular does not take the colour, whose red is at full strength.
    EXPECT_FLOAT_EQ(material.Specular.r, 0.0f);

    // Fractions are cut off, not rounded: 1.9 becomes 1 and 100.7 becomes 100.
    renderer->setScissor(1.9f, 2.5f, 100.7f, 50.2f);
    RECT scissor;
    device->GetScissorRect(&scissor);
    EXPECT_EQ(scissor.left, 1);
    EXPECT_EQ(scissor.top, 2);
    EXPECT_EQ(scissor.right, 100);
    EXPECT_EQ(scissor.bottom, 50);
    // Filled with 9 so that the zeros must have been written by getScissor, which does not report
    // the rectangle just given to the device.
    float reported[4] = {9, 9, 9, 9};
    renderer->getScissor(reported);
    EXPECT_EQ(std::vector<float>(reported, reported + 4), std::vector<float>(4, 0.0f));

    // With no camera, a scene starts from identity view and projection.
    kel::Matrix4f matrix;
    // Cleared first, so the ones checked below cannot be left over from earlier contents.
    std::memset(&matrix, 0, sizeof matrix);
    renderer->beginScene();
    renderer->getMatrix(kel::MATRIX_VIEW, &matrix);
    // Elements 0 and 5 lie on the diagonal of the 4x4 matrix and element 1 lies beside it.
    EXPECT_EQ(matrix.m[0], 1.0f);
    EXPECT_EQ(matrix.m[5], 1.0f);
    EXPECT_EQ(matrix.m[1], 0.0f);
    EXPECT_EQ(renderer->getOffscreenTarget(), nullptr);
}

TEST_F(RendererFixture, BaseStatesAndPointersWithoutADevice)
{
    // Makes the object without calling createDirect3D or onApplicationInit, so everything below
    // has to work with no device.
    makeRenderer();
    EXPECT_EQ(renderer->rendererType(), kel::RENDERER_DIRECTX9);
    EXPECT_EQ(renderer->clearColor(), 0u);
    EXPECT_EQ(renderer->camera(), nullptr);
    EXPECT_EQ(renderer->lights(), nullptr);
    EXPECT_FALSE(renderer->shadersEnabled());
    for (int code = 0; code <= 30; ++code)
        EXPECT_EQ(renderer->getRenderState(code), 0u) << code;

    renderer->setState(kel::RS_PARTICLES, 0.0f);
    EXPECT_FALSE(renderer->particlesEnabled());
    // Any conversion to an integer before the test for zero would turn 0.5 into 0 and switch
    // particles off.
    renderer->setState(kel::RS_PARTICLES, 0.5f);
    EXPECT_TRUE(renderer->particlesEnabled());
    // The unsigned argument goes through the integer form of setState, which must treat zero as
    // the float form does.
    renderer->setState(kel::RS_PARTICLES, 0u);
    EXPECT_FALSE(renderer->particlesEnabled());
    // Another code given to setState must neither turn particles back on nor be stored.
    renderer->setState(kel::RS_ALPHA_BLEND, 7u);
    EXPECT_FALSE(renderer->particlesEnabled());
    EXPECT_EQ(renderer->getRenderState(kel::RS_ALPHA_BLEND), 0u);

    // Only the addresses matter: the integers give two distinct pointers to compare, and no camera
    // or lights object exists behind them.
    int cameraToken = 0, lightsToken = 0;
    renderer->setCamera(reinterpret_cast<kel::Camera*>(&cameraToken));
    renderer->setLights(reinterpret_cast<kel::Lights*>(&lightsToken));
    EXPECT_EQ(renderer->camera(), reinterpret_cast<kel::Camera*>(&cameraToken));
    EXPECT_EQ(renderer->lights(), reinterpret_cast<kel::Lights*>(&lightsToken));
    // Cleared while the integers are still alive, because the renderer outlives this function and
    // is destroyed in TearDown.
    renderer->setCamera(nullptr);
    renderer->setLights(nullptr);
}

TEST(VideoMemory, BroadcastsVisitRenderTargetsInListOrder)
{
    // Stands in for a texture; the registered operations below cast the pointer back to this type
    // to read it.
    struct FakeTexture {
        int type;
        char name;
    };
    // Static, so that the operations can use the textures and the record without capturing
    // anything.
    static FakeTexture textures[4] = {{4, 'a'}, {1, 'b'}, {4, 'c'}, {4, 'd'}};
    static std::string visits;
    // The record outlives the test, so a repeated run in one process would otherwise start with
    // old visits.
    visits.clear();
    // The textures' own operations come back afterwards, however the test ends: they are registered once per
    // process.
    struct Restore {
        // Saved when the object is constructed, so it must be declared before the fakes are
        // registered.
        kel::VideoMemory::TextureOperations previous = kel::VideoMemory::textureOperations();
        ~Restore() { kel::VideoMemory::setTextureOperations(previous); }
    } restore;
    auto as = [](int i) { return reinterpret_cast<kel::Texture*>(&textures[i]); };
    kel::VideoMemory::setTextureOperations({
        [](kel::Texture* t) { return reinterpret_cast<FakeTexture*>(t)->type; },
        [](kel::Texture* t) {
            // Each visit adds two letters: r for release or s for restore, then the texture's
            // name.
            visits += 'r';
            visits += reinterpret_cast<FakeTexture*>(t)->name;
            // Releasing 'a' drops 'd' from the list: the walk reads the length again.
            if (reinterpret_cast<FakeTexture*>(t)->name == 'a')
                kel::VideoMemory::remove(reinterpret_cast<kel::Texture*>(&textures[3]));
        },
        [](kel::Texture* t) {
            visits += 's';
            visits += reinterpret_cast<FakeTexture*>(t)->name;
        },
    });
    for (int i = 0; i < 4; ++i)
        kel::VideoMemory::add(as(i));
    // The list starts as a, b, c, d. Releasing a removes d, b is passed over because its type is 1
    // and not 4, and c follows, giving "rarc". Restoring then visits a and c, giving "sasc".
    kel::VideoMemory::releaseAll();
    kel::VideoMemory::restoreAll();
    EXPECT_EQ(visits, "rarcsasc");
    // Texture d has already left the list, so this also removes an entry that is no longer there.
    for (int i = 0; i < 4; ++i)
        kel::VideoMemory::remove(as(i));
    // Holds only if nothing else in the process is still registered.
    EXPECT_TRUE(kel::VideoMemory::textures().empty());
}
