// The player-profile and progress singleton; so far only the current profile's fullscreen choice.
#pragma once

#include <cstdint>

namespace vdr {

class ProfileManager {
public:
    static ProfileManager& instance();

    // The current profile's fullscreen choice, applied to the device at start-up. No profile is
    // loaded yet, so the game starts in a window.
    uint8_t fullscreen = 0;

private:
    ProfileManager() = default;
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;
};

} // namespace vdr
