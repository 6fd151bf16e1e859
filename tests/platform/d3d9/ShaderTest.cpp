// Vertex and pixel shaders from Direct3D 9 byte code: creation, constants, samplers and the fixed stages after them.
#include "DrawFixture.h"

#include <mojoshader/mojoshader.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Byte code assembled from Direct3D 9 shader assembly, as the content tool makes it.
std::vector<DWORD> Assemble(const char* source)
{
    const MOJOSHADER_parseData* parsed = MOJOSHADER_assemble("test", source, static_cast<unsigned>(std::strlen(source)),
                                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr);
    std::vector<DWORD> code;
    EXPECT_EQ(parsed->error_count, 0) << (parsed->error_count ? parsed->errors[0].error : "");
    if (parsed->error_count == 0)
        code.assign(reinterpret_cast<const DWORD*>(parsed->output),
                    reinterpret_cast<const DWORD*>(parsed->output) + parsed->output_len / 4);
    MOJOSHADER_freeParseData(parsed);
    return code;
}

struct TexVertex { // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kTexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

const char* const kPassVs = "vs_2_0\n"
                            "dcl_position v0\n"
                            "dcl_color0 v1\n"
                            "dcl_texcoord0 v2\n"
                            "mov oPos, v0\n"
                            "mov oD0, v1\n"
                            "mov oT0, v2\n"
                            "mov oFog, c4.x\n";

// The tokens of a byte code fixture of this folder.
std::vector<DWORD> Fixture(const char* name)
{
    const char* source = std::getenv("VDR_SOURCE_DIR");
    const std::string here = __FILE__;
    const std::string folder = source && *source ? std::string(source) + "/tests/platform/d3d9"
                                                 : here.substr(0, here.find_last_of('/'));
    std::vector<DWORD> code;
    if (std::FILE* file = std::fopen((folder + "/fixtures/" + name).c_str(), "rb")) {
        DWORD token;
        while (std::fread(&token, sizeof token, 1, file) == 1)
            code.push_back(token);
        std::fclose(file);
    }
    return code;
}

class D3D9Shader : public D3D9Draw {
protected:
    IDirect3DVertexShader9* Vertex(const char* source)
    {
        const std::vector<DWORD> code = Assemble(source);
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(device_->CreateVertexShader(code.data(), &shader), D3D_OK);
        return shader;
    }
    IDirect3DPixelShader9* PixelShader(const char* source)
    {
        const std::vector<DWORD> code = Assemble(source);
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(device_->CreatePixelShader(code.data(), &shader), D3D_OK);
        return shader;
    }
    // A quad in clip space over x0..x1, y0..y1 (y up) with texture coordinates 0..1 from the top left.
    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color)
    {
        const TexVertex quad[4] = {{x0, y1, 0.5f, color, 0, 0},
                                   {x1, y1, 0.5f, color, 1, 0},
                                   {x0, y0, 0.5f, color, 0, 1},
                                   {x1, y0, 0.5f, color, 1, 1}};
        ASSERT_EQ(device_->SetFVF(kTexFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexVertex)), D3D_OK);
    }
};

