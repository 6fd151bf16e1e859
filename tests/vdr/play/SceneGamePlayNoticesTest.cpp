// The level's warnings on its HUD (no money with a second fading it, the well at most once per 10 s, the storage, missing
// inputs, achievements) and the meter's value the game step gives the HUD.
#include "../ui/HudFixture.h"

#include "LevelSceneSupport.h"
#include "play/SceneGamePlay.h"
#include "gui/ProgressBar.h"
#include "play/SceneMessage.h"
#include "ui/UINotifications.h"
#include "world/Building.h"

namespace {

using Owner = level_test::QuietOwner;

// Builds a scene on the HUD fixture's profile without loading it and looks at the two places a
// warning leaves its marks: notifications for the arrows and hintQueue for the hint windows. Time
// moves only through step().
class SceneGamePlayNoticesTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        scene = std::make_unique<vdr::SceneGamePlay>(&owner, vdr::kLocationPlayerFarm, profile());
        hud = scene->getGameMenu();
        ASSERT_NE(hud, nullptr);
        step(1000); // the level clock away from 0, which means "never"
    }
    void TearDown() override
    {
        // The scene was given the fixture's profile, so it goes before the base takes its things
        // down. The hud pointer comes from the scene and is not used after this.
        scene.reset();
        HudFixture::TearDown();
    }
    // One HUD frame of the scene's notifications after ms of every clock.
    void step(uint32_t ms)
    {
        // The clock has to move before the timer reads it, and the HUD last, so that the
        // notifications age by exactly this step.
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        hud->UpdateAll(true);
    }
    // The number of buildings so far serves as the plot, so each new one gets its own. The scene
    // is handed the building and the tests keep a plain pointer to it.
    vdr::Building* building(int32_t uid, int level = 1)
    {
        auto* b = new vdr::Building(uid, level, static_cast<int>(scene->buildings.size()));
        scene->addBuilding(b);
        return b;
    }
    // Runs frames until the HUD holds no notification at all (or gives up after a minute).
    void runOut()
    {
        // The limit of 4000 frames of 16 ms is 64 seconds. It stops a notification that never ends
        // from hanging the test; the caller's checks for empty lists then fail.
        for (int i = 0; i < 4000 && (!hud->notifications.empty() || !hud->hintQueue.empty()); ++i)
            step(16);
    }

    Owner owner;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    vdr::GameMenu* hud = nullptr;
};

