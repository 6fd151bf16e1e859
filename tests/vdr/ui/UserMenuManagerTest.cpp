// The screen manager with a stand-in scene: requests (the later wins, none while the clouds close), messages to
// requests, the loading window's frozen frames and fade, key and pointer routing by state, device messages.
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "FreshState.h"
#include "LogCapture.h"
#include "play/SceneGame.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "story/SceneGameBrief.h"
#include "story/SceneMap.h"
#include "story/ScenePlanet.h"
#include "ui/UserMenuManager.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using vdr::UserMenuManager;

// A scene that records what the manager asks of it.
class StandInScene : public vdr::SceneGame {
public:
    // The kind is written straight into the field and the owner is null, so a test can pose as a
    // level, a map or a cutscene without loading anything.
    explicit StandInScene(uint32_t kind) : vdr::SceneGame(nullptr) { sceneKind = kind; }
    // A test that must know of the deletion points `deleted` at its own bool, which then has to
    // outlive the scene. With the default null the destructor reports nothing.
    ~StandInScene() override
    {
        if (deleted)
            *deleted = true;
    }
    bool* deleted = nullptr;
    // The status is read at the moment of the call, so a status the manager sets only for the
    // length of the frame shows up here even if it is put back before the test can look.
    void frame() override { calls.push_back("frame " + std::to_string(getStatus())); }
    // The overrides from here to `onActivate` only record and do not call the base class, so
    // `calls` holds what the manager sent, in the order it was sent.
    void onKeyDown(kel::GUI::KeyData key) override { calls.push_back("keyDown " + std::to_string(key.virtualKey)); }
    void onKeyUp(kel::GUI::KeyData key) override { calls.push_back("keyUp " + std::to_string(key.virtualKey)); }
    void onPointerUp(int32_t, int32_t, int32_t) override { calls.push_back("pointerUp"); }
    void onPointerDown(int32_t, int32_t, int32_t) override { calls.push_back("pointerDown"); }
    void onDeactivate() override { calls.push_back("deactivate"); }
    void onActivate() override { calls.push_back("activate"); }
    std::vector<std::string> calls;
};

class UserMenuManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // From here time moves only when a test calls `AdvanceManualClock`, which lets the fades
        // and clocks be checked at exact milliseconds.
        platform::UseManualClock(50000);
        // The device manager is one object for the whole test program, so the size found here is
        // kept for `TearDown` to put back.
        savedWidth = kel::DeviceManager::instance().width;
        savedHeight = kel::DeviceManager::instance().height;
        kel::DeviceManager::instance().width = 1280;
        kel::DeviceManager::instance().height = 720;
        // What the screens and the cases load here, with no device, goes with the test: cached in the main group, a
        // model such as the clouds would reach a later test's device without its buffers.
        kel::ContentManager::instance().PushResourceGroup("UserMenuManagerTest");
        // The manager is made last, after the size is set and the resource group pushed, so that
        // what its constructor loads lands in the test's own group.
        manager = std::make_unique<UserMenuManager>();
    }
    void TearDown() override
    {
        // The order matters: the manager goes while its resources still exist, then the preloads
        // are waited for, and only then is the group popped that they may still be filling.
        manager.reset();
        testing_support::WaitForPreloads();
        kel::ContentManager::instance().PopResourceGroup();
        // Skins loaded with no device to make their atlases and glyphs on must not stay cached for a later test.
        kel::ContentManager::instance().releaseSkins();
        kel::DeviceManager::instance().width = savedWidth;
        kel::DeviceManager::instance().height = savedHeight;
    }
    // A scene already running, as after a level start.
    StandInScene* run(uint32_t kind, int32_t state = vdr::SCREEN_SCENE)
    {
        // The manager owns the scene from here on. Each call deletes the scene before it, so a
        // pointer from an earlier `run` in the same test must not be used afterwards.
        auto* scene = new StandInScene(kind);
        delete manager->currentScene;
        manager->currentScene = scene;
        manager->screenState = state;
        return scene;
    }
    std::unique_ptr<UserMenuManager> manager;
    uint32_t savedWidth = 0, savedHeight = 0;
};

