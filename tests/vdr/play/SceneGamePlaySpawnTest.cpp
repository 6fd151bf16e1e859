// The level's spawning: the chance roll, the bear every 5000 ms, moles on new products, ambient targets, drop triggers and the bear ring.
#include "../ui/HudFixture.h"

#include "LevelSceneSupport.h"
#include "core/Math.h"
#include "play/SceneGamePlay.h"
#include "play/SceneMessage.h"
#include "resource/MOModel.h"
#include "win32/crt.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/Mole.h"
#include "world/ProductionTable.h"
#include "world/Shooting.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using vdr::Mole;

using Owner = level_test::QuietOwner;
using Events = level_test::RearmingEvents;

// Time moves only as the tests write it to the level clock, and chances are mostly set to 0 or 1.
// The count of moles, targets or bears therefore tells how often the scene rolled.
class SceneGamePlaySpawnTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        scene = level_test::PlayingFarm(owner, profile());
        profile().tutorialRunning = 0;
        // A fixed seed makes the random draws the same in each run.
        crt::srand(4242);
    }
    void TearDown() override
    {
        scene.reset();
        HudFixture::TearDown();
    }
    // Writes the level clock's time outright, so a test can stand one millisecond before or
    // exactly on a limit.
    static void setLevelClock(uint32_t ms) { kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time = ms; }
    void arm(const std::string& name, uint32_t type, int32_t value)
    {
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, value, kel::Variable(0));
        scene->setHandler(name, &events);
    }
    std::vector<Mole*> moles() const
    {
        // Moles and ambient targets share one list, so the type has to be checked before the cast.
        std::vector<Mole*> out;
        for (const auto& e : scene->molesAndTargets)
            if (e->type == vdr::kEntityMole)
                out.push_back(static_cast<Mole*>(e.get()));
        return out;
    }
    size_t targets() const
    {
        size_t n = 0;
        for (const auto& e : scene->molesAndTargets)
            n += e->type == vdr::kEntityShooting ? 1 : 0;
        return n;
    }
    size_t bears() const
    {
        size_t n = 0;
        for (const auto& c : scene->creatures)
            n += c->kind == vdr::kCreatureBear ? 1 : 0;
        return n;
    }

    Owner owner;
    Events events;
    std::unique_ptr<vdr::SceneGamePlay> scene;
};

TEST(SceneGamePlayChance, RangeIsTakenInDoubleFromTheSinglePrecisionChance)
{
    const struct {
        // The rows fit 10 * (1 - chance) with the fraction cut off. The float 0.1 lies slightly
        // above 0.1, so in double the result is just under 9 and is cut to 8. Single precision
        // would round it to 9.
        float chance;
        int32_t n;
    } rows[] = {{0.1f, 8}, {0.25f, 7}, {0.3f, 6}, {0.5f, 5}, {1.0f, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(vdr::SceneGamePlay::ChanceRange(row.chance), row.n) << row.chance;
    // n 0 would never draw a 1: the certain chance succeeds without drawing.
    crt::srand(7);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(vdr::SceneGamePlay::RollChance(1.0f));
    // One chance in 9 for 0.1: over many draws close to 1/9, far from 1/10.
    int hits = 0;
    for (int i = 0; i < 9000; ++i)
        hits += vdr::SceneGamePlay::RollChance(0.1f) ? 1 : 0;
    // One in 9 of 9000 draws gives 1000 expected hits. The standard deviation is about 30, so 150
    // is a wide margin.
    EXPECT_NEAR(hits, 1000, 150);
}

TEST_F(SceneGamePlaySpawnTest, TheBearIsRolledOncePer5000MsOfLevelClock)
{
    // With a certain chance each roll brings a bear, so the number of bears equals the number of
    // rolls.
    scene->bearChance = 1.0f;
    scene->lastBearCheck = 0;
    // One millisecond short of the interval.
    setLevelClock(4999);
    scene->trySpawnBear();
    EXPECT_EQ(bears(), 0u);
    // Locked bear: no roll, and the check time stays.
    setLevelClock(5000);
    profile().unlocked[vdr::kCreatureBear] = 0;
    scene->trySpawnBear();
    EXPECT_EQ(bears(), 0u);
    // The interval is not used up while the bear is locked, so unlocking it at the same clock time
    // brings the roll at once.
    EXPECT_EQ(scene->lastBearCheck, 0u);
    profile().unlocked[vdr::kCreatureBear] = 1;
    scene->trySpawnBear();
    EXPECT_EQ(bears(), 1u);
    EXPECT_EQ(scene->lastBearCheck, 5000u);
    // The clock standing (a pause) brings no further roll, however many frames pass.
    for (int frame = 0; frame < 10; ++frame)
        scene->trySpawnBear();
    // The last check was at 5000, so only 4999 have passed.
    setLevelClock(9999);
    scene->trySpawnBear();
    EXPECT_EQ(bears(), 1u);
    // A chance of 0 leaves the check time alone.
    setLevelClock(10000);
    scene->bearChance = 0.0f;
    scene->trySpawnBear();
    EXPECT_EQ(scene->lastBearCheck, 5000u);
    // The skipped check left the time at 5000, so the roll is still due at the same 10000.
    scene->bearChance = 1.0f;
    scene->trySpawnBear();
    EXPECT_EQ(bears(), 2u);
    EXPECT_EQ(scene->lastBearCheck, 10000u);
}

TEST_F(SceneGamePlaySpawnTest, CertainMolesFollowTheCountsAndFireTheirEvents)
{
    const struct {
        // How many moles of each kind are left to spawn. Each mole made takes one off its kind,
        // and the kinds have armour 0, 1 and 2 in this order.
        uint32_t beginner, mature, veteran;
        std::vector<uint32_t> armours;
    } rows[] = {
        {2, 0, 0, {0, 0}},
        // With two kinds left the first non-zero from r on is the mature one until it runs out.
        {0, 2, 1, {1, 1, 2}},
    };
    for (const auto& row : rows) {
        scene->molesAndTargets.clear();
        scene->molesSpawned = 0;
        scene->moleChance = 1.0f;
        scene->moleCountBeginner = row.beginner;
        scene->moleCountMature = row.mature;
        scene->moleCountVeteran = row.veteran;
        // Five products are more than the counts allow, so the later ones also show that nothing
        // comes once the counts reach 0.
        for (int i = 0; i < 5; ++i) {
            scene->addItem(new vdr::Item(301));
            scene->addItem(new vdr::Item(vdr::kItemGrass)); // grass never brings a mole
        }
        const std::vector<Mole*> made = moles();
        ASSERT_EQ(made.size(), row.armours.size());
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i]->armour, row.armours[i]) << i;
            ASSERT_NE(made[i]->targetItem, nullptr);
            EXPECT_EQ(made[i]->targetItem->itemId, 301u);
        }
        EXPECT_EQ(scene->molesSpawned, made.size());
        EXPECT_EQ(scene->moleCountBeginner + scene->moleCountMature + scene->moleCountVeteran, 0u);
    }
}

