// The player-farm hub's screen in the story scene: drawn and given the pointer first, Escape, help texts, a costume.
#include "../ui/PresenterFixture.h"

#include "play/SceneMessage.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "story/HubLocations.h"
#include "story/PlayerAvatar.h"
#include "story/SceneGameBrief.h"
#include "ui/Customization.h"
#include "ui/AchievementsMenu.h"
#include "ui/GameMenu.h"

#include <memory>
#include <vector>

namespace {

// Scene owner for these tests that keeps the codes from OnSceneMessage in the order they come, so
// a test can tell whether the scene sent anything. GetState answers a fixed 3, and the loading and
// cutscene calls are ignored.
struct RecordingOwner : vdr::ISceneMessage {
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t code, int32_t) override { messages.push_back(code); }
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 3; }
    std::vector<int32_t> messages;
};

class SceneGameBriefFarmTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        // A fatal failure inside the base SetUp returns only from that function, so without this
        // check a scene would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        scene = std::make_unique<vdr::SceneGameBrief>(&owner, vdr::BRIEF_PLAYER_FARM_HUB);
        scene->load();
        // Replacing the whole stack puts the scene straight into play, so the tests need no frame
        // to get through the opening status that load leaves.
        scene->statusStack = {vdr::GAME_STATUS_PLAY};
    }
    void TearDown() override
    {
        // The scene goes first, while the renderer and content that the base fixture set up still
        // exist.
        scene.reset();
        PresenterFixture::TearDown();
    }
    void frame()
    {
        tick(33);
        scene->process();
        scene->update(1, true);
    }
    void escape()
    {
        kel::GUI::KeyData key;
        key.virtualKey = 27;
        scene->onKeyDown(key);
    }
    // A full press and release at the control's centre, through the scene.
    bool press(kel::GUI::Control* c)
    {
        EXPECT_NE(c, nullptr);
        if (!c)
            return false;
        kel::Rect r;
        c->GetAbsoluteRect(r);
        // The cast drops the fraction: edges at 100 and 201 give 150.
        const int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
        scene->onPointerMove(x, y);
        scene->onPointerDown(x, y, 1);
        // Read after the pointer goes down, so only a status change made by the release counts.
        // The message half of the result is wider: a message left from an earlier press also makes
        // it true.
        const int32_t before = scene->getStatus();
        scene->onPointerUp(x, y, 1);
        return before != scene->getStatus() || !owner.messages.empty();
    }

    RecordingOwner owner;
    // Declared after owner and so destroyed before it, because the scene is given a pointer to
    // owner.
    std::unique_ptr<vdr::SceneGameBrief> scene;
};

TEST_F(SceneGameBriefFarmTest, EscapeClosesTheOpenSubScreenBeforeItLeaves)
{
    ASSERT_NE(scene->farmMenu, nullptr);
    EXPECT_EQ(scene->briefMenu, nullptr) << "the farm's screen takes the brief menu's place";
    frame();
    scene->farmMenu->ShowHelpAnimals(true);
    frame();
    // Escape works in two steps: with a help screen open it only closes that screen and the status
    // stays PLAY. With no sub-screen left, the second press exits.
    escape();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
    EXPECT_EQ(scene->farmMenu->subScreen, vdr::FARM_SUB_NONE);
    escape();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_EXIT);
}

TEST_F(SceneGameBriefFarmTest, AHelpTextTakesThePointerUntilThePlayerClosesIt)
{
    frame();
    scene->OpenFarmHelpText(u"$description_25");
    EXPECT_TRUE(scene->farmMenu->presenterActive);
    EXPECT_TRUE(scene->helpTextOpen);
    // 45 frames of 33 ms give the presenter about 1.5 seconds before the pointer is tried.
    for (int i = 0; i < 45; ++i)
        frame();
    EXPECT_TRUE(scene->farmMenu->onPointerMove(640, 400)) << "the presenter has the pointer";
    // The click goes straight to the menu's handler, not through the pointer, and the flags are
    // read one frame later.
    scene->farmMenu->onControlEvent(
        vdr::FindControl(scene->farmMenu->presenterMenu()->getWindow("cutscene"), "cutscene-skip"), Click());
    frame();
    EXPECT_FALSE(scene->helpTextOpen);
    EXPECT_FALSE(scene->farmMenu->presenterActive);
    EXPECT_FALSE(scene->farmMenu->onPointerMove(640, 400));
}

TEST_F(SceneGameBriefFarmTest, AnAcceptedCostumeReloadsTheAvatarWhereItStood)
{
    // The adult look, so a costume of the same gender is another model.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    // The profile is a singleton shared with other tests, so both fields changed here are saved
    // and put back at the end.
    const uint32_t savedAvatar = profile.avatar;
    const uint8_t savedLook = profile.planetIcons[1];
    profile.setAvatar(0);
    profile.planetIcons[1] = 1;
    // The scene from SetUp was loaded with the old look, so it is dropped and a new one loaded
    // after the profile has changed.
    scene.reset();
    scene = std::make_unique<vdr::SceneGameBrief>(&owner, vdr::BRIEF_PLAYER_FARM_HUB);
    scene->load();
    scene->statusStack = {vdr::GAME_STATUS_PLAY};
    ASSERT_NE(scene->hub, nullptr);
    kel::MOModel* farmer = scene->hub->actors[1];
    ASSERT_NE(farmer, nullptr);
    // LoadModel hands back the shared model for a path, so comparing pointers is enough to tell
    // which figure fills the slot.
    EXPECT_EQ(farmer, kel::ContentManager::instance().LoadModel("store/models/npc_male.mob"));
    frame();
    scene->farmMenu->ShowCustomization(true);
    for (int i = 0; i < 30; ++i)
        frame();
    kel::GUI::Window* popup = scene->farmMenu->customization()->popup();
    press(vdr::FindControl(popup, "button-custom-3"));
    EXPECT_EQ(scene->hub->actors[1], farmer) << "a costume only chosen changes nothing";
    // The avatar walks its path: where it stands at the moment of the OK.
    const float stoodAt = farmer->transform.at(3, 0);
    press(vdr::FindControl(popup, "button-player-custom-ok"));
    // Button 3 stores avatar 2, which with the adult look is the cowboy model checked below.
    EXPECT_EQ(profile.avatar, 2u);
    kel::MOModel* cowboy = scene->hub->actors[1];
    EXPECT_EQ(cowboy, kel::ContentManager::instance().LoadModel("store/models/npc_male_cowboy.mob"));
    ASSERT_NE(cowboy, nullptr);
    EXPECT_FLOAT_EQ(cowboy->transform.at(3, 0), stoodAt) << "the new figure stands where the old one stood";
    EXPECT_TRUE(cowboy->HasAnimation("walk"));
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
    EXPECT_TRUE(owner.messages.empty());
    profile.setAvatar(savedAvatar);
    profile.planetIcons[1] = savedLook;
}

} // namespace
