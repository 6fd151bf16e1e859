// The story scene's load on store content: givers by progress, paths, reports, music, fountain, root emitter, keys, release.
#include "../ui/PresenterFixture.h"
#include "LogCapture.h"

#include "core/FeatureConfig.h"
#include "graphics/MOEmitter.h"
#include "play/SceneMessage.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "story/HubLocations.h"
#include "story/PlayerAvatar.h"
#include "story/SceneGameBrief.h"
#include "ui/AchievementsMenu.h"
#include "ui/BriefMenu.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Scene owner that keeps the loading percentages in the order reported, which lets a test compare
// the whole sequence with its table.
class RecordingOwner : public vdr::ISceneMessage {
public:
    void UpdateLoadingProgress(int32_t percent) override { reports.push_back(percent); }
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 0; }
    std::vector<int32_t> reports;
};

// Loads scenes by id and level progress. Both the profile and the feature table are singletons, so
// SetUp sets the profile's real values aside and TearDown puts them back after the scene is gone.
class SceneGameBriefLoadTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        // The tests look at sound before they ask whether something plays, so they also run when
        // no sound manager was made.
        level_test::AttachLoopback(loop, sound);
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        // The swap leaves the profile with an empty level map, while the real records stay alive
        // here. Their addresses do not change, so the saved cached pointer is still good when it
        // is put back.
        savedLevels.swap(profile.levels);
        savedCached = profile.cached;
        savedAvatar = profile.avatar;
        savedAdult = profile.planetIcons[1];
    }
    void TearDown() override
    {
        scene.reset();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.levels.swap(savedLevels);
        profile.cached = savedCached;
        profile.avatar = savedAvatar;
        profile.planetIcons[1] = savedAdult;
        // Reads the real feature table again, since feature() may have parsed a test table over
        // it.
        kel::FeatureConfig::instance().load();
        // Sound is detached only after the scene, which holds sounds of its own, has been
        // released.
        level_test::DetachLoopback(sound);
        PresenterFixture::TearDown();
    }
    // The database holds one open level with the lid (none for 0).
    static void setLastOpenLid(uint32_t lid)
    {
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.levels.clear();
        // The cached pointer may refer to a record that clear() has just destroyed, so it has to
        // be dropped with them.
        profile.cached = nullptr;
        if (!lid)
            return;
        auto record = std::make_unique<vdr::LevelRecord>();
        record->lid = lid;
        record->index = 1;
        record->name = "level_under_test";
        record->flags = vdr::LevelRecord::FLAG_OPEN;
        // std::move is only a cast here. The record changes hands in the assignment itself, after
        // its name has served as the key.
        profile.levels[record->name] = std::move(record);
    }
    // The order matters: the old scene is released before the level records change, the reports
    // are emptied so that they cover this load alone, and the level is in place before load
    // chooses the givers by it.
    void make(int32_t id, uint32_t lid)
    {
        scene.reset();
        owner.reports.clear();
        setLastOpenLid(lid);
        scene = std::make_unique<vdr::SceneGameBrief>(&owner, id);
        scene->load();
    }
    // Parses a two-line table, a header and one row, in which X turns the tree feature on and a
    // dash turns it off. It must run before make(), as the scene reads the feature while loading.
    static void feature(bool on)
    {
        kel::FeatureConfig::instance().parse(on ? "metha,Feature type\nX,SCENE_BRIEF_TREE\n"
                                                : "metha,Feature type\n-,SCENE_BRIEF_TREE\n");
    }
    // Gives an empty string for a null model or one with no current clip, so a comparison fails
    // cleanly instead of reading through null.
    static std::string clipOf(kel::MOModel* model)
    {
        return model && model->currentAnimation ? model->currentAnimation->name : std::string();
    }

    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    RecordingOwner owner;
    std::unique_ptr<vdr::SceneGameBrief> scene;
    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    vdr::LevelRecord* savedCached = nullptr;
    uint32_t savedAvatar = 0;
    uint8_t savedAdult = 0;
};

