// Materials: .mom parsing with its errors, shared textures, state push/pop, and Apply through the renderer.
#include "../../platform/d3d9/ReferenceImage.h"
#include "RendererTestSupport.h"
#include "graphics/win32/directx9/DirectX9Texture.h"
#include "resource/ContentManager.h"
#include "resource/MOMaterial.h"
#include "core/Utils.h"
#include "resource/ResourceData.h"

#include <cstdlib>
#include <cstring>
#include <memory>

using kel::MOMaterial;
using renderer_test::HasEntry;

namespace {

// The bytes are copied into a malloc block that is passed on to the ResourceData. The size given
// there is that of the text alone, and the extra byte is never written. It keeps the allocation
// above zero bytes for the empty document that RefusedFilesKeepTheDefaults passes in.
std::unique_ptr<kel::ResourceData> Xml(const char* name, const std::string& text)
{
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.data(), text.size());
    return std::make_unique<kel::ResourceData>(name, block, static_cast<int>(text.size()), 0);
}

// Render states are 32-bit integers, and a depth bias travels in one as the bit pattern of a
// float, so 0x3f000000 reads back as 0.5f. The memcpy reinterprets the bits without the undefined
// behaviour of a pointer cast.
float Bits(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// Runs each test with a renderer that has shader support off, a resource group of its own and the
// game folder current, so that paths such as store/textures/checker.png resolve.
class MaterialTest : public renderer_test::RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before the renderer is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(initialise(1));
        // This comes before any material exists: the tests expect a default highlight of 0 and no
        // program, and both depend on it.
        renderer->setShaderSupport(false);
        installRenderer();
        kel::ContentManager::instance().PushResourceGroup("MaterialTest");
        // The current folder has to be read before the change below, or TearDown would have
        // nothing to return to. The fallback "../game" is relative to it as well.
        folder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        kel::ChangeFolder(game ? game : "../game");
    }
    void TearDown() override
    {
        kel::ContentManager::instance().PopResourceGroup();
        kel::ChangeFolder(folder.c_str());
        RendererFixture::TearDown();
    }
    std::string folder;
};

