// Icon lookups: the picture of an entity type code, and the upgrade value a building code shows.
#pragma once

#include <cstdint>
#include <string>

namespace kel {
class Texture;
namespace GUI {
class Button;
class Image;
}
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
// Large animal pictures, kinds 1-11 without 8.
std::string BigCreatureIconName(uint32_t kind);
kel::Texture* GetBigCreatureIconTexture(uint32_t kind);
// Collection sets 1-17 and their pieces 1-85 (piece = (set - 1) * 5 + k); greyed pieces under their own folder.
std::string CollectionSetIconName(uint32_t set);
std::string CollectionItemIconName(uint32_t piece, bool disabled = false);
kel::Texture* GetCollectionSetIconTexture(uint32_t set);
kel::Texture* GetCollectionItemIconTexture(uint32_t piece);
kel::Texture* GetCollectionItemDisabledIconTexture(uint32_t piece);
// Cutscene speakers 1-18 without 3.
std::string SpeakerPortraitName(uint32_t speaker);
kel::Texture* GetSpeakerPortraitTexture(uint32_t speaker);
// The 1-based column and row of a character code 501-516 in the 4 x 4 portrait atlas; false for other codes.
bool NpcPortraitCell(uint32_t code, int32_t& column, int32_t& row);
// The control shows the code's atlas cell of "store/textures/ui/icons/npcs".
void SetNpcPortraitImage(uint32_t code, kel::GUI::Image* image);
void SetNpcPortraitButton(uint32_t code, kel::GUI::Button* button);

} // namespace vdr
