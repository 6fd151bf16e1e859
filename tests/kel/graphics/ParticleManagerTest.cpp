// The particle manager and emitters over the kit: the game's effect file, clock steps, the handle table, states, moves.
#include "LogCapture.h"
#include "core/Timer.h"
#include "graphics/MPEmitter.h"
#include "graphics/MPManager.h"
#include "graphics/win32/directx9/MPDeviceWrap.h"
#include "particles/kit.h"
#include "particles/ptc_format.h"
#include "particles/ptc_text.h"
#include "resource/ContentManager.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using kel::MP_Emitter;
using kel::MP_Manager;

namespace {

// An atlas that writes down what it is told, one line per call ("Draw n" for a run of particles).
class RecordingAtlas : public kel::MP_Atlas {
public:
    // The two lists belong to the RecordingDevice that makes the atlas. They are borrowed, so the
    // device has to outlive its atlases.
    RecordingAtlas(int32_t w, int32_t h, const char* file, std::vector<std::string>* calls,
                   std::vector<pkit::VertexRecord>* vertices)
        : MP_Atlas(w, h, file), calls_(calls), vertices_(vertices)
    {
    }
    void Destroy() override { calls_->push_back("Destroy " + std::string(fileName_.c_str())); }
    void LoadFrame(const pkit::AtlasChange&) override {}
    void BeginEmitter(MP_Emitter*) override { calls_->push_back("BeginEmitter"); }
    void EndEmitter(MP_Emitter*) override { calls_->push_back("EndEmitter"); }
    void BeginGroup() override { calls_->push_back("BeginGroup"); }
    void EndGroup() override { calls_->push_back("EndGroup"); }
    void SetIntense(bool on) override { calls_->push_back(on ? "SetIntense 1" : "SetIntense 0"); }
    void DrawParticle(const pkit::VertexRecord& v) override
    {
        // Every vertex record is kept, even though the call list folds a run of particles into one
        // line.
        vertices_->push_back(v);
        // rfind with position 0 tests whether the last entry begins with "Draw ". If it is "Draw
        // 3", the number after the fifth character is read and the entry becomes "Draw 4". Any
        // other call in between starts a new run.
        if (!calls_->empty() && calls_->back().rfind("Draw ", 0) == 0)
            calls_->back() = "Draw " + std::to_string(std::stoi(calls_->back().substr(5)) + 1);
        else
            calls_->push_back("Draw 1");
    }

private:
    std::vector<std::string>* calls_;
    std::vector<pkit::VertexRecord>* vertices_;
};

class RecordingDevice : public kel::MP_Device {
public:
    RecordingDevice() : MP_Device(320, 240) {}
    // The device and its atlases write into this one list, so the order of calls between them can
    // be compared as a single sequence.
    std::vector<std::string> calls;
    std::vector<pkit::VertexRecord> vertices;
    bool Create() override { return true; }
    void BeginScene() override { calls.push_back("BeginScene"); }
    void EndScene() override { calls.push_back("EndScene"); }
    bool IsLost() override { return false; }
    void SetScene3d() override {}
    kel::MP_Atlas* NewAtlas(int32_t w, int32_t h, const char* file) override
    {
        // A std::string must not be built from a null pointer, so a null name is written down as
        // an empty one.
        calls.push_back("NewAtlas " + std::string(file ? file : ""));
        return new RecordingAtlas(w, h, file, &calls, &vertices);
    }
};

std::vector<uint8_t> Compile(const std::string& text)
{
    pkit::PtcSource source;
    std::string error;
    // EXPECT lets the function go on after a failure, since a fatal assertion cannot be used in a
    // function that returns a value. The kit's error text is printed with the failure.
    EXPECT_TRUE(pkit::CompilePtcText(text, source, error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(pkit::WritePtc(source.file, bytes, error)) << error;
    return bytes;
}

// Builds a full path and leaves the working folder alone, unlike the device tests, which move into
// the game folder.
std::string GameFile(const std::string& name)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return std::string(game ? game : "../game") + "/" + name;
}

// A long-lived emitter whose time shows every step it was given, and a short one that ends.
const char* kEffects = R"(
description "fixture"
image dots.png 64 64
    frame d dot 0 0 64 64
end
emitter steady
    duration 1000000
    fixedstep no
    image dots.png
    layer
        burst 4
        life 60000 60000
    end
end
folder more
    emitter short
        duration 100
        fixedstep no
        layer
            intense yes
            burst 3
            life 50 50
        end
    end
    emitter framed
        duration 1000000
        realtime no
        fps 50
        layer
            burst 1
            life 60000 60000
        end
    end
end
)";

class ParticleManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager and the kit outlive each test, so leftovers are cleared before the new
        // device is made. Some tests call SetUp again inside a loop and rely on this order: the
        // old emitters go before the device they were drawn with is replaced.
        manager().Clear();
        pkit::Shutdown();
        // With the clock at zero, the first timed update measures its step from zero: a clock of
        // 100 gives a step of 100.
        kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time = 0;
        device = std::make_unique<RecordingDevice>();
        manager().Initialize(1.0f, 0.1f);
    }
    void TearDown() override
    {
        manager().Clear();
        pkit::Shutdown();
        // The device goes last because atlases hold pointers into its lists and may still write to
        // them when they are destroyed.
        device.reset();
    }
    static MP_Manager& manager() { return MP_Manager::instance(); }

    int32_t loadFixture()
    {
        // The three emitters of the text get the handles 1, 2 and 3 in the order steady, short,
        // framed, with the folder around the last two taking none. The compiled bytes are kept in
        // the fixture, so they live as long as the test.
        bytes = Compile(kEffects);
        return manager().LoadAllEmitters(bytes.data(), bytes.size());
    }
    MP_Emitter* named(const char* name) { return manager().GetEmitterByName(name); }
    static void setClock(uint32_t ms) { kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time = ms; }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        // Handle 0 marks the end of the walk and is not a valid emitter.
        for (int32_t h = manager().GetFirstEmitter(); h; h = manager().GetNextEmitter(h))
            out.push_back(pkit::EmitterName(h));
        return out;
    }

    std::unique_ptr<RecordingDevice> device;
    std::vector<uint8_t> bytes;
};

