// libFuzzer target: the .psb/.vsb shader file reader on arbitrary bytes.
#include "FuzzSupport.h"
#include "graphics/win32/directx9/ShaderDirectX.h"

#include <vector>

// Parses each input as a shader file without a device, checks that a refusal leaves no constants
// or code and that accepted constants fit the register range, then runs the setters over them.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kel::ShaderDirectX program(nullptr);
    std::vector<uint8_t> code;
    if (!program.parseShaderBinary(data, size, "fuzz.psb", code)) {
        fuzz::Require(program.constants().empty() && code.empty());
        return 0;
    }
    // At least 8 bytes of the file are not code, so a 20-byte input yields at most 12.
    fuzz::Require(code.size() % 4 == 0 && code.size() + 8 <= size);
    for (const auto& entry : program.constants()) {
        const kel::ShaderConstant& constant = entry.second;
        fuzz::Require(constant.startRegister + constant.registerCount <= kel::ShaderDirectX::kMaxRegisters);
        fuzz::Require(constant.values.size() == constant.registerCount * 4u);
    }
    // The setters stay inside every constant's buffer whatever they are given.
    float values[1024] = {};
    for (const auto& entry : program.constants()) {
        // 256 four-float vectors are 1024 floats, all of values; a larger count would read past
        // it.
        program.setFloat4Array(entry.second.name.c_str(), values, 256);
        program.setFloatArray(entry.second.name.c_str(), values, 1024);
        program.setMatrix4(entry.second.name.c_str(), values);
    }
    return 0;
}
