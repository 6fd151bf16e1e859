// Compiles our text description of particle effects (tools/ptc/TEXT_FORMAT.md) into a .ptc file in memory.
#pragma once

#include "particles/ptc_format.h"

#include <string>
#include <vector>

namespace pkit {

struct PtcSource {
    PtcFile file;
    // Per image, per frame: the procedural shape the writer tool paints there.
    std::vector<std::vector<std::string>> shapes;
};

// False with "line N: reason" on the first fault; the result is checked with ValidatePtc.
bool CompilePtcText(const std::string& text, PtcSource& out, std::string& error);

} // namespace pkit
