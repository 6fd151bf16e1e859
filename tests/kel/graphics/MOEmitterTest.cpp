// Particle effects on model tags: placing and moving the effect with the tag, scale, binding, end of life,
// the emitter maps, and emitters on the tags of the game's animated models.
#include "RendererTestSupport.h"
#include "core/Utils.h"
#include "graphics/MOEmitter.h"
#include "graphics/MPEmitter.h"
#include "graphics/MPManager.h"
#include "particles/kit.h"
#include "particles/ptc_format.h"
#include "particles/ptc_text.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using kel::EmitterMap;
using kel::Matrix4f;
using kel::MOEmitter;
using kel::MP_Emitter;
using kel::MP_Manager;
using kel::Vector3f;
using renderer_test::HasEntry;
using testing_support::LogCapture;

namespace {

// A long effect with the whole duration as its interval, and a short one whose interval is its first half.
const char* kEffects = R"(
description "emitter fixture"
emitter sparkle
    duration 1000000
    fixedstep no
    layer
        rate 20
        life 500 500
    end
end
emitter flash
    duration 1000
    interval 0 50
    fixedstep no
    layer
        rate 20
        life 100 100
    end
end
)";

std::vector<uint8_t> Compile(const std::string& text)
{
    pkit::PtcSource source;
    std::string error;
    EXPECT_TRUE(pkit::CompilePtcText(text, source, error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(pkit::WritePtc(source.file, bytes, error)) << error;
    return bytes;
}

std::string GameDir()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game ? game : "../game";
}

Matrix4f Identity()
{
    Matrix4f m;
    kel::MatrixIdentity4x4(m);
    return m;
}

Matrix4f Translation(float x, float y, float z)
{
    Matrix4f m = Identity();
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    m.at(3, 2) = z;
    return m;
}

// p as a row vector through m.
Vector3f Through(const Vector3f& p, const Matrix4f& m)
{
    return {p.x * m.at(0, 0) + p.y * m.at(1, 0) + p.z * m.at(2, 0) + m.at(3, 0),
            p.x * m.at(0, 1) + p.y * m.at(1, 1) + p.z * m.at(2, 1) + m.at(3, 1),
            p.x * m.at(0, 2) + p.y * m.at(1, 2) + p.z * m.at(2, 2) + m.at(3, 2)};
}

Vector3f KitPosition(const MOEmitter& emitter)
{
    float p[3];
    emitter.GetEmitter()->GetPosition(p);
    return {p[0], p[1], p[2]};
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

int32_t Handle(const MOEmitter& emitter) { return emitter.GetEmitter()->GetHandle(); }
int32_t State(const MOEmitter& emitter) { return emitter.GetEmitter()->GetState(); }

// A real renderer (the emitters read its world matrix back from the device) and the manager as the start-up
// leaves it: the fixture's effects loaded as prototypes, all stopped.
class MOEmitterTest : public renderer_test::RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(initialise(1));
        installRenderer();
        manager().Clear();
        pkit::Shutdown();
        manager().Initialize(1.0f, 0.1f);
        bytes = Compile(kEffects);
        ASSERT_GT(manager().LoadAllEmitters(bytes.data(), bytes.size()), 0);
        manager().StopAll();
        prototypes = manager().GetEmitterCount();
        tag = model.AddTag("tag_fx");
        tag->scale = {1.0f, 1.0f, 1.0f};
    }
    void TearDown() override
    {
        manager().Clear();
        pkit::Shutdown();
        RendererFixture::TearDown();
    }
    static MP_Manager& manager() { return MP_Manager::instance(); }

    // Bound and, when asked, played: the game's order of calls.
    std::unique_ptr<MOEmitter> makeEmitter(const char* effect, int32_t mode = 1, bool play = true)
    {
        auto emitter = std::make_unique<MOEmitter>(&model, "tag_fx");
        emitter->setParticlesEffectName(effect);
        emitter->SetParticlesMoveMode(mode);
        if (play)
            emitter->SetPlaying(true);
        return emitter;
    }

    std::vector<uint8_t> bytes;
    int32_t prototypes = 0;
    kel::MOModel model;
    kel::MOTag* tag = nullptr;
};

