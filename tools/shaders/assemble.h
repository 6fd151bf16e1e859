// Assembling a shader source with MojoShader and checking the byte code against its declarations.
#pragma once

#include "source.h"

#include <cstdint>
#include <vector>

namespace shd {

struct Shader {
    Stage stage = Stage::Vertex;
    std::vector<Constant> constants;
    std::vector<uint8_t> code; // Direct3D 9 token stream, with a constant table made from the declarations
};

// Throws Error with path:line on assembly errors, a wrong profile, registers the code uses that no
// declaration covers, "def" constants inside a declaration, or byte code MojoShader cannot translate.
Shader Assemble(const Source& source);

// Translates byte code with MojoShader; the errors joined, empty when it translates.
std::string CheckByteCode(const std::vector<uint8_t>& code, const char* profile);

} // namespace shd
