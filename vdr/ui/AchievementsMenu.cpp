// The player farm's screen: sub-screens opened for the hub, the place hint, pointer routing and the level question.
#include "ui/AchievementsMenu.h"

#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/GameController.h"
#include "profile/ProfileManager.h"
#include "ui/Collections.h"
#include "ui/Customization.h"
#include "ui/HelpAchieve.h"
#include "ui/HelpAnimals.h"
#include "ui/Hint.h"

#include <cstring>
#include <string>

namespace vdr {

namespace {

// Hint type without a preset layout.
constexpr int32_t kHintLayout = 10;
// The help notification that stops the planet menu's arrow to the farm.
constexpr uint32_t kFarmVisitedHelp = 1;

// Indexed by PlayerFarmPlace, so the order must follow that enum. Entry 0 is null because
// ShowPlaceHint deals with FARM_PLACE_NONE before it reads the table; a new place needs an entry
// here and a higher bound there.
const char16_t* const kPlaceHints[6] = {nullptr,
                                        u"$player_farm_hints_achievements",
                                        u"$player_farm_hints_shop",
                                        u"$player_farm_hints_house",
                                        u"$player_farm_hints_barn",
                                        u"$player_farm_hints_yard"};

} // namespace

// Only creates the menu manager and the sub-screens; their content comes with load. hint_ stays
// null until then, because it needs the farm window as its parent, and the methods that use it
// check for that.
AchievementsMenu::AchievementsMenu(GameController* scene) : CutsceneMenu(scene), scene_(scene)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    menus_ = std::make_unique<kel::GUI::MenuManager>(&device, device.width, device.height);
    menus_->SetSkinFile("store/gui/vdr.moss");
    collections_ = std::make_unique<Collections>(scene);
    helpAnimals_ = std::make_unique<HelpAnimals>(nullptr, nullptr);
    helpAchieve_ = std::make_unique<HelpAchieve>(nullptr, nullptr);
    customization_ = std::make_unique<Customization>();
}

AchievementsMenu::~AchievementsMenu()
{
    // The hint goes with its window.
    menus_.reset();
    // Not deleted here: AddChild made it a child of the farm window, so after the reset above this
    // pointer would dangle.
    hint_ = nullptr;
    collections_.reset();
    helpAnimals_.reset();
    helpAchieve_.reset();
    customization_.reset();
}

void AchievementsMenu::onActivate()
{
    helpAnimals_->RefreshList();
    helpAnimals_->SelectAnimal(1);
    helpAchieve_->onActivate();
}

void AchievementsMenu::onDeactivate() { helpAchieve_->onDeactivate(); }

// Later calls paint over earlier ones, so the farm's own windows lie at the bottom and the
// sub-screens above them.
void AchievementsMenu::onDraw()
{
    menus_->draw();
    collections_->onDraw();
    helpAnimals_->onDraw();
    helpAchieve_->onDraw();
    customization_->onDraw();
    // Dialogue text lies above every sub-screen.
    CutsceneMenu::onDraw();
}

void AchievementsMenu::load()
{
    ProfileManager& profile = ProfileManager::instance();
    // With hints switched off the mark is left as it was.
    if (!profile.hintsOff && !profile.hintShown[kFarmVisitedHelp])
        profile.hintShown[kFarmVisitedHelp] = 1;
    CutsceneMenu::load();
    menus_->onApplicationInit();
    menus_->loadMenu("store/gui/player_farm.ui", this);
    menus_->loadMenu("store/gui/confirmation.ui", this);
    // Both pages must be loaded before this. The farm page is chosen explicitly, so the level
    // question stays away until showLevelConfirmation switches to it.
    menus_->switchMenu("player-farm");
    collections_->load();
    helpAnimals_->load();
    helpAnimals_->Show(false);
    helpAchieve_->load();
    helpAchieve_->Show(false);
    customization_->load();
    kel::GUI::Window* farm = menus_->getWindow("player-farm");
    // Made once: a second load keeps the existing hint instead of adding another child to the
    // window.
    if (!hint_ && farm) {
        hint_ = new Hint(farm);
        hint_->Hide();
        farm->AddChild(hint_);
        hint_->SetType(kHintLayout);
    }
}

