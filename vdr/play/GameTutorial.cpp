// The tutorial runner: locks, the step skeleton and its waits, the close check, the money veto and the help descriptions.
#include "play/GameTutorial.h"

#include "core/Log.h"
#include "play/Tutorial.h"
#include "play/TutorialScripts.h"
#include "profile/ProfileManager.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace vdr {

namespace {

// A help notification: the profile flag that marks it seen, its trigger and what it does when it fires.
struct HelpRow {
    // Index into the profile's hintShown; once that entry is set, initHelpNotifications no longer
    // registers the row.
    int32_t flag;
    const char* trigger;
    uint32_t event;
    int32_t id;
    int32_t value;
    uint32_t op;
    // 0: only the flag; > 0: queues that description; a "_wait" row adds its delayed trigger instead.
    int32_t description;
    // Zero also selects the immediate branch in onTrigger, so a "_wait" name and a non-zero delay
    // must go together: the waiting branch cuts five characters off the name unchecked.
    uint32_t delayMs;
};

// onTrigger finds a row by its name alone, so names must be unique, both as written and with
// "_wait" removed. Row order does not matter.
const HelpRow kHelpRows[] = {
    {10, "help_notification_bear", 1, 5, 1, TRIGGER_OP_GREATER_EQUAL, 0, 0},
    {11, "help_notification_cow_wait", 1, 2, 1, TRIGGER_OP_GREATER_EQUAL, 1, 2000},
    {12, "help_notification_pig", 1, 4, 1, TRIGGER_OP_GREATER_EQUAL, 0, 0},
    {13, "help_notification_sheep_wait", 1, 7, 1, TRIGGER_OP_GREATER_EQUAL, 2, 2000},
    {14, "help_notification_cat_wait", 1, 6, 1, TRIGGER_OP_GREATER_EQUAL, 3, 2000},
    {15, "help_notification_dog_wait", 1, 3, 1, TRIGGER_OP_GREATER_EQUAL, 4, 2000},
    {16, "help_notification_mole_low", 2, 9, 1, TRIGGER_OP_GREATER_EQUAL, 0, 0},
    {17, "help_notification_mole_mid_wait", 2, 10, 1, TRIGGER_OP_GREATER_EQUAL, 5, 500},
    {18, "help_notification_mole_hard_wait", 2, 11, 1, TRIGGER_OP_GREATER_EQUAL, 6, 500},
    {19, "help_notification_dryer", 1, 116, 1, TRIGGER_OP_GREATER_EQUAL, 7, 0},
    {20, "help_notification_bakery", 1, 121, 1, TRIGGER_OP_GREATER_EQUAL, 8, 0},
    {21, "help_notification_confect", 1, 126, 1, TRIGGER_OP_GREATER_EQUAL, 9, 0},
    {22, "help_notification_separator", 1, 136, 1, TRIGGER_OP_GREATER_EQUAL, 10, 0},
    {23, "help_notification_butter", 1, 141, 1, TRIGGER_OP_GREATER_EQUAL, 11, 0},
    {24, "help_notification_cheese", 1, 151, 1, TRIGGER_OP_GREATER_EQUAL, 12, 0},
    {25, "help_notification_butchery", 1, 131, 1, TRIGGER_OP_GREATER_EQUAL, 13, 0},
    {26, "help_notification_sausage", 1, 156, 1, TRIGGER_OP_GREATER_EQUAL, 14, 0},
    {27, "help_notification_smoke", 1, 176, 1, TRIGGER_OP_GREATER_EQUAL, 15, 0},
    {28, "help_notification_grill", 1, 181, 1, TRIGGER_OP_GREATER_EQUAL, 16, 0},
    {29, "help_notification_spinner", 1, 146, 1, TRIGGER_OP_GREATER_EQUAL, 17, 0},
    {30, "help_notification_weaver", 1, 166, 1, TRIGGER_OP_GREATER_EQUAL, 18, 0},
    {31, "help_notification_paint", 1, 161, 1, TRIGGER_OP_GREATER_EQUAL, 19, 0},
    {32, "help_notification_studio", 1, 171, 1, TRIGGER_OP_GREATER_EQUAL, 20, 0},
    {34, "help_notification_replace", 11, 0, 8, TRIGGER_OP_EQUAL, 43, 0},
};

// Description number -> the target code of its arrow.
struct DescriptionTarget {
    int32_t description;
    int32_t target;
};

// A queued description without an entry here is still shown, just without an arrow.
const DescriptionTarget kDescriptionTargets[] = {
    {1, 2},    {2, 7},    {3, 6},    {4, 3},    {5, 10},   {6, 11},   {7, 115},  {8, 120},  {9, 125},  {10, 135},
    {11, 140}, {12, 150}, {13, 130}, {14, 155}, {15, 175}, {16, 180}, {17, 145}, {18, 165}, {19, 160}, {20, 170},
    {43, 1302},
};

const char kWaitSuffix[] = "_wait";

bool EndsWithWait(std::string_view name)
{
    // The array size includes the terminating zero, hence the minus one: five characters. A name
    // that is nothing but the suffix does not count.
    const size_t n = sizeof kWaitSuffix - 1;
    return name.size() > n && name.compare(name.size() - n, n, kWaitSuffix) == 0;
}

std::string DescriptionArrowName(int32_t number)
{
    // The prefix takes 12 characters and a 32-bit number at most 11, so 32 bytes hold the name and
    // its terminator.
    char name[32];
    std::snprintf(name, sizeof name, "description_%d", static_cast<int>(number));
    return name;
}

std::u16string DescriptionKey(int32_t number)
{
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, "$description_%d", static_cast<int>(number));
    // Widening char by char is enough because the key is plain ASCII.
    return std::u16string(narrow, narrow + std::strlen(narrow));
}

} // namespace

