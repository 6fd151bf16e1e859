// Game-status stack: the current status, its changes and the game and level clocks they run and stop.
#include "play/GameController.h"

#include "core/Timer.h"

namespace vdr {

namespace {

// One row per status, indexed by value: its name, whether the world and its clocks stand still,
// whether the level takes pointer input, and whether truck and plane trips stand still.
struct StatusRow {
    const char* name;
    // The three flags are independent: GAME_STATUS_GOALS_SCREEN_CONTINUE freezes the world yet
    // takes input, and GAME_STATUS_CONFIRM_TUTORIAL_RESTART holds trips still without freezing.
    bool frozen;
    bool gameInput;
    bool tripsStill;
};

// Rows must stay in enum order, because rowOf uses the status value as the index and nothing
// compares the names: value 9 reads the tenth row, GAME_STATUS_PAUSE.
const StatusRow kStatusRows[] = {
    {"GAME_STATUS_NONE", false, true, false},
    {"GAME_STATUS_TO_OPEN", false, true, false},
    {"GAME_STATUS_TO_BEGIN", false, true, false},
    {"GAME_STATUS_TO_PLAY", false, true, false},
    {"GAME_STATUS_TO_FINISH", false, true, false},
    {"GAME_STATUS_TO_EXIT", false, true, false},
    {"GAME_STATUS_TO_RESTART", false, true, false},
    {"GAME_STATUS_PLAY", false, true, false},
    {"GAME_STATUS_TO_PAUSE", false, true, false},
    {"GAME_STATUS_PAUSE", true, false, true},
    {"GAME_STATUS_UNPAUSE", false, true, false},
    {"GAME_STATUS_OPTIONS", true, false, true},
    {"GAME_STATUS_TO_HELP_ANIMALS", false, true, false},
    {"GAME_STATUS_TO_HELP_ACHIEVE", false, true, false},
    {"GAME_STATUS_HELP", true, false, true},
    {"GAME_STATUS_HELP_ANIMALS", true, false, true},
    {"GAME_STATUS_HELP_ACHIEVE", true, false, true},
    {"GAME_STATUS_RESULTS_SCREEN", true, false, true},
    {"GAME_STATUS_ACHIEVES_SCREEN", true, false, true},
    {"GAME_STATUS_COLLECTIONS_SCREEN_OPEN", true, false, true},
    {"GAME_STATUS_COLLECTIONS_SCREEN", true, false, true},
    {"GAME_STATUS_COLLECTIONS_SCREEN_APPLY", false, true, false},
    {"GAME_STATUS_GOALS_SCREEN", true, false, true},
    {"GAME_STATUS_GOALS_PAUSE", true, false, true},
    {"GAME_STATUS_GOALS_SCREEN_CONTINUE", true, true, false},
    {"GAME_STATUS_SHOP_STORAGE", true, false, true},
    {"GAME_STATUS_SHOP_SELL", true, false, true},
    {"GAME_STATUS_SHOP_BUY", true, false, true},
    {"GAME_STATUS_SHOP_SELL_CLOSE", false, false, false},
    {"GAME_STATUS_SHOP_BUY_CLOSE", false, false, false},
    {"GAME_STATUS_EXIT", false, true, false},
    {"GAME_STATUS_RESTART", false, true, false},
    {"GAME_STATUS_IN_RESTART", false, false, false},
    {"GAME_STATUS_CONFIRM_GOALS_EXIT", false, true, false},
    {"GAME_STATUS_CONFIRM_EXIT", true, false, true},
    {"GAME_STATUS_CONFIRM_RESTART", true, false, true},
    {"GAME_STATUS_CONFIRM_TUTORIAL_RESTART", false, false, true},
    {"GAME_STATUS_START_GAME_AFTER_CUT_SCENE", false, true, false},
    {"GAME_STATUS_TUTORIAL_DIALOG", true, false, false},
    {"GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ", false, true, false},
};
constexpr int32_t kStatusCount = sizeof(kStatusRows) / sizeof(kStatusRows[0]);
// A missing or surplus row stops the build, but two swapped rows would still compile.
static_assert(kStatusCount == GAME_STATUS_TUTORIAL_DIALOG_NOFREEZ + 1, "one row per status");

const StatusRow* rowOf(GameStatus status)
{
    // Null for a value outside the table leaves the answer to the caller: not frozen, input
    // allowed, trips moving, unknown name.
    return status >= 0 && status < kStatusCount ? &kStatusRows[status] : nullptr;
}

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
    // Applies when PAUSE is set directly over a dialogue. Going through TO_PAUSE first leaves
    // TO_PAUSE on top, so nothing is saved here and the dialogue waits one level down for
    // popStatus.
    if (isDialogue(getStatus()) && value == GAME_STATUS_PAUSE) {
        savedStatusValid = true;
        savedStatus = getStatus();
    }
    // The flag stays set, so further PLAY requests also bring the dialogue back until another
    // dialogue, TO_BEGIN, RESTART or clearSavedStatus drops it.
    if (value == GAME_STATUS_PLAY && savedStatusValid) {
        statusStack.back() = savedStatus;
        applyClocks();
        return;
    }
    if (value == GAME_STATUS_TO_PAUSE) {
        const GameStatus top = getStatus();
        // Both ranges rely on the enum order: 11 to 16 and 34 to 36. Such a status is overwritten
        // by PAUSE without a push, so the stack does not grow.
        if ((top >= GAME_STATUS_OPTIONS && top <= GAME_STATUS_HELP_ACHIEVE) ||
            (top >= GAME_STATUS_CONFIRM_EXIT && top <= GAME_STATUS_CONFIRM_TUTORIAL_RESTART))
            value = GAME_STATUS_PAUSE;
        else if (top == GAME_STATUS_CONFIRM_GOALS_EXIT)
            value = top;
        else
            pushStatus();
    }
    // Overwriting the top completes a push: from [PLAY], TO_PAUSE first makes [PLAY, PLAY] and
    // then [PLAY, TO_PAUSE], so a later popStatus returns to PLAY.
    statusStack.back() = value;
    if (value == GAME_STATUS_TO_BEGIN || value == GAME_STATUS_RESTART) {
        // Only the current reading is noted; the level clock is not reset, so time within the
        // attempt is the difference from this mark.
        levelStartTime = kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time;
        savedStatusValid = false;
    }
    applyClocks();
}

void GameController::pushStatus() { statusStack.push_back(getStatus()); }

void GameController::popStatus()
{
    // Removing the last entry would leave getStatus calling back() on an empty deque, which is
    // undefined.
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
    // A non-freezing dialogue neither starts nor stops the level clock: entered from PLAY it
    // leaves the clock running, entered from a frozen status it leaves it stopped.
    if (!isDialogue(getStatus()))
        timer.start(kel::Timer::CLOCK_LEVEL);
}

bool GameController::isFrozenStatus() const { return isFrozenStatus(getStatus()); }

bool GameController::isFrozenStatus(GameStatus status)
{
    const StatusRow* row = rowOf(status);
    return row && row->frozen;
}

bool GameController::isGameInputStatus(GameStatus status)
{
    const StatusRow* row = rowOf(status);
    // A missing row counts as true here, the reverse of the frozen and trip checks.
    return !row || row->gameInput;
}

bool GameController::isTripStillStatus(GameStatus status)
{
    const StatusRow* row = rowOf(status);
    return row && row->tripsStill;
}

const char* GameController::statusName(GameStatus status)
{
    const StatusRow* row = rowOf(status);
    return row ? row->name : "GAME_STATUS_UNKNOWN";
}

} // namespace vdr
