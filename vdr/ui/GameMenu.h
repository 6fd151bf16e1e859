// The in-level HUD: its own menu manager with the gameplay, shop, pause and cutscene windows, and its control events.
#pragma once

#include "core/Math.h"
#include "play/GameController.h"
#include "ui/CutsceneMenu.h"
#include "ui/Help.h"
#include "ui/MainMenuInterfaces.h"
#include "ui/UINotifications.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kel {
namespace GUI {
class Container;
class Control;
class Image;
class Label;
class List;
class MenuManager;
class ProgressBar;
class Window;
}
}

namespace vdr {

class Collections;
class HelpAchieve;
class HelpAnimals;
class Hint;
class IGameUICallback;
class ShopUI;

// The control of that name anywhere under the container (its nested windows and lists included), or null.
kel::GUI::Control* FindControl(kel::GUI::Container* container, const char* name);

// A board or bar anchored at a world point over the field; the "hud" container owns its control.
// Types: 0 building on an empty plot, 1 next level of a building, 2 another building type, 3 next level of
// a transport; 4 storage, 5 production and 6 well bars.
struct BoardRecord {
    kel::GUI::Control* control;
    float anchorX, anchorY, anchorZ;
    int32_t type;
    bool fixed;
    uint32_t price;
    int32_t a; // building slot, or transport kind (1 car, 2 plane)
    int32_t b; // uid offered
    uint32_t id; // hash of "building_set_<a>_<b>" or "transport_set_<a>_<b>"; 0 for bars
};

class GameMenu : public CutsceneMenu, public UINotifications, public IHelpController, public IOptionsController {
public:
    GameMenu(GameController* scene, IGameUICallback* callback);
    ~GameMenu() override;

    // MenuHandler
    void load() override;
    void onDraw() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    bool onPointerMove(int32_t x, int32_t y) override;
    bool onPointerUp(int32_t x, int32_t y, int32_t button) override;
    bool onPointerDown(int32_t x, int32_t y, int32_t button) override;
    void onResize(int32_t width, int32_t height) override;

    // The HUD's windows; the scene finds HUD controls through them.
    kel::GUI::MenuManager* menus() const { return menus_.get(); }
    kel::GUI::Control* hudControl(const char* name) const;
    kel::GUI::Container* hud() const;

    void Reset();
    void ShowHud(bool show);
    void ShowPause(bool show);
    // Over the pause, once per opening; hiding returns to the pause popup.
    void ShowOptions(bool show);
    // IOptionsController: both close the popup back to the pause; accepting may offer the tutorial restart.
    void OnOptionsCancel() override;
    void OnOptionsAccept() override;
    kel::GUI::Control* GetOptionsControl(const char* name) override;
    // IHelpController: the help popup over its own window; closing it returns to the pause.
    void ShowHelp(bool show) override;
    kel::GUI::Control* GetHelpControl(const char* name) override;
    void ShowHelpAnimals(bool show);
    void ShowHelpAchieve(bool show);
    void ShowResultsPopup(bool show);
    // 0 hide, 1 before the level, 2 during it.
    void ShowGoalsPopup(int32_t mode);
    // One cell of the goals list from its template; uid 0 gives an empty cell.
    void AddGoalItem(kel::GUI::List* list, uint32_t uid, uint32_t target);
    // 0 back to the game, 1 sell, 2 buy, 3 storage.
    void ShowShop(int32_t mode);
    void ShopRefresh(uint32_t uid);
    void ShowExitConfirmation(bool show);
    void ShowGoalsExitConfirmation(bool show);
    void ShowRestartConfirmation(bool show);
    void ShowTutorialRestartConfirmation(bool show);
    void ShowAchievementsResult(bool show = true);
    void AddAchievementResult(uint32_t index);
    // Results slots 1 and 2 show the first two pieces; later ones are only counted.
    void AddResultCollectionItem(uint32_t piece);
    void ClearResultCollectionItems();
    void ClearAchievementsResult();
    void ShowCollectionsSlots(bool show);
    void CloseCollectionsIfIdle();

    void UpdateBuyButtons();
    void SetCombometerValue(uint8_t percent);
    void ShowCombometer(bool show);
    // 0 town, 1 player farm, 2 village, 3 grand farm.
    void SetTransportIcons(int32_t location);
    // 1 fade in, -1 fade out, -2 hide at once; other values only recorded.
    void SetTransportPathState(int32_t state);
    // x is a fraction of the screen width; "money" follows right after the coin.
    void PlaceMoneyCounter(float x);
    // Puts the counter back where the layout has it, once no trip view places it.
    void RestoreMoneyCounter();
    // Moves the sliding boards from their anchors by the camera's zoom factor.
    void SlideBoards(float factor);
    void ToggleCheatsPanel();
    void SetTimerMedal(int32_t medal);
    void SetHudMatrix0(const kel::Matrix4f& m);
    void SetHudMatrix1(const kel::Matrix4f& m);
    void SetHudMatrix2(const kel::Matrix4f& m);