TEST_F(SceneGamePlaySpawnTest, TheSecondMoleFiresItsUidThenTheMolesSpawned)
{
    // The uids 9, 10 and 11 are all armed, so an event for the wrong kind of mole would show up in
    // the list.
    for (int32_t uid = 9; uid <= 11; ++uid)
        arm("2/" + std::to_string(uid), 2, uid);
    arm("4/0", 4, 0);
    scene->moleChance = 1.0f;
    scene->moleCountVeteran = 2;
    scene->addItem(new vdr::Item(301));
    // The first mole's events are dropped, so that only those of the second are compared.
    events.seen.clear();
    scene->addItem(new vdr::Item(301));
    // First the uid of the veteran mole, 11, then the running total of moles spawned, which is now
    // 2.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"2/11 1", "4/0 2"}));
    // No mole while a tutorial runs.
    scene->moleCountVeteran = 1;
    scene->tutorialActive = true;
    scene->addItem(new vdr::Item(301));
    EXPECT_EQ(moles().size(), 2u);
}

TEST_F(SceneGamePlaySpawnTest, PickIdsGoOneByOneToProductsAndTheirMoles)
{
    scene->moleChance = 1.0f;
    // Only one mole is left to spawn, so the second product gets none and its id follows the
    // mole's directly.
    scene->moleCountBeginner = 1;
    const uint32_t first = scene->nextPickId;
    scene->addItem(new vdr::Item(301));
    scene->addItem(new vdr::Item(vdr::kItemGrass));
    scene->addItem(new vdr::Item(302));
    // The product, its mole, then the next product; the tuft takes none.
    ASSERT_EQ(moles().size(), 1u);
    EXPECT_EQ(scene->items[0]->pickId, first);
    EXPECT_EQ(moles()[0]->pickId, first + 1);
    EXPECT_EQ(scene->items[1]->pickId, 0u);
    EXPECT_EQ(scene->items[2]->pickId, first + 2);
    EXPECT_EQ(scene->nextPickId, first + 3);
}

