// The GUI menu manager: a layer of windows of one size with its skin, fed by pointer events.
#pragma once

#include "core/Listener.h"

#include <cstdint>
#include <string>

namespace kel {

class DeviceManager;

namespace GUI {

// The skin part of a menu manager: which .moss skin file its windows use.
class Scheme {
public:
    Scheme() = default;
    virtual ~Scheme() = default;

    // Selects the game's skin "store/gui/vdr.moss". Before the GUI has initialised the name is only
    // recorded; it is loaded when the GUI initialises.
    void SetSkinFile();

    const std::string& skinFile() const { return skinFile_; }

protected:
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
