// Items on the manual game clock, drawn offscreen: the leave, expiry with its sound, aging, throws, grass, picking and pictures.
#include "../../kel/graphics/DrawingSupport.h"
#include "../../kel/sound/SoundTestSupport.h"
#include "LevelSceneSupport.h"
#include "LogCapture.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/MPManager.h"
#include "particles/kit.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/ResourceData.h"
#include "sound/Sound.h"
#include "sound/al/OpenALSoundManager.h"
#include "sound/al/WavSound.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "world/Item.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using renderer_test::Image;
using vdr::Item;

constexpr unsigned kWidth = 160, kHeight = 120;
// Background of the pictures and the colour Blank compares with, so it is part of the references
// as well.
constexpr uint32_t kClear = 0xff80a060;

class ItemTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(kWidth, kHeight);
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        // The folder comes before the loading below, which names its files relative to the game
        // folder.
        level_test::EnterGameFolderOrDefault(folder);
        content.PushResourceGroup("ItemTest");
        // Set straight after the push, so a failed assertion in the rest of SetUp still has
        // TearDown undo the group, the particles and the folder.
        pushed = true;
        kel::MP_Manager& particles = kel::MP_Manager::instance();
        // The particle manager is shared by the whole process, so what an earlier case left behind
        // is dropped before it is initialised again.
        particles.Clear();
        pkit::Shutdown();
        particles.Initialize(1.0f, 0.1f);
        // The effects have to be in place before a case builds an item, because an item binds its
        // "alert" burst when it is constructed.
        std::unique_ptr<kel::ResourceData> effects(content.FindResource("store/particles/default.ptc"));
        ASSERT_NE(effects->data(), nullptr);
        ASSERT_GT(particles.LoadAllEmitters(effects->data(), static_cast<size_t>(effects->GetSize())), 0);
        particles.StopAll();

        // From here on time stands still at 5000 ms until Tick moves it, which makes the limits
        // below exact to the millisecond.
        level_test::StartManualClocks(5000);
        // An active collection can stop items from expiring, so the profile starts without one.
        level_test::ClearCollections(profile);
        profile.tutorialRunning = 0;
        camera.setPosition({0, -55, 45});
        camera.setTarget({0, 0, 4});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
        lights.AddLight("sun", kel::Light({60, -60, 80, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.4f, 0.4f, 0.4f, 1}));
        renderer->setLights(&lights);
    }
    void TearDown() override
    {
        if (pushed) {
            content.PopResourceGroup();
            kel::MP_Manager::instance().Clear();
            pkit::Shutdown();
            kel::ChangeFolder(folder.c_str());
            // Gives the real clock back, or later cases would run on a clock that nobody advances.
            platform::UseSystemClock();
        }
        // The profile is a singleton as well: collections and the tutorial flag set by a case must
        // not reach the next one.
        for (uint32_t& c : profile.activeCollections)
            c = 0;
        profile.tutorialRunning = 0;
        DrawingFixture::TearDown();
    }

    // Moving the platform clock is not enough: the timer has to be updated before Now and the
    // items see the new time.
    static void Tick(uint32_t ms)
    {
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
    }
    static uint32_t Now() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time; }
    // One frame as the scene runs it: the clock, the update with drawing, then the lifetime step.
    static void Frame(Item& item, uint32_t ms = 33)
    {
        Tick(ms);
        item.update(0);
        item.updateLifetime();
    }
    // The decals and the model of one frame on a cleared target.
    Image picture(Item& item)
    {
        // Clearing colour and depth keeps the picture before out of this one. The decals are drawn
        // before the model that stands on them. No lifetime step is run, so the item's age stays
        // as the case set it.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        item.drawGroundDecals();
        item.update(0);
        return readBack();
    }
    static bool Blank(const Image& image)
    {
        // The comparison is exact: a single pixel of another colour makes the picture not blank.
        for (uint32_t p : image.pixels)
            if (p != kClear)
                return false;
        return true;
    }
    static bool Bursting(const Item& item)
    {
        // An item may have no such emitter, as grass has none; that counts as not bursting.
        kel::MOEmitter* burst = item.emitters.getEmitter("alert");
        return burst && burst->IsPlaying();
    }
    static kel::Vector3f At(const Item& item) { return item.getPosition(); }
    static void Expect(const char* name, const Image& image)
    {
        renderer_test::ExpectMatchesReference(std::string("../../../vdr/world/reference/") + name, image);
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    kel::Camera camera{kWidth, kHeight};
    kel::Lights lights;
    std::string folder;
    bool pushed = false;
};

