// The game's start-up path in-process through the level driver: the profile's level opens in state 13 with its HUD
// and its goals, injected clicks on HUD buttons reach the level and set their statuses, keys act on release.
#include "LevelDriver.h"

#include "profile/GameTriggers.h"
#include "profile/ProfileManager.h"
#include "win32/keys.h"

#include <gtest/gtest.h>

namespace {

using level_driver::LevelDriver;

TEST(LevelStartTest, StartUpOpensTheProfilesLevelWithItsHud)
{
    LevelDriver driver;
    testing_support::LogCapture log;
    ASSERT_TRUE(driver.start(7));
    EXPECT_EQ(driver.screens()->GetState(), vdr::SCREEN_SCENE);
    EXPECT_EQ(log.count("UserMenuManager::StartLevel() Level scene at location"), 1);
    ASSERT_NE(driver.hud(), nullptr);
    EXPECT_NE(vdr::ProfileManager::instance().current, nullptr) << "a first profile was made";
    EXPECT_EQ(driver.level()->sceneKind, 2u) << "the first level plays on the player's farm";
    driver.steps(3);
    EXPECT_EQ(driver.screens()->GetState(), vdr::SCREEN_SCENE);
}

TEST(LevelStartTest, TheLevelOpensOnItsGoalsAndTheirButtonsLeadToPlay)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start());
    vdr::SceneGamePlay* level = driver.level();
    driver.step();
    EXPECT_EQ(level->getStatus(), vdr::GAME_STATUS_GOALS_SCREEN) << "the opening leaves TO_OPEN at once";
    EXPECT_EQ(driver.hud()->goalsPopupMode, 1);

    // The opening's goals confirm through the collections (none complete) to play.
    ASSERT_TRUE(driver.clickControl("goals-button-ok"));
    driver.steps(3);
    EXPECT_EQ(level->getStatus(), vdr::GAME_STATUS_PLAY);
    EXPECT_EQ(driver.hud()->goalsPopupMode, 0);
    EXPECT_EQ(level->statusStack.size(), 1u);

    // The goals opened during play go straight back to it.
    level->setStatus(vdr::GAME_STATUS_GOALS_SCREEN_CONTINUE);
    driver.step();
    EXPECT_EQ(driver.hud()->goalsPopupMode, 2);
    ASSERT_TRUE(driver.clickControl("goals-button-continue"));
    driver.step();
    EXPECT_EQ(level->getStatus(), vdr::GAME_STATUS_PLAY);
    EXPECT_EQ(driver.hud()->goalsPopupMode, 0);
}

TEST(LevelStartTest, InjectedClicksOnHudButtonsReachTheLevelAndSetTheirStatus)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start());
    vdr::SceneGamePlay* level = driver.level();
    level->setStatus(vdr::GAME_STATUS_PLAY);
    driver.steps(2);
    struct Counter : vdr::ITriggerHandler {
        void onTrigger(vdr::TriggerRecord&) override { ++count; }
        int count = 0;
    } heard;
    ASSERT_NE(level->add("hud event", 7, vdr::TRIGGER_OP_ALWAYS, 0, kel::Variable(0)), nullptr);
    level->setHandler("hud event", &heard);
    ASSERT_TRUE(driver.clickControl("button-pause"));
    EXPECT_GE(heard.count, 1) << "the level hears the HUD's events";
    // The frame that delivered the click also ran TO_PAUSE's step, which pauses over play.
    EXPECT_EQ(level->statusStack, (std::deque<vdr::GameStatus>{vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_PAUSE}));

    // The results restart writes its status straight into the top.
    level->setStatus(vdr::GAME_STATUS_RESULTS_SCREEN);
    driver.hud()->ShowResultsPopup(true);
    driver.step();
    int x = 0, y = 0;
    ASSERT_TRUE(driver.controlCentre("results-button-restart", x, y));
    HWND window = kel::DeviceManager::instance().window;
    platform::InjectMouseMove(window, x, y);
    platform::InjectMouseButton(window, 1, true, x, y);
    platform::InjectMouseButton(window, 1, false, x, y);
    kel::DeviceManager::instance().processMessages();
    EXPECT_EQ(level->statusStack.back(), vdr::GAME_STATUS_RESTART);
    driver.hud()->ShowResultsPopup(false);

    // A click beside every control goes to the world, not the HUD.
    level->setStatus(vdr::GAME_STATUS_PLAY);
    driver.step();
    driver.clickPoint(640, 400);
    EXPECT_EQ(level->getStatus(), vdr::GAME_STATUS_PLAY);
}

TEST(LevelStartTest, KeysActOnTheirRelease)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start());
    vdr::SceneGamePlay* level = driver.level();
    bool fog = level->fogEnabled;
    driver.key(VK_F1, true);
    EXPECT_EQ(level->fogEnabled, fog) << "a press does nothing";
    driver.key(VK_F1, false);
    EXPECT_NE(level->fogEnabled, fog);
}

} // namespace