TEST_F(ParticleManagerTest, GameEffectFileLoadsEveryEmitterOfItsTreeByName)
{
    std::unique_ptr<kel::ResourceData> file(
        kel::ContentManager::instance().FindResource(GameFile("store/particles/default.ptc")));
    ASSERT_NE(file->data(), nullptr);
    EXPECT_GT(manager().LoadAllEmitters(file->data(), static_cast<size_t>(file->GetSize())), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"item_death", "shoot_range", "magic_light", "snow"}));
    MP_Emitter* snow = named("snow");
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(snow->GetState(), MP_Emitter::STATE_PLAYING);
    // The load settings reach each emitter: fixed step on, particles in the world.
    EXPECT_TRUE(pkit::GetFixedStep(snow->GetHandle()));
    EXPECT_EQ(pkit::GetMoveMode(snow->GetHandle()), 1);
    EXPECT_STREQ(snow->fileText.ToNarrow(), "VDR default effects");
    EXPECT_TRUE(manager().IsAtlasPending());
    EXPECT_EQ(named("Snow"), nullptr);

    // The start-up's atlas steps: one atlas per prepared image, made through the current device.
    manager().RefreshAtlas();
    // The second refresh makes nothing new: the list of calls below still holds just two atlases.
    manager().RefreshAtlas();
    pkit::CloseAllFiles();
    manager().StopAll();
    EXPECT_EQ(manager().GetAtlasCount(), 2);
    EXPECT_EQ(device->calls, (std::vector<std::string>{"NewAtlas effects.png", "NewAtlas snow.png"}));
    for (int32_t h = manager().GetFirstEmitter(); h; h = manager().GetNextEmitter(h))
        EXPECT_EQ(manager().GetEmitter(h)->GetState(), MP_Emitter::STATE_STOPPED);
}

