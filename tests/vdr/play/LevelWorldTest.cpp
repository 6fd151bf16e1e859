// The level's world frame on the real renderer offscreen: the frame step, the pause, trees, walkers, the sweep of the dead, the entity order and reference frames.
#include "../../kel/graphics/DrawingSupport.h"
#include "../world/CreatureSupport.h"
#include "LevelSceneSupport.h"
#include "LogCapture.h"
#include "ScenePicturesFixture.h"
#include "core/Timer.h"
#include "graphics/Camera.h"
#include "graphics/Texture.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "ui/GameMenu.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using renderer_test::Image;
using vdr::Creature;
using vdr::Item;
using vdr::SceneGamePlay;

// The fixture's pictures and the camera below share this size, so what is read back has the
// proportions the camera was set up for.
constexpr unsigned kWidth = 160, kHeight = 120;

// Each test builds its scene with playing(), hangs models, creatures or items on it, steps it with
// frame() and then reads the scene's fields directly. Nothing advances between two calls of
// frame(), so values can be compared exactly.
class LevelWorldTest : public level_test::ScenePicturesFixture {
protected:
    LevelWorldTest() : ScenePicturesFixture(kWidth, kHeight, "LevelWorldTest", kLevel) {}

    void SetUp() override
    {
        ScenePicturesFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // looked for here before the renderer is used.
        ASSERT_FALSE(HasFatalFailure());
        // A fixed seed makes the draws from this generator repeat from run to run.
        crt::srand(11);
        camera.setPosition({0.0f, -1200.0f, 900.0f});
        camera.setTarget({0.0f, 0.0f, 0.0f});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
    }
    void TearDown() override
    {
        // The members are destroyed only after the base TearDown, so the scene is dropped by hand
        // while the base's set-up still stands.
        scene.reset();
        ScenePicturesFixture::TearDown();
    }

    SceneGamePlay& playing()
    {
        // A second call replaces the scene, and the reference from the first call is then dead.
        scene = level_test::PlayingScene(profile);
        scene->tutorialActive = false;
        return *scene;
    }
    // An instance of "store/models/<name>.mob" with the clips, "process" selected and looping. The scene
    // deletes the walkers' paths and the trees itself (sceneDeletes); the test deletes the others.
    kel::MOModel* instance(const std::string& name, const std::vector<std::string>& clips, bool sceneDeletes = false)
    {
        // A model that fails to load is reported without ending the test and comes back as null,
        // so callers assert before they dereference it.
        kel::MOModel* m = content.LoadModelInstance("store/models/" + name + ".mob");
        EXPECT_NE(m, nullptr) << name;
        if (!m)
            return nullptr;
        // A clip that does not load is skipped silently; tests that depend on one assert
        // currentAnimation.
        for (const std::string& clip : clips)
            if (kel::MOAnimation* a = content.LoadAnimation("store/models/animation/" + clip))
                m->AddAnimation(a);
        m->SetAnimation("process");
        m->playing = true;
        m->looping = 1;
        // With sceneDeletes set, the caller must store the model in a scene field that is deleted
        // with the scene. Keeping it here as well would delete it twice.
        if (!sceneDeletes)
            owned.emplace_back(m);
        return m;
    }
    // One frame of ms of both clocks, then the world's update as the render calls it.
    void frame(uint32_t ms = 33)
    {
        // The order matters: the timer reads the manual clock, and the scene reads the timer.
        // Updating the scene first would make it work with the previous frame's time.
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        scene->update(1, true);
    }
    // The trigger holds for any value of its event type. Its name links it to the handler and
    // comes back in the recorded text, as in "bear gone 1".
    void arm(const char* name, uint32_t type)
    {
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, 0, kel::Variable(0));
        scene->setHandler(name, &events);
    }

    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    kel::Camera camera{kWidth, kHeight};
    // Declared before the scene and therefore destroyed after it, so the scene never outlives a
    // model it still points to.
    std::vector<std::unique_ptr<kel::MOModel>> owned;
    std::unique_ptr<SceneGamePlay> scene;
    // The scene keeps this object's address from arm(). As it is declared after the scene it would
    // be destroyed first, so the reset in TearDown is what ends that use in time.
    level_test::RearmingEvents events;
};

