// The in-level HUD: loading its windows, the per-frame update, drawing, pointer routing and the show operations.
#include "ui/GameMenu.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "gui/Button.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/MenuManager.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "play/GameUICallback.h"
#include "profile/ProfileManager.h"
#include "ui/Collections.h"
#include "ui/GoalsPanel.h"
#include "ui/HelpAchieve.h"
#include "ui/HelpAnimals.h"
#include "ui/Hint.h"
#include "ui/IconTables.h"
#include "ui/OptionsMenu.h"
#include "ui/PauseUI.h"
#include "ui/ShopUI.h"
#include "world/LocaleKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vdr {

namespace {

// Runs the in-level HUD on a menu manager of its own, between the scene that holds the game status
// and the windows that show it. The status picks who draws and who gets the pointer: a help
// screen, the collections, the tutorial presenter or the HUD's windows. Once a frame onUpdate
// steps boards, timers, fades, hints and buy buttons, finding HUD controls by name and passing
// over missing ones. The show operations switch windows, and several also write the status back,
// so the two must stay in step. load has to run before the rest, since it creates the windows they
// look in.
uint32_t InterfaceNow() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].time; }

// Buy buttons in the order of the per-frame pass: name, tutorial lock, uid.
struct BuyButton {
    const char* name;
    // Action number given to isActionAllowed; while that refuses it, the button is disabled and
    // silent.
    int32_t lock;
    // Key to the animal's price, unlock state, icon and name.
    uint32_t uid;
    const char16_t* info; // the encyclopedia's line on the animal, shown in the button's hint
};
const BuyButton kBuyButtons[6] = {{"buy-chicken", 5, 1, u"$animal_info_chicken_text"},
                                  {"buy-pig", 6, 4, u"$animal_info_pig_text"},
                                  {"buy-cow", 7, 2, u"$animal_info_cow_text"},
                                  {"buy-sheep", 10, 7, u"$animal_info_sheep_text"},
                                  {"buy-dog", 8, 3, u"$animal_info_dog_text"},
                                  {"buy-cat", 9, 6, u"$animal_info_cat_text"}};
// How long the pointer rests on a buy button before its hint shows, and the hint's gap above the button.
constexpr int32_t kBuyHintDelayMs = 500;
constexpr float kBuyHintGap = 8.0f;
// Pixels between a lifted tutorial popup and the buy buttons under it.
constexpr float kTutorialPopupGap = 12.0f;

WString ClockText(uint32_t ms, const char* format)
{
    kel::TimeRecord record;
    kel::FormatDuration(ms, record);
    return kel::FormatTimeText(record, format);
}

} // namespace

// All direct children are compared before any nested one, so of two controls with the same name
// the shallower wins among a container's own children and what lies below them. Deeper down the
// search takes one child's whole subtree after another. A child without a container passes null to
// the recursion, which the first check ends.
kel::GUI::Control* FindControl(kel::GUI::Container* container, const char* name)
{
    if (!container || !name)
        return nullptr;
    for (kel::GUI::Control* child : container->GetChildren()) {
        if (child->name && std::strcmp(child->name, name) == 0)
            return child;
    }
    for (kel::GUI::Control* child : container->GetChildren()) {
        if (kel::GUI::Control* found = FindControl(child->GetContainer(), name))
            return found;
    }
    return nullptr;
}

GameMenu::GameMenu(GameController* sceneValue, IGameUICallback* callbackValue)
    : CutsceneMenu(sceneValue), scene(sceneValue), callback(callbackValue)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    menus_ = std::make_unique<kel::GUI::MenuManager>(&device, static_cast<int32_t>(device.width),
                                                     static_cast<int32_t>(device.height));
    menus_->SetSkinFile("store/gui/vdr.moss");
    // A plain pointer to the manager that menus_ owns: arrows and other notifications work on
    // these windows, and it is valid only until menus_ is reset.
    notifyMenus = menus_.get();
    collections = std::make_unique<Collections>(sceneValue);
    helpAchieve = std::make_unique<HelpAchieve>(nullptr, nullptr);
    helpAnimals = std::make_unique<HelpAnimals>(nullptr, nullptr);
}

GameMenu::~GameMenu()
{
    // The records take their controls out of the windows, so they go while the windows still exist.
    ClearNotifications();
    ClearQueuedHints();
    boards.clear();
    // The shop window was loaded with shopHandler as its handler, so the windows go first and the
    // handler after them. Without a call to load the handler is still null and the delete does
    // nothing.
    menus_.reset();
    delete shopHandler;
}

