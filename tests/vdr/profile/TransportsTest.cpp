// Transports on the manual game clock: load limits, loading the most, sending, trips, payment and delivery.
#include "EconomyTestSupport.h"

#include <gtest/gtest.h>

namespace {

using economy_test::EconomyFixture;

// Fixture joining the test framework's base class with the shared economy set-up. The prices are
// fixed before each test so that the sums below can be worked out by hand.
class TransportsTest : public ::testing::Test, public EconomyFixture {
protected:
    void SetUp() override
    {
        pm->setStorageLevel(4);
        pm->prices[301] = 10;
        pm->prices[303] = 15;
        pm->prices[2] = 1000;
        pm->prices[325] = 100;
    }
};

// Loading is checked against three separate limits: the units that fit, the number of kinds and
// the stock. Units and items differ: one 301 takes 1 unit, one 303 takes 4.
TEST_F(TransportsTest, LevelOneTruckTakesTwoKindsAndFortyUnits)
{
    pm->transportLevel[1] = 1;
    pm->setItemCount(301, 50);
    pm->setItemCount(303, 50);
    pm->setItemCount(308, 50);
    handler.calls.clear();
    pm->addOrderMax(1, 301);
    EXPECT_EQ(pm->getOrderItemCount(1, 301), 40u);
    EXPECT_TRUE(pm->isOrderFull(1));
    pm->removeOrderItem(1, 301);
    pm->removeOrderItem(1, 301);
    pm->addOrderItem(1, 303); // 4 units: fits 38 + 4? no
    EXPECT_EQ(pm->getOrderItemCount(1, 303), 0u);
    // Six more off leaves 32 units, so the 303 now fits: 32 + 4 = 36 of 40.
    for (int i = 0; i < 6; ++i)
        pm->removeOrderItem(1, 301);
    pm->addOrderItem(1, 303);
    pm->addOrderItem(1, 308); // a third kind, with room left
    EXPECT_EQ(pm->orders[1].size(), 2u);
    EXPECT_EQ(pm->getOrderCount(1), 32u + 4u);
    EXPECT_FLOAT_EQ(pm->getOrderFill(1), 36.0f / 40.0f);
    // The last call is still the one for 303, so the refused 308 reported nothing.
    EXPECT_EQ(handler.calls.back(), "order 1 303 1");
    // The price counts items, not units: 32 * 10 + 1 * 15 = 335.
    EXPECT_EQ(pm->getOrderPrice(1), 32u * 10u + 15u);

    // The truck is limited by the stock, the plane is not.
    pm->setItemCount(303, 1);
    // A second 303 would fit exactly, 36 + 4 = 40, so it is the stock of 1 that refuses it.
    pm->addOrderItem(1, 303);
    EXPECT_EQ(pm->getOrderItemCount(1, 303), 1u);
    // Removal by index drops the whole line, here 32 of 301, and the 303 line moves to the front.
    // An index past the end returns false.
    EXPECT_TRUE(pm->removeOrderAt(1, 0));
    EXPECT_FALSE(pm->removeOrderAt(1, 5));
    EXPECT_EQ(pm->orders[1][0].uid, 303u);
}

TEST_F(TransportsTest, LoadingTheMost)
{
    // No stock of 301 is set here, yet the plane fills up to its 30 units.
    pm->transportLevel[2] = 1;
    pm->addOrderMax(2, 301);
    EXPECT_EQ(pm->getOrderItemCount(2, 301), 30u);

    // A truck with none of the uid in stock leaves its line as it is.
    pm->transportLevel[1] = 2;
    pm->setItemCount(301, 3);
    pm->addOrderItem(1, 301);
    pm->addOrderItem(1, 301);
    // The stock falls to 0 after two were loaded: the line keeps its 2 and the handler hears
    // nothing.
    pm->setItemCount(301, 0);
    handler.calls.clear();
    pm->addOrderMax(1, 301);
    EXPECT_EQ(pm->getOrderItemCount(1, 301), 2u);
    EXPECT_TRUE(handler.calls.empty());

    // The uid's line moves to the end.
    pm->setItemCount(301, 5);
    pm->setItemCount(303, 5);
    pm->addOrderItem(1, 303);
    pm->addOrderMax(1, 301);
    ASSERT_EQ(pm->orders[1].size(), 2u);
    EXPECT_EQ(pm->orders[1][1].uid, 301u);
    EXPECT_EQ(pm->orders[1][1].count, 5u);

    EXPECT_EQ(pm->getTransportCapacity(0), 0u);
    EXPECT_FLOAT_EQ(pm->getOrderFill(0), 0.0f); // capacity 0
    pm->addOrderMax(0, 301);
    EXPECT_TRUE(pm->orders[0].empty());
    pm->addOrderMax(3, 301); // no such type: logged, nothing
}

// Loading leaves the stock alone; the goods leave it at departure, and the money comes in only
// when the trip ends.
TEST_F(TransportsTest, TruckPaidOnArrival)
{
    pm->transportLevel[1] = 1;
    pm->setItemCount(301, 10);
    pm->addOrderMax(1, 301);
    EXPECT_EQ(pm->storageUsed, 10u);
    handler.calls.clear();
    frame(1000);
    pm->sendTransport(1);
    EXPECT_EQ(pm->getMoney(), 0u);
    EXPECT_EQ(pm->stock[301], 0u);
    EXPECT_EQ(pm->storageUsed, 0u);
    EXPECT_FALSE(pm->isTransportReady(1));
    EXPECT_EQ(pm->tripCount[1], 1u);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"send 1"}));
    // Half of the level 1 truck's 25000 ms, so the progress reads 0.5.
    frame(12500);
    EXPECT_NEAR(pm->updateTransport(1), 0.5f, 1e-4);
    EXPECT_EQ(pm->getMoney(), 0u);
    frame(12500);
    EXPECT_EQ(pm->getMoney(), 100u);
    EXPECT_TRUE(pm->orders[1].empty());
    EXPECT_TRUE(pm->isTransportReady(1));
    // The list was not cleared after departure, so it shows the whole trip. The payment is asked
    // for and booked between the delivery and the return.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"send 1", "delivered 1", "ask 100 5 0", "money 100",
                                                       "returning 1"}));
    EXPECT_FLOAT_EQ(pm->updateTransport(1), 1.0f); // idle

    // An empty truck does not leave.
    pm->sendTransport(1);
    EXPECT_TRUE(pm->isTransportReady(1));
}

