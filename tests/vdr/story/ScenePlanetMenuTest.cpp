// The planet behind the real program's start menus, driven through the platform layer's message path: drag and
// fling, the wheel's zoom levels and debounce, a click on a lit icon that flies there and opens the hub, what stops
// a flight, a release in the press's millisecond, a drag out of the window, no picking in the main menu or on an
// unopened location, keys that toggle nothing, the final help texts across a profile reload, and pictures.
#include "../../kel/graphics/DrawingSupport.h"
#include "LevelDriver.h"
#include "ProgramWalk.h"

#include "graphics/Camera.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "story/SceneGameBrief.h"
#include "story/ScenePlanet.h"
#include "ui/CutsceneMenu.h"
#include "ui/GameMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using level_driver::LevelDriver;

// The screen manager's back channel with every message counted on the way.
class CountingOwner : public vdr::ISceneMessage {
public:
    explicit CountingOwner(vdr::ISceneMessage* inner) : inner(inner) {}
    void UpdateLoadingProgress(int32_t percent) override { inner->UpdateLoadingProgress(percent); }
    void OnSceneMessage(int32_t code, int32_t param) override
    {
        messages.push_back(code);
        inner->OnSceneMessage(code, param);
    }
    void PlayCutscene(int32_t number) override { inner->PlayCutscene(number); }
    int32_t GetState() override { return inner->GetState(); }
    vdr::ISceneMessage* inner;
    std::vector<int32_t> messages;
};

// Steps until done, clicking away the loading window in front of a freshly loaded scene.
template <typename Done>
bool StepUntil(LevelDriver& driver, Done done, int frames)
{
    return program_walk::StepUntilPastLoading(driver, done, frames);
}

class ScenePlanetMenuTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (planet())
            planet()->owner = driver.screens();
    }

    // Start-up to the main menu with a profile of its own, hints off, the given locations reached.
    void toMainMenu(std::initializer_list<int> openedIcons = {})
    {
        ASSERT_NO_FATAL_FAILURE(program_walk::StartUpWithPlayer(driver));
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.hintsOff = 1;
        // The location flags in the profile's order: town, player's farm, village, grand farm.
        static const int kFlagOfIcon[5] = {-1, 0, 3, 2, 1};
        for (int icon : openedIcons)
            profile.planetIcons[kFlagOfIcon[icon]] = 1;
        counting = std::make_unique<CountingOwner>(driver.screens());
        planet()->owner = counting.get();
    }
    void toPlanetMenu(std::initializer_list<int> openedIcons = {})
    {
        toMainMenu(openedIcons);
        ASSERT_FALSE(HasFatalFailure());
        driver.screens()->RequestScreen(vdr::REQUEST_PLANET_MENU);
        ASSERT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_PLANET_MENU; }, 300));
        driver.steps(3);
    }

    vdr::ScenePlanet* planet() const { return driver.screens() ? driver.screens()->planetScene : nullptr; }
    static HWND window() { return kel::DeviceManager::instance().window; }

    // Where the icon's tag shows through the planet's camera.
    void iconPoint(int icon, int& x, int& y)
    {
        kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
        // The scene builds its view with y up.
        const kel::Vector3f up = renderer->upVector();
        renderer->setUpVector({0.0f, 1.0f, 0.0f});
        renderer->applyCamera(planet()->camera);
        kel::Matrix4f identity;
        kel::MatrixIdentity4x4(identity);
        const kel::Vector3f world = planet()->icons[static_cast<size_t>(icon - 1)].position;
        kel::Vector3f screen{0.0f, 0.0f, 0.0f};
        renderer->project(&world, &screen, &identity, nullptr, nullptr);
        x = static_cast<int>(std::lround(screen.x));
        y = static_cast<int>(std::lround(screen.y));
        renderer->setUpVector(up);
    }
    // The pointer over the icon and one frame, so that the next frame lights it.
    void hoverIcon(int icon, int& x, int& y)
    {
        iconPoint(icon, x, y);
        platform::InjectMouseMove(window(), x, y);
        driver.steps(2);
    }
    // Press and release on one pixel, delivered in one frame.
    void click(int x, int y)
    {
        platform::InjectMouseButton(window(), 1, true, x, y);
        platform::InjectMouseButton(window(), 1, false, x, y);
        driver.step();
    }

    LevelDriver driver;
    std::unique_ptr<CountingOwner> counting;
};

