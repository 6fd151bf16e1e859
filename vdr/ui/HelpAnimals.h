// The animal encyclopedia: the listed animals with live 3-D previews in render targets, paging and the detail area.
#pragma once

#include "gui/MenuHandler.h"
#include "ui/MainMenuInterfaces.h"

#include <cstdint>

namespace kel {
class MOModel;
class Texture;
namespace GUI {
class MenuManager;
class Window;
}
}

namespace vdr {

class HelpAnimals : public kel::GUI::MenuHandler {
public:
    static constexpr int kKinds = 10;
    static constexpr int kSlots = 5;
    static constexpr int kMaxPage = 5;
    static constexpr uint32_t kPreviewSize = 512;

    // Either may be null: without a menu manager the encyclopedia runs its own.
    HelpAnimals(IHelpAnimalsController* owner, kel::GUI::MenuManager* menus);
    ~HelpAnimals() override;

    void onActivate() override;
    void onDraw() override;
    void load() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    bool onPointerMove(int32_t x, int32_t y) override;
    bool onPointerUp(int32_t x, int32_t y, int32_t button) override;
    bool onPointerDown(int32_t x, int32_t y, int32_t button) override;
    void onResize(int32_t width, int32_t height) override;

    void Show(bool show);
    bool IsShown() const { return shown != 0; }
    void RefreshList();
    void SelectAnimal(int32_t kind);
    void RenderPreview(int32_t kind);

    // The position of a kind in the kinds list, -1 for none.
    static int32_t KindPosition(int32_t kind);
    // Whether the current profile lists the kind.
    static bool IsListed(int32_t kind);

    kel::GUI::MenuManager* menus() const { return menus_; }

    int32_t kinds[kKinds] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11};
    int32_t page = 0;
    kel::Texture* previews[kKinds] = {};
    kel::MOModel* models[kKinds] = {};
    kel::MOModel* moleGround = nullptr;
    kel::MOModel* moleHelmet = nullptr;
    kel::MOModel* moleBucket = nullptr;
    int32_t selected = 0;
    uint8_t noPreviews = 0;
    uint8_t shown = 0;
    IHelpAnimalsController* owner;
    uint8_t renderAll = 0;
    // Previews drawn so far (for the one-a-frame rule).
    uint32_t previewsRendered = 0;

private:
    kel::GUI::Control* find(const char* name) const;
    kel::Texture* pictureOf(int32_t kind) const;

    kel::GUI::MenuManager* menus_;
    uint8_t ownsMenus_;
};

} // namespace vdr