TEST_F(LevelWorldTest, TheStepIsClampedAndAPauseFreezesAllButTheRainbowAndTheLightRays)
{
    SceneGamePlay& s = playing();
    s.cloudModel1 = instance("anim_clouds_1", {"anim_clouds_1"});
    s.npcPath[0] = instance("game_player_farm_anim_npc", {"game_player_farm_anim_npc"}, true);
    s.treeModels[0] = instance("env_tree_1", {"env_tree_1.mobva"}, true);
    s.rainbowModel = instance("rainbow", {"rainbow"});
    s.godraysModel = instance("godrays", {"godrays"});
    // All of these are dereferenced below, so a missing picture or clip must stop the test here.
    ASSERT_TRUE(s.cloudModel1 && s.npcPath[0] && s.treeModels[0] && s.rainbowModel && s.godraysModel);
    ASSERT_TRUE(s.cloudModel1->currentAnimation && s.npcPath[0]->currentAnimation);
    // The scene takes the item over; the plain pointer stays usable because the item is still
    // alive at the end of the test.
    Item* product = new Item(301);
    s.addItem(product);
    frame(); // the stopwatch's first reading

    // 0.2 s of game clock move the clouds by 0.05 / 10 and the walker's path by 0.05 / 2.
    const float cloud = s.cloudModel1->animationClock, path = s.npcPath[0]->animationClock;
    frame(200);
    // Without the clamp to 0.05 s the full 0.2 s would give 0.02 here and 0.1 for the path, both
    // far outside the tolerance.
    EXPECT_NEAR(s.cloudModel1->animationClock - cloud, 0.005f, 1e-5f);
    EXPECT_NEAR(s.npcPath[0]->animationClock - path, 0.025f, 1e-5f);

    s.setStatus(vdr::GAME_STATUS_PAUSE);
    // The readings are taken after the status change and before any paused frame, so a single step
    // made during the pause would show.
    const float before[5] = {s.cloudModel1->animationClock, s.npcPath[0]->animationClock,
                             s.treeModels[0]->animationClock, s.rainbowModel->animationClock,
                             s.godraysModel->animationClock};
    const uint32_t age = product->age;
    // Thirty frames of 100 ms are 3 s of clock, long enough for an item's age or a clip that still
    // runs to move visibly.
    for (int i = 0; i < 30; ++i)
        frame(100);
    EXPECT_EQ(s.cloudModel1->animationClock, before[0]);
    EXPECT_EQ(s.npcPath[0]->animationClock, before[1]);
    EXPECT_EQ(s.treeModels[0]->animationClock, before[2]);
    EXPECT_EQ(product->age, age) << "no lifetime runs out during a pause";
    EXPECT_NE(s.rainbowModel->animationClock, before[3]) << "the rainbow runs on the device frame time";
    EXPECT_NE(s.godraysModel->animationClock, before[4]);
}

