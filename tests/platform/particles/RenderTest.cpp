// Render groups and the intense flag through a recording device, vertex records, atlas change records, determinism.
#include "KitTestSupport.h"

#include <cstddef>
#include <iterator>

namespace {

using namespace kit_test;

// Lives of 5000 ms outlast the short tests, so burst counts can be checked exactly. The third
// layer of "layers" has neither burst nor rate and stays empty. "single" puts one particle at a
// known place, "lone" starts halfway through, and "storm" uses as many random settings as possible
// for the repeatability test.
const char* kScene = R"(
image atlas.png 128 64
    frame a disc 0 0 64 64
    frame b ring 64 0 64 64
end
image other.png 32 32
    frame o dot 0 0 32 32
end
emitter layers
    duration 1000
    fixedstep no
    image atlas.png
    layer
        intense yes
        burst 3
        life 5000 5000
        frames a
    end
    layer
        burst 2
        life 5000 5000
        frames b
    end
    layer
        life 5000 5000
    end
    layer
        intense yes
        burst 1
        life 5000 5000
    end
end
emitter plain
    duration 1000
    fixedstep no
    layer
        burst 1
        life 5000 5000
    end
end
emitter single
    duration 1000
    fixedstep no
    image atlas.png
    layer
        burst 1
        life 5000 5000
        offset 5 0 0
        size 2 2
        colour 80112233 80112233
        frames b
    end
end
emitter lone
    duration 1000
    interval 50 100
    fixedstep no
    image other.png
    layer
        burst 1
        life 5000 5000
    end
end
emitter storm
    duration 2000
    loop yes
    fps 60
    world yes
    image atlas.png
    layer
        intense yes
        max 300
        burst 20
        rate 150
        life 200 900
        area 2 1 2
        direction 0 1 0
        spread 60
        speed 1 4
        gravity 0 -5 0
        size 0.3 1 0.1
        colour 00ffffff ffff8000 00ff0000
        spin -200 200
        randomangle yes
        randomframe yes
        frames a 2
    end
end
)";

class PtcRenderTest : public KitTest {
protected:
    void SetUp() override
    {
        // The base class shuts the kit down, so it has to run before the scene is opened; the
        // other way round the new file handle would be lost.
        KitTest::SetUp();
        file = OpenText(kScene);
    }
    pkit::EmitterHandle Load(const char* name)
    {
        pkit::EmitterHandle e = pkit::LoadEmitter(file, name);
        EXPECT_NE(e, 0) << name;
        return e;
    }
    // Not fixed for the whole test: a test that calls Shutdown itself must open the scene again
    // and store the new handle here before using Load.
    pkit::FileHandle file = 0;
};

TEST_F(PtcRenderTest, OneGroupPerLayerWithParticlesCarryingItsIntenseFlag)
{
    pkit::EmitterHandle e = Load("layers");
    // The first update releases the bursts; before it the emitter has no particles to draw.
    pkit::Update(e, 10);
    RecordingDevice before;
    EXPECT_EQ(pkit::RenderEmitter(e, before), 0); // no atlas yet: nothing is drawn
    EXPECT_TRUE(before.calls.empty());

    GiveAtlas(e);
    RecordingDevice d;
    // The total is 3 + 2 + 1 over the layers with particles. The device merges neighbouring draws,
    // so each group shows as one line with its count.
    EXPECT_EQ(pkit::RenderEmitters(&e, 1, d), 6);
    EXPECT_EQ(d.calls, (std::vector<std::string>{"BeginScene", "BeginEmitter 0", "BeginGroup", "SetIntense 1", "Draw 3",
                           "EndGroup", "BeginGroup", "SetIntense 0", "Draw 2", "EndGroup", "BeginGroup", "SetIntense 1",
                           "Draw 1", "EndGroup", "EndEmitter", "EndScene"}));

    // The same stream through the pull operations.
    pkit::RenderRecord r;
    pkit::VertexRecord v;
    // PrepareRender places the cursor on the first group and returns that group's particle count,
    // as NextGroup does for the later ones. A result of 0 means nothing is left.
    EXPECT_EQ(pkit::PrepareRender(e, &r), 3);
    EXPECT_EQ(r.atlas, 0);
    EXPECT_EQ(r.intense, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pkit::NextVertex(&r, &v), pkit::kOk);
    // The vertex cursor stops at the end of its group and does not run on into the next, so the
    // caller has to step with NextGroup.
    EXPECT_EQ(pkit::NextVertex(&r, &v), pkit::kError);
    EXPECT_EQ(pkit::NextGroup(&r), 2);
    EXPECT_EQ(r.intense, 0);
    EXPECT_EQ(pkit::NextGroup(&r), 1); // the empty layer is no group
    EXPECT_EQ(pkit::NextGroup(&r), 0);
    // Asking again after the end must stay at 0, not start over.
    EXPECT_EQ(pkit::NextGroup(&r), 0);
    EXPECT_EQ(pkit::NextVertex(&r, &v), pkit::kError);

    // An unloaded emitter's cursor draws nothing more.
    EXPECT_EQ(pkit::PrepareRender(e, &r), 3);
    pkit::UnloadEmitter(e);
    EXPECT_EQ(pkit::NextVertex(&r, &v), pkit::kError);
    EXPECT_EQ(pkit::NextGroup(&r), 0);
}