TEST_F(ItemTest, ConstructionByIdAndTheModelTable)
{
    struct Case {
        uint32_t id;
        bool model;
    };
    // The ids lie on both sides of each edge of the table: the gap at 306, the end at 328, and 401
    // alone between 400 and 402.
    for (const Case& c : {Case{301, true}, Case{305, true}, Case{306, false}, Case{307, true}, Case{325, true},
                          Case{326, true}, Case{328, true}, Case{329, false}, Case{400, false}, Case{401, true},
                          Case{402, false}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Item::hasModel(c.id), c.model);
    }

    Item egg(301);
    ASSERT_NE(egg.model, nullptr);
    EXPECT_EQ(egg.type, vdr::kEntityItem);
    EXPECT_EQ(egg.state, Item::kLying);
    EXPECT_EQ(egg.lifetime, 10000u);
    EXPECT_TRUE(egg.pickable);
    EXPECT_FALSE(egg.dead);
    // The shadow's scale starts at 0 and grows as the item is updated.
    EXPECT_EQ(egg.scale, 0.0f);
    EXPECT_TRUE(egg.shadowOn);
    EXPECT_NE(egg.shadowTexture, nullptr);
    EXPECT_NE(egg.auraTexture, nullptr);
    // A product's decals reach 40 units beyond its model's size; grass, tested further down, gets
    // no such margin.
    EXPECT_FLOAT_EQ(egg.decalSize, egg.model->GetSize() + 40.0f);
    ASSERT_NE(egg.emitters.getEmitter("alert"), nullptr);
    EXPECT_NE(egg.emitters.getEmitter("alert")->GetEmitter(), nullptr) << "item_death is bound";
    EXPECT_FALSE(Bursting(egg));

    // An id without a model is refused safely: logged, no model, gone at the next sweep.
    testing_support::LogCapture log;
    Item none(306);
    EXPECT_EQ(none.model, nullptr);
    EXPECT_TRUE(none.dead);
    EXPECT_EQ(log.count("Item::Item() Item 306 has no model"), 1);
    // Both calls run on an item whose model is null; getting through them is the test.
    Frame(none);
    none.drawGroundDecals();
}

