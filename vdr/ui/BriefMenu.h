// The brief scene's menu: the quest hub's exit and level question, and the cutscene presenter with its bars.
#pragma once

#include "ui/CutsceneMenu.h"

namespace vdr {

// What the brief scene asks of its menu, whichever screen that is.
class IBriefScene {
public:
    virtual ~IBriefScene() = default;
    virtual bool isLevelConfirmed() = 0;
    virtual bool isConfirmationOpen() = 0;
    // titleKey: the level's localised-name key; the question shows its text.
    virtual void showLevelConfirmation(const char* titleKey) = 0;
};

class BriefMenu : public CutsceneMenu, public IBriefScene {
public:
    explicit BriefMenu(GameController* owner);
    ~BriefMenu() override;

    // The presenter's layouts, then "store/gui/game_brief.ui" and "store/gui/confirmation.ui".
    void load() override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;

    void ShowBrief();
    // On: cutscene mode with the bars sliding in; off: the bars slide out and the screen fades to black.
    void SetBriefMode(bool on);
    // Escape in a cutscene: the skip question.
    void AskSkipCutscene();

    bool isLevelConfirmed() override { return levelConfirmed; }
    bool isConfirmationOpen() override { return confirmationOpen; }
    void showLevelConfirmation(const char* titleKey) override;

    bool levelConfirmed = false;
    bool confirmationOpen = false;
    bool cutsceneFlag = false;
};

} // namespace vdr
