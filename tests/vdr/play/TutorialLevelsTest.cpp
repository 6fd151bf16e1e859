// The tutorial levels played end to end headless on the manual clock: every wait answered by the presenter's next
// control only; afterwards the tutorial is over, the locks are clear and the combometer runs free.
#include "LevelDriver.h"

#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "ui/CutsceneMenu.h"
#include "ui/GameControls.h"
#include "ui/PopupCloseRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using level_driver::LevelDriver;

constexpr unsigned kSeed = 5;

// The presenter's next control, pressed as its click would (its handler answers a click whether or not the
// text's next arrow shows, which is how a wait without a shown text takes the player's "do it for me").
void PressNext(LevelDriver& driver)
{
    vdr::GameMenu* hud = driver.hud();
    ASSERT_NE(hud, nullptr);
    kel::GUI::Window* window = hud->presenterMenu()->getWindow("cutscene");
    ASSERT_NE(window, nullptr);
    kel::GUI::Control* next = vdr::FindControl(window, "cutscene-skip");
    ASSERT_NE(next, nullptr);
    kel::GUI::ControlEvent event{};
    event.code = kel::GUI::EVENT_CLICK;
    static_cast<vdr::CutsceneMenu*>(hud)->CutsceneMenu::onControlEvent(next, event);
}

// Opens the level and leaves its goals screen for play.
void Open(LevelDriver& driver, int32_t index)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.tutorialOff = 0;
    ASSERT_TRUE(driver.openLevel(index, kSeed));
    vdr::SceneGamePlay* scene = driver.level();
    ASSERT_TRUE(scene->tutorialActive) << index;
    for (int i = 0; i < 10 && scene->getStatus() != vdr::GAME_STATUS_GOALS_SCREEN; ++i)
        driver.step();
    int x = 0, y = 0;
    if (scene->getStatus() == vdr::GAME_STATUS_GOALS_SCREEN && driver.controlCentre("goals-button-ok", x, y)) {
        driver.hover(x, y);
        driver.clickHere(x, y);
    }
    for (int i = 0; i < 30 && scene->getStatus() == vdr::GAME_STATUS_GOALS_SCREEN; ++i)
        driver.step();
}

struct TutorialRun {
    int32_t level;
    int32_t lastStep;
};

void PlayByNext(const TutorialRun& run)
{
    LevelDriver driver;
    driver.processors = 1; // single-sampled: the runs compare no pictures
    ASSERT_TRUE(driver.start(kSeed));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    {
        ASSERT_NO_FATAL_FAILURE(Open(driver, run.level));
        vdr::SceneGamePlay* scene = driver.level();
        std::vector<int32_t> seen;
        int stuck = 0;
        for (int frame = 0; frame < 2500 && scene->tutorialActive; ++frame) {
            if (seen.empty() || seen.back() != scene->step) {
                seen.push_back(scene->step);
                stuck = 0;
            }
            // Waits on the game clock pass on their own; every other wait takes the next control.
            if (++stuck % 5 == 0) {
                ASSERT_NO_FATAL_FAILURE(PressNext(driver));
            }
            driver.step(50);
        }
        std::string steps;
        for (int32_t s : seen)
            steps += " " + std::to_string(s);
        ASSERT_FALSE(scene->tutorialActive) << "stuck at step " << scene->step << "; steps:" << steps;
        EXPECT_EQ(scene->step, run.lastStep + 1) << steps;
        EXPECT_EQ(profile.tutorialRunning, 0u);
        for (int a = 0; a < vdr::GameLock::kActions; ++a)
            EXPECT_FALSE(scene->isLockedAction(a)) << a;
        EXPECT_FALSE(scene->comboFrozen);
        EXPECT_EQ(scene->comboLimit, 0u);
        EXPECT_FALSE(vdr::PopupCloseRegistry::Instance().IsRegistered(vdr::PopupCloseRegistry::kShopClose));
        EXPECT_EQ(scene->find("tut7_close_arrow"), nullptr);
        // The level goes on: the status step runs play again.
        for (int i = 0; i < 40 && scene->getStatus() != vdr::GAME_STATUS_PLAY; ++i)
            driver.step();
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
    }
}

// Tutorials 2, 4 and 7 are not played here yet: 4's pig does not drop the find (326) its step 7 waits for, and the
// runs of 2 and 7 are still to be followed through their shop steps.
TEST(TutorialLevelsTest, Tutorial1EndsByPressingOnlyThePresentersNextControl) { PlayByNext({0, 17}); }
TEST(TutorialLevelsTest, Tutorial3EndsByPressingOnlyThePresentersNextControl) { PlayByNext({2, 34}); }

} // namespace
