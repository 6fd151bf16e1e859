// Screen manager operations; each stays empty until the screens that fill it arrive.
#include "ui/UserMenuManager.h"

#include "core/Log.h"
#include "profile/ProfileManager.h"

namespace vdr {

UserMenuManager::UserMenuManager()
{
    bool loaded = ProfileManager::instance().reload();
    kel::Log::instance().info("UserMenuManager::UserMenuManager() Profile %s\n", loaded ? "reloaded" : "not reloaded");
}

void UserMenuManager::UpdateLoadingWindow() {}

void UserMenuManager::OnFrame() {}

void UserMenuManager::OnResize(int32_t, int32_t) {}

void UserMenuManager::OnKey(kel::KeyEvent) {}

void UserMenuManager::onPointerMove(int32_t, int32_t) {}

void UserMenuManager::onPointerUp(int32_t, int32_t, int32_t) {}

void UserMenuManager::onPointerDown(int32_t, int32_t, int32_t) {}

void UserMenuManager::onDeviceMessage(uint32_t) {}

} // namespace vdr