TEST_F(SceneGamePlayNoticesTest, ASecondNoMoneyWarningFadesTheFirstAndAThirdShowsItAgain)
{
    // Kind 0 leads to the same warning as notifyNoMoney(), which the later calls use directly.
    scene->notify(0);
    vdr::NotifyControl* arrow = hud->FindNotification("notify_no_money_arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->kind, vdr::NOTIFY_ARROW_AT_CONTROL);
    EXPECT_EQ(arrow->target, hud->hudControl("coin"));
    EXPECT_EQ(arrow->side, 3);
    ASSERT_EQ(hud->hintQueue.size(), 1u);
    vdr::NotifyControl* hint = hud->hintQueue.front().get();
    EXPECT_EQ(hint->linkedName, "notify_no_money_arrow");
    step(16);
    // A duration of 0 means no end is set, so a frame must not give it one.
    EXPECT_EQ(arrow->duration, 0u) << "the arrow stays until faded";

    // With the arrow still up, the call gives the arrow and its hint 3000 ms to live instead of
    // adding a second pair. The pointers taken above therefore stay valid.
    scene->notifyNoMoney();
    EXPECT_EQ(hud->notifications.size(), 1u);
    EXPECT_EQ(hud->hintQueue.size(), 1u) << "faded, not stacked";
    EXPECT_EQ(arrow->duration, 3000u);
    EXPECT_EQ(hint->duration, 3000u);
    runOut();
    EXPECT_TRUE(hud->notifications.empty());
    EXPECT_TRUE(hud->hintQueue.empty());

    scene->notifyNoMoney();
    EXPECT_NE(hud->FindNotification("notify_no_money_arrow"), nullptr);
    EXPECT_EQ(hud->hintQueue.size(), 1u);
    // All three calls are counted, including the second, which only faded what was there.
    EXPECT_EQ(scene->noMoneyNotices, 3u);
}

TEST_F(SceneGamePlayNoticesTest, TheWellWarnsAtMostOncePer10SecondsAndNotWhileItsBarMoves)
{
    vdr::Building* well = building(101);
    profile().wellLevel = 2;
    const float water = static_cast<float>(profile().getStock(vdr::ProfileManager::kWater));
    profile().displayedWater = water; // the bar at rest
    // Taken before the warning, as the scene stamps wellNoticeTime with the level clock at that
    // moment.
    const uint32_t start = kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time;
    scene->notify(1);
    vdr::NotifyControl* arrow = hud->FindNotification("notify_well_empty_arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->entity, well);
    EXPECT_EQ(arrow->hintWidth, 330);
    EXPECT_EQ(arrow->hintHeight, 150);
    EXPECT_EQ(hud->hintQueue.size(), 1u);
    EXPECT_EQ(scene->wellNoticeTime, start);

    // Together with the 1001 ms further down this makes 10001 ms, just past the limit of 10
    // seconds. The refused call must not move the stamp, or the wait would start again with every
    // click.
    step(9000);
    scene->notify(1);
    EXPECT_EQ(arrow->duration, 0u) << "9000 ms later: only the sound";
    EXPECT_EQ(scene->wellNoticeTime, start);
    step(1001);
    scene->notify(1);
    EXPECT_EQ(arrow->duration, 3000u) << "10001 ms later: handled again, fading the one shown";
    EXPECT_EQ(scene->wellNoticeTime, start + 10001);

    // The bar still moving towards the stock: nothing, and the time stays.
    runOut();
    profile().displayedWater = water + 0.5f;
    // Far longer than the 10 seconds, so the moving bar is the one reason left for the warning to
    // stay away.
    step(20000);
    scene->notify(1);
    EXPECT_TRUE(hud->notifications.empty());
    EXPECT_EQ(scene->wellNoticeTime, start + 10001);
    // A gap of 0.04 already counts as at rest while 0.5 does not, so the bar need not match the
    // stock exactly.
    profile().displayedWater = water + 0.04f;
    scene->notify(1);
    EXPECT_NE(hud->FindNotification("notify_well_empty_arrow"), nullptr);
}

TEST_F(SceneGamePlayNoticesTest, TheStorageWarningNeedsAStorageAndOtherKindsDoNothing)
{
    // Only a well stands at first, so kind 2 has no storage to point at. Kinds 3 and -1 are not
    // warnings and must pass without effect.
    building(101);
    for (int32_t kind : {2, 3, -1}) {
        scene->notify(kind);
        EXPECT_TRUE(hud->notifications.empty()) << kind;
        EXPECT_TRUE(hud->hintQueue.empty()) << kind;
    }
    vdr::Building* storage = building(106);
    scene->notify(2);
    vdr::NotifyControl* arrow = hud->FindNotification("notify_storage_full_arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->entity, storage);
    EXPECT_EQ(hud->hintQueue.size(), 1u);
    scene->notify(2);
    EXPECT_EQ(arrow->duration, 3000u);
    EXPECT_EQ(hud->notifications.size(), 1u);
}

TEST_F(SceneGamePlayNoticesTest, AMissingIngredientRefreshesItsBuildingsHintAndAchievementsQueueTheirs)
{
    // Uid 111 at level 2 gives the type code 112, which is the number in the notification names
    // below.
    vdr::Building* mixer = building(111, 2);
    scene->notifyNoIngredient(mixer, 301, 0);
    ASSERT_NE(hud->FindNotification("notify_no_ingradient_112_arrow"), nullptr);
    vdr::NotifyControl* hint = hud->FindQueuedHint("notify_no_ingradient_112");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->linkedName, "notify_no_ingradient_112_arrow");
    // Cut to 10 so that the refresh to 3000 can be seen.
    hint->duration = 10;
    scene->notifyNoIngredient(mixer, 301, 302);
    EXPECT_EQ(hint->duration, 3000u);
    EXPECT_EQ(hud->hintQueue.size(), 1u);
    EXPECT_EQ(hud->notifications.size(), 1u);

    scene->notifyNoIngredient(building(116), 0, 0);
    EXPECT_EQ(hud->FindQueuedHint("notify_no_ingradient_116"), nullptr) << "no hint without a missing uid";
    EXPECT_EQ(hud->notifications.size(), 1u) << "and no arrow";
    // One missing uid is enough, even when it is the second and the first is 0.
    scene->notifyNoIngredient(building(121), 0, 303);
    EXPECT_NE(hud->FindQueuedHint("notify_no_ingradient_121"), nullptr) << "another type code, its own hint";

    scene->onAchievementUnlocked(3);
    EXPECT_NE(hud->FindQueuedHint("notify_achieve_3"), nullptr);
    EXPECT_EQ(scene->achievementsShown, (std::vector<uint32_t>{3}));
}

TEST_F(SceneGamePlayNoticesTest, TheGameStepGivesTheHudTheMeterTruncatedTowardZero)
{
    auto* meter = dynamic_cast<kel::GUI::ProgressBar*>(hud->hudControl("combometer"));
    ASSERT_NE(meter, nullptr);
    // Frozen, so that the value set below is the one the step hands to the HUD.
    scene->comboFrozen = true;
    // The values tell truncation from its neighbours: rounding would turn 37.9 into 38 and 0.99
    // into 1, and rounding down would turn -0.8 into -1.
    for (const auto& [value, shown] : {std::pair<float, int>{37.9f, 37}, {-0.8f, 0}, {0.99f, 0}}) {
        scene->comboValue = value;
        scene->gameStep();
        EXPECT_EQ(meter->percent, shown) << value;
    }
}

} // namespace
