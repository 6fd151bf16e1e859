// The main menu: the 3-D logo, the sliding main buttons, the player profiles and their popups, the confirmations.
#pragma once

#include "gui/MenuHandler.h"
#include "ui/MainMenuInterfaces.h"

#include <cstdint>
#include <string>

namespace kel {
class MOModel;
class Sound;
namespace GUI {
class CheckButton;
class Container;
class MenuManager;
}
}

namespace vdr {

struct ProfileEntry;

// What a confirmation shows; 1 to 4 offer OK and Cancel, 5 to 9 the single OK.
enum MainMenuConfirmationKind : int32_t {
    CONFIRM_NONE = 0,
    CONFIRM_EXIT = 1,
    CONFIRM_NEW_GAME = 2,
    CONFIRM_DELETE_PROFILE = 3,
    CONFIRM_SELECT_PROFILE = 4,
    CONFIRM_SAME_NAME = 5,
    CONFIRM_EMPTY_NAME = 6,
    CONFIRM_PROFILES_MAX = 7,
    CONFIRM_CORRUPTED_FILE = 8,
    CONFIRM_LOW_DEVICE = 9,
};

class MainMenuScreen : public kel::GUI::MenuHandler {
public:
    // menus is the screen manager's own menu manager, holding "main_menu" and "confirmation".
    MainMenuScreen(IMainMenu* owner, kel::GUI::MenuManager* menus);
    ~MainMenuScreen() override = default;

    void onActivate() override;
    void onDeactivate() override;
    void onDraw() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;

    void ShowConfirmation(int32_t kind);
    void RebuildProfileList();
    void ShowPlayerPopup();
    void HidePlayerPopup();
    void ShowSmallPlayerPopup();
    void HideSmallPlayerPopup();
    void ShowGenderPopup();
    void HideGenderPopup();
    void ShowCostumePopup();
    void HideCostumePopup();

    IMainMenu* owner;
    kel::GUI::MenuManager* menus;
    kel::MOModel* logo = nullptr;
    kel::MOModel* logoEffects = nullptr;
    float logoSpeed = 1.0f;
    kel::Sound* logoSound = nullptr;
    int32_t confirmationKind = CONFIRM_NONE;
    uint32_t profileToDelete = 0;
    std::u16string newProfileName;
    int32_t chosenGender = 0;
    int32_t chosenCostume = 0;
    ProfileEntry* profileToSelect = nullptr;
    bool logoStarted = false;
    bool logoSoundPlayed = false;
    uint32_t slideStart = 0;
    int32_t slideState = 0;
    // Start x, start y, end x, end y of new_game, profile and continue_game.
    float slidePositions[12] = {};
    int32_t blinkState = 0;
    int32_t blinkCount = 0;
    uint32_t blinkTime = 0;
    // Cancel on a delete or select question brings the player popup back after the menu returns.
    bool reopenPlayerPopup = false;

private:
    kel::GUI::Control* find(const char* name) const;
    kel::GUI::Control* findIn(const char* popup, const char* name) const;
    void setMainButtonsEnabled(bool on);
    // Opens a name popup with its edit focused on the default entry, the main buttons disabled.
    void showNamePopup(const char* popupName, const char* editName);
    void placeButtons(int which);
    void showMainButtons();
    void nameStep(const char* popupName, const char* editName);
    void continueGame();
    void setChecked(const char* popup, const char* name, bool on);
    void setBlinkButtons(bool on);
    void confirmOk();
    void confirmCancel();
};

} // namespace vdr