TEST_F(ScenePlanetMenuTest, TheWheelStepsFourDistancesAndIgnoresEventsWithin200Ms)
{
    toPlanetMenu();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(planet()->sounds.has("menu_theme1"));
    EXPECT_TRUE(planet()->sounds.has("satelite"));
    platform::InjectMouseMove(window(), 640, 400);
    driver.step();
    struct Row {
        uint32_t waitMs;
        int notches; // positive: away from the player, closer in
        int32_t level;
        float distance;
    };
    const Row rows[] = {
        {300, 1, 2, 1466.6667f}, {100, 1, 2, 1466.6667f}, {100, 1, 2, 1466.6667f}, {300, 1, 1, 1033.3334f},
        {300, 1, 0, 600.0f},     {300, 1, 0, 600.0f},     {150, -1, 0, 600.0f},    {300, -1, 1, 1033.3334f},
        {300, -1, 2, 1466.6667f}, {300, -1, 3, 1900.0f},  {300, -1, 3, 1900.0f},
    };
    for (const Row& row : rows) {
        platform::AdvanceManualClock(row.waitMs);
        platform::InjectMouseWheel(window(), row.notches);
        driver.step(0);
        EXPECT_EQ(planet()->zoomLevel, row.level) << "after " << row.waitMs << " ms";
        EXPECT_FLOAT_EQ(planet()->targetDistance, row.distance);
    }
    // Zoomed in, the camera comes close and sinks; ten seconds without input take it back out.
    for (int i = 0; i < 2; ++i) {
        platform::AdvanceManualClock(300);
        platform::InjectMouseWheel(window(), 1);
        driver.step(0);
    }
    ASSERT_EQ(planet()->zoomLevel, 1);
    ASSERT_TRUE(StepUntil(driver, [&] { return planet()->camera->getPosition().z == 1033.3334f; }, 200));
    EXPECT_EQ(planet()->camera->getTarget().z, 0.0f);
    ASSERT_TRUE(StepUntil(driver, [&] { return planet()->zoomLevel == 3; }, 400));
    EXPECT_TRUE(StepUntil(driver, [&] { return planet()->camera->getPosition().z == 1900.0f; }, 200));
}

TEST_F(ScenePlanetMenuTest, AClickOnALitIconFliesThereSendsOneMessageOnArrivalAndTheHubOpens)
{
    toPlanetMenu({1});
    ASSERT_FALSE(HasFatalFailure());
    int x = 0, y = 0;
    hoverIcon(1, x, y);
    EXPECT_EQ(planet()->hoveredIcon, 1);
    click(x, y);
    EXPECT_TRUE(planet()->flying);
    EXPECT_EQ(planet()->flyTargetIndex, 1);
    EXPECT_EQ(planet()->targetDistance, 600.0f);
    EXPECT_EQ(planet()->spinSpeed, 0.005f) << "the drag did not move: no fling";
    // Within ten seconds the sky turns to the town's orientation and the camera comes to 600.
    ASSERT_TRUE(StepUntil(driver, [&] { return !planet()->flying; }, 400));
    EXPECT_EQ(counting->messages, std::vector<int32_t>{10});
    EXPECT_EQ(planet()->camera->getPosition().z, 600.0f);
    EXPECT_FLOAT_EQ(planet()->camera->getPosition().y, -400.0f);
    // The sky at the town's orientation, but for the one idle step the frame's camera step took after arrival.
    const kel::Quaternion now = kel::MatrixToQuaternion(planet()->orientation);
    const kel::Quaternion town0 = planet()->locationOrientations[0];
    const float dot = now.x * town0.x + now.y * town0.y + now.z * town0.z + now.w * town0.w;
    EXPECT_GT(std::fabs(dot), 0.9999f);
    const auto town = [&] {
        auto* hub = dynamic_cast<vdr::SceneGameBrief*>(driver.screens()->currentScene);
        return hub && hub->sceneId == vdr::BRIEF_TOWN_HUB && driver.screens()->GetState() == vdr::SCREEN_SCENE;
    };
    EXPECT_TRUE(StepUntil(driver, town, 900)) << "state " << driver.screens()->GetState();
    EXPECT_EQ(counting->messages, std::vector<int32_t>{10}) << "exactly one message";
}

