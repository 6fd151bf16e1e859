// The 32-bit x86 variant of MurmurHash3, the engine's hash for names and data blocks.
#pragma once

#include <cstdint>

// Hashes len bytes of key into the 32-bit word at out (which need not be aligned).
// A negative length hashes as the empty block.
void MurmurHash3_x86_32(const void* key, int len, uint32_t seed, void* out);
