// Reading and checking the "//@constant" declarations of a shader source.
#include "source.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace shd {

namespace {

// Turns the //@constant lines of a shader source into checked Constant records, and answers
// questions about lines and registers for later messages. ParseSource walks the text once and
// hands each directive to ParseDeclaration, which checks that line alone; it then compares the
// result with the constants already accepted, so the returned Source has unique names and no
// overlapping registers within a set. The text is kept unchanged, as the directives are plain
// comments to the assembler. The first problem throws Error, with its position formatted by At.
const char kDirective[] = "//@";

struct TypeInfo {
    const char* name;
    ValueType type;
    RegisterSet set;
    uint32_t registers; // per element
};

// Names are compared exactly, case included, and a type's register set must match the letter in
// the declaration. Only the matrices take more than one register per element.
const TypeInfo kTypes[] = {
    {"float", ValueType::Float, RegisterSet::Float4, 1},
    {"float2", ValueType::Float2, RegisterSet::Float4, 1},
    {"float3", ValueType::Float3, RegisterSet::Float4, 1},
    {"float4", ValueType::Float4, RegisterSet::Float4, 1},
    {"float3x3", ValueType::Float3x3, RegisterSet::Float4, 3},
    {"float4x4", ValueType::Float4x4, RegisterSet::Float4, 4},
    {"int", ValueType::Int, RegisterSet::Int4, 1},
    {"int4", ValueType::Int4, RegisterSet::Int4, 1},
    {"bool", ValueType::Bool, RegisterSet::Bool, 1},
    {"sampler2D", ValueType::Sampler2D, RegisterSet::Sampler, 1},
    {"sampler3D", ValueType::Sampler3D, RegisterSet::Sampler, 1},
    {"samplerCUBE", ValueType::SamplerCube, RegisterSet::Sampler, 1},
};

const char* SetName(RegisterSet set)
{
    switch (set) {
    case RegisterSet::Bool: return "bool";
    case RegisterSet::Int4: return "integer";
    case RegisterSet::Float4: return "float";
    case RegisterSet::Sampler: return "sampler";
    }
    return "?";
}

const char* ProfileName(Stage stage) { return stage == Stage::Vertex ? "vs_2_0" : "ps_2_0"; }

// A decimal number without sign, below 2^31; false for anything else.
bool ParseNumber(const std::string& text, uint32_t& value)
{
    // Nine digits give at most 999999999, so the sum below cannot overflow 32 bits. Leading zeros
    // count towards the nine.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

bool IsIdentifier(const std::string& name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// The line without its comment ("//" or ";") and surrounding blanks.
std::string CodeOf(const std::string& line)
{
    // find gives npos, the largest size_t, for a missing mark, so min picks the earlier mark or
    // keeps the whole line. "mov r0, c5 ; a // b" is cut at the semicolon.
    size_t end = std::min(line.find("//"), line.find(';'));
    std::string code = line.substr(0, end);
    size_t first = code.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    size_t last = code.find_last_not_of(" \t\r");
    return code.substr(first, last - first + 1);
}

Constant ParseDeclaration(const std::string& path, int line, const std::string& rest, Stage stage)
{
    std::istringstream in(rest);
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    // Fields are split on blanks, so an array type must be written without any: "float4 [3]" makes
    // a fifth field and is refused.
    if (fields.size() != 4)
        throw Error(At(path, line, "expected \"//@constant NAME REGISTER COUNT TYPE\""));

    Constant c;
    c.line = line;
    c.name = fields[0];
    if (!IsIdentifier(c.name) || c.name.size() > 255)
        throw Error(At(path, line, "constant name '" + c.name + "' is not an identifier of at most 255 characters"));

    const std::string& reg = fields[1];
    uint32_t start = 0;
    const char letter = reg.empty() ? '\0' : reg[0];
    if (letter == 'c')
        c.set = RegisterSet::Float4;
    else if (letter == 'i')
        c.set = RegisterSet::Int4;
    else if (letter == 'b')
        c.set = RegisterSet::Bool;
    else if (letter == 's')
        c.set = RegisterSet::Sampler;
    else
        throw Error(At(path, line, "register '" + reg + "' is not c<N>, i<N>, b<N> or s<N>"));
    // A bare "c" leaves an empty string here, which ParseNumber refuses.
    if (!ParseNumber(reg.substr(1), start))
        throw Error(At(path, line, "register '" + reg + "' has no register number"));
    c.start = start;

    if (!ParseNumber(fields[2], c.count) || c.count == 0)
        throw Error(At(path, line, "register count '" + fields[2] + "' is not a positive number"));

    std::string typeName = fields[3];
    c.elements = 1;
    bool array = false;
    size_t bracket = typeName.find('[');
    if (bracket != std::string::npos) {
        // For "float4[3]" the bracket is at 6 and the length is 9, so one character from 7 is
        // read: "3". The test for ']' must come first, because for "float4[" the computed length
        // would wrap below zero.
        if (typeName.back() != ']' ||
            !ParseNumber(typeName.substr(bracket + 1, typeName.size() - bracket - 2), c.elements) || c.elements == 0)
            throw Error(At(path, line, "type '" + typeName + "' has no valid array size"));
        typeName = typeName.substr(0, bracket);
        array = true;
    }
    const TypeInfo* info = nullptr;
    for (const TypeInfo& t : kTypes)
        if (typeName == t.name)
            info = &t;
    if (!info)
        throw Error(At(path, line, "unknown type '" + typeName + "'"));
    if (info->set != c.set)
        throw Error(At(path, line, "type " + typeName + " does not belong in " + SetName(c.set) + " register " + reg));
    if (array && c.set == RegisterSet::Sampler)
        throw Error(At(path, line, "sampler arrays are not supported"));
    c.type = info->type;
    // The written count must equal registers per element times elements: float4x4[2] needs 4 * 2 =
    // 8, and a plain float3x3 needs 3.
    const uint64_t wanted = static_cast<uint64_t>(info->registers) * c.elements;
    if (wanted != c.count)
        throw Error(At(path, line, "register count " + std::to_string(c.count) + " does not match " + fields[3] +
                                       " (" + std::to_string(wanted) + " registers)"));

    const uint32_t limit = RegisterLimit(stage, c.set);
    // Tested before the range, so that an integer register in a pixel shader gets a message about
    // the missing set.
    if (limit == 0)
        throw Error(At(path, line, std::string(ProfileName(stage)) + " has no " + SetName(c.set) + " registers"));
    // The end is exclusive: in a pixel shader c30 with 3 registers gives 33 > 32, and the message
    // names c30 to c32.
    if (static_cast<uint64_t>(c.start) + c.count > limit)
        throw Error(At(path, line, "registers " + reg + " to " + RegisterLetter(c.set) +
                                       std::to_string(static_cast<uint64_t>(c.start) + c.count - 1) + " exceed the " +
                                       std::to_string(limit) + " " + SetName(c.set) + " registers of " +
                                       ProfileName(stage)));
    return c;
}

} // namespace

std::string At(const std::string& path, int line, const std::string& what)
{
    if (line > 0)
        return path + ":" + std::to_string(line) + ": " + what;
    return path + ": " + what;
}

uint32_t RegisterLimit(Stage stage, RegisterSet set)
{
    if (stage == Stage::Vertex) {
        switch (set) {
        case RegisterSet::Float4: return 256;
        case RegisterSet::Int4: return 16;
        case RegisterSet::Bool: return 16;
        case RegisterSet::Sampler: return 0;
        }
    }
    switch (set) {
    case RegisterSet::Float4: return 32;
    case RegisterSet::Sampler: return 16;
    default: return 0;
    }
}

// These letters must match the ones ParseDeclaration accepts and the assembly text uses, as
// UseLine builds its search token from them.
char RegisterLetter(RegisterSet set)
{
    switch (set) {
    case RegisterSet::Bool: return 'b';
    case RegisterSet::Int4: return 'i';
    case RegisterSet::Float4: return 'c';
    case RegisterSet::Sampler: return 's';
    }
    return '?';
}

Source ParseSource(const std::string& path, const std::string& text, Stage stage)
{
    Source source;
    source.path = path;
    source.text = text;
    source.stage = stage;
    if (text.find('\0') != std::string::npos)
        throw Error(At(path, 0, "contains a zero byte; not a text file"));

    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        // Refused here as MojoShader reports a failed include a line late.
        if (line.compare(first, 8, "#include") == 0)
            throw Error(At(path, number, "#include is not supported: the build would not see the other file change"));
        // sizeof counts the terminating zero, so one is taken off to compare just the three
        // visible characters.
        if (line.compare(first, sizeof kDirective - 1, kDirective) != 0)
            continue;
        std::string directive = line.substr(first + sizeof kDirective - 1);
        // The carriage return is in the list so that a line with Windows endings and no fields
        // still yields the word "constant".
        std::string word = directive.substr(0, directive.find_first_of(" \t\r"));
        if (word != "constant")
            throw Error(At(path, number, "unknown directive '//@" + word + "'"));
        Constant c = ParseDeclaration(path, number, directive.substr(word.size()), stage);
        for (const Constant& other : source.constants) {
            if (other.name == c.name)
                throw Error(At(path, number, "constant '" + c.name + "' is already declared on line " +
                                                 std::to_string(other.line)));
            // Two half-open ranges meet when each starts before the other ends. c0 with count 4
            // does not clash with c4, as 4 < 4 is false; c3 and i3 differ in set and may both
            // exist.
            if (other.set == c.set && c.start < other.start + other.count && other.start < c.start + c.count)
                throw Error(At(path, number, "registers of '" + c.name + "' overlap those of '" + other.name +
                                                 "' (line " + std::to_string(other.line) + ")"));
        }
        source.constants.push_back(c);
    }
    return source;
}

// Skipped lines are counted too, so the number matches the file. Blank, comment-only and # lines
// do not reach the test.
int FindCodeLine(const std::string& text, const std::function<bool(const std::string& code)>& test)
{
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::string code = CodeOf(line);
        if (!code.empty() && code[0] != '#' && test(code))
            return number;
    }
    return 0;
}

int VersionLine(const std::string& text)
{
    // Accepting anything yields the first line of real code, or 0 for a text without any, which At
    // then leaves out.
    return FindCodeLine(text, [](const std::string&) { return true; });
}

} // namespace shd
