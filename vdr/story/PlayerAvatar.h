// The player's avatar in the 3D scenes: the profile's avatar code and adult look turned into a model with its clips.
#pragma once

#include <cstdint>

namespace kel {
class MOModel;
}

namespace vdr {

class ProfileManager;

// One avatar model with its clip names (each "store/models/animation/<prefix>_<clip>.mobsa").
struct AvatarVariant {
    const char* model;
    const char* prefix;
    const char* const* clips;
    int32_t clipCount;
};

// The adult look: set by finishing a level with lid 7 or more (the player's-farm location flag).
bool IsAdultLook(const ProfileManager& profile);

// The variant for an avatar code; null for a code outside 0-5.
const AvatarVariant* ChooseAvatarVariant(uint32_t code, bool adultFlag, bool ignoreAdultFlag, bool forceAdult);

// Loads the current profile's avatar (the shared cached model) into slot, then attaches its clips.
// A code outside 0-5 leaves slot as it was. Nothing is selected, placed or scaled.
void LoadPlayerAvatar(kel::MOModel*& slot, bool ignoreAdultFlag, bool forceAdult);

} // namespace vdr
