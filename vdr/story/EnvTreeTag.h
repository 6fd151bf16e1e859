// A story hub location's env tree tag "tag_env_tree_<season>_<n>": which tree model and which season material stands there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vdr {

struct EnvTreeTag {
    // n - 1, and 0 for 0 or no number; -1 for 4 or more or below 0 (no tree drawn there).
    int32_t tree;
    // 0 normal, 1 autumn, 2 winter: by the words anywhere in the name, winter first.
    int32_t season;
};

EnvTreeTag ParseEnvTreeTag(const char* name, size_t length);

} // namespace vdr
