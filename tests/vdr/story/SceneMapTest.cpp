// The world-map scene on the real ground model: givers' panels at their tags with the nudges per screen size, the
// first-visit help by the profile, Escape and F1 with the developer marker file in the working folder.
#include "../ui/HudFixture.h"
#include "LogCapture.h"

#include "gui/Button.h"
#include "gui/List.h"
#include "gui/Skin.h"
#include "gui/Window.h"
#include "play/SceneMessage.h"
#include "resource/MOTag.h"
#include "story/SceneMap.h"
#include "ui/MapMenu.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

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
        float dx = -1, dy = -1;
        vdr::SceneMap::GiverNudge(c.giver, c.width, c.height, dx, dy);
        EXPECT_FLOAT_EQ(dx, c.dx) << c.giver << " at " << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(dy, c.dy) << c.giver << " at " << c.width << "x" << c.height;
    }
}

class SceneMapTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::swap(savedLevels, profile().levels);
        std::memset(profile().hintShown, 0, sizeof profile().hintShown);
        profile().hintsOff = 0;
        addLevel(1, 0, vdr::LevelRecord::FLAG_OPEN);
        addLevel(2, 0, 0);
        addLevel(3, 6, 0);
    }
    void TearDown() override
    {
        scene.reset();
        std::swap(savedLevels, profile().levels);
        profile().cached = nullptr;
        HudFixture::TearDown();
    }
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
        profile().levels[record->name] = std::move(record);
        profile().cached = nullptr;
    }
    void make()
    {
        scene = std::make_unique<vdr::SceneMap>(&owner);
        scene->load();
        scene->frame();
    }
    kel::GUI::Control* inBox(const char* name) { return scene->mapMenu->container()->getControl(name); }
    kel::GUI::Control* inMap(const char* name) { return scene->mapMenu->mapWindow()->getControl(name); }

    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    RecordingOwner owner;
    std::unique_ptr<vdr::SceneMap> scene;
};

TEST_F(SceneMapTest, GiversWithLevelsGetOnePanelAtTheirTagAndTheHelpShowsUntilALevelIsChosen)
{
    make();
    ASSERT_NE(scene->giverTags[0], nullptr);
    ASSERT_NE(scene->giverTags[6], nullptr);
    size_t lists = 0;
    for (kel::GUI::Control* c : scene->mapMenu->container()->GetChildren())
        lists += std::strncmp(c->get_name(), "list-", 5) == 0;
    EXPECT_EQ(lists, 2u) << "only the granddad and the chef have levels";
    EXPECT_EQ(inBox("list-1"), nullptr);
    const kel::Vector3f grandpa = scene->giverTags[0]->position, chef = scene->giverTags[6]->position;
    kel::GUI::Control* list0 = inBox("list-0");
    kel::GUI::Control* list6 = inBox("list-6");
    ASSERT_TRUE(list0 && list6);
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
    auto* rebuilt = dynamic_cast<kel::GUI::List*>(inBox("list-0"));
    ASSERT_NE(rebuilt, nullptr);
    auto* first = dynamic_cast<kel::GUI::Button*>(rebuilt->items->getControl("button-level-1"));
    ASSERT_NE(first, nullptr);
    kel::GUI::Skin* gold = scene->mapMenu->menus->skins()->FindSkin(first->kind, "button-map-gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(first->element, gold->FindElement("button-body")) << "the gold medal's skin";

    profile().hintShown[2] = 1;
    make();
    EXPECT_FALSE(inMap("help-info")->visible || inMap("help-text")->visible);
}

TEST_F(SceneMapTest, EscapeAsksForThePlanetAndF1OpensEveryLevelOnlyWithTheMarkerFile)
{
    make();
    kel::GUI::KeyData f1;
    f1.virtualKey = 0x70;
    scene->onKeyDown(f1);
    EXPECT_FALSE(inMap("button-cheat-cutscene-1")->visible);

    const std::string game = kel::GetCurrentFolder();
    const std::string own = testing_support::MakeTempFolder("scene_map_marker");
    std::FILE* marker = std::fopen((own + "/pumpkinrodeo.kiwi").c_str(), "w");
    ASSERT_NE(marker, nullptr);
    std::fclose(marker);
    kel::ChangeFolder(own.c_str());
    scene->onKeyDown(f1);
    kel::ChangeFolder(game.c_str());
    EXPECT_TRUE(inMap("button-cheat-cutscene-1")->visible);
    auto* list0 = dynamic_cast<kel::GUI::List*>(inBox("list-0"));
    ASSERT_NE(list0, nullptr);
    kel::GUI::Control* locked = list0->items->getControl("button-level-2");
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->enabled) << "a locked level can be started in developer mode";

    kel::GUI::KeyData escape;
    escape.virtualKey = 0x1B;
    scene->onKeyDown(escape);
    EXPECT_EQ(owner.requests, (std::vector<int32_t>{4}));
}

} // namespace
