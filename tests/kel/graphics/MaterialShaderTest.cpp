// Materials drawn through the renderer: the shader pair fed by store/materials/mesh.mom, its fixed-function fallback, and fog and alpha test after the pixel shader.
#include "DrawingSupport.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Texture.h"
#include "graphics/win32/directx9/ShaderDirectX.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/MOMaterial.h"
#include "resource/ResourceData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

using kel::MOMaterial;
using renderer_test::ExpectMatchesReference;
using renderer_test::Image;

namespace {

// What the mesh shader reads: position, normal and one texture coordinate.
struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kLitFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

constexpr uint32_t kClear = 0xff202040;
constexpr uint32_t kFog = 0xff808080;

std::unique_ptr<kel::ResourceData> Xml(const char* name, const std::string& text)
{
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.data(), text.size());
    return std::make_unique<kel::ResourceData>(name, block, static_cast<int>(text.size()), 0);
}

int Channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xff); }

// The sum of every channel over a square of pixels.
long Brightness(const Image& image, unsigned left, unsigned top, unsigned size)
{
    long sum = 0;
    for (unsigned y = top; y < top + size; ++y)
        for (unsigned x = left; x < left + size; ++x)
            sum += Channel(image.at(x, y), 16) + Channel(image.at(x, y), 8) + Channel(image.at(x, y), 0);
    return sum;
}

// A 64x64 frame seen from (0, 0, 3) towards the origin, lit by one point light, with the game folder current.
class MaterialShaderTest : public renderer_test::DrawingFixture {
protected:
    void begin(bool shaders)
    {
        start(64, 64);
        ASSERT_FALSE(HasFatalFailure());
        renderer->setShaderSupport(shaders);
        installRenderer();
        kel::ContentManager::instance().PushResourceGroup("MaterialShaderTest");
        pushed = true;
        folder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        kel::ChangeFolder(game ? game : "../game");
        camera.setPosition({0, 0, 3});
        camera.setTarget({0, 0, 0});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
        lights.AddLight("sun", kel::Light({1.5f, 1.5f, 2.0f, 1.0f}, {0.9f, 0.9f, 0.8f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}));
        renderer->setLights(&lights);
        renderer->setRenderState(kel::RS_CULL_NONE, 1);
        clear();
    }
    void TearDown() override
    {
        if (pushed) {
            kel::ContentManager::instance().PopResourceGroup();
            kel::ChangeFolder(folder.c_str());
        }
        DrawingFixture::TearDown();
    }

    void clear() { device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0); }

    // A square facing the camera, centred at (x, y, z), with the whole texture on it.
    void square(float x, float y, float z, float half)
    {
        const LitVertex strip[4] = {{x - half, y - half, z, 0, 0, 1, 0, 1},
                                    {x - half, y + half, z, 0, 0, 1, 0, 0},
                                    {x + half, y - half, z, 0, 0, 1, 1, 1},
                                    {x + half, y + half, z, 0, 0, 1, 1, 0}};
        renderer->drawUserTriangleStrip(kLitFormat, strip, 2, sizeof(LitVertex));
    }

    bool loadMeshMaterial(MOMaterial& material)
    {
        std::unique_ptr<kel::ResourceData> file(kel::ContentManager::instance().FindResource("store/materials/mesh.mom"));
        return file && material.LoadFromResource(*file);
    }

    std::string reference(const char* name)
    {
        std::error_code ec;
        std::filesystem::create_directories(renderer_test::ReferenceFolder() + "/materials", ec);
        return std::string("materials/") + name;
    }

    kel::Camera camera{64, 64};
    kel::Lights lights;
    std::string folder;
    bool pushed = false;
};

TEST_F(MaterialShaderTest, ShaderPairReceivesTheMaterialUniforms)
{
    begin(true);
    MOMaterial material;
    ASSERT_TRUE(loadMeshMaterial(material));
    ASSERT_NE(material.program, nullptr);
    ASSERT_EQ(material.uniforms.size(), 2u);
    EXPECT_EQ(material.uniforms[0].kind, kel::UNIFORM_TEXTURE);
    EXPECT_EQ(material.uniforms[1].kind, kel::UNIFORM_HIGHLIGHT) << "the name wins over the type";
    EXPECT_EQ(material.getHighlight(), 1.0f) << "the default with shader support";

    // The highlight register carries the clamped value.
    struct Highlight {
        float set, sent;
    } highlights[] = {{3.0f, 2.0f}, {-1.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {1.5f, 1.5f}};
    for (const Highlight& h : highlights) {
        SCOPED_TRACE(h.set);
        material.setHighlight(h.set);
        material.Apply();
        float c4[4] = {};
        ASSERT_EQ(device->GetPixelShaderConstantF(4, c4, 1), D3D_OK);
        EXPECT_EQ(c4[0], h.sent);
    }

    // The first light, the view direction and the transforms as the shader file names their registers.
    float pixel[4 * 4] = {};
    ASSERT_EQ(device->GetPixelShaderConstantF(0, pixel, 4), D3D_OK);
    const float expectedPixel[4 * 4] = {1.5f, 1.5f, 2.0f, 0, 0.9f, 0.9f, 0.8f, 1, 0.5f, 0.5f, 0.5f, 1, 0, 0, -1, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixel[i], expectedPixel[i]) << "pixel register c" << i / 4 << "[" << i % 4 << "]";
    float vertex[12 * 4] = {};
    ASSERT_EQ(device->GetVertexShaderConstantF(0, vertex, 12), D3D_OK);
    const D3DTRANSFORMSTATETYPE kinds[3] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};
    for (int k = 0; k < 3; ++k) {
        D3DMATRIX m;
        ASSERT_EQ(device->GetTransform(kinds[k], &m), D3D_OK);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(vertex[16 * k + 4 * r + c], m.m[c][r]) << "matrix " << k << " register " << 4 * k + r;
    }
    IDirect3DPixelShader9* boundPixel = nullptr;
    IDirect3DVertexShader9* boundVertex = nullptr;
    device->GetPixelShader(&boundPixel);
    device->GetVertexShader(&boundVertex);
    EXPECT_EQ(boundPixel, material.program->pixelShader());
    EXPECT_EQ(boundVertex, material.program->vertexShader());
    if (boundPixel)
        boundPixel->Release();
    if (boundVertex)
        boundVertex->Release();
    IDirect3DBaseTexture9* texture = nullptr;
    device->GetTexture(0, &texture);
    EXPECT_EQ(texture, material.GetTexture("diffuse")->getHandle()) << "the diffuse uniform's sampler stage";
    if (texture)
        texture->Release();

    square(0, 0, 0, 1.0f);
    material.Unapply();
    const Image image = readBack();
    // The checker is symmetric about the other diagonal, so only the light, up and to the right, tells these apart.
    EXPECT_GT(Brightness(image, 33, 15, 16), Brightness(image, 15, 33, 16));
    ExpectMatchesReference(reference("shader_lit_quad"), image);
}

