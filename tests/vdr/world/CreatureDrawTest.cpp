// Creatures drawn offscreen against reference pictures: a bear in its box building and full, a cow with its shadow and hearts, and nothing on the goals screen.
#include "../../kel/graphics/DrawingSupport.h"
#include "CreatureSupport.h"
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
#include "world/Creature.h"

#include <memory>

namespace {

using renderer_test::Image;
using vdr::Creature;

// Renders creatures into a small offscreen target and compares the pixels. SetUp builds a playing
// scene with a fixed camera and light on a manual clock; add puts a creature into it, frames steps
// the clock and draws, and Expect compares the last picture with a stored one. Time, pose and view
// are thus set by the test, which lets a picture be repeated. A creature must be fully set up
// before frames is called, since that call both advances and draws.
constexpr unsigned kWidth = 160, kHeight = 120;
// Opaque, in the order alpha, red, green, blue. The goals screen test compares pixels with this
// exact value.
constexpr uint32_t kClear = 0xffb0c090;

class CreatureDrawTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(kWidth, kHeight);
        // Leaves SetUp if starting failed; pushed then stays false.
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        content.PushResourceGroup("CreatureDrawTest");
        level_test::EnterGameFolderOrDefault(folder);
        level_test::StartManualClocks();
        profile.resetLevelState();
        profile.setStorageLevel(4);
        scene = level_test::PlayingScene(profile);
        scene->tutorialActive = false;
        camera.setPosition({0, -150, 260});
        camera.setTarget({0, 0, 30});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
        lights.AddLight("sun", kel::Light({60, -60, 80, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.4f, 0.4f, 0.4f, 1}));
        renderer->setLights(&lights);
        // Set last: TearDown undoes the group, the folder and the clock only if SetUp came this
        // far.
        pushed = true;
    }
    void TearDown() override
    {
        // The scene goes first, while the group, the folder and the device it was made with are
        // still there.
        scene.reset();
        if (pushed) {
            content.PopResourceGroup();
            kel::ChangeFolder(folder.c_str());
            platform::UseSystemClock();
        }
        DrawingFixture::TearDown();
    }

    // A creature of the kind standing idle at the origin, turned a little towards the camera; no script.
    Creature* add(int32_t kind)
    {
        Creature* c = creature_test::MakeCreature(kind, "");
        scene->addCreature(c);
        c->setPosition(0, 0, 0);
        c->action = vdr::kActionIdle;
        vdr::MatrixSetRotationZ(c->model->transform, 2.6f);
        return c;
    }
    // Frames of 1/30 s through the scene's creature pass, the last one drawn on a cleared target.
    Image frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The order matters: the timer reads the clock moved just before it, and the drawing
            // comes after both. Twelve frames make 396 ms.
            platform::AdvanceManualClock(33);
            kel::Timer::instance().update();
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
            scene->drawCreatures();
        }
        return readBack();
    }
    static void Expect(const char* name, const Image& image)
    {
        renderer_test::ExpectMatchesReference(std::string("../../../vdr/world/reference/") + name, image);
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::unique_ptr<vdr::SceneGamePlay> scene;
    // The renderer is given the addresses of this and the lights, so both live in the fixture and
    // not in SetUp.
    kel::Camera camera{kWidth, kHeight};
    kel::Lights lights;
    std::string folder;
    bool pushed = false;
};

TEST_F(CreatureDrawTest, ABearInItsBoxAtStageFourAndFull)
{
    Creature* bear = add(5);
    for (int i = 0; i < 4; ++i)
        bear->click();
    // The stage is checked after the frames, not straight after the clicks.
    const Image building = frames(12);
    ASSERT_EQ(bear->boxStage, 4);
    Expect("bear_box_stage_4", building);
    for (int i = 4; i < 8; ++i)
        bear->click();
    const Image full = frames(12);
    ASSERT_EQ(bear->boxStage, 8);
    Expect("bear_box_full", full);
    EXPECT_NE(building.pixels, full.pixels);
    // The device's depth comparison is left as it was found.
    DWORD zfunc = 0;
    device->GetRenderState(D3DRS_ZFUNC, &zfunc);
    EXPECT_EQ(zfunc, static_cast<DWORD>(D3DCMP_LESSEQUAL));
}

TEST_F(CreatureDrawTest, ACowWithItsShadowAndHearts)
{
    Creature* cow = add(2);
    cow->shadowTexture = content.LoadTexture2D("store/textures/shadow.png");
    // The same size that loading a model from Lua gives.
    cow->shadowSize = cow->model->GetSize() + 10;
    cow->heartPoint = {40, 0, -60};
    ASSERT_TRUE(cow->heartBlowModel && cow->heartSpinModel);
    cow->heartBlowModel->transform.m[14] = 90;
    cow->heartBlowModel->PlayAnimation("process");
    cow->heartSpinModel->PlayAnimation("process");
    Expect("cow_shadow_hearts", frames(6));
}

TEST_F(CreatureDrawTest, TheGoalsScreenShowsNoCreature)
{
    add(2);
    add(5)->click();
    scene->statusStack.back() = vdr::GAME_STATUS_GOALS_SCREEN;
    const Image image = frames(3);
    // Stops at the first wrong pixel instead of reporting thousands.
    for (uint32_t pixel : image.pixels)
        ASSERT_EQ(pixel, kClear);
    // Paused, it is drawn as it stands.
    scene->statusStack.back() = vdr::GAME_STATUS_PAUSE;
    const Image paused = frames(1);
    // The same two creatures must now leave a mark, so the empty picture was not a matter of them
    // standing out of view.
    EXPECT_NE(paused.pixels, image.pixels);
}

} // namespace
