// A helmeted mole drawn offscreen with the product on its paws, against its reference picture.
#include "../../kel/graphics/DrawingSupport.h"
#include "LevelSceneSupport.h"
#include "PestSupport.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "world/Item.h"
#include "world/Mole.h"

#include <memory>

namespace {

using renderer_test::Image;

constexpr unsigned kWidth = 160, kHeight = 120;
constexpr uint32_t kClear = 0xff90a070;

// SetUp and TearDown mirror each other, and the flag "pushed" tells TearDown how far SetUp came,
// since gtest runs TearDown even when SetUp ends in a fatal failure.
class MoleDrawTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(kWidth, kHeight);
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before the renderer is installed.
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        content.PushResourceGroup("MoleDrawTest");
        level_test::EnterGameFolderOrDefault(folder);
        // From here on TearDown has a resource group to pop, a folder to restore and the system
        // clock to bring back.
        pushed = true;
        level_test::StartManualClocks();
        vdr::ProfileManager::instance().tutorialRunning = 0;
        // A fixed seed makes the sequence from crt repeat in each run, which a comparison with a
        // stored picture needs.
        crt::srand(7);
        // From the level camera's side (-y, above): after the quarter turn the mole faces it, the product before it.
        camera.setPosition({-5, -85, 128});
        camera.setTarget({-5, -10, 45});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
        lights.AddLight("sun", kel::Light({60, -60, 80, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.4f, 0.4f, 0.4f, 1}));
        renderer->setLights(&lights);
    }
    void TearDown() override
    {
        // The mole is linked to the item through setTargetItem, so it goes first, and both go
        // before their resource group is popped.
        mole.reset();
        item.reset();
        if (pushed) {
            content.PopResourceGroup();
            kel::ChangeFolder(folder.c_str());
            platform::UseSystemClock();
        }
        DrawingFixture::TearDown();
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    kel::Camera camera{kWidth, kHeight};
    kel::Lights lights;
    std::unique_ptr<vdr::Item> item;
    std::unique_ptr<vdr::Mole> mole;
    std::string folder;
    bool pushed = false;
};

TEST_F(MoleDrawTest, AHelmetedMoleHoldingItsProduct)
{
    item = std::make_unique<vdr::Item>(301);
    mole = std::make_unique<vdr::Mole>(vdr::Mole::kHelmet);
    ASSERT_TRUE(item->model && mole->model && mole->armourModel);
    mole->setTargetItem(item.get());
    // Up, through the first idle, into idling; the last frame is drawn on a cleared target.
    for (int i = 0; i < 120 && mole->state != vdr::Mole::kIdling; ++i) {
        // At most 120 steps of 33 ms make 3960 ms, so a mole that never idles ends the loop and
        // fails the state check below.
        pest_test::Tick(33);
        item->updateLifetime();
        mole->think();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        mole->update(0);
        item->update(0);
    }
    ASSERT_EQ(mole->state, vdr::Mole::kIdling);
    // The loop stops right after the frame in which the state became kIdling, so the target still
    // holds just that frame.
    const Image image = readBack();
    renderer_test::ExpectMatchesReference("../../../vdr/world/reference/mole_helmet_product", image);
}

} // namespace
