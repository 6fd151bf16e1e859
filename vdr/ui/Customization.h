// The avatar's costume popup of the player farm: three costumes of the avatar's gender, stored on accept.
#pragma once

#include "gui/MenuHandler.h"

#include <cstdint>
#include <memory>

namespace kel {
namespace GUI {
class CheckButton;
class MenuManager;
class Window;
}
}

namespace vdr {

class Customization : public kel::GUI::MenuHandler {
public:
    // A screen-sized menu manager with the game's skin; the popup starts closed.
    Customization();
    ~Customization() override;

    // "store/gui/customization.ui", switched to "customization" with the popup hidden.
    void load() override;
    void onActivate() override {}
    void onDeactivate() override {}
    void onUpdate(kel::GUI::Container*) override {}
    void onDraw() override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    bool onPointerMove(int32_t x, int32_t y) override;
    bool onPointerUp(int32_t x, int32_t y, int32_t button) override;
    bool onPointerDown(int32_t x, int32_t y, int32_t button) override;

    // Opening shows the stored costume checked, with the icons of the stored gender.
    void ShowPopup(bool show);

    kel::GUI::MenuManager* menus() const { return menus_.get(); }
    kel::GUI::Window* popup() const;
    // Costume button 1-3 ("button-custom-N"), null when the layout lacks it.
    kel::GUI::CheckButton* costumeButton(uint32_t number) const;

    uint32_t avatarCode = 0;
    uint32_t gender = 0;
    bool open = false;

private:
    // Checks the button of the costume (0-2) and unchecks the others; any other costume unchecks all three.
    void checkCostume(uint32_t costume);

    std::unique_ptr<kel::GUI::MenuManager> menus_;
};

} // namespace vdr