void GameMenu::load()
{
    menus_->onApplicationInit();
    shopHandler = new ShopUI(this);
    menus_->loadMenu("store/gui/game_play.ui", this);
    menus_->loadMenu("store/gui/game_shop.ui", shopHandler);
    // The pause window owns its handler; a layout that did not load leaves it to us.
    auto* pauseHandler = new PauseUI(this);
    menus_->loadMenu("store/gui/game_pause.ui", pauseHandler);
    kel::GUI::Window* pauseWindow = menus_->getWindow("pause");
    if (!pauseWindow || pauseWindow->GetHandler() != pauseHandler)
        delete pauseHandler;
    // The options window owns its handler as the pause window does; in a level it offers hints and tutorial.
    auto* optionsHandler = new OptionsMenu(this, true);
    optionsHandler->deleteWithWindow = true;
    menus_->loadMenu("store/gui/options.ui", optionsHandler);
    kel::GUI::Window* optionsWindow = menus_->getWindow("options");
    if (!optionsWindow || optionsWindow->GetHandler() != optionsHandler)
        delete optionsHandler;
    auto* helpHandler = new Help(this);
    menus_->loadMenu("store/gui/help.ui", helpHandler);
    kel::GUI::Window* helpWindow = menus_->getWindow("help");
    if (!helpWindow || helpWindow->GetHandler() != helpHandler)
        delete helpHandler;
    menus_->loadMenu("store/gui/confirmation.ui", nullptr);
    // Needs the layouts above to be loaded. The calls below that look for HUD controls depend on
    // the gameplay window too, and would silently do nothing if they ran before it was loaded.
    menus_->switchMenu("gameplay");
    collections->load();
    helpAchieve->load();
    helpAnimals->load();
    ClearResultCollectionItems();
    // Starts with the path hidden and fully transparent, the state in which a finished fade-out
    // leaves it.
    SetTransportPathState(-2);
    // The three hints become children of the gameplay window, and the destructor here does not
    // delete them. If that window is missing the pointers stay null, which is why their users test
    // them first.
    if (kel::GUI::Window* gameplay = menus_->getWindow("gameplay")) {
        pointerHint = new Hint(gameplay);
        pointerHint->Hide();
        gameplay->AddChild(pointerHint);
        boardHint = new Hint(gameplay);
        boardHint->Hide();
        gameplay->AddChild(boardHint);
        buyHint = new Hint(gameplay);
        buyHint->Hide();
        gameplay->AddChild(buyHint);
    }
    // Each buy button shows the animal it buys, its price over the picture's foot.
    for (const BuyButton& b : kBuyButtons) {
        if (auto* button = dynamic_cast<kel::GUI::Button*>(hudControl(b.name)))
            button->SetGlyph(EntityIconName(b.uid).c_str());
    }
    CutsceneMenu::load();
}

kel::GUI::Container* GameMenu::hud() const
{
    // Looked up on each call instead of being kept, because onResize reloads the menus. A null
    // result is fine for hudControl, as FindControl accepts a null container.
    kel::GUI::Window* gameplay = menus_->getWindow("gameplay");
    kel::GUI::Control* control = gameplay ? gameplay->getControl("hud") : nullptr;
    return control ? control->GetContainer() : nullptr;
}

kel::GUI::Control* GameMenu::hudControl(const char* name) const { return FindControl(hud(), name); }

// Needs both the flag and a tutorial status. If the player pauses in the middle of a dialogue,
// this turns false while the flag stays set, so the dialogue counts as open again when the status
// comes back.
bool GameMenu::IsTutorialDialogOpen() const
{
    GameStatus status = scene->getStatus();
    return tutorialDialogOpen &&
           (status == GAME_STATUS_TUTORIAL_DIALOG || status == GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ);
}

void GameMenu::onDraw()
{
    GameStatus status = scene->getStatus();
    // The two help screens stand in place of the HUD. The tutorial dialogue and the collections
    // are instead drawn after it, and so over it.
    if (status != GAME_STATUS_HELP_ANIMALS && status != GAME_STATUS_HELP_ACHIEVE)
        menus_->draw();
    if (IsTutorialDialogOpen())
        CutsceneMenu::onDraw();
    if (status == GAME_STATUS_HELP_ANIMALS)
        helpAnimals->onDraw();
    else if (status == GAME_STATUS_HELP_ACHIEVE)
        helpAchieve->onDraw();
    if (status == GAME_STATUS_COLLECTIONS_SCREEN)
        collections->onDraw();
}

