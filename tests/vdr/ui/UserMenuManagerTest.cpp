// The screen manager with a stand-in scene: requests (the later wins, none while the clouds close), messages to
// requests, the loading window's frozen frames and fade, key and pointer routing by state, device messages.
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "play/SceneGame.h"
#include "ui/UserMenuManager.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vdr::UserMenuManager;

// A scene that records what the manager asks of it.
class StandInScene : public vdr::SceneGame {
public:
    explicit StandInScene(uint32_t kind) : vdr::SceneGame(nullptr) { sceneKind = kind; }
    void frame() override { calls.push_back("frame " + std::to_string(getStatus())); }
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
        platform::UseManualClock(50000);
        kel::DeviceManager::instance().width = 1280;
        kel::DeviceManager::instance().height = 720;
        manager = std::make_unique<UserMenuManager>();
    }
    // A scene already running, as after a level start.
    StandInScene* run(uint32_t kind, int32_t state = vdr::SCREEN_SCENE)
    {
        auto* scene = new StandInScene(kind);
        delete manager->currentScene;
        manager->currentScene = scene;
        manager->screenState = state;
        return scene;
    }
    std::unique_ptr<UserMenuManager> manager;
};

TEST_F(UserMenuManagerTest, TheLaterRequestWinsAndNoneIsTakenWhileTheCloudsClose)
{
    manager->RequestScreen(2);
    manager->RequestScreen(15);
    EXPECT_EQ(manager->pendingRequest, 15);
    manager->screenState = vdr::SCREEN_CLOUDS_CLOSING;
    manager->RequestScreen(3);
    EXPECT_EQ(manager->pendingRequest, 15);
    manager->screenState = vdr::SCREEN_MAIN_MENU;
    manager->RequestScreen(42);
    EXPECT_TRUE(manager->reopenOptions);
}

TEST_F(UserMenuManagerTest, MessagesBecomeRequests)
{
    const int32_t cases[][2] = {{0, 9},   {1, 11},  {2, 12},  {3, 10},  {10, 5}, {11, 7},  {12, 8},
                                {13, 6},  {16, 21}, {30, 13}, {31, 24}, {48, 41}, {49, 42}, {5, vdr::kNoRequest},
                                {50, vdr::kNoRequest}};
    for (const auto& c : cases) {
        manager->pendingRequest = vdr::kNoRequest;
        manager->OnSceneMessage(c[0], 7);
        EXPECT_EQ(manager->pendingRequest, c[1]) << "message " << c[0];
    }
}

TEST_F(UserMenuManagerTest, ALoadedSceneIsFrozenUnderTheFadingWindowThenRuns)
{
    StandInScene* scene = run(30, vdr::SCREEN_SCENE);
    scene->setStatus(vdr::GAME_STATUS_PLAY);
    manager->RequestScreen(20);
    manager->UpdateLoadingWindow();
    manager->OnFrame();
    EXPECT_EQ(manager->screenState, vdr::SCREEN_LOADED);
    // Not a level: paused for its frame, then given back the status it had.
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"frame 9"}));
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);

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
    level->setStatus(vdr::GAME_STATUS_PLAY);
    manager->OnFrame();
    EXPECT_EQ(level->calls, (std::vector<std::string>{"frame 7"}));
}

TEST_F(UserMenuManagerTest, KeysActOnReleaseAndPointerPressesWaitOutTheLoading)
{
    StandInScene* scene = run(1);
    manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_DOWN, 27, 0, 27});
    manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_UP, 27, 0, 27});
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"keyUp 27", "keyDown 27"}));
    scene->calls.clear();

    for (int32_t state : {1, 2, 3, 4}) {
        manager->screenState = state;
        manager->inputSeen = false;
        manager->onPointerDown(5, 5, 1);
        manager->onPointerUp(5, 5, 1);
        manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_UP, 'A', 0, 'a'});
        EXPECT_TRUE(manager->inputSeen) << state;
    }
    EXPECT_TRUE(scene->calls.empty());
    manager->screenState = vdr::SCREEN_SCENE;
    manager->onPointerDown(5, 5, 1);
    manager->onPointerUp(5, 5, 1);
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"pointerDown", "pointerUp"}));
}

TEST_F(UserMenuManagerTest, FocusLossStopsTheClocksAndOnlyOtherScenesRestartThem)
{
    kel::Timer& timer = kel::Timer::instance();
    StandInScene* level = run(0);
    manager->OnDeviceMessage(4);
    EXPECT_FALSE(timer.clocks[kel::Timer::CLOCK_GAME].running);
    EXPECT_FALSE(timer.clocks[kel::Timer::CLOCK_LEVEL].running);
    manager->OnDeviceMessage(3);
    EXPECT_FALSE(timer.clocks[kel::Timer::CLOCK_GAME].running) << "a level restarts its clocks itself";
    EXPECT_EQ(level->calls, (std::vector<std::string>{"deactivate", "activate"}));

    run(28);
    manager->OnDeviceMessage(1);
    platform::AdvanceManualClock(500);
    manager->OnDeviceMessage(2);
    EXPECT_TRUE(timer.clocks[kel::Timer::CLOCK_GAME].running);
    EXPECT_EQ(timer.clocks[kel::Timer::CLOCK_GAME].lastTick, timer.now()) << "resumes without a jump";
    manager->OnDeviceMessage(7);
}

TEST_F(UserMenuManagerTest, LeavingALevelAsksForItAgain)
{
    StandInScene* level = run(2);
    manager->levelLocation = 2;
    level->statusStack.back() = vdr::GAME_STATUS_EXIT;
    manager->OnFrame();
    EXPECT_EQ(manager->currentScene, nullptr);
    EXPECT_EQ(manager->pendingRequest, 11) << "the request of location 2, carried out in the next frame";
}

} // namespace
