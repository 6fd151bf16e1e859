// Emitter handles, duplicates, the update modes, end of life, moves, jumps, scale and the copy queries.
#include "KitTestSupport.h"
#include "LogCapture.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

namespace {

using namespace kit_test;

// One particle every 10 ms that stands still where it is born; tick 20 ms.
const char* kSpray = R"(
image atlas.png 128 64
    frame a disc 0 0 64 64
    frame b ring 64 0 64 64
end
emitter spray
    duration 1000
    fps 50
    seed 7
    fixedstep no
    world yes
    image atlas.png
    layer
        max 1000
        rate 100
        life 400 400
        size 1 1
        colour ff808080 ff808080
        frames a
    end
end
emitter fountain
    duration 1000
    loop yes
    interval 20 80
    fps 50
    seed 9
    image atlas.png
    layer
        max 500
        rate 200
        life 300 500
        area 0.5 0 0.5
        direction 0 1 0
        spread 25
        speed 2 3
        gravity 0 -9.8 0
        size 0.2 0.6
        spin -90 90
        randomangle yes
        frames a 2
        framerate 10
    end
end
)";

using PtcEmitterTest = KitTest;

// Nothing is loaded in this test, so even 1, the number the first loaded emitter gets, must be
// refused like 0, a negative and a far too large handle.
TEST_F(PtcEmitterTest, BadHandlesAnswerTheErrorValues)
{
    const pkit::EmitterHandle bad[] = {0, -1, 1, 12345};
    pkit::Vec3 v;
    pkit::Quat q;
    pkit::RenderRecord r;
    for (pkit::EmitterHandle h : bad) {
        EXPECT_EQ(pkit::UnloadEmitter(h), pkit::kError);
        // The failure value depends on what a call returns: handles and PrepareRender give 0, the
        // name gives a null pointer, Update gives false and the remaining calls give kError. A
        // caller therefore can't tell from Update alone whether the handle was bad or the emitter
        // has ended.
        EXPECT_EQ(pkit::DuplicateEmitter(h), 0);
        EXPECT_EQ(pkit::EmitterName(h), nullptr);
        EXPECT_EQ(pkit::Restart(h), pkit::kError);
        EXPECT_EQ(pkit::Stop(h), pkit::kError);
        EXPECT_EQ(pkit::SetInterrupt(h, true), pkit::kError);
        EXPECT_FALSE(pkit::Update(h, 10));
        EXPECT_EQ(pkit::SetTime(h, 0), pkit::kError);
        EXPECT_EQ(pkit::GetPosition(h, &v), pkit::kError);
        EXPECT_EQ(pkit::SetPosition(h, {1, 2, 3}), pkit::kError);
        EXPECT_EQ(pkit::GetDirection(h, &q), pkit::kError);
        EXPECT_EQ(pkit::SetDirection(h, {0, 0, 0, 1}), pkit::kError);
        EXPECT_EQ(pkit::SetPositionJump(h, true), pkit::kError);
        EXPECT_EQ(pkit::SetMoveMode(h, 0), pkit::kError);
        EXPECT_EQ(pkit::GetMoveMode(h), pkit::kError);
        EXPECT_EQ(pkit::SetScale(h, 1), pkit::kError);
        EXPECT_EQ(pkit::ApplyCopy(h, 1.0f, nullptr), pkit::kError);
        EXPECT_EQ(pkit::PrepareRender(h, &r), 0);
        EXPECT_EQ(pkit::ParticleCount(h), pkit::kError);
    }
}

