// Reads the world map's tree tags without sscanf, so any digits, however many, stay defined.
#include "story/MapTreeTag.h"

#include <cctype>

namespace vdr {

MapTreeTag ParseMapTreeTag(const std::string& name)
{
    MapTreeTag out{0, MAP_TREE_NORMAL};
    if (name.find("winter") != std::string::npos)
        out.season = MAP_TREE_WINTER;
    else if (name.find("autumn") != std::string::npos)
        out.season = MAP_TREE_AUTUMN;

    static const std::string kPrefix = "tag_planet_tree_";
    if (name.compare(0, kPrefix.size(), kPrefix) != 0)
        return out;
    size_t at = kPrefix.size();
    // Whitespace and one sign before the digits, as a %d conversion takes them.
    while (at < name.size() && std::isspace(static_cast<unsigned char>(name[at])))
        ++at;
    bool negative = false;
    if (at < name.size() && (name[at] == '-' || name[at] == '+'))
        negative = name[at++] == '-';
    if (at >= name.size() || !std::isdigit(static_cast<unsigned char>(name[at])))
        return out;
    int64_t number = 0;
    for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])); ++at)
        number = number > 100 ? number : number * 10 + (name[at] - '0');
    if (negative && number > 0) {
        out.tree = -1;
        return out;
    }
    if (number > 4) {
        out.tree = -1;
        return out;
    }
    out.tree = number > 0 ? static_cast<int32_t>(number) - 1 : 0;
    return out;
}

} // namespace vdr
