// The world map on its real ground at the four screen sizes whose panels, hint and eye differ: reference pictures of
// the land, sea, trees and clouds with the giver panels at their tags and a level's hover hint, and every giver's
// panel anchored at its tag with the size's nudge and kept on the screen.
#include "../ui/PresenterFixture.h"

#include "core/DeviceManager.h"
#include "graphics/Camera.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/Window.h"
#include "play/SceneMessage.h"
#include "resource/MOTag.h"
#include "story/SceneMap.h"
#include "ui/Hint.h"
#include "ui/MapMenu.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class SilentOwner : public vdr::ISceneMessage, public vdr::IScreenManager {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 13; }
    void RequestScreen(int32_t) override {}
};

class SceneMapPicturesTest : public presenter_test::PresenterFixture,
                             public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }
    void SetUp() override
    {
        PresenterFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The planet has drawn before the map in the program, and it leaves z up.
        renderer->setUpVector({0.0f, 0.0f, 1.0f});
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        std::swap(savedLevels, profile.levels);
        profile.hintShown[2] = 1; // the first visit's help is over
    }
    void TearDown() override
    {
        scene.reset();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        std::swap(savedLevels, profile.levels);
        profile.cached = nullptr;
        PresenterFixture::TearDown();
    }
    void addLevel(uint32_t index, uint32_t lid, int32_t giver, uint32_t flags, uint32_t bestTime = 0)
    {
        auto record = std::make_unique<vdr::LevelRecord>();
        record->index = index;
        record->lid = lid;
        record->giver = giver;
        record->name = "level_" + std::to_string(lid);
        record->localizedName = lid < 10 ? "$title_level_0" + std::to_string(lid) : "$title_level_" + std::to_string(lid);
        record->scene = "scene_town";
        record->flags = flags;
        record->bestTime = bestTime;
        vdr::ProfileManager::instance().levels[record->name] = std::move(record);
        vdr::ProfileManager::instance().cached = nullptr;
    }
    // One frame as the device runs it: the scene, then the flush that ends every frame. Without that flush
    // the menu pass's last queued texts (the hint's) were drawn under the next frame's panels.
    void frame()
    {
        tick(100);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff203040, 1.0f, 0);
        scene->frame();
        kel::DeviceManager::instance().renderer->geometryQueue().flush();
    }

    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    SilentOwner owner;
    std::unique_ptr<vdr::SceneMap> scene;
};

TEST_P(SceneMapPicturesTest, TheMapWithALevelsHoverHint)
{
    using Flags = vdr::LevelRecord;
    const uint32_t done = Flags::FLAG_OPEN | Flags::FLAG_COMPLETED;
    // The granddad's first levels played to gold, silver and plain, the next one new, the last locked.
    addLevel(1, 1, 0, done | Flags::FLAG_SILVER | Flags::FLAG_GOLD, 95000);
    addLevel(2, 2, 0, done | Flags::FLAG_SILVER, 240000);
    addLevel(3, 3, 0, done, 412000);
    addLevel(4, 4, 0, Flags::FLAG_OPEN);
    addLevel(5, 5, 0, 0);
    addLevel(6, 6, 6, done | Flags::FLAG_SILVER, 200000);
    addLevel(7, 7, 6, 0);
    addLevel(8, 8, 3, done | Flags::FLAG_SILVER, 181000);
    addLevel(9, 9, 3, Flags::FLAG_OPEN);
    scene = std::make_unique<vdr::SceneMap>(&owner);
    scene->load();
    frame();

    // The elder's silver level, in the middle of the screen at every size.
    kel::GUI::List* list = dynamic_cast<kel::GUI::List*>(scene->mapMenu->container()->getControl("list-3"));
    ASSERT_NE(list, nullptr);
    kel::GUI::Control* button = list->items->getControl("button-level-8");
    ASSERT_NE(button, nullptr);
    kel::Rect r;
    button->GetAbsoluteRect(r);
    const int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
    scene->onPointerMove(x, y);
    for (int i = 0; i < 20; ++i)
        frame();
    ASSERT_TRUE(scene->mapMenu->levelHint->visible);
    EXPECT_EQ(scene->mapMenu->levelHint->GetMedalMode(), 2) << "silver";
    const renderer_test::Image picture = readBack();
    // The level's name is drawn over the wood at full strength: its letters reach white.
    kel::Rect text;
    scene->mapMenu->levelHint->label1->GetTextRect(text);
    uint32_t brightest = 0;
    for (unsigned py = static_cast<unsigned>(std::max(0.0f, text.top)); py < picture.height && py < text.bottom; ++py)
        for (unsigned px = static_cast<unsigned>(std::max(0.0f, text.left)); px < picture.width && px < text.right; ++px)
            brightest = std::max(brightest, picture.at(px, py) & 0xffu);
    EXPECT_GE(brightest, 0xf0u) << "the level's name is faint";
    const std::string size = std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
    renderer_test::ExpectMatchesReference("../../../vdr/story/reference/map_hover_hint_" + size, picture);
}