void AchievementsMenu::onUpdate(kel::GUI::Container* window)
{
    CutsceneMenu::onUpdate(window);
    collections_->onUpdate(window);
    helpAchieve_->onUpdate(window);
    // A sub-screen that closed itself is noticed here.
    switch (subScreen) {
    case FARM_SUB_ACHIEVEMENTS:
        subScreenOpen = helpAchieve_->open;
        break;
    // Both are views of the same Collections object, so one state answers for either.
    case FARM_SUB_COLLECTIONS:
    case FARM_SUB_EXCHANGE:
        subScreenOpen = collections_->state != COLLECTIONS_CLOSED;
        break;
    case FARM_SUB_ENCYCLOPEDIA:
        subScreenOpen = helpAnimals_->IsShown();
        break;
    case FARM_SUB_CUSTOMIZATION:
        subScreenOpen = customization_->open;
        break;
    default:
        break;
    }
    // Resetting subScreen is what stops openHandler from routing the pointer to a closed
    // sub-screen. If the achievements screen closes itself, open turns false, subScreenOpen
    // follows, subScreen becomes FARM_SUB_NONE and the exit button returns, all in this one
    // update.
    if (!subScreenOpen)
        subScreen = FARM_SUB_NONE;
    // The farm's exit is offered only while no sub-screen is open.
    if (kel::GUI::Window* farm = menus_->getWindow("player-farm"))
        if (kel::GUI::Control* exit = farm->getControl("exit"))
            exit->SetVisible(!subScreenOpen);
}

void AchievementsMenu::hideHint()
{
    if (hint_)
        hint_->Show(false);
}

// Like the other Show methods, this sets subScreenOpen and subScreen together, as pointer routing
// reads both. Opening one sub-screen doesn't close another: subScreen is simply overwritten, and
// CloseSubScreen would then reach only the newer one. Close the open one first.
void AchievementsMenu::ShowHelpAchieve(bool show)
{
    hideHint();
    helpAchieve_->Show(show);
    subScreenOpen = show;
    subScreen = show ? FARM_SUB_ACHIEVEMENTS : FARM_SUB_NONE;
    hideHint();
}

void AchievementsMenu::ShowCollections(bool show)
{
    hideHint();
    subScreenOpen = show;
    subScreen = show ? FARM_SUB_COLLECTIONS : FARM_SUB_NONE;
    collections_->ShowCollections(show);
}

void AchievementsMenu::ShowExchange(bool show)
{
    hideHint();
    subScreenOpen = show;
    subScreen = show ? FARM_SUB_EXCHANGE : FARM_SUB_NONE;
    collections_->ShowExchange(show);
}

void AchievementsMenu::ShowHelpAnimals(bool show)
{
    hideHint();
    helpAnimals_->Show(show);
    subScreenOpen = show;
    subScreen = show ? FARM_SUB_ENCYCLOPEDIA : FARM_SUB_NONE;
}

void AchievementsMenu::ShowCustomization(bool show)
{
    // The house's hint stays over the popup.
    subScreenOpen = show;
    customization_->ShowPopup(show);
    subScreen = show ? FARM_SUB_CUSTOMIZATION : FARM_SUB_NONE;
}

// Goes by subScreen, not subScreenOpen. Each Show method called with false resets subScreen, so
// after one call that answers false, the next answers true. A sub-screen that closed itself since
// the last onUpdate still counts as open here.
bool AchievementsMenu::CloseSubScreen()
{
    switch (subScreen) {
    case FARM_SUB_ACHIEVEMENTS:
        ShowHelpAchieve(false);
        return false;
    case FARM_SUB_COLLECTIONS:
        ShowCollections(false);
        return false;
    case FARM_SUB_EXCHANGE:
        ShowExchange(false);
        return false;
    case FARM_SUB_ENCYCLOPEDIA:
        ShowHelpAnimals(false);
        return false;
    case FARM_SUB_CUSTOMIZATION:
        ShowCustomization(false);
        return false;
    default:
        return true;
    }
}

void AchievementsMenu::ShowPlaceHint(uint32_t place, int32_t x, int32_t y)
{
    // Recorded before the checks, so hintPlace follows the request even when there is no hint to
    // show.
    hintPlace = place;
    if (!hint_)
        return;
    if (place == FARM_PLACE_NONE) {
        // Place 2 sets up the shop's text, for example. A place above FARM_PLACE_YARD has no table
        // entry and leaves the hint as it is.
        hint_->Show(false);
    } else if (place <= FARM_PLACE_YARD) {
        // Shown after the hint's own appear delay.
        hint_->Setup(x, y, kPlaceHints[place]);
    }
}

// Returns a borrowed pointer; the screen keeps ownership. Collections and exchange share one
// handler, which tells them apart by its own state.
kel::GUI::MenuHandler* AchievementsMenu::openHandler() const
{
    switch (subScreen) {
    case FARM_SUB_ACHIEVEMENTS:
        return helpAchieve_.get();
    case FARM_SUB_COLLECTIONS:
    case FARM_SUB_EXCHANGE:
        return collections_.get();
    case FARM_SUB_ENCYCLOPEDIA:
        return helpAnimals_.get();
    case FARM_SUB_CUSTOMIZATION:
        return customization_.get();
    default:
        return nullptr;
    }
}

