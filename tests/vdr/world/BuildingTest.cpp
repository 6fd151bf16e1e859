// Farm buildings on the manual game clock: set-up by type and level, upgrades, storage boxes, the cycle, the well and the pump.
#include "LevelSceneSupport.h"
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "gui/ProgressBar.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "win32/timing.h"
#include "world/Building.h"
#include "world/Butterfly.h"
#include "world/Item.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using vdr::Building;
using vdr::ProfileManager;

// Exercises buildings inside a playing scene, where production, upgrades and flying boxes depend
// on game time. Tests add buildings, set the stock in the profile, click, and then call run(),
// which moves the manual clock and makes the scene's building pass in small frames. The profile
// and the content cache are singletons shared with other tests, so SetUp resets the profile and
// TearDown drops the loaded models. What a click did is read from its return code, the stock, the
// scene's items and the building's own fields.
class BuildingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Models are loaded by paths relative to the game folder, so SetUp ends here if it cannot
        // be entered.
        ASSERT_NO_FATAL_FAILURE(level_test::EnterGameFolder(previous));
        cm.PushResourceGroup("building_test");
        level_test::StartManualClocks();
        profile.resetLevelState();
        profile.setStorageLevel(4);
        // A running tutorial changes production times, so one left on by another test would break
        // the expected numbers.
        profile.tutorialRunning = 0;
        level_test::ClearCollections(profile);
        scene = level_test::PlayingScene(profile);
    }
    void TearDown() override
    {
        // The scene goes first because its buildings hold instances that share data with the
        // cached models released next.
        scene.reset();
        cm.PopResourceGroup();
        platform::UseSystemClock();
        kel::ChangeFolder(previous.c_str());
    }

    Building* add(int32_t uid, int level, int slot = 0)
    {
        Building* b = new Building(uid, level, slot);
        scene->addBuilding(b);
        return b;
    }
    // Advances the game clock by ms in frames of at most 33 ms, running the scene's building pass.
    void run(unsigned ms)
    {
        while (ms > 0) {
            // The last frame takes the remainder: run(1000) makes 30 frames of 33 ms and one of 10
            // ms. run(1) is a single short frame, used to let a building refresh its values.
            const unsigned step = ms < 33 ? ms : 33;
            platform::AdvanceManualClock(step);
            kel::Timer::instance().update();
            scene->drawBuildings();
            ms -= step;
        }
    }
    // An instance's sourceModel points to the cached model, so comparing it with this pointer
    // tells which level's model a building shows.
    kel::MOModel* cached(const char* name) { return cm.LoadModel(name); }

    kel::ContentManager& cm = kel::ContentManager::instance();
    ProfileManager& profile = ProfileManager::instance();
    std::unique_ptr<vdr::SceneGamePlay> scene;
    std::string previous;
};

TEST_F(BuildingTest, TableTimesAndTheWellsCharges)
{
    Building* mixer = add(111, 1);
    EXPECT_FALSE(mixer->bonus.any());
    // A wrong value is planted to show that the building pass works the time out anew. Double
    // speed then gives 13333 / 2 = 6666, rounded down, and a running tutorial sets 4000 even with
    // double speed still on.
    mixer->productionTime = 1;
    run(1);
    EXPECT_EQ(mixer->productionTime, 13333u);
    mixer->doubleSpeed = true;
    run(1);
    EXPECT_EQ(mixer->productionTime, 6666u);
    profile.tutorialRunning = 1;
    run(1);
    EXPECT_EQ(mixer->productionTime, 4000u);
    profile.tutorialRunning = 0;

    // The lot ignores the requested level 3 and comes up as level 1.
    Building* plot = add(100, 3);
    EXPECT_TRUE(plot->emptyLot);
    EXPECT_EQ(plot->level, 1);
    EXPECT_EQ(profile.getStock(402), 5u);

    // Type 101 at level 4 is the pump, not a bigger well: its clicks cost nothing up front.
    Building* pump = add(101, 4);
    EXPECT_EQ(pump->outputLimit[401], 1);
    EXPECT_EQ(pump->cost, 0);

    // Set before the well is added, because its time and cost are checked before a frame has run.
    profile.activeCollections[0] = vdr::kCollectionMaintenance;
    Building* well = add(101, 3);
    EXPECT_EQ(well->productionTime, 0u);
    EXPECT_EQ(well->cost, 15);
    profile.setItemCount(401, 0);
    profile.stock[ProfileManager::kMoney] = 100;
    EXPECT_EQ(well->handleClick(), 0);
    // With a production time of 0 the refill is complete after a single frame of 1 ms.
    run(1);
    EXPECT_EQ(profile.getStock(402), 10u);
    EXPECT_FALSE(well->producing);
}

