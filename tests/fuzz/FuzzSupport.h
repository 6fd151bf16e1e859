// Shared set-up of the fuzz targets: a quiet log, inputs as memory streams or as files of the target's own, traps.
#pragma once

#include "core/Log.h"
#include "resource/ResourceData.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

// A log folder that cannot hold a file, so millions of refused inputs write nothing to disk.
inline std::string NoLogFolder() { return "/dev/null"; }

inline void QuietLog() { kel::Log::setFolderSource(NoLogFolder); }

// The assembled game folder the targets that run game code read from; a run without it is a set-up fault.
inline const char* GameDir()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    if (!game) {
        std::fprintf(stderr, "VDR_GAME_DIR must name the game folder\n");
        std::abort();
    }
    return game;
}

inline std::unique_ptr<kel::ResourceData> MemoryStream(const char* name, const uint8_t* data, size_t size)
{
    char* block = static_cast<char*>(std::malloc(size + 1));
    if (size)
        std::memcpy(block, data, size);
    return std::make_unique<kel::ResourceData>(name, block, static_cast<int>(size), 0);
}

// An invariant the readers promise; a broken one is reported by libFuzzer as a crash.
inline void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

namespace detail {
inline std::string& ScratchPath()
{
    static std::string path;
    return path;
}
inline void RemoveScratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(ScratchPath(), ignored);
}
} // namespace detail

// A fresh folder of the target's own (in memory where the system has /dev/shm), removed at exit.
inline const std::string& ScratchFolder()
{
    std::string& path = detail::ScratchPath();
    if (path.empty()) {
        char shared[] = "/dev/shm/vdr_fuzz_XXXXXX";
        char temporary[] = "/tmp/vdr_fuzz_XXXXXX";
        const char* folder = ::mkdtemp(shared);
        if (!folder)
            folder = ::mkdtemp(temporary);
        if (!folder)
            std::abort();
        path = folder;
        std::atexit(detail::RemoveScratch);
    }
    return path;
}

// Writes the bytes as the file at the path (folders made as needed); the readers then open it as the game does.
inline void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

// The input as a file of the scratch folder under the name, opened as a file stream.
inline std::unique_ptr<kel::ResourceData> FileStream(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchFolder() + "/" + name;
    WriteFile(path, data, size);
    return std::unique_ptr<kel::ResourceData>(kel::ResourceData::OpenFile(path.c_str()));
}

// The content manager keeps the text of a script file for the program's life (rawData): the cached stream of
// the key is replaced by the file at the path, so that every input is read as a fresh file would be. False when
// the key has no cached text (its file was never found).
inline bool ReplaceCachedText(kel::ResourceData* cached, const std::string& path)
{
    if (!cached)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        std::abort();
    const std::string name = cached->name;
    cached->~ResourceData();
    new (cached) kel::ResourceData(name.c_str(), fd);
    // As the manager does on its first read: the whole file taken into memory.
    return cached->data() != nullptr;
}

} // namespace fuzz
