// Encoding the .vsb/.psb file and writing it with a temporary file and a rename.
#include "shader_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace shd {

namespace {

// Serialises an assembled shader into one byte string and puts finished bytes on disk.
// EncodeShaderFile appends its integers through PutInt, which fixes the byte order whatever the
// host, and WriteFileAtomic takes bytes of any kind. MurmurHash3 stands apart: the encoded file
// holds constant names, not their hashes.
void PutInt(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// r must be 1 to 31, since a shift by 32 is undefined.
uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

} // namespace

uint32_t MurmurHash3(const std::string& bytes, uint32_t seed)
{
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    const size_t blocks = bytes.size() / 4;
    // Going through unsigned char stops sign extension, which would turn 0xE9 into 0xFFFFFFE9.
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    uint32_t h = seed;
    for (size_t b = 0; b < blocks; ++b) {
        uint32_t k = byte(4 * b) | byte(4 * b + 1) << 8 | byte(4 * b + 2) << 16 | byte(4 * b + 3) << 24;
        k = Rotl(k * c1, 15) * c2;
        h = Rotl(h ^ k, 13) * 5 + 0xe6546b64;
    }
    uint32_t k = 0;
    const size_t tail = blocks * 4;
    // Leftover bytes fall through from the highest down: 7 bytes make one block and a tail of 3,
    // while a length divisible by 4 skips the switch.
    switch (bytes.size() & 3) {
    case 3: k ^= byte(tail + 2) << 16; [[fallthrough]];
    case 2: k ^= byte(tail + 1) << 8; [[fallthrough]];
    case 1:
        k ^= byte(tail);
        h ^= Rotl(k * c1, 15) * c2;
    }
    h ^= static_cast<uint32_t>(bytes.size());
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

std::string EncodeShaderFile(const Shader& shader)
{
    std::string out;
    PutInt(out, static_cast<uint32_t>(shader.constants.size()));
    for (const Constant& c : shader.constants) {
        PutInt(out, static_cast<uint32_t>(shader.stage));
        PutInt(out, static_cast<uint32_t>(c.set));
        PutInt(out, c.count);
        PutInt(out, c.start);
        PutInt(out, static_cast<uint32_t>(c.name.size()));
        out += c.name;
    }
    PutInt(out, static_cast<uint32_t>(shader.code.size()));
    out.append(reinterpret_cast<const char*>(shader.code.data()), shader.code.size());
    return out;
}

void WriteFileAtomic(const std::string& path, const std::string& bytes)
{
    // Kept in the target's directory because rename cannot cross file systems.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        throw Error(path + ": cannot create " + temp + ": " + std::strerror(errno));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // "&& ok" comes last so that each step runs even after a failure and the file still gets
    // closed.
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved first because remove may overwrite errno.
        const int error = errno;
        std::remove(temp.c_str());
        throw Error(path + ": cannot write: " + std::strerror(error));
    }
}

} // namespace shd