TEST_F(BuildingTest, UpgradeShowsItsAnimationThenSwitchesTheModel)
{
    // A building created at a higher level starts with that level's model and with both overlays
    // stopped.
    Building* mixer = add(111, 3);
    ASSERT_NE(mixer->model, nullptr);
    EXPECT_EQ(mixer->model->sourceModel, cached("store/models/mixer_3.mob"));
    ASSERT_NE(mixer->upgradeModel, nullptr);
    EXPECT_FALSE(mixer->upgradeModel->playing);
    ASSERT_NE(mixer->buyModel, nullptr);
    EXPECT_FALSE(mixer->buyModel->playing);

    // The level number changes at once, but the old model stays until the overlay has run for
    // about 30 frames, roughly one second. The limit of 200 frames makes an upgrade that never
    // finishes fail instead of hang.
    mixer->setup(111, 4);
    EXPECT_EQ(mixer->level, 4);
    EXPECT_TRUE(mixer->upgradePending);
    EXPECT_TRUE(mixer->upgradeModel->playing);
    int frames = 0;
    while (mixer->upgradePending && frames < 200) {
        EXPECT_EQ(mixer->model->sourceModel, cached("store/models/mixer_3.mob"));
        run(33);
        ++frames;
    }
    EXPECT_FALSE(mixer->upgradePending);
    EXPECT_GE(frames, 28);
    EXPECT_LE(frames, 32);
    EXPECT_EQ(mixer->model->sourceModel, cached("store/models/mixer_4.mob"));

    // An upgrade animation that ends early still applies the upgrade.
    Building* dryer = add(116, 1);
    dryer->setup(116, 2);
    // Stops the overlay by hand, so the next frame has to apply the upgrade without the overlay
    // reaching its usual switching point.
    dryer->upgradeModel->playing = false;
    run(1);
    EXPECT_FALSE(dryer->upgradePending);
    EXPECT_EQ(dryer->model->sourceModel, cached("store/models/dryer_2.mob"));
}

TEST_F(BuildingTest, ReplacementLosesTheCycleAndUpgradeKeepsIt)
{
    profile.setItemCount(301, 10);
    Building* kept = add(111, 1);
    Building* lost = add(111, 1, 1);
    ASSERT_EQ(kept->handleClick(), 0);
    ASSERT_EQ(lost->handleClick(), 0);
    // A different type is a replacement: the running cycle is dropped and the buy overlay plays.
    lost->setup(116, 1);
    EXPECT_FALSE(lost->producing);
    EXPECT_TRUE(lost->buyModel->playing);
    kept->setup(111, 2);
    // 1320 ms is long enough for the upgrade to switch the model, yet far short of the 10000 ms a
    // level-2 mixer needs, so the cycle must still be running.
    run(33 * 40);
    EXPECT_FALSE(kept->upgradePending);
    EXPECT_TRUE(kept->producing);
    // The switch brings in a new model instance, so the working animation has to be started again
    // on it, looping.
    EXPECT_TRUE(kept->model->playing);
    EXPECT_EQ(kept->model->looping, 1);
}

TEST_F(BuildingTest, UnloadingTheCachedModelKeepsTheNeighboursDrawing)
{
    Building* a = add(111, 1);
    Building* b = add(111, 1, 1);
    a->setup(111, 2);
    // Ends the upgrade early, so that a moves to level 2 while b stays on level 1.
    a->upgradeModel->playing = false;
    run(1);
    ASSERT_EQ(a->model->sourceModel, cached("store/models/mixer_2.mob"));
    // b's instance still reads the meshes the unloaded level-1 model shared with it.
    ASSERT_NE(b->model->GetWrappedMeshAt(0), nullptr);
    // Size, animation and drawing are tried after the switch; this is where b would fail if its
    // meshes had gone with the old model.
    EXPECT_GT(b->model->GetSize(), 0.0f);
    b->model->Update(0.1);
    run(33);
}