    // World-anchored boards and bars in "hud".
    void ClearBoards();
    // Kind 4 storage (100 x 27), 5 building (19 x 70), 6 well (30 x 80).
    kel::GUI::ProgressBar* AddProgressBar(const char* name, float x, float y, float z, int32_t kind);
    // Board types 0 to 3 (see BoardRecord); null for another type or when the template cannot be loaded.
    kel::GUI::Window* BuildBoard(int32_t a, int32_t b, float x, float y, float z, int32_t type, uint32_t price,
                                 bool fixed);
    BoardRecord* FindBoard(uint32_t id);
    // Back to the normal face: icon, coin and price shown, accept and cancel hidden.
    void ResetBoard(const BoardRecord& record);

    // The boards' hover hint: placed beside the pointer now, shown after 1000 ms of hover.
    void ShowBoardHint(int32_t a, int32_t b, int32_t x, int32_t y);
    void ScheduleBoardHint();
    void HideBoardHint();

    // Lifts the tutorial popup above the buy buttons while its text leaves one of them to the player.
    void updateTutorialPopupPlace();
    // The buy buttons' hover hint: the animal's name and what it does, above the button after a short rest.
    void ShowBuyHint(kel::GUI::Control* button);
    void HideBuyHint();

    // Pointer hint timing, driven by the scene each frame.
    void SetPointerPosition(float x, float y);
    void ArmPointerHint();
    void HidePointerHint();
    bool IsPointerHintDue() const;
    void ShowPointerHint(float x, float y);
    void OnPointerHintClick();

    // Tutorial dialogue in the presenter part.
    void ShowTutorialText(const char16_t* key, bool withNext);
    void ShowTutorialDialog(bool open);
    bool TakeTutorialClosed() { return TakeClosed(); }
    bool IsTutorialDialogOpen() const;
    void AddControlArrow(int32_t menu, const std::string& name, const char16_t* text, kel::GUI::Control* control,
                         int32_t direction);

    GameController* scene;
    IGameUICallback* callback;
    ShopUI* shopHandler = nullptr;
    Hint* pointerHint = nullptr;
    Hint* boardHint = nullptr;
    Hint* buyHint = nullptr;
    std::unique_ptr<Collections> collections;
    // The pause menu's encyclopedia and achievements list, each with its own menu manager.
    std::unique_ptr<HelpAchieve> helpAchieve;
    std::unique_ptr<HelpAnimals> helpAnimals;
    std::vector<BoardRecord> boards;

    float transportPathStart = 0.0f;
    int32_t transportPathState = -2;
    bool cheatsVisible = false;
    int32_t timerMedal = -1;
    // The medal timer's controls and target time as SetTimerMedal last set them.
    struct MedalShown {
        kel::GUI::Image* timer = nullptr;
        kel::GUI::Label* prize = nullptr;
        uint32_t target = 0;
    } medalShown;
    // The layout's x of "coin" and "money" while a trip view has moved them.
    bool moneyCounterMoved = false;
    float moneyCounterHome[2] = {0.0f, 0.0f};
    bool pointerHintTimedOut = false;
    bool pointerHintSuppressed = false;
    bool pointerHintArmed = false;
    bool pointerHintShowing = false;
    uint32_t pointerRestMs = 0;
    uint32_t pointerLastMoveTime = 0;
    float pointerLastX = 0, pointerLastY = 0;
    float pointerX = 0, pointerY = 0;
    int32_t goalsPopupMode = 0;
    GameStatus savedDialogStatus = GAME_STATUS_PLAY;
    bool tutorialDialogOpen = false;
    int32_t confirmationKind = 0;
    bool boardHintPending = false;
    uint32_t boardHintSince = 0;
    // The board waiting for accept or cancel (its record's id); 0 none.
    uint32_t pendingBoardId = 0;
    uint32_t pendingBoardSince = 0;
    int32_t resultCollectionSlot = 0;
    std::vector<uint32_t> achievementsResult;
    std::vector<uint32_t> resultCollectionItems;
    float boardSlide = 0.0f;
    bool pauseShown = false;
    bool optionsShown = false;
    // The tutorial was on when the options popup opened.
    bool tutorialWasOn = false;
    bool helpShown = false;
    bool helpAnimalsShown = false;
    bool helpAchieveShown = false;
    bool resultsShown = false;
    bool achievementsShown = false;
    int32_t shopMode = 0;

private:
    GameMenu(const GameMenu&) = delete;
    GameMenu& operator=(const GameMenu&) = delete;

    void setPopup(const char* name, bool show);
    void showConfirmation(int32_t kind, bool show, const char16_t* text);
    void handleClick(kel::GUI::Control* control, const char* name);
    // Board clicks by control name; the record is found by the name up to its last underscore.
    void confirmBoard(const char* name);
    void acceptBoard(const char* name);
    void cancelBoard(const char* name);
    // Per frame: enabling by money and locks, the confirm's time-out and the hint's delay.
    void updateBoards(uint32_t now);
    void updateBuyButtonStates();
    void updateTransportPath(uint32_t now);
    void updatePointerHint(uint32_t now, uint32_t delta);

    std::unique_ptr<kel::GUI::MenuManager> menus_;
};

} // namespace vdr
