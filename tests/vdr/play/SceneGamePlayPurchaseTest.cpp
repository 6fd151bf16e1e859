// The level's purchases on a scene with its HUD: animals ("BONUS_DOLLI", locks, refused money), buildings (base uids,
// collection 11, storage and well levels, events 1 and 13, a plot without a building) and the boards over the plots.
#include "../ui/HudFixture.h"

#include "LevelSceneSupport.h"
#include "gui/Label.h"
#include "gui/ProgressBar.h"
#include "play/SceneGamePlay.h"
#include "play/SceneMessage.h"
#include "resource/MOModel.h"
#include "world/Building.h"
#include "world/Creature.h"

#include <cmath>

namespace {

using Owner = level_test::QuietOwner;

// "type id value" of every event fired, each trigger armed again after it fires.
struct Recorder : vdr::ITriggerHandler {
    // Must be set before the first event, since onTrigger adds the trigger again through it. SetUp
    // points it at the scene.
    vdr::GameTriggers* triggers = nullptr;
    std::vector<std::string> seen;
    void onTrigger(vdr::TriggerRecord& record) override
    {
        // Type 13 reports id then value; types 1 and 21 match their id and report the value.
        if (record.type == 13)
            seen.push_back("13 " + std::to_string(record.data1.getInt()) + " " + std::to_string(record.data2.getInt()));
        else
            seen.push_back(std::to_string(record.type) + " " + std::to_string(record.value) + " " +
                           std::to_string(record.data1.getInt()));
        // A fired trigger is used up, so it is added again with its own values. Adding does not
        // bring the handler along, which is why it is set again under the same name.
        triggers->add(record.name, record.type, record.op, record.value, record.stored);
        triggers->setHandler(record.name, this);
    }
};

// The tests buy through the scene and then compare the profile, the scene's lists, the fired
// events and the HUD's boards. SetUp clears whatever could shift a price, so each test states just
// the prices, locks and collections it depends on.
class SceneGamePlayPurchaseTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // A fatal failure in the base SetUp does not stop this one by itself.
        ASSERT_FALSE(HasFatalFailure());
        scene = level_test::PlayingFarm(owner, profile());
        recorder.triggers = scene.get();
        vdr::ProfileManager& p = profile();
        p.tutorialRunning = 0;
        // With 1000 in hand and all prices at 0, a charge can come only from a price that the test
        // sets.
        p.stock[vdr::ProfileManager::kMoney] = 1000;
        // An active collection can change what a purchase costs, so none is left on.
        for (uint32_t& c : p.activeCollections)
            c = 0;
        for (int32_t& price : p.prices)
            price = 0;
        // At level 4 these transports add no board of their own. The test of the empty plots
        // lowers one to 1 to get its board.
        p.transportLevel[1] = p.transportLevel[2] = 4;
    }
    void TearDown() override
    {
        // The scene holds the recorder as a handler and is built on the owner, so it goes while
        // both still exist.
        scene.reset();
        HudFixture::TearDown();
    }
    void arm(uint32_t type, int32_t id)
    {
        // Type and id together make the name, such as "t1_111", so triggers of different pairs do
        // not replace each other.
        const std::string name = "t" + std::to_string(type) + "_" + std::to_string(id);
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, id, kel::Variable(0));
        scene->setHandler(name, &recorder);
    }
    vdr::Building* building(int32_t uid, int level, int plot, float x = 0.0f, float y = 0.0f)
    {
        auto* b = new vdr::Building(uid, level, plot);
        // Without a model there is nothing to place, and x and y are dropped. Tests that compare
        // anchors assert the model first.
        if (b->model) {
            b->model->transform.m[12] = x;
            b->model->transform.m[13] = y;
            // The height is fixed at 10, and the expected board heights build on it: 85 is 10 + 75
            // and 160 is 10 + 150.
            b->model->transform.m[14] = 10.0f;
        }
        scene->addBuilding(b);
        return b;
    }
    uint32_t money() const { return profile().getMoney(); }

    Owner owner;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    Recorder recorder;
};

