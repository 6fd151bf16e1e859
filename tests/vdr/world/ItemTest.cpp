// World items on the manual game clock: the throw towards the field's centre, the drop, and being taken out of play.
#include "core/Timer.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "win32/timing.h"
#include "world/Item.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using vdr::Item;

class ItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        previous = kel::GetCurrentFolder();
        kel::ChangeFolder(game);
        kel::ContentManager::instance().PushResourceGroup("item_test");
        platform::UseManualClock(50000);
        kel::Timer& timer = kel::Timer::instance();
        timer.clocks[kel::Timer::CLOCK_GAME].speed = 1.0f;
        timer.start(kel::Timer::CLOCK_GAME);
        timer.update();
    }
    void TearDown() override
    {
        kel::ContentManager::instance().PopResourceGroup();
        platform::UseSystemClock();
        kel::ChangeFolder(previous.c_str());
    }
    // Frames of 33 ms until the item lies on the ground; the frames it took.
    int land(Item& item)
    {
        int frames = 0;
        while (item.state != Item::kLying && frames < 300) {
            platform::AdvanceManualClock(33);
            kel::Timer::instance().update();
            item.update(0);
            ++frames;
        }
        return frames;
    }
    std::string previous;
};

TEST_F(ItemTest, ThrownItemsFlyInwardAndLand)
{
    Item crate(302);
    ASSERT_NE(crate.model, nullptr);
    crate.throwFrom(300.0f, 0.0f, 80.0f);
    EXPECT_EQ(crate.state, Item::kThrown);
    EXPECT_FALSE(crate.pickable);
    EXPECT_LT(crate.direction.x, 0.0f) << "towards the world origin";
    EXPECT_EQ(crate.direction.z, 0.0f);
    EXPECT_LE(std::abs(crate.landing.x - 80.0f) + std::abs(crate.landing.y), 2 * 50.0f);
    EXPECT_GT(land(crate), 1);
    EXPECT_TRUE(crate.pickable);
    EXPECT_EQ(crate.model->transform.m[14], 0.0f);
    EXPECT_LT(crate.model->transform.m[12], 300.0f);

    // From height 0 it lands on its first step, where it was thrown from.
    Item flat(302);
    flat.throwFrom(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(land(flat), 1);

    Item dropped(303);
    Item::drop(dropped, {0, 0, 50}, {0, 1, 0});
    EXPECT_EQ(dropped.state, Item::kDropping);
    EXPECT_FALSE(dropped.pickable);
    EXPECT_FLOAT_EQ(dropped.landing.y, 220.0f);
    land(dropped);
    EXPECT_GT(dropped.model->transform.m[13], 0.0f);
}

TEST_F(ItemTest, PlacedItemsLeaveAndFinalStatesHold)
{
    Item crate(301);
    Item::place(crate, 1, true);
    EXPECT_EQ(crate.state, Item::kLeaving);
    EXPECT_FALSE(crate.pickable);
    EXPECT_EQ(crate.source, 1u);
    EXPECT_TRUE(crate.quiet);
    crate.setState(Item::kFlyingAway);
    crate.setState(Item::kLying);
    EXPECT_EQ(crate.state, Item::kFlyingAway);

    Item grass(401);
    Item::place(grass, 0, false);
    EXPECT_TRUE(grass.taken);
    EXPECT_TRUE(grass.shrinking);
    EXPECT_EQ(grass.state, Item::kLying);
    grass.update(0);
    EXPECT_TRUE(grass.dead) << "without a model nothing plays, so it is gone at once";
}

} // namespace
