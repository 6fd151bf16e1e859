// The level scene's creatures: adding and placing them, the field queries, an animal's pickup, the combo bonus and the frame pass.
#include "../world/CreatureSupport.h"
#include "LevelSceneSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "win32/timing.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using creature_test::MakeCreature;
using vdr::Creature;
using vdr::Item;

// Keeps one line per firing, the trigger's name and its data1 as a number, so a test can check
// order, count and value in a single comparison.
struct Recorder : vdr::ITriggerHandler {
    std::vector<std::string> seen;
    void onTrigger(vdr::TriggerRecord& record) override
    {
        seen.push_back(record.name + " " + std::to_string(record.data1.getInt()));
    }
};

// The content manager and the profile are shared instances that outlive a test, so SetUp resets
// the profile state the tests count on and TearDown undoes the folder, resource group and clock
// changes.
class SceneGamePlayCreaturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper only returns from that helper; the wrapper stops SetUp
        // as well, before models are loaded from the wrong folder.
        ASSERT_NO_FATAL_FAILURE(level_test::EnterGameFolder(previous));
        cm.PushResourceGroup("scene_creatures_test");
        level_test::StartManualClocks();
        profile.resetLevelState();
        profile.setStorageLevel(4);
        profile.tutorialRunning = 0;
        scene = level_test::PlayingScene(profile);
        scene->tutorialActive = false;
    }
    void TearDown() override
    {
        // The scene goes before the group its models were loaded in. Left to the fixture's
        // destructor, it would outlive both the group and the manual clock.
        scene.reset();
        cm.PopResourceGroup();
        platform::UseSystemClock();
        kel::ChangeFolder(previous.c_str());
    }
    // An item of the uid on the scene at (x, y), with a box model to stand for it when its own has none.
    Item* item(uint32_t uid, float x, float y)
    {
        Item* i = new Item(uid);
        if (!i->model)
            i->model = cm.LoadModelInstance(vdr::productBoxModelName(301));
        // Elements 12 and 13 are the x and y of the translation. They are set after the fallback
        // model is in place, since the position lives in the model's matrix.
        i->model->transform.m[12] = x;
        i->model->transform.m[13] = y;
        scene->addItem(i);
        return i;
    }
    // A trigger fires once; arming it again re-arms it. For stock events value is the uid.
    void arm(const char* name, uint32_t type, int32_t value = 0)
    {
        // With the always operator the 0 passed last decides nothing: type and value alone select
        // the event.
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, value, kel::Variable(0));
        scene->setHandler(name, &recorder);
    }

    kel::ContentManager& cm = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::unique_ptr<vdr::SceneGamePlay> scene;
    // Destroyed before the scene, being declared after it; TearDown has already dropped the scene
    // by then, so no trigger is left with a dead handler.
    Recorder recorder;
    std::string previous;
};

TEST_F(SceneGamePlayCreaturesTest, AddedCreaturesFallInFromAFreePointAndAreCounted)
{
    const kel::Rect field = scene->getFieldRect();
    // Read before the cow is added: the bear still gets this very id, which shows that adding a
    // cow uses none up.
    const uint32_t pick = scene->nextPickId;
    Creature* cow = MakeCreature(2);
    scene->addCreature(cow);
    EXPECT_EQ(cow->action, vdr::kActionFalling);
    const kel::Vector3f p = cow->getPosition();
    EXPECT_EQ(p.z, 768.0f);
    EXPECT_TRUE(p.x >= field.left && p.x <= field.right && p.y >= field.top && p.y <= field.bottom);
    ASSERT_NE(cow->model->currentAnimation, nullptr);
    EXPECT_EQ(cow->model->currentAnimation->GetName(), "appearance");
    EXPECT_TRUE(cow->model->playing);
    EXPECT_EQ(profile.getStock(2), 1u);
    EXPECT_EQ(scene->creatures.size(), 1u);
    EXPECT_EQ(cow->scene, scene.get());

    Creature* bear = MakeCreature(5);
    scene->addCreature(bear);
    EXPECT_TRUE(bear->pickable);
    EXPECT_EQ(bear->getPickId(), pick);
    EXPECT_EQ(scene->nextPickId, pick + 1);
    EXPECT_EQ(scene->bearsOnField, 1);
    EXPECT_EQ(profile.getStock(5), 0u) << "a wild bear is not stock";

    std::vector<Creature*> list;
    scene->getCreatures(list);
    EXPECT_EQ(list, (std::vector<Creature*>{cow, bear}));

    // Thirteen points that all collide (a creature as wide as the field stands in the middle): the new one
    // stays on the ground where the last try put it, without the fall.
    Creature* wide = scene->creatures[0].get();
    // The creature holds its model by a plain pointer, so the old one is deleted by hand before
    // the wide one replaces it.
    delete wide->model;
    wide->model = cm.LoadModelInstance("store/models/game_town.mob");
    ASSERT_NE(wide->model, nullptr);
    ASSERT_GT(wide->model->GetWidth(), 2000.0f);
    wide->setPosition(0, -190, 0);
    Creature* late = MakeCreature(4);
    scene->addCreature(late);
    EXPECT_EQ(late->action, vdr::kActionIdle);
    EXPECT_EQ(late->getPosition().z, 0.0f);
    // A model with no current animation counts as an empty name and passes too.
    EXPECT_NE(late->model->currentAnimation ? late->model->currentAnimation->GetName() : "", "appearance");
}

