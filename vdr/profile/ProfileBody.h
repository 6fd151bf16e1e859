// The layout check of a deciphered profile body: every field where the game writes it, or the body is damaged.
#pragma once

#include "profile/ProfileFile.h"

#include <string>

namespace vdr {

// The tag in front of the level records.
constexpr uint32_t kProfileLevelBlockTag = 56;

// True when the body holds a name, every fixed field, the level block tag, as many level records as it promises
// and the reserved block after them; otherwise false with what is wrong in `fault`. A body enciphered under
// another key passes the file's checksum and reads as noise: this is what tells it from a profile.
bool CheckProfileBody(const ProfileBuffer& body, std::string& fault);

} // namespace vdr
