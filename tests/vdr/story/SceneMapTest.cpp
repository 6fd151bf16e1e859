// The world-map scene on the real ground model: givers' panels at their tags with the nudges per screen size, the
// first-visit help by the profile, the icons by the location flags, the trees by their tags, the clouds by their
// feature, Escape and F1 with the developer marker file in the working folder.
#include "../ui/HudFixture.h"
#include "LogCapture.h"

#include "core/FeatureConfig.h"
#include "gui/Button.h"
#include "gui/List.h"
#include "gui/Skin.h"
#include "gui/Window.h"
#include "play/SceneMessage.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/MapTreeTag.h"
#include "story/SceneMap.h"
#include "ui/MapMenu.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace {

// Checks vdr::SceneMap through its fields, its GUI controls and the requests it sends to this
// owner, which records codes instead of acting on them. Two tests need no scene and walk tables
// through GiverNudge() and ParseMapTreeTag(). The others use SceneMapTest: SetUp() swaps the
// profile's levels for three small records, a test adjusts flags or features, and make() then
// builds, loads and draws the scene once. The profile, the feature table and the working folder
// are shared by the whole process, so what a test changes there has to be put back before the next
// one runs.
class RecordingOwner : public vdr::ISceneMessage, public vdr::IScreenManager {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t code, int32_t) override { messages.push_back(code); }
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 13; }
    void RequestScreen(int32_t code) override { requests.push_back(code); }
    std::vector<int32_t> messages, requests;
};

TEST(SceneMapNudge, EachScreenSizeMovesItsGiversAndTheChefAlways)
{
    struct {
        int32_t giver, width, height;
        float dx, dy;
    } cases[] = {{0, 1024, 768, 28, 0},   {1, 1024, 768, -28, 0},  {3, 1024, 768, 20, -10}, {5, 1024, 768, -50, -10},
                 {8, 1024, 768, 0, -10},  {4, 1280, 1024, -50, -10}, {4, 1024, 768, 0, 0},   {0, 1920, 1080, -30, 0},
                 {1, 1920, 1080, 30, 0},  {0, 1280, 720, 0, 0},    {6, 1280, 720, 50, 0},   {6, 1024, 768, 50, 0}};
    for (const auto& c : cases) {
        // Both start at -1, a value no row expects, so a row of zeros such as giver 4 at 1024x768
        // passes only if GiverNudge() writes the zeros itself.
        float dx = -1, dy = -1;
        vdr::SceneMap::GiverNudge(c.giver, c.width, c.height, dx, dy);
        EXPECT_FLOAT_EQ(dx, c.dx) << c.giver << " at " << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(dy, c.dy) << c.giver << " at " << c.width << "x" << c.height;
    }
}

// The number in the tag counts from 1 and the result from 0, so "_2_autumn" gives tree 1. A
// missing number and 0 both give tree 0. Numbers above 4, negative ones and one too long for an
// integer give -1. The season is read even when the number is refused ("_-2_winter" is -1 with
// winter), and winter wins over autumn when both words are there.
TEST(SceneMapTreeTags, TheNumberPicksTheTreeModelAndTheWordItsSeason)
{
    const struct {
        const char* tag;
        int32_t tree;
        vdr::MapTreeSeason season;
    } cases[] = {
        {"tag_planet_tree_2_autumn", 1, vdr::MAP_TREE_AUTUMN},
        {"tag_planet_tree_1", 0, vdr::MAP_TREE_NORMAL},
        {"tag_planet_tree_4_winter_3", 3, vdr::MAP_TREE_WINTER},
        {"tag_planet_tree_3_winter_autumn", 2, vdr::MAP_TREE_WINTER},
        {"tag_planet_tree", 0, vdr::MAP_TREE_NORMAL},
        {"tag_planet_tree_autumn", 0, vdr::MAP_TREE_AUTUMN},
        {"tag_planet_tree_0", 0, vdr::MAP_TREE_NORMAL},
        {"tag_planet_tree_5", -1, vdr::MAP_TREE_NORMAL},
        {"tag_planet_tree_7", -1, vdr::MAP_TREE_NORMAL},
        {"tag_planet_tree_-1", -1, vdr::MAP_TREE_NORMAL},
        {"tag_planet_tree_-2_winter", -1, vdr::MAP_TREE_WINTER},
        {"tag_planet_tree_99999999999999999999999", -1, vdr::MAP_TREE_NORMAL},
        {"tag_planet_trees_2", 0, vdr::MAP_TREE_NORMAL},
    };
    for (const auto& c : cases) {
        const vdr::MapTreeTag at = vdr::ParseMapTreeTag(c.tag);
        EXPECT_EQ(at.tree, c.tree) << c.tag;
        EXPECT_EQ(at.season, c.season) << c.tag;
    }
}

