// The level scene's load on the real store offscreen: locations, progress, music roll, walkers, views, the level script.
#include "../../kel/graphics/DrawingSupport.h"
#include "../../kel/sound/SoundTestSupport.h"
#include "LogCapture.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/MOEmitter.h"
#include "graphics/MPManager.h"
#include "particles/kit.h"
#include "play/SceneGamePlay.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "sound/al/OpenALSoundManager.h"
#include "resource/ResourceData.h"
#include "ui/GameControls.h"
#include "ui/GameMenu.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "world/Building.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using vdr::SceneGamePlay;

// Takes both roles the scene reports to. The loading percentages are kept in the order they
// arrive, GetState answers a fixed 13 and the other calls do nothing. The list grows over several
// loads, so a test that compares it clears it before loading.
struct Owner : vdr::ISceneMessage, vdr::IScreenManager {
    void UpdateLoadingProgress(int32_t percent) override { progress.push_back(percent); }
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 13; }
    void RequestScreen(int32_t) override {}
    std::vector<int32_t> progress;
};

// A trigger's value may be stored signed or unsigned, and both come out as int32_t. Another type
// gives -1, which fails the comparison with the expected level number instead of reading the wrong
// member.
int32_t Number(const kel::Variable& v)
{
    switch (v.type()) {
    case kel::Variable::TYPE_INT:
        return v.getInt();
    case kel::Variable::TYPE_UINT:
        return static_cast<int32_t>(v.getUInt());
    default:
        return -1;
    }
}

// The values of the start events (type 11, id 0) seen.
struct StartRecorder : vdr::ITriggerHandler {
    // One entry for each event that reached the handler, so comparing with {5} checks both the
    // value and that the event fired once.
    std::vector<int32_t> seen;
    void onTrigger(vdr::TriggerRecord& record) override { seen.push_back(Number(record.data1)); }
};

// Keeps the messages of level "error" in log order. Tests compare the whole list with the expected
// one, so a failed comparison prints the messages themselves and not just a count.
std::vector<std::string> Errors(const testing_support::LogCapture& log)
{
    std::vector<std::string> errors;
    for (const auto& entry : log.entries())
        if (entry.level == "error")
            errors.push_back(entry.message);
    return errors;
}

