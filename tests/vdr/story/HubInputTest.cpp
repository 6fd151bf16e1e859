// The story hub's input in the running program: pointer, buttons and wheel through the platform's event path into the
// screen manager and a hub it opened; pick order, the givers' level choice and its OK, the player farm's places and
// help notes, the credits' click. The farm's hover rule alone is checked on the scene's own handler.
#include "../ui/PresenterFixture.h"
#include "LevelDriver.h"
#include "ProgramWalk.h"

#include "graphics/Camera.h"
#include "play/SceneMessage.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/HubLocations.h"
#include "story/SceneGameBrief.h"
#include "story/SceneMap.h"
#include "ui/AchievementsMenu.h"
#include "ui/BriefMenu.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using level_driver::LevelDriver;
using program_walk::Brief;

constexpr uint32_t kOpen = vdr::LevelRecord::FLAG_OPEN, kDone = vdr::LevelRecord::FLAG_COMPLETED | kOpen;

// Steps until done, clicking away the loading window in front of a freshly loaded scene.
template <typename Done>
bool StepUntil(LevelDriver& driver, Done done, int frames)
{
    return program_walk::StepUntilPastLoading(driver, done, frames);
}

// Only these levels are reached, by lid with their flags; every other one is shut.
void Reach(const std::map<uint32_t, uint32_t>& flagsByLid)
{
    for (auto& entry : vdr::ProfileManager::instance().levels) {
        const auto it = flagsByLid.find(entry.second->lid);
        entry.second->flags = it == flagsByLid.end() ? 0u : it->second;
    }
}

// Far enough in the story for every giver the tests click (the granddad, the farm's trader): the hubs place their
// givers by the newest open level.
std::map<uint32_t, uint32_t> StoryProgress()
{
    std::map<uint32_t, uint32_t> flags;
    for (uint32_t lid = 1; lid <= 22; ++lid)
        flags[lid] = lid < 22 ? kDone : kOpen;
    return flags;
}

// The real start-up to the main menu with a player past the first level.
void ToMainMenu(LevelDriver& driver, bool hintsOff = true)
{
    ASSERT_NO_FATAL_FAILURE(program_walk::StartUpWithPlayer(driver));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_NE(profile.findLevelByLid(22), nullptr);
    Reach(StoryProgress());
    profile.hintsOff = hintsOff ? 1 : 0;
    std::fill(std::begin(profile.hintShown), std::end(profile.hintShown), 0);
    profile.planetIcons[3] = 1;
}

// Opens a story scene as program_walk::OpenBrief does, then lets its camera settle for that many frames.
vdr::SceneGameBrief* Open(LevelDriver& driver, int32_t request, int32_t id, int settle = 20)
{
    vdr::SceneGameBrief* scene = program_walk::OpenBrief(driver, request, id);
    if (scene)
        driver.steps(settle);
    return scene;
}

// Keeps the givers where the test put them: no path moves them.
void HoldStill(vdr::SceneGameBrief* scene)
{
    for (kel::MOModel*& path : scene->hub->pathModels) {
        delete path;
        path = nullptr;
    }
}

kel::Vector3f At(const kel::MOModel* model)
{
    return {model->transform.m[12], model->transform.m[13], model->transform.m[14]};
}

// A point of the figure's body, above its feet.
kel::Vector3f Body(const kel::MOModel* model)
{
    const kel::Vector3f p = At(model);
    return {p.x, p.y, p.z + 60.0f};
}

void Stand(kel::MOModel* model, const kel::Vector3f& p)
{
    model->transform.m[12] = p.x, model->transform.m[13] = p.y, model->transform.m[14] = p.z;
}

struct Pixel {
    int x, y;
};

// The window pixel a world point shows at through the hub's camera of the last frame.
Pixel OnScreen(vdr::SceneGameBrief* scene, const kel::Vector3f& point)
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    renderer->applyCamera(scene->camera);
    kel::Matrix4f identity;
    kel::MatrixIdentity4x4(identity);
    kel::Vector3f out{};
    renderer->project(&point, &out, &identity, nullptr, nullptr);
    return {static_cast<int>(out.x), static_cast<int>(out.y)};
}

