// The GUI menu manager: a layer of windows of one size with its skin, fed by pointer events.
#pragma once

#include "core/Listener.h"

#include <cstdint>
#include <string>

namespace kel {

class DeviceManager;

namespace GUI {

class SkinContainer;

// The skin part of a menu manager: which .moss skin file its windows use.
class Scheme {
public:
    Scheme() = default;
    virtual ~Scheme() = default;

    // Selects the .moss skin file. Until the GUI has initialised the name is only recorded; the menu
    // manager loads it when the application initialises.
    void SetSkinFile(const char* file);

    const std::string& skinFile() const { return skinFile_; }
    SkinContainer* skins() const { return skins_; }

protected:
    SkinContainer* skins_ = nullptr; // the content manager's
    std::string skinFile_;
    bool guiInitialised_ = false;
};

class MenuManager : public IListener, public Scheme {
public:
    // A layer of the given size with the default skin "store/gui/default.moss". The debug overlay is
    // on when the marker file "pumpkinrodeo.kiwi" lies in the working folder.
    MenuManager(DeviceManager* device, int32_t width, int32_t height);

    // Remembers the device manager and subscribes to its pointer and application events.
    void attachToDevice();

    // The toolkit's routing of pointer events to windows arrives with the GUI; until then they stop here.
    void onPointerMove(int32_t x, int32_t y) override;
    void onPointerUp(int32_t x, int32_t y, int32_t button) override;
    void onPointerDown(int32_t x, int32_t y, int32_t button) override;
    // Loads the skin file through the content manager.
    void onApplicationInit() override;

    int32_t layerWidth() const { return layerWidth_; }
    int32_t layerHeight() const { return layerHeight_; }
    bool debugOverlay() const { return debugOverlay_; }

private:
    DeviceManager* owner_;
    int32_t layerWidth_;
    int32_t layerHeight_;
    bool debugOverlay_;
};

} // namespace GUI
} // namespace kel
