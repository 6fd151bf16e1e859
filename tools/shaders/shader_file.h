// The .vsb/.psb file: little-endian constant records followed by the byte code, and writing it safely.
#pragma once

#include "assemble.h"

#include <cstdint>
#include <string>

namespace shd {

// Seed of the engine's constant table keys.
constexpr uint32_t kConstantHashSeed = 0x13e7725b;

uint32_t MurmurHash3(const std::string& bytes, uint32_t seed);

// constantCount, then per constant {stage, register set, registerCount, startRegister, nameLength, name},
// then codeSize and the code (FORMAT.md).
std::string EncodeShaderFile(const Shader& shader);

// Writes beside the target, flushes and renames over it, so a reader never sees half a file; throws Error.
void WriteFileAtomic(const std::string& path, const std::string& bytes);

} // namespace shd