// Collected, carried off and removed: each leaves through state 2 and dies 1000 ms after it began.
TEST_F(ItemTest, LeavingPlayTimings)
{
    struct Case {
        const char* name;
        // Puts the item into its departure. The first argument of place comes back as endReason
        // once the item is dead.
        std::function<void(Item&)> take;
        bool burst;
        kel::Vector3f end; // where the model is when the item dies
        uint32_t reason;
    };
    const kel::Vector3f storage{-60, 40, 0};
    // Only the removed item bursts. The collected one ends at the storage and the carried off one
    // stays at x = 20, while the removed one has no target set and ends at the origin.
    const Case cases[] = {
        {"collected", [&](Item& i) { i.place(1, true); i.target = storage; }, false, storage, 1},
        {"carried off", [](Item& i) { i.place(2, false); i.vanishInPlace = true; i.target = i.getPosition(); },
         false, {20, 0, 0}, 2},
        {"removed", [](Item& i) { i.place(0, false); }, true, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item item(303);
        // Starting away from the origin lets the end positions tell an item that stayed from one
        // that moved.
        item.model->transform.m[12] = 20.0f;
        c.take(item);
        EXPECT_EQ(item.state, Item::kLeaving);
        EXPECT_FALSE(item.pickable);
        // The departure begins inside the coming 50 ms frame, hence the 50 added. While an item
        // leaves, lifetime holds this starting time and no longer the allowance of 10000.
        const uint32_t begun = Now() + 50;
        Frame(item, 50);
        EXPECT_EQ(item.state, Item::kFlyingAway);
        EXPECT_EQ(item.lifetime, begun);
        EXPECT_EQ(Bursting(item), c.burst);
        item.setState(Item::kLying);
        EXPECT_EQ(item.state, Item::kFlyingAway) << "final";
        // The last frame of this loop reaches 950 ms with the item still alive; the single frame
        // after it makes the full 1000.
        while (Now() < begun + 950) {
            Frame(item, 50);
            EXPECT_FALSE(item.dead) << Now() - begun;
        }
        EXPECT_FALSE(item.shadowOn);
        Frame(item, 50);
        EXPECT_TRUE(item.dead);
        EXPECT_EQ(item.endReason, c.reason);
        const kel::Vector3f at = At(item);
        EXPECT_FLOAT_EQ(at.x, c.end.x);
        EXPECT_FLOAT_EQ(at.y, c.end.y);
        EXPECT_FLOAT_EQ(at.z, c.end.z);
    }
}

TEST_F(ItemTest, ALeavingModelIsDrawnFor250Ms)
{
    camera.setPosition({0, -300, 250});
    camera.setTarget({0, 0, 0});
    renderer->applyCamera(&camera);
    Item item(301);
    item.place(1, true);
    item.target = {0, 0, 0};
    Tick(10);
    // updateLifetime alone starts the departure, without an update or any drawing, so the time
    // read next is the moment it began.
    item.updateLifetime();
    const uint32_t begun = Now();
    for (uint32_t t : {0u, 100u, 240u, 250u, 400u}) {
        SCOPED_TRACE(t);
        // Turns a time since the start into a step from now: the steps are 0, 100, 140, 10 and 150
        // ms.
        Tick(begun + t - Now());
        // At 240 ms something is still drawn and at exactly 250 the target is empty. The picture
        // includes the decals, so they must be gone too.
        EXPECT_EQ(Blank(picture(item)), t >= 250);
    }
}

// Expiry: the burst and the sound, then death only once 500 ms have passed and the sound has ended.
TEST_F(ItemTest, ExpiryWaitsForItsSoundOnTheLoopbackDevice)
{
    // A loopback device plays only the samples the test renders, so the sound stands still or
    // moves on as the case wants.
    sound_test::Loopback loop;
    ASSERT_TRUE(loop.ready());
    kel::DeviceManager& engine = kel::DeviceManager::instance();
    engine.active = true;
    engine.desktopLocked = false;
    auto manager = std::make_unique<kel::OpenALSoundManager>(loop.device, loop.context, false);
    ASSERT_TRUE(manager->IsInitialized());
    // The manager has to be known to the engine before the items are built: they take their sounds
    // on construction, and without a manager they have none.
    engine.soundManager = manager.get();
    // A group of its own lets the sound be let go before the manager it plays on is destroyed.
    content.PushResourceGroup("ItemTest sound");
    {
        Item first(302), second(302);
        ASSERT_TRUE(first.sounds.has("sfx_product_off"));
        kel::Sound* off = first.sounds["sfx_product_off"];
        EXPECT_EQ(off, second.sounds["sfx_product_off"]) << "one shared sound";
        EXPECT_FLOAT_EQ(off->GetVolume(), 0.6f);
        // Ten milliseconds short of the limit, so the ageing of one frame, about 33 ms at 30
        // frames a second, takes it past 10000.
        first.age = second.age = 9990;
        Frame(first);
        EXPECT_EQ(first.state, Item::kVanishing);
        EXPECT_TRUE(Bursting(first));
        EXPECT_TRUE(off->IsPlaying());
        manager->UpdateSounds();
        // Rendering moves the playing position off zero. Had the second item restarted the sound,
        // the position read afterwards would fall back below the first reading.
        loop.render(2048);
        // The second expiry finds the sound playing and leaves it where it is.
        ALint before = 0, after = 0;
        alGetSourcei(static_cast<kel::WavSound*>(off)->source(), AL_SAMPLE_OFFSET, &before);
        Frame(second);
        EXPECT_EQ(second.state, Item::kVanishing);
        alGetSourcei(static_cast<kel::WavSound*>(off)->source(), AL_SAMPLE_OFFSET, &after);
        EXPECT_GT(before, 0);
        EXPECT_GE(after, before);

        // No samples rendered: the sound still plays, so the item waits past its 500 ms.
        for (int i = 0; i < 30; ++i)
            Frame(first);
        // Thirty frames of 33 ms make 990 ms, well past the 500, so it is only the playing sound
        // that keeps the item alive.
        EXPECT_FALSE(first.dead);
        EXPECT_EQ(first.state, Item::kVanishing);
        // The limit of 400 blocks, 409600 samples, ends the loop should the sound never stop.
        for (int block = 0; block < 400 && off->IsPlaying(); ++block) {
            manager->UpdateSounds();
            loop.render(1024);
        }
        ASSERT_FALSE(off->IsPlaying());
        // The end of the sound is noticed in the item's own lifetime step, so one more frame is
        // needed.
        Frame(first);
        EXPECT_TRUE(first.dead);
        EXPECT_EQ(first.endReason, Item::kExpired);
    }
    // The items are gone with the block above, then the group is popped, and only then does the
    // engine lose its manager. Sounds still listed are taken off before the manager itself is
    // destroyed.
    content.PopResourceGroup();
    engine.soundManager = nullptr;
    for (kel::Sound* sound : manager->listedSounds())
        manager->removeSound(sound);
    manager.reset();
}

TEST_F(ItemTest, ExpiryWithoutASoundDeviceTakes500Ms)
{
    Item item(304);
    EXPECT_FALSE(item.sounds.has("sfx_product_off"));
    item.age = 9990;
    Frame(item, 10);
    EXPECT_EQ(item.state, Item::kVanishing);
    EXPECT_TRUE(Bursting(item));
    const uint32_t begun = Now();
    // As with leaving, lifetime now holds the time at which the vanishing began.
    EXPECT_EQ(item.lifetime, begun);
    // 490 ms is still too early, and the next 10 make exactly 500, which is enough.
    Frame(item, 490);
    EXPECT_FALSE(item.dead);
    Frame(item, 10);
    EXPECT_TRUE(item.dead);
    EXPECT_EQ(item.endReason, Item::kExpired);

    // A quiet expiry shows nothing.
    Item quiet(304);
    // Has to be set before the item expires, since the burst starts with the change of state.
    quiet.quiet = true;
    quiet.age = 9990;
    Frame(quiet, 10);
    EXPECT_EQ(quiet.state, Item::kVanishing);
    EXPECT_FALSE(Bursting(quiet));
}

// Who never expires: a tutorial's items, everything while collection 13 is active, bonus objects, held items.
TEST_F(ItemTest, WhatNeverExpires)
{
    // The flag is read when the item is built: it is cleared again right afterwards, yet the item
    // keeps its lifetime of 0, which means it does not expire.
    profile.tutorialRunning = 1;
    Item tutorial(301);
    profile.tutorialRunning = 0;
    EXPECT_EQ(tutorial.lifetime, 0u);
    Item ordinary(301);
    EXPECT_EQ(ordinary.lifetime, 10000u);
    Item bonus(327);
    Item held(301);
    held.held = true;
    // At 30 frames a second 330 steps add 11000 ms of age, beyond the ordinary limit of 10000.
    for (int i = 0; i < 330; ++i) {
        Frame(tutorial);
        Frame(bonus);
        Frame(held);
    }
    EXPECT_EQ(tutorial.state, Item::kLying);
    EXPECT_GE(tutorial.age, 10000u);
    EXPECT_EQ(bonus.state, Item::kLying);
    EXPECT_EQ(bonus.age, 0u) << "bonus objects never age";
    EXPECT_EQ(held.state, Item::kLying);

    // The collection is looked up in each lifetime step, not at construction: the same item is
    // kept while 13 is active and expires in the first frame after the slot is cleared.
    profile.activeCollections[1] = 13;
    ordinary.age = 10000;
    Frame(ordinary);
    EXPECT_EQ(ordinary.state, Item::kLying);
    profile.activeCollections[1] = 0;
    Frame(ordinary);
    EXPECT_EQ(ordinary.state, Item::kVanishing);
    ordinary.setState(Item::kLying);
    EXPECT_EQ(ordinary.state, Item::kVanishing) << "state 4 is final";
}

// Aging takes the whole frame time: no millisecond is lost at 60 fps, and above 1000 fps it still ages.
TEST_F(ItemTest, AgingCarriesTheFractionOfAMillisecond)
{
    struct Case {
        float fps;
        int frames;
        uint32_t age;
    };
    // Whole milliseconds alone would fall short: at 60 fps a frame of 16.67 ms cut to 16 gives 960
    // after a second, and at 2000 fps half a millisecond cut to 0 would mean no ageing at all.
    for (const Case& c : {Case{30.0f, 30, 1000}, Case{60.0f, 60, 1000}, Case{144.0f, 144, 1000}, Case{2000.0f, 2000, 1000}}) {
        SCOPED_TRACE(c.fps);
        kel::DeviceManager::instance().fps = c.fps;
        Item item(301);
        for (int i = 0; i < c.frames; ++i)
            item.updateLifetime();
        EXPECT_EQ(item.age, c.age);
    }
}

TEST_F(ItemTest, ThrowsAndDrops)
{
    Item crate(302);
    crate.throwFrom(300.0f, 0.0f, 80.0f);
    EXPECT_EQ(crate.state, Item::kThrown);
    EXPECT_FALSE(crate.pickable);
    EXPECT_LT(crate.direction.x, 0.0f) << "towards the field's centre";
    EXPECT_EQ(crate.direction.z, 0.0f);
    int frames = 0;
    while (crate.state != Item::kLying && frames < 300) {
        Frame(crate);
        ++frames;
    }
    // More than one frame shows that the crate really flew and was not put down at once.
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(crate.pickable);
    EXPECT_EQ(At(crate).z, 0.0f);
    EXPECT_LT(At(crate).x, 300.0f);

    // From the origin: no direction to the centre, yet it lands on its first step, where it was thrown from.
    Item origin(302);
    // The way to the centre has length zero here. Dividing by it would give values that are not
    // numbers, which the isfinite checks would catch.
    origin.throwFrom(0.0f, 0.0f, 0.0f);
    Frame(origin);
    EXPECT_EQ(origin.state, Item::kLying);
    EXPECT_TRUE(std::isfinite(origin.direction.x) && std::isfinite(origin.direction.y));
    EXPECT_TRUE(std::isfinite(At(origin).x) && std::isfinite(At(origin).y));
    EXPECT_LT(std::fabs(At(origin).x) + std::fabs(At(origin).y), 3.0f);

    Item dropped(303);
    dropped.throwAlong(0.0f, 0.0f, 50.0f, 0.0f, 2.0f, 0.0f);
    EXPECT_EQ(dropped.state, Item::kThrown);
    // The start height of 50 takes part in the normalising, so y is 220 / 225.6, about 0.975, and
    // not 1.
    EXPECT_FLOAT_EQ(dropped.direction.y, 220.0f / std::sqrt(220.0f * 220.0f + 50.0f * 50.0f));
    EXPECT_EQ(dropped.direction.x, 0.0f);
    // The frame count goes on from the first throw, so both share the limit of 600.
    while (dropped.state != Item::kLying && frames < 600) {
        Frame(dropped);
        ++frames;
    }
    EXPECT_GT(At(dropped).y, 0.0f);
    EXPECT_EQ(At(dropped).x, 0.0f);

    Item spawned(305);
    spawned.placeAt(10.0f, 20.0f, 999.0f);
    EXPECT_EQ(spawned.state, Item::kDropping);
    // The drop starts at a height of 100, not at the 999 passed in.
    EXPECT_FLOAT_EQ(At(spawned).z, 100.0f);
    Frame(spawned);
    EXPECT_LT(At(spawned).z, 100.0f);
    for (int i = 0; i < 300 && spawned.state != Item::kLying; ++i)
        Frame(spawned);
    EXPECT_EQ(spawned.state, Item::kLying);
    // The fall is straight down: x and y end where the item was placed.
    EXPECT_FLOAT_EQ(At(spawned).x, 10.0f);
    EXPECT_FLOAT_EQ(At(spawned).y, 20.0f);
    EXPECT_EQ(At(spawned).z, 0.0f);
}

TEST_F(ItemTest, GrassGrowsSwaysAndShrinksAway)
{
    // The tuft's size follows the rand() draw after the model's: r <= 20 full, r <= 50 half, else three quarters.
    bool seen[3] = {false, false, false};
    // Each seed is played twice: once here, dropping the first draw and reading the second, and
    // once by the constructor. An added or removed rand() call in the constructor would break the
    // match.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        crt::srand(seed);
        crt::rand();
        const int r = crt::rand() % 100;
        crt::srand(seed);
        Item tuft(401);
        // The edges belong to the lower group: 20 gives full size, 21 and 50 give half, 51 gives
        // three quarters.
        const float expected = r <= 20 ? 1.0f : (r <= 50 ? 0.5f : 0.75f);
        EXPECT_EQ(tuft.itemScale, expected) << r;
        seen[r <= 20 ? 0 : (r <= 50 ? 1 : 2)] = true;
    }
    // Makes sure the forty seeds reached all three sizes, so no branch passes untested.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

    Item grass(401);
    ASSERT_NE(grass.model, nullptr);
    EXPECT_EQ(grass.lifetime, 0u);
    // Without a sound manager the grass has no sound, so the check applies only when there is one.
    EXPECT_TRUE(grass.sounds.has("sfx_in") || !kel::DeviceManager::instance().soundManager);
    EXPECT_TRUE(grass.emitters.empty());
    EXPECT_FLOAT_EQ(grass.decalSize, grass.model->GetSize());
    ASSERT_TRUE(grass.model->HasAnimation("start"));
    ASSERT_TRUE(grass.model->HasAnimation("wiggle"));
    EXPECT_EQ(grass.model->currentAnimation->GetName(), "start");
    Frame(grass);
    EXPECT_FLOAT_EQ(grass.scale, 1.0f / 3.0f) << "the shadow grows by ten frame times";
    // The drawn scale is a tenth above the drawn size: a half-size tuft has 0.55.
    EXPECT_FLOAT_EQ(grass.model->scale.x, grass.itemScale * 1.1f);
    // Long enough for the shadow to stop at 1 and for the start clip to give way to the looping
    // wiggle.
    for (int i = 0; i < 40; ++i)
        Frame(grass);
    EXPECT_EQ(grass.scale, 1.0f);
    EXPECT_EQ(grass.model->currentAnimation->GetName(), "wiggle");
    EXPECT_TRUE(grass.model->playing);
    EXPECT_EQ(grass.model->looping, 1);

    grass.setPickId(true, 40);
    EXPECT_EQ(grass.pickId, 0u) << "grass ignores pick ids";

    // A product would go to kLeaving here. Grass stays in kLying and is marked as held and
    // shrinking instead, and it dies after its start clip has played backwards.
    grass.place(0, false);
    EXPECT_TRUE(grass.shrinking);
    EXPECT_TRUE(grass.held);
    EXPECT_EQ(grass.state, Item::kLying);
    EXPECT_EQ(grass.model->currentAnimation->GetName(), "start");
    EXPECT_TRUE(grass.model->reverse);
    int frames = 0;
    while (!grass.dead && frames < 100) {
        Frame(grass);
        ++frames;
    }
    EXPECT_TRUE(grass.dead);
    EXPECT_GT(frames, 5) << "it shrinks on the reversed start first";
    EXPECT_EQ(grass.scale, 0.0f);
    EXPECT_EQ(grass.endReason, Item::kRemoved);
}