// The script slots are already constructed when the body runs, so the installer can work on this
// object.
GameTutorial::GameTutorial(ITutorial* tutorial) : tutorial(tutorial) { InstallTutorialScripts(*this); }

GameTutorial::~GameTutorial() = default;

void GameTutorial::setLock(int32_t action, bool locked)
{
    if (action < 0 || action >= kActions) {
        kel::Log::instance().error("GameLock::setLock() Unknown action %d\n", static_cast<int>(action));
        return;
    }
    locks[action] = locked;
}

bool GameTutorial::IsTutorialLevel(int32_t levelIndex)
{
    return levelIndex == 0 || levelIndex == 1 || levelIndex == 2 || levelIndex == 3 || levelIndex == 6;
}

// Without a profile, -1 matches no tutorial level, so isMoneyChangeAllowed then permits
// everything.
int32_t GameTutorial::currentLevelIndex() const { return runnerProfile ? runnerProfile->currentLevel : -1; }

void GameTutorial::initHelpNotifications(ProfileManager& profile)
{
    // The pointer is kept without ownership and used in later frames, so the profile must outlive
    // its use here.
    runnerProfile = &profile;
    unlockAll();
    step = 0;
    tutorialActive = true;
    descriptionShowing = false;
    if (tutorial) {
        tutorial->removeByPrefix("tut");
        // The delayed triggers also begin with "help", so a delay still running is dropped. Its
        // flag is not yet set, so the waiting row is registered again below.
        tutorial->removeByPrefix("help");
        for (const HelpRow& row : kHelpRows) {
            if (profile.hintsOff || profile.hintShown[row.flag])
                continue;
            tutorial->add(row.trigger, row.event, row.op, row.id, kel::Variable(row.value));
            tutorial->setHandler(row.trigger, this);
        }
    }
    tutorialActive = IsTutorialLevel(profile.currentLevel) && !profile.tutorialOff;
    profile.tutorialRunning = tutorialActive ? 1 : 0;
}

void GameTutorial::setScript(int32_t number, std::unique_ptr<TutorialScript> script)
{
    // Slot 0 is never filled, so number 0 can stand for no tutorial. A script given for a number
    // out of range is destroyed on return.
    if (number > 0 && number < kTutorialNumbers)
        scripts[number] = std::move(script);
}

void GameTutorial::runTutorial(int32_t number)
{
    if (tutorialActive) {
        // The close check must come before the step, since it can clear tutorialActive, which is
        // why the flag is tested again below.
        finish();
        // The frame in which the tutorial ends runs no step: a set-up step would lock all again.
        if (tutorialActive) {
            if (number > 0 && number < kTutorialNumbers && scripts[number])
                scripts[number]->runStep(*this, step);
            // runStep may have advanced the step, so the arrows are those of the last step
            // completed: waiting in step 3 shows the arrows of 2, and once the wait is over those
            // of 3. If the script has just ended, this call clears the hints instead.
            tutorialHints(number, step - 1);
        }
    }
    // Runs with or without an active tutorial, so the caller must keep calling runTutorial after
    // the tutorial has ended.
    if (tutorial)
        tutorial->updateGame();
}

