// The entity base: destruction order with attached objects, detach, defaults, pick spheres, the circle point and the shadow's size.
#include "../../kel/graphics/DrawingSupport.h"
#include "CreatureSupport.h"
#include "LevelSceneSupport.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "resource/ContentManager.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOObject.h"
#include "win32/crt.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vdr::Entity;

// Event log shared by the helpers below: destructors and notifications append to it, so its order
// is the order in which an entity tears things down. It outlives a single test, which is why a
// test that checks it clears it first.
std::vector<std::string> g_events;

class Probe : public Entity {
public:
    explicit Probe(int32_t type = vdr::kEntityItem) : Entity(type) {}
    void update(uint32_t) override {}
};

// An emitter stand-in and an owned object that record when they go.
class Recorded : public kel::MOObject {
public:
    // The parameter hides the inherited member, hence this->name. The destructor can still read
    // that member because the base part is destroyed only after the derived destructor body has
    // run.
    explicit Recorded(const char* name) : MOObject(nullptr, "") { this->name = name; }
    ~Recorded() override { g_events.push_back("emitter " + name); }
};
class Owned : public kel::IContent {
public:
    explicit Owned(const char* name) : name(name) {}
    ~Owned() override { g_events.push_back(std::string("owned ") + name); }
    std::string name;
};

// A notification stand-in: notes what of its entity is still there when it is told.
class Watcher : public vdr::IEntityRelatedObjects {
public:
    // Pass owns only when the test has filled the stopwatch and ownedObjects[0]; otherwise the
    // callback would fail on pointers that were never set.
    Watcher(const char* name, Entity* entity, bool owns = false) : name(name), entity(entity), owns(owns) {}
    void onEntityDestroyed() override
    {
        // The entity is read while its own destructor is under way, so the callback relies on
        // being told before the base members are gone.
        g_events.push_back("told " + name);
        EXPECT_TRUE(entity->emitters.empty()) << "the emitters go first";
        EXPECT_NE(entity->model, nullptr);
        if (owns) {
            EXPECT_NE(entity->stopwatch, nullptr);
            EXPECT_NE(entity->ownedObjects[0], nullptr);
        }
    }
    std::string name;
    Entity* entity;
    bool owns;
};

TEST(EntityTest, DestructionTellsAttachedObjectsInOrderBeforeFreeingAnythingButTheEmitters)
{
    g_events.clear();
    auto* probe = new Probe;
    probe->model = new kel::MOModel;
    probe->stopwatch = new kel::Stopwatch;
    probe->emitters.add("b", new Recorded("b"));
    // Added after "b" but expected to go first, so the emitters must not be destroyed in insertion
    // order.
    probe->emitters.add("a", new Recorded("a"));
    probe->ownedObjects[0] = new Owned("0");
    // Slots 1 and 2 stay null between the two filled ones, so teardown has to pass over gaps and
    // still reach slot 3.
    probe->ownedObjects[3] = new Owned("3");
    // These live on the stack and outlast the entity: attaching lends a pointer, and the entity
    // must never delete it.
    Watcher first("first", probe, true), second("second", probe, true), gone("gone", probe);
    probe->attach(&first);
    probe->attach(&gone);
    probe->attach(&second);
    // A second attach of the same object is kept as a duplicate, giving first, gone, second, gone.
    // One detach must then remove both entries and leave the others in their order.
    probe->attach(&gone);
    ASSERT_EQ(probe->attached.size(), 4u);
    probe->detach(&gone);
    EXPECT_EQ(probe->attached, (std::vector<vdr::IEntityRelatedObjects*>{&first, &second})) << "both entries go";
    // Detaching something that was never attached must leave the list as it is.
    Watcher stranger("stranger", probe);
    probe->detach(&stranger);
    EXPECT_EQ(probe->attached.size(), 2u);
    delete probe;
    EXPECT_EQ(g_events, (std::vector<std::string>{"emitter a", "emitter b", "told first", "told second", "owned 0",
                                                  "owned 3"}));
}

