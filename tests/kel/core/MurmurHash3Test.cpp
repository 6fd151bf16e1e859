// MurmurHash3_x86_32 against the published reference vectors.
#include "core/MurmurHash3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Feeds byte strings and seeds to MurmurHash3_x86_32 and compares the 32-bit results with fixed
// values. Hash takes the length from the std::string, so keys holding zero bytes are hashed in
// full. The other two tests call the function directly, because they choose the key address, the
// output address or the sign of the length themselves.
uint32_t Hash(const std::string& bytes, uint32_t seed)
{
    uint32_t h = 0;
    MurmurHash3_x86_32(bytes.data(), static_cast<int>(bytes.size()), seed, &h);
    return h;
}

TEST(MurmurHash3Test, ReferenceVectors)
{
    struct Case {
        // A std::string because the zero-byte rows are built from an explicit count; made from a
        // plain literal, such a key would end at its first zero and be empty.
        std::string key;
        uint32_t seed;
        uint32_t hash;
    } cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7u},
        {"", 0xFFFFFFFFu, 0x81F16F39u},
        {"\xff\xff\xff\xff", 0, 0x76293B50u},
        {"\x21\x43\x65\x87", 0, 0xF55B516Bu},
        {"\x21\x43\x65\x87", 0x5082EDEEu, 0x2362F9DEu},
        {"\x21\x43\x65", 0, 0x7E4A8634u},   // three-byte tail
        {"\x21\x43", 0, 0xA0F7B07Au},       // two-byte tail
        {"\x21", 0, 0x72661CF4u},           // one-byte tail
        {std::string(4, '\0'), 0, 0x2362F9DEu},
        {std::string(3, '\0'), 0, 0x85F0B427u},
        {std::string(2, '\0'), 0, 0x30F4C306u},
        {std::string(1, '\0'), 0, 0x514E28B7u},
        {"Hello, world!", 1234, 0xFAF6CDB3u},
        {"The quick brown fox jumps over the lazy dog", 0x9747b28cu, 0x2FA826CDu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hash(c.key, c.seed), c.hash) << "key of " << c.key.size() << " bytes, seed " << c.seed;
}

TEST(MurmurHash3Test, UnalignedKeyAndOutput)
{
    const std::string key = "The quick brown fox jumps over the lazy dog";
    alignas(8) unsigned char buffer[64 + 8];
    // The buffer is 8-aligned, so buffer + 1 and out + 3 are both misaligned for a 32-bit access.
    // The result fills out[3] to out[6] and is copied out with memcpy, since reading it through a
    // uint32_t pointer would be undefined.
    std::memcpy(buffer + 1, key.data(), key.size());
    alignas(8) unsigned char out[8] = {};
    MurmurHash3_x86_32(buffer + 1, static_cast<int>(key.size()), 0x9747b28cu, out + 3);
    uint32_t h;
    std::memcpy(&h, out + 3, sizeof(h));
    EXPECT_EQ(h, 0x2FA826CDu);
}

TEST(MurmurHash3Test, NegativeLengthHashesAsEmpty)
{
    uint32_t h = 1;
    // Seed 1 with an empty key gives this same value in the reference table, so none of "abcd" may
    // enter the hash.
    MurmurHash3_x86_32("abcd", -4, 1, &h);
    EXPECT_EQ(h, 0x514E28B7u);
}

} // namespace
