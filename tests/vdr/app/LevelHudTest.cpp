// The level HUD in the real program, as a player meets it after the goals and the tutorial: the goals panel in the
// bottom-right corner, drawn and opening the goals on a click; the buy buttons with their animals' pictures and hints.
#include "../../kel/graphics/DrawingSupport.h"
#include "LevelDriver.h"
#include "ProgramWalk.h"

#include "gui/Button.h"
#include "profile/ProfileManager.h"
#include "ui/GameMenu.h"
#include "ui/GoalsPanel.h"

#include <gtest/gtest.h>

namespace {

using level_driver::LevelDriver;

// The last presented frame: the back buffer stays in its own framebuffer after Present.
renderer_test::Image ReadBack()
{
    return renderer_test::ReadRenderTarget(kel::DeviceManager::instance().renderer->getDevice());
}

// How many pixels of the rectangle differ between two frames.
int Differing(const renderer_test::Image& a, const renderer_test::Image& b, const kel::Rect& r)
{
    int count = 0;
    for (unsigned y = static_cast<unsigned>(r.top); y < static_cast<unsigned>(r.bottom) && y < a.height; ++y)
        for (unsigned x = static_cast<unsigned>(r.left); x < static_cast<unsigned>(r.right) && x < a.width; ++x)
            count += a.at(x, y) != b.at(x, y);
    return count;
}

class LevelHudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One processor: no multisampling, so that the frame reads back.
        driver.processors = 1;
        ASSERT_TRUE(driver.start());
        ASSERT_NO_FATAL_FAILURE(program_walk::GoalsOkThenSkipTheTutorial(driver));
        driver.steps(3);
    }
    kel::GUI::Control* gameplay(const char* name) const
    {
        return vdr::FindControl(driver.hud()->menus()->getWindow("gameplay"), name);
    }

    LevelDriver driver;
};

TEST_F(LevelHudTest, TheGoalsPanelStandsDrawnInTheCornerAndAClickOnItOpensTheGoals)
{
    auto* panel = dynamic_cast<vdr::GoalsPanel*>(gameplay("panel-goals"));
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(vdr::ProfileManager::instance().goals.empty());
    // The goals popup disabled it while it was up; play enables it again, shown.
    EXPECT_TRUE(panel->visible);
    EXPECT_TRUE(panel->enabled);
    kel::Rect r;
    panel->GetAbsoluteRect(r);
    EXPECT_NEAR(r.right, LevelDriver::kWidth, 1.0f);
    EXPECT_NEAR(r.bottom, LevelDriver::kHeight, 1.0f);
    EXPECT_GT(r.right - r.left, 100.0f);

    // Its slot is on the screen: the corner changes when the panel is taken away.
    const renderer_test::Image shown = ReadBack();
    panel->SetVisible(false);
    driver.step();
    const renderer_test::Image hidden = ReadBack();
    panel->SetVisible(true);
    driver.step();
    const int area = static_cast<int>((r.right - r.left) * (r.bottom - r.top));
    EXPECT_GT(Differing(shown, hidden, r), area / 2) << "the slot is drawn";

    // A hover and a click, as the player's pointer gives them: the panel stays and the goals open.
    vdr::SceneGamePlay* level = driver.level();
    int x = 0, y = 0;
    program_walk::Centre(panel, x, y);
    driver.hover(x, y);
    EXPECT_TRUE(panel->visible) << "hovering keeps it";
    driver.clickPoint(x, y);
    EXPECT_TRUE(program_walk::StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_GOALS_PAUSE; }, 10))
        << "status " << level->getStatus();
    EXPECT_EQ(driver.hud()->goalsPopupMode, 2);
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("goals-button-continue"));
    EXPECT_TRUE(program_walk::StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_PLAY; }, 10));
    driver.steps(2);
    EXPECT_TRUE(panel->visible) << "back in play";
}

} // namespace
