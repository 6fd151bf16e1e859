// The world map's tree tags "tag_planet_tree[_<n>][_autumn|_winter]": which tree model and which season stands there.
#pragma once

#include <cstdint>
#include <string>

namespace vdr {

enum MapTreeSeason : int32_t { MAP_TREE_NORMAL = 0, MAP_TREE_AUTUMN = 1, MAP_TREE_WINTER = 2 };

struct MapTreeTag {
    // 0-3, or -1 when the tag names no tree model the map has (a number below 0 or above 4).
    int32_t tree;
    MapTreeSeason season;
};

// Tree n (1-4) is model n - 1; no number, or 0, is the first. "winter" anywhere wins over "autumn".
MapTreeTag ParseMapTreeTag(const std::string& name);

} // namespace vdr
