// The HUD's control events: every event to the level first, then clicks by name, board names by prefix.
#include "ui/GameMenu.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "gui/Button.h"
#include "play/GameUICallback.h"
#include "ui/Hint.h"
#include "profile/ProfileManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vdr {

namespace {

// Turns control events into HUD actions by the control's name alone. onControlEvent lets an open
// tutorial dialog take the event first, passes it to the level's callback, then sorts it by code:
// entering and leaving drive the hints, releasing a disabled control explains missing money, and a
// click goes to handleClick. There, plain names are compared whole, while board names are split
// into two numbers and a suffix that chooses between confirm, accept and cancel. Locks are tested
// before a board acts, and a purchase reaches the scene only through accept.
bool StartsWith(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

bool IsBuildingBoardName(const char* name)
{
    // Names starting with "transport_set_" are left out, so entering such a control starts no
    // hint.
    return StartsWith(name, "building_set_") || StartsWith(name, "board_update_") || StartsWith(name, "board_replace_");
}

// Reads the two numbers of a board name; false (logged) when fewer than two were read.
bool ParseBoardName(const char* name, int32_t& a, int32_t& b)
{
    // The last format is the fallback for everything else, so callers check the prefix first. From
    // "building_set_3_111_accept" come 3 and 111. The count is complete once both numbers are
    // read, so a name that ends right after them passes too.
    const char* format = StartsWith(name, "building_set_")    ? "building_set_%d_%d_"
                         : StartsWith(name, "transport_set_") ? "transport_set_%d_%d_"
                         : StartsWith(name, "board_update_")  ? "board_update_%d_%d_"
                                                              : "board_replace_%d_%d_";
    if (std::sscanf(name, format, &a, &b) == 2)
        return true;
    kel::Log::instance().error(StartsWith(name, "transport_set_") ? "Transport set arguments can not be parsed.\n"
                                                                  : "Building set arguments can not be parsed.\n");
    return false;
}

// Numbers 110 to 114 share lock 18 and all others use 17; 113 - 113 % 5 is 110, but 121 rounds to
// 120.
int32_t BuildingLock(int32_t uid) { return uid - uid % 5 == 110 ? 18 : 17; }

// The transport lock of a kind, or -1 for a kind without one.
int32_t TransportLock(int32_t kind) { return kind == 1 ? 3 : kind == 2 ? 4 : -1; }

bool IsBuyButtonName(const char* name)
{
    for (const char* buy : {"buy-chicken", "buy-cow", "buy-sheep", "buy-pig", "buy-dog", "buy-cat"}) {
        if (std::strcmp(name, buy) == 0)
            return true;
    }
    return false;
}

const char* Suffix(const char* name)
{
    const char* underscore = std::strrchr(name, '_');
    // The result points into the name itself and lives no longer than it does.
    return underscore ? underscore + 1 : "";
}

} // namespace

void GameMenu::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    if (IsTutorialDialogOpen()) {
        // With the dialog open, the event goes on to the HUD only in the status that doesn't
        // freeze the level, and only while no confirmation is up. This stands before the null
        // test, so the cutscene menu can receive a null control.
        CutsceneMenu::onControlEvent(control, event);
        if (!(scene->getStatus() == GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ && !confirmationShown))
            return;
    }
    if (!control)
        return;
    callback->onControlEvent(control, event.code);
    const char* name = control->name ? control->name : "";
    int32_t a = 0, b = 0;
    switch (event.code) {
    case kel::GUI::EVENT_ENTER:
    case kel::GUI::EVENT_DISABLED_ENTER:
        // The order of the tests counts: the prefix test keeps foreign names from being logged as
        // parse errors, and the parse must fill b before its lock is looked up.
        if (IsBuildingBoardName(name) && ParseBoardName(name, a, b) && !callback->isLocked(BuildingLock(b)))
            ShowBoardHint(a, b, event.x, event.y);
        else if (IsBuyButtonName(name))
            ShowBuyHint(control);
        return;
    case kel::GUI::EVENT_LEAVE:
    case kel::GUI::EVENT_DISABLED_LEAVE:
        if (IsBuildingBoardName(name))
            HideBoardHint();
        else if (IsBuyButtonName(name))
            HideBuyHint();
        return;
    case kel::GUI::EVENT_DISABLED_RELEASE:
        if (callback->isTutorialActive())
            return;
        if (StartsWith(name, "board_update_")) {
            uint32_t price = 0;
            // The price was attached by BuildBoard as raw bytes, hence the size test and the copy.
            // A board that costs 300 with 500 in hand is disabled for some other reason, so no
            // money notice is given; without a stored price the notice is always given.
            bool hasPrice = control->userData && control->userDataSize >= sizeof price;
            if (hasPrice)
                std::memcpy(&price, control->userData, sizeof price);
            if (!hasPrice || price > ProfileManager::instance().getMoney())
                scene->notifyNoMoney();
        } else if (StartsWith(name, "board_replace_") || IsBuyButtonName(name)) {
            scene->notifyNoMoney();
        }
        return;
    case kel::GUI::EVENT_CLICK:
        handleClick(control, name);
        return;
    default:
        return;
    }
}