void GameMenu::onUpdate(kel::GUI::Container* window)
{
    // This object also handles the presenter's windows, whose update calls arrive here as well.
    // Letting them through would run the step more than once a frame, and pointerRestMs would then
    // add the same delta twice.
    if (auto* w = dynamic_cast<kel::GUI::Window*>(window)) {
        if (w->name && std::strcmp(w->name, "cutscene") == 0)
            return;
    }
    // The presenter's own windows: the HUD's step runs once a frame, from its own menus.
    if (window && window == presenterMenus->getCurrentMenu())
        return;
    kel::Timer& timer = kel::Timer::instance();
    uint32_t now = InterfaceNow();
    GameStatus status = scene->getStatus();
    ProfileManager& profile = ProfileManager::instance();

    updateBoards(now);

    updatePointerHint(now, timer.clocks[kel::Timer::CLOCK_INTERFACE].delta);

    // Measured on the level clock, unlike the fades and hints below, which run on the interface
    // clock. levelStartTime must come from the same clock for the difference to mean anything.
    uint32_t elapsed = timer.clocks[kel::Timer::CLOCK_LEVEL].time - scene->levelStartTime;
    if (auto* label = dynamic_cast<kel::GUI::Label*>(hudControl("timer-elapsed"))) {
        label->hAlign = 0;
        // From one hour on the label drops the seconds: 3599999 ms still shows minutes and
        // seconds, 3600000 ms shows hours and minutes.
        label->SetText(ClockText(elapsed, elapsed >= 3600000 ? "%H:%M" : "%M:%S").c_str());
    }
    if (hudControl("timer-prize"))
        SetTimerMedal(elapsed < scene->goldTime ? 0 : elapsed < scene->silverTime ? 1 : 2);
    if (auto* money = dynamic_cast<kel::GUI::Label*>(hudControl("money")))
        money->SetText(u"%d", static_cast<int32_t>(profile.displayedMoney));

    updateTransportPath(now);

    if (kel::GUI::Control* goals = hudControl("panel-goals")) {
        // The panel answers only in normal play and while action 0 is allowed. It is enabled just
        // on the change from disabled, but disabled again on each frame that fails the test.
        if (callback->isActionAllowed(0) && status == GAME_STATUS_PLAY) {
            if (!goals->enabled) {
                goals->SetEnabled(true);
                goals->SetSoundEnabled(true);
            }
        } else {
            goals->SetEnabled(false);
            goals->SetSoundEnabled(false);
        }
    }
    updateBuyButtonStates();
    updateTutorialPopupPlace();
    // ShowBuyHint refuses to open a hint in these states, but one that is already up has to be
    // taken down here.
    if (buyHint && buyHint->visible && (IsTutorialDialogOpen() || status != GAME_STATUS_PLAY))
        HideBuyHint();
    UpdateAll(status != GAME_STATUS_TUTORIAL_DIALOG);
    // The presenter's step runs here, once a frame, before the HUD reads whether its popup is still up.
    if (IsTutorialDialogOpen()) {
        CutsceneMenu::onUpdate(nullptr);
        // Once the presenter's popup is gone the flag drops, and with it IsTutorialDialogOpen,
        // even if the scene still has a tutorial status.
        tutorialDialogOpen = popupVisible;
    }
}

// Three cases, tested in this order. A locked action disables and silences the button; too little
// money disables it but leaves its sound on; otherwise it is enabled if it was not. At a price of
// 100, 99 coins leave it disabled and 100 enable it.
void GameMenu::updateBuyButtonStates()
{
    ProfileManager& profile = ProfileManager::instance();
    for (const BuyButton& b : kBuyButtons) {
        kel::GUI::Control* button = hudControl(b.name);
        if (!button)
            continue;
        if (!callback->isActionAllowed(b.lock)) {
            button->SetEnabled(false);
            button->SetSoundEnabled(false);
        } else if (profile.getMoney() < static_cast<uint32_t>(profile.getPrice(b.uid))) {
            button->SetEnabled(false);
            button->SetSoundEnabled(true);
        } else if (!button->enabled) {
            button->SetEnabled(true);
            button->SetSoundEnabled(true);
        }
    }
}