TEST_F(MOEmitterTest, ConstructionLooksTheTagUpAndBindsNothing)
{
    MOEmitter emitter(&model, "tag_fx");
    EXPECT_EQ(emitter.kind, kel::MOObject::KIND_EMITTER);
    EXPECT_EQ(emitter.tag, tag);
    EXPECT_EQ(emitter.model, &model);
    EXPECT_EQ(emitter.GetEmitter(), nullptr);
    EXPECT_EQ(emitter.GetMoveMode(), 1);
    EXPECT_FLOAT_EQ(emitter.GetScaleFactor(), 1.0f);

    // A tag the model does not hold: no tag, and updates do nothing.
    MOEmitter lost(&model, "tag_none");
    EXPECT_EQ(lost.tag, nullptr);
    lost.setParticlesEffectName("sparkle");
    lost.SetPlaying(true);
    const Vector3f before = KitPosition(lost);
    tag->position = {3.0f, 4.0f, 5.0f};
    lost.Update();
    ExpectNear(KitPosition(lost), before);
}

TEST_F(MOEmitterTest, FirstUpdateJumpsToTheTagInTheWorldThenMovesByTheDifference)
{
    // The model turned a quarter about z and moved; drawn under a world matrix that moves it again.
    Matrix4f transform = Identity();
    transform.at(0, 0) = 0.0f;
    transform.at(0, 1) = 1.0f;
    transform.at(1, 0) = -1.0f;
    transform.at(1, 1) = 0.0f;
    transform.at(3, 0) = 10.0f;
    model.transform = transform;
    model.scale = {4.0f, 4.0f, 4.0f}; // not applied to the tag's position
    const Matrix4f placement = Translation(0.0f, 100.0f, 0.0f);
    renderer->setMatrix(kel::MATRIX_WORLD, &placement);
    tag->position = {1.0f, 2.0f, 3.0f};
    tag->rotation = {0.0f, 0.0f, 0.70710678f, 0.70710678f};

    auto emitter = makeEmitter("sparkle");
    EXPECT_TRUE(pkit::GetPositionJump(Handle(*emitter)));
    EXPECT_TRUE(pkit::GetDirectionJump(Handle(*emitter)));
    emitter->Update();
    // (1, 2, 3) turned to (-2, 1, 3), then moved by (10, 0, 0) and (0, 100, 0).
    ExpectNear(KitPosition(*emitter), {8.0f, 101.0f, 3.0f});
    ExpectNear(emitter->GetLastPosition(), {8.0f, 101.0f, 3.0f});
    pkit::Quat direction{};
    pkit::GetDirection(Handle(*emitter), &direction);
    EXPECT_NEAR(direction.z, 0.70710678f, 1e-5f);
    EXPECT_NEAR(direction.w, 0.70710678f, 1e-5f);
    // The renderer's world matrix is as it was.
    Matrix4f after = Identity();
    renderer->getMatrix(kel::MATRIX_WORLD, &after);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(after.m[i], placement.m[i]) << "element " << i;

    // Later updates move the effect from wherever it is by the tag's movement in the world.
    const float elsewhere[3] = {0.0f, 0.0f, 50.0f};
    emitter->GetEmitter()->SetPositionPlain(elsewhere);
    tag->position = {2.0f, 2.0f, 3.0f}; // one along the model's x: one along the world's y
    tag->rotation = {1.0f, 0.0f, 0.0f, 0.0f};
    emitter->Update();
    ExpectNear(KitPosition(*emitter), {0.0f, 1.0f, 50.0f});
    ExpectNear(emitter->GetLastPosition(), {8.0f, 102.0f, 3.0f});
    // The rotation reached the effect once only.
    pkit::GetDirection(Handle(*emitter), &direction);
    EXPECT_NEAR(direction.z, 0.70710678f, 1e-5f);
}

TEST_F(MOEmitterTest, TagAtTheWorldOriginIsPlacedByJumpsEveryTime)
{
    tag->position = {0.0f, 0.0f, 0.0f};
    auto emitter = makeEmitter("sparkle");
    for (int i = 0; i < 3; ++i) {
        const float elsewhere[3] = {5.0f, 5.0f, 5.0f};
        emitter->GetEmitter()->SetPositionPlain(elsewhere);
        emitter->Update();
        ExpectNear(KitPosition(*emitter), {0.0f, 0.0f, 0.0f});
        ExpectNear(emitter->GetLastPosition(), {0.0f, 0.0f, 0.0f});
    }
}

TEST_F(MOEmitterTest, KitScaleIsTheTagsMeanScaleTimesTheFactor)
{
    auto emitter = makeEmitter("sparkle");
    tag->scale = {0.0f, 0.0f, 0.0f}; // an added tag's scale: refused by the kit, the effect keeps its own
    emitter->Update();
    EXPECT_FLOAT_EQ(pkit::GetScale(Handle(*emitter)), 1.0f);
    tag->scale = {2.0f, 2.0f, 2.0f};
    emitter->SetScaleFactor(1.5f);
    emitter->Update();
    EXPECT_FLOAT_EQ(pkit::GetScale(Handle(*emitter)), 3.0f);
    tag->scale = {1.0f, 2.0f, 6.0f};
    emitter->SetScaleFactor(1.0f);
    emitter->Update();
    EXPECT_FLOAT_EQ(pkit::GetScale(Handle(*emitter)), 3.0f);
}