bool AchievementsMenu::onPointerMove(int32_t x, int32_t y)
{
    // While the presenter is active it takes the pointer alone: neither the farm's menus nor a
    // sub-screen hears of it, and the answer is true whatever the base class returns.
    if (presenterActive) {
        CutsceneMenu::onPointerMove(x, y);
        return true;
    }
    menus_->onPointerMove(x, y);
    kel::GUI::MenuHandler* sub = openHandler();
    // Called before the return expression on purpose: inside the || chain, an open sub-screen
    // would short-circuit it and never receive the event.
    const bool subTook = sub && sub->onPointerMove(x, y);
    // True means the pointer is taken by the interface. An open sub-screen takes it everywhere,
    // even outside its own windows.
    return subScreenOpen || menus_->IsPointerOverGui() || subTook;
}

bool AchievementsMenu::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    if (presenterActive) {
        CutsceneMenu::onPointerUp(x, y, button);
        return true;
    }
    menus_->onPointerUp(x, y, button);
    // Looked up after the menus have handled the release, so a sub-screen opened or closed by that
    // click is already accounted for.
    kel::GUI::MenuHandler* sub = openHandler();
    const bool subTook = sub && sub->onPointerUp(x, y, button);
    return subScreenOpen || menus_->IsPointerOverGui() || subTook;
}

// Same routing as the move and the release: presenter alone, otherwise the farm's menus first and
// then the open sub-screen. Keep the three alike, or a sub-screen could get a press without its
// release.
bool AchievementsMenu::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    if (presenterActive) {
        CutsceneMenu::onPointerDown(x, y, button);
        return true;
    }
    menus_->onPointerDown(x, y, button);
    kel::GUI::MenuHandler* sub = openHandler();
    const bool subTook = sub && sub->onPointerDown(x, y, button);
    return subScreenOpen || menus_->IsPointerOverGui() || subTook;
}

void AchievementsMenu::onResize(int32_t width, int32_t height) { helpAnimals_->onResize(width, height); }

void AchievementsMenu::showLevelConfirmation(const char* titleKey)
{
    // Clears the previous answer, so that an earlier OK can't be read as consent to this level.
    // The two flags then tell the states apart: open and unconfirmed is waiting, closed and
    // unconfirmed is cancelled, closed and confirmed is accepted.
    levelConfirmed = false;
    confirmationOpen = true;
    kel::GUI::Window* window = menus_->getWindow("confirmation");
    kel::GUI::Window* popup = window ? dynamic_cast<kel::GUI::Window*>(window->getControl("confirmation-window")) : nullptr;
    if (window)
        window->SetHandler(this);
    if (popup) {
        popup->SetHandler(this);
        if (auto* text = dynamic_cast<kel::GUI::Label*>(popup->getControl("text-confirmation"))) {
            // The label localises the key; a copy of its text is the question's argument, never a format.
            const auto key = kel::StringToWString(titleKey ? titleKey : "");
            text->SetText(key.c_str());
            // The copy also matters for lifetime: the next SetText may replace the label's own
            // buffer while the argument is still being read.
            const std::u16string title = text->text ? text->text : u"";
            text->SetText(u"$lvl_confirm", title.c_str());
        }
        popup->SetVisible(true);
    }
    menus_->switchMenu("confirmation");
}

void AchievementsMenu::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    // The name is checked because strcmp can't take null.
    if (control && control->name && event.code == kel::GUI::EVENT_CLICK) {
        const char* name = control->name;
        if (std::strcmp(name, "exit") == 0) {
            // Straight onto the stack: the hub and the screen manager leave the farm.
            if (scene_ && !scene_->statusStack.empty())
                scene_->statusStack.back() = GAME_STATUS_EXIT;
        } else if (std::strcmp(name, "button-cancel-confirmation") == 0) {
            // levelConfirmed is already false from the moment the question was asked, so only the
            // open flag has to change.
            menus_->switchMenu("player-farm");
            confirmationOpen = false;
            return;
        } else if (std::strcmp(name, "button-ok-confirmation") == 0) {
            levelConfirmed = true;
            confirmationOpen = false;
            // The question stays on screen while the hub starts the level.
            menus_->switchMenu("confirmation");
            return;
        }
    }
    // Reached by every other event and also by the exit click, which doesn't return above. The two
    // answers to the level question do return, so the base class never sees those clicks.
    CutsceneMenu::onControlEvent(control, event);
}

} // namespace vdr