// `RequestScreen` only stores a code; no frame runs in this test, so `pendingRequest` still shows
// what was stored last.
TEST_F(UserMenuManagerTest, TheLaterRequestWinsAndNoneIsTakenWhileTheCloudsClose)
{
    manager->RequestScreen(2);
    manager->RequestScreen(15);
    EXPECT_EQ(manager->pendingRequest, 15);
    // In this state the call with 3 is dropped whole: it neither replaces the stored 15 nor clears
    // it.
    manager->screenState = vdr::SCREEN_CLOUDS_CLOSING;
    manager->RequestScreen(3);
    EXPECT_EQ(manager->pendingRequest, 15);
    manager->screenState = vdr::SCREEN_MAIN_MENU;
    // Request 42 sets the flag at once, when it is asked for, and not when a frame carries it out.
    manager->RequestScreen(42);
    EXPECT_TRUE(manager->reopenOptions);
}

TEST_F(UserMenuManagerTest, MessagesBecomeRequests)
{
    // Each pair is a message and the request it must store. Messages 5 and 50 stand for codes that
    // ask for nothing.
    const int32_t cases[][2] = {{0, 9},   {1, 11},  {2, 12},  {3, 10},  {10, 5}, {11, 7},  {12, 8},
                                {13, 6},  {16, 21}, {30, 13}, {31, 24}, {48, 41}, {49, 42}, {5, vdr::kNoRequest},
                                {50, vdr::kNoRequest}};
    for (const auto& c : cases) {
        // Without this reset message 5, which stores nothing, would still show the 42 left by
        // message 49 in the row before it.
        manager->pendingRequest = vdr::kNoRequest;
        manager->OnSceneMessage(c[0], 7);
        EXPECT_EQ(manager->pendingRequest, c[1]) << "message " << c[0];
    }
}

TEST_F(UserMenuManagerTest, ALoadedSceneIsFrozenUnderTheFadingWindowThenRuns)
{
    StandInScene* scene = run(30, vdr::SCREEN_SCENE);
    scene->setStatus(vdr::GAME_STATUS_PLAY);
    // The request is still waiting when `UpdateLoadingWindow` runs, so that call finds the old
    // state. `OnFrame` then carries the request out and draws the scene once in the new state, all
    // in one call.
    manager->RequestScreen(20);
    manager->UpdateLoadingWindow();
    manager->OnFrame();
    EXPECT_EQ(manager->screenState, vdr::SCREEN_LOADED);
    // Not a level: paused for its frame, then given back the status it had.
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"frame 9"}));
    // The scene was in play, recorded as 7 further down, yet its frame saw 9. Reading 7 again here
    // shows that the pause did not outlast the frame.
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);

    // This call only starts the fade; time is counted from here. The fade lasts 1100 ms: after
    // 1000 ms it is still on, and the further 100 ms bring it exactly to its end.
    manager->UpdateLoadingWindow();
    EXPECT_EQ(manager->screenState, vdr::SCREEN_LOADING_FADE);
    platform::AdvanceManualClock(1000);
    manager->UpdateLoadingWindow();
    EXPECT_EQ(manager->screenState, vdr::SCREEN_LOADING_FADE);
    platform::AdvanceManualClock(100);
    manager->UpdateLoadingWindow();
    EXPECT_EQ(manager->screenState, vdr::SCREEN_SCENE);
    scene->calls.clear();
    manager->OnFrame();
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"frame 7"}));

    // A level keeps its own status through a frozen frame.
    StandInScene* level = run(2, vdr::SCREEN_LOADING_FADE);
    // Kind 2 is treated as a level, so the same fading state that paused kind 30 leaves this one
    // at 7. `run` has deleted the earlier scene, so only `level` may be read now.
    level->setStatus(vdr::GAME_STATUS_PLAY);
    manager->OnFrame();
    EXPECT_EQ(level->calls, (std::vector<std::string>{"frame 7"}));
}

