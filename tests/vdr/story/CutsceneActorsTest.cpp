// The actor helpers on the store's figures: each giver's idle variants on a seeded generator, a playing actor left
// alone, the turn towards a point (gradual, forced, within the threshold), and the idle in place of a missing clip.
#include "../ui/PresenterFixture.h"
#include "LogCapture.h"

#include "play/SceneMessage.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "story/SceneGameBrief.h"
#include "win32/crt.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// Drives the actor helpers on real store models and reads the outcome back from the model's clip,
// flags and transform. The fixture builds a scene over an owner that does nothing, fixes the frame
// rate so that turn steps can be worked out by hand, and loads each actor with its clips. One test
// draws many idles and compares their mix, one measures turns against the cosine to a point, and
// one asks for clips the actor lacks. Each case first resets the playing flag or the transform,
// because the same model is used again and again.
class NoOwner : public vdr::ISceneMessage {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 0; }
};

class CutsceneActorsTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // checked here before the scene is built.
        if (HasFatalFailure())
            return;
        kel::DeviceManager::instance().fps = 50.0f; // frame time 0.02 s
        scene = std::make_unique<vdr::SceneGameBrief>(&owner, 19);
    }
    void TearDown() override
    {
        // The scene goes before the base fixture takes down what it was built on. After a failed
        // set-up the pointer is empty and the reset does nothing.
        scene.reset();
        PresenterFixture::TearDown();
    }
    // Clip files are named from the prefix, so "npc_boy" with "walk" loads
    // store/models/animation/npc_boy_walk.mobsa. Callers get a plain pointer and do not delete it.
    // The transform and playing flag are reset so that every caller starts from the same pose.
    static kel::MOModel* Load(const vdr::NpcModel& npc)
    {
        kel::ContentManager& content = kel::ContentManager::instance();
        kel::MOModel* model = content.LoadModel(npc.model);
        for (const char* clip : npc.clips)
            model->AddAnimation(content.LoadAnimation(std::string("store/models/animation/") + npc.prefix + "_" +
                                                      clip + ".mobsa"));
        kel::MatrixIdentity4x4(model->transform);
        model->playing = false;
        return model;
    }
    static std::string ClipOf(const kel::MOModel* model)
    {
        return model->currentAnimation ? model->currentAnimation->name : std::string();
    }

    // Declared before the scene, which is given its address, so it is destroyed after it.
    NoOwner owner;
    std::unique_ptr<vdr::SceneGameBrief> scene;
};

