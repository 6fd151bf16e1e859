// Game-status stack: the current status, its changes and the game and level clocks they run and stop.
#include "play/GameController.h"

#include "core/Timer.h"

namespace vdr {

namespace {

const char* const kStatusNames[] = {
    "GAME_STATUS_NONE",
    "GAME_STATUS_TO_OPEN",
    "GAME_STATUS_TO_BEGIN",
    "GAME_STATUS_TO_PLAY",
    "GAME_STATUS_TO_FINISH",
    "GAME_STATUS_TO_EXIT",
    "GAME_STATUS_TO_RESTART",
    "GAME_STATUS_PLAY",
    "GAME_STATUS_TO_PAUSE",
    "GAME_STATUS_PAUSE",
    "GAME_STATUS_UNPAUSE",
    "GAME_STATUS_OPTIONS",
    "GAME_STATUS_TO_HELP_ANIMALS",
    "GAME_STATUS_TO_HELP_ACHIEVE",
    "GAME_STATUS_HELP",
    "GAME_STATUS_HELP_ANIMALS",
    "GAME_STATUS_HELP_ACHIEVE",
    "GAME_STATUS_RESULTS_SCREEN",
    "GAME_STATUS_ACHIEVES_SCREEN",
    "GAME_STATUS_COLLECTIONS_SCREEN_OPEN",
    "GAME_STATUS_COLLECTIONS_SCREEN",
    "GAME_STATUS_COLLECTIONS_SCREEN_APPLY",
    "GAME_STATUS_GOALS_SCREEN",
    "GAME_STATUS_GOALS_PAUSE",
    "GAME_STATUS_GOALS_SCREEN_CONTINUE",
    "GAME_STATUS_SHOP_STORAGE",
    "GAME_STATUS_SHOP_SELL",
    "GAME_STATUS_SHOP_BUY",
    "GAME_STATUS_SHOP_SELL_CLOSE",
    "GAME_STATUS_SHOP_BUY_CLOSE",
    "GAME_STATUS_EXIT",
    "GAME_STATUS_RESTART",
    "GAME_STATUS_IN_RESTART",
    "GAME_STATUS_CONFIRM_GOALS_EXIT",
    "GAME_STATUS_CONFIRM_EXIT",
    "GAME_STATUS_CONFIRM_RESTART",
    "GAME_STATUS_CONFIRM_TUTORIAL_RESTART",
    "GAME_STATUS_START_GAME_AFTER_CUT_SCENE",
    "GAME_STATUS_TUTORIAL_DIALOG",
    "GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ",
};

bool isDialogue(GameStatus status)
{
    return status == GAME_STATUS_TUTORIAL_DIALOG || status == GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ;
}

} // namespace

GameController::GameController() { statusStack.push_back(GAME_STATUS_TO_OPEN); }

void GameController::buyAnimal(int32_t) {}
void GameController::buyBuilding(int32_t, int32_t, bool) {}
void GameController::upgradeTransport(int32_t, int32_t) {}
void GameController::notifyNoMoney() {}

void GameController::setStatus(GameStatus value)
{
    if (isDialogue(value))
        savedStatusValid = false;
    if (isDialogue(getStatus()) && value == GAME_STATUS_PAUSE) {
        savedStatusValid = true;
        savedStatus = getStatus();
    }
    if (value == GAME_STATUS_PLAY && savedStatusValid) {
        statusStack.back() = savedStatus;
        applyClocks();
        return;
    }
    if (value == GAME_STATUS_TO_PAUSE) {
        const GameStatus top = getStatus();
        if ((top >= GAME_STATUS_OPTIONS && top <= GAME_STATUS_HELP_ACHIEVE) ||
            (top >= GAME_STATUS_CONFIRM_EXIT && top <= GAME_STATUS_CONFIRM_TUTORIAL_RESTART))
            value = GAME_STATUS_PAUSE;
        else if (top == GAME_STATUS_CONFIRM_GOALS_EXIT)
            value = top;
        else
            pushStatus();
    }
    statusStack.back() = value;
    if (value == GAME_STATUS_TO_BEGIN || value == GAME_STATUS_RESTART) {
        levelStartTime = kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time;
        savedStatusValid = false;
    }
    applyClocks();
}

void GameController::pushStatus() { statusStack.push_back(getStatus()); }

void GameController::popStatus()
{
    if (statusStack.size() > 1)
        statusStack.pop_back();
    applyClocks();
}

void GameController::resetStatus()
{
    statusStack.clear();
    statusStack.push_back(GAME_STATUS_TO_OPEN);
}

void GameController::clearSavedStatus()
{
    savedStatusValid = false;
    savedStatus = GAME_STATUS_NONE;
}

void GameController::applyClocks()
{
    kel::Timer& timer = kel::Timer::instance();
    if (isFrozenStatus()) {
        timer.stop(kel::Timer::CLOCK_GAME);
        timer.stop(kel::Timer::CLOCK_LEVEL);
        return;
    }
    timer.start(kel::Timer::CLOCK_GAME);
    if (!isDialogue(getStatus()))
        timer.start(kel::Timer::CLOCK_LEVEL);
}

bool GameController::isFrozenStatus() const { return isFrozenStatus(getStatus()); }

bool GameController::isFrozenStatus(GameStatus status)
{
    switch (status) {
    case GAME_STATUS_PAUSE:
    case GAME_STATUS_OPTIONS:
    case GAME_STATUS_HELP:
    case GAME_STATUS_HELP_ANIMALS:
    case GAME_STATUS_HELP_ACHIEVE:
    case GAME_STATUS_RESULTS_SCREEN:
    case GAME_STATUS_ACHIEVES_SCREEN:
    case GAME_STATUS_COLLECTIONS_SCREEN_OPEN:
    case GAME_STATUS_COLLECTIONS_SCREEN:
    case GAME_STATUS_GOALS_SCREEN:
    case GAME_STATUS_GOALS_PAUSE:
    case GAME_STATUS_GOALS_SCREEN_CONTINUE:
    case GAME_STATUS_SHOP_STORAGE:
    case GAME_STATUS_SHOP_SELL:
    case GAME_STATUS_SHOP_BUY:
    case GAME_STATUS_CONFIRM_EXIT:
    case GAME_STATUS_CONFIRM_RESTART:
    case GAME_STATUS_TUTORIAL_DIALOG:
        return true;
    default:
        return false;
    }
}

const char* GameController::statusName(GameStatus status)
{
    if (status < GAME_STATUS_NONE || status > GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ)
        return "GAME_STATUS_UNKNOWN";
    return kStatusNames[status];
}

} // namespace vdr