TEST_F(UserMenuManagerTest, KeysActOnReleaseAndPointerPressesWaitOutTheLoading)
{
    // Two events go in and both recorded calls come from the release, the up before the down. Had
    // the press been passed on as well, a call would stand in front of them.
    StandInScene* scene = run(1);
    manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_DOWN, 27, 0, 27});
    manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_UP, 27, 0, 27});
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"keyUp 27", "keyDown 27"}));
    scene->calls.clear();

    // In each of these four states input is only noted in `inputSeen`. The flag is cleared for
    // each state, so a true left by the state before cannot pass for a new one.
    for (int32_t state : {1, 2, 3, 4}) {
        manager->screenState = state;
        manager->inputSeen = false;
        manager->onPointerDown(5, 5, 1);
        manager->onPointerUp(5, 5, 1);
        manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_UP, 'A', 0, 'a'});
        EXPECT_TRUE(manager->inputSeen) << state;
    }
    // Checked once after all four states: twelve events went in and none may have reached the
    // scene.
    EXPECT_TRUE(scene->calls.empty());
    // The same press and release now go through, which shows that the state held them back and not
    // the coordinates or the button.
    manager->screenState = vdr::SCREEN_SCENE;
    manager->onPointerDown(5, 5, 1);
    manager->onPointerUp(5, 5, 1);
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"pointerDown", "pointerUp"}));
}

// The game and level clocks belong to a timer shared by the whole program. Messages 4 and 1 stop
// them here, while 3 and 2 are the returns from each.
TEST_F(UserMenuManagerTest, FocusLossStopsTheClocksAndOnlyOtherScenesRestartThem)
{
    kel::Timer& timer = kel::Timer::instance();
    // Kind 0 counts as a level. It is told of both changes, but the return leaves the game clock
    // stopped.
    StandInScene* level = run(0);
    manager->OnDeviceMessage(4);
    EXPECT_FALSE(timer.clocks[kel::Timer::CLOCK_GAME].running);
    EXPECT_FALSE(timer.clocks[kel::Timer::CLOCK_LEVEL].running);
    manager->OnDeviceMessage(3);
    EXPECT_FALSE(timer.clocks[kel::Timer::CLOCK_GAME].running) << "a level restarts its clocks itself";
    EXPECT_EQ(level->calls, (std::vector<std::string>{"deactivate", "activate"}));

    // Kind 28, the map, is not a level, so here the manager itself has to start the clock again.
    run(28);
    manager->OnDeviceMessage(1);
    platform::AdvanceManualClock(500);
    manager->OnDeviceMessage(2);
    EXPECT_TRUE(timer.clocks[kel::Timer::CLOCK_GAME].running);
    // The clock stood still for 500 ms. With `lastTick` moved up to the present, the next tick
    // counts from the return and those 500 ms never enter the game's time.
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_GAME].lastTick, timer.now()) << "resumes without a jump";
    // No expectation follows: this message only has to pass through without upsetting the manager.
    manager->OnDeviceMessage(7);
}

TEST_F(UserMenuManagerTest, LeavingASceneChoosesTheMenuByProgressAndTheLastWinPlaysTheOutro)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    const char* game = std::getenv("VDR_GAME_DIR");
    ASSERT_NE(game, nullptr);
    const std::string previous = kel::GetCurrentFolder();
    // The levels file is found relative to the current folder, so the folder is changed for the
    // merge alone and put back for whatever else uses relative paths.
    kel::ChangeFolder(game);
    profile.mergeLevelsFile();
    kel::ChangeFolder(previous.c_str());
    vdr::LevelRecord* first = profile.findLevelByLid(1);
    ASSERT_NE(first, nullptr);
    // The profile manager outlives the test, so the first level's flags and the current level are
    // noted here and written back at the end.
    const uint32_t flags = first->flags;
    const int32_t level = profile.currentLevel;
    struct Case {
        bool reopenOptions, firstCompleted, finished;
        int32_t currentLevel;
        int32_t request;
        int32_t outro; // the scene kind that follows, -1 for none
    };
    // Request 2 is the main menu and 3 the planet menu. The third row has the first level
    // completed and would give 3, but `reopenOptions` comes first and gives 2. Index 88 won, or 89
    // left without a win, gives 3; only 89 together with a win brings the outro, kind 27.
    const Case cases[] = {
        {false, false, false, 3, 2, -1},  {false, true, false, 3, 3, -1},  {true, true, false, 3, 2, -1},
        {false, true, true, 88, 3, -1},   {false, true, false, 89, 3, -1},
        // The outro replaces the scene; its loading window's request 0 takes the place of the menu's.
        {false, true, true, 89, vdr::kNoRequest, 27},
    };
    for (const Case& c : cases) {
        StandInScene* scene = run(2);
        manager->pendingRequest = vdr::kNoRequest;
        manager->reopenOptions = c.reopenOptions;
        // The whole flags word is replaced, so no other flag of the record can influence the
        // choice.
        first->flags = c.firstCompleted ? static_cast<uint32_t>(vdr::LevelRecord::FLAG_COMPLETED) : 0u;
        scene->finished = c.finished;
        profile.currentLevel = c.currentLevel;
        // The top of the stack is overwritten rather than pushed, so the stack keeps its depth and
        // the next frame finds the scene wanting to end.
        scene->statusStack.back() = vdr::GAME_STATUS_EXIT;
        // The frame deletes the scene, so `scene` is dangling from here on and the checks below go
        // through the manager only.
        manager->OnFrame();
        if (c.outro < 0) {
            EXPECT_EQ(manager->currentScene, nullptr);
            EXPECT_EQ(manager->pendingRequest, c.request) << c.currentLevel << " " << c.reopenOptions;
        } else {
            ASSERT_NE(manager->currentScene, nullptr);
            EXPECT_EQ(manager->currentScene->sceneKind, static_cast<uint32_t>(c.outro));
            EXPECT_EQ(manager->screenState, vdr::SCREEN_SCENE) << "the outro runs without a key wait";
            // Selector 27 with `sceneKind` 4 is what the manager later looks at when the outro
            // ends; the test of finished cutscenes starts from this same pair.
            EXPECT_EQ(manager->cutsceneSelector, 27);
            EXPECT_EQ(manager->sceneKind, 4);
        }
    }
    first->flags = flags;
    profile.currentLevel = level;
}

