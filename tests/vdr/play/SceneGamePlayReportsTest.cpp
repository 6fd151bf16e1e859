// The level scene as the profile's listener: the reports' trigger events and HUD updates, entities spawned and removed.
#include "../ui/HudFixture.h"
#include "../world/CreatureSupport.h"

#include "LevelSceneSupport.h"
#include "play/SceneGamePlay.h"
#include "play/SceneMessage.h"
#include "ui/UINotifications.h"
#include "world/Creature.h"
#include "world/Item.h"

namespace {

using creature_test::MakeCreature;
using vdr::Creature;
using vdr::Item;

using Owner = level_test::QuietOwner;

// Writes "name data1 data2" for each event. Nothing is armed again here, so a trigger gives one
// line at most until the test arms it anew.
struct Recorder : vdr::ITriggerHandler {
    std::vector<std::string> seen;
    void onTrigger(vdr::TriggerRecord& record) override
    {
        seen.push_back(record.name + " " + std::to_string(record.data1.getInt()) + " " +
                       std::to_string(record.data2.getInt()));
    }
};

// The tests call the scene's listener methods directly or change the profile and let it report.
// Triggers, HUD and entity lists then show what the scene made of each report.
class SceneGamePlayReportsTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Done before the scene exists, so this change reaches no listener of the test.
        profile().setStorageLevel(4);
        profile().tutorialRunning = 0;
        scene = std::make_unique<vdr::SceneGamePlay>(&owner, vdr::kLocationPlayerFarm, profile());
        scene->tutorialActive = false;
        hud = scene->getGameMenu();
        ASSERT_NE(hud, nullptr);
    }
    void TearDown() override
    {
        // The scene goes first, as its triggers still point at the recorder and the HUD base is
        // torn down next.
        scene.reset();
        HudFixture::TearDown();
    }
    // A trigger that fires once on any event of the type (for count-like types, of that id).
    void arm(const char* name, uint32_t type, int32_t id = 0)
    {
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, id, kel::Variable(0));
        scene->setHandler(name, &recorder);
    }
    Creature* creature(int32_t kind)
    {
        Creature* c = MakeCreature(kind, "");
        scene->addCreature(c);
        return c;
    }
    Item* item(uint32_t uid)
    {
        Item* i = new Item(uid);
        scene->addItem(i);
        return i;
    }

    // Declared before the scene and so destroyed after it, because the scene is built with a
    // pointer to it.
    Owner owner;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    vdr::GameMenu* hud = nullptr;
    Recorder recorder;
};

TEST_F(SceneGamePlayReportsTest, ReportsFireTheirEventsInOrder)
{
    arm("order", 9, 303);
    arm("stock", 1, 301);
    arm("finished", 16);
    arm("bonus", 3);
    arm("money", 12);
    // The trigger matches uid 303 and reports the 4. The leading 2 does not show up in the event.
    scene->onOrderChanged(2, 303, 4);
    scene->onStockChanged(301, 7);
    // The 12 is not passed on: the event carries two zeros.
    scene->onLevelFinished(12);
    const uint32_t before = profile().getMoney();
    // Reason 6 makes the payment a bonus. The bonus event with the amount comes first, then the
    // money event with the new total.
    ASSERT_TRUE(profile().addMoney(50, 6, 0)); // a combometer payout
    const int32_t after = static_cast<int32_t>(before + 50);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"order 4 0", "stock 7 0", "finished 0 0", "bonus 50 1",
                                                        "money " + std::to_string(after) + " 0"}));

    // Money of any other reason is no bonus.
    arm("bonus", 3);
    arm("money", 12);
    recorder.seen.clear();
    ASSERT_TRUE(profile().addMoney(-10, 0, 1));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"money " + std::to_string(after - 10) + " 0"}));
}