TEST_F(ParticleManagerTest, MissingOrBrokenFileLoadsNothing)
{
    testing_support::LogCapture log;
    EXPECT_EQ(manager().LoadAllEmitters(GameFile("store/particles/none.ptc").c_str()), 0);
    // The text begins like an effect file but goes on with bytes that give no supported version,
    // so the refusal comes from the version check. sizeof counts the closing zero as well.
    const char junk[] = "PTCFjunk";
    // The data comes from memory here, and the third argument supplies the name that the log line
    // shows.
    EXPECT_EQ(manager().LoadAllEmitters(junk, sizeof junk, "store/particles/junk.ptc"), 0);
    EXPECT_EQ(manager().GetEmitterCount(), 0);
    EXPECT_FALSE(manager().IsAtlasPending());
    EXPECT_EQ(log.count("MP_Manager::LoadAllEmitters() Particle effects '" + GameFile("store/particles/none.ptc") +
                        "' refused: cannot open "),
              1)
        << log.text();
    EXPECT_EQ(log.count("MP_Manager::LoadAllEmitters() Particle effects 'store/particles/junk.ptc' refused: "
                        "unsupported version\n"),
              1)
        << log.text();
}

// A damaged effect file keeps the effects that read; each one left out is a line naming the file.
TEST_F(ParticleManagerTest, ADamagedFileLoadsTheEmittersThatReadAndLogsTheRest)
{
    std::unique_ptr<kel::ResourceData> file(
        kel::ContentManager::instance().FindResource(GameFile("store/particles/default.ptc")));
    ASSERT_NE(file->data(), nullptr);
    pkit::PtcFile effects;
    std::string error;
    ASSERT_TRUE(pkit::ReadPtc(reinterpret_cast<const uint8_t*>(file->data()), static_cast<size_t>(file->GetSize()),
                              effects, error))
        << error;
    // Makes sure that index 3 is the emitter meant, so that a change in the game's file fails here
    // and does not damage another node.
    ASSERT_EQ(effects.nodes[3].name, "shoot_range");
    // A negative life is out of range for the reader. SerialisePtc writes it out all the same,
    // which is how the damaged bytes can be made.
    effects.nodes[3].emitter.layers[0].lifeMinMs = -1.0f;
    std::vector<uint8_t> damaged;
    pkit::SerialisePtc(effects, damaged);
    testing_support::LogCapture log;
    EXPECT_GT(manager().LoadAllEmitters(damaged.data(), damaged.size(), "store/particles/default.ptc"), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"item_death", "magic_light", "snow"}));
    // One line for one lost emitter: the three that read well add nothing to the log.
    ASSERT_EQ(log.entries().size(), 1u) << log.text();
    EXPECT_EQ(log.entries()[0].message, "MP_Manager::LoadAllEmitters() Particle effects 'store/particles/default.ptc': "
                                        "emitter 'shoot_range' left out: particle life out of range\n");
}

