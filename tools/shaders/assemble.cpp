// Assembling with MOJOSHADER_assemble and checking the result with MOJOSHADER_parse.
#include "assemble.h"

#include <mojoshader.h>

#include <cctype>
#include <memory>

namespace shd {

namespace {

// Turns a parsed shader source into Direct3D 9 byte code and refuses it unless code and
// declarations agree. Assemble converts the declared constants to MojoShader symbols, assembles
// the text with them, then parses the resulting bytes again and compares the registers found there
// with the declarations. Failures leave as Error, with a source line where scanning the text can
// find one. CheckByteCode runs a translation alone and returns its errors as text. MojoShader
// results are held in owning pointers, so what is kept must be copied out first.
struct ParseDataDeleter {
    void operator()(const MOJOSHADER_parseData* data) const { MOJOSHADER_freeParseData(data); }
};
using ParseData = std::unique_ptr<const MOJOSHADER_parseData, ParseDataDeleter>;

// Includes would make the output depend on files the build does not track.
int MOJOSHADERCALL RefuseInclude(MOJOSHADER_includeType, const char*, const char*, const char**, unsigned int*,
                                 MOJOSHADER_malloc, MOJOSHADER_free, void*)
{
    // Zero tells MojoShader that the include failed, so the assembly ends with an error.
    // ParseSource already stops lines that begin with #include; a spelling such as "# include"
    // gets past it and ends here.
    return 0;
}
void MOJOSHADERCALL CloseInclude(const char*, MOJOSHADER_malloc, MOJOSHADER_free, void*) {}

// The symbol borrows the characters of the constant's name, so the Constant must outlive it and
// stay unmoved.
MOJOSHADER_symbol SymbolOf(const Constant& c)
{
    MOJOSHADER_symbol s = {};
    s.name = c.name.c_str();
    // The cast works because RegisterSet has the same numbers as MojoShader's enum; renumbering it
    // would put constants in the wrong set.
    s.register_set = static_cast<MOJOSHADER_symbolRegisterSet>(c.set);
    s.register_index = c.start;
    s.register_count = c.count;
    MOJOSHADER_symbolTypeInfo& t = s.info;
    t.elements = c.elements;
    t.rows = 1;
    t.columns = 1;
    t.parameter_class = MOJOSHADER_SYMCLASS_SCALAR;
    switch (c.type) {
    case ValueType::Float: t.parameter_type = MOJOSHADER_SYMTYPE_FLOAT; break;
    case ValueType::Float2:
    case ValueType::Float3:
    case ValueType::Float4:
        t.parameter_class = MOJOSHADER_SYMCLASS_VECTOR;
        t.parameter_type = MOJOSHADER_SYMTYPE_FLOAT;
        t.columns = c.type == ValueType::Float2 ? 2 : c.type == ValueType::Float3 ? 3 : 4;
        break;
    case ValueType::Float3x3:
    case ValueType::Float4x4:
        // One column per register, as the engine uploads its matrices transposed.
        t.parameter_class = MOJOSHADER_SYMCLASS_MATRIX_COLUMNS;
        t.parameter_type = MOJOSHADER_SYMTYPE_FLOAT;
        t.rows = t.columns = c.type == ValueType::Float3x3 ? 3 : 4;
        break;
    case ValueType::Int: t.parameter_type = MOJOSHADER_SYMTYPE_INT; break;
    case ValueType::Int4:
        t.parameter_class = MOJOSHADER_SYMCLASS_VECTOR;
        t.parameter_type = MOJOSHADER_SYMTYPE_INT;
        t.columns = 4;
        break;
    case ValueType::Bool: t.parameter_type = MOJOSHADER_SYMTYPE_BOOL; break;
    case ValueType::Sampler2D:
        t.parameter_class = MOJOSHADER_SYMCLASS_OBJECT;
        t.parameter_type = MOJOSHADER_SYMTYPE_SAMPLER2D;
        break;
    case ValueType::Sampler3D:
        t.parameter_class = MOJOSHADER_SYMCLASS_OBJECT;
        t.parameter_type = MOJOSHADER_SYMTYPE_SAMPLER3D;
        break;
    case ValueType::SamplerCube:
        t.parameter_class = MOJOSHADER_SYMCLASS_OBJECT;
        t.parameter_type = MOJOSHADER_SYMTYPE_SAMPLERCUBE;
        break;
    }
    return s;
}

std::string ErrorText(const char* text) { return text ? text : "unknown error"; }

// Ranges are half open: start 4 and count 4 cover 4 to 7, and for 8 the test 8 - 4 < 4 fails.
// Checking reg >= start first keeps the unsigned subtraction from wrapping. ParseSource refuses
// overlaps within a set, so at most one constant can match.
const Constant* Covering(const std::vector<Constant>& constants, RegisterSet set, uint32_t reg)
{
    for (const Constant& c : constants)
        if (c.set == set && reg >= c.start && reg - c.start < c.count)
            return &c;
    return nullptr;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The line where the code first names the register (as "c5" or "c5[a0.x]"), else the version line.
int UseLine(const std::string& text, char letter, uint32_t reg, const char* opcode = nullptr)
{
    const std::string token = std::string(1, letter) + std::to_string(reg);
    int line = FindCodeLine(text, [&](const std::string& code) {
        // With an opcode, only lines that start with it count; CodeOf has already removed leading
        // blanks.
        if (opcode && code.compare(0, std::char_traits<char>::length(opcode), opcode) != 0)
            return false;
        // A hit must stand alone as a word. For c5 in "add r0, c50, c5" the first hit is followed
        // by '0' and is passed over, and the search goes on from the next character to the real
        // one.
        for (size_t at = code.find(token); at != std::string::npos; at = code.find(token, at + 1)) {
            bool startOk = at == 0 || !IsNameChar(code[at - 1]);
            bool endOk = at + token.size() == code.size() || !IsNameChar(code[at + token.size()]);
            if (startOk && endOk)
                return true;
        }
        return false;
    });
    // A register reached only through an index, such as c6 by way of c5[a0.x], is not named in the
    // text, so the version line stands in.
    return line ? line : VersionLine(text);
}

RegisterSet SetOfUniform(MOJOSHADER_uniformType type)
{
    return type == MOJOSHADER_UNIFORM_INT ? RegisterSet::Int4
           : type == MOJOSHADER_UNIFORM_BOOL ? RegisterSet::Bool
                                             : RegisterSet::Float4;
}

} // namespace

std::string CheckByteCode(const std::vector<uint8_t>& code, const char* profile)
{
    ParseData parsed(MOJOSHADER_parse(profile, "main", code.data(), static_cast<unsigned int>(code.size()), nullptr, 0,
                                      nullptr, 0, nullptr, nullptr, nullptr));
    std::string errors;
    for (int i = 0; i < parsed->error_count; ++i)
        errors += (errors.empty() ? "" : "; ") + ErrorText(parsed->errors[i].error);
    // A parse without errors but also without output must still count as a failure, since an empty
    // result means success to the caller.
    if (errors.empty() && !parsed->output)
        errors = "no output";
    return errors;
}

Shader Assemble(const Source& source)
{
    const std::string& path = source.path;
    std::vector<MOJOSHADER_symbol> symbols;
    for (const Constant& c : source.constants)
        symbols.push_back(SymbolOf(c));

    ParseData assembled(MOJOSHADER_assemble(path.c_str(), source.text.data(),
                                            static_cast<unsigned int>(source.text.size()), nullptr, 0,
                                            symbols.empty() ? nullptr : symbols.data(),
                                            static_cast<unsigned int>(symbols.size()), nullptr, 0, RefuseInclude,
                                            CloseInclude, nullptr, nullptr, nullptr));
    if (assembled->error_count > 0) {
        std::string message;
        for (int i = 0; i < assembled->error_count; ++i) {
            const MOJOSHADER_error& e = assembled->errors[i];
            // A missing file name falls back to the source path. A position of zero or below is no
            // line number, and passing 0 makes At leave it out.
            const std::string file = e.filename ? e.filename : path;
            message += (i ? "\n" : "") + At(file, e.error_position > 0 ? e.error_position : 0, ErrorText(e.error));
        }
        throw Error(message);
    }
    if (!assembled->output || assembled->output_len <= 0)
        throw Error(At(path, 0, "the assembler produced no byte code"));

    Shader shader;
    shader.stage = source.stage;
    shader.constants = source.constants;
    shader.code.assign(assembled->output, assembled->output + assembled->output_len);

    // Checked through the GLSL translation, the one the platform layer runs.
    ParseData parsed(MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL, "main", shader.code.data(),
                                      static_cast<unsigned int>(shader.code.size()), nullptr, 0, nullptr, 0, nullptr,
                                      nullptr, nullptr));
    // Positions in this pass refer to byte code and not to source lines, so the errors are joined
    // under the path alone.
    if (parsed->error_count > 0) {
        std::string message;
        for (int i = 0; i < parsed->error_count; ++i)
            message += (i ? "; " : "") + ErrorText(parsed->errors[i].error);
        throw Error(At(path, 0, "MojoShader cannot translate the byte code: " + message));
    }