// The levels file of the game folder, merged once into the profile manager.
void MergeGameLevels()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    // With no game folder set this returns without failing the test; it leaves the profile as it
    // was.
    if (!game)
        return;
    const std::string previous = kel::GetCurrentFolder();
    kel::ChangeFolder(game);
    vdr::ProfileManager::instance().mergeLevelsFile();
    kel::ChangeFolder(previous.c_str());
}

TEST_F(UserMenuManagerTest, MenuRequestsSetTheirStatesAndCodesWithoutARowChangeNothing)
{
    struct Case {
        int32_t request, state;
    };
    // Codes 1, 43, -1 and 14 have no row. They are expected to leave the state at the value it is
    // reset to before each case.
    const Case cases[] = {{3, vdr::SCREEN_PLANET_MENU}, {15, vdr::SCREEN_OPTIONS},       {22, vdr::SCREEN_HELP_ANIMALS},
                          {23, vdr::SCREEN_HELP_ACHIEVE}, {16, vdr::SCREEN_LOADING_TO_MENU}, {17, vdr::SCREEN_LOADED_WAIT},
                          {20, vdr::SCREEN_LOADED},     {18, vdr::SCREEN_STARTUP_FADE_IN}, {1, vdr::SCREEN_SCENE},
                          {43, vdr::SCREEN_SCENE},      {-1, vdr::SCREEN_SCENE},           {14, vdr::SCREEN_SCENE}};
    for (const Case& c : cases) {
        manager->screenState = vdr::SCREEN_SCENE;
        manager->RequestScreen(c.request);
        manager->OnFrame();
        EXPECT_EQ(manager->screenState, c.state) << "request " << c.request;
        // The request is used up even when it changed nothing; otherwise a code without a row
        // would be tried again on each frame.
        EXPECT_EQ(manager->pendingRequest, vdr::kNoRequest);
    }
    // Two requests in a frame: the later is carried out.
    manager->RequestScreen(15);
    manager->RequestScreen(3);
    manager->OnFrame();
    EXPECT_EQ(manager->screenState, vdr::SCREEN_PLANET_MENU);
}