void GameMenu::updateTutorialPopupPlace()
{
    // A tutorial text that leaves a buy button to the player stands above the buttons, so that it covers none.
    float lift = 0.0f;
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float sh = static_cast<float>(device.height);
    if (IsTutorialDialogOpen() && callback->isTutorialActive() && sh > 0.0f) {
        // The popup's settled bottom at its usual place, as a fraction of the screen.
        const float settled = sizeCurve[kSamples - 1];
        const float bottom = (430.0f + 196.0f * (1.0f + settled) * 0.5f) / 720.0f;
        for (const BuyButton& b : kBuyButtons) {
            kel::GUI::Control* button = hudControl(b.name);
            if (!button || !button->visible || !callback->isActionAllowed(b.lock))
                continue;
            kel::Rect r;
            button->GetAbsoluteRect(r);
            // The lift is a fraction of the screen height, and the button needing the most
            // decides. On a 720-pixel screen with settled at 1, a button top at 600 gives 626 /
            // 720 - 588 / 720, about 0.053 or 38 pixels. Starting from zero, the popup is raised
            // but never lowered below its usual place.
            lift = std::max(lift, bottom - (r.top - kTutorialPopupGap) / sh);
        }
    }
    if (lift == popupLift)
        return;
    // A settled popup moves at once; a growing one takes the new place from its next step.
    if (kel::GUI::Window* p = popup())
        p->set_y(p->y - (lift - popupLift));
    popupLift = lift;
}

void GameMenu::ShowBuyHint(kel::GUI::Control* button)
{
    const BuyButton* buy = nullptr;
    for (const BuyButton& b : kBuyButtons) {
        if (button && button->name && std::strcmp(button->name, b.name) == 0)
            buy = &b;
    }
    // Under a tutorial text the hint would stand behind it; the text says what the button is for.
    if (!buyHint || !buy || IsTutorialDialogOpen() || scene->getStatus() != GAME_STATUS_PLAY)
        return;
    buyHint->SetType(4);
    buyHint->SetText(getEntityNameKey(static_cast<int32_t>(buy->uid)).c_str());
    buyHint->SetText2(buy->info);
    // Above the button, centred on it and kept inside the screen: below it the screen ends.
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float sw = static_cast<float>(device.width), sh = static_cast<float>(device.height);
    if (sw <= 0.0f || sh <= 0.0f)
        return;
    kel::Rect r, own;
    button->GetAbsoluteRect(r);
    buyHint->set_positioning(kel::GUI::POSITION_PERCENTS);
    // Measured after the type and texts are set, so that whatever size they give the hint goes
    // into its placing.
    buyHint->GetAbsoluteRect(own);
    const float w = own.right - own.left, h = own.bottom - own.top;
    // On a 1280-pixel screen a 300-pixel hint over a button from 1200 to 1280 would start at 1090,
    // and is held at 980. Over a button from 10 to 90 it would start at -100, and is held at 0.
    const float left = std::min(std::max((r.left + r.right - w) / 2.0f, 0.0f), sw - w);
    const float top = std::max(r.top - kBuyHintGap - h, 0.0f);
    // The hint is positioned in fractions of the screen, so the pixel result is divided back. The
    // size check above keeps the divisor from being zero.
    buyHint->set_x(left / sw);
    buyHint->set_y(top / sh);
    buyHint->Show(true);
    buyHint->appearDelay = true;
    buyHint->appearDelayMs = kBuyHintDelayMs;
}

void GameMenu::HideBuyHint()
{
    if (buyHint)
        buyHint->Hide();
}

// Puts prices on the buttons of unlocked animals and leaves the others as they are. Enabling here
// is provisional: updateBuyButtonStates disables the button again on the next frame if the action
// is locked or the money is short.
void GameMenu::UpdateBuyButtons()
{
    ProfileManager& profile = ProfileManager::instance();
    for (const BuyButton& b : kBuyButtons) {
        if (!profile.isUnlocked(b.uid))
            continue;
        if (auto* button = dynamic_cast<kel::GUI::Button*>(hudControl(b.name))) {
            button->SetEnabled(true);
            button->SetCaption(u"%d", profile.getPrice(b.uid));
        }
    }
}

