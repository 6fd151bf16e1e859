// A level won by clicks with truck sales on the manual clock: a chicken bought with its HUD button, the mixer built
// from its board and started with the chicken's eggs, its flour collected, and the flour loaded and sent through the
// truck's shop until the product goal and a money goal above the starting money are met.
#include "LevelDriver.h"

#include "profile/GameTriggers.h"
#include "profile/ProfileManager.h"
#include "resource/MOTag.h"
#include "world/Building.h"
#include "world/Creature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using level_driver::LevelDriver;

// The mixer-and-truck level: the mixer's plot empty at place 4, a stock of flour, the level-1 truck.
constexpr int32_t kLevel = 5;
constexpr unsigned kSeed = 5;
constexpr uint32_t kEgg = 301, kFlour = 302, kMoney = vdr::ProfileManager::kMoney;
constexpr int kTurnLimit = 5000;

struct Heard : vdr::ITriggerHandler {
    void onTrigger(vdr::TriggerRecord& record) override
    {
        seen.push_back(record.name + " " + std::to_string(record.data1.getInt()) + " " +
                       std::to_string(record.data2.getInt()));
        record.fired = false;
    }
    std::vector<std::string> seen;
};

class LevelWonTruckTest : public ::testing::Test {
protected:
    static vdr::ProfileManager& profile() { return vdr::ProfileManager::instance(); }

    void listen(uint32_t type, int32_t id)
    {
        const std::string name = std::to_string(type) + "/" + std::to_string(id);
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, id, kel::Variable(0));
        scene->setHandler(name, &heard);
    }

    // A control of the HUD's current menu under the pointer for a frame, then clicked; false when it is not there.
    bool press(const char* name)
    {
        int x = 0, y = 0;
        if (!driver.controlCentre(name, x, y))
            return false;
        driver.hover(x, y);
        driver.clickHere(x, y);
        return true;
    }

    static void centre(kel::GUI::Control* control, int& x, int& y)
    {
        kel::Rect r;
        control->GetAbsoluteRect(r);
        x = static_cast<int>((r.left + r.right) / 2);
        y = static_cast<int>((r.top + r.bottom) / 2);
    }

    vdr::Building* building(int32_t plot) const
    {
        for (const std::unique_ptr<vdr::Building>& b : scene->buildings)
            if (b->plotSlot == plot)
                return b.get();
        return nullptr;
    }

    const vdr::Goal* goal(uint32_t uid) const
    {
        for (const vdr::Goal& g : profile().goals)
            if (g.uid == uid)
                return &g;
        return nullptr;
    }

    // The truck clicked where its tag shows, the flour chosen by the pointer entering its cell, all of it loaded and
    // the truck sent, each through the shop's controls; the units sent, or 0 with `failed` naming the step.
    uint32_t sellFlour()
    {
        const kel::Matrix4f at = scene->truckTag->GetMatrix();
        if (!driver.clickWorld({at.m[12], at.m[13], at.m[14]}) || scene->getStatus() != vdr::GAME_STATUS_SHOP_SELL)
            return failed = "the truck's shop", 0;
        driver.step();
        kel::GUI::Container* shop = driver.hud()->menus()->getCurrentMenu();
        kel::GUI::Control* cell = vdr::FindControl(shop, "item_302");
        if (!cell)
            return failed = "the flour's cell", 0;
        int x = 0, y = 0;
        centre(cell, x, y);
        driver.hover(x, y);
        // The load button of the flour's own cell.
        kel::GUI::Control* all = cell->GetContainer() ? vdr::FindControl(cell->GetContainer(), "button_all") : nullptr;
        if (!all || !all->visible)
            return failed = "the load button", 0;
        centre(all, x, y);
        driver.hover(x, y);
        driver.clickHere(x, y);
        const uint32_t loaded = profile().getOrderItemCount(vdr::ProfileManager::kTruck, kFlour);
        if (loaded == 0)
            return failed = "the load", 0;
        if (!press("button_shop_buy"))
            return failed = "the send button", 0;
        for (int i = 0; i < 30 && scene->getStatus() != vdr::GAME_STATUS_PLAY; ++i)
            driver.step();
        if (profile().isTransportReady(vdr::ProfileManager::kTruck))
            return failed = "the trip", 0;
        return loaded;
    }

    LevelDriver driver;
    vdr::SceneGamePlay* scene = nullptr;
    Heard heard;
    std::string failed;
};