TEST_F(ScenePlanetMenuTest, APressOrTheWheelStopsAFlight)
{
    toPlanetMenu({1, 4});
    ASSERT_FALSE(HasFatalFailure());
    int x = 0, y = 0;
    hoverIcon(4, x, y);
    click(x, y);
    ASSERT_TRUE(planet()->flying);
    EXPECT_EQ(planet()->flyTargetIndex, 2);
    driver.steps(10);
    platform::InjectMouseButton(window(), 1, true, 100, 650);
    driver.step();
    EXPECT_FALSE(planet()->flying) << "a press";
    platform::InjectMouseButton(window(), 1, false, 100, 650);
    driver.step();

    hoverIcon(1, x, y);
    click(x, y);
    ASSERT_TRUE(planet()->flying);
    driver.steps(10);
    platform::AdvanceManualClock(300);
    platform::InjectMouseWheel(window(), -1);
    driver.step();
    EXPECT_FALSE(planet()->flying) << "the wheel";
    // The camera keeps the distance of the wheel's level: 3, far out.
    EXPECT_EQ(planet()->targetDistance, 1900.0f);
    driver.steps(120);
    EXPECT_EQ(planet()->camera->getPosition().z, 1900.0f);
    EXPECT_TRUE(counting->messages.empty());
}

TEST_F(ScenePlanetMenuTest, ADragTurnsTheSkyAFlingKeepsItTurningAndAReleaseInThePressMillisecondIsNoFling)
{
    toPlanetMenu();
    ASSERT_FALSE(HasFatalFailure());
    platform::InjectMouseMove(window(), 300, 300);
    platform::InjectMouseButton(window(), 1, true, 300, 300);
    driver.step();
    ASSERT_TRUE(planet()->dragging);
    for (int i = 1; i <= 5; ++i) {
        platform::InjectMouseMove(window(), 300 + 30 * i, 300 + 5 * i);
        driver.step(5);
    }
    const kel::Matrix4f dragged = planet()->orientation;
    EXPECT_NE(dragged.m[0], 1.0f) << "the drag turned the sky";
    platform::InjectMouseButton(window(), 1, false, 450, 325);
    driver.step(5);
    EXPECT_FALSE(planet()->dragging);
    EXPECT_GT(planet()->spinSpeed, 0.005f);
    EXPECT_LE(planet()->spinSpeed, 0.1f);
    EXPECT_FALSE(planet()->dragQuaternion.x == 0 && planet()->dragQuaternion.y == 0 &&
                 planet()->dragQuaternion.z == 0 && planet()->dragQuaternion.w == 1)
        << "a fling remains";
    const kel::Matrix4f released = planet()->orientation;
    driver.steps(10);
    EXPECT_NE(planet()->orientation.m[0], released.m[0]) << "the fling keeps turning";
    EXPECT_TRUE(counting->messages.empty());

    // Press and release in one millisecond: the slowest spin, a sound sky.
    click(310, 300);
    ASSERT_EQ(planet()->pressPosition[0], 310.0f) << "the press reached the scene";
    EXPECT_EQ(planet()->spinSpeed, 0.005f);
    driver.steps(5);
    for (float v : planet()->orientation.m)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_FALSE(planet()->flying);
}

TEST_F(ScenePlanetMenuTest, ADragThatLeavesTheWindowEndsThereAsAReleaseAtThePressPoint)
{
    toPlanetMenu({1});
    ASSERT_FALSE(HasFatalFailure());
    int x = 0, y = 0;
    // Pressed beside every icon: the drag ends out of the window and nothing flies.
    hoverIcon(1, x, y);
    platform::InjectMouseMove(window(), 300, 300);
    driver.steps(2);
    ASSERT_EQ(planet()->hoveredIcon, 0);
    platform::InjectMouseButton(window(), 1, true, 300, 300);
    driver.step();
    ASSERT_TRUE(planet()->dragging);
    platform::InjectMouseMove(window(), -40, 300);
    driver.step();
    EXPECT_FALSE(planet()->dragging) << "the drag ends as the pointer leaves";
    EXPECT_FALSE(planet()->flying);
    platform::InjectMouseMove(window(), 300, 300);
    platform::InjectMouseButton(window(), 1, false, 300, 300);
    driver.step();
    EXPECT_FALSE(planet()->flying);

    // Pressed on a lit icon: the release made at the press point is a click on it, and the flight starts.
    hoverIcon(1, x, y);
    ASSERT_EQ(planet()->hoveredIcon, 1);
    platform::InjectMouseButton(window(), 1, true, x, y);
    driver.step();
    ASSERT_TRUE(planet()->dragging);
    platform::InjectMouseMove(window(), -40, y);
    driver.step();
    EXPECT_FALSE(planet()->dragging);
    EXPECT_TRUE(planet()->flying);
    EXPECT_EQ(planet()->flyTargetIndex, 1);
    // The real release, once the pointer is back, is no second click.
    platform::InjectMouseMove(window(), x, y);
    platform::InjectMouseButton(window(), 1, false, x, y);
    driver.step();
    ASSERT_TRUE(StepUntil(driver, [&] { return !planet()->flying; }, 400));
    EXPECT_EQ(counting->messages, std::vector<int32_t>{10});
}

