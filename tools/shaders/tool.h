// The shader tool's command line: one vertex and one pixel source in, the pair and its .hlsl name out.
#pragma once

#include "assemble.h"

#include <ostream>
#include <string>

namespace shd {

struct Pair {
    Shader vertex;
    Shader pixel;
};

// Reads, parses and assembles both sources and checks them against each other; throws Error.
Pair BuildPair(const std::string& vertexPath, const std::string& pixelPath);

// Usage "shader_tool VERTEX_SOURCE PIXEL_SOURCE OUTPUT.hlsl": writes OUTPUT.vsb, OUTPUT.psb and the
// OUTPUT.hlsl name file materials point at. Nothing is written unless both shaders assemble.
int RunTool(int argc, const char* const* argv, std::ostream& err);

} // namespace shd
