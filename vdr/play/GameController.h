// The game-status stack every 3D game scene is built on; its top is the current status.
#pragma once

#include <cstdint>
#include <deque>

namespace vdr {

enum GameStatus : int32_t {
    GAME_STATUS_NONE = 0,
    GAME_STATUS_TO_OPEN = 1,
    GAME_STATUS_TO_BEGIN = 2,
    GAME_STATUS_TO_PLAY = 3,
    GAME_STATUS_TO_FINISH = 4,
    GAME_STATUS_TO_EXIT = 5,
    GAME_STATUS_TO_RESTART = 6,
    GAME_STATUS_PLAY = 7,
    GAME_STATUS_TO_PAUSE = 8,
    GAME_STATUS_PAUSE = 9,
    GAME_STATUS_UNPAUSE = 10,
    GAME_STATUS_OPTIONS = 11,
    GAME_STATUS_TO_HELP_ANIMALS = 12,
    GAME_STATUS_TO_HELP_ACHIEVE = 13,
    GAME_STATUS_HELP = 14,
    GAME_STATUS_HELP_ANIMALS = 15,
    GAME_STATUS_HELP_ACHIEVE = 16,
    GAME_STATUS_RESULTS_SCREEN = 17,
    GAME_STATUS_ACHIEVES_SCREEN = 18,
    GAME_STATUS_COLLECTIONS_SCREEN_OPEN = 19,
    GAME_STATUS_COLLECTIONS_SCREEN = 20,
    GAME_STATUS_COLLECTIONS_SCREEN_APPLY = 21,
    GAME_STATUS_GOALS_SCREEN = 22,
    GAME_STATUS_GOALS_PAUSE = 23,
    GAME_STATUS_GOALS_SCREEN_CONTINUE = 24,
    GAME_STATUS_SHOP_STORAGE = 25,
    GAME_STATUS_SHOP_SELL = 26,
    GAME_STATUS_SHOP_BUY = 27,
    GAME_STATUS_SHOP_SELL_CLOSE = 28,
    GAME_STATUS_SHOP_BUY_CLOSE = 29,
    GAME_STATUS_EXIT = 30,
    GAME_STATUS_RESTART = 31,
    GAME_STATUS_IN_RESTART = 32,
    GAME_STATUS_CONFIRM_GOALS_EXIT = 33,
    GAME_STATUS_CONFIRM_EXIT = 34,
    GAME_STATUS_CONFIRM_RESTART = 35,
    GAME_STATUS_CONFIRM_TUTORIAL_RESTART = 36,
    GAME_STATUS_START_GAME_AFTER_CUT_SCENE = 37,
    GAME_STATUS_TUTORIAL_DIALOG = 38,
    GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ = 39,
};

class GameController {
public:
    // The stack starts holding TO_OPEN; no clock is touched.
    GameController();
    virtual ~GameController() = default;

    // Purchase and notice operations; the level scene overrides them.
    virtual void buyAnimal(int32_t kind);
    virtual void buyBuilding(int32_t plot, int32_t uid, bool free);
    virtual void upgradeTransport(int32_t kind, int32_t uid);
    virtual void notifyNoMoney();

    GameStatus getStatus() const { return statusStack.back(); }
    // Replaces the top (TO_PAUSE may push or map to PAUSE, PLAY may bring back a paused tutorial
    // dialogue), then starts or stops the game and level clocks for the new top.
    void setStatus(GameStatus value);
    // Pushes a copy of the top.
    void pushStatus();
    // Removes the top and applies the clocks for the new one; the last status is kept.
    void popStatus();
    // The stack becomes [TO_OPEN]; neither the clocks nor the saved status change.
    void resetStatus();
    // True while the world stands still: a pause, a menu, a screen, a shop or a modal dialogue.
    bool isFrozenStatus() const;
    bool isFrozen() const { return isFrozenStatus(); }
    static bool isFrozenStatus(GameStatus status);
    // False while a menu, screen, shop, popup or confirmation keeps the pointer off the level.
    static bool isGameInputStatus(GameStatus status);
    // True while a menu, popup or shop is open: truck and plane trips make no progress.
    static bool isTripStillStatus(GameStatus status);
    // "GAME_STATUS_..." of the value; "GAME_STATUS_UNKNOWN" outside 0-39.
    static const char* statusName(GameStatus status);
    // Ends the memory of a tutorial dialogue paused over.
    void clearSavedStatus();

    bool finished = false;
    // Level-clock ms at which the current attempt began.
    uint32_t levelStartTime = 0;
    uint32_t goldTime = 0;
    uint32_t silverTime = 0;
    // Its back is the current status; never empty.
    std::deque<GameStatus> statusStack;
    bool savedStatusValid = false;
    GameStatus savedStatus = GAME_STATUS_NONE;

private:
    void applyClocks();
};

} // namespace vdr
