// The dialogue presenter: one text at a time in a popup with a next button, a close button that asks to skip.
#pragma once

#include "gui/MenuHandler.h"

#include <memory>
#include <string>

namespace kel {
namespace GUI {
class MenuManager;
class Window;
}
}

namespace vdr {

class GameController;

class CutsceneMenu : public kel::GUI::MenuHandler {
public:
    // Owner: the scene's controller, may be null. Makes a screen-sized menu manager with the game's skin.
    explicit CutsceneMenu(GameController* owner);
    ~CutsceneMenu() override;

    // Loads "store/gui/game_cutscene.ui" and "store/gui/confirmation.ui" with the presenter as handler.
    void load() override;
    void onDraw() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    // True when the presenter's GUI took the event.
    bool onPointerMove(int32_t x, int32_t y) override;
    bool onPointerUp(int32_t x, int32_t y, int32_t button) override;
    bool onPointerDown(int32_t x, int32_t y, int32_t button) override;

    // Opens the popup in help mode, or closes it.
    void Activate(bool open);
    // A help text (a "$key" or plain text) spoken by the robot; showNext offers the next button.
    void ShowText(const char16_t* text, bool showNext);
    // The popup's close button is hidden while hide is set.
    void HideCloseButton(bool hide);
    void ShowSkipConfirmation(bool show);
    // Each answers true once after the player finished the text / confirmed skipping.
    bool TakeClosed();
    bool TakeSkipped();

    // The presenter's windows ("cutscene", "confirmation").
    kel::GUI::MenuManager* presenterMenu() const { return presenterMenus.get(); }

    bool popupVisible = false;
    bool confirmationShown = false;
    bool closeHidden = false;
    std::u16string storedText;
    bool nextShown = false;

protected:
    GameController* presenterOwner;
    std::unique_ptr<kel::GUI::MenuManager> presenterMenus;

private:
    kel::GUI::Window* popup() const;
    kel::GUI::Window* confirmation() const;

    bool closed_ = false;
    bool skipped_ = false;
};

} // namespace vdr
