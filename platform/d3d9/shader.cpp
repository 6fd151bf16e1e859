// Shaders: checking Direct3D 9 byte code, translating it with MojoShader and linking pairs with Direct3D's epilogue.
#include "d3d9/shader.h"
#include "d3d9/declaration.h"
#include "d3d9/fixedfunction.h"
#include "d3d9/glprogram.h"

#include <mojoshader.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace d3d9 {
namespace {

constexpr DWORD kEndToken = 0x0000FFFF;
constexpr size_t kMaxTokens = 1u << 20;

std::atomic<uint64_t> nextShaderId{1};

// Tokens up to and including the end token, or 0. The interface gives no size, so the stream is
// walked: comments carry their length, and from shader model 2 every instruction does too.
size_t CodeLength(const DWORD* code, bool pixel)
{
    const DWORD version = code[0];
    if ((version >> 16) != (pixel ? 0xFFFFu : 0xFFFEu))
        return 0;
    const DWORD major = (version >> 8) & 0xFF;
    if (major < 1 || major > 3)
        return 0;
    for (size_t i = 1; i < kMaxTokens;) {
        const DWORD token = code[i];
        if (token == kEndToken)
            return i + 1;
        if ((token & 0xFFFF) == 0xFFFE) { // comment
            i += 1 + ((token >> 16) & 0x7FFF);
        } else if (major >= 2) {
            i += 1 + ((token >> 24) & 0x0F);
        } else {
            ++i; // parameters have the top bit set, so the end token cannot be one
        }
    }
    return 0;
}

// A constant table (a comment starting "CTAB") whose every offset, count and name lies inside it. MojoShader
// follows them unchecked, and needs the table: it sizes the arrays that relative addressing reads.
constexpr DWORD kConstantTable = 0x42415443; // "CTAB"
constexpr int kMaxTypeDepth = 8;

struct TableReader {
    const unsigned char* bytes;
    size_t size;
    uint32_t dword(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    }
    uint16_t word(size_t at) const
    {
        uint16_t v;
        std::memcpy(&v, bytes + at, 2);
        return v;
    }
    bool holds(uint64_t at, uint64_t length) const { return at <= size && length <= size - at; }
    bool name(uint32_t at) const { return at < size && std::memchr(bytes + at, 0, size - at) != nullptr; }
    // A type: class, type, rows, columns, elements, members (words), then where its members are.
    bool type(uint32_t at, int depth) const
    {
        if (depth > kMaxTypeDepth || !holds(at, 16))
            return false;
        const uint32_t members = word(at + 10), memberInfo = dword(at + 12);
        if (members && !holds(memberInfo, uint64_t{members} * 8))
            return false;
        for (uint32_t m = 0; m < members; ++m)
            if (!name(dword(memberInfo + 8 * m)) || !type(dword(memberInfo + 8 * m + 4), depth + 1))
                return false;
        return true;
    }
};

bool SoundConstantTable(const DWORD* body, size_t tokens)
{
    const TableReader t{reinterpret_cast<const unsigned char*>(body + 1), (tokens - 1) * sizeof(DWORD)};
    // Size, creator, version, constants, constant records, flags, target.
    if (!t.holds(0, 28) || t.dword(0) != 28 || !t.name(t.dword(4)) || !t.name(t.dword(24)))
        return false;
    const uint32_t count = t.dword(12), records = t.dword(16);
    if (!t.holds(records, uint64_t{count} * 20))
        return false;
    for (uint32_t c = 0; c < count; ++c) {
        const uint32_t at = records + 20 * c;
        // Name, register set, index, count, reserved, type, default value.
        const uint32_t defaults = t.dword(at + 16);
        if (!t.name(t.dword(at)) || !t.type(t.dword(at + 12), 0) || (defaults && defaults >= t.size))
            return false;
    }
    return true;
}

// The code for the translator: a sound constant table is kept, other comments are dropped (they carry no
// instruction, and MojoShader reads some of them with the same trust). False when a constant table is damaged.
bool ForTranslation(const std::vector<DWORD>& code, std::vector<DWORD>& out)
{
    out.clear();
    out.reserve(code.size());
    const DWORD major = code.empty() ? 0 : (code[0] >> 8) & 0xFF;
    for (size_t i = 0; i < code.size();) {
        const DWORD token = code[i];
        size_t length = 1;
        if (i > 0 && token != kEndToken && (token & 0xFFFF) == 0xFFFE) {
            const size_t body = (token >> 16) & 0x7FFF;
            const size_t end = std::min(code.size(), i + 1 + body);
            if (body >= 1 && end == i + 1 + body && code[i + 1] == kConstantTable) {
                if (!SoundConstantTable(&code[i + 1], body))
                    return false;
                out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(i),
                           code.begin() + static_cast<std::ptrdiff_t>(end));
            }
            i = end;
            continue;
        }
        if (i > 0 && token != kEndToken && major >= 2)
            length += (token >> 24) & 0x0F;
        const size_t end = std::min(code.size(), i + length);
        out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(i), code.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return true;
}

// A declaration's usage as MojoShader hands it on: the bits of the code, not always one of its enumerators, so it
// is read as the integer it is. -1 when it names no Direct3D usage.
int UsageOf(const MOJOSHADER_attribute& attribute)
{
    int usage = 0;
    static_assert(sizeof usage == sizeof attribute.usage, "the usage is an int-sized enumeration");
    std::memcpy(&usage, &attribute.usage, sizeof usage);
    return usage >= MOJOSHADER_USAGE_POSITION && usage < MOJOSHADER_USAGE_TOTAL ? usage : -1;
}

} // namespace