TEST_F(SceneGameBriefLoadTest, EachIdLoadsItsLocationsGiversPathsReportsMusicAndScreen)
{
    // One row is one load. The same id can appear twice to show what progress changes: id 5 has
    // only slot 1 filled at lid 7, but slots 0 to 3 at lid 90. Path slots equal actor slots except
    // for id 26, whose one actor has no path.
    struct Case {
        int32_t id;
        uint32_t lid;
        std::vector<int32_t> reports;
        std::vector<int32_t> actors; // occupied slots
        std::vector<int32_t> paths;  // occupied path slots
        bool farmScreen;
        bool fountain;
    } const cases[] = {
        {4, 20, {2, 10, 15, 20, 25, 30, 40, 50, 70, 80, 90, 100}, {}, {}, false, true},
        {4, 36, {2, 10, 15, 20, 25, 30, 40, 50, 70, 80, 90, 100}, {0, 1}, {0, 1}, false, true},
        {14, 95, {2, 10, 20, 25, 30, 40, 50, 70, 80, 90, 100}, {}, {}, false, true},
        {30, 95, {2, 10, 20, 25, 30, 40, 50, 70, 80, 90, 100}, {0, 1, 2, 3}, {0, 1, 2, 3}, false, false},
        {5, 7, {2, 10, 16, 20, 25, 40, 70, 80, 90, 100}, {1}, {1}, false, false},
        {5, 90, {2, 10, 16, 20, 25, 40, 70, 80, 90, 100}, {0, 1, 2, 3}, {0, 1, 2, 3}, false, false},
        {8, 1, {2, 10, 16, 20, 25, 40, 70, 80, 90, 100}, {0, 1}, {0, 1}, false, false},
        {20, 95, {2, 10, 16, 20, 25, 40, 70, 80, 90, 100}, {0, 1}, {0, 1}, false, false},
        {6, 19, {2, 10, 20, 40, 50, 60, 70, 80, 90, 100}, {1}, {1}, true, false},
        {6, 50, {2, 10, 20, 40, 50, 60, 70, 80, 90, 100}, {0, 1}, {0, 1}, true, false},
        {23, 95, {2, 10, 20, 40, 50, 60, 70, 80, 90, 100}, {0, 1}, {0, 1}, false, false},
        {26, 1, {2, 10, 20, 40, 50, 60, 70, 80, 90, 100}, {0}, {}, false, false},
        {7, 66, {2, 10, 30, 40, 50, 60, 70, 80, 90, 100}, {0, 1}, {0, 1}, false, false},
        {17, 95, {2, 10, 40, 50, 60, 70, 80, 90, 100}, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " L " << c.lid);
        make(c.id, c.lid);
        // Compares the full sequence, so a missing, extra or reordered percentage fails. Id 17,
        // for example, goes from 10 straight to 40.
        EXPECT_EQ(owner.reports, c.reports);
        ASSERT_NE(scene->hub, nullptr);
        std::vector<int32_t> actors, paths;
        for (int32_t slot = 0; slot < 10; ++slot)
            if (scene->hub->actors[slot])
                actors.push_back(slot);
        for (int32_t slot = 0; slot < 4; ++slot)
            if (scene->hub->pathModels[slot])
                paths.push_back(slot);
        // A cutscene's own content may add figures to the location's.
        if (scene->isCutscene()) {
            // std::includes needs both ranges sorted. The loop above collects slots in ascending
            // order, and the table's lists must be written that way too.
            EXPECT_TRUE(std::includes(actors.begin(), actors.end(), c.actors.begin(), c.actors.end()));
        } else {
            EXPECT_EQ(actors, c.actors);
        }
        const vdr::HubLocationData* location = vdr::HubLocationDataOf(c.id);
        // Path models come when the store has the location's path.
        kel::MOModel* probe = kel::ContentManager::instance().LoadModelInstance(location->pathModel);
        // If the path model cannot be loaded, no path slot may be filled, whatever the row says.
        EXPECT_EQ(paths, probe ? c.paths : std::vector<int32_t>{});
        // The probe is a separate instance that belongs to this test, unlike the shared models
        // from LoadModel, which must not be deleted here.
        delete probe;
        // Each giver is the location's shared model with its first clip; the avatar in a hub has none.
        for (const vdr::ActorPlacement& p : vdr::HubActorPlacements(c.id, c.lid)) {
            kel::MOModel* actor = scene->hub->actors[p.slot];
            if (p.npc) {
                // The pointers must be equal: a giver is the shared model itself, not a copy. A
                // placement without npc names no model to compare with.
                EXPECT_EQ(actor, kel::ContentManager::instance().LoadModel(p.npc->model)) << p.slot;
            }
            // A cutscene starts its own clips.
            if (p.firstClip && actor && actor->HasAnimation(p.firstClip) && !scene->isCutscene()) {
                EXPECT_EQ(clipOf(actor), p.firstClip) << p.slot;
            }
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(scene->hub->giverKinds[i], location->giverKinds[i]);
        EXPECT_EQ(scene->farmMenu != nullptr, c.farmScreen);
        // The two screens exclude each other: a row has either the farm menu or the brief menu,
        // never both and never neither.
        EXPECT_EQ(scene->briefMenu != nullptr, !c.farmScreen);
        EXPECT_TRUE(scene->sounds.has("theme1"));
        if (sound) {
            // The fountain sound is looked up and used on all rows, so the scene has to hold it
            // even where it must stay silent.
            EXPECT_EQ(scene->sounds["sfx_fountain"]->IsPlaying(), c.fountain);
        }
        EXPECT_NE(scene->sceneModel, nullptr);
        EXPECT_TRUE(scene->sceneModel && scene->sceneModel->isInstance) << "the base holds an instance of the location";
        EXPECT_EQ(scene->sceneKind, static_cast<uint32_t>(c.id));
        // The car stands where the location has its tag: car_3 on cutscene 11 only.
        if (scene->sceneModel && scene->sceneModel->GetTag("tag_car_2")) {
            // Whether a car is expected depends on the loaded model having the tag, not on the
            // table. The id only picks which car: 20 takes car_3, the others car_2.
            EXPECT_EQ(scene->hub->carModel,
                      kel::ContentManager::instance().LoadModel(c.id == 20 ? "store/models/car_3" : "store/models/car_2"));
            if (scene->hub->carModel) {
                EXPECT_FLOAT_EQ(scene->hub->carModel->scale.z, 2.5f);
            }
        } else {
            EXPECT_EQ(scene->hub->carModel, nullptr);
        }
    }
}

TEST_F(SceneGameBriefLoadTest, TheRootEmitterSnowsOnTheTownHubOnlyAndOnlyWithTheTreeFeature)
{
    // The rows cover both directions: with the feature on, id 4 snows and 14, 30 and 5 get
    // magic_light; with it off, ids 4 and 6 must have no emitter at all.
    struct Case {
        int32_t id;
        bool feature;
        const char* effect; // null: no emitter
    } const cases[] = {
        {4, true, "snow"}, {14, true, "magic_light"}, {30, true, "magic_light"},
        {5, true, "magic_light"}, {4, false, nullptr}, {6, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.feature);
        feature(c.feature);
        make(c.id, 50);
        kel::MOEmitter* root = scene->emitters.getEmitter("root");
        if (!c.effect) {
            EXPECT_EQ(root, nullptr);
            // Without the emitter the model must not have the root tag either, so the two appear
            // and vanish together.
            EXPECT_EQ(scene->sceneModel->GetTag("root"), nullptr);
            continue;
        }
        ASSERT_NE(root, nullptr);
        EXPECT_NE(scene->sceneModel->GetTag("root"), nullptr);
        // Without the particle kit's effects loaded the emitter keeps the name it was asked for.
        EXPECT_EQ(root->GetEffectName(), c.effect);
    }
}

TEST_F(SceneGameBriefLoadTest, CameraStandsAtPoseOneAndTheMusicLoops)
{
    make(7, 1);
    // Both poses are filled by the call below. The assert stops the test if it fails, so the scene
    // is not compared with zeroed poses.
    vdr::CameraPose near{}, far{};
    ASSERT_TRUE(vdr::HubCameraPoses(7, 1280, 720, near, far));
    EXPECT_FLOAT_EQ(scene->nearPosition.y, near.eye.y);
    EXPECT_FLOAT_EQ(scene->farTarget.z, far.target.z);
    if (sound) {
        EXPECT_TRUE(scene->sounds["theme1"]->IsPlaying());
    }
}

TEST_F(SceneGameBriefLoadTest, AnIdWithoutLocationLogsHasNoScreenAndEscapeLeaves)
{
    for (int32_t id : {19, 28, 29}) {
        SCOPED_TRACE(id);
        // The capture must exist before make(), because the message is logged during the load. A
        // new one for each id keeps the count at one.
        testing_support::LogCapture log;
        make(id, 50);
        EXPECT_EQ(log.count("has no location"), 1) << log.text();
        EXPECT_EQ(scene->briefMenu, nullptr);
        EXPECT_EQ(scene->farmMenu, nullptr);
        scene->statusStack = {vdr::GAME_STATUS_PLAY};
        // A step, a draw and a resize have to work with both menus null, and Escape must still
        // lead out of the scene.
        tick(20);
        scene->process();
        scene->update(1, true);
        scene->onResize(1024, 768);
        kel::GUI::KeyData escape;
        escape.virtualKey = 27;
        scene->onKeyDown(escape);
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_EXIT);
    }
}