TEST_F(BuildingTest, StorageBoxesFollowTheFill)
{
    // With four places, 51 of 100 shows two boxes (51 * 4 / 100 = 2.04), while a single unit
    // already shows one. A capacity of 0 must not divide by zero: it shows one box if something is
    // stored and none otherwise.
    struct Case {
        int level;
        uint32_t used, capacity;
        int shown;
    } cases[] = {
        {1, 1, 100, 1}, {1, 51, 100, 2}, {1, 100, 100, 4}, {2, 100, 100, 8}, {3, 0, 100, 0}, {2, 0, 0, 0}, {1, 5, 0, 1},
    };
    for (const Case& c : cases) {
        int shown = 0;
        const int places = c.level == 1 ? 4 : 8;
        // Places are numbered from 1, and each call answers for one place, so the sum is the
        // number of visible boxes.
        for (int i = 1; i <= places; ++i)
            shown += Building::storageBoxShown(i, places, c.used, c.capacity);
        EXPECT_EQ(shown, c.shown) << c.level << " " << c.used << "/" << c.capacity;
    }
    Building* storage = add(106, 3);
    EXPECT_FLOAT_EQ(storage->model->scale.x, 0.85f);
    ASSERT_NE(storage->storageTagModel, nullptr);
    EXPECT_NE(storage->storageTagModel->GetTag("tag_box_item_8"), nullptr);

    kel::GUI::ProgressBar bar("bar", nullptr);
    storage->progressBar = &bar;
    profile.storageUsed = 1;
    storage->refreshProgressBar();
    EXPECT_EQ(bar.percent, 4);
    // Capacity and bonus are both cleared so that the total is 0 while one unit is still in use;
    // the bar must then read 0.
    profile.storageCapacity = 0;
    profile.storageBonus = 0;
    storage->refreshProgressBar();
    EXPECT_EQ(bar.percent, 0);
    // The bar is a local that ends with the test, whereas the scene keeps the building until
    // TearDown. The pointer is taken back first.
    storage->progressBar = nullptr;
}

TEST_F(BuildingTest, EmptyPlotsAndMeshlessBuildingsStayOut)
{
    Building* plot = add(110, 1);
    EXPECT_TRUE(plot->isEmptyPlot());
    // The code 5 means that the click started nothing; a mixer that is already producing returns
    // it too.
    EXPECT_EQ(plot->handleClick(), 5);
    std::vector<vdr::PickSphere> spheres;
    Building* mixer = add(111, 1);
    mixer->addPickSpheres(spheres);
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(spheres[0].pickId, mixer->pickId);
    EXPECT_EQ(mixer->pickId, plot->pickId + 4);

    Building bare(111, 1, 0);
    // The building owns its model, so the pointer must be cleared after the delete or the
    // destructor would use it again. Without a model the id 8 is refused and the building stays
    // unpickable.
    delete bare.model;
    bare.model = nullptr;
    bare.setPickId(true, 8);
    EXPECT_EQ(bare.getPickId(), 0u);
    EXPECT_FALSE(bare.pickable);
}

TEST_F(BuildingTest, MixerTakesItsBatchAndThrowsTheProductsOut)
{
    profile.setItemCount(301, 5);
    Building* mixer = add(111, 2);
    EXPECT_EQ(mixer->productionTime, 10000u);
    // A level-2 mixer takes two of the five inputs, leaving three, and sends one box for each. The
    // second box trails the first by 0.06 of the flight.
    ASSERT_EQ(mixer->handleClick(), 0);
    EXPECT_EQ(mixer->batch, 2);
    EXPECT_EQ(profile.getStock(301), 3u);
    ASSERT_EQ(mixer->flyingBoxes.size(), 2u);
    EXPECT_FLOAT_EQ(mixer->flyingBoxes[1]->t - mixer->flyingBoxes[0]->t, -0.06f);
    // Without a storage building the boxes start at the building itself.
    EXPECT_FLOAT_EQ(mixer->flyingBoxes[0]->start.x, mixer->flyingBoxes[0]->end.x);
    EXPECT_FLOAT_EQ(mixer->flyingBoxes[0]->start.y, mixer->flyingBoxes[0]->end.y);
    kel::GUI::ProgressBar bar("bar", nullptr);
    mixer->progressBar = &bar;
    EXPECT_EQ(mixer->handleClick(), 5);
    // Frames of 33 ms advance a box by at most 1/45 s each, so the two arrive within a second.
    run(1000);
    EXPECT_TRUE(mixer->flyingBoxes.empty());
    // Brings the total to 9900 of 10000 ms: still producing, nothing thrown out, the bar close to
    // full. The next 200 ms pass the end.
    run(8900);
    EXPECT_TRUE(mixer->producing);
    EXPECT_TRUE(scene->items.empty());
    EXPECT_GE(bar.percent, 98);
    EXPECT_TRUE(bar.visible);
    run(200);
    EXPECT_FALSE(mixer->producing);
    EXPECT_FALSE(bar.visible) << "a producer's bar is hidden while it is idle";
    mixer->progressBar = nullptr;
    EXPECT_EQ(mixer->releaseCount, 2);
    // Production has ended, but the two products leave one after the other. The time of the first
    // is noted and the second must come more than 200 ms later; both in one frame would give a
    // difference of 0 and fail.
    uint32_t first = 0;
    for (int ms = 0; ms < 1000 && scene->items.size() < 2; ms += 33) {
        const size_t before = scene->items.size();
        run(33);
        if (scene->items.size() != before && before == 0)
            first = kel::Timer::instance().clocks[0].time;
        if (scene->items.size() == 2) {
            EXPECT_GT(kel::Timer::instance().clocks[0].time - first, 200u);
        }
    }
    ASSERT_EQ(scene->items.size(), 2u);
    EXPECT_EQ(scene->items[0]->itemId, 302u);
    EXPECT_EQ(scene->items[0]->state, vdr::Item::kThrown);
    // Completing an idle mixer is refused, so a finished batch cannot be paid out twice.
    EXPECT_TRUE(mixer->completeProduction() == false);
}