    const bool vertex = source.stage == Stage::Vertex;
    const MOJOSHADER_shaderType wantedType = vertex ? MOJOSHADER_TYPE_VERTEX : MOJOSHADER_TYPE_PIXEL;
    // The assembler accepts other profiles too, so a ps_3_0 text, or a vertex source given as the
    // pixel one, gets this far and is refused here.
    if (parsed->shader_type != wantedType || parsed->major_ver != 2 || parsed->minor_ver != 0)
        throw Error(At(path, VersionLine(source.text),
                       std::string("expected a ") + (vertex ? "vs_2_0 vertex" : "ps_2_0 pixel") + " shader"));

    // MojoShader counts a macro such as nrm as one slot, so this catches only clear overruns.
    const int slots = vertex ? 256 : 96;
    if (parsed->instruction_count > slots)
        throw Error(At(path, 0, "the code needs " + std::to_string(parsed->instruction_count) +
                                    " instruction slots; " + (vertex ? "vs_2_0" : "ps_2_0") + " has " +
                                    std::to_string(slots)));

    // A def value takes precedence over what the program uploads to that register, so a constant
    // declared there could not set it. With a constant on c4 to c7, a def of c5 is refused and the
    // message points at the def line.
    for (int i = 0; i < parsed->constant_count; ++i) {
        const MOJOSHADER_constant& k = parsed->constants[i];
        const RegisterSet set = SetOfUniform(k.type);
        const uint32_t reg = static_cast<uint32_t>(k.index);
        if (const Constant* c = Covering(source.constants, set, reg)) {
            const char* opcode = set == RegisterSet::Float4 ? "def" : set == RegisterSet::Int4 ? "defi" : "defb";
            throw Error(At(path, UseLine(source.text, RegisterLetter(set), reg, opcode),
                           std::string(1, RegisterLetter(set)) + std::to_string(reg) +
                               " is fixed by a def but belongs to constant '" + c->name + "' (line " +
                               std::to_string(c->line) + ")"));
        }
    }
    for (int i = 0; i < parsed->uniform_count; ++i) {
        const MOJOSHADER_uniform& u = parsed->uniforms[i];
        // These hold values set by def instructions, so they need no declaration.
        if (u.constant)
            continue;
        const RegisterSet set = SetOfUniform(u.type);
        // A single register has an array count of 0 and is checked once. An index of 10 with a
        // count of 3 checks c10, c11 and c12 separately, so one array may span several
        // declarations.
        const int count = u.array_count > 0 ? u.array_count : 1;
        for (int r = 0; r < count; ++r) {
            const uint32_t reg = static_cast<uint32_t>(u.index + r);
            if (!Covering(source.constants, set, reg))
                throw Error(At(path, UseLine(source.text, RegisterLetter(set), reg),
                               std::string(1, RegisterLetter(set)) + std::to_string(reg) +
                                   " is read by the code but no //@constant declares it"));
        }
    }
    for (int i = 0; i < parsed->sampler_count; ++i) {
        const MOJOSHADER_sampler& s = parsed->samplers[i];
        const uint32_t reg = static_cast<uint32_t>(s.index);
        const Constant* c = Covering(source.constants, RegisterSet::Sampler, reg);
        if (!c)
            throw Error(At(path, UseLine(source.text, 's', reg),
                           "s" + std::to_string(reg) + " is sampled by the code but no //@constant declares it"));
        const ValueType wanted = s.type == MOJOSHADER_SAMPLER_CUBE     ? ValueType::SamplerCube
                                 : s.type == MOJOSHADER_SAMPLER_VOLUME ? ValueType::Sampler3D
                                                                       : ValueType::Sampler2D;
        // The message points at the declaration: sampler2D on s0 with "dcl_cube s0" in the code is
        // reported at the //@constant line.
        if (c->type != wanted)
            throw Error(At(path, c->line, "sampler '" + c->name + "' is declared with another texture kind than the "
                                          "code's dcl for s" + std::to_string(reg)));
    }
    return shader;
}

} // namespace shd
