// MurmurHash3_x86_32 as published: little-endian 4-byte blocks, tail of 1..3 bytes, final mix.
#include "core/MurmurHash3.h"

#include <cstring>

namespace {

inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Byte by byte so the result does not depend on the host's byte order or on alignment.
inline uint32_t ReadBlock(const uint8_t* p)
{
    uint8_t b[4];
    std::memcpy(b, p, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

inline uint32_t FinalMix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

} // namespace

void MurmurHash3_x86_32(const void* key, int len, uint32_t seed, void* out)
{
    const uint32_t c1 = 0xcc9e2d51u;
    const uint32_t c2 = 0x1b873593u;
    // The reference would loop forever on a negative length; treat it as nothing to hash.
    if (len < 0 || !key)
        len = 0;
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const int blocks = len / 4;
    uint32_t h1 = seed;

    for (int i = 0; i < blocks; ++i) {
        uint32_t k1 = ReadBlock(data + 4 * i);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl32(h1, 13);
        h1 = h1 * 5u + 0xe6546b64u;
    }

    const uint8_t* tail = data + 4 * blocks;
    uint32_t k1 = 0;
    switch (len & 3) {
    case 3:
        k1 ^= uint32_t(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k1 ^= uint32_t(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k1 ^= uint32_t(tail[0]);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        break;
    default:
        break;
    }

    h1 ^= uint32_t(len);
    h1 = FinalMix(h1);
    std::memcpy(out, &h1, sizeof(h1));
}