TEST_F(BuildingTest, InputBoxesStartAtTheStorage)
{
    Building* storage = add(106, 1);
    // Elements 12 and 13 of the transform hold the x and y position. Moving the buildings apart
    // makes the start and end of the flight distinguishable.
    storage->model->transform.m[12] = -200.0f;
    Building* mixer = add(111, 1, 1);
    mixer->model->transform.m[12] = 150.0f;
    profile.setItemCount(301, 1);
    ASSERT_EQ(mixer->handleClick(), 0);
    ASSERT_EQ(mixer->flyingBoxes.size(), 1u);
    EXPECT_FLOAT_EQ(mixer->flyingBoxes[0]->start.x, -200.0f);
    EXPECT_FLOAT_EQ(mixer->flyingBoxes[0]->end.x, 150.0f);
    EXPECT_EQ(mixer->batch, 1);
}

TEST_F(BuildingTest, MissingInputsAreReportedAndNothingIsTaken)
{
    Building* confect = add(126, 1);
    // Result 2 means the first input is missing, 3 the second and 4 both. The stock is compared
    // after each click because an input that is present must not be used up when the other is
    // lacking.
    struct Case {
        uint32_t bread, sugar;
        int32_t result;
    } cases[] = {{1, 0, 3}, {0, 1, 2}, {0, 0, 4}};
    for (const Case& c : cases) {
        profile.setItemCount(307, c.bread);
        profile.setItemCount(308, c.sugar);
        EXPECT_EQ(confect->handleClick(), c.result);
        EXPECT_EQ(profile.getStock(307), c.bread);
        EXPECT_EQ(profile.getStock(308), c.sugar);
        EXPECT_FALSE(confect->producing);
    }
}

TEST_F(BuildingTest, WellRefillsInProportionAndThePumpPaysEverySecond)
{
    Building* well = add(101, 1);
    EXPECT_EQ(well->productionTime, 3333u);
    profile.setItemCount(401, 0);
    profile.stock[ProfileManager::kMoney] = 100;
    ASSERT_EQ(well->handleClick(), 0);
    EXPECT_EQ(profile.getMoney(), 85u);
    // 700 of 3333 ms is 21 percent, and 5 * 0.21 = 1.05 gives one full charge. The next run brings
    // the total to 3340 ms, just past the end, for all five.
    run(700);
    EXPECT_EQ(profile.getStock(402), 1u);
    run(2640);
    EXPECT_EQ(profile.getStock(402), 5u);
    EXPECT_FALSE(well->producing);

    profile.stock[ProfileManager::kMoney] = 100;
    EXPECT_EQ(well->handleClick(), 0);
    EXPECT_EQ(profile.getMoney(), 85u) << "refused: nothing paid";

    Building* pump = add(101, 4, 1);
    // Enough for two seconds of pumping: the money goes 5, 3, 1. The third second cannot be paid,
    // so the pump switches itself off and the scene counts one notice.
    profile.stock[ProfileManager::kMoney] = 5;
    ASSERT_EQ(pump->handleClick(), 0);
    EXPECT_TRUE(pump->pumpOn);
    // Items are counted relative to this, so that whatever the scene already holds does not
    // matter.
    const size_t before = scene->items.size();
    run(1000);
    EXPECT_EQ(profile.getMoney(), 3u);
    ASSERT_EQ(scene->items.size(), before + 2);
    EXPECT_EQ(scene->items.back()->itemId, 401u);
    EXPECT_FALSE(scene->items.back()->pickable);
    run(1000);
    EXPECT_EQ(profile.getMoney(), 1u);
    run(1000);
    EXPECT_FALSE(pump->pumpOn);
    EXPECT_EQ(scene->noMoneyNotices, 1u);
    // A click just flips the switch, so the pump goes on again although the money has run short,
    // and the next click turns it off.
    EXPECT_EQ(pump->handleClick(), 0);
    EXPECT_TRUE(pump->pumpOn);
    EXPECT_EQ(pump->handleClick(), 0);
    EXPECT_FALSE(pump->pumpOn);
}

