// A level started with a complete collection: the goals' OK opens the slots, a collection is put into slot 2
// through the pointer, and OK makes it active for the level with its pieces taken.
#include "LevelDriver.h"

#include "gui/MenuManager.h"
#include "profile/ProfileManager.h"
#include "ui/Collections.h"

#include <gtest/gtest.h>

namespace {

using level_driver::LevelDriver;

// Clicks the middle of a control of the collections screen's current window through the device's events.
bool ClickCollectionsControl(LevelDriver& driver, const char* name)
{
    vdr::Collections* screen = driver.hud()->collections.get();
    kel::GUI::Control* control = vdr::FindControl(screen->menus()->getCurrentMenu(), name);
    if (!control)
        return false;
    kel::Rect r;
    control->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
    return true;
}

TEST(LevelCollectionsTest, ACompleteCollectionPutIntoASlotIsActiveForTheLevel)
{
    LevelDriver driver;
    ASSERT_TRUE(driver.start());
    vdr::SceneGamePlay* level = driver.level();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    for (uint32_t piece = 1; piece <= 5; ++piece)
        profile.collectionPieces[piece] = 2;
    profile.collectionPieces[3] = 1;
    const uint32_t well = profile.wellLevel;
    driver.step();
    ASSERT_EQ(level->getStatus(), vdr::GAME_STATUS_GOALS_SCREEN);

    ASSERT_TRUE(driver.clickControl("goals-button-ok"));
    driver.steps(2);
    EXPECT_EQ(level->getStatus(), vdr::GAME_STATUS_COLLECTIONS_SCREEN);
    vdr::Collections* screen = driver.hud()->collections.get();
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_SLOTS);

    ASSERT_TRUE(ClickCollectionsControl(driver, "collections-slots-slot2"));
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_LIST_SETS);
    driver.step();
    ASSERT_TRUE(ClickCollectionsControl(driver, "button_trade_0"));
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_SLOTS);
    EXPECT_EQ(screen->chosen[1], 1u);
    driver.step();
    EXPECT_EQ(level->getStatus(), vdr::GAME_STATUS_COLLECTIONS_SCREEN) << "the slots wait for their OK";

    ASSERT_TRUE(ClickCollectionsControl(driver, "collections-slots-ok"));
    driver.steps(3);
    EXPECT_EQ(level->getStatus(), vdr::GAME_STATUS_PLAY);
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_CLOSED);
    EXPECT_TRUE(profile.isCollectionActive(1));
    EXPECT_EQ(profile.activeCollections[1], 1u);
    EXPECT_EQ(profile.activeCollections[0], 0u);
    EXPECT_EQ(profile.collectionPieces[1], 1);
    EXPECT_EQ(profile.collectionPieces[3], 0);
    EXPECT_FALSE(profile.isCollectionComplete(1));
    EXPECT_EQ(profile.wellLevel, well + 1) << "the active collection's bonus was given";
}

} // namespace
