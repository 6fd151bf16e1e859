// A level's frame in steady play allocates nothing, the world alone and the whole device frame with its HUD: the
// binary's operator new is counted over 100 frames.
#include "../../kel/graphics/DrawingSupport.h"
#include "LevelDriver.h"
#include "LevelSceneSupport.h"
#include "graphics/MPManager.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "world/Building.h"
#include "world/Creature.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {

// Counted only while armed and only on the arming thread: the rasteriser's and the sound mixer's threads are not
// the frame's.
std::atomic<bool> gArmed{false};
std::atomic<long> gCount{0};
thread_local bool tCounting = false;

void* Allocate(std::size_t size)
{
    if (tCounting && gArmed.load(std::memory_order_relaxed))
        gCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

// The allocations made on this thread from construction to stop().
class AllocationCount {
public:
    AllocationCount()
    {
        gCount = 0;
        tCounting = true;
        gArmed = true;
    }
    ~AllocationCount() { stop(); }
    long stop()
    {
        gArmed = false;
        tCounting = false;
        return gCount.load();
    }
};

} // namespace

// Replaced for the whole binary (the aligned forms keep the library's own pair); they only count while armed.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using vdr::SceneGamePlay;

constexpr unsigned kSize = 96;

class LevelFrameAllocationsTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(kSize, kSize);
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        savedSize[0] = engine.width;
        savedSize[1] = engine.height;
        engine.width = engine.height = kSize;
        level_test::EnterGameFolderOrDefault(folder);
        content.PushResourceGroup("LevelFrameAllocationsTest");
        level_test::StartManualClocks();
        kel::Timer& timer = kel::Timer::instance();
        timer.clocks[kel::Timer::CLOCK_LEVEL].speed = 1.0f;
        timer.start(kel::Timer::CLOCK_LEVEL);
        timer.update();
        crt::srand(3);
        profile.resetLevelState();
        profile.setStorageLevel(4);
        profile.tutorialRunning = 0;
        started = true;
    }
    void TearDown() override
    {
        scene.reset();
        // The level's effects are process-wide: a later test in this process would otherwise update and draw them.
        kel::MP_Manager::instance().Clear();
        if (started) {
            content.PopResourceGroup();
            kel::DeviceManager::instance().width = savedSize[0];
            kel::DeviceManager::instance().height = savedSize[1];
            kel::ChangeFolder(folder.c_str());
            platform::UseSystemClock();
        }
        DrawingFixture::TearDown();
    }
    void frame()
    {
        platform::AdvanceManualClock(16);
        kel::Timer::instance().update();
        if (scene->getStatus() != vdr::GAME_STATUS_PLAY)
            scene->setStatus(vdr::GAME_STATUS_PLAY);
        scene->frame();
        renderer->geometryQueue().flush();
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    std::unique_ptr<SceneGamePlay> scene;
    std::string folder;
    uint32_t savedSize[2] = {0, 0};
    bool started = false;
};

// The farm with animals of every kind walking and the buildings standing: the matrix stack, the queued quads'
// copies and materials, and the creatures' walks over the creature list all reuse what the first frames made.
TEST_F(LevelFrameAllocationsTest, AHundredFramesOfAFullFieldAllocateNothing)
{
    // The world alone, without the HUD (a menu of its own): the device frame with it is counted below.
    scene = std::make_unique<SceneGamePlay>(profile);
    scene->load();
    ASSERT_NE(scene->sceneModel, nullptr);
    ASSERT_EQ(scene->getGameMenu(), nullptr);
    scene->tutorialActive = false;
    scene->setStatus(vdr::GAME_STATUS_PLAY);
    const int32_t kinds[6] = {vdr::kCreatureChicken, vdr::kCreatureCow, vdr::kCreatureDog,
                              vdr::kCreaturePig,     vdr::kCreatureCat, vdr::kCreatureSheep};
    for (int i = 0; i < 30; ++i)
        scene->addCreature(new vdr::Creature(kinds[i % 6]));
    for (int i = 0; i < 6; ++i) {
        auto* b = new vdr::Building(vdr::kUidFirstBuilding + 5 * i + 1, 1, i);
        if (b->model) {
            b->model->transform.m[12] = (float(i % 3) - 1.0f) * 150.0f;
            b->model->transform.m[13] = (float(i / 3) - 0.5f) * 150.0f;
        }
        scene->addBuilding(b);
    }
    for (int i = 0; i < 60; ++i)
        frame();
    const size_t creatures = scene->creatures.size(), items = scene->items.size();

    AllocationCount count;
    for (int i = 0; i < 100; ++i)
        frame();
    const long allocations = count.stop();
    // Something that came or went (a product laid, an animal sold) allocates or frees by right.
    ASSERT_EQ(scene->creatures.size(), creatures);
    ASSERT_EQ(scene->items.size(), items);
    EXPECT_EQ(allocations, 0);
}

// The whole device frame of a level on the player's farm: the message pump, the world, the HUD with its captions,
// goals and medal timer, the global menus, the particles and the present.
TEST(LevelFrameWithHudAllocationsTest, AHundredDeviceFramesOfALevelWithItsHudAllocateNothing)
{
    level_driver::LevelDriver driver;
    driver.multiSampling = false;
    // Frames at 60 a second, the rate the level is drawn at.
    driver.frameMs = 16;
    ASSERT_TRUE(driver.start(3));
    vdr::ProfileManager::instance().hintsOff = 1;
    // Three chickens and a cow with the well and the storage, no tutorial. Dogs and cats walk in: they follow the
    // others (their scripts find creatures and fetch points) and lay nothing, so no product comes in the count.
    ASSERT_TRUE(driver.openLevel(4, 3));
    SceneGamePlay* scene = driver.level();
    scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
    ASSERT_FALSE(scene->tutorialActive);
    ASSERT_NE(driver.hud(), nullptr);
    const int32_t kinds[2] = {vdr::kCreatureDog, vdr::kCreatureCat};
    for (int i = 0; i < 6; ++i)
        scene->addCreature(new vdr::Creature(kinds[i % 2]));
    // Past the level's opening notices and the animals' first searches; before the first product is laid.
    driver.steps(120);
    ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
    const size_t creatures = scene->creatures.size(), items = scene->items.size();

    AllocationCount count;
    driver.steps(100);
    const long allocations = count.stop();
    ASSERT_EQ(driver.level(), scene);
    ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
    ASSERT_EQ(scene->creatures.size(), creatures);
    ASSERT_EQ(scene->items.size(), items);
    EXPECT_EQ(allocations, 0);
}

} // namespace