TEST_F(UserMenuManagerTest, AFinishedCutsceneLeadsToThePlanetOrTheNextCutscene)
{
    struct Case {
        uint32_t kind;
        int32_t lastKind;
        int32_t next; // the scene kind that follows; -1 for the planet menu
    };
    // The rows join up: the outro, 27 with 4, leads to cutscene 25 and sets `sceneKind` to 5, and
    // that pair is the first row, which ends at the planet menu.
    const Case cases[] = {{25, 5, -1}, {12, 29, -1}, {30, 30, -1}, {27, 4, 25}};
    for (const Case& c : cases) {
        StandInScene* scene = run(c.kind);
        manager->pendingRequest = vdr::kNoRequest;
        manager->sceneKind = c.lastKind;
        // This status means that the cutscene has run out, as opposed to `GAME_STATUS_EXIT`, which
        // the tests use for a level being left.
        scene->statusStack.back() = vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE;
        manager->OnFrame();
        if (c.next < 0) {
            EXPECT_EQ(manager->currentScene, nullptr) << c.kind;
            // Going to the planet menu is only stored as request 3 here; the state would change in
            // the next frame.
            EXPECT_EQ(manager->pendingRequest, 3) << c.kind;
        } else {
            ASSERT_NE(manager->currentScene, nullptr);
            EXPECT_EQ(manager->currentScene->sceneKind, static_cast<uint32_t>(c.next));
            // The following cutscene starts within the same frame, with selector and `sceneKind`
            // already set for its own end.
            EXPECT_EQ(manager->cutsceneSelector, 25);
            EXPECT_EQ(manager->sceneKind, 5);
            EXPECT_EQ(manager->screenState, vdr::SCREEN_SCENE);
        }
    }
}

TEST_F(UserMenuManagerTest, LevelsWithAnOpeningCutsceneShowItFirst)
{
    MergeGameLevels();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    const int32_t level = profile.currentLevel;
    struct Case {
        int32_t index;
        bool open;
        int32_t briefId; // -1: no cutscene
    };
    // Index 0 appears twice: open it plays cutscene 8, closed it plays nothing. So the flag
    // decides as well as the index. Indexes 1 and 91 are open but have no opening cutscene.
    const Case cases[] = {{0, true, 8}, {7, true, 26}, {89, true, 24}, {0, false, -1}, {1, true, -1}, {91, true, -1}};
    for (const Case& c : cases) {
        // The lookup may give null for an index without a record, so each use of `record` below is
        // guarded and such a case simply runs without flags.
        vdr::LevelRecord* record = profile.getLevelByIndex(static_cast<uint32_t>(c.index));
        uint32_t flags = record ? record->flags : 0;
        if (record)
            record->flags = c.open ? static_cast<uint32_t>(vdr::LevelRecord::FLAG_OPEN) : 0u;
        profile.currentLevel = c.index;
        // 31 is a marker that none of the rows produces, so finding it again in the selector
        // proves that a refused call wrote nothing there.
        manager->cutsceneSelector = 31;
        manager->sceneKind = 31;
        manager->screenState = vdr::SCREEN_PLANET_MENU;
        // The argument is the location. It ends up in `sceneKind`, unlike in the numbered
        // cutscenes started by messages, where that field becomes 29.
        const bool played = manager->PlayLevelCutscene(3);
        EXPECT_EQ(played, c.briefId >= 0) << c.index;
        if (played) {
            ASSERT_NE(manager->currentScene, nullptr);
            EXPECT_EQ(manager->currentScene->sceneKind, static_cast<uint32_t>(c.briefId));
            EXPECT_EQ(manager->cutsceneSelector, c.briefId);
            EXPECT_EQ(manager->sceneKind, 3) << "the location, kept for the level after it";
            EXPECT_EQ(manager->screenState, vdr::SCREEN_LOADED_WAIT);
        } else {
            EXPECT_EQ(manager->cutsceneSelector, 31);
            EXPECT_EQ(manager->screenState, vdr::SCREEN_PLANET_MENU);
        }
        if (record)
            record->flags = flags;
        // Clearing the pointer as well as deleting the scene lets the next case start with none
        // and keeps the manager from deleting it twice.
        delete manager->currentScene;
        manager->currentScene = nullptr;
    }
    profile.currentLevel = level;
}