TEST_F(ItemTest, PickMarkerAndSphere)
{
    Item item(310);
    item.model->transform.m[12] = 7.0f;
    item.pickable = false;
    item.setPickId(true, 12);
    EXPECT_EQ(item.pickId, 12u);
    EXPECT_FALSE(item.pickable) << "pickable is not the pick id's";
    // The id is also written to the mesh as its pick colour, so it has to match pickId.
    EXPECT_TRUE(item.model->GetFirstMesh()->hasPickColour);
    EXPECT_EQ(item.model->GetFirstMesh()->pickColour, 12u);

    std::vector<vdr::PickSphere> spheres;
    // A sphere is added only when the item is pickable and not held. The first two calls each
    // break one of these conditions and must leave the list empty.
    item.addPickSpheres(spheres);
    EXPECT_TRUE(spheres.empty());
    item.pickable = true;
    item.held = true;
    item.addPickSpheres(spheres);
    EXPECT_TRUE(spheres.empty());
    item.held = false;
    item.addPickSpheres(spheres);
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(spheres[0].radius, 100.0f);
    EXPECT_EQ(spheres[0].x, 7.0f);
    EXPECT_EQ(spheres[0].pickId, 12u);
}

// A product on the ground at a fixed game time with shadow and aura, and one in its last three seconds.
TEST_F(ItemTest, ReferencePicturesOfAProductAndABlinkingOne)
{
    Item item(301);
    item.update(0); // the shadow takes its full size
    // Far from the last three seconds, which begin at 7000, so nothing blinks in this picture.
    item.age = 2000;
    const Image steady = picture(item);
    EXPECT_FALSE(Blank(steady));
    Expect("item_on_ground", steady);

    item.age = 8342; // the flicker at its brightest
    const Image blinking = picture(item);
    Expect("item_blinking", blinking);
    EXPECT_NE(blinking.pixels, steady.pixels);

    // Collection 13 stops the blink; null textures draw no decals.
    profile.activeCollections[2] = 13;
    // The age is still 8342, since taking a picture does not age the item; only the collection
    // brings back the steady picture, pixel for pixel.
    EXPECT_EQ(picture(item).pixels, steady.pixels);
    item.shadowTexture = item.auraTexture = nullptr;
    item.age = 2000;
    // Drawing without decals must work and must look different, which shows that the steady
    // picture really had them.
    EXPECT_NE(picture(item).pixels, steady.pixels);
}

} // namespace
