// Level picking through a real camera offscreen: list order over distance, who is never picked, vehicles, walkers.
#include "../../kel/graphics/DrawingSupport.h"
#include "../world/CreatureSupport.h"
#include "LevelSceneSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "win32/timing.h"
#include "world/Building.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using creature_test::MakeCreature;
using vdr::Building;
using vdr::Creature;
using vdr::Entity;
using vdr::Item;

// Elements 12, 13 and 14 are the translation of the model matrix, so the turn and scale in the
// other elements stay as they were. The entity must have a model. A failed ASSERT returns from
// this function only, and the caller goes on.
void Place(Entity& entity, const kel::Vector3f& at)
{
    ASSERT_NE(entity.model, nullptr);
    entity.model->transform.m[12] = at.x;
    entity.model->transform.m[13] = at.y;
    entity.model->transform.m[14] = at.z;
}

// Each test places entities in the world, projects a world point to a pixel and lets the scene
// pick there. Scene, renderer and engine must therefore agree on one camera and one window size,
// which SetUp arranges before anything is picked.
class SceneGamePlayPickTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(level_test::EnterGameFolder(folder));
        level_test::StartManualClocks();
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        savedSize[0] = engine.width;
        savedSize[1] = engine.height;
        // Set once the engine size is saved and the clocks are replaced. If SetUp stops earlier,
        // TearDown must not write the zeros of savedSize into the engine.
        ready = true;

        start(1024, 768);
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        // The engine gets the same 1024x768 as the window that was started, so that pointer pixels
        // and projected pixels mean the same place.
        engine.width = 1024;
        engine.height = 768;
        cm.PushResourceGroup("SceneGamePlayPickTest");
        pushed = true;
        profile.resetLevelState();
        profile.tutorialRunning = 0;
        scene = level_test::PlayingScene(profile);
        scene->tutorialActive = false;
        scene->moleChance = 0.0f; // no mole runs off with a test product
        scene->levelIndex = 3;
        // The base's camera, looking down on the field from the south as a level does.
        scene->vdr::SceneGame::load();
        // The line from the eye to the target falls as much as it runs north, 1500 each, so it
        // slopes down at 45 degrees. Of two objects on one ray, the one with the smaller y is met
        // first.
        scene->setCameraView({0.0f, -1500.0f, 1500.0f}, {0.0f, 0.0f, 0.0f}, 45.0f);
        renderer->setCamera(scene->camera);
        renderer->applyCamera(scene->camera);
    }
    void TearDown() override
    {
        // The renderer lets go of the scene's camera before the scene is reset. The pointer may
        // still be null when SetUp stopped early.
        if (renderer)
            renderer->setCamera(nullptr);
        // The scene goes while the resource group is still pushed, the reverse of the order in
        // SetUp.
        scene.reset();
        if (pushed)
            cm.PopResourceGroup();
        if (ready) {
            kel::DeviceManager::instance().width = savedSize[0];
            kel::DeviceManager::instance().height = savedSize[1];
            kel::ChangeFolder(folder.c_str());
            platform::UseSystemClock();
        }
        DrawingFixture::TearDown();
    }

    // The pointer over the world point, then one pick.
    int32_t pickAt(const kel::Vector3f& point)
    {
        // With an identity world matrix the point is taken as it stands, in world coordinates.
        kel::Matrix4f identity;
        kel::MatrixIdentity4x4(identity);
        kel::Vector3f screen{0.0f, 0.0f, 0.0f};
        renderer->project(&point, &screen, &identity, nullptr, nullptr);
        // The cast cuts off the fraction, so adding a half rounds to the nearest pixel: 511.6
        // becomes 512, not 511.
        scene->cursorX = static_cast<int32_t>(screen.x + 0.5f);
        scene->cursorY = static_cast<int32_t>(screen.y + 0.5f);
        scene->pickObject();
        return scene->hoveredPickId;
    }
    // Distance along the current pointer ray to the entity's first sphere (0 on a miss).
    float rayDistance(Entity& entity)
    {
        // This uses the cursor left by the last pickAt, so call it after a pick. Two calls without
        // a pick between them measure along the same ray and can be compared.
        std::vector<vdr::PickSphere> spheres;
        entity.addPickSpheres(spheres);
        if (spheres.empty())
            return 0.0f;
        // Window depth 0 and 1 unproject to the two ends of the pointer's ray. Their normalized
        // difference is its direction, so the result is a distance in world units from the near
        // end.
        const kel::Vector3f a{static_cast<float>(scene->cursorX), static_cast<float>(scene->cursorY), 0.0f};
        const kel::Vector3f b{a.x, a.y, 1.0f};
        kel::Vector3f origin, far;
        renderer->unproject(&a, &origin);
        renderer->unproject(&b, &far);
        const kel::Vector3f direction =
            kel::Vector3Normalize(kel::Vector3f{far.x - origin.x, far.y - origin.y, far.z - origin.z});
        return scene->intersectRaySphere(spheres[0], origin, direction);
    }
    Building* building(const kel::Vector3f& at)
    {
        Building* b = new Building(111, 1, 1);
        scene->addBuilding(b);
        // Placing comes after adding, so the position given here is the one that counts, whatever
        // adding did to the model.
        Place(*b, at);
        return b;
    }
    Creature* creature(int32_t kind, const kel::Vector3f& at)
    {
        Creature* c = MakeCreature(kind);
        scene->addCreature(c);
        Place(*c, at);
        return c;
    }
    Item* item(uint32_t uid, const kel::Vector3f& at)
    {
        Item* i = new Item(uid);
        // An item left without a model by its constructor borrows the box of product 301, whatever
        // its uid, because Place needs a model to move.
        if (!i->model)
            i->model = cm.LoadModelInstance(vdr::productBoxModelName(301));
        scene->addItem(i);
        Place(*i, at);
        return i;
    }

    kel::ContentManager& cm = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::unique_ptr<vdr::SceneGamePlay> scene;
    std::string folder;
    int32_t savedSize[2] = {0, 0};
    bool ready = false, pushed = false;
};

