// The localisation keys of the farm world's names: entities by uid, collections, collection pieces and achievements.
#pragma once

#include <cstdint>
#include <string>

namespace vdr {

// A creature, building or transport (any of its five levels) or item by uid; empty for any other uid.
std::u16string getEntityNameKey(int32_t uid);
// Collections 1 to 17; "error" outside them.
std::u16string getCollectionNameKey(int32_t id);
std::u16string getCollectionDescrKey(int32_t id);
// Collection pieces 1 to 85 (collection c owns 5c - 4 to 5c); "error" outside them.
std::u16string getCollectionItemNameKey(int32_t id);
// Achievements 0 to 33; the description key is the name key followed by "_descr". Empty outside them.
std::u16string getAchievementNameKey(int32_t index);
std::u16string getAchievementDescrKey(int32_t index);

} // namespace vdr