// The first half checks the parsing of tag names alone, the second half checks what drawTrees
// makes of the result.
TEST_F(LevelWorldTest, TreeTagsChooseTheirModelAndMaterial)
{
    // The word between the prefix and the number may have 63 characters. This one has 64 and is
    // refused with -1, while the case with 63 still gives its number.
    const std::string longWord(64, 'w');
    // The index is the tag's number less one, so "_2" gives 1. A missing number, a zero or a
    // letter in its place falls back to 0, the first model.
    struct Case {
        std::string tag;
        int32_t index;
    } cases[] = {
        {"tag_env_tree_winter_2", 1}, {"tag_env_tree_autumn_4", 3}, {"tag_env_tree_autumn_5", 4},
        {"tag_env_tree_oak", 0},      {"tag_env_tree_oak_0", 0},    {"tag_env_tree_winter_x", 0},
        {"tag_env_tree_" + std::string(63, 'w') + "_3", 2},        {"tag_env_tree_" + longWord + "_3", -1},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the counts apart: exactly one message for the refused
        // tag and none for the others.
        testing_support::LogCapture log;
        EXPECT_EQ(SceneGamePlay::TreeIndexOfTag(c.tag), c.index) << c.tag;
        EXPECT_EQ(log.count("over-long"), c.index < 0 ? 1 : 0) << c.tag;
    }

    // Drawn: each tag's tree stands at the tag with the season's material; number 5 draws nothing.
    SceneGamePlay& s = playing();
    kel::MOMaterial normal, autumn, winter;
    s.treeMaterialNormal = &normal;
    s.treeMaterialAutumn = &autumn;
    s.treeMaterialWinter = &winter;
    for (int i = 0; i < 4; ++i) {
        s.treeModels[i] = instance("env_tree_" + std::to_string(i + 1), {}, true);
        // The materials are read and written through mesh 0 below, so each model must have one.
        ASSERT_NE(s.treeModels[i]->GetWrappedMeshAt(0), nullptr);
    }
    // This model is never drawn; it only supplies tags with chosen names and places.
    kel::MOModel holder;
    const char* names[3] = {"tag_env_tree_winter_2", "tag_env_tree_autumn_5", "tag_env_tree_oak"};
    for (int i = 0; i < 3; ++i) {
        // The three tags stand at x = 100, 200 and 300, so a tree's x tells which tag placed it.
        kel::MOTag* tag = holder.AddTag(names[i]);
        tag->position = {100.0f * (i + 1), 0.0f, 0.0f};
        // The position is written directly, so the tag has to be told that its matrix is out of
        // date.
        tag->matrixDirty = true;
    }
    s.treeTags = holder.GetTagsByPrefix("tag_env_tree_");
    // "autumn_5" parses to index 4, past the four models. If it were clamped to the last one, this
    // material would be replaced by the autumn one.
    kel::MOMaterial* const untouched = s.treeModels[3]->GetWrappedMeshAt(0)->material;
    s.drawTrees(0.0f);
    EXPECT_EQ(s.treeModels[1]->GetWrappedMeshAt(0)->material, &winter);
    // Element 12 of the matrix is the x translation. "winter_2" is the first tag and selects model
    // 1, hence x = 100.
    EXPECT_FLOAT_EQ(s.treeModels[1]->transform.m[12], 100.0f);
    EXPECT_EQ(s.treeModels[0]->GetWrappedMeshAt(0)->material, &normal);
    // "oak" names no season and no number: model 0 with the normal material, at the third tag.
    EXPECT_FLOAT_EQ(s.treeModels[0]->transform.m[12], 300.0f);
    EXPECT_EQ(s.treeModels[3]->GetWrappedMeshAt(0)->material, untouched);
    // The cached tree shares its mesh records: give them their own material back before ours go.
    for (int i = 0; i < 2; ++i)
        s.treeModels[i]->GetWrappedMeshAt(0)->material = untouched;
    // The tags belong to the local holder, which goes at the end of this test, while the scene
    // lives on until TearDown.
    s.treeTags.clear();
}