// Loads scenes from the game folder named by VDR_GAME_DIR. SetUp changes process-wide state
// (engine size, current folder, clock, particle manager) that later tests would inherit, so
// TearDown puts it back.
class SceneGamePlayLoadTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(160, 120);
        // A fatal assertion in a called function leaves that function alone, so SetUp has to ask
        // for it before it goes on.
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        // Read before the two lines below overwrite them. The engine then reports 1280 x 720,
        // although the drawing itself was started with 160 and 120.
        savedWidth = engine.width;
        savedHeight = engine.height;
        engine.width = 1280;
        engine.height = 720;
        // Has to be taken before ChangeFolder. The store/ paths used from here on are relative and
        // resolve against the game folder, hence the assertion that the variable is set.
        folder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        kel::ChangeFolder(game);
        platform::UseManualClock(50000);
        // The timer is updated right after the switch so that its clocks start from the manual
        // time 50000 and not from the system time.
        kel::Timer::instance().update();
        // Set once the folder has changed and the manual clock runs. If an assertion above ends
        // SetUp early, TearDown sees false and does not change to a folder name that was never
        // filled in.
        started = true;
        vdr::RegisterGameControls();
        kel::MP_Manager& particles = kel::MP_Manager::instance();
        // The manager and the particle kit are process-wide, so what an earlier test left in them
        // is dropped before Initialize and the emitters are loaded afresh.
        particles.Clear();
        pkit::Shutdown();
        particles.Initialize(1.0f, 0.1f);
        // The resource found is owned here and freed when SetUp ends, after LoadAllEmitters has
        // read its bytes.
        std::unique_ptr<kel::ResourceData> effects(kel::ContentManager::instance().FindResource("store/particles/default.ptc"));
        ASSERT_NE(effects->data(), nullptr);
        ASSERT_GT(particles.LoadAllEmitters(effects->data(), static_cast<size_t>(effects->GetSize())), 0);
        particles.StopAll();
        // The profile starts from an empty list, so the levels that currentLevel points into come
        // from this merge.
        ASSERT_TRUE(profile.mergeLevelsFile());
    }
    void TearDown() override
    {
        if (started) {
            kel::DeviceManager& engine = kel::DeviceManager::instance();
            engine.width = savedWidth;
            engine.height = savedHeight;
            // The manager belongs to this fixture's sound member and dies with the fixture. The
            // engine outlives both and must not keep the pointer.
            engine.soundManager = nullptr;
            kel::MP_Manager::instance().Clear();
            pkit::Shutdown();
            kel::ChangeFolder(folder.c_str());
            platform::UseSystemClock();
        }
        // Last, in reverse of SetUp, so that the drawing base is still there while the particles
        // are cleared.
        DrawingFixture::TearDown();
    }
    // Sets the level, builds the scene and runs its whole load before returning. levelIndex counts
    // from 0, so 4 is the level whose start event reports 5.
    std::unique_ptr<SceneGamePlay> loaded(uint32_t location, int32_t levelIndex)
    {
        profile.currentLevel = levelIndex;
        auto scene = std::make_unique<SceneGamePlay>(&owner, location, profile);
        // Added before load(), because the start event fires while loading and a handler set
        // afterwards would miss it.
        scene->add("start", 11, vdr::TRIGGER_OP_ALWAYS, 0, kel::Variable(0));
        scene->setHandler("start", &starts);
        scene->load();
        return scene;
    }
    // The sound manager of the loopback device for the rest of the test.
    void withSound()
    {
        // These assertions end the helper but not its caller, so tests check HasFatalFailure()
        // right after calling it.
        ASSERT_TRUE(loop.ready());
        sound = std::make_unique<kel::OpenALSoundManager>(loop.device, loop.context, false);
        ASSERT_TRUE(sound->IsInitialized());
        kel::DeviceManager::instance().soundManager = sound.get();
    }

    // Scenes get the address of this and of starts. Both are fixture members and therefore outlive
    // the scenes, which are locals of the test bodies.
    Owner owner;
    StartRecorder starts;
    vdr::ProfileManager profile{ScriptBridge::LuaValueList()};
    // Declared before sound on purpose: members are destroyed in reverse order, so the sound
    // manager goes while the device and context it was given still exist.
    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    std::string folder;
    uint32_t savedWidth = 0, savedHeight = 0;
    bool started = false;
};

