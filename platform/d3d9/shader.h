// Vertex and pixel shaders: Direct3D 9 byte code checked and translated to GLSL with MojoShader, and linked programs.
#pragma once

#include "d3d9/gl.h"
#include "d3d9/resource.h"

#include <string>
#include <vector>

namespace d3d9 {

constexpr UINT kVertexFloatConstants = 256;
constexpr UINT kPixelFloatConstants = 224;
constexpr UINT kIntConstants = 16;
constexpr UINT kBoolConstants = 16;

// What a translated shader reads: MojoShader packs the registers it uses into one uniform array per
// kind, in the order of these ranges (first register, count).
struct RegisterRange {
    UINT first;
    UINT count;
};

struct ShaderInput {
    std::string name;
    BYTE usage;
    BYTE usageIndex;
};

// The translation shared by both kinds; made on any thread (MojoShader works in memory only).
class ShaderCode : public ResourceBase {
public:
    ShaderCode(Device* device, bool pixel);
    // False when the byte code is not a complete shader model 2 (or lower) program of this kind.
    bool translate(const DWORD* function);

    bool pixel() const { return pixel_; }
    uint64_t id() const { return id_; }
    const std::string& source() const { return source_; }
    const std::vector<RegisterRange>& floats() const { return floats_; }
    const std::vector<RegisterRange>& ints() const { return ints_; }
    const std::vector<RegisterRange>& bools() const { return bools_; }
    const std::vector<UINT>& samplers() const { return samplers_; }
    const std::vector<ShaderInput>& inputs() const { return inputs_; }
    // The varying a vertex shader writes its fog factor to, empty when it writes none.
    const std::string& fogOutput() const { return fogOutput_; }
    HRESULT getFunction(void* data, UINT* size) const;

private:
    const bool pixel_;
    const uint64_t id_;
    std::vector<DWORD> code_;
    std::string source_; // GLSL whose entry point is renamed, for the layer's own main to call
    std::vector<RegisterRange> floats_, ints_, bools_;
    std::vector<UINT> samplers_;
    std::vector<ShaderInput> inputs_;
    std::string fogOutput_;
};

template <class Interface>
class Shader final : public Interface, public ShaderCode {
public:
    Shader(Device* device, bool pixel) : ShaderCode(device, pixel) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return getDevice(ppDevice); }
    HRESULT GetFunction(void* pData, UINT* pSizeOfData) override { return getFunction(pData, pSizeOfData); }
};

using VertexShader = Shader<IDirect3DVertexShader9>;
using PixelShader = Shader<IDirect3DPixelShader9>;

// The fixed-function stages Direct3D still applies after a pixel shader, as the program's epilogue.
struct ShaderEpilogue {
    BYTE fogMode = 0;      // D3DFOG value, 0 for no fog
    BYTE tableFog = 0;     // fog from the pixel's depth, else from the vertex shader's fog output
    BYTE alphaFunc = 0;    // D3DCMP value, 0 when the test is off
    BYTE depthBias = 0;    // the constant depth bias is added to the window depth
    uint32_t bits() const { return uint32_t{fogMode} << 24 | tableFog << 16 | alphaFunc << 8 | depthBias; }
    bool operator<(const ShaderEpilogue& o) const { return bits() < o.bits(); }
};

// The epilogue's uniform "d3d_ff": pixel shift (xy), depth bias (z); fog end, 1 / (end - start), density,
// alpha reference; fog colour.
constexpr int kShaderUniformSlots = 3;

struct ShaderProgram {
    GLuint program = 0; // 0 when it failed: draws with it are skipped
    GLint vsFloat = -1, vsInt = -1, vsBool = -1, psFloat = -1, psInt = -1, psBool = -1, fixed = -1;
    GLint stages = -1; // the fixed-function uniforms of texture stages that stand in for a pixel shader
    // What the program was last sent; each stage's registers apart, so that new vertex constants
    // leave the fragment constants alone.
    uint64_t vsConstantsVersion = 0, psConstantsVersion = 0;
    uint64_t uniformVersion = 0, stagesVersion = 0;
    float fixedValues[kShaderUniformSlots][4] = {};
    bool fixedSent = false;
};

// On the device's thread: compiles and links a vertex shader and either a pixel shader or the
// fixed-function texture stages of stagesSource (FixedStagesSource) with the epilogue; a failure
// logs and gives program 0.
ShaderProgram BuildShaderProgram(const ShaderCode& vs, const ShaderCode* ps, const std::string& stagesSource,
                                 const ShaderEpilogue& epilogue);

} // namespace d3d9
