// The story hub's input on store content: pick order, the givers' level lists, buttons, the player farm's places and
// help notes, the credits' click.
#include "../ui/PresenterFixture.h"

#include "core/Timer.h"
#include "graphics/Camera.h"
#include "play/SceneMessage.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/HubLocations.h"
#include "story/SceneGameBrief.h"
#include "ui/AchievementsMenu.h"
#include "ui/BriefMenu.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class RecordingOwner : public vdr::ISceneMessage {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t code, int32_t) override { messages.push_back(code); }
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 0; }
    std::vector<int32_t> messages;
};

struct Level {
    const char* name;
    uint32_t lid;
    int32_t giver;
    uint32_t flags;
};

constexpr uint32_t kOpen = vdr::LevelRecord::FLAG_OPEN, kDone = vdr::LevelRecord::FLAG_COMPLETED;

class HubInputTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        savedLevels.swap(profile.levels);
        savedCached = profile.cached;
        savedCurrent = profile.currentLevel;
        profile.hintsOff = 1;
    }
    void TearDown() override
    {
        scene.reset();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.levels.swap(savedLevels);
        profile.cached = savedCached;
        profile.currentLevel = savedCurrent;
        PresenterFixture::TearDown();
    }
    // The database holds these levels, indexed in the given order.
    static void levels(const std::vector<Level>& rows)
    {
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.levels.clear();
        profile.cached = nullptr;
        uint32_t index = 0;
        for (const Level& row : rows) {
            auto record = std::make_unique<vdr::LevelRecord>();
            record->index = index++;
            record->lid = row.lid;
            record->name = row.name;
            record->localizedName = std::string("$title_") + row.name;
            record->giver = row.giver;
            record->flags = row.flags;
            profile.levels[record->name] = std::move(record);
        }
    }
    void make(int32_t id)
    {
        scene.reset();
        owner.messages.clear();
        scene = std::make_unique<vdr::SceneGameBrief>(&owner, id);
        scene->load();
        scene->statusStack = {vdr::GAME_STATUS_PLAY};
    }
    void frame(uint32_t ms = 16)
    {
        tick(ms);
        scene->frame();
    }
    // The pixel the point shows at, through last frame's camera.
    kel::Vector3f onScreen(const kel::Vector3f& point)
    {
        kel::Matrix4f identity;
        kel::MatrixIdentity4x4(identity);
        kel::Vector3f out{};
        // The screen's drawing left its own 2D matrices.
        renderer->applyCamera(scene->camera);
        renderer->project(&point, &out, &identity, nullptr, nullptr);
        return out;
    }
    int32_t pickAt(const kel::Vector3f& point)
    {
        const kel::Vector3f p = onScreen(point);
        scene->onPointerMove(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
        frame();
        return scene->hoveredPickId;
    }
    static kel::Vector3f at(const kel::MOModel* model)
    {
        return {model->transform.m[12], model->transform.m[13], model->transform.m[14]};
    }
    static void stand(kel::MOModel* model, const kel::Vector3f& p)
    {
        model->transform.m[12] = p.x, model->transform.m[13] = p.y, model->transform.m[14] = p.z;
    }
    vdr::IBriefScene* screen() const { return scene->briefScreen(); }
    // Keeps the givers where the test put them: no path moves them.
    void holdStill()
    {
        for (kel::MOModel*& path : scene->hub->pathModels) {
            delete path;
            path = nullptr;
        }
    }

    RecordingOwner owner;
    std::unique_ptr<vdr::SceneGameBrief> scene;
    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    vdr::LevelRecord* savedCached = nullptr;
    int32_t savedCurrent = -1;
};

TEST_F(HubInputTest, TheFirstSphereInListOrderWinsWhateverLiesNearer)
{
    levels({{"l95", 95, vdr::GIVER_GRANDDAD, kOpen}});
    make(vdr::BRIEF_GRAND_FARM_HUB);
    holdStill();
    frame();
    kel::MOModel* granddad = scene->hub->actors[0];
    kel::MOModel* grandma = scene->hub->actors[1];
    ASSERT_TRUE(granddad && grandma && scene->camera);
    // The grandma stands between the camera and the granddad, on the same line of sight.
    const kel::Vector3f far = at(granddad), eye = scene->camera->getPosition();
    stand(grandma, {far.x + (eye.x - far.x) * 0.3f, far.y + (eye.y - far.y) * 0.3f, far.z + (eye.z - far.z) * 0.3f});
    EXPECT_EQ(pickAt(far), 1) << "slot 0 beats the nearer slot 1";
    stand(grandma, {far.x + 600.0f, far.y, far.z});
    EXPECT_EQ(pickAt(at(grandma)), 2);
    EXPECT_EQ(pickAt({far.x - 2000.0f, far.y + 3000.0f, 1500.0f}), 0) << "the sky";
    // The hovered giver lights up, the others not.
    EXPECT_FLOAT_EQ(grandma->GetWrappedMeshAt(0)->material->getFloatState(kel::MS_HIGHLIGHT), 1.5f);
}