// Level index 4 is used for all four locations, so the differences in the table come from the
// location alone. Locations 1 and 3 share the tree material and the root effect and are told apart
// by their own models further down.
TEST_F(SceneGamePlayLoadTest, EachLocationLoadsInOrderAndOpens)
{
    struct Case {
        uint32_t location;
        const char* envTreeMaterial;
        const char* effect;
    };
    const Case cases[] = {{0, "env_tree_winter.mom", "snow"},
                          {1, "env_tree_autumn.mom", "magic_light"},
                          {2, "env_tree.mom", "magic_light"},
                          {3, "env_tree_autumn.mom", "magic_light"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        owner.progress.clear();
        starts.seen.clear();
        // A new capture per location, opened before the load, so an error is reported under the
        // location that caused it.
        testing_support::LogCapture log;
        std::unique_ptr<SceneGamePlay> scene = loaded(c.location, 4);
        EXPECT_EQ(Errors(log), std::vector<std::string>{});
        // The full list pins the number, the order and the values of the reports. A loading step
        // that is dropped, repeated or moved changes it, even if the load still ends at 100.
        EXPECT_EQ(owner.progress, (std::vector<int32_t>{0, 5, 8, 10, 40, 60, 70, 82, 85, 90, 96, 98, 100}));
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_TO_OPEN);
        // Index 4 is reported as 5: the event counts levels from 1 while levelIndex below keeps
        // the 0-based number.
        EXPECT_EQ(starts.seen, std::vector<int32_t>{5}) << "the level number";
        EXPECT_EQ(scene->levelIndex, 4u);
        ASSERT_NE(scene->sceneModel, nullptr);
        EXPECT_NE(scene->backdropTexture, nullptr);
        EXPECT_NE(scene->truckTag, nullptr);
        EXPECT_NE(scene->planeTag, nullptr);
        EXPECT_NE(scene->vaneTag, nullptr);
        EXPECT_GE(scene->treeTags.size(), 3u);
        EXPECT_FALSE(scene->planetTreeTags.empty());
        kel::MOEmitter* root = scene->emitters.getEmitter("root");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetEffectName(), c.effect);
        for (kel::MOModel* model : {scene->npcPath[0], scene->npcPath[1], scene->npcClickEffect[0], scene->vaneModel,
                                    scene->grassModel, scene->cloudModel1, scene->godraysModel,
                                    scene->truckUpgradeEffect})
            EXPECT_NE(model, nullptr);
        ASSERT_NE(scene->treeModels[0], nullptr);
        EXPECT_EQ(scene->treeModels[0]->GetWrappedMeshAt(0)->materialName, c.envTreeMaterial);
        EXPECT_EQ(scene->planetTreeModel, scene->planetTreeModels[0]);
        EXPECT_TRUE(scene->npcPath[0]->playing);
        EXPECT_EQ(scene->npcPath[0]->looping, 0);
        // The location's own models, null elsewhere.
        EXPECT_EQ(scene->eagleModel != nullptr, c.location == 3);
        // Comparing presence with the condition tests both directions: the model has to be there
        // in its location and null in the other three. leafModel1 is the one shared by two
        // locations, 1 and 2.
        EXPECT_EQ(scene->insectTags[2] != nullptr, c.location == 3);
        EXPECT_EQ(scene->tornadoModel != nullptr, c.location == 3);
        EXPECT_EQ(scene->blizzardModel != nullptr, c.location == 0);
        EXPECT_EQ(scene->rainbowModel != nullptr, c.location == 2);
        EXPECT_EQ(scene->leafModel2 != nullptr, c.location == 1);
        EXPECT_EQ(scene->leafModel1 != nullptr, c.location == 1 || c.location == 2);
        // The level script ran: its buildings stand.
        EXPECT_FALSE(scene->buildings.empty());
    }
}

// The theme is picked by a roll of 0 to 99. Both ends of each band are tried, so a border shifted
// by one shows: 25 must still give music_scene_alt1 and 26 already music_scene_alt2.
TEST_F(SceneGamePlayLoadTest, MusicRollSplitsUnderTheme1)
{
    withSound();
    ASSERT_FALSE(HasFatalFailure());
    // Seeds whose first roll falls on each side of the 25/26 and 50/51 borders.
    struct Band {
        int low, high;
        const char* file;
    };
    const Band bands[] = {{0, 25, "music_scene_alt1"}, {26, 50, "music_scene_alt2"}, {51, 99, "music_town_quest"}};
    for (const Band& band : bands) {
        for (int edge : {band.low, band.high}) {
            unsigned seed = 0;
            // Tries seeds from 0 upwards until the first roll after seeding equals the wanted
            // edge. There is no upper limit, so the loop relies on that roll being reachable.
            for (;; ++seed) {
                crt::srand(seed);
                if (crt::rand() % 100 == edge)
                    break;
            }
            SCOPED_TRACE(edge);
            // The search has used up the roll, so the same seed is set again. The load must then
            // make the music roll its first use of crt::rand; a roll added before it would shift
            // the result and break this test.
            crt::srand(seed);
            std::unique_ptr<SceneGamePlay> scene = loaded(0, 4);
            ASSERT_TRUE(scene->sounds.has("theme1"));
            // The cache gives the very sound the bank holds under its file name.
            EXPECT_EQ(scene->sounds["theme1"], kel::ContentManager::instance().LoadSound(std::string("store/music/") + band.file));
        }
    }
}