// Unloading frees the number at once, so a stale handle can later name a different emitter. Here 1
// first means the spray and, after the unload, the duplicate of the fountain.
TEST_F(PtcEmitterTest, HandlesStartAtOneAndFreedOnesAreReusedLowestFirst)
{
    pkit::FileHandle f = OpenText(kSpray);
    EXPECT_EQ(f, 1);
    pkit::EmitterHandle a = pkit::LoadEmitter(f, "spray"), b = pkit::LoadEmitter(f, "fountain");
    pkit::EmitterHandle c = pkit::DuplicateEmitter(b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(pkit::UnloadEmitter(a), pkit::kOk);
    // A second unload of the same handle has to fail while the slot is still empty; after the next
    // line handle 1 is valid again.
    EXPECT_EQ(pkit::UnloadEmitter(a), pkit::kError);
    EXPECT_EQ(pkit::DuplicateEmitter(c), 1);
    EXPECT_STREQ(pkit::EmitterName(1), "fountain");
    // An unknown name and a null name both give handle 0, though the file itself is open.
    EXPECT_EQ(pkit::LoadEmitter(f, "missing"), 0);
    EXPECT_EQ(pkit::LoadEmitter(f, nullptr), 0);
}

// At 55 ms the spray holds five particles, born at 10 to 50 ms. The duplicate must take over these
// along with time, position and scale, and then share nothing that changes with its source.
TEST_F(PtcEmitterTest, DuplicateCopiesTheStateThenLivesItsOwnLife)
{
    pkit::EmitterHandle src = LoadText(kSpray, "spray");
    GiveAtlas(src);
    pkit::SetPosition(src, {3, 0, 0});
    pkit::SetScale(src, 2.0f);
    pkit::Update(src, 55);
    pkit::EmitterHandle dup = pkit::DuplicateEmitter(src);
    ASSERT_NE(dup, 0);
    EXPECT_EQ(pkit::ParticleCount(dup), pkit::ParticleCount(src));
    EXPECT_DOUBLE_EQ(pkit::GetTime(dup), 55.0);
    EXPECT_EQ(pkit::GetScale(dup), 2.0f);
    EXPECT_EQ(VertexBytes(dup), VertexBytes(src)); // same atlas, same particles
    // The copied particles are identical, but the seed is not, so the two need not draw the same
    // random values from here on.
    EXPECT_NE(pkit::GetSeed(dup), pkit::GetSeed(src));

    // Taken before the source is moved, rescaled, advanced and stopped; any state still shared
    // between the two would alter these bytes.
    std::vector<uint8_t> before = VertexBytes(dup);
    pkit::SetPosition(src, {9, 9, 9});
    pkit::SetScale(src, 1.0f);
    pkit::Update(src, 100);
    pkit::Stop(src);
    EXPECT_EQ(pkit::ParticleCount(src), 0);
    EXPECT_EQ(VertexBytes(dup), before);
    pkit::Vec3 p;
    pkit::GetPosition(dup, &p);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_TRUE(pkit::Update(dup, 20));
    // The copy goes on from 55 to 75 ms, which adds the births at 60 and 70 ms to the five it was
    // given.
    EXPECT_EQ(pkit::ParticleCount(dup), 7);
}

// With fixed stepping off, a step shorter than the 20 ms tick counts in full, and births fall on
// exact multiples of 10 ms however the time is divided.
TEST_F(PtcEmitterTest, VariableStepAdvancesByExactlyTheStep)
{
    pkit::EmitterHandle e = LoadText(kSpray, "spray");
    EXPECT_FALSE(pkit::GetFixedStep(e));
    EXPECT_DOUBLE_EQ(pkit::OwnInterval(e), 20.0);
    EXPECT_TRUE(pkit::Update(e, 5));
    EXPECT_EQ(pkit::ParticleCount(e), 0);
    EXPECT_TRUE(pkit::Update(e, 5));
    EXPECT_EQ(pkit::ParticleCount(e), 1); // born at 10 ms
    EXPECT_TRUE(pkit::Update(e, 395));
    EXPECT_EQ(pkit::ParticleCount(e), 40); // one every 10 ms up to 400 ms, none old enough to die
    EXPECT_DOUBLE_EQ(pkit::GetTime(e), 405.0);
    EXPECT_TRUE(pkit::Update(e, 5));
    // At 410 ms the particle born at 10 ms is exactly 400 ms old, so reaching the life limit
    // already removes it: 40 + 1 - 1 = 40.
    EXPECT_EQ(pkit::ParticleCount(e), 40); // one born, the oldest gone
    // Steps that are not numbers or negative advance nothing.
    EXPECT_TRUE(pkit::Update(e, -50));
    // The return value stays true because the emitter is still running; a refused step is not
    // reported as an end.
    EXPECT_TRUE(pkit::Update(e, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_DOUBLE_EQ(pkit::GetTime(e), 410.0);
}

TEST_F(PtcEmitterTest, FixedStepRunsWholeTicksAndIgnoresHowTimeIsSplit)
{
    pkit::FileHandle f = OpenText(kSpray);
    pkit::EmitterHandle a = pkit::LoadEmitter(f, "fountain"), b = pkit::LoadEmitter(f, "fountain");
    // The fountain block has no fixedstep line, unlike the spray, so this is the value an emitter
    // gets when the file leaves it out.
    ASSERT_TRUE(pkit::GetFixedStep(a)); // from the file
    GiveAtlas(a);
    GiveAtlas(b);
    EXPECT_TRUE(pkit::Update(a, 15));
    EXPECT_EQ(pkit::ParticleCount(a), 0); // below one tick: nothing simulated yet
    EXPECT_DOUBLE_EQ(pkit::GetTime(a), 15.0); // but the time is reported
    EXPECT_TRUE(pkit::Update(a, 5));
    // The 15 ms left over from the first call and these 5 ms complete one 20 ms tick. At 200
    // particles a second that is one birth every 5 ms, so four.
    EXPECT_EQ(pkit::ParticleCount(a), 4);
    for (int i = 0; i < 24; ++i)
        pkit::Update(a, 5);
    // Both emitters reach 140 ms, or seven ticks, a in 5 ms pieces and b in two large steps. Seven
    // ticks of four births make 28, with none dead because the shortest life is 300 ms. Both use
    // the seed from the file, so their vertices can be compared byte for byte.
    pkit::Update(b, 60);
    pkit::Update(b, 80);
    EXPECT_DOUBLE_EQ(pkit::GetTime(a), 140.0);
    EXPECT_DOUBLE_EQ(pkit::GetTime(b), 140.0);
    EXPECT_EQ(pkit::ParticleCount(a), 28);
    EXPECT_EQ(VertexBytes(a), VertexBytes(b));

    // Without the option the same first step already simulates.
    pkit::EmitterHandle c = pkit::LoadEmitter(f, "fountain");
    pkit::SetFixedStep(c, false);
    pkit::Update(c, 15);
    EXPECT_EQ(pkit::ParticleCount(c), 3);
}

// Reaching the duration ends the emitter even if particles have life left: they are removed in
// that same update, the time stays at 1000 ms, and only a restart gets it going again.
TEST_F(PtcEmitterTest, NonLoopingEmitterEndsAtItsDuration)
{
    pkit::EmitterHandle e = LoadText(kSpray, "spray");
    EXPECT_DOUBLE_EQ(pkit::GetDuration(e), 1000.0);
    EXPECT_TRUE(pkit::Update(e, 999));
    EXPECT_GT(pkit::ParticleCount(e), 0);
    EXPECT_FALSE(pkit::Update(e, 1));
    EXPECT_EQ(pkit::ParticleCount(e), 0);
    EXPECT_DOUBLE_EQ(pkit::GetTime(e), 1000.0);
    EXPECT_FALSE(pkit::Update(e, 10)); // stays ended
    EXPECT_EQ(pkit::Restart(e), pkit::kOk);
    EXPECT_DOUBLE_EQ(pkit::GetTime(e), 0.0);
    EXPECT_TRUE(pkit::Update(e, 10));
}

// The interval of 20 to 80 percent of 1000 ms is 200 to 800 ms. The loop returns to the interval
// start, not to zero, so the first 200 ms act as a lead-in that plays once unless the time is set
// back.
TEST_F(PtcEmitterTest, LoopingEmitterWrapsInsideItsInterval)
{
    pkit::EmitterHandle e = LoadText(kSpray, "fountain");
    pkit::SetFixedStep(e, false);
    EXPECT_DOUBLE_EQ(pkit::GetIntervalStartPercent(e), 20.0);
    EXPECT_DOUBLE_EQ(pkit::GetIntervalEndPercent(e), 80.0);
    EXPECT_TRUE(pkit::Update(e, 100));
    EXPECT_FALSE(pkit::InsideInterval(e)); // before the interval start at 200 ms
    EXPECT_TRUE(pkit::Update(e, 100));
    // Exactly 200 ms counts as inside, so the start of the interval belongs to it.
    EXPECT_TRUE(pkit::InsideInterval(e));
    EXPECT_TRUE(pkit::Update(e, 700)); // 900 ms: past the end at 800, back to 200 + 100
    EXPECT_DOUBLE_EQ(pkit::GetTime(e), 300.0);
    EXPECT_GT(pkit::ParticleCount(e), 0);
    EXPECT_EQ(pkit::SetTime(e, 0), pkit::kOk);
    EXPECT_FALSE(pkit::InsideInterval(e));
    EXPECT_EQ(pkit::SetTime(e, -1), pkit::kError);
    EXPECT_EQ(pkit::SetTime(e, std::numeric_limits<double>::infinity()), pkit::kError);

    // An hour in one step costs no more than the longest life and keeps the time inside the loop.
    pkit::SetFixedStep(e, true);
    // The limit is generous on purpose for slow machines; it only has to catch an update that
    // walks through all 180000 ticks of 20 ms at a high cost.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(pkit::Update(e, 3600000.0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_GE(pkit::GetTime(e), 200.0);
    EXPECT_LE(pkit::GetTime(e), 800.0);
    EXPECT_LE(pkit::ParticleCount(e), 500);
}

// An interrupt lets the ten living particles finish, and Update keeps returning true until the
// last is gone. At 405 ms the oldest is 395 ms old, at 455 ms those born at 10 to 50 ms have died,
// and at 505 ms none is left.
TEST_F(PtcEmitterTest, InterruptStopsEmissionAndEndsOnceTheParticlesAreGone)
{
    pkit::EmitterHandle e = LoadText(kSpray, "spray");
    pkit::Update(e, 100);
    EXPECT_EQ(pkit::ParticleCount(e), 10);
    EXPECT_EQ(pkit::SetInterrupt(e, true), pkit::kOk);
    EXPECT_TRUE(pkit::GetInterrupt(e));
    EXPECT_TRUE(pkit::Update(e, 305)); // the first ones die at 410 ms; none are born
    EXPECT_EQ(pkit::ParticleCount(e), 10);
    EXPECT_TRUE(pkit::Update(e, 50));
    EXPECT_EQ(pkit::ParticleCount(e), 5);
    EXPECT_FALSE(pkit::Update(e, 50)); // the last one lived until 500 ms
    EXPECT_TRUE(pkit::GetInterrupt(e)); // the flag stays until a restart
    pkit::Stop(e);
    // Stop leaves the interrupt flag alone; the restart below is what clears it.
    EXPECT_TRUE(pkit::GetInterrupt(e));
    pkit::Restart(e);
    EXPECT_FALSE(pkit::GetInterrupt(e));
    EXPECT_TRUE(pkit::Update(e, 10));
}

// Particle centres of a world-mode spray after a move from x = 0 to x = 10 during 100 ms.
std::vector<float> BirthXAfterMove(bool jump)
{
    // The helper runs twice within one test, so each run begins by shutting the library down and
    // loading a new emitter that still stands at the origin.
    pkit::Shutdown();
    pkit::EmitterHandle e = LoadText(kSpray, "spray");
    GiveAtlas(e);
    pkit::SetPositionJump(e, jump);
    // The move is set before the step, so the 100 ms update covers the whole path; the jump flag
    // decides whether births are placed along it or all at its end.
    pkit::SetPosition(e, {10, 0, 0});
    pkit::Update(e, 100);
    RecordingDevice d;
    pkit::RenderEmitter(e, d);
    std::vector<float> xs;
    for (const auto& v : d.vertices)
        xs.push_back(Centre(v).x);
    return xs;
}

// A particle born after 10 of the 100 ms appears a tenth of the way along, at x = 1, and the last
// at x = 10. With the jump flag set, all ten appear at the new position.
TEST_F(PtcEmitterTest, MoveWithoutJumpSpreadsBirthsAlongThePath)
{
    std::vector<float> glide = BirthXAfterMove(false);
    ASSERT_EQ(glide.size(), 10u);
    for (size_t i = 0; i < glide.size(); ++i)
        EXPECT_NEAR(glide[i], 1.0f * float(i + 1), 1e-4f) << i; // born at 10, 20, ... 100 ms
    std::vector<float> jumped = BirthXAfterMove(true);
    ASSERT_EQ(jumped.size(), 10u);
    for (float x : jumped)
        EXPECT_FLOAT_EQ(x, 10.0f);
}

// Mode 1 leaves living particles where they were born, mode 0 carries them along with the emitter.
// Rendering picks up a new position without an update in between.
TEST_F(PtcEmitterTest, MoveModeDecidesWhetherLiveParticlesFollow)
{
    pkit::EmitterHandle e = LoadText(kSpray, "spray");
    GiveAtlas(e);
    pkit::SetPositionJump(e, true);
    EXPECT_EQ(pkit::GetMoveMode(e), 1); // "world yes" in the file
    pkit::Update(e, 10);
    pkit::SetPosition(e, {5, 0, 0});
    RecordingDevice world;
    pkit::RenderEmitter(e, world);
    ASSERT_EQ(world.vertices.size(), 1u);
    EXPECT_FLOAT_EQ(Centre(world.vertices[0]).x, 0.0f); // stays where it was born

    std::vector<uint8_t> before = VertexBytes(e);
    EXPECT_EQ(pkit::SetMoveMode(e, 0), pkit::kOk);
    // An unknown mode is refused and the mode set just before stays in force, as the move below
    // shows.
    EXPECT_EQ(pkit::SetMoveMode(e, 2), pkit::kError);
    EXPECT_EQ(VertexBytes(e), before); // switching keeps every particle's place
    pkit::SetPosition(e, {7, 1, 0});
    RecordingDevice follow;
    pkit::RenderEmitter(e, follow);
    ASSERT_EQ(follow.vertices.size(), 1u);
    // When the mode changed, the particle was at x = 0 and the emitter at x = 5, so it keeps an
    // offset of -5; moving the emitter to 7 draws it at 2.
    EXPECT_FLOAT_EQ(Centre(follow.vertices[0]).x, 2.0f);
    EXPECT_FLOAT_EQ(Centre(follow.vertices[0]).y, 1.0f);
}

// The turn is set before the first update and directionjump is on, so the single burst particle
// leaves fully turned. At speed 10 it covers one unit in 100 ms, ending at x = -1.
TEST_F(PtcEmitterTest, DirectionTurnsTheEmissionAndIsNormalised)
{
    const char* text = R"(
emitter jet
    duration 1000
    fps 50
    fixedstep no
    directionjump yes
    layer
        burst 1
        life 5000 5000
        direction 0 1 0
        speed 10 10
    end
end
)";
    pkit::EmitterHandle e = LoadText(text, "jet");
    GiveAtlas(e);
    const float h = std::sqrt(0.5f);
    // Twice a quarter turn about z, unnormalised: +y becomes -x.
    EXPECT_EQ(pkit::SetDirection(e, {0, 0, 2 * h, 2 * h}), pkit::kOk);
    pkit::Quat q;
    pkit::GetDirection(e, &q);
    EXPECT_NEAR(q.z, h, 1e-6f);
    EXPECT_NEAR(q.w, h, 1e-6f);
    // A zero quaternion has no length to normalise by, and a NaN would spread into every position.
    // Both are refused, and the particle's path below confirms that the earlier direction is still
    // in use.
    EXPECT_EQ(pkit::SetDirection(e, {0, 0, 0, 0}), pkit::kError);
    EXPECT_EQ(pkit::SetDirection(e, {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1}), pkit::kError);
    pkit::Update(e, 100);
    RecordingDevice d;
    pkit::RenderEmitter(e, d);
    ASSERT_EQ(d.vertices.size(), 1u);
    pkit::Vec3 c = Centre(d.vertices[0]);
    EXPECT_NEAR(c.x, -1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 0.0f, 1e-5f);
}

// The width on screen is the layer size times the emitter scale times the global size: 1 * 3 = 3,
// then 3 * 0.5 = 1.5. Both factors reach particles that already exist, since no update runs
// between the checks.
TEST_F(PtcEmitterTest, ScaleResizesTheQuadsAndRefusesValuesNotAboveZero)
{
    pkit::EmitterHandle e = LoadText(kSpray, "spray");
    GiveAtlas(e);
    pkit::Update(e, 10);
    auto width = [&] {
        RecordingDevice d;
        pkit::RenderEmitter(e, d);
        // The checked access throws if nothing was drawn, so an empty render fails the test
        // instead of reading past the end.
        return d.vertices.at(0).corner[1].x - d.vertices.at(0).corner[0].x;
    };
    EXPECT_FLOAT_EQ(width(), 1.0f);
    EXPECT_EQ(pkit::SetScale(e, 3.0f), pkit::kOk);
    EXPECT_FLOAT_EQ(width(), 3.0f);
    const float refused[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float s : refused)
        EXPECT_EQ(pkit::SetScale(e, s), pkit::kError) << s;
    // Refused values leave the last accepted scale in place.
    EXPECT_EQ(pkit::GetScale(e), 3.0f);
    EXPECT_EQ(pkit::SetGlobalSize(0.5f), pkit::kOk);
    EXPECT_FLOAT_EQ(width(), 1.5f);
    EXPECT_EQ(pkit::SetGlobalSize(0.0f), pkit::kError);
}

// ApplyCopy succeeds on a valid handle although it does nothing to the disk, so callers can treat
// an emitter like something that does have copies. A bad handle still gets kError.
TEST_F(PtcEmitterTest, ParticleCopiesAreNeverUsedAndTouchNoFile)
{
    pkit::EmitterHandle e = LoadText(kSpray, "spray");
    EXPECT_FALSE(pkit::UsesCopy(e));
    EXPECT_EQ(pkit::CopyId(e), 0);
    std::string path = testing_support::MakeTempFolder("ptc_copy") + "/copy";
    EXPECT_EQ(pkit::ApplyCopy(e, 1.0f, path.c_str()), pkit::kOk);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PtcEmitterTest, TextConversionsRoundTripAndReplaceBadSequences)
{
    // One character for each UTF-8 length from one to four bytes; the last is a surrogate pair
    // that must be joined into a single code point, not converted as two halves.
    const char16_t wide[] = {u'K', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0};
    std::string narrow = pkit::WideToNarrow(wide);
    EXPECT_EQ(narrow, "K\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(std::u16string(pkit::NarrowToWide(narrow.c_str())), std::u16string(wide));
    // A low surrogate without its partner becomes U+FFFD, and the text after it is kept.
    const char16_t lone[] = {0xDC00, u'a', 0};
    EXPECT_STREQ(pkit::WideToNarrow(lone), "\xEF\xBF\xBD" "a");
    // The overlong pair C0 AF yields one replacement character, not two, and so does the sequence
    // cut off at the end. The literals are split because b is a hex digit and would otherwise be
    // read as part of the escape before it.
    EXPECT_EQ(std::u16string(pkit::NarrowToWide("\xC0\xAF" "b\xE2\x82")), std::u16string(u"\xFFFD" "b\xFFFD"));
    EXPECT_EQ(pkit::WideToNarrow(nullptr), nullptr);
    EXPECT_EQ(pkit::NarrowToWide(nullptr), nullptr);
}

} // namespace