TEST_F(MOEmitterTest, RebindingTheSameNameInterruptsAndRestartsTheSameEffect)
{
    auto emitter = makeEmitter("sparkle");
    MP_Emitter* effect = emitter->GetEmitter();
    const int32_t handle = effect->GetHandle();
    manager().UpdateAll(100.0);
    EXPECT_NEAR(pkit::GetTime(handle), 100.0, 1e-9);
    EXPECT_EQ(manager().GetEmitterCount(), prototypes + 1);

    emitter->setParticlesEffectName("sparkle");
    ASSERT_EQ(emitter->GetEmitter(), effect);
    EXPECT_EQ(manager().GetEmitterCount(), prototypes + 1);
    EXPECT_EQ(effect->GetState(), MP_Emitter::STATE_INTERRUPTED);
    EXPECT_EQ(pkit::GetTime(handle), 0.0);
    EXPECT_FALSE(pkit::GetInterrupt(handle)) << "the restart clears the flag";
    // It runs on in state 2: the next update does not stop it.
    emitter->Update();
    EXPECT_EQ(effect->GetState(), MP_Emitter::STATE_INTERRUPTED);

    // Another name replaces the effect.
    emitter->setParticlesEffectName("flash");
    ASSERT_NE(emitter->GetEmitter(), nullptr);
    EXPECT_STREQ(pkit::EmitterName(Handle(*emitter)), "flash");
    EXPECT_EQ(emitter->GetEffectName(), "flash");
    EXPECT_EQ(manager().GetEmitterCount(), prototypes + 1);
    EXPECT_EQ(State(*emitter), MP_Emitter::STATE_INTERRUPTED);
}

TEST_F(MOEmitterTest, UnknownEffectNameLogsAndLeavesTheEmitterHarmless)
{
    LogCapture log;
    auto emitter = makeEmitter("no_such_effect", 0);
    EXPECT_TRUE(HasEntry(log, "error", "MOTag::setParticlesEffectName() Effect 'no_such_effect' did not found\n"))
        << log.text();
    EXPECT_EQ(emitter->GetEmitter(), nullptr);
    EXPECT_EQ(emitter->GetEffectName(), "no_such_effect");
    EXPECT_EQ(emitter->GetMoveMode(), 1) << "no effect: the mode is not stored";
    EXPECT_FALSE(emitter->IsPlaying());
    emitter->Restart();
    emitter->Update();
    emitter.reset();
    EXPECT_EQ(manager().GetEmitterCount(), prototypes);
    EXPECT_EQ(log.count("Emitter deletion problem"), 0);

    // A bound effect is given up for an unknown name.
    auto bound = makeEmitter("sparkle");
    bound->setParticlesEffectName("no_such_effect");
    EXPECT_EQ(bound->GetEmitter(), nullptr);
    EXPECT_EQ(manager().GetEmitterCount(), prototypes);
}

TEST_F(MOEmitterTest, MoveModeOneStopsOnceTheTimeLeavesTheIntervalModeZeroRunsOn)
{
    auto stopping = makeEmitter("flash", 1);
    auto running = makeEmitter("flash", 0);
    EXPECT_EQ(pkit::GetMoveMode(Handle(*stopping)), 0);
    EXPECT_EQ(pkit::GetMoveMode(Handle(*running)), 1);
    EXPECT_EQ(running->GetMoveMode(), 0);

    manager().UpdateAll(300.0); // inside the interval of 0 to 500 ms
    stopping->Update();
    running->Update();
    EXPECT_EQ(State(*stopping), MP_Emitter::STATE_PLAYING);
    EXPECT_EQ(State(*running), MP_Emitter::STATE_PLAYING);

    manager().UpdateAll(300.0); // 600 ms: past the interval, before the duration
    EXPECT_EQ(State(*stopping), MP_Emitter::STATE_PLAYING) << "the kit's update alone goes on";
    stopping->Update();
    running->Update();
    EXPECT_EQ(State(*stopping), MP_Emitter::STATE_STOPPED);
    EXPECT_FALSE(stopping->IsPlaying());
    EXPECT_EQ(State(*running), MP_Emitter::STATE_PLAYING);
    EXPECT_TRUE(running->IsPlaying());
}

