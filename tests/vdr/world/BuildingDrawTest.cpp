// Buildings drawn offscreen against reference pictures: buy overlay, turned upgrade overlay, storage boxes, aura and shadow.
#include "../../kel/graphics/DrawingSupport.h"
#include "LevelSceneSupport.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "win32/timing.h"
#include "world/Building.h"

#include <memory>

namespace {

using renderer_test::Image;
using vdr::Building;

// Draws one building at a time into a small offscreen target and compares the result with stored
// pictures. SetUp prepares device, camera, light and a reset profile; frames() then moves the
// manual clock, clears the target and lets the building update and draw itself. Because time moves
// only when a test moves it, a given number of frames leads to the same animation pose on each
// run.
constexpr unsigned kWidth = 160, kHeight = 120;
constexpr uint32_t kClear = 0xffb0c090;

class BuildingDrawTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(kWidth, kHeight);
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        // Models loaded from here on belong to this group, so TearDown can release them while the
        // device still exists.
        content.PushResourceGroup("BuildingDrawTest");
        level_test::EnterGameFolderOrDefault(folder);
        level_test::StartManualClocks();
        profile.resetLevelState();
        profile.setStorageLevel(4);
        level_test::ClearCollections(profile);
        // Looks along +y and downwards, 95 lower over 150 of depth, which is about 32 degrees.
        camera.setPosition({0, -150, 120});
        camera.setTarget({0, 0, 25});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
        lights.AddLight("sun", kel::Light({60, -60, 80, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.4f, 0.4f, 0.4f, 1}));
        renderer->setLights(&lights);
        // Set last, so that TearDown undoes the group, folder and clock only if SetUp got this
        // far.
        pushed = true;
    }
    // The test framework calls this even when SetUp stopped on a fatal failure, hence the flag;
    // popping a group that was not pushed would upset the resource stack.
    void TearDown() override
    {
        if (pushed) {
            content.PopResourceGroup();
            kel::ChangeFolder(folder.c_str());
            platform::UseSystemClock();
        }
        DrawingFixture::TearDown();
    }

    // Frames of 1/30 s of game clock, the last one drawn on a cleared target.
    Image frames(Building& b, int count)
    {
        // Intermediate frames are drawn as well, since update both advances the animations and
        // draws. With a count of 0 the picture would be whatever the target held before.
        for (int i = 0; i < count; ++i) {
            platform::AdvanceManualClock(33);
            kel::Timer::instance().update();
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
            b.update(false);
        }
        return readBack();
    }
    static void Expect(const char* name, const Image& image)
    {
        renderer_test::ExpectMatchesReference(std::string("../../../vdr/world/reference/") + name, image);
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    // The renderer is given pointers to the camera and the lights, so they live in the fixture
    // rather than in SetUp.
    kel::Camera camera{kWidth, kHeight};
    kel::Lights lights;
    std::string folder;
    bool pushed = false;
};

TEST_F(BuildingDrawTest, BuyOverlayHidesTheBuildingUntilFrame30)
{
    Building mixer(111, 1, 0);
    // The constructor has already set this type and level; this second call, as for a purchase, is
    // what starts the buy overlay.
    mixer.setup(111, 1);
    ASSERT_TRUE(mixer.buyModel && mixer.buyModel->playing);
    const Image before = frames(mixer, 10);
    EXPECT_LE(mixer.buyModel->currentFrame, 30);
    Expect("buy_overlay_early", before);
    // The first picture is taken after 0.33 s and this one after 35 frames, about 1.16 s, which
    // puts them on either side of animation frame 30.
    const Image after = frames(mixer, 25);
    EXPECT_GT(mixer.buyModel->currentFrame, 30);
    Expect("buy_overlay_late", after);
    EXPECT_NE(before.pixels, after.pixels);
}

TEST_F(BuildingDrawTest, UpgradeOverlayIsTurnedAndScaled)
{
    Building mixer(111, 1, 0);
    mixer.setup(111, 2);
    ASSERT_TRUE(mixer.upgradeModel->playing);
    Expect("upgrade_overlay", frames(mixer, 12));
}

TEST_F(BuildingDrawTest, StorageShowsEightBoxesWhenFull)
{
    Building storage(106, 2, 10);
    profile.storageUsed = profile.storageCapacity;
    EXPECT_EQ(storage.storageBoxesShown(), 8);
    Expect("storage_full", frames(storage, 1));
    profile.storageUsed = 0;
    EXPECT_NE(frames(storage, 1).pixels, Image().pixels);
}

TEST_F(BuildingDrawTest, AuraAndShadowAtAFixedClock)
{
    Building mixer(111, 1, 0);
    profile.setItemCount(301, 1);
    ASSERT_EQ(mixer.handleClick(), 0);
    // Moves the clock in one step without updating the building, so the decals are drawn for
    // exactly this time. Calling them directly keeps the building itself out of the picture.
    platform::AdvanceManualClock(1500);
    kel::Timer::instance().update();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    mixer.drawGroundDecals();
    Expect("aura_and_shadow", readBack());
}

} // namespace
