// The model tool's command line: which files to make from a description, and writing them safely.
#pragma once

#include "description.h"

#include <ostream>
#include <string>

namespace mdl {

// One output argument, KIND[@VERSION][:CLIP]=PATH (DESCRIPTION.md).
struct OutputRequest {
    std::string kind; // mob, mox, mobsa, moxsa, mobva, vobva, moxva
    int version = -1; // per-vertex binary files only
    std::string clip; // animations only
    std::string path;
};

OutputRequest ParseRequest(const std::string& argument);
// The file's bytes; throws Error when the description cannot be written in that format.
std::string Produce(const Description& description, const Model& model, const OutputRequest& request);
// Writes beside the target, flushes and renames over it, so a reader never sees half a file.
void WriteFileAtomic(const std::string& path, const std::string& bytes);
// The whole tool: usage "model_tool DESCRIPTION OUTPUT...". Nothing is written unless every output can be made.
int RunTool(int argc, const char* const* argv, std::ostream& err);

} // namespace mdl