// Fixture with two givers that have levels: giver 0 with an open and a locked one, giver 6 with a
// locked one. Tests that need another giver add a level before make(), because the panels are
// built from the records.
class SceneMapTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The swap moves ownership of the real records into savedLevels and leaves the profile
        // with an empty map; no record is copied or destroyed.
        std::swap(savedLevels, profile().levels);
        // Entry 0 says the map was seen and entry 2 that a level was chosen. Both must be 0, with
        // hints on, for the first-visit help to appear.
        std::memset(profile().hintShown, 0, sizeof profile().hintShown);
        profile().hintsOff = 0;
        // The flags are only saved here, not cleared; the icon test zeroes them itself before it
        // builds the scene.
        std::memcpy(savedIcons, profile().planetIcons, sizeof savedIcons);
        addLevel(1, 0, vdr::LevelRecord::FLAG_OPEN);
        addLevel(2, 0, 0);
        addLevel(3, 6, 0);
    }
    void TearDown() override
    {
        // The scene goes first, while the records it was built from are still in the profile.
        scene.reset();
        std::memcpy(profile().planetIcons, savedIcons, sizeof savedIcons);
        // The cloud test replaces the feature table with parse(), and the instance outlives the
        // test, so the table is loaded again.
        kel::FeatureConfig::instance().load();
        std::swap(savedLevels, profile().levels);
        // After the swap the test's records sit in savedLevels and die with the fixture; a cached
        // pointer to one of them would dangle.
        profile().cached = nullptr;
        HudFixture::TearDown();
    }
    // The lid also serves as index and as part of the name, which is the map key, so adding the
    // same lid twice replaces the first record.
    void addLevel(uint32_t lid, int32_t giver, uint32_t flags)
    {
        auto record = std::make_unique<vdr::LevelRecord>();
        record->index = lid;
        record->lid = lid;
        record->giver = giver;
        record->name = "level_" + std::to_string(lid);
        record->localizedName = "$title_" + record->name;
        record->scene = "scene_town";
        record->flags = flags;
        // std::move is only a cast: the pointer is emptied inside the assignment, after
        // record->name has been read for the key.
        profile().levels[record->name] = std::move(record);
        profile().cached = nullptr;
    }
    // Can be called again within a test. The new scene is constructed before the old one is
    // destroyed, but load() runs with the old one gone. The single frame matters to tests of state
    // that is applied while drawing.
    void make()
    {
        scene = std::make_unique<vdr::SceneMap>(&owner);
        scene->load();
        scene->frame();
    }
    // The givers' panels are found in the menu's container, the help and the developer buttons in
    // the map window. Each call looks the control up again, so it also works after a resize has
    // rebuilt the panels.
    kel::GUI::Control* inBox(const char* name) { return scene->mapMenu->container()->getControl(name); }
    kel::GUI::Control* inMap(const char* name) { return scene->mapMenu->mapWindow()->getControl(name); }

    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    uint8_t savedIcons[4] = {};
    RecordingOwner owner;
    std::unique_ptr<vdr::SceneMap> scene;
};