TEST_F(LevelWonTruckTest, AChickenTheMixerFromItsBoardAndTwoTruckSalesWinTheLevel)
{
    driver.multiSampling = false;
    ASSERT_TRUE(driver.start(kSeed));
    driver.frameMs = 50;
    profile().hintsOff = 1;
    ASSERT_TRUE(driver.openLevel(kLevel, kSeed));
    scene = driver.level();
    ASSERT_FALSE(scene->tutorialActive);
    ASSERT_NE(scene->truckTag, nullptr);
    const uint32_t startMoney = profile().getMoney();
    const vdr::Goal* moneyGoal = goal(kMoney);
    ASSERT_NE(moneyGoal, nullptr);
    ASSERT_NE(goal(kFlour), nullptr);
    const uint32_t flourGoal = goal(kFlour)->target;
    ASSERT_GT(moneyGoal->target, startMoney) << "the money goal needs sales, not just the starting money";
    ASSERT_FALSE(moneyGoal->done);
    ASSERT_TRUE(scene->creatures.empty());
    ASSERT_NE(building(4), nullptr);
    ASSERT_TRUE(building(4)->isEmptyPlot());
    listen(8, 0);
    listen(13, 2);
    listen(17, 111);

    driver.step();
    ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_GOALS_SCREEN);
    ASSERT_TRUE(press("goals-button-ok"));
    for (int i = 0; i < 30 && scene->getStatus() != vdr::GAME_STATUS_PLAY; ++i)
        driver.step();
    ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);

    // The chicken from its button, then the mixer from the empty plot's board: confirm, then accept.
    ASSERT_TRUE(press("buy-chicken"));
    ASSERT_EQ(scene->creatures.size(), 1u);
    EXPECT_EQ(scene->creatures.front()->kind, 1);
    const auto chicken = static_cast<uint32_t>(profile().getPrice(1));
    const auto mixerPrice = static_cast<uint32_t>(profile().getPrice(111));
    EXPECT_EQ(profile().getMoney(), startMoney - chicken);
    ASSERT_TRUE(press("building_set_4_110_confirm"));
    ASSERT_TRUE(press("building_set_4_110_accept"));
    vdr::Building* mixer = building(4);
    ASSERT_NE(mixer, nullptr);
    ASSERT_FALSE(mixer->isEmptyPlot());
    EXPECT_EQ(mixer->buildingCode(), 111);
    EXPECT_EQ(profile().getMoney(), startMoney - chicken - mixerPrice);

    // The flour in stock goes on the first trip while the chicken and the mixer work.
    const uint32_t stockFlour = profile().getStock(kFlour);
    ASSERT_GT(stockFlour, 0u);
    std::vector<uint32_t> sold{sellFlour()};
    ASSERT_EQ(sold.back(), stockFlour) << "the whole stock loaded and sent; failed at " << failed;
    EXPECT_EQ(profile().getStock(kFlour), 0u);

    int started = 0;
    bool doneAtLastSend = true;
    std::vector<std::string> turns;
    for (int turn = 0; turn < kTurnLimit && !profile().allGoalsDone; ++turn) {
        const bool truckHome = profile().isTransportReady(vdr::ProfileManager::kTruck);
        if (scene->getStatus() == vdr::GAME_STATUS_PLAY && truckHome && sold.size() == 1 &&
            profile().getProduced(kFlour) >= flourGoal && profile().getStock(kFlour) > 0) {
            doneAtLastSend = moneyGoal->done;
            sold.push_back(sellFlour());
            ASSERT_GT(sold.back(), 0u) << "the second trip sent; failed at " << failed;
            turns.push_back("sell " + std::to_string(sold.back()));
            // Only the trip is left to wait for: it runs on the game clock, so longer frames get there sooner.
            driver.frameMs = 200;
        } else if (scene->getStatus() == vdr::GAME_STATUS_PLAY && !mixer->producing &&
                   started < static_cast<int>(flourGoal) && profile().getStock(kEgg) > 0) {
            const uint32_t eggs = profile().getStock(kEgg);
            ASSERT_TRUE(driver.clickWorld(mixer->getPosition()));
            if (profile().getStock(kEgg) < eggs)
                ++started;
            turns.push_back("mixer " + std::to_string(started));
        } else {
            turns.push_back(driver.playTurn());
        }
    }
    ASSERT_TRUE(profile().allGoalsDone) << "the goals are met within " << kTurnLimit << " turns; last: "
                                        << (turns.empty() ? "" : turns.back());
    for (int i = 0; i < 600 && scene->getStatus() != vdr::GAME_STATUS_RESULTS_SCREEN; ++i)
        driver.step();

    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_RESULTS_SCREEN);
    EXPECT_TRUE(scene->finished);
    EXPECT_EQ(started, static_cast<int>(flourGoal)) << "the mixer started once for each flour of the goal";
    EXPECT_GE(profile().getProduced(kFlour), flourGoal);
    ASSERT_EQ(sold.size(), 2u);
    EXPECT_GE(sold[1], flourGoal) << "the flour made went on the second trip";
    EXPECT_EQ(profile().tripCount[vdr::ProfileManager::kTruck], 2u);
    EXPECT_FALSE(doneAtLastSend) << "the money goal was still open when the last trip left";
    EXPECT_TRUE(moneyGoal->done);
    EXPECT_GE(profile().getMoney(), moneyGoal->target);
    const auto flourPrice = static_cast<uint32_t>(profile().getPrice(kFlour));
    EXPECT_GE(profile().getMoney(), startMoney - chicken - mixerPrice + flourPrice * (sold[0] + sold[1]))
        << "both trips paid";
    const vdr::LevelRecord* record = profile().getCurrentLevel();
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->flags & vdr::LevelRecord::FLAG_COMPLETED, 0u);
    // The mixer built on its empty plot (id 2, uid 111), two shops opened from the truck, a start of the mixer
    // (code 111) for each flour.
    std::vector<std::string> expected{"13/2 2 111", "8/0 0 0", "8/0 0 0"};
    std::vector<std::string> seen;
    for (const std::string& e : heard.seen)
        if (e.rfind("17/", 0) != 0)
            seen.push_back(e);
    EXPECT_EQ(seen, expected);
    size_t mixerEvents = 0;
    for (const std::string& e : heard.seen)
        mixerEvents += e.rfind("17/111 ", 0) == 0;
    EXPECT_EQ(mixerEvents, flourGoal);
}

} // namespace