TEST_F(SceneGamePlaySpawnTest, TheTutorialMoleTakesTheFirstProductInPlay)
{
    // With no item in play there is no target, and the call reports false.
    EXPECT_FALSE(scene->spawnMoleAtFirstItem(1));
    scene->addItem(new vdr::Item(vdr::kItemGrass));
    EXPECT_FALSE(scene->spawnMoleAtFirstItem(1)) << "a tuft is no prey";
    scene->addItem(new vdr::Item(302));
    scene->addItem(new vdr::Item(301));
    scene->addItem(new vdr::Item(vdr::kItemGrass));
    // Index 0 is the tuft, so the first product is at index 1, ahead of the 301 added later.
    vdr::Item* firstProduct = scene->items[1].get();
    const uint32_t pick = scene->nextPickId;
    ASSERT_TRUE(scene->spawnMoleAtFirstItem(1));
    ASSERT_EQ(moles().size(), 1u);
    Mole* mole = moles()[0];
    EXPECT_EQ(mole->targetItem, firstProduct);
    EXPECT_EQ(mole->armour, 1u);
    EXPECT_EQ(mole->escapeTime, 0u);
    EXPECT_EQ(mole->pickId, pick);
    EXPECT_EQ(scene->nextPickId, pick + 1);
    // This mole does not count among those spawned by chance, though it takes a pick id like them.
    EXPECT_EQ(scene->molesSpawned, 0u);
    // The tuft in front stays free for the animals to eat.
    EXPECT_FALSE(scene->items[0]->held);
}

TEST_F(SceneGamePlaySpawnTest, AmbientTargetsComeAtMostEvery10SecondsAndNeverAFifth)
{
    scene->levelIndex = 1;
    // The clock stands well past the 10 seconds, so the level index alone holds the targets back.
    setLevelClock(20000);
    for (int frame = 0; frame < 100; ++frame)
        scene->spawnAmbientTarget();
    EXPECT_EQ(targets(), 0u);
    scene->levelIndex = 5;
    // Index 5 allows targets, and now lock 29 is what prevents them.
    scene->locks[29] = true;
    for (int frame = 0; frame < 100; ++frame)
        scene->spawnAmbientTarget();
    EXPECT_EQ(targets(), 0u);
    scene->locks[29] = false;

    scene->lastTargetSpawn = 0;
    uint32_t lastGrowth = 0;
    size_t growths = 0;
    // 400 seconds in frames of 50 ms. Four targets 10 seconds apart could be there after 40, so
    // most of the run is left to test the limit of four.
    for (uint32_t ms = 0; ms <= 400000; ms += 50) {
        setLevelClock(ms);
        const size_t before = targets();
        scene->spawnAmbientTarget();
        const size_t after = targets();
        ASSERT_LE(after, 4u) << ms;
        if (after > before) {
            ASSERT_EQ(after, before + 1);
            // lastGrowth starts at 0, so the first target may not come before 10000 either.
            ASSERT_GE(ms, lastGrowth + 10000u) << ms;
            lastGrowth = ms;
            ++growths;
        }
    }
    EXPECT_EQ(targets(), 4u);
    EXPECT_EQ(growths, 4u);
    for (const auto& e : scene->molesAndTargets) {
        EXPECT_TRUE(e->glow);
        // No product was added in this test and so no mole came, which makes the cast of every
        // entry valid.
        const int32_t kind = static_cast<vdr::Shooting*>(e.get())->kind;
        // Kinds 5, 6 and 7 must not turn up as ambient targets.
        EXPECT_TRUE(kind <= 4 || (kind >= 8 && kind <= 11)) << kind;
    }
}

TEST_F(SceneGamePlaySpawnTest, FurtherBearsOfATriggerStandOnTheRingOrAtARandomFieldPoint)
{
    bool onRing = false, elsewhere = false;
    // The first bear's place is random, so both levels are tried six times to meet points inside
    // the field and outside it.
    for (uint32_t level : {10u, 80u, 10u, 80u, 10u, 80u, 10u, 80u, 10u, 80u, 10u, 80u}) {
        scene->creatures.clear();
        scene->dropTriggers.clear();
        scene->levelIndex = level;
        // The opening and the clock are equal, so a trigger at time 0 is due in the first step.
        scene->openTime = 1000;
        setLevelClock(1000);
        scene->addDropTrigger(0, vdr::kCreatureBear, 3);
        scene->stepDropTriggers();
        ASSERT_EQ(scene->creatures.size(), 3u);
        EXPECT_TRUE(scene->dropTriggers.front().done);
        // The ring is four times wider at level index 80 than at 10, which makes points outside
        // the field likelier.
        const float ring = level == 10 ? 1.0f : 4.0f;
        kel::Vector3f p0 = scene->creatures[0]->getPosition();
        p0.z = 0.0f;
        // The angle from the first bear towards the origin. For a bear at (100, 0) it is pi,
        // straight back to the middle.
        const float base = std::atan2(-p0.y, -p0.x);
        const kel::Rect field = scene->getFieldRect();
        for (int i = 1; i < 3; ++i) {
            vdr::Creature& bear = *scene->creatures[static_cast<size_t>(i)];
            // A model width of 100 gives a radius of 150 at index 10 and 600 at index 80.
            const float w = bear.model->GetWidth() * 1.5f * ring;
            // Each further bear turns by a fifth of pi, so the second stands 36 degrees from the
            // base direction and the third 72.
            const float angle = base + static_cast<float>(i) * kel::kPi / 5.0f;
            const float qx = p0.x + std::cos(angle) * w, qy = p0.y + std::sin(angle) * w;
            const kel::Vector3f at = bear.getPosition();
            // The further bears take over the height of the first one, on the ring or off it.
            EXPECT_FLOAT_EQ(at.z, scene->creatures[0]->getPosition().z);
            if (qx >= field.left && qx <= field.right && qy >= field.top && qy <= field.bottom) {
                EXPECT_NEAR(at.x, qx, 0.05f);
                EXPECT_NEAR(at.y, qy, 0.05f);
                onRing = true;
            } else {
                // The ring point fell outside the field, so the exact place is random and only the
                // bounds can be checked.
                EXPECT_GE(at.x, field.left);
                EXPECT_LE(at.x, field.right);
                EXPECT_GE(at.y, field.top);
                EXPECT_LE(at.y, field.bottom);
                elsewhere = true;
            }
        }
    }
    // Both ways must have occurred, or the loop would have passed without testing one of them.
    EXPECT_TRUE(onRing);
    EXPECT_TRUE(elsewhere);
}

