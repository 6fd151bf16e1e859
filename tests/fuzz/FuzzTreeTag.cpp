// libFuzzer target: the world map's tree-tag reader over any tag name.
#include "story/MapTreeTag.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const vdr::MapTreeTag at = vdr::ParseMapTreeTag(name);
    // The map indexes its four tree models and three materials with these.
    if (at.tree < -1 || at.tree > 3 || at.season < vdr::MAP_TREE_NORMAL || at.season > vdr::MAP_TREE_WINTER)
        std::abort();
    // A name that is not a tree tag of the prefix still reads as the first tree.
    if (name.compare(0, 16, "tag_planet_tree_") != 0 && at.tree != 0)
        std::abort();
    return 0;
}