TEST_F(MOEmitterTest, InterruptedAfterBindingTheNextUpdateStopsItUnlessPlayedFirst)
{
    auto idle = makeEmitter("sparkle", 1, false);
    EXPECT_EQ(State(*idle), MP_Emitter::STATE_INTERRUPTED);
    EXPECT_TRUE(pkit::GetInterrupt(Handle(*idle)));
    EXPECT_EQ(pkit::GetTime(Handle(*idle)), 0.0);
    idle->Update();
    EXPECT_EQ(State(*idle), MP_Emitter::STATE_STOPPED);

    // Stopped: updates leave the effect where it is.
    const Vector3f stoppedAt = KitPosition(*idle);
    tag->position = {7.0f, 7.0f, 7.0f};
    idle->Update();
    ExpectNear(KitPosition(*idle), stoppedAt);

    auto played = makeEmitter("sparkle", 1, true);
    EXPECT_EQ(State(*played), MP_Emitter::STATE_PLAYING);
    EXPECT_FALSE(pkit::GetInterrupt(Handle(*played)));
    played->Update();
    EXPECT_EQ(State(*played), MP_Emitter::STATE_PLAYING);
    ExpectNear(KitPosition(*played), {7.0f, 7.0f, 7.0f});

    // Played again after the stop, it follows the tag once more.
    idle->SetPlaying(true);
    idle->Update();
    EXPECT_EQ(State(*idle), MP_Emitter::STATE_PLAYING);
    ExpectNear(KitPosition(*idle), {7.0f, 7.0f, 7.0f});
}

TEST_F(MOEmitterTest, EmitterMapLoopsAndClearSkipANullEntry)
{
    EmitterMap map;
    map.add("b_smoke", makeEmitter("sparkle", 1, false).release());
    map.add("a_glow", makeEmitter("flash", 1, false).release());
    map.add("c_none", nullptr);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.begin()->first, "a_glow");
    EXPECT_EQ(manager().GetEmitterCount(), prototypes + 2);

    map.playAll();
    EXPECT_EQ(State(*map.getEmitter("a_glow")), MP_Emitter::STATE_PLAYING);
    EXPECT_EQ(State(*map.getEmitter("b_smoke")), MP_Emitter::STATE_PLAYING);
    tag->position = {1.0f, 0.0f, 0.0f};
    map.update();
    ExpectNear(KitPosition(*map.getEmitter("a_glow")), {1.0f, 0.0f, 0.0f});
    ExpectNear(KitPosition(*map.getEmitter("b_smoke")), {1.0f, 0.0f, 0.0f});
    map.stopAll();
    EXPECT_FALSE(map.getEmitter("a_glow")->IsPlaying());
    EXPECT_EQ(State(*map.getEmitter("b_smoke")), MP_Emitter::STATE_STOPPED);

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(manager().GetEmitterCount(), prototypes);

    // destroy() gives up what is left; the map can be filled again after it.
    map.add("d_again", makeEmitter("sparkle").release());
    map.destroy();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(manager().GetEmitterCount(), prototypes);
}

TEST_F(MOEmitterTest, DestructorStopsAndDeletesTheEffect)
{
    LogCapture log;
    auto emitter = makeEmitter("sparkle");
    const int32_t handle = Handle(*emitter);
    EXPECT_EQ(manager().GetEmitterCount(), prototypes + 1);
    emitter.reset();
    EXPECT_EQ(manager().GetEmitterCount(), prototypes);
    EXPECT_EQ(manager().GetEmitter(handle), nullptr);
    EXPECT_EQ(pkit::EmitterName(handle), nullptr) << "the kit unloaded it";
    EXPECT_EQ(log.count("MOEmitter::~MOEmitter() Emitter deletion problem"), 0);
}

// The game's models and effects: the store is built into the game folder.
class MOEmitterModelTest : public MOEmitterTest {
protected:
    void SetUp() override
    {
        MOEmitterTest::SetUp();
        if (HasFatalFailure())
            return;
        folder = kel::GetCurrentFolder();
        kel::ChangeFolder(GameDir().c_str());
        kel::ContentManager::instance().PushResourceGroup("MOEmitterModelTest");
        std::unique_ptr<kel::ResourceData> effects(
            kel::ContentManager::instance().FindResource("store/particles/default.ptc"));
        ASSERT_NE(effects->data(), nullptr);
        ASSERT_GT(manager().LoadAllEmitters(effects->data(), static_cast<size_t>(effects->GetSize())), 0);
        manager().StopAll();
    }
    void TearDown() override
    {
        delete instance;
        kel::ContentManager::instance().PopResourceGroup();
        kel::ChangeFolder(folder.c_str());
        MOEmitterTest::TearDown();
    }

