// Fixed-function emulation: the state combination that selects a program, and generated, cached GLSL programs.
#pragma once

#include "d3d9/declaration.h"
#include "d3d9/gl.h"
#include "d3d9/state.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace d3d9 {

constexpr DWORD kFixedStages = 8;
// Fog with neither a table nor a vertex mode: the factor is the vertex's specular alpha.
constexpr BYTE kFogFromSpecular = 0xFF;

// Everything that changes the generated code, and nothing that is only a value (those are uniforms).
// Only bytes, so equality and hashing work on the raw memory.
struct FixedFunctionKey {
    BYTE positionT, positionW, diffuse, specular;
    BYTE texCoordSize[kMaxTexCoords];
    BYTE lighting;
    BYTE diffuseSource, ambientSource, emissiveSource; // D3DMCS values after the fallbacks
    BYTE flat;
    BYTE fogMode; // D3DFOG value, 0 when fog is off, kFogFromSpecular for the vertex's specular alpha
    BYTE rangeFog;
    BYTE alphaFunc; // D3DCMP value, 0 when the test is off
    BYTE specularEnable;
    BYTE stageCount; // stages before the first disabled one
    BYTE depthBias;  // the program adds the constant depth bias to the window depth
    BYTE pad[1];
    struct Stage {
        BYTE colorOp, colorArg0, colorArg1, colorArg2;
        BYTE alphaOp, alphaArg0, alphaArg1, alphaArg2;
        BYTE resultArg, texCoord, texCoordSize, texture; // texture: 0 none bound, else its sampler dimension
    } stages[kFixedStages];

    bool operator==(const FixedFunctionKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

struct FixedFunctionKeyHash {
    size_t operator()(const FixedFunctionKey& key) const;
};

// The uniform array every fixed-function program reads, in vec4 slots.
enum FixedUniform : int {
    kUniformWorldViewProjection = 0, // 4 slots: the rows of the Direct3D matrix
    kUniformWorldView = 4,           // 4 slots
    kUniformMaterialDiffuse = 8,
    kUniformMaterialAmbient = 9,
    kUniformMaterialEmissive = 10,
    kUniformMaterialSpecular = 11,
    kUniformAmbient = 12,
    kUniformTextureFactor = 13,
    kUniformFogColor = 14,
    kUniformFogAlpha = 15, // fog end, 1 / (end - start), density, alpha reference (0-255)
    kUniformPixel = 16,    // half-pixel offset in clip units (x, y), viewport origin (x, y)
    kUniformViewport = 17, // 2 / width, 2 / height of the viewport
    kUniformStageConstant = 18, // 8 slots
    kUniformDepthBias = 26,     // the constant depth bias (x)
    kUniformCount = 27,
    // The fragment programs read the slots from here on, from an array of their own ("fp"), so that a
    // new matrix leaves their constants alone: a software renderer copies its whole fragment state
    // each time those change.
    kUniformFragmentFirst = kUniformTextureFactor,
};

struct FixedProgram {
    GLuint program = 0; // 0 when it failed to build: draws with it are skipped
    GLint uniforms = -1;
    GLint fragmentUniforms = -1; // fp[kUniformFragmentFirst]
    uint64_t uploadedVersion = 0;
    uint64_t fragmentUploadedVersion = 0;
};

// Programs by key, built on first use and kept for the device's life.
class FixedFunctionCache {
public:
    FixedProgram* find(const FixedFunctionKey& key);
    size_t size() const { return programs_.size(); }

private:
    std::unordered_map<FixedFunctionKey, FixedProgram, FixedFunctionKeyHash> programs_;
};

// The key for a state block and vertex layout; textureDims[s] is the dimension of the texture bound
// at stage s (0 for none).
void BuildFixedFunctionKey(const DeviceState& state, const VertexInputs& inputs, const BYTE textureDims[kFixedStages],
                           FixedFunctionKey& key);

// The key of the texture stages alone, for a vertex shader's output: texture coordinate set n feeds
// stage n, colours, fog, the alpha test and the depth bias are left to the shader program's epilogue.
void BuildStagesOnlyKey(const DeviceState& state, const BYTE textureDims[kFixedStages], FixedFunctionKey& key);

// The two sources of a key's program, for tests and logs.
std::string FixedVertexSource(const FixedFunctionKey& key);
std::string FixedFragmentSource(const FixedFunctionKey& key);
// The texture stages of a stages-only key as the function ps_main of a compatibility-profile shader
// that reads a translated vertex shader's built-in outputs and writes gl_FragColor.
std::string FixedStagesSource(const FixedFunctionKey& key);
// The uniform name of the first slot the fragment programs read (kUniformFragmentFirst).
std::string FragmentUniformsName();

} // namespace d3d9
