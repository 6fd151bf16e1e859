// Game-status stack: the current status and which statuses freeze the world.
#include "play/GameController.h"

namespace vdr {

GameController::GameController() { statusStack.push_back(GAME_STATUS_TO_OPEN); }

void GameController::buyAnimal(int32_t) {}
void GameController::buyBuilding(int32_t, int32_t, bool) {}
void GameController::upgradeTransport(int32_t, int32_t) {}
void GameController::notifyNoMoney() {}

bool GameController::isFrozen() const
{
    switch (getStatus()) {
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

} // namespace vdr