// Each row: game-clock times of successive updates, and the step each update must have given.
TEST_F(ParticleManagerTest, TimerStepsFollowTheGameClock)
{
    // The clock and steps lists run in parallel and must have the same length, because both are
    // read with one index.
    struct Case {
        const char* what;
        std::vector<uint32_t> clock;
        std::vector<double> steps;
    };
    // A step of 0.01 stands in wherever the difference cannot be used: when it is zero, negative
    // or above 500 ms. Exactly 500 still passes, while 600 does not. After the clock has been set
    // back and has returned to 90,000, the move to 90,040 gives a normal step of 40.
    const std::vector<Case> cases = {
        {"same time twice", {100, 100}, {100, 0.01}},
        {"jump of 600 ms", {100, 700}, {100, 0.01}},
        {"jump of exactly 500 ms", {100, 600}, {100, 500}},
        {"clock set back", {90000, 0, 50000, 90000, 90040}, {0.01, 0.01, 0.01, 0.01, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run by hand so that each row starts with an empty manager, a clock at zero and fresh
        // emitters.
        SetUp();
        loadFixture();
        // A single jump to 90,000 would be cut to 0.01 ms, so the loop takes 180 steps of 500 ms.
        // The emitter "steady" lasts 1,000,000 ms and is still playing afterwards.
        if (c.clock.front() == 90000) {
            // Bring the last-update time to 90,000 ms in steps the guard lets through.
            for (uint32_t t = 500; t <= 90000; t += 500) {
                setClock(t);
                manager().UpdateByTimer();
            }
        }
        MP_Emitter* steady = named("steady");
        for (size_t i = 0; i < c.clock.size(); ++i) {
            // The step is measured as a difference, because the emitter may already have 90,000 ms
            // behind it from the loop above.
            const double before = pkit::GetTime(steady->GetHandle());
            setClock(c.clock[i]);
            manager().UpdateByTimer();
            EXPECT_NEAR(pkit::GetTime(steady->GetHandle()) - before, c.steps[i], 1e-6) << "update " << i;
        }
    }
}

TEST_F(ParticleManagerTest, EmitterUpdatesUseOwnIntervalAndEndTheirPlay)
{
    loadFixture();
    manager().UpdateAll(7.0);
    EXPECT_NEAR(pkit::GetTime(named("framed")->GetHandle()), 20.0, 1e-9); // 1000 / 50 fps, not the step
    EXPECT_NEAR(pkit::GetTime(named("steady")->GetHandle()), 7.0, 1e-9);
    // This takes "short" to 207 ms, past its duration of 100 and the 50 ms life of its particles,
    // so it stops without being told to. The duration of "steady" is far from over.
    manager().UpdateAll(200.0);
    EXPECT_EQ(named("short")->GetState(), MP_Emitter::STATE_STOPPED);
    EXPECT_EQ(named("steady")->GetState(), MP_Emitter::STATE_PLAYING);
    // A stopped emitter is left alone by later updates.
    const double time = pkit::GetTime(named("short")->GetHandle());
    manager().UpdateAll(20.0);
    // Compared exactly, since even the smallest step would mean that a stopped emitter was still
    // being updated.
    EXPECT_EQ(pkit::GetTime(named("short")->GetHandle()), time);
}

TEST_F(ParticleManagerTest, HandleTableGrowsByTensAndDeletionKeepsTheOrder)
{
    loadFixture(); // handles 1, 2, 3
    auto* far = new MP_Emitter(25, &manager());
    manager().AddEmitter(far);
    // Handle 25 is used as an index, so the table needs at least 26 places. Growing by tens, it
    // stops at 30.
    EXPECT_EQ(manager().GetTableSize(), 30);
    EXPECT_EQ(manager().GetEmitter(25), far);
    EXPECT_EQ(manager().GetEmitter(1), named("steady"));
    // Handles 0 to 29 lie inside the table, so 30 is the first one past its end and -1 the first
    // one before it. Both are answered with null and no read outside the table.
    EXPECT_EQ(manager().GetEmitter(30), nullptr);
    EXPECT_EQ(manager().GetEmitter(-1), nullptr);

    EXPECT_EQ(manager().DeleteEmitter(2), pkit::kOk);
    std::vector<int32_t> order;
    for (int32_t h = manager().GetFirstEmitter(); h; h = manager().GetNextEmitter(h))
        order.push_back(h);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 25}));
    EXPECT_EQ(manager().GetEmitter(2), nullptr);
    // Handle 2 is inside the table but its place is now empty, while 99 lies beyond the table.
    // Both are reported as errors and leave the count at 3.
    EXPECT_EQ(manager().DeleteEmitter(2), pkit::kError);
    EXPECT_EQ(manager().DeleteEmitter(99), pkit::kError);
    EXPECT_EQ(manager().GetEmitterCount(), 3);
    // The walk finds its place again when handed a handle other than its cursor.
    EXPECT_EQ(manager().GetNextEmitter(1), 3);
}

