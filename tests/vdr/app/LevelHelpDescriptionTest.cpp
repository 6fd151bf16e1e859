// A help description in a real level: the first cow's text appears in the presenter with its arrow 2000 ms later
// and goes with an injected click on the presenter's next control.
#include "LevelDriver.h"

#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "ui/CutsceneMenu.h"
#include "world/Creature.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using level_driver::LevelDriver;

TEST(LevelHelpDescriptionTest, TheFirstCowsDescriptionShowsAndClosesOnItsNextControl)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start(5));
    // Level index 4 opened as the start-up opens the profile's level.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_NE(profile.current, nullptr);
    profile.currentLevel = 4;
    driver.screens()->OpenCurrentLevel();
    vdr::SceneGamePlay* scene = driver.level();
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(scene->tutorialActive) << "level index 4 runs no tutorial";
    ASSERT_TRUE(scene->find("help_notification_cow_wait") != nullptr);
    driver.step();
    scene->setStatus(vdr::GAME_STATUS_TO_PLAY);
    driver.steps(2);
    ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
    scene->moleChance = 0.0f;
    scene->bearChance = 0.0f;

    // A cow arrives (its count event), and the delayed description follows 2000 ms of game clock later.
    scene->getProfile()->setItemCount(2, 1);
    scene->addCreature(new vdr::Creature(2));
    driver.steps(30);
    EXPECT_FALSE(scene->descriptionShowing);
    driver.steps(40);
    ASSERT_TRUE(scene->descriptionShowing);
    EXPECT_EQ(scene->currentDescription, 1);
    vdr::GameMenu* hud = driver.hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->IsTutorialDialogOpen());
    EXPECT_EQ(hud->storedText, u"$description_1");
    EXPECT_TRUE(scene->hasArrow("description_1"));
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_TUTORIAL_DIALOG);

    // The text runs out, then the player clicks the presenter's next control.
    driver.steps(90);
    kel::GUI::Window* cutscene = hud->presenterMenu()->getWindow("cutscene");
    ASSERT_NE(cutscene, nullptr);
    kel::GUI::Control* next = vdr::FindControl(cutscene, "cutscene-next");
    ASSERT_NE(next, nullptr);
    bool closed = false;
    for (int i = 0; i < 3 && !closed; ++i) {
        kel::Rect r;
        next->GetAbsoluteRect(r);
        driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
        driver.steps(2);
        closed = !scene->descriptionShowing;
    }
    EXPECT_TRUE(closed) << "the next control closes the description";
    EXPECT_FALSE(scene->hasArrow("description_1"));
    EXPECT_TRUE(profile.hintShown[11]);
}

} // namespace