TEST_F(HubInputTest, OnThePlayerFarmActorsBeatTheBuildingsAndEachPlaceHasItsId)
{
    levels({{"l30", 30, vdr::GIVER_TRADER, kOpen}});
    make(vdr::BRIEF_PLAYER_FARM_HUB);
    holdStill();
    frame();
    kel::MOModel* trader = scene->hub->actors[0];
    ASSERT_NE(trader, nullptr);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(scene->hub->farmPlaceTags[i], nullptr);
        const kel::Matrix4f m = scene->hub->farmPlaceTags[i]->GetMatrix();
        stand(trader, {m.m[12] + 5000.0f, m.m[13], 0.0f});
        // The gate's sphere reaches over the barn's: an earlier place may win, never a later one.
        const int32_t pick = pickAt({m.m[12], m.m[13], m.m[14]});
        EXPECT_TRUE(pick >= 10 && pick <= 10 + i) << pick;
        if (i == 0) {
            EXPECT_EQ(pick, 10);
        }
        stand(trader, {m.m[12], m.m[13], m.m[14]});
        EXPECT_EQ(pickAt({m.m[12], m.m[13], m.m[14]}), 1) << "the trader in front of the place";
    }
}

TEST_F(HubInputTest, TheFarmsHoverFollowsOnlyAMoveAlongBothAxes)
{
    make(vdr::BRIEF_PLAYER_FARM_HUB);
    frame();
    const auto highlight = [&](const char* mesh) {
        kel::WrappedMesh* m = scene->sceneModel->GetWrappedMesh(mesh);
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
        scene->hoveredPickId = row.pickId;
        scene->onPointerMove(row.x, row.y);
        EXPECT_EQ(scene->farmMenu->hintPlace, row.place);
        for (const char* mesh : {"qs_player_farm_shop", "qs_player_farm_pf_house"})
            EXPECT_FLOAT_EQ(highlight(mesh), row.lit && std::string(row.lit) == mesh ? 1.5f : 0.0f) << mesh;
    }
}

TEST_F(HubInputTest, AGiversClickOffersItsNewestReachedLevelForConfirmation)
{
    struct Row {
        int32_t id, pickId;
        std::vector<Level> levels;
        const char* chosen; // null: nothing offered
    };
    const std::vector<Level> farm = {{"g1", 8, vdr::GIVER_GRANDDAD, kDone}, {"g2", 9, vdr::GIVER_GRANDDAD, kOpen},
                                     {"t1", 20, vdr::GIVER_TRADER, kOpen}, {"t2", 21, vdr::GIVER_TRADER, 0},
                                     {"a1", 81, vdr::GIVER_ALIEN, kOpen}};
    const std::vector<Level> noTrader = {{"g1", 8, vdr::GIVER_GRANDDAD, kDone}, {"g2", 9, vdr::GIVER_GRANDDAD, kOpen},
                                         {"t2", 21, vdr::GIVER_TRADER, 0}};
    const std::vector<Level> own = {{"g1", 8, vdr::GIVER_GRANDDAD, kOpen}, {"t1", 20, vdr::GIVER_TRADER, kDone},
                                    {"c1", 21, vdr::GIVER_CHEF, kOpen}, {"t2", 22, vdr::GIVER_TRADER, kDone}};
    const Row rows[] = {
        {vdr::BRIEF_GRAND_FARM_HUB, 1, farm, "t1"},     {vdr::BRIEF_GRAND_FARM_HUB, 2, farm, "t1"},
        {vdr::BRIEF_GRAND_FARM_HUB, 1, noTrader, "g2"}, {vdr::BRIEF_GRAND_FARM_HUB, 3, farm, "a1"},
        {vdr::BRIEF_GRAND_FARM_HUB, 4, farm, nullptr},  {vdr::BRIEF_PLAYER_FARM_HUB, 1, own, "t2"},
        {vdr::BRIEF_PLAYER_FARM_HUB, 2, own, "c1"},     {vdr::BRIEF_TOWN_HUB, 1, own, "c1"},
        {vdr::BRIEF_TOWN_HUB, 2, own, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.id) + " pick " + std::to_string(row.pickId));
        levels(row.levels);
        make(row.id);
        frame();
        vdr::ProfileManager::instance().currentLevel = -1;
        scene->hoveredPickId = row.pickId;
        scene->onPointerUp(5, 5, 1);
        ASSERT_NE(screen(), nullptr);
        EXPECT_EQ(screen()->isConfirmationOpen(), row.chosen != nullptr);
        const char* current = vdr::ProfileManager::instance().getCurrentLevelName();
        EXPECT_EQ(std::string(current ? current : "-"), row.chosen ? row.chosen : "-");
    }
}