TEST_F(CutsceneActorsTest, EachGiverKindIdlesWithItsOwnVariantsAndAPlayingActorIsLeftAlone)
{
    struct Row {
        int32_t kind;
        const vdr::NpcModel* npc;
        // Compared as a whole set: every listed clip must turn up at least once and no other may.
        // Kinds 0, 2 and 9 share one model yet differ here, so the kind decides the variants.
        std::set<std::string> clips;
        double share; // of the variants among 1,000 idles
    } const rows[] = {
        {0, &vdr::kNpcGranddad, {"idle", "back"}, 1.0 - (80.0 / 101) * (80.0 / 101)},
        {1, &vdr::kNpcGrandma, {"idle", "glasses"}, 20.0 / 101},
        {2, &vdr::kNpcGranddad, {"idle"}, 0.0}, // the pet never varies, whatever the model holds
        {3, &vdr::kNpcElder, {"idle", "pipe", "smoke", "stick"}, 4.0 / 11},
        {4, &vdr::kNpcConfect, {"idle", "stomp"}, 20.0 / 101},
        {5, &vdr::kNpcMayor, {"idle", "look"}, 20.0 / 101},
        {6, &vdr::kNpcChef, {"idle"}, 0.0},
        {7, &vdr::kNpcFarmTrader, {"idle", "gape"}, 20.0 / 101},
        {8, &vdr::kNpcAlien, {"idle", "tilt"}, 20.0 / 101},
        {9, &vdr::kNpcGranddad, {"idle"}, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        kel::MOModel* actor = Load(*row.npc);
        // Seeded again for each row, so a row's draws do not depend on the rows before it.
        crt::srand(7);
        std::map<std::string, int> seen;
        const int draws = 1000;
        for (int i = 0; i < draws; ++i) {
            // Without this only the first call would pick a clip, since a playing actor is left
            // alone.
            actor->playing = false;
            scene->playNpcIdle(actor, row.kind);
            EXPECT_TRUE(actor->playing);
            EXPECT_EQ(actor->looping, 0);
            ++seen[ClipOf(actor)];
        }
        // Collected before seen["idle"] is read below, because that lookup adds an idle entry even
        // if idle never played.
        std::set<std::string> clips;
        for (const auto& entry : seen)
            clips.insert(entry.first);
        EXPECT_EQ(clips, row.clips);
        const double share = 1.0 - seen["idle"] / double(draws);
        // Row 0 expects 1 - 0.792 * 0.792, about 0.373. Over 1,000 draws the spread is about
        // 0.015, so 0.05 leaves roughly three times that.
        EXPECT_NEAR(share, row.share, 0.05);
        // A playing actor keeps its clip and its place in it.
        vdr::PlayNpcAnimation(actor, "walk");
        // Moves the clock off its start; otherwise a restarted clip would look the same as an
        // untouched one.
        actor->Update(0.3f);
        const float clock = actor->animationClock;
        scene->playNpcIdle(actor, row.kind);
        EXPECT_EQ(ClipOf(actor), "walk");
        EXPECT_FLOAT_EQ(actor->animationClock, clock);
    }
}

TEST_F(CutsceneActorsTest, TurningTowardsAPointStepsByTheFrameForcesAtOnceAndStopsWithinTheThreshold)
{
    kel::MOModel* actor = Load(vdr::kNpcGranddad);
    struct Row {
        kel::Vector3f point;
        bool force;
        float threshold, speed;
        float angle; // radians about z expected, 0: no turn
    } const rows[] = {
        // The point straight ahead along +x: cos 1.
        {{100, 0, 0}, false, 0.314159274f, 1.5f, 0.02f * 1.0f * 1.5f},
        // Off to the side at 60 degrees: cos 0.5, still beyond the threshold.
        {{50, 86.6025f, 0}, false, 0.314159274f, 2.5f, 0.02f * 0.5f * 2.5f},
        // Nearly across (cos about 0.1): within π/10, no turn, the clip stays.
        {{10, 99.5f, 0}, false, 0.314159274f, 1.5f, 0.0f},
        // Forced: by the cosine itself, at once, even within the threshold.
        {{10, 99.5f, 0}, true, 0.314159274f, 1.5f, 0.1f},
        {{100, 0, 0}, true, 0.314159274f, 1.5f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.point.x << " " << row.point.y << (row.force ? " forced" : ""));
        kel::MatrixIdentity4x4(actor->transform);
        actor->playing = false;
        // Every row begins on idle, so a "round" seen afterwards comes from this row's turn and
        // not from the last one.
        vdr::PlayNpcAnimation(actor, "idle");
        vdr::TurnNpcTowards(actor, row.point, row.force, row.threshold, row.speed);
        // Row 0 of the transform is where the actor's x axis now points. Starting from identity,
        // its angle in the xy plane is the whole turn.
        const float angle = std::atan2(actor->transform.at(0, 1), actor->transform.at(0, 0));
        const float c = row.point.x / std::sqrt(row.point.x * row.point.x + row.point.y * row.point.y);
        // A gradual step is frame time * cosine * speed, 0.02 * 0.5 * 2.5 = 0.025 for the second
        // row. A forced turn uses the cosine as radians, so 10 / 100 gives 0.1.
        const float expected = row.force ? c : row.angle;
        EXPECT_NEAR(angle, expected, 1e-4f);
        EXPECT_EQ(ClipOf(actor), row.angle != 0.0f ? "round" : "idle") << "round on every turn only";
        EXPECT_NEAR(actor->transform.at(2, 2), 1.0f, 1e-6f) << "about the up axis only";
    }
    // A gradual turn stops once the cosine has fallen to the threshold.
    kel::MatrixIdentity4x4(actor->transform);
    for (int i = 0; i < 2000; ++i)
        vdr::TurnNpcTowards(actor, {100.0f, 20.0f, 0.0f}, false, 0.314159274f, 1.5f);
    const kel::Vector3f x{actor->transform.at(0, 0), actor->transform.at(0, 1), actor->transform.at(0, 2)};
    const float d = std::sqrt(100.0f * 100.0f + 20.0f * 20.0f);
    // The dot product with the unit direction is the cosine. Near the threshold a step is 0.02 *
    // 0.314 * 1.5, about 0.0094 radians, so the last one can overshoot by less than the 0.015
    // allowed.
    EXPECT_NEAR((x.x * 100.0f + x.y * 20.0f) / d, 0.314159274f, 0.015f);
}

TEST_F(CutsceneActorsTest, AClipTheActorLacksPlaysItsIdleWithoutALogLine)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* boy = content.LoadModel("store/models/npc_boy.mob");
    boy->AddAnimation(content.LoadAnimation("store/models/animation/npc_boy_idle.mobsa"));
    boy->AddAnimation(content.LoadAnimation("store/models/animation/npc_boy_walk.mobsa"));
    // Starts after the loads, so only what the play calls log is counted.
    testing_support::LogCapture log;
    struct Row {
        const char* clip;
        bool looped;
        const char* plays;
    } const rows[] = {{"relief", false, "idle"}, {"hand", true, "idle"}, {"walk", false, "walk"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clip);
        boy->playing = false;
        if (row.looped)
            vdr::PlayNpcAnimationLooped(boy, row.clip);
        else
            vdr::PlayNpcAnimationIfIdle(boy, row.clip);
        EXPECT_EQ(ClipOf(boy), row.plays);
        EXPECT_TRUE(boy->playing);
        EXPECT_EQ(boy->looping, row.looped ? 1 : 0);
    }
    EXPECT_EQ(log.count("does not exist"), 0);
    // A model without an idle still says what it lacks.
    kel::MOModel bare;
    vdr::PlayNpcAnimation(&bare, "relief");
    // The line names the clip that was asked for, not the idle that was tried in its place.
    EXPECT_EQ(log.count("Animation 'relief' does not exist"), 1);
    // There is nothing to compare: the call only has to return on a null actor.
    vdr::PlayNpcAnimation(nullptr, "idle");
}

} // namespace