TEST_F(ScenePlanetMenuTest, NothingLightsInTheMainMenuOrOnAnUnopenedLocationAndKeysToggleNothing)
{
    toMainMenu({1});
    ASSERT_FALSE(HasFatalFailure());
    int x = 0, y = 0;
    hoverIcon(1, x, y);
    EXPECT_EQ(planet()->hoveredIcon, 0) << "main menu";
    driver.screens()->RequestScreen(vdr::REQUEST_PLANET_MENU);
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_PLANET_MENU; }, 300));
    hoverIcon(1, x, y);
    EXPECT_EQ(planet()->hoveredIcon, 1) << "planet menu, town reached";
    int x2 = 0, y2 = 0;
    hoverIcon(2, x2, y2);
    EXPECT_EQ(planet()->hoveredIcon, 0) << "the grand farm is not reached";
    click(x2, y2);
    EXPECT_FALSE(planet()->flying);
    for (BYTE key = VK_F1; key <= VK_F8; ++key) {
        driver.key(key, true);
        driver.key(key, false);
    }
    driver.step();
    const bool switches[9] = {planet()->drawScene,  planet()->drawPlanet,   planet()->drawTrees,
                              planet()->drawWater,  planet()->drawGrass,    planet()->drawStones,
                              planet()->drawClouds, planet()->drawSkyboxOn, planet()->spareSwitch};
    for (bool on : switches)
        EXPECT_TRUE(on);
}

TEST_F(ScenePlanetMenuTest, TheFinalHelpTextsShowOnceAndStayGoneAfterTheProfileIsReadAgain)
{
    toMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.hintsOff = 0;
    vdr::LevelRecord* last = profile.findLevelByLid(90);
    ASSERT_NE(last, nullptr);
    last->flags |= vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED;
    driver.screens()->RequestScreen(vdr::REQUEST_PLANET_MENU);
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_PLANET_MENU; }, 300));
    ASSERT_TRUE(planet()->isShowingHelp());
    driver.steps(40);
    renderer_test::ExpectMatchesReference("../../../vdr/story/reference/planet_final_help",
                                          renderer_test::ReadRenderTarget(kel::DeviceManager::instance().renderer->getDevice()));
    vdr::CutsceneMenu* presenter = planet()->helpPresenter;
    kel::GUI::Control* next = vdr::FindControl(presenter->presenterMenu()->getWindow("cutscene"), "cutscene-next");
    ASSERT_NE(next, nullptr);
    for (const char16_t* text : {u"$description_27", u"$description_42"}) {
        EXPECT_EQ(presenter->storedText, text);
        kel::GUI::ControlEvent clickEvent;
        clickEvent.code = kel::GUI::EVENT_CLICK;
        presenter->onControlEvent(next, clickEvent);
        presenter->onControlEvent(next, clickEvent);
        driver.clickPoint(30, 30);
    }
    EXPECT_FALSE(planet()->isShowingHelp());
    EXPECT_EQ(profile.hintShown[41], 1);
    profile.hintShown[41] = 0;
    ASSERT_TRUE(profile.reload());
    EXPECT_EQ(profile.hintShown[41], 1) << "saved";
    planet()->enterPlanetMenu();
    EXPECT_FALSE(planet()->isShowingHelp());
}

TEST_F(ScenePlanetMenuTest, PicturesOfTheMainMenuAndOfAFlight)
{
    toMainMenu({1, 2, 3, 4});
    ASSERT_FALSE(HasFatalFailure());
    driver.steps(60);
    const auto readBack = [] {
        return renderer_test::ReadRenderTarget(kel::DeviceManager::instance().renderer->getDevice());
    };
    renderer_test::ExpectMatchesReference("../../../vdr/story/reference/planet_main_menu", readBack());
    driver.screens()->RequestScreen(vdr::REQUEST_PLANET_MENU);
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.screens()->GetState() == vdr::SCREEN_PLANET_MENU; }, 300));
    int x = 0, y = 0;
    hoverIcon(3, x, y);
    click(x, y);
    ASSERT_TRUE(planet()->flying);
    driver.steps(120);
    renderer_test::ExpectMatchesReference("../../../vdr/story/reference/planet_mid_flight", readBack());
}

} // namespace