TEST(EntityTest, ConstructionDefaultsAndAModellessEntity)
{
    Probe probe(vdr::kEntityCreature);
    EXPECT_EQ(probe.type, vdr::kEntityCreature);
    EXPECT_EQ(probe.scale, 1.0f);
    EXPECT_FALSE(probe.dead || probe.pickable || probe.glow);
    EXPECT_EQ(probe.getPickId(), 0u);
    for (kel::IContent* owned : probe.ownedObjects)
        EXPECT_EQ(owned, nullptr);
    EXPECT_TRUE(probe.isEmptyPlot());
    // Without a model there is no transform to read, so the position falls back to the origin.
    const kel::Vector3f at = probe.getPosition();
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
    std::vector<vdr::PickSphere> spheres;
    probe.addPickSpheres(spheres);
    EXPECT_TRUE(spheres.empty());
    // Neither call may touch the null model; getting past them is the whole check.
    probe.updateGlow();
    probe.drawPickVolume();
    // One call sets both the pickable flag and the id.
    probe.setPickId(true, 9);
    EXPECT_TRUE(probe.pickable);
    EXPECT_EQ(probe.getPickId(), 9u);
    probe.die();
    EXPECT_TRUE(probe.isDead());
}

TEST(EntityTest, RandomPointInCircleIsUniformInTheRadius)
{
    // A zero radius must give the centre exactly, whatever the random angle, so plain equality is
    // fine here.
    const kel::Vector2f centre = vdr::randomPointInCircle(3.0f, -4.0f, 0.0f);
    EXPECT_EQ(centre.x, 3.0f);
    EXPECT_EQ(centre.y, -4.0f);
    // A fixed seed keeps the sampled mean the same from run to run.
    crt::srand(77);
    double sum = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const kel::Vector2f p = vdr::randomPointInCircle(10.0f, 20.0f, 50.0f);
        const double d = std::hypot(p.x - 10.0, p.y - 20.0);
        // The small slack absorbs float rounding for points on the rim.
        ASSERT_LE(d, 50.0 + 1e-3);
        sum += d;
    }
    // Uniform in the radius: the mean distance is half the radius (uniform in the area would give two thirds).
    EXPECT_NEAR(sum / n, 25.0, 1.0);
}

constexpr unsigned kWidth = 120, kHeight = 120;
// Opaque background colour. Width counts a pixel as covered when it differs from this value, so
// everything drawn must change it to be seen.
constexpr uint32_t kClear = 0xff204060;

class EntityDrawTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(kWidth, kHeight);
        // A fatal assertion inside start() only leaves that function, so the failure has to be
        // tested again here to stop the set-up.
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        level_test::EnterGameFolderOrDefault(folder);
        content.PushResourceGroup("EntityDrawTest");
        // Set only once the group is pushed. TearDown also runs after a failed SetUp, and without
        // this flag it would pop a group that was never pushed and change to an unset folder.
        pushed = true;
        camera.setPosition({0, -1, 200});
        camera.setTarget({0, 0, 0});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
        texture = content.LoadTexture2D("store/textures/checker.png", false);
        ASSERT_NE(texture, nullptr);
    }
    void TearDown() override
    {
        if (pushed) {
            content.PopResourceGroup();
            kel::ChangeFolder(folder.c_str());
        }
        DrawingFixture::TearDown();
    }
    renderer_test::Image shadow(Entity& entity, kel::Texture* with, float size)
    {
        // Colour and depth are both reset, so one shot can't hide or add to the next.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        entity.drawShadow(with, size);
        return readBack();
    }
    // Covered pixels along the middle row.
    static int Width(const renderer_test::Image& image)
    {
        // The camera looks at the origin, where the test entities stand, so the middle row cuts
        // through the shadow's centre.
        int n = 0;
        for (unsigned x = 0; x < image.width; ++x)
            n += image.at(x, image.height / 2) != kClear;
        return n;
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    kel::Camera camera{kWidth, kHeight};
    kel::Texture* texture = nullptr;
    std::string folder;
    bool pushed = false;
};