TEST_P(SceneMapPicturesTest, EveryGiversPanelSitsAtItsTagWithTheSizesNudgeOnTheScreenUnderTheSizesEye)
{
    struct Nudge {
        int32_t giver;
        float dx, dy;
    };
    // What differs from the tag at each size; the chef's +50 along x holds at every size.
    const std::map<std::pair<unsigned, unsigned>, std::vector<Nudge>> nudges = {
        {{1024, 768}, {{0, 28, 0}, {1, -28, 0}, {3, 20, -10}, {5, -50, -10}, {8, 0, -10}, {6, 50, 0}}},
        {{1280, 1024}, {{4, -50, -10}, {6, 50, 0}}},
        {{1920, 1080}, {{0, -30, 0}, {1, 30, 0}, {6, 50, 0}}},
        {{1280, 720}, {{6, 50, 0}}},
    };
    const bool tall = GetParam() == std::make_pair(1024u, 768u) || GetParam() == std::make_pair(1280u, 1024u);

    // Eleven levels each, as many as the game's busiest givers have.
    uint32_t index = 1;
    for (int32_t giver = 0; giver < vdr::MapMenu::kGivers; ++giver)
        for (int k = 0; k < 11; ++k, ++index)
            addLevel(index, index, giver, vdr::LevelRecord::FLAG_OPEN);
    scene = std::make_unique<vdr::SceneMap>(&owner);
    scene->load();
    frame();
    const kel::Vector3f eye = scene->camera->getPosition();
    EXPECT_FLOAT_EQ(eye.x, 4.444f);
    EXPECT_FLOAT_EQ(eye.y, -533.354f);
    EXPECT_FLOAT_EQ(eye.z, tall ? 700.0f : 470.971f);
    for (int32_t giver = 0; giver < vdr::MapMenu::kGivers; ++giver) {
        float dx = 0, dy = 0;
        for (const Nudge& n : nudges.at(GetParam()))
            if (n.giver == giver) {
                dx = n.dx;
                dy = n.dy;
            }
        kel::GUI::Control* list = scene->mapMenu->container()->getControl(("list-" + std::to_string(giver)).c_str());
        ASSERT_NE(list, nullptr);
        ASSERT_NE(scene->giverTags[giver], nullptr);
        const kel::Vector3f tag = scene->giverTags[giver]->position;
        EXPECT_FLOAT_EQ(list->x, tag.x + dx) << "giver " << giver;
        EXPECT_FLOAT_EQ(list->y, tag.y + dy) << "giver " << giver;
        EXPECT_FLOAT_EQ(list->z, tag.z) << "giver " << giver;
    }
    const float w = static_cast<float>(screenWidth()), h = static_cast<float>(screenHeight());
    for (int32_t giver = 0; giver < vdr::MapMenu::kGivers; ++giver) {
        for (const std::string prefix : {"panel_", "list-"}) {
            kel::GUI::Control* c = scene->mapMenu->container()->getControl((prefix + std::to_string(giver)).c_str());
            ASSERT_NE(c, nullptr) << prefix << giver;
            kel::Rect r;
            c->GetAbsoluteRect(r);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h)
                << prefix << giver << " at " << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SceneMapPicturesTest,
                         ::testing::Values(std::make_pair(1280u, 720u), std::make_pair(1024u, 768u),
                                           std::make_pair(1280u, 1024u), std::make_pair(1920u, 1080u)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