ShaderCode::ShaderCode(Device* device, bool pixel)
    : ResourceBase(device, D3DRTYPE_FORCE_DWORD, D3DPOOL_DEFAULT, false), pixel_(pixel), id_(nextShaderId++)
{
}

bool ShaderCode::translate(const DWORD* function)
{
    const size_t length = function ? CodeLength(function, pixel_) : 0;
    if (!length)
        return false;
    code_.assign(function, function + length);
    const char* entry = pixel_ ? "ps_main" : "vs_main";
    std::vector<DWORD> instructions;
    if (!ForTranslation(code_, instructions))
        return false;
    const MOJOSHADER_parseData* parsed =
        MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL, nullptr, reinterpret_cast<const unsigned char*>(instructions.data()),
                         static_cast<unsigned>(instructions.size() * sizeof(DWORD)), nullptr, 0, nullptr, 0, nullptr,
                         nullptr, nullptr);
    bool ok = parsed && parsed->error_count == 0 && parsed->output &&
              parsed->shader_type == (pixel_ ? MOJOSHADER_TYPE_PIXEL : MOJOSHADER_TYPE_VERTEX);
    if (ok) {
        source_ = parsed->output;
        // The layer's main runs the shader, then what Direct3D does after it.
        const size_t at = source_.find("void main()");
        ok = at != std::string::npos;
        if (ok)
            source_.replace(at, 11, std::string("void ") + entry + "()");
        for (int i = 0; ok && i < parsed->uniform_count; ++i) {
            const MOJOSHADER_uniform& u = parsed->uniforms[i];
            const RegisterRange range = {static_cast<UINT>(u.index),
                                         static_cast<UINT>(u.array_count > 0 ? u.array_count : 1)};
            if (u.type == MOJOSHADER_UNIFORM_FLOAT)
                floats_.push_back(range);
            else if (u.type == MOJOSHADER_UNIFORM_INT)
                ints_.push_back(range);
            else if (u.type == MOJOSHADER_UNIFORM_BOOL)
                bools_.push_back(range);
        }
        for (int i = 0; ok && i < parsed->sampler_count; ++i)
            samplers_.push_back(static_cast<UINT>(parsed->samplers[i].index));
        // An input of no Direct3D usage could be fed by no vertex declaration: such code is no shader.
        if (!pixel_)
            for (int i = 0; ok && i < parsed->attribute_count; ++i) {
                const MOJOSHADER_attribute& a = parsed->attributes[i];
                const int usage = UsageOf(a);
                ok = usage >= 0;
                if (ok)
                    inputs_.push_back({a.name, static_cast<BYTE>(usage), static_cast<BYTE>(a.index)});
            }
        for (int i = 0; ok && !pixel_ && i < parsed->output_count; ++i) {
            const MOJOSHADER_attribute& out = parsed->outputs[i];
            if (UsageOf(out) == MOJOSHADER_USAGE_FOG) {
                // The name is a macro for the varying; find the varying it stands for.
                const std::string define = std::string("#define ") + out.name + " ";
                const size_t d = source_.find(define);
                if (d != std::string::npos) {
                    const size_t start = d + define.size();
                    fogOutput_ = source_.substr(start, source_.find('\n', start) - start);
                }
            }
        }
    }
    MOJOSHADER_freeParseData(parsed);
    return ok;
}

HRESULT ShaderCode::getFunction(void* data, UINT* size) const
{
    if (!size)
        return D3DERR_INVALIDCALL;
    const UINT bytes = static_cast<UINT>(code_.size() * sizeof(DWORD));
    if (!data) {
        *size = bytes;
        return D3D_OK;
    }
    if (*size < bytes)
        return D3DERR_MOREDATA;
    std::memcpy(data, code_.data(), bytes);
    *size = bytes;
    return D3D_OK;
}

