// The menu manager: layouts loaded per resolution, menus switched inside draw, pointer and key routing, reload and the overlay.
#include "gui/MenuManager.h"

#include "core/BuildSerial.h"
#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "graphics/Renderer.h"
#include "gui/Container.h"
#include "gui/Font.h"
#include "gui/MenuHandler.h"
#include "gui/Skin.h"
#include "gui/Window.h"
#include "resource/ContentManager.h"
#include "resource/ResourceData.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace kel {
namespace GUI {

namespace {

// Turns layout files into windows through the inherited Scheme loader, keeps them by window name
// and runs one of them at a time. A switch only records nextMenu; draw makes the change, so a menu
// is not replaced in the middle of an event. Pointer and key events go to currentMenu and are
// dropped until a first switch has been drawn. Screen size decides both the layer size and which
// copy of a layout is opened, so the device must hold its new size before menus are loaded or
// reloaded.
const int kRenderStateDepthWrite = 12;
const int kRenderStateLighting = 14;

struct ResourceCloser {
    void operator()(ResourceData* resource) const { delete resource; }
};
typedef std::unique_ptr<ResourceData, ResourceCloser> ResourcePtr;

// The caller owns the result. A resource that was found but did not open is deleted here, so
// callers need to test for null alone.
ResourcePtr OpenLayout(const std::string& path)
{
    ResourceData* resource = ContentManager::instance().FindResource(path);
    if (resource && !resource->IsOpen()) {
        delete resource;
        resource = nullptr;
    }
    return ResourcePtr(resource);
}

} // namespace

void GUILayer::SetSize(int32_t width, int32_t height)
{
    if (width == 0 || height == 0) {
        Log::instance().error("Layer::SetSize() GUILayer::SetSize() Size can not be null.");
        return;
    }
    layerWidth_ = width;
    layerHeight_ = height;
}

MenuManager::MenuManager(DeviceManager* deviceValue, int32_t width, int32_t height)
    : device(deviceValue), overlayEnabled(FileExists("pumpkinrodeo.kiwi"))
{
    SetSize(width, height);
}

MenuManager::~MenuManager()
{
    // Event delivery ends before any window is deleted. The windows still registered by name go
    // later, in the Scheme destructor; a replaced window is no longer in that map, so it is
    // deleted once, here.
    unsubscribeAll();
    for (Container* window : replaced_)
        delete window;
    replaced_.clear();
}

void MenuManager::attachToDevice()
{
    attach(device);
    subscribePointerEvents(this);
    subscribeApplicationEvents(this);
}

void MenuManager::refreshLayerSize()
{
    // Without a device the size given to the constructor stays in force, and SetSize keeps the
    // last size while the device reports a 0.
    if (device)
        SetSize(static_cast<int32_t>(device->width), static_cast<int32_t>(device->height));
}

std::string MenuManager::BuildGuiPath(const char* fileName) const
{
    const char* name = fileName ? fileName : "";
    const char* base = std::strrchr(name, '\\');
    // The forward slash is searched for only when there is no backslash. On a 1024 x 768 screen
    // "store/gui/main.ui" gives the base "main.ui" and the candidate "store/gui/1024x768/main.ui";
    // if that file is absent, the name comes back with its own folder.
    if (!base)
        base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const DeviceManager& screen = device ? *device : DeviceManager::instance();
    const std::string candidate = strprintf("store/gui/%ix%i/%s", static_cast<int>(screen.width),
                                            static_cast<int>(screen.height), base);
    return FileExists(candidate.c_str()) ? candidate : std::string(name);
}

void MenuManager::loadMenu(const char* fileName, MenuHandler* handler)
{
    const std::string path = BuildGuiPath(fileName);
    ResourcePtr resource = OpenLayout(path);
    if (!resource) {
        Log::instance().error("MenuManager::loadMenu() Scheme file not found '%s'\n", path.c_str());
        return;
    }
    Window* window = loadScheme(resource.get(), handler, this);
    if (!window)
        return;
    const std::string name = window->name ? window->name : "";
    // A name not seen before gets a new entry here, which is why entry.window is tested before it
    // is treated as a window to replace.
    WindowEntry& entry = windows_[name];
    if (entry.window && entry.window != window) {
        // The replaced window lives on until the manager goes, so a current menu or a handler holding it
        // stays valid; a pending switch to the name now means the new window.
        if (nextMenu == entry.window)
            nextMenu = window;
        // loadScheme has already given this handler to the new window and called SetOwnsHandler on
        // it, so the old window gives up its claim; otherwise both could delete the same handler.
        if (entry.window->GetHandler() == handler)
            entry.window->ownsHandler = false;
        replaced_.push_back(entry.window);
    }
    // The unresolved name is stored, not the path, so that reloadMenus can resolve it again for
    // another screen size.
    entry.fileName = fileName ? fileName : "";
    entry.window = window;
}

Window* MenuManager::loadTemplateWindow(const char* fileName, const char* newName, MenuHandler* handler)
{
    const std::string path = BuildGuiPath(fileName);
    ResourcePtr resource = OpenLayout(path);
    if (!resource) {
        Log::instance().error("MenuManager::loadTemplateWindow() Scheme file not found '%s'\n", path.c_str());
        return nullptr;
    }
    Window* window = loadSchemeTemplate(resource.get());
    if (!window)
        return nullptr;
    // The window is not entered in windows_, so getWindow, switchMenu and reloadMenus do not know
    // it.
    window->set_name(newName);
    window->SetHandler(handler);
    return window;
}

void MenuManager::switchMenu(const char* name)
{
    auto it = windows_.find(name ? name : "");
    if (it == windows_.end()) {
        Log::instance().error("MenuManager::switchMenu() Menu '%s' not exist\n", name ? name : "");
        return;
    }
    // Asking for the current menu cancels a pending switch: with A current and B pending,
    // switchMenu("A") leaves A in place. An unknown name returns earlier and leaves the pending
    // switch as it was.
    nextMenu = it->second.window == currentMenu ? nullptr : it->second.window;
}

Window* MenuManager::getWindow(const char* name)
{
    auto it = windows_.find(name ? name : "");
    if (it == windows_.end()) {
        Log::instance().error("MenuManager::getWindow() Window '%s' not found\n", name ? name : "");
        return nullptr;
    }
    return dynamic_cast<Window*>(it->second.window);
}

void MenuManager::draw()
{
    Renderer* renderer = device ? device->renderer : nullptr;
    if (renderer) {
        renderer->setRenderState(kRenderStateLighting, 0);
        renderer->setRenderState(kRenderStateDepthWrite, 0);
    }
    if (nextMenu) {
        if (currentMenu)
            currentMenu->Deactivate();
        currentMenu = nextMenu;
        // Cleared before Activate, so a switchMenu call made during activation stays pending for
        // the next draw instead of being wiped.
        nextMenu = nullptr;
        currentMenu->Activate();
    }
    // Leaving before begin2D keeps the begin2D and end2D calls paired.
    if (!currentMenu)
        return;
    // The handler runs before the window is drawn, so its changes show in the same frame; a switch
    // it asks for waits until the next draw.
    if (MenuHandler* handler = currentMenu->GetHandler())
        handler->onUpdate(currentMenu);
    if (renderer)
        renderer->begin2D(layerWidth_, layerHeight_, -1.0f, 1.0f);
    refreshLayerSize();
    currentMenu->UpdateAndDraw();
    drawOverlay();
    if (renderer)
        renderer->end2D();
}

void MenuManager::drawOverlay()
{
    if (!overlayEnabled || !skins_ || !skins_->defaultFont)
        return;
    Font* font = skins_->defaultFont;
    // Lines are placed from the right edge: on a layer 1280 wide the version starts at x 980 and
    // the others at 1080.
    const float right = static_cast<float>(layerWidth_);
    const DeviceManager& screen = device ? *device : DeviceManager::instance();
    font->DrawTextF(right - 300.0f, 120.0f, u"v. %d.%d.%d #%05d", 1, 0, 2, static_cast<int>(GetBuildSerial()));
    font->DrawTextF(right - 200.0f, 150.0f, u"FPS: %.2f", static_cast<double>(screen.fps));
    font->DrawTextF(right - 200.0f, 180.0f, u"%dx%d", static_cast<int>(screen.width), static_cast<int>(screen.height));
    font->DrawTextF(right - 200.0f, 210.0f, u"%d %d", pointerX, pointerY);
    font->DrawTextF(right - 200.0f, 240.0f, u"Q:%d%s", FeatureConfig::instance().getQualityGraphic(), u"%");
}

void MenuManager::OnKeyDown(KeyData key)
{
    if (currentMenu)
        currentMenu->OnKey(true, key);
}

void MenuManager::OnKeyUp(KeyData key)
{
    if (currentMenu)
        currentMenu->OnKey(false, key);
}

void MenuManager::routePointer(int32_t type, int32_t x, int32_t y, int32_t button)
{
    if (!currentMenu) {
        pointerOverGui = false;
        return;
    }
    currentMenu->OnPointer(type, x, y, button);
    // Read after OnPointer, so the flag reflects the event just handled. The pointer callbacks
    // return nothing, and other code learns the outcome through IsPointerOverGui.
    pointerOverGui = currentMenu->IsPointerTaken();
}

void MenuManager::onPointerMove(int32_t x, int32_t y)
{
    // The position is kept even when there is no current menu; button events leave it unchanged.
    pointerX = x;
    pointerY = y;
    routePointer(POINTER_MOVE, x, y, 0);
}

void MenuManager::onPointerUp(int32_t x, int32_t y, int32_t button) { routePointer(POINTER_UP, x, y, button); }

void MenuManager::onPointerDown(int32_t x, int32_t y, int32_t button) { routePointer(POINTER_DOWN, x, y, button); }

void MenuManager::onApplicationInit() { skins_ = ContentManager::instance().LoadSkin(skinFile_); }

void MenuManager::GetRect(Rect& out)
{
    // Refreshed on each query, so whatever is laid out against this rectangle follows the device's
    // present size.
    refreshLayerSize();
    out = {0.0f, 0.0f, static_cast<float>(layerWidth_), static_cast<float>(layerHeight_)};
}

void MenuManager::reloadMenus(int32_t width, int32_t height)
{
    // The two arguments serve the log alone; BuildGuiPath takes the size from the device.
    Log::instance().warning("Resize to: %d x %d\n", width, height);
    for (auto& item : windows_) {
        WindowEntry& entry = item.second;
        const std::string path = BuildGuiPath(entry.fileName.c_str());
        Log::instance().warning("Reload interface: %s -> %s\n", entry.fileName.c_str(), path.c_str());
        ResourcePtr resource = OpenLayout(path);
        if (!resource) {
            Log::instance().error("MenuManager::reloadMenus() Scheme file not found '%s'\n", path.c_str());
            return;
        }
        // The fresh window is a throwaway source of geometry. It gets no handler, so deleting it
        // cannot affect the handler of the registered window, which stays the same object with its
        // pointers valid.
        Window* fresh = loadScheme(resource.get(), nullptr, this);
        if (!fresh)
            continue;
        entry.window->CopyLayout(*fresh);
        delete fresh;
    }
}

} // namespace GUI
} // namespace kel