TEST_F(SceneGamePlayCreaturesTest, AddingFiresTheCountOfTheKind)
{
    // The value 2 is the cow's kind. Each add needs its own arming, and the recorded number is the
    // stock with the new cow already in it: 1, then 2.
    arm("cows", 1, 2);
    scene->addCreature(MakeCreature(2, ""));
    arm("cows", 1, 2);
    scene->addCreature(MakeCreature(2, ""));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"cows 1", "cows 2"}));
    EXPECT_EQ(profile.getStock(2), 2u);
}

TEST_F(SceneGamePlayCreaturesTest, FieldQueriesFindTheNearestWithin1000)
{
    arm("hungry", 19);
    const kel::Vector3f origin{0, 0, 0};
    EXPECT_EQ(scene->findFood(origin), nullptr);
    arm("hungry", 19);
    EXPECT_EQ(scene->findFood(origin), nullptr);
    arm("hungry", 19);
    EXPECT_EQ(recorder.seen.size(), 2u) << "no grass at all: fired every time";

    // Exactly 1000 away is out of reach, but it is still grass on the field: the search finds
    // nothing and the trigger armed last stays unfired, so the record count remains 2.
    Item* far = item(401, 1000, 0);
    EXPECT_EQ(scene->findFood(origin), nullptr);
    Item* grass = item(401, 0, 600);
    Item* taken = item(401, 0, 100);
    // A held item is passed over: this one is nearest at 100, yet the search returns the grass at
    // 600.
    taken->held = true;
    Item* box = item(301, 0, 999);
    Item* twin = item(301, 0, -999);
    EXPECT_EQ(scene->findFood(origin), grass);
    EXPECT_EQ(scene->findItem(origin), box) << "grass is no item; the first of two as near wins";
    EXPECT_EQ(recorder.seen.size(), 2u);
    (void)far;
    (void)twin;

    Creature* a = MakeCreature(7, "");
    Creature* b = MakeCreature(7, "");
    Creature* dog = MakeCreature(3, "");
    for (Creature* c : {a, b, dog})
        scene->addCreature(c);
    // Placed only after adding, because addCreature picks a position of its own.
    a->setPosition(0, 0, 0);
    b->setPosition(300, 0, 0);
    dog->setPosition(10, 0, 0);
    EXPECT_EQ(scene->findCreature(origin, 7), a) << "the one at the point counts";
    // From x = 250 the first sheep is 250 away and the second 50, so the answer changes with the
    // point asked from.
    EXPECT_EQ(scene->findCreature({250, 0, 0}, 7), b);
    EXPECT_EQ(scene->findCreature(origin, 3), dog);
    EXPECT_EQ(scene->findCreature(origin, 1), nullptr);
    dog->setPosition(1000, 0, 0);
    EXPECT_EQ(scene->findCreature(origin, 3), nullptr);
}