TEST_F(UserMenuManagerTest, ANewGameMakesTheWarmWelcomeCurrentAndPlaysItsCutscene)
{
    MergeGameLevels();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    const int32_t level = profile.currentLevel;
    ASSERT_EQ(profile.getIndexByName("1_warm_welcome"), 0) << "the game's first level";
    vdr::LevelRecord* first = profile.getLevelByIndex(0);
    ASSERT_NE(first, nullptr);
    const uint32_t flags = first->flags;
    // The opening cutscene plays only for an open level, so the flag is set by hand and does not
    // depend on the saved progress.
    first->flags = vdr::LevelRecord::FLAG_OPEN;
    struct Case {
        bool named; // the levels file holds the name
        int warnings;
    };
    for (const Case& c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.named);
        // Without the name: the record is listed under another, as a levels file of other names would.
        std::unique_ptr<vdr::LevelRecord> moved;
        if (!c.named) {
            // Only the map's key and the record's name change. The record itself stays at its
            // address because the map holds it by `unique_ptr`, so `first` remains valid through
            // both renamings.
            moved = std::move(profile.levels.at("1_warm_welcome"));
            profile.levels.erase("1_warm_welcome");
            moved->name = "first";
            profile.levels["first"] = std::move(moved);
        }
        run(28, vdr::SCREEN_MAIN_MENU);
        // Starting from 40 makes the 0 below a result of the request and not a value left over.
        profile.currentLevel = 40;
        // A new capture for each case, so the count covers this case's messages alone: none with
        // the name present, one without it.
        testing_support::LogCapture log;
        manager->RequestScreen(vdr::REQUEST_NEW_GAME);
        manager->OnFrame();
        // Level 0 is chosen either way; when the name is missing, the manager falls back to the
        // first level and warns.
        EXPECT_EQ(profile.currentLevel, 0);
        EXPECT_EQ(log.count("No level '1_warm_welcome': the first level starts"), c.warnings);
        // Request 10 carried out in the same frame: the first level's opening cutscene.
        ASSERT_NE(manager->currentScene, nullptr);
        EXPECT_EQ(manager->currentScene->sceneKind, static_cast<uint32_t>(vdr::BRIEF_CUTSCENE_1));
        EXPECT_EQ(manager->pendingRequest, vdr::kNoRequest);
        if (!c.named) {
            moved = std::move(profile.levels.at("first"));
            profile.levels.erase("first");
            moved->name = "1_warm_welcome";
            profile.levels["1_warm_welcome"] = std::move(moved);
        }
        delete manager->currentScene;
        manager->currentScene = nullptr;
    }
    first->flags = flags;
    profile.currentLevel = level;
}

TEST_F(UserMenuManagerTest, NumberedCutscenesAndHubsSetTheirSelectorsAndStates)
{
    struct Case {
        int32_t message, kind, selector, sceneKind, state;
    };
    // For a cutscene the selector equals the kind and `sceneKind` becomes 29. For a hub the
    // selector becomes -1 and `sceneKind` equals the kind. Messages 11 and 16 both lead to kind 6,
    // but 16 skips the wait for a key. The credits, message 49, leave the selector at its starting
    // 31.
    const Case cases[] = {
        {31, 8, 8, 29, vdr::SCREEN_LOADED_WAIT},   {32, 26, 26, 29, vdr::SCREEN_LOADED_WAIT},
        {48, 27, 27, 29, vdr::SCREEN_LOADED_WAIT}, {10, 4, -1, 4, vdr::SCREEN_LOADED_WAIT},
        {13, 5, -1, 5, vdr::SCREEN_LOADED_WAIT},   {11, 6, -1, 6, vdr::SCREEN_LOADED_WAIT},
        {16, 6, -1, 6, vdr::SCREEN_LOADED},        {12, 7, -1, 7, vdr::SCREEN_LOADED_WAIT},
        {49, 30, 31, 30, vdr::SCREEN_LOADED},
    };
    for (const Case& c : cases) {
        run(28, vdr::SCREEN_PLANET_MENU);
        manager->cutsceneSelector = 31;
        manager->sceneKind = 31;
        manager->OnSceneMessage(c.message, 0);
        // One frame does it all: the message stored a request, and the frame replaces the scene
        // and sets the fields.
        manager->OnFrame();
        ASSERT_NE(manager->currentScene, nullptr) << c.message;
        EXPECT_EQ(manager->currentScene->sceneKind, static_cast<uint32_t>(c.kind)) << c.message;
        EXPECT_EQ(manager->cutsceneSelector, c.selector) << c.message;
        EXPECT_EQ(manager->sceneKind, c.sceneKind) << c.message;
        EXPECT_EQ(manager->screenState, c.state) << c.message;
    }
    // The flag comes from the last row, whose message 49 turns into request 42. That row has to be
    // in the table for this check to hold.
    EXPECT_TRUE(manager->reopenOptions) << "the credits reopen the options";
}