TEST_F(PtcRenderTest, NothingIsDrawnOutsideTheIntervalOrWithoutParticles)
{
    pkit::EmitterHandle lone = Load("lone"), plain = Load("plain");
    pkit::EmitterHandle both[] = {lone, plain};
    pkit::Setup();
    // Both emitters get an atlas first, so that the zero counts below cannot come from a missing
    // one.
    pkit::BuildAtlases(1024, 1024, 2, both, 1, 0.1f);
    pkit::Update(lone, 10);
    RecordingDevice d;
    EXPECT_EQ(pkit::RenderEmitter(lone, d), 0); // time 10 is before the interval start at 500 ms
    EXPECT_EQ(pkit::RenderEmitter(plain, d), 0); // not updated yet: no particle
    EXPECT_TRUE(d.calls.empty());
    // Brings the time to 10 + 490 = 500 ms, exactly the start of the 50 to 100 percent interval,
    // which already counts as inside.
    pkit::Update(lone, 490);
    EXPECT_EQ(pkit::RenderEmitter(lone, d), 1);
}

TEST_F(PtcRenderTest, VertexRecordIsACameraFacingQuadWithFrameUvAndColour)
{
    static_assert(offsetof(pkit::VertexRecord, corner) == 0, "");
    static_assert(sizeof(pkit::VertexCorner) == 20, "");
    // Four corners of 20 bytes each come before the colour, hence 80. Code that reads the record
    // by fixed offsets relies on this.
    static_assert(offsetof(pkit::VertexRecord, colour) == 80, "");
    pkit::EmitterHandle e = Load("single");
    GiveAtlas(e);
    pkit::Update(e, 10);
    RecordingDevice d;
    ASSERT_EQ(pkit::RenderEmitter(e, d), 1);
    const pkit::VertexRecord& v = d.vertices[0];
    // Corners go clockwise from the top left as x, y, z, u, v. A size of 2 around x = 5 spans 4 to
    // 6, and frame b covers pixels 64 to 128 of 128, so u runs from 0.5 to 1.
    const float want[4][5] = {{4, 1, 0, 0.5f, 0}, {6, 1, 0, 1, 0}, {6, -1, 0, 1, 1}, {4, -1, 0, 0.5f, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v.corner[k].x, want[k][0]) << k;
        EXPECT_FLOAT_EQ(v.corner[k].y, want[k][1]) << k;
        EXPECT_FLOAT_EQ(v.corner[k].z, want[k][2]) << k;
        EXPECT_FLOAT_EQ(v.corner[k].u, want[k][3]) << k;
        EXPECT_FLOAT_EQ(v.corner[k].v, want[k][4]) << k;
    }
    EXPECT_EQ(v.colour, 0x80112233u);

    // A camera looking along +x (left-handed look-at): the quad lies in the plane x = 5, right edge towards -z.
    const float view[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    pkit::SetViewMatrix(view);
    RecordingDevice turned;
    pkit::RenderEmitter(e, turned);
    const pkit::VertexRecord& t = turned.vertices.at(0);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(t.corner[k].x, 5.0f) << k;
    EXPECT_FLOAT_EQ(t.corner[0].z, 1.0f);
    EXPECT_FLOAT_EQ(t.corner[1].z, -1.0f);
    EXPECT_FLOAT_EQ(t.corner[0].y, 1.0f);
}

TEST_F(PtcRenderTest, AtlasChangesCreateOneAtlasPerImageAndDeleteItWithItsLastEmitter)
{
    // Pins the field offsets at compile time, so moving or resizing a field stops the build
    // instead of shifting what a device reads.
    static_assert(offsetof(pkit::AtlasChange, type) == 0 && offsetof(pkit::AtlasChange, atlas) == 4
            && offsetof(pkit::AtlasChange, x) == 12 && offsetof(pkit::AtlasChange, y) == 16
            && offsetof(pkit::AtlasChange, width) == 20 && offsetof(pkit::AtlasChange, height) == 24
            && offsetof(pkit::AtlasChange, file) == 28,
        "atlas change layout");
    pkit::EmitterHandle layers = Load("layers"), plain = Load("plain"), single = Load("single"), lone = Load("lone");
    pkit::EmitterHandle all[] = {layers, plain, single, lone};
    pkit::AtlasChange c;
    EXPECT_EQ(pkit::BuildAtlases(1024, 1024, 4, all, 1, 0.1f), 0.0f); // the builder is off before Setup
    EXPECT_EQ(pkit::NextAtlasChange(&c), pkit::kError);

    pkit::Setup();
    EXPECT_EQ(pkit::BuildAtlases(1024, 1024, 4, all, 1, 0.1f), 1.0f);
    RecordingDevice d;
    pkit::ApplyAtlasChanges(d);
    struct Want {
        int32_t type, atlas, frame, x, y, w, h;
        const char* file;
    };
    // "layers" and "single" share atlas.png and so atlas 0. "plain" has no image and gets atlas 1
    // with no size or file, and "lone" gets atlas 2.
    const Want want[] = {
        {pkit::kAtlasCreate, 0, 0, 0, 0, 128, 64, "atlas.png"},
        {pkit::kAtlasLoadFrame, 0, 0, 0, 0, 64, 64, "atlas.png"},
        {pkit::kAtlasLoadFrame, 0, 1, 64, 0, 64, 64, "atlas.png"},
        {pkit::kAtlasCreate, 1, 0, 0, 0, 0, 0, ""}, // untextured emitters' atlas
        {pkit::kAtlasCreate, 2, 0, 0, 0, 32, 32, "other.png"},
        {pkit::kAtlasLoadFrame, 2, 0, 0, 0, 32, 32, "other.png"},
    };
    // Has to stop the test on a mismatch, because the loop indexes want by the number of changes
    // received.
    ASSERT_EQ(d.changes.size(), std::size(want));
    for (size_t i = 0; i < d.changes.size(); ++i) {
        const pkit::AtlasChange& g = d.changes[i];
        EXPECT_EQ(g.type, want[i].type) << i;
        EXPECT_EQ(g.atlas, want[i].atlas) << i;
        EXPECT_EQ(g.frame, want[i].frame) << i;
        EXPECT_EQ(g.x, want[i].x) << i;
        EXPECT_EQ(g.y, want[i].y) << i;
        EXPECT_EQ(g.width, want[i].w) << i;
        EXPECT_EQ(g.height, want[i].h) << i;
        EXPECT_EQ(d.changeFiles[i], want[i].file) << i;
    }
    // ApplyAtlasChanges took everything from the queue, so pulling by hand finds nothing left.
    EXPECT_EQ(pkit::NextAtlasChange(&c), pkit::kError);

    // Built emitters and duplicates of them need no new atlas.
    pkit::EmitterHandle dup = pkit::DuplicateEmitter(layers);
    pkit::BuildAtlases(1024, 1024, 4, all, 1, 0.1f);
    pkit::BuildAtlases(1024, 1024, 1, &dup, 1, 0.1f);
    EXPECT_EQ(pkit::NextAtlasChange(&c), pkit::kError);
    pkit::RenderRecord r;
    pkit::Update(dup, 10);
    pkit::PrepareRender(dup, &r);
    EXPECT_EQ(r.atlas, 0);

    pkit::UnloadEmitter(layers);
    pkit::UnloadEmitter(single);
    // Atlas 0 loses two of its three users here, and no delete may be queued while one remains.
    EXPECT_EQ(pkit::NextAtlasChange(&c), pkit::kError); // the duplicate still uses atlas 0
    pkit::UnloadEmitter(dup);
    ASSERT_EQ(pkit::NextAtlasChange(&c), pkit::kOk);
    EXPECT_EQ(c.type, pkit::kAtlasDelete);
    EXPECT_EQ(c.atlas, 0);
    EXPECT_STREQ(c.file, "atlas.png");
    EXPECT_EQ(pkit::NextAtlasChange(&c), pkit::kError);
    // Later atlases moved down one index, as in the list the device keeps.
    pkit::Update(plain, 10);
    pkit::Update(lone, 60);
    EXPECT_EQ(pkit::PrepareRender(plain, &r), 1);
    // Deleting atlas 0 turns index 1 into 0 and 2 into 1, so an index remembered from before a
    // delete no longer fits; it has to be read from a fresh render record.
    EXPECT_EQ(r.atlas, 0);
    EXPECT_EQ(pkit::PrepareRender(lone, &r), 1);
    EXPECT_EQ(r.atlas, 1);
}

// Vertex bytes after each step of a fixed sequence of moves and updates.
std::vector<std::vector<uint8_t>> Script(pkit::EmitterHandle e)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 40; ++i) {
        // Moves and turns the emitter as well as stepping time unevenly, from 16 to 20 ms, so that
        // the comparison covers spawning on the way. The 40 steps add up to 720 ms. Calling it
        // again repeats the same inputs from step 0.
        pkit::SetPosition(e, {float(i) * 0.25f, 0, float(i % 7)});
        pkit::SetDirection(e, {0, float(i % 3) * 0.1f, 0, 1});
        pkit::Update(e, 16.0 + double(i % 5));
        frames.push_back(VertexBytes(e));
    }
    return frames;
}