TEST_F(SceneGamePlayPickTest, NothingUnderThePointerIsMinusOne)
{
    // An entity stands elsewhere on the field, so the pick has a candidate to reject and not just
    // an empty list.
    building({600.0f, 300.0f, 0.0f});
    // The stale 7 shows that a miss writes -1 and does not merely leave the old result.
    scene->hoveredPickId = 7;
    EXPECT_EQ(pickAt({-500.0f, -400.0f, 0.0f}), -1);
}

TEST_F(SceneGamePlayPickTest, TheListOrderWinsOverDistance)
{
    // A building in front of a bear and of a product: both still win over it.
    Building* house = building({0.0f, 0.0f, 0.0f});
    ASSERT_NE(house->model, nullptr);
    // The camera looks from the south, so a bear at y 60 stands behind a building at y 0.
    Creature* bear = creature(5, {0.0f, 60.0f, 0.0f});
    EXPECT_EQ(pickAt(bear->getPosition()), static_cast<int32_t>(bear->getPickId()));
    // The cursor still points at the bear, so both distances lie on the ray of the pick just made.
    const float toBear = rayDistance(*bear), toHouse = rayDistance(*house);
    EXPECT_GT(toHouse, 0.0f) << "the ray passes through the building first";
    EXPECT_LT(toHouse, toBear);

    // The bear leaves, so that only the product competes with the building.
    Place(*bear, {-2000.0f, -2000.0f, 0.0f});
    Item* egg = item(301, {0.0f, 60.0f, 0.0f});
    EXPECT_EQ(pickAt(egg->getPosition()), static_cast<int32_t>(egg->getPickId()));
    EXPECT_GT(rayDistance(*house), 0.0f);
    EXPECT_LT(rayDistance(*house), rayDistance(*egg));

    // Off the product and the bear, the building itself.
    Place(*egg, {-2000.0f, -2000.0f, 0.0f});
    EXPECT_EQ(pickAt(house->getPosition()), static_cast<int32_t>(house->getPickId()));
}

TEST_F(SceneGamePlayPickTest, GrassAndAnimalsOtherThanBearsAreNeverPicked)
{
    struct Case {
        const char* what;
        // A function and not a ready entity: each one is made in its own turn, so two of them do
        // not share the spot.
        std::function<Entity*()> make;
    };
    const kel::Vector3f at{0.0f, 0.0f, 0.0f};
    const std::vector<Case> cases = {
        {"cow", [&] { return creature(2, at); }},
        {"chicken", [&] { return creature(1, at); }},
        {"grass", [&] { return item(401, at); }},
    };
    for (const Case& c : cases) {
        Entity* e = c.make();
        // Even with an id and its flag set, it adds no candidate here.
        e->pickable = true;
        // If it were picked after all, the result would be a telling 99.
        e->pickId = 99;
        std::vector<vdr::PickSphere> own;
        e->addPickSpheres(own);
        // The entity does offer spheres, so the -1 below comes from the pick's own choice and not
        // from a lack of anything to hit.
        ASSERT_FALSE(own.empty()) << c.what;
        EXPECT_EQ(pickAt(e->getPosition()), -1) << c.what;
        Place(*e, {-3000.0f, -3000.0f, 0.0f});
    }
}

