// The results fireworks on the manual clock with a seeded rand: the fills by medal, relaunches until the show is done,
// gold's confetti falling on, nothing for an attempt without a medal, and the last level's fade and single exit.
#include "../ui/HudFixture.h"

#include "LevelSceneSupport.h"
#include "core/DeviceManager.h"
#include "play/SceneGamePlay.h"
#include "resource/MOModel.h"
#include "win32/crt.h"

#include <array>
#include <string>

namespace {

constexpr float kFps = 20.0f; // 50 ms a frame

class FireworksTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        scene = std::make_unique<vdr::SceneGamePlay>(&owner, vdr::kLocationPlayerFarm, profile());
        scene->statusStack.back() = vdr::GAME_STATUS_RESULTS_SCREEN;
        savedFps = kel::DeviceManager::instance().fps;
        kel::DeviceManager::instance().fps = kFps;
        crt::srand(7);
    }
    void TearDown() override
    {
        kel::DeviceManager::instance().fps = savedFps;
        scene.reset();
        profile().lastMedal = 0;
        HudFixture::TearDown();
    }
    // What the show did over `seconds`: the time of its last launch and how many frames confetti was added in.
    struct Show {
        float lastLaunch = -1.0f;
        int launches = 0;
        size_t mostConfetti = 0;
    };
    Show play(float seconds)
    {
        Show show;
        std::vector<bool> playing;
        for (int frame = 0; frame < static_cast<int>(seconds * kFps); ++frame) {
            scene->drawResultFireworks();
            playing.resize(scene->fireworkShells.size(), false);
            for (size_t i = 0; i < scene->fireworkShells.size(); ++i) {
                const kel::MOModel* main = scene->fireworkShells[i]->main;
                const bool now = main && main->playing;
                // A launch restarts the burst: from still to playing, or its clip back near the start.
                if (now && !playing[i]) {
                    show.lastLaunch = scene->fireworkTimer;
                    ++show.launches;
                }
                playing[i] = now;
            }
            show.mostConfetti = std::max(show.mostConfetti, scene->confettiPieces.size());
        }
        return show;
    }

    level_test::QuietOwner owner;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    float savedFps = 0.0f;
};

TEST_F(FireworksTest, MedalsFillTheShowAndRelaunchesStopWhenItIsDone)
{
    struct Case {
        uint32_t medal;
        size_t shells;
        float doneAt;
        bool confetti;
    } cases[] = {{1, 4, 3.0f, false}, {2, 6, 5.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.medal);
        scene->clearFireworks();
        scene->clearConfetti();
        profile().lastMedal = c.medal;
        const Show show = play(12.0f);
        EXPECT_EQ(scene->fireworkShells.size(), c.shells);
        for (const auto& shell : scene->fireworkShells) {
            ASSERT_NE(shell->main, nullptr) << "every burst model loads";
            EXPECT_TRUE(shell->scattered);
        }
        EXPECT_GT(show.launches, 0);
        EXPECT_LE(show.lastLaunch, c.doneAt + 0.05f);
        EXPECT_GT(show.lastLaunch, c.doneAt - 2.0f) << "bursts go on until close to the end";
        EXPECT_EQ(show.mostConfetti > 0, c.confetti);
    }
}

TEST_F(FireworksTest, GoldConfettiKeepsFallingAfterTheShowIsDoneAndLeavesTheScreen)
{
    profile().lastMedal = 2;
    play(5.0f);
    const size_t falling = scene->confettiPieces.size();
    ASSERT_GT(falling, 0u);
    play(0.5f);
    EXPECT_GT(scene->confettiPieces.size(), 0u);
    EXPECT_LE(scene->confettiPieces.size(), falling) << "no new piece once done";
    // The slowest piece falls 100 px a second over 720 px.
    play(8.0f);
    EXPECT_TRUE(scene->confettiPieces.empty());
}

TEST_F(FireworksTest, AMedalFlagWithoutAMedalLaunchesNothing)
{
    profile().lastMedal = 0;
    const Show show = play(5.0f);
    EXPECT_EQ(show.launches, 0);
    EXPECT_TRUE(scene->confettiPieces.empty());
}

TEST_F(FireworksTest, TheLastLevelFadesOutAndIsLeftOnceAt255)
{
    scene->levelIndex = 89;
    profile().lastMedal = 2;
    int exits = 0;
    float doneAt = -1.0f, leftAt = -1.0f;
    for (int frame = 1; frame <= 20 * static_cast<int>(kFps); ++frame) {
        if (scene->getStatus() != vdr::GAME_STATUS_RESULTS_SCREEN)
            break;
        scene->drawResultFireworks();
        const float t = frame / kFps;
        if (doneAt < 0 && scene->finaleFade > 210.0f)
            doneAt = t;
        if (scene->getStatus() == vdr::GAME_STATUS_EXIT) {
            ++exits;
            leftAt = t;
        }
    }
    EXPECT_EQ(scene->fireworkShells.size(), 17u);
    EXPECT_FALSE(scene->fireworkShells.front()->scattered) << "the rocket spray rises from the bottom centre";
    EXPECT_NEAR(doneAt, 14.0f, 0.1f);
    EXPECT_NEAR(leftAt, 17.0f, 0.1f);
    EXPECT_EQ(exits, 1);
    EXPECT_FLOAT_EQ(scene->finaleFade, 255.0f);
    // Drawn again after the exit (a frame that still shows the results), it does not leave twice.
    scene->statusStack.back() = vdr::GAME_STATUS_RESULTS_SCREEN;
    scene->drawResultFireworks();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_RESULTS_SCREEN);
}

// Each spin's turns for a quarter turn (a = pi/2), against rotations written out by hand: each turn multiplies the
// piece's matrix from the left, so the second turn named stands on the left of the product.
TEST(ConfettiSpinTest, EachSpinTurnsItsAxesInItsOrderAndSense)
{
    using M3 = std::array<std::array<float, 3>, 3>;
    const M3 x = {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}, xBack = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
    const M3 y = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}, yBack = {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
    const M3 z = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, zBack = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    auto times = [](const M3& a, const M3& b) {
        M3 out{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    out[i][j] += a[i][k] * b[k][j];
        return out;
    };
    const M3 expected[] = {x, y, z, times(y, x), times(z, y), times(x, y), times(yBack, xBack), times(zBack, yBack),
                           times(xBack, zBack)};
    for (int spin = 1; spin <= 9; ++spin) {
        SCOPED_TRACE(spin);
        vdr::SceneGamePlay::ConfettiPiece piece;
        kel::MatrixIdentity4x4(piece.matrix);
        piece.spin = spin;
        vdr::SceneGamePlay::spinConfetti(piece, kel::kPi / 2.0f);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(piece.matrix.m[4 * i + j], expected[spin - 1][i][j], 1e-6f) << i << "," << j;
    }
}

// A gold show's frame at 2 s, drawn over black at 320 x 240: bursts and falling streamers.
class FireworksPictureTest : public FireworksTest {
protected:
    unsigned screenWidth() const override { return 320; }
    unsigned screenHeight() const override { return 240; }
};

TEST_F(FireworksPictureTest, AGoldFrameAtTwoSeconds)
{
    profile().lastMedal = 2;
    for (int frame = 0; frame < static_cast<int>(2.0f * kFps); ++frame) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        scene->drawResultFireworks();
    }
    ASSERT_FALSE(scene->confettiPieces.empty());
    renderer_test::ExpectMatchesReference("../../../vdr/play/reference/fireworks_gold_2s", readBack());
}

} // namespace