// One document mixes valid elements with faulty ones. Loading still succeeds: a bad value costs a
// log entry and leaves its default in place, while the rest of the document takes effect.
TEST_F(MaterialTest, ParsesTexturesStatesAndDefaults)
{
    testing_support::LogCapture log;
    MOMaterial material;
    EXPECT_EQ(material.getHighlight(), 0.0f); // no shader support
    auto file = Xml("store/materials/test.mom", R"(<m>
        <texture name="diffuse" src="store/textures/checker.png" wrap="repeat" id="32"/>
        <texture name="normal" src="store/textures/checker.png" wrap="mirror" id="40"/>
        <texture src="store/textures/planks.tga" mipmap="false"/>
        <texture name="cube" src="store/textures/sky_cube.dds" type="cubemap"/>
        <texture name="odd" src="store/textures/x.png" type="4D"/>
        <blend/>
        <alphatest ref="77"/>
        <depth write="false" test="maybe" bias="0.25" slopescale="2"/>
    </m>)");
    ASSERT_TRUE(material.LoadFromResource(*file));
    EXPECT_EQ(material.sourceName, "store/materials/test.mom");
    // The count covers all five texture elements, but the map, keyed by name hash, has four
    // entries because the element without a name is skipped there.
    EXPECT_EQ(material.textureCount, 5u);
    EXPECT_EQ(material.textures.size(), 4u);
    kel::Texture* diffuse = material.GetTexture("diffuse");
    ASSERT_NE(diffuse, nullptr);
    // Both elements name one shared texture; the later wrap value was unknown and changed nothing.
    EXPECT_EQ(material.GetTexture("normal"), diffuse);
    EXPECT_EQ(diffuse->addressMode, kel::TEXTURE_ADDRESS_WRAP);
    EXPECT_TRUE(HasEntry(log, "warning", "Unknown texture wrap mode 'mirror'\n"));
    // An id of 32 is the highest one accepted. The 40 given for "normal" is out of range, so that
    // entry gets 0 and a warning.
    EXPECT_EQ(material.textures.at(MOMaterial::NameHash("diffuse")).id, 32);
    EXPECT_EQ(material.textures.at(MOMaterial::NameHash("normal")).id, 0);
    EXPECT_TRUE(HasEntry(log, "warning", "Material texture id must be between 0 and 32"));
    EXPECT_TRUE(HasEntry(log, "warning", "Material() Empty name texture skiped\n"));
    EXPECT_TRUE(HasEntry(log, "error", "MOMaterial::LoadFromResource() Unknown texture type\n"));
    // SetDiffuseTexture files its entry under this constant while GetTexture looks up by name, so
    // the two hashes must agree.
    EXPECT_EQ(MOMaterial::NameHash("diffuse"), MOMaterial::kDiffuseHash);
    // The nameless texture was still loaded, at full size without levels.
    auto* planks = static_cast<kel::DirectX9Texture*>(
        kel::ContentManager::instance().getObject(kel::CONTENT_TEXTURE_2D, "store/textures/planks."));
    ASSERT_NE(planks, nullptr);
    EXPECT_FALSE(planks->mipmaps);
    EXPECT_EQ(planks->mipLevels, 0);
    kel::Texture* cube = material.GetTexture("cube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getHandle(), nullptr); // cube elements load nothing

    // The blend element has no attributes; its presence alone turns blending on. The alphatest
    // element likewise enables the test besides setting its reference.
    EXPECT_EQ(material.state[kel::MS_ALPHA_BLEND], 1u);
    EXPECT_EQ(material.state[kel::MS_ALPHA_TEST], 1u);
    EXPECT_EQ(material.state[kel::MS_ALPHA_REF], 77u);
    EXPECT_EQ(material.state[kel::MS_DEPTH_WRITE], 0u);
    // "maybe" is no boolean, so the depth test stays at its default of 1, although write, bias and
    // slopescale of the same element are applied.
    EXPECT_EQ(material.state[kel::MS_DEPTH_TEST], 1u);
    EXPECT_TRUE(HasEntry(log, "warning", "MOMaterial::LoadFromResource() Can not convert depth test 'maybe' to bool\n"));
    EXPECT_EQ(material.getFloatState(kel::MS_DEPTH_BIAS), 0.25f);
    EXPECT_EQ(material.getFloatState(kel::MS_SLOPE_SCALE_DEPTH_BIAS), 2.0f);
    // Nothing in the document sets the colour or the cull mode, so these two are the defaults
    // after a load.
    EXPECT_EQ(material.state[kel::MS_MATERIAL_COLOUR], 0xFFFFFFFFu);
    EXPECT_EQ(material.state[kel::MS_CULL], 29u);
}

TEST_F(MaterialTest, RefusedFilesKeepTheDefaults)
{
    struct Case {
        const char* text; // null: a stream that is not open
        const char* message;
    } cases[] = {
        {nullptr, "MOMaterial::LoadFromResource() Can't load material 'store/materials/bad.mom'. File can not be opened\n"},
        {"<m>\n<blend>\n</m>",
         "MOMaterial::LoadFromResource() Can't load material from file store/materials/bad.mom. XML parsing error(3): "},
        {"", "MOMaterial::LoadFromResource() Can't load material from file store/materials/bad.mom. XML parsing error("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "not open");
        testing_support::LogCapture log;
        MOMaterial material;
        // A value other than the default is planted first, so the check for 0 below shows that a
        // failed load resets the states too and does not just leave the material alone.
        material.state[kel::MS_ALPHA_BLEND] = 1;
        std::unique_ptr<kel::ResourceData> file =
            c.text ? Xml("store/materials/bad.mom", c.text) : std::make_unique<kel::ResourceData>("store/materials/bad.mom");
        EXPECT_FALSE(material.LoadFromResource(*file));
        EXPECT_EQ(material.state[kel::MS_ALPHA_BLEND], 0u);
        EXPECT_EQ(material.sourceName, "default");
        // Matched as a substring, because the parser's own wording follows the expected text in
        // the XML cases.
        EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
    }
}

TEST_F(MaterialTest, TextureLimitAndDiffuseSwap)
{
    testing_support::LogCapture log;
    std::string text = "<m>";
    // The names run from t0 to t32, one more than the limit. The load still succeeds, drops only
    // t32 and warns once.
    for (int i = 0; i < 33; ++i)
        text += "<texture name=\"t" + std::to_string(i) + "\" src=\"store/textures/checker.png\"/>";
    text += "</m>";
    MOMaterial material;
    auto file = Xml("store/materials/many.mom", text);
    ASSERT_TRUE(material.LoadFromResource(*file));
    EXPECT_EQ(material.textureCount, 32u);
    EXPECT_EQ(material.GetTexture("t32"), nullptr);
    EXPECT_EQ(log.count("Up to 32 textures per material"), 1);

    kel::DirectX9Texture other;
    // The file had no "diffuse", so this adds an entry with id 32 and raises the count to 33: the
    // limit of 32 holds for loading, not for this call. The second swap reuses the entry, and a
    // null texture empties it without lowering the count.
    material.SetDiffuseTexture(&other);
    EXPECT_EQ(material.textures.at(MOMaterial::kDiffuseHash).id, 32);
    EXPECT_EQ(material.textureCount, 33u);
    kel::DirectX9Texture third;
    material.SetDiffuseTexture(&third);
    EXPECT_EQ(material.GetTexture("diffuse"), &third);
    EXPECT_EQ(material.textures.at(MOMaterial::kDiffuseHash).id, 32);
    material.SetDiffuseTexture(nullptr);
    EXPECT_EQ(material.GetTexture("diffuse"), nullptr);
    EXPECT_EQ(material.textureCount, 33u);

    // The saved state includes the highlight as well as the state array, so popState brings both
    // back to 0.
    material.pushState();
    material.state[kel::MS_FOG] = 1;
    material.setHighlight(1.5f);
    material.popState();
    EXPECT_EQ(material.state[kel::MS_FOG], 0u);
    EXPECT_EQ(material.getHighlight(), 0.0f);
    material.popState(); // nothing pushed: unchanged
    EXPECT_EQ(material.state[kel::MS_DEPTH_TEST], 1u);
}

// A program element is no error without shader support: the load succeeds, the program stays null
// and the uniform is dropped with it.
TEST_F(MaterialTest, ProgramWithoutShaderSupportFallsBackToFixedFunction)
{
    MOMaterial material;
    auto file = Xml("store/materials/lit.mom", R"(<m>
        <texture name="diffuse" src="store/textures/checker.png"/>
        <program filename="store/shaders/mesh.hlsl"/>
        <uniform name="time" type="float" value="3"/>
    </m>)");
    ASSERT_TRUE(material.LoadFromResource(*file));
    EXPECT_EQ(material.program, nullptr);
    EXPECT_TRUE(material.uniforms.empty()); // uniforms need a program
}

TEST_F(MaterialTest, ApplySendsStatesTextureFactorAndDiffuse)
{
    MOMaterial material;
    auto file = Xml("store/materials/glass.mom", R"(<m>
        <texture name="diffuse" src="store/textures/checker_alpha.png" wrap="clamp"/>
        <blend/><alphatest ref="100"/><depth write="false" bias="0.5" slopescale="1.5"/>
    </m>)");
    ASSERT_TRUE(material.LoadFromResource(*file));
    // A highlight of zero or below gives no factor. Otherwise all four bytes are equal: 1.5 gives
    // 0x22 in each, which turns a texel channel of 0x28 into 0x4a.
    struct Factor {
        float highlight;
        DWORD factor;
    } factors[] = {{1.5f, 0x22222222}, {0.0f, 0}, {3.0f, 0x66666666}, {-1.0f, 0}};
    IDirect3DDevice9* device = renderer->getDevice();
    for (const Factor& f : factors) {
        SCOPED_TRACE(f.highlight);
        material.setHighlight(f.highlight);
        // Stage 0 is emptied directly on the device, so the texture found there after the loop
        // must have been bound by the last Apply.
        device->SetTexture(0, nullptr);
        material.Apply();
        // A factor is added to the texture colour; none leaves the plain modulation.
        EXPECT_EQ(stageState(D3DTSS_COLOROP), static_cast<DWORD>(f.factor ? D3DTOP_ADD : D3DTOP_MODULATE));
        // With plain modulation the factor is not used, so its value is left unchecked.
        if (f.factor) {
            EXPECT_EQ(deviceState(D3DRS_TEXTUREFACTOR), f.factor);
        }
    }
    EXPECT_EQ(renderer->getRenderState(kel::RS_ALPHA_BLEND), 1u);
    EXPECT_EQ(renderer->getRenderState(kel::RS_ALPHA_TEST), 1u);
    EXPECT_EQ(renderer->getRenderState(kel::RS_ALPHA_REF), 100u);
    EXPECT_EQ(renderer->getRenderState(kel::RS_DEPTH_WRITE), 0u);
    EXPECT_EQ(Bits(renderer->getRenderState(kel::RS_DEPTH_BIAS)), 0.5f);
    // Read from the device this time, to show that the values went past the renderer's own record.
    EXPECT_EQ(deviceState(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(deviceState(D3DRS_ALPHAREF), 100u);
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference to the texture it returns, hence the Release after the
    // comparison.
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, material.GetTexture("diffuse")->getHandle());
    if (bound)
        bound->Release();
    // Texturing off in the material: no texture goes to the stage.
    material.state[kel::MS_TEXTURING] = 0;
    // Without this the texture from the previous Apply would still be bound, and the check for
    // null could not tell whether Apply had skipped it.
    device->SetTexture(0, nullptr);
    material.Apply();
    bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
}

} // namespace
