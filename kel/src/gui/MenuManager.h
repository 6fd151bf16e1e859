// The GUI menu manager: a layer of windows loaded from layouts, one of them current, fed with pointer and keys.
#pragma once

#include "core/Listener.h"
#include "gui/Control.h"
#include "gui/Scheme.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kel {

class DeviceManager;

namespace GUI {

class Container;
class MenuHandler;
class Window;

// The size of the GUI layer the manager draws in.
class GUILayer {
public:
    // Keeps the old size, with an error, when either value is 0.
    void SetSize(int32_t width, int32_t height);

    int32_t layerWidth() const { return layerWidth_; }
    int32_t layerHeight() const { return layerHeight_; }

protected:
    int32_t layerWidth_ = 0;
    int32_t layerHeight_ = 0;
};

class MenuManager : public IListener, public Scheme, public ParentControl, public GUILayer {
public:
    // A layer of the given size with the default skin "store/gui/default.moss". The debug overlay is
    // on when the marker file "pumpkinrodeo.kiwi" lies in the working folder.
    MenuManager(DeviceManager* device, int32_t width, int32_t height);
    ~MenuManager() override;

    // Remembers the device manager and subscribes to its pointer and application events.
    void attachToDevice();

    // Loads a layout (its copy for the screen size first) and registers its top window under the
    // window's name with the file name as given. A window it replaces is deleted with the manager.
    void loadMenu(const char* fileName, MenuHandler* handler);
    // A layout's window renamed and given the handler (not owned); the caller owns it.
    Window* loadTemplateWindow(const char* fileName, const char* newName, MenuHandler* handler);
    // The registered window becomes the current menu at the next draw.
    void switchMenu(const char* name);
    Window* getWindow(const char* name);
    // Carries out a pending switch, updates and draws the current menu in 2D, then the debug overlay.
    void draw();
    void OnKeyDown(KeyData key);
    void OnKeyUp(KeyData key);
    bool IsPointerOverGui() const { return pointerOverGui; }
    // After a screen-size change: every registered window takes the geometry of a fresh copy of its layout.
    void reloadMenus(int32_t width, int32_t height);
    // The layout's copy in "store/gui/WxH/" for the device's screen size when it exists, else fileName.
    std::string BuildGuiPath(const char* fileName) const;

    void onPointerMove(int32_t x, int32_t y) override;
    void onPointerUp(int32_t x, int32_t y, int32_t button) override;
    void onPointerDown(int32_t x, int32_t y, int32_t button) override;
    // Loads the skin file through the content manager.
    void onApplicationInit() override;
    void onApplicationClose() override {}

    void GetRect(Rect& out) override;
    const Matrix4f* GetWorldMatrix() override { return nullptr; }
    const Matrix4f* GetViewMatrix() override { return nullptr; }
    const Matrix4f* GetProjectionMatrix() override { return nullptr; }
    void NotifyEvent(Control*, ControlEvent) override {}

    bool debugOverlay() const { return overlayEnabled; }
    Container* getCurrentMenu() const { return currentMenu; }
    Container* getNextMenu() const { return nextMenu; }

    Container* currentMenu = nullptr;
    Container* nextMenu = nullptr;
    DeviceManager* device;
    bool overlayEnabled;
    bool pointerOverGui = false;
    int32_t pointerX = 0;
    int32_t pointerY = 0;

private:
    void refreshLayerSize();
    void routePointer(int32_t type, int32_t x, int32_t y, int32_t button);
    void drawOverlay();
    // Replaced windows stay alive until the manager goes, so pointers held to them stay valid.
    std::vector<Container*> replaced_;
};

} // namespace GUI
} // namespace kel
