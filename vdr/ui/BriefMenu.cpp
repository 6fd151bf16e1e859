// The brief menu's hub buttons, level question and cutscene mode.
#include "ui/BriefMenu.h"

#include "core/Utils.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/GameController.h"

#include <cstring>
#include <string>

namespace vdr {

BriefMenu::BriefMenu(GameController* owner) : CutsceneMenu(owner) {}

BriefMenu::~BriefMenu() = default;

void BriefMenu::load()
{
    CutsceneMenu::load();
    presenterMenus->loadMenu("store/gui/game_brief.ui", this);
    presenterMenus->loadMenu("store/gui/confirmation.ui", this);
}

void BriefMenu::ShowBrief() { presenterMenus->switchMenu("brief"); }

void BriefMenu::SetBriefMode(bool on)
{
    cutsceneFlag = on;
    if (on)
        BeginCutsceneMode();
    else
        letterboxState = LETTERBOX_OUT;
}

void BriefMenu::AskSkipCutscene()
{
    cutsceneFlag = true;
    ShowSkipConfirmation(true);
}

void BriefMenu::showLevelConfirmation(const char* titleKey)
{
    levelConfirmed = false;
    confirmationOpen = true;
    kel::GUI::Window* window = presenterMenus->getWindow("confirmation");
    kel::GUI::Window* c = confirmation();
    if (window)
        window->SetHandler(this);
    if (c) {
        c->SetHandler(this);
        if (auto* text = dynamic_cast<kel::GUI::Label*>(c->getControl("text-confirmation"))) {
            // The label localises the key; its text is then an argument of the question, never a format.
            const auto key = kel::StringToWString(titleKey ? titleKey : "");
            text->SetText(key.c_str());
            const std::u16string title = text->text ? text->text : u"";
            text->SetText(u"$lvl_confirm", title.c_str());
        }
        c->SetVisible(true);
    }
    presenterMenus->switchMenu("confirmation");
}

void BriefMenu::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    if (control && control->name && event.code == kel::GUI::EVENT_CLICK) {
        const char* name = control->name;
        if (std::strcmp(name, "exit") == 0) {
            // Written straight onto the stack, as the hub's own exit.
            if (presenterOwner && !presenterOwner->statusStack.empty())
                presenterOwner->statusStack.back() = GAME_STATUS_EXIT;
            return;
        }
        // The level's question has its own flag: a cutscene that has already asked its bars out still skips.
        if (confirmationOpen) {
            if (std::strcmp(name, "button-cancel-confirmation") == 0) {
                presenterMenus->switchMenu("brief");
                confirmationOpen = false;
                return;
            }
            if (std::strcmp(name, "button-ok-confirmation") == 0) {
                levelConfirmed = true;
                confirmationOpen = false;
                presenterMenus->switchMenu("confirmation");
                return;
            }
        }
    }
    CutsceneMenu::onControlEvent(control, event);
}

} // namespace vdr