TEST_F(ParticleManagerTest, DuplicatesTakeTheSourceStateAndLiveOnTheirOwn)
{
    loadFixture();
    manager().StopAll();
    const int32_t source = named("steady")->GetHandle();
    const int32_t copy = manager().DuplicateEmitter(source);
    ASSERT_GT(copy, 0);
    EXPECT_NE(copy, source);
    MP_Emitter* duplicate = manager().GetEmitter(copy);
    EXPECT_EQ(duplicate->GetState(), MP_Emitter::STATE_STOPPED);
    EXPECT_EQ(duplicate->inAtlas, named("steady")->inAtlas);
    EXPECT_STREQ(pkit::EmitterName(copy), "steady");
    // Both emitters are now called "steady", and the lookup returns the first match. Code that
    // finds a prototype by name depends on copies being placed after it.
    EXPECT_EQ(named("steady")->GetHandle(), source); // the prototype stands first
    duplicate->SetState(MP_Emitter::STATE_PLAYING);
    manager().UpdateAll(30.0);
    EXPECT_NEAR(pkit::GetTime(copy), 30.0, 1e-9);
    // The source was stopped before it was copied, so starting the copy must not start it too.
    EXPECT_EQ(pkit::GetTime(source), 0.0);
    // An unknown handle gives 0, the same value that ends a walk, so a caller can test the result
    // before using it.
    EXPECT_EQ(manager().DuplicateEmitter(77), 0);
    EXPECT_EQ(manager().FindCopy(0), nullptr); // our kit never uses particle copies
}

TEST_F(ParticleManagerTest, StateChangesDriveTheKitsStopAndInterrupt)
{
    loadFixture();
    manager().UpdateAll(20.0);
    MP_Emitter* steady = named("steady");
    const int32_t h = steady->GetHandle();
    // One update has released the burst of 4, and with a life of 60,000 ms none of them dies
    // during this test. A later change in the count can come only from a state change.
    ASSERT_EQ(pkit::ParticleCount(h), 4);

    steady->SetState(MP_Emitter::STATE_INTERRUPTED);
    EXPECT_TRUE(pkit::GetInterrupt(h));
    // Stopping an interrupted emitter lets its particles finish: the kit is not asked to stop it.
    steady->SetState(MP_Emitter::STATE_STOPPED);
    EXPECT_EQ(pkit::ParticleCount(h), 4);
    // Goes through the interrupted state again to show that playing clears the kit's interrupt
    // flag, which the stop before it does not check.
    steady->SetState(MP_Emitter::STATE_INTERRUPTED);
    steady->SetState(MP_Emitter::STATE_PLAYING);
    EXPECT_FALSE(pkit::GetInterrupt(h));
    EXPECT_EQ(steady->GetState(), MP_Emitter::STATE_PLAYING);
    // Now the emitter is stopped straight from playing, so the kit is asked to stop it: the
    // particles vanish and the emitter's time goes back to zero, as the last check shows.
    steady->SetState(MP_Emitter::STATE_STOPPED);
    EXPECT_EQ(pkit::ParticleCount(h), 0);
    // A state without a name is stored as it is. Updates go by whether the state is playing, so
    // this emitter is passed over.
    steady->SetState(7);
    EXPECT_EQ(steady->GetState(), 7);
    manager().UpdateAll(20.0); // neither updated nor drawn
    EXPECT_EQ(pkit::GetTime(h), 0.0);
}

TEST_F(ParticleManagerTest, RenderAllDrawsGroupsThroughTheEmittersAtlas)
{
    loadFixture();
    manager().UpdateAll(20.0);
    device->calls.clear();
    // The first render builds the atlases, then draws: "steady" 4 particles, "short" 3 additive ones, "framed" 1.
    EXPECT_EQ(manager().RenderAll(), 8);
    // The emitters "short" and "framed" name no image and share the second atlas, so three
    // emitters need two. Each group sets its blend mode before its first particle, and the one
    // marked "intense yes" is the one that gets 1.
    const std::vector<std::string> expected = {
        "NewAtlas dots.png", "NewAtlas ", "BeginScene",
        "BeginEmitter", "BeginGroup", "SetIntense 0", "Draw 4", "EndGroup", "EndEmitter",
        "BeginEmitter", "BeginGroup", "SetIntense 1", "Draw 3", "EndGroup", "EndEmitter",
        "BeginEmitter", "BeginGroup", "SetIntense 0", "Draw 1", "EndGroup", "EndEmitter",
        "EndScene"};
    EXPECT_EQ(device->calls, expected);
    named("short")->SetState(MP_Emitter::STATE_STOPPED);
    // The stopped emitter drops out with its 3 particles, leaving 4 + 1.
    EXPECT_EQ(manager().RenderAll(), 5);
    // Unloading the last emitter of an atlas destroys that atlas.
    device->calls.clear();
    manager().DeleteEmitter(named("steady")->GetHandle());
    // The deletion and this refresh together release the atlas that no emitter uses any more. The
    // other one stays, since "short" and "framed" still need it even though one of them is
    // stopped.
    manager().RefreshAtlas();
    EXPECT_EQ(device->calls, (std::vector<std::string>{"Destroy dots.png"}));
    EXPECT_EQ(manager().GetAtlasCount(), 1);
}