// The plane pays before it leaves, so too little money or a refusal by the handler keeps it on the
// ground. Item 400 of the stock is the money; the order costs 1000 + 2 * 100 = 1200.
TEST_F(TransportsTest, PlanePaidOnDepartureAndDelivers)
{
    pm->transportLevel[2] = 1;
    pm->addOrderItem(2, 2);
    pm->addOrderItem(2, 325);
    pm->addOrderItem(2, 325);
    pm->stock[400] = 1199;
    handler.allowMoney = true;
    pm->sendTransport(2);
    EXPECT_TRUE(pm->isTransportReady(2)); // 1200 due, 1199 held
    EXPECT_EQ(pm->getMoney(), 1199u);
    handler.allowMoney = false;
    pm->stock[400] = 5000;
    pm->sendTransport(2);
    EXPECT_TRUE(pm->isTransportReady(2)); // vetoed
    handler.allowMoney = true;
    handler.calls.clear();
    pm->sendTransport(2);
    EXPECT_EQ(pm->getMoney(), 3800u);
    // The money is taken before the send is reported: 5000 - 1200 = 3800.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"ask -1200 4 0", "money 3800", "send 2"}));
    handler.calls.clear();
    frame(20000);
    // One spawn per item, not per line: the two 325 come separately.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"delivered 2", "spawn 2", "spawn 325", "spawn 325",
                                                       "returning 2"}));
    EXPECT_TRUE(pm->orders[2].empty());

    // Without a listener the plane's list stays.
    pm->addOrderItem(2, 301);
    pm->sendTransport(2);
    // Cleared only after the send, so departure still goes through the handler and just the
    // arrival runs without one.
    pm->listener = nullptr;
    frame(20000);
    EXPECT_EQ(pm->orders[2].size(), 1u);
    EXPECT_TRUE(pm->isTransportReady(2));
}

TEST_F(TransportsTest, TripTimesByLevelAndCollections)
{
    const float truck[] = {25000, 20000, 20000, 17000};
    const float plane[] = {20000, 17000, 14000, 12000};
    const uint32_t slots[] = {2, 3, 5, 7};
    for (uint8_t level = 1; level <= 4; ++level) {
        pm->transportLevel[1] = pm->transportLevel[2] = level;
        EXPECT_FLOAT_EQ(pm->getTripTime(1), truck[level - 1]);
        EXPECT_FLOAT_EQ(pm->getTripTime(2), plane[level - 1]);
        EXPECT_EQ(pm->getTransportSlots(1), slots[level - 1]);
    }
    // A level past the last one gives zeros.
    pm->transportLevel[1] = 5;
    EXPECT_FLOAT_EQ(pm->getTripTime(1), 0.0f);
    EXPECT_EQ(pm->getTransportSlots(1), 0u);
    pm->transportLevel[1] = 1;
    // Collection 7 shortens the truck's trip from 25000 to 21000 ms; the plane, still at level 4
    // from the loop, keeps its 12000.
    pm->activeCollections[2] = 7;
    EXPECT_FLOAT_EQ(pm->getTripTime(1), 21000.0f);
    EXPECT_FLOAT_EQ(pm->getTripTime(2), 12000.0f);

    // Collection 3: a level-4 plane is back after 10000 ms.
    pm->activeCollections[0] = 3;
    pm->addOrderItem(2, 301);
    pm->stock[400] = 100;
    pm->sendTransport(2);
    // The end is exact: still away at 9999 ms, back at 10000.
    frame(9999);
    EXPECT_FALSE(pm->isTransportReady(2));
    frame(1);
    EXPECT_TRUE(pm->isTransportReady(2));
}

TEST_F(TransportsTest, SellingTwoCowsAsksTheSceneTwice)
{
    pm->transportLevel[1] = 1;
    pm->addItem(2);
    pm->addItem(2);
    pm->addOrderMax(1, 2);
    EXPECT_EQ(pm->getOrderItemCount(1, 2), 2u);
    handler.calls.clear();
    pm->sendTransport(1);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"remove 2", "remove 2", "send 1"}));
    frame(25000);
    EXPECT_EQ(pm->getMoney(), 2000u);
}

// A start time of 0 must count as a real start, not as a transport standing idle.
TEST_F(TransportsTest, ATripBegunAtGameTimeZeroRuns)
{
    kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time = 0;
    pm->transportLevel[2] = 1;
    pm->addOrderItem(2, 301);
    // Exactly the price of one 301: having just enough lets the plane go.
    pm->stock[400] = 10;
    pm->sendTransport(2);
    EXPECT_FALSE(pm->isTransportReady(2));
    frame(20001);
    EXPECT_TRUE(pm->isTransportReady(2));
}

} // namespace