TEST_F(UserMenuManagerTest, ResizeRebuildsTheMapAndPassesToOtherScenes)
{
    StandInScene* scene = run(2);
    manager->OnResize(1024, 768);
    EXPECT_EQ(manager->currentScene, scene);
    // The rebuilt map may take the old one's address, so the old one tells of its own end.
    struct WatchedMap : vdr::SceneMap {
        // In the initialiser the outer `deleted` is the member and the inner one the parameter.
        // The member is a reference, so the bool it is bound to must outlive the map.
        WatchedMap(vdr::ISceneMessage* owner, bool& deleted) : vdr::SceneMap(owner), deleted(deleted) {}
        ~WatchedMap() override { deleted = true; }
        bool& deleted;
    };
    bool oldMapDeleted = false;
    auto* map = new WatchedMap(manager.get(), oldMapDeleted);
    delete manager->currentScene;
    manager->currentScene = map;
    // The map is loaded after it has become the current scene, so the resize meets a map that is
    // fully set up.
    map->load();
    manager->OnResize(1280, 720);
    ASSERT_NE(manager->currentScene, nullptr);
    EXPECT_TRUE(oldMapDeleted) << "a new map";
    EXPECT_EQ(dynamic_cast<WatchedMap*>(manager->currentScene), nullptr) << "a new map";
    // The new map is not made by `run`, so the kind 28 was set without the test's help.
    EXPECT_EQ(manager->currentScene->sceneKind, 28u);
    // Escape on the map asks for the clouds back to the planet.
    manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_UP, 27, 0, 27});
    EXPECT_EQ(manager->pendingRequest, 4);
    // Focus changes after the scene was deleted reach nothing.
    manager->OnFrame();
    EXPECT_EQ(manager->screenState, vdr::SCREEN_CLOUDS_CLOSING);
    // Deleting the scene in the middle of the transition sets up the case below: focus and size
    // messages that arrive while `currentScene` is null.
    delete manager->currentScene;
    manager->currentScene = nullptr;
    manager->OnDeviceMessage(4);
    manager->OnDeviceMessage(3);
    manager->OnResize(1280, 720);
}

TEST_F(UserMenuManagerTest, EveryWayASceneIsDeletedLeavesNothingForResizeFocusOrInputToReach)
{
    MergeGameLevels();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    const int32_t level = profile.currentLevel;
    kel::MOModel* clouds = nullptr;
    {
        const std::string previous = kel::GetCurrentFolder();
        kel::ChangeFolder(std::getenv("VDR_GAME_DIR"));
        // The path is relative to the game folder, so the load has to happen before the folder is
        // put back. The model belongs to the content manager and serves one of the cases below.
        clouds = kel::ContentManager::instance().LoadModel("store/models/map_clouds.mob");
        kel::ChangeFolder(previous.c_str());
    }
    ASSERT_NE(clouds, nullptr);
    struct Case {
        const char* what;
        std::function<void(StandInScene&)> end; // how the running scene's end is brought about
        bool replaced;                           // a new scene took its place
    };
    // Each `end` only prepares the fields; the deletion happens in the frame after it. `replaced`
    // tells whether that frame puts a new scene in place or leaves none.
    const Case cases[] = {
        {"cutscene 16 finished", [](StandInScene& s) { s.sceneKind = vdr::BRIEF_CUTSCENE_16;
             s.statusStack.back() = vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE; }, false},
        {"a numbered cutscene finished", [this](StandInScene& s) { s.sceneKind = 12; manager->sceneKind = 29;
             s.statusStack.back() = vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE; }, false},
        {"the credits finished", [this](StandInScene& s) { s.sceneKind = vdr::BRIEF_CREDITS; manager->sceneKind = 30;
             s.statusStack.back() = vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE; }, false},
        {"a level left", [](StandInScene& s) { s.statusStack.back() = vdr::GAME_STATUS_EXIT; }, false},
        {"the outro finished", [](StandInScene& s) { s.sceneKind = vdr::BRIEF_OUTRO;
             s.statusStack.back() = vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE; }, true},
        {"the last level won and left", [](StandInScene& s) { s.finished = true;
             vdr::ProfileManager::instance().currentLevel = 89; s.statusStack.back() = vdr::GAME_STATUS_EXIT; }, true},
        {"a cutscene over the scene", [this](StandInScene&) { manager->PlayCutscene(3); }, true},
        {"the clouds back to the planet opened", [this, clouds](StandInScene& s) { s.sceneKind = 28;
             // A timer of 0 means the opening has run its time, so one frame finishes the
             // transition, and `transitionToPlanet` makes it delete the map.
             manager->cloudModel = clouds; manager->screenState = vdr::SCREEN_CLOUDS_OPENING;
             manager->transitionToPlanet = true; manager->transitionTimer = 0.0f; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool deleted = false;
        StandInScene* scene = run(2);
        scene->deleted = &deleted;
        // These defaults are set before `end` runs, because several cases overwrite some of them,
        // such as `sceneKind` or the current level.
        manager->pendingRequest = vdr::kNoRequest;
        manager->reopenOptions = false;
        manager->sceneKind = 31;
        profile.currentLevel = 3;
        c.end(*scene);
        manager->OnFrame();
        // If the scene is still alive the rest would prove nothing, so the test stops here.
        ASSERT_TRUE(deleted);
        EXPECT_NE(manager->currentScene, static_cast<vdr::SceneGame*>(scene));
        EXPECT_EQ(manager->currentScene != nullptr, c.replaced);
        // Resize, focus and input right after, then the frame that carries out the stored request.
        manager->OnResize(1024, 768);
        // These calls have no expectations of their own: a pointer to the old scene kept somewhere
        // in the manager would be followed here.
        manager->OnDeviceMessage(4);
        manager->OnDeviceMessage(3);
        manager->onPointerMove(300, 200);
        manager->onPointerDown(300, 200, 1);
        manager->onPointerUp(300, 200, 1);
        manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_DOWN, 'A', 0, 'a'});
        manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_UP, 'A', 0, 'a'});
        manager->OnFrame();
        manager->OnResize(1280, 720);
        // The content manager owns the model, so the pointer is only dropped, not deleted, and the
        // next case begins without clouds.
        manager->cloudModel = nullptr;
        delete manager->currentScene;
        manager->currentScene = nullptr;
    }
    profile.currentLevel = level;
}