TEST_F(EntityDrawTest, ACreaturesShadowIsTwiceAsWideAndNothingIsDrawnWithoutTextureOrSize)
{
    Probe item(vdr::kEntityItem), creature(vdr::kEntityCreature);
    item.model = new kel::MOModel;
    creature.model = new kel::MOModel;
    const int itemWidth = Width(shadow(item, texture, 40.0f));
    const int creatureWidth = Width(shadow(creature, texture, 40.0f));
    EXPECT_GT(itemWidth, 10);
    // Only the entity type differs between the two shots, so the doubling comes from the type. Two
    // pixels are allowed for edge rounding.
    EXPECT_NEAR(creatureWidth, 2 * itemWidth, 2);
    item.scale = 0.5f;
    // Scale multiplies the size: at 0.5 an item 41 pixels wide should come out near 20.
    EXPECT_NEAR(Width(shadow(item, texture, 40.0f)), itemWidth / 2, 2);

    for (float size : {0.0f, -5.0f})
        EXPECT_EQ(Width(shadow(item, texture, size)), 0) << size;
    EXPECT_EQ(Width(shadow(item, nullptr, 40.0f)), 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    item.drawAura(nullptr, 1.0f, 40.0f);
    item.drawAura(texture, 1.0f, 0.0f);
    // One read-back covers both aura calls, since either of them drawing would leave pixels that
    // differ from the background.
    EXPECT_EQ(Width(readBack()), 0);
}

TEST_F(EntityDrawTest, OneSphereOfHalfTheWidthAndTheGlowOfTheFirstMesh)
{
    Probe probe;
    probe.model = content.LoadModelInstance("store/models/item_cow.mob");
    ASSERT_NE(probe.model, nullptr);
    // Elements 12 and 14 are the x and z translation of the matrix, which the sphere's centre must
    // follow.
    probe.model->transform.m[12] = 5.0f;
    probe.model->transform.m[14] = 2.0f;
    probe.pickId = 7;
    // Starts with one element so that clearing the vector would show up as a size of 1 instead of
    // 2.
    std::vector<vdr::PickSphere> spheres(1);
    probe.addPickSpheres(spheres);
    ASSERT_EQ(spheres.size(), 2u) << "appended, not cleared";
    EXPECT_FLOAT_EQ(spheres[1].radius, probe.model->GetWidth() * 0.5f);
    EXPECT_EQ(spheres[1].x, 5.0f);
    EXPECT_EQ(spheres[1].z, 2.0f);
    EXPECT_EQ(spheres[1].pickId, 7u);

    kel::MOMaterial* material = probe.model->GetWrappedMeshAt(0)->material;
    ASSERT_NE(material, nullptr);
    probe.glow = true;
    probe.updateGlow();
    EXPECT_EQ(material->getHighlight(), 1.5f);
    // Turning the glow off must write the highlight back to zero, not merely stop updating it.
    probe.glow = false;
    probe.updateGlow();
    EXPECT_EQ(material->getHighlight(), 0.0f);
}

TEST_F(EntityDrawTest, ABearStandsThreeSpheresTallAndKeepsItsModelUntilTheAttachedAreTold)
{
    // Kind 5 is the bear with its three spheres; kind 1 is the ordinary case with one.
    for (int32_t kind : {1, 5}) {
        SCOPED_TRACE(kind);
        vdr::Creature* creature = creature_test::MakeCreature(kind, "");
        ASSERT_NE(creature->model, nullptr);
        creature->model->transform.m[12] = 30.0f;
        creature->model->transform.m[14] = 4.0f;
        creature->pickId = 11;
        std::vector<vdr::PickSphere> spheres;
        creature->addPickSpheres(spheres);
        const float r = creature->model->GetWidth() * 0.5f;
        ASSERT_EQ(spheres.size(), kind == 5 ? 3u : 1u);
        for (size_t i = 0; i < spheres.size(); ++i) {
            EXPECT_FLOAT_EQ(spheres[i].radius, r);
            EXPECT_EQ(spheres[i].x, 30.0f);
            // Spheres are stacked one radius apart, so they overlap: with r = 10 the centres would
            // lie at z = 4, 14 and 24.
            EXPECT_FLOAT_EQ(spheres[i].z, 4.0f + static_cast<float>(i) * r);
            EXPECT_EQ(spheres[i].pickId, 11u);
        }
        g_events.clear();
        // The watcher expects a non-null model, so the derived destructor must not free it before
        // the base has sent its notifications.
        Watcher watcher("notice", creature);
        creature->attach(&watcher);
        delete creature;
        EXPECT_EQ(g_events, std::vector<std::string>{"told notice"});
    }
}

} // namespace
