// Test helper: a remembered profile that chose a window, so a started game opens windowed.
#pragma once

#include "core/DeviceManager.h"
#include "profile/ProfileManager.h"
#include "win32/files.h"

#include <string>

namespace app_test {

// Without a profile the game starts fullscreen; tests of the window remember a windowed player.
inline bool SeedWindowedProfile(const std::string& appData)
{
    std::string folder = appData + "/Quendrel/Orvent/Vendrilla";
    if (!platform::CreateFolders(folder))
        return false;
    kel::DeviceManager& device = kel::DeviceManager::instance();
    bool wasFullscreen = device.fullscreen;
    vdr::ProfileManager profiles(folder);
    device.fullscreen = false;
    bool ok = profiles.createProfile(u"Windowed");
    device.fullscreen = wasFullscreen;
    profiles.folder.clear(); // "lastprofile" is written by the save already
    return ok;
}

} // namespace app_test