TEST_F(SceneGamePlayCreaturesTest, AnAnimalsPickupStoresWhenThereIsRoom)
{
    arm("stock", 1, 301);
    Item* box = item(301, 100, 0);
    EXPECT_TRUE(box->pickable);
    scene->pickupItem(box);
    EXPECT_EQ(profile.getStock(301), 1u);
    EXPECT_FALSE(box->pickable);
    EXPECT_EQ(box->state, Item::kLeaving);
    EXPECT_EQ(scene->comboPoints, 1.0f);
    EXPECT_EQ(recorder.seen.size(), 1u);
    // Not pickable any more: a second pickup changes nothing.
    scene->pickupItem(box);
    EXPECT_EQ(profile.getStock(301), 1u);

    Item* other = item(302, 0, 0);
    // Used space equals capacity plus bonus, so nothing more fits. The refusal raises one notice
    // and leaves the item on the field to be picked up later.
    profile.storageUsed = profile.storageCapacity + profile.storageBonus;
    scene->pickupItem(other);
    EXPECT_EQ(scene->storageFullNotices, 1u);
    EXPECT_TRUE(other->pickable);
    EXPECT_EQ(profile.getStock(302), 0u);

    // An item that is no longer on the level is never touched.
    Item gone(303);
    scene->pickupItem(&gone);
    scene->pickupItem(nullptr);
    // Storage is still full here, so an unchanged count shows that both calls returned before the
    // room check.
    EXPECT_EQ(scene->storageFullNotices, 1u);
}

TEST_F(SceneGamePlayCreaturesTest, TheBonusMakesTheProducersDrop)
{
    std::vector<Creature*> all;
    for (int32_t kind = 1; kind <= 7; ++kind) {
        all.push_back(MakeCreature(kind, ""));
        scene->addCreature(all.back());
        // Adding may leave a creature falling; each is set idle so that any other action seen
        // later comes from the bonus.
        all.back()->action = vdr::kActionIdle;
    }
    all[6]->asleep = true; // a sleeping sheep
    scene->applyBonus(326);
    // Indexed by kind minus one: kinds 3, 5 and 6 stay idle, and the sleeping kind 7 drops without
    // waking.
    const int32_t expected[7] = {vdr::kActionDropWalk, vdr::kActionDropWalk, vdr::kActionIdle, vdr::kActionDropWalk,
                                 vdr::kActionIdle,     vdr::kActionIdle,     vdr::kActionDropSleep};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(all[i]->action, expected[i]);
        if (expected[i] != vdr::kActionIdle && all[i]->model) {
            ASSERT_NE(all[i]->model->currentAnimation, nullptr);
            EXPECT_EQ(all[i]->model->currentAnimation->GetName(), "drop");
        }
    }
}

TEST_F(SceneGamePlayCreaturesTest, TheFramePassDeletesTheDead)
{
    Creature* cow = MakeCreature(2, "");
    Creature* bear = MakeCreature(5, "");
    scene->addCreature(cow);
    scene->addCreature(bear);
    // Added last, behind the two that die, so the pass must remove neighbours in a row without
    // skipping or losing the survivor.
    Creature* kept = MakeCreature(4, "");
    scene->addCreature(kept);
    bear->Die();
    cow->die();
    EXPECT_EQ(cow->action, vdr::kActionDying);
    // Death only marks the creature; it stays in the scene until the next frame pass.
    EXPECT_TRUE(scene->isLiveEntity(bear));
    platform::AdvanceManualClock(33);
    // The timer takes up the advanced clock before the pass runs, so the frame sees 33 ms gone by.
    kel::Timer::instance().update();
    scene->drawCreatures();
    ASSERT_EQ(scene->creatures.size(), 1u);
    EXPECT_EQ(scene->creatures[0].get(), kept);
    EXPECT_EQ(scene->bearsOnField, 0);
    // The bear is deleted by now and its pointer dangles: it may be handed to the live checks but
    // not followed.
    EXPECT_FALSE(scene->isLiveEntity(bear));
    EXPECT_FALSE(Creature::isLive(bear));
    EXPECT_TRUE(Creature::isLive(kept));
    EXPECT_TRUE(scene->isLiveEntity(kept));
}

} // namespace
