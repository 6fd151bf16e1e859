// Helpers of the resource tests: fixture paths, whole-file reads and writes, little- and big-endian bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace resource_test {

// The test environment names both folders; without it, this header's own place and the test-run
// folder (beside the game folder in the build) still find them.
inline std::string SourceDir()
{
    if (const char* dir = std::getenv("VDR_SOURCE_DIR"))
        return dir;
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/kel/resource/"));
}

inline std::string GameDir()
{
    if (const char* dir = std::getenv("VDR_GAME_DIR"))
        return dir;
    static const std::string fromTestRun = std::filesystem::absolute("../game").lexically_normal().string();
    return fromTestRun;
}

inline std::string Fixture(const std::string& name) { return SourceDir() + "/tests/kel/resource/fixtures/" + name; }

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void Spit(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Le32(uint32_t v)
{
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

inline std::string Be32(uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

inline std::string Be16String(const std::string& text)
{
    return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size())} + text;
}

// Overwrites bytes of a copy at an offset.
inline std::string Patch(std::string bytes, size_t offset, const std::string& with)
{
    bytes.replace(offset, with.size(), with);
    return bytes;
}

} // namespace resource_test