TEST_F(HubInputTest, OnlyTheLeftButtonChoosesAndOnlyTheWheelZooms)
{
    levels({{"g2", 9, vdr::GIVER_GRANDDAD, kOpen}});
    struct Row {
        int32_t button;
        bool confirms, zooms;
    };
    for (const Row& row : {Row{1, true, false}, Row{2, false, false}, Row{3, false, false}, Row{4, false, true},
                           Row{5, false, true}}) {
        SCOPED_TRACE(row.button);
        make(vdr::BRIEF_GRAND_FARM_HUB);
        frame();
        scene->zoomLevel = 2;
        scene->hoveredPickId = 1;
        scene->onPointerUp(5, 5, row.button);
        EXPECT_EQ(screen()->isConfirmationOpen(), row.confirms);
        EXPECT_EQ(scene->zoomLevel != 2, row.zooms);
    }
    // While the question is open a further click chooses nothing and the wheel does not zoom.
    const int32_t zoom = scene->zoomLevel;
    screen()->showLevelConfirmation("$title_g2");
    scene->onPointerUp(5, 5, 4);
    EXPECT_EQ(scene->zoomLevel, zoom);
}

TEST_F(HubInputTest, TheCreditsEndOnALeftOrRightReleaseOnly)
{
    for (const int32_t button : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(button);
        vdr::SceneGameBrief credits(&owner, vdr::BRIEF_CREDITS);
        credits.statusStack = {vdr::GAME_STATUS_PLAY};
        credits.onPointerUp(10, 10, button);
        EXPECT_EQ(credits.getStatus() == vdr::GAME_STATUS_EXIT, button == 1 || button == 3);
    }
}

TEST_F(HubInputTest, APlaceOpensItsScreenAndShowsItsHelpNoteOnce)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.hintsOff = 0;
    struct Row {
        int32_t pickId;
        uint32_t subScreen, helpIndex;
    };
    const Row rows[] = {{10, vdr::FARM_SUB_ACHIEVEMENTS, 36}, {11, vdr::FARM_SUB_EXCHANGE, 40},
                        {12, vdr::FARM_SUB_CUSTOMIZATION, 37}, {13, vdr::FARM_SUB_ENCYCLOPEDIA, 39},
                        {14, vdr::FARM_SUB_COLLECTIONS, 38}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pickId);
        // The farm's own note seen already: the pointer is free from the start.
        std::fill(std::begin(profile.hintShown), std::end(profile.hintShown), 0);
        profile.hintShown[35] = 1;
        make(vdr::BRIEF_PLAYER_FARM_HUB);
        EXPECT_FALSE(scene->farmHelpPending);
        frame();
        scene->hoveredPickId = row.pickId;
        scene->onPointerUp(5, 5, 1);
        EXPECT_EQ(scene->farmMenu->subScreen, row.subScreen);
        EXPECT_TRUE(scene->helpTextOpen) << "its note shows";
        EXPECT_EQ(profile.hintShown[row.helpIndex], 1) << "and is marked seen";
        // A second visit in another hub shows nothing: the note is not armed again.
        make(vdr::BRIEF_PLAYER_FARM_HUB);
        frame();
        scene->hoveredPickId = row.pickId;
        scene->onPointerUp(5, 5, 1);
        EXPECT_EQ(scene->farmMenu->subScreen, row.subScreen);
        EXPECT_FALSE(scene->helpTextOpen);
    }
}

TEST_F(HubInputTest, TheFarmsFirstNoteHoldsThePointerUntilTwoSecondsOfGameClockShowIt)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    levels({{"l30", 30, vdr::GIVER_TRADER, kOpen}});
    for (const bool hintsOff : {true, false}) {
        SCOPED_TRACE(hintsOff ? "hints off" : "hints on");
        profile.hintsOff = hintsOff ? 1 : 0;
        std::fill(std::begin(profile.hintShown), std::end(profile.hintShown), 0);
        make(vdr::BRIEF_PLAYER_FARM_HUB);
        EXPECT_EQ(scene->farmHelpPending, !hintsOff);
        frame(1000);
        frame(900);
        scene->hoveredPickId = 1;
        scene->onPointerUp(5, 5, 1);
        EXPECT_EQ(screen()->isConfirmationOpen(), hintsOff) << "a click waits for the note";
        frame(100);
        EXPECT_EQ(scene->helpTextOpen, !hintsOff) << "2000 ms after the load";
        EXPECT_FALSE(scene->farmHelpPending);
        EXPECT_EQ(profile.hintShown[35], hintsOff ? 0 : 1);
    }
}

} // namespace
