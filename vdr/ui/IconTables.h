// Icon lookups: the picture of an entity type code, and the upgrade value a building code shows.
#pragma once

#include <cstdint>
#include <string>

namespace kel {
class Texture;
}

namespace vdr {

// The icon's file name (without extension) for an entity type code; empty for a code without one.
std::string EntityIconName(uint32_t uid);
// The content manager's texture of that icon (cached by name), or null for a code without one.
kel::Texture* GetEntityIconTexture(uint32_t uid);
// The achievement's icon name 0-33 (greyed: "_disabled" appended); empty above 33.
std::string AchievementIconName(uint32_t index, bool disabled = false);
kel::Texture* GetAchievementIconTexture(uint32_t index);
kel::Texture* GetAchievementDisabledIconTexture(uint32_t index);
// Wells 100-104 show their charges 0, 5, 7, 10, 1; any other building its level (code mod 5).
int32_t BuildingUpgradeValue(int32_t code);

} // namespace vdr