// The level index decides who walks: index 7 has two walkers, 0 and 19 have one, and 91 has none.
// The location stays 2 throughout.
TEST_F(SceneGamePlayLoadTest, WalkersByLevelIndex)
{
    struct Case {
        int32_t index;
        std::vector<std::string> first, second; // idle names; empty: no walker
    };
    const Case cases[] = {
        {0, {"idle", "happy"}, {}},
        {7, {"idle", "glasses", "talk_1"}, {"idle", "scratch", "talk_2"}},
        {19, {"idle", "pocket", "gape"}, {}},
        {91, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::unique_ptr<SceneGamePlay> scene = loaded(2, c.index);
        const std::vector<std::string>* idles[2] = {&c.first, &c.second};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(scene->npcIdleAnimations[i], *idles[i]);
            // A model exists exactly when its list of idle names is filled, so an empty list in
            // the table also demands a null model.
            EXPECT_EQ(scene->npcModel[i] != nullptr, !idles[i]->empty());
            if (scene->npcModel[i]) {
                EXPECT_TRUE(scene->npcModel[i]->HasAnimation("walk"));
                // The names are used to look up animations, so a name the model lacks would pass
                // the list comparison above and fail here.
                for (const std::string& idle : *idles[i])
                    EXPECT_TRUE(scene->npcModel[i]->HasAnimation(idle)) << idle;
            }
        }
    }
}