TEST_F(SceneGamePlaySpawnTest, DropTriggersCountFromTheOpeningOnceEach)
{
    scene->openTime = 3000;
    setLevelClock(3000);
    scene->addDropTrigger(0, 2, 2);
    scene->addDropTrigger(5000, 3, 1);
    ASSERT_EQ(scene->dropTriggers.size(), 2u);
    // The time is kept as given, counted from the opening. It is not turned into the clock time
    // 8000.
    EXPECT_EQ(scene->dropTriggers.back().time, 5000u);
    EXPECT_EQ(scene->dropTriggers.back().kind, 3);
    EXPECT_EQ(scene->dropTriggers.back().count, 1u);
    EXPECT_FALSE(scene->dropTriggers.back().done);
    EXPECT_TRUE(scene->creatures.empty()); // the preload keeps nothing
    // Time 0 arrives in the very frame of the opening.
    scene->stepDropTriggers();
    EXPECT_EQ(scene->creatures.size(), 2u);
    // 7999 - 3000 is 4999, one millisecond before the second trigger is due.
    setLevelClock(7999);
    scene->stepDropTriggers();
    EXPECT_EQ(scene->creatures.size(), 2u);
    // Collection 6 holds every trigger back.
    setLevelClock(8000);
    profile().activeCollections[0] = 6;
    scene->stepDropTriggers();
    EXPECT_EQ(scene->creatures.size(), 2u);
    // A trigger held back is not lost: it fires at the next step after the collection ends.
    profile().activeCollections[0] = 0;
    scene->stepDropTriggers();
    // The second step finds the trigger done, so the total is three creatures and not four.
    scene->stepDropTriggers();
    ASSERT_EQ(scene->creatures.size(), 3u);
    EXPECT_EQ(scene->creatures[2]->kind, 3);
}

TEST_F(SceneGamePlaySpawnTest, TheFieldStartsAtMinus240WhileATutorialRuns)
{
    const struct {
        bool tutorial;
        // Left, top, right, bottom, where top is the smaller y. A running tutorial moves only this
        // edge, from -590 to -240.
        kel::Rect rect;
    } rows[] = {{false, {-400, -590, 400, 210}}, {true, {-400, -240, 400, 210}}};
    for (const auto& row : rows) {
        scene->tutorialActive = row.tutorial;
        const kel::Rect r = scene->getFieldRect();
        EXPECT_EQ(r.left, row.rect.left);
        EXPECT_EQ(r.top, row.rect.top);
        EXPECT_EQ(r.right, row.rect.right);
        EXPECT_EQ(r.bottom, row.rect.bottom);
        for (int i = 0; i < 200; ++i) {
            const kel::Vector3f p = scene->getRandomFieldPoint();
            ASSERT_TRUE(p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom && p.z == 0.0f);
        }
    }
    // Corners given the other way round still bound the point.
    float x = 0, y = 0;
    for (int i = 0; i < 200; ++i) {
        // Left is greater than right and top greater than bottom, yet the point must fall between
        // them: x from -300 to 300, y from -250 to 50.
        vdr::SceneGamePlay::RandomPointInRect({300.0f, 50.0f, -300.0f, -250.0f}, x, y);
        ASSERT_TRUE(x >= -300.0f && x <= 300.0f && y >= -250.0f && y <= 50.0f) << x << " " << y;
    }
}

} // namespace