void GameTutorial::tutorialHints(int32_t number, int32_t n)
{
    if (!tutorialActive) {
        if (tutorial)
            tutorial->clearHints();
        return;
    }
    if (number > 0 && number < kTutorialNumbers && scripts[number])
        scripts[number]->hints(*this, n);
}

bool GameTutorial::nextOnDialogClick()
{
    if (!tutorial || !tutorial->takeNextPressed())
        return false;
    ++step;
    return true;
}

bool GameTutorial::nextOnTrigger(const std::string& name)
{
    TriggerRecord* record = tutorial ? tutorial->find(name) : nullptr;
    // The fired mark is left as it is, so a later wait on the same record passes at once unless
    // something resets it. A trigger that was never added keeps the step waiting.
    if (!record || !record->fired)
        return false;
    ++step;
    return true;
}

void GameTutorial::finish()
{
    if (tutorial && tutorial->takeTutorialClosed()) {
        // Switching tutorials off in the profile makes initHelpNotifications leave later tutorial
        // levels without one too.
        if (runnerProfile)
            runnerProfile->setTutorialOff(true);
        endTutorial();
        return;
    }
    // Covers tutorials switched off elsewhere, with no close press on this dialog.
    if (IsTutorialLevel(currentLevelIndex()) && runnerProfile && runnerProfile->tutorialOff)
        endTutorial();
}

void GameTutorial::endTutorial()
{
    const int32_t number = TutorialNumberOf(currentLevelIndex());
    // The script's clean-up comes first, while its triggers, arrows and locks are still in place.
    if (number > 0 && scripts[number])
        scripts[number]->onEnd(*this);
    tutorialActive = false;
    if (runnerProfile)
        runnerProfile->tutorialRunning = 0;
    if (tutorial) {
        // Only "tut" triggers go; the help notifications stay registered and can still fire.
        tutorial->removeByPrefix("tut");
        tutorial->clearSavedStatus();
        tutorial->showTutorialDialog(false);
        tutorial->noteTutorialDialog(false);
        tutorial->freezeCombo(true);
        tutorial->setComboLimit(19);
        tutorial->clearHints();
    }
    unlockAll();
}

// Unlike endTutorial, this neither calls onEnd nor touches triggers, dialog or combo, so a
// script's last step must have dealt with those itself.
void GameTutorial::endScript()
{
    unlockAll();
    tutorialActive = false;
    if (runnerProfile)
        runnerProfile->tutorialRunning = 0;
    if (tutorial)
        tutorial->clearSavedStatus();
}

// Judges by level and step without looking at tutorialActive, so it is to be asked only while the
// tutorial runs; otherwise the limits would outlast it.
bool GameTutorial::isMoneyChangeAllowed(int32_t reason, int32_t uid) const
{
    // Reasons 5 and 6 pass except in the steps singled out below. On level 0, step 10 accepts
    // reason 5, while step 11 accepts only reason 0 with uid 1 and refuses 5.
    const bool earned = reason == 5 || reason == 6;
    switch (currentLevelIndex()) {
    case 0:
        if (step == 7)
            return reason == 3;
        if (step == 11)
            return reason == 0 && uid == 1;
        return earned;
    case 1:
        if (step == 3)
            return reason == 1 && uid == 111;
        return earned;
    case 3:
        if (step == 5)
            return reason == 0 && uid == 4;
        return earned;
    case 6:
        if (step == 9)
            return reason == 4;
        return earned;
    // Level 2 lands here too: it is a tutorial level, but its steps restrict no money change.
    default:
        return true;
    }
}

void GameTutorial::queueDescription(int32_t number, int32_t flag)
{
    descriptionQueue.push_back(number);
    // The flag is set on queuing, not on showing. sizeof gives bytes, so this bound equals the
    // entry count only while an entry is one byte.
    if (runnerProfile && flag >= 0 && flag < static_cast<int32_t>(sizeof runnerProfile->hintShown))
        runnerProfile->hintShown[flag] = 1;
}

