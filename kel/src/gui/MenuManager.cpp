// The global menu manager's construction, device attachment and skin selection.
#include "gui/MenuManager.h"

#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"

namespace kel {
namespace GUI {

void Scheme::SetSkinFile(const char* file)
{
    if (guiInitialised_) {
        skins_ = ContentManager::instance().LoadSkin(file ? file : "");
        return;
    }
    skinFile_ = file ? file : "";
}

MenuManager::MenuManager(DeviceManager* device, int32_t width, int32_t height)
    : owner_(device), layerWidth_(width), layerHeight_(height), debugOverlay_(FileExists("pumpkinrodeo.kiwi"))
{
    skinFile_ = "store/gui/default.moss";
}

void MenuManager::attachToDevice()
{
    attach(owner_);
    subscribePointerEvents(this);
    subscribeApplicationEvents(this);
}

void MenuManager::onPointerMove(int32_t, int32_t) {}

void MenuManager::onPointerUp(int32_t, int32_t, int32_t) {}

void MenuManager::onPointerDown(int32_t, int32_t, int32_t) {}

void MenuManager::onApplicationInit() { skins_ = ContentManager::instance().LoadSkin(skinFile_); }

} // namespace GUI
} // namespace kel