TEST_F(PtcRenderTest, SameSeedGivesIdenticalVertexRecords)
{
    pkit::EmitterHandle a = Load("storm");
    GiveAtlas(a);
    auto first = Script(a);
    // Without an atlas every frame would be empty and all later comparisons would pass for
    // nothing.
    EXPECT_FALSE(first.back().empty());

    // A second run of the whole process state gives the same bytes...
    pkit::Shutdown();
    file = OpenText(kScene);
    pkit::EmitterHandle b = Load("storm");
    GiveAtlas(b);
    EXPECT_EQ(Script(b), first);

    // ...as do duplicates given one seed, while another seed gives other particles.
    pkit::Restart(b);
    pkit::EmitterHandle c = pkit::DuplicateEmitter(b), d = pkit::DuplicateEmitter(b);
    // Duplicates get different seeds by default, so two copies of an effect do not look alike
    // until they are given the same one.
    EXPECT_NE(pkit::GetSeed(c), pkit::GetSeed(d));
    pkit::SetSeed(c, 42);
    pkit::SetSeed(d, 42);
    auto fromC = Script(c);
    EXPECT_EQ(Script(d), fromC);
    pkit::Restart(d);
    // Restart must go back to the start of the seed's random sequence and keep the seed, not draw
    // a new one.
    EXPECT_EQ(Script(d), fromC); // a restart replays exactly
    pkit::SetSeed(d, 43);
    // Restarted again so that both runs begin at time zero with no particles, which leaves the
    // seed as the only difference.
    pkit::Restart(d);
    EXPECT_NE(Script(d), fromC);
}

} // namespace
