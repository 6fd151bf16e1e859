// The compiled-in scripts of the five tutorial levels as step, trigger and arrow tables, run by the tutorial runner.
#include "play/TutorialScripts.h"

#include "play/GameTutorial.h"
#include "play/Tutorial.h"
#include "profile/ProfileManager.h"
#include "resource/LocaleManager.h"
#include "ui/PopupCloseRegistry.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vdr {

namespace {

// The kinds of command that TableScript::run carries out; the notes beside them say how a, b, c
// and s are read for each. The switch in run() has no default case, so a new kind without its own
// case there would be accepted in a table and do nothing.
enum Op {
    ADD_TRIGGER,       // s: the trigger's name in the script's trigger table
    ADD_HANDLED,       // the same, with the runner as its handler
    REMOVE_TRIGGER,    // s
    SHOW_TEXT,         // s: key, a: with next
    SHOW_DIALOG,       // a: open
    NOTE_DIALOG,       // a
    PLANT_GRASS,       // a: count
    START_PRODUCTION,  // a: building uid
    COMPLETE_PRODUCTION,
    DROP_PRODUCT,      // a: creature kind
    DROP_WITH_MOLE,    // a: kind, b: armour
    COLLECT,           // a: item uid
    BUY_ANIMAL,        // a: kind
    BUY_BUILDING,      // a: uid
    UPGRADE_BUILDING,  // a: uid
    LOCK_CAMERA,       // a
    OPEN_SHOP,         // a: mode
    CLOSE_SHOP,
    SELECT_SHOP_ITEM,  // a: uid
    ORDER_ITEMS,       // a: transport, b: uid, c: count
    SEND_TRANSPORT,    // a: transport
    HIT_MOLES_ONCE,
    HIT_MOLES_FIVE,
    HELP_SEEN,         // a: the profile's help flag
    FREEZE_COMBO,      // a
    COMBO_LIMIT,       // a
    COMBO_VALUE,       // a
    ADD_COMBO,         // a: points
    ADD_OWL,
    ADD_BEAR,
    ADD_SHOOTING,
    CLICK_TARGETS,
    BOX_BEARS,
    MONEY_AT_LEAST,    // a: money the profile is topped up to
    GUARD_SHOP_CLOSE,  // a: the shop's close button stops closing it
    END,               // unlock all, tutorial over
};

// One line of a step's work. Fields that an op does not use keep their zero or null defaults. The
// string is only pointed at, not copied, which is fine for the literals used in the tables but not
// for a temporary string.
struct Command {
    Op op;
    int32_t a = 0, b = 0, c = 0;
    const char* s = nullptr;
};

// C builds commands that carry numbers only, S those that carry a string with one optional number.
// S(SHOW_TEXT, "$tutorial_1_1", 1) gives s the key and a = 1, the text with a next control;
// leaving the number out means 0, without one.
Command C(Op op, int32_t a = 0, int32_t b = 0, int32_t c = 0) { return Command{op, a, b, c, nullptr}; }
Command S(Op op, const char* s, int32_t a = 0) { return Command{op, a, 0, 0, s}; }

// What a set-up step does to the player's action locks before its commands run: leave them alone,
// lock everything, lock everything except the listed actions, or lock nothing.
enum LockMode { LOCKS_KEEP, LOCKS_ALL, LOCKS_ALL_BUT, LOCKS_NONE };
// How a step is left. SET_UP does its work and moves on within one call; ON_TRIGGER and ON_NEXT
// stay current over repeated calls until the runner's own wait function moves on.
enum Advance { SET_UP, ON_TRIGGER, ON_NEXT };

// One row of a script, addressed by its position in the vector, so inserting or removing a row
// shifts the number of every later one. The numbers written beside the rows are labels only and
// have to be kept in line by hand. Locks and commands count only for SET_UP, nextPressed only for
// ON_TRIGGER.
struct Step {
    LockMode locks;
    std::vector<int32_t> unlocked; // with LOCKS_ALL_BUT
    std::vector<Command> commands;
    Advance advance;
    const char* trigger;              // with ON_TRIGGER
    std::vector<Command> nextPressed; // issued while waiting, whenever the presenter's next control was pressed
};

// A trigger described but not yet active: it enters the level's registry only when an ADD_TRIGGER
// or ADD_HANDLED command names it. The name must match the command's text exactly, and it is also
// what the waiting step passes to the runner.
struct TriggerDef {
    const char* name;
    uint32_t type;
    uint32_t op;
    int32_t value;
    kel::Variable operand;
};

// Not used by the hint tables below, which are made of HintRow.
struct ArrowRow {
    int32_t n;
    std::vector<Command> hints;
};

// Arrow commands of the hint tables.
enum HintOp { HINT_ADD, HINT_REMOVE, HINT_HIDE_FOCUS, HINT_CLEAR };

// One change to the arrows on screen. Only HINT_ADD reads the fields after name; a null key gives
// an arrow without text. Removal goes by name, so an arrow must be removed under the very spelling
// it was added with, such as "tut12_arrow6" in the second tutorial.
struct Hint {
    HintOp op;
    const char* name = nullptr;
    const char* key = nullptr;
    int32_t target = 0;
    int32_t height = 150;
    bool placement = false;
    bool japanesePlacement = false; // the placement flag follows the current language being "japanese"
};

// The hints shown for number n. The row numbers in the tables below are all positions of set-up
// steps, so they need renumbering together with the steps when a step is inserted before them.
struct HintRow {
    int32_t n;
    std::vector<Hint> hints;
};

// Builds an arrow with both placement flags off. Two arrows below replace the default height of
// 150: the storage arrow of the second tutorial with 130 and "tut3_arrow39" with 70.
Hint Add(const char* name, const char* key, int32_t target, int32_t height = 150)
{
    return Hint{HINT_ADD, name, key, target, height, false, false};
}
Hint Remove(const char* name) { return Hint{HINT_REMOVE, name}; }
Hint HideFocus() { return Hint{HINT_HIDE_FOCUS}; }
Hint Clear() { return Hint{HINT_CLEAR}; }

// Widens char by char without decoding, which is right for the plain ASCII text keys used here but
// would garble UTF-8 text. The argument must not be null, since strlen reads it at once.
std::u16string Wide(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// The id that three grass and well triggers carry as their value: tut1_4 and tut3_11 compare with
// "at most 4", tut1_13 with "at least 1".
const int32_t kWater = 402;

// Interprets one tutorial's three tables for the runner. The tables do not change after
// construction; progress is kept in the runner's step, and the only state here is whether the
// shop's close button is guarded. The runner's tutorial pointer is used without a check, so it
// must be set before runStep or hints is called.
class TableScript : public TutorialScript {
public:
    // Inside the initialisers the bracketed names are the parameters, not the members of the same
    // name, so each table is moved in rather than copied. The parameters are empty shells
    // afterwards.
    TableScript(std::vector<Step> steps, std::vector<TriggerDef> triggers, std::vector<HintRow> hintRows)
        : steps(std::move(steps)), triggers(std::move(triggers)), hintRows(std::move(hintRows))
    {
    }

    // Runs one step for the runner. In the first tutorial, step 4 unlocks planting, adds tut1_4,
    // shows its text and leaves the runner at 5; step 5 is then repeated, planting grass on each
    // next press, until nextOnTrigger finds its moment to move on.
    void runStep(GameTutorial& runner, int32_t number) override
    {
        // A number past the table is a normal case, not an error: a finished script leaves the
        // step at steps.size(), and later calls end here.
        if (number < 0 || number >= static_cast<int32_t>(steps.size()))
            return;
        const Step& row = steps[number];
        switch (row.advance) {
        case SET_UP:
            // A press left over from an earlier text (a second click while it closed) must not do the task of the
            // wait that follows for the player.
            runner.tutorial->takeNextPressed();
            // The locks change first, so the commands already run under the step's new locks. The
            // whole list is then worked through in table order, including commands placed after
            // END.
            applyLocks(runner, row);
            for (const Command& command : row.commands)
                run(runner, command);
            // END leaves the step past the table itself.
            if (runner.tutorialActive)
                ++runner.step;
            else
                runner.step = static_cast<int32_t>(steps.size());
            break;
        case ON_NEXT:
            runner.nextOnDialogClick();
            break;
        case ON_TRIGGER:
            // The list is tested before takeNextPressed because asking uses up the press. In a
            // wait with nothing to do for the player, such as a plain timer, the press is left
            // pending and the next set-up step throws it away.
            if (!row.nextPressed.empty() && runner.tutorial->takeNextPressed())
                for (const Command& command : row.nextPressed)
                    run(runner, command);
            // Asked after the press has been handled, and on every call whether or not there was
            // one, so doing the task by hand and letting the next control do it both end the wait
            // through the same trigger.
            runner.nextOnTrigger(row.trigger);
            break;
        }
    }

    // Applies the arrow changes for number n in table order. The search does not stop at the first
    // match, so several rows with the same number would all take effect; a number without a row
    // changes nothing.
    void hints(GameTutorial& runner, int32_t n) override
    {
        ITutorial& t = *runner.tutorial;
        for (const HintRow& row : hintRows) {
            if (row.n != n)
                continue;
            for (const Hint& h : row.hints) {
                switch (h.op) {
                case HINT_ADD: {
                    // Kept in a local so that the pointer given to addArrow stays valid through
                    // the call; it dies at the end of this case. An absent key is passed on as
                    // null, not as an empty string.
                    const std::u16string key = h.key ? Wide(h.key) : std::u16string();
                    bool placement = h.placement;
                    // The language is read when the arrow is shown, not when the table is built,
                    // so a language change in between is respected. The result replaces the hint's
                    // own placement flag.
                    if (h.japanesePlacement)
                        placement = kel::LocaleManager::instance().currentLanguageName == "japanese";
                    t.addArrow(h.name, h.key ? key.c_str() : nullptr, h.target, 330, h.height, placement);
                    break;
                }
                case HINT_REMOVE:
                    t.removeArrow(h.name);
                    break;
                case HINT_HIDE_FOCUS:
                    t.hideFocusCircle();
                    break;
                case HINT_CLEAR:
                    t.clearHints();
                    break;
                }
            }
        }
    }

    // Undoes the one thing a script may leave behind outside the level. Clearing the flag makes a
    // second call harmless, and a script that never guarded the shop does not unregister a guard
    // it does not own.
    void onEnd(GameTutorial&) override
    {
        // A tutorial closed while it guarded the shop must not leave the close button dead.
        if (guardsShop)
            PopupCloseRegistry::Instance().Unregister();
        guardsShop = false;
    }

private:
    static void applyLocks(GameTutorial& runner, const Step& row)
    {
        switch (row.locks) {
        case LOCKS_KEEP:
            break;
        case LOCKS_ALL:
            runner.lockAll();
            break;
        case LOCKS_ALL_BUT:
            // Everything is locked first and the exceptions are reopened after it; the other way
            // round the list would have no effect. Actions opened by an earlier step are therefore
            // shut again unless this step lists them too.
            runner.lockAll();
            for (int32_t action : row.unlocked)
                runner.setLock(action, false);
            break;
        case LOCKS_NONE:
            runner.unlockAll();
            break;
        }
    }

    // Copies a trigger definition into the level's registry. The first entry with the name wins,
    // and a name not in the table adds nothing without any report, so a misspelt one would leave
    // the following wait without its trigger.
    void addTrigger(GameTutorial& runner, const char* name, bool handled)
    {
        for (const TriggerDef& def : triggers) {
            if (std::strcmp(def.name, name) != 0)
                continue;
            runner.tutorial->add(def.name, def.type, def.op, def.value, def.operand);
            // The handler is attached by name, so this comes after the add. It lets the runner
            // react to a trigger that no step waits for, as with the two arrow triggers of the
            // shopping tutorial.
            if (handled)
                runner.tutorial->setHandler(def.name, &runner);
            return;
        }
    }

    // Carries out one command. Most cases hand the numbers straight to the level; the ones that do
    // more are the text, the help flag, the money top-up and the shop guard.
    void run(GameTutorial& runner, const Command& c)
    {
        ITutorial& t = *runner.tutorial;
        switch (c.op) {
        case ADD_TRIGGER:
            addTrigger(runner, c.s, false);
            break;
        case ADD_HANDLED:
            addTrigger(runner, c.s, true);
            break;
        case REMOVE_TRIGGER:
            t.remove(c.s);
            break;
        case SHOW_TEXT: {
            // The wide copy must outlive the call that receives its pointer, so it has a name and
            // its own scope in this case.
            const std::u16string key = Wide(c.s);
            t.showTutorialText(key.c_str(), c.a != 0);
            break;
        }
        case SHOW_DIALOG:
            t.showTutorialDialog(c.a != 0);
            break;
        case NOTE_DIALOG:
            t.noteTutorialDialog(c.a != 0);
            break;
        case PLANT_GRASS:
            t.tutorialPlantGrass(c.a);
            break;
        case START_PRODUCTION:
            t.startProduction(c.a);
            break;
        case COMPLETE_PRODUCTION:
            t.completeProduction(c.a);
            break;
        case DROP_PRODUCT:
            t.dropProductOf(c.a);
            break;
        case DROP_WITH_MOLE:
            t.dropProductWithMole(c.a, c.b);
            break;
        case COLLECT:
            t.collectItems(c.a);
            break;
        case BUY_ANIMAL:
            t.buyAnimal(c.a);
            break;
        case BUY_BUILDING:
            t.tutorialBuyBuilding(c.a);
            break;
        case UPGRADE_BUILDING:
            t.upgradeBuilding(c.a);
            break;
        case LOCK_CAMERA:
            t.lockCamera(c.a != 0);
            break;
        case OPEN_SHOP:
            t.openShop(c.a);
            break;
        case CLOSE_SHOP:
            t.closeShop();
            break;
        case SELECT_SHOP_ITEM:
            t.selectShopItem(c.a);
            break;
        case ORDER_ITEMS:
            t.addOrderItems(c.a, c.b, c.c);
            break;
        case SEND_TRANSPORT:
            t.tutorialSendTransport(c.a);
            break;
        case HIT_MOLES_ONCE:
            t.hitMolesOnce();
            break;
        case HIT_MOLES_FIVE:
            t.hitMolesFiveTimes();
            break;
        case HELP_SEEN:
            // Without a profile there is nothing to mark. The sizeof bound equals the number of
            // flags only while hintShown is an array of one-byte elements; an index outside it is
            // ignored.
            if (ProfileManager* profile = runner.tutorialProfile())
                if (c.a >= 0 && c.a < static_cast<int32_t>(sizeof profile->hintShown))
                    profile->hintShown[c.a] = 1;
            break;
        case FREEZE_COMBO:
            t.freezeCombo(c.a != 0);
            break;
        case COMBO_LIMIT:
            t.setComboLimit(c.a);
            break;
        case COMBO_VALUE:
            t.setComboValue(c.a);
            break;
        case ADD_COMBO:
            t.tutorialAddCombo(c.a);
            break;
        case ADD_OWL:
            t.addOwl();
            break;
        case ADD_BEAR:
            t.addBear();
            break;
        case ADD_SHOOTING:
            t.addShooting();
            break;
        case CLICK_TARGETS:
            t.clickTargets();
            break;
        case BOX_BEARS:
            t.boxBears();
            break;
        case MONEY_AT_LEAST:
            if (ProfileManager* profile = runner.tutorialProfile()) {
                // Only the shortfall is added: with 150 in the profile and a = 200 the player gets
                // 50, with 200 or more nothing. The comparison also guarantees that money is below
                // a, so the cast back to a signed number cannot overflow.
                const uint32_t money = profile->getMoney();
                if (money < static_cast<uint32_t>(c.a))
                    profile->addMoney(c.a - static_cast<int32_t>(money), 6, 0);
            }
            break;
        case GUARD_SHOP_CLOSE:
            if (c.a)
                PopupCloseRegistry::Instance().Register();
            else
                PopupCloseRegistry::Instance().Unregister();
            // Remembered so that onEnd can release the guard if the tutorial stops before the
            // table's own GUARD_SHOP_CLOSE with 0 is reached.
            guardsShop = c.a != 0;
            break;
        case END:
            runner.endScript();
            break;
        }
    }

    std::vector<Step> steps;
    std::vector<TriggerDef> triggers;
    std::vector<HintRow> hintRows;
    // True from GUARD_SHOP_CLOSE 1 until GUARD_SHOP_CLOSE 0 or onEnd; it must change together with
    // the registration in PopupCloseRegistry.
    bool guardsShop = false;
};

// Shorthands of the step tables.
Step SetUp(LockMode locks, std::vector<int32_t> unlocked, std::vector<Command> commands)
{
    return Step{locks, std::move(unlocked), std::move(commands), SET_UP, nullptr, {}};
}
// For steps without exceptions. With LOCKS_ALL_BUT it would pass an empty list and so lock
// everything; AllBut is the form that takes one.
Step SetUp(LockMode locks, std::vector<Command> commands) { return SetUp(locks, {}, std::move(commands)); }
Step AllBut(std::vector<int32_t> unlocked, std::vector<Command> commands)
{
    return SetUp(LOCKS_ALL_BUT, std::move(unlocked), std::move(commands));
}
// Waits for the presenter's next control, so the set-up step before it must show a text with next
// set to 1, as those in the tables do.
Step WaitNext() { return Step{LOCKS_KEEP, {}, {}, ON_NEXT, nullptr, {}}; }
// Waits for a trigger that the set-up step just before has added. The optional commands do the
// player's task on a next press and should bring about what the trigger tests; left out, a press
// does nothing.
Step WaitFor(const char* trigger, std::vector<Command> nextPressed = {})
{
    return Step{LOCKS_KEEP, {}, {}, ON_TRIGGER, trigger, std::move(nextPressed)};
}

const uint32_t GE = TRIGGER_OP_GREATER_EQUAL;
const uint32_t LE = TRIGGER_OP_LESS_EQUAL;
const uint32_t EQ = TRIGGER_OP_EQUAL;

// A trigger of type 0 whose value is a time in milliseconds and whose operand is unused, left at
// 0.
TriggerDef Timer(const char* name, int32_t ms) { return TriggerDef{name, 0, GE, ms, kel::Variable(0)}; }
TriggerDef Event(const char* name, uint32_t type, uint32_t op, int32_t value, int32_t operand)
{
    return TriggerDef{name, type, op, value, kel::Variable(operand)};
}

// Planting, the well, collecting and buying an animal. The dialog is opened once in step 2 and
// stays open to step 16, with only the text changing. Each fallback names the same id as its
// trigger: step 9 collects 301 and tut1_17 tests 301, step 11 buys kind 1 and tut1_24 tests 1.
std::unique_ptr<TutorialScript> Tutorial1()
{
    std::vector<Step> steps = {
        /* 0 */ SetUp(LOCKS_ALL, {S(ADD_TRIGGER, "tut1_1")}),
        /* 1 */ WaitFor("tut1_1"),
        /* 2 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_1_1", 1)}),
        /* 3 */ WaitNext(),
        /* 4 */ AllBut({LOCK_PLANT_GRASS}, {S(ADD_TRIGGER, "tut1_4"), S(SHOW_TEXT, "$tutorial_1_2", 0)}),
        /* 5 */ WaitFor("tut1_4", {C(PLANT_GRASS, 5)}),
        /* 6 */ AllBut({LOCK_WELL}, {C(PLANT_GRASS, 4), S(ADD_TRIGGER, "tut1_13"), S(SHOW_TEXT, "$tutorial_1_3", 0)}),
        /* 7 */ WaitFor("tut1_13", {C(START_PRODUCTION, 101)}),
        /* 8 */ SetUp(LOCKS_ALL, {C(DROP_PRODUCT, 1), S(ADD_TRIGGER, "tut1_17"), S(SHOW_TEXT, "$tutorial_1_4", 0)}),
        /* 9 */ WaitFor("tut1_17", {C(COLLECT, 301)}),
        /* 10 */ AllBut({LOCK_BUY_CHICKEN}, {S(ADD_TRIGGER, "tut1_24"), S(SHOW_TEXT, "$tutorial_1_5", 0)}),
        /* 11 */ WaitFor("tut1_24", {C(BUY_ANIMAL, 1)}),
        /* 12 */ SetUp(LOCKS_ALL, {S(SHOW_TEXT, "$tutorial_1_6", 1)}),
        /* 13 */ WaitNext(),
        /* 14 */ SetUp(LOCKS_ALL, {C(LOCK_CAMERA, 0), S(SHOW_TEXT, "$tutorial_1_9", 1)}),
        /* 15 */ WaitNext(),
        /* 16 */ SetUp(LOCKS_KEEP, {C(SHOW_DIALOG, 0), C(NOTE_DIALOG, 0)}),
        /* 17 */ SetUp(LOCKS_NONE, {C(END)}),
    };
    std::vector<TriggerDef> triggers = {
        Timer("tut1_1", 1000),
        Event("tut1_4", 1, LE, kWater, 4),
        Event("tut1_13", 1, GE, kWater, 1),
        Event("tut1_17", 1, GE, 301, 1),
        Event("tut1_24", 1, GE, 1, 2),
    };
    std::vector<HintRow> hintRows = {
        {2, {Add("tut1_2", nullptr, 1)}},
        {4, {Remove("tut1_2"), Add("tut1_6", nullptr, 1000)}},
        {6, {Remove("tut1_6"), Add("tut1_12", nullptr, 100)}},
        {8, {Remove("tut1_12"), Add("tut1_17", nullptr, 301)}},
        {10, {Remove("tut1_17"), Add("tut1_24", nullptr, 1010)}},
        {12, {HideFocus(), Remove("tut1_24")}},
        {17, {Clear()}},
    };
    return std::make_unique<TableScript>(std::move(steps), std::move(triggers), std::move(hintRows));
}

// Building, storage, production, selling and moles. Trigger names do not follow the step numbers:
// tut2_22 belongs to steps 22 and 23, but tut2_23 to steps 14 and 15. Steps 27 and 29 are pure
// pauses of 3000 and 1500 ms that a next press does not shorten.
std::unique_ptr<TutorialScript> Tutorial2()
{
    std::vector<Step> steps = {
        /* 0 */ SetUp(LOCKS_ALL, {S(ADD_TRIGGER, "tut2_1")}),
        /* 1 */ WaitFor("tut2_1"),
        /* 2 */
        AllBut({LOCK_BUILD_MIXER}, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_2_1", 0), S(ADD_TRIGGER, "tut2_7")}),
        /* 3 */ WaitFor("tut2_7", {C(BUY_BUILDING, 111)}),
        /* 4 */ SetUp(LOCKS_ALL, {S(SHOW_TEXT, "$tutorial_2_2", 1)}),
        /* 5 */ WaitNext(),
        /* 6 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 0), C(DROP_PRODUCT, 1), S(ADD_TRIGGER, "tut2_11")}),
        /* 7 */ WaitFor("tut2_11", {C(COLLECT, 301)}),
        /* 8 */ AllBut({LOCK_STORAGE}, {S(ADD_TRIGGER, "tut2_15")}),
        /* 9 */ WaitFor("tut2_15", {C(OPEN_SHOP, 1)}),
        /* 10 */ AllBut({LOCK_SHOP_CLOSE}, {S(ADD_TRIGGER, "tut2_17")}),
        /* 11 */ WaitFor("tut2_17", {C(CLOSE_SHOP)}),
        /* 12 */ AllBut({LOCK_MIXER}, {S(ADD_TRIGGER, "tut2_21")}),
        /* 13 */ WaitFor("tut2_21", {C(START_PRODUCTION, 111)}),
        /* 14 */ SetUp(LOCKS_ALL, {S(ADD_TRIGGER, "tut2_23")}),
        /* 15 */ WaitFor("tut2_23", {C(COMPLETE_PRODUCTION, 111)}),
        /* 16 */ SetUp(LOCKS_ALL, {S(ADD_TRIGGER, "tut2_27")}),
        /* 17 */ WaitFor("tut2_27", {C(COLLECT, 302)}),
        /* 18 */ AllBut({LOCK_TRUCK}, {S(ADD_TRIGGER, "tut2_33")}),
        /* 19 */ WaitFor("tut2_33", {C(OPEN_SHOP, 1)}),
        /* 20 */
        SetUp(LOCKS_ALL, {C(SELECT_SHOP_ITEM, 302), C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_2_8", 1)}),
        /* 21 */ WaitNext(),
        /* 22 */ AllBut({LOCK_SHOP_LOAD}, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut2_22")}),
        /* 23 */ WaitFor("tut2_22", {C(ORDER_ITEMS, 1, 302, 1)}),
        /* 24 */ AllBut({LOCK_SHOP_SEND}, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut2_48")}),
        /* 25 */ WaitFor("tut2_48", {C(SEND_TRANSPORT, 1)}),
        /* 26 */ AllBut({LOCK_SHOP_SEND}, {S(ADD_TRIGGER, "tut2_46")}),
        /* 27 */ WaitFor("tut2_46"),
        /* 28 */ SetUp(LOCKS_ALL, {C(DROP_WITH_MOLE, 1, 0), S(ADD_TRIGGER, "tut2_28n")}),
        /* 29 */ WaitFor("tut2_28n"),
        /* 30 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_2_11", 1)}),
        /* 31 */ WaitNext(),
        /* 32 */ AllBut({LOCK_HIT_MOLE}, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut2_56")}),
        /* 33 */ WaitFor("tut2_56", {C(HIT_MOLES_ONCE)}),
        /* 34 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_2_13", 1)}),
        /* 35 */ WaitNext(),
        /* 36 */ AllBut({LOCK_HIT_MOLE}, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut2_34")}),
        /* 37 */ WaitFor("tut2_34", {C(HIT_MOLES_FIVE)}),
        /* 38 */ SetUp(LOCKS_ALL, {C(HELP_SEEN, 16), C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_2_14", 1)}),
        /* 39 */ WaitNext(),
        /* 40 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 0), C(NOTE_DIALOG, 0)}),
        /* 41 */ SetUp(LOCKS_NONE, {C(END)}),
    };
    std::vector<TriggerDef> triggers = {
        Timer("tut2_1", 1000),         Event("tut2_7", 1, GE, 111, 1),  Event("tut2_11", 1, GE, 301, 1),
        Event("tut2_15", 8, EQ, 0, 0), Event("tut2_17", 8, EQ, 2, 0),   Event("tut2_21", 17, GE, 111, 1),
        Event("tut2_23", 2, GE, 302, 1), Event("tut2_27", 1, GE, 302, 1), Event("tut2_33", 8, EQ, 0, 0),
        Event("tut2_22", 9, GE, 302, 1), Event("tut2_48", 8, GE, 4, 0),  Timer("tut2_46", 3000),
        Timer("tut2_28n", 1500),       Event("tut2_56", 4, EQ, 1, 0),   Event("tut2_34", 4, EQ, 2, 0),
    };
    // Add has no argument for the language flag, so this hint is built apart, changed, and then
    // copied into row 8.
    Hint storage = Add("tut2_arrow8", "$tutorial_2_3", 105, 130);
    storage.japanesePlacement = true;
    std::vector<HintRow> hintRows = {
        {2, {Add("tut2_arrow5", nullptr, 1301)}},
        {4, {Remove("tut2_arrow5")}},
        {6, {Add("tut12_arrow6", nullptr, 301)}},
        {8, {Remove("tut12_arrow6"), storage}},
        {10, {Remove("tut2_arrow8"), Add("tut2_arrow17", "$tutorial_2_4", 1030)}},
        {12, {Remove("tut2_arrow17"), Remove("tut2_arrow17_text"), Add("tut2_arrow19", "$tutorial_2_5", 110)}},
        {14, {Remove("tut2_arrow19")}},
        {16, {Remove("tut2_arrow19"), Add("tut2_arrow14x", nullptr, 302)}},
        {18, {Remove("tut2_arrow14x"), Add("tut2_arrow31", "$tutorial_2_6", 200)}},
        {20, {Add("tut2_arrow35", nullptr, 1041), Remove("tut2_arrow31")}},
        {24, {Remove("tut2_arrow35"), Add("tut2_arrow46", "$tutorial_2_9", 1031)}},
        {26, {Remove("tut2_arrow35"), Remove("tut2_arrow46"), Remove("tut2_arrow46_text")}},
        {32, {Add("tut2_arrow56", "$tutorial_2_12", 12)}},
        {38, {Remove("tut2_arrow56")}},
        {41, {Clear()}},
    };
    return std::make_unique<TableScript>(std::move(steps), std::move(triggers), std::move(hintRows));
}

// The combo numbers belong together. Step 0 limits the combo to 19, step 22 sets it to 19 and
// lifts the limit with 0, and tut3_33 tests for at least 20, so the single point of step 25 is
// enough. Likewise step 31 upgrades 111, which buys 112, the uid tut3_41 tests; step 28 first
// raises the money to 200.
std::unique_ptr<TutorialScript> Tutorial3()
{
    std::vector<Step> steps = {
        /* 0 */ SetUp(LOCKS_ALL, {C(FREEZE_COMBO, 1), C(COMBO_LIMIT, 19), S(ADD_TRIGGER, "tut3_1")}),
        /* 1 */ WaitFor("tut3_1"),
        /* 2 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_3_1", 1)}),
        /* 3 */ WaitNext(),
        /* 4 */ SetUp(LOCKS_ALL, {S(SHOW_TEXT, "$tutorial_3_2", 1)}),
        /* 5 */ WaitNext(),
        /* 6 */ AllBut({LOCK_PLANT_GRASS}, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut3_11")}),
        /* 7 */ WaitFor("tut3_11", {C(PLANT_GRASS, 5)}),
        /* 8 */ SetUp(LOCKS_ALL, {C(PLANT_GRASS, 4), C(ADD_OWL), S(ADD_TRIGGER, "tut3_12")}),
        /* 9 */ WaitFor("tut3_12"),
        /* 10 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_3_4", 1)}),
        /* 11 */ WaitNext(),
        /* 12 */ AllBut({LOCK_AMBIENT_TARGET}, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut3_17")}),
        /* 13 */ WaitFor("tut3_17", {C(CLICK_TARGETS)}),
        /* 14 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_3_6", 1)}),
        /* 15 */ WaitNext(),
        /* 16 */ SetUp(LOCKS_ALL, {C(ADD_BEAR), S(SHOW_TEXT, "$tutorial_3_7", 1)}),
        /* 17 */ WaitNext(),
        /* 18 */ AllBut({LOCK_BEAR}, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut3_24")}),
        /* 19 */ WaitFor("tut3_24"),
        /* 20 */
        AllBut({LOCK_BEAR}, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_3_9", 0), S(ADD_TRIGGER, "tut3_27")}),
        /* 21 */ WaitFor("tut3_27", {C(BOX_BEARS)}),
        /* 22 */ SetUp(LOCKS_ALL, {C(COMBO_VALUE, 19), C(COMBO_LIMIT, 0), S(SHOW_TEXT, "$tutorial_3_10", 1)}),
        /* 23 */ WaitNext(),
        /* 24 */
        AllBut({LOCK_AMBIENT_TARGET}, {C(LOCK_CAMERA, 1), C(ADD_SHOOTING), C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut3_33")}),
        /* 25 */ WaitFor("tut3_33", {C(ADD_COMBO, 1)}),
        /* 26 */ SetUp(LOCKS_ALL, {C(LOCK_CAMERA, 0), C(FREEZE_COMBO, 0), C(SHOW_DIALOG, 1)}),
        /* 27 */ SetUp(LOCKS_KEEP, {}),
        /* 28 */ SetUp(LOCKS_ALL, {C(MONEY_AT_LEAST, 200), S(SHOW_TEXT, "$tutorial_3_12", 1)}),
        /* 29 */ WaitNext(),
        /* 30 */ AllBut({LOCK_BUILD_MIXER}, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut3_41")}),
        /* 31 */ WaitFor("tut3_41", {C(UPGRADE_BUILDING, 111)}),
        /* 32 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_3_14", 1)}),
        /* 33 */ WaitNext(),
        /* 34 */ SetUp(LOCKS_NONE, {C(SHOW_DIALOG, 0), C(NOTE_DIALOG, 0), C(END)}),
    };
    std::vector<TriggerDef> triggers = {
        Timer("tut3_1", 1000),           Event("tut3_11", 1, LE, kWater, 4), Timer("tut3_12", 1000),
        Event("tut3_17", 5, LE, 13, 0),  Timer("tut3_24", 2000),             Event("tut3_27", 6, LE, 1, 0),
        Event("tut3_33", 3, GE, 0, 20),  Event("tut3_41", 1, GE, 112, 1),
    };
    std::vector<HintRow> hintRows = {
        {2, {Add("tut3_arrow5", nullptr, 1020)}},
        {6, {Remove("tut3_arrow5"), Add("tut3_arrow10", "$tutorial_3_3", 1000)}},
        {8, {Remove("tut3_arrow10")}},
        {12, {Add("tut3_arrow15", "$tutorial_3_5", 13)}},
        {14, {Remove("tut3_arrow15")}},
        {20, {Add("tut3_arrow23", nullptr, 5)}},
        {24, {Add("tut3_arrow24_x", nullptr, 17)}},
        {26, {HideFocus(), Remove("tut3_arrow24_x")}},
        {28, {Add("tut3_arrow39", "$tutorial_3_13", 1300, 70)}},
        {32, {Remove("tut3_arrow39")}},
        {34, {Clear()}},
    };
    return std::make_unique<TableScript>(std::move(steps), std::move(triggers), std::move(hintRows));
}

// Buying an animal of kind 4 and collecting item 326. Step 6 closes the dialog while tut4_12 is
// awaited, and that wait has no fallback, so a next press cannot hurry it; step 8 opens the dialog
// again for the collecting.
std::unique_ptr<TutorialScript> Tutorial4()
{
    std::vector<Step> steps = {
        /* 0 */ SetUp(LOCKS_ALL, {S(ADD_TRIGGER, "tut4_1")}),
        /* 1 */ WaitFor("tut4_1"),
        /* 2 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_4_1", 1)}),
        /* 3 */ WaitNext(),
        /* 4 */
        AllBut({LOCK_BUY_PIG}, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_4_3", 0), S(ADD_TRIGGER, "tut4_10")}),
        /* 5 */ WaitFor("tut4_10", {C(BUY_ANIMAL, 4)}),
        /* 6 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut4_12")}),
        /* 7 */ WaitFor("tut4_12"),
        /* 8 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_4_5", 0), S(ADD_TRIGGER, "tut4_18")}),
        /* 9 */ WaitFor("tut4_18", {C(COLLECT, 326)}),
        /* 10 */ SetUp(LOCKS_ALL, {S(ADD_TRIGGER, "tut4_20")}),
        /* 11 */ WaitFor("tut4_20"),
        /* 12 */ SetUp(LOCKS_ALL, {S(SHOW_TEXT, "$tutorial_4_7", 1)}),
        /* 13 */ WaitNext(),
        /* 14 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 0), C(NOTE_DIALOG, 0)}),
        /* 15 */ SetUp(LOCKS_NONE, {C(END)}),
    };
    std::vector<TriggerDef> triggers = {
        Timer("tut4_1", 1000), Event("tut4_10", 1, GE, 4, 1), Event("tut4_12", 2, GE, 326, 1),
        Event("tut4_18", 1, EQ, 326, 1), Timer("tut4_20", 1500),
    };
    std::vector<HintRow> hintRows = {
        {4, {Add("tut4_arrow10", "$tutorial_4_4", 1011)}},
        {6, {HideFocus(), Remove("tut4_arrow10")}},
        {8, {Add("tut4_arrow16", "$tutorial_4_6", 326)}},
        {10, {Remove("tut4_arrow16")}},
        {15, {Clear()}},
    };
    return std::make_unique<TableScript>(std::move(steps), std::move(triggers), std::move(hintRows));
}

// Ordering item 308 by plane. Step 9's fallback must order before it sends. The two arrow triggers
// are removed after END in the same row, because once END has run the step lies past the table and
// a further row would never be reached.
std::unique_ptr<TutorialScript> Tutorial7()
{
    // Shared by steps 6 and 8: every AllBut locks everything anew, so the second step has to list
    // the same actions to keep them open.
    const std::vector<int32_t> shopping = {LOCK_SHOP_SEND, LOCK_SHOP_SELECT_308, LOCK_SHOP_QUANTITY, LOCK_SHOP_LOAD};
    std::vector<Step> steps = {
        /* 0 */ SetUp(LOCKS_ALL, {S(ADD_TRIGGER, "tut7_1")}),
        /* 1 */ WaitFor("tut7_1"),
        /* 2 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_7_1", 1)}),
        /* 3 */ WaitNext(),
        /* 4 */ AllBut({LOCK_PLANE}, {C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut7_8")}),
        /* 5 */ WaitFor("tut7_8", {C(OPEN_SHOP, 2)}),
        /* 6 */ AllBut(shopping, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_7_3", 1)}),
        /* 7 */ WaitNext(),
        /* 8 */
        AllBut(shopping, {C(GUARD_SHOP_CLOSE, 1), S(ADD_HANDLED, "tut7_close_arrow"), S(ADD_HANDLED, "tut7_sugar_arrow"),
                          C(SHOW_DIALOG, 0), S(ADD_TRIGGER, "tut7_12")}),
        /* 9 */ WaitFor("tut7_12", {C(ORDER_ITEMS, 2, 308, 1), C(SEND_TRANSPORT, 2)}),
        /* 10 */ SetUp(LOCKS_ALL, {C(GUARD_SHOP_CLOSE, 0), S(ADD_TRIGGER, "tut7_14")}),
        /* 11 */ WaitFor("tut7_14"),
        /* 12 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 1), S(SHOW_TEXT, "$tutorial_7_4", 1)}),
        /* 13 */ WaitNext(),
        /* 14 */ SetUp(LOCKS_ALL, {S(SHOW_TEXT, "$tutorial_7_5", 1)}),
        /* 15 */ WaitNext(),
        /* 16 */ SetUp(LOCKS_ALL, {C(SHOW_DIALOG, 0), C(NOTE_DIALOG, 0)}),
        /* 17 */ SetUp(LOCKS_NONE, {C(END), S(REMOVE_TRIGGER, "tut7_close_arrow"), S(REMOVE_TRIGGER, "tut7_sugar_arrow")}),
    };
    // tut7_close_arrow is written out instead of using Event, whose int32_t operand would convert
    // kShopClose before it reaches the Variable.
    std::vector<TriggerDef> triggers = {
        Timer("tut7_1", 1000),
        Event("tut7_8", 8, EQ, 1, 0),
        TriggerDef{"tut7_close_arrow", 7, EQ, 0, kel::Variable(PopupCloseRegistry::kShopClose)},
        Event("tut7_sugar_arrow", 9, GE, 308, 1),
        Event("tut7_12", 8, EQ, 5, 0),
        Timer("tut7_14", 1000),
    };
    std::vector<HintRow> hintRows = {
        {4, {Add("tut7_arrow6", "$tutorial_7_2", 205)}},
        {6, {Remove("tut7_arrow6")}},
        {17, {Clear()}},
    };
    return std::make_unique<TableScript>(std::move(steps), std::move(triggers), std::move(hintRows));
}

} // namespace

// Gives the runner a freshly built script for tutorials 1 to 4 and 7, handing over ownership with
// each; 5 and 6 get none here. The number is the key of the script, so it must match the tutorial
// that the table was written for.
void InstallTutorialScripts(GameTutorial& runner)
{
    runner.setScript(1, Tutorial1());
    runner.setScript(2, Tutorial2());
    runner.setScript(3, Tutorial3());
    runner.setScript(4, Tutorial4());
    runner.setScript(7, Tutorial7());
}

} // namespace vdr