// The pointer moved over the point; the frame picks under it.
int32_t PointAt(LevelDriver& driver, vdr::SceneGameBrief* scene, const kel::Vector3f& point)
{
    const Pixel p = OnScreen(scene, point);
    platform::InjectMouseMove(kel::DeviceManager::instance().window, p.x, p.y);
    driver.step();
    return scene->hoveredPickId;
}

// A press and release of the button over the point, the pointer moved there a frame before.
void ClickOn(LevelDriver& driver, vdr::SceneGameBrief* scene, const kel::Vector3f& point, int button = 1)
{
    const Pixel p = OnScreen(scene, point);
    platform::InjectMouseMove(kel::DeviceManager::instance().window, p.x, p.y);
    driver.step();
    driver.clickPoint(p.x, p.y, button);
}

kel::Vector3f PlacePoint(vdr::SceneGameBrief* scene, int place)
{
    const kel::Matrix4f m = scene->hub->farmPlaceTags[place]->GetMatrix();
    return {m.m[12], m.m[13], m.m[14]};
}

// Moves the pointer onto a farm place until the frame picks it: from its centre, away from an earlier place whose
// sphere reaches over it. False when no point on that line picks it.
bool PointAtPlace(LevelDriver& driver, vdr::SceneGameBrief* scene, int place, Pixel& at)
{
    const int32_t wanted = 10 + place;
    const Pixel centre = OnScreen(scene, PlacePoint(scene, place));
    float dx = 0.0f, dy = 0.0f;
    HWND window = kel::DeviceManager::instance().window;
    for (int k = 0; k < 16; ++k) {
        at = {centre.x + static_cast<int>(dx * 10.0f * static_cast<float>(k)),
              centre.y + static_cast<int>(dy * 10.0f * static_cast<float>(k))};
        platform::InjectMouseMove(window, at.x, at.y);
        driver.step();
        const int32_t pick = scene->hoveredPickId;
        if (pick == wanted)
            return true;
        if (k > 0)
            continue;
        if (pick < 10 || pick > wanted)
            return false;
        const Pixel other = OnScreen(scene, PlacePoint(scene, pick - 10));
        dx = static_cast<float>(centre.x - other.x);
        dy = static_cast<float>(centre.y - other.y);
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length < 1.0f)
            return false;
        dx /= length;
        dy /= length;
    }
    return false;
}

kel::GUI::MenuManager* ScreenMenus(vdr::SceneGameBrief* scene)
{
    return scene->farmMenu ? scene->farmMenu->menus() : scene->briefMenu->presenterMenu();
}

// A left click in the middle of a control of a window.
void ClickControl(LevelDriver& driver, kel::GUI::MenuManager* menus, const char* window, const char* name)
{
    kel::GUI::Control* control = vdr::FindControl(menus->getWindow(window), name);
    ASSERT_NE(control, nullptr) << name;
    kel::Rect r;
    control->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
}

// The farm's help note read to its end through its next arrow; false when it stays open.
bool CloseHelpNote(LevelDriver& driver, vdr::SceneGameBrief* scene)
{
    for (int i = 0; i < 8 && scene->helpTextOpen; ++i) {
        driver.steps(30);
        ClickControl(driver, scene->farmMenu->presenterMenu(), "cutscene", "cutscene-next");
    }
    driver.steps(2);
    return !scene->helpTextOpen;
}

std::string CurrentLevel()
{
    const char* name = vdr::ProfileManager::instance().getCurrentLevelName();
    return name ? name : "-";
}