// Both fades last one second. A fade begun at 5000 ms has t = 0.25 at 5250 ms, which is opacity
// 0.25 going in and 0.75 going out. A finished fade moves to state 0 or -2, so the later frames
// leave the control alone.
void GameMenu::updateTransportPath(uint32_t now)
{
    kel::GUI::Control* path = hudControl("transport-path");
    if (!path)
        return;
    float t = (static_cast<float>(now) - transportPathStart) / 1000.0f;
    if (transportPathState == 1) {
        if (t >= 1.0f) {
            path->set_opacity(1.0f);
            transportPathState = 0;
        } else {
            path->set_opacity(t);
        }
    } else if (transportPathState == -1) {
        float opacity = 1.0f - t;
        path->set_opacity(opacity > 0 ? opacity : 0);
        if (opacity <= 0) {
            transportPathState = -2;
            path->Hide();
        }
    }
}

void GameMenu::SetTransportPathState(int32_t state)
{
    kel::GUI::Control* path = hudControl("transport-path");
    if (!path)
        return;
    // Recorded only when the control exists; without it the old state stays.
    transportPathState = state;
    if (state == -2) {
        path->Hide();
        path->set_opacity(0.0f);
    } else if (state == -1 || state == 1) {
        // The starting opacity is set before the path becomes visible, so that a fade-in does not
        // flash at full strength. Asking for a fade that is already running starts it over.
        path->set_opacity(state == -1 ? 1.0f : 0.0f);
        path->SetVisible(true);
        transportPathStart = static_cast<float>(InterfaceNow());
    }
}

void GameMenu::updatePointerHint(uint32_t now, uint32_t delta)
{
    // Rest time is counted only while the hint is armed and neither showing nor timed out. It is
    // added before the movement test, so a frame in which the pointer moved ends at zero.
    if (pointerHintArmed && !pointerHintShowing && !pointerHintTimedOut)
        pointerRestMs += delta;
    const float epsilon = 1.1920929e-07f;
    if (std::fabs(pointerX - pointerLastX) > epsilon || std::fabs(pointerY - pointerLastY) > epsilon) {
        pointerLastX = pointerX;
        pointerLastY = pointerY;
        pointerRestMs = 0;
        pointerLastMoveTime = now;
        pointerHintTimedOut = false;
    }
    // A hint clicked away comes back once the pointer has been still for over 3000 ms. The start
    // time is not renewed then, so the 5000 ms limit still runs from the click: clicked at 10000,
    // it returns just after 13000 and goes just after 15000 if the pointer stays put.
    if (pointerHintSuppressed) {
        if (now - pointerLastMoveTime > 3000) {
            if (pointerHint)
                pointerHint->Show(true);
            pointerHintTimedOut = false;
            pointerHintSuppressed = false;
        }
    } else if (pointerHintShowing && now - pointerLastMoveTime > 5000) {
        pointerRestMs = 0;
        pointerHintShowing = false;
        pointerHintSuppressed = false;
        if (pointerHint)
            pointerHint->Hide();
        // Keeps the hint from coming straight back over a resting pointer; the next movement
        // clears it.
        pointerHintTimedOut = true;
    }
}

void GameMenu::SetPointerPosition(float x, float y)
{
    pointerX = x;
    pointerY = y;
}

void GameMenu::ArmPointerHint()
{
    // Calling this again while armed does not restart the count, so it can be repeated each frame.
    if (!pointerHintArmed) {
        pointerRestMs = 0;
        pointerHintArmed = true;
    }
}

// Also disarms, so no rest time is counted until ArmPointerHint is called again.
void GameMenu::HidePointerHint()
{
    pointerRestMs = 0;
    pointerHintShowing = pointerHintTimedOut = pointerHintSuppressed = pointerHintArmed = false;
    if (pointerHint)
        pointerHint->Hide();
}

// Due after one second of rest: at 16 ms a frame, 62 frames make 992 ms and are too few, while the
// 63rd reaches 1008.
bool GameMenu::IsPointerHintDue() const { return !pointerHintTimedOut && pointerRestMs >= 1000 && !pointerHintShowing; }

// Keeps only the timing state and does not make the control visible. The position must be in the
// units of SetPointerPosition, or the next update takes the difference for a movement.
void GameMenu::ShowPointerHint(float x, float y)
{
    pointerHintTimedOut = false;
    pointerHintShowing = true;
    pointerLastMoveTime = InterfaceNow();
    pointerLastX = x;
    pointerLastY = y;
}

void GameMenu::OnPointerHintClick()
{
    // A visible hint is hidden for a while through the suppressed state; with none visible, a
    // click just starts the rest count again.
    if (pointerHint && pointerHint->visible) {
        pointerHintSuppressed = true;
        pointerLastMoveTime = InterfaceNow();
        pointerHint->Hide();
    } else {
        pointerRestMs = 0;
    }
}

