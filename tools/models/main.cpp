// model_tool: writes models, animations and tags in the engine's formats from a model description.
#include "tool.h"

#include <iostream>

int main(int argc, char** argv) { return mdl::RunTool(argc, argv, std::cerr); }
