// Compiling and linking the layer's GLSL programs (failures written to SDL's log), and their shared GLSL pieces.
#pragma once

#include "d3d9/d3d9types.h"
#include "d3d9/gl.h"

#include <functional>
#include <string>

namespace d3d9 {

// A linked program of the two stages, or 0 after logging why; `what` names the program in the log.
// bindInputs runs on the program before it is linked (attribute locations).
GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource, const char* what,
                   const std::function<void(GLuint)>& bindInputs = nullptr);

// The GLSL operator of a D3DCMP comparison; null for NEVER and ALWAYS (and unknown values).
const char* GlslComparison(BYTE func);

} // namespace d3d9