// The result tells whether the interface took the event. The full screens and the freezing
// dialogue take everything, while the non-freezing one passes on what its presenter does not want,
// so the HUD under it stays usable.
bool GameMenu::onPointerMove(int32_t x, int32_t y)
{
    GameStatus status = scene->getStatus();
    if (status == GAME_STATUS_HELP_ANIMALS) {
        helpAnimals->onPointerMove(x, y);
        return true;
    }
    if (status == GAME_STATUS_HELP_ACHIEVE) {
        helpAchieve->onPointerMove(x, y);
        return true;
    }
    if (status == GAME_STATUS_COLLECTIONS_SCREEN) {
        collections->onPointerMove(x, y);
        return true;
    }
    if (status == GAME_STATUS_TUTORIAL_DIALOG) {
        CutsceneMenu::onPointerMove(x, y);
        return true;
    }
    if (status == GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ && CutsceneMenu::onPointerMove(x, y))
        return true;
    menus_->onPointerMove(x, y);
    return menus_->IsPointerOverGui();
}

bool GameMenu::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    GameStatus status = scene->getStatus();
    // A release that closed the encyclopedia or the achievements list returns to the pause menu at once.
    if (status == GAME_STATUS_HELP_ANIMALS) {
        helpAnimals->onPointerUp(x, y, button);
        if (!helpAnimals->IsShown())
            scene->setStatus(GAME_STATUS_PAUSE);
        return true;
    }
    if (status == GAME_STATUS_HELP_ACHIEVE) {
        helpAchieve->onPointerUp(x, y, button);
        if (!helpAchieve->open)
            scene->setStatus(GAME_STATUS_PAUSE);
        return true;
    }
    if (status == GAME_STATUS_COLLECTIONS_SCREEN) {
        collections->onPointerUp(x, y, button);
        return true;
    }
    if (status == GAME_STATUS_TUTORIAL_DIALOG) {
        CutsceneMenu::onPointerUp(x, y, button);
        return true;
    }
    if (status == GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ && CutsceneMenu::onPointerUp(x, y, button))
        return true;
    menus_->onPointerUp(x, y, button);
    return menus_->IsPointerOverGui();
}

// Follows the same order of statuses as onPointerMove and onPointerUp. The three must change
// together, or a press and its release could reach different handlers.
bool GameMenu::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    GameStatus status = scene->getStatus();
    if (status == GAME_STATUS_HELP_ANIMALS) {
        helpAnimals->onPointerDown(x, y, button);
        return true;
    }
    if (status == GAME_STATUS_HELP_ACHIEVE) {
        helpAchieve->onPointerDown(x, y, button);
        return true;
    }
    if (status == GAME_STATUS_COLLECTIONS_SCREEN) {
        collections->onPointerDown(x, y, button);
        return true;
    }
    if (status == GAME_STATUS_TUTORIAL_DIALOG) {
        CutsceneMenu::onPointerDown(x, y, button);
        return true;
    }
    if (status == GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ && CutsceneMenu::onPointerDown(x, y, button))
        return true;
    menus_->onPointerDown(x, y, button);
    return menus_->IsPointerOverGui();
}

void GameMenu::onResize(int32_t width, int32_t height)
{
    menus_->reloadMenus(width, height);
    if (shopHandler)
        shopHandler->onResize(width, height);
}

// Leaves the HUD hidden, so it has to be turned on again with ShowHud for the next level.
void GameMenu::Reset()
{
    ClearResultCollectionItems();
    ClearAchievementsResult();
    ShowHud(false);
    ClearNotifications();
    ClearQueuedHints();
    pointerHintTimedOut = pointerHintSuppressed = pointerHintShowing = false;
    boardHintPending = false;
    if (auto* goals = dynamic_cast<GoalsPanel*>(hudControl("panel-goals")))
        goals->Reset();
    confirmationKind = 0;
}

void GameMenu::setPopup(const char* name, bool show)
{
    kel::GUI::Window* gameplay = menus_->getWindow("gameplay");
    if (kel::GUI::Control* popup = FindControl(gameplay, name))
        popup->SetVisible(show);
}

void GameMenu::ShowHud(bool show)
{
    kel::GUI::Window* gameplay = menus_->getWindow("gameplay");
    if (kel::GUI::Control* control = gameplay ? gameplay->getControl("hud") : nullptr)
        control->SetVisible(show);
}