// Half of 25 is cut to 12. Kinds 1 and 4 get the bonus, while kind 2 pays 25 in spite of it and
// kind 1 pays 25 without it.
TEST_F(SceneGamePlayPurchaseTest, AnimalsPayTheirPriceHalvedForChickensAndPigsUnderBonusDolli)
{
    struct Case {
        int32_t kind;
        bool dolli;
        uint32_t paid;
    };
    const Case cases[] = {{1, true, 12}, {4, true, 12}, {2, true, 25}, {1, false, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        profile().prices[c.kind] = 25;
        // The bonus of the case before would otherwise still halve the price in this one.
        scene->globalEvents.clear();
        if (c.dolli)
            scene->globalEvents["BONUS_DOLLI"] = 1.0f;
        arm(21, c.kind);
        recorder.seen.clear();
        const uint32_t before = money();
        const size_t creatures = scene->creatures.size();
        scene->buyAnimal(c.kind);
        EXPECT_EQ(before - money(), c.paid);
        ASSERT_EQ(scene->creatures.size(), creatures + 1);
        EXPECT_EQ(scene->creatures.back()->kind, c.kind);
        // The creatures pile up over the cases, yet the second chicken reports 1 just like the
        // first. The value is thus not the size of the flock.
        EXPECT_EQ(recorder.seen, std::vector<std::string>{"21 " + std::to_string(c.kind) + " 1"});
    }
}

TEST_F(SceneGamePlayPurchaseTest, ALockedOrUnaffordableAnimalChangesNothing)
{
    profile().prices[2] = 50;
    scene->locks[7] = true; // the cow's lock
    scene->buyAnimal(2);
    EXPECT_EQ(money(), 1000u);
    EXPECT_TRUE(scene->creatures.empty());
    // A locked animal is refused without the notice about money, which is kept for a real
    // shortage.
    EXPECT_EQ(scene->noMoneyNotices, 0u);

    scene->locks[7] = false;
    // One below the price of 50, the closest amount that must be refused.
    profile().stock[vdr::ProfileManager::kMoney] = 49;
    scene->buyAnimal(2);
    EXPECT_EQ(money(), 49u);
    EXPECT_TRUE(scene->creatures.empty());
    EXPECT_EQ(scene->noMoneyNotices, 1u);
    profile().tutorialRunning = 1;
    scene->buyAnimal(2);
    EXPECT_EQ(scene->noMoneyNotices, 1u) << "no notice while a tutorial runs";
}

TEST_F(SceneGamePlayPurchaseTest, BuildingsAreBuiltUpgradedAndReplacedInPlace)
{
    // Mixer 110-114, dryer 115-119; collection 11 makes only a replacement by another type free.
    struct Case {
        const char* what;
        // A standing uid that divides by 5, such as 110, is an empty plot; 111 is a mixer already
        // built there.
        int32_t standing, standingLevel; // the building on plot 3 before
        int32_t bought;
        bool collection11;
        uint32_t paid;
        bool collectionLeft;
        // The first number after the type tells the purchases apart: 2 builds on an empty plot, 1
        // replaces another type, 0 upgrades the same type. The second is the uid bought, with a
        // base uid moved up by one.
        const char* event13;
        // An upgrade keeps the uid and raises the level: buying 112 on a 111 leaves uid 111 at
        // level 2. A replacement changes the uid and starts at level 1.
        int32_t uid, level; // the building after
    };
    const Case cases[] = {
        {"base uid on an empty plot", 110, 1, 115, false, 300, false, "13 2 116", 116, 1},
        {"empty plot with collection 11", 110, 1, 111, true, 100, true, "13 2 111", 111, 1},
        {"replace with collection 11", 111, 1, 116, true, 0, false, "13 1 116", 116, 1},
        {"replace paid", 111, 1, 116, false, 300, false, "13 1 116", 116, 1},
        {"same-type upgrade with collection 11", 111, 1, 112, true, 200, true, "13 0 112", 111, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->buildings.clear();
        profile().prices[111] = 100;
        profile().prices[112] = 200;
        // Buying the base uid 115 costs the price of 116, so no price is set for 115.
        profile().prices[116] = 300;
        profile().activeCollections[1] = c.collection11 ? 11 : 0;
        profile().stock[vdr::ProfileManager::kMoney] = 1000;
        vdr::Building* b = building(c.standing, c.standingLevel, 3);
        // The type's base plus the step bought. For 115 on an empty plot the uid after is 116, its
        // base 115, and step 0 counts as 1, giving 116. For the upgrade, base 110 plus step 2
        // gives 112.
        const int32_t eventId = c.uid - c.uid % 5 + (c.bought % 5 == 0 ? 1 : c.bought % 5);
        arm(1, eventId);
        arm(13, 0);
        recorder.seen.clear();
        scene->buyBuilding(3, c.bought, false);
        EXPECT_EQ(1000u - money(), c.paid);
        EXPECT_EQ(profile().isCollectionActive(11), c.collectionLeft);
        ASSERT_EQ(scene->buildings.size(), 1u);
        // Building and replacing change the object in place, so pointers to the plot's building
        // stay good.
        EXPECT_EQ(scene->buildings[0].get(), b) << "the same building object";
        EXPECT_EQ(b->uid, c.uid);
        EXPECT_EQ(b->level, c.level);
        EXPECT_FALSE(b->isEmptyPlot());
        // The profile's slot keeps the uid bought and not the building's own: 112 after the
        // upgrade, though the building still says 111.
        const int32_t bought = c.bought % 5 == 0 ? c.bought + 1 : c.bought;
        EXPECT_EQ(profile().slotBuilding[3], static_cast<uint32_t>(bought));
        // The purchase of the uid is reported before the event of type 13, so the order matters as
        // well as the content.
        EXPECT_EQ(recorder.seen, (std::vector<std::string>{"1 " + std::to_string(eventId) + " 1", c.event13}));
    }
}

TEST_F(SceneGamePlayPurchaseTest, StorageAndWellLevelsAndRefusals)
{
    // Uid 106 is the storage at level 1 and 101 the well at level 1. Buying 108 and 104 jumps
    // straight to levels 3 and 4, without the steps between.
    building(106, 1, 10);
    building(101, 1, 11);
    scene->buyBuilding(10, 108, true);
    EXPECT_EQ(profile().storageLevel, 3u);
    EXPECT_EQ(profile().storageCapacity, 600u);
    scene->buyBuilding(11, 104, true);
    EXPECT_EQ(profile().wellLevel, 4u);
    EXPECT_EQ(money(), 1000u) << "free";

    // A plot without a building, a uid of no building, a locked purchase: nothing is charged or recorded.
    profile().prices[111] = 100;
    // A known 0 makes a wrongly recorded purchase visible in the check below.
    profile().slotBuilding[4] = 0;
    scene->buyBuilding(4, 111, false);
    scene->buyBuilding(10, 1, false);
    // From here the plot does have a building, an empty plot of the right type, so the lock is the
    // only thing in the way.
    building(110, 1, 4);
    scene->locks[18] = true;
    scene->buyBuilding(4, 111, false);
    EXPECT_EQ(money(), 1000u);
    EXPECT_EQ(profile().slotBuilding[4], 0u);
    EXPECT_TRUE(scene->buildings.back()->isEmptyPlot());
    scene->locks[18] = false;
    // One short of the price of 100.
    profile().stock[vdr::ProfileManager::kMoney] = 99;
    scene->buyBuilding(4, 111, false);
    EXPECT_TRUE(scene->buildings.back()->isEmptyPlot());
    // Exactly one notice, from the shortage. The three refusals before it raised none.
    EXPECT_EQ(scene->noMoneyNotices, 1u);
}

TEST_F(SceneGamePlayPurchaseTest, ABearAddedGetsAPickIdAndOtherAnimalsDoNot)
{
    const uint32_t pick = scene->nextPickId;
    profile().prices[1] = 0;
    scene->buyAnimal(1);
    EXPECT_EQ(scene->nextPickId, pick);
    // Kind 5 is the bear. It takes the current nextPickId, and the counter then moves on by one;
    // the chicken above left it untouched.
    scene->addCreature(new vdr::Creature(5));
    EXPECT_EQ(scene->creatures.back()->getPickId(), pick);
    EXPECT_EQ(scene->nextPickId, pick + 1);
}

// The anchors of the boards made for the plot's building: board type, then x, y, z.
struct Anchor {
    int32_t type;
    float x, y, z;
};

TEST_F(SceneGamePlayPurchaseTest, BoardsAnchorByPlotAndScreen)
{
    vdr::GameMenu* hud = scene->getGameMenu();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->hud(), nullptr);
    // The upgrade boards need the next level unlocked: 112 for the mixer at 111, 107 for the
    // storage at 106.
    profile().unlocked[112] = 1;
    profile().unlocked[107] = 1;
    struct Case {
        int plot;
        float x;
        bool smallScreen;
        float dx, dy; // the upgrade board's, in S (W for plot 6)
    };
    const Case cases[] = {
        {3, 100, false, 0.7f, 0.0f},  {3, -100, false, -0.7f, 0.0f}, {11, 100, false, -1.0f, 0.0f},
        {10, -100, false, 0.7f, 0.4f}, {6, 100, false, 0.5f, -0.5f}, {1, 100, false, 0.7f, 0.0f},
        {1, -100, true, -0.3f, 0.0f},  {3, 100, true, 0.7f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.plot) + (c.smallScreen ? " at 1024x768" : ""));
        kel::DeviceManager::instance().width = c.smallScreen ? 1024 : 1280;
        kel::DeviceManager::instance().height = c.smallScreen ? 768 : 720;
        scene->buildings.clear();
        // Offers left on other plots would add boards and upset the count of three.
        for (uint32_t& n : profile().slotOfferCount)
            n = 0;
        // A storage on plot 10 and a mixer elsewhere, each offered with a dryer as the replacement.
        const int32_t uid = c.plot == 10 ? 106 : 111;
        profile().slotOffers[c.plot][0] = static_cast<uint32_t>(uid);
        profile().slotOffers[c.plot][1] = 116;
        profile().slotOfferCount[c.plot] = 2;
        vdr::Building* b = building(uid, 1, c.plot, c.x, 50.0f);
        ASSERT_NE(b->model, nullptr);
        scene->refreshBoards();
        // S is shrunk to 0.75 for the mixer's level 1, except on plot 1 at 1024x768.
        const float size = b->model->GetSize();
        // For a size of 200 the mixer's S is 150, so a factor of 0.7 puts the upgrade board 105 to
        // the side.
        const float s = uid == 111 && !(c.smallScreen && c.plot == 1) ? 0.75f * size : size;
        const float unit = c.plot == 6 ? b->model->GetWidth() : s;
        // The replacement board goes outward: to the right of a building with positive x, to the
        // left otherwise.
        const float side = c.x > 0 ? 1.0f : -1.0f;
        // This offset uses the full size, not the shrunk S: 0.65 of 200 is 130.
        const float replace = (c.smallScreen && c.plot == 1 ? 0.3f : 0.65f) * size * side;
        ASSERT_EQ(hud->boards.size(), 3u) << "bar, upgrade, replace";
        const kel::Vector3f upgrade{hud->boards[1].anchorX, hud->boards[1].anchorY, hud->boards[1].anchorZ};
        EXPECT_NEAR(upgrade.x, c.x + c.dx * unit, 0.01f);
        EXPECT_NEAR(upgrade.y, 50.0f + c.dy * unit, 0.01f);
        // The building's height of 10 plus 75. The replacement board below stands 150 above the
        // building, whatever its size.
        EXPECT_NEAR(upgrade.z, 85.0f, 0.01f);
        const kel::Vector3f other{hud->boards[2].anchorX, hud->boards[2].anchorY, hud->boards[2].anchorZ};
        EXPECT_NEAR(other.x, c.x + replace, 0.01f);
        EXPECT_NEAR(other.y, 50.0f, 0.01f);
        EXPECT_NEAR(other.z, 160.0f, 0.01f);
    }
}

