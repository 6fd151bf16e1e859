// The game's own animals.lua driving each kind on a field with grass and products for two minutes of the manual clock.
#include "CreatureSceneFixture.h"
#include "LogCapture.h"
#include "world/Building.h"

#include <algorithm>
#include <cmath>

namespace {

using vdr::Creature;

// Puts creatures into a test scene, lets the real script steer them frame by frame on the manual
// clock, and judges them from outside by position, action and the items in the scene. The helpers
// fill the scene with creatures, grass and one ready product, and frames() then moves everything
// on. Creatures and items are handed to the scene with new and not deleted here, so a creature
// pointer is good only while the scene still lists that creature.
class AnimalsScriptTest : public creature_test::CreatureScene {
protected:
    // A creature of the kind with the real AI script, added to the level to fall in.
    Creature* add(int32_t kind)
    {
        auto* c = new Creature(kind);
        scene->addCreature(c);
        return c;
    }
    void fieldWithGrass()
    {
        // Six tufts with x from -300 to 300 in steps of 120, while y cycles through -200, -160 and
        // -120.
        for (int i = 0; i < 6; ++i)
            grass(-300.0f + 120.0f * static_cast<float>(i), -200.0f + 40.0f * static_cast<float>(i % 3));
        auto* product = new vdr::Item(302);
        product->placeAt(250, -400, 0);
        scene->addItem(product);
    }
    size_t itemsOf(uint32_t id) const
    {
        return static_cast<size_t>(std::count_if(scene->items.begin(), scene->items.end(),
                                                 [id](const auto& item) { return item->itemId == id; }));
    }
    size_t eatenGrass() const
    {
        // A tuft counts as eaten while it is still in the item list with held set. One already
        // gone from the list is not counted, so the test asks for at least one.
        return static_cast<size_t>(std::count_if(scene->items.begin(), scene->items.end(), [](const auto& item) {
            return item->itemId == static_cast<uint32_t>(vdr::kItemGrass) && item->held;
        }));
    }
};

TEST_F(AnimalsScriptTest, EveryKindFallsInWalksAndTheFarmKindsEatAndDrop)
{
    struct Kind {
        int32_t kind;
        uint32_t product; // 0: none
        uint32_t find;    // dropped once before the product; 0: none
    };
    // Kind 4 alone has a find: its productKind must start at 326 and change to 309 once the find
    // has dropped.
    const Kind kinds[] = {{1, 301, 0}, {2, 303, 0}, {3, 0, 0}, {4, 309, 326}, {5, 0, 0}, {6, 0, 0}, {7, 305, 0}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        // Kinds share one scene and the checks count over all its items, so leftovers would
        // falsify the next kind's numbers. The grass counter is a separate field and is zeroed
        // along with the list.
        scene->creatures.clear();
        scene->items.clear();
        scene->grassCount = 0;
        fieldWithGrass();
        // Created before the creature, so that script errors during its start are counted too.
        testing_support::LogCapture log;
        Creature* c = add(k.kind);
        ASSERT_NE(c->script, nullptr) << "the script started";
        ASSERT_NE(c->model, nullptr) << "init loaded the model";
        EXPECT_GT(c->getPosition().z, 700.0f);
        EXPECT_TRUE(c->sounds.has("s1") && c->sounds.has("s2"));
        EXPECT_EQ(c->emitters.size(), 1u);
        EXPECT_FLOAT_EQ(c->shadowSize, c->model->GetSize() + 10.0f);
        if (k.product) {
            EXPECT_EQ(c->productKind, static_cast<int32_t>(k.find ? k.find : k.product));
        }

        bool landed = false, walked = false, ate = false;
        kel::Vector3f landing{0, 0, 0};
        float farthest = 0;
        for (int frame = 0; frame < 120000 / static_cast<int>(creature_test::kFrameMs); ++frame) {
            frames(1);
            // Checked before c is read, because a creature that has left the scene must not be
            // touched through the old pointer.
            ASSERT_EQ(scene->creatures.size(), 1u) << "alive at frame " << frame;
            const kel::Vector3f p = c->getPosition();
            // Low height alone is not a landing: the creature may be below 5 and still falling.
            // The first frame that meets both conditions fixes the point from which roaming is
            // measured.
            if (!landed && p.z < 5.0f && c->action != vdr::kActionFalling) {
                landed = true;
                landing = p;
            }
            if (landed)
                farthest = std::max(farthest, std::hypot(p.x - landing.x, p.y - landing.y));
            // Actions come and go between frames, so having been seen once is remembered to the
            // end of the run.
            walked = walked || c->action == vdr::kActionWalk;
            ate = ate || c->action == vdr::kActionEat;
        }
        EXPECT_EQ(log.count("AI script throw exception"), 0) << log.text();
        EXPECT_FALSE(c->dead);
        EXPECT_TRUE(landed);
        EXPECT_TRUE(walked);
        EXPECT_GT(farthest, 150.0f);
        if (k.product) {
            EXPECT_TRUE(ate);
            EXPECT_GE(eatenGrass(), 1u);
            EXPECT_GE(itemsOf(k.product), 2u) << "drops on its timer";
            if (k.find) {
                EXPECT_EQ(itemsOf(k.find), 1u) << "the find comes once, first";
                EXPECT_EQ(c->productKind, static_cast<int32_t>(k.product));
            }
        } else {
            EXPECT_EQ(eatenGrass(), 0u);
        }
    }
}

TEST_F(AnimalsScriptTest, DogsAndCatsFollowTheOthers)
{
    Creature* cow = add(vdr::kCreatureCow);
    Creature* dog = add(vdr::kCreatureDog);
    frames(60); // both land
    // Puts them about 781 apart (600 in x, 500 in y), so coming within 250 takes a real approach.
    cow->setPosition(300, -400, 0);
    cow->speed = 0;
    dog->setPosition(-300, 100, 0);
    float nearest = 1e9f;
    for (int i = 0; i < 300; ++i) {
        frames(1);
        // Measured to the spot where the cow was put, not to the cow itself; the minimum is kept
        // because the dog may move off again.
        nearest = std::min(nearest, std::hypot(dog->getPosition().x - 300.0f, dog->getPosition().y + 400.0f));
    }
    EXPECT_LT(nearest, 250.0f);
}

TEST_F(AnimalsScriptTest, ABearClickedNineTimesIsCarriedIntoTheStorage)
{
    auto* storage = new vdr::Building(106, 1, 10);
    scene->addBuilding(storage);
    ASSERT_NE(storage->model, nullptr);
    storage->model->transform.m[12] = 300;
    storage->model->transform.m[13] = -200;
    Creature* bear = add(vdr::kCreatureBear);
    testing_support::LogCapture log;
    frames(90); // lands and starts roaming
    ASSERT_LT(bear->getPosition().z, 5.0f);
    for (int i = 0; i < 9; ++i) {
        bear->click();
        frames(3);
    }
    EXPECT_EQ(bear->action, vdr::kActionCarried) << "the script leaves the carry alone";
    // Read after the ninth click but before the bear arrives, so the extra one in stock must come
    // from the delivery.
    const uint32_t stock = profile.getStock(5);
    for (int i = 0; i < 600 && !scene->creatures.empty(); ++i)
        frames(1);
    EXPECT_TRUE(scene->creatures.empty());
    EXPECT_EQ(profile.getStock(5), stock + 1);
    EXPECT_EQ(log.count("AI script throw exception"), 0) << log.text();
}

} // namespace
