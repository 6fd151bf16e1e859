// The HUD's own options popup over the pause: showing it once per opening, and the options handler's back channel.
#include "ui/GameMenu.h"

#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/GameTutorial.h"
#include "profile/ProfileManager.h"

namespace vdr {

void GameMenu::ShowOptions(bool show)
{
    kel::GUI::Window* options = menus_->getWindow("options");
    kel::GUI::Control* popup = options ? options->getControl("popup-options") : nullptr;
    if (show) {
        // The level's status step asks every frame; only the first call of an opening acts.
        if (optionsShown)
            return;
        optionsShown = true;
        if (kel::GUI::Control* credits = FindControl(options, "options-button-credits"))
            credits->Hide();
        if (popup)
            popup->SetVisible(true);
        tutorialWasOn = ProfileManager::instance().tutorialOff == 0;
        menus_->switchMenu("options");
        return;
    }
    optionsShown = false;
    if (popup)
        popup->Hide();
    if (kel::GUI::Window* pause = menus_->getWindow("pause")) {
        if (kel::GUI::Control* pausePopup = pause->getControl("popup-pause"))
            pausePopup->SetVisible(true);
    }
    menus_->switchMenu("pause");
}

void GameMenu::OnOptionsCancel()
{
    ShowOptions(false);
    scene->setStatus(GAME_STATUS_PAUSE);
}

void GameMenu::OnOptionsAccept()
{
    OnOptionsCancel();
    // Switching the tutorial on in a tutorial level offers to play the level again with it.
    const ProfileManager& profile = ProfileManager::instance();
    if (GameTutorial::IsTutorialLevel(profile.currentLevel) && !tutorialWasOn && profile.tutorialOff == 0)
        scene->setStatus(GAME_STATUS_CONFIRM_TUTORIAL_RESTART);
}

kel::GUI::Control* GameMenu::GetOptionsControl(const char* name)
{
    kel::GUI::Window* window = menus_->getWindow("options");
    return window && name ? window->getControl(name) : nullptr;
}

} // namespace vdr