template <class Interface>
HRESULT Shader<Interface>::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    const GUID& own = pixel() ? IID_IDirect3DPixelShader9 : IID_IDirect3DVertexShader9;
    if (riid == IID_IUnknown || riid == own) {
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

template class Shader<IDirect3DVertexShader9>;
template class Shader<IDirect3DPixelShader9>;

ShaderProgram BuildShaderProgram(const ShaderCode& vs, const ShaderCode* ps, const std::string& stagesSource,
                                 const ShaderEpilogue& epilogue)
{
    ShaderProgram result;
    const std::string fixed = "uniform vec4 d3d_ff[" + std::to_string(kShaderUniformSlots) + "];\n";
    // Direct3D's pixel centres sit half a pixel from OpenGL's (see the fixed-function programs).
    std::string vsSource = vs.source() + fixed +
                           "void main() {\n    vs_main();\n    gl_Position.xy += d3d_ff[0].xy * gl_Position.w;\n}\n";
    std::string psSource = (ps ? ps->source() : stagesSource) + fixed;
    const bool vertexFog = epilogue.fogMode && !epilogue.tableFog && !vs.fogOutput().empty();
    if (vertexFog)
        psSource += "varying float " + vs.fogOutput() + ";\n";
    psSource += "void main() {\n    ps_main();\n    vec4 color = gl_FragColor;\n";
    if (epilogue.fogMode) {
        if (vertexFog) {
            psSource += "    float fog = clamp(" + vs.fogOutput() + ", 0.0, 1.0);\n";
        } else {
            // Table fog from the eye depth, which the perspective's w carries, as the fixed pipeline has it.
            // Kept as decided: under a projection that is not a perspective this is not the pixel's
            // depth, as Direct3D would take; the engine draws nothing so with fog on.
            psSource += "    float depth = 1.0 / gl_FragCoord.w;\n";
            if (epilogue.fogMode == D3DFOG_LINEAR)
                psSource += "    float fog = clamp((d3d_ff[1].x - depth) * d3d_ff[1].y, 0.0, 1.0);\n";
            else if (epilogue.fogMode == D3DFOG_EXP)
                psSource += "    float fog = exp(-depth * d3d_ff[1].z);\n";
            else
                psSource += "    float fog = exp(-(depth * d3d_ff[1].z) * (depth * d3d_ff[1].z));\n";
        }
        if (epilogue.tableFog || vertexFog)
            psSource += "    color.rgb = mix(d3d_ff[2].rgb, color.rgb, fog);\n";
    }
    if (epilogue.alphaFunc) {
        if (const char* op = GlslComparison(epilogue.alphaFunc))
            psSource += std::string("    if (!(floor(clamp(color.a, 0.0, 1.0) * 255.0 + 0.5) ") + op +
                        " d3d_ff[1].w)) discard;\n";
        else
            psSource += "    discard;\n";
    }
    if (epilogue.depthBias) {
        // Added to the depth a shader writes, else to the pixel's own.
        const bool writesDepth = ps && ps->source().find("gl_FragDepth") != std::string::npos;
        psSource += std::string("    gl_FragDepth = ") + (writesDepth ? "gl_FragDepth" : "gl_FragCoord.z") +
                    " + d3d_ff[0].z;\n";
    }
    psSource += "    gl_FragColor = color;\n}\n";

    // Inputs sit where vertex declarations put their elements, so one vertex array serves every program.
    const GLuint program = LinkProgram(vsSource, psSource, "shader program", [&vs](GLuint linking) {
        for (const ShaderInput& input : vs.inputs()) {
            const int location = LocationOf(input.usage, input.usageIndex);
            if (location >= 0)
                glBindAttribLocation(linking, static_cast<GLuint>(location), input.name.c_str());
        }
    });
    if (program) {
        result.program = program;
        result.vsFloat = glGetUniformLocation(program, "vs_uniforms_vec4");
        result.vsInt = glGetUniformLocation(program, "vs_uniforms_ivec4");
        result.vsBool = glGetUniformLocation(program, "vs_uniforms_bool");
        result.psFloat = glGetUniformLocation(program, "ps_uniforms_vec4");
        result.psInt = glGetUniformLocation(program, "ps_uniforms_ivec4");
        result.psBool = glGetUniformLocation(program, "ps_uniforms_bool");
        result.fixed = glGetUniformLocation(program, "d3d_ff");
        result.stages = glGetUniformLocation(program, FragmentUniformsName().c_str());
        // Sampler sN reads texture unit N, where SetTexture(N) puts its texture.
        for (UINT s : ps ? ps->samplers() : std::vector<UINT>()) {
            const GLint location = glGetUniformLocation(program, ("ps_s" + std::to_string(s)).c_str());
            if (location >= 0)
                glProgramUniform1i(program, location, static_cast<GLint>(s));
        }
    }
    return result;
}

} // namespace d3d9