TEST_F(SceneGamePlayPickTest, TruckAndPlaneOnlyWithTheirTags)
{
    scene->sceneModel = new kel::MOModel();
    kel::MOTag* car = scene->sceneModel->AddTag("tag_car");
    kel::MOTag* plane = scene->sceneModel->AddTag("tag_plane");
    car->position = {400.0f, -100.0f, 0.0f};
    // The position is written directly, so the flag has to mark the tag's matrix as out of date.
    car->matrixDirty = true;
    plane->position = {-400.0f, 100.0f, 0.0f};
    plane->matrixDirty = true;

    // Both tags are in the scene model by now. Their names alone are not enough; the scene's own
    // truckTag and planeTag must point at them.
    EXPECT_EQ(pickAt(car->position), -1) << "no truck tag, no truck";
    EXPECT_EQ(pickAt(plane->position), -1);
    scene->truckTag = car;
    scene->planeTag = plane;
    EXPECT_EQ(pickAt(car->position), 1);
    EXPECT_EQ(pickAt(plane->position), 2);
    // A building over the truck's place comes first.
    building(car->position);
    EXPECT_NE(pickAt(car->position), 1);
}

TEST_F(SceneGamePlayPickTest, WalkersExceptInLevelsEightToTwelve)
{
    kel::MOModel* box = cm.LoadModel(vdr::productBoxModelName(301));
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->GetWidth(), 0.0f);
    box->transform.m[12] = 200.0f;
    box->transform.m[13] = 100.0f;
    box->transform.m[14] = 0.0f;
    scene->npcModel[1] = box;
    // The aim is one model width above the ground point where the box stands.
    const kel::Vector3f centre{200.0f, 100.0f, box->GetWidth()};
    struct Case {
        uint32_t levelIndex;
        int32_t expected;
    };
    // Indices count from 0, so levels 8 to 12 are indices 7 to 11. The cases stand on both sides
    // of each edge: 6 and 12 still pick the walker of slot 1 as 1001, 7 and 11 do not.
    for (const Case& c : {Case{0, 1001}, Case{6, 1001}, Case{7, -1}, Case{11, -1}, Case{12, 1001}}) {
        scene->levelIndex = c.levelIndex;
        EXPECT_EQ(pickAt(centre), c.expected) << "level index " << c.levelIndex;
    }
    scene->npcModel[1] = nullptr;
    // Index 0 gave 1001 in the loop above, so the missing model alone explains the -1.
    scene->levelIndex = 0;
    EXPECT_EQ(pickAt(centre), -1) << "no walker model, no walker";
}

TEST_F(SceneGamePlayPickTest, TheHudsPointerCastsThroughMinusOneMinusOne)
{
    // A product at the ground point of pixel (-1, -1) and one in the middle of the window.
    const kel::Vector3f a{-1.0f, -1.0f, 0.0f}, b{-1.0f, -1.0f, 1.0f};
    kel::Vector3f nearPoint, farPoint;
    renderer->unproject(&a, &nearPoint);
    renderer->unproject(&b, &farPoint);
    // Solves nearPoint.z + (farPoint.z - nearPoint.z) * t = 0 for the ground. With heights 1000
    // and -3000, t is 1000 / 4000 = 0.25, a quarter of the way along the ray.
    const float t = nearPoint.z / (nearPoint.z - farPoint.z);
    const kel::Vector3f corner{nearPoint.x + (farPoint.x - nearPoint.x) * t,
                               nearPoint.y + (farPoint.y - nearPoint.y) * t, 0.0f};
    Item* inCorner = item(302, corner);
    Item* inMiddle = item(301, {0.0f, 0.0f, 0.0f});
    // Picking the middle first leaves another product's id in hoveredPickId, so the next pick has
    // to replace it.
    EXPECT_EQ(pickAt(inMiddle->getPosition()), static_cast<int32_t>(inMiddle->getPickId()));
    // Minus one is a pixel like any other here: a ray is cast through it, and it does not stand
    // for a missing pointer.
    scene->cursorX = scene->cursorY = -1;
    scene->pickObject();
    EXPECT_EQ(scene->hoveredPickId, static_cast<int32_t>(inCorner->getPickId()));
}

} // namespace