TEST_F(SceneMapTest, GiversWithLevelsGetOnePanelAtTheirTagAndTheHelpShowsUntilALevelIsChosen)
{
    make();
    ASSERT_NE(scene->giverTags[0], nullptr);
    ASSERT_NE(scene->giverTags[6], nullptr);
    // Counting children by their first five characters catches a panel that was built twice, which
    // a lookup by name would not show.
    size_t lists = 0;
    for (kel::GUI::Control* c : scene->mapMenu->container()->GetChildren())
        lists += std::strncmp(c->get_name(), "list-", 5) == 0;
    EXPECT_EQ(lists, 2u) << "only the granddad and the chef have levels";
    EXPECT_EQ(inBox("list-1"), nullptr);
    const kel::Vector3f grandpa = scene->giverTags[0]->position, chef = scene->giverTags[6]->position;
    kel::GUI::Control* list0 = inBox("list-0");
    kel::GUI::Control* list6 = inBox("list-6");
    ASSERT_TRUE(list0 && list6);
    // Giver 0 stands exactly on its tag here, while giver 6 is moved right by the 50 that
    // GiverNudge() gives it.
    EXPECT_FLOAT_EQ(list0->x, grandpa.x);
    EXPECT_FLOAT_EQ(list0->y, grandpa.y);
    EXPECT_FLOAT_EQ(list6->x, chef.x + 50.0f);
    EXPECT_FLOAT_EQ(list6->z, chef.z);
    EXPECT_TRUE(inMap("help-info")->visible && inMap("help-text")->visible);
    EXPECT_EQ(profile().hintShown[0], 1) << "the planet menu stops pointing at the map";

    // Won with gold meanwhile: the rebuild after a resize reads the records again.
    profile().findLevelByLid(1)->flags |= vdr::LevelRecord::FLAG_COMPLETED | vdr::LevelRecord::FLAG_SILVER |
                                          vdr::LevelRecord::FLAG_GOLD;
    scene->onResize(1280, 720);
    scene->frame();
    lists = 0;
    for (kel::GUI::Control* c : scene->mapMenu->container()->GetChildren())
        lists += std::strncmp(c->get_name(), "list-", 5) == 0;
    EXPECT_EQ(lists, 2u) << "a resize builds the panels anew";
    // Fetched by name again, since list0 from above belongs to the panels that the resize
    // replaced.
    auto* rebuilt = dynamic_cast<kel::GUI::List*>(inBox("list-0"));
    ASSERT_NE(rebuilt, nullptr);
    auto* first = dynamic_cast<kel::GUI::Button*>(rebuilt->items->getControl("button-level-1"));
    ASSERT_NE(first, nullptr);
    // The skin is looked up with the button's own kind, and the element pointers are compared: the
    // button must use the very element the gold skin holds.
    kel::GUI::Skin* gold = scene->mapMenu->menus->skins()->FindSkin(first->kind, "button-map-gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(first->element, gold->FindElement("button-body")) << "the gold medal's skin";

    // With a level chosen, a newly built scene must hide both parts of the help; the negated "or"
    // fails if either is still visible.
    profile().hintShown[2] = 1;
    make();
    EXPECT_FALSE(inMap("help-info")->visible || inMap("help-text")->visible);
}

TEST_F(SceneMapTest, TheHelpShowsWithHintsOnUntilALevelIsChosenAndOnlyHintsOnMarkTheMapSeen)
{
    const struct {
        uint8_t hintsOff, levelChosen;
        bool shown;
        uint8_t mapSeen;
    } cases[] = {{0, 0, true, 1}, {0, 1, false, 1}, {1, 0, false, 0}, {1, 1, false, 0}};
    for (const auto& c : cases) {
        profile().hintsOff = c.hintsOff;
        // Cleared for each row, or the 1 left by the second row would make the third, which
        // expects 0, fail.
        profile().hintShown[0] = 0;
        profile().hintShown[2] = c.levelChosen;
        make();
        // The flags are bytes and would print as characters without the conversion to int.
        EXPECT_EQ(inMap("help-info")->visible, c.shown) << int(c.hintsOff) << " " << int(c.levelChosen);
        EXPECT_EQ(inMap("help-text")->visible, c.shown) << int(c.hintsOff) << " " << int(c.levelChosen);
        EXPECT_EQ(profile().hintShown[0], c.mapSeen) << int(c.hintsOff) << " " << int(c.levelChosen);
    }
}

TEST_F(SceneMapTest, TheGroundCarriesEveryGiverTagTheFourIconsAndTreesOfEachModelAndSeason)
{
    // Must exist before make(), because the messages it counts are written during load().
    testing_support::LogCapture log;
    make();
    EXPECT_EQ(log.count("SceneMap::load()"), 0) << "no tag or mesh is missing";
    for (int g = 0; g < vdr::SceneMap::kGivers; ++g) {
        EXPECT_NE(scene->giverTags[g], nullptr) << vdr::SceneMap::kGiverTags[g];
    }
    for (kel::MOMesh* icon : scene->iconMeshes) {
        EXPECT_NE(icon, nullptr);
    }
    std::set<std::pair<int32_t, int32_t>> kinds;
    for (kel::MOTag* tag : scene->groundModel->GetTagsByPrefix("tag_planet_tree")) {
        const vdr::MapTreeTag at = vdr::ParseMapTreeTag(tag->name);
        EXPECT_GE(at.tree, 0) << tag->name;
        kinds.insert({at.tree, at.season});
    }
    // The pairs are split into two sets, so the test asks that each of the four trees and each of
    // the three seasons occurs somewhere, not that all twelve combinations do.
    std::set<int32_t> trees, seasons;
    for (const auto& k : kinds) {
        trees.insert(k.first);
        seasons.insert(k.second);
    }
    EXPECT_EQ(trees, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(seasons, (std::set<int32_t>{vdr::MAP_TREE_NORMAL, vdr::MAP_TREE_AUTUMN, vdr::MAP_TREE_WINTER}));
    for (kel::MOModel* tree : scene->treeModels) {
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(tree->playing && tree->looping && tree->currentAnimation) << "each tree plays \"process\"";
    }
    ASSERT_NE(scene->waveModel, nullptr);
    EXPECT_TRUE(scene->waveModel->playing && scene->waveModel->currentAnimation);
    ASSERT_NE(scene->envCloudsModel, nullptr);
    EXPECT_TRUE(scene->envCloudsModel->playing && scene->envCloudsModel->currentAnimation);
}

TEST_F(SceneMapTest, AGiverWhoseTagIsMissingGetsNoPanel)
{
    addLevel(4, 3, vdr::LevelRecord::FLAG_OPEN);
    make();
    // The panel has to exist first; only then does its absence after the resize follow from the
    // missing tag.
    ASSERT_NE(inBox("list-3"), nullptr);
    scene->giverTags[3] = nullptr;
    // No frame is drawn before the lookups, so onResize() itself must drop the old panels and
    // build the new ones.
    scene->onResize(1280, 720);
    EXPECT_EQ(inBox("list-3"), nullptr);
    EXPECT_NE(inBox("list-0"), nullptr);
    EXPECT_NE(inBox("list-6"), nullptr);
}

// Each icon follows its own location flag, one frame late: the ground draws before the flags are applied.
TEST_F(SceneMapTest, EachIconShowsFromTheFrameAfterItsLocationFlagIsRaised)
{
    // Flags and icons are numbered differently: 0 and 2 match, while 1 and 3 trade places, so flag
    // 3 lights icon index 1, the mesh "planet_icon_2".
    const struct {
        int flag; // index of planetIcons: 0 town, 1 player farm, 2 village, 3 grand farm
        int icon; // "planet_icon_<icon + 1>"
    } cases[] = {{0, 0}, {3, 1}, {2, 2}, {1, 3}};
    std::memset(profile().planetIcons, 0, sizeof profile().planetIcons);
    make();
    for (kel::MOMesh* icon : scene->iconMeshes) {
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->visible);
    }
    for (const auto& c : cases) {
        std::memset(profile().planetIcons, 0, sizeof profile().planetIcons);
        profile().planetIcons[c.flag] = 1;
        // The flag is already up, but the mesh changes only in frame(). No row repeats an icon, so
        // the one still lit from the row before cannot disturb this check.
        EXPECT_FALSE(scene->iconMeshes[c.icon]->visible) << "not before a frame";
        scene->frame();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(scene->iconMeshes[i]->visible, i == c.icon) << "flag " << c.flag << ", icon " << i + 1;
        }
    }
    // Flag 1 is the one raised by the last row, so clearing it leaves no flag set.
    profile().planetIcons[1] = 0;
    scene->frame();
    EXPECT_FALSE(scene->iconMeshes[3]->visible) << "a flag cleared hides its icon again";
}

