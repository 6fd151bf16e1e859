// Hover feedback on a loaded level on the manual clock: glow by the locks, nothing while a tutorial runs, the transport
// that is not bought, the hint's rest time per hovered object, its layouts, and its placement flipped at the edges.
#include "LevelDriver.h"

#include "play/SceneGamePlay.h"
#include "ui/GameMenu.h"
#include "gui/Label.h"
#include "ui/Hint.h"
#include "world/Building.h"

#include <gtest/gtest.h>

namespace {

using level_driver::LevelDriver;

// Three chickens and a cow with the well and the storage; no tutorial, no truck.
constexpr int32_t kLevel = 4;

class HoverTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.start(3));
        // No help description may take the screen while the pointer rests.
        vdr::ProfileManager::instance().hintsOff = 1;
        ASSERT_TRUE(driver.openLevel(kLevel, 3));
        scene = driver.level();
        scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
        ASSERT_FALSE(scene->tutorialActive);
        well = find(101);
        storage = find(106);
        ASSERT_NE(well, nullptr);
        ASSERT_NE(storage, nullptr);
        hint = driver.hud()->pointerHint;
        ASSERT_NE(hint, nullptr);
    }
    vdr::Building* find(int32_t uid)
    {
        for (const auto& b : scene->buildings)
            if (b->uid == uid)
                return b.get();
        return nullptr;
    }
    // The pointer on the building, then frames for ms; false when it does not show on screen.
    bool rest(vdr::Building* building, uint32_t ms)
    {
        int x = 0, y = 0;
        if (!driver.screenPoint(building->getPosition(), x, y))
            return false;
        // Staying on the same point sends no new move.
        if ((x != scene->cursorX || y != scene->cursorY) && !driver.hover(x, y)) {
            ADD_FAILURE() << "hover " << x << "," << y << " cursor " << scene->cursorX << "," << scene->cursorY
                          << " status " << scene->getStatus();
            return false;
        }
        for (uint32_t t = 0; t < ms; t += 50)
            driver.step(50);
        EXPECT_EQ(scene->hoveredPickId, static_cast<int32_t>(building->getPickId())) << x << "," << y;
        return scene->hoveredPickId == static_cast<int32_t>(building->getPickId());
    }
    void hoverOnly(int32_t pickId)
    {
        scene->hoveredPickId = pickId;
        scene->updateHover();
    }

    LevelDriver driver;
    vdr::SceneGamePlay* scene = nullptr;
    vdr::Building *well = nullptr, *storage = nullptr;
    vdr::Hint* hint = nullptr;
};