void GameTutorial::onTrigger(TriggerRecord& record)
{
    if (!tutorial)
        return;
    // The record may go while the arrows or the triggers change: every branch reads the name before it changes
    // them, and returns after.
    const std::string& name = record.name;
    if (name == "tut7_close_arrow") {
        // Clearing the mark and the data re-arms the trigger, so the choice between the two arrows
        // can be made again when the plane's order list changes.
        record.fired = false;
        record.data1 = kel::Variable();
        const bool ordered = runnerProfile && !runnerProfile->orders[ProfileManager::kPlane].empty();
        if (ordered) {
            if (!tutorial->hasArrow("tut2_arrow36x"))
                tutorial->addArrow("tut2_arrow36x", nullptr, 1031, 330, 150, false);
            tutorial->removeArrow("tut2_arrow35x");
        } else if (!tutorial->hasArrow("tut2_arrow35x")) {
            tutorial->addArrow("tut2_arrow35x", nullptr, 1042, 330, 150, false);
        }
        return;
    }
    if (name == "tut7_sugar_arrow") {
        if (tutorial->hasArrow("tut2_arrow35x"))
            tutorial->removeArrow("tut2_arrow35x");
        return;
    }
    for (const HelpRow& row : kHelpRows) {
        const std::string_view trigger = row.trigger;
        if (row.delayMs == 0) {
            if (name != trigger)
                continue;
            if (row.description > 0)
                queueDescription(row.description, row.flag);
            else if (runnerProfile)
                runnerProfile->hintShown[row.flag] = 1;
            return;
        }
        // A waiting row adds its delayed trigger (the name without "_wait"), which queues the description.
        const std::string_view delayed = trigger.substr(0, trigger.size() - (sizeof kWaitSuffix - 1));
        if (name == trigger && EndsWithWait(trigger)) {
            // An owned copy is needed: the view is not zero-terminated where the suffix was cut,
            // and the added name is used twice.
            const std::string added(delayed);
            // For the cow row this adds "help_notification_cow" with event 0 and 2000 in the id
            // argument. When it fires, the branch below queues description 1 and sets flag 11.
            tutorial->add(added, 0, TRIGGER_OP_GREATER_EQUAL, static_cast<int32_t>(row.delayMs), kel::Variable());
            tutorial->setHandler(added, this);
            return;
        }
        if (name == delayed) {
            queueDescription(row.description, row.flag);
            return;
        }
    }
}

void GameTutorial::showNextDescription()
{
    if (!tutorial)
        return;
    if (descriptionShowing) {
        if (tutorial->takeNextPressed()) {
            tutorial->showTutorialDialog(false);
            descriptionShowing = false;
            // The arrow's name is rebuilt from currentDescription, which must therefore not change
            // while a description is showing.
            tutorial->removeArrow(DescriptionArrowName(currentDescription));
        }
        // Returning even after a close means the next queued description appears on a later call
        // at the earliest.
        return;
    }
    if (descriptionQueue.empty())
        return;
    currentDescription = descriptionQueue.front();
    descriptionQueue.pop_front();
    tutorial->showTutorialDialog(true);
    const std::u16string key = DescriptionKey(currentDescription);
    tutorial->showTutorialText(key.c_str(), true);
    tutorial->hideTutorialCloseButton(true);
    descriptionShowing = true;
    for (const DescriptionTarget& row : kDescriptionTargets) {
        if (row.description == currentDescription) {
            tutorial->addArrow(DescriptionArrowName(currentDescription), nullptr, row.target, 330, 150, false);
            break;
        }
    }
}

void GameTutorial::reapplySteps(int32_t tutorialNumber)
{
    if (!tutorialActive || !tutorial)
        return;
    tutorial->clearHints();
    if (tutorialNumber != 1 && tutorialNumber != 2 && tutorialNumber != 3 && tutorialNumber != 4 && tutorialNumber != 7)
        return;
    // Replays the arrow changes in order, since a step's hints may remove arrows of earlier ones.
    // At step 3 it runs 0, 1 and 2, ending on the same step as runTutorial.
    for (int32_t n = 0; n < step; ++n)
        tutorialHints(tutorialNumber, n);
}

} // namespace vdr
