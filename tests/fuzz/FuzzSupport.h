// Shared set-up of the fuzz targets: the log goes nowhere, inputs become memory streams, broken invariants trap.
#pragma once

#include "core/Log.h"
#include "resource/ResourceData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace fuzz {

// A log folder that cannot hold a file, so millions of refused inputs write nothing to disk.
inline std::string NoLogFolder() { return "/dev/null"; }

inline void QuietLog() { kel::Log::setFolderSource(NoLogFolder); }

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

} // namespace fuzz
