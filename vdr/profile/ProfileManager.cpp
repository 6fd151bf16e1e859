// The profile manager singleton, created on first use and never destroyed.
#include "profile/ProfileManager.h"

namespace vdr {

ProfileManager& ProfileManager::instance()
{
    static ProfileManager* manager = new ProfileManager;
    return *manager;
}

} // namespace vdr