    // An instance of the named model with the animation attached and playing in a loop.
    kel::MOModel* load(const char* modelName, const char* animationName, const char* clip)
    {
        kel::ContentManager& cm = kel::ContentManager::instance();
        kel::MOModel* source = cm.LoadModel(modelName);
        EXPECT_NE(source, nullptr);
        if (!source)
            return nullptr;
        instance = source->CreateInstance();
        kel::MOAnimation* animation = cm.LoadAnimation(animationName);
        EXPECT_NE(animation, nullptr);
        if (!animation)
            return nullptr;
        EXPECT_TRUE(instance->AddAnimation(animation)) << animation->name;
        instance->PlayAnimation(clip);
        instance->looping = 1;
        instance->RestartAnimation();
        return instance;
    }

    std::string folder;
    kel::MOModel* instance = nullptr;
};

TEST_F(MOEmitterModelTest, EmitterFollowsATagOfAPerVertexAnimatedModel)
{
    kel::MOModel* vane = load("store/models/env_vane.mob", "store/models/animation/env_vane.mobva", "process");
    ASSERT_NE(vane, nullptr);
    ASSERT_NE(vane->GetTag("tag_arrow"), nullptr);
    vane->transform = Translation(100.0f, 0.0f, 0.0f);
    const Matrix4f placement = Translation(0.0f, 0.0f, -40.0f);
    renderer->setMatrix(kel::MATRIX_WORLD, &placement);

    MOEmitter emitter(vane, "tag_arrow");
    emitter.setParticlesEffectName("shoot_range");
    emitter.SetParticlesMoveMode(1);
    emitter.SetPlaying(true);
    // The wind tag is twice the size: with a factor of 1.5 its effect is drawn three times as large.
    MOEmitter wind(vane, "tag_wind");
    wind.setParticlesEffectName("shoot_range");
    wind.SetParticlesMoveMode(0);
    wind.SetScaleFactor(1.5f);
    wind.SetPlaying(true);
    // The arrow turns round its pole (at the model's origin) once every two seconds: a quarter per half second.
    const Vector3f expected[] = {
        {115.0f, 0.0f, 0.0f}, {100.0f, 15.0f, 0.0f}, {85.0f, 0.0f, 0.0f}, {100.0f, -15.0f, 0.0f}};
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        if (step > 0)
            vane->Update(0.5);
        manager().UpdateAll(16.0);
        emitter.Update();
        wind.Update();
        EXPECT_FLOAT_EQ(pkit::GetScale(Handle(wind)), 3.0f);
        const Vector3f world = Through(emitter.tag->position, Translation(100.0f, 0.0f, -40.0f));
        ExpectNear(KitPosition(emitter), world);
        // The same point seen independently of the model code, the turning sense aside.
        EXPECT_NEAR(KitPosition(emitter).x, expected[step].x, 1e-3f);
        EXPECT_NEAR(std::fabs(KitPosition(emitter).y), std::fabs(expected[step].y), 1e-3f);
        EXPECT_NEAR(KitPosition(emitter).z, expected[step].z, 1e-3f);
        EXPECT_EQ(State(emitter), MP_Emitter::STATE_PLAYING);
    }
}

TEST_F(MOEmitterModelTest, EmitterFollowsATagOnAJointOfASkeletalModel)
{
    kel::MOModel* chicken = load("store/models/chicken.mob", "store/models/animation/chicken_walk.mobsa", "walk");
    ASSERT_NE(chicken, nullptr);
    ASSERT_NE(chicken->GetTag("tag_foot_l"), nullptr);
    chicken->transform = Translation(0.0f, 20.0f, 0.0f);

    MOEmitter emitter(chicken, "tag_foot_l");
    emitter.setParticlesEffectName("item_death");
    emitter.SetParticlesMoveMode(0);
    emitter.SetPlaying(true);
    std::vector<Vector3f> seen;
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        if (step > 0)
            chicken->Update(0.125);
        emitter.Update();
        const Vector3f world = Through(emitter.tag->position, chicken->transform);
        ExpectNear(KitPosition(emitter), world);
        seen.push_back(world);
    }
    // The foot swings with its leg: the tag really moved.
    float travelled = 0.0f;
    for (size_t i = 1; i < seen.size(); ++i)
        travelled += std::fabs(seen[i].x - seen[i - 1].x) + std::fabs(seen[i].z - seen[i - 1].z);
    EXPECT_GT(travelled, 1.0f);
}

} // namespace
