// Game-status stack: the starting status and the statuses that freeze the world.
#include "play/GameController.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using vdr::GameController;
using vdr::GameStatus;

TEST(GameControllerTest, StartsAtToOpen)
{
    GameController controller;
    EXPECT_EQ(controller.statusStack.size(), 1u);
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_TO_OPEN);
    EXPECT_FALSE(controller.isFrozen());
}

TEST(GameControllerTest, FrozenStatusesAreTheTop)
{
    const std::set<int> frozen = {9, 11, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 34, 35, 38};
    GameController controller;
    for (int status = -1; status <= 41; ++status) {
        controller.statusStack.back() = static_cast<GameStatus>(status);
        EXPECT_EQ(controller.isFrozen(), frozen.count(status) == 1) << status;
    }
    // Only the top counts: a pause under a running status does not freeze.
    controller.statusStack.back() = vdr::GAME_STATUS_PAUSE;
    controller.statusStack.push_back(vdr::GAME_STATUS_PLAY);
    EXPECT_FALSE(controller.isFrozen());
    controller.statusStack.push_back(vdr::GAME_STATUS_GOALS_SCREEN);
    EXPECT_TRUE(controller.isFrozen());
}

} // namespace