void GameMenu::handleClick(kel::GUI::Control* control, const char* name)
{
    // The long chain runs at most one branch. The confirmation buttons match none of its names and
    // are handled by the separate test at the end.
    ProfileManager& profile = ProfileManager::instance();
    kel::Timer& timer = kel::Timer::instance();
    int32_t a = 0, b = 0;
    auto is = [name](const char* s) { return std::strcmp(name, s) == 0; };

    if (is("cheats-skip-level")) {
        profile.completeGoals();
    } else if (is("cheats-money")) {
        profile.addMoney(900, 6, 0);
    } else if (is("cheats-giveall")) {
        // Adds one each of 24 items, as 306 is left out of the 25 numbers.
        for (uint32_t uid = 301; uid <= 325; ++uid) {
            if (uid != 306)
                profile.addItem(uid);
        }
    } else if (is("cheats-speedup") || is("cheats-speeddown")) {
        // Speeds stop at 0: a clock running backwards would undo time the level already counted.
        float step = is("cheats-speedup") ? 0.5f : -0.5f;
        // The interface clock isn't touched, so the time-out of a board's confirm and the delay of
        // its hint keep their pace.
        for (int clock : {kel::Timer::CLOCK_GAME, kel::Timer::CLOCK_LEVEL}) {
            float speed = timer.clocks[clock].speed + step;
            timer.clocks[clock].speed = speed < 0 ? 0 : speed;
        }
    } else if (is("cheats-combopoints")) {
        profile.comboFactor += 1.0f;
        if (auto* button = dynamic_cast<kel::GUI::Button*>(control))
            button->SetCaption(u"Cpoints: %g", static_cast<double>(profile.comboFactor));
    } else if (is("cheats-collections")) {
        // 85 pieces make 17 collections of five, the same grouping that AddResultCollectionItem
        // uses.
        for (uint32_t piece = 1; piece <= 85; ++piece)
            profile.addCollectionPiece(piece);
    } else if (is("panel-goals")) {
        if (callback->isActionAllowed(0))
            scene->setStatus(GAME_STATUS_GOALS_SCREEN_CONTINUE);
    } else if (is("goals-button-continue")) {
        ShowGoalsPopup(0);
        scene->setStatus(GAME_STATUS_TO_PLAY);
    } else if (is("popup-goals-close")) {
        scene->setStatus(GAME_STATUS_CONFIRM_GOALS_EXIT);
    } else if (is("goals-button-ok")) {
        ShowGoalsPopup(0);
        scene->setStatus(GAME_STATUS_COLLECTIONS_SCREEN_OPEN);
    } else if (is("results-button-restart")) {
        // Straight into the top: the restart's own handling follows in the level's status step.
        scene->statusStack.back() = GAME_STATUS_RESTART;
    } else if (is("results-button-ok")) {
        ShowResultsPopup(false);
        scene->setStatus(GAME_STATUS_ACHIEVES_SCREEN);
    } else if (is("achievements-popup-close")) {
        callback->exitLevel();
    } else if (StartsWith(name, "building_set_")) {
        if (ParseBoardName(name, a, b)) {
            if (callback->isLocked(BuildingLock(b)))
                return;
            const char* suffix = Suffix(name);
            if (std::strcmp(suffix, "confirm") == 0) {
                confirmBoard(name);
            } else if (std::strcmp(suffix, "accept") == 0) {
                // The board gets its normal face back before the scene is asked to buy, so the
                // purchase runs with no confirm pending.
                acceptBoard(name);
                scene->buyBuilding(a, b, false);
            } else if (std::strcmp(suffix, "cancel") == 0) {
                cancelBoard(name);
            }
        }
    } else if (StartsWith(name, "transport_set_")) {
        if (ParseBoardName(name, a, b)) {
            int32_t lock = TransportLock(a);
            // A kind without a lock gives -1 and goes straight on.
            if (lock >= 0 && callback->isLocked(lock))
                return;
            const char* suffix = Suffix(name);
            if (std::strcmp(suffix, "confirm") == 0) {
                confirmBoard(name);
            } else if (std::strcmp(suffix, "accept") == 0) {
                acceptBoard(name);
                scene->upgradeTransport(a, b);
            } else if (std::strcmp(suffix, "cancel") == 0) {
                cancelBoard(name);
            }
        }
    } else if (StartsWith(name, "buy-")) {
        // The numbers don't follow the order of the buttons, so each name is paired with its own.
        // An animal still locked is ignored silently, and so is a "buy-" name outside the table.
        static const struct {
            const char* name;
            uint32_t uid;
        } kAnimals[6] = {{"buy-chicken", 1}, {"buy-cow", 2}, {"buy-sheep", 7},
                         {"buy-pig", 4},     {"buy-dog", 3}, {"buy-cat", 6}};
        for (const auto& animal : kAnimals) {
            if (is(animal.name)) {
                if (profile.isUnlocked(animal.uid))
                    scene->buyAnimal(static_cast<int32_t>(animal.uid));
                break;
            }
        }
    } else if (is("button-pause")) {
        scene->setStatus(GAME_STATUS_TO_PAUSE);
    }

    if (is("button-cancel-confirmation")) {
        // The kind was stored by showConfirmation when the question opened and tells which
        // question is being answered. Hiding it sets the status to return to and puts the kind
        // back to 0.
        switch (confirmationKind) {
        case 1: ShowExitConfirmation(false); break;
        case 2: ShowGoalsExitConfirmation(false); break;
        case 3: ShowRestartConfirmation(false); break;
        case 5:
            // Refusing to replay the level with the tutorial switches the tutorial off again.
            profile.tutorialOff = 1;
            ShowTutorialRestartConfirmation(false);
            break;
        default: break;
        }
    } else if (is("button-ok-confirmation")) {
        // A yes just sets the status: kinds 1 and 2 leave the level, 3 and 5 restart it. The kind
        // and the window stay as they are here.
        if (confirmationKind == 1 || confirmationKind == 2)
            scene->setStatus(GAME_STATUS_TO_EXIT);
        else if (confirmationKind == 3 || confirmationKind == 5)
            scene->setStatus(GAME_STATUS_RESTART);
    }
}

} // namespace vdr