TEST_F(SceneGamePlayPurchaseTest, EmptyPlotsOfferTheirBuildingsAndTwoRefreshesLeaveOneSet)
{
    vdr::GameMenu* hud = scene->getGameMenu();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->hud(), nullptr);
    for (uint32_t& n : profile().slotOfferCount)
        n = 0;
    profile().prices[111] = 70;
    profile().prices[116] = 90;
    // A single board sits right on the building's position, hence {10, 20, 10} below.
    building(110, 1, 2, 10.0f, 20.0f); // one offer: its own type
    profile().slotOffers[4][0] = 110;
    profile().slotOffers[4][1] = 116;
    profile().slotOffers[4][2] = 111;
    profile().slotOfferCount[4] = 3;
    // Three boards form a row from y 20 - 65 = -45, each 130 further in y and 40 higher: -45, 85,
    // 215 and 10, 50, 90. The plot's own type comes first.
    building(110, 1, 4, -10.0f, 20.0f);
    const vdr::Building* top = building(111, 4, 5); // the top level: a bar only
    ASSERT_NE(top->model, nullptr);
    const float size = top->model->GetSize();
    // Level 1 with 202 unlocked gives the truck one upgrade board. It stands 150 to the right of
    // the tag, at 5 + 150 = 155.
    profile().transportLevel[1] = 1;
    profile().unlocked[202] = 1;
    scene->truckTagPosition = {5.0f, 6.0f, 7.0f};

    scene->refreshBoards();
    // A copy, because the second refresh rebuilds the list. Equal sizes show that the old boards
    // were taken away first.
    const std::vector<vdr::BoardRecord> first = hud->boards;
    scene->refreshBoards();
    ASSERT_EQ(hud->boards.size(), first.size());
    // One board for plot 2, three for plot 4, one bar for plot 5 and one transport board.
    ASSERT_EQ(hud->boards.size(), 6u);
    const float expected[6][3] = {{10, 20, 10},  {-10, -45, 10}, {-10, 85, 50},
                                  {-10, 215, 90}, {0.45f * size, 0.5f * size, 10}, {155, 6, 7}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(hud->boards[i].anchorX, expected[i][0], 0.01f);
        EXPECT_NEAR(hud->boards[i].anchorY, expected[i][1], 0.01f);
        EXPECT_NEAR(hud->boards[i].anchorZ, expected[i][2], 0.01f);
    }
    // The building's bar, not a board; the plot's own type's board shows its level-1 price.
    EXPECT_NE(dynamic_cast<kel::GUI::ProgressBar*>(hud->boards[4].control), nullptr);
    // The building and the HUD's list refer to the same bar, so it is one control and not two.
    EXPECT_EQ(static_cast<kel::GUI::Control*>(scene->buildings[2]->progressBar), hud->boards[4].control);
    const std::string names[6] = {"building_set_2_110_accept", "building_set_4_110_accept", "building_set_4_116_accept",
                                  "building_set_4_111_accept", "", "transport_set_1_202_accept"};
    // Index 4 is left out: it is the bar, which is no container and has no accept button to look
    // for.
    for (size_t i : {0, 1, 2, 3, 5}) {
        auto* board = dynamic_cast<kel::GUI::Container*>(hud->boards[i].control);
        ASSERT_NE(board, nullptr);
        EXPECT_NE(vdr::FindControl(board, names[i].c_str()), nullptr) << names[i];
    }
    auto* price = dynamic_cast<kel::GUI::Label*>(vdr::FindControl(
        dynamic_cast<kel::GUI::Container*>(hud->boards[0].control), "price"));
    ASSERT_NE(price, nullptr);
    // The offer names the empty plot 110, whose own price is 0, but the board shows the 70 of uid
    // 111.
    EXPECT_EQ(std::u16string(price->text), u"70");
}

} // namespace