// Switches windows only; the scene's status is left to the caller.
void GameMenu::ShowPause(bool show)
{
    pauseShown = show;
    if (kel::GUI::Window* pause = menus_->getWindow("pause")) {
        if (kel::GUI::Control* popup = pause->getControl("popup-pause"))
            popup->SetVisible(show);
    }
    menus_->switchMenu(show ? "pause" : "gameplay");
}

void GameMenu::ShowHelp(bool show)
{
    helpShown = show;
    kel::GUI::Control* popup = GetHelpControl("popup-help");
    if (show) {
        if (popup)
            popup->SetVisible(true);
        menus_->switchMenu("help");
        return;
    }
    // Closing sets the pause status and hides the popup, but does not itself switch the menu.
    scene->setStatus(GAME_STATUS_PAUSE);
    if (popup)
        popup->SetVisible(false);
}

kel::GUI::Control* GameMenu::GetHelpControl(const char* name)
{
    kel::GUI::Window* window = menus_->getWindow("help");
    return window && name ? window->getControl(name) : nullptr;
}

// Opening does not set the status. Drawing and pointer routing go by GAME_STATUS_HELP_ANIMALS, so
// the screen is neither drawn nor reachable until the scene has that status.
void GameMenu::ShowHelpAnimals(bool show)
{
    helpAnimalsShown = show;
    helpAnimals->Show(show);
    if (!show)
        scene->setStatus(GAME_STATUS_PAUSE);
}

void GameMenu::ShowHelpAchieve(bool show)
{
    helpAchieveShown = show;
    helpAchieve->Show(show);
    if (!show)
        scene->setStatus(GAME_STATUS_PAUSE);
}

void GameMenu::ShowShop(int32_t mode)
{
    shopMode = mode;
    if (mode == 0) {
        menus_->switchMenu("gameplay");
        return;
    }
    menus_->switchMenu("shop");
    if (kel::GUI::Window* shop = menus_->getWindow("shop")) {
        if (kel::GUI::Control* window = shop->getControl("shop_window")) {
            // The container and the handler each keep the mode, and both get it before the window
            // is made visible, so that it opens on the right page.
            if (kel::GUI::Container* container = window->GetContainer())
                container->SetMode(mode);
            if (shopHandler)
                shopHandler->setIntParam("mode", mode);
            window->SetVisible(true);
        }
    }
}

void GameMenu::ShopRefresh(uint32_t uid)
{
    // The tutorial points the player at this entry: it is shown selected with its counts.
    if (shopHandler)
        shopHandler->SelectItem(uid);
}

void GameMenu::ShowCollectionsSlots(bool show)
{
    collections->ShowSlots(show);
    // Hiding the slots also moves the scene on to the apply status, so this is more than a change
    // of visibility.
    if (!show)
        scene->setStatus(GAME_STATUS_COLLECTIONS_SCREEN_APPLY);
}

void GameMenu::CloseCollectionsIfIdle()
{
    if (collections->state == 0)
        ShowCollectionsSlots(false);
}

void GameMenu::SetCombometerValue(uint8_t percent)
{
    if (auto* bar = dynamic_cast<kel::GUI::ProgressBar*>(hudControl("combometer")))
        bar->SetPercent(percent);
}

void GameMenu::ShowCombometer(bool show)
{
    if (kel::GUI::Control* meter = hudControl("combometer"))
        meter->SetVisible(show);
}

void GameMenu::SetTransportIcons(int32_t location)
{
    static const char* const kNames[4] = {"city", "player_farm", "village", "grand_farm"};
    // An unknown place keeps the icons of the last one. Location 2, for example, loads
    // left_village and right_village.
    if (location < 0 || location > 3)
        return;
    std::string suffix = kNames[location];
    if (auto* left = dynamic_cast<kel::GUI::Image*>(hudControl("transport_icon_left")))
        left->SetImage(("store/textures/ui/transport/left_" + suffix).c_str());
    if (auto* right = dynamic_cast<kel::GUI::Image*>(hudControl("transport_icon_right")))
        right->SetImage(("store/textures/ui/transport/right_" + suffix).c_str());
}

void GameMenu::PlaceMoneyCounter(float x)
{
    kel::GUI::Control* coin = hudControl("coin");
    kel::GUI::Control* money = hudControl("money");
    if (!coin || !money)
        return;
    // The layout's places are saved on the first move only; saving on a later call would take a
    // moved place for home. RestoreMoneyCounter clears the flag, so the next trip saves them
    // afresh.
    if (!moneyCounterMoved) {
        moneyCounterHome[0] = coin->get_x();
        moneyCounterHome[1] = money->get_x();
        moneyCounterMoved = true;
    }
    coin->set_x(x);
    // With x at 0.4 and a coin 0.05 wide, the amount starts at 0.45.
    money->set_x(x + coin->get_width());
}