TEST_F(D3D9Shader, BadByteCodeIsRefused)
{
    const std::vector<DWORD> pixel = Assemble("ps_2_0\nmov oC0, c0\n");
    const std::vector<DWORD> vertex = Assemble("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
    const DWORD noVersion[] = {0x00000000, 0x0000FFFF};
    const DWORD badOpcode[] = {0xFFFE0200, 0x0000007F, 0x0000FFFF};
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(device_->CreateVertexShader(nullptr, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreatePixelShader(nullptr, &ps), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVertexShader(noVersion, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVertexShader(badOpcode, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVertexShader(pixel.data(), &vs), D3DERR_INVALIDCALL); // wrong kind
    EXPECT_EQ(device_->CreatePixelShader(vertex.data(), &ps), D3DERR_INVALIDCALL);
    EXPECT_EQ(vs, nullptr);
    EXPECT_EQ(ps, nullptr);

    // A good one gives its byte code back, and the device's binding does not show in the count.
    ASSERT_EQ(device_->CreateVertexShader(vertex.data(), &vs), D3D_OK);
    UINT size = 0;
    EXPECT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, vertex.size() * 4);
    EXPECT_EQ(device_->SetVertexShader(vs), D3D_OK);
    EXPECT_EQ(vs->AddRef(), 2u);
    EXPECT_EQ(vs->Release(), 1u);
    IDirect3DVertexShader9* got = nullptr;
    EXPECT_EQ(device_->GetVertexShader(&got), D3D_OK);
    EXPECT_EQ(got, vs);
    EXPECT_EQ(got->Release(), 1u);
    EXPECT_EQ(vs->Release(), 0u); // still bound, so still alive until unbound
    EXPECT_EQ(device_->SetVertexShader(nullptr), D3D_OK);
}

// The code of a fuzzed shader file: its constant table (a "CTAB" comment) has offsets far outside it, which
// MojoShader followed out of the code and crashed on. A damaged table makes the code no shader; other comments
// are no instructions and never reach the translator, so they change nothing.
TEST_F(D3D9Shader, ADamagedConstantTableIsRefusedAndOtherCommentsChangeNothing)
{
    const std::vector<DWORD> code = Fixture("ctab_offsets.pso");
    ASSERT_EQ(code.size(), 184u);
    IDirect3DPixelShader9* damaged = nullptr;
    EXPECT_EQ(device_->CreatePixelShader(code.data(), &damaged), D3DERR_INVALIDCALL);
    EXPECT_EQ(damaged, nullptr);

    // The same shader with and without a comment of another kind between its instructions draws the same colour.
    std::vector<DWORD> plain = Assemble("ps_2_0\nmov oC0, c0\n");
    ASSERT_GE(plain.size(), 2u);
    std::vector<DWORD> commented = plain;
    commented.insert(commented.begin() + 1, {0x0002FFFE, 0x54584554, 0x7FFFFFF0}); // "TEXT" and a stray offset
    IDirect3DVertexShader9* vs = Vertex(kPassVs);
    for (const std::vector<DWORD>* version : {&plain, &commented}) {
        IDirect3DPixelShader9* ps = nullptr;
        ASSERT_EQ(device_->CreatePixelShader(version->data(), &ps), D3D_OK);
        UINT size = 0;
        EXPECT_EQ(ps->GetFunction(nullptr, &size), D3D_OK);
        EXPECT_EQ(size, version->size() * 4) << "the device keeps the code it was given, comments included";
        const float red[4] = {1, 0, 0, 1};
        ASSERT_EQ(device_->SetPixelShaderConstantF(0, red, 1), D3D_OK);
        ASSERT_EQ(device_->SetVertexShader(vs), D3D_OK);
        ASSERT_EQ(device_->SetPixelShader(ps), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        Quad(-1, -1, 1, 1, 0xFFFFFFFF);
        ASSERT_EQ(device_->EndScene(), D3D_OK);
        EXPECT_EQ(Pixel(ReadBackBuffer(), kWidth / 2, kHeight / 2) & 0x00FFFFFF, 0x00FF0000u);
        ASSERT_EQ(device_->SetPixelShader(nullptr), D3D_OK);
        ps->Release();
    }
    ASSERT_EQ(device_->SetVertexShader(nullptr), D3D_OK);
    vs->Release();
}

// The code of a fuzzed vertex shader file writes an output of which MojoShader reports a usage no enumerator of
// its names (24864): the usage is read as the integer it is, and such an output is no fog output.
TEST_F(D3D9Shader, AnOutputOfNoKnownUsageIsNoFogOutput)
{
    const std::vector<DWORD> code = Fixture("output_usage.vso");
    ASSERT_EQ(code.size(), 125u);
    IDirect3DVertexShader9* shader = nullptr;
    EXPECT_EQ(device_->CreateVertexShader(code.data(), &shader), D3D_OK);
    ASSERT_NE(shader, nullptr);
    shader->Release();
}

TEST_F(D3D9Shader, ConstantRegistersAreKeptAndRangeChecked)
{
    const float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float back[8] = {};
    EXPECT_EQ(device_->SetVertexShaderConstantF(254, f, 2), D3D_OK);
    EXPECT_EQ(device_->GetVertexShaderConstantF(254, back, 2), D3D_OK);
    EXPECT_EQ(std::memcmp(f, back, sizeof f), 0);
    EXPECT_EQ(device_->SetVertexShaderConstantF(255, f, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetPixelShaderConstantF(223, f, 2), D3DERR_INVALIDCALL);
    const int i[4] = {3, 0, 0, 0};
    EXPECT_EQ(device_->SetPixelShaderConstantI(15, i, 1), D3D_OK);
    EXPECT_EQ(device_->SetPixelShaderConstantI(16, i, 1), D3DERR_INVALIDCALL);
    const BOOL b[2] = {TRUE, FALSE};
    EXPECT_EQ(device_->SetVertexShaderConstantB(15, b, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetVertexShaderConstantB(14, b, 2), D3D_OK);
}

// A texture sampled at s1, tinted by a float constant and brightened in a loop counted by an integer constant.
TEST_F(D3D9Shader, ShaderPairReadsFloatAndIntegerConstantsAndItsSampler)
{
    IDirect3DVertexShader9* vs = Vertex(kPassVs);
    IDirect3DPixelShader9* ps = PixelShader("ps_2_0\n"
                                      "dcl t0.xy\n"
                                      "dcl_2d s1\n"
                                      "texld r0, t0, s1\n"
                                      "mul r0, r0, c2\n"
                                      "rep i3\n"
                                      "add r0, r0, c5\n"
                                      "endrep\n"
                                      "mov oC0, r0\n");
    ASSERT_TRUE(vs && ps);
    IDirect3DTexture9* texture = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ASSERT_NE(texture, nullptr);
    const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    const float step[4] = {0.0f, 0.0f, 0.125f, 0.0f};
    const int loops[4] = {2, 0, 0, 0};
    ASSERT_EQ(device_->SetPixelShaderConstantF(2, tint, 1), D3D_OK);
    ASSERT_EQ(device_->SetPixelShaderConstantF(5, step, 1), D3D_OK);
    ASSERT_EQ(device_->SetPixelShaderConstantI(3, loops, 1), D3D_OK);
    ASSERT_EQ(device_->SetTexture(1, texture), D3D_OK);
    ASSERT_EQ(device_->SetVertexShader(vs), D3D_OK);
    ASSERT_EQ(device_->SetPixelShader(ps), D3D_OK);
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_TRUE(Near(Pixel(pixels, 20, 16), 0xFFFF0040)) << std::hex << Pixel(pixels, 20, 16); // red + 2 steps of blue
    EXPECT_TRUE(Near(Pixel(pixels, 44, 16), 0xFF008040)) << std::hex << Pixel(pixels, 44, 16); // green at half
    EXPECT_TRUE(Near(Pixel(pixels, 44, 32), 0xFFFF80FF)) << std::hex << Pixel(pixels, 44, 32);
    EXPECT_EQ(Pixel(pixels, 5, 5), 0xFF000000u);
    ExpectReference("shader_pair");
    device_->SetTexture(1, nullptr);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(ps->Release(), 0u);
}

// Constants set again unchanged (a model's second pass) and changed ones alike reach each program that draws.
TEST_F(D3D9Shader, ConstantsSetAgainOrChangedReachEveryProgram)
{
    IDirect3DVertexShader9* vs = Vertex(kPassVs);
    IDirect3DPixelShader9* plain = PixelShader("ps_2_0\nmov oC0, c2\n");
    IDirect3DPixelShader9* doubled = PixelShader("ps_2_0\nadd r0, c2, c2\nmov oC0, r0\n");
    ASSERT_TRUE(vs && plain && doubled);
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 0.25f, 1}, green[4] = {0, 1, 0, 1};
    ASSERT_EQ(device_->SetVertexShader(vs), D3D_OK);
    struct Step {
        IDirect3DPixelShader9* shader;
        const float* c2;
        float x0;
        uint32_t expected;
    };
    const Step steps[] = {{plain, red, -1.0f, 0xFFFF0000},  {plain, red, -0.5f, 0xFFFF0000},
                          {doubled, blue, 0.0f, 0xFF000080}, {plain, red, 0.5f, 0xFFFF0000}};
    for (const Step& step : steps) {
        device_->SetRenderState(D3DRS_ZFUNC, step.x0 < -0.75f ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
        ASSERT_EQ(device_->SetPixelShaderConstantF(2, step.c2, 1), D3D_OK);
        ASSERT_EQ(device_->SetPixelShader(step.shader), D3D_OK);
        Quad(step.x0, 0.0f, step.x0 + 0.5f, 1.0f, 0xFFFFFFFF);
    }
    ASSERT_EQ(device_->SetPixelShaderConstantF(2, green, 1), D3D_OK);
    Quad(-1.0f, -1.0f, 1.0f, 0.0f, 0xFFFFFFFF);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    for (size_t i = 0; i < std::size(steps); ++i) {
        const UINT x = static_cast<UINT>((steps[i].x0 + 1.25f) * 0.5f * kWidth);
        EXPECT_TRUE(Near(Pixel(pixels, x, kHeight / 4), steps[i].expected, 2))
            << i << ": " << std::hex << Pixel(pixels, x, kHeight / 4);
    }
    EXPECT_EQ(Pixel(pixels, kWidth / 2, kHeight * 3 / 4), 0xFF00FF00u);
    device_->SetPixelShader(nullptr);
    device_->SetVertexShader(nullptr);
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(doubled->Release(), 0u);
}

// Direct3D still fogs and alpha-tests what a pixel shader writes.
TEST_F(D3D9Shader, FogAndAlphaTestApplyAfterThePixelShader)
{
    IDirect3DVertexShader9* vs = Vertex(kPassVs);
    IDirect3DPixelShader9* ps = PixelShader("ps_2_0\ndcl v0\nmov oC0, v0\n");
    ASSERT_TRUE(vs && ps);
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    const float fog[4] = {0.25f, 0, 0, 0}; // the vertex shader's fog factor
    device_->SetVertexShaderConstantF(4, fog, 1);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    Quad(-1.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFF00); // top left: yellow fogged three quarters to blue
    device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    Quad(0.0f, 0.0f, 1.0f, 1.0f, 0x40FF0000);   // top right: alpha below the reference, discarded
    Quad(0.0f, -1.0f, 1.0f, 0.0f, 0xC000FF00); // bottom right: passes
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_TRUE(Near(Pixel(pixels, 16, 12), 0xFF4040BF, 2)) << std::hex << Pixel(pixels, 16, 12);
    EXPECT_EQ(Pixel(pixels, 48, 12), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 48, 36) & 0x00FFFFFF, 0x0000FF00u);
    ExpectReference("shader_fog_alpha");
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(ps->Release(), 0u);
}

// Flat shading gives a shader pair's colours from each triangle's first vertex, as fixed function does.
TEST_F(D3D9Shader, FlatShadingHoldsForShaderPairs)
{
    IDirect3DVertexShader9* vs = Vertex(kPassVs);
    IDirect3DPixelShader9* ps = PixelShader("ps_2_0\ndcl v0\nmov oC0, v0\n");
    ASSERT_TRUE(vs && ps);
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // A strip of two triangles: (red, green, blue) and (green, blue, white).
    const TexVertex strip[4] = {{-1, 1, 0.5f, 0xFFFF0000, 0, 0},
                                {1, 1, 0.5f, 0xFF00FF00, 0, 0},
                                {-1, -1, 0.5f, 0xFF0000FF, 0, 0},
                                {1, -1, 0.5f, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(device_->SetFVF(kTexFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(TexVertex)), D3D_OK);
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    for (UINT y : {4u, 20u})
        EXPECT_TRUE(Near(Pixel(pixels, 4, y), 0xFFFF0000)) << y << ": 0x" << std::hex << Pixel(pixels, 4, y);
    for (UINT y : {28u, 44u})
        EXPECT_TRUE(Near(Pixel(pixels, 60, y), 0xFF00FF00)) << y << ": 0x" << std::hex << Pixel(pixels, 60, y);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(ps->Release(), 0u);
}

// The constant depth bias moves a shader pair's depth by its own size too.
TEST_F(D3D9Shader, DepthBiasMovesAShaderPairsDepth)
{
    IDirect3DVertexShader9* vs = Vertex(kPassVs);
    IDirect3DPixelShader9* ps = PixelShader("ps_2_0\ndcl v0\nmov oC0, v0\n");
    ASSERT_TRUE(vs && ps);
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.6f, 0), D3D_OK);
    const float biases[2] = {0.08f, 0.12f}; // the quads lie at 0.5: 0.58 passes LESS against 0.6, 0.62 fails
    for (int i = 0; i < 2; ++i) {
        DWORD bits;
        std::memcpy(&bits, &biases[i], sizeof bits);
        device_->SetRenderState(D3DRS_DEPTHBIAS, bits);
        Quad(i ? 0.0f : -1.0f, -1.0f, i ? 1.0f : 0.0f, 1.0f, 0xFFFFFFFF);
    }
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(Pixel(pixels, 16, 24), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 48, 24), 0xFF000000u);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(ps->Release(), 0u);
}

// A vertex shader without a pixel shader runs, and the fixed-function texture stages take its outputs.
TEST_F(D3D9Shader, AVertexShaderAloneFeedsTheTextureStages)
{
    IDirect3DVertexShader9* vs = Vertex("vs_2_0\n"
                                        "dcl_position v0\n"
                                        "dcl_texcoord0 v2\n"
                                        "add oPos, v0, c0\n"
                                        "mov oD0, c1\n"
                                        "mov oT0, v2\n"
                                        "mov oFog, c2.x\n");
    ASSERT_NE(vs, nullptr);
    IDirect3DTexture9* texture = MakeTexture(2, 2, {0xFFFFFFFF, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000});
    ASSERT_NE(texture, nullptr);
    const float shift[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    const float colour[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    device_->SetVertexShaderConstantF(0, shift, 1);
    device_->SetVertexShaderConstantF(1, colour, 1);
    device_->SetVertexShader(vs);
    device_->SetTexture(0, texture);
    // Stage 0's defaults: the texel times the shader's colour.
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF000000);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(Pixel(pixels, 16, 20), 0xFF000000u); // where the quad would be without the shader
    EXPECT_TRUE(Near(Pixel(pixels, 36, 14), 0xFFFF80FF)) << std::hex << Pixel(pixels, 36, 14);
    EXPECT_TRUE(Near(Pixel(pixels, 60, 14), 0xFF008000)) << std::hex << Pixel(pixels, 60, 14);
    EXPECT_TRUE(Near(Pixel(pixels, 36, 32), 0xFF0000FF)) << std::hex << Pixel(pixels, 36, 32);
    // The stages' own states still choose: the texel alone.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF000000);
    pixels = ReadBackBuffer();
    EXPECT_TRUE(Near(Pixel(pixels, 36, 14), 0xFFFFFFFF)) << std::hex << Pixel(pixels, 36, 14);
    // Fog by the shader's factor follows the stages.
    const float fog[4] = {0.25f, 0.0f, 0.0f, 0.0f};
    device_->SetVertexShaderConstantF(2, fog, 1);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF000000);
    pixels = ReadBackBuffer();
    EXPECT_TRUE(Near(Pixel(pixels, 36, 14), 0xFF4040FF, 2)) << std::hex << Pixel(pixels, 36, 14);
    device_->SetTexture(0, nullptr);
    device_->SetVertexShader(nullptr);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(vs->Release(), 0u);
}

// With only a pixel shader set the layer draws with the fixed-function pipeline.
TEST_F(D3D9Shader, APixelShaderAloneFallsBackToFixedFunction)
{
    IDirect3DPixelShader9* ps = PixelShader("ps_2_0\nmov oC0, c0\n");
    ASSERT_NE(ps, nullptr);
    device_->SetPixelShader(ps);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    ClipQuad(-1.0f, -1.0f, 1.0f, 1.0f, 0.5f, 0xFF123456);
    EXPECT_EQ(Pixel(ReadBackBuffer(), 32, 32) & 0x00FFFFFF, 0x00123456u);
    device_->SetPixelShader(nullptr);
    EXPECT_EQ(ps->Release(), 0u);
}

} // namespace