TEST_F(SceneGamePlayReportsTest, TheHudLearnsOfUnlocksPiecesAndAchievements)
{
    profile().unlocked[1] = 1; // chickens
    kel::GUI::Control* chicken = hud->hudControl("buy-chicken");
    ASSERT_NE(chicken, nullptr);
    // Switched off by hand, so that only the right report can explain the button being on again.
    chicken->SetEnabled(false);
    scene->onEntityUnlocked(150);
    EXPECT_FALSE(chicken->enabled) << "a building's unlock leaves the animal buttons";
    scene->onEntityUnlocked(1);
    EXPECT_TRUE(chicken->enabled);

    scene->onLevelFinished(12);
    scene->onLevelFinished(3);
    // The pieces stay in the order they were reported, 12 before 3, and are not sorted.
    EXPECT_EQ(hud->resultCollectionItems, (std::vector<uint32_t>{12, 3}));

    scene->onAchievementUnlocked(3);
    scene->onAchievementUnlocked(33);
    EXPECT_EQ(hud->achievementsResult, (std::vector<uint32_t>{3, 33}));
    EXPECT_EQ(scene->achievementsEarned, 2u);
    EXPECT_NE(hud->FindQueuedHint("notify_achieve_33"), nullptr);
}

TEST_F(SceneGamePlayReportsTest, RemovingTakesTheLastLivingCreatureOrTheFirstItemOfTheUid)
{
    // Braced initializers run from left to right, so hens[2] is the last one added.
    Creature* hens[3] = {creature(1), creature(1), creature(1)};
    Creature* cow = creature(2);
    Item* boxes[2] = {item(301), item(301)};
    Item* other = item(302);

    scene->removeEntity(1);
    EXPECT_EQ(std::vector<bool>({hens[0]->isDead(), hens[1]->isDead(), hens[2]->isDead()}),
              std::vector<bool>({false, false, true}));
    // The dead hen is still in the list and must be passed over. These two calls take hens[1] and
    // then hens[0].
    scene->removeEntity(1);
    scene->removeEntity(1);
    EXPECT_TRUE(hens[0]->isDead() && hens[1]->isDead());
    scene->removeEntity(1); // none left living: nothing happens
    EXPECT_FALSE(cow->isDead());

    // Products are taken from the other end: the first box goes, and the second stays lying.
    scene->removeEntity(301);
    EXPECT_EQ(boxes[0]->state, Item::kLeaving);
    EXPECT_EQ(boxes[0]->endReason, 0u);
    EXPECT_EQ(boxes[1]->state, Item::kLying);
    EXPECT_EQ(other->state, Item::kLying);

    // These uids belong to neither an animal nor a product, so they must leave both lists alone.
    for (uint32_t uid : {150u, 250u, 600u, 0u}) {
        scene->removeEntity(uid);
        EXPECT_FALSE(cow->isDead()) << uid;
        EXPECT_EQ(boxes[1]->state, Item::kLying) << uid;
    }
}

TEST_F(SceneGamePlayReportsTest, SpawningMakesCreaturesAndItemsOnlyOfTheirUids)
{
    // The same uids as in the removal test; spawning must make nothing of them either.
    for (uint32_t uid : {150u, 250u, 600u, 0u})
        scene->spawnEntity(uid);
    EXPECT_TRUE(scene->creatures.empty());
    EXPECT_TRUE(scene->items.empty());

    arm("cows", 1, 2);
    scene->spawnEntity(2);
    ASSERT_EQ(scene->creatures.size(), 1u);
    EXPECT_EQ(scene->creatures[0]->kind, 2);
    EXPECT_EQ(scene->creatures[0]->scene, scene.get());
    // The new cow enters the profile's stock, and the event below reports that stock of 1.
    EXPECT_EQ(profile().getStock(2), 1u);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"cows 1 0"}));

    scene->spawnEntity(301);
    ASSERT_EQ(scene->items.size(), 1u);
    Item& box = *scene->items[0];
    EXPECT_EQ(box.itemId, 301u);
    EXPECT_TRUE(box.pickable);
    // It drops onto a point of the field.
    const kel::Rect field = scene->getFieldRect();
    // The landing point is checked and not the model's place, since a fresh product is still on
    // its way down.
    const kel::Vector3f p = box.fallPosition;
    EXPECT_TRUE(p.x >= field.left && p.x <= field.right && p.y >= field.top && p.y <= field.bottom)
        << p.x << " " << p.y;
}

} // namespace