// Height alone does not decide: 1024 x 768 gets the higher view and 1280 x 800 does not, although
// 800 is more than 768. Their width to height ratios are 1.33 and 1.6, and 1280 x 1024 has 1.25.
// The higher view adds 150 to the camera's z and 400 to the near position's z.
TEST_F(SceneGamePlayLoadTest, HigherViewOnlyOnTheTallScreens)
{
    kel::DeviceManager& engine = kel::DeviceManager::instance();
    struct Case {
        uint32_t width, height;
        float cameraZ, nearZ;
    };
    const Case cases[] = {{1280, 1024, 882.9932f, 1712.735f}, {1280, 800, 732.9932f, 1312.735f},
                          {1024, 768, 882.9932f, 1712.735f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // Changed before loaded(), since the view is set up during the load. TearDown restores the
        // size saved in SetUp.
        engine.width = c.width;
        engine.height = c.height;
        std::unique_ptr<SceneGamePlay> scene = loaded(1, 4);
        ASSERT_NE(scene->camera, nullptr);
        EXPECT_FLOAT_EQ(scene->camera->getPosition().z, c.cameraZ);
        EXPECT_FLOAT_EQ(scene->nearPosition.z, c.nearZ);
        EXPECT_FLOAT_EQ(scene->zoomFactor, 0.25f);
    }
}

// The stored eye and zoom differ from the values a load without a stored view gives (zoom 0.25),
// so defaults cannot pass for restored ones.
TEST_F(SceneGamePlayLoadTest, StoredViewIsRestoredWithWheelLevelTwo)
{
    const float eye[3] = {10.0f, -1300.0f, 900.0f}, target[3] = {5.0f, 20.0f, -90.0f};
    // Has to come before the load, which reads the stored view. The call also raises cameraSaved,
    // checked next.
    profile.setCameraState(eye, target, 0.9f, 0, 0.9f);
    ASSERT_TRUE(profile.cameraSaved);
    std::unique_ptr<SceneGamePlay> scene = loaded(3, 4);
    ASSERT_NE(scene->camera, nullptr);
    EXPECT_FLOAT_EQ(scene->camera->getPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(scene->camera->getPosition().z, 900.0f);
    EXPECT_FLOAT_EQ(scene->zoomFactor, 0.9f);
    EXPECT_FLOAT_EQ(scene->zoomTarget, 0.9f);
    EXPECT_EQ(scene->zoomMode, 0);
    EXPECT_EQ(scene->zoomLevel, 2);
    // The wheel zooms in play.
    scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
    // One wheel step from level 2 takes the target from 0.9 to 0.75. The target is checked and not
    // the factor, which follows over later frames, and none has run yet.
    scene->onPointerUp(0, 0, 5);
    EXPECT_FLOAT_EQ(scene->zoomTarget, 0.75f);
}

// Twenty frames of 33 ms make 660 ms of zooming. The boards have to mirror the factor reached, so
// a factor of 0.4 would mean a slide of 0.6.
TEST_F(SceneGamePlayLoadTest, BoardsFollowTheZoom)
{
    std::unique_ptr<SceneGamePlay> scene = loaded(2, 4);
    scene->setStatus(vdr::GAME_STATUS_PLAY);
    scene->onPointerUp(0, 0, 5);
    for (int i = 0; i < 20; ++i) {
        // The manual clock moves first, then the timer takes the new time, then the frame uses it.
        // In another order the frame would see the time of the step before.
        platform::AdvanceManualClock(33);
        kel::Timer::instance().update();
        scene->frame();
    }
    // The load leaves the factor at 0.25. Without this check the comparison below could pass on a
    // zoom that never started.
    ASSERT_GT(scene->zoomFactor, 0.3f) << "the zoom moved";
    EXPECT_NEAR(scene->getGameMenu()->boardSlide, 1.0f - scene->zoomFactor, 0.01f);
}

TEST_F(SceneGamePlayLoadTest, LevelScriptErrorsAndTheCombometer)
{
    // A script without onInit, written into the game's level scripts for this test only.
    const std::string path = "store/scripts/levels/load_test_no_init.lua";
    {
        // The inner block closes the stream, so the line is on disk before loadLevel reads the
        // file.
        std::ofstream file(path);
        file << "x = 1\n";
    }
    std::unique_ptr<SceneGamePlay> scene = loaded(0, 4);
    vdr::GameMenu* menu = scene->getGameMenu();
    ASSERT_NE(menu, nullptr);
    kel::GUI::Control* meter = menu->hudControl("combometer");
    ASSERT_NE(meter, nullptr);
    EXPECT_TRUE(meter->visible) << "level 5 shows it";
    // Hidden by hand, so that a failed load that still reaches the combometer step would show it
    // again and be noticed.
    meter->SetVisible(false);
    const size_t boards = menu->boards.size();
    // One extra board serves as a marker: rebuilding the boards would drop it and change the
    // count.
    menu->boards.push_back({nullptr, 1.0f, 2.0f, 3.0f, 4, false, 0, 0, 0, 0});
    {
        testing_support::LogCapture log;
        // The script itself runs, as x = 1 is valid. The error comes from the call of onInit,
        // which is nil, and it ends in the log instead of leaving loadLevel as an exception.
        scene->loadLevel("load_test_no_init");
        EXPECT_EQ(Errors(log), std::vector<std::string>{"SceneFarm::loadLevel() Level script throw exception: "
                                                        "Type mismatch: 'function' was expected but 'nil' was found.\n"});
    }
    // Removed straight after the load so that the game's script folder does not keep it.
    std::remove(path.c_str());
    EXPECT_EQ(menu->boards.size(), boards + 1) << "the boards are not rebuilt";
    EXPECT_FALSE(meter->visible);
    menu->boards.pop_back();
    // Names that could leave the folder are refused before any file is looked at.
    for (const char* name : {"../prices", "a/b", "level 01", "", "level_01.lua"}) {
        // The names bring a parent folder, a slash, a space, nothing at all and a dot. Each must
        // log one error and leave the meter hidden. The last shows that a level name goes without
        // its extension.
        testing_support::LogCapture log;
        scene->loadLevel(name);
        EXPECT_EQ(Errors(log).size(), 1u) << name;
        EXPECT_FALSE(meter->visible) << name;
    }
    // Level numbers 1 and 2 hide the combometer, 3 shows it.
    for (int32_t index : {0, 1, 2}) {
        profile.currentLevel = index;
        // Starts from the opposite of what is expected: shown for 0 and 1, hidden for 2. A
        // loadLevel that left the meter alone would fail for all three.
        meter->SetVisible(index < 2);
        scene->loadLevel(profile.getCurrentLevel()->script);
        EXPECT_EQ(meter->visible, index >= 2) << index;
    }
}

// The purchases the collection effects ask for, as "plot uid free".
struct PurchaseScene : SceneGamePlay {
    // Built from the profile alone and not loaded, so the effects can be applied without a
    // location's models.
    explicit PurchaseScene(vdr::ProfileManager& profile) : SceneGamePlay(profile) {}
    // Records the request instead of building, so the test sees which purchases are asked for and
    // in what order.
    void buyBuilding(int32_t plot, int32_t uid, bool free) override
    {
        bought.push_back(std::to_string(plot) + " " + std::to_string(uid) + (free ? " free" : ""));
    }
    std::vector<std::string> bought;
};

// Each row fills the three collection slots and the two building levels, then applies the effects
// once to a new scene. An id of 0 leaves a slot empty.
TEST_F(SceneGamePlayLoadTest, CollectionEffectsAtTheLevelStart)
{
    struct Case {
        uint32_t active[3];
        uint32_t wellLevel, storageLevel;
        std::vector<std::string> bought;
        std::vector<int32_t> kinds; // creatures added, in order
        uint32_t goldTime;
    };
    // In the first row well level 2 asks for uid 103 on plot 11 and storage level 3 for uid 109 on
    // plot 10. The second row keeps ids 1 and 10 at level 4 and expects no purchase.
    const Case cases[] = {
        {{1, 10, 16}, 2, 3, {"11 103 free", "10 109 free"}, {}, 10000},
        // At level 4 one more would name the next building type: nothing is bought.
        {{1, 10, 0}, 4, 4, {}, {}, 0},
        {{12, 14, 17}, 1, 1, {}, {4, 1, 1, 1, 6}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active[0]);
        PurchaseScene scene(profile);
        // All three slots are written for every row, so nothing is carried over from the row
        // before.
        for (int i = 0; i < 3; ++i)
            profile.activeCollections[i] = c.active[i];
        profile.wellLevel = c.wellLevel;
        profile.storageLevel = c.storageLevel;
        scene.applyCollectionEffects();
        EXPECT_EQ(scene.bought, c.bought);
        std::vector<int32_t> kinds;
        for (const auto& creature : scene.creatures)
            kinds.push_back(creature->kind);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(scene.goldTime, c.goldTime);
        // The table has one column for both times, since gold and silver have to get the same one.
        EXPECT_EQ(scene.silverTime, c.goldTime);
    }
    // A production bonus is given once, however often the effects are applied.
    for (uint32_t& active : profile.activeCollections)
        active = 0;
    PurchaseScene scene(profile);
    scene.addBuilding(new vdr::Building(111, 1, 1));
    const uint32_t before = scene.buildings[0]->productionTime;
    profile.activeCollections[0] = 9;
    scene.applyCollectionEffects();
    scene.applyCollectionEffects();
    // Two calls take off 2000 once. A bonus added up on each call would give 4000.
    EXPECT_EQ(scene.buildings[0]->productionTime, before - 2000);
    profile.activeCollections[0] = 0;
}

// The sound manager is installed before the load, so the sounds the first salutes list are part of
// the count taken before the restart.
TEST_F(SceneGamePlayLoadTest, RestartMakesTheSalutesAgain)
{
    withSound();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<SceneGamePlay> scene = loaded(2, 4);
    EXPECT_EQ(scene->salutes.size(), 24u);
    const size_t listed = sound->listedSounds().size();
    scene->restart();
    scene->frame();
    EXPECT_EQ(scene->salutes.size(), 24u);
    // Counting the salutes alone would not show leftovers. If the sounds of the first ones stayed
    // listed, the number would be higher after the restart than before it.
    EXPECT_EQ(sound->listedSounds().size(), listed) << "the first 24 were removed";
    scene.reset();
}

TEST_F(SceneGamePlayLoadTest, EveryLevelRunsItsOnInitWithoutAnError)
{
    int32_t count = 0;
    // Runs until the profile has no name for the index, so a new level is covered without a change
    // here apart from the count at the end.
    for (uint32_t index = 0; profile.getLevelName(index); ++index, ++count) {
        profile.currentLevel = static_cast<int32_t>(index);
        // The level's script, which for the first level is not the level's own name.
        const std::string name = profile.getCurrentLevel()->script;
        SCOPED_TRACE(name);
        SceneGamePlay scene(profile);
        // All levels share one profile, so what the script before left in its level state is reset
        // first.
        profile.resetLevelState();
        testing_support::LogCapture log;
        scene.loadLevel(name);
        EXPECT_EQ(Errors(log), std::vector<std::string>{});
        EXPECT_FALSE(scene.buildings.empty());
    }
    // Guards the loop itself: with no levels merged it would end at once and the test would pass
    // without running a script.
    EXPECT_EQ(count, 90);
}

} // namespace
