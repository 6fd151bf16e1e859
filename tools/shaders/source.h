// Our shader source: Direct3D 9 assembly text whose "//@constant" lines declare the named constants (FORMAT.md).
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace shd {

// Numbered as the constant record's stage field.
enum class Stage : int32_t { Pixel = 0, Vertex = 1 };

// Numbered as Direct3D's constant-table register sets; the record's spare word carries this number.
enum class RegisterSet : int32_t { Bool = 0, Int4 = 1, Float4 = 2, Sampler = 3 };

enum class ValueType { Float, Float2, Float3, Float4, Float3x3, Float4x4, Int, Int4, Bool, Sampler2D, Sampler3D, SamplerCube };

struct Constant {
    std::string name;
    RegisterSet set = RegisterSet::Float4;
    uint32_t start = 0;
    uint32_t count = 0;
    ValueType type = ValueType::Float4;
    uint32_t elements = 1; // above 1 for an array
    int line = 0;          // where it is declared
};

struct Source {
    std::string path; // as given, for messages
    std::string text;
    Stage stage = Stage::Vertex;
    std::vector<Constant> constants; // in declaration order, which is the file's record order
};

// Every message is already "path:line: what" (or "path: what" when no line applies).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string At(const std::string& path, int line, const std::string& what);

// Registers the shader model 2.0 profile of the stage has in a set (0: none).
uint32_t RegisterLimit(Stage stage, RegisterSet set);
char RegisterLetter(RegisterSet set);

// Reads the declarations and checks each one on its own and against the others; throws Error.
Source ParseSource(const std::string& path, const std::string& text, Stage stage);

// First line, from 1, whose code (comments removed) satisfies the test; 0 when none does.
int FindCodeLine(const std::string& text, const std::function<bool(const std::string& code)>& test);
// Line of the first instruction: the shader version token.
int VersionLine(const std::string& text);

} // namespace shd