TEST(HubInputTest, TheFirstSphereInListOrderWinsAndActorsBeatTheFarmsPlaces)
{
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());
    vdr::SceneGameBrief* scene = Open(driver, vdr::REQUEST_GRAND_FARM_HUB, vdr::BRIEF_GRAND_FARM_HUB);
    ASSERT_NE(scene, nullptr);
    HoldStill(scene);
    kel::MOModel* granddad = scene->hub->actors[0];
    kel::MOModel* grandma = scene->hub->actors[1];
    ASSERT_TRUE(granddad && grandma && scene->camera);
    // The grandma stands between the camera and the granddad, on the same line of sight.
    const kel::Vector3f far = At(granddad), eye = scene->camera->getPosition();
    Stand(grandma, {far.x + (eye.x - far.x) * 0.3f, far.y + (eye.y - far.y) * 0.3f, far.z + (eye.z - far.z) * 0.3f});
    EXPECT_EQ(PointAt(driver, scene, far), 1) << "slot 0 beats the nearer slot 1";
    Stand(grandma, {far.x + 600.0f, far.y, far.z});
    driver.step();
    EXPECT_EQ(PointAt(driver, scene, At(grandma)), 2);
    driver.step();
    EXPECT_FLOAT_EQ(grandma->GetWrappedMeshAt(0)->material->getFloatState(kel::MS_HIGHLIGHT), 1.5f) << "lit";
    EXPECT_FLOAT_EQ(granddad->GetWrappedMeshAt(0)->material->getFloatState(kel::MS_HIGHLIGHT), 0.0f);
    EXPECT_EQ(PointAt(driver, scene, {far.x - 2000.0f, far.y + 3000.0f, 1500.0f}), 0) << "the sky";

    scene = Open(driver, vdr::REQUEST_PLAYER_FARM_HUB, vdr::BRIEF_PLAYER_FARM_HUB);
    ASSERT_NE(scene, nullptr);
    HoldStill(scene);
    kel::MOModel* trader = scene->hub->actors[0];
    ASSERT_NE(trader, nullptr);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(scene->hub->farmPlaceTags[i], nullptr);
        const kel::Vector3f place = PlacePoint(scene, i);
        Stand(trader, {place.x + 5000.0f, place.y, 0.0f});
        driver.step();
        // The gate's sphere reaches over the barn's: an earlier place may win, never a later one.
        const int32_t pick = PointAt(driver, scene, place);
        EXPECT_TRUE(pick >= 10 && pick <= 10 + i) << pick;
        if (i == 0) {
            EXPECT_EQ(pick, 10);
        }
        Stand(trader, place);
        driver.step();
        EXPECT_EQ(PointAt(driver, scene, place), 1) << "the trader in front of the place";
    }
}

// Each giver's click opens the question on its newest reached level; its cancel closes it. On the player's farm the OK
// then starts the chosen level at its own location.
TEST(HubInputTest, AGiversClickOffersItsNewestReachedLevelAndTheOkStartsItWhereItPlays)
{
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());
    struct Row {
        int32_t slot;
        std::map<uint32_t, uint32_t> reached;
        const char* chosen; // null: nothing offered
    };
    const std::map<uint32_t, uint32_t> grand = {{1, kDone}, {2, kDone}, {3, kDone}, {4, kOpen}, {14, kOpen}};
    const std::map<uint32_t, uint32_t> noTrader = {{1, kDone}, {2, kDone}, {3, kDone}, {4, kOpen}};
    const std::map<uint32_t, uint32_t> own = {{1, kDone}, {4, kOpen}, {14, kDone}, {22, kOpen}, {23, kDone}};
    struct Hub {
        int32_t request, id;
        std::vector<Row> rows;
    };
    const Hub hubs[] = {
        {vdr::REQUEST_GRAND_FARM_HUB,
         vdr::BRIEF_GRAND_FARM_HUB,
         {{0, grand, "level_14"}, {1, grand, "level_14"}, {0, noTrader, "level_04"}, {1, {}, nullptr}}},
        // The trader's newest reached level, completed or not; the player's newest open, not completed one.
        {vdr::REQUEST_PLAYER_FARM_HUB, vdr::BRIEF_PLAYER_FARM_HUB, {{0, own, "level_14"}, {1, own, "level_22"}}},
    };
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    vdr::SceneGameBrief* scene = nullptr;
    for (const Hub& hub : hubs) {
        Reach(StoryProgress());
        scene = Open(driver, hub.request, hub.id);
        ASSERT_NE(scene, nullptr);
        HoldStill(scene);
        for (const Row& row : hub.rows) {
            SCOPED_TRACE(std::to_string(hub.id) + " slot " + std::to_string(row.slot));
            Reach(row.reached);
            profile.currentLevel = -1;
            kel::MOModel* giver = scene->hub->actors[row.slot];
            ASSERT_NE(giver, nullptr);
            ClickOn(driver, scene, Body(giver));
            EXPECT_EQ(scene->briefScreen()->isConfirmationOpen(), row.chosen != nullptr);
            EXPECT_EQ(CurrentLevel(), row.chosen ? row.chosen : "-");
            if (scene->briefScreen()->isConfirmationOpen()) {
                driver.steps(10);
                ClickControl(driver, ScreenMenus(scene), "confirmation", "button-cancel-confirmation");
                driver.steps(10);
                EXPECT_FALSE(scene->briefScreen()->isConfirmationOpen());
            }
        }
    }
    // The last question again, answered with its OK: the hub leaves for the town's level.
    ClickOn(driver, scene, Body(scene->hub->actors[1]));
    ASSERT_TRUE(scene->briefScreen()->isConfirmationOpen());
    driver.steps(10);
    kel::GUI::MenuManager* menus = ScreenMenus(scene);
    scene = nullptr; // the OK's release deletes the hub
    ClickControl(driver, menus, "confirmation", "button-ok-confirmation");
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.level() != nullptr; }, 900)) << "the level starts";
    EXPECT_EQ(CurrentLevel(), "level_22");
    EXPECT_EQ(driver.level()->sceneKind, static_cast<uint32_t>(vdr::kLocationTown)) << "at its own location";
}