TEST_F(SceneGameBriefLoadTest, AvatarLoadsIntoTheSlotBeforeItsClipsAndABadCodeLeavesTheSlot)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.avatar = 4;
    profile.planetIcons[1] = 0;
    kel::MOModel* slot = nullptr;
    // The function writes the model into the slot passed by reference. Avatar 4 without the adult
    // look gives the girl.
    vdr::LoadPlayerAvatar(slot, false, false);
    kel::MOModel* girl = kel::ContentManager::instance().LoadModel("store/models/npc_girl.mob");
    EXPECT_EQ(slot, girl);
    // Counted after the first call has attached the clips. The model is shared, so a repeated load
    // that attached them again would make the list grow.
    const size_t clips = girl->animations.size();
    vdr::LoadPlayerAvatar(slot, false, false);
    EXPECT_EQ(slot, girl);
    EXPECT_EQ(girl->animations.size(), clips) << "a second call attaches nothing new";
    // Only the last argument differs from the call before, and the same avatar 4 now gives the
    // female hawaii model.
    vdr::LoadPlayerAvatar(slot, false, true);
    EXPECT_EQ(slot, kel::ContentManager::instance().LoadModel("store/models/npc_female_hawaii.mob"));
    // Code 6 has no model, so the slot must keep the pointer it had and not become null.
    profile.avatar = 6;
    kel::MOModel* before = slot;
    vdr::LoadPlayerAvatar(slot, false, true);
    EXPECT_EQ(slot, before);
}

