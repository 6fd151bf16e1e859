// Fixed-function programs: the key of a state combination and the GLSL generated for it.
#include "d3d9/fixedfunction.h"
#include "d3d9/glprogram.h"

#include <string>

namespace d3d9 {
namespace {

// Turns Direct3D 9 fixed-function state into GLSL programs in two steps: the state and vertex
// layout are reduced to a compact key, then shader text is generated from that key alone. Settings
// with no effect are folded together while the key is built, so equivalent states share one
// program. Numeric values such as colours, matrices and fog ranges stay out of the key and are
// read from uniform slots. The cache links a program the first time its key is seen and returns
// the stored entry afterwards. A second route produces only the texture stages as a ps_main
// function, for use with a vertex shader.
BYTE Source(const DeviceState& state, const VertexInputs& inputs, D3DRENDERSTATETYPE which)
{
    // Direct3D falls back to the material colour when the chosen vertex colour is missing.
    const DWORD value = state.renderStates[which];
    // With vertex colours switched off the source states are ignored, even if the vertices carry
    // both colours.
    if (!state.renderStates[D3DRS_COLORVERTEX])
        return D3DMCS_MATERIAL;
    if (value == D3DMCS_COLOR1 && inputs.diffuse)
        return D3DMCS_COLOR1;
    if (value == D3DMCS_COLOR2 && inputs.specular)
        return D3DMCS_COLOR2;
    return D3DMCS_MATERIAL;
}

// The attribute names are declared in the vertex program only when the key says the vertex has
// that colour. Source picks COLOR1 or COLOR2 under the same condition, so an undeclared name is
// not produced.
std::string SourceExpression(BYTE source, const char* material)
{
    switch (source) {
    case D3DMCS_COLOR1: return "aColor0";
    case D3DMCS_COLOR2: return "aColor1";
    default: return material;
    }
}

// Fragment code only: the vertex program calls its uniform array ff.
std::string Slot(int slot) { return "fp[" + std::to_string(slot) + "]"; }

// A stage argument as a vec4 expression.
std::string Argument(BYTE arg, int stage)
{
    std::string value;
    // The mask strips the modifier bits, which are applied afterwards. An unrecognised selector
    // becomes opaque white, so the generated code still compiles.
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "diffuse"; break;
    case D3DTA_CURRENT: value = "current"; break;
    case D3DTA_TEXTURE: value = "t" + std::to_string(stage); break;
    case D3DTA_TFACTOR: value = Slot(kUniformTextureFactor); break;
    case D3DTA_SPECULAR: value = "specular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    case D3DTA_CONSTANT: value = Slot(kUniformStageConstant + stage); break;
    default: value = "vec4(1.0)"; break;
    }
    // Replication comes before the complement, so both together give one minus alpha in every
    // channel. For the texture of stage 1 with both flags the result is "(vec4(1.0) - (t1).aaaa)".
    if (arg & D3DTA_ALPHAREPLICATE)
        value = "(" + value + ").aaaa";
    if (arg & D3DTA_COMPLEMENT)
        value = "(vec4(1.0) - " + value + ")";
    return value;
}

// The result of an operation on arguments a0, a1, a2 (vec4 locals); part is ".rgb" or ".a".
std::string Operation(BYTE op, const std::string& part, int stage)
{
    const std::string s = std::to_string(stage);
    // Note the order: x is argument 1, y is argument 2 and z is argument 0. Each is a plain local
    // with a swizzle, so it can be used in a product without brackets. The returned expression as
    // a whole is not bracketed, so callers must use it as a complete right-hand side.
    const std::string x = "a1_" + s + part, y = "a2_" + s + part, z = "a0_" + s + part;
    const std::string a1a = "a1_" + s + ".a";
    switch (op) {
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return x + " * " + y;
    case D3DTOP_MODULATE2X: return x + " * " + y + " * 2.0";
    case D3DTOP_MODULATE4X: return x + " * " + y + " * 4.0";
    case D3DTOP_ADD: return x + " + " + y;
    // The -0.5 makes the second argument act as a signed offset: 0.5 and 0.7 give 0.7, while 0.5
    // and 0.3 give 0.3.
    case D3DTOP_ADDSIGNED: return x + " + " + y + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + x + " + " + y + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return x + " - " + y;
    // Adds without exceeding 1 for inputs in range: 0.5 and 0.5 give 1.0 - 0.25 = 0.75.
    case D3DTOP_ADDSMOOTH: return x + " + " + y + " - " + x + " * " + y;
    // mix returns its first operand at weight 0, so argument 2 goes first and a full alpha selects
    // argument 1. The other blends and LERP follow the same order.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + y + ", " + x + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + y + ", " + x + ", t" + s + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + y + ", " + x + ", " + Slot(kUniformTextureFactor) + ".a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return x + " + " + y + " * (1.0 - t" + s + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + y + ", " + x + ", current.a)";
    // This operation and the next three combine colour with argument 1's alpha, which has no
    // meaning for the alpha channel itself. There they pass argument 1 through.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return part == ".a" ? x : x + " + " + a1a + " * " + y;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return part == ".a" ? x : x + " * " + y + " + " + a1a;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return part == ".a" ? x : "(1.0 - " + a1a + ") * " + y + " + " + x;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return part == ".a" ? x : "(1.0 - " + x + ") * " + y + " + " + a1a;
    case D3DTOP_DOTPRODUCT3: {
        // Vectors are stored as colours from 0 to 1. Subtracting 0.5 centres them and the factor 4
        // restores the length: (1, 0.5, 0.5) with itself gives 0.25 * 4 = 1. The scalar is widened
        // to vec3 for the colour part because GLSL does not convert it implicitly.
        const std::string dot = "dot(a1_" + s + ".rgb - 0.5, a2_" + s + ".rgb - 0.5) * 4.0";
        return part == ".a" ? dot : "vec3(" + dot + ")";
    }
    case D3DTOP_MULTIPLYADD: return z + " + " + x + " * " + y;
    case D3DTOP_LERP: return "mix(" + y + ", " + x + ", " + z + ")";
    default: return x; // bump mapping and premodulation have no fixed-function use here
    }
}

// Modifier bits are masked off, so a complemented texture argument counts too.
bool IsTexture(DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; }

// Whether an operation reads the stage's texture, through the arguments it uses or by itself.
bool ReadsTexture(DWORD op, DWORD arg0, DWORD arg1, DWORD arg2)
{
    // Arguments the operation ignores must not count. SELECTARG1 with the diffuse colour as
    // argument 1 and a texture left in argument 2 reads no texture, and its stage stays as set.
    // Argument 0 matters only to the two operations with three inputs.
    switch (op) {
    case D3DTOP_SELECTARG1: return IsTexture(arg1);
    case D3DTOP_SELECTARG2: return IsTexture(arg2);
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM: return true;
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP: return IsTexture(arg0) || IsTexture(arg1) || IsTexture(arg2);
    default: return IsTexture(arg1) || IsTexture(arg2);
    }
}

const char* SamplerType(BYTE dims) { return dims == 3 ? "sampler3D" : dims == 4 ? "samplerCube" : "sampler2D"; }

} // namespace