// Mode 0 carries live particles along with the emitter; mode 1 leaves them where they were born.
TEST_F(ParticleManagerTest, MoveModesDecideWhetherParticlesFollowTheEmitter)
{
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        SetUp();
        // The mode is handed to emitters as they are loaded, so it has to be set before
        // loadFixture.
        manager().loadMoveMode = mode;
        loadFixture();
        MP_Emitter* steady = named("steady");
        EXPECT_EQ(pkit::GetMoveMode(steady->GetHandle()), mode);
        // Gives birth to the particles at the origin. They have to exist before the move, or both
        // modes would look the same.
        manager().UpdateAll(20.0);
        const float to[3] = {10.0f, 0.0f, 0.0f};
        steady->SetPosition(to);
        EXPECT_FALSE(pkit::GetPositionJump(steady->GetHandle())); // the jump option is put back
        float at[3];
        steady->GetPosition(at);
        EXPECT_EQ(at[0], 10.0f);
        const float by[3] = {0.0f, 2.0f, 0.0f};
        steady->Move(by);
        steady->GetPosition(at);
        // Move adds to the position where SetPosition replaces it: the emitter goes from (10, 0,
        // 0) to (10, 2, 0).
        EXPECT_EQ(at[1], 2.0f);
        manager().UpdateAll(20.0);
        device->vertices.clear();
        manager().RenderAll();
        // Fatal, because the first record is read next. It belongs to "steady", which is drawn
        // first.
        ASSERT_GE(device->vertices.size(), 4u);
        const pkit::VertexRecord& v = device->vertices.front();
        // Corners 0 and 2 lie opposite each other, so their midpoint is the centre of the particle
        // whatever its size or turn.
        const float centreX = (v.corner[0].x + v.corner[2].x) / 2.0f;
        EXPECT_NEAR(centreX, mode == 0 ? 10.0f : 0.0f, 1e-3);
    }
}

TEST_F(ParticleManagerTest, DirectionIsNormalisedAndJumpsRestoreTheOption)
{
    loadFixture();
    MP_Emitter* steady = named("steady");
    // The length is the square root of 8, about 2.828, so each 2 becomes 0.7071: a turn of 90
    // degrees about y.
    const float turn[4] = {0.0f, 2.0f, 0.0f, 2.0f};
    steady->SetDirection(turn);
    float q[4];
    steady->GetDirection(q);
    EXPECT_NEAR(q[1], 0.70710678f, 1e-6);
    EXPECT_NEAR(q[3], 0.70710678f, 1e-6);
    EXPECT_FALSE(pkit::GetDirectionJump(steady->GetHandle()));
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A zero quaternion has no length to divide by, so it is ignored and the turn set above
    // remains.
    steady->SetDirectionPlain(zero); // no direction: the current one stays
    steady->GetDirection(q);
    EXPECT_NEAR(q[1], 0.70710678f, 1e-6);
    // Handle 0 names no emitter in the kit, and GetDirection then answers with w = 1, as in a
    // quaternion that turns nothing.
    MP_Emitter orphan(0, &manager());
    orphan.GetDirection(q);
    EXPECT_EQ(q[3], 1.0f);
}