TEST_F(SceneMapTest, WithoutTheCloudFeatureTheCloudsStandWhileTheSeaAndTheTreesMove)
{
    for (bool clouds : {false, true}) {
        // In the table an X turns the feature on and a dash turns it off. It is parsed before
        // make(), so each pass has a new scene under its own setting.
        kel::FeatureConfig::instance().parse(clouds ? "metha,Feature type\nX,SCENE_MAP_CLOUD\n"
                                                    : "metha,Feature type\n-,SCENE_MAP_CLOUD\n");
        make();
        const float cloud = scene->envCloudsModel->animationClock, sea = scene->waveModel->animationClock;
        float trees[4];
        for (int i = 0; i < 4; ++i)
            trees[i] = scene->treeModels[i]->animationClock;
        // The order counts: the manual clock moves, the timer takes over the new time, and only
        // then can the frame advance the animations by it.
        platform::AdvanceManualClock(250);
        kel::Timer::instance().update();
        scene->frame();
        // One comparison covers both passes: the cloud clock must have changed exactly when the
        // feature is on.
        EXPECT_EQ(scene->envCloudsModel->animationClock != cloud, clouds) << "clouds " << clouds;
        EXPECT_NE(scene->waveModel->animationClock, sea) << "clouds " << clouds;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NE(scene->treeModels[i]->animationClock, trees[i]) << "tree " << i + 1;
        }
    }
}