TEST_F(LevelWorldTest, WalkersPauseOnTheirPathAndLeaveWithoutTheirTag)
{
    SceneGamePlay& s = playing();
    s.npcPath[0] = instance("game_player_farm_anim_npc", {"game_player_farm_anim_npc"}, true);
    // A looping path would never come to its end, and the restart further down could not be seen.
    s.npcPath[0]->looping = 0;
    ASSERT_NE(s.npcPath[0]->GetTag("tag_npc_1"), nullptr);
    // The stop near 12.8 s must lie inside the clip, with some path left to walk after it.
    ASSERT_GT(s.npcPath[0]->currentAnimation->duration, 13.5f);
    s.npcModel[0] = instance("npc_helper_2", {"npc_helper_2_idle.mobsa", "npc_helper_2_walk.mobsa", "npc_helper_2_happy.mobsa"});
    // These are clip names within the model, not file names; the pause picks one of them.
    s.npcIdleAnimations[0] = {"idle", "happy"};
    frame();
    frame();
    EXPECT_EQ(s.npcModel[0]->currentAnimation->GetName(), "walk");
    const kel::Matrix4f tagMatrix = s.npcPath[0]->GetTag("tag_npc_1")->GetMatrix();
    // The walker has no course of its own: it takes its place from the tag that the path's clip
    // moves.
    EXPECT_FLOAT_EQ(s.npcModel[0]->transform.m[12], tagMatrix.m[12]);

    // Near 12.8 s of its path the walker stops for 3 to 5 s and plays an idle clip; the path waits.
    s.npcPath[0]->animationClock = 12.79f;
    frame(); // 12.79 + 0.0165
    // The lower bound gives way by 0.05 s, the longest step, in case the frame that starts the
    // pause also counts down from it.
    ASSERT_GE(s.npcPause[0], 3.0f - 0.05f);
    ASSERT_LE(s.npcPause[0], 5.0f);
    const std::string idle = s.npcModel[0]->currentAnimation->GetName();
    EXPECT_TRUE(idle == "idle" || idle == "happy") << idle;
    const float stopped = s.npcPath[0]->animationClock;
    // Twenty frames of 50 ms are 1 s, less than the shortest pause of 3 s, so the walker must
    // still be standing.
    for (int i = 0; i < 20; ++i)
        frame(50);
    EXPECT_EQ(s.npcPath[0]->animationClock, stopped);
    EXPECT_GT(s.npcPause[0], 0.0f);
    // Up to 5.5 s more, 6.5 s in all, outlasts the longest pause of 5 s. The bound ends the loop
    // if the pause never runs out.
    for (int i = 0; i < 110 && s.npcPause[0] > 0.0f; ++i)
        frame(50);
    // The value has three states: above 0 is the time left, -1 is a stop already made on this
    // round, and 0 is a stop still to come.
    EXPECT_EQ(s.npcPause[0], -1.0f) << "after the pause the walker goes on and does not stop there again";
    frame(50);
    EXPECT_GT(s.npcPath[0]->animationClock, stopped);
    EXPECT_EQ(s.npcModel[0]->currentAnimation->GetName(), "walk");

    // The end of the path starts it again from its beginning.
    s.npcPath[0]->animationClock = s.npcPath[0]->currentAnimation->duration;
    // Clock and flag are set together to stand for a clip that has played to its end without
    // looping.
    s.npcPath[0]->playing = false;
    frame();
    EXPECT_TRUE(s.npcPath[0]->playing);
    // The restart also clears the -1, so the walker will stop again on the next round.
    EXPECT_EQ(s.npcPause[0], 0.0f);

    // Levels 8 to 12 have no walkers: the path stands still.
    s.levelIndex = 7;
    const float clock = s.npcPath[0]->animationClock;
    frame(100);
    EXPECT_EQ(s.npcPath[0]->animationClock, clock);

    // The second walker's path has no "tag_npc_2": it is moved out of sight.
    s.levelIndex = 0;
    s.npcPath[1] = instance("game_player_farm_anim_npc", {"game_player_farm_anim_npc"}, true);
    s.npcModel[1] = instance("npc_helper_2", {"npc_helper_2_walk.mobsa"});
    // The expectation holds only for a path without this tag, so the check depends on what the
    // loaded model contains.
    if (s.npcPath[1]->GetTag("tag_npc_2") == nullptr) {
        frame();
        EXPECT_EQ(s.npcModel[1]->transform.m[12], 10000.0f);
        EXPECT_EQ(s.npcModel[1]->transform.m[13], 10000.0f);
        EXPECT_EQ(s.npcModel[1]->transform.m[14], 10000.0f);
    }
}