// The left button chooses, the right does nothing, the middle button reaches the zoom that only the wheel moves; the
// credits end on a left or right release only.
TEST(HubInputTest, ButtonsAndWheelOnAHubAndOnTheCredits)
{
    LevelDriver driver;
    ToMainMenu(driver);
    ASSERT_FALSE(HasFatalFailure());
    vdr::SceneGameBrief* scene = Open(driver, vdr::REQUEST_GRAND_FARM_HUB, vdr::BRIEF_GRAND_FARM_HUB);
    ASSERT_NE(scene, nullptr);
    HoldStill(scene);
    HWND window = kel::DeviceManager::instance().window;
    const kel::Vector3f giver = Body(scene->hub->actors[0]);
    struct Row {
        int button; // 0: a wheel notch away from the user, -1 one toward
        bool confirms;
        int zoomStep;
    };
    const Row rows[] = {{3, false, 0}, {2, false, 0}, {-1, false, 2}, {0, false, -2}, {1, true, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        const int32_t zoom = scene->zoomLevel;
        if (row.button > 0) {
            ClickOn(driver, scene, giver, row.button);
        } else {
            PointAt(driver, scene, giver);
            platform::InjectMouseWheel(window, row.button == 0 ? 1 : -1);
            driver.step();
        }
        EXPECT_EQ(scene->hoveredPickId, 1);
        EXPECT_EQ(scene->briefScreen()->isConfirmationOpen(), row.confirms);
        EXPECT_EQ(scene->zoomLevel - zoom, row.zoomStep);
    }
    // While the question is open the wheel does not zoom.
    const int32_t zoom = scene->zoomLevel;
    platform::InjectMouseWheel(window, -1);
    driver.step();
    EXPECT_EQ(scene->zoomLevel, zoom);

    // Middle button and wheel go by; then a left, or a right, release ends the credits.
    for (const int ending : {1, 3}) {
        SCOPED_TRACE(ending);
        vdr::SceneGameBrief* credits = Open(driver, vdr::REQUEST_CREDITS, vdr::BRIEF_CREDITS);
        ASSERT_NE(credits, nullptr);
        driver.clickPoint(640, 360, 2);
        platform::InjectMouseWheel(window, 1);
        platform::InjectMouseWheel(window, -1);
        driver.steps(3);
        EXPECT_EQ(Brief(driver), credits) << "still running";
        EXPECT_NE(credits->getStatus(), vdr::GAME_STATUS_EXIT);
        platform::InjectMouseButton(window, ending, true, 640, 360);
        driver.step();
        EXPECT_NE(credits->getStatus(), vdr::GAME_STATUS_EXIT) << "a press does not end them";
        platform::InjectMouseButton(window, ending, false, 640, 360);
        EXPECT_TRUE(StepUntil(driver, [&] { return Brief(driver) == nullptr; }, 300)) << "the release ends them";
    }
}

// The farm's first note holds the pointer until 2000 ms of game clock after the load; each place's click opens its
// screen and shows its note once; with hints off nothing shows and nothing waits.
TEST(HubInputTest, ThePlayerFarmsPlacesOpenTheirScreensAndItsHelpNotesShowOnce)
{
    LevelDriver driver;
    ToMainMenu(driver, false);
    ASSERT_FALSE(HasFatalFailure());
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    vdr::SceneGameBrief* scene = Open(driver, vdr::REQUEST_PLAYER_FARM_HUB, vdr::BRIEF_PLAYER_FARM_HUB, 0);
    ASSERT_NE(scene, nullptr);
    HoldStill(scene);
    const kel::Timer::SubClock& clock = kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME];
    vdr::TriggerRecord* main = scene->triggers.find("help_notification_farm_main");
    ASSERT_NE(main, nullptr);
    const uint32_t armedAt = main->stored.getUInt();
    ASSERT_LT(clock.time - armedAt, 1500u) << "the load and the loading window's wait are not 2 s long";
    // A click on the trader before the note is taken by nobody.
    ClickOn(driver, scene, Body(scene->hub->actors[0]));
    EXPECT_FALSE(scene->briefScreen()->isConfirmationOpen()) << "the click waits for the note";
    EXPECT_TRUE(scene->farmHelpPending);
    // The note shows in the frame whose game clock reaches 2000 ms after the load, not before.
    for (int i = 0; i < 60 && !scene->helpTextOpen; ++i) {
        driver.step(50);
        EXPECT_EQ(scene->helpTextOpen, clock.time - armedAt >= 2000u) << clock.time - armedAt;
    }
    ASSERT_TRUE(scene->helpTextOpen);
    EXPECT_FALSE(scene->farmHelpPending);
    EXPECT_EQ(profile.hintShown[35], 1);
    ASSERT_TRUE(CloseHelpNote(driver, scene));

    struct Row {
        int32_t place;
        uint32_t subScreen, helpIndex;
    };
    const Row rows[] = {{0, vdr::FARM_SUB_ACHIEVEMENTS, 36}, {1, vdr::FARM_SUB_EXCHANGE, 40},
                        {2, vdr::FARM_SUB_CUSTOMIZATION, 37}, {3, vdr::FARM_SUB_ENCYCLOPEDIA, 39},
                        {4, vdr::FARM_SUB_COLLECTIONS, 38}};
    // The trader stands far aside, so the places are what the pointer finds.
    vdr::SceneGameBrief* again = nullptr;
    for (const bool second : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE((second ? "again " : "") + std::to_string(row.place));
            vdr::SceneGameBrief* hub = second ? again : scene;
            Stand(hub->hub->actors[0], {0.0f, 0.0f, -5000.0f});
            Stand(hub->hub->actors[1], {0.0f, 0.0f, -5000.0f});
            Pixel at{};
            ASSERT_TRUE(PointAtPlace(driver, hub, row.place, at));
            driver.clickPoint(at.x, at.y);
            EXPECT_EQ(hub->farmMenu->subScreen, row.subScreen);
            EXPECT_EQ(hub->helpTextOpen, !second) << "its note shows on the first visit only";
            EXPECT_EQ(profile.hintShown[row.helpIndex], 1);
            if (hub->helpTextOpen) {
                ASSERT_TRUE(CloseHelpNote(driver, hub));
            }
            driver.key(VK_ESCAPE, true);
            driver.key(VK_ESCAPE, false);
            driver.steps(5);
            EXPECT_EQ(hub->farmMenu->subScreen, vdr::FARM_SUB_NONE);
        }
        if (!second) {
            // Another visit: the notes seen are not armed again.
            again = Open(driver, vdr::REQUEST_PLAYER_FARM_HUB, vdr::BRIEF_PLAYER_FARM_HUB);
            ASSERT_NE(again, nullptr);
            HoldStill(again);
            EXPECT_FALSE(again->farmHelpPending);
        }
    }

    // Hints off: no note at all, and the pointer is free at once.
    profile.hintsOff = 1;
    std::fill(std::begin(profile.hintShown), std::end(profile.hintShown), 0);
    scene = Open(driver, vdr::REQUEST_PLAYER_FARM_HUB, vdr::BRIEF_PLAYER_FARM_HUB);
    ASSERT_NE(scene, nullptr);
    HoldStill(scene);
    EXPECT_FALSE(scene->farmHelpPending);
    Stand(scene->hub->actors[0], {0.0f, 0.0f, -5000.0f});
    Stand(scene->hub->actors[1], {0.0f, 0.0f, -5000.0f});
    Pixel gallery{};
    ASSERT_TRUE(PointAtPlace(driver, scene, 0, gallery));
    driver.clickPoint(gallery.x, gallery.y);
    EXPECT_EQ(scene->farmMenu->subScreen, vdr::FARM_SUB_ACHIEVEMENTS);
    driver.steps(70);
    EXPECT_FALSE(scene->helpTextOpen);
    EXPECT_EQ(std::count(std::begin(profile.hintShown), std::end(profile.hintShown), 1), 0);
}

