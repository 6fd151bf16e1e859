// An independent reader of .vsb/.psb files for the tests: every field, with lengths checked against the file.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace shader_test {

// Reads a shader file held in memory: a record count, then for each record five 32-bit integers,
// low byte first, the last being the length of the name that follows, and finally the code size
// and the code. ParseShaderFile moves one offset through the bytes and stops at the first value
// that does not fit.
struct Record {
    int32_t stage = -1;
    int32_t reserved = -1;
    int32_t registerCount = -1;
    int32_t startRegister = -1;
    std::string name;
};

// When ok is false, records may still hold those read before the fault, so check ok first.
struct ShaderFile {
    bool ok = false;
    std::vector<Record> records;
    std::vector<uint8_t> code;
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ok only when the counts and lengths account for every byte exactly.
inline ShaderFile ParseShaderFile(const std::string& bytes)
{
    ShaderFile file;
    size_t at = 0;
    auto int32 = [&](int32_t& value) {
        // The offset never passes the end, so this subtraction cannot wrap round.
        if (bytes.size() - at < 4)
            return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        value = static_cast<int32_t>(v);
        at += 4;
        return true;
    };
    int32_t count = 0;
    if (!int32(count) || count < 0)
        return file;
    for (int32_t i = 0; i < count; ++i) {
        Record r;
        int32_t length = 0;
        if (!int32(r.stage) || !int32(r.reserved) || !int32(r.registerCount) || !int32(r.startRegister) ||
            !int32(length) || length < 0 || bytes.size() - at < static_cast<size_t>(length))
            return file;
        r.name = bytes.substr(at, static_cast<size_t>(length));
        at += static_cast<size_t>(length);
        file.records.push_back(r);
    }
    int32_t codeSize = 0;
    // The code must reach exactly to the end, so one byte too many is refused like one too few.
    // The smallest accepted file is eight zero bytes: no records and no code.
    if (!int32(codeSize) || codeSize < 0 || bytes.size() - at != static_cast<size_t>(codeSize))
        return file;
    file.code.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    file.ok = true;
    return file;
}

} // namespace shader_test