// The dog stays alive throughout and is aimed at each victim in turn, which shows whether the
// sweep clears targets that point at the dead.
TEST_F(LevelWorldTest, TheSweepRemovesTheDeadWithTheirEventsAndLeavesNoTargetOnThem)
{
    SceneGamePlay& s = playing();
    arm("bear gone", 6);
    arm("product gone", 14);
    Creature* cow = creature_test::MakeCreature(vdr::kCreatureCow, "");
    Creature* bear = creature_test::MakeCreature(vdr::kCreatureBear, "");
    Creature* dog = creature_test::MakeCreature(vdr::kCreatureDog, "");
    for (Creature* c : {cow, bear, dog})
        s.addCreature(c);
    // The stocks are read after the creatures are added, so that only the deaths can change them.
    const int32_t cows = static_cast<int32_t>(profile.getStock(vdr::kCreatureCow));
    const int32_t bears = static_cast<int32_t>(profile.getStock(vdr::kCreatureBear));

    // The end reason decides the event: expired gives 14 with value 0, carried off gives 14 with
    // value 1, and removed or collected items give none.
    struct ItemCase {
        uint32_t uid;
        uint32_t reason;
        const char* event; // nullptr: none
    } itemCases[] = {
        {vdr::kItemGrass, Item::kRemoved, nullptr},
        {301, Item::kExpired, "product gone 0"},
        {301, Item::kCarriedOff, "product gone 1"},
        {301, Item::kCollected, nullptr},
    };
    std::vector<Item*> dying;
    for (const ItemCase& c : itemCases) {
        Item* item = new Item(c.uid);
        s.addItem(item);
        // The count is raised by hand so that the sweep has a blade to take off again; the end of
        // the test expects one less.
        if (c.uid == vdr::kItemGrass)
            ++s.grassCount;
        dying.push_back(item);
    }
    const int32_t grass = s.grassCount;
    frame();
    // Whatever fired while all were alive is thrown away, so later readings hold only the events
    // of a removal.
    events.take();

    // One at a time, so each removal shows its own events.
    dog->targetEntity = bear;
    bear->Die();
    frame();
    EXPECT_EQ(events.take(), std::vector<std::string>{"bear gone 1"});
    EXPECT_EQ(dog->targetEntity, nullptr);
    // The bear has left the scene by now, so its pointer serves only as an address to look up.
    EXPECT_FALSE(s.isLiveEntity(bear));
    // The death of a bear leaves its stock alone, while a dead cow below costs one.
    EXPECT_EQ(static_cast<int32_t>(profile.getStock(vdr::kCreatureBear)), bears);
    EXPECT_EQ(static_cast<int32_t>(profile.getStock(vdr::kCreatureCow)), cows);

    dog->targetEntity = cow;
    cow->Die();
    frame();
    EXPECT_TRUE(events.take().empty()) << "a dead cow fires no event 6";
    EXPECT_EQ(static_cast<int32_t>(profile.getStock(vdr::kCreatureCow)), cows - 1);
    EXPECT_EQ(dog->targetEntity, nullptr);
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(s.creatures.size(), 1u);
    EXPECT_EQ(s.creatures[0].get(), dog);

    // The items in dying and itemCases share an index, so neither list may be reordered.
    for (size_t i = 0; i < dying.size(); ++i) {
        dog->targetEntity = dying[i];
        // The reason has to be in place before the sweep in frame() turns it into an event.
        dying[i]->endReason = itemCases[i].reason;
        dying[i]->die();
        frame();
        const std::vector<std::string> seen = events.take();
        if (itemCases[i].event)
            EXPECT_EQ(seen, std::vector<std::string>{itemCases[i].event}) << i;
        else
            EXPECT_TRUE(seen.empty()) << i;
        EXPECT_FALSE(s.isLiveEntity(dying[i])) << i;
        EXPECT_EQ(dog->targetEntity, nullptr) << i;
    }
    EXPECT_EQ(s.grassCount, grass - 1);
    EXPECT_TRUE(s.items.empty());
}

TEST_F(LevelWorldTest, CreaturesUpdateFarthestFirstAndEquallyFarOnesKeepTheirOrder)
{
    SceneGamePlay& s = playing();
    // With the eye at (0, -1200, 900) the five distances are about 949, 1749, 1404, 1404 and 2012.
    const kel::Vector3f eye = camera.getPosition();
    // Distances from the camera: near, far, a tie of two at the middle distance (x mirrored), farthest.
    const float at[5][2] = {{0, -900}, {0, 300}, {400, -200}, {-400, -200}, {0, 600}};
    std::vector<Creature*> made;
    for (const auto& p : at) {
        Creature* c = creature_test::MakeCreature(vdr::kCreatureChicken, "");
        s.addCreature(c);
        // Adding the eye's x keeps the mirrored pair exactly equally far, even if the camera is
        // moved sideways.
        c->setPosition(p[0] + eye.x, p[1], 0.0f);
        c->action = vdr::kActionIdle;
        made.push_back(c);
    }
    s.updateCreatures(1);
    std::vector<Creature*> order;
    // The update sorts the scene's own list, so its order afterwards is the order of the update.
    for (const auto& c : s.creatures)
        order.push_back(c.get());
    // For the tie, made[2] must come before made[3], as they were added. A sort that is not stable
    // could swap them.
    EXPECT_EQ(order, (std::vector<Creature*>{made[4], made[1], made[2], made[3], made[0]}));
}

