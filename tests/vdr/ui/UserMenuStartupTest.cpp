// The start-up logo list and screen and the loading pictures, without a window: logo.ini lines, the grey fade,
// the logo timing with its frame cap and skip, the picture numbers by scene kind, the cutscene numbers.
#include "FreshState.h"
#include "core/DeviceManager.h"
#include "resource/ContentManager.h"
#include "ui/UserMenuManager.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vdr::LogoRecord;
using vdr::ParseLogoList;

const char* const kMaker = "store/textures/ui/uilogo/logo_orvent.png";

TEST(LogoListTest, LinesBecomeLogosWithTheMakersLast)
{
    struct Case {
        const char* text;
        std::vector<std::string> paths;
        float show0, fade0;
    };
    const Case cases[] = {
        {"", {kMaker}, 0.55f, 0.35f},
        {"a=1.5;0.5;x.png\n", {"x.png", kMaker}, 1.5f, 0.5f},
        {"a=1.5;0.5;x.png\r\nb=2;1;y.png\r\n", {"x.png", "y.png", kMaker}, 1.5f, 0.5f},
        {"#a=1;1;x.png\n# anything\nb= 3 ;2s;y.png", {"y.png", kMaker}, 3.0f, 2.0f},
        // A line without "=" and an empty middle line each add an empty logo of no time.
        {"no equals here\n\nc=1;1;z.png\n", {"", "", "z.png", kMaker}, 0.0f, 0.0f},
        // A missing ";" empties the field it ends and every one after it.
        {"a=1;x.png\n", {"", kMaker}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<LogoRecord> logos = ParseLogoList(c.text);
        std::vector<std::string> paths;
        for (const LogoRecord& logo : logos) {
            paths.push_back(logo.path);
            EXPECT_EQ(logo.elapsed, 0.0f);
        }
        EXPECT_EQ(paths, c.paths) << c.text;
        ASSERT_FALSE(logos.empty());
        EXPECT_FLOAT_EQ(logos[0].showSeconds, c.show0) << c.text;
        EXPECT_FLOAT_EQ(logos[0].fadeSeconds, c.fade0) << c.text;
        EXPECT_FLOAT_EQ(logos.back().showSeconds, 0.55f);
        EXPECT_FLOAT_EQ(logos.back().fadeSeconds, 0.35f);
    }
}

TEST(LoadingPictureTest, NumbersFollowTheSceneKind)
{
    struct Case {
        int32_t kind, selector, level, number;
    };
    const Case cases[] = {
        {29, 8, 40, 0},  {29, 12, 40, 0}, {29, 19, 40, 0},  {29, 26, 40, 7}, {29, 27, 40, 89}, {29, 31, 40, 0},
        {4, 12, 40, 1},  {5, 19, 40, 1},  {6, 9, 40, 15},   {7, -1, 40, 1},  {7, 25, 40, 1},   {30, 8, 40, 1},
        {0, 8, 40, 40},  {3, 26, 12, 12}, {31, 31, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vdr::LoadingPictureNumber(c.kind, c.selector, c.level), c.number)
            << "kind " << c.kind << " selector " << c.selector;
}

class LogoScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UseManualClock(1000);
        kel::DeviceManager& device = kel::DeviceManager::instance();
        saved = {device.width, device.height, device.fps};
        device.width = 1280;
        device.height = 720;
        // What the screens load here, with no device, goes with the test: a later test's device must make its own.
        kel::ContentManager::instance().PushResourceGroup("LogoScreenTest");
        manager = std::make_unique<vdr::UserMenuManager>();
    }
    void TearDown() override
    {
        manager.reset();
        testing_support::WaitForPreloads();
        kel::ContentManager::instance().PopResourceGroup();
        // The loading window that follows the logos loads the skin with no device to make its atlases on: it must
        // not stay cached, without them, for a later test's device.
        kel::ContentManager::instance().releaseSkins();
        kel::DeviceManager& device = kel::DeviceManager::instance();
        device.width = saved.width;
        device.height = saved.height;
        device.fps = saved.fps;
    }
    std::unique_ptr<vdr::UserMenuManager> manager;
    struct {
        uint32_t width, height;
        float fps;
    } saved{};
};

TEST_F(LogoScreenTest, WithoutALogoFileOnlyTheMakersLogoShows)
{
    // The test folder has no store/logo.ini.
    ASSERT_EQ(manager->logos.size(), 1u);
    EXPECT_EQ(manager->logos[0].path, kMaker);
}

TEST_F(LogoScreenTest, GreyFadesInBeforeTheLogosWhichAdvanceByAtMostAThirtiethPerFrame)
{
    std::vector<int32_t> greys;
    for (int i = 0; i < 26; ++i) {
        greys.push_back(manager->backgroundGrey);
        manager->DrawLogos();
    }
    EXPECT_EQ(greys.front(), 0);
    EXPECT_EQ(greys.back(), 250);
    EXPECT_EQ(manager->backgroundGrey, 255);

    manager->logos = ParseLogoList("a=1;1;x.png\n");
    kel::DeviceManager::instance().fps = 2.0f; // half-second frames
    manager->DrawLogos();
    EXPECT_FLOAT_EQ(manager->logos[0].elapsed, 1.0f / 30.0f) << "a slow frame counts as 1/30 s";

    // A click skips to the next logo at once; a key does not.
    manager->OnKey(kel::KeyEvent{kel::KeyEvent::ACTION_UP, 'A', 0, 'a'});
    EXPECT_EQ(manager->logoIndex, 0u);
    manager->onPointerDown(10, 10, 1);
    EXPECT_EQ(manager->logoIndex, 1u);
    manager->DrawLogos();
    EXPECT_GT(manager->logos[1].elapsed, 0.0f) << "the maker's logo fades in over the first";
    manager->onPointerDown(10, 10, 1);
    EXPECT_EQ(manager->logoIndex, 2u);
    manager->onPointerDown(10, 10, 1);
    EXPECT_EQ(manager->logoIndex, 2u) << "no logo past the last";
}

TEST_F(LogoScreenTest, EachLogoFadesInThenShowsThenTheLoadingWindowFollows)
{
    manager->backgroundGrey = 255;
    manager->logos = ParseLogoList("");
    kel::DeviceManager::instance().fps = 30.0f;
    int frames = 0;
    while (manager->screenState == vdr::SCREEN_LOGOS && frames < 1000) {
        manager->DrawLogos();
        ++frames;
    }
    // 0.35 s of fade-in and 0.55 s shown, at 30 frames a second, then the frame that ends the screen.
    EXPECT_NEAR(frames, 29, 2);
    EXPECT_NE(manager->screenState, vdr::SCREEN_LOGOS);
}

TEST_F(LogoScreenTest, CutsceneNumbersOutsideOneToEighteenChangeNothing)
{
    for (int32_t number : {0, 19, -3}) {
        manager->PlayCutscene(number);
        EXPECT_EQ(manager->currentScene, nullptr);
        EXPECT_EQ(manager->cutsceneSelector, 31);
        EXPECT_EQ(manager->sceneKind, 31);
    }
}

} // namespace