size_t FixedFunctionKeyHash::operator()(const FixedFunctionKey& key) const
{
    // FNV-1a over the key's bytes.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&key);
    uint64_t hash = 1469598103934665603ull;
    // Every byte is hashed, padding included, so a key must be zeroed with memset before its
    // fields are set. Otherwise two keys with equal fields could hash differently.
    for (size_t i = 0; i < sizeof key; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return static_cast<size_t>(hash);
}

// Fields that do not apply are left at zero, and the source generators treat zero as off. Writing
// an irrelevant state into the key would create several programs with the same behaviour.
void BuildFixedFunctionKey(const DeviceState& state, const VertexInputs& inputs, const BYTE textureDims[kFixedStages],
                           FixedFunctionKey& key)
{
    std::memset(&key, 0, sizeof key);
    const DWORD* rs = state.renderStates;
    key.positionT = inputs.positionT;
    key.positionW = inputs.positionW;
    key.diffuse = inputs.diffuse;
    key.specular = inputs.specular;
    std::memcpy(key.texCoordSize, inputs.texCoordSize, sizeof key.texCoordSize);
    // Pre-transformed vertices are never lit, as in Direct3D.
    if (rs[D3DRS_LIGHTING] && !inputs.positionT) {
        // Must be set before specularEnable is worked out below. The three sources stay zero
        // without lighting, so material source changes do not split unlit keys.
        key.lighting = 1;
        key.diffuseSource = Source(state, inputs, D3DRS_DIFFUSEMATERIALSOURCE);
        key.ambientSource = Source(state, inputs, D3DRS_AMBIENTMATERIALSOURCE);
        key.emissiveSource = Source(state, inputs, D3DRS_EMISSIVEMATERIALSOURCE);
    }
    key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    // The state holds the bits of a float, hence the integer test for both zeros. Only whether
    // there is a bias enters the key; the amount is read from a uniform.
    key.depthBias = rs[D3DRS_DEPTHBIAS] != 0 && rs[D3DRS_DEPTHBIAS] != 0x80000000u; // neither +0 nor -0
    // Kept as decided: pre-transformed vertices are never fogged, and table fog measures the eye
    // distance even under a projection that is not a perspective; the engine draws neither with fog on.
    if (rs[D3DRS_FOGENABLE] && !inputs.positionT) {
        const DWORD table = rs[D3DRS_FOGTABLEMODE];
        // Table fog wins over vertex fog when both are set. Range fog applies only in the vertex
        // case, so its flag is ignored under table fog.
        const DWORD mode = table != D3DFOG_NONE ? table : rs[D3DRS_FOGVERTEXMODE];
        if (mode >= D3DFOG_EXP && mode <= D3DFOG_LINEAR) {
            key.fogMode = static_cast<BYTE>(mode);
            key.rangeFog = table == D3DFOG_NONE && rs[D3DRS_RANGEFOGENABLE];
        } else if (mode == D3DFOG_NONE && inputs.specular) {
            key.fogMode = kFogFromSpecular;
        }
    }
    // ALWAYS passes every pixel, so it is stored as 0 like a disabled test and no comparison is
    // generated.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER && rs[D3DRS_ALPHAFUNC] < D3DCMP_ALWAYS)
        key.alphaFunc = static_cast<BYTE>(rs[D3DRS_ALPHAFUNC]);
    // With lighting on and no lights the specular colour is black, so adding it changes nothing.
    key.specularEnable = rs[D3DRS_SPECULARENABLE] && !key.lighting && inputs.specular;
    for (DWORD s = 0; s < kFixedStages; ++s) {
        const DWORD* ts = state.stageStates[s];
        // The first disabled or unsupported colour operation ends the chain, even if later stages
        // are enabled. Stages before it are therefore contiguous, and stageCount can simply be the
        // last index plus one.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] > D3DTOP_LERP)
            break;
        FixedFunctionKey::Stage& stage = key.stages[s];
        stage.colorOp = static_cast<BYTE>(ts[D3DTSS_COLOROP]);
        stage.colorArg0 = static_cast<BYTE>(ts[D3DTSS_COLORARG0]);
        stage.colorArg1 = static_cast<BYTE>(ts[D3DTSS_COLORARG1]);
        stage.colorArg2 = static_cast<BYTE>(ts[D3DTSS_COLORARG2]);
        // A disabled alpha operation under an enabled colour one passes the alpha on.
        const DWORD alphaOp = ts[D3DTSS_ALPHAOP];
        stage.alphaOp = static_cast<BYTE>(alphaOp == D3DTOP_DISABLE || alphaOp > D3DTOP_LERP ? 0 : alphaOp);
        stage.alphaArg0 = static_cast<BYTE>(ts[D3DTSS_ALPHAARG0]);
        stage.alphaArg1 = static_cast<BYTE>(ts[D3DTSS_ALPHAARG1]);
        stage.alphaArg2 = static_cast<BYTE>(ts[D3DTSS_ALPHAARG2]);
        // Direct3D drivers pass the current colour (and, separately, alpha) through an operation that
        // reads the texture of a stage that has none, whatever the operation.
        if (!textureDims[s]) {
            // Colour and alpha are checked separately: a colour operation may need replacing while
            // the alpha one reads only the diffuse colour. Clearing the unused arguments makes all
            // such replacements compare equal.
            if (ReadsTexture(stage.colorOp, stage.colorArg0, stage.colorArg1, stage.colorArg2)) {
                stage.colorOp = D3DTOP_SELECTARG1;
                stage.colorArg0 = stage.colorArg2 = 0;
                stage.colorArg1 = D3DTA_CURRENT;
            }
            if (stage.alphaOp && ReadsTexture(stage.alphaOp, stage.alphaArg0, stage.alphaArg1, stage.alphaArg2)) {
                stage.alphaOp = D3DTOP_SELECTARG1;
                stage.alphaArg0 = stage.alphaArg2 = 0;
                stage.alphaArg1 = D3DTA_CURRENT;
            }
        }
        stage.resultArg = ts[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
        // The upper 16 bits hold coordinate generation flags, which are dropped. An index beyond
        // the supported sets gets size 0, and the fragment program then samples at a constant zero
        // coordinate.
        const DWORD index = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        stage.texCoord = static_cast<BYTE>(index < kMaxTexCoords ? index : 0);
        stage.texCoordSize = index < kMaxTexCoords ? inputs.texCoordSize[index] : 0;
        stage.texture = textureDims[s];
        key.stageCount = static_cast<BYTE>(s + 1);
    }
}

std::string FixedVertexSource(const FixedFunctionKey& key)
{
    // Applied to the two colours only, so texture coordinates are interpolated even under flat
    // shading.
    const std::string interp = key.flat ? "flat " : "";
    std::string src = "#version 450 core\n";
    src += "layout(location = 0) in vec4 aPosition;\n";
    if (key.diffuse)
        src += "layout(location = 4) in vec4 aColor0;\n";
    if (key.specular)
        src += "layout(location = 5) in vec4 aColor1;\n";
    for (DWORD i = 0; i < kMaxTexCoords; ++i)
        if (key.texCoordSize[i])
            src += "layout(location = " + std::to_string(kAttribTexCoord0 + i) + ") in vec4 aTex" +
                   std::to_string(i) + ";\n";
    // The vertex array ff and the fragment array fp are declared with the same length, so a slot
    // number means the same place in both.
    src += "uniform vec4 ff[" + std::to_string(kUniformCount) + "];\n";
    src += interp + "out vec4 vDiffuse;\n" + interp + "out vec4 vSpecular;\n";
    for (DWORD i = 0; i < kMaxTexCoords; ++i)
        if (key.texCoordSize[i])
            src += "out vec4 vTex" + std::to_string(i) + ";\n";
    // The fog factor varies across a triangle whatever the shade mode, the specular alpha too:
    // flat shading applies to the colours only, as on Windows drivers.
    if (key.fogMode)
        src += "out float vFog;\n";
    src += "void main() {\n";
    // The fourth component of a pre-transformed position is 1/w. Multiplying the finished position
    // by w cancels OpenGL's later divide but keeps perspective-correct interpolation. A zero would
    // divide by zero and is treated as w = 1. If ff[17].x is 2/640 and the offset is 0, x =
    // 319.5078125 lands at 320 * 2/640 - 1 = 0, the middle.
    if (key.positionT) {
        // Screen positions with pixel centres on integers; OpenGL's centres are half a pixel further on.
        // A little less than half makes an edge through a centre keep it on the left and top, as Direct3D does.
        src += "    float w = aPosition.w == 0.0 ? 1.0 : 1.0 / aPosition.w;\n"
               "    vec2 ndc = vec2((aPosition.x + 0.4921875 - ff[16].z) * ff[17].x - 1.0,\n"
               "                    1.0 - (aPosition.y + 0.4921875 - ff[16].w) * ff[17].y);\n"
               "    gl_Position = vec4(ndc, aPosition.z, 1.0) * w;\n";
    } else {
        src += std::string("    vec4 obj = ") + (key.positionW ? "aPosition" : "vec4(aPosition.xyz, 1.0)") + ";\n";
        // mat4 takes its four vectors as columns. The shift is multiplied by w so that it is a
        // constant screen offset after the perspective divide, whatever the depth.
        src += "    gl_Position = mat4(ff[0], ff[1], ff[2], ff[3]) * obj;\n"
               "    gl_Position.xy += ff[16].xy * gl_Position.w;\n";
        if (key.fogMode == kFogFromSpecular) {
            src += "    vFog = aColor1.a;\n";
        } else if (key.fogMode) {
            // Only the distance is passed on; the fog formula runs per pixel. For an eye position
            // of (3, 0, 4) range fog uses 5 and the depth variant 4.
            src += "    vec4 eye = mat4(ff[4], ff[5], ff[6], ff[7]) * obj;\n";
            src += key.rangeFog ? "    vFog = length(eye.xyz);\n" : "    vFog = abs(eye.z);\n";
        }
    }
    if (key.lighting) {
        // No lights: emissive plus ambient times the global ambient; alpha from the diffuse source.
        src += "    vec4 emissive = " + SourceExpression(key.emissiveSource, "ff[10]") + ";\n";
        src += "    vec4 ambient = " + SourceExpression(key.ambientSource, "ff[9]") + ";\n";
        src += "    vec4 diffuseSource = " + SourceExpression(key.diffuseSource, "ff[8]") + ";\n";
        src += "    vDiffuse = vec4(clamp(emissive.rgb + ambient.rgb * ff[12].rgb, 0.0, 1.0), diffuseSource.a);\n";
        src += "    vSpecular = vec4(0.0);\n";
    } else {
        // A missing diffuse colour counts as white and a missing specular colour as black, so
        // neither alters a modulate or an add.
        src += std::string("    vDiffuse = ") + (key.diffuse ? "aColor0" : "vec4(1.0)") + ";\n";
        src += std::string("    vSpecular = ") + (key.specular ? "aColor1" : "vec4(0.0)") + ";\n";
    }
    for (DWORD i = 0; i < kMaxTexCoords; ++i)
        if (key.texCoordSize[i])
            src += "    vTex" + std::to_string(i) + " = aTex" + std::to_string(i) + ";\n";
    src += "}\n";
    return src;
}

namespace {

// The fragment program of a key: with stagesOnly, the function ps_main over built-in inputs.
std::string FragmentSource(const FixedFunctionKey& key, bool stagesOnly)
{
    const std::string interp = key.flat ? "flat " : "";
    // The stages-only form needs the compatibility profile, because gl_Color, gl_TexCoord and
    // gl_FragColor do not exist in core.
    std::string src = stagesOnly ? "#version 450 compatibility\n" : "#version 450 core\n";
    src += "uniform vec4 fp[" + std::to_string(kUniformCount) + "];\n";
    if (stagesOnly) {
        // The macros map the names used by the shared body to the built-ins, so the stage code
        // below is the same for both forms.
        src += "#define vDiffuse gl_Color\n#define vSpecular gl_SecondaryColor\n";
        for (DWORD i = 0; i < kMaxTexCoords; ++i)
            src += "#define vTex" + std::to_string(i) + " gl_TexCoord[" + std::to_string(i) + "]\n";
    } else {
        src += interp + "in vec4 vDiffuse;\n" + interp + "in vec4 vSpecular;\n";
        for (DWORD i = 0; i < kMaxTexCoords; ++i)
            if (key.texCoordSize[i])
                src += "in vec4 vTex" + std::to_string(i) + ";\n";
    }
    if (key.fogMode)
        src += "in float vFog;\n";
    // The sampler's binding is the stage number, so the texture of stage s must be bound to unit
    // s. Stages without a texture get no sampler.
    for (int s = 0; s < key.stageCount; ++s)
        if (key.stages[s].texture)
            src += "layout(binding = " + std::to_string(s) + ") uniform " + SamplerType(key.stages[s].texture) +
                   " sTex" + std::to_string(s) + ";\n";
    src += stagesOnly ? "void ps_main() {\n" : "out vec4 oColor;\nvoid main() {\n";
    // Stage 0 has no predecessor, so current starts as the diffuse colour. With no stages at all,
    // that colour is the output before specular, fog and the alpha test.
    src += "    vec4 diffuse = vDiffuse;\n"
           "    vec4 specular = vSpecular;\n"
           "    vec4 current = diffuse;\n"
           "    vec4 temp = vec4(0.0);\n";
    for (int s = 0; s < key.stageCount; ++s) {
        const FixedFunctionKey::Stage& st = key.stages[s];
        const std::string n = std::to_string(s);
        // No operation reads an unbound stage's texel (the key passes the current value instead).
        std::string texel = "vec4(1.0)";
        if (st.texture) {
            const std::string coord =
                st.texCoordSize ? "vTex" + std::to_string(st.texCoord) : std::string("vec4(0.0)");
            texel = "texture(sTex" + n + ", " + coord + (st.texture == 2 ? ".xy" : ".xyz") + ")";
        }
        // Declared before the arguments because they may name it.
        src += "    vec4 t" + n + " = " + texel + ";\n";
        src += "    vec4 a0_" + n + " = " + Argument(st.colorArg0, s) + ";\n";
        src += "    vec4 a1_" + n + " = " + Argument(st.colorArg1, s) + ";\n";
        src += "    vec4 a2_" + n + " = " + Argument(st.colorArg2, s) + ";\n";
        // The colour has to be computed here, before the alpha arguments overwrite the same three
        // locals. It goes into its own variable, so the alpha operation still sees the current
        // value from before this stage.
        src += "    vec3 color" + n + " = " + Operation(st.colorOp, ".rgb", s) + ";\n";
        std::string alpha = "current.a";
        // An alpha operation of 0 carries current.a forward, even when the stage writes to temp.
        if (st.alphaOp) {
            src += "    a0_" + n + " = " + Argument(st.alphaArg0, s) + ";\n";
            src += "    a1_" + n + " = " + Argument(st.alphaArg1, s) + ";\n";
            src += "    a2_" + n + " = " + Argument(st.alphaArg2, s) + ";\n";
            alpha = Operation(st.alphaOp, ".a", s);
        }
        src += "    float alpha" + n + " = " + alpha + ";\n";
        // Each stage is clamped before the next reads it: MODULATE2X of 0.8 and 0.9 gives 1.44,
        // stored as 1.0. Values above 1 do not carry over.
        src += std::string("    ") + (st.resultArg == D3DTA_TEMP ? "temp" : "current") + " = clamp(vec4(color" + n +
               ", alpha" + n + "), 0.0, 1.0);\n";
    }
    // Specular is added after all stages and before fog, so highlights fade with distance too.
    // Alpha is left alone.
    if (key.specularEnable)
        src += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    // A factor of 1 leaves the colour unfogged and 0 gives pure fog colour. In the linear case,
    // fp[15].x = 100 and fp[15].y = 0.02 at distance 75 give 25 * 0.02 = 0.5. The exponential
    // forms need no clamp, since they stay between 0 and 1 for non-negative distance and density.
    if (key.fogMode) {
        if (key.fogMode == kFogFromSpecular)
            src += "    float fog = clamp(vFog, 0.0, 1.0);\n";
        else if (key.fogMode == D3DFOG_LINEAR)
            src += "    float fog = clamp((fp[15].x - vFog) * fp[15].y, 0.0, 1.0);\n";
        else if (key.fogMode == D3DFOG_EXP)
            src += "    float fog = exp(-vFog * fp[15].z);\n";
        else
            src += "    float fog = exp(-(vFog * fp[15].z) * (vFog * fp[15].z));\n";
        src += "    current.rgb = mix(fp[14].rgb, current.rgb, fog);\n";
    }
    // Alpha 0.5 becomes floor(128.0) = 128, so the reference in fp[15].w has to be on the 0 to 255
    // scale. The condition is negated because the function says which pixels to keep. Where
    // GlslComparison gives no operator, every pixel is discarded.
    if (key.alphaFunc) {
        // Direct3D compares the 8-bit alpha with the 8-bit reference.
        if (const char* op = GlslComparison(key.alphaFunc))
            src += std::string("    if (!(floor(current.a * 255.0 + 0.5) ") + op + " fp[15].w)) discard;\n";
        else
            src += "    discard;\n";
    }
    // Emitted only when needed, since writing gl_FragDepth generally prevents the early depth
    // test.
    if (key.depthBias)
        src += "    gl_FragDepth = gl_FragCoord.z + " + Slot(kUniformDepthBias) + ".x;\n";
    src += stagesOnly ? "    gl_FragColor = current;\n}\n" : "    oColor = current;\n}\n";
    return src;
}

} // namespace

std::string FixedFragmentSource(const FixedFunctionKey& key) { return FragmentSource(key, false); }

std::string FixedStagesSource(const FixedFunctionKey& key) { return FragmentSource(key, true); }

// Names the first fragment slot rather than the array, so an upload to this location starts there
// and skips the slots before it.
std::string FragmentUniformsName() { return "fp[" + std::to_string(kUniformFragmentFirst) + "]"; }

// The caller's key serves as scratch space for the full build and is then replaced by a reduced
// copy.
void BuildStagesOnlyKey(const DeviceState& state, const BYTE textureDims[kFixedStages], FixedFunctionKey& key)
{
    // There is no vertex layout to consult here. Every coordinate set is declared present with
    // four components, while the colours stay absent.
    VertexInputs inputs{};
    for (DWORD i = 0; i < kMaxTexCoords; ++i)
        inputs.texCoordSize[i] = 4;
    BuildFixedFunctionKey(state, inputs, textureDims, key);
    FixedFunctionKey stages;
    // Only what the stages need is copied. A fog mode carried over, for instance, would declare a
    // vFog input that the body reads.
    std::memset(&stages, 0, sizeof stages);
    std::memcpy(stages.texCoordSize, key.texCoordSize, sizeof stages.texCoordSize);
    // Taken from the render state, because the full build clears this flag when the inputs have no
    // specular colour, as is the case here.
    stages.specularEnable = state.renderStates[D3DRS_SPECULARENABLE] != FALSE;
    stages.stageCount = key.stageCount;
    for (DWORD s = 0; s < key.stageCount; ++s) {
        // The copy keeps the replacements made for stages without a texture. Only the coordinate
        // choice is overridden: stage 2 set to index 0 still reads vTex2.
        stages.stages[s] = key.stages[s];
        // With a vertex shader, stage n reads the shader's texture coordinates n.
        stages.stages[s].texCoord = static_cast<BYTE>(s);
        stages.stages[s].texCoordSize = 4;
    }
    key = stages;
}

FixedProgram* FixedFunctionCache::find(const FixedFunctionKey& key)
{
    auto found = programs_.find(key);
    if (found != programs_.end())
        return &found->second;
    // The entry is inserted before linking and stays even if the program is 0. A failing key is
    // therefore not compiled again on every call, and the caller has to check program, as the
    // returned pointer is not null.
    FixedProgram& entry = programs_[key];
    entry.program = LinkProgram(FixedVertexSource(key), FixedFragmentSource(key), "fixed-function program");
    if (entry.program) {
        // A location is -1 if the linked program does not use the array, and OpenGL ignores
        // uploads to -1.
        entry.uniforms = glGetUniformLocation(entry.program, "ff");
        entry.fragmentUniforms = glGetUniformLocation(entry.program, FragmentUniformsName().c_str());
    }
    return &entry;
}

} // namespace d3d9