// A planet scene that records what the manager passes it.
class RecordingPlanet : public vdr::ScenePlanet {
public:
    // The overrides record and do not call the base class, so the planet itself does not react to
    // the input.
    RecordingPlanet() : vdr::ScenePlanet(nullptr) {}
    void onPointerMove(int32_t, int32_t) override { calls.push_back("move"); }
    void onPointerUp(int32_t, int32_t, int32_t) override { calls.push_back("up"); }
    void onPointerDown(int32_t, int32_t, int32_t) override { calls.push_back("down"); }
    void onKeyEvent(kel::GUI::KeyData key) override { calls.push_back("key " + std::to_string(key.virtualKey)); }
    std::vector<std::string> calls;
};

TEST_F(UserMenuManagerTest, ThePlanetFollowsThePointerInTheMenusAndTakesWhatTheGuiLeavesInThePlanetMenu)
{
    auto* planet = new RecordingPlanet;
    manager->planetScene = planet;
    struct Case {
        int32_t state;
        std::vector<std::string> calls;
    };
    // The main menu passes on both moves but neither the press nor the release. The planet menu
    // passes on all four events in order, and the options none.
    const Case cases[] = {
        {vdr::SCREEN_MAIN_MENU, {"move", "move"}},
        {vdr::SCREEN_PLANET_MENU, {"move", "down", "move", "up"}},
        {vdr::SCREEN_OPTIONS, {}},
    };
    for (const Case& c : cases) {
        planet->calls.clear();
        manager->screenState = c.state;
        // Cleared so that a capture cannot carry over from one state to the next; after the
        // release it must be false again in each state.
        manager->planetPointerCaptured = false;
        manager->onPointerMove(400, 300);
        manager->onPointerDown(400, 300, 1);
        manager->onPointerMove(410, 300);
        manager->onPointerUp(410, 300, 1);
        EXPECT_EQ(planet->calls, c.calls) << "state " << c.state;
        EXPECT_FALSE(manager->planetPointerCaptured);
    }
    // Escape released in the planet menu asks for the main menu and goes to the planet; a press does nothing.
    planet->calls.clear();
    manager->screenState = vdr::SCREEN_PLANET_MENU;
    manager->pendingRequest = vdr::kNoRequest;
    manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_DOWN, 27, 0, 27});
    EXPECT_EQ(manager->pendingRequest, vdr::kNoRequest);
    manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_UP, 27, 0, 27});
    EXPECT_EQ(manager->pendingRequest, 2);
    EXPECT_EQ(planet->calls, (std::vector<std::string>{"key 27"}));
}

} // namespace