TEST_F(SceneMapTest, EscapeAsksForThePlanetAndF1OpensEveryLevelOnlyWithTheMarkerFile)
{
    make();
    kel::GUI::KeyData f1;
    // 0x70 is the virtual key code of F1, and 0x1B further down that of Escape.
    f1.virtualKey = 0x70;
    // Relies on the starting folder holding no marker file, so that this press changes nothing.
    scene->onKeyDown(f1);
    EXPECT_FALSE(inMap("button-cheat-cutscene-1")->visible);

    const std::string game = kel::GetCurrentFolder();
    const std::string own = testing_support::MakeTempFolder("scene_map_marker");
    std::FILE* marker = std::fopen((own + "/pumpkinrodeo.kiwi").c_str(), "w");
    // Checked before the folder is changed, so a failure returns with the working folder
    // untouched.
    ASSERT_NE(marker, nullptr);
    // Nothing is written to the marker: its presence is enough.
    std::fclose(marker);
    kel::ChangeFolder(own.c_str());
    scene->onKeyDown(f1);
    // The working folder belongs to the whole process. It is restored right after the key press,
    // before any assertion could return early and leave later relative paths pointing at the
    // temporary folder.
    kel::ChangeFolder(game.c_str());
    EXPECT_TRUE(inMap("button-cheat-cutscene-1")->visible);
    auto* list0 = dynamic_cast<kel::GUI::List*>(inBox("list-0"));
    ASSERT_NE(list0, nullptr);
    // Level 2 was added without FLAG_OPEN, so only developer mode can have enabled its button.
    kel::GUI::Control* locked = list0->items->getControl("button-level-2");
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->enabled) << "a locked level can be started in developer mode";

    kel::GUI::KeyData escape;
    escape.virtualKey = 0x1B;
    scene->onKeyDown(escape);
    // Comparing the whole list also shows that neither press of F1 asked for a screen.
    EXPECT_EQ(owner.requests, (std::vector<int32_t>{4}));
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_TO_OPEN) << "the map never changes its status";
    EXPECT_TRUE(owner.messages.empty());
}

} // namespace