void GameMenu::RestoreMoneyCounter()
{
    if (!moneyCounterMoved)
        return;
    moneyCounterMoved = false;
    if (kel::GUI::Control* coin = hudControl("coin"))
        coin->set_x(moneyCounterHome[0]);
    if (kel::GUI::Control* money = hudControl("money"))
        money->set_x(moneyCounterHome[1]);
}

void GameMenu::ToggleCheatsPanel()
{
    cheatsVisible = !cheatsVisible;
    setPopup("cheats", cheatsVisible);
}

void GameMenu::SetTimerMedal(int32_t medal)
{
    auto* timer = dynamic_cast<kel::GUI::Image*>(hudControl("timer"));
    auto* prize = dynamic_cast<kel::GUI::Label*>(hudControl("timer-prize"));
    const uint32_t target = medal == 0 ? scene->goldTime : medal == 1 ? scene->silverTime : 0;
    // Asked every frame: what the same controls already show is not loaded and formatted again.
    const bool shown = medal == timerMedal && timer == medalShown.timer && prize == medalShown.prize &&
                       target == medalShown.target && timer && timer->texture && prize && prize->text;
    timerMedal = medal;
    if (!timer || !prize || shown)
        return;
    medalShown = {timer, prize, target};
    if (medal == 0) {
        timer->SetImage("store/textures/ui/timer_gold");
        prize->SetText(ClockText(scene->goldTime, "%M:%S").c_str());
    } else if (medal == 1) {
        timer->SetImage("store/textures/ui/timer_silver");
        prize->SetText(ClockText(scene->silverTime, "%M:%S").c_str());
    } else {
        timer->SetImage("store/textures/ui/timer_plain");
        prize->SetText(u"");
    }
}

// The numbers 0, 1 and 2 stand for the world, view and projection matrix. They are set on the
// "hud" container alone.
void GameMenu::SetHudMatrix0(const kel::Matrix4f& m)
{
    if (kel::GUI::Container* h = hud())
        h->SetWorldMatrix(m);
}

void GameMenu::SetHudMatrix1(const kel::Matrix4f& m)
{
    if (kel::GUI::Container* h = hud())
        h->SetViewMatrix(m);
}

void GameMenu::SetHudMatrix2(const kel::Matrix4f& m)
{
    if (kel::GUI::Container* h = hud())
        h->SetProjectionMatrix(m);
}

void GameMenu::ShowTutorialText(const char16_t* key, bool withNext)
{
    ShowText(key, withNext);
    // A text with a next button holds the game in the freezing status, where the presenter takes
    // all pointer events. One without it leaves the player free to do what the text asks.
    scene->setStatus(withNext ? GAME_STATUS_TUTORIAL_DIALOG : GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ);
}

void GameMenu::ShowTutorialDialog(bool open)
{
    GameStatus status = scene->getStatus();
    if (open) {
        tutorialDialogOpen = true;
        // A second text opened during a dialogue must not overwrite the status to return to, or
        // closing would lead back into a tutorial status.
        if (status != GAME_STATUS_TUTORIAL_DIALOG && status != GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ)
            savedDialogStatus = status;
        Activate(true);
        return;
    }
    // Closing under the pause or options leaves their status in place. A restart forgets the saved
    // status instead of restoring it, so the old level's state does not come back.
    if (status != GAME_STATUS_PAUSE && status != GAME_STATUS_OPTIONS) {
        if (savedDialogStatus == GAME_STATUS_NONE || status == GAME_STATUS_RESTART)
            savedDialogStatus = GAME_STATUS_NONE;
        else
            scene->setStatus(savedDialogStatus);
    }
    if (confirmationShown) {
        tutorialDialogOpen = false;
        ShowSkipConfirmation(false);
    }
    Activate(false);
}

void GameMenu::AddControlArrow(int32_t menu, const std::string& name, const char16_t* text, kel::GUI::Control* control,
                               int32_t direction)
{
    // The name is the key. A repeated call while the arrow is still up does nothing, so its 5000
    // ms are not extended.
    if (HasNotification(name))
        return;
    if (NotifyControl* record = AddArrowAtControl(menu, name, text, control, direction))
        record->duration = 5000;
}

} // namespace vdr
