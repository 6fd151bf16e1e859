// The level HUD in the real program, as a player meets it after the goals and the tutorial: the goals panel in the
// bottom-right corner, drawn and opening the goals on a click; the buy buttons with their animals' pictures and hints.
#include "../../kel/graphics/DrawingSupport.h"
#include "LevelDriver.h"
#include "ProgramWalk.h"

#include "gui/Button.h"
#include "profile/ProfileManager.h"
#include "ui/GameMenu.h"
#include "ui/GoalsPanel.h"
#include "ui/Hint.h"
#include "ui/IconTables.h"
#include "gui/Label.h"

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
        driver.multiSampling = false;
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

TEST_F(LevelHudTest, EachBuyButtonShowsItsAnimalAndItsHintOnHoverAboveIt)
{
    const struct {
        const char* name;
        uint32_t uid;
    } buttons[] = {{"buy-chicken", 1}, {"buy-cow", 2}, {"buy-dog", 3}, {"buy-pig", 4}, {"buy-cat", 6}, {"buy-sheep", 7}};
    for (const auto& b : buttons) {
        auto* button = dynamic_cast<kel::GUI::Button*>(gameplay(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        ASSERT_NE(vdr::GetEntityIconTexture(b.uid), nullptr) << b.name;
        EXPECT_EQ(button->glyph, vdr::GetEntityIconTexture(b.uid)) << b.name;
    }

    // The chicken's picture is on the screen: its button changes when the picture is taken away.
    auto* chicken = dynamic_cast<kel::GUI::Button*>(gameplay("buy-chicken"));
    kel::Rect r;
    chicken->GetAbsoluteRect(r);
    const renderer_test::Image with = ReadBack();
    kel::Texture* picture = chicken->glyph;
    chicken->glyph = nullptr;
    driver.step();
    const renderer_test::Image without = ReadBack();
    chicken->glyph = picture;
    const int area = static_cast<int>((r.right - r.left) * (r.bottom - r.top));
    // The chicken's head fills about a fifth of the button; an undrawn picture changes nothing.
    EXPECT_GT(Differing(with, without, r), area / 8) << "the picture is drawn";

    // The pointer rests on it: after a moment the hint names the animal, above the button and inside the screen.
    vdr::Hint* hint = driver.hud()->buyHint;
    ASSERT_NE(hint, nullptr);
    int x = 0, y = 0;
    program_walk::Centre(chicken, x, y);
    platform::InjectMouseMove(kel::DeviceManager::instance().window, x, y);
    driver.step();
    EXPECT_TRUE(hint->visible);
    EXPECT_TRUE(hint->appearDelay) << "not at once";
    driver.steps(20);
    EXPECT_FALSE(hint->appearDelay);
    EXPECT_EQ(std::u16string(hint->label1->text ? hint->label1->text : u""), u"Chicken");
    kel::Rect h;
    hint->GetAbsoluteRect(h);
    EXPECT_LE(h.bottom, r.top) << "above the button, not over it";
    EXPECT_GE(h.left, 0.0f);
    EXPECT_GE(h.top, 0.0f);
    EXPECT_LE(h.right, LevelDriver::kWidth);

    // Another button, then away from the buttons: the hint follows, then goes.
    program_walk::Centre(gameplay("buy-sheep"), x, y);
    platform::InjectMouseMove(kel::DeviceManager::instance().window, x, y);
    driver.steps(20);
    EXPECT_EQ(std::u16string(hint->label1->text ? hint->label1->text : u""), u"Sheep");
    platform::InjectMouseMove(kel::DeviceManager::instance().window, 640, 300);
    driver.step();
    EXPECT_FALSE(hint->visible);
}

} // namespace
