// The tutorial runner's locks and its per-attempt decision.
#include "play/GameTutorial.h"

#include "play/Tutorial.h"
#include "profile/ProfileManager.h"

namespace vdr {

GameTutorial::GameTutorial(ITutorial* tutorial) : tutorial(tutorial) {}

void GameTutorial::onTrigger(TriggerRecord&) {}

void GameTutorial::initHelpNotifications(ProfileManager& profile)
{
    unlockAll();
    step = 0;
    tutorialActive = true;
    descriptionShowing = false;
    if (tutorial) {
        tutorial->removeByPrefix("tut");
        tutorial->removeByPrefix("help");
    }
    const int32_t level = profile.currentLevel;
    const bool tutorialLevel = level == 0 || level == 1 || level == 2 || level == 3 || level == 6;
    tutorialActive = tutorialLevel && !profile.tutorialOff;
    profile.tutorialRunning = tutorialActive ? 1 : 0;
}

} // namespace vdr