// Marks set in memory, the farm's first note by the hub and the map's by its load, are in the file the screen
// manager's save writes with its next request.
TEST(HubInputTest, HelpMarksOfAHubAndOfTheMapSurviveTheNextRequestsSave)
{
    LevelDriver driver;
    ToMainMenu(driver, false);
    ASSERT_FALSE(HasFatalFailure());
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_TRUE(profile.save());
    vdr::SceneGameBrief* scene = Open(driver, vdr::REQUEST_PLAYER_FARM_HUB, vdr::BRIEF_PLAYER_FARM_HUB, 0);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(StepUntil(driver, [&] { return scene->helpTextOpen; }, 100));
    ASSERT_EQ(profile.hintShown[35], 1);
    ASSERT_EQ(profile.hintShown[0], 0);

    driver.screens()->RequestScreen(vdr::REQUEST_WORLD_MAP);
    ASSERT_TRUE(StepUntil(driver, [&] {
        vdr::SceneGame* now = driver.screens()->currentScene;
        return now && now->sceneKind == vdr::SceneMap::kSceneId && driver.screens()->GetState() == vdr::SCREEN_SCENE;
    }, 600));
    EXPECT_EQ(profile.hintShown[0], 1) << "the map seen";
    driver.screens()->RequestScreen(vdr::REQUEST_MAP_TO_PLANET);
    driver.step();
    ASSERT_TRUE(profile.reload());
    EXPECT_EQ(profile.hintShown[35], 1) << "the farm's note";
    EXPECT_EQ(profile.hintShown[0], 1) << "the map";
}