// The frame a location's level draws after a few frames of play on the manual clock, at its own camera.
class LevelWorldImageTest : public LevelWorldTest {
protected:
    // The scene needs someone to report to; the messages are dropped, as the picture does not
    // depend on them.
    struct Owner : vdr::ISceneMessage {
        void UpdateLoadingProgress(int32_t) override {}
        void OnSceneMessage(int32_t, int32_t) override {}
        void PlayCutscene(int32_t) override {}
        int32_t GetState() override { return 13; }
    } owner;
};

TEST_F(LevelWorldImageTest, AFramePerLocation)
{
    const char* names[4] = {"town", "grand_farm", "player_farm", "village"};
    for (uint32_t location = 0; location < 4; ++location) {
        SCOPED_TRACE(names[location]);
        // Seed and clocks start anew for each location, so a picture does not depend on those
        // drawn before it.
        crt::srand(5);
        FreshLevelClocks();
        scene = std::make_unique<SceneGamePlay>(&owner, location, profile);
        scene->load();
        scene->tutorialActive = false;
        // The world alone: the HUD over it has pictures of its own.
        if (vdr::GameMenu* hud = scene->getGameMenu())
            hud->ShowHud(false);
        scene->setStatus(vdr::GAME_STATUS_PLAY);
        Creature* cow = creature_test::MakeCreature(vdr::kCreatureCow, "");
        scene->addCreature(cow);
        cow->setPosition(-100.0f, -150.0f, 0.0f);
        cow->action = vdr::kActionIdle;
        Item* product = new Item(301);
        product->placeAt(120.0f, -120.0f, 0.0f);
        scene->addItem(product);
        for (int i = 0; i < 3; ++i) {
            // The timer is stepped here and not through frame(), because render() already runs the
            // world's update and the world would otherwise move twice.
            platform::AdvanceManualClock(33);
            kel::Timer::instance().update();
            // Colour and depth are cleared for each frame, so the picture holds the third frame
            // alone.
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
            scene->render();
        }
        renderer_test::ExpectMatchesReference(std::string("../../../vdr/play/reference/level_world_") + names[location],
                                              readBack());
        // Without this the next scene would be built while the old one still exists, since an
        // assignment constructs the new object first.
        scene.reset();
    }
}

TEST_F(LevelWorldImageTest, TheFocusOverlayInItsPulse)
{
    SceneGamePlay& s = playing();
    s.focusTexture = content.LoadTexture2D("store/textures/ui/select.png");
    ASSERT_NE(s.focusTexture, nullptr);
    s.startFocusCircle(100.0f, 50.0f, 40.0f, 300);
    // At most 60 frames, nearly 2 s, are allowed to reach state 5; the assertion below catches a
    // circle that never gets there.
    for (int i = 0; i < 60 && s.focusState != 5; ++i) {
        platform::AdvanceManualClock(33);
        kel::Timer::instance().update();
        s.stepFocusCircle();
    }
    ASSERT_EQ(s.focusState, 5);
    // Another 330 ms lead to a fixed point within the pulse, so the picture is the same on each
    // run.
    for (int i = 0; i < 10; ++i) {
        platform::AdvanceManualClock(33);
        kel::Timer::instance().update();
        s.stepFocusCircle();
    }
    // Over a lit square, so that both the darkened frame and the opening show what lies beneath.
    flat2D(0xff3060c0);
    rectangle(40, 20, 150, 100, 0xffe0e040);
    renderer->end2D();
    // In a level the HUD's draws leave a texture bound (its glyphs): it must not tint the dark frame away.
    kel::Texture* left = content.LoadTexture2D("store/textures/ui/round.png");
    ASSERT_NE(left, nullptr);
    // Texturing is switched on so that the bound picture would really take effect if the overlay
    // did not deal with it.
    renderer->setRenderState(kel::RS_TEXTURING, 1);
    left->bind(0);
    s.drawFocusOverlay();
    renderer_test::ExpectMatchesReference("../../../vdr/play/reference/focus_overlay_pulse", readBack());
}

} // namespace
