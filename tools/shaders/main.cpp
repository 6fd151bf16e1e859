// shader_tool: assembles a vertex and a pixel shader source into the engine's .vsb/.psb pair.
#include "tool.h"

#include <iostream>

int main(int argc, char** argv) { return shd::RunTool(argc, argv, std::cerr); }