TEST_F(SceneGameBriefLoadTest, AHiddenAvatarComesBackAtScaleOneAndADeletedHubKeepsOuterContent)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.avatar = 0;
    profile.planetIcons[1] = 1;
    // The avatar lives in an outer group, as the planet loads it first.
    kel::MOModel* avatar = nullptr;
    // Loaded before the scene exists, so the model belongs to the fixture's resource group and the
    // hub merely finds it there.
    vdr::LoadPlayerAvatar(avatar, false, false);
    ASSERT_NE(avatar, nullptr);
    // Zero scale and reversed playback are the state the hub has to undo. Without the reset the
    // shared model would stay invisible in the farm.
    avatar->scale = {0.0f, 0.0f, 0.0f};
    avatar->reverse = true;
    make(vdr::BRIEF_PLAYER_FARM_HUB, 19);
    EXPECT_EQ(scene->hub->actors[1], avatar);
    EXPECT_FLOAT_EQ(avatar->scale.x, 1.0f);
    EXPECT_FALSE(avatar->reverse);
    // Frames while "theme1" streams, then the hub goes with its group.
    scene->statusStack = {vdr::GAME_STATUS_PLAY};
    for (int i = 0; i < 5; ++i) {
        tick(40);
        scene->process();
        scene->update(1, true);
    }
    // Destroying the scene must remove its own resource group and no more: the fixture's group is
    // on top again, and loading the same path returns the same pointer.
    scene.reset();
    EXPECT_EQ(kel::ContentManager::instance().topResourceGroup(), "PresenterFixture");
    EXPECT_EQ(kel::ContentManager::instance().LoadModel("store/models/npc_male.mob"), avatar) << "the outer group's model stays";
}

TEST_F(SceneGameBriefLoadTest, TheFirstFrameOpensTheSceneAndEscapeActsById)
{
    // Press and release are judged apart. Hubs 4 to 7 leave on the press, 30 would leave on
    // either, and the cutscenes 8 and 27 leave on neither.
    struct Case {
        int32_t id;
        bool onPress;   // Escape pressed sets EXIT
        bool onRelease; // Escape released sets EXIT
    } const cases[] = {
        {4, true, false}, {5, true, false}, {6, true, false}, {7, true, false},
        {30, true, true}, {8, false, false}, {27, false, false},
    };
    kel::GUI::KeyData escape;
    escape.virtualKey = 27;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        make(c.id, 50);
        ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_TO_OPEN);
        tick(20);
        // One call to frame() has to carry the scene from TO_OPEN to PLAY.
        scene->frame();
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY) << "the first frame is already drawn";
        scene->onKeyDown(escape);
        EXPECT_EQ(scene->getStatus() == vdr::GAME_STATUS_EXIT, c.onPress);
        if (!c.onPress) {
            // Only the cutscene rows get here, and they have a brief menu. Id 6 has the farm
            // screen instead, so this line must not run for it.
            EXPECT_TRUE(scene->briefMenu->confirmationShown) << "a cutscene only asks to skip";
        }
        // Puts the status back to PLAY so that the release is tested without the effect of the
        // press.
        scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
        scene->onKeyUp(escape);
        EXPECT_EQ(scene->getStatus() == vdr::GAME_STATUS_EXIT, c.onRelease);
        // The closing status needs just one process() call to become EXIT.
        scene->statusStack.back() = vdr::GAME_STATUS_TO_EXIT;
        scene->process();
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_EXIT);
    }
}

} // namespace