TEST_F(BuildingTest, DoubleSpeedHalvesAndRestores)
{
    Building* dryer = add(116, 1);
    const uint32_t time = dryer->productionTime;
    // Both calls are made twice to show that a repeat has no effect: the time is neither quartered
    // nor doubled beyond its start. No frame runs in between, since the building pass would work
    // out the time itself.
    dryer->setDoubleSpeed();
    dryer->setDoubleSpeed();
    EXPECT_EQ(dryer->productionTime, time / 2);
    dryer->clearDoubleSpeed();
    dryer->clearDoubleSpeed();
    // Restoring doubles the halved value, so an odd time comes back one lower: 13333 would become
    // 6666 and then 13332.
    EXPECT_EQ(dryer->productionTime, time / 2 * 2);
    EXPECT_FALSE(dryer->completeProduction());
}

TEST_F(BuildingTest, FieldRectangleAndStorage)
{
    scene->tutorialActive = false; // as the load decides on a level without a tutorial
    EXPECT_EQ(scene->getStorage(), nullptr);
    Building* storage = add(106, 1);
    EXPECT_EQ(scene->getStorage(), storage);
    const kel::Rect field = scene->getFieldRect();
    EXPECT_FLOAT_EQ(field.left, -400.0f);
    EXPECT_FLOAT_EQ(field.top, -590.0f);
    EXPECT_FLOAT_EQ(field.right, 400.0f);
    EXPECT_FLOAT_EQ(field.bottom, 210.0f);
    // During a tutorial the field is cut at its low-y side, from -590 to -240, and random points
    // must keep to the smaller field.
    scene->tutorialActive = true;
    EXPECT_FLOAT_EQ(scene->getFieldRect().top, -240.0f);
    for (int i = 0; i < 50; ++i) {
        const kel::Vector3f p = scene->getRandomFieldPoint();
        EXPECT_GE(p.y, -240.0f);
        EXPECT_LE(p.x, 400.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
}

TEST_F(BuildingTest, ButterfliesShareTheirPath)
{
    std::vector<std::unique_ptr<vdr::Butterfly>> flock;
    for (int kind = 1; kind <= 3; ++kind)
        flock.emplace_back(new vdr::Butterfly(kind));
    kel::MOModel* path = flock[0]->pathModel;
    ASSERT_NE(path, nullptr);
    for (auto& b : flock) {
        EXPECT_EQ(b->pathModel, path);
        ASSERT_NE(b->model, nullptr);
        // The butterfly must hold an instance of its own; animating the cached model directly
        // would move every user of it.
        EXPECT_NE(b->model, cm.LoadModel("store/models/butterfly_1.mob"));
    }
    const float before = path->animationClock;
    for (auto& b : flock) {
        b->think();
        b->update(0);
    }
    // The path model has one clock and each butterfly's update moves it by 1/30 s divided by 15.
    // Three updates therefore add about 0.0067, so the size of the flock sets the pace of the
    // shared path.
    EXPECT_NEAR(path->animationClock - before, 3.0f * (1.0f / 30.0f) / 15.0f, 1e-4f);
    // A click marks the butterfly dead at once, without waiting for another update.
    flock[1]->onClick();
    EXPECT_TRUE(flock[1]->isDead());
    vdr::Bird bird;
    bird.think();
    bird.update(0);
    EXPECT_FALSE(bird.isDead());
}

} // namespace