TEST_F(MaterialShaderTest, WithoutShaderSupportTheSameMaterialDrawsFixedFunction)
{
    begin(false);
    MOMaterial material;
    ASSERT_TRUE(loadMeshMaterial(material));
    EXPECT_EQ(material.program, nullptr);
    EXPECT_TRUE(material.uniforms.empty());
    material.setHighlight(1.5f);
    material.Apply();
    IDirect3DPixelShader9* boundPixel = nullptr;
    device->GetPixelShader(&boundPixel);
    EXPECT_EQ(boundPixel, nullptr);
    EXPECT_EQ(stageState(D3DTSS_COLOROP), DWORD{D3DTOP_ADD});
    EXPECT_EQ(deviceState(D3DRS_TEXTUREFACTOR), 0x22222222u);
    square(0, 0, 0, 1.0f);
    material.Unapply();
    const Image image = readBack();
    EXPECT_EQ(image.at(20, 30), 0xffea4a4au) << "unlit: a red texel, 0xc82828, with 0x22 added to each channel";
    ExpectMatchesReference(reference("fixed_function_quad"), image);
}

// Alpha-tested squares at eye distances 3 and 7 under linear fog from 2 to 10, drawn by the shader pair.
TEST_F(MaterialShaderTest, FogAndAlphaTestAfterThePixelShader)
{
    begin(true);
    MOMaterial material;
    auto file = Xml("store/materials/fogged.mom", R"(<material>
        <texture name="diffuse" src="store/textures/checker_alpha.png" wrap="clamp" mipmap="false"/>
        <alphatest ref="128"/>
        <program filename="store/shaders/mesh.hlsl"/>
        <uniform name="diffuse" type="texture" value="diffuse"/>
    </material>)");
    ASSERT_TRUE(material.LoadFromResource(*file));
    ASSERT_NE(material.program, nullptr);
    renderer->setFog(2.0f, 10.0f, kFog);
    // A dim light keeps the shaded colours below 1, so the fog blend below works on the colours read back.
    kel::Light* sun = lights.GetLight("sun");
    sun->diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    sun->specular = {0, 0, 0, 1.0f};

    Image frames[2];
    for (int fogged = 0; fogged < 2; ++fogged) {
        clear();
        material.state[kel::MS_FOG] = static_cast<uint32_t>(fogged);
        material.Apply();
        EXPECT_EQ(deviceState(D3DRS_FOGENABLE), DWORD(fogged));
        EXPECT_EQ(deviceState(D3DRS_ALPHATESTENABLE), DWORD{TRUE});
        square(-1.0f, 0, 0, 0.8f);  // near: eye distance 3
        square(2.2f, 0, -4, 1.5f);  // far: eye distance 7
        material.Unapply();
        frames[fogged] = readBack();
    }
    const Image& plain = frames[0];
    const Image& fogged = frames[1];
    // The texture's right half has alpha 96, below the reference: the background stays there, unfogged.
    for (const Image* image : {&plain, &fogged}) {
        EXPECT_EQ(image->at(24, 32), kClear);
        EXPECT_EQ(image->at(58, 32), kClear);
    }
    // Fog blends the shaded colour toward the fog colour by the eye distance: 7/8 kept near, 3/8 far.
    struct Sample {
        unsigned x, y;
        float kept;
    } samples[] = {{5, 30, 7.0f / 8.0f}, {40, 30, 3.0f / 8.0f}};
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.x);
        ASSERT_NE(plain.at(s.x, s.y), kClear) << "a drawn texel";
        for (int shift : {16, 8, 0}) {
            const float expected = s.kept * Channel(plain.at(s.x, s.y), shift) + (1.0f - s.kept) * Channel(kFog, shift);
            EXPECT_NEAR(Channel(fogged.at(s.x, s.y), shift), expected, 2.0f) << "channel at bit " << shift;
        }
    }
    ExpectMatchesReference(reference("shader_fog_alpha_test"), fogged);
}

} // namespace