TEST_F(ParticleManagerTest, RelativeRotationTurnsInTheEmittersOwnFrame)
{
    loadFixture();
    MP_Emitter* steady = named("steady");
    const float s = 0.70710678f;
    const float yaw[4] = {0.0f, s, 0.0f, s};   // 90 degrees about y
    const float pitch[4] = {s, 0.0f, 0.0f, s}; // 90 degrees about x
    steady->SetDirectionPlain(yaw);
    steady->RotateRelative(pitch);
    // yaw x pitch, not pitch x yaw (which would give (0.5, 0.5, 0.5, 0.5)).
    float q[4];
    steady->GetDirection(q);
    // With s * s = 0.5, the product yaw x pitch has w = 0.5, x = 0.5 from the pitch and y = 0.5
    // from the yaw. The cross product of the two axes gives z = -0.5. Swapping the factors changes
    // the sign of z alone, so z is what reveals the order.
    const float expected[4] = {0.5f, 0.5f, -0.5f, 0.5f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q[i], expected[i], 1e-6) << i;
    EXPECT_FALSE(pkit::GetDirectionJump(steady->GetHandle())) << "the turn is not a jump";
    // Without normalising, the factor of 2 would carry over and the result would be (1, 1, -1, 1).
    const float doubled[4] = {0.0f, 0.0f, 0.0f, 2.0f}; // no turn, and the result stays a unit quaternion
    steady->RotateRelative(doubled);
    steady->GetDirection(q);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q[i], expected[i], 1e-6) << i;
}

TEST(ParticleVectorTest, SetAddSubtractAndMultiplyMayWriteAnOperand)
{
    float a[3], b[3], out[3];
    kel::MP_Device::SetVector(a, 1.0f, 2.0f, 3.0f);
    kel::MP_Device::SetVector(b, 0.5f, -4.0f, 8.0f);
    // Lambdas without captures convert to this plain function pointer, which lets one loop run all
    // three operations. The multiply row ignores its third argument and scales by -2.
    struct Case {
        const char* what;
        void (*apply)(float*, const float*, const float*);
        float x, y, z;
    };
    const Case cases[] = {
        {"add", [](float* o, const float* p, const float* q) { kel::MP_Device::AddVector(o, p, q); }, 1.5f, -2.0f, 11.0f},
        {"subtract", [](float* o, const float* p, const float* q) { kel::MP_Device::SubtractVector(o, p, q); }, 0.5f,
         6.0f, -5.0f},
        {"multiply", [](float* o, const float* p, const float*) { kel::MP_Device::MultiplyVector(o, p, -2.0f); },
         -2.0f, -4.0f, -6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply(out, a, b);
        EXPECT_EQ(out[0], c.x);
        EXPECT_EQ(out[1], c.y);
        EXPECT_EQ(out[2], c.z);
        // Here the output is also the first operand. This works as long as no component is read
        // after it has been overwritten, and it must give the same numbers as the separate output.
        float same[3] = {a[0], a[1], a[2]};
        c.apply(same, same, b);
        EXPECT_EQ(same[0], c.x);
        EXPECT_EQ(same[1], c.y);
        EXPECT_EQ(same[2], c.z);
    }
}

TEST(ParticleMatrixTest, PerspectiveAndLookAtFollowDirect3DConventions)
{
    float m[16];
    kel::MP_Device::SetPerspective(m, 1.5707964f, 2.0f, 1.0f, 11.0f);
    // The angle is 90 degrees, so the vertical scale m[5] is 1 / tan(45 degrees) = 1. The
    // horizontal scale is that divided by the aspect ratio, 1 / 2 = 0.5.
    EXPECT_NEAR(m[0], 0.5f, 1e-6);
    EXPECT_NEAR(m[5], 1.0f, 1e-6);
    // This is far / (far - near) = 11 / 10, and m[14] is -near times it. Depth 1 then maps to 1.1
    // - 1.1 = 0, and depth 11 to (12.1 - 1.1) / 11 = 1, the range Direct3D expects.
    EXPECT_NEAR(m[10], 1.1f, 1e-6);
    // A positive 1 copies z into w for the divide, which makes the matrix left-handed. A
    // right-handed one would have -1 here.
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_NEAR(m[14], -1.1f, 1e-6);
    EXPECT_EQ(m[15], 0.0f);
    // The eye looks straight along +z, so the view has no rotation and its diagonal is exactly 1.
    // All that is left is to move the world by 840, which puts the target that far in front of the
    // eye.
    const float eye[3] = {0, 0, -840}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    kel::MP_Device::SetLookAt(m, eye, target, up);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[14], 840.0f);
}

} // namespace