TEST_F(HoverTest, GlowFollowsTheLocksAndStopsWhileATutorialRuns)
{
    const int32_t wellId = static_cast<int32_t>(well->getPickId());
    struct Case {
        const char* what;
        uint8_t level;
        int32_t lockedAction; // -1 none
        bool glowBefore;
        bool glowAfter;
    } cases[] = {
        {"an unlocked well lights up", 1, -1, false, true},
        {"a locked well keeps no glow", 1, vdr::LOCK_WELL, false, false},
        {"a locked well keeps its glow", 1, vdr::LOCK_WELL, true, true},
        {"code 102 asks the production lock, not the well's", 2, vdr::LOCK_WELL, false, true},
        {"code 102 locked by the production lock", 2, vdr::LOCK_PRODUCTION, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->unlockAll();
        if (c.lockedAction >= 0)
            scene->setLock(c.lockedAction, true);
        well->level = c.level;
        well->glow = c.glowBefore;
        storage->glow = true;
        hoverOnly(wellId);
        EXPECT_EQ(well->glow, c.glowAfter);
        EXPECT_FALSE(storage->glow) << "what is not hovered goes dark";
    }
    well->level = 1;
    scene->unlockAll();

    // A running tutorial leaves every flag as it is.
    scene->tutorialActive = true;
    well->glow = false;
    storage->glow = true;
    hoverOnly(wellId);
    EXPECT_FALSE(well->glow);
    EXPECT_TRUE(storage->glow);
    scene->tutorialActive = false;
}

TEST_F(HoverTest, TheHintWaitsASecondOnEachObjectAndShowsItsLayout)
{
    ASSERT_TRUE(rest(well, 600)) << "the well shows on screen";
    EXPECT_FALSE(hint->visible);
    // Moving on to another object restarts the rest time.
    ASSERT_TRUE(rest(storage, 600));
    EXPECT_FALSE(hint->visible);
    ASSERT_TRUE(rest(storage, 2100));
    EXPECT_TRUE(hint->visible);
    EXPECT_EQ(hint->GetType(), 2) << "the storage's layout";

    // The shown plate takes the pointer over it: put it away before moving on.
    driver.hud()->HidePointerHint();
    ASSERT_TRUE(rest(well, 2100));
    EXPECT_TRUE(hint->visible);
    EXPECT_EQ(hint->GetType(), 5) << "the well below level 4";

    // A locked well gives no hint.
    driver.hud()->HidePointerHint();
    driver.hover(0, 0);
    driver.step(50);
    scene->setLock(vdr::LOCK_WELL, true);
    ASSERT_TRUE(rest(well, 2100));
    EXPECT_FALSE(hint->visible);
    scene->unlockAll();

    // A tutorial running shows nothing, though the pointer rests on the unlocked well.
    scene->tutorialActive = true;
    for (int i = 0; i < 42; ++i)
        driver.step(50);
    EXPECT_FALSE(hint->visible);
    scene->tutorialActive = false;
}

TEST_F(HoverTest, ATruckNotBoughtShowsNeitherHighlightNorHint)
{
    ASSERT_EQ(scene->truckModel, nullptr) << "this level has no truck";
    vdr::Hint probe(nullptr);
    scene->hoveredPickId = 1;
    EXPECT_FALSE(scene->fillHoverHint(probe));
    scene->updateHover();
    EXPECT_FALSE(scene->truckHovered);
}

TEST_F(HoverTest, TheHintOpensToTheOtherSideNearTheRightAndBottomEdges)
{
    hint->SetType(2);
    kel::Rect r;
    hint->GetAbsoluteRect(r);
    const float width = r.right - r.left, height = r.bottom - r.top;
    ASSERT_GT(width, 0.0f);
    struct Case {
        int32_t x, y;
        bool left, above;
    } cases[] = {{100, 100, false, false}, {1250, 100, true, false}, {100, 700, false, true}, {1250, 700, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        scene->gameCursorX = c.x;
        scene->gameCursorY = c.y;
        scene->placeHoverHint(*hint);
        const float x = hint->get_x() * 1280.0f, y = hint->get_y() * 720.0f;
        EXPECT_NEAR(x, c.left ? c.x + 30 - width : c.x + 30, 1.0f);
        EXPECT_NEAR(y, c.above ? c.y + 30 - height : c.y + 30, 1.0f);
    }
}

TEST_F(HoverTest, ABoardSignShowsTheSignLayoutCloserToThePointerAndTheTitleNamesTheLevelOnce)
{
    well->level = 2;
    vdr::Hint probe(nullptr);
    scene->hoveredPickId = static_cast<int32_t>(well->getPickId());
    ASSERT_TRUE(scene->fillHoverHint(probe));
    kel::GUI::Caption title;
    title.SetText((well->nameKey + u" 2").c_str());
    ASSERT_NE(probe.label1->text, nullptr);
    EXPECT_EQ(std::u16string(probe.label1->text), std::u16string(title.text));

    // The two pick ids above the building's are its board signs.
    for (int32_t sign : {1, 2}) {
        scene->hoveredPickId = static_cast<int32_t>(well->getPickId()) + sign;
        vdr::Hint signHint(nullptr);
        ASSERT_TRUE(scene->fillHoverHint(signHint)) << sign;
        EXPECT_EQ(signHint.GetType(), 1);
    }
    scene->gameCursorX = 100;
    scene->gameCursorY = 100;
    ASSERT_TRUE(scene->fillHoverHint(*hint));
    scene->placeHoverHint(*hint);
    EXPECT_NEAR(hint->get_x() * 1280.0f, 120.0f, 0.5f);
    EXPECT_NEAR(hint->get_y() * 720.0f, 120.0f, 0.5f);
    well->level = 1;
}

} // namespace