// The farm's hover follows only a move along both axes: the scene's own handler, with the pick set by hand.
class FarmHoverTest : public presenter_test::PresenterFixture {};

TEST_F(FarmHoverTest, TheFarmsHoverFollowsOnlyAMoveAlongBothAxes)
{
    struct Owner : vdr::ISceneMessage {
        void UpdateLoadingProgress(int32_t) override {}
        void OnSceneMessage(int32_t, int32_t) override {}
        void PlayCutscene(int32_t) override {}
        int32_t GetState() override { return 0; }
    } owner;
    vdr::ProfileManager::instance().hintsOff = 1;
    vdr::SceneGameBrief scene(&owner, vdr::BRIEF_PLAYER_FARM_HUB);
    scene.load();
    scene.statusStack = {vdr::GAME_STATUS_PLAY};
    tick(16);
    scene.frame();
    const auto highlight = [&](const char* mesh) {
        kel::WrappedMesh* m = scene.sceneModel->GetWrappedMesh(mesh);
        return m && m->material ? m->material->getHighlight() : -1.0f;
    };
    struct Row {
        int32_t x, y, pickId;
        uint32_t place;
        const char* lit;
    };
    const Row rows[] = {
        {300, 300, 11, vdr::FARM_PLACE_SHOP, "qs_player_farm_shop"},
        {340, 300, 12, vdr::FARM_PLACE_SHOP, "qs_player_farm_shop"}, // horizontal only: unchanged
        {300, 260, 14, vdr::FARM_PLACE_SHOP, "qs_player_farm_shop"}, // x as at the last update: unchanged
        {360, 280, 12, vdr::FARM_PLACE_HOUSE, "qs_player_farm_pf_house"},
        {380, 290, 1, vdr::FARM_PLACE_NONE, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        scene.hoveredPickId = row.pickId;
        scene.onPointerMove(row.x, row.y);
        EXPECT_EQ(scene.farmMenu->hintPlace, row.place);
        for (const char* mesh : {"qs_player_farm_shop", "qs_player_farm_pf_house"})
            EXPECT_FLOAT_EQ(highlight(mesh), row.lit && std::string(row.lit) == mesh ? 1.5f : 0.0f) << mesh;
    }
}

} // namespace
